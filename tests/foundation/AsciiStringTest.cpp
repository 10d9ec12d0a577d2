/*
 * Exercises CAsciiString case by case. The areas covered are building strings from numbers and raw
 * bytes, its mix of case-sensitive and case-ignoring comparisons and searches, reading numbers
 * back out of text, the StripUINT list reader, in-place edits, substrings, and the shared
 * word-delimiter set. Results are compared through Bytes, which takes GetLength bytes so that
 * embedded zero bytes and lengths are checked exactly. Many checks also confirm a terminating 0 at
 * index GetLength.
 */
#include "foundation/AsciiString.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

// Copies exactly GetLength bytes, so a 0 inside the text is kept rather than ending the comparison
// early.
std::string Bytes(CAsciiString const& p_str)
{
    return std::string(static_cast<char const*>(p_str), static_cast<size_t>(p_str.GetLength()));
}

TEST(AsciiString, ConstructionFromNumbersUsesTheCLocale)
{
    // The test environment runs under a decimal-comma locale.
    EXPECT_EQ(Bytes(CAsciiString(1.0 / 3)), "0.333333");
    // Rounding to six decimals keeps the minus sign, which gives "-0.000000" rather than
    // "0.000000".
    EXPECT_EQ(Bytes(CAsciiString(-0.0000004)), "-0.000000");
    EXPECT_EQ(Bytes(CAsciiString(2.5)), "2.500000");
    // 1e70 has 71 integer digits, plus the point and six decimals, so the text is 78 bytes long
    // with nothing cut off.
    EXPECT_EQ(Bytes(CAsciiString(1e70)).size(), 71u + 7u);  // long texts are whole
    EXPECT_EQ(Bytes(CAsciiString(-17)), "-17");
    EXPECT_EQ(Bytes(CAsciiString(4294967295u)), "4294967295");
    // The minimum is written as -9223372036854775807 - 1 because the literal 9223372036854775808
    // does not fit a signed long long.
    EXPECT_EQ(Bytes(CAsciiString(-9223372036854775807LL - 1)), "-9223372036854775808");
    EXPECT_EQ(Bytes(CAsciiString(18446744073709551615UL)), "18446744073709551615");
}

TEST(AsciiString, ConstructionAndAssignmentCopy)
{
    // A null pointer gives an empty string.
    EXPECT_EQ(CAsciiString(static_cast<char const*>(nullptr)).GetLength(), 0);
    const char ab[] = {'a', 0, 'b'};
    // The explicit length lets the string hold the 0 at index 1 and the 'b' after it.
    CAsciiString str(ab, 3);
    EXPECT_EQ(str.GetLength(), 3);
    EXPECT_EQ(Bytes(str), std::string(ab, 3));
    // A terminating 0 still follows the three bytes.
    EXPECT_EQ(str[3], 0);

    CAsciiString strSelf("hello world");
    // The source lies inside the buffer that the assignment replaces, so it must be read before
    // that buffer changes. The expected result is "world".
    strSelf = static_cast<char const*>(strSelf) + 6;  // a text inside its own buffer
    EXPECT_EQ(Bytes(strSelf), "world");
    strSelf = strSelf;
    EXPECT_EQ(Bytes(strSelf), "world");

    // The QString is converted with one byte per character, and '?' takes the place of the
    // character outside ASCII, as "Ka?" shows.
    EXPECT_EQ(Bytes(CAsciiString(QString::fromUtf8("Ka\xC5\x8D"))), "Ka?");
    // GetAt returns 0 for an index outside the text instead of throwing.
    EXPECT_EQ(CAsciiString("x").GetAt(-1), 0);
    EXPECT_EQ(CAsciiString("x").GetAt(1), 0);
    EXPECT_EQ(CAsciiString("x").GetAt(0), 'x');
}

