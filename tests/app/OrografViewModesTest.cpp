// The map under the mouse and the keys, on the demo 1:50 000 raster series
// with a real store: every mode against every event through the view-host
// fake (flags, scrolls, repainted rectangles, store writes, cursor and
// readout), the status bar and the rubber band, the move, draw and measure
// commands checked against the store and the undo stack, and the faults the
// handlers once had.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ToolTipView.h"
#include "app/UndoStack.h"
#include "app/ViewCompanions.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::SummaryRows;
using apptest::TFeature;
using platform::CPoint2D;
using platform::CRect2D;

namespace {

// The demo series at 100 %: the view's (0, 0) lies here, 10 m a point.
constexpr int kLeft = 1687600;
// kLeft and kBottom are the projected easting and northing, in metres, that MapAt gives for view
// point (0, 0); the view is 480 by 320 points, so its centre (240, 160) maps to E1690000 N5650000,
// the figures the pan and wheel checks compare against.
constexpr int kBottom = 5648400;
constexpr int kMetresPerPoint = 10;
constexpr double kW = 480;
constexpr double kH = 320;

// Turns a view point into projected metres by scaling from the corner at (kLeft, kBottom) and
// truncating toward zero: (240, 160) gives (1690000, 5650000), and x = 0.35 gives 3.5 m, stored as
// 3.
CProjectedPoint MapAt(double p_dX, double p_dY)
{
    return {kLeft + static_cast<int>(p_dX * kMetresPerPoint), kBottom + static_cast<int>(p_dY * kMetresPerPoint)};
}

// The same place as MapAt, as a world point with altitude 0; every stored feature and every
// expected root in the fixture is built through here, so they all share MapAt's truncation.
CWorldPoint WorldAt(double p_dX, double p_dY)
{
    CWorldPoint wpt;
    // The projection is given as the same numbered enum value used by the out-of-range move check;
    // if the conversion fails, wpt keeps whatever it held before the call.
    wpt.SetFromProjectedCoordinates(MapAt(p_dX, p_dY), 0, 0, static_cast<EProjection>(2));
    return wpt;
}

// A 3D view that records the camera calls made of it; one that cannot
// start fails as a display without OpenGL does, and from then on says it
// cannot run.
class CFake3D : public I3DViewCompanion {
public:
    bool Running() const override { return bRunning; }
    bool CanDo3D() const override { return bCanDo; }
    // Each call is counted; once bStarts is false, bCanDo drops to false and stays false, so
    // Running, CanDo3D and Start3DFailure all report the failure on every later query.
    bool Start3D() override
    {
        ++nStarts;
        bCanDo = bCanDo && bStarts;
        bRunning = bCanDo;
        return bRunning;
    }
    // The reason text is empty while the view can still run and is fixed once it cannot; the alert
    // check expects this exact sentence after the "could not be started" line.
    std::string Start3DFailure() const override { return bCanDo ? "" : "This display makes no OpenGL context."; }
    bool Flying() const override { return bFlying; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    void Move(int p_nDx, int p_nDy) override { aMoves.emplace_back(p_nDx, p_nDy); }
    void ChangePitch(int p_nDx, int p_nDy) override { aPitches.emplace_back(p_nDx, p_nDy); }
    void Rotate(CPoint2D, CPoint2D) override { ++nRotations; }
    void MoveEyeDistance(int p_n) override { anEye.push_back(p_n); }
    void Cancel() override { ++nCancels; }
    // Ignores the real view's scale and centre and maps through MapAt, so a 3D view always answers
    // with the 100 % mapping the 2D checks use.
    bool ClientToProjected(CPoint2D p_pt, CProjectedPoint& p_ptOut) override
    {
        p_ptOut = MapAt(p_pt.x, p_pt.y);
        return true;
    }

    // The fields start as a running view that can start again; tests change them before handing
    // the fake to the view and read the logs afterwards.
    bool bRunning = true;
    bool bCanDo = true;
    bool bStarts = true;
    int nStarts = 0;
    bool bFlying = false;
    std::vector<std::pair<int, int>> aMoves;
    std::vector<std::pair<int, int>> aPitches;
    std::vector<int> anEye;
    int nRotations = 0;
    int nCancels = 0;
};

// The coordinate dialog, answering OK or Cancel; what it was given.
struct SCoordLog {
    bool bOK = false;
    CWorldPoint wptTyped;
    bool bDontRemember = false;
    CWorldPoint wptPreset;
    std::string strNib;
};

class CCoordDialog : public ICoordSearchDialog {
public:
    // Each dialog writes straight into the shared log, so presets from earlier calls stay in it
    // until overwritten.
    explicit CCoordDialog(SCoordLog& p_log) : m_log(p_log) {}
    void SetView(OrografView*) override {}
    void SetDontRemember(bool p_b) override { m_log.bDontRemember = p_b; }
    void SetWorldPoint(CWorldPoint p_wpt) override { m_log.wptPreset = p_wpt; }
    // Records which resource name the view asked for and answers with bOK, with no real window
    // shown.
    bool DoModal(const std::string& p_strNib, platform::IWindow*) override
    {
        m_log.strNib = p_strNib;
        return m_log.bOK;
    }
    // Returns the typed point whether or not the dialog was confirmed; the cancel check relies on
    // the view ignoring it when DoModal gave false.
    CWorldPoint WorldPoint() const override { return m_log.wptTyped; }

private:
    SCoordLog& m_log;
};

class ModesFixture : public ::testing::Test {
public:
    // Home() installs the series before CRun is built from the home, and home is declared before
    // run, so it is fully constructed by then; reordering the two members would hand CRun a home
    // that is not yet built.
    ModesFixture() : run(Home())
    {
        // The tool cursors, from the sources, in the home's resource folder.
        for (const char* sz : {"Pencil.png", "eraser.png", "nudge.png", "Line.png", "bignudge.png"})
            std::filesystem::copy_file(std::string(OROGRAF_SOURCE_DIR) + "/resources/images/" + sz,
                                       home.ResourceFolder() + "/" + sz,
                                       std::filesystem::copy_options::overwrite_existing);
        // Started only after the cursor pictures are in the resource folder, so the first tool
        // command can already load them.
        run.Start();
    }
    // Installs only the 1:50 000 demo series, so every fixture view starts on that map at 100 %.
    CAppHome& Home()
    {
        home.InstallSeries({"Topo50"});
        return home;
    }

    OrografView& View() { return *run.pView; }
    platform::fake::CViewHost& Host() { return run.host; }
    COrografObjectManager* Manager() { return View().ObjectManager(); }

