// The view's geometry: the scale of every zoom step, the draw layers of
// database series, the transforms between client points and ground metres
// with their own roundings, the centre across zoom changes, the world
// centre in every grid, and the operations a derived view replaces.

#include "display/BaseOrografViewPort.h"

#include "foundation/Options.h"
#include "mapdata/SourceMap.h"

#include "../mapdata/SeriesRow.h"
#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::CPoint2D;
using platform::CRect2D;
using testsupport::CSeriesRow;

// An EScaling value the step table below does not hold; passing it to SetScale must leave the
// scale where it was.
constexpr EScaling kOutsideSteps = static_cast<EScaling>(11);

// A series with square tiles of that many pixels and metres.
std::unique_ptr<CSourceMap> Series(int p_nPixels, int p_nMetres, const char* p_szProjection = "NZTM",
                                   bool p_bSQLite = false)
{
    // The row gives square tiles of p_nPixels pixels covering p_nMetres metres, so the resolution
    // is metres per pixel: Series(400, 1000) gives 2.5 m a pixel and Series(512, 2000) gives
    // 3.90625.
    auto pMap = std::make_unique<CSourceMap>();
    CSeriesRow row;
    // Only the series path changes with p_bSQLite, to one ending in .sqlite; the tests treat the
    // map built that way as a database series when they check IsSQLite.
    row.Text("sSeriesName", "Test")
        .Double("fPixelsPerSegment", p_nPixels)
        .Double("fResolution", static_cast<double>(p_nMetres) / p_nPixels)
        .Double("fScale", 50000)
        .Double("fScaleFactor", 1)
        .Int("iGridSpacing", 1000)
        .Text("sProjection", p_szProjection)
        .Text("sSeriesPath", p_bSQLite ? "Test.sqlite" : "Test");
    // The map is filled the way a loaded series row fills it, so scale and projection follow from
    // the fields above.
    row.Load(*pMap);
    return pMap;
}

// The demo Topo50 row as the application reads it.
std::unique_ptr<CSourceMap> DemoTopo50()
{
    // Tests use the demo Topo50 series, with 400 px per 4000 m tiles, as a real series beside the
    // synthetic ones.
    return displaytest::DemoSeries("Demo Topo50");
}

// 100 % (0.4 point a metre) with the bottom-left corner at 1000000, 5000000.
void PlaceAt100(CBaseOrografViewPort& p_view, CRect2D p_rect)
{
    // The viewport is set first, then the scale with the position kept, and then the edges, so the
    // scale does not move the edges afterwards.
    p_view.SetCGViewPort(p_rect);
    p_view.SetScale(eScaling100, true);
    p_view.SetLeft(1000000);
    p_view.SetBottom(5000000);
    // Top is placed from the height at 0.4 point a metre: a 300-point rect spans 750 m, so its top
    // is 5000750.
    p_view.SetTop(5000000 + p_rect.size.height / 0.4);
}

// Covers every enum value from eScaling2 to eScaling1200 in integer order, both ends included.
std::vector<EScaling> AllSteps()
{
    std::vector<EScaling> v;
    // Relies on the steps being consecutive integers, so any value added between them is tested
    // too.
    for (int s = eScaling2; s <= eScaling1200; ++s)
        v.push_back(static_cast<EScaling>(s));
    return v;
}

}  // namespace

// ------------------------------------------------------------------ zoom steps