TEST(AsciiString, CaseRules)
{
    const CAsciiString str("ABC");
    // operator== and Find with a string ignore case. Compare, Find with a char and ReverseFind do
    // not.
    EXPECT_TRUE(str == "abc");
    EXPECT_NE(str.Compare("abc"), 0);
    EXPECT_EQ(str.Find('a', 0), -1);
    EXPECT_EQ(str.Find("a", 0), 0);
    EXPECT_EQ(str.ReverseFind('c'), -1);

    struct SCase {
        char const* m_sz1;
        char const* m_sz2;
        int m_nSign;
    };
    const SCase aCases[] = {
        {"a", "Z", -1},        // case ignored: a before z
        {"ab", "abc", -1},     // a prefix sorts first
        {"_", "a", -1},        // '_' (0x5F) before the lower-case letters
        {"[", "a", -1},
        {"\xE9", "z", 1},      // bytes above 127 after all ASCII, unsigned
        {"\xC9", "\xE9", -1},  // and caseless
        {"MiXeD", "mixed", 0},
    };
    for (SCase const& c : aCases) {
        const int n = CAsciiString(c.m_sz1).CompareNoCase(c.m_sz2);
        // Only the sign of CompareNoCase is specified, so n is folded to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((n > 0) - (n < 0), c.m_nSign) << c.m_sz1 << " / " << c.m_sz2;
        // The < and >= operators follow the same case-ignoring order as CompareNoCase.
        EXPECT_EQ(CAsciiString(c.m_sz1) < c.m_sz2, c.m_nSign < 0);
        EXPECT_EQ(CAsciiString(c.m_sz1) >= c.m_sz2, c.m_nSign >= 0);
    }
    // The bytes are compared as unsigned, so 0xE9 counts as 233, which is above 'a'.
    EXPECT_GT(CAsciiString("\xE9").Compare("a"), 0);  // unsigned bytes
    // The length 3 limits the comparison to "abc", so the differing fourth bytes are never looked
    // at.
    EXPECT_EQ(CAsciiString("abcX").CompareNoCase("ABCy", 3), 0);
    // With a length, Compare still respects case, so "abc" differs from "ABC".
    EXPECT_NE(CAsciiString("abcX").Compare("ABCX", 3), 0);
    EXPECT_EQ(CAsciiString("abcX").Compare("abcY", 3), 0);
    CAsciiString strA("b"), strB("A");
    // The static form takes both strings. "b" sorts after "A" once case is ignored.
    EXPECT_GT(CAsciiString::CompareNoCase(strA, strB), 0);
    EXPECT_EQ(strA.CompareNoCase(&strA), 0);
}

TEST(AsciiString, NumbersFromText)
{
    EXPECT_EQ(CAsciiString("").AsInteger(), 0);
    // Leading blanks are skipped, and parsing stops at the first byte that is not a digit.
    EXPECT_EQ(CAsciiString("  -17x").AsInteger(), -17);
    EXPECT_EQ(CAsciiString("12abc").AsInteger(), 12);
    // 4294967297 is 2^32 + 1, so truncating it to 32 bits leaves 1.
    EXPECT_EQ(CAsciiString("4294967297").AsInteger(), 1);  // low 32 bits of the long
    EXPECT_EQ(CAsciiString("-9000000000").AsLongLong(), -9000000000LL);
    EXPECT_EQ(CAsciiString("1F").HexToLong(), 31);
    // HexToLong accepts the digits with or without a leading "0x".
    EXPECT_EQ(CAsciiString("0x1f").HexToLong(), 31);
    EXPECT_DOUBLE_EQ(CAsciiString("2.5e3").AsDouble(), 2500.0);
    EXPECT_DOUBLE_EQ(CAsciiString("174.5").AsDouble(), 174.5);  // not 174 under de_DE
    EXPECT_EQ(CAsciiString("").AsDouble(), 0.0);

    // The first flag admits '.' and the second admits '-'. Neither flag admits a blank.
    EXPECT_FALSE(CAsciiString("12.5").IsNumeric(false, false));
    EXPECT_TRUE(CAsciiString("12.5").IsNumeric(true, false));
    // Empty text counts as numeric.
    EXPECT_TRUE(CAsciiString("").IsNumeric(false, false));
    EXPECT_TRUE(CAsciiString("1-2").IsNumeric(false, true));
    // No digit is required, so a text made only of dots passes.
    EXPECT_TRUE(CAsciiString("...").IsNumeric(true, false));
    EXPECT_FALSE(CAsciiString(" 1").IsNumeric(true, true));
}

