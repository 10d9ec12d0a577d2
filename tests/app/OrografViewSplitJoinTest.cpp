// Splitting, joining and converting stored features on the demo
// installation with a real store, with scripted alerts and fake time-gap
// and conversion dialogs: the new names, the undo items (a refused split
// leaves both stacks as they were), a time split that the store refuses
// keeping its track, joins of tracks and of navigation routes (never of a
// feature with itself), and a conversion taking one block of ids.

#include "RoutesTestSupport.h"

#include "foundation/Options.h"
#include "geodesy/WorldPath.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace routetest;

namespace {

// Scripted time-gap dialog: an empty gap plays a cancelled dialog, and any value plays OK with
// that gap.
class CTimeGapDialog : public ITimeGapDialog {
public:
    explicit CTimeGapDialog(std::optional<double> p_dGap) : m_dGap(p_dGap) {}
    bool DoModal(const std::string& p_strNib, platform::IWindow*) override
    {
        EXPECT_EQ(p_strNib, "TimeGapDialog");
        // The OK or cancel answer is only whether a gap was given, so an empty m_dGap ends the
        // command before any alert is shown.
        return m_dGap.has_value();
    }
    // A cancelled dialog reports a gap of 0.
    double TimeGap() const override { return m_dGap.value_or(0); }

private:
    std::optional<double> m_dGap;
};

// Record shared by a test and the convert dialog. The test fills bOk, nMaxPoints, nDeviation and
// bShowNames as the user's answers, and the dialog writes the view's presets back into it, so the
// test can check those presets after the command.
struct SConvertLog {
    bool bOk = true;
    int nMaxPoints = 1000;
    int nDeviation = 1;
    bool bShowNames = false;
    // These stay 0 until the view calls the dialog's setters, so a non-zero value proves that the
    // view passed the preset on.
    int nPresetMaxPoints = 0;
    int nPresetDeviation = 0;
};

// Holds a reference to the fixture's record, so every dialog the view makes reads the answers as
// they are at that moment. It must not outlive the fixture.
class CConvertDialog : public IConvertTrackToNavRouteDialog {
public:
    explicit CConvertDialog(SConvertLog& p_log) : m_log(p_log) {}
    void SetTrackConvertMaxPoints(int p_n) override { m_log.nPresetMaxPoints = p_n; }
    void SetTrackConvertTargetDeviation(int p_n) override { m_log.nPresetDeviation = p_n; }
    bool DoModal(const std::string& p_strNib, platform::IWindow*) override
    {
        EXPECT_EQ(p_strNib, "ConvertTrackToNavRouteDialog");
        // Setting bOk to false plays Cancel.
        return m_log.bOk;
    }
    int TrackConvertMaxPoints() const override { return m_log.nMaxPoints; }
    int TrackConvertTargetDeviation() const override { return m_log.nDeviation; }
    bool ShowPointNames() const override { return m_log.bShowNames; }

private:
    SConvertLog& m_log;
};

// Base fixture for every reshaping test. It installs the two fake dialogs on the view and adds
// helpers that read features back from the store as east offsets, times, ids and the next free id.
class Reshape : public CViewFixture {
protected:
    Reshape()
    {
        SFeatureDialogs dialogs;
        // Both lambdas capture this and read m_dGap and convert only when the view asks for a
        // dialog. A test can therefore change the answers between two commands.
        dialogs.newTimeGap = [this] { return std::make_unique<CTimeGapDialog>(m_dGap); };
        dialogs.newConvertTrackToNavRoute = [this] { return std::make_unique<CConvertDialog>(convert); };
        View().SetFeatureDialogs(dialogs);
    }
    void Do(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        // An ASSERT inside a void helper only returns from Do. A missing command skips DoCommand,
        // but the test body still goes on.
        ASSERT_TRUE(View().HasCommand(p_szSelector));
        View().DoCommand(item);
    }
    // The feature of that name in the store (0: none).
    uint32_t IdOf(const std::string& p_strName)
    {
        // The query gives empty output when no row has that name, hence the 0. If two rows share a
        // name, std::stoul reads the first id and stops at the newline.
        const std::string str = featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures WHERE Name = '" +
                                                                           p_strName + "'");
        return str.empty() ? 0 : static_cast<uint32_t>(std::stoul(str));
    }
    std::vector<int> Easts(uint32_t p_nId)
    {
        std::vector<int> an;
        // A feature that is not stored gives an empty vector, because the loop tests p on every
        // step. The offsets are taken from kEast, so they read like the east values passed to
        // StoreTrack.
        TFeature p = Load(p_nId);
        for (int i = 0; p && i < p->Path()->Count(); ++i)
            an.push_back(p->Path()->Item(static_cast<unsigned long>(i)).ProjectedPoint().East() - kEast);
        return an;
    }
    std::vector<double> Times(uint32_t p_nId)
    {
        // Same walk as Easts, collecting each path point's time instead.
        std::vector<double> ad;
        TFeature p = Load(p_nId);
        for (int i = 0; p && i < p->Path()->Count(); ++i)
            ad.push_back(p->Path()->Item(static_cast<unsigned long>(i)).Time());
        return ad;
    }
    // The id the store will hand out next. The convert tests use it to find the route and points
    // they expect.
    int NextId() { return std::stoi(featuretest::Sqlite3(home.StoreFile(), "SELECT NextId FROM UniqueId")); }
    // A redo item to keep: a point stored through the command road and undone.
    void MakeRedoItem()
    {
        // The hut is placed at -3000 east, away from every track the tests pick near.
        TFeature p = NewFeature(eFeatureHut, "Undone");
        p->SetRoot(At(-3000, 0));
        // The undo item is pushed and then given the stored hut as its addition. Undoing it
        // removes the hut and leaves exactly one item on the redo stack, which the refusal tests
        // check a failed command keeps.
        CUndoItem* pItem = View().PushFeatureUndoItem(p.get(), emrNew);
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
        pItem->AddAddition(p.get());
        View().OnEditUndo();
        ASSERT_EQ(View().RedoStack()->Count(), 1);
    }