    // Static so tests without the fixture can build events; Hover passes a click count of 0, while
    // presses and releases default to a single click.
    static platform::SMouseEvent Mouse(double p_dX, double p_dY, unsigned p_nModifiers = 0, int p_nClicks = 1)
    {
        platform::SMouseEvent event;
        event.point = {p_dX, p_dY};
        event.nModifiers = p_nModifiers;
        event.nClickCount = p_nClicks;
        return event;
    }
    void Press(double p_dX, double p_dY, unsigned p_nMods = 0, int p_nClicks = 1)
    {
        View().MouseDown(Mouse(p_dX, p_dY, p_nMods, p_nClicks));
    }
    void Drag(double p_dX, double p_dY, unsigned p_nMods = 0) { View().MouseDragged(Mouse(p_dX, p_dY, p_nMods)); }
    void Release(double p_dX, double p_dY, unsigned p_nMods = 0, int p_nClicks = 1)
    {
        View().MouseUp(Mouse(p_dX, p_dY, p_nMods, p_nClicks));
    }
    void Hover(double p_dX, double p_dY) { View().MouseMoved(Mouse(p_dX, p_dY, 0, 0)); }
    // Returns the view's answer to the key, which tells whether it handled the key; a fresh key
    // event with only eKey set is used each time.
    bool Key(platform::EKey p_eKey)
    {
        platform::SKeyEvent event;
        event.eKey = p_eKey;
        return View().KeyDown(event);
    }
    // Empties only the scroll and repaint logs; display counts, cursors and status text keep
    // running across the call.
    void Clear()
    {
        Host().aScrolls.clear();
        Host().aInvalid.clear();
    }
    // Compares all four edges exactly, so a check must give the repainted rectangle to the point,
    // including fractional sizes such as kW.
    bool Invalidated(const CRect2D& p_rect) const
    {
        const auto& a = run.host.aInvalid;
        return std::any_of(a.begin(), a.end(), [&](const CRect2D& r) {
            return r.origin.x == p_rect.origin.x && r.origin.y == p_rect.origin.y &&
                   r.size.width == p_rect.size.width && r.size.height == p_rect.size.height;
        });
    }

    // A stored feature; the view points given are its path (a line) or its
    // root (a point).
    uint32_t Store(TFeatureType p_type, const char* p_szName, const std::vector<CPoint2D>& p_apt)
    {
        TFeature p(new CUserFeature);
        p->AddRef();
        p->SetType(p_type);
        p->SetName(p_szName);
        p->SetRoot(WorldAt(p_apt[0].x, p_apt[0].y));
        if (p->CanDraw())
            for (const CPoint2D& pt : p_apt)
                p->Path()->Add(WorldAt(pt.x, pt.y));
        // The id is read after MaintainUserFeature, which is where the store gives the feature its
        // id; a failed save is reported through EXPECT_TRUE and the id is still returned.
        EXPECT_TRUE(View().MaintainUserFeature(p.get()));
        return p->Id();
    }
    // Four vertices along y = 150, 60 points (600 m) apart, running east from x = 100 to x = 280;
    // the line and pencil checks press near these ends.
    uint32_t StoreTrack() { return Store(eFeatureTrack, "Ridge", {{100, 150}, {160, 150}, {220, 150}, {280, 150}}); }
    // The default root is the view centre, (240, 160), which the move and hover checks are
    // measured from.
    uint32_t StoreHut(double p_dX = 240, double p_dY = 160) { return Store(eFeatureHut, "Hut", {{p_dX, p_dY}}); }
    TFeature Load(uint32_t p_nId) { return TFeature(Manager()->UserFeatureFactory(p_nId)); }
    // Reads a new copy from the manager rather than the view's feature, so it shows what was
    // saved; a copy that is not a CUserFeature yields a default world point.
    CWorldPoint StoredRoot(uint32_t p_nId)
    {
        std::unique_ptr<CDatabaseObject> p(Manager()->DatabaseObjectCopy(CUserFeature::Class(), p_nId));
        auto* pFeature = dynamic_cast<CUserFeature*>(p.get());
        return pFeature ? pFeature->Root() : CWorldPoint();
    }
    // Also reads back what was saved; -1 means the copy was missing or not a CUserFeature, which
    // no real path count can be.
    int StoredPathCount(uint32_t p_nId)
    {
        std::unique_ptr<CDatabaseObject> p(Manager()->DatabaseObjectCopy(CUserFeature::Class(), p_nId));
        auto* pFeature = dynamic_cast<CUserFeature*>(p.get());
        return pFeature ? pFeature->Path()->Count() : -1;
    }
    // Hex-encodes the blob columns, ordered by id, so two dumps compare equal exactly when the
    // stored rows match byte for byte; tests take a dump as a snapshot and compare later dumps
    // with it.
    std::string Dump()
    {
        return featuretest::Sqlite3(home.StoreFile(),
                                    "SELECT Id, Name, hex(Attributes), hex(Path) FROM UserFeatures ORDER BY Id");
    }
    // What a view started afresh on the same store puts in its summary.
    std::vector<std::string> FreshSummary()
    {
        CRun fresh(home);
        fresh.Start();
        return SummaryRows(fresh.pView->UserFeatureMemoryTable());
    }
    // Compares the live view's in-memory table with the summary a fresh run builds, catching edits
    // that reached one but not the other.
    void ExpectSummaryMatchesStore() { EXPECT_EQ(SummaryRows(View().UserFeatureMemoryTable()), FreshSummary()); }
    void Undo(int p_n)
    {
        for (int i = 0; i < p_n; ++i)
            View().OnEditUndo();
    }
    void Redo(int p_n)
    {
        for (int i = 0; i < p_n; ++i)
            View().OnEditRedo();
    }
    std::string Readout() { return View().FeatureStatisticsToolTip()->ToolTipText(); }
    bool ReadoutShown() { return !View().FeatureStatisticsToolTip()->IsHidden(); }
    // The drawing and move commands act on the closest feature, so it is set by id first; setting
    // 0 clears it.
    void Draw(uint32_t p_nId)
    {
        View().SetClosestFeature(static_cast<int>(p_nId));
        View().OnDraw();
    }
    void StartMoving(uint32_t p_nId)
    {
        View().SetClosestFeature(static_cast<int>(p_nId));
        View().OnMoveFeature();
    }

