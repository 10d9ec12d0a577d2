// The selection criteria over the main view's summary on the demo
// installation with a real store: one case per step, a seeded set checked
// against rules written out here, duplicates, and the dialog's state.

#include "AppTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/Query.h"
#include "gps/records/GpsSymbols.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::NewPoint;
using apptest::TFeature;
using platform::fake::CDialogWindow;

namespace {

// What a seeded feature is made of.
struct SSpec {
    std::string strName;
    TFeatureType eType = eFeatureHut;
    std::string strGroup1, strGroup2, strShortName, strDescription;
    int nColor = 0;
    int nSymbol = 0;
    int nProximity = 0;
    bool bHidden = false;
    bool bPresent = false;
    int nFlySpeed = 0;
    int nDEast = 0, nDNorth = 0;
};

class SelectFixture : public ::testing::Test {
protected:
    // home is declared before run, so it is built first and is ready when run takes it; the run is
    // started here, so every test body sees a started view.
    SelectFixture() : run(home) { run.Start(); }
    OrografView& View() { return *run.pView; }
    CMemoryTable* Summary() { return View().UserFeatureMemoryTable(); }

    // Name, groups, short name and description are copied into the feature as given, and the
    // expected sets in the tests are computed from the same strings.
    TFeature Make(const SSpec& s)
    {
        TFeature p = NewPoint(s.strName.c_str(), s.nDEast, s.nDNorth, s.eType);
        // A line needs a path: two points 500 apart eastward, the first at the feature's own
        // offset.
        if (s.eType == eFeatureTrack || s.eType == eFeatureRoute) {
            p->AddPathPoint(apptest::DemoPoint(s.nDEast, s.nDNorth));
            p->AddPathPoint(apptest::DemoPoint(s.nDEast + 500, s.nDNorth));
        }
        p->SetGroup1(s.strGroup1.c_str());
        p->SetGroup2(s.strGroup2.c_str());
        p->SetShortName(s.strShortName.c_str());
        p->SetDescription(s.strDescription.c_str());
        p->SetGPSColor(static_cast<TGPSColor>(s.nColor));
        p->SetSymbol(s.nSymbol);
        p->SetGPSProximity(s.nProximity);
        p->SetHideOnScreen(s.bHidden);
        p->SetPresentPoint(s.bPresent);
        p->SetFlySpeed(s.nFlySpeed);
        return p;
    }
    // Stores them in one write; their ids in order.
    std::vector<uint32_t> StoreAll(const std::vector<SSpec>& p_aSpecs)
    {
        // The collection is owned here and freed on return; every feature goes into it and is
        // written by a single MaintainUserFeatures call.
        std::unique_ptr<CDatabaseObjectCollection> pCollection(View().ObjectManager()->NewUserFeatureCollection());
        for (const SSpec& s : p_aSpecs) {
            TFeature p = Make(s);
            pCollection->Add(p.get());
        }
        EXPECT_TRUE(View().MaintainUserFeatures(pCollection.get()));
        // Ids are read back after the write, in the collection's order, so an[i] belongs to
        // p_aSpecs[i]; the tests index ids by spec position.
        std::vector<uint32_t> an;
        for (int i = 0; i < pCollection->Count(); ++i)
            an.push_back(pCollection->ItemId(i));
        return an;
    }
    std::set<uint32_t> Select(const SFeatureCriteria& c)
    {
        // The filter's rows are reduced to their Id column in a set, so row order and repeated
        // rows do not affect comparisons.
        std::unique_ptr<CQuery> pQuery(FilterUserFeatures(View(), c));
        std::set<uint32_t> set;
        for (int i = 0; i < pQuery->Count(); ++i)
            set.insert(static_cast<uint32_t>(pQuery->AsInt(i, "Id")));
        return set;
    }