    // Empty by default, so a time split started without setting it is cancelled.
    std::optional<double> m_dGap;
    SConvertLog convert;
};

// Five points 100 apart along north 0, with a middle point at east 200.
const std::vector<std::pair<int, int>> kEastward = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}};

// ---------------------------------------------------------------- split

struct SSplitCase {
    // The gtest name of the case. It must be a valid identifier.
    const char* szName;
    const char* szTrack;
    // Names stored first as short tracks at north 5000, out of reach of the pick.
    std::vector<const char*> aszStored;
    // The name the split-off part must get.
    const char* szPart;
};

class SplitNames : public Reshape, public ::testing::WithParamInterface<SSplitCase> {};

// Ridge with Ridge_1 already stored gives a part named Ridge_2. A track named Ridge_1 also gives
// Ridge_2. An unnamed track gives an unnamed part.
const SSplitCase kSplitCases[] = {
    {"TheNextFreeNumber", "Ridge", {"Ridge_1"}, "Ridge_2"},
    {"TheSuffixIsReplaced", "Ridge_1", {}, "Ridge_2"},
    {"AnUnnamedTrackKeepsAnUnnamedPart", "", {}, ""},
};

}  // namespace

TEST_P(SplitNames, SplitAtAPointAndUndo)
{
    const SSplitCase& c = GetParam();
    // These extra tracks only occupy names, so they lie far north of the point that is picked.
    for (const char* sz : c.aszStored)
        StoreTrack(sz, {{0, 5000}, {100, 5000}});
    const uint32_t nTrack = StoreTrack(c.szTrack, kEastward);
    const std::string strBefore = Dump();
    // Picks 3 north of the middle point at east 200.
    ContextAt(200, 3, nTrack);
    // Answer 0 is "Yes", the first of the buttons {"Yes", "No"}.
    Alerts().Expect(0);
    Do("OnSplit:");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strTitle, "Confirm");
    EXPECT_EQ(Shown()[0].strMessage, std::string("Split track ") + c.szTrack + " here ?");
    EXPECT_EQ(Shown()[0].astrButtons, (std::vector<std::string>{"Yes", "No"}));
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    CUndoItem* pItem = View().UndoStack()->Peek();
    EXPECT_EQ(pItem->Reason(), emrSplit);
    ASSERT_EQ(pItem->Additions()->Count(), 1);
    // The part is the split undo item's only addition, and its id is above the track's.
    const uint32_t nPart = pItem->Additions()->ItemId(0);
    EXPECT_GT(nPart, nTrack);
    TFeature pPart = Load(nPart);
    ASSERT_TRUE(pPart);
    EXPECT_STREQ(pPart->Name(), c.szPart);
    // The track keeps the start and the part keeps the end. They share the split point, so for
    // this pick the track ends at 200 and the part runs from 200 to 400.
    EXPECT_EQ(Easts(nTrack).front(), 0);
    EXPECT_EQ(Easts(nPart).back(), 400);
    EXPECT_EQ(Easts(nTrack).back(), Easts(nPart).front());
    View().OnEditUndo();
    // A single undo restores the store's rows exactly.
    EXPECT_EQ(Dump(), strBefore);
}

// Each case's szName becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, SplitNames, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SSplitCase>& p_info) { return p_info.param.szName; });

TEST_F(Reshape, ARefusedSplitKeepsBothStacks)
{
    // A two-point track, so its end point at 100 is too close to split.
    const uint32_t nTrack = StoreTrack("Short", {{0, 0}, {100, 0}});
    MakeRedoItem();
    const std::string strBefore = Dump();
    // "No" changes nothing.
    ContextAt(50, 0, nTrack);
    // Answer 1 is "No": the first confirmation is declined.
    Alerts().Expect(1);
    View().OnSplit();
    // At its end a path cannot be split.
    ContextAt(100, 0, nTrack);
    Alerts().Expect(0);
    Alerts().Expect(0);
    View().OnSplit();
    // The three alerts are the declined confirmation, the accepted one and the error.
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[2].strTitle, "Error");
    EXPECT_EQ(Shown()[2].strMessage, "Too close to end to split here");
    // A refused split pushes no undo item and keeps the redo item that MakeRedoItem left.
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 1);
    EXPECT_EQ(Dump(), strBefore);
    EXPECT_EQ(Easts(nTrack), (std::vector<int>{0, 100}));
}

namespace {

// Like SSplitCase, except that astrSections lists the expected section names in path order.
struct STimeSplitCase {
    const char* szName;
    const char* szTrack;
    std::vector<const char*> aszStored;
    std::vector<std::string> astrSections;
};

class TimeSplitNames : public Reshape, public ::testing::WithParamInterface<STimeSplitCase> {
protected:
    // Three runs of two or three points, an hour and more apart.
    uint32_t StoreDay(const char* p_szName)
    {
        // h is a twenty-fourth of the time unit. The runs lie at 0 to 0.2h, 2h to 2.1h and 4h to
        // 4.1h, so the gaps between them are 1.8h and 1.9h.
        const double d = 45000;
        const double h = 1.0 / 24;
        return StoreTrack(p_szName, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}},
                          {d, d + 0.1 * h, d + 0.2 * h, d + 2 * h, d + 2.1 * h, d + 4 * h, d + 4.1 * h});
    }
};

// A stored Day_2 is skipped, giving Day_1, Day_3 and Day_4. An unnamed track's sections are named
// Z_1 to Z_3.
const STimeSplitCase kTimeSplitCases[] = {
    {"NamedByOneCounter", "Day", {}, {"Day_1", "Day_2", "Day_3"}},
    {"TheCounterRunsOnPastAStoredName", "Day", {"Day_2"}, {"Day_1", "Day_3", "Day_4"}},
    {"AnUnnamedTracksSections", "", {}, {"Z_1", "Z_2", "Z_3"}},
};

}  // namespace

