/*
 * Checks map lines built point by point or from paths: joining two lines at their ends, bounds,
 * and squared length. It also checks the line list's clipping against a rectangle or a single
 * edge, and its consolidation of pieces. The helpers turn lines into vectors of (east, north)
 * pairs, so each result compares as a plain vector against a table of cases. ClipNorth and
 * ClipEast take an edge coordinate and a keep flag. The cases show that, with the flag set,
 * ClipNorth keeps the part at or south of the edge and ClipEast the part at or east of it.
 */
#include "mapdata/LineList.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <memory>
#include <utility>
#include <vector>

namespace {

using VPoints = std::vector<std::pair<int, int>>;

std::unique_ptr<CDigitalMapLine> LineOf(VPoints const& p_v)
{
    auto pLine = std::make_unique<CDigitalMapLine>(0);
    for (auto const& [nEast, nNorth] : p_v)
        pLine->AddPoint(nEast, nNorth);
    return pLine;
}

std::unique_ptr<CDigitalMapPath> PathOf(VPoints const& p_v)
{
    auto pPath = std::make_unique<CDigitalMapPath>(static_cast<int>(p_v.size()));
    for (size_t i = 0; i < p_v.size(); ++i)
        pPath->SetPoint(static_cast<int>(i), p_v[i].first, p_v[i].second);
    return pPath;
}

VPoints PointsOf(CDigitalMapLine const* p_pLine)
{
    VPoints v;
    for (int i = 0; i < p_pLine->Count(); ++i)
        v.emplace_back(p_pLine->East(i), p_pLine->North(i));
    return v;
}

std::vector<VPoints> LinesOf(CDigitalMapLineList const& p_list)
{
    std::vector<VPoints> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.push_back(PointsOf(p_list.Line(i)));
    return v;
}

// Each temporary line is freed when the call returns, so the results here depend on the list
// keeping its own points.
std::unique_ptr<CDigitalMapLineList> ListOf(std::vector<VPoints> const& p_vLines)
{
    auto pList = std::make_unique<CDigitalMapLineList>();
    for (VPoints const& v : p_vLines)
        pList->AddDigitalMapLine(LineOf(v).get());
    return pList;
}

TEST(DigitalMapLine, JoinTriesTheEndsInOrder)
{
    struct SCase {
        VPoints m_v1, m_v2;
        int m_nTolerance;
        VPoints m_vJoined;
    } const acases[] = {
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, 0, {{0, 0}, {10, 0}, {10, 10}}},   // end–start
        {{{0, 0}, {10, 0}}, {{10, 10}, {10, 0}}, 0, {{0, 0}, {10, 0}, {10, 10}}},   // end–end
        {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}, 0, {{0, 0}, {10, 0}, {20, 0}}},     // start–start
        {{{10, 0}, {20, 0}}, {{0, 0}, {10, 0}}, 0, {{0, 0}, {10, 0}, {20, 0}}},     // start–end
        {{{0, 0}, {10, 0}}, {{11, 1}, {20, 5}}, 1, {{0, 0}, {10, 0}, {20, 5}}},     // the second line's end point goes
        {{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}, 1, {}},
        // A ring's ends meet the other line's start at once: start–start wins.
        {{{0, 0}, {5, 5}, {0, 0}}, {{0, 0}, {-5, 0}}, 0, {{0, 0}, {5, 5}, {0, 0}, {-5, 0}}},
    };
    for (SCase const& c : acases) {
        auto p1 = LineOf(c.m_v1), p2 = LineOf(c.m_v2);
        EXPECT_EQ(!c.m_vJoined.empty(), p1->CanJoin(p2.get(), c.m_nTolerance));
        std::unique_ptr<CDigitalMapLine> pJoined(CDigitalMapLine::Join(p1.get(), p2.get(), c.m_nTolerance));
        // A join that fails compares equal to an empty point list.
        EXPECT_EQ(c.m_vJoined, PointsOf(pJoined.get())) << c.m_v1[0].first << "," << c.m_v1[0].second;
    }
    auto pEmpty = LineOf({});
    auto pLine = LineOf({{0, 0}, {1, 0}});
    // A line with no points joins nothing in either direction, even with a tolerance of 5.
    EXPECT_FALSE(pEmpty->CanJoin(pLine.get(), 5));
    EXPECT_FALSE(pLine->CanJoin(pEmpty.get(), 5));
}

