// The property dialogs of points, tracks and navigation routes, answered
// through the scripted window system, on the main view over the demo
// installation with a real store (read back with the sqlite3 tool).

#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/OptionsDialog.h"
#include "app/OrografUtilities.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "dialogs/BulkUserFeaturesDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/PointFeatureDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "dialogs/UserFeatureDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/StateManager.h"
#include "gps/records/GpsSymbols.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

namespace platform {
// A colour in a failure message.
void PrintTo(const CColor& p_color, std::ostream* p_pOut)
{
    *p_pOut << "rgba(" << p_color.r << ", " << p_color.g << ", " << p_color.b << ", " << p_color.a << ")";
}
}  // namespace platform

using apptest::CAppHome;
using apptest::CRun;
using apptest::DemoPoint;
using apptest::NewPoint;
using apptest::TFeature;
using platform::fake::CDialogWindow;

namespace {

// The layout names the view is expected to open; ExpectModal in Edit and Refusal matches the
// dialog the view runs against one of these.
constexpr const char* kPointLayout = "PointFeatureDialog";
constexpr const char* kTrackLayout = "TrackFeatureDialog";
constexpr const char* kRouteLayout = "NavRouteFeatureDialog";

// The route test comes first, so a navigation route gets the route layout whatever CanDraw
// answers; of the rest, a feature that can draw gets the track layout and any other the point
// layout.
const char* LayoutOf(CUserFeature* p_pFeature)
{
    if (p_pFeature->IsNavigationRoute())
        return kRouteLayout;
    return p_pFeature->CanDraw() ? kTrackLayout : kPointLayout;
}

// Serializes the feature in memory through its own SaveToByteStream, so a feature that was never
// stored can still be compared byte for byte before and after a dialog.
std::string Bytes(CUserFeature* p_pFeature)
{
    CByteStream stream;
    p_pFeature->SaveToByteStream(&stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::string FileBytes(const std::string& p_strPath)
{
    std::ifstream file(p_strPath, std::ios::binary);
    if (!file)
        return "<none>";
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

// The track starts as a point at the origin and takes one path point per pair, with altitudes
// rising from 110: three pairs give 110, 120 and 130, so a reversed path shows in the altitudes as
// well as the positions.
TFeature NewTrack(const char* p_szName, const std::vector<std::pair<int, int>>& p_aPoints)
{
    TFeature p = NewPoint(p_szName, 0, 0, eFeatureTrack);
    int nAltitude = 100;
    for (const auto& [nEast, nNorth] : p_aPoints) {
        CWorldPoint wpt = DemoPoint(nEast, nNorth);
        // The addition happens before the value is used, so the first point gets 110, not 100.
        wpt.SetAltitude(nAltitude += 10);
        p->AddPathPoint(wpt);
    }
    return p;
}

// The coordinate search as the point dialog uses it: what it was given and
// what it answers.
struct SCoordScript {
    // Counts DoModal calls, so a test can prove how many searches the dialog opened.
    int nRuns = 0;
    // The answer of DoModal; false plays a user who cancels the search.
    bool bOk = true;
    // Filled in by the dialog through SetDontRemember before the search runs.
    bool bDontRemember = false;
    std::string strNib;
    // The position the dialog handed to the search as its start.
    CWorldPoint wptGiven;
    // What WorldPoint answers after a confirmed search; the dialog takes it as the new working
    // position.
    CWorldPoint wptAnswer;
};

// Answers the point dialog's coordinate search from the shared script and records all it is given,
// with no window opened.
class CScriptedCoordSearch : public ICoordSearchDialog {
public:
    // Only a reference is kept, so the script must outlive every search; the fixture's coords
    // member does.
    explicit CScriptedCoordSearch(SCoordScript& p_script) : m_script(p_script) {}
    void SetView(OrografView*) override {}
    void SetDontRemember(bool p_b) override { m_script.bDontRemember = p_b; }
    void SetWorldPoint(CWorldPoint p_wpt) override { m_script.wptGiven = p_wpt; }
    // The layout name is recorded, not used, so a test can check which search layout the dialog
    // asked for.
    bool DoModal(const std::string& p_strNib, platform::IWindow*) override
    {
        ++m_script.nRuns;
        m_script.strNib = p_strNib;
        return m_script.bOk;
    }
    CWorldPoint WorldPoint() const override { return m_script.wptAnswer; }

private:
    SCoordScript& m_script;
};

// The constructor starts the run, takes the dialog factories FillFeatureDialogs provides, swaps in
// only the scripted coordinate search, and records each goto the view makes; tests then drive the
// view's property dialogs through Edit and Refusal.
class FeatureDialogs : public testing::Test {
protected:
    // home is declared before run, so it is built first and is ready when run takes it.
    FeatureDialogs() : run(home)
    {
        run.Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        // Each search the dialog creates is a new object over the same coords, so what a test sets
        // in coords before Edit holds for every search in that edit.
        dialogs.newCoordSearch = [this] { return std::make_unique<CScriptedCoordSearch>(coords); };
        View().SetFeatureDialogs(dialogs);
        // Each map move the view makes is appended here, so a test can count moves, cancelled
        // dialogs included.
        View().SetGotoListener([this](CProjectedPoint p_pt) { aGotos.push_back(p_pt); });
    }

    OrografView& View() { return *run.pView; }
    platform::fake::CFakeWindowSystem& System() { return run.System(); }
    // Saving through the view gives the feature its store id; a failed save is reported but the id
    // is still returned, so callers check it themselves where it matters.
    uint32_t Store(CUserFeature* p_pFeature)
    {
        EXPECT_TRUE(View().MaintainUserFeature(p_pFeature));
        return p_pFeature->Id();
    }
    // The feature's properties through the view: p_act works the window,
    // then OK (or Cancel). The view's answer: stored on OK.
    bool Edit(CUserFeature* p_pFeature, const std::function<void(CDialogWindow&)>& p_act, bool p_bOk = true)
    {
        System().ExpectModal(LayoutOf(p_pFeature), [&](CDialogWindow& p_window) {
            p_act(p_window);
            p_window.Press(p_bOk ? "OnOk" : "OnCancel");
            return 0;
        });
        // The view's answer is true only when the edit was taken.
        return View().OnFeatureProperties(p_pFeature, nullptr);
    }
    // OK refused: the message shown, the dialog cancelled afterwards.
    std::string Refusal(CUserFeature* p_pFeature, const std::function<void(CDialogWindow&)>& p_act)
    {
        std::string strMessage = "<none>";
        System().ExpectModal(LayoutOf(p_pFeature), [&](CDialogWindow& p_window) {
            p_act(p_window);
            System().ExpectModal("MessageDialog", [&](CDialogWindow& p_message) {
                // The title and text are joined so a test compares the whole refusal, as in
                // "Error: Integer value required".
                strMessage = p_message.Title() + ": " + p_message.Label("m_tfMessage")->Text();
                p_message.Press("OnOk");
                return 0;
            });
            p_window.Press("OnOk");
            // A refused OK must leave the dialog in its modal run and visible; Cancel then ends
            // it, so the view answers false.
            EXPECT_TRUE(p_window.InModalRun() && p_window.IsVisible()) << "the dialog stays open";
            p_window.Press("OnCancel");
            return 0;
        });
        EXPECT_FALSE(View().OnFeatureProperties(p_pFeature, nullptr));
        return strMessage;
    }
    std::string StoreDump() { return apptest::Dump(home); }
    std::string GroupState() { return FileBytes(home.SettingsFile(UserFeatureDialog::kState)); }
    // Clears the state stream first, so only these two keys are in it, as a new feature saved
    // before would have left them; it changes memory, not the file.
    void Remember(const char* p_szGroup1, const char* p_szGroup2)
    {
        CByteStream* pStream = run.states.GetState(UserFeatureDialog::kState);
        pStream->Clear();
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString(UserFeatureDialog::kGroup1Key, p_szGroup1);
        block.WriteAsString(UserFeatureDialog::kGroup2Key, p_szGroup2);
    }
    std::string Remembered(const char* p_szKey)
    {
        CByteStream* pStream = run.states.GetState(UserFeatureDialog::kState);
        pStream->SetPosition(0);
        CParameterStreamer block(pStream, eParameterRead);
        const char* sz = block.AsString(p_szKey);
        return sz ? sz : "<none>";
    }

    CAppHome home;
    CRun run;
    SCoordScript coords;
    // Every projected point handed to the goto listener, in order.
    std::vector<CProjectedPoint> aGotos;
};

std::string Selected(CDialogWindow& p_window, const char* p_szChoice)
{
    platform::IChoice* p = p_window.Choice(p_szChoice);
    return p->SelectedIndex() < 0 ? "<none>" : p->ItemTitle(p->SelectedIndex());
}

}  // namespace

// OK on a dialog the user did not touch rewrites the row with the very same
// bytes and pushes no undo item, whatever odd values the feature holds: an
// unknown symbol, type, layout and colours, line style -1, a group no other
// feature has, CR LF line ends, an empty path. What cannot be shown shows as
// nothing.
TEST_F(FeatureDialogs, AnUntouchedDialogKeepsEveryStoredByte)
{
    // Each case names itself for the trace, builds the feature and checks what the dialog shows
    // before OK is pressed.
    struct SCase {
        const char* szWhat;
        std::function<TFeature()> make;
        std::function<void(CDialogWindow&)> seen;
    };
    const SCase aCases[] = {
        {"hut with everything set",
         [] {
             TFeature p = NewPoint("Kime Hut", 10, 20, eFeatureHut);
             p->SetShortName("KIME");
             p->SetGroup1("Tararua");
             p->SetGroup2("Huts");
             p->SetDescription("Bunks: 20\r\nWater: tank\r\n");
             // A symbol code outside the table must still reach the combo, as its number.
             p->SetSymbol(-7);
             p->SetLayout(eLayoutCentreUp);
             p->SetFontSize(150);
             // The high byte is the transparency, so this font colour is half transparent.
             p->SetFontColor(0x80112233u);
             p->SetTrackColor(kColorNotSet);
             p->SetAlpha(10);
             p->SetReportPrintOrder(2);
             p->SetGPSProximity(50);
             p->SetPresentPoint(true);
             p->SetHideOnPrintout(true);
             p->SetUrl("https://example.org/kime?a=1&b=2");
             p->SetPopupFile("/home/u/Kime.rtf");
             p->PhotoPaths()->AddString("/photos/a.jpg");
             p->PhotoPaths()->AddString("/elsewhere/b.png");
             return p;
         },
         [](CDialogWindow& w) {
             EXPECT_EQ(w.Combo("m_combGPSSymbol").Text(), "-7");
             // The combo lists the whole symbol table even when its text is none of it.
             EXPECT_EQ(w.Combo("m_combGPSSymbol").Count(), kGPSSymbolCount);
             EXPECT_EQ(Selected(w, "m_popupType"), "Hut");
             EXPECT_EQ(Selected(w, "m_popupNamePosition"), LayoutFriendlyName(eLayoutCentreUp));
             // Only file names are shown, comma separated; the folders stay in the feature.
             EXPECT_EQ(w.Text("m_tfPhotoPaths").Text(), "a.jpg,b.png");
             EXPECT_EQ(w.Combo("m_combGroup1").Text(), "Tararua");
         }},
        {"place of unknown type and layout in a group of its own",
         [] {
             // 42 and layout 99 lie outside the known values; the choices then select nothing.
             TFeature p = NewPoint("Odd", 30, 40, static_cast<TFeatureType>(42));
             p->SetLayout(static_cast<ELayout>(99));
             p->SetGroup1("Only here");
             // A code far past the table, shown as its digits.
             p->SetSymbol(100000);
             return p;
         },
         [](CDialogWindow& w) {
             EXPECT_EQ(Selected(w, "m_popupType"), "<none>");
             EXPECT_EQ(Selected(w, "m_popupNamePosition"), "<none>");
             EXPECT_EQ(w.Combo("m_combGPSSymbol").Text(), "100000");
         }},
        {"unassigned point: its own type is offered",
         [] { return NewPoint("Unassigned", 50, 60, eFeatureUnassigned); },
         [](CDialogWindow& w) {
             EXPECT_EQ(Selected(w, "m_popupType"), "Unassigned");
             std::vector<std::string> astr = w.Choices("m_popupType").Titles();
             EXPECT_EQ(astr.front(), "Hut");
             // Nine titles: the point types plus the feature's own type, which is not among them.
             EXPECT_EQ(astr.size(), 9u) << "the point types and the feature's own";
         }},
        {"track with line style -1 and an unknown GPS colour",
         [] {
             TFeature p = NewTrack("Southern Crossing", {{0, 0}, {400, 300}, {900, 100}});
             p->SetLineStyle(eLineStyleNotSet);
             // 40 is not a GPS colour the choice holds.
             p->SetGPSColor(static_cast<TGPSColor>(40));
             p->SetFlyPitchAngle(30);
             p->SetFlySpeed(500);
             p->SetFlyClearance(800);
             return p;
         },
         [](CDialogWindow& w) {
             EXPECT_EQ(Selected(w, "m_popupLineStyle"), "<none>");
             EXPECT_EQ(Selected(w, "m_popupGPSColor"), "<none>");
             EXPECT_EQ(Selected(w, "m_popupType"), "Track");
             EXPECT_EQ(w.Text("m_tfFlyPitchAngle").Text(), "30");
             // A track with points shows a position text and can be reversed.
             EXPECT_NE(w.Label("m_tfPosition")->Text(), "");
             EXPECT_TRUE(w.CheckBox("m_btnReverse").IsEnabled());
         }},
        {"track without points",
         [] { return NewTrack("Empty", {}); },
         [](CDialogWindow& w) {
             // With no points there is no position to show and nothing to reverse.
             EXPECT_EQ(w.Label("m_tfPosition")->Text(), "");
             EXPECT_FALSE(w.CheckBox("m_btnReverse").IsEnabled());
         }},
        {"navigation route",
         [] {
             TFeature p = NewPoint("Route", 0, 0, eFeatureNavigationRoute);
             p->SetGroup2("Plans");
             return p;
         },
         [](CDialogWindow& w) { EXPECT_EQ(Selected(w, "m_popupType"), "Navigation route"); }},
    };
    // Each case stores its feature, snapshots the store and the undo count, then presses OK with
    // only the checks run; the snapshot must survive unchanged.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        TFeature p = c.make();
        const uint32_t nId = Store(p.get());
        // Id 0 would mean the feature was not stored, and the comparison below would prove
        // nothing.
        ASSERT_NE(nId, 0u);
        const std::string strBefore = StoreDump();
        const int nUndo = View().UndoStack()->Count();
        EXPECT_TRUE(Edit(p.get(), c.seen));
        EXPECT_EQ(StoreDump(), strBefore);
        EXPECT_EQ(View().UndoStack()->Count(), nUndo) << "nothing changed: nothing to undo";
    }
    // Checked once after all cases, so no case may have written the groups file.
    EXPECT_EQ(GroupState(), "<none>") << "stored features never touch the remembered groups";
}

// Every colour well of the program, from a clear well (no colour, or
// features that differ), from a set one and with the chooser cancelled:
// what the user picks is what is stored and shown, opaque unless they chose
// transparency; a well the user picked nothing in keeps what is stored, and
// an OK that changed nothing leaves nothing to undo.
TEST_F(FeatureDialogs, EveryColourWellStoresAndShowsWhatTheUserPicks)
{
    // The dialog that holds the well under test; kBulk edits two stored features at once and
    // kOptions the program options.
    enum class EDialog { kPoint, kTrack, kRoute, kBulk, kOptions };
    // A palette pick of opaque red, a direct pick of blue with alpha 0, or the chooser cancelled.
    enum class EAct { kPaletteRed, kClearBlue, kCancel };
    // Colours are stored as 0xTTBBGGRR with TT the transparency, so opaque red is 0x000000FF and
    // the clear blue {0, 0, 1, 0} is 0xFFFF0000.
    constexpr uint32_t kRed = 0x000000FFu;
    constexpr uint32_t kSet = 0x00336699u;
    constexpr uint32_t kHalf = 0x80336699u;  // transparency 128
    const platform::CColor red{1, 0, 0, 1};
    struct SCase {
        EDialog dialog;
        const char* szWell;
        std::vector<uint32_t> anBefore;  // per feature (the bulk edit: two), or the option
        EAct act;
        std::vector<uint32_t> anAfter;
        platform::CColor shown;  // the well once the chooser closed
    };
    // What an unset colour shows as in a well.
    const platform::CColor clear = OrografUtilities::ColorFromArgb(kColorNotSet);
    const platform::CColor set = OrografUtilities::ColorFromArgb(kSet);
    const SCase aCases[] = {
        {EDialog::kPoint, "m_cwTextColor", {kColorNotSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kPoint, "m_cwTextColor", {kSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kPoint, "m_cwTextColor", {kColorNotSet}, EAct::kCancel, {kColorNotSet}, clear},
        {EDialog::kPoint, "m_cwColor", {kColorNotSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kPoint, "m_cwColor", {kHalf}, EAct::kPaletteRed, {0x800000FFu},
         OrografUtilities::ColorFromArgb(0x800000FFu)},
        {EDialog::kPoint, "m_cwColor", {kSet}, EAct::kCancel, {kSet}, set},
        {EDialog::kTrack, "m_cwColor", {kColorNotSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kTrack, "m_cwTextColor", {kSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kTrack, "m_cwColor", {kSet}, EAct::kCancel, {kSet}, set},
        {EDialog::kRoute, "m_cwColor", {kColorNotSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kRoute, "m_cwTextColor", {kSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kRoute, "m_cwTextColor", {kColorNotSet}, EAct::kCancel, {kColorNotSet}, clear},
        {EDialog::kBulk, "m_cwTextColor", {0x00112233u, 0x00445566u}, EAct::kPaletteRed, {kRed, kRed}, red},
        {EDialog::kBulk, "m_cwTextColor", {kSet, kSet}, EAct::kPaletteRed, {kRed, kRed}, red},
        {EDialog::kBulk, "m_cwTextColor", {kColorNotSet, kColorNotSet}, EAct::kPaletteRed, {kRed, kRed}, red},
        {EDialog::kBulk, "m_cwColor", {0x00112233u, 0x00445566u}, EAct::kCancel, {0x00112233u, 0x00445566u},
         platform::CColor{0, 0, 0, 0}},
        {EDialog::kBulk, "m_cwColor", {kSet, kSet}, EAct::kCancel, {kSet, kSet}, set},
        {EDialog::kBulk, "m_cwColor", {0x00112233u, 0x00445566u}, EAct::kClearBlue, {0xFFFF0000u, 0xFFFF0000u},
         platform::CColor{0, 0, 1, 0}},
        {EDialog::kOptions, "m_cwDefaultTextColor", {0}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kOptions, "m_cwDefaultTrackColor", {kColorNotSet}, EAct::kPaletteRed, {kRed}, red},
        {EDialog::kOptions, "m_cwDefaultRouteColor", {kSet}, EAct::kCancel, {kSet}, set},
        {EDialog::kOptions, "m_cwDefaultPointColor", {kHalf}, EAct::kPaletteRed, {0x800000FFu},
         OrografUtilities::ColorFromArgb(0x800000FFu)},
        {EDialog::kOptions, "m_cwCapturePointerColor", {kColorNotSet}, EAct::kCancel, {kColorNotSet}, clear},
    };
    // aChooserStarts holds the colour each opening of the chooser began with; the last entry
    // belongs to this act.
    const auto Act = [](platform::fake::CColorWell& p_well, EAct p_act) {
        if (p_act == EAct::kPaletteRed)
            p_well.PickFromPalette(1, 0, 0);
        else if (p_act == EAct::kClearBlue)
            p_well.Pick({0, 0, 1, 0});
        else
            p_well.CancelChooser();
        // The chooser never opens clear: a pick from it is opaque unless the
        // user sets the transparency.
        EXPECT_GT(p_well.aChooserStarts.back().a, 0);
    };
    // Gives each feature a distinct name and each point a distinct east position across all cases.
    int nSerial = 0;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.dialog)) + " " + c.szWell + " from " +
                     std::to_string(c.anBefore.front()) + " act " + std::to_string(static_cast<int>(c.act)));
        platform::CColor shown;
        // Every options well is given kSet except the one under test, which gets its case value,
        // so a change that leaks into another option shows in the checks after OK.
        if (c.dialog == EDialog::kOptions) {
            COrografOptions options;
            // The setters here and the getters in anStored must stay in the same order, since
            // entry i of one is compared with entry i of the other.
            const std::pair<const char*, void (COrografOptions::*)(unsigned)> aSetters[] = {
                {"m_cwDefaultTextColor", &COrografOptions::SetFeatureFontColor},
                {"m_cwDefaultTrackColor", &COrografOptions::SetTrackColor},
                {"m_cwDefaultRouteColor", &COrografOptions::SetRouteColor},
                {"m_cwDefaultPointColor", &COrografOptions::SetPointColor},
                {"m_cwCapturePointerColor", &COrografOptions::SetCapturePointerColor},
            };
            for (const auto& [szWell, pSet] : aSetters)
                (options.*pSet)(std::string(szWell) == c.szWell ? c.anBefore.front() : kSet);
            // Registered before DoModal, which runs it inside the dialog.
            System().ExpectModal(OptionsDialog::kLayout, [&](CDialogWindow& w) {
                Act(w.Well(c.szWell), c.act);
                shown = w.Well(c.szWell).Color();
                w.Press("OnOk");
                return 0;
            });
            OptionsDialog dialog;
            dialog.SetOptions(&options);
            ASSERT_TRUE(dialog.DoModal(OptionsDialog::kLayout, nullptr));
            const uint32_t anStored[] = {options.FeatureFontColor(), options.TrackColor(), options.RouteColor(),
                                         options.PointColor(), options.CapturePointerColor()};
            for (size_t i = 0; i < std::size(aSetters); ++i)
                EXPECT_EQ(anStored[i], std::string(aSetters[i].first) == c.szWell ? c.anAfter.front() : kSet)
                    << aSetters[i].first;
            EXPECT_EQ(shown, c.shown);
            // The options case ends here; the rest of the loop is for feature dialogs.
            continue;
        }

        // Only the text well maps to the font colour; every other well is taken as the track
        // colour, and the well not under test must stay kColorNotSet.
        const bool bText = std::string(c.szWell) == "m_cwTextColor";
        std::vector<TFeature> apFeatures;
        for (uint32_t nColour : c.anBefore) {
            const std::string strName = "Colour " + std::to_string(++nSerial);
            // A track, a route or a hut by dialog; the bulk and point cases both make huts.
            TFeature p = c.dialog == EDialog::kTrack ? NewTrack(strName.c_str(), {{0, 0}, {200, 100}})
                         : c.dialog == EDialog::kRoute
                             ? NewPoint(strName.c_str(), 0, 0, eFeatureNavigationRoute)
                             : NewPoint(strName.c_str(), nSerial * 10, 0, eFeatureHut);
            if (bText)
                p->SetFontColor(nColour);
            else
                p->SetTrackColor(nColour);
            Store(p.get());
            apFeatures.push_back(std::move(p));
        }
        const std::string strBefore = StoreDump();
        const int nUndo = View().UndoStack()->Count();
        const auto work = [&](CDialogWindow& w) {
            Act(w.Well(c.szWell), c.act);
            shown = w.Well(c.szWell).Color();
        };
        // The bulk dialog works on a collection of the stored ids, loaded before it opens, with
        // the view set so it can save.
        if (c.dialog == EDialog::kBulk) {
            std::unique_ptr<CDatabaseObjectCollection> pc(View().ObjectManager()->NewUserFeatureCollection());
            for (const TFeature& p : apFeatures)
                pc->AddDefinition(p->Id());
            pc->Load(0, -1);
            BulkUserFeaturesDialog dialog;
            dialog.SetView(&View());
            dialog.SetUserFeatures(pc.get());
            System().ExpectModal(BulkUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
                work(w);
                w.Press("OnOk");
                return 0;
            });
            ASSERT_TRUE(dialog.DoModal(BulkUserFeaturesDialog::kLayout, nullptr));
        } else {
            ASSERT_TRUE(Edit(apFeatures.front().get(), work));
        }
        // The well must show the picked colour once the chooser closes; a cancelled chooser keeps
        // the stored one, and two differing colours show as a clear well.
        EXPECT_EQ(shown, c.shown);
        for (size_t i = 0; i < apFeatures.size(); ++i) {
            const std::unique_ptr<CUserFeature> pStored =
                apptest::StoredFeatureCopy(View().ObjectManager(), apFeatures[i]->Id());
            ASSERT_TRUE(pStored);
            // The stored row is read back, not the feature in memory, so the store is what the
            // check proves.
            EXPECT_EQ(bText ? pStored->FontColor() : pStored->TrackColor(), c.anAfter[i]) << i;
            EXPECT_EQ(bText ? pStored->TrackColor() : pStored->FontColor(), kColorNotSet) << "the other well " << i;
        }
        // One step to undo when something changed, which gives the store
        // back byte for byte; none otherwise.
        const bool bChanged = c.anBefore != c.anAfter;
        ASSERT_EQ(View().UndoStack()->Count(), nUndo + (bChanged ? 1 : 0));
        if (bChanged)
            View().OnEditUndo();
        // After the undo, or with nothing to undo, the store must match its snapshot byte for
        // byte.
        EXPECT_EQ(StoreDump(), strBefore);
    }
}

// A feature without a name (a GPX track without one is stored so) takes the
// colour the user picks, keeps its empty name, and the edit can be undone;
// a name the user blanks out is saved blank.
TEST_F(FeatureDialogs, AFeatureWithoutANameTakesAPickedColour)
{
    struct SCase {
        TFeatureType type;
        // With null, nothing is typed, so the name keeps the empty value set before storing.
        const char* szTyped;  // null: the name left alone
        const char* szStored;
    } const aCases[] = {
        {eFeatureTrack, nullptr, ""},
        {eFeatureHut, nullptr, ""},
        {eFeatureNavigationRoute, nullptr, ""},
        {eFeatureHut, "", ""},
        {eFeatureTrack, "   ", "   "},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.szTyped ? " typed" : ""));
        // Every feature starts as "Named"; the untyped cases blank it before storing, so the store
        // holds an empty name.
        TFeature p = c.type == eFeatureTrack ? NewTrack("Named", {{0, 0}, {300, 0}}) : NewPoint("Named", 0, 0, c.type);
        if (!c.szTyped)
            p->SetName("");
        const uint32_t nId = Store(p.get());
        const std::string strBefore = StoreDump();
        const int nUndo = View().UndoStack()->Count();
        EXPECT_TRUE(Edit(p.get(), [&c](CDialogWindow& w) {
            if (c.szTyped)
                w.Type("m_tfName", c.szTyped);
            // Palette blue is stored as 0x00FF0000 in the 0xTTBBGGRR layout.
            w.Well("m_cwColor").PickFromPalette(0, 0, 1);
        }));
        const std::unique_ptr<CUserFeature> pStored = apptest::StoredFeatureCopy(View().ObjectManager(), nId);
        ASSERT_TRUE(pStored);
        // The typed spaces are kept as typed, not trimmed.
        EXPECT_STREQ(pStored->Name(), c.szStored);
        EXPECT_EQ(pStored->TrackColor(), 0x00FF0000u);
        ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
        View().OnEditUndo();
        EXPECT_EQ(StoreDump(), strBefore);
    }
}

// Every control goes to its property; a stored feature's edit is one undo
// item whose undo gives the store back its row byte for byte. Cancel after
// the same edits changes nothing at all.
TEST_F(FeatureDialogs, OkAppliesEachControlUnderOneUndoItemAndCancelNothing)
{
    // Another stored feature's group is the only entry in the group combo, since the edited
    // feature has none.
    TFeature pOther = NewPoint("Other", 500, 500);
    pOther->SetGroup1("Ruahine");
    Store(pOther.get());
    TFeature p = NewPoint("Kime Hut", 10, 20, eFeatureHut);
    p->SetDescription("Old\r\nlines");
    // Starts from a table symbol, so the later symbol choice is a real change.
    p->SetSymbol(SymbolFromDescription("Lodge"));
    const uint32_t nId = Store(p.get());
    const std::string strBefore = StoreDump();
    const int nUndo = View().UndoStack()->Count();
    // The groups file before the edit; editing a stored feature must leave it as it is.
    const std::string strStates = GroupState();

    // The same edits run twice, first ended with Cancel and then with OK, so the Cancel run proves
    // none of them leaks into the feature or the store.
    const auto edit = [](CDialogWindow& w) {
        w.Type("m_tfName", "Kime Hut (new)");
        EXPECT_EQ(w.Combo("m_combGroup1").astrItems, (std::vector<std::string>{"Ruahine"}));
        w.Combo("m_combGroup1").SelectItem(0);
        w.Combo("m_combGroup2").SetText("Huts");
        w.CheckBox("m_chkDontShowNameOnMap").SetChecked(true);
        w.TextView("m_tvDescription")->SetText("New");
        EXPECT_TRUE(w.Choices("m_popupType").Choose("Camp site"));
        w.Text("m_tfTextHeight").SetText("200");
        w.CheckBox("m_chkHideOnScreen").SetChecked(true);
        w.CheckBox("m_chkHideOnPrintOut").SetChecked(true);
        w.Text("m_tfReportPrintOrder").SetText("7");
        EXPECT_TRUE(w.Choices("m_popupNamePosition").Choose("Left down"));
        w.Text("m_tfAlphaBlend").SetText("128");
        w.Text("m_tfURL").SetText("https://example.org");
        w.Text("m_tfPopupFile").SetText("/p/k.rtf");
        w.Well("m_cwTextColor").Pick(OrografUtilities::ColorFromArgb(0x000000FFu));
        // Transparency 0x40 must survive the pick, as the stored 0x4000FF00 checks.
        w.Well("m_cwColor").Pick(OrografUtilities::ColorFromArgb(0x4000FF00u));
        w.Text("m_tfGPSProximity").SetText("75");
        w.Combo("m_combGPSSymbol").SetText("Campground");
        w.CheckBox("m_chkPresentationPoint").SetChecked(true);
    };
    // Cancel: the view answers false, and store, name in memory and undo count stay as they were.
    EXPECT_FALSE(Edit(p.get(), edit, false));
    EXPECT_EQ(StoreDump(), strBefore);
    EXPECT_STREQ(p->Name(), "Kime Hut");
    EXPECT_EQ(View().UndoStack()->Count(), nUndo);

    EXPECT_TRUE(Edit(p.get(), edit));
    EXPECT_STREQ(p->Name(), "Kime Hut (new)");
    EXPECT_STREQ(p->ShortName(), "KIME HUT NEW") << "made from the typed name with the signs a unit shows";
    EXPECT_STREQ(p->Group1(), "Ruahine");
    EXPECT_STREQ(p->Group2(), "Huts");
    EXPECT_TRUE(p->DontShowNameOnMap());
    EXPECT_STREQ(p->Description(), "New");
    EXPECT_EQ(p->Type(), eFeatureCampSite);
    EXPECT_EQ(p->FontSize(), 200);
    EXPECT_TRUE(p->HideOnScreen());
    EXPECT_TRUE(p->HideOnPrintout());
    EXPECT_EQ(p->ReportPrintOrder(), 7);
    EXPECT_EQ(p->Layout(), eLayoutLeftDown);
    EXPECT_EQ(p->Alpha(), 128);
    EXPECT_STREQ(p->Url(), "https://example.org");
    EXPECT_STREQ(p->PopupFile(), "/p/k.rtf");
    EXPECT_EQ(p->FontColor(), 0x000000FFu);
    EXPECT_EQ(p->TrackColor(), 0x4000FF00u);
    EXPECT_EQ(p->GPSProximity(), 75);
    EXPECT_EQ(p->Symbol(), SymbolFromDescription("Campground"));
    EXPECT_TRUE(p->PresentPoint());

    // The store's row (as sqlite3 reads it) changed; one edit to undo.
    const std::string strAfter = StoreDump();
    EXPECT_NE(strAfter, strBefore);
    EXPECT_NE(strAfter.find("Kime Hut (new)"), std::string::npos);
    ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
    // The single undo item is recorded as an edit.
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrEdit);
    EXPECT_EQ(GroupState(), strStates);
    View().OnEditUndo();
    EXPECT_EQ(StoreDump(), strBefore);
    // Undo restores the stored type as well as the bytes.
    EXPECT_EQ(apptest::StoredFeatureCopy(View().ObjectManager(), nId)->Type(), eFeatureHut);
}

// An edit the store refuses (the rename of the issue, on a full disk) is
// said once and leaves nothing to undo: no undo item, the redo stack as it
// was, and the feature in memory as the store has it.
TEST_F(FeatureDialogs, AnEditTheStoreRefusesLeavesNothingToUndo)
{
    TFeature p = NewPoint("Kime Hut", 10, 20, eFeatureHut);
    const uint32_t nId = Store(p.get());
    // A rename followed by its undo leaves one redo waiting, so the test can check the refused
    // edit does not clear it.
    ASSERT_TRUE(Edit(p.get(), [](CDialogWindow& w) { w.Text("m_tfName").SetText("Old Kime Hut"); }));
    View().OnEditUndo();
    ASSERT_EQ(View().RedoStack()->Count(), 1);
    const std::string strBefore = StoreDump();
    // The store's own SQLite connection, so the trigger below acts on the writes the view makes.
    sqlite3* pConnection = View().ObjectManager()->Store()->Database()->Handle();
    // The temporary trigger aborts any insert of a row named "New Kime Hut", so the view's save of
    // the rename fails in SQLite.
    ASSERT_EQ(sqlite3_exec(pConnection,
                           "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.UserFeatures WHEN NEW.Name = 'New Kime Hut'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // An alert is expected; the fake system records each one shown in aShown.
    System().alerts.Expect(0);
    EXPECT_FALSE(Edit(p.get(), [](CDialogWindow& w) { w.Text("m_tfName").SetText("New Kime Hut"); }));
    // Dropped before the checks, so the redo below can write again.
    sqlite3_exec(pConnection, "DROP TRIGGER temp.refuse", nullptr, nullptr, nullptr);
    ASSERT_EQ(System().alerts.aShown.size(), 1u);
    EXPECT_EQ(System().alerts.aShown[0].strMessage, "Could not save \"New Kime Hut\" in the database \"" +
                                                        View().DatabaseFileName() + "\". Nothing was changed there.");
    EXPECT_EQ(StoreDump(), strBefore);
    // The earlier undo moved the first rename to the redo stack, so a refused edit that left
    // nothing leaves the undo stack empty.
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 1);
    EXPECT_STREQ(p->Name(), "Kime Hut");
    EXPECT_FALSE(View().FeatureNameExists("New Kime Hut"));
    // The redo left waiting still does what it did.
    View().OnEditRedo();
    // The redo writes the first rename and so makes one undo item again.
    EXPECT_STREQ(apptest::StoredFeatureCopy(View().ObjectManager(), nId)->Name(), "Old Kime Hut");
    EXPECT_EQ(View().UndoStack()->Count(), 1);
}

// A new feature opens with the groups last given to a new feature (one no
// stored feature has shows as the text), its own groups override them, and
// saving it rewrites both keys, empty ones too; Cancel writes nothing.
TEST_F(FeatureDialogs, NewFeaturesRememberTheirGroups)
{
    // The groups remembered before, the feature's own first group, and what the two combos must
    // show.
    struct SCase {
        const char* szRemembered1;
        const char* szRemembered2;
        const char* szOwn1;
        const char* szShown1;
        const char* szShown2;
    } const aCases[] = {
        {"Tararua", "Huts", "", "Tararua", "Huts"},
        {"Nowhere else", "", "", "Nowhere else", ""},
        {"Tararua", "Huts", "Own", "Own", "Huts"},
    };
    // A stored feature makes "Tararua" a known group; "Nowhere else" belongs to none and must
    // still show, as plain text.
    TFeature pOther = NewPoint("Other", 500, 500);
    pOther->SetGroup1("Tararua");
    Store(pOther.get());
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szRemembered1) + "/" + c.szOwn1);
        // Each case starts from its own remembered pair, so the previous case's save does not
        // carry over.
        Remember(c.szRemembered1, c.szRemembered2);
        TFeature p = NewPoint("New", 10, 10);
        p->SetGroup1(c.szOwn1);
        std::string strShown1;
        std::string strShown2;
        // Cancel first: the groups shown are read, the state stays and the feature is not stored
        // (its id stays 0).
        EXPECT_FALSE(Edit(
            p.get(),
            [&](CDialogWindow& w) {
                strShown1 = w.Combo("m_combGroup1").Text();
                strShown2 = w.Combo("m_combGroup2").Text();
            },
            false));
        EXPECT_EQ(strShown1, c.szShown1);
        EXPECT_EQ(strShown2, c.szShown2);
        EXPECT_EQ(Remembered("Group1"), c.szRemembered1) << "Cancel keeps the state";
        EXPECT_EQ(p->Id(), 0u);