TEST_P(TimeSplitNames, SplitAtGapsAndUndo)
{
    const STimeSplitCase& c = GetParam();
    for (const char* sz : c.aszStored)
        StoreTrack(sz, {{0, 5000}, {100, 5000}});
    const uint32_t nDay = StoreDay(c.szTrack);
    const std::string strBefore = Dump();
    // A gap of 1.0 is smaller than both 1.8 and 1.9, so the track is cut twice into three
    // sections, as the message says.
    m_dGap = 1.0;
    ContextAt(0, 0, nDay);
    Alerts().Expect(0);
    Do("OnSplitAtTimeGaps:");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strTitle, "Confirm");
    EXPECT_EQ(Shown()[0].strMessage, std::string("Split track ") + c.szTrack + " into 3 sections");
    // The original track is deleted from the store, and the view no longer holds it as the closest
    // feature.
    EXPECT_FALSE(Stored(nDay));
    EXPECT_EQ(View().ClosestFeature(), nullptr);
    std::vector<uint32_t> anSections;
    for (const std::string& str : c.astrSections) {
        // IdOf gives 0 for a missing name, which then fails the EXPECT_GT.
        anSections.push_back(IdOf(str));
        EXPECT_GT(anSections.back(), nDay) << str;
    }
    // The first section holds the three points before the 1.8h gap, and the last holds the two
    // after the 1.9h gap.
    EXPECT_EQ(Easts(anSections[0]), (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(Easts(anSections[2]), (std::vector<int>{500, 600}));
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrSplit);
    EXPECT_STREQ(View().UndoStack()->Peek()->Description(), "track");
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
    // Undo stores the track again under its old id.
    EXPECT_TRUE(Stored(nDay));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeSplitNames, ::testing::ValuesIn(kTimeSplitCases),
                         [](const ::testing::TestParamInfo<STimeSplitCase>& p_info) { return p_info.param.szName; });

TEST_F(TimeSplitNames, NoGapCancelOrANoChangeNothing)
{
    const uint32_t nDay = StoreDay("Day");
    const std::string strBefore = Dump();
    ContextAt(0, 0, nDay);
    // A cancelled dialog shows no alert, so no answer is scripted for it.
    m_dGap.reset();
    View().OnSplitAtTimeGaps();
    // 5.0 is above both gaps (1.8h and 1.9h), so the error is shown and answer 0 is its OK.
    m_dGap = 5.0;
    Alerts().Expect(0);
    View().OnSplitAtTimeGaps();
    // 1.0 reaches the confirmation, which answer 1 declines.
    m_dGap = 1.0;
    Alerts().Expect(1);
    View().OnSplitAtTimeGaps();
    // Only the error and the declined confirmation were shown. The cancel added no alert.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].strTitle, "Error");
    EXPECT_EQ(Shown()[0].strMessage, "No gaps large enough to split");
    EXPECT_EQ(Dump(), strBefore);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
}

TEST_F(TimeSplitNames, AStoreRefusingTheSectionsOrTheDeleteKeepsTheTrack)
{
    const uint32_t nDay = StoreDay("Day");
    MakeRedoItem();
    const std::string strBefore = Dump();
    m_dGap = 1.0;
    // Runs twice: once with inserts refused, once with deletes refused.
    for (int nAction : {SQLITE_INSERT, SQLITE_DELETE}) {
        SCOPED_TRACE(nAction);
        // Cleared so that each pass counts only its own two alerts.
        Shown().clear();
        ContextAt(0, 0, nDay);
        // Inserts refused: no section is stored. The track's delete refused:
        // the sections stored are removed again.
        RefuseStore(nAction);
        // With deletes, only the first refusal happens, so per the comment above the sections
        // already stored can still be removed again.
        if (nAction == SQLITE_DELETE)
            RefuseOnlyOnce();
        // One "Yes" for the confirmation and one OK for the error.
        Alerts().Expect(0);
        Alerts().Expect(0);
        View().OnSplitAtTimeGaps();
        // The store is allowed again before the checks read it and before the next pass begins.
        AllowStore();
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[1].strTitle, "Error");
        EXPECT_EQ(Dump(), strBefore);
        EXPECT_TRUE(View().FeatureNameExists("Day"));
        EXPECT_FALSE(View().FeatureNameExists("Day_1"));
        EXPECT_EQ(View().UndoStack()->Count(), 0);
        // The redo item from MakeRedoItem survives both failures.
        EXPECT_EQ(View().RedoStack()->Count(), 1);
    }
}

// ---------------------------------------------------------------- join

