// The program on its own X server at the edge of the demo series: at the
// 33 % step of the 1:50 000 series and on the 1:250 000 series the series'
// area is smaller than the view, and everything beyond it is white, before
// and after a drag, whatever the view showed before; the place reached by a
// drag looks the same after a restart there.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>

using apptest::CAppHome;
using apptest::CProgram;

namespace {

// Well inside the map view: the toolbar lies above, the status bar below.
const QRect kInner(0, 100, 1000, 540);
// Where the drags start, and where the pointer waits while grabs are taken
// (off the main window: no tool tip, no cursor over the map).
const QPoint kDragStart(500, 400);
const QPoint kAside(1200, 900);
constexpr int kDrag = 200;

size_t Colours(const QImage& p_image, const QRect& p_rect)
{
    std::set<QRgb> set;
    for (int y = p_rect.top(); y <= p_rect.bottom(); ++y)
        for (int x = p_rect.left(); x <= p_rect.right(); ++x)
            set.insert(p_image.pixel(x, y) & 0xFFFFFF);
    return set.size();
}

// The map area once it has settled, the pointer aside.
QImage GrabMap(const std::string& p_strName)
{
    EXPECT_TRUE(apptest::MovePointerTo(kAside.x(), kAside.y()));
    return apptest::GrabSettled(p_strName, kInner);
}

// The series' area is the one part of the view that is not white: its
// bounds are where the series lies, and it shows a map.
QRect MapBlock(const QImage& p_screen, const char* p_szWhere)
{
    const QRect block = apptest::NonWhiteBounds(p_screen, kInner);
    EXPECT_FALSE(block.isEmpty()) << p_szWhere;
    if (!block.isEmpty()) {
        EXPECT_GT(Colours(p_screen, block), 100u) << p_szWhere;
    }
    return block;
}

void ExpectNear(const QRect& p_actual, const QRect& p_expected, const char* p_szWhere)
{
    EXPECT_NEAR(p_actual.left(), p_expected.left(), 2) << p_szWhere;
    EXPECT_NEAR(p_actual.right(), p_expected.right(), 2) << p_szWhere;
    EXPECT_NEAR(p_actual.top(), p_expected.top(), 2) << p_szWhere;
    EXPECT_NEAR(p_actual.bottom(), p_expected.bottom(), 2) << p_szWhere;
}

// Opens the menu so many titles right of File and chooses the item so many
// up from its last (0: the first item, which the menu highlights).
void ChooseFromMenu(int p_nRight, int p_nUp)
{
    ASSERT_TRUE(apptest::OpenMenuBarMenu(p_nRight));
    QStringList astrKeys{"key"};
    for (int i = 0; i < p_nUp; ++i)
        astrKeys << "Up";
    astrKeys << "Return";
    ASSERT_TRUE(apptest::Xdotool(astrKeys));
}

}  // namespace

TEST(OrografProgram, GroundBeyondTheSeriesIsWhiteBeforeAndAfterADragAndAfterARestart)
{
    CAppHome home;
    home.InstallSeries({"Topo50", "Topo250"});
    QImage dragged;
    {
        CProgram program(home);
        ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
        // View: its first item is the smallest zoom step, 33 % on this series,
        // which shows the 24 x 20 km of the demo series in 800 x 667 points:
        // white beyond its west and east edges.
        ChooseFromMenu(3, 0);
        const QImage zoomed = GrabMap("orograf-edge-33");
        const QRect block = MapBlock(zoomed, "33 %");
        EXPECT_NEAR(block.width(), 800, 2);
        EXPECT_EQ(block.top(), kInner.top());
        EXPECT_EQ(block.bottom(), kInner.bottom());

        ASSERT_TRUE(apptest::DragPointer(kDragStart, kDragStart + QPoint(kDrag, 0)));
        dragged = GrabMap("orograf-edge-33-dragged");
        ExpectNear(MapBlock(dragged, "33 %, dragged"), block.translated(kDrag, 0).intersected(kInner),
                   "33 %, dragged");
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    }

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // The same place and zoom, reached by a restart: the same picture.
    const QImage restarted = GrabMap("orograf-edge-33-restarted");
    EXPECT_EQ(restarted.copy(kInner), dragged.copy(kInner)) << "the picture depends on the road to it";

    // Map: the 1:250 000 series, the last: its 32 km square in 267 points.
    ChooseFromMenu(2, 1);
    const QImage small = GrabMap("orograf-edge-250");
    const QRect block = MapBlock(small, "1:250 000");
    EXPECT_NEAR(block.width(), 267, 2);
    EXPECT_NEAR(block.height(), 267, 2);
    ASSERT_TRUE(apptest::DragPointer(kDragStart, kDragStart + QPoint(kDrag, 0)));
    ExpectNear(MapBlock(GrabMap("orograf-edge-250-dragged"), "1:250 000, dragged"), block.translated(kDrag, 0),
               "1:250 000, dragged");
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
