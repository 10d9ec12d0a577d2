#pragma once
// The order of a sortable result table and what a click on a column header
// does to it: the column sorted by so far turns its order round, any other
// column becomes the sort column, ascending. Column names are compared
// ignoring case, as the row models read them: "name" is the column "Name".

#include "foundation/AsciiString.h"

#include <string>

struct SColumnSort {
    std::string strColumn = "Name";
    bool bDescending = false;

    // False, and nothing changes, when the table has no rows to sort.
    bool HeaderClicked(const std::string& p_strColumn, int p_nRows)
    {
        if (p_nRows <= 0)
            return false;
        bDescending = TextCompareNoCase(p_strColumn.c_str(), strColumn.c_str()) == 0 ? !bDescending : false;
        // The header's own spelling, so that its sort arrow is found.
        strColumn = p_strColumn;
        return true;
    }
};