namespace {

struct SJoinCase {
    const char* szName;
    TFeatureType typeA;
    TFeatureType typeB;
    std::vector<std::pair<int, int>> aptA;  // path, or the route points' places
    std::vector<std::pair<int, int>> aptB;
    std::vector<double> adTimesA;
    std::vector<double> adTimesB;
    int nPickA;  // east of the context point of each pick (north 0)
    int nPickB;
    // Scripted answers, in the order the alerts appear: the join question, then the far-joint
    // question.
    std::vector<int> anAnswers;
    // Whether the join is expected to happen.
    bool bJoined;
    std::vector<int> anEastsAfter;  // A's path
    // Expected times of A's path. Left empty when the times are not checked.
    std::vector<double> adTimesAfter;
};

// Base time for the cases that carry times.
constexpr double T0 = 45000;

// In FarJointsAreQuestionedAndNoKeepsBoth, A ends at 200 and B starts at 1000, so the gap is 800
// and a second question follows. In TheSecondWithoutTimesTakesTheFirstsLastTime, both of B's
// points take A's last time, T0 + 0.01.
const SJoinCase kJoinCases[] = {
    {"TracksOfBothTypes", eFeatureTrack, eFeatureRoute, {{0, 0}, {100, 0}, {200, 0}}, {{210, 0}, {300, 0}}, {}, {},
     200, 210, {0}, true, {0, 100, 200, 210, 300}, {}},
    {"TheFirstPickedAtItsStartIsReversed", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}, {200, 0}},
     {{-10, 0}, {-100, 0}}, {}, {}, 0, -10, {0}, true, {200, 100, 0, -10, -100}, {}},
    {"TheSecondPickedAtItsEndIsReversed", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}, {200, 0}},
     {{300, 0}, {210, 0}}, {}, {}, 200, 210, {0}, true, {0, 100, 200, 210, 300}, {}},
    {"FarJointsAreQuestionedAndNoKeepsBoth", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}, {200, 0}},
     {{1000, 0}, {1100, 0}}, {}, {}, 200, 1000, {0, 1}, false, {}, {}},
    {"FarJointsJoinedOnYes", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}, {200, 0}}, {{1000, 0}, {1100, 0}}, {},
     {}, 200, 1000, {0, 0}, true, {0, 100, 200, 1000, 1100}, {}},
    {"NoToTheFirstQuestionKeepsBoth", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}}, {{110, 0}, {200, 0}}, {}, {},
     100, 110, {1}, false, {}, {}},
    {"TheSecondWithoutTimesTakesTheFirstsLastTime", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}},
     {{110, 0}, {200, 0}}, {T0, T0 + 0.01}, {}, 100, 110, {0}, true, {0, 100, 110, 200},
     {T0, T0 + 0.01, T0 + 0.01, T0 + 0.01}},
    {"TheFirstWithoutTimesTakesTheSecondsFirstTime", eFeatureTrack, eFeatureTrack, {{0, 0}, {100, 0}},
     {{110, 0}, {200, 0}}, {}, {T0 + 1, T0 + 2}, 100, 110, {0}, true, {0, 100, 110, 200},
     {T0 + 1, T0 + 1, T0 + 1, T0 + 2}},
    {"ATrackAndANavRouteAreRefusedWithoutAWord", eFeatureTrack, eFeatureNavigationRoute, {{0, 0}, {100, 0}},
     {{110, 0}, {200, 0}}, {}, {}, 100, 110, {}, false, {}, {}},
    {"TwoNavRoutes", eFeatureNavigationRoute, eFeatureNavigationRoute, {{0, 0}, {100, 0}}, {{300, 0}, {200, 0}}, {},
     {}, 100, 200, {0}, true, {0, 100, 200, 300}, {}},
};

class JoinCases : public Reshape, public ::testing::WithParamInterface<SJoinCase> {
protected:
    // Tracks and other path types are stored directly with their type. A navigation route is built
    // from one stored place per pair, named after the route, and then stored over those point ids.
    uint32_t StoreFeature(const char* p_szName, TFeatureType p_type, const std::vector<std::pair<int, int>>& p_apt,
                          const std::vector<double>& p_adTimes)
    {
        if (p_type != eFeatureNavigationRoute)
            return StoreTrack(p_szName, p_apt, p_adTimes, p_type);
        std::vector<uint32_t> anPoints;
        for (const auto& pt : p_apt)
            anPoints.push_back(StorePoint((std::string(p_szName) + " point").c_str(), pt.first, pt.second));
        return StoreRoute(p_szName, anPoints);
    }
};

}  // namespace

TEST_P(JoinCases, JoinFromTheMenuAndUndo)
{
    const SJoinCase& c = GetParam();
    const uint32_t nA = StoreFeature("Alpha", c.typeA, c.aptA, c.adTimesA);
    const uint32_t nB = StoreFeature("Beta", c.typeB, c.aptB, c.adTimesB);
    const std::string strBefore = Dump();
    ContextAt(c.nPickA, 0, nA);
    Do("OnJoin:");
    ASSERT_TRUE(View().Joining());
    const int nJoinEnd = View().JoiningFeature()->JoinEnd();
    // JoinEnd is 1 when A was picked at its first point and 2 otherwise. Every case picks A at one
    // of its ends.
    EXPECT_EQ(nJoinEnd, c.nPickA == c.aptA.front().first ? 1 : 2);
    ContextAt(c.nPickB, 0, nB);
    // Each answer covers one alert. The size check below proves no further alert was shown, and
    // the track with a nav route gets no alert at all.
    for (int n : c.anAnswers)
        Alerts().Expect(n);
    Do("OnJoinToThis:");
    ASSERT_EQ(Shown().size(), c.anAnswers.size());
    if (!c.anAnswers.empty()) {
        EXPECT_EQ(Shown()[0].strMessage, "Features Alpha and Beta will be joined in that order.\nAll non-route "
                                         "information in Beta will be discarded.\nBeta will be deleted\nDo you wish to "
                                         "continue with this?");
    }
    if (c.anAnswers.size() > 1) {
        EXPECT_EQ(Shown()[1].strMessage, "Joint gap is 800m.\nPossibly due to wrong ends being joined.\nContinue with "
                                         "join?");
    }
    // A join that is declined or refused leaves the store as it was, keeps join mode with the same
    // end, and leaves B unmarked. OnStopJoining then ends join mode, and A as loaded has no join
    // end.
    if (!c.bJoined) {
        EXPECT_EQ(Dump(), strBefore);
        EXPECT_TRUE(View().Joining());
        EXPECT_EQ(View().JoiningFeature()->JoinEnd(), nJoinEnd);
        EXPECT_EQ(View().ClosestFeature()->JoinEnd(), 0);
        EXPECT_EQ(View().UndoStack()->Count(), 0);
        View().OnStopJoining();
        EXPECT_FALSE(View().Joining());
        EXPECT_EQ(Load(nA)->JoinEnd(), 0);
        return;
    }
    // After a join, join mode ends, B is gone by id and by name, and A keeps its id and name with
    // the combined path.
    EXPECT_FALSE(View().Joining());
    EXPECT_EQ(View().JoiningFeature(), nullptr);
    EXPECT_EQ(View().ClosestFeature(), nullptr);
    EXPECT_FALSE(Stored(nB));
    EXPECT_FALSE(View().FeatureNameExists("Beta"));
    EXPECT_EQ(Easts(nA), c.anEastsAfter);
    if (!c.adTimesAfter.empty()) {
        EXPECT_EQ(Times(nA), c.adTimesAfter);
    }
    EXPECT_EQ(Load(nA)->JoinEnd(), 0);
    EXPECT_STREQ(Load(nA)->Name(), "Alpha");
    if (c.typeA == eFeatureNavigationRoute) {
        // A's two route points plus B's two.
        EXPECT_EQ(RoutePoints(nA).size(), 4u);
    }
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrJoin);
    View().OnEditUndo();
    // One undo restores both features.
    EXPECT_EQ(Dump(), strBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinCases, ::testing::ValuesIn(kJoinCases),
                         [](const ::testing::TestParamInfo<SJoinCase>& p_info) { return p_info.param.szName; });

