/*
 * Checks how CDigitalMapFeature reads a feature record from a CByteStream in formats 0, 1, 2 and
 * others. It then checks what the feature reports: id, class codes, attributes, name and popup
 * text, paths, bounds, hit tests and label classes. CRecord builds little-endian record bytes
 * field by field. CExactStream puts those bytes in a heap block of exactly their size behind a
 * length prefix, so the address sanitizer catches any read past the record. The global operator
 * new is replaced so that a chosen allocation throws, which lets the tests check that a failed
 * read leaves an empty feature with the stream at its end.
 */
#include "mapdata/DigitalMapFeature.h"

#include "foundation/ByteStream.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Allocation failures on demand: the next g_nFailAfter-th allocation of the
// test program throws. Only the record reader runs while it is armed.
namespace {
// A value of -1 means disarmed. Set to n >= 0, it counts down once per allocation, and the
// allocation that finds it at 0 throws: n = 2 lets two allocations through and fails the third.
// The throw leaves the counter at -1, which disarms it and also tells the test that a failure
// happened.
std::atomic<long> g_nFailAfter{-1};

void* Allocate(size_t p_n)
{
    // fetch_sub returns the value before the decrement, so exactly one allocation sees 0; later
    // ones see a negative count and fail the first test.
    if (g_nFailAfter.load() >= 0 && g_nFailAfter.fetch_sub(1) == 0)
        throw std::bad_alloc();
    // malloc(0) may return null; asking for at least one byte means a null result is a real
    // failure, and operator new never returns null.
    void* p = malloc(p_n ? p_n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
}  // namespace

// The single and array forms share the countdown, so memory taken by new[] counts like any other
// allocation.
void* operator new(size_t p_n) { return Allocate(p_n); }
void* operator new[](size_t p_n) { return Allocate(p_n); }
// Every delete form releases with free() because Allocate takes its memory from malloc.
void operator delete(void* p_p) noexcept { free(p_p); }
void operator delete[](void* p_p) noexcept { free(p_p); }
// The sized forms ignore the size, since free needs none.
void operator delete(void* p_p, size_t) noexcept { free(p_p); }
void operator delete[](void* p_p, size_t) noexcept { free(p_p); }

namespace {

// Little-endian record bytes, written field by field.
class CRecord {
public:
    // U8, I16 and I32 keep only the low 1, 2 or 4 bytes of the value, so I16(0xFFFE) and I16(-2)
    // both write FE FF, and U8(-1) writes FF.
    CRecord& U8(int p_n) { return Raw(p_n, 1); }
    CRecord& I16(int p_n) { return Raw(p_n, 2); }
    CRecord& I32(int p_n) { return Raw(p_n, 4); }
    // The float's bit pattern is copied into an integer and written as four little-endian bytes;
    // 2.0f has the pattern 0x40000000 and is written 00 00 00 40.
    CRecord& F32(float p_f)
    {
        uint32_t n;
        memcpy(&n, &p_f, 4);
        return Raw(static_cast<int>(n), 4);
    }
    // The terminating zero is written too, so every text ends in a zero byte and Text("") writes
    // only that byte.
    CRecord& Text(char const* p_sz)
    {
        m_str.append(p_sz, strlen(p_sz) + 1);
        return *this;
    }
    std::string const& Bytes() const { return m_str; }

private:
    // Converting to uint32_t before shifting takes byte i from the value's two's-complement bits,
    // so -1 gives FF in every byte.
    CRecord& Raw(int p_n, int p_nBytes)
    {
        for (int i = 0; i < p_nBytes; ++i)
            m_str += static_cast<char>(static_cast<uint32_t>(p_n) >> (8 * i));
        return *this;
    }
    std::string m_str;
};

// A stream over exactly these bytes in a block of their own size, so that a
// read past the end is a heap overflow for the address sanitizer.
class CExactStream {
public:
    // The block is four bytes longer than the record: the first four hold the record length,
    // little-endian, and the record follows. The tests expect Position to count only record bytes,
    // so a fully read record ends with Position equal to its size.
    explicit CExactStream(std::string const& p_str) : m_ab(new unsigned char[4 + p_str.size()])
    {
        const uint32_t n = static_cast<uint32_t>(p_str.size());
        for (int i = 0; i < 4; ++i)
            m_ab[i] = static_cast<unsigned char>(n >> (8 * i));
        memcpy(m_ab.get() + 4, p_str.data(), p_str.size());
        m_stream.Attach(m_ab.get());
    }
    // Gives the tests the stream's Position and Length while this object keeps owning the buffer.
    CByteStream* operator->() { return &m_stream; }
    CByteStream* Get() { return &m_stream; }

private:
    // Declared before m_stream, so the buffer is created first and destroyed last, outliving the
    // stream attached to it.
    std::unique_ptr<unsigned char[]> m_ab;
    CByteStream m_stream;
};

// The format-1 example: id 5, class 5, a polygon with a number, a name and a
// two-line text, one path of three byte-delta points.
const unsigned char kabExample[] = {0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x01, 0x01, 0x01, 0xE8, 0x03, 0x00, 0x00,
    0x48, 0x41, 0x63, 0x04, 0x41, 0x62, 0x00, 0x58, 0x09, 0x59, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x64, 0x00, 0x00,
    0x00, 0xC8, 0x00, 0x00, 0x00, 0x05, 0xFD, 0x02, 0x01};

// The pointer-and-length constructor keeps the zero bytes inside the table, and sizeof gives the
// full 42 bytes.
std::string Example()
{
    return std::string(reinterpret_cast<char const*>(kabExample), sizeof kabExample);
}

// Reads each point of a path as an (east, north) pair so that paths compare as plain vectors.
std::vector<std::pair<int, int>> Points(CDigitalMapPath* p_pPath)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < p_pPath->Count(); ++i)
        v.emplace_back(p_pPath->East(i), p_pPath->North(i));
    return v;
}

using VPoints = std::vector<std::pair<int, int>>;

TEST(DigitalMapFeature, ReadsTheExampleRecord)
{
    CExactStream stream(Example());
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.LoadFromStream(stream.Get(), 1));
    EXPECT_EQ(42, stream->Position());
    EXPECT_EQ(5, feature.Id());
    EXPECT_EQ(5, feature.Class());
    EXPECT_TRUE(feature.Polygon());
    EXPECT_TRUE(feature.Selectable());
    EXPECT_EQ(2, feature.AttributeCount());
    EXPECT_EQ(12.5f, feature.NumericAttribute(1000));
    EXPECT_STREQ("Ab", feature.Name());
    EXPECT_STREQ("X\r\nY\r\n", feature.PopupInfo());
    ASSERT_EQ(1, feature.PathCount());
    // The first point is absolute and each later one adds a delta: (100,200) + (5,-3) = (105,197),
    // then + (2,1) = (107,198).
    EXPECT_EQ((VPoints{{100, 200}, {105, 197}, {107, 198}}), Points(feature.Path(0)));
    // Top is the largest north over all points (200) and Bottom the smallest (197), which here
    // comes from the middle point rather than an end.
    CProjectedRect& bounds = feature.Bounds();
    EXPECT_EQ(100, bounds.Left());
    EXPECT_EQ(200, bounds.Top());
    EXPECT_EQ(107, bounds.Right());
    EXPECT_EQ(197, bounds.Bottom());
    EXPECT_EQ(eProjNone, bounds.Projection());
}