    CAppHome home;
    CRun run;
};

// ---------------------------------------------------------------- mode x event

struct SCase {
    const char* szName;
    std::function<void(ModesFixture&)> setup;
    std::function<void(ModesFixture&)> act;
    std::function<void(ModesFixture&)> check;
};

// One case on a view of its own.
class CCaseRun : public ModesFixture {
public:
    // Left empty so the fixture can be built directly inside a test: the gtest base class declares
    // TestBody pure virtual.
    void TestBody() override {}
    void Run(const SCase& p_case)
    {
        SCOPED_TRACE(p_case.szName);
        if (p_case.setup)
            p_case.setup(*this);
        // Clearing after setup leaves only what act caused in the scroll and repaint logs;
        // anything setup drew is gone.
        Clear();
        p_case.act(*this);
        p_case.check(*this);
    }
};

using M = ModesFixture;
constexpr unsigned kShift = platform::kModShift;
constexpr unsigned kCmd = platform::kModCommand;
constexpr unsigned kCtrl = platform::kModControl;

// One table of cases, each run on a fresh view; the hut cases assume StoreHut's default root at
// the view centre.
TEST(ModeEventTable, EachModeAnswersEachEvent)
{
    uint32_t nTrack = 0;
    uint32_t nHut = 0;
    std::string strStore;
    // The hut's root lies at view (240, 160).
    const SCase aCases[] = {
        {"normal: a 1-point drag waits, the next point pans by 2", nullptr,
         [](M& t) {
             // The first drag moves only (1, 1) from the press, and no scroll is logged for it;
             // the next point, (102, 100), is 2 points right of the press and makes the single pan
             // of (2, 0), with the 2-point strip at the left edge repainted.
             t.Press(100, 100);
             t.Drag(101, 101);
             EXPECT_TRUE(t.Host().aScrolls.empty());
             t.Drag(102, 100);
         },
         [](M& t) {
             ASSERT_EQ(t.Host().aScrolls.size(), 1u);
             EXPECT_EQ(t.Host().aScrolls[0].dDx, 2);
             EXPECT_EQ(t.Host().aScrolls[0].dDy, 0);
             EXPECT_TRUE(t.Invalidated(CRect2D(0, 0, 2, kH)));
             EXPECT_TRUE(t.View().MovingMap());
         }},
        {"normal: dragging up 10 scrolls up and repaints 15 points at the bottom", nullptr,
         [](M& t) {
             t.Press(100, 100);
             t.Drag(100, 110);
         },
         [](M& t) {
             ASSERT_EQ(t.Host().aScrolls.size(), 1u);
             EXPECT_EQ(t.Host().aScrolls[0].dDx, 0);
             EXPECT_EQ(t.Host().aScrolls[0].dDy, 10);
             EXPECT_TRUE(t.Invalidated(CRect2D(0, 0, kW, 15)));
             EXPECT_EQ(t.Host().nDisplays, 1);
             // The ground under the pointer followed it: 10 points = 100 m.
             EXPECT_EQ(t.View().ViewPort()->Center().North(), 5650000 - 100);
         }},
        {"normal: a drag left 5.7 points pans 5 (truncated) and repaints the right strip", nullptr,
         [](M& t) {
             // The drag's dx is 94.3 - 100 = -5.7; the pan truncates it to -5, and the uncovered
             // 5-point strip starts at kW - 5 = 475.
             t.Press(100, 100);
             t.Drag(94.3, 100);
         },
         [](M& t) {
             ASSERT_EQ(t.Host().aScrolls.size(), 1u);
             EXPECT_EQ(t.Host().aScrolls[0].dDx, -5);
             EXPECT_TRUE(t.Invalidated(CRect2D(kW - 5, 0, 5, kH)));
         }},
        {"normal: the release ends the pan with one full redraw", nullptr,
         [](M& t) {
             // The release is the second display: the one from the drag plus one full-view
             // repaint.
             t.Press(100, 100);
             t.Drag(120, 100);
             t.Release(120, 100);
         },
         [](M& t) {
             EXPECT_FALSE(t.View().MovingMap());
             EXPECT_FALSE(t.View().Dragging());
             EXPECT_TRUE(t.Invalidated(CRect2D(0, 0, kW, kH)));
             EXPECT_EQ(t.Host().nDisplays, 2);
         }},
        {"line tool: a press halfway between the ends starts at the first point",
         [&](M& t) {
             // A two-point track from x 100 to 200; a press at x 150 is 50 from each end, and the
             // tie goes to the first point.
             nTrack = t.Store(eFeatureTrack, "Short", {{100, 150}, {200, 150}});
             t.Draw(nTrack);
             t.View().OnDrawLine();
         },
         [](M& t) { t.Press(150, 100); },
         [](M& t) {
             EXPECT_TRUE(t.View().LineExtending());
             EXPECT_EQ(t.View().LineStart().x, 100);
             EXPECT_TRUE(t.View().DrawingLine());
             EXPECT_FALSE(t.View().MovingMap());
         }},
        {"line tool: a press nearer the last point starts there",
         [&](M& t) {
             nTrack = t.Store(eFeatureTrack, "Short", {{100, 150}, {200, 150}});
             t.Draw(nTrack);
             t.View().OnDrawLine();
         },
         [](M& t) { t.Press(151, 100); },
         [](M& t) { EXPECT_EQ(t.View().LineStart().x, 200); }},
        {"line tool with Command: a pan, no line",
         [&](M& t) {
             t.Draw(t.StoreTrack());
             t.View().OnDrawLine();
         },
         [](M& t) { t.Press(150, 100, kCmd); },
         [](M& t) {
             EXPECT_FALSE(t.View().LineExtending());
             EXPECT_TRUE(t.View().MovingMap());
         }},
        {"pencil: a drag neither pans nor saves; the release saves once",
         [&](M& t) {
             nTrack = t.StoreTrack();
             t.Draw(nTrack);
             strStore = t.Dump();
         },
         [&](M& t) {
             // The press is at the track's last point, (280, 150); the drags go east in 2-point
             // steps to x 330, and the store dump is checked unchanged before the release.
             t.Press(280, 150);
             for (int x = 284; x <= 330; x += 2)
                 t.Drag(x, 150);
             EXPECT_EQ(t.Dump(), strStore);
             t.Release(330, 150);
         },
         [&](M& t) {
             EXPECT_TRUE(t.Host().aScrolls.empty());
             // More than the track's four original vertices shows the stroke was added on release;
             // the statistics readout is shown with text.
             EXPECT_GT(t.StoredPathCount(nTrack), 4);
             EXPECT_NE(t.Readout(), "");
             EXPECT_TRUE(t.ReadoutShown());
         }},
        {"move mode: a press 29 points right of the root starts the move drag",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); },
         [](M& t) { t.Press(269, 160); },
         [](M& t) {
             EXPECT_TRUE(t.View().MoveInProgress());
             EXPECT_FALSE(t.View().MovingMap());
             EXPECT_TRUE(t.Invalidated(CRect2D(210 - 2, 130 - 2, 64, 64)));
         }},
        {"move mode: a press 30 points right of the root pans",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); }, [](M& t) { t.Press(270, 160); },
         [](M& t) {
             EXPECT_FALSE(t.View().MoveInProgress());
             EXPECT_TRUE(t.View().MovingMap());
         }},
        {"move mode: a press 30 points left of the root grabs",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); }, [](M& t) { t.Press(210, 160); },
         [](M& t) { EXPECT_TRUE(t.View().MoveInProgress()); }},
        {"move mode with Command: a pan",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); }, [](M& t) { t.Press(240, 160, kCmd); },
         [](M& t) {
             EXPECT_FALSE(t.View().MoveInProgress());
             EXPECT_TRUE(t.View().MovingMap());
         }},
        {"move drag: the rectangle follows, the release moves the feature to its centre",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); },
         [](M& t) {
             // Dragging from the root by (+20, +20) and releasing puts the root at view (260,
             // 180); move mode stays on afterwards, and nothing is scrolled.
             t.Press(240, 160);
             t.Drag(250, 170);
             t.Drag(260, 180);
             t.Release(260, 180);
         },
         [&](M& t) {
             EXPECT_FALSE(t.View().MoveInProgress());
             EXPECT_TRUE(t.View().Moving());
             EXPECT_TRUE(t.Host().aScrolls.empty());
             const CWorldPoint wpt = t.StoredRoot(nHut);
             EXPECT_EQ(wpt.ProjectedPoint(), MapAt(260, 180));
             // A series with altitudes gives the moved point the map's.
             EXPECT_EQ(wpt.Altitude(), t.View().ViewPort()->Altitude(MapAt(260, 180)));
         }},
        {"move drag with Control: the map pans, the rectangle stays",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); },
         [](M& t) {
             t.Press(240, 160);
             // With Control the drag pans the map, and the moving rectangle keeps its origin at
             // 210, the root minus 30.
             t.Drag(250, 160, kCtrl);
         },
         [](M& t) {
             ASSERT_EQ(t.Host().aScrolls.size(), 1u);
             EXPECT_EQ(t.View().MovingRect().origin.x, 210);
         }},
        {"move mode: hovering finds the closest feature and shows its tip",
         [&](M& t) { t.StartMoving(nHut = t.StoreHut()); }, [](M& t) { t.Hover(241, 161); },
         [&](M& t) {
             ASSERT_TRUE(t.View().ClosestFeature());
             EXPECT_EQ(t.View().ClosestFeature()->Id(), nHut);
             EXPECT_FALSE(t.View().ToolTip()->IsHidden());
             EXPECT_NE(t.View().ToolTip()->ToolTipText().find("Hut"), std::string::npos);
             EXPECT_EQ(t.View().ToolTip()->Frame().origin.x, 251);
         }},
        {"drawing: hovering finds no closest feature",
         [&](M& t) {
             nTrack = t.StoreTrack();
             t.Draw(nTrack);
             // Clearing the closest feature first shows the hover itself found nothing over the
             // track while drawing.
             t.View().SetClosestFeature(0);
         },
         [](M& t) { t.Hover(160, 150); }, [](M& t) { EXPECT_EQ(t.View().ClosestFeature(), nullptr); }},
        {"features hidden on screen: hovering finds none and the tip hides",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
             ASSERT_FALSE(t.View().ToolTip()->IsHidden());
             // After the option is turned off, the same hover that showed the tip finds nothing
             // and hides it.
             t.View().Options()->SetShowUserFeaturesOnScreen(false);
         },
         [](M& t) { t.Hover(241, 161); },
         [](M& t) {
             EXPECT_EQ(t.View().ClosestFeature(), nullptr);
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
         }},
        {"hover off every feature: the tip hides once, later moves leave it",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
         },
         [](M& t) {
             // The frame is captured before hiding so the check can confirm that exact rectangle
             // was repainted; the second hover off any feature repaints nothing.
             const CRect2D frame = t.View().ToolTip()->Frame();
             t.Hover(20, 20);
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
             EXPECT_TRUE(t.Invalidated(frame));
             t.Host().aInvalid.clear();
             t.Hover(30, 20);
         },
         [](M& t) { EXPECT_TRUE(t.Host().aInvalid.empty()); }},
        {"any mode: a pan clears the closest feature and hides the tip",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
         },
         [](M& t) {
             // A 10-point pan is enough to clear the closest feature and hide the tip.
             t.Press(100, 100);
             t.Drag(110, 100);
         },
         [](M& t) {
             EXPECT_EQ(t.View().ClosestFeature(), nullptr);
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
         }},
        {"a zoom hides the tip: the feature moved from under it",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
             ASSERT_FALSE(t.View().ToolTip()->IsHidden());
         },
         [](M& t) { t.View().OnZoomIn(); }, [](M& t) { EXPECT_TRUE(t.View().ToolTip()->IsHidden()); }},
        {"another series hides the tip and forgets the feature",
         [&](M& t) {
             // Installing a second series and restarting the view puts both maps in the view's map
             // list.
             t.home.InstallSeries({"Topo50", "Topo250"});
             t.View().Restart();
             nHut = t.StoreHut();
             t.Hover(241, 161);
             ASSERT_FALSE(t.View().ToolTip()->IsHidden());
         },
         [](M& t) {
             // Tries at most eight map indices and stops at the first whose name is no longer the
             // 1:50 000 demo; the ASSERT then requires that it landed on the 1:250 000 demo.
             for (int i = 0; i < 8 && std::string(t.View().CurrentMapName()) == "Demo Topo50"; ++i)
                 t.View().OnMap(i);
             ASSERT_EQ(std::string(t.View().CurrentMapName()), "Demo Topo250");
         },
         [](M& t) {
             EXPECT_EQ(t.View().ClosestFeature(), nullptr);
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
         }},
        {"View > User features off hides the tip and forgets the feature",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
             ASSERT_FALSE(t.View().ToolTip()->IsHidden());
         },
         [](M& t) { t.View().OnViewUserFeatures(); },
         [](M& t) {
             EXPECT_EQ(t.View().ClosestFeature(), nullptr);
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
         }},
        {"leaving the view hides the tip; the feature stays for the menu's commands",
         [&](M& t) {
             nHut = t.StoreHut();
             t.Hover(241, 161);
             ASSERT_FALSE(t.View().ToolTip()->IsHidden());
         },
         [](M& t) { t.View().MouseExited(M::Mouse(600, 161, 0, 0)); },
         [&](M& t) {
             EXPECT_TRUE(t.View().ToolTip()->IsHidden());
             ASSERT_NE(t.View().ClosestFeature(), nullptr);
             EXPECT_EQ(t.View().ClosestFeature()->Id(), nHut);
         }},
        {"Escape in a move drag cancels only the drag; the second leaves the mode",
         [&](M& t) {
             // The dump is taken before the drag, so the final check shows that neither Escape
             // saved the half-done move.
             t.StartMoving(nHut = t.StoreHut());
             strStore = t.Dump();
             t.Press(240, 160);
             t.Drag(260, 160);
         },
         [](M& t) {
             t.Key(platform::EKey::kEscape);
             EXPECT_FALSE(t.View().MoveInProgress());
             EXPECT_TRUE(t.View().Moving());
             t.Key(platform::EKey::kEscape);
         },
         [&](M& t) {
             EXPECT_FALSE(t.View().Moving());
             EXPECT_EQ(t.View().DrawingFeature(), nullptr);
             EXPECT_EQ(t.Dump(), strStore);
         }},
        {"Escape with a line cancels only the line; the second leaves drawing",
         [&](M& t) {
             t.Draw(t.StoreTrack());
             t.View().OnDrawLine();
             // The press at (300, 100) is nearest the track's last point, so it starts a line from
             // there before the first Escape.
             t.Press(300, 100);
         },
         [](M& t) {
             t.Key(platform::EKey::kEscape);
             EXPECT_FALSE(t.View().LineExtending());
             EXPECT_FALSE(t.View().DrawingLine());
             EXPECT_TRUE(t.View().Drawing());
             t.Key(platform::EKey::kEscape);
         },
         [](M& t) {
             EXPECT_FALSE(t.View().Drawing());
             // Leaving drawing drops the tool cursor file, the custom cursor and the statistics
             // readout together.
             EXPECT_EQ(t.View().CursorFile(), "");
             EXPECT_FALSE(t.Host().bCustomCursor);
             EXPECT_FALSE(t.ReadoutShown());
         }},
        {"arrows: right pans a quarter width left, up a quarter height down", nullptr,
         [](M& t) {
             // Each arrow pans by a quarter of the view against its direction: Right gives dx -120
             // (480 / 4) and Up gives dy -80 (320 / 4), with no map drag left on afterwards.
             t.Key(platform::EKey::kRight);
             t.Key(platform::EKey::kUp);
         },
         [](M& t) {
             ASSERT_EQ(t.Host().aScrolls.size(), 2u);
             EXPECT_EQ(t.Host().aScrolls[0].dDx, -120);
             EXPECT_EQ(t.Host().aScrolls[1].dDy, -80);
             EXPECT_FALSE(t.View().MovingMap());
         }},
        {"wheel: 0.1 moves nothing, 1.5 pans 12", nullptr,
         [](M& t) {
             // The wheel's two checks fit a scale of 8 points per unit: 0.1 gives 0.8, which is
             // carried, not scrolled; 1.5 adds 12 to make 12.8, and one pan of -12 is made.
             platform::SWheelEvent event;
             event.dDeltaY = 0.1;
             t.View().ScrollWheel(event);
             EXPECT_TRUE(t.Host().aScrolls.empty());
             event.dDeltaY = 1.5;
             t.View().ScrollWheel(event);
         },
         [](M& t) {
             // 0.8 was carried: 12.8 pans 12.
             ASSERT_EQ(t.Host().aScrolls.size(), 1u);
             EXPECT_EQ(t.Host().aScrolls[0].dDy, -12);
         }},
        {"Command held: the flag follows the modifier keys", nullptr,
         [](M& t) { t.View().FlagsChanged(kCmd | kShift); },
         [](M& t) {
             EXPECT_TRUE(t.View().CommandKeyIsDown());
             t.View().FlagsChanged(kShift);
             EXPECT_FALSE(t.View().CommandKeyIsDown());
         }},
        {"enter and exit switch mouse-moved events", nullptr,
         [](M& t) { t.View().MouseExited(M::Mouse(0, 0)); },
         [](M& t) {
             EXPECT_FALSE(t.Host().bMouseMoved);
             t.View().MouseEntered(M::Mouse(0, 0));
             EXPECT_TRUE(t.Host().bMouseMoved);
         }},
        {"the status bar shows the position, the altitude and the map", nullptr,
         [](M& t) { t.Hover(240, 160); },
         [](M& t) {
             // On this series, segment 0 is the position with an altitude in "(~...)" form and
             // segment 1 holds the scale; the stream outputs show the whole segment when a check
             // fails.
             EXPECT_NE(t.run.window.astrStatus[0].find("(~"), std::string::npos) << t.run.window.astrStatus[0];
             EXPECT_NE(t.run.window.astrStatus[1].find("1:50,000"), std::string::npos)
                 << t.run.window.astrStatus[1];
         }},
        {"outside the projection's range the position segment is empty", nullptr,
         [](M& t) {
             t.Hover(240, 160);
             // A point of 2 000 000 000 m in each axis, taken as outside the projection's range,
             // empties the position segment while the map segment keeps its text.
             t.View().SetLastMouse(CProjectedPoint(2000000000, 2000000000));
             t.View().UpdateStatusBar();
         },
         [](M& t) {
             EXPECT_EQ(t.run.window.astrStatus[0], "");
             EXPECT_NE(t.run.window.astrStatus[1], "");
         }},
    };
    // Each case is run on its own CCaseRun, built and torn down inside the loop.
    for (const SCase& c : aCases) {
        CCaseRun fresh;
        fresh.Run(c);
    }
}