// The store refuses one row on the way (a track's name): the split, the
// undo of a split and the redo of a join each leave the store's rows, the
// features the window holds and both stacks as they were, and say so once.
class RefusedRow : public Reshape {
public:
    // Snapshot used before and after a refused operation: the store dump, east offsets per id,
    // whether the view knows each name, and both stack counts.
    struct SState {
        std::string strDump;
        std::vector<std::pair<uint32_t, std::vector<int>>> aEasts;
        std::vector<std::pair<std::string, bool>> aNamed;
        int nUndo = 0;
        int nRedo = 0;
    };
    // Callers pass the same ids and names both times, because ExpectSame compares these vectors in
    // order.
    SState State(const std::vector<uint32_t>& p_anIds, const std::vector<std::string>& p_astrNames)
    {
        SState state;
        state.strDump = Dump();
        for (uint32_t n : p_anIds)
            state.aEasts.emplace_back(n, Easts(n));
        for (const std::string& str : p_astrNames)
            state.aNamed.emplace_back(str, View().FeatureNameExists(str.c_str()));
        state.nUndo = View().UndoStack()->Count();
        state.nRedo = View().RedoStack()->Count();
        return state;
    }

protected:
    // A command's own save names the feature; an undo or a redo names itself.
    void ExpectRefusedOnce(const std::string& p_strMessage)
    {
        // The last alert must be the error, and the count below shows that no other error was
        // shown during the operation.
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back().strTitle, "Error");
        EXPECT_EQ(Shown().back().strMessage, p_strMessage);
        int nErrors = 0;
        for (const platform::SAlert& alert : Shown())
            nErrors += alert.strTitle == "Error";
        EXPECT_EQ(nErrors, 1);
    }
};

// Compares the snapshots field by field, so a failure names the part that changed.
void ExpectSame(const RefusedRow::SState& p_before, const RefusedRow::SState& p_after)
{
    EXPECT_EQ(p_after.strDump, p_before.strDump);
    EXPECT_EQ(p_after.aEasts, p_before.aEasts);
    EXPECT_EQ(p_after.aNamed, p_before.aNamed);
    EXPECT_EQ(p_after.nUndo, p_before.nUndo);
    EXPECT_EQ(p_after.nRedo, p_before.nRedo);
}

TEST_F(RefusedRow, TheSplitItselfKeepsTheTrackWhole)
{
    const uint32_t nTrack = StoreTrack("Ridge", kEastward);
    // Ridge_1 is included so the check proves no part name was taken.
    const SState before = State({nTrack}, {"Ridge", "Ridge_1"});
    // The split must rewrite Ridge's row, so this makes the split's own save fail.
    RefuseRowsNamed("Ridge");
    ContextAt(200, 3, nTrack);
    // A "Yes" for the confirmation and an OK for the error.
    Alerts().Expect(0);
    Alerts().Expect(0);
    Do("OnSplit:");
    ExpectRefusedOnce("Could not save \"Ridge\" in the database \"" + home.StoreFile() +
                      "\". Nothing was changed there.");
    ExpectSame(before, State({nTrack}, {"Ridge", "Ridge_1"}));
    AllowRows();
    // Once rows are allowed, the same pick splits: the track ends at 200 and the part is named
    // Ridge_1.
    ContextAt(200, 3, nTrack);
    Alerts().Expect(0);
    Do("OnSplit:");
    EXPECT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_EQ(Easts(nTrack).back(), 200);
    EXPECT_TRUE(View().FeatureNameExists("Ridge_1"));
}

TEST_F(RefusedRow, AnUndoOfASplitKeepsBothHalves)
{
    const uint32_t nTrack = StoreTrack("Ridge", kEastward);
    const std::string strWhole = Dump();
    ContextAt(200, 3, nTrack);
    Alerts().Expect(0);
    Do("OnSplit:");
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    // The part's id is the split undo item's only addition.
    const uint32_t nPart = View().UndoStack()->Peek()->Additions()->ItemId(0);
    const SState split = State({nTrack, nPart}, {"Ridge", "Ridge_1"});
    ASSERT_TRUE(split.aNamed[1].second);
    // Undoing the split must rewrite Ridge's row with the whole path, which is refused here.
    RefuseRowsNamed("Ridge");
    Alerts().Expect(0);
    View().OnEditUndo();
    ExpectRefusedOnce("Could not undo: the database \"" + home.StoreFile() +
                      "\" could not be written. Nothing was changed there.");
    ExpectSame(split, State({nTrack, nPart}, {"Ridge", "Ridge_1"}));
    // Once the store takes the row, the same item undoes the split.
    AllowRows();
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strWhole);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    // The undone item moves to the redo stack.
    EXPECT_EQ(View().RedoStack()->Count(), 1);
}

