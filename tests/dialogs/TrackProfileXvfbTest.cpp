// The track profile window in the orograf program itself, on a private X
// server, over the demo features: the map centred on the timed walk, its
// context menu's "Track profile" chosen with the keyboard; the altitude chart
// is a white plot with black axes and the walk's red along a line, a hover on
// the line shows a tip, and the speed chart comes with Ctrl+Tab. Each step is
// grabbed (OROGRAF_GRAB_DIR keeps the pictures).

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include "DemoMaps.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

// Where the profile window is put (there is no window manager to place it).
constexpr int kDialogX = 60;
constexpr int kDialogY = 40;

bool IsRed(QRgb p_rgb)
{
    return qRed(p_rgb) > 200 && qGreen(p_rgb) < 80 && qBlue(p_rgb) < 80;
}

bool IsBlack(QRgb p_rgb)
{
    return qRed(p_rgb) < 60 && qGreen(p_rgb) < 60 && qBlue(p_rgb) < 60;
}

// A 1-pixel black line on a pixel boundary covers two rows half each.
bool IsLine(QRgb p_rgb)
{
    return qGray(p_rgb) < 150;
}

// What a chart shows: its white, black and red pixels, the longest dark
// row (the x axis) and the longest dark column in its left half (the y
// axis), and the first red pixel found scanning from the middle column
// outwards (a point on the line).
struct SChart {
    int nWhite = 0, nBlack = 0, nRed = 0;
    int nXAxis = 0, nYAxis = 0;
    QPoint ptOnLine{-1, -1};
};

SChart Look(const QImage& p_image)
{
    SChart chart;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x) {
            const QRgb rgb = p_image.pixel(x, y);
            chart.nWhite += (rgb & 0xFFFFFF) == 0xFFFFFF;
            chart.nBlack += IsBlack(rgb);
            chart.nRed += IsRed(rgb);
        }
    for (int y = 0; y < p_image.height(); ++y) {
        int nRow = 0;
        for (int x = 0; x < p_image.width(); ++x)
            nRow += IsLine(p_image.pixel(x, y));
        chart.nXAxis = std::max(chart.nXAxis, nRow);
    }
    for (int x = 0; x < p_image.width() / 2; ++x) {
        int nColumn = 0;
        for (int y = 0; y < p_image.height(); ++y)
            nColumn += IsLine(p_image.pixel(x, y));
        chart.nYAxis = std::max(chart.nYAxis, nColumn);
    }
    for (int d = 0; d < p_image.width() / 2 && chart.ptOnLine.x() < 0; ++d)
        for (int x : {p_image.width() / 2 + d, p_image.width() / 2 - d})
            for (int y = 0; y < p_image.height() && chart.ptOnLine.x() < 0; ++y)
                if (IsRed(p_image.pixel(x, y)))
                    chart.ptOnLine = QPoint(x, y);
    return chart;
}

}  // namespace

