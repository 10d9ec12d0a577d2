// Any typed text: its road part is a piece of it without white space at
// either end, and a road part that starts with no number is its own.
#include "dialogs/AddressSearch.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > 200000)
        return 0;
    const std::string strText(reinterpret_cast<const char*>(p_data), p_nSize);
    const char* szText = strText.c_str();
    const CAsciiString strRoad = ParseRoad(szText);
    const size_t nRoad = std::strlen(strRoad);
    const size_t nText = std::strlen(szText);
    if (nRoad > nText)
        abort();
    if (nRoad > 0) {
        // The road is the text's end, less trailing white space.
        const size_t iFound = std::string(szText).rfind(static_cast<const char*>(strRoad));
        if (iFound == std::string::npos)
            abort();
        if (std::isspace(static_cast<unsigned char>(strRoad[0])) ||
            std::isspace(static_cast<unsigned char>(strRoad[static_cast<int>(nRoad) - 1])))
            abort();
    }
    // A second parse only cuts what still starts with a number.
    const CAsciiString strAgain = ParseRoad(strRoad);
    if (!std::isdigit(static_cast<unsigned char>(strRoad[0])) && std::strcmp(strAgain, strRoad) != 0)
        abort();
    return 0;
}