// ---------------------------------------------------------------- 3D view

TEST_F(ModesFixture, TheThreeDViewTakesPansAndKeysWhileItRuns)
{
    // The fake lives on the stack and the view is only given a pointer to it, so it must outlive
    // every call the view makes to it in this test.
    CFake3D view3D;
    SViewCompanions companions;
    companions.p3D = &view3D;
    View().SetCompanions(companions);

    // Each drag goes (4, 3) further in view points, and each modifier set sends it to a different
    // camera call: Command+Shift pitches, Command alone rotates, Shift alone changes the eye
    // distance, and no modifier moves; the y steps of +3 are logged as -3, and the 2D map does not
    // scroll.
    Press(100, 100);
    Drag(104, 103, kCmd | kShift);
    Drag(108, 106, kCmd);
    Drag(112, 109, kShift);
    Drag(116, 112);
    Release(116, 112);
    EXPECT_EQ(view3D.aPitches, (std::vector<std::pair<int, int>>{{4, -3}}));
    EXPECT_EQ(view3D.nRotations, 1);
    EXPECT_EQ(view3D.anEye, std::vector<int>{1});
    EXPECT_EQ(view3D.aMoves, (std::vector<std::pair<int, int>>{{4, -3}}));
    EXPECT_TRUE(Host().aScrolls.empty());

    // During a flight only the left arrow moves the view.
    view3D.bFlying = true;
    view3D.aMoves.clear();
    for (platform::EKey e : {platform::EKey::kRight, platform::EKey::kUp, platform::EKey::kDown, platform::EKey::kLeft})
        Key(e);
    EXPECT_EQ(view3D.aMoves, (std::vector<std::pair<int, int>>{{120, 0}}));
    Key(platform::EKey::kEscape);
    EXPECT_EQ(view3D.nCancels, 1);
}

