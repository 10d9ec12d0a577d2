// The short names GPS units keep: only the characters a unit can show, and no
// longer than its limit.

#include "features/UserFeature.h"

#include <cstring>

namespace {

// The signs an extended character set allows besides letters and digits;
// without it only the first three stand.
constexpr char kszExtendedSigns[] = "-+ ():;?*/\"$!#";
constexpr char kszPlainSigns[] = "-+ ";

bool IsSign(char p_ch, bool p_bExtended)
{
    return p_ch != '\0' && std::strchr(p_bExtended ? kszExtendedSigns : kszPlainSigns, p_ch) != nullptr;
}

bool IsAllowed(char p_ch, bool p_bExtended)
{
    if (p_ch >= 'A' && p_ch <= 'Z')
        return true;
    if (p_ch >= '0' && p_ch <= '9')
        return true;
    if (p_bExtended && p_ch >= 'a' && p_ch <= 'z')
        return true;
    return IsSign(p_ch, p_bExtended);
}

bool IsVowel(char p_ch, bool p_bExtended)
{
    return p_ch != '\0' && std::strchr(p_bExtended ? "AEIOUaeiou" : "AEIOU", p_ch) != nullptr;
}

}  // namespace

CAsciiString* CUserFeature::MakeShortName(char const* p_szText, int p_nMaxLength, bool p_bExtended)
{
    CAsciiString str(p_szText ? p_szText : "");
    if (!p_bExtended)
        for (int i = 0; i < str.GetLength(); ++i)
            if (str[i] >= 'a' && str[i] <= 'z')
                str[i] = static_cast<char>(str[i] - 'a' + 'A');
    str.Trim();
    for (int i = str.GetLength() - 1; i >= 0; --i)
        if (!IsAllowed(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    if (p_nMaxLength <= 0)
        return new CAsciiString(str);
    for (int i = str.GetLength() - 1; i >= 1 && str.GetLength() > p_nMaxLength; --i)
        if (IsVowel(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    for (int i = str.GetLength() - 1; i >= 0 && str.GetLength() > p_nMaxLength; --i)
        if (IsSign(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    if (str.GetLength() > p_nMaxLength)
        str = str.Left(p_nMaxLength);
    return new CAsciiString(str);
}
