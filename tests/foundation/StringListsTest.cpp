/*
 * Checks the string list types: splitting and joining comma, tab and blank-separated text, lookups
 * under a case flag, index checks that throw std::out_of_range, and the byte stream forms. Lists
 * read from a stream are compared with what was written, so write and read must agree on the
 * layout of each 4-byte count and length. Reading string arrays appends to a list, while loading a
 * map replaces its contents.
 */
#include "foundation/StringLists.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies the items into a std::vector<std::string> so that whole lists compare with one EXPECT_EQ.
std::vector<std::string> Items(CAsciiStringVector const& p_list)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.GetAtConst(i));
    return v;
}

using Fields = std::vector<std::string>;

struct SSplitCase {
    const char* szText;
    Fields fields;
};

}  // namespace

TEST(CAsciiStringVectorTest, CommaTextSplitsQuotedAndPlainFields)
{
    // A quoted field ends at its closing quote and drops what follows up to the comma, a doubled
    // quote inside gives one quote, and an unclosed quote takes the rest. A quote after a leading
    // space is kept as text. A trailing comma adds no field, while a leading or doubled comma adds
    // an empty one, and spaces stay.
    const std::vector<SSplitCase> cases = {
        {nullptr, {}},
        {"", {}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"abc\"def,ghi", {"abc", "ghi"}},
        {"\"open", {"open"}},
        {"\"open \"\"q\"\"", {"open \"q\""}},
        {" \"a\",b", {" \"a\"", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {" a , b ", {" a ", " b "}},
        {"\"\",x", {"", "x"}},
        {"\"a\"", {"a"}},
    };
    CAsciiStringVector list;
    for (auto const& c : cases) {
        // The "stale" item added before each parse must be gone afterwards, so SetAsCommaText
        // clears the list first.
        list.AddString("stale");
        list.SetAsCommaText(c.szText);
        EXPECT_EQ(Items(list), c.fields) << (c.szText ? c.szText : "(null)");
    }
}

TEST(CAsciiStringVectorTest, CommaTextQuotesOnlyWhatNeedsIt)
{
    CAsciiStringVector list;
    for (const char* sz : {"a,b", "x\"y", "\"q", ""})
        list.AddString(sz);
    // Only a field holding a comma or starting with a quote is quoted, with inner quotes doubled;
    // "x\"y" stays bare, and the empty last item leaves a trailing comma.
    EXPECT_STREQ(list.AsCommaText(), "\"a,b\",x\"y,\"\"\"q\",");

    CAsciiStringVector back;
    back.SetAsCommaText(list.AsCommaText());
    // The empty last item is lost on the way back, because a trailing comma adds no field.
    EXPECT_EQ(Items(back), (Fields{"a,b", "x\"y", "\"q"}));

    CAsciiStringVector plain;
    for (const char* sz : {"tab\there", "new\nline", " lead", "", "end"})
        plain.AddString(sz);
    // Tabs, newlines, leading spaces and empty fields are written without quotes.
    EXPECT_STREQ(plain.AsCommaText(), "tab\there,new\nline, lead,,end");
}

TEST(CAsciiStringVectorTest, TabTextAndWords)
{
    // Tab text here ignores quotes, so "\"q\t\"x" splits at the tab with both quotes kept; a
    // trailing tab adds no field.
    const std::vector<SSplitCase> tabs = {
        {"", {}},
        {"a\tb\t", {"a", "b"}},
        {"\ta", {"", "a"}},
        {"\"q\t\"x", {"\"q", "\"x"}},
        {" a \t\tb", {" a ", "", "b"}},
    };
    CAsciiStringVector list;
    for (auto const& c : tabs) {
        list.SetAsTabDelimitedText(c.szText);
        EXPECT_EQ(Items(list), c.fields) << c.szText;
    }
    // Words split on spaces only, so a tab stays inside a word and runs of spaces give no empty
    // words.
    const std::vector<SSplitCase> words = {
        {nullptr, {}},
        {"   ", {}},
        {"  one  two three ", {"one", "two", "three"}},
        {"a\tb c", {"a\tb", "c"}},
    };
    for (auto const& c : words) {
        list.SetAsBlankSeparatedWords(c.szText);
        EXPECT_EQ(Items(list), c.fields) << (c.szText ? c.szText : "(null)");
    }
}

TEST(CAsciiStringVectorTest, IndexOfHonoursTheCaseFlagAndLength)
{
    CAsciiStringVector list;
    // The true flag makes IndexOf match case; the default list ignores it and finds "abc" at 0.
    CAsciiStringVector exact(true);
    for (CAsciiStringVector* p : {&list, &exact}) {
        p->AddString("abc");
        p->AddString("ABC");
    }
    EXPECT_EQ(list.IndexOf("ABC"), 0);
    EXPECT_EQ(exact.IndexOf("ABC"), 1);
    EXPECT_EQ(exact.IndexOf("aBc"), -1);
    // Only whole strings match: neither a prefix nor a longer text finds "abc".
    EXPECT_EQ(list.IndexOf("ab"), -1);
    EXPECT_EQ(list.IndexOf("abcd"), -1);
}

TEST(CAsciiStringVectorTest, EditingKeepsOwnershipAndChecksIndexes)
{
    CAsciiStringVector list;
    // Growing with SetSize fills the new slots with empty strings.
    list.SetSize(3);
    EXPECT_EQ(Items(list), (Fields{"", "", ""}));
    list.SetString(0, "b");
    list.SetString(1, "A");
    list.SetString(2, "c");
    list.Sort();
    EXPECT_EQ(Items(list), (Fields{"A", "b", "c"}));

    // SetAt swaps without deleting.
    CAsciiString* p0 = list.GetAt(0);
    // Slot 0 now holds the pointer that slot 2 also holds; the old item survives only through p0,
    // which goes into slot 2.
    list.SetAt(0, list.GetAt(2));
    list.SetAt(2, p0);
    EXPECT_EQ(Items(list), (Fields{"c", "b", "A"}));

    list.DeleteAt(1);
    EXPECT_EQ(Items(list), (Fields{"c", "A"}));
    CAsciiStringVector copy(true);
    // Assign copies the items but leaves the copy's case flag as it is.
    copy.Assign(&list);
    EXPECT_EQ(Items(copy), Items(list));
    EXPECT_EQ(copy.IndexOf("a"), -1);  // the flag stays the copy's own

    // Any index below 0 or at Count or beyond throws; unlike the map's SetKey, SetString never
    // grows the list.
    EXPECT_THROW(list.GetAt(2), std::out_of_range);
    EXPECT_THROW(list.GetAtConst(-1), std::out_of_range);
    EXPECT_THROW(list.SetString(5, "x"), std::out_of_range);
    EXPECT_THROW(list.DeleteAt(2), std::out_of_range);
    list.SetSize(0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(CAsciiStringVectorTest, CompareFunctionsOrderBytes)
{
    CAsciiString a("ab"), b("abc"), upper("AB"), z("z");
    EXPECT_TRUE(CompareLess(&a, &b));
    EXPECT_FALSE(CompareLess(&b, &a));
    // By bytes 'A' orders before 'a', while the no-case compare treats "AB" and "ab" as equal,
    // neither less than the other.
    EXPECT_TRUE(CompareLess(&upper, &a));
    EXPECT_FALSE(CompareLessNoCase(&upper, &a));
    EXPECT_FALSE(CompareLessNoCase(&a, &upper));
    EXPECT_TRUE(CompareLessNoCase(&upper, &z));
}

TEST(StringArrayStreamTest, RoundTripAppendsAndSizes)
{
    CAsciiStringVector list;
    for (const char* sz : {"one", "", "three"})
        list.AddString(sz);
    CByteStream stream;
    WriteStringArray(&stream, &list);
    EXPECT_EQ(stream.GetSize(), StreamLength(&list));
    // A 4-byte count, then each string as a 4-byte length and its characters: "one" 4+3, "" 4+0,
    // "three" 4+5, 24 in all.
    EXPECT_EQ(StreamLength(&list), 4 + 7 + 4 + 9);

    stream.SetPosition(0);
    CAsciiStringVector back;
    back.AddString("kept");
    // The read appends after "kept" instead of replacing it.
    ReadStringArray(&stream, &back);
    EXPECT_EQ(Items(back), (Fields{"kept", "one", "", "three"}));

    CByteStream empty;
    // An empty stream holds no count, so nothing is added.
    ReadStringArray(&empty, &back);
    EXPECT_EQ(back.Count(), 4);
}

TEST(StringArrayStreamTest, DamagedCountStopsAtTheEndOfTheStream)
{
    CByteStream stream;
    // The count claims 0x7FFFFFFF strings, but reading stops where the stream ends, after the one
    // string.
    stream.WriteInteger(0x7FFFFFFF);
    stream.WriteString("only");
    stream.SetPosition(0);
    CAsciiStringVector list;
    ReadStringArray(&stream, &list);
    EXPECT_EQ(Items(list), (Fields{"only"}));
}

TEST(CStringStringMapTest, LookupAndEditing)
{
    CStringStringMap map;
    map.AddPair(new CAsciiString("Name"), new CAsciiString("first"));
    map.AddPair(new CAsciiString("name"), new CAsciiString("second"));
    // GetValue ignores case and returns the first pair that matches, here "first"; a mere prefix
    // such as "Nam" finds nothing.
    ASSERT_NE(map.GetValue("NAME"), nullptr);
    EXPECT_STREQ(*map.GetValue("NAME"), "first");
    EXPECT_EQ(map.GetValue("Nam"), nullptr);
    EXPECT_EQ(map.IndexOf("other"), -1);

    // A key index past the end appends one pair at index 2, not 5, with an empty value; SetValue
    // at 9 likewise appends with an empty key.
    map.SetKey(5, "k");
    ASSERT_EQ(map.Count(), 3);
    EXPECT_STREQ(*map.GetKeyAt(2), "k");
    EXPECT_STREQ(*map.GetValueAt(2), "");
    map.SetValue(9, "v");
    EXPECT_STREQ(*map.GetKeyAt(3), "");
    map.SetValue(0, "changed");
    map.SetKey(0, "Zeta");
    map.Delete(1);
    // Once Delete(1) removes the second pair, the keys "Zeta", "k" and "" sort as "", "k", "Zeta",
    // so the sort ignores case; byte order would put "Zeta" before "k".
    map.SortByKey();
    ASSERT_EQ(map.Count(), 3);
    EXPECT_STREQ(*map.GetKeyAt(0), "");
    EXPECT_STREQ(*map.GetKeyAt(1), "k");
    EXPECT_STREQ(*map.GetValue("zeta"), "changed");
}

TEST(CStringStringMapTest, ByteStreamRoundTripKeepsOrderAndDuplicates)
{
    CStringStringMap map;
    map.AddPair(new CAsciiString("b"), new CAsciiString("1"));
    map.AddPair(new CAsciiString("a"), new CAsciiString(""));
    map.AddPair(new CAsciiString("b"), new CAsciiString("2"));
    CByteStream stream;
    stream.WriteInteger(77);
    map.SaveToByteStream(&stream);
    // The leading 77 (4), the pair count (4), a 4-byte length for each of the six strings, and
    // their 5 characters.
    EXPECT_EQ(stream.GetSize(), 4 + 4 + 6 * 4 + 5);

    // Position 4 skips the 77 written ahead of the map.
    stream.SetPosition(4);
    CStringStringMap back;
    back.AddPair(new CAsciiString("old"), new CAsciiString("gone"));
    // Loading replaces the old pair: the count is 3, not 4.
    back.LoadFromByteStream(&stream);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(*back.GetKeyAt(i), *map.GetKeyAt(i));
        EXPECT_STREQ(*back.GetValueAt(i), *map.GetValueAt(i));
    }

    CStringStringMap copy;
    copy.Assign(&map);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_STREQ(*copy.GetValueAt(2), "2");
}

TEST(CStringStringMapTest, DamagedCountStopsAtTheEndOfTheStream)
{
    CByteStream stream;
    stream.WriteInteger(0x7FFFFFFF);
    stream.WriteString("key");
    stream.WriteString("value");
    stream.WriteString("lonely");
    stream.SetPosition(0);
    CStringStringMap map;
    map.LoadFromByteStream(&stream);
    // Past the key and its value, "lonely" has no value behind it and gets an empty one; reading
    // stops at the end of the stream.
    ASSERT_EQ(map.Count(), 2);
    EXPECT_STREQ(*map.GetValue("key"), "value");
    EXPECT_STREQ(*map.GetValue("lonely"), "");

    CByteStream negative;
    negative.WriteInteger(-3);
    negative.SetPosition(0);
    // A negative count reads no pairs and still clears the two pairs loaded before.
    map.LoadFromByteStream(&negative);
    EXPECT_EQ(map.Count(), 0);
}

TEST(CIntegerArrayTest, InsertRemoveAndSignExtendedSearch)
{
    CIntegerArray array;
    array.Add(1);
    array.Add(2);
    array.InsertAt(0, 7);
    array.InsertAt(3, -1);
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(0), 7);
    EXPECT_EQ(array.IndexOf(2), 2);
    // The stored -1 is compared as its sign-extended value, so -1L matches it and the bare 32-bit
    // pattern 0xFFFFFFFF does not.
    EXPECT_EQ(array.IndexOf(static_cast<unsigned long>(-1L)), 3);
    EXPECT_EQ(array.IndexOf(0xFFFFFFFFUL), -1);
    array.RemoveAt(0);
    EXPECT_EQ(array.GetAt(0), 1);
    EXPECT_THROW(array.GetAt(3), std::out_of_range);
    // Inserting at the size is allowed, as the insert at 3 above shows, but 5 lies past the end of
    // the 3 items.
    EXPECT_THROW(array.InsertAt(5, 0), std::out_of_range);
    EXPECT_THROW(array.RemoveAt(-1), std::out_of_range);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
}

TEST(CStringVectorTest, TabFormHonoursQuotes)
{
    CStringVector list;
    // Unlike CAsciiStringVector, this tab form honours quotes: the quoted tab stays inside the
    // field, the "x" after the closing quote is dropped, and a doubled quote gives one.
    list.SetAsTabDelimitedText("\"a\tb\"x\tc\t\"d\"\"e\"");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetAt(0).String(), QStringLiteral("a\tb"));
    EXPECT_EQ(list.GetAt(1).String(), QStringLiteral("c"));
    EXPECT_EQ(list.GetAt(2).String(), QStringLiteral("d\"e"));

    list.SetAsCommaText("\"a,b\",x\"y,\"\"\"q\"");
    ASSERT_EQ(list.Count(), 3);
    CStringX strEmpty("");
    // Add returns the index of the new item, and the empty item leaves a trailing comma in the
    // text below.
    EXPECT_EQ(list.Add(strEmpty), 3);
    EXPECT_EQ(list.AsCommaText().String(), QStringLiteral("\"a,b\",x\"y,\"\"\"q\","));
}