TEST(AsciiString, StripUINTReadsAList)
{
    // Each call reads the leading number, drops it together with the one separator byte after it,
    // and skips blanks before the next number. "10, 20,30" leaves ", 20,30" after 10 is read, then
    // " 20,30", then "30".
    CAsciiString str("10, 20,30");
    EXPECT_EQ(str.StripUINT(), 10u);
    EXPECT_EQ(str.StripUINT(), 20u);
    EXPECT_EQ(str.StripUINT(), 30u);
    EXPECT_TRUE(str.IsEmpty());
    // Calling again on an empty string returns 0.
    EXPECT_EQ(str.StripUINT(), 0u);

    CAsciiString strNoDigit("x,5");
    EXPECT_EQ(strNoDigit.StripUINT(), 0u);  // drops the one byte after the (empty) number
    EXPECT_EQ(Bytes(strNoDigit), ",5");
    CAsciiString strBlanks("   ");
    // A text made only of blanks is consumed entirely.
    EXPECT_EQ(strBlanks.StripUINT(), 0u);
    EXPECT_TRUE(strBlanks.IsEmpty());
}

TEST(AsciiString, Editing)
{
    struct SCase {
        char const* m_szWhat;
        CAsciiString m_str;
        char const* m_szExpected;
    };
    // Runs one edit on a fresh copy of p_sz and returns the result, so each table entry holds its
    // finished string.
    auto Edit = [](char const* p_sz, auto p_fn) {
        CAsciiString str(p_sz);
        p_fn(str);
        return str;
    };
    // Trim removes spaces only, so the TAB stays. Format appends to the existing text. The exact
    // tie 0.25 formatted with "%.1f" comes out as "0.2".
    const SCase aCases[] = {
        {"TrimRight", Edit("A B  ", [](CAsciiString& s) { s.TrimRight(); }), "A B"},
        {"TrimLeft", Edit("  A B", [](CAsciiString& s) { s.TrimLeft(); }), "A B"},
        {"Trim keeps TAB", Edit("\tA ", [](CAsciiString& s) { s.Trim(); }), "\tA"},
        {"Trim inside", Edit("  MY WPT   ", [](CAsciiString& s) { s.Trim(); }), "MY WPT"},
        {"Trim blanks only", Edit("    ", [](CAsciiString& s) { s.Trim(); }), ""},
        {"Replace same length", Edit("a/b/c", [](CAsciiString& s) { s.Replace('/', ":"); }), "a:b:c"},
        {"Replace removes", Edit("a/b/c", [](CAsciiString& s) { s.Replace('/', ""); }), "abc"},
        {"Replace grows", Edit("a/b", [](CAsciiString& s) { s.Replace('/', "//"); }), "a//b"},
        {"Replace none", Edit("abc", [](CAsciiString& s) { s.Replace('x', "yy"); }), "abc"},
        {"Delete range", Edit("abcde", [](CAsciiString& s) { s.Delete(1, 2); }), "ade"},
        {"Delete tail", Edit("abcde", [](CAsciiString& s) { s.Delete(3); }), "abc"},
        {"ConcatFront", Edit("name", [](CAsciiString& s) { s.ConcatFront("%"); }), "%name"},
        {"ConcatFront char", Edit("name", [](CAsciiString& s) { s.ConcatFront('#'); }), "#name"},
        {"Insert", Edit("ace", [](CAsciiString& s) { s.Insert(1, "b"); s.Insert(3, "d"); }), "abcde"},
        {"Insert at end", Edit("ab", [](CAsciiString& s) { s.Insert(2, "c"); }), "abc"},
        {"Format appends", Edit("x=", [](CAsciiString& s) { s.Format("%d", 5); }), "x=5"},
        {"Format double", Edit("", [](CAsciiString& s) { s.Format("%.2f", 174.5); }), "174.50"},
        {"Format int double", Edit("", [](CAsciiString& s) { s.Format("%d:%.1f", 3, 0.25); }), "3:0.2"},
        {"Format two ints", Edit("(", [](CAsciiString& s) { s.Format("%d,%d)", 3, -4); }), "(3,-4)"},
        {"MakeUpper ASCII only", Edit("ab\xE9z", [](CAsciiString& s) { s.MakeUpper(); }), "AB\xE9Z"},
        {"MakeLower", Edit("AbC", [](CAsciiString& s) { s.MakeLower(); }), "abc"},
        {"+= char", Edit("a", [](CAsciiString& s) { s += 'b'; s += "cd"; }), "abcd"},
    };
    for (SCase const& c : aCases) {
        EXPECT_EQ(Bytes(c.m_str), c.m_szExpected) << c.m_szWhat;
        // Every edit must leave a 0 at index GetLength.
        EXPECT_EQ(c.m_str[c.m_str.GetLength()], 0) << c.m_szWhat;
    }

    CAsciiString strBig;
    // 1e300 printed with one decimal has 301 digits, a point and one decimal, giving 303 bytes.
    // Format's output is not capped.
    strBig.Format("%.1f", 1e300);  // far beyond the old fixed buffer
    EXPECT_EQ(strBig.GetLength(), 303);

    CAsciiString strLeft("ab");
    // operator+ builds new strings and leaves strLeft as it was. Strings, C strings and chars can
    // be mixed.
    CAsciiString strJoined = strLeft + "c" + 'd' + CAsciiString("e");
    EXPECT_EQ(Bytes(strLeft), "ab");
    EXPECT_EQ(Bytes(strJoined), "abcde");
    EXPECT_EQ(Bytes("x" + strLeft), "xab");
    CAsciiString strUpper("ab");
    // MakeUpper returns the string itself, so its result can be used in an expression.
    EXPECT_EQ(Bytes(strUpper.MakeUpper()), "AB");
}