    CAppHome home;
    CRun run;
};

bool ContainsNoCase(const std::string& p_strText, const std::string& p_strWord)
{
    // The lambda takes its string by value, leaving the caller's text untouched; the cast to
    // unsigned char keeps std::tolower defined for bytes above 127.
    auto Lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // A substring test, not a whole-word one: "hut" is found in "Huts" and "river" in "riverside".
    return Lower(p_strText).find(Lower(p_strWord)) != std::string::npos;
}

std::vector<std::string> WordsOf(const std::string& p_str)
{
    // Splits on any whitespace, dropping leading, trailing and repeated blanks: "  upper KAHUI "
    // gives {"upper", "KAHUI"}, and an empty string gives no words.
    std::istringstream in(p_str);
    std::vector<std::string> astr;
    for (std::string s; in >> s;)
        astr.push_back(s);
    return astr;
}

}  // namespace

TEST_F(SelectFixture, EachStepNarrowsByItsOwnRule)
{
    // The symbol carried by features 1 and 2; its display name drives the symbol case below.
    const int nHutSymbol = agsSymbols[10].nCode;
    const std::vector<SSpec> aSpecs = {
        /*0*/ {"Upper Kahui Hut", eFeatureHut, "Egmont", "Huts", "KAHUI", "Old slab hut by the river"},
        /*1*/ {"Kahui Track", eFeatureTrack, "Egmont", "", "", "", 0, nHutSymbol},
        /*2*/ {"Lower Hut", eFeatureHut, "Egmont Park", "", "lower hut", "", 3, nHutSymbol, 50},
        /*3*/ {"Hidden Hut", eFeatureHut, "", "", "", "", 0, 0, 0, true},
        /*4*/ {"Lookout", eFeaturePlace, "", "", "LOOKOUT", "", 0, 0, 0, false, true, 20},
        /*5*/ {"Kahui Upper Camp", eFeatureCampSite, "egmont", "", "", "A riverside hut site"},
    };
    const std::vector<uint32_t> an = StoreAll(aSpecs);
    // Maps spec positions to stored ids, so each case names features by their index in aSpecs.
    auto Ids = [&](std::initializer_list<int> p_ai) {
        std::set<uint32_t> set;
        for (int i : p_ai)
            set.insert(an[static_cast<size_t>(i)]);
        return set;
    };
    struct SCase {
        const char* szStep;
        SFeatureCriteria c;
        std::set<uint32_t> setExpected;
    };
    // Starts from default criteria and changes only what the lambda sets, so each case tests one
    // step alone.
    auto C = [](auto p_fn) {
        SFeatureCriteria c;
        p_fn(c);
        return c;
    };
    // Hidden feature 3 is out of every case that does not ask for hidden ones. Both name words
    // must appear: 0 and 5 have "upper" and "kahui", while 1 lacks "upper". The symbol case finds
    // only 2 because 1, with the same symbol, is a track. The description case drops 5 because
    // "riverside" is not the word "river", yet "hut" alone keeps it.
    const std::vector<SCase> aCases = {
        {"nothing: all not hidden", {}, Ids({0, 1, 2, 4, 5})},
        {"name words in any order", C([](auto& c) { c.strName = "  upper KAHUI "; }), Ids({0, 5})},
        {"group 1 words", C([](auto& c) { c.strGroup1 = "park"; }), Ids({2})},
        {"group 2", C([](auto& c) { c.strGroup2 = "huts"; }), Ids({0})},
        {"type, case ignored", C([](auto& c) { c.strType = "hut"; }), Ids({0, 2})},
        {"GPS colour by display name", C([](auto& c) { c.strGPSColor = GPSColorFriendlyName(static_cast<TGPSColor>(3)); }),
         Ids({2})},
        {"GPS symbol never a line", C([&](auto& c) { c.strGPSSymbol = agsSymbols[10].szName; }), Ids({2})},
        {"hidden included", C([](auto& c) { c.bShowHidden = true; }), Ids({0, 1, 2, 3, 4, 5})},
        {"only hidden wins over included", C([](auto& c) { c.bShowHidden = c.bOnlyShowHidden = true; }), Ids({3})},
        {"presentation points", C([](auto& c) { c.bPresentationPoint = true; }), Ids({4})},
        {"GPS proximity set", C([](auto& c) { c.bOnlyGPSProximitySet = true; }), Ids({2})},
        {"description whole words", C([](auto& c) { c.strDescription = "HUT river"; }), Ids({0})},
        {"description word alone", C([](auto& c) { c.strDescription = "hut"; }), Ids({0, 5})},
        {"3D values set", C([](auto& c) { c.b3DParametersSet = true; }), Ids({4})},
        // The default (case ignored) and one as long as its name go; a
        // shorter custom one, or none, stays.
        {"non-default short name", C([](auto& c) { c.bNonDefaultShortName = true; }), Ids({0, 1, 5})},
        {"distance below 1 km tests nothing", C([](auto& c) { c.nProximity = 0; }), Ids({0, 1, 2, 4, 5})},
    };
    for (const SCase& c : aCases) {
        // Labels any failure with the step's name.
        SCOPED_TRACE(c.szStep);
        EXPECT_EQ(Select(c.c), c.setExpected);
    }
}

