// The window-system rules that need no windows: frames kept from run to run,
// save panel names, key equivalents, default-mode timers.
#include "platform/ui/FrameStore.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RunLoopModes.h"
#include "platform/ui/Services.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace platform;

TEST(FrameStore, ParsesGoodLinesAndIgnoresDamagedOnes)
{
    // Of these lines, only those with a name, a tab and exactly four integers with a positive
    // width are meant to be kept. The names lacking a tab, the empty name, three or five numbers,
    // a letter, zero or negative width, an overflowing number, the far y value and a trailing
    // space are each expected to be dropped.
    const std::string strText =
        "Dialog\t10 20 300 200\n"
        "Good Name\t-5 0 640 480\n"
        "NoTab 1 2 3 4\n"
        "\t1 2 3 4\n"
        "Short\t1 2 3\n"
        "Long\t1 2 3 4 5\n"
        "Letters\t1 2 x 4\n"
        "Zero\t1 2 0 4\n"
        "Negative\t1 2 -30 4\n"
        "Huge\t1 2 99999999999 4\n"
        "Far\t1 2000000000 30 4\n"
        "Trailing\t1 2 3 4 \n"
        "Dialog\t11 21 301 201\n";  // a later line of a name wins
    const std::map<std::string, SFrame> map = ParseFrames(strText);
    // Only "Dialog" and "Good Name" survive, and the second "Dialog" line replaces the first, so
    // the map holds two entries.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("Dialog"), (SFrame{11, 21, 301, 201}));
    EXPECT_EQ(map.at("Good Name"), (SFrame{-5, 0, 640, 480}));
    // Formatting and then parsing must give back the same map, so FormatFrames writes exactly the
    // form ParseFrames accepts.
    EXPECT_EQ(ParseFrames(FormatFrames(map)), map);
}

TEST(FrameStore, KeepsFramesInItsFileFromRunToRun)
{
    testsupport::CTempFolder tmp;
    const std::string strPath = tmp.File("state/Orograf/Frames");
    {
        CFrameStore store(strPath);
        EXPECT_FALSE(store.Get("Dialog"));
        EXPECT_TRUE(store.Set("Dialog", {1, 2, 30, 40}));
        // A zero width is refused on Set as well as on parse, so nothing unreadable is ever
        // written.
        EXPECT_FALSE(store.Set("Empty", {1, 2, 0, 40}));
        EXPECT_FALSE(store.Set("Bad\tName", {1, 2, 3, 4})) << "a name the file cannot hold";
    }
    CFrameStore again(strPath);
    EXPECT_EQ(again.Get("Dialog"), (SFrame{1, 2, 30, 40}));
    // The file holds only the one accepted frame, in the same name, tab, four-number line form
    // ParseFrames reads.
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "Dialog\t1 2 30 40\n");
    // Written whole over the file: a private file stays private, and nothing
    // is left beside it.
    ASSERT_EQ(chmod(strPath.c_str(), 0600), 0);
    // The mode set here must survive the write, so Set is expected to replace the file's contents
    // without changing its permissions.
    EXPECT_TRUE(again.Set("Other", {5, 6, 70, 80}));
    EXPECT_EQ(testsupport::FileMode(strPath), 0600u);
    // Exactly one entry in the folder after the write means no temporary or backup file is left
    // next to the frames file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.File("state/Orograf")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FrameStore, StoreFolderIsTheProgramsStateFolder)
{
    testsupport::CTempFolder tmp;
    testsupport::CScopedEnv state("XDG_STATE_HOME", tmp.Path().c_str());
    // With XDG_STATE_HOME pointed at the temporary folder for this scope, the default store path
    // is that folder plus the program folder and "Frames".
    EXPECT_EQ(CFrameStore().Path(), tmp.Path() + "/Orograf/Frames");
}