TEST(DigitalMapFeature, FormatZeroKeepsOnlyNonEmptyTextsAndTheFirstMatchDecides)
{
    CRecord record;
    // Format 0 opens with class, second code and an attribute count, and each attribute is a
    // 16-bit type, a float and a text. The record has no id or polygon flag, so Id reads 0 and
    // Polygon reads false.
    record.I16(0xFFFE).I16(-7).I16(3);
    record.I16(1123).F32(2.0f).Text("");
    record.I16(1123).F32(3.0f).Text("Later");
    record.I16(-1).F32(-1.5f).Text("Minus");
    // The second path has two points in encoding 1: (-10,20) plus the 16-bit delta (300,-400)
    // gives (290,-380).
    record.I16(2).I16(0).I16(2).U8(1).I32(-10).I32(20).I16(300).I16(-400);
    CExactStream stream(record.Bytes());
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.LoadFromStream(stream.Get(), 0));
    EXPECT_EQ(static_cast<int>(record.Bytes().size()), stream->Position());
    EXPECT_EQ(0xFFFE, feature.Class());
    EXPECT_EQ(-7, feature.SecondCode());
    EXPECT_EQ(0, feature.Id());
    EXPECT_FALSE(feature.Polygon());
    EXPECT_STREQ("", feature.PopupInfo());
    EXPECT_EQ(nullptr, feature.Name()) << "the first attribute of the type has no text";
    // Type 1123 appears twice, and the first entry's 2.0 wins over the later 3.0.
    EXPECT_EQ(2.0f, feature.NumericAttribute(1123));
    EXPECT_STREQ("Minus", feature.StringAttribute(0xFFFF)) << "types compare as 16-bit numbers";
    EXPECT_EQ(-1.5f, feature.NumericAttribute(-1));
    // A type absent from the record gives 0 as a number and null as a text.
    EXPECT_EQ(0.0f, feature.NumericAttribute(77));
    EXPECT_EQ(nullptr, feature.StringAttribute(77));
    ASSERT_EQ(2, feature.PathCount());
    EXPECT_EQ(0, feature.Path(0)->Count()) << "an empty path has no encoding byte";
    EXPECT_EQ((VPoints{{-10, 20}, {290, -380}}), Points(feature.Path(1)));
}