TEST_F(SelectFixture, SeededFeaturesMatchTheRulesWrittenOut)
{
    // A fixed seed, so every run builds the same 5000 features and the same 60 criteria.
    std::mt19937 random(4848);
    auto Pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> astrWords = {"Hut", "camp", "SPUR", "creek", "Upper", "lower", "Bivvy", "Saddle"};
    // Groups differing only by case and groups of two words exercise case-blind, word-by-word
    // matching.
    const std::vector<std::string> astrGroups = {"", "Egmont", "egmont", "Tararua Range", "Ruahine", "Kaimanawa East"};
    const TFeatureType aeTypes[] = {eFeatureHut, eFeatureCampSite, eFeaturePlace, eFeatureTrack, eFeatureRoute,
                                    eFeatureGeocache};
    auto Words = [&](int n) {
        std::string str;
        for (int k = 0; k < n; ++k)
            str += (k ? " " : "") + astrWords[static_cast<size_t>(Pick(static_cast<int>(astrWords.size())))];
        return str;
    };
    std::vector<SSpec> aSpecs;
    for (int i = 0; i < 5000; ++i) {
        SSpec s;
        // Names of one to three words drawn from the list above.
        s.strName = Words(1 + Pick(3));
        s.eType = aeTypes[Pick(6)];
        s.strGroup1 = astrGroups[static_cast<size_t>(Pick(6))];
        s.strGroup2 = astrGroups[static_cast<size_t>(Pick(6))];
        // Half the features get a prefix of their name 0 to 7 bytes long (substr stops at the
        // name's end); the rest get an empty short name. Both feed the short name rule below.
        s.strShortName = Pick(2) ? s.strName.substr(0, static_cast<size_t>(Pick(8))) : "";
        s.nColor = Pick(17);
        s.nSymbol = agsSymbols[Pick(4)].nCode;
        // A quarter of the features have proximity 100 and the rest 0.
        s.nProximity = Pick(4) == 0 ? 100 : 0;
        s.bHidden = Pick(5) == 0;
        s.bPresent = Pick(7) == 0;
        // Offsets run from -10000 to 9999 in each direction.
        s.nDEast = Pick(20000) - 10000;
        s.nDNorth = Pick(20000) - 10000;
        aSpecs.push_back(s);
    }
    const std::vector<uint32_t> an = StoreAll(aSpecs);
    COrografOptions* pOptions = View().Options();
    // An empty type means no type test; the others vary in case, which the rule below ignores.
    const char* const aszTypes[] = {"", "Hut", "track", "CAMP SITE"};
    for (int nRound = 0; nRound < 60; ++nRound) {
        SFeatureCriteria c;
        if (Pick(2))
            c.strName = Words(1 + Pick(2));
        if (Pick(3) == 0)
            c.strGroup1 = WordsOf(astrGroups[static_cast<size_t>(1 + Pick(5))]).front();
        if (Pick(4) == 0)
            c.strGroup2 = "range";
        c.strType = aszTypes[Pick(4)];
        if (Pick(4) == 0)
            c.strGPSColor = GPSColorFriendlyName(static_cast<TGPSColor>(Pick(16)));
        if (Pick(4) == 0)
            c.strGPSSymbol = agsSymbols[Pick(4)].szName;
        // Hidden flags are drawn independently, so only-hidden turns up both with and without
        // include-hidden.
        c.bShowHidden = Pick(2);
        c.bOnlyShowHidden = Pick(3) == 0;
        c.bPresentationPoint = Pick(4) == 0;
        c.bOnlyGPSProximitySet = Pick(4) == 0;
        c.bNonDefaultShortName = Pick(3) == 0;
        // The expected set is worked out from the specs alone by the rules below and then compared
        // with what the filter returns.
        std::set<uint32_t> setExpected;
        for (size_t i = 0; i < aSpecs.size(); ++i) {
            const SSpec& s = aSpecs[i];
            const std::string strType = FeatureFriendlyType(s.eType);
            const bool bLine = s.eType == eFeatureTrack || s.eType == eFeatureRoute;
            bool b = true;
            // Every word must occur somewhere in the field, case ignored; an empty criterion has
            // no words and tests nothing.
            for (const std::string& w : WordsOf(c.strName))
                b = b && ContainsNoCase(s.strName, w);
            for (const std::string& w : WordsOf(c.strGroup1))
                b = b && ContainsNoCase(s.strGroup1, w);
            for (const std::string& w : WordsOf(c.strGroup2))
                b = b && ContainsNoCase(s.strGroup2, w);
            // The feature's display type must equal the criterion as a whole string, case ignored;
            // an empty criterion lets every type through.
            b = b && (c.strType.empty() || CAsciiString(strType.c_str()).CompareNoCase(c.strType.c_str()) == 0);
            b = b && (c.strGPSColor.empty() || s.nColor == IndexOfGPXColor(c.strGPSColor.c_str()));
            // Lines never match a symbol criterion, whatever symbol they carry.
            b = b && (c.strGPSSymbol.empty() || (!bLine && s.nSymbol == SymbolFromDescription(c.strGPSSymbol.c_str())));
            // Only-hidden takes precedence and lets hidden features alone through. Without it, and
            // without include-hidden, hidden features are removed; include-hidden alone lets
            // everything through.
            if (c.bOnlyShowHidden)
                b = b && s.bHidden;
            else if (!c.bShowHidden)
                b = b && !s.bHidden;
            b = b && (!c.bPresentationPoint || s.bPresent);
            b = b && (!c.bOnlyGPSProximitySet || s.nProximity != 0);
            // Reached only while b is still true, so the short name verdict may replace b
            // outright.
            if (b && c.bNonDefaultShortName) {
                // Line types use the track name limit and all others the point name limit, the
                // same split as Make's line test.
                const int nMax = bLine ? pOptions->MaxTrackName() : pOptions->MaxPointName();
                std::unique_ptr<CAsciiString> pDefault(
                    CUserFeature::MakeShortName(s.strName.c_str(), nMax, pOptions->GPSExtendedCharSet()));
                const int nLength = static_cast<int>(s.strShortName.size());
                const bool bDefault = pDefault->CompareNoCase(s.strShortName.c_str()) == 0;
                // A short name that equals the default, case ignored, is dropped. Otherwise it
                // stays when longer than the limit, or shorter than both the limit and the name.
                // With a limit of 10, a 3-byte prefix of an 8-byte name stays, while a short name
                // as long as its name and under the limit goes.
                b = !bDefault && (nLength > nMax || (nLength < nMax && nLength < static_cast<int>(s.strName.size())));
            }
            if (b)
                setExpected.insert(an[i]);
        }
        // The trace gives the round and its two string criteria, so a failing round can be found.
        SCOPED_TRACE("round " + std::to_string(nRound) + " name \"" + c.strName + "\" type \"" + c.strType + "\"");
        EXPECT_EQ(Select(c), setExpected);
    }
}