TEST_F(ModesFixture, AThreeDViewThatCannotStartSaysWhyAndIsOfferedNoMore)
{
    CFake3D view3D;
    // The fake starts as not running and cannot start, so the first start attempt fails for good.
    view3D.bRunning = false;
    view3D.bStarts = false;
    SViewCompanions companions;
    companions.p3D = &view3D;
    View().SetCompanions(companions);
    platform::SMenuItem item;
    item.strSelector = "OnView3D:";
    // The 3D menu item is enabled until a start has failed.
    ASSERT_TRUE(View().ValidateMenuItem(item));

    // The fake system's alerts are readied before each command that shows one.
    run.System().alerts.Expect(0);
    View().OnView3D();
    EXPECT_EQ(view3D.nStarts, 1);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
    // The alert joins a fixed first line and the fake's reason text with a newline.
    EXPECT_EQ(run.Alerts()[0].strMessage, "The 3D view could not be started.\nThis display makes no OpenGL context.");
    EXPECT_FALSE(View().Is3DRunning());
    EXPECT_FALSE(View().ValidateMenuItem(item));

    // Fly 3D from the 2D view tries the start again and says so again; it
    // flies nothing.
    run.System().alerts.Expect(0);
    // Fly 3D calls Start3D again even though the view already reported it cannot run, and shows a
    // second alert.
    View().OnFly3D();
    EXPECT_EQ(view3D.nStarts, 2);
    EXPECT_EQ(run.Alerts().size(), 2u);
}

