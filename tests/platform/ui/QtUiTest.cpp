// The Qt side of the window system, offscreen: y-up events and click counts,
// painting through a drawing context, scrolling, menus built from a model,
// alerts, save panels and the desktop's argument lists.
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/QtMenus.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/RunLoopModes.h"

#include "ModalRun.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <filesystem>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// Records every mouse, wheel and key event it gets; Draw fills white, then puts a 10-unit red
// square at the origin.
class CRecordingView : public IViewDelegate {
public:
    void Draw(CGraphicsContext& p_context, const CRect2D&) override
    {
        p_context.SetFillColor({1, 1, 1, 1});
        p_context.FillRect(CRect2D(0, 0, 1000, 1000));
        // A marker at the bottom-left corner, in y-up coordinates.
        p_context.SetFillColor({1, 0, 0, 1});
        p_context.FillRect(CRect2D(0, 0, 10, 10));
    }
    void MouseDown(const SMouseEvent& p_event) override { aEvents.push_back({"down", p_event}); }
    void MouseUp(const SMouseEvent& p_event) override { aEvents.push_back({"up", p_event}); }
    void MouseDragged(const SMouseEvent& p_event) override { aEvents.push_back({"drag", p_event}); }
    void RightMouseDown(const SMouseEvent& p_event) override { aEvents.push_back({"rdown", p_event}); }
    void ScrollWheel(const SWheelEvent& p_event) override { aWheels.push_back(p_event); }
    bool KeyDown(const SKeyEvent& p_event) override
    {
        aKeys.push_back(p_event);
        // Each key is claimed as handled.
        return true;
    }

    struct SEvent {
        std::string strKind;
        SMouseEvent event;
    };
    std::vector<SEvent> aEvents;
    std::vector<SWheelEvent> aWheels;
    std::vector<SKeyEvent> aKeys;
};

}  // namespace

