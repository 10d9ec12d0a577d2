// The 3D window in the program's main window on an X server with the
// software renderer, driven through the main view as the window system
// drives it: whether 3D can run, the saved clearance it starts with, the
// three drags, Escape during a flight, the print preview refreshed once the
// camera rests, and resizes.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GLTexturedMesh.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"
#include "terrain3d/3DViewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A print seam with an open preview that counts its 3D refreshes.
class CCountingPreview : public IPrintPreviewCompanion {
public:
    bool PreviewOpen() const override { return true; }
    void RebuildPreview() override {}
    bool NavigatorOpen() const override { return false; }
    void RebuildNavigator() override {}
    void SetNavigatorScale(int) override {}
    void Refresh3DPreview() override { ++nRefreshes; }
    int nRefreshes = 0;
};

class C3DViewWindowXvfb : public ::testing::Test {
protected:
    void Open(const std::vector<std::string>& p_astrSeries = {"Topo50"})
    {
        home.InstallSeries(p_astrSeries);
        CStateManager::StateManager()->GetState("Options")->Clear();
        RegisterAppLayouts();
        m_pPrevious = platform::SetWindowSystem(&system);
        pWindow = std::make_unique<MainWindow>(system, std::vector<std::string>{}, UserFeatureClass());
        p3D = Install3DView(pWindow->View());
        pWindow->setGeometry(50, 50, 700, 520);
        pWindow->show();
        pWindow->Start();
        pHost = pWindow->findChild<platform::CQtViewHost*>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
    }
    void TearDown() override
    {
        p3D.reset();
        pWindow.reset();
        if (m_pPrevious)
            platform::SetWindowSystem(m_pPrevious);
    }

    OrografView& View() { return pWindow->View(); }
    C3DOrografViewPort& Port() { return *p3D->ViewPort(); }
    // Frames until the producers are idle and every scene has been shown.
    void Settle(int p_nMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < p_nMs) {
            QTest::qWait(30);
            if (p3D->ViewPort() && Port().Idle() && Port().WaitingSceneCount() == 0)
                break;
        }
        QTest::qWait(100);
    }
    void Send(QEvent::Type p_eType, QPoint p_pt, Qt::MouseButton p_eButton, Qt::MouseButtons p_buttons,
              Qt::KeyboardModifiers p_mods)
    {
        QMouseEvent event(p_eType, QPointF(p_pt), QPointF(pHost->mapToGlobal(p_pt)), p_eButton, p_buttons, p_mods);
        QApplication::sendEvent(pHost, &event);
    }
    // A drag across the map in ten steps with the modifiers held.
    void Drag(QPoint p_ptFrom, QPoint p_ptTo, Qt::KeyboardModifiers p_mods)
    {
        Send(QEvent::MouseButtonPress, p_ptFrom, Qt::LeftButton, Qt::LeftButton, p_mods);
        for (int i = 1; i <= 10; ++i) {
            // A hand's pace: the camera moves between the steps.
            QTest::qWait(80);
            Send(QEvent::MouseMove, p_ptFrom + (p_ptTo - p_ptFrom) * i / 10, Qt::NoButton, Qt::LeftButton, p_mods);
        }
        Send(QEvent::MouseButtonRelease, p_ptTo, Qt::LeftButton, Qt::NoButton, p_mods);
    }
    // A track of four points zig-zagging north from the point; the caller releases it.
    CUserFeature* Zigzag(CProjectedPoint p_pt)
    {
        auto* pTrack = new CUserFeature();
        pTrack->AddRef();
        pTrack->SetType(eFeatureTrack);
        for (int i = 0; i < 4; ++i) {
            CWorldPoint pt;
            pt.SetFromProjectedCoordinates(p_pt.East() + 3000 * (i % 2), p_pt.North() + 3000 * i, 0, 0,
                                           View().ViewPort()->SourceMap()->Projection());
            pTrack->AddPathPoint(pt);
            if (i == 0)
                pTrack->SetRoot(pt);
        }
        return pTrack;
    }
    void WriteClearance(const char* p_sz)
    {
        CByteStream* pStream = CStateManager::StateManager()->GetState(C3DViewWindow::kszStateName);
        pStream->Clear();
        if (!p_sz)
            return;
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsDouble("EyeY", 400);
        block.WriteAsDouble("EyeZ", -500);
        block.WriteAsString("Clearance", p_sz);
    }

    apptest::CAppHome home;
    platform::CQtWindowSystem system;
    std::unique_ptr<MainWindow> pWindow;
    std::unique_ptr<C3DViewWindow> p3D;
    platform::CQtViewHost* pHost = nullptr;