TEST(ViewPortScale, EveryStepOfThreeSeries)
{
    // One zoom step with the scale it gives on each of the three series and the draw layer it
    // gives a database series.
    struct SStep {
        EScaling eStep;
        double dPercent;
        // At 100 % this is 0.4, and each step scales it by percent / 100: 2 % gives 0.4 × 0.02 =
        // 0.008.
        double dScale400Per1000;  // 400 px per 1000 m
        double dScaleTopo50;      // 400 px per 4000 m
        double dScaleSQLite;      // 512 px per 2000 m
        EDrawLayer eSQLiteLayer;  // at 1:50 000
    };
    // Trailing digits such as 0.020000000000000004 are the doubles the view produces, written out
    // so EXPECT_EQ compares bit for bit. A database layer climbs with zoom, from 0 up to 15 % to 4
    // from 400 %, while the other series stay at layer 2.
    const SStep aSteps[] = {
        {eScaling2, 2, 0.008, 0.002, 0.00512, kDrawLayer0},
        {eScaling5, 5, 0.020000000000000004, 0.005000000000000001, 0.0128, kDrawLayer0},
        {eScaling10, 10, 0.04000000000000001, 0.010000000000000002, 0.0256, kDrawLayer0},
        {eScaling15, 15, 0.06000000000000001, 0.015000000000000003, 0.038400000000000004, kDrawLayer0},
        {eScaling20, 20, 0.08000000000000002, 0.020000000000000004, 0.0512, kDrawLayer1},
        {eScaling33, 33.333333333333336, 0.13333333333333333, 0.03333333333333333, 0.08533333333333333, kDrawLayer1},
        {eScaling50, 50, 0.2, 0.05, 0.128, kDrawLayer2},
        {eScaling75, 75, 0.30000000000000004, 0.07500000000000001, 0.192, kDrawLayer2},
        {eScaling100, 100, 0.4, 0.1, 0.256, kDrawLayer2},
        {eScaling150, 150, 0.6000000000000001, 0.15000000000000002, 0.384, kDrawLayer2},
        {eScaling200, 200, 0.8, 0.2, 0.512, kDrawLayer3},
        {eScaling300, 300, 1.2000000000000002, 0.30000000000000004, 0.768, kDrawLayer3},
        {eScaling400, 400, 1.6, 0.4, 1.024, kDrawLayer4},
        {eScaling600, 600, 2.4000000000000004, 0.6000000000000001, 1.536, kDrawLayer4},
        {eScaling800, 800, 3.2, 0.8, 2.048, kDrawLayer4},
        {eScaling1200, 1200, 4.800000000000001, 1.2000000000000002, 3.072, kDrawLayer4},
    };
    // A plain 400 px per 1000 m series and a database series of 512 px per 2000 m, so layer choice
    // can be compared between them.
    auto pPlain = Series(400, 1000), pSQLite = Series(512, 2000, "NZTM", true);
    auto pTopo50 = DemoTopo50();
    for (const SStep& step : aSteps) {
        SCOPED_TRACE(step.eStep);
        struct SCase {
            CSourceMap* pMap;
            double dScale;
            EDrawLayer eLayer;
        };
        for (const SCase& c : {SCase{pPlain.get(), step.dScale400Per1000, kDrawLayer2},
                               SCase{pTopo50.get(), step.dScaleTopo50, kDrawLayer2},
                               SCase{pSQLite.get(), step.dScaleSQLite, step.eSQLiteLayer}}) {
            // A fresh view for each case keeps scale and layer from one step out of the next.
            CBaseOrografViewPort view(c.pMap);
            // No viewport is set and the position is not kept, so only the scale, percent and
            // layer are checked.
            view.SetScale(step.eStep, false);
            // Exact doubles: zoom menus and saved states compare them.
            EXPECT_EQ(view.ScaleX(), c.dScale) << c.pMap->SeriesDirectory();
            EXPECT_EQ(view.ScaleY(), c.dScale);
            EXPECT_EQ(view.ScalePercent(), step.dPercent);
            EXPECT_EQ(view.DrawLayer(), c.eLayer);
        }
    }
}

