// Any text parses without harm, and what parses re-formats and re-parses to
// the same value, in a decimal-comma process locale; a text read as a whole
// decimal number is one strtod reads to the same value, finite, written in
// digits (no hexadecimal, infinity or NaN), and a plain decimal reads the
// same with an exponent allowed.
#include "platform/system/NumberText.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    const std::string str(reinterpret_cast<const char*>(p_data), p_nSize);
    char* szEnd = nullptr;
    const double d = platform::ParseDouble(str.c_str(), &szEnd);
    if (szEnd < str.c_str() || szEnd > str.c_str() + str.size())
        abort();
    if (!std::isnan(d)) {
        const std::string strBack = platform::FormatNumber("%.17g", d);
        if (platform::ParseDouble(strBack.c_str()) != d)
            abort();
    }
    double dPlain = 0, dExponent = 0;
    const bool bPlain = platform::ParseDecimalText(str.c_str(), dPlain, platform::EDecimalForm::kPlain);
    const bool bExponent = platform::ParseDecimalText(str.c_str(), dExponent, platform::EDecimalForm::kExponent);
    if (bPlain && (!bExponent || dPlain != dExponent))
        abort();
    if (bExponent && (!std::isfinite(dExponent) || dExponent != d || std::strpbrk(str.c_str(), "xXnNiI") != nullptr))
        abort();
    (void)platform::ParseIntPrefix(str.c_str());
    (void)platform::ParseULong(str.c_str(), nullptr, 0);
    double dScan = 0;
    int iScan = 0;
    (void)platform::ScanNumbers(str.c_str(), "%lf %d", &dScan, &iScan);
    return 0;
}