        // OK with the second group blanked stores the feature and writes both keys, the empty one
        // left out of the block.
        EXPECT_TRUE(Edit(p.get(), [](CDialogWindow& w) { w.Combo("m_combGroup2").SetText(""); }));
        EXPECT_STREQ(p->Group1(), c.szShown1);
        EXPECT_NE(p->Id(), 0u);
        EXPECT_EQ(Remembered("Group1"), c.szShown1);
        // The block leaves out empty values: the old group is gone.
        EXPECT_EQ(Remembered("Group2"), "<none>") << "an empty group replaces the remembered one";
        EXPECT_NE(GroupState(), "<none>") << "saved to its file";
    }
}

// The short name follows each edit of the name (never the load), cut to the
// limit of the feature's kind; one typed by hand is cut to the limit in
// characters, never inside a UTF-8 character.
TEST_F(FeatureDialogs, ShortNameFollowsTheNameWithinTheLimitOfTheKind)
{
    // Different limits per kind, so each case shows which one the dialog used.
    View().Options()->SetMaxPointName(10);
    View().Options()->SetMaxTrackName(8);
    View().Options()->SetMaxRouteName(12);
    // Matches the false given to MakeShortName below, which builds the expected short name.
    View().Options()->SetGPSExtendedCharSet(false);
    struct SCase {
        TFeatureType type;
        const char* szName;
        int nLimit;
    } const aCases[] = {
        {eFeatureHut, "Mt Holdsworth Lodge", 10},
        {eFeatureTrack, "Mt Holdsworth Lodge", 8},
        {eFeatureNavigationRoute, "Mt Holdsworth Lodge", 12},
        {eFeatureHut, "Kime", 10},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(FeatureFriendlyType(c.type)) + " " + c.szName);
        TFeature p = c.type == eFeatureTrack ? NewTrack("Start", {{0, 0}, {10, 10}}) : NewPoint("Start", 0, 0, c.type);
        // A short name set before the dialog opens must show untouched.
        p->SetShortName("hand made, kept on load");
        std::string strLoaded;
        std::string strMade;
        EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
            strLoaded = w.Text("m_tfShortName").Text();
            // Typing in the name is what makes the dialog rebuild the short name.
            w.Type("m_tfName", c.szName);
            strMade = w.Text("m_tfShortName").Text();
        }));
        EXPECT_EQ(strLoaded, "hand made, kept on load");
        // The expected short name is built the same way, with the kind's limit and the extended
        // character set off.
        std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(c.szName, c.nLimit, false));
        EXPECT_EQ(strMade, static_cast<const char*>(*pstr));
        EXPECT_LE(strMade.size(), static_cast<size_t>(c.nLimit));
        EXPECT_STREQ(p->ShortName(), strMade.c_str());
    }
    // Typed by hand after the name: kept, cut to the point limit (10) in characters.
    TFeature p = NewPoint("Hut");
    EXPECT_TRUE(Edit(p.get(), [](CDialogWindow& w) {
        w.Type("m_tfName", "Whatever");
        w.Type("m_tfShortName", "ÅÅÅÅÅÅÅÅÅÅÅÅÅÅ");
    }));
    EXPECT_STREQ(p->ShortName(), "ÅÅÅÅÅÅÅÅÅÅ");
    EXPECT_STREQ(p->Name(), "Whatever");
}