// ---------------------------------------------------------------- rubber band

TEST_F(ModesFixture, RayBearingsAndTheShiftHeldLine)
{
    // From NZTM E1689600 N5649900, 1000 m grid north, east, south and west:
    // the bearings are true ones, the grid's turned by its convergence there.
    // From PROJ: the ends through cs2cs EPSG:2193 EPSG:4167, the lines
    // through geod +ellps=GRS80 -I.
    const struct {
        // Each ray runs 100 points (1000 m) from (200, 150) along one grid axis; the expected
        // bearings are true ones, each about 0.658 degrees less than the grid's (360, 90, 180 and
        // 270).
        CPoint2D end;
        double dBearing;
    } aRays[] = {{{200, 250}, 359.341955334}, {{300, 150}, 89.341892449}, {{200, 50}, 179.341829028},
                 {{100, 150}, 269.341892012}};
    for (const auto& ray : aRays) {
        // Sets a line from the start to the ray's end; GetRayInfo returns its length and true
        // bearing.
        View().SetLine(true, {200, 150}, ray.end);
        double dDistance = 0;
        double dBearing = 0;
        View().GetRayInfo(&dDistance, &dBearing);
        EXPECT_NEAR(dBearing, ray.dBearing, 1e-3);
        EXPECT_NEAR(dDistance, 1000, 1e-6);
    }

    // A line along the track (east); with Shift the end keeps to it, behind
    // the start too.
    const uint32_t nTrack = StoreTrack();
    Draw(nTrack);
    View().OnDrawLine();
    // A press at x 290 is nearest the track's last point, x 280, so the line starts there.
    Press(290, 150);
    ASSERT_TRUE(View().LineExtending());
    EXPECT_EQ(View().LineStart().x, 280);
    // With Shift the end is projected onto the track's direction: the mouse at (250, 170) gives an
    // end near (250, 150), behind the start, and the angle stays 0 (east).
    Drag(250, 170, kShift);
    EXPECT_NEAR(View().LineEnd().x, 250, 1);
    EXPECT_NEAR(View().LineEnd().y, 150, 1);
    EXPECT_NEAR(View().LineAngle(), 0, 1e-9);
    // Without Shift the end is the mouse and the angle follows it.
    Drag(280, 250);
    EXPECT_EQ(View().LineEnd().x, 280);
    EXPECT_NEAR(View().LineAngle(), M_PI / 2, 1e-9);
    EXPECT_NE(Readout().find("Leg  1.00 km; Bearing(true) 359.3"), std::string::npos) << Readout();
    Release(280, 250);
    EXPECT_FALSE(View().LineExtending());
    // The path grew north to the line's end, in steps of 30 m.
    TFeature p = Load(nTrack);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Path()->ProjectedPoint(static_cast<unsigned long>(p->Path()->Count() - 1)), MapAt(280, 250));
    EXPECT_GE(StoredPathCount(nTrack), 4 + 1000 / 30);
}

// ---------------------------------------------------------------- cursors

TEST_F(ModesFixture, EachToolInstallsItsCursor)
{
    // A drawing session must be open for the tool commands to set a cursor.
    Draw(StoreTrack());
    const struct {
        const char* szSelector;
        const char* szFile;
        CPoint2D hotSpot;
        int nTool;
    } aTools[] = {{"OnDrawEraser:", "/eraser.png", {15, 15}, 1}, {"OnDrawNudge:", "/nudge.png", {15, 15}, 2},
                  {"OnDrawLine:", "/Line.png", {15, 15}, 3},     {"OnDrawBigNudge:", "/bignudge.png", {15, 15}, 4},
                  {"OnDrawPencil:", "/Pencil.png", {8, 31}, 0}};
    for (const auto& tool : aTools) {
        platform::SMenuItem item;
        item.strSelector = tool.szSelector;
        View().DoCommand(item);
        EXPECT_EQ(View().DrawingTool(), tool.nTool);
        EXPECT_EQ(View().CursorFile(), tool.szFile);
        EXPECT_TRUE(Host().bCustomCursor) << tool.szFile;
        EXPECT_EQ(Host().hotSpot.x, tool.hotSpot.x);
        EXPECT_EQ(Host().hotSpot.y, tool.hotSpot.y);
    }
    // A missing picture gives the arrow.
    std::filesystem::remove(home.ResourceFolder() + "/Line.png");
    View().OnDrawLine();
    EXPECT_FALSE(Host().bCustomCursor);
    View().OnStopDrawing();
    EXPECT_FALSE(Host().bCustomCursor);
    EXPECT_EQ(View().CursorFile(), "");
}

// ---------------------------------------------------------------- command sequences

TEST_F(ModesFixture, StrokesWithEveryToolAgreeWithTheStoreAndUndoAsOne)
{
    const uint32_t nTrack = StoreTrack();
    const std::string strFirst = Dump();
    const int nUndo = View().UndoStack()->Count();

    // Opening a drawing session adds one undo entry; the strokes that follow add none, so the
    // count is still nUndo + 1 when drawing stops.
    Draw(nTrack);
    EXPECT_EQ(View().UndoStack()->Count(), nUndo + 1);
    EXPECT_TRUE(View().Drawing());
    // Pencil beyond the last point, eraser over the first, a nudge across
    // the middle, then a straight line from the last point.
    Press(280, 150);
    for (int x = 284; x <= 340; x += 2)
        Drag(x, 152);
    Release(340, 152);
    View().OnDrawEraser();
    Press(100, 150);
    Drag(102, 150);
    Release(102, 150);
    View().OnDrawBigNudge();
    Press(190, 140);
    Drag(190, 146);
    Release(190, 146);
    View().OnDrawLine();
    Press(345, 150);
    Drag(345, 200);
    Release(345, 200);
    View().OnStopDrawing();
    EXPECT_EQ(View().UndoStack()->Count(), nUndo + 1);
    const std::string strLast = Dump();
    EXPECT_NE(strLast, strFirst);
    ExpectSummaryMatchesStore();

    // One undo restores the store as it was before drawing began, byte for byte, and one redo
    // gives back the final dump.
    Undo(1);
    EXPECT_EQ(Dump(), strFirst);
    ExpectSummaryMatchesStore();
    Redo(1);
    EXPECT_EQ(Dump(), strLast);
}