TEST(QtViewHost, EventsArriveYUpWithCtrlAsCommandAndClickCounts)
{
    CQtViewHost host;
    CRecordingView view;
    host.SetDelegate(&view);
    host.resize(200, 100);
    host.show();

    // The view is 100 high, so widget y 20 arrives as y-up 80; Qt's ControlModifier becomes
    // kModCommand, and while the button is held the run loop is out of default mode.
    QTest::mousePress(&host, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 20));
    EXPECT_FALSE(CRunLoopModes::InDefaultMode()) << "a drag holds default-mode timers";
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 20));
    EXPECT_TRUE(CRunLoopModes::InDefaultMode());
    // Qt sends the double-click event in place of the second press.
    QTest::mouseDClick(&host, Qt::LeftButton, Qt::MetaModifier | Qt::ShiftModifier, QPoint(30, 99));
    // An up event takes its modifiers from the release, here none, and keeps the click count of
    // its press.
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 99));
    // A third press one pixel away, right after the double click, is counted as click 3.
    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(31, 99));
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(31, 99));
    // Alt becomes kModOption and y 1 becomes 99; no right-button release is recorded, so seven
    // events in all.
    QTest::mousePress(&host, Qt::RightButton, Qt::AltModifier, QPoint(1, 1));
    QTest::mouseRelease(&host, Qt::RightButton, Qt::AltModifier, QPoint(1, 1));

    ASSERT_EQ(view.aEvents.size(), 7u);
    struct Expected {
        const char* szKind;
        CPoint2D point;
        int nClicks;
        unsigned nModifiers;
    } const aExpected[] = {
        {"down", {10, 80}, 1, kModCommand},
        {"up", {10, 80}, 1, kModCommand},
        {"down", {30, 1}, 2, kModControl | kModShift},
        {"up", {30, 1}, 2, 0},
        {"down", {31, 1}, 3, 0},
        {"up", {31, 1}, 3, 0},
        {"rdown", {1, 99}, 1, kModOption},
    };
    for (size_t i = 0; i < std::size(aExpected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.aEvents[i].strKind, aExpected[i].szKind);
        EXPECT_EQ(view.aEvents[i].event.point, aExpected[i].point);
        EXPECT_EQ(view.aEvents[i].event.nClickCount, aExpected[i].nClicks);
        EXPECT_EQ(view.aEvents[i].event.nModifiers, aExpected[i].nModifiers);
    }

    // Wheel deltas in notches: away from the user is up, positive.
    QWheelEvent wheel(QPointF(50, 25), host.mapToGlobal(QPointF(50, 25)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    // angleDelta 240 is two notches of 120, so dDeltaY is 2; y 25 in the 100-high view becomes 75.
    QApplication::sendEvent(&host, &wheel);
    ASSERT_EQ(view.aWheels.size(), 1u);
    EXPECT_EQ(view.aWheels[0].dDeltaY, 2.0);
    EXPECT_EQ(view.aWheels[0].point, (CPoint2D{50, 75}));
    EXPECT_EQ(view.aWheels[0].nModifiers, kModCommand);

    QTest::keyClick(&host, Qt::Key_Escape);
    QTest::keyClick(&host, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&host, Qt::Key_A);
    // QTest presses the modifier keys too.
    std::erase_if(view.aKeys, [](const SKeyEvent& p_key) { return p_key.eKey == EKey::kOther && p_key.strText.empty(); });
    // After dropping the modifier keys' own events (kOther with no text), three keys are left.
    ASSERT_EQ(view.aKeys.size(), 3u);
    EXPECT_EQ(view.aKeys[0].eKey, EKey::kEscape);
    EXPECT_EQ(view.aKeys[1].eKey, EKey::kLeft);
    EXPECT_EQ(view.aKeys[1].nModifiers, kModShift);
    // The letter key arrives as its text, lower case without Shift.
    EXPECT_EQ(view.aKeys[2].strText, "a");
}

TEST(QtViewHost, PaintsYUpAndScrollsWithoutMovingChildViews)
{
    CQtViewHost host;
    CRecordingView view;
    host.SetDelegate(&view);
    host.resize(120, 80);
    QLabel child("child", &host);
    child.move(20, 30);
    host.show();

    // grab() renders the view; the marker at the y-up origin lands at the bottom-left, widget row
    // 77 of 80.
    const QImage image = host.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 77), QColor(Qt::red)) << "the marker at the bottom-left";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));

    // x 10.5 to 30.5 covers pixels 10 to 30, so the width is 21; y-up 0 to 10 in an 80-high view
    // is widget rows 70 to 79.
    EXPECT_EQ(host.ToWidget(CRect2D(10.5, 0, 20, 10)), QRect(10, 70, 21, 10));
    // Far off the view (a feature without a position), or around all of it:
    // clipped, not overflowing int.
    EXPECT_TRUE((host.ToWidget(CRect2D(-3e9, -3e9, 1e9, 1e9)) & host.rect()).isEmpty());
    // A rectangle far larger than the view is clipped to it, so its intersection is the whole
    // view.
    EXPECT_EQ(host.ToWidget(CRect2D(-1e12, -1e12, 3e12, 3e12)) & host.rect(), host.rect());
    // A corner at int's minimum, which must go through without overflowing.
    host.Invalidate(CRect2D(-2147483648.0, -2147483648.0, 100, 100));
    // Scroll moves only the view's pixels (the shift is 15 and 10), so the QLabel child keeps its
    // place.
    host.Scroll(CRect2D(0, 0, 120, 80), 15, 10);
    EXPECT_EQ(child.pos(), QPoint(20, 30)) << "a scroll of the view's pixels leaves child views alone";
}

namespace {

// As the map view draws: the map over all the painter allows, each marker
// only where it meets the rectangle to draw.
class CMapLikeView : public IViewDelegate {
public:
    // The map is filled over everything the painter allows; a marker is drawn only where it meets
    // the dirty rectangle.
    void Draw(CGraphicsContext& p_context, const CRect2D& p_rectDirty) override
    {
        p_context.SetFillColor({1, 1, 1, 1});
        p_context.FillRect(CRect2D(0, 0, 1000, 1000));
        p_context.SetFillColor({1, 0, 0, 1});
        for (const CRect2D& rect : arectMarkers)
            if (rect.Intersects(p_rectDirty))
                p_context.FillRect(rect);
    }
    std::vector<CRect2D> arectMarkers;
};

}  // namespace

TEST(QtViewHost, APaintOfSeveralRectanglesDrawsEachWithinItsOwn)
{
    // Two markers invalidated apart (a bulk edit's two features): drawing
    // the second rectangle must not lay the map over the first's marker.
    CQtViewHost host;
    CMapLikeView view;
    // Two markers far apart, at opposite corners of a 120 by 80 view.
    view.arectMarkers = {CRect2D(10, 10, 10, 10), CRect2D(80, 50, 10, 10)};
    host.SetDelegate(&view);
    host.resize(120, 80);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QRegion region;
    for (const CRect2D& rect : view.arectMarkers)
        region += host.ToWidget(rect);
    // Two rectangles, not one merged one, so the repaint below draws each rectangle on its own.
    ASSERT_EQ(region.rectCount(), 2);
    // The markers first painted with the map over them, then the two
    // rectangles alone; the window's pixels as they stand.
    std::vector<CRect2D> arect;
    // The swap empties the markers, so the first repaint draws the map alone; the second swap
    // brings them back for the repaint of the region.
    arect.swap(view.arectMarkers);
    host.repaint();
    arect.swap(view.arectMarkers);
    host.repaint(region);
    // grabWindow reads the window's pixels as they stand after the two repaints; grab() would
    // render the widget again instead.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(host.winId()).toImage();
    ASSERT_EQ(image.width(), 120);
    for (const CRect2D& rect : view.arectMarkers) {
        const QRect rectWidget = host.ToWidget(rect);
        // Each marker's centre must still be red: drawing the second rectangle must not cover the
        // first with white.
        EXPECT_EQ(image.pixelColor(rectWidget.center()), QColor(Qt::red)) << rectWidget.x() << "," << rectWidget.y();
    }
}