// The name field stops at the length a feature keeps, the same limit an
// import cuts to: 100 letters, whatever their bytes.
TEST_F(FeatureDialogs, TheNameFieldStopsAtTheNameLimit)
{
    // Å is the two bytes C3 85, so 150 letters take 300 bytes.
    std::string strTyped;
    for (int i = 0; i < 150; ++i)
        strTyped += "\xC3\x85";
    // 2 * kMaxFeatureNameLength bytes hold exactly that many Å, so the cut falls between two whole
    // letters.
    const std::string strKept = strTyped.substr(0, 2 * kMaxFeatureNameLength);
    TFeature p = NewPoint("Hut");
    std::string strField;
    EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
        w.Type("m_tfName", strTyped);
        strField = w.Text("m_tfName").Text();
    }));
    EXPECT_EQ(strField, strKept);
    EXPECT_EQ(p->Name(), strKept);
    // A feature set outside any dialog cuts to the same length and flags the name as shortened;
    // the cut name set again is not flagged.
    CUserFeature imported;
    imported.SetName(strTyped.c_str());
    EXPECT_EQ(imported.Name(), strKept);
    EXPECT_TRUE(imported.NameShortened());
    imported.SetName(strKept.c_str());
    EXPECT_FALSE(imported.NameShortened());
}

