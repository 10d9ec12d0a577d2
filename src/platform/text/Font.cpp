/*
 * Reads composed font names into a family plus bold and italic traits, and lists the family names
 * a user can pick. FromName first takes one dash suffix, then peels trait words off the end.
 * InstalledFontFamilies merges Qt's installed families with the requested names of installed
 * substitutes.
 */
#include "platform/text/Font.h"

#include "platform/text/FontSubstitutes.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool EqualsNoCase(std::string_view p_a, std::string_view p_b)
{
    // Compares byte by byte, folded with std::tolower; texts of different lengths never match.
    return p_a.size() == p_b.size() && std::equal(p_a.begin(), p_a.end(), p_b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a style word into the traits; false when the word is not one.
bool ReadTrait(std::string_view p_strWord, bool& p_bBold, bool& p_bItalic)
{
    if (EqualsNoCase(p_strWord, "Bold"))
        p_bBold = true;
    else if (EqualsNoCase(p_strWord, "Italic") || EqualsNoCase(p_strWord, "Oblique"))
        p_bItalic = true;
    else if (EqualsNoCase(p_strWord, "BoldItalic") || EqualsNoCase(p_strWord, "BoldOblique"))
        p_bBold = p_bItalic = true;
    else
        return false;
    return true;
}

std::string_view Trim(std::string_view p_str)
{
    while (!p_str.empty() && std::isspace(static_cast<unsigned char>(p_str.front())))
        p_str.remove_prefix(1);
    while (!p_str.empty() && std::isspace(static_cast<unsigned char>(p_str.back())))
        p_str.remove_suffix(1);
    return p_str;
}

}  // namespace

CFont CFont::FromName(std::string_view p_strName, double p_dSize)
{
    std::string_view strRest = Trim(p_strName);
    bool bBold = false, bItalic = false;
    // "Family-BoldItalic": a PostScript-style suffix.
    if (const size_t nDash = strRest.rfind('-'); nDash != std::string_view::npos && nDash > 0) {
        // A dash in first place is not a suffix, and a suffix that is not a trait word leaves the
        // name whole, so "Foo-Bar" stays the family.
        bool b = false, i = false;
        if (ReadTrait(strRest.substr(nDash + 1), b, i)) {
            bBold = b;
            bItalic = i;
            strRest = Trim(strRest.substr(0, nDash));
        }
    }
    // Trait words come off the end until a word is not one or no blank is left: "Verdana Bold
    // Italic" loses Italic, then Bold, and stops at Verdana; a lone "Bold" stays the family.
    for (;;) {
        const size_t nSpace = strRest.find_last_of(" \t");
        if (nSpace == std::string_view::npos)
            break;
        if (!ReadTrait(strRest.substr(nSpace + 1), bBold, bItalic))
            break;
        strRest = Trim(strRest.substr(0, nSpace));
    }
    return CFont(std::string(strRest), p_dSize, bBold, bItalic);
}

std::vector<std::string> InstalledFontFamilies()
{
    std::vector<std::string> aFamilies;
    for (const QString& str : QFontDatabase::families())
        aFamilies.push_back(str.toStdString());
    // A requested name is offered only when its substitute family is installed.
    for (const SFontSubstitute& sub : FontSubstitutes())
        if (QFontDatabase::hasFamily(QString::fromLatin1(sub.szSubstitute)))
            aFamilies.push_back(sub.szRequested);
    // Sorting then unique drops the duplicate when a requested name is also installed under that
    // name; the order is plain byte order, so upper case sorts before lower.
    std::sort(aFamilies.begin(), aFamilies.end());
    aFamilies.erase(std::unique(aFamilies.begin(), aFamilies.end()), aFamilies.end());
    return aFamilies;
}

}  // namespace platform