namespace {

// Both validator and command target: counts each validation, checks only the item whose selector
// is "OnRedo:", enables by bEnabled and records each command's selector.
class CToggleValidator : public IMenuValidator, public ICommandTarget {
public:
    bool ValidateMenuItem(SMenuItem& p_item) override
    {
        ++nValidations;
        p_item.bChecked = p_item.strSelector == "OnRedo:";
        return bEnabled;
    }
    void DoCommand(const SMenuItem& p_item) override { astrCommands.push_back(p_item.strSelector); }
    bool bEnabled = true;
    int nValidations = 0;
    std::vector<std::string> astrCommands;
};

// A menu item with a title, selector, tag and key equivalent.
SMenuItem Item(const char* p_szTitle, const char* p_szSelector, int p_nTag, const char* p_szKey)
{
    SMenuItem item;
    item.strTitle = p_szTitle;
    item.strSelector = p_szSelector;
    item.nTag = p_nTag;
    item.strKey = p_szKey;
    return item;
}

// An item whose submenu holds the given items.
SMenuItem Menu(const char* p_szTitle, std::vector<SMenuItem> p_aItems)
{
    SMenuItem item;
    item.strTitle = p_szTitle;
    item.aSubmenu = std::move(p_aItems);
    return item;
}

std::vector<SMenuItem> EditMenu()
{
    // Lower-case "z" and upper-case "Z" become Ctrl+Z and Ctrl+Shift+Z; "Series" starts empty and
    // is filled later through SetSubmenu.
    return {Menu("Edit", {Item("Undo", "OnUndo:", 1, "z"), Item("Redo", "OnRedo:", 2, "Z"), SMenuItem::Separator(),
                          Menu("Series", {})})};
}

}  // namespace

TEST(QtMenus, ActionsNamedAfterSelectorsAndKeyEquivalentsValidatedWhenTheyFire)
{
    QMainWindow window;
    CQtMenus menus;
    menus.SetMenuBar(window.menuBar());
    CToggleValidator validator;
    menus.SetMainMenu(EditMenu(), &validator, &validator);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Actions are found by selector without its trailing colon.
    QAction* pUndo = menus.Action("OnUndo");
    QAction* pRedo = menus.Action("OnRedo");
    ASSERT_TRUE(pUndo && pRedo);
    EXPECT_EQ(pUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(pRedo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // OnRedo: was checked by the validator, so its action is checkable and checked; OnUndo: is not
    // checkable at all.
    EXPECT_TRUE(pRedo->isChecked()) << "the validator's check mark";
    EXPECT_FALSE(pUndo->isCheckable()) << "a plain command shows no check box";
    EXPECT_TRUE(pUndo->isEnabled());

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    // The shortcut reaches DoCommand with the full selector.
    ASSERT_EQ(validator.astrCommands, std::vector<std::string>{"OnUndo:"});

    // The state changes without a validation in between: the key equivalent
    // still finds the action enabled, asks again and does nothing.
    validator.bEnabled = false;
    // No validation has run since bEnabled changed, so the action still looks enabled.
    ASSERT_TRUE(pUndo->isEnabled());
    const int nBefore = validator.nValidations;
    // The key equivalent asks the validator again before acting; the answer false stops the
    // command and disables the action.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(validator.astrCommands.size(), 1u);
    EXPECT_GT(validator.nValidations, nBefore);
    EXPECT_FALSE(pUndo->isEnabled());

    // After a handled event the menus validate again, once, later.
    validator.bEnabled = true;
    menus.ScheduleValidation();
    // Two requests are merged into one pass: after the events are handled the count grows by 2,
    // one validation for each of Undo and Redo.
    menus.ScheduleValidation();
    const int nScheduled = validator.nValidations;
    QCoreApplication::processEvents();
    EXPECT_EQ(validator.nValidations, nScheduled + 2) << "one validation of both items";
    EXPECT_TRUE(pUndo->isEnabled());

    // A submenu rebuilt at run time.
    ASSERT_TRUE(menus.SetSubmenu("Series", {Item("Topo50", "OnSelectSeries:", 7, "")}));
    // The new item's action is looked up by its selector, and triggering it sends the full
    // selector to the target.
    QAction* pSeries = menus.Action("OnSelectSeries");
    ASSERT_TRUE(pSeries);
    pSeries->trigger();
    EXPECT_EQ(validator.astrCommands.back(), "OnSelectSeries:");
    // false when no submenu has that title.
    EXPECT_FALSE(menus.SetSubmenu("Nothing", {}));
}

TEST(QtAlerts, PlainTextFirstButtonDefaultEscapeAnswersTheLast)
{
    CQtWindowSystem system;
    struct Seen {
        QString strText;
        Qt::TextFormat eFormat = Qt::AutoText;
        QString strDefault;
    } seen;
    // A zero-delay timer runs inside the alert's modal loop, so the active modal widget is the
    // box.
    QTimer::singleShot(0, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(pBox);
        // The default button's text, or an empty string if the box has none.
        seen = {pBox->text(), pBox->textFormat(), pBox->defaultButton() ? pBox->defaultButton()->text() : QString()};
        QTest::keyClick(pBox, Qt::Key_Escape);
    });
    // Title, message and buttons; Run returns the index of the button that answered.
    const int n = system.Alerts().Run({"Verify", "Delete <b>Hut</b> & 2 routes?", {"Yes", "No"}}, nullptr);
    EXPECT_EQ(n, 1) << "Escape answers the last button";
    EXPECT_EQ(seen.strText, "Delete <b>Hut</b> & 2 routes?");
    // Plain text, so the <b> tags and the & show as written.
    EXPECT_EQ(seen.eFormat, Qt::PlainText);
    EXPECT_EQ(seen.strDefault, "Yes");

    QTimer::singleShot(0, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(pBox);
        QTest::keyClick(pBox, Qt::Key_Return);
    });
    // Return takes the default, the first button, index 0.
    EXPECT_EQ(system.Alerts().Run({"Error", "x", {"OK", "Cancel copying"}}, nullptr), 0) << "Return: the default";
}