// Checks that an unknown step still clears the segment cache and recentres, though the scale and
// percent stay.
TEST(ViewPortScale, AValueOutsideTheStepsKeepsTheScaleButStillClearsAndRecentres)
{
    // Both kinds of series are run, because only the database one also resets its draw layer.
    auto pPlain = Series(400, 1000), pSQLite = Series(512, 2000, "NZTM", true);
    for (CSourceMap* pMap : {pPlain.get(), pSQLite.get()}) {
        CBaseOrografViewPort view(pMap);
        view.SetCGViewPort(CRect2D(0, 0, 400, 300));
        // The view starts at 400 % with layer 0 forced, so a layer reset afterwards is visible.
        view.SetScale(eScaling400, false);
        view.SetDrawLayer(kDrawLayer0);
        view.SetCenter(CProjectedPoint(1700000, 5650000));
        // Moved by hand: re-centring puts the old centre back in the middle.
        view.SetLeft(view.Left() + 0.25);
        // The scale and centre are recorded before the bad step so they can be compared after it.
        const double dScale = view.ScaleX();
        const CProjectedPoint ptCentre = view.Center();
        // Mapping one segment fills the cache, so CacheCount shows whether the unknown step
        // cleared it.
        view.MapSegment(CProjectedPoint(1700000, 5650000), CSize(10, 10));
        view.SetScale(kOutsideSteps, false);
        EXPECT_EQ(view.ScaleX(), dScale);
        EXPECT_EQ(view.ScalePercent(), 400);
        EXPECT_EQ(view.CacheCount(), 0);
        // Left is rebuilt from the recorded centre: on the plain series at 1.6 a metre, 400 points
        // span 250 m, so Left = centre − 125, undoing the 0.25 m shift.
        EXPECT_EQ(view.Left(), ptCentre.East() - 400 / dScale / 2);
        // A database series takes the layer of factor 1 (1:50 000): 2.
        EXPECT_EQ(view.DrawLayer(), pMap->IsSQLite() ? kDrawLayer2 : kDrawLayer0);
    }
}

// ------------------------------------------------------------------ transforms

TEST(ViewPortTransforms, EachRoundsItsOwnWay)
{
    // The plain series at 100 % (0.4 point a metre) with the view's origin at client (10, 20).
    auto pMap = Series(400, 1000);
    CBaseOrografViewPort view(pMap.get());
    PlaceAt100(view, CRect2D(10, 20, 400, 300));

    // One metre east of Left is 0.4 point: rounds to the origin, but the
    // single-precision ceiling of WorldToClient gives the next point.
    CPoint2D pt;
    view.ProjectedToClient(CProjectedPoint(1000001, 5000001), pt);
    // Client y grows northward here: the view's bottom edge maps to y 20, and the ground above it
    // maps to larger y.
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);
    CWorldPoint world;
    ASSERT_TRUE(world.SetFromProjectedCoordinates(1000001, 5000001, 0, 0, eProjNZTM));
    view.WorldToClient(world, pt);
    EXPECT_EQ(pt.x, 11);
    EXPECT_EQ(pt.y, 21);
    // 1.25 m is 0.5 point: rounds up.
    view.SetLeft(999998.75);
    view.ProjectedToClient(CProjectedPoint(1000000, 5000000), pt);
    EXPECT_EQ(pt.x, 11);
    // Left goes back to the origin so the next checks start from the same placement.
    view.SetLeft(1000000);

    // Left of and below the origin: toward zero, not toward minus infinity.
    CProjectedPoint ptGround;
    // Client (9, 19) is one point before the origin, 2.5 m: 999997.5 and 4999997.5 truncate to
    // 999997 and 4999997.
    view.ClientToProjected(CPoint2D{9, 19}, ptGround);
    EXPECT_EQ(ptGround, CProjectedPoint(999997, 4999997));
    // One point past the origin is 1000002.5, truncated to 1000002.
    view.ClientToProjected(CPoint2D{11, 21}, ptGround);
    EXPECT_EQ(ptGround, CProjectedPoint(1000002, 5000002));
    // At Left −100.5 the origin point is −100.5 m, which truncates toward zero to −100; a floor
    // would give −101.
    view.SetLeft(-100.5);
    view.ClientToProjected(CPoint2D{10, 20}, ptGround);
    EXPECT_EQ(ptGround.East(), -100);
    view.SetLeft(1000000);

    // The rectangle's top and right come from the truncated bottom and left.
    CProjectedRect rect;
    // Left is 1000000 + 0.3 / 0.4 = 1000000.75, truncated to 1000000; the 0.5-point width adds
    // 1.25 m to that, so right is 1000001.
    view.ClientToProjected(CRect2D(10.3, 20.3, 0.5, 0.5), rect);
    EXPECT_EQ(rect.Left(), 1000000);   // 0.75 m cut
    EXPECT_EQ(rect.Bottom(), 5000000);
    EXPECT_EQ(rect.Right(), 1000001);  // 1000000 + 1.25, not 1000000.75 + 1.25
    EXPECT_EQ(rect.Top(), 5000001);

    // The rectangle to client is unrounded.
    CProjectedRect rectGround;
    // The arguments run left, top, right, bottom: 1 to 2 m east and 1 to 3 m north of the origin.
    rectGround.Set(1000001, 5000003, 1000002, 5000001, eProjNZTM);
    CRect2D rectClient;
    view.ProjectedToClient(rectGround, rectClient);
    // The bottom, 1 m above the view's bottom, gives origin y 20 + 0.4, because client y runs
    // north.
    EXPECT_DOUBLE_EQ(rectClient.origin.x, 10.4);
    EXPECT_DOUBLE_EQ(rectClient.origin.y, 20.4);
    EXPECT_DOUBLE_EQ(rectClient.size.width, 0.4);
    EXPECT_DOUBLE_EQ(rectClient.size.height, 0.8);
    // The pointer overload must give the same rectangle as the reference one.
    view.ProjectedToClient(&rectGround, rectClient);
    EXPECT_DOUBLE_EQ(rectClient.size.height, 0.8);

    // Lengths.
    EXPECT_EQ(view.ProjectedToClientX(1.25), 1);
    EXPECT_EQ(view.ProjectedToClientY(1.2), 0);
    // Client lengths back to metres are not rounded: 3 / 0.4 = 7.5 and −2 / 0.4 = −5.
    EXPECT_DOUBLE_EQ(view.ClientXToProjected(3), 7.5);
    EXPECT_DOUBLE_EQ(view.ClientYToProjected(-2), -5);
    view.SetBitmapScale(2);
    EXPECT_EQ(view.ProjectedToBitmapClientY(1.9), 2);  // 1.52 + 0.5
    // The projected width is 400 points / 0.4 = 1000 m.
    EXPECT_DOUBLE_EQ(view.ProjectedWidth(), 1000);
}