TEST_F(SelectFixture, DuplicatesKeepTheLastOfCloseNamesakesInEastOrder)
{
    // Three Huts 40 semicircles apart in both coordinates: only the third
    // (the greatest longitude) stays; a Hut 5 km away and a lone Camp go.
    std::vector<uint32_t> an;
    // Stores each point with its own MaintainUserFeature call at a latitude and longitude in
    // semicircles, and collects ids in storing order.
    auto StoreAt = [&](const char* p_szName, int p_nLatitude, int p_nLongitude) {
        TFeature p = NewPoint(p_szName);
        CWorldPoint wpt;
        wpt.Set(p_nLatitude, p_nLongitude, 0, 0);
        p->SetRoot(wpt);
        EXPECT_TRUE(View().MaintainUserFeature(p.get()));
        an.push_back(p->Id());
    };
    const CWorldPoint wptBase = apptest::DemoPoint(0, 0);
    const int nLat = wptBase.Latitude(), nLon = wptBase.Longitude();
    StoreAt("Hut", nLat, nLon);
    // Case differs, yet it is still a namesake. Each Hut is 40 from the one before, so the first
    // and third are 80 apart and linked only through the second.
    StoreAt("hut", nLat + 40, nLon + 40);
    StoreAt("Hut", nLat + 80, nLon + 80);
    // Same name, but 500000 away in longitude.
    StoreAt("Hut", nLat, nLon + 500000);
    StoreAt("Camp", nLat + 1, nLon + 1);
    SFeatureCriteria c;
    c.bDuplicatesOnly = true;
    // Of the chain of three Huts, only an[2], the furthest east, is reported.
    EXPECT_EQ(Select(c), std::set<uint32_t>{an[2]});
    // Namesakes either side of 180 degrees are half the world apart in
    // longitude, though their 32-bit difference wraps to a few semicircles.
    const uint32_t nKept = an[2];
    StoreAt("Dateline", nLat, 2147483640);
    StoreAt("Dateline", nLat, -2147483640);
    // Neither Dateline point is reported, so the two are not taken as close namesakes.
    EXPECT_EQ(Select(c), std::set<uint32_t>{nKept});
    EXPECT_FALSE(NearSemicircles(2147483640, -2147483640));
    // These fix the limit: a difference of 49 is near, and 50 is not.
    EXPECT_TRUE(NearSemicircles(-2147483648, -2147483599));
    EXPECT_FALSE(NearSemicircles(-2147483648, -2147483598));
}

