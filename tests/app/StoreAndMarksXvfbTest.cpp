// The program itself on its own X server, driven from its menus with
// xdotool as a user drives it: File > Compact Database gives the store's
// free pages back, and View > Dubious Track Spacing shows and takes away the
// marks on the map at once.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ViewFeatures.h"

#include "app/UserFeatureClass.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::FocusMainWindow;
using apptest::Grab;
using apptest::kMapArea;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

long long PageCount(const CAppHome& p_home)
{
    return std::stoll(featuretest::Sqlite3(p_home.StoreFile(), "PRAGMA page_count"));
}

// What differs between two pictures of the map: how many pixels, and the
// rectangle holding them.
struct SChange {
    int nChanged = 0;
    QRect rect;
};

SChange Change(const QImage& p_before, const QImage& p_after)
{
    SChange change;
    for (int y = 0; y < p_before.height(); ++y)
        for (int x = 0; x < p_before.width(); ++x)
            if (p_before.pixel(x, y) != p_after.pixel(x, y)) {
                ++change.nChanged;
                change.rect |= QRect(x, y, 1, 1);
            }
    return change;
}

// The wide line along a step of the track: one band a few pixels high.
bool OneBand(const SChange& p_change)
{
    return p_change.nChanged > 50 && p_change.rect.height() <= 12 && p_change.rect.width() > 41;
}

// The map area of the screen once it shows what the test waits for: the
// repaint reaches the server a moment after the command, and until then
// the menu that chose it, or what it left, may still be seen.
QImage MapOnceItShows(const std::string& p_strGrab, const std::function<bool(const QImage&)>& p_fnShows)
{
    return apptest::GrabUntil(p_strGrab, [&](const QImage& p_screen) { return p_fnShows(p_screen.copy(kMapArea)); })
        .copy(kMapArea);
}

}  // namespace

TEST(StoreAndMarksProgram, FileCompactDatabaseGivesTheDeletedFeaturesSpaceBack)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        apptest::TFeature pHut = apptest::NewPoint("Kept Hut", 200, 0);
        ASSERT_NE(apptest::SaveNewFeature(manager, pHut.get()), 0u);
    }
    // Many features stored and deleted again: the file keeps their pages.
    featuretest::Sqlite3(home.StoreFile(),
                         "BEGIN; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                         "INSERT INTO UserFeatures(Id, Name, Description, Attributes, Path) SELECT 100000 + x, "
                         "'F' || x, 'row ' || x, randomblob(300), randomblob(1200) FROM c; "
                         "DELETE FROM UserFeatures WHERE Id > 100000; COMMIT;");
    const long long nBefore = PageCount(home);
    const std::string strRows = featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures");

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    ASSERT_TRUE(FocusMainWindow());
    // File > Compact Database: ten items up from Quit, past Options, Manage
    // Map Images and the six print items.
    ASSERT_TRUE(apptest::OpenMenuBarMenu(0));
    QStringList astrKeys{"key"};
    for (int i = 0; i < 10; ++i)
        astrKeys << "Up";
    ASSERT_TRUE(Xdotool(astrKeys));
    QThread::msleep(300);
    Grab("orograf-file-menu-compact");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const QString strAlert = WaitForWindow("^Information$");
    ASSERT_FALSE(strAlert.isEmpty()) << program.Errors();
    QThread::msleep(300);
    Grab("orograf-compact-complete");
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strAlert}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();

    const long long nAfter = PageCount(home);
    EXPECT_LT(nAfter * 10, nBefore) << nBefore << " pages before, " << nAfter << " after";
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures"), strRows);
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "PRAGMA integrity_check"), "ok\n");
}

TEST(StoreAndMarksProgram, DubiousTrackSpacingMarksComeAndGoWithoutAPan)
{
    CAppHome home;
    apptest::CentreDemoMapAtDemoPoint(home);
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        // Points 40 m apart, then one step of 500 m (the spacing is 80 m).
        apptest::TFeature pTrack = apptest::NewPoint("Gap", -600, 0, eFeatureTrack);
        for (const int nDEast : {-600, -560, -520, -480, 20, 60, 100})
            pTrack->AddPathPoint(apptest::DemoPoint(nDEast, 0));
        pTrack->SetTrackColor(0x0000FF);
        pTrack->SetLineStyle(eLineStyleThick);
        ASSERT_NE(apptest::SaveNewFeature(manager, pTrack.get()), 0u);
    }
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    ASSERT_TRUE(FocusMainWindow());
    // The reference once the map has settled: on a loaded machine its tiles
    // may still be coming in when the first of them shows.
    apptest::GrabShownMap("orograf-track-plain");
    const QImage plain = apptest::GrabSettled("orograf-track-plain", kMapArea).copy(kMapArea);

    // View > Dubious Track Spacing: three items up from the end, past Legend
    // and 3D.
    auto Toggle = [&] {
        ASSERT_TRUE(apptest::OpenMenuBarMenu(3));
        ASSERT_TRUE(Xdotool({"key", "Up", "Up", "Up", "Return"}));
    };
    Toggle();
    const QImage marked =
        MapOnceItShows("orograf-track-marked", [&](const QImage& p) { return OneBand(Change(plain, p)); });
    EXPECT_EQ(home.StateValue("Options", "ShowDubiousSpacing"), "1");
    ASSERT_FALSE(marked == plain) << "the marks did not appear";
    // What changed is the wide line along the 500 m step: one band a few
    // pixels high, between the 40 m steps on either side.
    const SChange change = Change(plain, marked);
    EXPECT_GT(change.nChanged, 50);
    EXPECT_LT(change.rect.bottom() - change.rect.top(), 12) << change.rect.top() << ".." << change.rect.bottom();
    EXPECT_GT(change.rect.right() - change.rect.left(), 40) << change.rect.left() << ".." << change.rect.right();

    FocusMainWindow();
    Toggle();
    const QImage again = MapOnceItShows("orograf-track-unmarked", [&](const QImage& p) { return p == plain; });
    EXPECT_EQ(home.StateValue("Options", "ShowDubiousSpacing"), "");
    EXPECT_TRUE(again == plain) << "the marks stayed";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