TEST(TrackProfileProgram, TheWalksProfileFromItsContextMenuShowsChartsAndAHoverTip)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError))
        << strError;
    // The map centred on a point of the walk between the camp and the spring,
    // away from the route and the points.
    CWorldPoint wptOnWalk;
    {
        COrografObjectManager manager(CUserFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        CUserFeature* pWalk = demo::FindDemoWalk(manager);
        ASSERT_NE(pWalk, nullptr);
        CWorldPath* pPath = pWalk->Path();
        ASSERT_GT(pPath->Count(), 10);
        wptOnWalk = (*pPath)[static_cast<unsigned long>(pPath->Count() * 2 / 5)];
        pWalk->Release();
    }
    home.WriteState("MapCenterDemo", {{"WLatitude", std::to_string(wptOnWalk.Latitude())},
                                      {"WLongitude", std::to_string(wptOnWalk.Longitude())}});

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // The walk's context menu: Export, Draw, Split, then the profile.
    ASSERT_TRUE(apptest::OpenContextMenuAtMapCentre("orograf-walk-context-menu"));
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));

    const QString strDialog = WaitForWindow("^Track profile$");
    ASSERT_FALSE(strDialog.isEmpty()) << program.Errors();
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", strDialog, QString::number(kDialogX), QString::number(kDialogY)}));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strDialog}));
    // The window's inside below its tab bar, clear of the tab view's frame.
    const QRect rectPlot(kDialogX + 20, kDialogY + 60, 780, 470);
    const int nPixels = rectPlot.width() * rectPlot.height();
    const auto drawn = [nPixels](const SChart& p_chart) {
        return p_chart.nWhite > nPixels / 2 && p_chart.nBlack > 500 && p_chart.nXAxis > 400 && p_chart.nYAxis > 300 &&
               p_chart.nRed > 300;
    };

    const QImage altitude =
        apptest::GrabUntil("orograf-profile-altitude", [&](const QImage& p) { return drawn(Look(p.copy(rectPlot))); });
    ASSERT_FALSE(altitude.isNull());
    const SChart chart = Look(altitude.copy(rectPlot));
    EXPECT_GT(chart.nWhite, nPixels / 2) << "a white plot";
    EXPECT_GT(chart.nBlack, 500) << "black axes, ticks and labels";
    EXPECT_GT(chart.nXAxis, 400) << "the x axis";
    EXPECT_GT(chart.nYAxis, 300) << "the y axis";
    EXPECT_GT(chart.nRed, 300) << "the walk's red along its line";
    ASSERT_GE(chart.ptOnLine.x(), 0);

    // A hover on the line shows the tip just right of and above the pointer:
    // dark text on a light background that is not the plot's white.
    const QPoint ptHover = rectPlot.topLeft() + chart.ptOnLine;
    ASSERT_TRUE(apptest::MovePointerTo(ptHover.x(), ptHover.y()));
    struct STip {
        QRect rect;
        int nText = 0, nBackground = 0;
    };
    const auto tip = [&altitude](const QImage& p_hover) {
        STip t;
        for (int y = 0; y < p_hover.height(); ++y)
            for (int x = 0; x < p_hover.width(); ++x) {
                const QRgb rgb = p_hover.pixel(x, y);
                if ((rgb & 0xFFFFFF) == (altitude.pixel(x, y) & 0xFFFFFF))
                    continue;
                t.rect |= QRect(x, y, 1, 1);
                t.nText += IsBlack(rgb);
                t.nBackground += qGray(rgb) > 200 && (rgb & 0xFFFFFF) != 0xFFFFFF;
            }
        return t;
    };
    const STip shown = tip(apptest::GrabUntil("orograf-profile-hover", [&](const QImage& p) {
        const STip t = tip(p);
        return t.nBackground > 2000 && t.nText > 100;
    }));
    EXPECT_GT(shown.nBackground, 2000) << "a tip's background";
    EXPECT_GT(shown.nText, 100) << "the tip's text";
    EXPECT_GE(shown.rect.left(), ptHover.x());
    EXPECT_LT(shown.rect.left(), ptHover.x() + 40);
    EXPECT_LE(shown.rect.top(), ptHover.y());
    EXPECT_GE(shown.rect.bottom(), ptHover.y() - 60);

    // Ctrl+Tab three times: Altitude-Distance, Altitude-Time, Distance-Time, Speed-Time.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", "990", "750"}));
    ASSERT_TRUE(Xdotool({"key", "--delay", "100", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab"}));
    // The third chart after the first: drawn, and not the first any more.
    const QImage speed = apptest::GrabUntil("orograf-profile-speed-time", [&](const QImage& p) {
        return drawn(Look(p.copy(rectPlot))) && p.copy(rectPlot) != altitude.copy(rectPlot);
    });
    const SChart speedChart = Look(speed.copy(rectPlot));
    EXPECT_GT(speedChart.nWhite, nPixels / 2);
    EXPECT_GT(speedChart.nBlack, 500);
    EXPECT_GT(speedChart.nXAxis, 400);
    EXPECT_GT(speedChart.nYAxis, 300);
    EXPECT_GT(speedChart.nRed, 300);
    EXPECT_FALSE(speed.copy(rectPlot) == altitude.copy(rectPlot)) << "another chart";

    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