TEST(DigitalMapFeature, FormatTwoStoresEmptyTextsAndNoTextBlock)
{
    CRecord record;
    // Format 2 holds a 32-bit id, class and second code, then one count of numeric attributes and
    // one of text attributes. Numeric entries are a type plus a float, while text entries are a
    // type plus a text with no float, so 1 + 2 gives AttributeCount 3.
    record.I32(-9).I16(4001).I16(600).U8(1).U8(2);
    record.I16(4000).F32(0.25f);
    record.I16(1123).Text("").I16(1001).Text("Hut");
    // One path of one point in encoding 2, which stores the point as two absolute 32-bit values.
    record.I16(1).I16(1).U8(2).I32(5).I32(6);
    CExactStream stream(record.Bytes());
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.LoadFromStream(stream.Get(), 2));
    EXPECT_EQ(static_cast<int>(record.Bytes().size()), stream->Position());
    EXPECT_EQ(-9, feature.Id());
    EXPECT_EQ(4001, feature.Class());
    EXPECT_EQ(600, feature.SecondCode());
    EXPECT_EQ(3, feature.AttributeCount());
    EXPECT_EQ(0.25f, feature.NumericAttribute(4000));
    EXPECT_STREQ("", feature.Name()) << "formats 1 and 2 keep empty texts";
    EXPECT_STREQ("Hut", feature.StringAttribute(1001));
    // Format 2 has no text block, so PopupInfo stays empty.
    EXPECT_STREQ("", feature.PopupInfo());
    EXPECT_FALSE(feature.Polygon());
    EXPECT_EQ((VPoints{{5, 6}}), Points(feature.Path(0)));
}

