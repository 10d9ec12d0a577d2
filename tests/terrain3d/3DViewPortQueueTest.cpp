// The scene queue between the threads that build scenes and the main thread
// that shows them: producers wait while more than ten scenes wait until the
// display has taken them all, the main thread never waits, destroying the
// view releases a waiting producer, and the last scene handed out is a copy
// that outlives the frame. Runs under ThreadSanitizer too (scripts/tsan).
#include "terrain3d/3DOrografViewPort.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

class C3DViewPortQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The series without its tiles (they read as blank): the queue
        // needs cameras, not pictures.
        m_pSeries = displaytest::DemoSeries("Demo Topo50", m_folder.Path());
        m_pView = std::make_unique<C3DOrografViewPort>(m_pSeries.get(), false);
        m_pView->SetClock([this] { return m_dNow.load(); });
        m_pView->SetCGViewPort(platform::CRect2D(0, 0, 600, 400));
    }

    // A scene without tiles over the demo map, on the view's clock; the
    // clearance tells scenes apart.
    C3DScene* Scene(short p_nClearance = 3000)
    {
        auto* pScene = new C3DScene(nullptr);
        pScene->SetClock([this] { return m_dNow.load(); });
        CProjectedPoint ptLookAt(1690000, 5650000);
        C3DVector direction(0, 400, -500, 1);
        pScene->SetViewParams(ptLookAt, 100, p_nClearance, 1.0, &direction, 1.5);
        return pScene;
    }

    // One frame a tenth of a second after the last: the current scene has
    // expired (display time 0), so the next waiting one is taken.
    bool Frame()
    {
        m_dNow = m_dNow + 0.1;
        return m_pView->Render3D();
    }

    testsupport::CTempFolder m_folder;
    std::atomic<double> m_dNow{1000};
    std::unique_ptr<CSourceMap> m_pSeries;
    std::unique_ptr<C3DOrografViewPort> m_pView;
};

}  // namespace

TEST_F(C3DViewPortQueueTest, AProducerWaitsWhileMoreThanTenWaitUntilTheDisplayHasTakenThemAll)
{
    std::atomic<int> nQueued{0};
    std::thread producer([&] {
        for (int i = 0; i < 12; ++i) {
            EXPECT_TRUE(m_pView->QueueScene(Scene(static_cast<short>(1000 + i))));
            ++nQueued;
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return nQueued == 11; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(nQueued, 11) << "the twelfth scene went in beside eleven waiting";
    EXPECT_EQ(m_pView->WaitingSceneCount(), 11);

    // Taking ten of them is not enough: the producer waits for an empty queue.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Frame());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(nQueued, 11);
    EXPECT_EQ(m_pView->CurrentScene()->Clearance(), 1009);
    EXPECT_TRUE(Frame());
    producer.join();
    EXPECT_EQ(m_pView->WaitingSceneCount(), 1);
    EXPECT_EQ(m_pView->ClearanceLast(), 1011);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(m_pView->CurrentScene()->Clearance(), 1011);
}

TEST_F(C3DViewPortQueueTest, TheMainThreadNeverWaitsForItself)
{
    // Twelve waiting scenes, then a jump to a point on the main thread (a
    // search during a drag): it goes in at once.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(m_pView->QueueScene(Scene()));
    m_pView->SetCenter(CProjectedPoint(1692000, 5652000), 2500, true);
    ASSERT_EQ(m_pView->WaitingSceneCount(), 13);
    EXPECT_EQ(m_pView->ClearanceLast(), 2500);

    // The jump marks the camera as moving, and as resting at the next look.
    m_dNow = m_dNow + 0.01;
    EXPECT_TRUE(m_pView->SceneChangingHasPaused());
    EXPECT_FALSE(m_pView->SceneChangingHasPaused());
}

TEST_F(C3DViewPortQueueTest, DestroyingTheViewReleasesAWaitingProducer)
{
    // A current scene and a waiting one that hold tile data: they go before
    // the tile data they release.
    C3DVector direction(0.3, 0.5, -0.8, 1);
    ASSERT_TRUE(m_pView->QueueScene(m_pView->CreateScene(CProjectedPoint(1690000, 5650000), nullptr, 100, 3000,
                                                         &direction)));
    ASSERT_TRUE(Frame());
    ASSERT_GT(m_pView->CurrentScene()->Count(), 0);
    ASSERT_TRUE(m_pView->QueueScene(m_pView->CreateScene(CProjectedPoint(1692000, 5652000), nullptr, 100, 2000,
                                                         &direction)));
    ASSERT_GT(m_pView->SegmentDataCount(), 0);

    std::atomic<int> nRefused{0};
    std::atomic<bool> bProducing{true};
    // The producer holds the view itself, not the fixture's owner of it.
    C3DOrografViewPort* pView = m_pView.get();
    std::thread producer([&, pView] {
        while (pView->QueueScene(Scene()))
            ;
        ++nRefused;
        bProducing = false;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_pView->WaitingSceneCount() == 11; }));
    std::this_thread::sleep_for(20ms);
    m_pView.reset();
    producer.join();
    EXPECT_EQ(nRefused, 1);
    EXPECT_FALSE(bProducing);
}

TEST_F(C3DViewPortQueueTest, TheLastSceneIsACopyTakenUnderTheLock)
{
    EXPECT_EQ(m_pView->LastScene(), nullptr);
    EXPECT_EQ(m_pView->Step(), C3DOrografViewPort::kFirstStep);
    EXPECT_FALSE(m_pView->Render3D());

    ASSERT_TRUE(m_pView->QueueScene(Scene(2000)));
    ASSERT_TRUE(Frame());
    std::unique_ptr<C3DScene> pCopy = m_pView->LastScene();
    ASSERT_NE(pCopy, nullptr);
    ASSERT_NE(pCopy.get(), m_pView->CurrentScene());
    EXPECT_EQ(pCopy->Count(), 0);

    C3DScene* pNext = Scene(2600);
    const double dScale = m_pView->ApproxScale(0.5, pNext);
    const C3DVector vDirection = pNext->DirectionToEye();
    ASSERT_TRUE(m_pView->QueueScene(pNext));
    // The scene the copy was taken from is deleted at the next frame; the
    // copy keeps its camera, matrices included.
    ASSERT_TRUE(Frame());
    EXPECT_EQ(m_pView->CurrentScene()->Clearance(), 2600);
    EXPECT_EQ(pCopy->Clearance(), 2000);
    EXPECT_GT(m_pView->ApproxScale(0.5, pCopy.get()), 0);

    EXPECT_EQ(m_pView->ClearanceLast(), 2600);
    EXPECT_EQ(m_pView->BaseAltitudeLast(), 100);
    EXPECT_EQ(m_pView->LookAtLast().East(), 1690000);
    EXPECT_EQ(m_pView->DirectionToEyeLast().Z(), vDirection.Z());
    EXPECT_EQ(m_pView->Step(), std::max(10, static_cast<int>(2.5 * dScale)));
    EXPECT_EQ(m_pView->LastScene()->Clearance(), 2600);
}