private:
    platform::IWindowSystem* m_pPrevious = nullptr;
};

}  // namespace

TEST_F(C3DViewWindowXvfb, NoOpenGLOrNo3DSeriesMeansNo3D)
{
    // On the offscreen platform no context can be made: the same answer.
    Open({"Topo50", "Topo250"});
    // The display is asked when 3D first starts: until then 3D is offered,
    // nothing of OpenGL is made and the window is composed without it.
    EXPECT_TRUE(p3D->CanDo3D());
    EXPECT_EQ(p3D->GLView(), nullptr);
    ASSERT_NE(pWindow->windowHandle(), nullptr);
    EXPECT_EQ(pWindow->windowHandle()->surfaceType(), QSurface::RasterSurface);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        EXPECT_FALSE(p3D->Start3D());
        EXPECT_EQ(p3D->Start3DFailure(), C3DViewWindow::kszNoOpenGL);
        EXPECT_FALSE(p3D->CanDo3D());
        return;
    }
    p3D->SetFormatProbe([](const platform::SGLFormat&, std::string*) { return false; });
    EXPECT_FALSE(p3D->CanDo3D());
    EXPECT_FALSE(p3D->Start3D());
    EXPECT_EQ(p3D->Start3DFailure(), C3DViewWindow::kszNoOpenGL);
    EXPECT_FALSE(p3D->Running());
    p3D->SetFormatProbe(&platform::CGLView::Probe);
    for (int i = 0; i < 8 && View().ViewPort()->SourceMap()->SeriesName() != std::string("Demo Topo250"); ++i)
        View().OnMap(i);
    ASSERT_EQ(View().ViewPort()->SourceMap()->SeriesName(), std::string("Demo Topo250"));
    EXPECT_FALSE(p3D->CanDo3D());
    EXPECT_FALSE(p3D->Start3D());
    EXPECT_EQ(p3D->Start3DFailure(), C3DViewWindow::kszNo3DSeries);
    // No start succeeded: still no OpenGL in the window.
    EXPECT_EQ(p3D->GLView(), nullptr);
    EXPECT_EQ(pWindow->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

TEST_F(C3DViewWindowXvfb, StartsWithTheSavedClearanceOr3000AndPowerOfTwoTexturesWithoutRectangles)
{
    Open();
    struct SCase {
        const char* szClearance;
        short nExpected;
    } const cases[] = {{"5000", 5000}, {nullptr, 3000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nExpected);
        WriteClearance(c.szClearance);
        View().OnView3D();
        ASSERT_TRUE(p3D->Running());
        Settle();
        EXPECT_EQ(Port().CurrentScene()->Clearance(), c.nExpected);
        EXPECT_FALSE(Port().Pow2RequiredFlag()) << "llvmpipe has rectangle textures";
        View().OnView3D();
        EXPECT_FALSE(p3D->Running());
    }
    p3D->SetFormatProbe([](const platform::SGLFormat& p_format, std::string* p_pstr) {
        const bool b = platform::CGLView::Probe(p_format, p_pstr);
        if (p_pstr)
            *p_pstr = "GL_ARB_multitexture GL_EXT_texture_rectangle_not";
        return b;
    });
    ASSERT_TRUE(p3D->Start3D());
    EXPECT_TRUE(Port().Pow2RequiredFlag());
    p3D->Stop3D();
}

TEST_F(C3DViewWindowXvfb, PlainCommandAndShiftDragsPanTurnAndClimb)
{
    Open();
    View().OnView3D();
    ASSERT_TRUE(p3D->Running());
    Settle();
    const QPoint c(pHost->width() / 2, pHost->height() / 2);
    struct SCase {
        const char* szName;
        Qt::KeyboardModifiers mods;
        QPoint ptTo;
    } const cases[] = {
        {"plain: pan", Qt::NoModifier, c + QPoint(120, 60)},
        {"command: turn", Qt::ControlModifier, c + QPoint(150, -120)},
        {"shift: climb", Qt::ShiftModifier, c + QPoint(0, 150)},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.szName);
        const std::unique_ptr<C3DScene> pBefore(Port().CurrentScene()->CameraCopy());
        const C3DScene& before = *pBefore;
        const CProjectedPoint pt2D = View().ViewPort()->Center();
        Drag(k.mods == Qt::ControlModifier ? c + QPoint(150, 0) : c, k.ptTo, k.mods);
        Settle();
        const C3DScene& after = *Port().CurrentScene();
        if (k.mods == Qt::NoModifier) {
            EXPECT_GT(after.ProjectedLookAt().Distance(before.ProjectedLookAt()), 100);
            EXPECT_GT(View().ViewPort()->Center().Distance(pt2D), 100) << "the 2D centre did not follow";
        } else if (k.mods == Qt::ControlModifier) {
            EXPECT_GT(std::fabs(after.YawAngle() - before.YawAngle()), 0.1);
            EXPECT_EQ(after.ProjectedLookAt().East(), before.ProjectedLookAt().East());
        } else {
            EXPECT_GT(after.Clearance(), before.Clearance());
        }
    }
}