TEST(UserFeatureDialogText, Utf8PrefixAndPhotoList)
{
    // Counts characters, not bytes: "a€b" cut to 2 keeps the three bytes of € and a four-byte
    // character is kept whole; 0 gives an empty string.
    EXPECT_EQ(UserFeatureDialog::Utf8Prefix("abcdef", 3), "abc");
    EXPECT_EQ(UserFeatureDialog::Utf8Prefix("ab", 3), "ab");
    EXPECT_EQ(UserFeatureDialog::Utf8Prefix("a€b", 2), "a€");
    EXPECT_EQ(UserFeatureDialog::Utf8Prefix("a\xF0\x9F\x8F\x94z", 2), "a\xF0\x9F\x8F\x94");
    EXPECT_EQ(UserFeatureDialog::Utf8Prefix("abc", 0), "");
    // An empty list gives an empty text; otherwise file names without folders, joined by commas.
    CAsciiStringVector list;
    EXPECT_EQ(UserFeatureDialog::PhotoListText(list), "");
    list.AddString("/photos/2019/a.jpg");
    list.AddString("/other/b.png");
    list.AddString("c.jpeg");
    EXPECT_EQ(UserFeatureDialog::PhotoListText(list), "a.jpg,b.png,c.jpeg");
}

// Each check's limits, the first failing field named in an "Error" message;
// 0 and an empty field pass the range checks.
TEST_F(FeatureDialogs, ChecksRefuseWhatTheFieldsCannotHold)
{
    const char* kInteger = "Error: Integer value required";
    struct SCase {
        TFeatureType type;
        const char* szField;
        const char* szText;
        const char* szMessage;  // null: accepted
    } const aCases[] = {
        {eFeatureHut, "m_tfName", "  ", nullptr},
        {eFeatureHut, "m_tfTextHeight", "", nullptr},
        {eFeatureHut, "m_tfTextHeight", "0", nullptr},
        {eFeatureHut, "m_tfTextHeight", "20", nullptr},
        {eFeatureHut, "m_tfTextHeight", "1000", nullptr},
        {eFeatureHut, "m_tfTextHeight", "19", "Error: Integer value between 20 and 1000 is required"},
        {eFeatureHut, "m_tfTextHeight", "1001", "Error: Integer value between 20 and 1000 is required"},
        {eFeatureHut, "m_tfAlphaBlend", "256", "Error: Integer value between 0 and 255 is required"},
        {eFeatureHut, "m_tfAlphaBlend", "x", kInteger},
        {eFeatureHut, "m_tfAltitude", "12.5", kInteger},
        {eFeatureHut, "m_tfAltitude", "-30", nullptr},
        {eFeatureHut, "m_tfGPSProximity", "ten", kInteger},
        {eFeatureTrack, "m_tfFlyPitchAngle", "24", "Error: Integer value between 25 and 90 is required"},
        {eFeatureTrack, "m_tfFlyPitchAngle", "91", "Error: Integer value between 25 and 90 is required"},
        {eFeatureTrack, "m_tfFlyPitchAngle", "25", nullptr},
        {eFeatureTrack, "m_tfFlyPitchAngle", "90", nullptr},
        {eFeatureTrack, "m_tfFlyPitchAngle", "0", nullptr},
        {eFeatureTrack, "m_tfFlyClearance", "699", "Error: Integer value between 700 and 10000 is required"},
        {eFeatureTrack, "m_tfFlySpeed", "10001", "Error: Integer value between 100 and 10000 is required"},
        {eFeatureTrack, "m_tfFlySpeed", "100", nullptr},
    };
    // Each feature is new and never stored; accepted texts must let OK through, refused ones must
    // bring the message and leave the feature's bytes as they were.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szField) + " \"" + c.szText + "\"");
        TFeature p = c.type == eFeatureTrack ? NewTrack("T", {{0, 0}, {10, 10}}) : NewPoint("P");
        // The feature's bytes before the dialog, to prove a refused OK changed nothing.
        const std::string strBytes = Bytes(p.get());
        const auto act = [&c](CDialogWindow& w) { w.Text(c.szField).SetText(c.szText); };
        if (!c.szMessage) {
            EXPECT_TRUE(Edit(p.get(), act));
            continue;
        }
        EXPECT_EQ(Refusal(p.get(), act), c.szMessage);
        EXPECT_EQ(Bytes(p.get()), strBytes);
    }
}

