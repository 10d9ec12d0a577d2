// The scene's camera and its loader: the matrices from a known camera, expiry
// on an injected clock, tile lookup at the edges, and the loader's life
// (one at a time, none when all is loaded, stopped and waited for when the
// scene goes, the caller's thread when none can start).
#include "terrain3d/3DScene.h"

#include "terrain3d/3DSegmentData.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Tiles 1000 m square in a row eastwards from (0, 1000) at the top left.
class CTiles {
public:
    explicit CTiles(int p_n)
    {
        for (int i = 0; i < p_n; ++i) {
            CProjectedRect rect;
            rect.Set(1000 * i, 1000, 1000 * (i + 1), 0, eProjNone);
            CProjectedPoint pt = rect.Center();
            m_apTiles.push_back(std::make_unique<C3DSegmentData>(pt, rect, nullptr));
        }
    }
    C3DSegmentData* operator[](int p_i) { return m_apTiles[static_cast<size_t>(p_i)].get(); }
    // Each tile with the reference the scene takes over.
    void AddTo(C3DScene& p_scene)
    {
        for (auto& p : m_apTiles) {
            p->AddRef();
            p_scene.AddSegment(p.get());
        }
    }

private:
    std::vector<std::unique_ptr<C3DSegmentData>> m_apTiles;
};

// A loader hook that holds each load until released, and counts.
struct SGate {
    std::atomic<int> nLoads{0};
    std::atomic<bool> bOpen{false};
    std::atomic<int> nWaiting{0};
    C3DScene::TileLoader Loader()
    {
        return [this](C3DSegmentData*, int, bool) {
            ++nWaiting;
            while (!bOpen)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            --nWaiting;
            ++nLoads;
        };
    }
};

}  // namespace

TEST(C3DSceneTest, CameraFromLookAtClearanceAndDirection)
{
    C3DScene scene(nullptr);
    CProjectedPoint ptLookAt(1690000, 5650000);
    C3DVector direction(0, 400, -500, 1);
    scene.SetViewParams(ptLookAt, 200, 3000, 1.0, &direction, 1.5);

    // The caller's vector is normalised too.
    EXPECT_NEAR(direction.Y(), 400 / std::sqrt(410000.0), 1e-15);
    EXPECT_NEAR(scene.PitchAngle(), std::atan(3000.0 / 3750.0), 1e-12);
    EXPECT_NEAR(scene.PitchAngle(), 0.6747, 1e-4);
    EXPECT_NEAR(scene.YawAngle(), 0, 1e-12);
    EXPECT_EQ(scene.EyeDistance(), 4802);
    EXPECT_EQ(scene.NearPlane(), 1600);
    EXPECT_EQ(scene.FarPlane(), 24010);
    EXPECT_EQ(scene.MeshStep(), 2);
    // The eye: 3000 m above the base altitude, 3750 m south.
    const C3DVector eye = scene.InverseView().Row(3);
    EXPECT_NEAR(eye.X(), 1690000, 1e-6);
    EXPECT_NEAR(eye.Y(), 3200, 1e-6);
    EXPECT_NEAR(eye.Z(), 5650000 - 3750, 1e-6);

    // The look-at point lands in the middle of the view, in front of the eye.
    const C3DVector v = C3DVector(1690000, 200, 5650000, 1) * scene.TotalTransform();
    EXPECT_NEAR(v.X() / v.W(), 0, 1e-9);
    EXPECT_NEAR(v.Y() / v.W(), 0, 1e-9);
    EXPECT_GT(v.Z() / v.W(), 0);
    EXPECT_LT(v.Z() / v.W(), 1);
    // A point east of it lands right of the middle; one uphill above it.
    const C3DVector e = C3DVector(1690100, 200, 5650000, 1) * scene.TotalTransform();
    EXPECT_GT(e.X() / e.W(), 0);
    const C3DVector u = C3DVector(1690000, 300, 5650000, 1) * scene.TotalTransform();
    EXPECT_GT(u.Y() / u.W(), 0);

    // Small series: the clearance scaled, the coarser mesh.
    C3DScene small(nullptr);
    C3DVector d2(0, 1, -1, 1);
    small.SetViewParams(ptLookAt, 0, 1000, 5.0, &d2, 1.0);
    EXPECT_EQ(small.ScaledClearance(), 5000);
    EXPECT_EQ(small.MeshStep(), 4);
}

TEST(C3DSceneTest, ExpiresOnlyAfterItsFirstRenderAndDisplayTime)
{
    double dNow = 1000;
    C3DScene scene(nullptr);
    scene.SetClock([&] { return dNow; });
    dNow += 100;
    EXPECT_FALSE(scene.Expired());  // never drawn
    scene.SetFirstRenderTime(dNow);
    EXPECT_FALSE(scene.Expired());
    dNow += 0.001;
    EXPECT_TRUE(scene.Expired());  // display time 0

    scene.SetDisplayTime(2);
    EXPECT_FALSE(scene.Expired());
    dNow += 2;
    EXPECT_TRUE(scene.Expired());
}