TEST(FrameStore, SavedFramePlacedOnAPresentScreen)
{
    // The first screen spans x 0 to 1280 and y 0 to 1024, and the second spans x 1280 to 2304.
    const std::vector<SFrame> aScreens{{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
    const SFrame current{100, 100, 300, 200};
    struct Case {
        const char* szWhat;
        SFrame saved;
        bool bResizable;
        SFrame expected;
    } const aCases[] = {
        {"resizable: position and size", {50, 60, 500, 400}, true, {50, 60, 500, 400}},
        {"fixed size: position only", {50, 60, 500, 400}, false, {50, 60, 300, 200}},
        {"on the second screen", {1400, 100, 300, 200}, true, {1400, 100, 300, 200}},
        {"screen gone: pulled onto the first", {3000, 2000, 300, 200}, true, {980, 824, 300, 200}},
        {"half off the right edge of the second", {2200, 100, 300, 200}, true, {2004, 100, 300, 200}},
        {"above the top", {10, -150, 300, 200}, true, {10, 0, 300, 200}},
        {"larger than the screen", {0, 0, 5000, 5000}, true, {0, 0, 1280, 1024}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // For "screen gone", the 300 x 200 frame is pushed inside the first screen: 1280 - 300 =
        // 980 and 1024 - 200 = 824. For "half off", the right edge of the second screen is 2304,
        // so x becomes 2304 - 300 = 2004. A fixed-size window keeps the current 300 x 200.
        EXPECT_EQ(PlaceSavedFrame(c.saved, current, c.bResizable, aScreens), c.expected);
    }
}

TEST(FrameStore, AResizeKeepsTheContentRatioByTheSideChangedMost)
{
    // A 600 x 400 photo window; the screen's usable part is 1280 x 1000.
    const SFrame old{40, 50, 600, 400}, screen{0, 0, 1280, 1000};
    struct Case {
        const char* szWhat;
        SFrame resized;
        SFrame expected;
    } const aCases[] = {
        {"200 wider: the height follows", {40, 50, 800, 400}, {40, 50, 800, 533}},
        {"200 higher: the width follows", {40, 50, 600, 600}, {40, 50, 900, 600}},
        {"both 200 larger: the height changed more", {40, 50, 800, 600}, {40, 50, 900, 600}},
        {"200 narrower", {40, 50, 400, 400}, {40, 50, 400, 267}},
        {"dragged by the left edge: the corner moved stays", {-160, 50, 800, 400}, {-160, 50, 800, 533}},
        {"within a pixel of the ratio: kept", {40, 50, 601, 400}, {40, 50, 601, 400}},
        {"past the screen: the largest that fits", {40, 50, 600, 1400}, {40, 50, 1280, 853}},
        {"a pixel wide: never below a pixel high", {40, 50, 1, 400}, {40, 50, 1, 1}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // With a 600:400 ratio, a width of 800 gives 800 * 400 / 600 = 533.3, so 533, and 400
        // gives 266.7, so 267. A height of 1400 wants width 2100, which is past 1280, so the width
        // becomes 1280 and the height 853. With both sides 200 larger, 200/400 is the bigger
        // change, so the height leads.
        const SFrame fitted = KeepAspectRatio(old, c.resized, 600, 400, screen);
        EXPECT_EQ(fitted, c.expected);
        // One pixel of height is worth 600 in this cross product. For example, 601 x 400 gives
        // 240400 - 240000 = 400, which is within bounds.
        EXPECT_LE(std::abs(fitted.width * 400 - fitted.height * 600), 600) << "within a pixel of 3:2";
    }
    // No ratio: any shape.
    EXPECT_EQ(KeepAspectRatio(old, {0, 0, 300, 900}, 0, 0, screen), (SFrame{0, 0, 300, 900}));
    // A panorama keeps its shape too.
    EXPECT_EQ(KeepAspectRatio({0, 0, 1200, 300}, {0, 0, 1200, 500}, 4000, 1000, {}), (SFrame{0, 0, 2000, 500}));
}

TEST(SavePanel, NameGetsTheFirstAllowedTypeWhenOthersAreNotAllowed)
{
    SFilePanel gpx;
    gpx.astrTypes = {"gpx", "xmlf"};
    gpx.bAllowOtherTypes = false;
    SFilePanel txt;
    txt.astrTypes = {"txt"};
    txt.bAllowOtherTypes = false;
    SFilePanel any;
    any.astrTypes = {"gpx"};
    struct Case {
        const SFilePanel& panel;
        const char* szTyped;
        const char* szExpected;
    } const aCases[] = {
        {txt, "/d/x.txt", "/d/x.txt"},     {txt, "/d/x", "/d/x.txt"},       {txt, "/d/x.TXT", "/d/x.TXT"},
        {gpx, "/d/x.txt", "/d/x.txt.gpx"}, {gpx, "/d/x.xmlf", "/d/x.xmlf"}, {gpx, "/d.v/x", "/d.v/x.gpx"},
        {gpx, "/d/.gpx", "/d/.gpx.gpx"},   {any, "/d/x.txt", "/d/x.txt"},   {gpx, "", ""},
    };
    // The extension check ignores case (.TXT is kept). A dot in a folder name or at the start of
    // the file name does not count as an extension, so "/d/.gpx" gets ".gpx" appended. A wrong
    // type gets the first allowed one appended, and an empty name stays empty. The panel whose
    // bAllowOtherTypes is left untouched keeps "x.txt".
    for (const Case& c : aCases)
        EXPECT_EQ(SavePanelPath(c.szTyped, c.panel), c.szExpected) << c.szTyped;
}

TEST(Menus, KeyEquivalentsAsKeySequences)
{
    struct Case {
        const char* szKey;
        unsigned nModifiers;
        const char* szExpected;
    } const aCases[] = {
        {"z", kModCommand, "Ctrl+Z"},
        {"Z", kModCommand, "Ctrl+Shift+Z"},
        {"+", kModCommand, "Ctrl++"},
        {"f", kModCommand | kModOption, "Ctrl+Alt+F"},
        {"c", kModControl, "Meta+C"},
        {"Left", kModCommand, "Ctrl+Left"},
        {"", kModCommand, ""},
    };
    // Command maps to Ctrl, Control maps to Meta and Option maps to Alt. An upper-case letter adds
    // Shift and the letter is always shown upper-case. A "+" key stays as "Ctrl++", and an empty
    // key yields no sequence.
    for (const Case& c : aCases)
        EXPECT_EQ(KeySequenceText(c.szKey, c.nModifiers), c.szExpected) << c.szKey;
    // Every trailing colon is stripped, one or two.
    EXPECT_EQ(ActionName("OnZoomIn:"), "OnZoomIn");
    EXPECT_EQ(ActionName("DoModal::"), "DoModal");
}

TEST(RunLoopModes, DefaultModeTimerIsHeldThroughModalRunAndPopupThenFiresOnce)
{
    testsupport::CTempFolder tmp;
    fake::CFakeWindowSystem system(tmp.File("Frames"));
    std::unique_ptr<ITimer> pDefault = system.CreateTimer();
    std::unique_ptr<ITimer> pCommon = system.CreateTimer();
    int nDefault = 0;
    int nCommon = 0;
    // The third argument is true for this timer only, making it the default-mode timer that is
    // held in modal runs, popups and tracking. pCommon passes false and fires regardless.
    pDefault->Start(1.0, true, true, [&] { ++nDefault; });
    pCommon->Start(1.0, true, false, [&] { ++nCommon; });
    // apTimers indexes the fake's timers in creation order, so index 0 is pDefault and index 1 is
    // pCommon.
    auto elapseBoth = [&] {
        system.apTimers[0]->Elapse();
        system.apTimers[1]->Elapse();
    };

    elapseBoth();
    EXPECT_EQ(nDefault, 1);

    // A modal run: the default-mode timer is held however often it elapses,
    // and fires once when the run ends; the other fires each time.
    std::unique_ptr<IDialogWindow> pWindow = system.CreateDialogWindow("Modal");
    system.ExpectModal("Modal", [&](fake::CDialogWindow&) {
        elapseBoth();
        elapseBoth();
        EXPECT_EQ(nDefault, 1) << "held during the modal run";
        return 1;
    });
    // The two elapses inside the run count for pCommon (1 + 2 = 3), while pDefault fires only once
    // after RunModal returns, however many times it elapsed.
    EXPECT_EQ(pWindow->RunModal(nullptr), 1);
    EXPECT_EQ(nDefault, 2);
    EXPECT_EQ(nCommon, 3);

    // A popup menu inside a modal session: held until both are over.
    pWindow->BeginModalSession(nullptr);
    // The popup elapses both timers, so pCommon reaches 4, but pDefault stays held by both the
    // popup and the still-open session.
    system.menus.ExpectPopUp("", [&] { elapseBoth(); });
    system.menus.PopUp({}, {0, 0}, nullptr);
    EXPECT_EQ(nDefault, 2) << "the session still holds it";
    pWindow->EndModalSession();
    EXPECT_EQ(nDefault, 3);

    // A timer stopped while held does not fire afterwards.
    CRunLoopModes::EnterTracking();
    // Only the default timer elapses here, so pCommon stays at 4. Stopping the timer before
    // LeaveTracking discards its held firing.
    system.apTimers[0]->Elapse();
    pDefault->Stop();
    CRunLoopModes::LeaveTracking();
    EXPECT_EQ(nDefault, 3);
    EXPECT_EQ(nCommon, 4);
}

// The widths a list searched as the user types gets: kept while the values
// fit and the columns fit the table, else fitted to the values; what is left
// of the table shared out; a chosen width kept.
TEST(UiLogic, ColumnsKeepTheirWidthsWhileTheyFitAndFillTheTable)
{
    struct SCase {
        const char* szName;
        std::vector<SColumnFit> aColumns;
        int nRoom;
        std::vector<int> anWidths;
    };
    // The extra room is shared in proportion to the widths. In the second case, 140 + 100 leaves
    // 60, and 140/240 * 60 = 35 and 100/240 * 60 = 25, giving 175 and 125. In the third case, the
    // kept widths total 350, which is past 300, so the value widths 40 and 200 are used and the
    // remaining 60 splits 10 and 50. With no room known, each column takes the larger of its kept
    // and value widths.
    const SCase aCases[] = {
        {"values fit: widths kept, the rest shared", {{100, 40, false}, {100, 60, false}}, 300, {150, 150}},
        {"a value needs more: that column widens", {{100, 140, false}, {100, 60, false}}, 300, {175, 125}},
        {"too wide kept: fitted to the values, then filled",
         {{250, 40, false}, {100, 200, false}}, 300, {50, 250}},
        {"values wider than the table: no sharing", {{100, 250, false}, {100, 200, false}}, 300, {250, 200}},
        {"a chosen width stays", {{30, 200, true}, {100, 60, false}}, 300, {30, 270}},
        {"no room known", {{100, 40, false}, {100, 160, false}}, 0, {100, 160}},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(FitColumnWidths(c.aColumns, c.nRoom), c.anWidths) << c.szName;
}