TEST(AsciiString, Searches)
{
    // A match counts only when the bytes on both sides are word delimiters or the string's ends,
    // and case is ignored. In "Street" the 'r' after "St" rules the match out.
    EXPECT_EQ(CAsciiString("Main St.").FindWholeWordNoCase("st", 0), 5);
    EXPECT_EQ(CAsciiString("Street").FindWholeWordNoCase("st", 0), -1);
    EXPECT_EQ(CAsciiString("first st").FindWholeWordNoCase("st", 0), 6);
    EXPECT_EQ(CAsciiString("a_st").FindWholeWordNoCase("st", 0), -1);   // '_' is no delimiter
    EXPECT_EQ(CAsciiString("a\tst").FindWholeWordNoCase("st", 0), 2);   // TAB is one
    EXPECT_EQ(CAsciiString("a\"st\"").FindWholeWordNoCase("st", 0), -1);  // the double quote is not
    // '%' before and '$' after both act as delimiters.
    EXPECT_EQ(CAsciiString("x%ST$").FindWholeWordNoCase("st", 0), 2);

    const CAsciiString str("Hello hello");
    // The search starts at index 1, which skips "Hello" at 0 and finds "hello" at 6, since case is
    // ignored.
    EXPECT_EQ(str.Find("HELLO", 1), 6);
    // An empty pattern never matches.
    EXPECT_EQ(str.Find("", 0), -1);
    EXPECT_EQ(str.Find("hello", 7), -1);
    EXPECT_EQ(str.Find("hello", 100), -1);
    // In "Hello hello" the 'l's sit at 2, 3, 8 and 9. Starting at 4 finds 8, and ReverseFind finds
    // 9.
    EXPECT_EQ(str.Find('l', 4), 8);
    // A negative start gives -1.
    EXPECT_EQ(str.Find('l', -1), -1);
    EXPECT_EQ(str.ReverseFind('l'), 9);
    // 'e' at index 1 comes before 'o' at index 4.
    EXPECT_EQ(str.FindOneOf("oe"), 1);
    EXPECT_EQ(str.FindOneOf("xyz"), -1);

    const CAsciiString strQue("que");
    // The object is the prefix, and it matches a word that begins the text or follows a delimiter,
    // ignoring case. "que" matches "Queen" after '/'. "ueen" starts in the middle of a word and
    // does not match. A limit of 0 searches the whole text.
    EXPECT_TRUE(strQue.StartsWithWord("Main St/Queen St", 0));
    EXPECT_FALSE(CAsciiString("ueen").StartsWithWord("Main St/Queen St", 0));
    EXPECT_FALSE(CAsciiString("").StartsWithWord("Main St/Queen St", 0));
    EXPECT_TRUE(CAsciiString("ma").StartsWithWord("Main", 0));
    EXPECT_FALSE(CAsciiString("st").StartsWithWord("Main.St", 0));  // '.' does not start a word here
    EXPECT_FALSE(strQue.StartsWithWord("Main St/Queen St", 8));     // only the first 8 bytes

    // An empty suffix always matches, and suffixes are compared ignoring case.
    EXPECT_TRUE(CAsciiString("abc").EndsWith(""));
    EXPECT_TRUE(CAsciiString("file.BS").EndsWith(".bs"));
    EXPECT_FALSE(CAsciiString("bs").EndsWith("a.bs"));
    // ContainedIn ignores case, but an empty string is contained in nothing.
    EXPECT_FALSE(CAsciiString("").ContainedIn("anything"));
    EXPECT_TRUE(CAsciiString("QUEEN").ContainedIn("Main St/Queen St"));
    EXPECT_FALSE(CAsciiString("Queens").ContainedIn("Queen"));
}

