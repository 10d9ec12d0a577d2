#pragma once
// What the tests of feature changes share: a feature reference released at
// the end of its scope, and the summary table's rows in a comparable form
// (to check it against one a fresh start builds from the store).

#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

struct SRelease {
    void operator()(CUserFeature* p) const
    {
        if (p)
            p->Release();
    }
};
using TFeature = std::unique_ptr<CUserFeature, SRelease>;

// The summary's rows, each as its values joined, sorted by id.
inline std::vector<std::string> SummaryRows(CMemoryTable* p_pTable)
{
    std::vector<std::pair<int, std::string>> aRows;
    for (int i = 0; i < p_pTable->Count(); ++i) {
        std::string str;
        for (int f = 0; f < p_pTable->FieldCount(); ++f)
            str += std::string(p_pTable->AsString(i, f)) + "|";
        aRows.emplace_back(p_pTable->AsInt(i, "Id"), str);
    }
    std::sort(aRows.begin(), aRows.end());
    std::vector<std::string> astr;
    for (auto& row : aRows)
        astr.push_back(row.second);
    return astr;
}

}  // namespace apptest