// Checks projected to client and back, and the bitmap transforms, at every zoom step.
TEST(ViewPortTransforms, RoundTripsAtEveryStep)
{
    auto pMap = Series(400, 1000);
    const CProjectedPoint ptCentre(1750000, 5430000);
    for (EScaling eStep : AllSteps()) {
        SCOPED_TRACE(eStep);
        CBaseOrografViewPort view(pMap.get());
        // An odd origin and odd sizes, so neither half widths nor offsets come out whole.
        view.SetCGViewPort(CRect2D(7, 13, 641, 479));
        view.SetScale(eStep, true);
        view.SetCenter(ptCentre);
        // Half a point in metres plus one metre of truncation: at 2 %, 0.5 / 0.008 + 1 = 63.5 m.
        const double dSlack = 0.5 / view.ScaleX() + 1;
        // Points across the view, at odd metres; client points left of or
        // below the view would round toward zero, a point further.
        const double dWidth = view.ProjectedWidth(), dHeight = view.Top() - view.Bottom();
        for (double dE : {0.01, 0.1, 0.37, 0.5, 0.93})
            for (double dN : {0.02, 0.29, 0.5, 0.77, 0.98}) {
                // Truncating and adding 1 gives whole metres just inside the left and bottom
                // edges.
                const CProjectedPoint pt(static_cast<int>(view.Left() + dE * dWidth) + 1,
                                         static_cast<int>(view.Bottom() + dN * dHeight) + 1);
                CPoint2D ptClient;
                view.ProjectedToClient(pt, ptClient);
                CProjectedPoint ptBack;
                view.ClientToProjected(ptClient, ptBack);
                EXPECT_LE(std::abs(ptBack.East() - pt.East()), dSlack) << dE << " " << dN;
                EXPECT_LE(std::abs(ptBack.North() - pt.North()), dSlack) << dE << " " << dN;
                // Bitmap points: the client offset from the origin times the
                // bitmap scale, the origin itself unscaled.
                for (double dBitmap : {2.0, 25.0 / 6}) {
                    view.SetBitmapScale(dBitmap);
                    CPoint2D ptBitmap;
                    view.ProjectedToBitmapClient(pt, ptBitmap);
                    // Expected bitmap point: offset from Left times scale times bitmap scale, plus
                    // the origin 7, which is not scaled.
                    const double dX = (pt.East() - view.Left()) * view.ScaleX() * dBitmap + 7;
                    const double dY = (pt.North() - view.Bottom()) * view.ScaleY() * dBitmap + 13;
                    EXPECT_LE(std::abs(ptBitmap.x - dX), 0.5);
                    EXPECT_LE(std::abs(ptBitmap.y - dY), 0.5);
                    CWorldPoint world;
                    ASSERT_TRUE(world.SetFromProjectedCoordinates(pt, 0, 0, eProjNZTM));
                    CPoint2D ptWorldBitmap;
                    view.WorldToBitmapClient(world, ptWorldBitmap);
                    // Going through world coordinates must land on exactly the same bitmap point.
                    EXPECT_EQ(ptWorldBitmap, ptBitmap);
                }
                // Bitmap scale goes back to 1 before the next point's client round trip.
                view.SetBitmapScale(1);
            }
    }
}