TEST(DigitalMapFeature, TextBlockLinesEndWithCrLf)
{
    struct SCase {
        char const* m_szBlock;
        char const* m_szText;
    } const acases[] = {{"", "\r\n"}, {"A\tB", "A\r\nB\r\n"}, {"\t\t", "\r\n\r\n\r\n"}, {"One", "One\r\n"}};
    for (SCase const& c : acases) {
        CRecord record;
        // Only the text block and a final zero path count carry data; Position must land exactly
        // on the record's end after the text's zero byte.
        record.I32(1).I16(1).U8(0).U8(0).U8(0).U8(0).Text(c.m_szBlock).I16(0);
        CExactStream stream(record.Bytes());
        CDigitalMapFeature feature;
        feature.LoadFromStream(stream.Get(), 1);
        EXPECT_STREQ(c.m_szText, feature.PopupInfo()) << c.m_szBlock;
        EXPECT_EQ(static_cast<int>(record.Bytes().size()), stream->Position());
    }
}

TEST(DigitalMapFeature, PointEncodings)
{
    struct SCase {
        int m_nEncoding;
        std::string m_strDeltas;
        VPoints m_vPoints;
    };
    // Every case starts at (1000,-1000). Encoding 0 adds signed byte deltas, so (-1,127) gives
    // (999,-873) and (-128,2) gives (871,-871). Encoding 1 adds signed 16-bit deltas, and encoding
    // 2 reads each point as absolute 32-bit values. Encodings 3 and -1 read nothing more and
    // repeat the start point.
    const std::vector<SCase> vcases = {
        {0, CRecord().U8(-1).U8(127).U8(-128).U8(2).Bytes(), {{1000, -1000}, {999, -873}, {871, -871}}},
        {1, CRecord().I16(-30000).I16(30000).I16(1).I16(-1).Bytes(), {{1000, -1000}, {-29000, 29000}, {-28999, 28999}}},
        {2, CRecord().I32(7).I32(-8).I32(2000000).I32(6000000).Bytes(), {{1000, -1000}, {7, -8}, {2000000, 6000000}}},
        {3, "", {{1000, -1000}, {1000, -1000}, {1000, -1000}}},
        {-1, "", {{1000, -1000}, {1000, -1000}, {1000, -1000}}},
    };
    for (SCase const& c : vcases) {
        CRecord record;
        // The path count comes first, then the point count, the encoding byte (-1 is written as
        // FF) and the first point as two 32-bit values.
        record.I16(1).I16(3).U8(c.m_nEncoding).I32(1000).I32(-1000);
        // A 16-bit marker follows the path; the reader must stop before it, which the Position
        // check of size - 2 confirms.
        std::string str = record.Bytes() + c.m_strDeltas + CRecord().I16(0x7777).Bytes();
        CExactStream stream(str);
        CDigitalMapFeature feature;
        ASSERT_TRUE(feature.LoadFromStream(stream.Get(), 7)) << "any other format reads only the paths";
        ASSERT_EQ(1, feature.PathCount());
        EXPECT_EQ(c.m_vPoints, Points(feature.Path(0))) << "encoding " << c.m_nEncoding;
        EXPECT_EQ(static_cast<int>(str.size()) - 2, stream->Position()) << "encoding " << c.m_nEncoding;
    }
}

TEST(DigitalMapFeature, BoundsCoverEveryPath)
{
    CRecord record;
    record.I16(3);
    // Three paths: (10,10) to (20,15) in absolute encoding, an empty one, and the single point
    // (-5,40). Left -5 and top 40 come from the third path, right 20 and bottom 10 from the first,
    // and the empty path adds nothing.
    record.I16(2).U8(2).I32(10).I32(10).I32(20).I32(15);
    record.I16(0);
    record.I16(1).U8(0).I32(-5).I32(40);
    CExactStream stream(record.Bytes());
    CDigitalMapFeature feature;
    feature.LoadFromStream(stream.Get(), 9);
    CProjectedRect& bounds = feature.Bounds();
    EXPECT_EQ(-5, bounds.Left());
    EXPECT_EQ(40, bounds.Top());
    EXPECT_EQ(20, bounds.Right());
    EXPECT_EQ(10, bounds.Bottom());

    // Two empty paths and no point at all leave the bounds at zero.
    CExactStream empty(CRecord().I16(2).I16(0).I16(0).Bytes());
    CDigitalMapFeature none;
    none.LoadFromStream(empty.Get(), 9);
    EXPECT_EQ(2, none.PathCount());
    EXPECT_EQ(0, none.Bounds().Left());
    EXPECT_EQ(0, none.Bounds().Top());
    EXPECT_EQ(0, none.Bounds().Right());
    EXPECT_EQ(0, none.Bounds().Bottom());
}