// A table name stores its code, digits their number, other text its leading
// digits or 0; the combo holds the table in order.
TEST_F(FeatureDialogs, SymbolFromWhatTheComboShows)
{
    // A table name maps to its code; plain digits give their number, leading digits are taken, and
    // text with no leading digit, "-1" included, gives 0.
    EXPECT_EQ(PointFeatureDialog::SymbolFromText(agsSymbols[0].szName), agsSymbols[0].nCode);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText(agsSymbols[244].szName), agsSymbols[244].nCode);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText("123"), 123);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText("12abc"), 12);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText("abc"), 0);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText("-1"), 0);
    EXPECT_EQ(PointFeatureDialog::SymbolFromText(""), 0);

    // The combo must show the table name of the stored code and store a number typed outside the
    // table as it is.
    TFeature p = NewPoint("Hut");
    p->SetSymbol(agsSymbols[10].nCode);
    std::vector<std::string> astrItems;
    std::string strShown;
    EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
        astrItems = w.Combo("m_combGPSSymbol").astrItems;
        strShown = w.Combo("m_combGPSSymbol").Text();
        w.Combo("m_combGPSSymbol").SetText("4711");
    }));
    ASSERT_EQ(astrItems.size(), static_cast<size_t>(kGPSSymbolCount));
    EXPECT_EQ(astrItems[3], agsSymbols[3].szName);
    EXPECT_EQ(strShown, agsSymbols[10].szName);
    EXPECT_EQ(p->Symbol(), 4711);
}