TEST_F(C3DViewWindowXvfb, EscapeStopsAFlightAtOnceAndARestingCameraRefreshesThePreviewOnce)
{
    Open();
    CCountingPreview preview;
    SViewCompanions companions = View().Companions();
    companions.pPrint = &preview;
    View().SetCompanions(companions);
    View().OnView3D();
    ASSERT_TRUE(p3D->Running());
    Settle();

    const CProjectedPoint ptStart = Port().LookAtLast();
    CUserFeature* pTrack = Zigzag(ptStart);
    p3D->FlyFeature(pTrack, 0, 3);
    // Under way: a scene along the flight is shown. Not "scenes changing":
    // the frame timer clears that at once whenever the flight is slow to
    // take its first scene, before a poll may see it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const C3DScene* pShown = Port().CurrentScene();
            return !p3D->Flying() || (pShown && pShown->ProjectedLookAt().Distance(ptStart) > 300);
        },
        30000));
    ASSERT_TRUE(p3D->Flying()) << "the flight ended before its first 300 m were seen";
    QElapsedTimer timer;
    timer.start();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(pHost, &escape);
    EXPECT_FALSE(p3D->Flying());
    // The flight stops after the scene it is building (slow under the
    // sanitizers on a busy machine), some 13 s of flight before its end.
    EXPECT_LT(timer.elapsed(), 5000);
    const CProjectedPoint ptEnd(ptStart.East() + 3000, ptStart.North() + 9000);
    EXPECT_GT(Port().LookAtLast().Distance(ptEnd), 3000) << "the flight was flown to its end";
    pTrack->Release();

    // A gesture: once its scenes stop, the preview is drawn again, once.
    // The flight's own refresh first, once its scenes have paused.
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Port().ScenesChanging(); }, 30000));
    preview.nRefreshes = 0;
    p3D->Move(40, 0);
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.nRefreshes > 0; }, 30000));
    EXPECT_EQ(preview.nRefreshes, 1);
    // Nor again at the ticks that follow while the camera rests.
    QTest::qWait(1000);
    EXPECT_EQ(preview.nRefreshes, 1);
    companions.pPrint = nullptr;
    View().SetCompanions(companions);
}