TEST_F(RefusedRow, ARedoOfAJoinKeepsBothTracks)
{
    const uint32_t nWest = StoreTrack("West", {{0, 0}, {100, 0}, {200, 0}});
    const uint32_t nEast = StoreTrack("East", {{210, 0}, {300, 0}});
    ContextAt(200, 0, nWest);
    Do("OnJoin:");
    ContextAt(210, 0, nEast);
    // "Yes" to the join question.
    Alerts().Expect(0);
    Do("OnJoinToThis:");
    // The join deletes East, and undo stores it again under the same id.
    ASSERT_FALSE(Stored(nEast));
    View().OnEditUndo();
    ASSERT_TRUE(Stored(nEast));
    const SState undone = State({nWest, nEast}, {"West", "East"});
    ASSERT_EQ(undone.nRedo, 1);
    // Cleared so that ExpectRefusedOnce sees only the alerts of the redo.
    Shown().clear();
    // The redo must rewrite West with the joined path, which is refused here.
    RefuseRowsNamed("West");
    Alerts().Expect(0);
    View().OnEditRedo();
    ExpectRefusedOnce("Could not redo: the database \"" + home.StoreFile() +
                      "\" could not be written. Nothing was changed there.");
    ExpectSame(undone, State({nWest, nEast}, {"West", "East"}));
    AllowRows();
    View().OnEditRedo();
    EXPECT_FALSE(Stored(nEast));
    // With rows allowed, the redo joins again: East is gone and West runs from 0 to 300.
    EXPECT_EQ(Easts(nWest), (std::vector<int>{0, 100, 200, 210, 300}));
}

TEST_F(Reshape, AFeatureIsNeverJoinedWithItself)
{
    const uint32_t nA = StoreTrack("Alpha", kEastward);
    const std::string strBefore = Dump();
    // Picked at A's end point, so JoinEnd becomes 2.
    ContextAt(400, 0, nA);
    View().OnJoin();
    ContextAt(0, 0, nA);
    // Picking the same feature as the join target shows no alert and keeps join mode as it was.
    View().OnJoinToThis();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(View().Joining());
    EXPECT_EQ(View().JoiningFeature()->JoinEnd(), 2);
    TFeature pA = Load(nA);
    // Calling the join directly with one feature twice is refused as well.
    EXPECT_FALSE(View().JoinUserFeatures(pA.get(), pA.get()));
    EXPECT_EQ(Dump(), strBefore);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
}

TEST_F(Reshape, TheJoinQuestionKeepsToItsBufferOf256Bytes)
{
    // Two 100-character names make the join question far longer than 255 characters.
    const std::string strA(100, 'a');
    const std::string strB(100, 'b');
    const uint32_t nA = StoreTrack(strA.c_str(), {{0, 0}, {100, 0}});
    const uint32_t nB = StoreTrack(strB.c_str(), {{110, 0}, {200, 0}});
    ContextAt(100, 0, nA);
    View().OnJoin();
    ContextAt(110, 0, nB);
    // Answer 1 declines the join, so B stays stored.
    Alerts().Expect(1);
    View().OnJoinToThis();
    ASSERT_EQ(Shown().size(), 1u);
    const std::string strFull = "Features " + strA + " and " + strB + " will be joined in that order.\nAll non-route "
                                "information in " + strB + " will be discarded.\n" + strB + " will be deleted\nDo "
                                "you wish to continue with this?";
    // Only the first 255 characters reach the alert, which is a 256-byte buffer less its
    // terminator.
    EXPECT_EQ(Shown()[0].strMessage, strFull.substr(0, 255));
    EXPECT_TRUE(Stored(nB));
}

TEST_F(Reshape, AJoinBegunInAStoreSinceLeftEndsWithoutWriting)
{
    const uint32_t nA = StoreTrack("Alpha", kEastward);
    // The join is begun at A's end in the current store.
    ContextAt(400, 0, nA);
    View().OnJoin();
    // The new folder's store has a feature of the same id, and a track.
    testsupport::CTempFolder other;
    {
        // The second store is built through its own manager, whose scope ends before the view
        // opens that store.
        COrografObjectManager manager(CUserFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(other.Path().c_str()));
        // The new store holds one feature with A's id and another with the next id.
        for (uint32_t nId : {nA, nA + 1}) {
            TFeature p = NewFeature(eFeatureTrack, nId == nA ? "Same id" : "Other store");
            p->AddPathPoint(At(410, 0));
            p->AddPathPoint(At(500, 0));
            p->SetId(nId);
            ASSERT_TRUE(manager.MaintainDatabaseObject(p.get(), eMaintainSave));
        }
    }
    // Snapshot of the new store's rows. hex makes the blob columns comparable as text.
    const std::string strNewStore = featuretest::Sqlite3(other.File("UserFeatures.sqlite"),
                                                         "SELECT Id, Name, hex(Attributes), hex(Path) FROM UserFeatures");
    // Saving the options and restarting moves the view to the new store while the join begun in
    // the old store is still pending.
    View().Options()->SetDatabasePath(other.Path().c_str());
    View().SaveOptions();
    View().Restart();
    ContextAt(410, 0, nA + 1);
    ASSERT_NE(View().ClosestFeature(), nullptr);
    // The pending join ends silently, and the new store's rows stay byte for byte as they were.
    View().OnJoinToThis();
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(View().Joining());
    EXPECT_EQ(featuretest::Sqlite3(other.File("UserFeatures.sqlite"),
                                   "SELECT Id, Name, hex(Attributes), hex(Path) FROM UserFeatures"),
              strNewStore);
}

// ---------------------------------------------------------------- convert

