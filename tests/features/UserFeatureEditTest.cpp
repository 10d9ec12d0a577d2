// Editing features from a real store on a map view: the pen tools (pencil,
// eraser, nudge) on a track, the straight line tool, splitting at a point and
// at time gaps, reversing and joining, navigation-route legs over stored
// route points (some deleted under the route), and which feature a click hits.
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"

#include "FeatureViewSupport.h"
#include "UserFeatureStoreSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using featureview::At;
using featureview::CFeatureView;
using featureview::kSouth;
using featureview::kWest;

namespace {

using TXY = std::pair<int, int>;

// A day and its hours as a time (days since 1899-12-30).
constexpr double kDay = 40000;
// Converts hours into a time in days on the fixed day. For example, Hours(10) is 40000 + 10/24,
// about 40000.4167, and Hours(10.5) sits 0.5/24 of a day later.
double Hours(double p_dHours)
{
    return kDay + p_dHours / 24;
}

// Gives the pen position straight in grid metres from the view's corner. The pen tools take a
// CProjectedPoint, so no world point is built, unlike At.
CProjectedPoint Pen(int p_nEast, int p_nNorth)
{
    return CProjectedPoint(kWest + p_nEast, kSouth + p_nNorth);
}

// The path's positions relative to the view's corner.
std::vector<TXY> Positions(CUserFeature* p_pFeature)
{
    // Takes kWest and kSouth off each path point, so the expected vectors can be written in view
    // metres such as (100, 0).
    std::vector<TXY> v;
    CWorldPath* pPath = p_pFeature->Path();
    for (int i = 0; i < pPath->Count(); ++i)
        v.emplace_back(pPath->Item(i).East() - kWest, pPath->Item(i).North() - kSouth);
    return v;
}

// Every side is inclusive. Top is the larger northing and Bottom the smaller, so a point lying
// exactly on an edge counts as inside.
bool Inside(CProjectedRect const& p_rect, TXY p_xy)
{
    const int e = kWest + p_xy.first, n = kSouth + p_xy.second;
    return e >= p_rect.Left() && e <= p_rect.Right() && n >= p_rect.Bottom() && n <= p_rect.Top();
}

// p_vPoints must not be empty, because the root is taken from its front. Only the first
// p_vTimes.size() points get a time; the rest keep whatever time At gives them. The tests never
// delete what this returns; they use the pointer that p_view.Store hands back.
CUserFeature* Track(CFeatureView& p_view, std::vector<TXY> const& p_vPoints, std::vector<double> const& p_vTimes = {})
{
    auto* p = new CUserFeature();
    p->SetType(eFeatureTrack);
    p->SetName("Pen track");
    for (size_t i = 0; i < p_vPoints.size(); ++i) {
        CWorldPoint pt = At(p_vPoints[i].first, p_vPoints[i].second);
        if (i < p_vTimes.size())
            pt.SetTime(p_vTimes[i]);
        p->AddPathPoint(pt);
    }
    p->SetRoot(At(p_vPoints.front().first, p_vPoints.front().second));
    p->SetProjection(eProjNZTM);
    return p_view.Store(p);
}

// Picks which of the three pen methods a case in the table calls.
enum ETool { ePencil, eEraser, eNudge };

TEST(PenTools, EachCaseChangesWhatItShouldAndReportsExactlyThat)
{
    struct SCase {
        char const* szName;
        std::vector<TXY> vPath;
        ETool eTool;
        TXY pen;
        double dSize;  // the eraser's or nudge's radius; the pencil's reach
        std::optional<std::vector<TXY>> expected;
    };
    // The pencil's 11 points from (150, 0) toward the pen at (500, 0).
    std::vector<TXY> vPencil = {{0, 0}, {100, 0}, {150, 0}};
    // The pencil points come from integer arithmetic: j = 1 gives 150 + 350/11 = 150 + 31 = 181, j
    // = 2 gives 150 + 63 = 213, and j = 11 lands exactly on the pen at 500.
    for (int j = 1; j <= 11; ++j)
        vPencil.emplace_back(150 + 350 * j / 11, 0);
    // Equally far (206 m) from both ends: the first end grows, 6 steps of 30 m,
    // the pen's point first.
    std::vector<TXY> vTie;
    // Built from the pen back toward the track: j = 6 gives (50, 200), which is the pen itself,
    // and j = 5 gives (41, 166), since 250/6 truncates to 41. The pen is sqrt(50² + 200²), about
    // 206 m, from both (0, 0) and (100, 0), which makes the tie.
    for (int j = 6; j >= 1; --j)
        vTie.emplace_back(static_cast<int>(50 * j / 6), static_cast<int>(200 * j / 6));
    // The old points follow the new ones, which shows that the first end grew.
    vTie.insert(vTie.end(), {{0, 0}, {100, 0}});
    // An empty expected means the tool must leave the path unchanged. In the last-then-first
    // eraser case, both 330 and 360 lie 15 m from the pen, inside the radius of 20, so only 500 is
    // left.
    const SCase aCases[] = {
        {"pencil 350 m from the last end, 500 m from the first", {{0, 0}, {100, 0}, {150, 0}}, ePencil, {500, 0}, 400,
         vPencil},
        {"pencil equally far from both ends", {{0, 0}, {100, 0}}, ePencil, {50, 200}, 400, vTie},
        {"pencil 20 m from the nearer end", {{0, 0}, {100, 0}}, ePencil, {120, 0}, 400, std::nullopt},
        {"pencil beyond the reach of both ends", {{0, 0}, {100, 0}}, ePencil, {550, 0}, 400, std::nullopt},
        {"eraser over a two-point line inside the radius", {{0, 0}, {10, 0}}, eEraser, {5, 0}, 100,
         std::vector<TXY>{{0, 0}}},
        {"eraser taking the last end, then the first", {{330, 0}, {500, 0}, {360, 0}}, eEraser, {345, 0}, 20,
         std::vector<TXY>{{500, 0}}},
        {"eraser with an end exactly on the radius", {{0, 0}, {100, 0}}, eEraser, {80, 0}, 20, std::nullopt},
        {"eraser with no end inside the radius", {{0, 0}, {50, 0}, {100, 0}}, eEraser, {50, 0}, 40, std::nullopt},
        {"nudge with no point inside", {{0, 0}, {200, 0}, {400, 0}}, eNudge, {200, 150}, 100, std::nullopt},
        {"nudge of an end point alone", {{0, 0}, {200, 0}, {400, 0}}, eNudge, {0, 10}, 100, std::nullopt},
        {"nudge with the pen on an interior point", {{0, 0}, {25, 0}, {50, 0}}, eNudge, {25, 0}, 100, std::nullopt},
    };
    for (SCase const& c : aCases) {
        CFeatureView view;
        CUserFeature* pTrack = Track(view, c.vPath);
        // Bounds are marked valid and the track unaltered first, so the checks below can see
        // whether the tool cleared one and set the other.
        pTrack->SetBoundsValid(true);
        pTrack->SetAltered(false);
        const std::vector<TXY> vBefore = Positions(pTrack);
        CProjectedRect rect;
        // The arguments run left, top, right, bottom: a 1 m square at the view's corner. A tool
        // has to grow it over every point it adds or removes for the repaint checks to pass.
        rect.Set(kWest, kSouth + 1, kWest + 1, kSouth, eProjNZTM);
        bool bResult = false;
        switch (c.eTool) {
        // For the pencil, 30 is the step between new points and c.dSize is how far the pen may be
        // from an end.
        case ePencil: bResult = pTrack->ExtendDrawing(&view.Port(), Pen(c.pen.first, c.pen.second), rect, 30, c.dSize); break;
        case eEraser: bResult = pTrack->EraseDrawing(&view.Port(), Pen(c.pen.first, c.pen.second), rect, c.dSize); break;
        case eNudge: bResult = pTrack->NudgeDrawingNew(&view.Port(), Pen(c.pen.first, c.pen.second), rect, c.dSize); break;
        }
        const std::vector<TXY> vAfter = Positions(pTrack);
        const bool bChanged = vAfter != vBefore;
        // value_or(vBefore) turns a case with no expectation into the check "nothing moved".
        EXPECT_EQ(vAfter, c.expected.value_or(vBefore)) << c.szName;
        // The return value, the altered flag and the bounds flag must all agree with whether any
        // position really changed.
        EXPECT_EQ(bResult, bChanged) << c.szName;
        EXPECT_EQ(pTrack->Altered(), bChanged) << c.szName;
        EXPECT_EQ(pTrack->BoundsValid(), !bChanged) << c.szName;
        // What appeared or went lies in the repaint rectangle.
        for (TXY xy : vAfter) {
            if (std::find(vBefore.begin(), vBefore.end(), xy) == vBefore.end()) {
                EXPECT_TRUE(Inside(rect, xy)) << c.szName << " new " << xy.first << "," << xy.second;
            }
        }
        for (TXY xy : vBefore) {
            if (std::find(vAfter.begin(), vAfter.end(), xy) == vAfter.end()) {
                EXPECT_TRUE(Inside(rect, xy)) << c.szName << " gone " << xy.first << "," << xy.second;
            }
        }
    }
}

TEST(PenTools, TheRepaintRectangleTakesPointsWithAnEightyMetreMargin)
{
    CUserFeature feature;
    feature.SetType(eFeatureTrack);
    feature.SetRoot(At(0, 0));
    feature.SetProjection(eProjNZTM);
    CProjectedRect rect;
    // Each side lies 80 m beyond the outer of the two points. The west is 50 − 80 = −30, the east
    // 100 + 80 = 180, the north 300 + 80 = 380 and the south 100 − 80 = 20.
    feature.CalcInvalidRect(Pen(100, 100), Pen(50, 300), rect);
    // Lists the sides as left, top, right, bottom, relative to the view's corner.
    auto sides = [&] {
        return std::vector<int>{rect.Left() - kWest, rect.Top() - kSouth, rect.Right() - kWest, rect.Bottom() - kSouth};
    };
    EXPECT_EQ(sides(), (std::vector<int>{-30, 380, 180, 20}));
    EXPECT_EQ(rect.Projection(), eProjNZTM);
    struct SCase {
        double dEast, dNorth;
        std::vector<int> vSides;
    };
    // The cases run in order on the same rectangle, so each one starts from the sides the case
    // before it left. In the second case, 350.5 + 80 = 430.5 is kept as 430.
    const SCase aCases[] = {
        {kWest + 0.0, kSouth + 200.0, {-80, 380, 180, 20}},      // within 40 of the left edge
        {kWest + 150.0, kSouth + 350.5, {-80, 430, 230, 20}},    // near the right and the top: truncated
        {kWest - 40.0, kSouth + 100.0, {-80, 430, 230, 20}},     // 40 inside: unchanged
        {kWest + 100.0, kSouth + 59.0, {-80, 430, 230, -21}},    // near the bottom
    };
    // Called with raw coordinates, not a CProjectedPoint.
    for (SCase const& c : aCases) {
        feature.ExpandInvalidRect(c.dEast, c.dNorth, rect);
        EXPECT_EQ(sides(), c.vSides) << c.dEast - kWest << "," << c.dNorth - kSouth;
    }
}

TEST(PenTools, PencilPointsHaveNoAltitudeAndTheirTimesFollowTheLastSpeed)
{
    CFeatureView view;
    // 50 m in the last 50/120000 days: 5 km/h, 120000 m a day.
    const double t = Hours(10);
    // The last 50 m took 50/120000 of a day, so the new points are timed at 120000 m a day.
    CUserFeature* pTrack = Track(view, {{0, 0}, {100, 0}, {150, 0}}, {t - 150.0 / 120000, t - 50.0 / 120000, t});
    // The old points get an altitude of 700, so a pencil point with altitude 0 shows that the
    // altitude is not copied from them.
    for (int i = 0; i < 3; ++i)
        pTrack->Path()->Item(i).SetAltitude(700);
    CProjectedRect rect;
    rect.Set(kWest, kSouth + 1, kWest + 1, kSouth, eProjNZTM);
    ASSERT_TRUE(pTrack->ExtendDrawing(&view.Port(), Pen(500, 0), rect, 30, 400));
    CWorldPath* pPath = pTrack->Path();
    // The 3 original points plus the pencil's 11.
    ASSERT_EQ(pPath->Count(), 14);
    for (int i = 3; i < 14; ++i) {
        const CWorldPoint& pt = pPath->Item(i);
        EXPECT_EQ(pt.Altitude(), 0);
        // Time grows by distance at the last speed. The point at 181 m is timed t + 31/120000.
        EXPECT_NEAR(pt.Time(), t + (pt.East() - kWest - 150) / 120000.0, 1e-9) << i;
        EXPECT_EQ(pt.Projection(), eProjNZTM);
    }
    EXPECT_EQ(pPath->Last().ProjectedPoint(), Pen(500, 0));

    // At the first end the times go back; an untimed track keeps P0's time.
    CUserFeature* pUntimed = Track(view, {{0, 0}, {100, 0}});
    // false extends the first end. The 95 m reach is split into three steps of about 31.7 m, and
    // the positions truncate to −31 and −63 before reaching −95.
    pUntimed->ExtendLine(false, Pen(-95, 0), rect, 30);
    EXPECT_EQ(Positions(pUntimed), (std::vector<TXY>{{-95, 0}, {-63, 0}, {-31, 0}, {0, 0}, {100, 0}}));
    EXPECT_EQ(pUntimed->Path()->First().Time(), 0);
    CUserFeature* pBack = Track(view, {{0, 0}, {100, 0}}, {t, t + 100.0 / 120000});
    pBack->ExtendLine(false, Pen(-60, 0), rect, 30);
    // Going back from the first end uses the first leg's speed of 100 m per 100/120000 days, so
    // −60 m is 60/120000 of a day earlier.
    EXPECT_NEAR(pBack->Path()->First().Time(), t - 60.0 / 120000, 1e-9);
}

TEST(PenTools, TheLineToolTakesAStepBelowOneMetreAsOneMetre)
{
    CFeatureView view;
    CUserFeature* pTrack = Track(view, {{0, 0}, {10, 0}});
    CProjectedRect rect;
    rect.Set(kWest, kSouth + 1, kWest + 1, kSouth, eProjNZTM);
    // (1000 × 30) / 50000 is 0 in integers: a step of 0 draws 1 m steps.
    pTrack->ExtendLine(true, Pen(15, 0), rect, (1000 * 30) / 50000);
    EXPECT_EQ(Positions(pTrack), (std::vector<TXY>{{0, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}}));
    // With a NaN step only the pen's own position is appended again, which takes the count from 7
    // to 8.
    pTrack->ExtendLine(true, Pen(15, 0), rect, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(pTrack->Path()->Count(), 8);  // the pen's own position once more
    // Nothing to extend from: nothing happens.
    auto* pEmpty = new CUserFeature();
    pEmpty->SetType(eFeatureTrack);
    pEmpty->SetProjection(eProjNZTM);
    pEmpty->ExtendLine(true, Pen(15, 0), rect, 30);
    EXPECT_FALSE(pEmpty->ExtendDrawing(&view.Port(), Pen(15, 0), rect, 30, 400));
    EXPECT_EQ(pEmpty->Path()->Count(), 0);
    // On an empty path, joining picks no end and leaves the joint unset.
    pEmpty->StartJoining(Pen(0, 0));
    EXPECT_EQ(pEmpty->Joining(), 0);
    EXPECT_EQ(pEmpty->Joint().Latitude(), 0);
    delete pEmpty;
}

TEST(PenTools, NudgeOfThreePointsPutsThemOnTheCircleThenEvensTheSpacing)
{
    CFeatureView view;
    CUserFeature* pTrack = Track(view, {{0, 0}, {170, 0}, {200, 0}, {230, 0}, {400, 0}});
    CProjectedRect rect;
    // Points 170, 200 and 230 lie within 100 m of the pen; the ends, 200 m away, do not. For
    // example, (200, 0) is 10 m below the pen and is pushed out to 100 m, to (200, −90).
    ASSERT_TRUE(pTrack->NudgeDrawingNew(&view.Port(), Pen(200, 10), rect, 100));
    const std::vector<TXY> v = Positions(pTrack);
    EXPECT_EQ(v.front(), TXY(0, 0));
    EXPECT_EQ(v.back(), TXY(400, 0));
    // Pushed out along the rays from the pen, truncated to whole metres.
    for (TXY xy : {TXY(105, -22), TXY(200, -90), TXY(294, -22)}) {
        EXPECT_NE(std::find(v.begin(), v.end(), xy), v.end()) << xy.first << "," << xy.second;
        EXPECT_TRUE(Inside(rect, xy));
        const double d = std::hypot(xy.first - 200, xy.second - 10);
        // The 1.5 m allowance below the radius covers the truncation to whole metres.
        EXPECT_GE(d, 98.5);
        EXPECT_LE(d, 100.5);
    }
    // Gaps over 40 m were filled: every spacing is now 15 to 30 m.
    ASSERT_EQ(v.size(), 17u);
    for (size_t i = 1; i < v.size(); ++i) {
        const double d = std::hypot(v[i].first - v[i - 1].first, v[i].second - v[i - 1].second);
        EXPECT_GE(d, 15) << i;
        EXPECT_LE(d, 30.5) << i;
    }
}

TEST(PenTools, TheEarlierNudgeAndTheSpacingCheckMoveAndTidyPoints)
{
    CFeatureView view;
    CUserFeature* pTrack = Track(view, {{0, 0}, {20, 0}, {40, 0}, {60, 5}, {80, 0}, {100, 0}});
    CProjectedRect rect;
    rect.Set(kWest, kSouth + 1, kWest + 1, kSouth, eProjNZTM);
    // This is the older nudge method. Only (60, 5) lies within 20 m of the pen, 15 m away; (40, 0)
    // and (80, 0) are about 22.4 m away and stay where they are.
    ASSERT_TRUE(pTrack->NudgeDrawing(&view.Port(), Pen(60, -10), rect, 20));
    const std::vector<TXY> v = Positions(pTrack);
    EXPECT_EQ(v.front(), TXY(0, 0));
    EXPECT_EQ(v.back(), TXY(100, 0));
    EXPECT_NE(std::find(v.begin(), v.end(), TXY(60, 10)), v.end());  // 15 m out, onto the 20 m circle
    EXPECT_FALSE(pTrack->BoundsValid());

    // Points within 15 m of point 1 go (the last point stays); the 110 m gap
    // left gets a midpoint on the next check, and so does the 55 m gap after it.
    CUserFeature* pSpaced = Track(view, {{0, 0}, {30, 0}, {35, 0}, {40, 0}, {140, 0}, {150, 0}});
    // 35 and 40 lie within 15 m of 30 and are dropped, which leaves a 110 m gap from 30 to 140.
    pSpaced->CheckPathSpacing(1);
    EXPECT_EQ(Positions(pSpaced), (std::vector<TXY>{{0, 0}, {30, 0}, {140, 0}, {150, 0}}));
    // This second check splits the 110 m gap at 85, then splits the 55 m gap from 85 to 140 at
    // 112.5, kept as 112.
    pSpaced->CheckPathSpacing(1);
    EXPECT_EQ(Positions(pSpaced), (std::vector<TXY>{{0, 0}, {30, 0}, {85, 0}, {112, 0}, {140, 0}, {150, 0}}));
}

// Random paths, pens and radii: nothing crashes, the ends of a nudged path
// stay, the eraser leaves a point, and every coordinate is a real position.
TEST(PenTools, SeededSweepNeverBreaksAPath)
{
    CFeatureView view;
    // The fixed seed makes every run, and every failure, repeat exactly.
    std::mt19937 random(28);
    std::uniform_int_distribution<int> coordinate(-600, 600), count(1, 40), tool(0, 4);
    std::uniform_real_distribution<double> radius(0, 500);
    for (int nRun = 0; nRun < 400; ++nRun) {
        std::vector<TXY> vPath;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            // Some repeated points, some close ones.
            if (i > 0 && random() % 5 == 0)
                vPath.push_back(vPath.back());
            else
                vPath.emplace_back(coordinate(random) / (1 + static_cast<int>(random() % 8)), coordinate(random));
        }
        auto* p = new CUserFeature();
        p->SetType(eFeatureTrack);
        for (TXY xy : vPath)
            p->AddPathPoint(At(xy.first, xy.second));
        p->SetRoot(At(vPath[0].first, vPath[0].second));
        p->SetProjection(eProjNZTM);
        // A quarter of the pens share a path point's east value and the first point's north, so
        // some pens start on or near the path.
        CProjectedPoint pen = random() % 4 == 0 ? Pen(vPath[random() % vPath.size()].first, vPath[0].second)
                                                : Pen(coordinate(random), coordinate(random));
        if (random() % 4 == 0)
            pen = Pen(vPath[random() % vPath.size()].first, vPath[random() % vPath.size()].second);
        // One run in ten uses a radius of 0 to cover the edge case of no reach at all.
        const double r = random() % 10 == 0 ? 0 : radius(random);
        const std::vector<TXY> vBefore = Positions(p);
        CProjectedRect rect;
        // The repaint rectangle starts as the pen's point alone.
        rect.Set(pen);
        const int nTool = tool(random);
        switch (nTool) {
        case 0: p->NudgeDrawingNew(&view.Port(), pen, rect, r); break;
        case 1: p->NudgeDrawing(&view.Port(), pen, rect, r); break;
        case 2: p->EraseDrawing(&view.Port(), pen, rect, r); break;
        case 3: p->ExtendDrawing(&view.Port(), pen, rect, r / 10, r); break;
        default: p->ExtendLine(random() % 2 == 0, pen, rect, r / 20); break;
        }
        const std::vector<TXY> vAfter = Positions(p);
        ASSERT_GE(vAfter.size(), 1u) << nRun;
        // Tools 0 and 1 are the two nudges, which must keep both ends where they are.
        if (nTool <= 1) {
            EXPECT_EQ(vAfter.front(), vBefore.front()) << nRun;
            EXPECT_EQ(vAfter.back(), vBefore.back()) << nRun;
        }
        CWorldPath* pPath = p->Path();
        for (int i = 0; i < pPath->Count(); ++i) {
            const CWorldPoint& pt = pPath->Item(i);
            // Input coordinates stay within 600 m of the corner and radii below 500 m. A point 100
            // km away can only come from a runaway calculation.
            ASSERT_TRUE(std::abs(pt.East() - kWest) < 100000 && std::abs(pt.North() - kSouth) < 100000)
                << nRun << " tool " << nTool << " radius " << r << " point " << i << ": " << pt.East() - kWest << ","
                << pt.North() - kSouth;
            ASSERT_TRUE(std::isfinite(pt.Time())) << nRun;
            ASSERT_EQ(pt.Projection(), eProjNZTM) << nRun;
        }
        // Features in the sweep are never stored, so each one is deleted here.
        delete p;
    }
}

// ---------------------------------------------------------------- split, reverse, join

TEST(PathCommands, SplitKeepsTheFirstPartAndGivesTheSecondToANewUnstoredFeature)
{
    CFeatureView view;
    CUserFeature* pTrack = Track(view, {{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    pTrack->SetDescription("Day walk");
    pTrack->SetBoundsValid(true);
    // The pen is 5 m off the point at 200. The first part ends at that point and the second part
    // starts there.
    CUserFeature* pSecond = pTrack->Split(Pen(200, 5));
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(Positions(pTrack).back(), TXY(200, 0));
    EXPECT_EQ(Positions(pSecond), (std::vector<TXY>{{200, 0}, {300, 0}}));
    EXPECT_EQ(pSecond->Root().ProjectedPoint(), Pen(200, 0));
    // The second part has id 0, because it has not been stored.
    EXPECT_EQ(pSecond->Id(), 0u);
    EXPECT_STREQ(pSecond->Name(), "Pen track");
    EXPECT_STREQ(pSecond->Description(), "Day walk");
    EXPECT_FALSE(pTrack->BoundsValid());
    EXPECT_FALSE(pSecond->BoundsValid());
    // The test frees the unstored second part itself.
    delete pSecond;
    CUserFeature* pShort = Track(view, {{0, 0}});
    // A one-point track cannot be split, so Split returns null.
    EXPECT_EQ(pShort->Split(Pen(0, 0)), nullptr);
}

TEST(PathCommands, ReverseAndTheJoinEnd)
{
    CFeatureView view;
    CUserFeature* pTrack = Track(view, {{0, 0}, {100, 0}, {100, 50}});
    // The pen is 10 m from the first end and about 102 m from the last, so joining starts at the
    // first end (1).
    pTrack->StartJoining(Pen(10, 0));
    EXPECT_EQ(pTrack->Joining(), 1);
    EXPECT_EQ(pTrack->Joint().ProjectedPoint(), Pen(0, 0));
    // Equally far from both ends: the last end.
    pTrack->StartJoining(Pen(50, 25));
    EXPECT_EQ(pTrack->Joining(), 2);
    EXPECT_EQ(pTrack->Joint().ProjectedPoint(), Pen(100, 50));
    pTrack->StopJoining();
    EXPECT_EQ(pTrack->Joining(), 0);
    pTrack->Reverse();
    EXPECT_EQ(Positions(pTrack), (std::vector<TXY>{{100, 50}, {100, 0}, {0, 0}}));

    // A navigation route reverses its route points and its path.
    CUserFeature* pA = view.Point(eFeaturePlace, 0, 0);
    CUserFeature* pB = view.Point(eFeaturePlace, 100, 0);
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetRoot(pA->Root());
    pRoute->SetProjection(eProjNZTM);
    pRoute->AddNavigationPoint(pA);
    pRoute->AddNavigationPoint(pB);
    view.Store(pRoute);
    // Called before Reverse with its result dropped, so the route's path has already been taken
    // when it is reversed.
    pRoute->Path();
    pRoute->Reverse();
    EXPECT_EQ(pRoute->NavigationPoints()->ItemId(0), pB->Id());
    EXPECT_EQ(Positions(pRoute), (std::vector<TXY>{{100, 0}, {0, 0}}));
}

// ---------------------------------------------------------------- time gaps

std::vector<std::vector<double>> SectionTimes(CDatabaseObjectCollection* p_pSections)
{
    std::vector<std::vector<double>> v;
    for (int i = 0; i < p_pSections->Count(); ++i) {
        // Each section in the collection is cast to a CUserFeature so its path times can be read.
        auto* p = dynamic_cast<CUserFeature*>(p_pSections->Item(i));
        std::vector<double> vTimes;
        for (int j = 0; j < p->Path()->Count(); ++j)
            vTimes.push_back(p->Path()->Item(j).Time());
        v.push_back(vTimes);
    }
    return v;
}

TEST(TimeSplit, SectionsBetweenGapsOfAtLeastTheLimit)
{
    CFeatureView view;
    // The gaps are 10 min, 2 h 50, 5 min and 4 h 55. A limit of 2 h cuts after points 1 and 3,
    // which leaves {0, 1}, {2, 3} and the lone point 4, and no section holds that lone point.
    const std::vector<double> vTimes = {Hours(10), Hours(10 + 10.0 / 60), Hours(13), Hours(13 + 5.0 / 60), Hours(18)};
    CUserFeature* pTrack = Track(view, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}, vTimes);
    pTrack->SetDescription("Two days");
    CDatabaseObjectCollection* pSections = pTrack->TimeSplit(2);
    ASSERT_EQ(pSections->Count(), 2);
    EXPECT_EQ(SectionTimes(pSections),
              (std::vector<std::vector<double>>{{vTimes[0], vTimes[1]}, {vTimes[2], vTimes[3]}}));
    auto* pSecond = dynamic_cast<CUserFeature*>(pSections->Item(1));
    // Sections are not stored, so each one has id 0 and carries the track's name and description.
    EXPECT_EQ(pSecond->Id(), 0u);
    EXPECT_STREQ(pSecond->Name(), "Pen track");
    EXPECT_STREQ(pSecond->Description(), "Two days");
    EXPECT_EQ(pSecond->Root().ProjectedPoint(), Pen(200, 0));
    EXPECT_EQ(pSecond->Projection(), eProjNZTM);
    // Splitting builds new features and leaves the track's own path of five points as it was.
    EXPECT_EQ(pTrack->Path()->Count(), 5);
    // The caller deletes the collection that TimeSplit returns.
    delete pSections;

    struct SCase {
        char const* szName;
        std::vector<double> vTimes;
        double dHours;
        std::vector<std::vector<double>> expected;
    };
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    // In the first case the gaps are 6 h, 6 h and 3 h, which leaves two lone points and one pair,
    // and only the pair comes back. With NaN, the point without a time is in no section.
    const SCase aCases[] = {
        // Gaps of exactly 6 hours split; going back in time splits too.
        {"gap equal to the limit", {kDay, kDay + 0.25, kDay + 0.5, kDay + 0.625}, 6, {{kDay + 0.5, kDay + 0.625}}},
        {"time going back", {kDay + 1, kDay + 1.01, kDay, kDay + 0.01}, 6, {{kDay + 1, kDay + 1.01}, {kDay, kDay + 0.01}}},
        {"limit 0", {kDay, kDay, kDay}, 0, {}},
        {"limit -1", {kDay, kDay + 0.01}, -1, {}},
        {"a time that is no number", {kDay, kDay + 0.01, dNaN, kDay + 0.02, kDay + 0.03}, 2,
         {{kDay, kDay + 0.01}, {kDay + 0.02, kDay + 0.03}}},
        {"no time at all", {0, 0, 0}, 2, {{0, 0, 0}}},
    };
    for (SCase const& c : aCases) {
        std::vector<TXY> vPath;
        // The points are spaced 50 m apart along the east.
        for (size_t i = 0; i < c.vTimes.size(); ++i)
            vPath.emplace_back(static_cast<int>(i) * 50, 0);
        CUserFeature* p = Track(view, vPath, c.vTimes);
        CDatabaseObjectCollection* pGot = p->TimeSplit(c.dHours);
        EXPECT_EQ(SectionTimes(pGot), c.expected) << c.szName;
        delete pGot;
    }
    auto* pEmpty = new CUserFeature();
    pEmpty->SetType(eFeatureTrack);
    // A feature with no path gives an empty collection, not a null one.
    CDatabaseObjectCollection* pNone = pEmpty->TimeSplit(2);
    EXPECT_EQ(pNone->Count(), 0);
    delete pNone;
    delete pEmpty;
}

// ---------------------------------------------------------------- navigation routes

// Route points and routes in a store that is closed and opened again, so
// that what comes back is what the rows hold.
class RouteOnStore : public featuretest::CUserFeatureStoreTest {
protected:
    // The place is saved with the altitude and time set on its root point; the value returned is
    // what Save gives back.
    CUserFeature* Place(int p_nEast, int p_nNorth, int p_nAltitude = 0, double p_dTime = 0)
    {
        auto* p = new CUserFeature();
        p->SetType(eFeaturePlace);
        CWorldPoint pt = At(p_nEast, p_nNorth);
        pt.SetAltitude(p_nAltitude);
        pt.SetTime(p_dTime);
        p->SetRoot(pt);
        return Save(p);
    }
    static CUserFeature* NewRoute(CUserFeature* p_pFirst)
    {
        // The route is not stored here. Its root is the first route point's root.
        auto* pRoute = new CUserFeature();
        pRoute->SetType(eFeatureNavigationRoute);
        pRoute->SetName("Day 2");
        pRoute->SetRoot(p_pFirst->Root());
        pRoute->SetProjection(eProjNZTM);
        return pRoute;
    }
    // A stored route over the points; its id.
    uint32_t Route(std::vector<CUserFeature*> const& p_vPoints)
    {
        CUserFeature* pRoute = NewRoute(p_vPoints.front());
        for (CUserFeature* p : p_vPoints)
            pRoute->AddNavigationPoint(p);
        return Save(pRoute)->Id();
    }
    // From the store, in the grid of the view.
    CUserFeature* Loaded(uint32_t p_nId)
    {
        // A failed load is recorded but still returned as null. The projection is set so positions
        // come out in the view's grid.
        CUserFeature* p = Load(p_nId);
        EXPECT_NE(p, nullptr);
        if (p)
            p->SetProjection(eProjNZTM);
        return p;
    }
    void Delete(uint32_t p_nId)
    {
        // The object is loaded fresh, and committing it with eMaintainDelete removes it from the
        // store.
        CUserFeature* p = Load(p_nId);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Commit(eMaintainDelete));
    }
    // The route's points as ids, 0 for one not stored.
    static std::vector<uint32_t> Ids(CUserFeature* p_pRoute)
    {
        std::vector<uint32_t> v;
        CDatabaseObjectCollection* pPoints = p_pRoute->NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            CDatabaseObject* p = pPoints->Element(i)->DatabaseObject();
            // A point with a loaded object reports that object's id; otherwise the id held by the
            // collection is used. So the deleted b still shows its id, and a new unstored point
            // shows 0.
            v.push_back(p ? p->Id() : pPoints->ItemId(i));
        }
        return v;
    }
};

TEST_F(RouteOnStore, ADeletedPointLeavesAStraightLegAndAnInsertStillLandsInTheRightLeg)
{
    const uint32_t a = Place(0, 0)->Id(), b = Place(300, 300)->Id(), c = Place(600, 0)->Id(),
                   d = Place(600, 400)->Id();
    const uint32_t nRoute = Route({Loaded(a), Loaded(b), Loaded(c), Loaded(d)});
    // B is removed from under the route. After reopening, the path goes straight from A to C.
    Delete(b);
    Reopen();
    CUserFeature* pRoute = Loaded(nRoute);
    EXPECT_EQ(Positions(pRoute), (std::vector<TXY>{{0, 0}, {600, 0}, {600, 400}}));
    double dLength = -1, dBearing = -1;
    // Leg 1 runs from route point 0 to route point 1. With point 1 gone, both length and bearing
    // come back as 0, replacing the starting −1.
    pRoute->GetLegDetails(dLength, dBearing, 1);  // from A to the deleted point
    EXPECT_EQ(dLength, 0);
    EXPECT_EQ(dBearing, 0);

    // Beside the leg from C to D: path leg 1, route points 2 and 3.
    auto* pNew = new CUserFeature();
    pNew->SetType(eFeaturePlace);
    CWorldPoint at = At(620, 200);
    // The point at (620, 200) lies 20 m east of the leg from C to D. It goes between c and d in
    // the route, and its foot on the leg, (600, 200), joins the path.
    pRoute->InsertNavigationPoint(pNew, at);
    EXPECT_EQ(Ids(pRoute), (std::vector<uint32_t>{a, b, c, 0, d}));
    EXPECT_EQ(Positions(pRoute), (std::vector<TXY>{{0, 0}, {600, 0}, {600, 200}, {600, 400}}));

    // A route left with one point changes nothing.
    const uint32_t e = Place(50, 50)->Id(), f = Place(90, 50)->Id();
    const uint32_t nShort = Route({Loaded(e), Loaded(f)});
    Delete(f);
    Reopen();
    CUserFeature* pShort = Loaded(nShort);
    auto* pOther = new CUserFeature();
    pOther->SetType(eFeaturePlace);
    // With only one route point left there is no leg to insert into. The point is neither added
    // nor placed, so the test deletes it.
    pShort->InsertNavigationPoint(pOther, at);
    EXPECT_EQ(pShort->NavigationPoints()->Count(), 2);
    EXPECT_EQ(pOther->Root().Latitude(), 0);
    delete pOther;
}

TEST_F(RouteOnStore, InsertsMidLegAtAVertexAndAtTheLastVertex)
{
    struct SCase {
        char const* szName;
        TXY at;
        TXY expected;
        int nAltitude;
        double dTime;
    };
    // B at 100 m and 10:00, C at 201 m and 12:00; weights crossed, altitude truncated.
    const SCase aCases[] = {
        {"middle of the leg from B to C", {400 + 30, 150 + 40}, {400, 150}, 150, Hours(11)},
        {"a quarter along the leg from B to C", {300, 225}, {300, 225}, 125, Hours(10.5)},
        {"on B itself", {200, 300}, {200, 300}, 100, Hours(10)},
        {"on C, the last vertex: the last leg", {600, 0}, {600, 0}, 201, Hours(12)},
        {"beyond C", {700, -50}, {600, 0}, 201, Hours(12)},
    };
    // B has altitude 100 at 10:00 and C has 201 at 12:00. The mid-leg point gets 150.5, kept as
    // 150, at 11:00.
    const uint32_t a = Place(0, 0, 50, Hours(9))->Id(), b = Place(200, 300, 100, Hours(10))->Id(),
                   c = Place(600, 0, 201, Hours(12))->Id();
    for (SCase const& k : aCases) {
        // Each case builds and reloads a new route over the same three places, so one insert does
        // not carry over into the next case.
        const uint32_t nRoute = Route({Loaded(a), Loaded(b), Loaded(c)});
        Reopen();
        CUserFeature* pRoute = Loaded(nRoute);
        pRoute->SetBoundsValid(true);
        auto* pNew = new CUserFeature();
        pNew->SetType(eFeaturePlace);
        CWorldPoint at = At(k.at.first, k.at.second);
        pRoute->InsertNavigationPoint(pNew, at);
        // Every case, even the one on B, places the new point between B and C, at index 2.
        ASSERT_EQ(pRoute->NavigationPoints()->Count(), 4) << k.szName;
        EXPECT_EQ(pRoute->NavigationPoints()->Item(2), pNew) << k.szName;
        // The click is moved to its foot on the leg. For (430, 190), the offset (230, −110) from B
        // projected on the leg direction (400, −300)/500 gives 250 of the leg's 500 m, which is
        // (400, 150). Beyond C, the foot is clamped to C.
        EXPECT_EQ(pNew->Root().ProjectedPoint(), Pen(k.expected.first, k.expected.second)) << k.szName;
        EXPECT_EQ(pNew->Root().Altitude(), k.nAltitude) << k.szName;
        EXPECT_NEAR(pNew->Root().Time(), k.dTime, 1e-9) << k.szName;
        EXPECT_EQ(Positions(pRoute).size(), 4u) << k.szName;
        EXPECT_FALSE(pRoute->BoundsValid()) << k.szName;
    }
}

TEST_F(RouteOnStore, LegBearingsAndLengths)
{
    const uint32_t nRoute = Route({Place(200, 200), Place(300, 200), Place(300, 100), Place(200, 100), Place(200, 200)});
    Reopen();
    CUserFeature* pRoute = Loaded(nRoute);
    // Legs east, south, west and north in the grid; their bearings are true
    // ones, the grid's turned by its convergence there (about 0.66 degrees).
    // From PROJ: the corners through cs2cs EPSG:2193 EPSG:4167, the legs
    // through geod +ellps=GRS80 -I.
    const double aBearings[] = {89.337552671, 179.336809207, 269.336792885, 359.337537308};
    // Leg i runs from route point i − 1 to route point i, so the five points of the square give
    // legs 1 to 4.
    for (int i = 1; i <= 4; ++i) {
        double dLength = 0, dBearing = -1;
        pRoute->GetLegDetails(dLength, dBearing, i);
        EXPECT_NEAR(dLength, 100, 1e-9) << i;
        // A centimetre of the stored position is 0.006 degrees over 100 m.
        EXPECT_NEAR(dBearing, aBearings[i - 1], 0.01) << i;
    }
    // Leg 0 and leg 5 are outside the route; both return 0 for length and bearing.
    for (int i : {0, 5}) {
        double dLength = -1, dBearing = -1;
        pRoute->GetLegDetails(dLength, dBearing, i);
        EXPECT_EQ(dLength, 0) << i;
        EXPECT_EQ(dBearing, 0) << i;
    }
}

TEST_F(RouteOnStore, AppendedPointsStoredAndNotStoredComeBackByIdOnceStored)
{
    CUserFeature* pStored = Place(0, 0);
    auto* pUnstored = new CUserFeature();
    pUnstored->SetType(eFeatureHut);
    pUnstored->SetRoot(At(100, 0));
    CUserFeature* pRoute = NewRoute(pStored);
    pRoute->AddNavigationPoint(pStored);
    pRoute->AddNavigationPoint(pUnstored);
    // A point that is already stored is held only by its id, with no object attached. An unstored
    // point keeps its object pointer.
    EXPECT_EQ(pRoute->NavigationPoints()->Element(0)->DatabaseObject(), nullptr);
    EXPECT_EQ(pRoute->NavigationPoints()->ItemId(0), pStored->Id());
    EXPECT_EQ(pRoute->NavigationPoints()->Element(1)->DatabaseObject(), pUnstored);
    // The hut is saved before the route, so it has an id by the time the route's point list is
    // written.
    Save(pUnstored);
    const uint32_t nRoute = Save(pRoute)->Id();
    const std::string strIds = std::to_string(pStored->Id()) + "," + std::to_string(pUnstored->Id());
    Reopen();
    CUserFeature* pLoaded = Loaded(nRoute);
    // After the reopen the route's points come back as their stored ids, joined by a comma.
    EXPECT_STREQ(pLoaded->NavigationPoints()->DefinitionsAsString(), strIds.c_str());
    EXPECT_EQ(Positions(pLoaded), (std::vector<TXY>{{0, 0}, {100, 0}}));
}

// ---------------------------------------------------------------- hits

TEST(FeatureDistance, APointTenMetresAwayBeatsALineFourMetresAway)
{
    CFeatureView view(600);
    view.Port().SetScalePercent(800);  // a click reaches 60 m
    CUserFeature* pLine = view.Line(eFeatureTrack, {{104, 50}, {104, 150}});
    CUserFeature* pHut = view.Point(eFeatureHut, 90, 100);
    pLine->SetDontShowNameOnMap(true);
    pHut->SetDontShowNameOnMap(true);
    // The stored features are loaded into the port so HitTest can find them.
    view.Port().LoadUserFeatures();
    const CProjectedPoint pt = Pen(100, 100);
    // The hut is 10 m from the click, so the squared distance is 100. The line lies 4 m away in
    // plain geometry but reports 12, and the hit test goes to the smaller reported distance.
    EXPECT_EQ(pHut->ProjectedDistanceSqrd(pt), 100);
    EXPECT_EQ(pLine->ProjectedDistanceSqrd(pt), 144);
    EXPECT_EQ(pHut->ProjectedDistance(pt), 10);
    EXPECT_EQ(pLine->ProjectedDistance(pt), 12);
    // const_cast is used because HitTest takes a non-const reference.
    EXPECT_EQ(view.Port().HitTest(const_cast<CProjectedPoint&>(pt)), static_cast<IViewportFeature*>(pHut));
}

}  // namespace
