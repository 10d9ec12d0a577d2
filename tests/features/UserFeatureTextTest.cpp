// The texts a user reads about a feature and the names given to features:
// GPS short names, numbered names, lengths, statistics, altitudes, tool tips
// and positions in each unit setting, in the C locale and under a German one.
#include "features/UserFeature.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string ShortName(char const* p_sz, int p_nMaxLen, bool p_bExtended)
{
    std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(p_sz, p_nMaxLen, p_bExtended));
    return std::string(*pstr);
}

TEST(MakeShortName, ShortensByCaseCharactersVowelsSignsAndTail)
{
    struct Case {
        char const* szText;
        int nMaxLen;
        bool bExtended;
        char const* szExpected;
    };
    const Case cases[] = {
        {"Mount Ruapehu summit", 10, false, "MNTRPHSMMT"},
        {"Mount Ruapehu summit", 10, true, "MntRphsmmt"},
        // Brackets and # go; then O and U; then the blank before 2.
        {"Hut (old) #2", 6, false, "HT LD2"},
        {"Hut (old) #2", 0, true, "Hut (old) #2"},
        // The first character is never taken as a vowel.
        {"Aoraki", 4, false, "AORK"},
        {"aoraki", 3, true, "ark"},
        // Only disallowed characters: nothing is left.
        {"@%&~.", 5, false, ""},
        {"\xC3\xA9t\xC3\xA9", 0, true, "t"},
        // No limit: only case, trimming and the character set apply.
        {"  Lake Taupo: north  ", 0, false, "LAKE TAUPO NORTH"},
        {"  Lake Taupo: north  ", -1, true, "Lake Taupo: north"},
        // A blank left at an end by a deleted character stays.
        {"Hut.  .", 0, false, "HUT  "},
        // Signs are removed from the end, then the tail is cut.
        {"A-B+C D", 4, false, "ABCD"},
        {"A-B+C D", 5, false, "A-BCD"},
        {"BCDFGHJKLM", 4, false, "BCDF"},
        // Y is no vowel; the extended set counts vowels of both cases.
        {"YYAY", 3, false, "YYY"},
        {"xEaEx", 2, true, "xx"},
        {"Short", 10, false, "SHORT"},
        {"", 5, false, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ShortName(c.szText, c.nMaxLen, c.bExtended), c.szExpected)
            << '"' << c.szText << "\" " << c.nMaxLen << ' ' << c.bExtended;
    EXPECT_EQ(ShortName(nullptr, 5, false), "");
}

} // namespace
