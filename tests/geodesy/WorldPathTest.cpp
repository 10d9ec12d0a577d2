// The world path: its editing operations, the projection invariant and the
// path stream, including streams with damaged counts.
#include "geodesy/WorldPath.h"

#include "foundation/ByteStream.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using namespace geodesytest;

// Points numbered by their altitude, so orders are easy to read back.
CWorldPath Numbered(int p_n)
{
    // Each point lies 0.001° further south and has altitude i, so Altitudes reads back the order.
    CWorldPath path;
    for (int i = 0; i < p_n; ++i)
        path.Add(At(-41 - i * 0.001, 174, i));
    return path;
}

std::vector<int> Altitudes(const CWorldPath& p_path)
{
    std::vector<int> an;
    for (int i = 0; i < p_path.Count(); ++i)
        an.push_back(p_path[i].Altitude());
    return an;
}

TEST(WorldPath, StreamLayoutAndRoundTrip)
{
    CWorldPath path;
    ASSERT_TRUE(path.SetProjection(eProjNZTM));
    path.Add(CWorldPoint(At(-41.28576, 174.77666, 120, 45000.25)));
    path.Add(At(-41.3, 174.8, -5, 0));
    ASSERT_EQ(path.Count(), 2);

    CByteStream stream;
    path.SaveToByteStream(&stream);
    // 4 bytes of count plus 20 per point: longitude, latitude and altitude as 4-byte ints and time
    // as an 8-byte double, so 4 + 2 × 20 = 44.
    ASSERT_EQ(stream.GetSize(), 44);
    // Count, then longitude before latitude.
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInteger(), 2);
    EXPECT_EQ(stream.ReadInteger(), Semi(174.77666));
    EXPECT_EQ(stream.ReadInteger(), Semi(-41.28576));
    EXPECT_EQ(stream.ReadInteger(), 120);
    EXPECT_EQ(stream.ReadDouble(), 45000.25);

    stream.SetPosition(0);
    CWorldPath back;
    // The projection is set before loading to show that loading resets it to none and leaves East
    // and North at zero.
    back.SetProjection(eProjNZTM);
    back.LoadFromByteStream(&stream);
    EXPECT_EQ(back.Projection(), eProjNone);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].Longitude(), path[i].Longitude());
        EXPECT_EQ(back[i].Latitude(), path[i].Latitude());
        EXPECT_EQ(back[i].Altitude(), path[i].Altitude());
        EXPECT_EQ(back[i].Time(), path[i].Time());
        EXPECT_EQ(back[i].East(), 0);
        EXPECT_EQ(back[i].North(), 0);
        EXPECT_EQ(back[i].Projection(), eProjNone);
    }
    // The read consumes exactly the 44 bytes written.
    EXPECT_EQ(stream.Position(), 44);
}

TEST(WorldPath, EmptyStreams)
{
    CWorldPath empty;
    CByteStream stream;
    // An empty path writes only a zero count.
    empty.SaveToByteStream(&stream);
    ASSERT_EQ(stream.GetSize(), 4);
    EXPECT_EQ(stream[0] | stream[1] | stream[2] | stream[3], 0);

    CWorldPath path = Numbered(3);
    stream.SetPosition(0);
    // A zero count clears the three points that were there.
    path.LoadFromByteStream(&stream);
    EXPECT_EQ(path.Count(), 0);

    // Position at the end: nothing to read, the path is still cleared.
    path = Numbered(3);
    path.LoadFromByteStream(&stream);
    EXPECT_EQ(path.Count(), 0);
    EXPECT_EQ(path.Projection(), eProjNone);
}

TEST(WorldPath, DamagedCountsReadOnlyWhatTheBytesHold)
{
    struct {
        int nCount;
        int nPointBytes;
        int nExpected;
    } const aCases[] = {
        {0x7FFFFFFF, 40, 2},  // would be 43 GB of points
        {3, 50, 2},           // a truncated last point is dropped, not zero-filled
        {-5, 40, 0},
        {1, 60, 1},  // the bytes after the point belong to the caller
    };
    for (const auto& c : aCases) {
        CByteStream stream;
        stream.WriteInteger(c.nCount);
        for (int i = 0; i < c.nPointBytes; ++i)
            stream.WriteChar(static_cast<char>(i + 1));
        stream.SetPosition(0);
        CWorldPath path;
        path.LoadFromByteStream(&stream);
        EXPECT_EQ(path.Count(), c.nExpected) << c.nCount;
        // The stream is left just after the last point read, 4 + 20 per point, so trailing bytes
        // stay unread.
        EXPECT_EQ(stream.Position(), 4 + 20 * c.nExpected) << c.nCount;
    }
}

