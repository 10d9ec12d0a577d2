// The 3D camera and the ground, over synthetic ground with closed-form
// answers: picking a client point finds where its ray crosses the ground,
// a ground point projects back to the same client point, the camera is
// placed so the centre lies in the middle of the view, and the clearance
// a saved state carries is taken only when a 16-bit height holds it.
#include "terrain3d/3DOrografViewPort.h"

#include "DisplayTestSupport.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kEast0 = 1690000, kNorth0 = 5650000;
constexpr double kWidth = 600, kHeight = 400;

// Ground that rises by p_dSlope metres a metre to the east from p_dBase at
// kEast0, the same wherever asked (precise, coarse or averaged).
class CPlaneView : public C3DOrografViewPort {
public:
    CPlaneView(CSourceMap* p_pSeries, double p_dSlope, double p_dBase = 500)
        : C3DOrografViewPort(p_pSeries, false), m_dSlope(p_dSlope), m_dBase(p_dBase)
    {
        SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    }
    double Height(double p_dEast) const { return m_dBase + m_dSlope * (p_dEast - kEast0); }
    short Altitude(CProjectedPoint& p_pt) override { return Ground(p_pt); }
    short ApproxAltitude(CProjectedPoint& p_pt) override { return Ground(p_pt); }
    short AvgAltitude(CProjectedPoint& p_pt, int) override { return Ground(p_pt); }

private:
    short Ground(CProjectedPoint& p_pt) const { return static_cast<short>(std::lround(Height(p_pt.East()))); }
    double m_dSlope;
    double m_dBase;
};

class C3DPlacementTest : public ::testing::Test {
protected:
    void SetUp() override { m_pSeries = displaytest::DemoSeries("Demo Topo50"); }

    // The view's first scene over the point, taken for display.
    std::unique_ptr<CPlaneView> Placed(double p_dSlope, C3DVector p_vDirection, short p_nClearance = 3000,
                                       CByteStream* p_pState = nullptr, double p_dBase = 500)
    {
        auto pView = std::make_unique<CPlaneView>(m_pSeries.get(), p_dSlope, p_dBase);
        pView->SetInitialScene(CProjectedPoint(kEast0, kNorth0), p_nClearance, &p_vDirection, p_pState);
        EXPECT_TRUE(pView->Render3D());
        return pView;
    }

    std::unique_ptr<CSourceMap> m_pSeries;
};

CByteStream ClearanceState(const char* p_szClearance)
{
    CByteStream stream;
    {
        CParameterStreamer block(&stream, eParameterWrite);
        block.WriteAsDouble("EyeY", 1);
        block.WriteAsString("Clearance", p_szClearance);
    }
    stream.SetPosition(0);
    return stream;
}

}  // namespace

TEST_F(C3DPlacementTest, OnFlatGroundTheCentreOfTheViewIsTheLookAtPoint)
{
    // Sea level: the weighted mean of the heights is exact there (higher up
    // it truncates to a metre below, and the look-at point moves by that).
    std::unique_ptr<CPlaneView> pView = Placed(0, C3DVector(0.3, 0.6, -0.8, 1), 3000, nullptr, 0);
    C3DScene* pScene = pView->CurrentScene();
    // The three placement rounds leave the look-at point on the centre.
    EXPECT_EQ(pScene->ProjectedLookAt().East(), kEast0);
    EXPECT_EQ(pScene->ProjectedLookAt().North(), kNorth0);
    EXPECT_EQ(pScene->BaseAltitude(), 0);

    CProjectedPoint pt;
    ASSERT_TRUE(pView->ClientToProjected(pt, platform::CPoint2D{kWidth / 2, kHeight / 2}));
    EXPECT_LE(pt.Distance(CProjectedPoint(kEast0, kNorth0)), 2);
    // The middle of the view from the camera's own look at the ground.
    EXPECT_EQ(pView->Center().East(), kEast0);
    EXPECT_EQ(pView->Center().North(), kNorth0);
}

TEST_F(C3DPlacementTest, PickingFindsTheRayCrossingOfASlopingPlane)
{
    std::unique_ptr<CPlaneView> pView = Placed(0.1, C3DVector(-0.2, 0.7, -0.7, 1), 2500);
    C3DScene* pScene = pView->CurrentScene();
    const C3DMatrix& P = pScene->Projection();
    const C3DMatrix& IV = pScene->InverseView();
    const C3DVector eye = IV.Row(3);
    for (double x : {30.0, 150.0, 300.0, 470.0, 580.0})
        for (double y : {20.0, 130.0, 200.0, 330.0}) {
            SCOPED_TRACE(testing::Message() << "client " << x << ", " << y);
            // The crossing of the ray with the plane y = 500 + 0.1 (x - e0).
            C3DVector u = C3DVector((2 * x / kWidth - 1) / P.Item(0, 0), (2 * y / kHeight - 1) / P.Item(1, 1), 1, 0) *
                          IV;
            u.Normalise();
            const double t = (500 + 0.1 * (eye.X() - kEast0) - eye.Y()) / (u.Y() - 0.1 * u.X());
            const double dEast = eye.X() + u.X() * t, dNorth = eye.Z() + u.Z() * t;
            CProjectedPoint pt;
            ASSERT_TRUE(pView->ClientToProjected(pt, platform::CPoint2D{x, y}));
            EXPECT_LE(std::hypot(pt.East() - dEast, pt.North() - dNorth), 2.0);

            // And the ground point goes back to the client point.
            platform::CPoint2D back{-1, -1};
            pView->ProjectedToClient(pt, back);
            EXPECT_NEAR(back.x, x, 1.0);
            EXPECT_NEAR(back.y, y, 1.0);
        }
}