// With PlaceAt100 the view spans east 1000000 to 1001000 and north 5000000 to 5000750.
TEST(ViewPortTransforms, TheRightAndTopEdgesAreVisible)
{
    auto pMap = Series(400, 1000);
    CBaseOrografViewPort view(pMap.get());
    PlaceAt100(view, CRect2D(0, 0, 400, 300));
    struct SCase {
        int nEast, nNorth;
        bool bVisible;
    };
    // All four corners count as visible, while one metre past any edge does not.
    const SCase aCases[] = {
        {1000000, 5000000, true},  {1001000, 5000750, true},  {1001000, 5000000, true}, {1000000, 5000750, true},
        {1001001, 5000400, false}, {1000500, 5000751, false}, {999999, 5000400, false}, {1000500, 4999999, false},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(view.PointIsVisible(CProjectedPoint(c.nEast, c.nNorth)), c.bVisible) << c.nEast << " " << c.nNorth;
}

// Snap to the 1000 m grid, to an empty grid, and with the option that turns it off.
TEST(ViewPortTransforms, SnapRoundsToTheGridUnlessAskedNotTo)
{
    auto pMap = Series(400, 1000);
    auto pNoGrid = Series(400, 1000);
    pNoGrid->SetGridSize(CProjectedSize());
    COrografOptions options;
    // Both views hold the same options object, and a change made after SetOptions is seen by the
    // next Snap.
    CBaseOrografViewPort view(pMap.get()), viewNoGrid(pNoGrid.get());
    view.SetOptions(&options);
    viewNoGrid.SetOptions(&options);
    options.SetDontAlignPrintoutOnGrid(false);
    // 1750499 + 500 truncates to 1750000, and 5430500 + 500 to 5431000, so half a grid step rounds
    // up.
    EXPECT_EQ(view.Snap(CProjectedPoint(1750499, 5430500)), CProjectedPoint(1750000, 5431000));
    // Truncation after adding a half: toward zero for negative values.
    EXPECT_EQ(view.Snap(CProjectedPoint(-1700, -400)), CProjectedPoint(-1000, 0));
    // With an empty grid size Snap returns the point as given.
    EXPECT_EQ(viewNoGrid.Snap(CProjectedPoint(1750499, 5430500)), CProjectedPoint(1750499, 5430500));
    options.SetDontAlignPrintoutOnGrid(true);
    EXPECT_EQ(view.Snap(CProjectedPoint(1750499, 5430500)), CProjectedPoint(1750499, 5430500));
}

// ------------------------------------------------------------------ position

TEST(ViewPortPosition, ZoomingKeepsTheCentreAndAStepBackRestoresTheEdges)
{
    // Half-widths with every kind of fraction at some step: a centre that
    // drifted by a metre at one of them moved the features' lines by a pixel.
    auto pMap = DemoTopo50();
    // One even view, one with an odd offset and size, and one large odd one.
    for (const CRect2D& rect : {CRect2D(0, 0, 640, 480), CRect2D(3, -5, 641, 479), CRect2D(0, 0, 1919, 1081)}) {
        // Every pair of steps, the step to itself included.
        for (EScaling eFrom : AllSteps()) {
            for (EScaling eTo : AllSteps()) {
                CBaseOrografViewPort view(pMap.get());
                view.SetCGViewPort(rect);
                view.SetScale(eFrom, true);
                view.SetCenter(CProjectedPoint(1691234, 5651234));
                const double dLeft = view.Left(), dTop = view.Top(), dBottom = view.Bottom();
                // Without keeping the position, the view recentres on its whole-metre centre.
                view.SetScale(eTo, false);
                EXPECT_EQ(view.Center(), CProjectedPoint(1691234, 5651234))
                    << eFrom << "->" << eTo << " " << rect.size.width;
                view.SetScale(eFrom, false);
                // Going back to the first step must give bit-identical edges, not just nearby
                // ones.
                EXPECT_EQ(view.Left(), dLeft) << eFrom << "->" << eTo << "->" << eFrom << " " << rect.size.width;
                EXPECT_EQ(view.Top(), dTop) << eFrom << "->" << eTo << "->" << eFrom;
                EXPECT_EQ(view.Bottom(), dBottom) << eFrom << "->" << eTo << "->" << eFrom;
                // Keeping the position keeps the edges as they are.
                view.SetScale(eTo, true);
                EXPECT_EQ(view.Left(), dLeft);
                EXPECT_EQ(view.Top(), dTop);
                EXPECT_EQ(view.Bottom(), dBottom);
            }
        }
    }
}

// Checks the defaults of a new view and how the centre and the bottom-left corner round.
TEST(ViewPortPosition, CentreAndCornerRoundTheirOwnWay)
{
    auto pMap = Series(400, 1000);
    CBaseOrografViewPort view(pMap.get());
    // A new view: not positioned, the default scale.
    EXPECT_EQ(view.Left(), 0);
    // Before any SetScale the view has 0.2, the 50 % scale of this series, with layer 2 and
    // caching on.
    EXPECT_EQ(view.ScaleX(), 0.2);
    EXPECT_EQ(view.BitmapScale(), 1.0);
    EXPECT_EQ(view.DrawLayer(), kDrawLayer2);
    EXPECT_TRUE(view.CacheSegments());
    // Odd sizes give half-widths with fractions: 401 / 2 / 0.4 = 501.25 m and 301 / 2 / 0.4 =
    // 376.25 m.
    view.SetCGViewPort(CRect2D(0, 0, 401, 301));
    view.SetScale(eScaling100, true);
    view.SetCenter(CProjectedPoint(1000000, 5000000));
    EXPECT_DOUBLE_EQ(view.Left(), 1000000 - 501.25);
    EXPECT_DOUBLE_EQ(view.Top(), 5000000 + 376.25);
    // The full height is 301 / 0.4 = 752.5 m.
    EXPECT_DOUBLE_EQ(view.Top() - view.Bottom(), 752.5);
    EXPECT_EQ(view.Center(), CProjectedPoint(1000000, 5000000));
    EXPECT_EQ(view.BottomLeft(), CProjectedPoint(999499, 4999624));  // 999498.75 and 4999623.75 round up
    // Moved by a fraction: the whole metre nearest the view's middle.
    view.SetLeft(view.Left() + 0.49);
    EXPECT_EQ(view.Center(), CProjectedPoint(1000000, 5000000));
    view.SetLeft(view.Left() + 0.02);
    EXPECT_EQ(view.Center(), CProjectedPoint(1000001, 5000000));
}

// Checks the world centre's projection, its projected point and its latitude and longitude in each
// grid.
TEST(ViewPortPosition, WorldCentreInEveryGrid)
{
    // Reference positions from PROJ (see the geodesy golden tests).
    struct SCase {
        const char* szProjection;
        int nEast, nNorth;
        double dLatitude, dLongitude;
    };
    const SCase aCases[] = {
        {"NZTM", 1748776, 5427998, -41.285758576, 174.776662879},
        {"NZMG", 2658798, 5989710, -41.285759880, 174.776665126},
        {"UTM4", 419565, 7654691, -21.207497207, -159.775001828},
        {"CITM", 3495208, 5131343, -43.953496362, -176.559699400},
    };
    // Latitude and longitude come in semicircles, 2^31 to 180 degrees, and are divided back to
    // degrees.
    constexpr double kSemicirclesPerDegree = 2147483648.0 / 180;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szProjection);
        auto pMap = Series(400, 1000, c.szProjection);
        CBaseOrografViewPort view(pMap.get());
        view.SetCGViewPort(CRect2D(0, 0, 400, 300));
        view.SetScale(eScaling100, true);
        view.SetCenter(CProjectedPoint(c.nEast, c.nNorth));
        // The centre must come back exactly, so WorldCenter starts from the reference point
        // itself.
        ASSERT_EQ(view.Center(), CProjectedPoint(c.nEast, c.nNorth));
        const CWorldPoint world = view.WorldCenter();
        EXPECT_EQ(world.Projection(), pMap->Projection());
        // The world point keeps the projected point it was made from.
        EXPECT_EQ(world.ProjectedPoint(), CProjectedPoint(c.nEast, c.nNorth));
        // Within 2e-6 degrees: some 20 cm.
        EXPECT_NEAR(world.Latitude() / kSemicirclesPerDegree, c.dLatitude, 2e-6);
        EXPECT_NEAR(world.Longitude() / kSemicirclesPerDegree, c.dLongitude, 2e-6);
    }
}