TEST(WorldPath, ProjectionInvariant)
{
    CWorldPath path;
    ASSERT_TRUE(path.SetProjection(eProjNZTM));
    path.Add(At(-41, 174));
    // A path with a grid drops any added point the grid cannot take.
    path.Add(At(51.5, 0));  // London: not in the grid
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ(path[0].Projection(), eProjNZTM);
    EXPECT_NE(path[0].East(), 0);

    // Stored as given, then a third point the grid cannot take.
    CWorldPath raw;
    raw.Add(At(-41, 174));
    raw.Add(At(-42, 173));
    // raw has no grid yet, so Insert stores the point as given.
    raw.Insert(2, At(51.5, 0));
    raw.Add(At(-43, 172));
    // SetProjection fails at the third point. The first two are already converted, the later ones
    // are left with no grid, and the path itself ends with none.
    EXPECT_FALSE(raw.SetProjection(eProjNZTM));
    EXPECT_EQ(raw.Projection(), eProjNone);
    EXPECT_EQ(raw[0].Projection(), eProjNZTM);
    EXPECT_EQ(raw[1].Projection(), eProjNZTM);
    EXPECT_EQ(raw[3].Projection(), eProjNone);

    path.Clear();
    EXPECT_EQ(path.Projection(), eProjNone);
    EXPECT_EQ(path.Count(), 0);
    EXPECT_TRUE(path.SetProjection(eProjUTM4));  // an empty path takes any grid
    EXPECT_EQ(path.Projection(), eProjUTM4);
}

TEST(WorldPath, ARangeIsAddedAsAddAddsEachOfItsPoints)
{
    // Points as a stream or an insertion leaves them: some in the grid,
    // one in no grid yet, one the grid cannot take.
    CWorldPath raw;
    raw.Add(At(-41, 174, 1));
    raw.Add(At(-42, 173, 2));
    raw.Add(At(51.5, 0, 3));
    raw.Add(At(-43, 172, 4));
    raw.Add(At(-44, 171, 5));
    EXPECT_FALSE(raw.SetProjection(eProjNZTM));
    ASSERT_EQ(raw[1].Projection(), eProjNZTM);
    ASSERT_EQ(raw[2].Projection(), eProjNone);
    ASSERT_EQ(raw[3].Projection(), eProjNone);
    // The reference behaviour: adding each point of the half-open range in turn.
    auto pointByPoint = [&](CWorldPath& p_to, int p_iFirst, int p_iEnd) {
        for (int i = p_iFirst; i < p_iEnd; ++i)
            p_to.Add(raw[static_cast<unsigned long>(i)]);
    };
    // The ranges include the refused point, the unprojected ones and an empty range, {4, 4}.
    for (const auto& [iFirst, iEnd] : {std::pair{0, 5}, {1, 4}, {2, 3}, {3, 5}, {4, 4}}) {
        CWorldPath expected, got;
        for (CWorldPath* p : {&expected, &got}) {
            ASSERT_TRUE(p->SetProjection(eProjNZTM));
            // Both paths start with one point, so the range is appended after existing contents.
            p->Add(At(-40, 175, 100));
        }
        pointByPoint(expected, iFirst, iEnd);
        got.Add(raw, iFirst, iEnd);
        ASSERT_EQ(got.Count(), expected.Count()) << iFirst << ".." << iEnd;
        for (int i = 0; i < got.Count(); ++i) {
            EXPECT_EQ(got[i].Altitude(), expected[i].Altitude());
            EXPECT_EQ(got[i].East(), expected[i].East());
            EXPECT_EQ(got[i].North(), expected[i].North());
            EXPECT_EQ(got[i].Projection(), eProjNZTM);
        }
    }
    // A path's own points, and ranges outside it.
    CWorldPath path = Numbered(4);
    // Adding a range of the path to itself copies points 1 and 2, the end being exclusive.
    path.Add(path, 1, 3);
    EXPECT_EQ(Altitudes(path), (std::vector<int>{0, 1, 2, 3, 1, 2}));
    // An end past raw's five points, or a negative first, throws out_of_range, and the path keeps
    // its six points.
    EXPECT_THROW(path.Add(raw, 3, 6), std::out_of_range);
    EXPECT_THROW(path.Add(raw, -1, 2), std::out_of_range);
    EXPECT_EQ(path.Count(), 6);
}