namespace {

// A recording stand-in for a desktop program: writes each argument it got on
// a line of its own into <folder>/<program>.args, and runs nothing else.
void WriteRecorder(const std::string& p_strFolder, const std::string& p_strProgram)
{
    const std::string strPath = p_strFolder + "/" + p_strProgram;
    // The arguments go to a .args.new file that mv then renames, so a reader waiting for .args
    // never sees a half-written file.
    ASSERT_TRUE(testsupport::WriteWholeFile(
        strPath, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + strPath + ".args.new\"\n"
                 "mv \"" + strPath + ".args.new\" \"" + strPath + ".args\"\n"));
    // Made executable so it can be run by its name through PATH.
    chmod(strPath.c_str(), 0755);
}

std::string WaitForFile(const std::string& p_strPath)
{
    // Polls every 25 ms, up to 200 times (about 5 s); the file is read whether or not it turned
    // up.
    for (int i = 0; i < 200 && !std::filesystem::exists(p_strPath); ++i)
        QTest::qWait(25);
    return testsupport::ReadWholeFile(p_strPath);
}

}  // namespace

TEST(QtDesktop, HostileTextsArriveAsOneArgumentAndNothingRuns)
{
    testsupport::CTempFolder tmp;
    const std::string strBin = tmp.File("bin");
    std::filesystem::create_directories(strBin);
    WriteRecorder(strBin, "xdg-open");
    WriteRecorder(strBin, "xdg-email");
    const std::string strPath = std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin");
    // The recorders come first on PATH, ahead of any installed xdg-open or xdg-email.
    testsupport::CScopedEnv path("PATH", (strBin + ":" + strPath).c_str());
    // Blanks and "#" in the path reach the opener percent-encoded in a file URL.
    const std::string strResources = tmp.File("res #1");
    // "res #1" becomes "res%20%231": the blank as %20 and "#" as %23.
    const std::string strResourcesUrl = "file://" + tmp.Path() + "/res%20%231";
    std::filesystem::create_directories(strResources + "/help");
    testsupport::WriteWholeFile(strResources + "/help/index.html", "<html></html>");
    testsupport::WriteWholeFile(strResources + "/help/Options.html", "<html></html>");
    testsupport::CScopedEnv resources("OROGRAF_RESOURCES", strResources.c_str());
    const std::string strCwd = std::filesystem::current_path();
    // The working folder moves to the temporary one, so a shell that ran "touch x" or "touch y"
    // would leave x or y there for the checks at the end.
    std::filesystem::current_path(tmp.Path());

    CQtWindowSystem system;
    // Quotes, a semicolon, $( ) and backquotes in one file name.
    const std::string strHostile = tmp.File("my maps/\"q\" 'a'; $(touch x) `touch y`.gpx");
    ASSERT_TRUE(system.Desktop().SendMail(strHostile));
    // "--attach" and then the whole path as a single argument.
    EXPECT_EQ(WaitForFile(strBin + "/xdg-email.args"), "--attach\n" + strHostile + "\n");

    struct Case {
        const char* szAnchor;
        const char* szPage;
    } const aCases[] = {
        {"Options", "/help/Options.html"},
        {"Missing", "/help/index.html"},
        {"", "/help/index.html"},
        {"../../etc/passwd", "/help/index.html"},
        {"$(touch x)", "/help/index.html"},
    };
    // Only an existing page is opened by its name; unknown, empty, path-climbing and shell-like
    // anchors all open index.html.
    for (const Case& c : aCases) {
        // Removed first, so WaitForFile waits for this opening's arguments and not the last one's.
        std::filesystem::remove(strBin + "/xdg-open.args");
        ASSERT_TRUE(system.Desktop().OpenHelp(c.szAnchor));
        EXPECT_EQ(WaitForFile(strBin + "/xdg-open.args"), strResourcesUrl + c.szPage + "\n") << c.szAnchor;
    }

    // Texts that are no web or mail address start nothing; an address with
    // a shell's characters goes whole as the one argument.
    std::filesystem::remove(strBin + "/xdg-open.args");
    // Each is refused with false; a file URL, shell text, a javascript: address and a text
    // starting with an option are all no web or mail address.
    for (const char* sz : {"file:///etc/passwd", "$(touch x)", "`touch y`", "javascript:alert(1)", "-x http://a.b"})
        EXPECT_FALSE(system.Desktop().OpenUrl(sz)) << sz;
    const std::string strUrl = "https://example.org/a?b=1&c=$HOME;d=(x)'y'";
    // The shell's characters in the query stay in the single argument exactly as written.
    ASSERT_TRUE(system.Desktop().OpenUrl(strUrl));
    EXPECT_EQ(WaitForFile(strBin + "/xdg-open.args"), strUrl + "\n");
    // Neither touch ran at any point.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("x")));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("y")));
    std::filesystem::current_path(strCwd);
}