// ------------------------------------------------------------------ derived views

namespace {

// Stands in for a view that places the ground its own way (the 3D view
// replaces these operations).
class CRecordingViewPort : public CBaseOrografViewPort {
public:
    using CBaseOrografViewPort::CBaseOrografViewPort;
    using CBaseOrografViewPort::ClientToProjected;
    // Records each centre instead of moving, so a test can count how often the base class
    // recentres.
    void SetCenter(CProjectedPoint p_pt) override { m_vCentres.push_back(p_pt); }
    // Returns a fixed 10 m square at the origin whatever the client rect, and counts the calls.
    void ClientToProjected(CRect2D, CProjectedRect& p_rect) override
    {
        ++m_nRectConversions;
        p_rect.Set(0, 10, 10, 0, eProjNZTM);
    }
    void Move(int, int) override {}
    // A fixed 7 shows that the override, not the base, answered.
    unsigned HitTest(CPoint2D&) override { return 7; }
    using CBaseOrografViewPort::HitTest;
    void FinishMovingMap() override {}
    void SetViewHiddenFeatures(bool) override {}
    // Passes straight to the base so the base class can still size the view.
    void SetCGViewPort(CRect2D p_rect) override { CBaseOrografViewPort::SetCGViewPort(p_rect); }

    // Centres in the order SetCenter received them.
    std::vector<CProjectedPoint> m_vCentres;
    int m_nRectConversions = 0;
};

}  // namespace