TEST(DigitalMapLine, LinesFromPathsAndTheirBounds)
{
    CDigitalMapLine ring(PathOf({{0, 0}, {10, 5}, {-3, 8}}).get());
    // A line built from a path is closed by repeating its first point. Its bounds are the
    // extremes: Left is the least east and Top the greatest north.
    EXPECT_EQ((VPoints{{0, 0}, {10, 5}, {-3, 8}, {0, 0}}), PointsOf(&ring));
    EXPECT_EQ(-3, ring.Left());
    EXPECT_EQ(10, ring.Right());
    EXPECT_EQ(8, ring.Top());
    EXPECT_EQ(0, ring.Bottom());
    CDigitalMapLine closed(PathOf({{1, 1}, {2, 2}, {1, 1}}).get());
    EXPECT_EQ(4, closed.Count()) << "closed again even when it is closed already";
    CDigitalMapLine single(PathOf({{4, 4}}).get());
    // A single point is not repeated.
    EXPECT_EQ((VPoints{{4, 4}}), PointsOf(&single));
    CDigitalMapLine none(PathOf({}).get());
    EXPECT_EQ(0, none.Count());
    EXPECT_EQ(nullptr, none.Start());
    // On an empty line, Start gives null and Point throws.
    EXPECT_THROW(none.Point(0), std::out_of_range);

    CDigitalMapLine copy(&ring);
    EXPECT_EQ(PointsOf(&ring), PointsOf(&copy));
    EXPECT_EQ(ring.Top(), copy.Top());
    // The sum of the squared segments: (10, 5) gives 125, (−13, 3) gives 178, and (3, −8) gives
    // 73, for 376.
    EXPECT_EQ(10 * 10 + 5 * 5 + 13 * 13 + 3 * 3 + 3 * 3 + 8 * 8, ring.LengthSqrd());
    // Each segment squared is about 3.7e19, beyond the int64 range, so the sum saturates at
    // INT64_MAX.
    EXPECT_EQ(INT64_MAX, LineOf({{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}})->LengthSqrd());
}

TEST(DigitalMapLineList, ClipToARectangle)
{
    CProjectedRect rect;
    rect.Set(0, 100, 100, 0, eProjNone);

    auto pInside = ListOf({{{0, 0}, {100, 100}}, {{50, 50}, {60, 60}}});
    // Clip returns false when nothing changed, and points on the edges count as inside.
    EXPECT_FALSE(pInside->Clip(rect)) << "edges count as inside";
    EXPECT_EQ((std::vector<VPoints>{{{0, 0}, {100, 100}}, {{50, 50}, {60, 60}}}), LinesOf(*pInside));

    // In and out through the top edge twice, then a line wholly outside.
    auto pList = ListOf({{{10, 90}, {20, 110}, {30, 90}, {40, 110}, {50, 90}}, {{200, 200}, {300, 300}}});
    EXPECT_TRUE(pList->Clip(rect));
    // Each of the four edges hands the lines back in reverse order.
    EXPECT_EQ((std::vector<VPoints>{{{45, 100}, {50, 90}}, {{25, 100}, {30, 90}, {35, 100}}, {{10, 90}, {15, 100}}}),
        LinesOf(*pList));
}