TEST(QtDesktop, AnOpenerThatCannotStartOrFailsIsReportedWithTheFile)
{
    testsupport::CTempFolder tmp;
    const std::string strBin = tmp.File("bin");
    std::filesystem::create_directories(strBin);
    // Only this folder on PATH: xdg-email is missing, xdg-open ends with 3.
    ASSERT_TRUE(testsupport::WriteWholeFile(strBin + "/xdg-open", "#!/bin/sh\nexit 3\n"));
    chmod((strBin + "/xdg-open").c_str(), 0755);
    // PATH holds this folder alone, so xdg-email is missing and xdg-open is the script that ends
    // with 3.
    testsupport::CScopedEnv path("PATH", strBin.c_str());

    CQtWindowSystem system;
    std::vector<std::string> astrFailures;
    const auto failed = [&](const std::string& p_str) { astrFailures.push_back(p_str); };
    // The failure comes through the callback later, hence the wait of up to 5 s.
    system.Desktop().SendMail("/tmp/a b.gpx", failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return astrFailures.size() == 1; }, 5000));
    // true although the opener will fail: the failure is reported through the callback, not the
    // return value.
    EXPECT_TRUE(system.Desktop().OpenHelp("index", failed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return astrFailures.size() == 2; }, 5000));
    ASSERT_EQ(astrFailures.size(), 2u);
    EXPECT_EQ(astrFailures[0], "xdg-email could not be started.\nFile: /tmp/a b.gpx");
    // The message starts with the status; the help page's path follows after "File: ".
    EXPECT_EQ(astrFailures[1].rfind("xdg-open ended with status 3.\nFile: ", 0), 0u) << astrFailures[1];
    EXPECT_NE(astrFailures[1].find("/help/index.html"), std::string::npos) << astrFailures[1];
}

