// Camera gestures and flights over synthetic ground (flat, or a ramp rising
// to the east), the scenes taken off the queue as the display would: how
// many scenes each run makes and where it leaves the camera, the legs of a
// flight, the fly settings held to their ranges, and the threads: a stop
// returns once the producer has stopped, never two producers at once.
// Runs under ThreadSanitizer too (scripts/tsan).
#include "terrain3d/3DOrografViewPort.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <locale>
#include <sstream>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kEast0 = 1690000, kNorth0 = 5650000;
constexpr double kWidth = 600, kHeight = 400;

// Ground rising p_dSlope metres a metre to the east from p_dBase at kEast0,
// the same however asked.
class CRampView : public C3DOrografViewPort {
public:
    CRampView(CSourceMap* p_pSeries, double p_dSlope, double p_dBase)
        : C3DOrografViewPort(p_pSeries, false), m_dSlope(p_dSlope), m_dBase(p_dBase)
    {
        SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    }
    // The threads call the heights below: they stop before those go.
    ~CRampView() override { StopThreads(); }
    short Altitude(CProjectedPoint& p_pt) override { return Ground(p_pt); }
    short ApproxAltitude(CProjectedPoint& p_pt) override { return Ground(p_pt); }
    short AvgAltitude(CProjectedPoint& p_pt, int) override { return Ground(p_pt); }

private:
    short Ground(CProjectedPoint& p_pt) const
    {
        return static_cast<short>(std::lround(m_dBase + m_dSlope * (p_pt.East() - kEast0)));
    }
    double m_dSlope;
    double m_dBase;
};

using Scenes = std::vector<std::unique_ptr<C3DScene>>;

class C3DCameraActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The series without its tiles: the runs need cameras, not pictures.
        m_pSeries = displaytest::DemoSeries("Demo Topo50", m_folder.Path());
        m_options.SetFlyPitchAngle(38);
        m_options.SetFlyClearance(3000);
        m_options.SetFlySpeed(1000);
        m_options.SetRestoreStateAfterFly(false);
    }
    void TearDown() override
    {
        m_pView.reset();
        for (CUserFeature* p : m_apFeatures)
            p->Release();
    }

    // A view whose first scene, over (kEast0, kNorth0), is on screen.
    CRampView& View(double p_dSlope = 0, double p_dBase = 0, short p_nClearance = 3000)
    {
        m_pView = std::make_unique<CRampView>(m_pSeries.get(), p_dSlope, p_dBase);
        m_pView->SetClock([this] { return m_dNow.load(); });
        m_pView->SetOptions(&m_options);
        C3DVector direction(0, 400, -500, 1);
        m_pView->SetInitialScene(CProjectedPoint(kEast0, kNorth0), p_nClearance, &direction, nullptr);
        EXPECT_TRUE(m_pView->Render3D());
        return *m_pView;
    }

    // Every scene the producers queue until they are idle, taken off the
    // queue as the display takes them.
    Scenes Drain()
    {
        Scenes apScenes;
        const auto tEnd = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            while (std::unique_ptr<C3DScene> p = m_pView->TakeQueuedScene())
                apScenes.push_back(std::move(p));
            if (m_pView->Idle() && m_pView->WaitingSceneCount() == 0)
                break;
            if (std::chrono::steady_clock::now() > tEnd) {
                ADD_FAILURE() << "the producers never became idle";
                break;
            }
            m_pView->ReapFlight();
            std::this_thread::sleep_for(1ms);
        }
        m_pView->ReapFlight();
        return apScenes;
    }

    CWorldPoint At(int p_nEast, int p_nNorth)
    {
        CWorldPoint pt;
        pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, m_pSeries->Projection());
        return pt;
    }
    // A track through the points (metres from kEast0, kNorth0).
    CUserFeature* Track(const std::vector<std::pair<int, int>>& p_apt)
    {
        auto* p = new CUserFeature();
        p->AddRef();
        p->SetType(eFeatureTrack);
        for (const auto& pt : p_apt)
            p->AddPathPoint(At(kEast0 + pt.first, kNorth0 + pt.second));
        if (!p_apt.empty())
            p->SetRoot(At(kEast0 + p_apt.front().first, kNorth0 + p_apt.front().second));
        m_apFeatures.push_back(p);
        return p;
    }

    static bool Finite(const C3DScene& p_scene)
    {
        const C3DVector v = p_scene.DirectionToEye();
        return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()) &&
               std::isfinite(p_scene.PitchAngle()) && std::isfinite(p_scene.YawAngle()) && p_scene.Clearance() > 0;
    }

    testsupport::CTempFolder m_folder;
    std::atomic<double> m_dNow{1000};
    std::unique_ptr<CSourceMap> m_pSeries;
    COrografOptions m_options;
    std::unique_ptr<CRampView> m_pView;
    std::vector<CUserFeature*> m_apFeatures;
};

}  // namespace

