// Scene building on the demo Topo50 (4000 m tiles of 400 pixels, 1:50000):
// which tiles a ground point adds, how tile data and map tiles are shared and
// dropped on an injected clock, the coarse heights and picking, and a whole
// scene chosen for a camera.
#include "terrain3d/3DOrografViewPort.h"

#include "terrain3d/3DSegmentData.h"

#include "DisplayTestSupport.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/MapSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace {

class C3DViewPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSeries = displaytest::DemoSeries("Demo Topo50");
        m_pView = std::make_unique<C3DOrografViewPort>(m_pSeries.get(), true);
        m_pView->SetClock([this] { return m_dNow; });
        m_pView->SetCGViewPort(platform::CRect2D(0, 0, 600, 400));
    }

    // A scene looking north at the point from 3000 m, no tiles yet.
    std::unique_ptr<C3DScene> Scene(CProjectedPoint p_pt)
    {
        C3DVector direction(0, 400, -500, 1);
        auto pScene = std::make_unique<C3DScene>(nullptr);
        pScene->SetViewParams(p_pt, 0, 3000, 1.0, &direction, 1.5);
        return pScene;
    }

    double m_dNow = 5000;
    std::unique_ptr<CSourceMap> m_pSeries;
    std::unique_ptr<C3DOrografViewPort> m_pView;
};

std::set<std::pair<int, int>> Corners(C3DScene& p_scene)
{
    std::set<std::pair<int, int>> corners;
    for (int i = 0; i < p_scene.Count(); ++i)
        corners.insert({p_scene.Item(i)->Rect().Left(), p_scene.Item(i)->Rect().Top()});
    return corners;
}

}  // namespace

TEST_F(C3DViewPortTest, Pow2HalvesThePowerOfTwoAtOrAboveTheSize)
{
    C3DOrografViewPort plain(m_pSeries.get(), false);
    struct {
        int n, nPow2;
    } const cases[] = {{300, 256}, {512, 256}, {64, 32}, {10, 32}, {400, 256}, {513, 512}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_pView->Pow2(c.n), c.nPow2) << c.n;
        EXPECT_EQ(plain.Pow2(c.n), c.n);
    }
    // The view's scale: texture pixels over tile metres.
    EXPECT_DOUBLE_EQ(m_pView->ScaleX(), 256.0 / 4000);
    EXPECT_DOUBLE_EQ(plain.ScaleX(), 400.0 / 4000);
}

TEST_F(C3DViewPortTest, AGroundPointAddsTheTilesWithinAFewMetres)
{
    const CProjectedPoint ptCentre = displaytest::Topo50Tile(2, 2);  // (1690000, 5650000)
    auto pScene = Scene(ptCentre);
    // More than 20 km away: nothing.
    CProjectedPoint ptFar(ptCentre.East() + 20001, ptCentre.North());
    m_pView->CheckPoint(ptFar, pScene.get(), 256, 256);
    EXPECT_EQ(pScene->Count(), 0);

    // Well inside a tile: that tile, with its map tile from the cache.
    CProjectedPoint ptInside(ptCentre.East() + 1000, ptCentre.North() - 1000);
    m_pView->CheckPoint(ptInside, pScene.get(), 256, 256);
    ASSERT_EQ(pScene->Count(), 1);
    C3DSegmentData* pData = pScene->Item(0);
    EXPECT_EQ(pData->Rect().Left(), 1688000);
    EXPECT_EQ(pData->Rect().Top(), 5652000);
    EXPECT_EQ(pData->RefCount(), 1);
    ASSERT_NE(pData->MapSegment(), nullptr);
    EXPECT_EQ(pData->MapSegment()->RefCount(), 1);
    EXPECT_FALSE(pData->Loaded());
    EXPECT_EQ(m_pView->CacheCount(), 1);

    // 20 m from a corner (within 256 / 8 = 32 m): the four tiles there.
    CProjectedPoint ptCorner(1692000 - 20, 5648000 + 20);
    m_pView->CheckPoint(ptCorner, pScene.get(), 256, 256);
    EXPECT_EQ(Corners(*pScene), (std::set<std::pair<int, int>>{
                                    {1688000, 5652000}, {1692000, 5652000}, {1688000, 5648000}, {1692000, 5648000}}));
    // 40 m from the edges: only the tile it is in, already there.
    CProjectedPoint ptNear(1692000 - 40, 5648000 + 40);
    m_pView->CheckPoint(ptNear, pScene.get(), 256, 256);
    m_pView->CheckPoint(ptCorner, pScene.get(), 256, 256);
    EXPECT_EQ(pScene->Count(), 4);

    // Another scene over the same ground shares the tile data and map tiles.
    auto pOther = Scene(ptCentre);
    m_pView->CheckPoint(ptInside, pOther.get(), 256, 256);
    EXPECT_EQ(pOther->Item(0), pData);
    EXPECT_EQ(pData->RefCount(), 2);
    EXPECT_EQ(pData->MapSegment()->RefCount(), 1);
    EXPECT_EQ(m_pView->SegmentDataCount(), 4);
    EXPECT_EQ(m_pView->CacheCount(), 4);
}