TEST(QtViewHost, CursorFromImageAndHotSpot)
{
    CQtViewHost host;
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // A non-empty image gives a bitmap cursor with the given hot spot; an empty CImage brings back
    // the arrow.
    host.SetCursor(CImage(image), {3, 12});
    EXPECT_EQ(host.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(host.cursor().hotSpot(), QPoint(3, 12));
    host.SetCursor(CImage(), {});
    EXPECT_EQ(host.cursor().shape(), Qt::ArrowCursor);
}

TEST(QtToolbar, ItemsByIdentifierRebuiltAndSendingTheirSelectors)
{
    QToolBar bar;
    CQtToolbar toolbar(&bar);
    CToggleValidator target;
    SToolbarItem zoom{"ZoomIn", "Zoom in", "Zoom in one step", "", "OnZoomIn:", 0, true, false};
    SToolbarItem separator;
    separator.bSeparator = true;
    SToolbarItem draw{"Draw", "Draw", "", "", "OnDrawTrack:", 3, true, false};
    // Each call replaces the toolbar's items: after the second, the separator is gone and Draw
    // comes before ZoomIn, two actions in all.
    toolbar.SetItems({zoom, separator, draw}, &target);
    toolbar.SetItems({draw, zoom}, &target);  // another mode
    EXPECT_EQ(toolbar.Identifiers(), (std::vector<std::string>{"Draw", "ZoomIn"}));
    ASSERT_EQ(bar.actions().size(), 2);
    // Each action's object name is its item's identifier.
    QAction* pZoom = bar.findChild<QAction*>("ZoomIn");
    ASSERT_TRUE(pZoom);
    EXPECT_EQ(pZoom->toolTip(), "Zoom in one step");
    pZoom->trigger();
    EXPECT_EQ(target.astrCommands, std::vector<std::string>{"OnZoomIn:"});
    // States and labels change in place; the first build's actions are gone.
    SToolbarItem off = zoom;
    off.bEnabled = false;
    off.strLabel = "Closer";
    // UpdateItems changes the matching items in place and keeps their order.
    toolbar.UpdateItems({off});
    EXPECT_EQ(toolbar.Identifiers(), (std::vector<std::string>{"Draw", "ZoomIn"}));
    // Pending deferred deletions are delivered first, so an object already marked for deletion is
    // not counted as a second "ZoomIn".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QAction*> apZoom = bar.findChildren<QAction*>("ZoomIn");
    ASSERT_EQ(apZoom.size(), 1);
    EXPECT_FALSE(apZoom[0]->isEnabled());
    EXPECT_EQ(apZoom[0]->text(), "Closer");
    EXPECT_EQ(bar.actions().size(), 2);
}

TEST(QtTimers, DefaultModeTimerHeldThroughAModalRunThenFiresOnce)
{
    CQtWindowSystem system;
    std::unique_ptr<ITimer> pTimer = system.CreateTimer();
    std::unique_ptr<ITimer> pCommon = system.CreateTimer();
    int nDefault = 0;
    int nCommon = 0;
    QDialog dialog;
    int nDuringRun = -1;
    // The run ends once the every-mode timer has fired a few times, however
    // slowly a loaded machine lets the loop turn.
    auto end = [&] {
        if (nDuringRun < 0) {
            nDuringRun = nDefault;
            dialog.done(1);
        }
    };
    // true in the third place holds this timer outside the default mode; the other timer below has
    // false and fires in every mode.
    pTimer->Start(0.005, true, true, [&] { ++nDefault; });
    pCommon->Start(0.005, true, false, [&] {
        if (++nCommon == 4)
            end();
    });
    // A fallback that ends the run if the every-mode timer never reaches 4.
    QTimer::singleShot(20000, &dialog, end);
    {
        // For the scope's life the run loop is out of default mode, as during a modal run of this
        // system.
        CRunLoopModes::CScope modal;  // as a modal run of this system does
        dialog.exec();
    }
    EXPECT_EQ(nDuringRun, 0) << "held while the modal run lasts";
    EXPECT_EQ(nDefault, 1) << "fired once on the return to the default mode";
    EXPECT_GE(nCommon, 4) << "a timer for every mode fires in the modal loop";
    // Both timers are stopped before their callbacks' captured locals go out of scope.
    pTimer->Stop();
    pCommon->Stop();
}

namespace {

using testsupport::WhenModal;

// Types the name into the save panel and confirms it. (A file the panel
// picked for an earlier name is let go, as typing with the focus there does.)
void TypeAndConfirm(QFileDialog* p_pPanel, const QString& p_strName)
{
    // These object names are those of the widgets in Qt's own (non-native) file dialog.
    auto* pName = p_pPanel->findChild<QLineEdit*>("fileNameEdit");
    auto* pList = p_pPanel->findChild<QListView*>("listView");
    ASSERT_TRUE(pName && pList);
    // Clearing the list's selection makes the panel take the typed name, not a file picked
    // earlier.
    pList->clearSelection();
    pName->setText(p_strName);
    QTest::keyClick(pName, Qt::Key_Return);
}

}  // namespace

// A panel with its own rule of what to show (the feature export's: its
// types and files without an extension) names those types in its filter,
// shows what the rule lets through, and offers all files as well.
TEST(QtFilePanels, APanelWithItsOwnRuleNamesItsTypesAndOffersAllFiles)
{
    testsupport::CTempFolder tmp;
    for (const char* sz : {"walk.gpx", "backup.xmlf", "plain", "notes.txt"})
        ASSERT_TRUE(testsupport::WriteWholeFile(tmp.File(sz), "x"));
    CQtWindowSystem system;
    SFilePanel panel;
    panel.strTitle = "Choose export file of type gpx, xmlf or csv";
    panel.strFolder = tmp.Path();
    panel.astrTypes = {"gpx", "xmlf", "csv"};
    // Names without a dot or ending in one of the three types pass: plain, walk.gpx and
    // backup.xmlf do, notes.txt does not.
    panel.shouldShow = [](const std::string& p_str) {
        const std::string strName = std::filesystem::path(p_str).filename().string();
        return strName.find('.') == std::string::npos || strName.ends_with(".gpx") || strName.ends_with(".xmlf") ||
               strName.ends_with(".csv");
    };
    QStringList astrFilters, astrShown, astrAll;
    const auto shown = [](QFileDialog* p_pPanel) {
        auto* pList = p_pPanel->findChild<QListView*>("listView");
        QStringList astr;
        // The list view's entries under its root, sorted so the order of listing does not matter.
        for (int i = 0; pList && i < pList->model()->rowCount(pList->rootIndex()); ++i)
            astr << pList->model()->index(i, 0, pList->rootIndex()).data().toString();
        astr.sort();
        return astr;
    };
    WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        astrFilters = pPanel->nameFilters();
        // The list fills in later; waits up to 50 times 20 ms for the three entries the rule lets
        // through.
        for (int i = 0; i < 50 && shown(pPanel).size() < 3; ++i)
            QTest::qWait(20);
        astrShown = shown(pPanel);
        pPanel->selectNameFilter(astrFilters.value(1));
        // selectNameFilter alone changes the filter in the panel; the signal is emitted by hand,
        // as a user's choice of the filter would emit it, so whatever listens for it sees the
        // change too.
        emit pPanel->filterSelected(astrFilters.value(1));
        for (int i = 0; i < 50 && shown(pPanel).size() < 4; ++i)
            QTest::qWait(20);
        astrAll = shown(pPanel);
        // Cancelled, so RunSave gives no value.
        pPanel->reject();
    });
    EXPECT_FALSE(system.FilePanels().RunSave(panel, nullptr).has_value());
    ASSERT_EQ(astrFilters.size(), 2);
    EXPECT_TRUE(astrFilters[0].startsWith("GPX, XMLF or CSV files")) << astrFilters[0].toStdString();
    EXPECT_EQ(astrFilters[1], "All files (*)");
    EXPECT_EQ(astrShown, (QStringList{"backup.xmlf", "plain", "walk.gpx"}));
    EXPECT_EQ(astrAll, (QStringList{"backup.xmlf", "notes.txt", "plain", "walk.gpx"}));
}

