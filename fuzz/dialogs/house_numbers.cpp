// Any stored house text and any typed text: taking them apart and matching
// them never reads outside what they hold, and the match agrees with the
// parts: a typed unit needs a stored one, a typed house one in reach.
#include "dialogs/SearchListData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > 4096)
        return 0;
    // The first byte is the level, the rest is the stored text and the typed
    // text with a 0 byte between (texts end at their first 0 byte).
    const int nLevel = static_cast<int>(p_data[0] % 8) - 1;
    const std::string strRest(reinterpret_cast<const char*>(p_data + 1), p_nSize - 1);
    const size_t iSplit = strRest.find('\0');
    const std::string strStored = strRest.substr(0, iSplit);
    const std::string strTyped = iSplit == std::string::npos ? std::string() : strRest.substr(iSplit + 1);

    CSearchListDataItem item;
    item.SetHouseText(strStored.c_str());
    item.SetRoad("Queen Street");
    if (std::string(item.AddressString()) != std::string(strStored.c_str()) + " Queen Street")
        abort();
    CAsciiString strUnit;
    CAsciiString strHouse;
    CSearchListDataItem::ParseHouseNumber(strTyped.c_str(), strUnit, strHouse);
    for (char const* sz : {static_cast<char const*>(strHouse), item.HouseLow(), item.HouseHigh()})
        for (char const* p = sz; *p; ++p)
            if (*p < '0' || *p > '9')
                abort();
    const bool bMatches = item.Matches(strTyped.c_str(), nLevel);
    // No unit stored matches no typed unit; a typed house out of reach of
    // the stored one (no range) does not match.
    if (bMatches && !strUnit.IsEmpty() && item.UnitLow()[0] == 0 && item.UnitHigh()[0] == 0)
        abort();
    if (bMatches && !strHouse.IsEmpty() && item.HouseHigh()[0] == 0) {
        const int64_t nDiff = CSearchListDataItem::HouseNumber(strHouse) - CSearchListDataItem::HouseNumber(item.HouseLow());
        if (nDiff > nLevel || -nDiff > nLevel)
            abort();
    }
    if (strUnit.IsEmpty() && strHouse.IsEmpty() && !bMatches)
        abort();
    return 0;
}