TEST(AsciiString, Pieces)
{
    const CAsciiString str("abcdef");
    EXPECT_EQ(Bytes(str.Left(2)), "ab");
    EXPECT_EQ(Bytes(str.Mid(2, 3)), "cde");
    EXPECT_EQ(Bytes(str.Mid(4)), "ef");
    EXPECT_EQ(Bytes(str.Right(2)), "ef");
    // SpanIncluding takes the leading run of bytes found in the set, whatever their order there.
    // SpanExcluding stops at the first byte that is in its set.
    EXPECT_EQ(Bytes(str.SpanIncluding("cba")), "abc");
    EXPECT_EQ(Bytes(str.SpanExcluding("dx")), "abc");
    // The text is padded to at least 8 bytes, and a longer text is returned unchanged.
    EXPECT_EQ(Bytes(CAsciiString("42").LeftZeroPad(8)), "00000042");
    EXPECT_EQ(Bytes(CAsciiString("123456789").LeftZeroPad(8)), "123456789");
    EXPECT_EQ(Bytes(CAsciiString("").LeftZeroPad(8)), "00000000");
    EXPECT_EQ(CAsciiString("").LeftZeroPad(500).GetLength(), 500);
    // The text is wrapped in double quotes, and each double quote inside it is doubled.
    EXPECT_EQ(Bytes(CAsciiString::AsCommaText("a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(Bytes(CAsciiString::AsCommaText("ab")), "\"ab\"");
    EXPECT_EQ(Bytes(CAsciiString::AsCommaText("")), "\"\"");
}

TEST(AsciiString, WordDelimiterSet)
{
    // '%' and '.' each appear twice in the delimiter text, so the expected bytes are spelled out
    // in full.
    const std::string strExpected = std::string(" ().+=-*&^%%#@!~<>?|,./\\;':[]{}$") + '\t';
    ASSERT_EQ(strExpected.size(), 33u);
    EXPECT_EQ(Bytes(strAsciiDelimiters), strExpected);
    int nMembers = 0;
    // Counts how many of all 256 byte values IsWordDelimiter accepts. The count must match the 31
    // distinct bytes of the set.
    for (unsigned int ch = 0; ch < 256; ++ch)
        nMembers += IsWordDelimiter(ch) ? 1 : 0;
    EXPECT_EQ(nMembers, 31);  // 33 bytes, two of them twice
    EXPECT_FALSE(IsWordDelimiter('_'));
    EXPECT_FALSE(IsWordDelimiter('"'));
    EXPECT_FALSE(IsWordDelimiter('a'));
    EXPECT_FALSE(IsWordDelimiter('0'));
}

}  // namespace
