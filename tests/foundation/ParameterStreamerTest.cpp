/*
 * Tests the name and value block that CParameterStreamer writes to and reads from a CByteStream: a
 * 32-bit count of the pair bytes, then each name and value as zero-terminated text. Each test
 * closes the writer's scope before rewinding and reading, so the finished block is in the stream.
 * A reader is built at the block's start and consumes the whole block at once, leaving the stream
 * just past it. The tests cover the byte layout, skipped zero values, case-insensitive first-match
 * look-up, damaged or cut blocks as reported by IsWhole, C-library parsing and C-locale
 * formatting, exact doubles that read back bit for bit, and the Extract helper.
 */
#include "foundation/ParameterStreamer.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Copies the stream's whole content from offset 0, whatever the current position, so that a test
// can compare an exact layout.
std::vector<unsigned char> Bytes(CByteStream& p_stream)
{
    return std::vector<unsigned char>(p_stream.GetData(), p_stream.GetData() + p_stream.GetSize());
}

// A stream holding one block made of the given raw pair bytes, then the tail.
void WriteRawBlock(CByteStream& p_stream, std::string const& p_strPairs, char const* p_szTail = "")
{
    // The count is the byte length of the pair area, not the number of pairs.
    p_stream.WriteInteger(static_cast<int>(p_strPairs.size()));
    p_stream.Write(p_strPairs.data(), static_cast<int>(p_strPairs.size()));
    // The tail lies after the block, so a test can see whether the reader stops at the block's end
    // or runs into these bytes.
    p_stream.WriteRawMBSString(p_szTail);
    // Rewinds, because the reader starts at the count.
    p_stream.SetPosition(0);
}

}  // namespace

TEST(CParameterStreamerTest, WritesTheBlockLayoutAndSkipsZeroValues)
{
    CByteStream stream;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        ps.WriteAsInt("A", 5);
        ps.WriteAsBool("B", false);
        ps.WriteAsString("C", "x");
        ps.WriteAsInt("Z", 0);
        // Negative zero is skipped like zero, so the test of the value is numeric rather than
        // bitwise.
        ps.WriteAsDouble("D", -0.0);
        ps.WriteAsString("E", "");
        // A null string is skipped like an empty one.
        ps.WriteAsString("F", nullptr);
        ps.WriteAsInt64("G", 0);
    }
    // Count 8, then the pairs A/5 and C/x, each text zero-terminated; B, Z, D, E, F and G write
    // nothing. The count's low byte comes first.
    EXPECT_EQ(Bytes(stream), (std::vector<unsigned char>{0x08, 0, 0, 0, 0x41, 0, 0x35, 0, 0x43, 0, 0x78, 0}));
    // The writer leaves the stream at the block's end: 4 count bytes + 8 pair bytes = 12.
    EXPECT_EQ(stream.Position(), 12);
}

TEST(CParameterStreamerTest, BlockAfterOtherDataReadsBackCaseInsensitively)
{
    CByteStream stream;
    // Ten bytes of other data come first, so the block must start at the current position and not
    // at offset 0.
    stream.Write("0123456789", 10);
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        ps.WriteAsInt("A", 5);
        ps.WriteAsString("C", "x");
        ps.WriteAsString("a", "second");
    }
    // Reading only the low byte of the count is enough here. A/5 and C/x take 4 bytes each and
    // a/second takes 9, so nBlock is 17 and the block ends at 10 + 4 + 17 = 31.
    const int nBlock = stream.GetData()[10];
    EXPECT_EQ(stream.Position(), 10 + 4 + nBlock);
    // The caller's data directly after the block, used at the end to check that the reader stopped
    // exactly at the block's end.
    stream.WriteInteger(99);  // the caller's data after the block

    stream.SetPosition(10);
    CParameterStreamer ps(&stream, eParameterRead);
    // The position has already moved before any look-up, so construction is what reads the block.
    EXPECT_EQ(stream.Position(), 10 + 4 + nBlock);
    EXPECT_EQ(ps.AsInt("a"), 5);  // the first of two pairs named a
    EXPECT_FALSE(ps.AsBool("B"));
    // A missing text gives nullptr, not an empty string.
    EXPECT_EQ(ps.AsString("D"), nullptr);
    // The text "x" has no leading number, so it reads as 0.
    EXPECT_EQ(ps.AsDouble("C"), 0);
    EXPECT_EQ(ps.AsInt("missing"), 0);
    EXPECT_EQ(ps.AsInt64("missing"), 0);
    EXPECT_EQ(stream.ReadInteger(), 99);
}

