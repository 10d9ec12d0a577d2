// The splash window and the application's delegate, and the help pages:
// through the scripted window system, and the pages as files.

#include "app/HelpAnchors.h"
#include "app/SplashWindow.h"
#include "platform/system/Folders.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using platform::SFrame;
using platform::fake::CFakeWindowSystem;

namespace {

// Builds the temporary folder first, then a fake window system that keeps window frames in that
// folder's "Frames" file, and installs it so the app code under test uses it.
class SplashTest : public ::testing::Test {
protected:
    SplashTest() : m_system(m_tmp.File("Frames")) { m_system.Install(); }

    // Must stay declared before m_system: members are built in declaration order, and the
    // constructor hands m_tmp's path to m_system.
    testsupport::CTempFolder m_tmp;
    CFakeWindowSystem m_system;
};

// Each case expects the window centred on the first screen in the list, which the fake treats as
// primary. For example, 1920x1080 with a 480x300 frame gives (720, 390), and 400x200 gives (-40,
// -50), so it overhangs by the same amount on each side.
TEST_F(SplashTest, CentredInThePrimaryScreensUsableAreaWhateverItsFrame)
{
    struct Case {
        std::vector<SFrame> aScreens;
        SFrame frame;
    } const aCases[] = {
        {{{0, 0, 1920, 1080}}, {200, 150, 480, 300}},
        // A panel at the top; the layout placed the window elsewhere.
        {{{0, 27, 1366, 741}}, {900, 600, 480, 300}},
        // The primary screen is the right one of two.
        {{{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}}, {0, 0, 481, 301}},
        // Smaller than the window: it overhangs evenly.
        {{{0, 0, 400, 200}}, {0, 0, 480, 300}},
    };
    for (const Case& c : aCases) {
        m_system.aScreens = c.aScreens;
        SplashDialog* pSplash = new SplashDialog;
        ASSERT_TRUE(pSplash->Create(SplashDialog::kLayout, nullptr));
        auto* pWindow = m_system.Window(SplashDialog::kLayout);
        // Sets the window's frame after Create, so the centring must use the frame the window has
        // when Show runs.
        pWindow->SetFrame(c.frame);
        pSplash->Show();
        const SFrame& screen = c.aScreens.front();
        ASSERT_TRUE(pWindow->TopLeft());
        EXPECT_EQ(*pWindow->TopLeft(), (platform::SScreenPoint{screen.x + (screen.width - c.frame.width) / 2,
                                                               screen.y + (screen.height - c.frame.height) / 2}));
        EXPECT_TRUE(pWindow->IsVisible());
        // An empty autosave name keeps the frame out of the "Frames" file, which the check after
        // the loop relies on.
        EXPECT_EQ(pWindow->AutosaveName(), "");
        pSplash->DoHide();
        // Runs the deferred frees so the previous case's window is gone before the next case
        // creates another one under the same layout name.
        m_system.RunDeferred();
    }
    // Never remembered between runs.
    EXPECT_FALSE(fs::exists(m_tmp.File("Frames")) && !testsupport::ReadWholeFile(m_tmp.File("Frames")).empty());
}

// Launching opens the help start page and starts a one-shot 2.5 s timer, the last one in apTimers.
// When it fires, the delegate drops the splash at once, but the window is only freed when deferred
// work runs.
TEST_F(SplashTest, LaunchShowsTheSplashAndTheHelpStartPageAndTheTimerFreesIt)
{
    OrografApp app(nullptr);
    app.ApplicationDidFinishLaunching();
    ASSERT_NE(app.Splash(), nullptr);
    EXPECT_EQ(m_system.desktop.astrHelp, (std::vector<std::string>{help::kStartPage}));
    platform::fake::CTimer* pTimer = m_system.apTimers.back();
    EXPECT_EQ(pTimer->Interval(), 2.5);
    EXPECT_FALSE(pTimer->Repeating());
    ASSERT_TRUE(m_system.Window(SplashDialog::kLayout)->IsVisible());

    pTimer->Elapse();
    EXPECT_EQ(app.Splash(), nullptr);
    m_system.RunDeferred();
    EXPECT_EQ(m_system.Window(SplashDialog::kLayout), nullptr) << "the window and its controller are freed";
}

// Closing the window directly must both stop the timer and clear the delegate's pointer, so that a
// later firing would find nothing to hide.
TEST_F(SplashTest, ClosedAnotherWayItsTimerHasNothingLeftToDo)
{
    OrografApp app(nullptr);
    app.ApplicationDidFinishLaunching();
    platform::fake::CTimer* pTimer = m_system.apTimers.back();
    m_system.Window(SplashDialog::kLayout)->Close();
    EXPECT_FALSE(pTimer->IsActive());
    EXPECT_EQ(app.Splash(), nullptr);
    m_system.RunDeferred();
    EXPECT_EQ(m_system.Window(SplashDialog::kLayout), nullptr);
}

// Destroying the delegate frees the splash window at once, without waiting for RunDeferred.
// Running the leftover deferred work afterwards must then cope with the delegate being gone.
TEST_F(SplashTest, ADelegateEndingWhileTheSplashShowsFreesIt)
{
    {
        OrografApp app(nullptr);
        app.ApplicationDidFinishLaunching();
        EXPECT_TRUE(app.ApplicationShouldTerminate());
    }
    EXPECT_EQ(m_system.Window(SplashDialog::kLayout), nullptr);
    m_system.RunDeferred();
}

TEST_F(SplashTest, AHelpPageThatCannotBeShownIsReported)
{
    // Covers both ways the desktop can fail: the viewer cannot start, or it starts and ends badly.
    // Each must produce exactly one alert.
    for (bool bCannotStart : {true, false}) {
        m_system.desktop.bCannotStart = bCannotStart;
        m_system.desktop.bEndsBadly = !bCannotStart;
        m_system.alerts.Expect(0);
        OpenHelpPage(help::kOptions);
        ASSERT_EQ(m_system.alerts.aShown.size(), 1u);
        const platform::SAlert alert = m_system.alerts.aShown.back();
        EXPECT_EQ(alert.strTitle, "Error");
        EXPECT_EQ(alert.astrButtons, (std::vector<std::string>{"OK"}));
        // An rfind starting at position 0 is a prefix test: the message must begin with
        // kCannotOpen.
        EXPECT_EQ(alert.strMessage.rfind(help::kCannotOpen, 0), 0u) << alert.strMessage;
        EXPECT_NE(alert.strMessage.find("File: help/Options"), std::string::npos) << alert.strMessage;
        m_system.alerts.aShown.clear();
    }
    m_system.desktop.bEndsBadly = false;
    // An empty page name falls back to the start page and raises no alert.
    OpenHelpPage("");
    EXPECT_TRUE(m_system.alerts.aShown.empty());
    EXPECT_EQ(m_system.desktop.astrHelp.back(), help::kStartPage);
}

TEST_F(SplashTest, TheLaunchPageFailingAlertsNothing)
{
    // A desktop without a browser: the launch's unasked page is not worth
    // an alert over the splash at every start.
    m_system.desktop.bEndsBadly = true;
    {
        OrografApp app(nullptr);
        app.ApplicationDidFinishLaunching();
        EXPECT_EQ(m_system.desktop.astrHelp, (std::vector<std::string>{help::kStartPage}));
        EXPECT_TRUE(m_system.alerts.aShown.empty());
    }
    m_system.RunDeferred();
}

// ---- The pages -------------------------------------------------------------

std::string HelpSource()
{
    // The help pages as they sit in the source tree, with OROGRAF_SOURCE_DIR naming its root.
    return std::string(OROGRAF_SOURCE_DIR) + "/resources/help";
}

// Each anchor needs its page both in the sources and in the resource folder the build stages, so a
// page left out of staging fails here.
TEST(HelpPages, EveryAnchorHasItsPageInTheSourcesAndTheStagedResources)
{
    for (const char* szAnchor : help::kAnchors) {
        EXPECT_TRUE(fs::is_regular_file(HelpSource() + "/" + szAnchor + ".html")) << szAnchor;
        EXPECT_TRUE(fs::is_regular_file(platform::ResourceFolder() + "/help/" + szAnchor + ".html")) << szAnchor;
    }
    EXPECT_TRUE(fs::is_regular_file(platform::ResourceFolder() + "/Splash.png"));
}

TEST(HelpPages, PagesAreWellFormedHtmlAndTheirLinksResolve)
{
    QStringList astrPages;
    for (const auto& entry : fs::directory_iterator(HelpSource())) {
        if (entry.path().extension() != ".html")
            continue;
        astrPages << QString::fromStdString(entry.path().string());
        const std::string strPage = testsupport::ReadWholeFile(entry.path().string());
        for (const std::string strAttribute : {"href=\"", "src=\""}) {
            for (size_t n = strPage.find(strAttribute); n != std::string::npos;
                 n = strPage.find(strAttribute, n + 1)) {
                const size_t nStart = n + strAttribute.size();
                // Takes the attribute value up to the next quote. For example,
                // href="Options.html#units" becomes the link "Options.html#units" and the target
                // "Options.html", which must exist in the source help folder.
                const std::string strLink = strPage.substr(nStart, strPage.find('"', nStart) - nStart);
                const std::string strTarget = strLink.substr(0, strLink.find('#'));
                // A target with a colon or a leading slash is a scheme or an absolute path, so it
                // would leave the help folder.
                EXPECT_FALSE(strTarget.empty() || strTarget.find(':') != std::string::npos || strTarget[0] == '/')
                    << entry.path().filename() << " links outside the help folder: " << strLink;
                EXPECT_TRUE(strTarget.empty() || fs::is_regular_file(HelpSource() + "/" + strTarget))
                    << entry.path().filename() << " links to a missing " << strTarget;
            }
        }
    }
    // There must be at least as many pages as anchors, so an empty or wrongly named folder cannot
    // pass with no pages to check.
    ASSERT_GE(astrPages.size(), static_cast<qsizetype>(std::size(help::kAnchors)));
    QProcess xmllint;
    // Runs xmllint in HTML mode without output, as a parse only. Any warning appears on stderr, so
    // stderr must be empty as well as the exit code zero.
    xmllint.start("xmllint", QStringList{"--html", "--noout"} + astrPages);
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0);
    EXPECT_EQ(xmllint.readAllStandardError().toStdString(), "");
}

}  // namespace