TEST_F(C3DViewPortTest, IdleTileDataGoesAfterTwentySecondsOrAtOnceBeyondAHundred)
{
    auto pScene = Scene(displaytest::Topo50Tile(2, 2));
    CProjectedPoint ptA = displaytest::Topo50Tile(1, 1), ptB = displaytest::Topo50Tile(3, 1);
    m_pView->CheckPoint(ptA, pScene.get(), 256, 256);
    m_pView->CheckPoint(ptB, pScene.get(), 256, 256);
    ASSERT_EQ(m_pView->SegmentDataCount(), 2);
    // A height query holds tile A beyond its scene.
    C3DSegmentData* pHeld = m_pView->Get3DSegmentData(ptA, false);
    ASSERT_NE(pHeld, nullptr);
    // Held by the scene: nothing for a clean-up to drop.
    EXPECT_LT(m_pView->SecondsToCleanup(), 0);
    pScene.reset();
    // The timer at rest waits that long for the clean-up.
    EXPECT_DOUBLE_EQ(m_pView->SecondsToCleanup(), 20);

    m_dNow += 16;
    m_pView->ManageSegmentData();  // idle 16 s: kept
    EXPECT_EQ(m_pView->SegmentDataCount(), 2);
    EXPECT_DOUBLE_EQ(m_pView->SecondsToCleanup(), 5) << "the clean-up runs at most every 5 s";
    m_dNow += 4;
    m_pView->ManageSegmentData();  // 4 s after the last clean-up: not run
    EXPECT_EQ(m_pView->SegmentDataCount(), 2);
    EXPECT_DOUBLE_EQ(m_pView->SecondsToCleanup(), 1);
    m_dNow += 2;
    m_pView->ManageSegmentData();  // idle 22 s: B goes with its map tile, A is held
    EXPECT_EQ(m_pView->SegmentDataCount(), 1);
    EXPECT_EQ(m_pView->CacheCount(), 1);
    EXPECT_LT(m_pView->SecondsToCleanup(), 0);
    pHeld->Release();
    m_dNow += 21;
    EXPECT_DOUBLE_EQ(m_pView->SecondsToCleanup(), 0);
    m_pView->ManageSegmentData();
    EXPECT_EQ(m_pView->SegmentDataCount(), 0);
    EXPECT_EQ(m_pView->CacheCount(), 0);
    EXPECT_LT(m_pView->SecondsToCleanup(), 0);

    // Above 100 entries, every unheld one goes at the next clean-up.
    C3DSegmentData* pKept = nullptr;
    for (int i = 0; i < 101; ++i) {
        CProjectedPoint pt(1680000 + 4000 * (i % 20) + 10, 5660000 - 4000 * (i / 20) - 10);
        C3DSegmentData* p = m_pView->Get3DSegmentData(pt, true);
        if (i == 50)
            pKept = p;
        else
            p->Release();
    }
    ASSERT_EQ(m_pView->SegmentDataCount(), 101);
    m_dNow += 6;
    m_pView->ManageSegmentData();
    EXPECT_EQ(m_pView->SegmentDataCount(), 1);
    CProjectedPoint ptKept = pKept->ProjectedPoint();
    EXPECT_EQ(m_pView->Get3DSegmentData(ptKept, false), pKept);
    EXPECT_EQ(pKept->RefCount(), 2);
}