TEST(QtFilePanels, SavePanelFiltersItsTypeStartsInDocumentsThenWhereLastSavedAndAddsTheExtension)
{
    testsupport::CTempFolder tmp;
    const std::string strDocuments = tmp.File("Documents");
    const std::string strMaps = strDocuments + "/Trips";
    std::filesystem::create_directories(strMaps);
    ASSERT_TRUE(testsupport::WriteWholeFile(strDocuments + "/old.pdf", "kept"));
    // HOME and the documents folder point into the temporary folder, so "Documents" is the one
    // made above.
    testsupport::CScopedEnv home("HOME", tmp.Path().c_str());
    testsupport::CScopedEnv documents("XDG_DOCUMENTS_DIR", strDocuments.c_str());
    CQtWindowSystem system;
    SFilePanel panel;
    panel.strTitle = "Choose export file of type pdf";
    panel.astrTypes = {"pdf"};
    // With other types not allowed, the panel has one filter and no "All files".
    panel.bAllowOtherTypes = false;

    // First: in Documents, PDF files only. "old" is asked about as
    // "old.pdf" (and kept when the answer is no); "map" becomes "map.pdf".
    QString strFolder, strReplace;
    QStringList astrFilters;
    WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        strFolder = pPanel->directory().absolutePath();
        astrFilters = pPanel->nameFilters();
        // The replace question for old.pdf; Escape answers No.
        WhenModal<QMessageBox>([&](QMessageBox* pBox) {
            strReplace = pBox->text();
            QTest::keyClick(pBox, Qt::Key_Escape);
        });
        // "old" is asked about as old.pdf; after the No the panel stays open and "map" is typed
        // next.
        TypeAndConfirm(pPanel, "old");
        TypeAndConfirm(pPanel, "map");
    });
    EXPECT_EQ(system.FilePanels().RunSave(panel, nullptr), strDocuments + "/map.pdf");
    EXPECT_EQ(strFolder.toStdString(), strDocuments);
    EXPECT_EQ(astrFilters, QStringList{"PDF files (*.pdf)"});
    EXPECT_TRUE(strReplace.contains("old.pdf")) << strReplace.toStdString();
    EXPECT_EQ(testsupport::ReadWholeFile(strDocuments + "/old.pdf"), "kept");

    // Saved into another folder, the next panel of the kind opens there; a
    // name with another extension gets ".pdf" after it.
    WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        // Moved into Trips; "notes.txt" keeps its extension and gets ".pdf" after it, as txt is
        // not among the types.
        pPanel->setDirectory(QString::fromStdString(strMaps));
        TypeAndConfirm(pPanel, "notes.txt");
    });
    EXPECT_EQ(system.FilePanels().RunSave(panel, nullptr), strMaps + "/notes.txt.pdf");
    // The next panel like the last one opens where the last save went.
    WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        strFolder = pPanel->directory().absolutePath();
        QTest::keyClick(pPanel, Qt::Key_Escape);
    });
    EXPECT_EQ(system.FilePanels().RunSave(panel, nullptr), std::nullopt);
    EXPECT_EQ(strFolder.toStdString(), strMaps);

    // Another kind of panel still starts in Documents.
    SFilePanel other = panel;
    other.strTitle = "Choose file name";
    other.astrTypes = {"gpx", "xmlf", "csv"};
    WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        strFolder = pPanel->directory().absolutePath();
        astrFilters = pPanel->nameFilters();
        QTest::keyClick(pPanel, Qt::Key_Escape);
    });
    // Other title and types: it starts in Documents, and its three types share one filter.
    EXPECT_EQ(system.FilePanels().RunSave(other, nullptr), std::nullopt);
    EXPECT_EQ(strFolder.toStdString(), strDocuments);
    EXPECT_EQ(astrFilters, QStringList{"GPX, XMLF or CSV files (*.gpx *.xmlf *.csv)"});
}