TEST(WorldPath, RectangleFromBounds)
{
    const int w = Semi(170), n = Semi(-40), e = Semi(175), s = Semi(-45);
    // The arguments are west, north, east, south. The ring goes north-west, north-east,
    // south-east, south-west and back to north-west, so it has 5 points.
    CWorldPath path(w, n, e, s);
    ASSERT_EQ(path.Count(), 5);
    const int aExpected[5][2] = {{n, w}, {n, e}, {s, e}, {s, w}, {n, w}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(path[i].Latitude(), aExpected[i][0]) << i;
        EXPECT_EQ(path[i].Longitude(), aExpected[i][1]) << i;
        EXPECT_EQ(path[i].Altitude(), 0);
        EXPECT_EQ(path[i].Time(), 0);
    }
    EXPECT_EQ(path.Projection(), eProjNone);
}

TEST(WorldPath, Editing)
{
    CWorldPath path = Numbered(8);
    // Erase(2, 5) removes indices 2, 3 and 4; the end is exclusive.
    path.Erase(2, 5);
    EXPECT_EQ(Altitudes(path), (std::vector<int>{0, 1, 5, 6, 7}));

    CWorldPath other;
    other.Add(At(-40, 175, 100));
    other.Add(At(-40, 175, 101));
    // InsertAfter(0, other) puts other's points right after index 0.
    path.InsertAfter(0, other);
    EXPECT_EQ(Altitudes(path), (std::vector<int>{0, 100, 101, 1, 5, 6, 7}));
    CWorldPoint pt = At(-40, 175, 200);
    // After index 6, the last of 7 points, InsertAfter appends.
    path.InsertAfter(6, pt);
    path.InsertAtStart(At(-40, 175, 300));
    // Insert(1) places the point before the current index 1.
    path.Insert(1, At(-40, 175, 400));
    EXPECT_EQ(Altitudes(path), (std::vector<int>{300, 400, 0, 100, 101, 1, 5, 6, 7, 200}));

    // Each erase returns the point it removed.
    EXPECT_EQ(path.EraseFirst().Altitude(), 300);
    EXPECT_EQ(path.EraseLast().Altitude(), 200);
    // On {400, 0, 100, ...}, Erase(2) removes 100.
    EXPECT_EQ(path.Erase(2).Altitude(), 100);
    EXPECT_EQ(path.First().Altitude(), 400);
    EXPECT_EQ(path.Last().Altitude(), 7);
    path.Reverse();
    EXPECT_EQ(Altitudes(path), (std::vector<int>{7, 6, 5, 1, 101, 0, 400}));

    path.SetAllTimes(45000.5);
    EXPECT_EQ(path[3].Time(), 45000.5);

    // The path now has 7 points, so index 7 is past the end for Item, operator[] and Erase; -1 and
    // an empty path also throw.
    EXPECT_THROW(path.Item(7), std::out_of_range);
    EXPECT_THROW(path[7], std::out_of_range);
    EXPECT_THROW(path.Erase(7), std::out_of_range);
    EXPECT_THROW(path.ProjectedPoint(-1), std::out_of_range);
    EXPECT_THROW(CWorldPath().First(), std::out_of_range);
    EXPECT_THROW(CWorldPath().EraseLast(), std::out_of_range);
    EXPECT_EQ(path.Count(), 7);

    // Copies are whole and independent.
    ASSERT_TRUE(path.SetProjection(eProjNZTM));
    // The copy takes the points and the projection from the source.
    CWorldPath copy(&path);
    EXPECT_EQ(copy.Projection(), eProjNZTM);
    EXPECT_EQ(Altitudes(copy), Altitudes(path));
    EXPECT_EQ(copy.ProjectedPoint(2), path.ProjectedPoint(2));
    // Add(&path) appends all 7 of path's points to the copy and leaves path unchanged.
    copy.Add(&path);
    EXPECT_EQ(copy.Count(), 14);
    EXPECT_EQ(path.Count(), 7);
    // A copy of the whole path as it was goes after index 0: the first 7, then all 7 points, then
    // the remaining six, giving 14.
    path.InsertAfter(0, path);  // a path inserted into itself
    EXPECT_EQ(Altitudes(path), (std::vector<int>{7, 7, 6, 5, 1, 101, 0, 400, 6, 5, 1, 101, 0, 400}));
}

}  // namespace