TEST_F(Reshape, ATrackConvertedToARouteOfTwelvePointsTakesThirteenIds)
{
    // A zigzag whose every corner stays.
    std::vector<std::pair<int, int>> apt;
    // Points 500 east apart, with north alternating between 0 and 400.
    for (int i = 0; i < 13; ++i)
        apt.emplace_back(i * 500, i % 2 == 0 ? 0 : 400);
    const uint32_t nTrack = StoreTrack("Zig", apt);
    {
        // The group and layout are saved so the test can check what the route and its points take
        // from the track.
        TFeature p = Load(nTrack);
        p->SetGroup1("Tararua");
        p->SetGroup2("Day walks");
        p->SetLayout(eLayoutRightUp);
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
    }
    TFeature pTrack = Load(nTrack);
    // The fit uses the dialog's answers of 1000 points and deviation 1. Since 1 squared is 1, this
    // matches the view's fit.
    std::unique_ptr<CWorldPath> pFitted(pTrack->Path()->CalcFittedPath(1000, 1));
    ASSERT_EQ(pFitted->Count(), 12);
    const std::string strBefore = Dump();
    // The route takes this id, and its points take the ids after it.
    const int nFirstId = NextId();
    // Start of the number range the twelve points are expected to use.
    const int nNumber = View().FindConversionNumberRange(12);
    // The options' 77 and 33 are what the dialog is preset with. The dialog then answers 1000 and
    // 1.
    View().Options()->SetTrackConvertMaxPoints(77);
    View().Options()->SetTrackConvertTargetDeviation(33);
    convert.nMaxPoints = 1000;
    convert.nDeviation = 1;
    ContextAt(0, 0, nTrack);
    Do("OnConvertToNavRoute:");
    EXPECT_EQ(convert.nPresetMaxPoints, 77);
    EXPECT_EQ(convert.nPresetDeviation, 33);
    EXPECT_TRUE(Shown().empty());
    // One route plus twelve points uses 13 ids.
    EXPECT_EQ(NextId(), nFirstId + 13);
    TFeature pRoute = Load(static_cast<uint32_t>(nFirstId));
    ASSERT_TRUE(pRoute);
    EXPECT_TRUE(pRoute->IsNavigationRoute());
    EXPECT_STREQ(pRoute->Name(), "Nav route generated from Zig");
    EXPECT_EQ(pRoute->TrackColor(), View().Options()->RouteColor());
    EXPECT_EQ(pRoute->Layout(), eLayoutLeftUp);
    EXPECT_STREQ(pRoute->Group1(), "Tararua");
    const std::vector<uint32_t> anPoints = RoutePoints(pRoute->Id());
    ASSERT_EQ(anPoints.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // The points take the ids right after the route, in path order.
        EXPECT_EQ(anPoints[static_cast<size_t>(k)], static_cast<uint32_t>(nFirstId + 1 + k));
        TFeature pPoint = Load(anPoints[static_cast<size_t>(k)]);
        ASSERT_TRUE(pPoint);
        EXPECT_EQ(pPoint->Type(), eFeaturePlace);
        // The names are Z_ and the short names Z, each followed by consecutive numbers from
        // nNumber.
        EXPECT_EQ(std::string(pPoint->Name()), "Z_" + std::to_string(nNumber + k));
        EXPECT_EQ(std::string(pPoint->ShortName()), "Z" + std::to_string(nNumber + k));
        // bShowNames is false, so the names are hidden on the map.
        EXPECT_TRUE(pPoint->DontShowNameOnMap());
        EXPECT_EQ(pPoint->FontSize(), View().Options()->FeatureFontHeight());
        EXPECT_EQ(pPoint->TrackColor(), View().Options()->PointColor());
        EXPECT_STREQ(pPoint->Group2(), "Day walks");
        // Each point sits where the fitted path's matching point is.
        EXPECT_EQ(pPoint->Root().ProjectedPoint(), pFitted->Item(static_cast<unsigned long>(k)).ProjectedPoint());
    }
    // The points' short names count as used default names.
    EXPECT_EQ(View().FindConversionNumberRange(1), nNumber + 12);
    // The track is kept with all 13 points.
    EXPECT_EQ(Easts(nTrack).size(), 13u);
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrCreateNavRouteFromTrack);
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
    // Undo releases the numbers again.
    EXPECT_EQ(View().FindConversionNumberRange(1), nNumber);
}

TEST_F(Reshape, TheDeviationIsSquaredTheNameCutAndCancelMakesNothing)
{
    // One bend 30 m off the straight line.
    const std::string strLong(100, 'x');
    // A name of 100 characters, and one bend 30 north at east 1000.
    const uint32_t nTrack = StoreTrack(strLong.c_str(), {{0, 0}, {500, 0}, {1000, 30}, {1500, 0}, {2000, 0}});
    TFeature pTrack = Load(nTrack);
    const std::string strBefore = Dump();
    ContextAt(0, 0, nTrack);
    // Cancel comes first and must leave the store unchanged.
    convert.bOk = false;
    View().OnConvertToNavRoute();
    EXPECT_EQ(Dump(), strBefore);
    convert.bOk = true;
    convert.nMaxPoints = 100;
    convert.bShowNames = true;
    // 40 m squared leaves the bend out; 40 square metres would keep it.
    convert.nDeviation = 40;
    // The point counts of the squared fit and the plain fit differ, so the route's size tells
    // which deviation the view used.
    std::unique_ptr<CWorldPath> pSquared(pTrack->Path()->CalcFittedPath(100, 40 * 40));
    std::unique_ptr<CWorldPath> pPlain(pTrack->Path()->CalcFittedPath(100, 40));
    ASSERT_NE(pSquared->Count(), pPlain->Count());
    // The route takes the next free id.
    const int nRoute = NextId();
    View().OnConvertToNavRoute();
    const std::vector<uint32_t> anPoints = RoutePoints(static_cast<uint32_t>(nRoute));
    EXPECT_EQ(anPoints.size(), static_cast<size_t>(pSquared->Count()));
    TFeature pRoute = Load(static_cast<uint32_t>(nRoute));
    ASSERT_TRUE(pRoute);
    // "Nav route generated from " has 25 characters, so with 100 x's the name is 125 long and is
    // cut to its first 99.
    EXPECT_EQ(std::string(pRoute->Name()), ("Nav route generated from " + strLong).substr(0, 99));
    ASSERT_FALSE(anPoints.empty());
    // bShowNames is true, so the first point's name is shown.
    EXPECT_FALSE(Load(anPoints[0])->DontShowNameOnMap());
}