// A typed name with a dot ("Mt. Cook") is asked about as the file the panel
// answers ("Mt. Cook.pdf"): No keeps the panel open and the file as it was,
// Yes answers that path.
TEST(QtFilePanels, SavePanelAsksAboutTheFileItWillAnswerForANameWithADot)
{
    struct SCase {
        std::vector<std::string> astrTypes;
        const char* szExisting;
    } const aCases[] = {{{"pdf"}, "Mt. Cook.pdf"}, {{"gpx", "xmlf", "csv"}, "Mt. Cook.gpx"}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szExisting);
        testsupport::CTempFolder tmp;
        const std::string strExisting = tmp.File(c.szExisting);
        ASSERT_TRUE(testsupport::WriteWholeFile(strExisting, "kept"));
        CQtWindowSystem system;
        SFilePanel panel;
        panel.strTitle = "Choose file name";
        panel.astrTypes = c.astrTypes;
        panel.bAllowOtherTypes = false;

        QString strAsked;
        WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
            pPanel->setDirectory(QString::fromStdString(tmp.Path()));
            WhenModal<QMessageBox>([&](QMessageBox* pBox) {
                strAsked = pBox->text();
                QTest::keyClick(pBox, Qt::Key_Escape);
            });
            // ".Cook" is not one of the types, so the panel adds the extension and asks about the
            // file it would answer, "Mt. Cook" plus the first type.
            TypeAndConfirm(pPanel, "Mt. Cook");
            // Still open after the No.
            if (QApplication::activeModalWidget() == pPanel)
                QTest::keyClick(pPanel, Qt::Key_Escape);
        });
        EXPECT_EQ(system.FilePanels().RunSave(panel, nullptr), std::nullopt);
        EXPECT_TRUE(strAsked.startsWith(QString::fromUtf8(c.szExisting) + " already exists")) << strAsked.toStdString();
        // The No left the existing file's contents as they were.
        EXPECT_EQ(testsupport::ReadWholeFile(strExisting), "kept");

        strAsked.clear();
        WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
            pPanel->setDirectory(QString::fromStdString(tmp.Path()));
            WhenModal<QMessageBox>([&](QMessageBox* pBox) {
                strAsked = pBox->text();
                // Yes accepts the replacement, so RunSave answers the existing file's path.
                pBox->button(QMessageBox::Yes)->click();
            });
            TypeAndConfirm(pPanel, "Mt. Cook");
        });
        EXPECT_EQ(system.FilePanels().RunSave(panel, nullptr), strExisting);
        EXPECT_FALSE(strAsked.isEmpty());
    }
}