// Counts claimed by damaged records are held to the bytes that are there.
TEST(DigitalMapFeature, ClaimedCountsStopAtTheEndOfTheBytes)
{
    struct SCase {
        char const* m_szWhat;
        std::string m_strRecord;
        int m_nFormat;
        int m_nAttributes;
        std::vector<int> m_vnPointCounts;
    };
    // Each case claims far more than its bytes hold, and reading stops where the bytes run out. In
    // the first case 65535 byte-delta points with no delta bytes leave only the start point. In
    // the second the odd trailing byte still gives a fourth point and is consumed. In the sixth,
    // encodings that read no deltas cost no bytes per point, and the expected counts keep the
    // first path's full 65535 while cutting the others to 2 and 1. In the last two cases the
    // second attribute has only its type, yet it still counts.
    const std::vector<SCase> vcases = {
        {"11-byte path claiming 65535 byte-delta points", CRecord().I16(1).I16(65535).U8(0).I32(1).I32(2).Bytes(), 5, 0,
            {1}},
        {"two byte deltas and an odd byte left", CRecord().I16(1).I16(65535).U8(0).I32(1).I32(2).I16(0).I16(0).U8(9).Bytes(),
            5, 0, {4}},
        {"absolute points", CRecord().I16(1).I16(65535).U8(2).I32(1).I32(2).I32(3).I32(4).Bytes(), 5, 0, {2}},
        {"65535 paths of which one is there", CRecord().I16(65535).I16(1).U8(0).I32(1).I32(2).Bytes(), 5, 0, {1}},
        {"point count without its encoding byte", CRecord().I16(2).I16(5).Bytes(), 5, 0, {0}},
        {"three paths repeating 65535 points each: one path's worth in all",
            CRecord().I16(3).I16(65535).U8(3).I32(1).I32(2).I16(65535).U8(9).I32(1).I32(2).I16(65535).U8(3).I32(1).I32(2)
                .Bytes(),
            5, 0, {65535, 2, 1}},
        {"65535 format-0 attributes", CRecord().I16(1).I16(0).I16(65535).I16(1).F32(1).Text("a").I16(2).Bytes(), 0, 2, {}},
        {"255 numbers and 255 texts", CRecord().I32(1).I16(1).I16(0).U8(255).U8(255).I16(1).F32(1).I16(2).Bytes(), 2, 2,
            {}},
    };
    for (SCase const& c : vcases) {
        CExactStream stream(c.m_strRecord);
        CDigitalMapFeature feature;
        ASSERT_TRUE(feature.LoadFromStream(stream.Get(), c.m_nFormat)) << c.m_szWhat;
        EXPECT_EQ(c.m_nAttributes, feature.AttributeCount()) << c.m_szWhat;
        std::vector<int> vnCounts;
        for (int i = 0; i < feature.PathCount(); ++i)
            vnCounts.push_back(feature.Path(i)->Count());
        EXPECT_EQ(c.m_vnPointCounts, vnCounts) << c.m_szWhat;
        // Every case must consume every byte and no more.
        EXPECT_EQ(stream->Length(), stream->Position()) << c.m_szWhat;
    }
}