TEST_F(C3DViewPortTest, CoarseHeightsComeFromTheAltitudeGrid)
{
    const CAltitudeGrid& grid = m_pView->AltitudeGrid();
    ASSERT_GT(grid.Size(), 0);
    CProjectedPoint pt = displaytest::Topo50Tile(2, 2);
    CWorldPoint world;
    ASSERT_TRUE(world.SetFromProjectedCoordinates(pt.East(), pt.North(), 0, 0, eProjNZTM));
    EXPECT_EQ(m_pView->ApproxAltitude(pt), grid.Altitude(world.Longitude(), world.Latitude()));
    EXPECT_EQ(m_pView->AvgAltitude(pt, 2000), grid.AvgAltitude(world.Longitude(), world.Latitude(), 200000));
    // No loaded tile there: the precise height is the coarse one.
    EXPECT_EQ(m_pView->Altitude(pt), m_pView->ApproxAltitude(pt));
}

TEST_F(C3DViewPortTest, PickingFindsTheLookAtPointInTheMiddleOfTheView)
{
    CProjectedPoint ptLookAt = displaytest::Topo50Tile(2, 2);
    const short nBase = m_pView->ApproxAltitude(ptLookAt);
    C3DVector direction(0.3, 0.6, -0.8, 1);
    std::unique_ptr<C3DScene> pScene(m_pView->CreateScene(ptLookAt, nullptr, nBase, 3000, &direction));

    CProjectedPoint pt;
    int nDistance = 0;
    ASSERT_TRUE(m_pView->ClientToProjected(platform::CPoint2D{300, 200}, pt, pScene.get(), nDistance, true));
    EXPECT_LT(pt.Distance(ptLookAt), 300);
    EXPECT_NEAR(nDistance, pScene->EyeDistance(), 300);

    // Wider at the top of the view than at the bottom, looking down.
    const double dBottom = m_pView->ApproxScale(-1, pScene.get()), dTop = m_pView->ApproxScale(1, pScene.get());
    EXPECT_GT(dBottom, 0);
    EXPECT_GT(dTop, dBottom);

    // A ray above the horizon meets no ground within the far plane.
    C3DVector eye = pScene->InverseView().Row(3);
    C3DVector up(0, 0.2, 1, 0);
    ASSERT_FALSE(m_pView->Project(eye, up, pt, pScene.get(), nDistance, true));
    EXPECT_EQ(nDistance, static_cast<int>(pScene->FarPlane()));
}

TEST_F(C3DViewPortTest, ASceneHoldsTheTilesItsCameraSees)
{
    CProjectedPoint ptLookAt = displaytest::Topo50Tile(2, 2);
    CProjectedPoint ptCentre(ptLookAt.East() + 100, ptLookAt.North());
    const short nBase = m_pView->ApproxAltitude(ptLookAt);
    C3DVector direction(0, 400, -500, 1);
    std::unique_ptr<C3DScene> pScene(m_pView->CreateScene(ptLookAt, &ptCentre, nBase, 3000, &direction));
    EXPECT_TRUE(pScene->HasCenter());
    EXPECT_EQ(pScene->Center(), ptCentre);
    EXPECT_TRUE(pScene->Pow2Required());
    ASSERT_NE(pScene->SegmentData(ptLookAt), nullptr);

    // Each tile once, each with its map tile, all within 20 km and ahead of
    // the eye (looking north, nothing south of the tile row the eye is in).
    const std::set<std::pair<int, int>> corners = Corners(*pScene);
    EXPECT_EQ(corners.size(), static_cast<size_t>(pScene->Count()));
    EXPECT_GT(pScene->Count(), 4);
    const int nEyeNorth = ptLookAt.North() - 3750;
    for (int i = 0; i < pScene->Count(); ++i) {
        C3DSegmentData* p = pScene->Item(i);
        EXPECT_NE(p->MapSegment(), nullptr);
        EXPECT_EQ(p->RefCount(), 1);
        EXPECT_GT(p->Rect().Top(), nEyeNorth - 4000);
        EXPECT_LT(p->ProjectedCenter().Distance(ptLookAt), 20000 + 3000);
    }
    // The dominant rectangle holds the look-at tile's centre.
    CProjectedRect dominant = pScene->DominantSceneRectangle();
    CProjectedPoint ptTile = pScene->SegmentData(ptLookAt)->ProjectedCenter();
    EXPECT_TRUE(dominant.Left() <= ptTile.East() && ptTile.East() <= dominant.Right());
}