TEST_F(ModesFixture, MovesInOneModePeriodUndoToWhereTheModeStarted)
{
    const uint32_t nHut = StoreHut();
    const std::string strFirst = Dump();
    StartMoving(nHut);
    // A drag followed by a "move here" makes two moves in one move-mode period; the second puts
    // the root at view (100, 60).
    Press(240, 160);
    Drag(300, 200);
    Release(300, 200);
    View().SetContextPoint(MapAt(100, 60));
    platform::SMenuItem item;
    item.strSelector = "OnMoveHere:";
    View().DoCommand(item);
    EXPECT_EQ(StoredRoot(nHut).ProjectedPoint(), MapAt(100, 60));
    EXPECT_TRUE(View().Moving());
    // OnMoveFeature toggles the mode, so sending it again here ends move mode.
    item.strSelector = "OnMoveFeature:";
    View().DoCommand(item);
    EXPECT_FALSE(View().Moving());
    const std::string strLast = Dump();
    ExpectSummaryMatchesStore();

    // One undo goes back past both moves to the root before the mode began.
    Undo(1);
    EXPECT_EQ(Dump(), strFirst);
    Redo(1);
    EXPECT_EQ(Dump(), strLast);
}

TEST_F(ModesFixture, TypedCoordinatesMoveTheFeatureAndACancelChangesNothing)
{
    const uint32_t nHut = StoreHut();
    StartMoving(nHut);
    const std::string strFirst = Dump();
    SCoordLog log;
    log.wptTyped = WorldAt(50, 50);
    SFeatureDialogs dialogs;
    // The factory makes a new dialog on each call, all writing into the same log.
    dialogs.newCoordSearch = [&] { return std::unique_ptr<ICoordSearchDialog>(new CCoordDialog(log)); };
    View().SetFeatureDialogs(dialogs);
    View().SetContextPoint(MapAt(200, 200));

    // With bOK still false the first call changes nothing but shows what the dialog was given: the
    // resource name, a don't-remember flag and the context point as its preset.
    View().OnMoveCoords();
    EXPECT_EQ(Dump(), strFirst);
    EXPECT_EQ(log.strNib, "CoordSearchDialog");
    EXPECT_TRUE(log.bDontRemember);
    EXPECT_EQ(log.wptPreset.ProjectedPoint(), MapAt(200, 200));
    log.bOK = true;
    // Confirming moves the root to the typed point and also makes it the new context point.
    View().OnMoveCoords();
    EXPECT_EQ(StoredRoot(nHut).ProjectedPoint(), MapAt(50, 50));
    EXPECT_EQ(View().ContextPoint(), MapAt(50, 50));
    View().OnMoveFeature();
    ExpectSummaryMatchesStore();
}

TEST_F(ModesFixture, MeasuringLeavesNothingBehind)
{
    StoreHut();
    const std::string strFirst = Dump();
    const std::vector<std::string> astrSummary = SummaryRows(View().UserFeatureMemoryTable());
    const int nUndo = View().UndoStack()->Count();

    // The route starts at the context point, view (100, 100).
    View().SetContextPoint(MapAt(100, 100));
    platform::SMenuItem item;
    item.strSelector = "OnMeasureDistance:";
    View().DoCommand(item);
    ASSERT_TRUE(View().MeasuringDistance());
    ASSERT_TRUE(View().DrawingFeature());
    // Made in memory, the route took the map's projection before its point.
    EXPECT_EQ(View().DrawingFeature()->Path()->ProjectedPoint(0), MapAt(100, 100));
    EXPECT_STREQ(View().DrawingFeature()->Name(), "Measure distance");
    EXPECT_EQ(View().DrawingTool(), 0);
    // A pencil stroke east from (100, 100) to (200, 100), 100 points or 1000 m; the readout is
    // only checked for a "1" somewhere in it.
    Press(100, 100);
    for (int x = 102; x <= 200; x += 2)
        Drag(x, 100);
    Release(200, 100);
    EXPECT_NE(Readout().find("1"), std::string::npos);

    item.strSelector = "OnStopDrawing:";
    View().DoCommand(item);
    // Stopping removes every trace: the dump, the in-memory summary, the undo count and the
    // closest feature are all as before measuring.
    EXPECT_FALSE(View().MeasuringDistance());
    EXPECT_EQ(Dump(), strFirst);
    EXPECT_EQ(SummaryRows(View().UserFeatureMemoryTable()), astrSummary);
    EXPECT_EQ(View().UndoStack()->Count(), nUndo);
    EXPECT_EQ(View().ClosestFeature(), nullptr);
}

TEST_F(ModesFixture, AStrokeGivesPathPointsWithoutAltitudeTheMaps)
{
    const uint32_t nTrack = StoreTrack();
    Draw(nTrack);
    // A short stroke from the track's last point; afterwards every vertex, old and new, must carry
    // the map's altitude at its place.
    Press(280, 150);
    Drag(300, 150);
    Release(300, 150);
    std::unique_ptr<CDatabaseObject> p(Manager()->DatabaseObjectCopy(CUserFeature::Class(), nTrack));
    auto* pTrack = dynamic_cast<CUserFeature*>(p.get());
    ASSERT_TRUE(pTrack);
    CWorldPath* pPath = pTrack->Path();
    for (int i = 0; i < pPath->Count(); ++i) {
        const CProjectedPoint pt = pPath->ProjectedPoint(static_cast<unsigned long>(i));
        EXPECT_EQ((*pPath)[static_cast<unsigned long>(i)].Altitude(), View().ViewPort()->Altitude(pt)) << i;
    }
    // A positive altitude at the first vertex shows the series really supplies heights, so the
    // equalities above are not all zero.
    EXPECT_GT((*pPath)[0].Altitude(), 0);
}

