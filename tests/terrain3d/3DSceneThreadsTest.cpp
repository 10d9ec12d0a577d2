// Scenes built, loading and deleted mid-load while the display asks every
// millisecond for their tiles to be loaded, two scenes at a time sharing
// tiles as consecutive scenes do: no tile is ever loaded by two threads at
// once, nor loaded again while it is loaded. And scene builders beside the
// main thread's clean-up of idle tile data, and beside the main thread's
// writes of features and of their summary rows. Runs under ThreadSanitizer
// too.
#include "terrain3d/3DScene.h"

#include "terrain3d/3DOrografViewPort.h"
#include "terrain3d/3DSegmentData.h"
#include "features/UserFeatureCollection.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"

#include "FeatureViewSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kTiles = 24;
constexpr int kScenes = 1000;
constexpr int kTilesPerScene = 8;

struct STileWatch {
    std::atomic<int> nInside{0};
    std::atomic<int> nLoads{0};
};

}  // namespace

TEST(C3DSceneThreadsTest, NoTileIsLoadedTwiceOrByTwoThreadsAtOnce)
{
    std::vector<std::unique_ptr<C3DSegmentData>> apTiles;
    for (int i = 0; i < kTiles; ++i) {
        CProjectedRect rect;
        rect.Set(1000 * i, 1000, 1000 * (i + 1), 0, eProjNone);
        CProjectedPoint pt = rect.Center();
        apTiles.push_back(std::make_unique<C3DSegmentData>(pt, rect, nullptr));
    }
    std::array<STileWatch, kTiles> watches;
    std::atomic<int> nOverlaps{0}, nReloads{0};
    const C3DScene::TileLoader loader = [&](C3DSegmentData* p_p, int, bool) {
        STileWatch& w = watches[static_cast<size_t>(p_p->ProjectedPoint().East() / 1000)];
        if (++w.nInside != 1)
            ++nOverlaps;
        if (p_p->Loaded())
            ++nReloads;
        ++w.nLoads;
        std::this_thread::sleep_for(std::chrono::microseconds(150));
        --w.nInside;
    };

    std::mt19937 rng(5);
    std::unique_ptr<C3DScene> pShown, pNext;
    int nRefreshes = 0;
    for (int s = 0; s < kScenes; ++s) {
        pNext = std::make_unique<C3DScene>(nullptr);
        pNext->SetTileLoader(loader);
        for (int k = 0; k < kTilesPerScene; ++k) {
            C3DSegmentData* p = apTiles[static_cast<size_t>((s + k * 3) % kTiles)].get();
            p->AddRef();
            pNext->AddSegment(p);
        }
        pNext->StartSegmentLoading();
        // The display: asks every millisecond, draws now and then, and
        // sometimes has the tiles repainted.
        const int nFrames = static_cast<int>(rng() % 3);
        for (int f = 0; f < nFrames; ++f) {
            if (pShown) {
                pShown->StartSegmentLoading();
                if (rng() % 4 == 0)
                    pShown->FetchLoadedSegment(static_cast<int>(rng() % kTilesPerScene));
                if (rng() % 50 == 0) {
                    pShown->RefreshAllSegments();
                    ++nRefreshes;
                }
            }
            pNext->StartSegmentLoading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The next scene replaces the shown one, whose loader may be mid-tile.
        pShown = std::move(pNext);
    }
    pShown.reset();

    EXPECT_EQ(nOverlaps, 0);
    int nLoads = 0;
    for (int i = 0; i < kTiles; ++i) {
        EXPECT_EQ(apTiles[static_cast<size_t>(i)]->RefCount(), 0);
        EXPECT_FALSE(apTiles[static_cast<size_t>(i)]->LoadClaimed());
        nLoads += watches[static_cast<size_t>(i)].nLoads;
    }
    // Refreshing marks loaded tiles not loaded; a load that it overtook counts
    // as a reload, nothing else may.
    EXPECT_LE(nReloads, nRefreshes * kTilesPerScene);
    EXPECT_LE(nLoads, kTiles + nRefreshes * kTilesPerScene);
    EXPECT_GE(nLoads, kTiles);
}

TEST(C3DSceneThreadsTest, CleanUpNeverFreesTileDataBeingHandedOut)
{
    // A series of 4000 m tiles with no tile files: map tiles stay blank.
    CSourceMap series;
    CProjectedSize size;
    size.Set(4000, 4000);
    series.SetSourceSegmentSize(size);
    series.SetSourceSegmentPixelSize(CSize(400, 400));
    series.SetScaleFactor(1);
    series.SetRealScale(50000);
    series.SetOrigin(CProjectedPoint(1680000, 5660000));
    C3DOrografViewPort view(&series, true);
    std::atomic<double> dNow{1000};
    view.SetClock([&] { return dNow.load(); });

    std::atomic<bool> bDone{false};
    std::thread builder([&] {
        std::mt19937 rng(3);
        for (int s = 0; s < 400; ++s) {
            C3DScene scene(nullptr);
            CProjectedPoint ptLookAt(1690000, 5650000);
            C3DVector direction(0, 400, -500, 1);
            scene.SetViewParams(ptLookAt, 0, 3000, 1.0, &direction, 1.5);
            for (int k = 0; k < 6; ++k) {
                CProjectedPoint pt(1680000 + static_cast<int>(rng() % 24000), 5640000 + static_cast<int>(rng() % 20000));
                view.CheckPoint(pt, &scene, 256, 256);
            }
            for (int i = 0; i < scene.Count(); ++i)
                EXPECT_GE(scene.Item(i)->RefCount(), 1);
        }
        bDone = true;
    });
    while (!bDone) {
        dNow = dNow + 30;
        view.ManageSegmentData();
        std::this_thread::yield();
    }
    builder.join();
    dNow = dNow + 30;
    view.ManageSegmentData();
    EXPECT_EQ(view.SegmentDataCount(), 0);
    // A map tile stamped after its tile data was last touched (the clock
    // moved in between) may outlive it by a clean-up; the map tiles' own
    // clean-up takes it.
    view.ManageMapSegments();
    EXPECT_EQ(view.CacheCount(), 0);
}

TEST(C3DSceneThreadsTest, TilesReadTheSummaryUnderTheLockTheSummaryWritesTake)
{
    featureview::CFeatureView features;
    COrografOptions options;
    C3DOrografViewPort view(features.Map(), true);
    view.SetCGViewPort(platform::CRect2D(0, 0, 600, 400));
    view.SetOptions(&options);
    view.SetUserFeatures(&features.Table());
    view.SetObjectManager(&features.Manager());
    std::atomic<double> dNow{1000};
    view.SetClock([&] { return dNow.load(); });
    CProjectedPoint ptLookAt(featureview::kWest, featureview::kSouth);
    auto newScene = [&] {
        auto pScene = std::make_unique<C3DScene>(&features.Manager());
        C3DVector direction(0, 400, -500, 1);
        pScene->SetViewParams(ptLookAt, 0, 3000, 1.0, &direction, 1.5);
        return pScene;
    };

    // The builder hands its scenes to the main thread, as the scene queue does.
    std::mutex mutex;
    std::deque<std::unique_ptr<C3DScene>> queue;
    std::atomic<bool> bWriting{true};
    std::thread builder([&] {
        std::mt19937 rng(7);
        for (int s = 0; s < 20 || bWriting; ++s) {
            std::unique_ptr<C3DScene> pScene = newScene();
            for (int k = 0; k < 3; ++k) {
                CProjectedPoint pt(featureview::kWest - 6000 + static_cast<int>(rng() % 12000),
                                   featureview::kSouth - 6000 + static_cast<int>(rng() % 12000));
                view.CheckPoint(pt, pScene.get(), 256, 256);
            }
            // At most a few scenes ahead of the display, as the queue keeps it.
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (queue.size() < 3 || !bWriting) {
                        queue.push_back(std::move(pScene));
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    // The main thread stores features one by one with their summary rows,
    // reloads and gathers the features of the scenes it takes, and cleans up.
    constexpr int kFeatures = 40;
    for (int i = 0; i < kFeatures; ++i) {
        features.Point(eFeatureHut, (i % 8) * 100 - 400, (i / 8) * 100 - 200);
        std::deque<std::unique_ptr<C3DScene>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(queue);
        }
        for (auto& pScene : taken) {
            pScene->ReloadUserFeatures();
            std::unique_ptr<CUserFeatureCollection> pIds(pScene->SceneUserFeatures());
            EXPECT_LE(pIds->Count(), i + 1);
        }
        dNow = dNow + 7;
        view.ManageSegmentData();
    }
    bWriting = false;
    builder.join();
    queue.clear();

    // Once the idle tiles are gone, a new scene over the features has them all.
    dNow = dNow + 30;
    view.ManageSegmentData();
    std::unique_ptr<C3DScene> pScene = newScene();
    view.CheckPoint(ptLookAt, pScene.get(), 256, 256);
    std::unique_ptr<CUserFeatureCollection> pIds(pScene->SceneUserFeatures());
    EXPECT_EQ(pIds->Count(), kFeatures);
}
