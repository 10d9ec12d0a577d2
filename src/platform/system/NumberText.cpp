#include "platform/system/NumberText.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace platform {
namespace {

bool IsAsciiDigit(char p_ch)
{
    return p_ch >= '0' && p_ch <= '9';
}

locale_t CLocale()
{
    // Made once and never freed: every thread shares it.
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_locale;
}

// Switches the calling thread to the C locale for the life of the object.
class CThreadCLocale {
public:
    CThreadCLocale() : m_old(uselocale(CLocale())) {}
    ~CThreadCLocale() { uselocale(m_old); }
    CThreadCLocale(const CThreadCLocale&) = delete;
    CThreadCLocale& operator=(const CThreadCLocale&) = delete;

private:
    locale_t m_old;
};

}  // namespace

int VFormatNumberInto(char* p_sz, size_t p_nSize, const char* p_szFormat, va_list p_args)
{
    CThreadCLocale c;
    return vsnprintf(p_sz, p_nSize, p_szFormat, p_args);
}

int FormatNumberInto(char* p_sz, size_t p_nSize, const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    const int n = VFormatNumberInto(p_sz, p_nSize, p_szFormat, args);
    va_end(args);
    return n;
}

std::string VFormatNumber(const char* p_szFormat, va_list p_args)
{
    char szSmall[128];
    va_list copy;
    va_copy(copy, p_args);
    const int n = VFormatNumberInto(szSmall, sizeof szSmall, p_szFormat, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof szSmall)
        return std::string(szSmall, static_cast<size_t>(n));
    std::string str(static_cast<size_t>(n) + 1, '\0');
    VFormatNumberInto(str.data(), str.size(), p_szFormat, p_args);
    str.resize(static_cast<size_t>(n));
    return str;
}

std::string FormatNumber(const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    std::string str = VFormatNumber(p_szFormat, args);
    va_end(args);
    return str;
}

double ParseDouble(const char* p_sz, char** p_pszEnd)
{
    // A plain decimal number (the files' coordinates, heights, distances)
    // is read by from_chars, much faster than strtod and rounded
    // alike; whatever else strtod reads (blanks, a plus sign, hexadecimal,
    // infinity and nan, a value out of range) goes to strtod itself.
    const char* p = p_sz;
    if (p && (IsAsciiDigit(*p) || *p == '.' || (*p == '-' && (IsAsciiDigit(p[1]) || p[1] == '.')))) {
        const char* pEnd = p;
        while (IsAsciiDigit(*pEnd) || *pEnd == '.' || *pEnd == 'e' || *pEnd == 'E' || *pEnd == '+' || *pEnd == '-')
            ++pEnd;
        double d = 0;
        const std::from_chars_result result = std::from_chars(p, pEnd, d);
        if (result.ec == std::errc() && *result.ptr != 'x' && *result.ptr != 'X') {
            if (p_pszEnd)
                *p_pszEnd = const_cast<char*>(result.ptr);
            return d;
        }
    }
    return strtod_l(p_sz, p_pszEnd, CLocale());
}

bool ParseDecimalText(const char* p_sz, double& p_d, EDecimalForm p_eForm)
{
    if (!p_sz)
        return false;
    auto IsBlank = [](char p_ch) { return p_ch == ' ' || p_ch == '\t' || p_ch == '\r' || p_ch == '\n'; };
    const char* p = p_sz;
    while (IsBlank(*p))
        ++p;
    const char* pStart = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* pDigits = p;
    while (IsAsciiDigit(*p))
        ++p;
    bool bDigits = p != pDigits;
    if (*p == '.') {
        const char* pFraction = ++p;
        while (IsAsciiDigit(*p))
            ++p;
        bDigits = bDigits || p != pFraction;
    }
    if (!bDigits)
        return false;
    if (p_eForm == EDecimalForm::kExponent && (*p == 'e' || *p == 'E')) {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!IsAsciiDigit(*p))
            return false;
        while (IsAsciiDigit(*p))
            ++p;
    }
    const char* pNumberEnd = p;
    while (IsBlank(*p))
        ++p;
    if (*p != '\0')
        return false;
    // The text is a decimal number up to pNumberEnd: ParseDouble reads
    // exactly that much of it.
    char* pEnd = nullptr;
    const double d = ParseDouble(pStart, &pEnd);
    if (pEnd != pNumberEnd || !std::isfinite(d))
        return false;
    p_d = d;
    return true;
}

long ParseLong(const char* p_sz, char** p_pszEnd, int p_iBase)
{
    return strtol_l(p_sz, p_pszEnd, p_iBase, CLocale());
}

unsigned long ParseULong(const char* p_sz, char** p_pszEnd, int p_iBase)
{
    return strtoul_l(p_sz, p_pszEnd, p_iBase, CLocale());
}

int ParseIntPrefix(const char* p_sz)
{
    // atoi is strtol cast to int.
    return static_cast<int>(strtol_l(p_sz, nullptr, 10, CLocale()));
}

int ScanNumbers(const char* p_sz, const char* p_szFormat, ...)
{
    CThreadCLocale c;
    va_list args;
    va_start(args, p_szFormat);
    const int n = vsscanf(p_sz, p_szFormat, args);
    va_end(args);
    return n;
}

}  // namespace platform