// On a series without altitudes: no altitude in the status bar, none filled
// in, and a point moved keeps the altitude of its new position.
TEST(ModesWithoutAltitudes, NoAltitudeIsShownOrTaken)
{
    // Only the 1:250 000 demo series is installed, a map that is not 3D.
    CAppHome home;
    home.InstallSeries({"Topo250"});
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    ASSERT_TRUE(view.ViewPort());
    ASSERT_FALSE(view.ViewPort()->SourceMap()->Is3D());
    view.MouseMoved(ModesFixture::Mouse(200, 150, 0, 0));
    EXPECT_NE(run.window.astrStatus[0], "");
    // The position segment has text, but without the "(~" part that marks an altitude on the 1:50
    // 000 series.
    EXPECT_EQ(run.window.astrStatus[0].find("(~"), std::string::npos) << run.window.astrStatus[0];

    CProjectedPoint ptHut;
    view.ViewPort()->ClientToProjected(CPoint2D(200, 150), ptHut);
    TFeature pHut(new CUserFeature);
    pHut->AddRef();
    pHut->SetType(eFeatureHut);
    pHut->SetName("Low hut");
    CWorldPoint wpt;
    // The hut is saved with an altitude of 700; after the move the stored root must have 0, the
    // altitude of its new place on this map.
    wpt.SetFromProjectedCoordinates(ptHut, 700, 0, static_cast<EProjection>(view.Projection()));
    pHut->SetRoot(wpt);
    ASSERT_TRUE(view.MaintainUserFeature(pHut.get()));
    view.SetClosestFeature(static_cast<int>(pHut->Id()));
    view.OnMoveFeature();
    CProjectedPoint ptThere;
    view.ViewPort()->ClientToProjected(CPoint2D(100, 100), ptThere);
    view.SetContextPoint(ptThere);
    view.OnMoveHere();
    std::unique_ptr<CDatabaseObject> p(view.ObjectManager()->DatabaseObjectCopy(CUserFeature::Class(), pHut->Id()));
    auto* pStored = dynamic_cast<CUserFeature*>(p.get());
    ASSERT_TRUE(pStored);
    EXPECT_EQ(pStored->Root().ProjectedPoint(), ptThere);
    EXPECT_EQ(pStored->Root().Altitude(), 0);
    // Ends move mode, as the tests above do after a move.
    view.OnMoveFeature();
}

// ---------------------------------------------------------------- faults

TEST(ModesFaults, ArrowKeysAndTheStatusBarWaitForStartUp)
{
    CAppHome home;
    // With no series installed, starting leaves the view with no viewport, so every handler below
    // has nothing to scroll or report.
    home.InstallSeries({});
    CRun run(home);
    run.Start(1);
    ASSERT_EQ(run.pView->ViewPort(), nullptr);
    for (platform::EKey e : {platform::EKey::kLeft, platform::EKey::kRight, platform::EKey::kUp, platform::EKey::kDown})
        run.pView->KeyDown({e, "", 0, false});
    run.pView->UpdateStatusBar();
    platform::SWheelEvent wheel;
    wheel.dDeltaY = 3;
    run.pView->ScrollWheel(wheel);
    EXPECT_TRUE(run.host.aScrolls.empty());
    EXPECT_EQ(run.window.astrStatus[0], "");
}

TEST_F(ModesFixture, ADoubleClickEndsWhatItsSecondPressBegan)
{
    const uint32_t nHut = StoreHut();
    StartMoving(nHut);
    // A first click with no drag; the dump is taken after it and must still match after the double
    // click and the click away.
    Press(240, 160);
    Release(240, 160);
    const std::string strStore = Dump();
    // The second press of a double click (click count 2) starts the move drag, and its release
    // must end it: no drag left, and the moving rectangle's width back to 0.
    Press(240, 160, 0, 2);
    ASSERT_TRUE(View().MoveInProgress());
    Release(240, 160, 0, 2);
    EXPECT_FALSE(View().MoveInProgress());
    EXPECT_EQ(View().MovingRect().size.width, 0);
    EXPECT_FALSE(View().Dragging());
    // The next click away from the feature moves nothing.
    Hover(400, 300);
    Press(400, 300);
    Release(400, 300);
    EXPECT_EQ(Dump(), strStore);

    // A line begun by the second press goes too, and so does a pan.
    View().OnMoveFeature();
    Draw(StoreTrack());
    View().OnDrawLine();
    // The same for a line started by a double click's second press, and for a pan started that way
    // once drawing has stopped.
    Press(300, 100, 0, 2);
    ASSERT_TRUE(View().LineExtending());
    Release(300, 100, 0, 2);
    EXPECT_FALSE(View().LineExtending());
    EXPECT_FALSE(View().DrawingLine());
    View().OnStopDrawing();
    Press(100, 100, 0, 2);
    Release(100, 100, 0, 2);
    EXPECT_FALSE(View().MovingMap());
}

TEST_F(ModesFixture, WheelFractionsAddUp)
{
    platform::SWheelEvent event;
    // Ten wheel steps of -0.1 give -0.8 points each, -8 in all; whole points are panned as they
    // are reached, and 8 points move the centre 80 m east of 1690000.
    event.dDeltaX = -0.1;
    for (int i = 0; i < 10; ++i)
        View().ScrollWheel(event);
    // Each whole point is panned as soon as it is reached: 8 in all.
    double dScrolled = 0;
    for (const auto& scroll : Host().aScrolls)
        dScrolled += scroll.dDx;
    EXPECT_EQ(dScrolled, -8);
    EXPECT_EQ(View().ViewPort()->Center().East(), 1690000 + 80);
}

TEST_F(ModesFixture, ClosingOrQuittingWhileMeasuringRemovesTheRoute)
{
    StoreHut();
    const std::string strFirst = Dump();
    View().SetContextPoint(MapAt(100, 100));
    // Starting a measurement writes its route to the store, so the dump differs until the route is
    // removed.
    View().OnMeasureDistance();
    ASSERT_NE(Dump(), strFirst);
    View().WindowShouldClose();
    EXPECT_EQ(Dump(), strFirst);
    EXPECT_FALSE(View().Drawing());

    // A second run on the same home checks that quitting the application removes the route just as
    // closing the window does.
    CRun second(home);
    second.Start();
    second.pView->SetContextPoint(MapAt(100, 100));
    second.pView->OnMeasureDistance();
    ASSERT_NE(Dump(), strFirst);
    second.pView->ApplicationShouldTerminate();
    EXPECT_EQ(Dump(), strFirst);
}

TEST_F(ModesFixture, AMoveToAPlaceOutsideTheProjectionChangesNothing)
{
    const uint32_t nHut = StoreHut();
    StartMoving(nHut);
    const std::string strStore = Dump();
    CWorldPoint wpt;
    // The same coordinates that empty the status bar's position segment cannot be turned into a
    // world point, which this ASSERT checks first.
    ASSERT_FALSE(wpt.SetFromProjectedCoordinates(CProjectedPoint(2000000000, 2000000000), 0, 0,
                                                 static_cast<EProjection>(2)));
    View().SetContextPoint(CProjectedPoint(2000000000, 2000000000));
    // Moving there leaves the store unchanged and the root at the view centre, MapAt(240, 160).
    View().OnMoveHere();
    EXPECT_EQ(Dump(), strStore);
    EXPECT_EQ(StoredRoot(nHut).ProjectedPoint(), MapAt(240, 160));
}

TEST_F(ModesFixture, CommandsWithoutAClosestFeatureDoNothing)
{
    const int nUndo = View().UndoStack()->Count();
    // With no closest feature, the move, draw and start commands must neither start a mode nor add
    // an undo entry.
    View().SetClosestFeature(0);
    View().OnMoveFeature();
    View().OnDraw();
    View().StartDrawing();
    EXPECT_FALSE(View().Moving());
    EXPECT_FALSE(View().Drawing());
    EXPECT_EQ(View().UndoStack()->Count(), nUndo);
}

}  // namespace