// Calls go through a base reference, so they reach the overrides only by virtual dispatch.
TEST(ViewPortDerived, SetScaleAndPointIsVisibleGoThroughTheOverrides)
{
    auto pMap = Series(400, 1000);
    CRecordingViewPort view(pMap.get());
    CBaseOrografViewPort& base = view;
    base.SetCGViewPort(CRect2D(0, 0, 400, 300));
    // Keeping the position does not recentre, so the override sees no centre.
    base.SetScale(eScaling100, true);
    EXPECT_TRUE(view.m_vCentres.empty());
    // Changing the step without keeping the position recentres once, through the override.
    base.SetScale(eScaling200, false);
    ASSERT_EQ(view.m_vCentres.size(), 1u);
    // Visibility is tested against the override's 0 to 10 m square: 5 m east is inside, 11 m is
    // not.
    EXPECT_TRUE(base.PointIsVisible(CProjectedPoint(5, 5)));
    EXPECT_FALSE(base.PointIsVisible(CProjectedPoint(11, 5)));
    // Each PointIsVisible call converts the client rect once, which makes two.
    EXPECT_EQ(view.m_nRectConversions, 2);
    CPoint2D pt;
    // The base HitTest reaches the override and returns its 7.
    EXPECT_EQ(base.HitTest(pt), 7u);
}