// Changing only the altitude keeps the rest of the position; a confirmed
// coordinate search moves the map and the working position (shown at
// once), which the feature takes on OK with the altitude of the field; a
// cancelled one changes nothing.
TEST_F(FeatureDialogs, PositionAndAltitude)
{
    // A time and altitude are set on the root, so the checks show an altitude edit keeps the time
    // and position.
    TFeature p = NewPoint("Hut", 10, 20);
    CWorldPoint wpt = p->Root();
    wpt.SetTime(45000.25);
    wpt.SetAltitude(800);
    p->SetRoot(wpt);
    EXPECT_TRUE(Edit(p.get(), [](CDialogWindow& w) {
        EXPECT_EQ(w.Text("m_tfAltitude").Text(), "800");
        w.Text("m_tfAltitude").SetText("912");
    }));
    EXPECT_EQ(p->Root().Altitude(), 912);
    EXPECT_EQ(p->Root().ProjectedPoint(), wpt.ProjectedPoint());
    EXPECT_EQ(p->Root().Latitude(), wpt.Latitude());
    EXPECT_EQ(p->Root().Longitude(), wpt.Longitude());
    EXPECT_EQ(p->Root().Time(), wpt.Time());

    // Cancelled search: nothing moves.
    coords.bOk = false;
    std::string strBefore;
    std::string strAfter;
    EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
        strBefore = w.Label("m_tfPosition")->Text();
        w.Press("OnPosition");
        strAfter = w.Label("m_tfPosition")->Text();
    }));
    EXPECT_EQ(coords.nRuns, 1);
    EXPECT_EQ(coords.strNib, "CoordSearchDialog");
    // The dialog asks the search not to remember its position, and starts it at the feature's own.
    EXPECT_TRUE(coords.bDontRemember);
    EXPECT_EQ(coords.wptGiven.ProjectedPoint(), wpt.ProjectedPoint());
    EXPECT_EQ(strAfter, strBefore);
    EXPECT_TRUE(aGotos.empty());
    EXPECT_EQ(p->Root().ProjectedPoint(), wpt.ProjectedPoint());
    EXPECT_NE(strBefore, "");

    // Confirmed: the map goes there, the text follows, OK stores it.
    coords.bOk = true;
    // The search answers altitude 5, but the altitude field typed afterwards, 640, is what the
    // feature takes.
    coords.wptAnswer = DemoPoint(700, -300);
    coords.wptAnswer.SetAltitude(5);
    EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
        w.Press("OnPosition");
        strAfter = w.Label("m_tfPosition")->Text();
        w.Text("m_tfAltitude").SetText("640");
    }));
    EXPECT_NE(strAfter, strBefore);
    ASSERT_EQ(aGotos.size(), 1u);
    EXPECT_EQ(aGotos[0], coords.wptAnswer.ProjectedPoint());
    EXPECT_EQ(p->Root().ProjectedPoint(), coords.wptAnswer.ProjectedPoint());
    EXPECT_EQ(p->Root().Altitude(), 640);

    // Confirmed, then the dialog cancelled: the feature stays, the map moved.
    coords.wptAnswer = DemoPoint(-700, 300);
    const CProjectedPoint ptKept = p->Root().ProjectedPoint();
    EXPECT_FALSE(Edit(p.get(), [](CDialogWindow& w) { w.Press("OnPosition"); }, false));
    EXPECT_EQ(p->Root().ProjectedPoint(), ptKept);
    EXPECT_EQ(aGotos.size(), 2u);
}

