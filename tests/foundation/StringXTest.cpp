/*
 * Checks the CStringX text class against fixed expectations. It covers number formatting and
 * parsing in the C locale, case-insensitive searching and comparison, copy and edit behaviour, and
 * how non-ASCII text is narrowed. Each test builds its values directly and reads them back as
 * std::string through Ascii.
 */
#include "foundation/StringX.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The unique_ptr<char[]> frees the buffer from GetCString with delete[] after it is copied into
// the returned std::string.
std::string Ascii(CStringX const& p_str)
{
    std::unique_ptr<char[]> sz(p_str.GetCString());
    return sz.get();
}

TEST(StringX, NumberTextsInTheCLocale)
{
    EXPECT_EQ(Ascii(CStringX(2.5)), "2.5");
    // Large doubles use a general format with six significant digits, so 1234567 rounds to 1.23457
    // and is written with an exponent.
    EXPECT_EQ(Ascii(CStringX(1234567.0)), "1.23457e+06");
    EXPECT_EQ(Ascii(CStringX(POINT{3, -4})), "(3 , -4)");
    // The largest unsigned 64-bit value must print in full, with no digits lost to a signed or
    // floating conversion.
    EXPECT_EQ(Ascii(CStringX(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Ascii(CStringX(-5)), "-5");
    EXPECT_EQ(Ascii(Hex(0xBEEFu)), "BEEF");
    EXPECT_EQ(CStringX("  42 ").AsInteger(), 42);
    EXPECT_EQ(CStringX("42abc").AsInteger(), 42);  // a prefix counts, unlike QString::toInt
    EXPECT_EQ(CStringX("abc").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(CStringX("1.5").AsDouble(), 1.5);
    // Leading blanks are skipped and parsing stops at the first character that is not part of a
    // number, so the unit suffix is ignored.
    EXPECT_DOUBLE_EQ(CStringX(" 174.5m").AsDouble(), 174.5);
    EXPECT_TRUE(CStringX("1.5").IsNumeric(true, false));
    EXPECT_FALSE(CStringX("1.5").IsNumeric(false, false));
}

TEST(StringX, SearchesIgnoreCase)
{
    const CStringX str("BANANA");
    EXPECT_EQ(str.Find('a'), 1);
    // With a start index the search begins there: from index 2, the first case-blind 'an' in
    // BANANA is at 3.
    EXPECT_EQ(str.Find("an", 2), 3);
    EXPECT_EQ(str.Find("", 0), -1);
    // A negative start acts like the beginning, so the first match at 1 is found.
    EXPECT_EQ(str.Find("an", -3), 1);
    EXPECT_EQ(str.ReverseFind("AN"), 3);
    // The second argument bounds the reverse search: 2 finds only the match at 1, 100 is past the
    // end and searches everything, and -1 finds nothing.
    EXPECT_EQ(str.ReverseFind("an", 2), 1);
    EXPECT_EQ(str.ReverseFind("an", 100), 3);
    EXPECT_EQ(str.ReverseFind("an", -1), -1);
    EXPECT_EQ(str.ReverseFind(""), -1);

    // The 'st' inside 'first' is skipped because it is not a whole word, and the one before the
    // dot at 6 matches.
    EXPECT_EQ(CStringX("first st.").FindWholeWord("st", 0), 6);
    EXPECT_EQ(CStringX("st first").ReverseFindWholeWord("st", 8), 0);
    EXPECT_EQ(CStringX("first").ReverseFindWholeWord("st", 8), -1);
    EXPECT_EQ(Ascii(CStringX("Main Street").WholeWordAt(6)), "Street");
    EXPECT_EQ(Ascii(CStringX("Main Street").WholeWordAt(4)), "Main");
    // Index 2 is the second blank in 'a  b', between words, so no word is returned.
    EXPECT_EQ(Ascii(CStringX("a  b").WholeWordAt(2)), "");

    // A default-constructed string answers every query as empty, and GetAt(0) returns 0 instead of
    // failing.
    const CStringX strNone;
    EXPECT_EQ(strNone.GetLength(), 0);
    EXPECT_TRUE(strNone.IsEmpty());
    EXPECT_FALSE(strNone.HasString());
    EXPECT_EQ(strNone.Find("a"), -1);
    EXPECT_EQ(strNone.Find('a'), -1);
    EXPECT_EQ(strNone.ReverseFind("a"), -1);
    EXPECT_EQ(strNone.GetAt(0), 0);
}

TEST(StringX, ComparisonIgnoresCase)
{
    EXPECT_TRUE(CStringX("Abc") == "aBC");
    EXPECT_TRUE(CStringX("Abc") == CStringX("ABC"));
    // Case is folded before comparing, so 'a' sorts before 'B', unlike a plain byte comparison.
    EXPECT_EQ(CStringX("a").CompareNoCase("B"), -1);
    EXPECT_EQ(CStringX("b").CompareNoCase(CStringX("A")), 1);
    EXPECT_TRUE(CStringX("a") < CStringX("B"));
    EXPECT_FALSE(CStringX("B") < CStringX("a"));
}

TEST(StringX, ValueSemanticsAndEditing)
{
    CStringX strSource("abc");
    CStringX strCopy(strSource);
    strCopy += "def";
    EXPECT_EQ(Ascii(strSource), "abc");
    EXPECT_EQ(Ascii(strCopy), "abcdef");
    CStringX strAssigned;
    strAssigned = strSource;
    strSource.MakeUpper();
    EXPECT_EQ(Ascii(strAssigned), "abc");
    const CStringX strPlus = strAssigned + 'x';
    EXPECT_EQ(Ascii(strAssigned), "abc");
    EXPECT_EQ(Ascii(strPlus), "abcx");
    EXPECT_EQ(Ascii("<" + strPlus + ">"), "<abcx>");

    CStringX strUpper(QString::fromUtf8("Stra\xC3\x9F" "e"));
    // Upper-casing maps the whole QString, so one character can become two and the length grows.
    strUpper.MakeUpper();
    EXPECT_EQ(strUpper.String(), QStringLiteral("STRASSE"));

    CStringX strReplace("One one ONE");
    // Replace matches without regard to case, so all three spellings become 1.
    strReplace.Replace("one", "1");
    EXPECT_EQ(Ascii(strReplace), "1 1 1");
    CStringX strDelete("abcdef");
    strDelete.Delete(1, 2);
    EXPECT_EQ(Ascii(strDelete), "adef");
    EXPECT_EQ(Ascii(strDelete.Mid(1, 2)), "de");
    EXPECT_EQ(Ascii(strDelete.Mid(1, -1)), "de");  // a negative count leaves out the last unit
    EXPECT_EQ(Ascii(CStringX("7").LeftZeroPad(4)), "0007");
    EXPECT_EQ(Ascii(CStringX("12345").LeftZeroPad(4)), "12345");
    // The value is wrapped in double quotes and each embedded quote is doubled.
    EXPECT_EQ(Ascii(CStringX::AsCommaText("a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(Ascii(CStringX('-', 3)), "---");
    // Ascii reads the buffer as a C string, so it ends at the embedded NUL whatever length was
    // stored.
    EXPECT_EQ(Ascii(CStringX("abc\0def", 6)), "abc");

    CStringX strList("10, 20,30");
    // Each call takes the leading number, together with the comma and blanks after it, from the
    // front, so three calls empty the list.
    EXPECT_EQ(strList.StripUINT(), 10u);
    EXPECT_EQ(strList.StripUINT(), 20u);
    EXPECT_EQ(strList.StripUINT(), 30u);
    EXPECT_TRUE(strList.IsEmpty());

    // Non-ASCII text goes out as '?' per unit, so lengths agree.
    CStringX strMaori(QString::fromUtf8("M\xC4\x81ori"));
    EXPECT_EQ(strMaori.GetLength(), 5);
    EXPECT_EQ(Ascii(strMaori), "M?ori");
    // The UTF-16 units come back with a terminating 0 at index 5, after the five units.
    std::unique_ptr<unsigned short[]> units(strMaori.AsUnichars());
    EXPECT_EQ(units[1], 0x101);
    EXPECT_EQ(units[5], 0);
}

TEST(StringX, DelimitersMatchTheAsciiSet)
{
    EXPECT_EQ(strDelimiters.GetLength(), 33);
    EXPECT_EQ(strDelimiters.GetAt(32), '\t');
}

}  // namespace