TEST(CParameterStreamerTest, DamagedCountsReadAsAnEmptyBlock)
{
    // 100 runs past the 20 bytes after the count; -1 is negative; the two values near the int
    // maximum overflow when added to a position; 0 is a true empty block.
    for (int nCount : {100, 0, -1, 0x7FFFFFFF, 0x7FFFFFF0}) {
        CByteStream stream;
        stream.WriteInteger(nCount);
        stream.WriteRawMBSString("A");
        stream.WriteRawMBSString("5");
        // Pads to 24 bytes, so 20 bytes follow the count and a count of 100 exceeds what is there.
        while (stream.GetSize() < 24)
            stream.WriteChar(0);
        stream.SetPosition(0);
        CParameterStreamer ps(&stream, eParameterRead);
        EXPECT_EQ(ps.AsString("A"), nullptr) << nCount;
        // Whatever the count, only its 4 bytes are consumed and no pair is taken.
        EXPECT_EQ(stream.Position(), 4) << nCount;
        // A count of 0 is an empty block; the others are damage.
        EXPECT_EQ(ps.IsWhole(), nCount == 0) << nCount;
    }
}

TEST(CParameterStreamerTest, CutPairsStopAtTheBlockEnd)
{
    {
        CByteStream stream;
        // A 7-byte pair area whose last value lacks its zero byte. B still reads as 2, because the
        // value ends at the block's end and not at the tail's "3". The position is 4 + 7 = 11.
        WriteRawBlock(stream, std::string("A\0" "1\0" "B\0" "2", 7), "3");  // last value lacks its 0
        CParameterStreamer ps(&stream, eParameterRead);
        EXPECT_EQ(ps.AsInt("A"), 1);
        EXPECT_EQ(ps.AsInt("B"), 2);
        EXPECT_EQ(stream.Position(), 11);
        EXPECT_FALSE(ps.IsWhole());
    }
    {
        CByteStream stream;
        // A 9-byte pair area whose name has no zero byte: that name is dropped, while the pair
        // before it still reads.
        WriteRawBlock(stream, std::string("A\0" "1\0" "Bname", 9));  // name without its 0
        CParameterStreamer ps(&stream, eParameterRead);
        EXPECT_EQ(ps.AsInt("A"), 1);
        EXPECT_EQ(ps.AsString("Bname"), nullptr);
        EXPECT_FALSE(ps.IsWhole());
    }
    // A name with no value, and an empty name: both are damage.
    for (std::string const& strPairs : {std::string("A\0" "1\0" "B\0", 6), std::string("\0" "1\0", 3)}) {
        CByteStream stream;
        WriteRawBlock(stream, strPairs);  // a name without its value; an empty name
        EXPECT_FALSE(CParameterStreamer(&stream, eParameterRead).IsWhole());
    }
    {
        CByteStream stream;
        // The reader takes an empty value, which the writer itself never writes, as whole, and the
        // tail after the block does not count.
        WriteRawBlock(stream, std::string("A\0" "1\0" "B\0" "\0", 7), "tail");
        CParameterStreamer ps(&stream, eParameterRead);
        EXPECT_TRUE(ps.IsWhole()) << "an empty value and a tail after the block are whole";
    }
    {
        CByteStream stream;
        // Three bytes cannot hold the 4-byte count, so the block is not whole.
        stream.Write("\x01\0\0", 3);  // fewer than the count's 4 bytes
        stream.SetPosition(0);
        EXPECT_FALSE(CParameterStreamer(&stream, eParameterRead).IsWhole());
    }
}