// Reverse waits for OK: once inverts the stored order, twice leaves it, and
// undo gives back the old order with the other properties.
TEST_F(FeatureDialogs, ReverseOnceTwiceAndUndo)
{
    TFeature p = NewTrack("Crossing", {{0, 0}, {400, 300}, {900, 100}});
    p->SetLineStyle(eLineStyleThick);
    Store(p.get());
    const std::string strBefore = StoreDump();
    std::vector<CWorldPoint> aBefore;
    for (int i = 0; i < p->Path()->Count(); ++i)
        aBefore.push_back(p->Path()->Item(static_cast<unsigned long>(i)));

    // Reversing twice gives back the stored order, so OK leaves the store unchanged.
    EXPECT_TRUE(Edit(p.get(), [](CDialogWindow& w) {
        w.Press("OnReverse");
        w.Press("OnReverse");
    }));
    EXPECT_EQ(StoreDump(), strBefore);

    std::string strPosition;
    std::string strStatistics;
    std::string strStatisticsAfter;
    // One reversal plus a line style change, so the single undo must bring back both.
    EXPECT_TRUE(Edit(p.get(), [&](CDialogWindow& w) {
        strStatistics = w.Label("m_tfStatistics")->Text();
        w.Press("OnReverse");
        strPosition = w.Label("m_tfPosition")->Text();
        strStatisticsAfter = w.Label("m_tfStatistics")->Text();
        EXPECT_TRUE(w.Choices("m_popupLineStyle").Choose("Thin dashed"));
    }));
    std::unique_ptr<CAsciiString> pstrSwapped(
        p->FriendlyPosition(aBefore.back(), aBefore.front(), View().Options()));
    EXPECT_EQ(strPosition, static_cast<const char*>(*pstrSwapped)) << "the old finish shows as the start";
    // Reversing leaves the statistics text as it was.
    EXPECT_EQ(strStatisticsAfter, strStatistics);
    ASSERT_EQ(p->Path()->Count(), 3);
    // Point i now holds the old point 2 - i, altitude included.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->Path()->Item(static_cast<unsigned long>(i)).ProjectedPoint(), aBefore[static_cast<size_t>(2 - i)].ProjectedPoint());
        EXPECT_EQ(p->Path()->Item(static_cast<unsigned long>(i)).Altitude(), aBefore[static_cast<size_t>(2 - i)].Altitude());
    }
    EXPECT_EQ(p->LineStyle(), eLineStyleThinDashed);
    EXPECT_NE(StoreDump(), strBefore);
    View().OnEditUndo();
    EXPECT_EQ(StoreDump(), strBefore);
}

