// The texts a user reads about a feature (statistics, tool tips, positions,
// altitudes) and the names given to features made by splitting, joining or
// importing, including the short names sent to GPS units.
#include "features/UserFeature.h"

#include <cstring>

namespace {

// The signs a GPS unit shows besides letters and digits; the first three
// are all a unit without the extended character set takes.
constexpr char kszExtendedSigns[] = "-+ ():;?*/\"$!#";
constexpr char kszPlainSigns[] = "-+ ";

bool IsUpperLetter(char p_ch) { return p_ch >= 'A' && p_ch <= 'Z'; }
bool IsLowerLetter(char p_ch) { return p_ch >= 'a' && p_ch <= 'z'; }
bool IsDigit(char p_ch) { return p_ch >= '0' && p_ch <= '9'; }

bool IsSign(char p_ch, bool p_bExtended)
{
    return p_ch != 0 && strchr(p_bExtended ? kszExtendedSigns : kszPlainSigns, p_ch) != nullptr;
}

bool IsAllowed(char p_ch, bool p_bExtended)
{
    if (IsUpperLetter(p_ch) || IsDigit(p_ch) || IsSign(p_ch, p_bExtended))
        return true;
    return p_bExtended && IsLowerLetter(p_ch);
}

bool IsVowel(char p_ch, bool p_bExtended)
{
    if (p_ch == 0)
        return false;
    if (strchr("AEIOU", p_ch) != nullptr)
        return true;
    return p_bExtended && strchr("aeiou", p_ch) != nullptr;
}

} // namespace

CAsciiString* CUserFeature::MakeShortName(char const* p_szText, int p_nMaxLen, bool p_bExtended)
{
    auto* pstr = new CAsciiString(p_szText ? p_szText : "");
    CAsciiString& str = *pstr;
    if (!p_bExtended)
        str.MakeUpper();
    str.Trim();
    for (int i = str.GetLength() - 1; i >= 0; --i)
        if (!IsAllowed(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    if (p_nMaxLen <= 0)
        return pstr;
    for (int i = str.GetLength() - 1; i >= 1 && str.GetLength() > p_nMaxLen; --i)
        if (IsVowel(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    for (int i = str.GetLength() - 1; i >= 0 && str.GetLength() > p_nMaxLen; --i)
        if (IsSign(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    if (str.GetLength() > p_nMaxLen)
        str.Delete(static_cast<unsigned long>(p_nMaxLen));
    return pstr;
}