// ---------------------------------------------------------------- compact

namespace {

// Compaction tests read the store file through the sqlite3 helper: full dumps, integrity checks
// and file sizes.
class Compaction : public Reshape {
protected:
    // 2000 rows, every other one deleted again: the file has free pages.
    void FillAndThin()
    {
        // Rows 100001 to 102000 carry 1500 random bytes each. Deleting the even ids leaves 1000
        // rows and many free pages.
        featuretest::Sqlite3(home.StoreFile(),
                             "BEGIN; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                             "INSERT INTO UserFeatures(Id, Name, Description, Attributes, Path) SELECT 100000 + x, "
                             "'F' || x, 'row ' || x, randomblob(300), randomblob(1200) FROM c; "
                             "DELETE FROM UserFeatures WHERE Id % 2 = 0; COMMIT;");
    }
    // The .dump text covers the schema and every row, so equal dumps mean the contents are equal.
    std::string SqlDump() { return featuretest::Sqlite3(home.StoreFile(), ".dump"); }
    std::string Integrity() { return featuretest::Sqlite3(home.StoreFile(), "PRAGMA integrity_check"); }
    uintmax_t FileSize() { return std::filesystem::file_size(home.StoreFile()); }
};

}  // namespace

TEST_F(Compaction, CompactingKeepsEveryRowAndFreesTheSpace)
{
    // A track stored through the view sits among the filler rows.
    StoreTrack("Kept", kEastward);
    FillAndThin();
    const std::string strDump = SqlDump();
    const uintmax_t nBefore = FileSize();
    // A journal kept in memory would not survive a crash: the compaction
    // writes through one on disk.
    sqlite3_exec(Connection(), "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
    Alerts().Expect(0);
    // Where a user finds it: File > Compact Database.
    ASSERT_TRUE(run.System().menus.Choose("OnCompactDatabase:"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strTitle, "Information");
    EXPECT_EQ(Shown()[0].strMessage, "Compact database is complete");
    EXPECT_EQ(Shown()[0].astrButtons, std::vector<std::string>{"OK"});
    // Every row is kept, the file passes the integrity check, and its size drops below two thirds.
    EXPECT_EQ(SqlDump(), strDump);
    EXPECT_EQ(Integrity(), "ok\n");
    EXPECT_LT(FileSize(), nBefore * 2 / 3);
    // Afterwards the file reports the delete journal mode.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "PRAGMA journal_mode"), "delete\n");
}

TEST_F(Compaction, AFailureShowsSQLitesReason)
{
    FillAndThin();
    const std::string strDump = SqlDump();
    sqlite3_set_authorizer(
        Connection(),
        [](void*, int p_nAction, const char*, const char*, const char*, const char*) {
            return p_nAction == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    Alerts().Expect(0);
    View().OnCompactDatabase();
    // The store is allowed again before the checks.
    AllowStore();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strTitle, "Error");
    EXPECT_EQ(Shown()[0].strMessage,
              "Could not compact the database \"" + home.StoreFile() + "\": not authorized");
    EXPECT_EQ(SqlDump(), strDump);
}

// A child process whose files may not grow past a quarter of the store (root
// is held to it too) cannot compact it: it shows "Error" and the rows stay.
TEST_F(Compaction, AChildThatMayNotWriteTheNewFileShowsAnErrorAndKeepsTheRows)
{
    FillAndThin();
    const std::string strDump = SqlDump();
    // A quarter of the thinned file's size is less than a compacted copy needs.
    const uintmax_t nLimit = FileSize() / 4;
    int aFds[2];
    // The pipe carries the child's last alert back to the parent.
    ASSERT_EQ(pipe(aFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(aFds[0]);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(nLimit), static_cast<rlim_t>(nLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
        Alerts().Expect(0);
        View().OnCompactDatabase();
        // "none" is sent when no alert was shown.
        std::string str = Shown().empty() ? "none" : Shown().back().strTitle + "|" + Shown().back().strMessage;
        const ssize_t n = write(aFds[1], str.data(), str.size());
        // _exit skips gtest's and the static destructors in the forked copy. The exit code is 0
        // only if the whole report was written.
        _exit(n == static_cast<ssize_t>(str.size()) ? 0 : 1);
    }
    // The parent closes its write end so that read sees end-of-file once the child exits.
    close(aFds[1]);
    std::string strReport;
    char sz[512];
    for (ssize_t n; (n = read(aFds[0], sz, sizeof sz)) > 0;)
        strReport.append(sz, static_cast<size_t>(n));
    close(aFds[0]);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    // rfind at position 0 checks that the report starts with this text.
    EXPECT_EQ(strReport.rfind("Error|Could not compact the database \"" + home.StoreFile() + "\": ", 0), 0u)
        << strReport;
    // Some reason must follow the closing quote and colon.
    EXPECT_GT(strReport.size(), strReport.find("\": ") + 3) << "no reason given";
    EXPECT_EQ(SqlDump(), strDump);
    EXPECT_EQ(Integrity(), "ok\n");
    // The parent has no size limit, so here the same compaction succeeds.
    Alerts().Expect(0);
    View().OnCompactDatabase();
    EXPECT_EQ(Shown().back().strTitle, "Information");
}
