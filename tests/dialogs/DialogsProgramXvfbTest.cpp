// The dialogs in the real program on its own X server, driven with xdotool
// as a user would: Search > Coordinates... takes typed NZTM coordinates and
// the map goes there; Search > Place... lists the typed place with its spot
// on the dialog's overview, stays on Return in its search box and goes there
// on Return in its table. The dialogs and the map
// are grabbed for a look.
#include "ProgramUnderXvfb.h"

#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPoint.h"

#include <QThread>
#include <gtest/gtest.h>
#include <filesystem>
#include <set>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::WindowGeometry;
using apptest::Xdotool;

namespace {

// The colours of a part of the screen: a window with content has many.
size_t Colours(const QImage& p_image, const QRect& p_rect)
{
    std::set<QRgb> set;
    const QRect rect = p_rect.intersected(p_image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            set.insert(p_image.pixel(x, y));
    return set.size();
}

// Chooses the Search menu's item so many up from its end (wrapping past its
// top) in the program's main window, and answers the window it opens.
QString ChooseFromSearchMenu(int p_nUp, const QString& p_strWindow)
{
    const QString strMain = WaitForWindow("^Orograf");
    if (strMain.isEmpty() || !Xdotool({"windowfocus", "--sync", strMain}))
        return {};
    // File is the menu bar's first title; Search is four titles on.
    if (!apptest::OpenMenuBarMenu(4))
        return {};
    for (int i = 0; i < p_nUp; ++i)
        Xdotool({"key", "Up"});
    QThread::msleep(300);
    Grab("orograf-search-menu");
    Xdotool({"key", "Return"});
    return WaitForWindow(p_strWindow);
}

}  // namespace

TEST(DialogsProgram, SearchCoordinatesGoesToTheTypedPosition)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    const int nEast = 1700000;
    const int nNorth = 5650000;
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QImage before = Grab("orograf-before-goto");
    // Coordinates... is the Search menu's last item.
    const QString strDialog = ChooseFromSearchMenu(1, "^Go to Coordinates$");
    ASSERT_FALSE(strDialog.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strDialog}));
    // The format pop-up has the focus first; then the two fields.
    ASSERT_TRUE(Xdotool({"key", "Tab"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", std::to_string(nEast).c_str()}));
    ASSERT_TRUE(Xdotool({"key", "Tab"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", std::to_string(nNorth).c_str()}));
    QThread::msleep(300);
    const QImage dialog = Grab("orograf-coordinates-dialog");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    // The state is written as the program ends: only once the map has moved
    // and is drawn there has the program taken the key.
    const QImage after = apptest::GrabUntil("orograf-after-goto", [&](const QImage& p) {
        return !apptest::WindowOnScreen("^Go to Coordinates$") && !(before.copy(apptest::kMapArea) == p.copy(apptest::kMapArea)) &&
               Colours(p, apptest::kMapArea) > 1000u;
    });
    EXPECT_GT(Colours(after, apptest::kMapArea), 1000u) << "the map is drawn where it went";
    EXPECT_FALSE(before.copy(apptest::kMapArea) == after.copy(apptest::kMapArea)) << "the map moved";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();

    CWorldPoint wpt;
    ASSERT_TRUE(wpt.SetFromProjectedCoordinates(CProjectedPoint(nEast, nNorth), 0, 0, eProjNZTM));
    // The typed position is remembered, and the map's centre is there.
    EXPECT_LT(apptest::SemicircleDistance(wpt.Latitude(), wpt.Longitude(),
                                          std::stoi(home.StateValue("CoordSearchDataW", "Latitude")),
                                          std::stoi(home.StateValue("CoordSearchDataW", "Longitude"))),
              1.0);
    EXPECT_EQ(home.StateValue("CoordDisplayFormat", "Type"), "NZTM");
    EXPECT_LT(apptest::SemicircleDistance(wpt.Latitude(), wpt.Longitude(),
                                          std::stoi(home.StateValue("MapCenterDemo", "WLatitude")),
                                          std::stoi(home.StateValue("MapCenterDemo", "WLongitude"))),
              50.0);
    EXPECT_FALSE(dialog.isNull());
}

TEST(DialogsProgram, PlaceSearchListsTheTypedPlaceMarksItOnTheOverviewAndGoesThere)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    // The home's resources hold the tables only; the overview needs its picture.
    std::filesystem::copy_file(std::filesystem::path(OROGRAF_PROGRAM).parent_path() / "resources/Overview.png",
                               home.ResourceFolder() + "/Overview.png");
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QImage before = Grab("orograf-before-place-search");
    // From the Search menu's end, Place... is the fourth enabled item (User
    // Feature... waits for a feature).
    const QString strDialog = ChooseFromSearchMenu(4, "^Search for place$");
    ASSERT_FALSE(strDialog.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strDialog}));
    // The search box has the focus.
    ASSERT_TRUE(Xdotool({"type", "--delay", "30", "pouakai h"}));
    const QRect rectDialog = WindowGeometry(strDialog);
    // The overview (the dialog's right-hand side) shows its picture with the
    // hit's spot; the table its row.
    const auto overviewOf = [](const QImage& p_dialog) { return p_dialog.copy(p_dialog.width() - 220, 0, 220, 320); };
    const QImage dialog = apptest::GrabUntil("orograf-place-search", [&](const QImage& p) {
                              const QImage shown = p.copy(rectDialog);
                              return apptest::PureRedCentre(overviewOf(shown)).has_value() &&
                                     Colours(shown, QRect(0, 40, shown.width() - 230, 100)) > 20u;
                          }).copy(rectDialog);
    ASSERT_FALSE(dialog.isNull());
    const QImage overview = overviewOf(dialog);
    EXPECT_GT(Colours(overview, overview.rect()), 20u) << "the overview's picture is drawn";
    EXPECT_TRUE(apptest::PureRedCentre(overview)) << "the hit's spot";
    EXPECT_GT(Colours(dialog, QRect(0, 40, dialog.width() - 230, 100)), 20u) << "the table shows a row";
    // The list follows the typing: Return in the search box goes to the hit
    // chosen (the first), as the default button Go there does.
    ASSERT_TRUE(Xdotool({"type", "--delay", "30", "u"}));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    // The state is written as the program ends: only once the map has moved
    // has the program taken the keys.
    const QImage after = apptest::GrabUntil("orograf-after-place-search", [&](const QImage& p) {
        return apptest::MapChangedOutside(before, p, rectDialog);
    });
    EXPECT_TRUE(apptest::MapChangedOutside(before, after, rectDialog)) << "the map moved";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    // The typed text is the table's history; the map is at the hut (near
    // 1 687 935 E, 5 655 762 N in NZTM).
    EXPECT_EQ(home.StateValue("PlaceSearchDialogPlaces", "SearchList"), "pouakai hu");
    CWorldPoint wpt;
    wpt.Set(std::stoi(home.StateValue("MapCenterDemo", "WLatitude")),
            std::stoi(home.StateValue("MapCenterDemo", "WLongitude")), 0, 0);
    ASSERT_TRUE(wpt.SetProjection(eProjNZTM));
    EXPECT_NEAR(wpt.East(), 1687935, 50);
    EXPECT_NEAR(wpt.North(), 5655762, 50);
}