TEST(CParameterStreamerTest, TypedGettersFollowTheCLibraryRules)
{
    struct SCase {
        const char* szValue;
        int nInt;
        bool b;
        double d;
    };
    // Among these cases only the exact text "1" reads as true. The int reading stops at the first
    // non-digit and skips leading blanks. It wraps to 32 bits: 4294967295 gives -1 and 4294967296
    // gives 0. The double reading takes an exponent ("1e3" gives 1000), but the NaN spellings
    // listed here give 0.
    const std::vector<SCase> cases = {
        {"5", 5, false, 5},
        {"1", 1, true, 1},
        {" 01", 1, false, 1},
        {"-1", -1, false, -1},
        {"4294967295", -1, false, 4294967295.0},
        {"4294967296", 0, false, 4294967296.0},
        {"12abc", 12, false, 12},
        {"174.5", 174, false, 174.5},
        {"1e3", 1, false, 1000},
        {"abc", 0, false, 0},
        {"NaN", 0, false, 0},
        {"N", 0, false, 0},
        {"na", 0, false, 0},
        {"true", 0, false, 0},
    };
    for (auto const& c : cases) {
        CByteStream stream;
        {
            CParameterStreamer ps(&stream, eParameterWrite);
            ps.WriteAsString("V", c.szValue);
        }
        stream.SetPosition(0);
        CParameterStreamer ps(&stream, eParameterRead);
        EXPECT_EQ(ps.AsInt("V"), c.nInt) << c.szValue;
        EXPECT_EQ(ps.AsBool("V"), c.b) << c.szValue;
        EXPECT_DOUBLE_EQ(ps.AsDouble("V"), c.d) << c.szValue;
    }

    CByteStream stream;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        ps.WriteAsString("nano", "nano");
        ps.WriteAsString("big", "-9000000000");
    }
    stream.SetPosition(0);
    CParameterStreamer ps(&stream, eParameterRead);
    EXPECT_TRUE(std::isnan(ps.AsDouble("nano")));
    // The 64-bit reading keeps a value that does not fit 32 bits.
    EXPECT_EQ(ps.AsInt64("big"), -9000000000LL);
}

TEST(CParameterStreamerTest, WritersFormatInTheCLocale)
{
    CByteStream stream;
    CAsciiStringVector list;
    // The comma inside "a,b" makes the writer quote this element (see the "list" check).
    list.AddString("a,b");
    list.AddString("c");
    CULongArray array;
    array.Add(3);
    array.Add(18446744073709551615UL);
    CULongArray empty;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        ps.WriteAsDouble("d1", 0.1);
        ps.WriteAsDouble("d2", 174.7762534);
        ps.WriteAsDouble("d3", 1234567.5);
        // The unsigned value passes through an int, so it is written as -1.
        ps.WriteAsInt("u", 4294967295U);
        // Only the low 32 bits are written: all ones give -1, and for l0 all zeros give "0".
        ps.WriteAsLong("l", 0x1FFFFFFFFL);
        ps.WriteAsLong("l0", 0x100000000L);
        ps.WriteAsInt64("i64", -9000000000LL);
        ps.WriteAsStringVector("list", &list);
        ps.WriteAsULongArray("array", array);
        ps.WriteAsULongArray("none", empty);
    }
    stream.SetPosition(0);
    CParameterStreamer ps(&stream, eParameterRead);
    EXPECT_STREQ(ps.AsString("d1"), "0.1");
    // Doubles are written with six significant digits in %g style: 174.7762534 becomes 174.776 and
    // 1234567.5 becomes 1.23457e+06, with a point in the C locale.
    EXPECT_STREQ(ps.AsString("d2"), "174.776");
    EXPECT_STREQ(ps.AsString("d3"), "1.23457e+06");
    EXPECT_STREQ(ps.AsString("u"), "-1");
    EXPECT_STREQ(ps.AsString("l"), "-1");
    EXPECT_STREQ(ps.AsString("l0"), "0");  // low 32 bits: written, though they are 0
    EXPECT_STREQ(ps.AsString("i64"), "-9000000000");
    EXPECT_STREQ(ps.AsString("list"), "\"a,b\",c");
    // Array elements are written in full 64-bit width and joined by commas.
    EXPECT_STREQ(ps.AsString("array"), "3,18446744073709551615");
    // An empty array writes no pair.
    EXPECT_EQ(ps.AsString("none"), nullptr);

    CAsciiStringVector back;
    back.AddString("stale");
    // The target is cleared before it is filled, so "stale" is gone and the quoted element comes
    // back as one.
    ps.ReadStringVector("list", &back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_STREQ(back.GetAtConst(0), "a,b");
    // An absent name still clears the target, leaving it empty.
    ps.ReadStringVector("absent", &back);
    EXPECT_EQ(back.Count(), 0);

    CULongArray arrayBack;
    arrayBack.Add(42);
    // The same clear-then-fill rule holds for the unsigned array.
    ps.ReadULongArray("array", arrayBack);
    ASSERT_EQ(arrayBack.GetSize(), 2);
    EXPECT_EQ(arrayBack.GetAt(1), 18446744073709551615UL);
    ps.ReadULongArray("absent", arrayBack);
    EXPECT_EQ(arrayBack.GetSize(), 0);
}

TEST(CParameterStreamerTest, WriteAsDoubleWritesNaNAsTheCLibraryPrintsIt)
{
    CByteStream stream;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        ps.WriteAsDouble("d", std::nan(""));
    }
    stream.SetPosition(0);
    CParameterStreamer ps(&stream, eParameterRead);
    // The text written for NaN is "nan", yet AsDouble reads that text back as 0.
    EXPECT_STREQ(ps.AsString("d"), "nan");
    EXPECT_EQ(ps.AsDouble("d"), 0);
}