TEST(DigitalMapLineList, EdgeRules)
{
    struct SCase {
        char const* m_szWhat;
        std::vector<VPoints> m_vLines;
        bool m_bNorth;
        int m_nEdge;
        bool m_bKeep;
        std::vector<VPoints> m_vResult;
    } const acases[] = {
        {"a segment along the top edge is kept whole", {{{0, 100}, {50, 100}}}, true, 100, true,
            {{{0, 100}, {50, 100}}}},
        {"touching the top edge from the north drops the line", {{{0, 150}, {10, 100}, {20, 150}}}, true, 100, true, {}},
        {"touching the bottom edge from the south keeps the touching point", {{{0, -50}, {10, 0}, {20, -50}}}, true, 0,
            false, {{{10, 0}, {10, 0}}}},
        {"touching the left edge from the west likewise", {{{-50, 0}, {0, 10}, {-50, 20}}}, false, 0, true,
            {{{0, 10}, {0, 10}}}},
        {"touching the right edge from the east likewise", {{{150, 0}, {100, 10}, {150, 20}}}, false, 100, false,
            {{{100, 10}, {100, 10}}}},
        {"entering exactly on the edge adds no crossing", {{{0, 150}, {10, 100}, {20, 50}}}, true, 100, true,
            {{{10, 100}, {20, 50}}}},
        {"crossings add 0.5 and cut toward zero", {{{0, 0}, {5, 2}}, {{0, 0}, {-27, 10}}}, true, 1, true,
            {{{0, 0}, {-2, 1}}, {{0, 0}, {3, 1}}}},
        {"the lines come out in reverse order", {{{0, 0}, {0, 1}}, {{5, 0}, {5, 1}}, {{9, 0}, {9, 1}}}, false, 0, true,
            {{{9, 0}, {9, 1}}, {{5, 0}, {5, 1}}, {{0, 0}, {0, 1}}}},
        {"a single point outside is dropped", {{{7, 7}}}, true, 5, true, {}},
        {"vertical crossings", {{{-10, 0}, {10, 5}}}, false, 0, true, {{{0, 3}, {10, 5}}}},
    };
    for (SCase const& c : acases) {
        auto pList = ListOf(c.m_vLines);
        if (c.m_bNorth)
            pList->ClipNorth(c.m_nEdge, c.m_bKeep);
        else
            pList->ClipEast(c.m_nEdge, c.m_bKeep);
        EXPECT_EQ(c.m_vResult, LinesOf(*pList)) << c.m_szWhat;
    }
}

TEST(DigitalMapLineList, Consolidate)
{
    struct SCase {
        char const* m_szWhat;
        std::vector<VPoints> m_vLines;
        std::vector<VPoints> m_vResult;
    } const acases[] = {
        {"pieces with shared ends become one line",
            {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, {{10, 0}, {20, 0}}},
            {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}}},
        {"ends a diagonal metre apart join in the second pass", {{{0, 0}, {10, 0}}, {{11, 1}, {20, 1}}},
            {{{0, 0}, {10, 0}, {20, 1}}}},
        {"ends two metres apart stay apart", {{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}},
            {{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}}},
        {"a 2 m line goes, a 3 m line stays", {{{0, 0}, {2, 0}}, {{50, 50}, {50, 53}}}, {{{50, 50}, {50, 53}}}},
        {"a single point goes", {{{5, 5}}}, {}},
    };
    for (SCase const& c : acases) {
        auto pList = ListOf(c.m_vLines);
        pList->Consolidate();
        EXPECT_EQ(c.m_vResult, LinesOf(*pList)) << c.m_szWhat;
    }
}

TEST(DigitalMapLineList, PolygonRingsAndClippedBoundsStay)
{
    CDigitalMapLineList list;
    // A polygon ring added as a path is closed to 4 points. The path passed to AddDigitalMapLine
    // keeps its 2 points.
    list.AddDigitalMapPath(PathOf({{0, 0}, {200, 0}, {200, 50}}).get());
    list.AddDigitalMapLine(PathOf({{-20, 10}, {-10, 10}}).get());
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ(4, list.Line(0)->Count());
    EXPECT_EQ(2, list.Line(1)->Count());
    EXPECT_THROW(list.Line(2), std::out_of_range);
    CProjectedRect rect;
    rect.Set(0, 100, 100, 0, eProjNone);
    EXPECT_TRUE(list.Clip(rect));
    // The closing edge from (200, 50) back to (0, 0) enters the box at (100, 25). The line west of
    // the box is dropped.
    EXPECT_EQ((std::vector<VPoints>{{{0, 0}, {100, 0}}, {{100, 25}, {0, 0}}}), LinesOf(list));
    // The list's extent is what was added: clipping to it again still cuts.
    rect.Set(-20, 50, 200, 0, eProjNone);
    // The remaining pieces lie inside this wider box, so Clip reports no change.
    EXPECT_FALSE(list.Clip(rect));
}

}  // namespace