TEST_F(C3DCameraActionsTest, GestureRunsGlideInStepsOfTheGroundScale)
{
    struct SCase {
        const char* szName;
        double dSlope;
        std::function<void(CRampView&)> post;
        int nScenes;
    };
    const double cx = kWidth / 2, cy = kHeight / 2;
    const std::vector<SCase> cases = {
        {"no move", 0, [](CRampView& v) { v.Move(0, 0); }, 0},
        {"one point over flat ground", 0, [](CRampView& v) { v.Move(1, 0); }, 1},
        // A 1000 m climb at a 10 m step would take 101 scenes: capped.
        {"a pan up a steep ramp", -4, [](CRampView& v) { v.Move(150, 0); }, 40},
        // 51 steps of 1/51 radian, cut short at 20.
        {"a turn of one radian", 0,
         [=](CRampView& v) {
             platform::CPoint2D from{cx + 100, cy}, to{cx + 100 * std::cos(1.0), cy + 100 * std::sin(1.0)};
             v.Rotate(from, to);
         },
         20},
        {"no pitch change", 0, [](CRampView& v) { v.ChangePitch(5, 5); }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CRampView& view = View(c.dSlope, 500);
        const C3DVector v0 = view.DirectionToEyeLast();
        const double dYaw0 = view.YawLast();
        const int a0 = view.BaseAltitudeLast();
        c.post(view);
        Scenes apScenes = Drain();
        EXPECT_EQ(static_cast<int>(apScenes.size()), c.nScenes);
        for (const auto& p : apScenes)
            EXPECT_TRUE(Finite(*p));
        if (c.nScenes == 20) {
            EXPECT_NEAR(apScenes.back()->YawAngle() - dYaw0, 20.0 / 51.0, 1e-4);
            EXPECT_EQ(apScenes.back()->DirectionToEye().Y(), apScenes.front()->DirectionToEye().Y());
        }
        if (c.nScenes == 40) {
            EXPECT_GE(std::abs(apScenes.back()->BaseAltitude() - a0), 1000);
            // The direction stays; only the look-at point and its base move.
            EXPECT_NEAR(apScenes.back()->DirectionToEye().Z() / apScenes.back()->DirectionToEye().Y(),
                        v0.Z() / v0.Y(), 1e-9);
        }
    }
}

TEST_F(C3DCameraActionsTest, APanMovesTheLookAtPointByTheGroundScaleAgainstTheDrag)
{
    CRampView& view = View();
    const double dScale = view.ApproxScale();
    const CProjectedPoint L0 = view.LookAtLast();
    view.Move(10, 0);
    Scenes apScenes = Drain();
    ASSERT_FALSE(apScenes.empty());
    // The camera looks north: a drag to the right moves the ground to the
    // right, the look-at point to the west.
    const CProjectedPoint L1 = apScenes.back()->ProjectedLookAt();
    EXPECT_NEAR(L1.East() - L0.East(), -10 * dScale, 1.0);
    EXPECT_NEAR(L1.North(), L0.North(), 1.0);
    // Steps of at most the view's step.
    EXPECT_EQ(static_cast<int>(apScenes.size()), static_cast<int>(10 * dScale / view.Step()) + 1);
}

TEST_F(C3DCameraActionsTest, PitchAndClearanceStayWithinTheirLimits)
{
    CRampView& view = View();
    const double dPitch = view.CurrentScene()->PitchAngle();
    struct SCase {
        int nEyeDistance;
        int nClearance;
    } const cases[] = {{100000, static_cast<int>(15000 * dPitch)}, {-100000, static_cast<int>(2000 * dPitch)}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nEyeDistance);
        view.MoveEyeDistance(c.nEyeDistance);
        Scenes apScenes = Drain();
        ASSERT_FALSE(apScenes.empty());
        EXPECT_LE(apScenes.size(), 20u);
        EXPECT_EQ(apScenes.back()->Clearance(), c.nClearance);
    }

    // Steeply up to the limit, then further: nothing more.
    view.ChangePitch(-10000, 0);
    Scenes apUp = Drain();
    ASSERT_FALSE(apUp.empty());
    EXPECT_NEAR(apUp.back()->PitchAngle(), C3DOrografViewPort::kMostPitch, 1e-6);
    view.ChangePitch(-10000, 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(C3DCameraActionsTest, RotateWrapsAtTheSinglePrecisionHalfTurn)
{
    CRampView& view = View();
    const double cx = kWidth / 2, cy = kHeight / 2;
    // From just above the left to just below it: a small turn, not almost a whole one.
    platform::CPoint2D from{cx - 100, cy + 1}, to{cx - 100, cy - 1};
    const double dTurn = view.RotateAngle(from, to);
    EXPECT_NEAR(dTurn, std::atan2(-1.0, -100.0) - std::atan2(1.0, -100.0) + 6.283180236816406, 1e-12);
    EXPECT_LT(std::fabs(dTurn), 0.1);
}

// ------------------------------------------------------------------ flights

TEST_F(C3DCameraActionsTest, AFlightSplitsThePathIntoLegsWhereItBends)
{
    struct SCase {
        const char* szName;
        std::vector<std::pair<int, int>> apt;
        std::vector<int> anLegEnds;  // the path points the camera reaches in turn
    };
    const std::vector<SCase> cases = {
        {"straight", {{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}, {3}},
        // A 250 m zig-zag within the first 300 m never ends a leg early.
        {"bends within 300 m", {{0, 0}, {100, 250}, {200, 0}, {3000, 0}}, {3}},
        {"a corner", {{0, 0}, {2000, 0}, {2000, 2000}, {2000, 4000}}, {2, 3}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CRampView& view = View();
        CUserFeature* pTrack = Track(c.apt);
        view.FlyFeature(pTrack, 0, static_cast<int>(c.apt.size()) - 1);
        EXPECT_TRUE(view.Flying());
        Scenes apScenes = Drain();
        EXPECT_FALSE(view.Flying());
        // Each leg ends with the camera centred on its end: the scene with
        // the position point at that end.
        std::vector<int> anReached;
        for (const auto& p : apScenes) {
            ASSERT_TRUE(Finite(*p));
            for (size_t i = 1; i < c.apt.size(); ++i) {
                const CProjectedPoint ptEnd(kEast0 + c.apt[i].first, kNorth0 + c.apt[i].second);
                if (p->HasCenter() && p->Center().Distance(ptEnd) < 1 && p->PositionPoint().Distance(ptEnd) < 1 &&
                    (anReached.empty() || anReached.back() != static_cast<int>(i)))
                    anReached.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(anReached, c.anLegEnds);
        // The gestures run again afterwards.
        EXPECT_TRUE(view.ActionThreadRunning());
    }
}

TEST_F(C3DCameraActionsTest, TravelTakesDistanceOverSpeed)
{
    CRampView& view = View();
    m_options.SetFlySpeed(500);
    CUserFeature* pTrack = Track({{0, 0}, {0, 3000}});
    view.FlyFeature(pTrack, 0, 1);
    Scenes apScenes = Drain();
    ASSERT_GT(apScenes.size(), 10u);
    // Every travel step shows for its share: in all, 3000 m at 500 m/s.
    double dTotal = 0;
    for (const auto& p : apScenes)
        dTotal += p->DisplayTime();
    EXPECT_NEAR(dTotal, 3000.0 / 500.0, 0.25);
}

TEST_F(C3DCameraActionsTest, BadFlySettingsAndDegeneratePathsGiveFiniteCamerasOrNoFlight)
{
    struct SCase {
        const char* szName;
        std::vector<std::pair<int, int>> apt;
        int nPitch, nClearance, nSpeed;
        bool bFlies;
    } const cases[] = {
        {"pitch 180", {{0, 0}, {0, 2000}}, 180, 0, 0, true},
        {"pitch -90", {{0, 0}, {0, 2000}}, -90, 0, 0, true},
        {"clearance 100000", {{0, 0}, {0, 2000}}, 0, 100000, 0, true},
        {"speed -5", {{0, 0}, {0, 2000}}, 0, 0, -5, true},
        {"coinciding leg ends", {{0, 0}, {0, 0}, {0, 0}}, 0, 0, 0, true},
        {"one point", {{0, 0}}, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        CRampView& view = View();
        CUserFeature* pTrack = Track(c.apt);
        pTrack->SetFlyPitchAngle(c.nPitch);
        pTrack->SetFlyClearance(c.nClearance);
        pTrack->SetFlySpeed(c.nSpeed);
        view.FlyFeature(pTrack, 0, static_cast<int>(c.apt.size()) - 1);
        Scenes apScenes = Drain();
        EXPECT_EQ(!apScenes.empty(), c.bFlies);
        for (const auto& p : apScenes) {
            ASSERT_TRUE(Finite(*p));
            EXPECT_GE(p->PitchAngle(), C3DOrografViewPort::kLeastPitch - 1e-9);
            EXPECT_LE(p->PitchAngle(), C3DOrografViewPort::kMostPitch + 1e-9);
        }
        EXPECT_TRUE(view.ActionThreadRunning());
    }
}

TEST_F(C3DCameraActionsTest, AFlyToTheCurrentCentreKeepsTheHeading)
{
    CRampView& view = View();
    const double dYaw = view.CurrentScene()->YawAngle();
    const CProjectedPoint ptCentre = view.Center();
    view.FlyToPoint(ptCentre);
    Scenes apScenes = Drain();
    ASSERT_FALSE(apScenes.empty());
    for (const auto& p : apScenes)
        ASSERT_TRUE(Finite(*p));
    EXPECT_NEAR(apScenes.back()->YawAngle(), dYaw, 1e-9);
    EXPECT_EQ(apScenes.back()->PositionPoint().Distance(ptCentre), 0);
}

TEST_F(C3DCameraActionsTest, ACancelledFlightFliesBackToTheSavedCameraAsAnOrdinaryRun)
{
    m_options.SetRestoreStateAfterFly(true);
    CRampView& view = View();
    const C3DVector v0 = view.CurrentScene()->DirectionToEye();
    const short c0 = view.CurrentScene()->Clearance();
    m_options.SetFlyPitchAngle(70);
    m_options.SetFlyClearance(6000);
    CUserFeature* pTrack = Track({{0, 0}, {0, 20000}});
    view.FlyFeature(pTrack, 0, 1);
    // Some scenes of the flight, then Escape.
    Scenes apFlight;
    while (apFlight.size() < 30)
        if (std::unique_ptr<C3DScene> p = view.TakeQueuedScene())
            apFlight.push_back(std::move(p));
    view.Cancel();
    EXPECT_FALSE(view.Flying());
    // The way back runs to its end: the saved direction and clearance.
    Scenes apBack = Drain();
    ASSERT_GT(apBack.size(), 1u);
    const C3DScene& last = *apBack.back();
    C3DVector u = v0;
    u.Normalise();
    EXPECT_NEAR(last.DirectionToEye().X(), u.X(), 1e-6);
    EXPECT_NEAR(last.DirectionToEye().Y(), u.Y(), 1e-6);
    EXPECT_NEAR(last.DirectionToEye().Z(), u.Z(), 1e-6);
    EXPECT_EQ(last.Clearance(), c0);
}

// ------------------------------------------------------------------ threads

TEST_F(C3DCameraActionsTest, StopsReturnAtOnceAndNeverLeaveTwoProducers)
{
    std::mt19937 random(51);
    const int nRounds = 1000;
    CRampView* pView = &View(0.05, 200);
    CUserFeature* pTrack = Track({{0, 0}, {3000, 0}, {3000, 3000}, {0, 3000}});
    for (int i = 0; i < nRounds; ++i) {
        SCOPED_TRACE(i);
        // A drag run or a flight...
        if (random() % 2)
            pView->Move(static_cast<int>(random() % 400), static_cast<int>(random() % 300));
        else
            pView->FlyFeature(pTrack, 0, 3);
        // ...shown for a while, or not at all (the display stopped)...
        const bool bDisplay = random() % 2;
        const int nMicroseconds = static_cast<int>(random() % 3000);
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(nMicroseconds);
        while (std::chrono::steady_clock::now() < tEnd)
            if (bDisplay)
                pView->TakeQueuedScene();
        // ...then stopped.
        const auto t0 = std::chrono::steady_clock::now();
        switch (random() % 4) {
        case 0:
            pView->Cancel();
            EXPECT_FALSE(pView->Flying());
            break;
        case 1:
            pView->FlyFeature(pTrack, 0, 3);
            break;
        case 2:
            pView->StopThreads();
            EXPECT_FALSE(pView->ActionThreadRunning());
            EXPECT_FALSE(pView->Flying());
            break;
        default:
            m_pView.reset();
            break;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
        if (m_pView) {
            EXPECT_LE(m_pView->MostProducersAtOnce(), 1);
        }
        if (!m_pView || !m_pView->ActionThreadRunning())
            pView = &View(0.05, 200);
        while (pView->TakeQueuedScene()) {
        }
    }
}

// ------------------------------------------------------------------ determinism

TEST_F(C3DCameraActionsTest, AFlightShowsTheSameScenesEveryTime)
{
    // A bent walk over a ramp; each scene shown as the display takes it.
    CRampView& view = View(0.08, 300);
    CUserFeature* pTrack =
        Track({{0, 0}, {400, 900}, {900, 1500}, {2500, 1800}, {3200, 3400}, {3300, 3500}, {1500, 5200}});
    pTrack->SetFlySpeed(800);
    view.FlyFeature(pTrack, 0, 6);
    // The C locale's numbers, whatever the environment's.
    std::ostringstream shown;
    shown.imbue(std::locale::classic());
    shown << std::fixed;
    for (const auto& p : Drain()) {
        const C3DVector v = p->DirectionToEye();
        const CProjectedPoint ptAt = p->PositionPoint();
        shown << p->ProjectedLookAt().East() - kEast0 << ' ' << p->ProjectedLookAt().North() - kNorth0 << " base "
              << p->BaseAltitude() << " clearance " << p->Clearance() << " eye " << std::setprecision(6) << v.X()
              << ' ' << v.Y() << ' ' << v.Z() << " time " << std::setprecision(4) << p->DisplayTime() << " at "
              << (ptAt.East() ? ptAt.East() - kEast0 : 0) << ' ' << (ptAt.North() ? ptAt.North() - kNorth0 : 0)
              << '\n';
    }
    const std::string strShown = shown.str();
    const std::string strGolden = testsupport::Fixture("terrain3d/flight-scenes.txt");
    if (std::getenv("OROGRAF_WRITE_GOLDEN"))
        testsupport::WriteWholeFile(strGolden, strShown);
    EXPECT_EQ(strShown, testsupport::ReadWholeFile(strGolden));
}