TEST_F(SelectFixture, TheDialogKeepsItsCriteriaAfterCancelAndOfferedValuesFromTheSummary)
{
    // Two Huts whose group 1 values differ only by case and whose group 2 values are "b" and "B",
    // plus one Track.
    std::vector<SSpec> aSpecs = {{"Kahui Hut", eFeatureHut, "Egmont", "b"}, {"Syme Hut", eFeatureHut, "egmont", "B"},
                                 {"Track", eFeatureTrack, "Egmont"}};
    aSpecs[0].nColor = 16;  // transparent: never offered
    aSpecs[1].nColor = 2;
    StoreAll(aSpecs);
    // Queues the scripted actions with the fake window system, then opens a new dialog; OK or
    // Cancel is pressed after p_act. The query is taken only when DoModal returns true, and the
    // caller then owns it.
    auto Run = [&](const std::function<void(CDialogWindow&)>& p_act, bool p_bOk) {
        run.System().ExpectModal(SelectUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
            p_act(w);
            w.Press(p_bOk ? "OnOk" : "OnCancel");
            return 0;
        });
        SelectUserFeaturesDialog dialog;
        dialog.SetView(&View());
        const bool bOk = dialog.DoModal(SelectUserFeaturesDialog::kLayout, nullptr);
        return std::pair{bOk, bOk ? std::unique_ptr<CQuery>(dialog.GetFilteredFeatures()) : nullptr};
    };
    // The first run edits name, type and include-hidden, then ends with Cancel.
    Run(
        [&](CDialogWindow& w) {
            // Groups differ by any byte, types by more than case.
            EXPECT_EQ(w.Combo("m_combGroup1").astrItems, (std::vector<std::string>{"Egmont", "egmont"}));
            EXPECT_EQ(w.Combo("m_combGroup2").astrItems, (std::vector<std::string>{"b", "B"}));
            std::vector<std::string> astrTypes, astrColors;
            for (auto& item : w.Choices("m_popupType").aItems)
                astrTypes.push_back(item.strTitle);
            for (auto& item : w.Choices("m_popupGPSColor").aItems)
                astrColors.push_back(item.strTitle);
            // Each type is offered once even though there are two Huts, after an empty entry that
            // means no choice.
            EXPECT_EQ(astrTypes, (std::vector<std::string>{"", "Hut", "Track"}));
            // The Track has colour 0 and Syme Hut has colour 2; colour 16 of Kahui Hut is absent.
            EXPECT_EQ(astrColors, (std::vector<std::string>{"", GPSColorFriendlyName(static_cast<TGPSColor>(0)),
                                                            GPSColorFriendlyName(static_cast<TGPSColor>(2))}));
            w.Text("m_tfName").SetText("  kahui ");
            w.Choices("m_popupType").SelectIndex(1);
            w.CheckBox("m_chkIncludeHidden").SetChecked(true);
        },
        false);
    SFeatureCriteria cSeen;
    // A new dialog object still shows what was entered before Cancel, with the name trimmed, so
    // the criteria outlive the dialog instance.
    auto [bOk, pQuery] = Run(
        [&](CDialogWindow& w) {
            EXPECT_EQ(w.Text("m_tfName").Text(), "kahui");
            EXPECT_EQ(w.Choices("m_popupType").SelectedIndex(), 1);
            EXPECT_TRUE(w.CheckBox("m_chkIncludeHidden").IsChecked());
            EXPECT_FALSE(w.CheckBox("m_chkOnlyHidden").IsChecked());
        },
        true);
    ASSERT_TRUE(bOk);
    ASSERT_TRUE(pQuery);
    // The name "kahui" with type Hut leaves only Kahui Hut: Syme Hut lacks the word and the Track
    // is not a Hut.
    ASSERT_EQ(pQuery->Count(), 1);
    EXPECT_STREQ(pQuery->AsConstString(0, "Name"), "Kahui Hut");
    // A distance that is not a whole number keeps the dialog open.
    run.System().ExpectModal(SelectUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
        w.Text("m_tfProximity").SetText("x5");
        // A nested modal is expected for the message, and pressing its OK returns to the selection
        // dialog.
        run.System().ExpectModal("MessageDialog", [&](CDialogWindow& m) {
            EXPECT_EQ(m.Label("m_tfMessage")->Text(), "Integer value required");
            m.Press("OnOk");
            return 0;
        });
        w.Press("OnOk");
        // The bad value stops OK from closing the dialog; only Cancel ends it.
        EXPECT_TRUE(w.InModalRun());
        w.Press("OnCancel");
        return 0;
    });
    SelectUserFeaturesDialog dialog;
    dialog.SetView(&View());
    // After Cancel, DoModal returns false.
    EXPECT_FALSE(dialog.DoModal(SelectUserFeaturesDialog::kLayout, nullptr));
}