// The popup file comes from an open panel for one RTF or RTFD file; a
// cancelled panel keeps the field.
TEST_F(FeatureDialogs, PopupFileFromThePanel)
{
    TFeature p = NewPoint("Hut");
    p->SetPopupFile("/old.rtf");
    // Two open panels queued: the first cancelled (no paths), the second answers one RTFD file.
    System().panels.ExpectOpen({});
    System().panels.ExpectOpen({"/docs/Kime.rtfd"});
    EXPECT_TRUE(Edit(p.get(), [](CDialogWindow& w) {
        w.Press("ChoosePopupFile");
        // The cancelled panel left the old file in the field.
        EXPECT_EQ(w.Text("m_tfPopupFile").Text(), "/old.rtf");
        w.Press("ChoosePopupFile");
    }));
    EXPECT_STREQ(p->PopupFile(), "/docs/Kime.rtfd");
    ASSERT_EQ(System().panels.aShown.size(), 2u);
    const platform::SFilePanel& panel = System().panels.aShown[0];
    EXPECT_EQ(panel.strTitle, "Choose popup file");
    // One panel asked for a single RTF or RTFD file, with no folders chosen or created.
    EXPECT_EQ(panel.astrTypes, (std::vector<std::string>{"rtfd", "rtf"}));
    EXPECT_FALSE(panel.bFolders);
    EXPECT_FALSE(panel.bMultiple);
    EXPECT_FALSE(panel.bCanCreateFolders);
}

// The photo chooser edits the dialog's working list: its OK shows the new
// list at once, its Cancel leaves it; the feature takes the list only when
// the property dialog ends with OK.
TEST_F(FeatureDialogs, PhotosChosenReachTheFeatureOnOkOnly)
{
    TFeature p = NewPoint("Hut");
    p->PhotoPaths()->AddString("/photos/a.jpg");
    p->PhotoPaths()->AddString("/photos/b.png");
    // Queues a photo chooser script: a file is added through a panel, the third row (the added
    // one) is moved up, then OK or Cancel; from a.jpg, b.png, x.jpg this would give a.jpg, x.jpg,
    // b.png.
    const auto choose = [this](bool p_bOk, const char* p_szAdded) {
        System().ExpectModal("ChoosePhotosDialog", [=, this](CDialogWindow& w) {
            System().panels.ExpectOpen({p_szAdded});
            w.Press("OnAdd");
            w.Rows("m_tv").UserSelects({2});
            w.Press("OnUp");
            w.Press(p_bOk ? "OnOk" : "OnCancel");
            return 0;
        });
    };
    std::vector<std::string> astrShown;
    // The first chooser is cancelled and the second confirmed, so the field shows the old list,
    // then the list with c.jpg second.
    const auto work = [&](CDialogWindow& w) {
        choose(false, "/other/x.jpg");
        w.Press("ChoosePhotos");
        astrShown.push_back(w.Text("m_tfPhotoPaths").Text());
        choose(true, "/other/c.jpg");
        w.Press("ChoosePhotos");
        astrShown.push_back(w.Text("m_tfPhotoPaths").Text());
    };
    // The property dialog is cancelled, so the feature keeps its two photos though the field
    // showed three.
    EXPECT_FALSE(Edit(p.get(), work, false));
    EXPECT_EQ(astrShown, (std::vector<std::string>{"a.jpg,b.png", "a.jpg,c.jpg,b.png"}));
    EXPECT_EQ(p->PhotoPaths()->AsCommaText(), CAsciiString("/photos/a.jpg,/photos/b.png"));

    astrShown.clear();
    // Ended with OK, the feature takes the full paths in the order the chooser left.
    EXPECT_TRUE(Edit(p.get(), work));
    EXPECT_EQ(p->PhotoPaths()->AsCommaText(), CAsciiString("/photos/a.jpg,/other/c.jpg,/photos/b.png"));
}