TEST(CParameterStreamerTest, ExactDoublesReadBackBitForBit)
{
    // Day counts with a time of day (14:10:00, one second past noon, the last
    // second of a day), and values far from them.
    const double ad[] = {45413.0 + 51000.0 / 86400.0, 45413.5 + 1.0 / 86400.0, 45413.0 + 86399.0 / 86400.0,
                         45413.4, 0.1, 1.0 / 3.0, -174.7762534, 1e-7, 5e-324, -1.7976931348623157e308};
    CByteStream stream;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        // Names are the indexes as text, so each value can be found again by its position in ad.
        for (size_t i = 0; i < std::size(ad); ++i)
            ps.WriteAsExactDouble(std::to_string(i).c_str(), ad[i]);
        // Both zeros are skipped like other zero values, so they read back as absent.
        ps.WriteAsExactDouble("zero", 0.0);
        ps.WriteAsExactDouble("negzero", -0.0);
        ps.WriteAsExactDouble("inf", INFINITY);
    }
    stream.SetPosition(0);
    CParameterStreamer ps(&stream, eParameterRead);
    for (size_t i = 0; i < std::size(ad); ++i) {
        const std::string strName = std::to_string(i);
        const double d = ps.AsFiniteDouble(strName.c_str());
        // memcmp compares the bits, which == cannot do for the sign of zero or for NaN; on failure
        // the message shows the stored text.
        EXPECT_EQ(std::memcmp(&d, &ad[i], sizeof d), 0) << ps.AsString(strName.c_str());
        EXPECT_EQ(ps.AsDouble(strName.c_str()), ad[i]);
    }
    // The shortest such text, with a point whatever the locale.
    EXPECT_STREQ(ps.AsString("3"), "45413.4");
    EXPECT_STREQ(ps.AsString("4"), "0.1");
    // The exponent has at least two digits, as printf writes it.
    EXPECT_STREQ(ps.AsString("7"), "1e-07");
    EXPECT_EQ(ps.AsString("zero"), nullptr);
    EXPECT_EQ(ps.AsString("negzero"), nullptr);
    // An infinity is written, though AsFiniteDouble would read this text back as 0 (see the next
    // test).
    EXPECT_STREQ(ps.AsString("inf"), "inf");
}

TEST(CParameterStreamerTest, FiniteDoublesReadOldTextsAsBeforeAndTheRestAsZero)
{
    struct Case {
        const char* szValue;
        double d;
    };
    // Plain and exponent texts read as before ("4.54134e+04" gives 45413.4). Every infinity, every
    // NaN and every text that overflows a double ("1e999") reads as 0.
    const Case cases[] = {
        {"45413.4", 45413.4}, {"45413.6", 45413.6}, {"4.54134e+04", 45413.4}, {"-3", -3},
        {"inf", 0},           {"-inf", 0},          {"INFINITY", 0},          {"nan", 0},
        {"-nan", 0},          {"NaN(1)", 0},        {"1e999", 0},             {"-1e999", 0},
    };
    CByteStream stream;
    {
        CParameterStreamer ps(&stream, eParameterWrite);
        // Each value is also its own name, so the loop below can look it up by its text.
        for (const Case& c : cases)
            ps.WriteAsString(c.szValue, c.szValue);
    }
    stream.SetPosition(0);
    CParameterStreamer ps(&stream, eParameterRead);
    for (const Case& c : cases)
        EXPECT_EQ(ps.AsFiniteDouble(c.szValue), c.d) << c.szValue;
    // An absent name gives 0 too.
    EXPECT_EQ(ps.AsFiniteDouble("absent"), 0);
}

TEST(ExtractTest, TakesTheTextBeforeTheFirstSlash)
{
    // Extract returns the text before the first slash and removes that text and the slash from the
    // string.
    CAsciiString str("a/b/c");
    EXPECT_STREQ(Extract(str), "a");
    EXPECT_STREQ(str, "b/c");
    CAsciiString strNone("abc");
    // With no slash it returns an empty text and leaves the string as it was.
    EXPECT_STREQ(Extract(strNone), "");
    EXPECT_STREQ(strNone, "abc");
    CAsciiString strLead("/x");
    // A leading slash gives an empty text, and only the slash is removed.
    EXPECT_STREQ(Extract(strLead), "");
    EXPECT_STREQ(strLead, "x");
}