// Every prefix of a record of each format reads without touching a byte
// beyond it, and never yields more than the whole record holds.
TEST(DigitalMapFeature, RecordsCutAtEveryByteReadSafely)
{
    CRecord format0;
    // A format 0 record with attributes of types 1123 and 4000, then two paths: three points in
    // 16-bit deltas and two in byte deltas.
    format0.I16(2001).I16(3).I16(2).I16(1123).F32(1).Text("Name").I16(4000).F32(2).Text("");
    format0.I16(2).I16(3).U8(1).I32(-50).I32(70).I16(5).I16(-5).I16(-7).I16(7).I16(2).U8(0).I32(9).I32(9).U8(1).U8(1);
    CRecord format2;
    format2.I32(77).I16(5014).I16(-2).U8(1).U8(1).I16(9).F32(0.5f).I16(1123).Text("Peak");
    format2.I16(1).I16(3).U8(2).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6);
    // Each record is read whole first, so that its counts bound the counts read from its prefixes.
    const std::pair<int, std::string> arecords[] = {{1, Example()}, {0, format0.Bytes()}, {2, format2.Bytes()}};
    for (auto const& [nFormat, strRecord] : arecords) {
        CExactStream whole(strRecord);
        CDigitalMapFeature complete;
        ASSERT_TRUE(complete.LoadFromStream(whole.Get(), nFormat));
        ASSERT_EQ(whole->Length(), whole->Position());
        // n runs from 0 to the full size, so the empty and the complete record are both included,
        // and each prefix gets its own exact-size block.
        for (size_t n = 0; n <= strRecord.size(); ++n) {
            CExactStream stream(strRecord.substr(0, n));
            CDigitalMapFeature feature;
            ASSERT_TRUE(feature.LoadFromStream(stream.Get(), nFormat)) << "format " << nFormat << ", " << n << " bytes";
            EXPECT_EQ(static_cast<int>(n), stream->Position());
            EXPECT_LE(feature.AttributeCount(), complete.AttributeCount());
            EXPECT_LE(feature.PathCount(), complete.PathCount());
            for (int i = 0; i < feature.PathCount(); ++i)
                EXPECT_LE(feature.Path(i)->Count(), complete.Path(i)->Count()) << "format " << nFormat << ", " << n;
        }
    }
}

TEST(DigitalMapFeature, RunningOutOfMemoryLeavesAnEmptyFeature)
{
    // nFail = 0 fails the first allocation after arming, nFail = 1 the second, and so on, until a
    // read needs fewer allocations than that and finishes. The stream and the feature are built
    // before arming, so only allocations made by the read are counted.
    for (long nFail = 0;; ++nFail) {
        CExactStream stream(Example());
        CDigitalMapFeature feature;
        g_nFailAfter = nFail;
        const bool bRead = feature.LoadFromStream(stream.Get(), 1);
        // The counter is below zero only if the countdown reached an allocation that threw; a
        // value still at zero or above means the read finished without a failure.
        const bool bFailed = g_nFailAfter.exchange(-1) < 0;
        if (!bFailed) {
            EXPECT_TRUE(bRead);
            // Reading the example takes at least three allocations, so at least three failure
            // points are tested before the loop ends.
            EXPECT_GT(nFail, 2);
            break;
        }
        EXPECT_FALSE(bRead) << "allocation " << nFail;
        // After a failure every getter must show an empty feature: no class, paths, attributes or
        // name, and an empty popup text.
        EXPECT_EQ(0, feature.Class());
        EXPECT_EQ(0, feature.PathCount());
        EXPECT_EQ(0, feature.AttributeCount());
        EXPECT_EQ(nullptr, feature.Name());
        EXPECT_STREQ("", feature.PopupInfo());
        EXPECT_FALSE(feature.Polygon());
        EXPECT_EQ(stream->Length(), stream->Position()) << "the rest of the tile is not read";
    }
}

// A square with a square hole, read as a format-1 polygon; the outer ring runs
// clockwise from (0, 0), so (0, 10) starts its run along the top edge.
std::string SquareWithHole(bool p_bPolygon)
{
    CRecord record;
    // Format 1 holds the id, class and polygon flag, three more single bytes, then the text block,
    // which is empty here. Two paths of four absolute points follow: the outer ring (0,0), (0,10),
    // (10,10), (10,0) and the hole from (4,4) to (6,6).
    record.I32(1).I16(1).U8(p_bPolygon).U8(1).U8(0).U8(0).Text("");
    record.I16(2);
    record.I16(4).U8(2).I32(0).I32(0).I32(0).I32(10).I32(10).I32(10).I32(10).I32(0);
    record.I16(4).U8(2).I32(4).I32(4).I32(6).I32(4).I32(6).I32(6).I32(4).I32(6);
    return record.Bytes();
}