TEST(C3DSceneTest, SegmentDataTakesLeftAndTopEdgesAndSearchesFromTheLast)
{
    CTiles tiles(2);
    C3DScene scene(nullptr);
    tiles.AddTo(scene);
    struct {
        int nEast, nNorth, nTile;
    } const cases[] = {
        {1000, 500, 1},   // left edge of tile 1
        {999, 500, 0},    // right of tile 0, inside
        {500, 1000, 0},   // top edge
        {500, 0, -1},     // bottom edge: the neighbour below (none)
        {2000, 500, -1},  // right edge of tile 1
    };
    for (const auto& c : cases) {
        CProjectedPoint pt(c.nEast, c.nNorth);
        EXPECT_EQ(scene.SegmentData(pt), c.nTile < 0 ? nullptr : tiles[c.nTile]) << c.nEast << "," << c.nNorth;
    }
    // Two tiles over one point: the one added last.
    CProjectedRect rect;
    rect.Set(0, 1000, 2000, 0, eProjNone);
    CProjectedPoint ptKey = rect.Center();
    C3DSegmentData wide(ptKey, rect, nullptr);
    wide.AddRef();
    scene.AddSegment(&wide);
    CProjectedPoint pt(500, 500);
    EXPECT_EQ(scene.SegmentData(pt), &wide);
    scene.Clear();
    EXPECT_EQ(wide.RefCount(), 0);
    EXPECT_EQ(tiles[0]->RefCount(), 0);
}

TEST(C3DSceneTest, LoadsEveryTileOnceWithOneLoaderAndNoneWhenAllAreLoaded)
{
    CTiles tiles(5);
    SGate gate;
    int nThreads = 0;
    {
        C3DScene scene(nullptr);
        tiles.AddTo(scene);
        scene.SetTileLoader(gate.Loader());
        scene.SetThreadStarter([&](void* (*p_pBody)(void*), void* p_pArg) {
            ++nThreads;
            return StartDetachedThread(p_pBody, p_pArg);
        });
        scene.StartSegmentLoading();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return gate.nWaiting == 1; }));
        // Every frame asks again while the first tile is in hand: the tile
        // in progress is not listed, and no second loader starts.
        for (int i = 0; i < 20; ++i)
            scene.StartSegmentLoading();
        EXPECT_EQ(nThreads, 1);
        EXPECT_FALSE(scene.AllSegmentsLoaded());
        gate.bOpen = true;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(scene.FetchLoadedSegment(i)->Loaded());
        EXPECT_EQ(gate.nLoads, 5);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !scene.LoaderRunning(); }));
        scene.StartSegmentLoading();
        EXPECT_TRUE(scene.AllSegmentsLoaded());
        EXPECT_EQ(nThreads, 1);
        EXPECT_EQ(gate.nLoads, 5);

        // Refreshed, the tiles load again, last first.
        std::vector<C3DSegmentData*> apOrder;
        scene.SetTileLoader([&](C3DSegmentData* p_p, int, bool) { apOrder.push_back(p_p); });
        scene.RefreshAllSegments();
        scene.StartSegmentLoading();
        EXPECT_EQ(scene.FetchLoadedSegment(0), tiles[0]);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !scene.LoaderRunning(); }));
        ASSERT_EQ(apOrder.size(), 5u);
        EXPECT_EQ(apOrder.front(), tiles[4]);
        EXPECT_EQ(apOrder.back(), tiles[0]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tiles[i]->RefCount(), 0);
}

TEST(C3DSceneTest, DeletingTheSceneStopsItsLoaderAfterTheTileInHand)
{
    CTiles tiles(4);
    SGate gate;
    auto pScene = std::make_unique<C3DScene>(nullptr);
    tiles.AddTo(*pScene);
    pScene->SetTileLoader(gate.Loader());
    pScene->StartSegmentLoading();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return gate.nWaiting == 1; }));

    std::atomic<bool> bDeleted{false};
    C3DScene* pDeleting = pScene.get();
    std::thread deleter([&] {
        pScene.reset();
        bDeleted = true;
    });
    // Once the deletion has asked the loader to stop, it still waits.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pDeleting->StopRequested(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(bDeleted);  // waits for the tile in hand
    gate.bOpen = true;
    deleter.join();
    EXPECT_EQ(gate.nLoads, 1);
    int nLoaded = 0;
    for (int i = 0; i < 4; ++i) {
        nLoaded += tiles[i]->Loaded();
        EXPECT_FALSE(tiles[i]->LoadClaimed());
        EXPECT_EQ(tiles[i]->RefCount(), 0);
    }
    EXPECT_EQ(nLoaded, 1);
}

TEST(C3DSceneTest, WithoutALoaderThreadFetchingLoadsOnTheCallingThread)
{
    CTiles tiles(3);
    C3DScene scene(nullptr);
    tiles.AddTo(scene);
    std::vector<std::thread::id> aLoaders;
    scene.SetTileLoader([&](C3DSegmentData*, int, bool) { aLoaders.push_back(std::this_thread::get_id()); });
    scene.SetThreadStarter([](void* (*)(void*), void*) { return false; });
    scene.StartSegmentLoading();
    EXPECT_FALSE(scene.LoaderRunning());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(scene.FetchLoadedSegment(i)->Loaded());
    ASSERT_EQ(aLoaders.size(), 3u);
    for (const std::thread::id& id : aLoaders)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(scene.FetchLoadedSegment(3), nullptr);
}