// At rest the view draws nothing and its frame timer stops; a gesture, a
// changed feature or a mark over the picture starts it and draws again, and
// then it rests again.
TEST_F(C3DViewWindowXvfb, NothingIsDrawnWhileNothingChanges)
{
    Open();
    View().OnView3D();
    ASSERT_TRUE(p3D->Running());
    const auto framesOver = [&](int p_nMs) {
        const int n = p3D->FramesDrawn();
        QTest::qWait(p_nMs);
        return p3D->FramesDrawn() - n;
    };
    // Once the scenes have shown and their names are drawn onto the tiles
    // (a while under the sanitizers on a busy machine): no frame for 0.7 s.
    const auto settleFrames = [&] {
        Settle();
        for (int i = 0; i < 30 && framesOver(700) > 0; ++i) {
        }
    };
    settleFrames();
    EXPECT_EQ(framesOver(3000), 0) << "frames drawn at rest";
    // Nor does the frame timer wake the processor then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p3D->FrameTimerActive(); }, 5000)) << "the frame timer runs at rest";

    struct SCase {
        const char* szChange;
        std::function<void()> change;
    } const cases[] = {
        {"a gesture", [&] { p3D->Move(40, 0); }},
        {"a feature changed", [&] { p3D->InvalidateFeatureRect(Port().CurrentScene()->DominantSceneRectangle()); }},
        {"the spot marked", [&] { View().DrawSpotCircle(Port().Center()); }},
        {"the spot cleared", [&] { View().ClearSpotCircle(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.szChange);
        const int nBefore = p3D->FramesDrawn();
        c.change();
        EXPECT_TRUE(p3D->FrameTimerActive()) << "the change did not wake the frame timer";
        EXPECT_TRUE(QTest::qWaitFor([&] { return p3D->FramesDrawn() > nBefore; }, 10000));
        settleFrames();
        EXPECT_EQ(framesOver(1500), 0) << "frames drawn at rest again";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p3D->FrameTimerActive(); }, 5000)) << "the frame timer runs on";
    }
}

TEST_F(C3DViewWindowXvfb, AResizeBuildsTheSceneAgainForTheNewSizeLeakingNoTextures)
{
    const int nTexturesBefore = platform::GLTexturesAlive();
    Open();
    View().OnView3D();
    ASSERT_TRUE(p3D->Running());
    Settle();
    EXPECT_GT(platform::GLTexturesAlive(), nTexturesBefore) << "the tiles keep no textures";
    const int nFrames = p3D->FramesDrawn();
    for (int w : {600, 800, 650}) {
        pWindow->resize(w, 500);
        Settle();
        EXPECT_EQ(Port().CGViewPort().Width(), pHost->width());
        EXPECT_EQ(Port().CGViewPort().Height(), pHost->height());
        EXPECT_EQ(p3D->GLView()->size(), pHost->size());
        EXPECT_NEAR(Port().CurrentScene()->Aspect(), static_cast<double>(pHost->width()) / pHost->height(), 1e-9);
        // The old size's textures went before the tiles made new ones: at
        // most one a tile kept.
        EXPECT_LE(platform::GLTexturesAlive() - nTexturesBefore, Port().SegmentDataCount());
    }
    EXPECT_GT(p3D->FramesDrawn(), nFrames);
    View().OnView3D();
    EXPECT_FALSE(p3D->Running());
    // Every tile's texture went with the viewport, deleted in its context.
    EXPECT_EQ(platform::GLTexturesAlive(), nTexturesBefore);
}

TEST_F(C3DViewWindowXvfb, Fly3DFrom2DStarts3DAndFliesTheFeatureUnderThePointer)
{
    Open();
    ASSERT_FALSE(p3D->Running());
    CUserFeature* pTrack = Zigzag(View().ViewPort()->Center());
    View().SetClosestFeature(pTrack);
    View().OnFly3D();
    EXPECT_TRUE(p3D->Running());
    EXPECT_TRUE(p3D->Flying());
    // The camera reaches the first point at the flight's clearance.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Port().LookAtLast().Distance(View().ViewPort()->Center()) < 20000; }, 30000));
    EXPECT_LT(Port().LookAtLast().Distance(View().ViewPort()->Center()), 20000);
    View().SetClosestFeature(nullptr);
    pTrack->Release();
    p3D->Cancel();
    EXPECT_FALSE(p3D->Flying());
    p3D->Stop3D();
    EXPECT_FALSE(p3D->Running());
}