TEST(DigitalMapFeature, HitTestNeedsThePolygonItsBoundsAndNoHole)
{
    CExactStream stream(SquareWithHole(true));
    CDigitalMapFeature feature;
    feature.LoadFromStream(stream.Get(), 1);
    struct SCase {
        int m_nEast, m_nNorth;
        bool m_bHit;
    } const acases[] = {
        {2, 2, true},
        {5, 5, false},    // in the hole
        {0, 10, true},    // a vertex on the bounds' inclusive left and top edges
        {0, 0, false},    // a vertex on the bounds' bottom edge
        {10, 10, false},  // a vertex on the bounds' right edge
        {9, 9, true},
        {11, 5, false},
    };
    // With bounds of left 0, top 10, right 10 and bottom 0, (11,5) fails on the bounds alone,
    // while (9,9) lies inside the ring and away from the hole.
    for (SCase const& c : acases) {
        CProjectedPoint pt(c.m_nEast, c.m_nNorth);
        EXPECT_EQ(c.m_bHit, feature.HitTest(pt)) << c.m_nEast << ", " << c.m_nNorth;
    }

    CExactStream lineStream(SquareWithHole(false));
    CDigitalMapFeature line;
    line.LoadFromStream(lineStream.Get(), 1);
    CProjectedPoint inside(2, 2);
    EXPECT_FALSE(line.HitTest(inside)) << "only polygons are hit";
}

TEST(DigitalMapFeature, LabelTextClasses)
{
    const int anText[] = {4000, 4007, 4009, 4016, 4103, 4107, 4112, 4116, 5001, 5003, 5005, 5008, 5014, 5020, 5101, 5120,
        5203, 5314, 5320, 5401, 5414};
    // The lists sit on both sides of range ends: 4007 and 4009 are accepted with 4008 rejected,
    // and 5003 and 5005 with 5004 rejected.
    const int anOther[] = {0, 3999, 4008, 4017, 4100, 4104, 5000, 5004, 5006, 5015, 5021, 5100, 5420, 5501, 5514, 65535};
    for (int nClass : anText) {
        // A format 0 record with only a class; the second code, attribute count and path count are
        // all zero.
        CExactStream stream(CRecord().I16(nClass).I16(0).I16(0).I16(0).Bytes());
        CDigitalMapFeature feature;
        feature.LoadFromStream(stream.Get(), 0);
        EXPECT_TRUE(feature.IsSQLiteTextFeature()) << nClass;
    }
    for (int nClass : anOther) {
        CExactStream stream(CRecord().I16(nClass).I16(0).I16(0).I16(0).Bytes());
        CDigitalMapFeature feature;
        feature.LoadFromStream(stream.Get(), 0);
        EXPECT_FALSE(feature.IsSQLiteTextFeature()) << nClass;
    }
}

TEST(DigitalMapFeature, FeatureArrayOwnsItsFeatures)
{
    CDigitalMapFeatureArray array;
    // Add is given features made with new.
    array.Add(new CDigitalMapFeature());
    array.Add(new CDigitalMapFeature());
    EXPECT_EQ(2, array.GetSize());
    // GetAt checks its index: 2 is one past the last element and throws std::out_of_range.
    EXPECT_THROW(array.GetAt(2), std::out_of_range);
    array.RemoveAll();
    EXPECT_EQ(0, array.GetSize());
    // A feature is added after RemoveAll, so the array still holds one when it is destroyed.
    array.Add(new CDigitalMapFeature());
}

}  // namespace
