// What the map shows after an edit in a feature's properties, in the program
// itself on a private X server: a point taken out of a navigation route
// leaves no trace of the legs through it, the map after OK being the map the
// program shows of the same place when started again.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ViewFeatures.h"

#include "app/UserFeatureClass.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::kMapArea;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

// The demo map at 100 %: ten metres a pixel, the map's centre on screen at
// the centre point the test stores.
constexpr int kMetresPerPixel = 10;

QPoint OnScreen(int p_nDEast, int p_nDNorth)
{
    return {apptest::kMapCentreX + p_nDEast / kMetresPerPixel, apptest::kMapCentreY - p_nDNorth / kMetresPerPixel};
}

bool Click(QPoint p_pt)
{
    return apptest::MovePointerTo(p_pt.x(), p_pt.y()) && Xdotool({"click", "1"});
}

// The ids of the route's points as the store has them now.
std::vector<uint32_t> StoredPoints(const CAppHome& p_home, uint32_t p_nRoute)
{
    COrografObjectManager manager(UserFeatureClass());
    if (!manager.InitDatabase(p_home.DatabaseFolder().c_str()))
        return {};
    return apptest::StoredRoutePoints(&manager, p_nRoute);
}

// Where the pixels of two pictures differ, for the message of a failed check.
QRect Differing(const QImage& p_a, const QImage& p_b)
{
    QRect rect;
    for (int y = 0; y < p_a.height(); ++y)
        for (int x = 0; x < p_a.width(); ++x)
            if (p_a.pixel(x, y) != p_b.pixel(x, y))
                rect |= QRect(x, y, 1, 1);
    return rect;
}

}  // namespace

TEST(EditRepaintProgram, APointRemovedFromARouteLeavesNoOldLegsOnTheMap)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    // Camp and Patea on one line right of the map's centre, Cafe well to the
    // east of both: the legs through Cafe lie outside the route that is left.
    constexpr int kCampE = 2000, kCampN = -2000, kCafeE = 4500, kCafeN = 1500, kPateaE = 2000, kPateaN = 2000;
    uint32_t nRoute = 0, nCamp = 0, nPatea = 0;
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        apptest::TFeature pCamp = apptest::NewPoint("Camp", kCampE, kCampN, eFeatureCampSite);
        apptest::TFeature pCafe = apptest::NewPoint("Cafe", kCafeE, kCafeN, eFeatureInformation);
        apptest::TFeature pPatea = apptest::NewPoint("Patea", kPateaE, kPateaN, eFeatureHut);
        for (CUserFeature* pPoint : {pCamp.get(), pCafe.get(), pPatea.get()})
            ASSERT_NE(apptest::SaveNewFeature(manager, pPoint), 0u);
        nCamp = pCamp->Id();
        nPatea = pPatea->Id();
        apptest::TFeature pRoute = apptest::NewRoute("Walk", {pCamp.get(), pCafe.get(), pPatea.get()});
        pRoute->SetObjectManager(&manager);
        pRoute->SetDontShowNameOnMap(true);
        pRoute->SetTrackColor(0xFF0000);
        nRoute = apptest::SaveNewFeature(manager, pRoute.get());
        ASSERT_NE(nRoute, 0u);
    }
    const CWorldPoint wptCentre = apptest::DemoPoint(0, 0);
    home.WriteState("MapCenterDemo", {{"WLongitude", std::to_string(wptCentre.Longitude())},
                                      {"WLatitude", std::to_string(wptCentre.Latitude())}});

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    apptest::GrabSettled("orograf-route-before", kMapArea);

    // The route's context menu on the leg from Camp to Cafe: Export, Nav
    // route, Delete, then its properties.
    const QPoint ptCamp = OnScreen(kCampE, kCampN), ptCafe = OnScreen(kCafeE, kCafeN);
    const QPoint ptLeg = (ptCamp + ptCafe) / 2;
    ASSERT_TRUE(apptest::MovePointerTo(ptLeg.x(), ptLeg.y()));
    QThread::msleep(300);
    const QStringList astrMenus = apptest::ShownMenus();
    ASSERT_TRUE(Xdotool({"click", "3"}) && apptest::WaitForNewMenu(astrMenus));
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
    const QString strDialog = WaitForWindow("^Navigation route$");
    ASSERT_FALSE(strDialog.isEmpty()) << program.Errors();
    // Put at the screen's left edge, the dialog leaves the route's side of
    // the map in sight; what it uncovers is drawn while the route is whole.
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", strDialog, "0", "0"}));
    const QRect rectDialog = apptest::WindowGeometry(strDialog);
    ASSERT_LT(rectDialog.right(), ptCamp.x() - 20) << apptest::ShownWindows();
    apptest::GrabSettled("orograf-route-dialog", kMapArea);

    // Cafe, the second row of the route's points, then Remove and OK (the
    // table sits above the buttons at the dialog's foot).
    const int nBottom = rectDialog.bottom();
    ASSERT_TRUE(Click({rectDialog.left() + 60, nBottom - 211}));
    ASSERT_TRUE(Click({rectDialog.left() + 140, nBottom - 62}));
    QThread::msleep(300);
    apptest::Grab("orograf-route-removed");
    ASSERT_TRUE(Click({rectDialog.left() + 590, nBottom - 22}));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        return StoredPoints(home, nRoute) == std::vector<uint32_t>{nCamp, nPatea};
    })) << apptest::ShownWindows();
    ASSERT_FALSE(apptest::WindowOnScreen("^Navigation route$"));
    const QImage edited = apptest::GrabSettled("orograf-route-edited", kMapArea).copy(kMapArea);
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();

    // The same place painted afresh: the program started again, where it
    // was left, on the store as the edit left it.
    CProgram again(home);
    ASSERT_TRUE(again.WaitForFirstPaint()) << again.Errors();
    const QImage fresh = apptest::GrabSettled("orograf-route-fresh", kMapArea).copy(kMapArea);
    const QRect rectStale = Differing(edited, fresh);
    EXPECT_TRUE(rectStale.isEmpty()) << "stale pixels in " << rectStale.x() << "," << rectStale.y() << " "
                                     << rectStale.width() << "x" << rectStale.height() << " of the map";
    EXPECT_EQ(again.Signal(SIGTERM), 0) << again.Errors();
}
