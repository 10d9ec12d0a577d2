// The legend in the real program on its own X server: View > Legend opened
// from the keyboard as a user would, the window grabbed and looked at, its
// place kept when the program ends.
#include "ProgramUnderXvfb.h"

#include <gtest/gtest.h>
#include <set>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::Xdotool;

TEST(LegendProgram, ViewLegendOpensTheLegendAtTheScreensBottomLeft)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QString strMain = WaitForWindow("^Orograf");
    ASSERT_FALSE(strMain.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strMain}));

    // File is the menu bar's first title; View is three titles on, and
    // Legend its last item.
    ASSERT_TRUE(apptest::OpenMenuBarMenu(3));
    Grab("orograf-view-menu");
    ASSERT_TRUE(Xdotool({"key", "Up", "Return"}));
    ASSERT_FALSE(WaitForWindow("^Demo 1:50 000 legend").isEmpty());

    // The main window is 1000 wide: 256 x 470 at the bottom-left corner,
    // white with the legend's dark title and frame.
    struct SLook {
        size_t nColours = 0;
        int nWhite = 0, nDark = 0, nTitle = 0;
    };
    const auto look = [](const QImage& p_screen) {
        SLook look;
        const QRect rect(0, p_screen.height() - 470, 256, 470);
        std::set<QRgb> setColours;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb rgb = p_screen.pixel(x, y);
                setColours.insert(rgb);
                look.nWhite += qGray(rgb) > 245;
                look.nDark += qGray(rgb) < 60;
            }
        look.nColours = setColours.size();
        // The title's letters in the top 30 rows.
        for (int y = rect.top() + 3; y < rect.top() + 30; ++y)
            for (int x = 60; x < 200; ++x)
                look.nTitle += qGray(p_screen.pixel(x, y)) < 60;
        return look;
    };
    const auto drawn = [&](const SLook& p_look) {
        return p_look.nColours > 200u && p_look.nWhite > 256 * 470 / 2 && p_look.nDark > 500 && p_look.nTitle > 50;
    };
    const QImage screen = apptest::GrabUntil("orograf-legend", [&](const QImage& p) { return drawn(look(p)); });
    ASSERT_FALSE(screen.isNull());
    const SLook shown = look(screen);
    EXPECT_GT(shown.nColours, 200u) << "the styles' colours";
    EXPECT_GT(shown.nWhite, 256 * 470 / 2) << "the legend's paper";
    EXPECT_GT(shown.nDark, 500) << "its title, frame and names";
    EXPECT_GT(shown.nTitle, 50);

    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    EXPECT_EQ(home.StateValue("Legend", "Width"), "256");
    // At the corner: both 0, which a parameter block leaves out.
    EXPECT_EQ(home.StateValue("Legend", "Left"), "");
    EXPECT_EQ(home.StateValue("Legend", "Bottom"), "");
}