TEST_F(C3DPlacementTest, ARayPastTheGroundEndsAtTheFarPlane)
{
    std::unique_ptr<CPlaneView> pView = Placed(0, C3DVector(0, 0.2, -1, 1));
    C3DScene* pScene = pView->CurrentScene();
    // The top edge of a flat view looks over the horizon.
    CProjectedPoint pt;
    int nDistance = 0;
    EXPECT_FALSE(pView->ClientToProjected(platform::CPoint2D{kWidth / 2, kHeight}, pt, pScene, nDistance, false));
    EXPECT_EQ(nDistance, static_cast<int>(pScene->FarPlane()));
    EXPECT_FALSE(pView->ClientToProjected(pt, platform::CPoint2D{kWidth / 2, kHeight}));
}

TEST_F(C3DPlacementTest, ASavedClearanceIsTakenOnlyWhenAHeightHoldsIt)
{
    struct {
        const char* szClearance;
        short nExpected;
    } const cases[] = {
        {"5000", 5000}, {"32767", 32767}, {"1", 1},
        // Wrapped round below the ground, zero (a camera without a height)
        // and nonsense keep the clearance the view asked for.
        {"40000", 3000}, {"65536", 3000}, {"-1", 3000}, {"0", 3000}, {"high", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szClearance);
        CByteStream state = ClearanceState(c.szClearance);
        std::unique_ptr<CPlaneView> pView = Placed(0, C3DVector(0, 0.6, -0.8, 1), 3000, &state);
        EXPECT_EQ(pView->CurrentScene()->Clearance(), c.nExpected);
        EXPECT_EQ(pView->ClearanceLast(), c.nExpected);
    }
    // An empty state changes nothing either.
    CByteStream empty;
    EXPECT_EQ(Placed(0, C3DVector(0, 0.6, -0.8, 1), 2000, &empty)->CurrentScene()->Clearance(), 2000);
}

TEST_F(C3DPlacementTest, TheSavedStateHoldsDirectionAndClearance)
{
    // Looking due north: the eye lies due south, so no "EyeX" is written.
    std::unique_ptr<CPlaneView> pView = Placed(0, C3DVector(0, 0.6, -0.8, 1), 2800);
    CByteStream stream;
    pView->SaveState(&stream);
    stream.SetPosition(0);
    CParameterStreamer block(&stream, eParameterRead);
    EXPECT_EQ(block.AsString("EyeX"), nullptr);
    EXPECT_EQ(block.AsDouble("EyeX"), 0);
    EXPECT_NEAR(block.AsDouble("EyeY"), 0.6, 1e-5);
    EXPECT_NEAR(block.AsDouble("EyeZ"), -0.8, 1e-5);
    EXPECT_EQ(block.AsInt("Clearance"), 2800);

    // Nothing without a scene.
    CPlaneView empty(m_pSeries.get(), 0);
    CByteStream none;
    empty.SaveState(&none);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(C3DPlacementTest, AJumpKeepsTheClearanceUnlessGivenAndMarksThePoint)
{
    std::unique_ptr<CPlaneView> pView = Placed(0, C3DVector(0.3, 0.6, -0.8, 1), 2200);
    const CProjectedPoint ptTarget(kEast0 + 3000, kNorth0 - 1500);
    pView->SetCenter(ptTarget, 0, true);
    std::unique_ptr<C3DScene> pLast = pView->LastScene();
    EXPECT_EQ(pLast->Clearance(), 2200);
    EXPECT_EQ(pLast->ProjectedLookAt().East(), ptTarget.East());
    EXPECT_EQ(pLast->ProjectedLookAt().North(), ptTarget.North());
    EXPECT_EQ(pLast->PositionPoint().East(), ptTarget.East());
    EXPECT_TRUE(pView->NamesDirty());

    // On a slope the look-at point moves along the line of sight so that
    // the point itself stays in the middle of the view.
    std::unique_ptr<CPlaneView> pSlope = Placed(0.1, C3DVector(0.3, 0.6, -0.8, 1), 2200);
    pSlope->SetCenter(ptTarget, 1800, false);
    pLast = pSlope->LastScene();
    EXPECT_EQ(pLast->Clearance(), 1800);
    EXPECT_EQ(pLast->PositionPoint().East(), 0);
    const C3DVector u = C3DVector(0.3, 0.6, -0.8, 1).Normalise();
    const double a = pSlope->Height(ptTarget.East());
    const double t = (pLast->BaseAltitude() - a) / u.Y();
    EXPECT_NEAR(pLast->ProjectedLookAt().East(), ptTarget.East() + u.X() * t, 1);
    EXPECT_NEAR(pLast->ProjectedLookAt().North(), ptTarget.North() + u.Z() * t, 1);
}
