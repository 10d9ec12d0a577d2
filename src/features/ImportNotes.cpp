#include "features/ImportNotes.h"

std::string SImportNotes::Text() const
{
    std::string str;
    if (nSkippedNoPosition > 0)
        str += std::to_string(nSkippedNoPosition) + (nSkippedNoPosition == 1 ? " item" : " items") +
               " skipped: no usable position";
    if (bTextConverted) {
        if (!str.empty())
            str += "\n";
        str += "Names that were not UTF-8 were converted from Windows-1252";
    }
    return str;
}
