// The search dialog on the scripted window system over the demo view, each
// case on a small table of its own around the map centre: the table-size and
// hit thresholds, the proximity against a chord distance computed here, the
// header sorts, hidden features, the road's found name and its point
// feature, the button messages, and the settings each table keeps.
#include "ViewRun.h"
#include "dialogs/AddressSearchDialog.h"
#include "dialogs/SearchDialog.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <gtest/gtest.h>

using apptest::CAppHome;
using apptest::CRun;
using platform::fake::CDialogWindow;

namespace {

constexpr const char* kCombo = SearchDialog::kSearchText;
constexpr const char* kProx = SearchDialog::kProximity;

// One row for Load: a name placed by kilometre offsets from the map centre, which Latitude and
// Longitude turn into the table's integer North and East.
struct SRecord {
    SRecord(std::string p_strName, double p_dNorthKm, double p_dEastKm, bool p_bHidden = false)
        : strName(std::move(p_strName)), dNorthKm(p_dNorthKm), dEastKm(p_dEastKm), bHidden(p_bHidden)
    {
    }
    std::string strName;
    // Kilometres north and east of the map centre.
    double dNorthKm;
    double dEastKm;
    // Written only when Load is asked for the HideOnScreen field, as one byte, 1 for hidden.
    bool bHidden;
    // Written only when Load is asked for the Crossroad field; it is empty in every record except
    // the road case's.
    std::string strCrossroad;
};

// Semicircles per kilometre along a meridian on the search's sphere.
constexpr double kRadius = 6378135.0;
// 2^31 semicircles make half a turn, which is pi radians, so one radian is about 683,565,276
// semicircles; divided by kRadius, one kilometre along a meridian comes to about 107,173
// semicircles.
constexpr double kSemicirclesPerRadian = 2147483648.0 / std::numbers::pi;

// The straight-line distance through the sphere, metres, from first principles.
double ChordMetres(int p_nLat1, int p_nLon1, int p_nLat2, int p_nLon2)
{
    // Turns a point given in semicircles into a unit vector from the sphere's centre: radians
    // first, then the x, y, z of that latitude and longitude.
    auto unit = [](int p_nLat, int p_nLon) {
        const double dLat = p_nLat / kSemicirclesPerRadian;
        const double dLon = p_nLon / kSemicirclesPerRadian;
        return std::array<double, 3>{std::cos(dLat) * std::cos(dLon), std::cos(dLat) * std::sin(dLon), std::sin(dLat)};
    };
    const auto a = unit(p_nLat1, p_nLon1);
    const auto b = unit(p_nLat2, p_nLon2);
    // The length of the difference of the two unit vectors, scaled by the radius; over the dozen
    // kilometres used here it differs little from the distance along the surface.
    return kRadius * std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
}

// Fixture over a started demo view; each test builds its own tables and runs the dialog on them
// through the scripted window system.
class SearchDialogFake : public testing::Test {
protected:
    SearchDialogFake()
    {
        // The view must be running before its viewport and projection are read for the centre
        // below.
        m_run.Start();
        EXPECT_TRUE(m_run.pView->InitSucceeded());
        // The map centre as latitude and longitude in semicircles, the origin from which every
        // record's kilometre offsets are measured.
        m_wptCentre.SetFromProjectedCoordinates(m_run.pView->ViewPort()->Center(), 0, 0,
                                                static_cast<EProjection>(m_run.pView->Projection()));
    }

    int Latitude(const SRecord& p_r) const
    {
        // Kilometres to metres, over the radius to radians, then to semicircles, rounded to the
        // nearest unit: 1 km north adds about 107,173.
        return m_wptCentre.Latitude() + static_cast<int>(std::lround(p_r.dNorthKm * 1000 / kRadius * kSemicirclesPerRadian));
    }
    int Longitude(const SRecord& p_r) const
    {
        // A parallel shrinks by the cosine of its latitude, so a kilometre east spans more
        // longitude away from the equator: at 60 degrees the cosine is 0.5, and 1 km east adds
        // about 214,346 semicircles instead of 107,173.
        const double dCos = std::cos(m_wptCentre.Latitude() / kSemicirclesPerRadian);
        return m_wptCentre.Longitude() +
               static_cast<int>(std::lround(p_r.dEastKm * 1000 / kRadius / dCos * kSemicirclesPerRadian));
    }

    // Name, Category ("Place": texts), East, North (ints), then HideOnScreen or
    // Crossroad when a record has one.
    void Load(CMemoryTable& p_table, const std::vector<SRecord>& p_aRecords, const char* p_szVisible,
              bool p_bHideField = false, bool p_bCrossroad = false)
    {
        // Builds in memory the stream that LoadFromStreamReader reads: a field count, one type and
        // name per field, then each record's values in field order.
        CByteStream stream;
        // Four fixed fields plus one for each optional field asked for, so that the count matches
        // the headers written below.
        stream.WriteInteger(4 + (p_bHideField ? 1 : 0) + (p_bCrossroad ? 1 : 0));
        // Type 1 fields hold text and type 3 fields hold integers, as the record loop below writes
        // them.
        for (auto [nType, sz] : {std::pair{1, "Name"}, {1, "Category"}, {3, "East"}, {3, "North"}}) {
            stream.WriteShort(static_cast<short>(nType));
            stream.WriteRawMBSString(sz);
        }
        // Type 5 heads the hide field, whose values are written as a single char per record.
        if (p_bHideField) {
            stream.WriteShort(5);
            stream.WriteRawMBSString("HideOnScreen");
        }
        if (p_bCrossroad) {
            stream.WriteShort(1);
            stream.WriteRawMBSString("Crossroad");
        }
        // Values go in header order: the name, a category of "Place" for all, then East from
        // Longitude and North from Latitude.
        for (const SRecord& r : p_aRecords) {
            stream.WriteRawMBSString(r.strName.c_str());
            stream.WriteRawMBSString("Place");
            stream.WriteInteger(Longitude(r));
            stream.WriteInteger(Latitude(r));
            if (p_bHideField)
                stream.WriteChar(r.bHidden ? 1 : 0);
            if (p_bCrossroad)
                stream.WriteRawMBSString(r.strCrossroad.c_str());
        }
        // Rewinds to the start so that the reader sees the field count first, not the end of what
        // was written.
        stream.SetPosition(0);
        CAsciiStringVector visible;
        // The comma list names the columns handed to the table as visible.
        visible.SetAsCommaText(p_szVisible);
        p_table.LoadFromStreamReader(&stream, &visible);
    }

    // Runs the dialog on the table; p_act plays the user and closes it.
    bool Run(SearchDialog& p_dialog, CMemoryTable& p_table, const std::function<void(CDialogWindow&)>& p_act,
             bool p_bHide = false)
    {
        // The script must be queued before DoModal, which takes it up when the window opens; if
        // p_act left the window open, OnCancel closes it so that DoModal returns.
        m_run.System().ExpectModal(SearchDialog::kLayout, [&](CDialogWindow& p_window) {
            p_act(p_window);
            if (p_window.IsVisible())
                p_window.Press("OnCancel");
            return 0;
        });
        // Short names for the dialog's search combo box and proximity field, the two inputs that
        // every case types into.
        p_dialog.SetStateManager(&m_run.states);
        p_dialog.SetView(m_run.pView.get());
        p_dialog.SetMemoryTable(&p_table);
        p_dialog.SetHideInvisibles(p_bHide);
        // True when the dialog closes by going to a hit, as the double click does; false on
        // OnCancel, as the cancel cases expect.
        return p_dialog.DoModal(SearchDialog::kLayout, nullptr);
    }

    // Every message shown from now on, as "title: text", each answered OK.
    void CollectMessages(std::vector<std::string>& p_astr, int p_nCount)
    {
        // Queues p_nCount message scripts, one taken per message shown, so a test must know how
        // many messages its steps raise.
        for (int i = 0; i < p_nCount; ++i)
            m_run.System().ExpectModal("MessageDialog", [&p_astr](CDialogWindow& p_message) {
                // Joins title and text so that one string checks both, e.g. "Error: Please select
                // an item first".
                p_astr.push_back(p_message.Title() + ": " + p_message.Label("m_tfMessage")->Text());
                p_message.Press("OnOk");
                return 0;
            });
    }

    // Text of the status label, such as "Enter search text" before anything is typed.
    static std::string Status(CDialogWindow& p_window) { return p_window.Label(SearchDialog::kStatus)->Text(); }
    static std::vector<std::string> Column(CDialogWindow& p_window, const char* p_szColumn)
    {
        // The named column of the result table, row by row in the order shown.
        return p_window.Rows(SearchDialog::kTable).Column(p_szColumn);
    }

    // Declared before m_run, so the home exists when m_run is built from it; m_wptCentre is filled
    // in the constructor body afterwards.
    CAppHome m_home;
    CRun m_run{m_home};
    CWorldPoint m_wptCentre;
};

// Names the records "Name 0", "Name 1", ... and places them p_dStepKm apart northward on the
// centre's meridian: Named("Hut", 3) gives Hut 0, Hut 1 and Hut 2 at 0, 0.01 and 0.02 km north.
std::vector<SRecord> Named(const std::string& p_strName, int p_nCount, double p_dStepKm = 0.01)
{
    std::vector<SRecord> a;
    for (int i = 0; i < p_nCount; ++i)
        a.push_back({p_strName + " " + std::to_string(i), i * p_dStepKm, 0});
    return a;
}

TEST_F(SearchDialogFake, TableSizeAndHitThresholds)
{
    // One case per threshold: the table size, the matching count, the text typed, and the status
    // and row count expected.
    struct SCase {
        int nRecords;
        int nMatching;  // the first ones are named "Hut", the others "Peak"
        const char* szText;
        const char* szStatus;
        int nRows;
    };
    // A one-letter search lists 1000 hits but asks for more text at 1001 records. With 1999
    // matches the rows are listed, but with 2000 matches and no proximity none are. "hut 19" finds
    // Hut 19, Hut 190 to Hut 199 and Hut 1900 to Hut 1999: 1 + 10 + 100 = 111.
    const SCase aCases[] = {
        {1000, 1000, "h", "Found 1000 item(s)", 1000},
        {1001, 1001, "h", "More text needed", 0},
        {1001, 1001, "hu", "Found 1001 item(s)", 1001},
        // Characters, not bytes: "ü" is two bytes of UTF-8.
        {1001, 1001, "\xC3\xBC", "More text needed", 0},
        {2000, 1999, "hu", "Found 1999 item(s)", 1999},
        {2000, 2000, "hu", "Found 2000 item(s) - enter more text or set proximity", 0},
        {2000, 2000, "hut 19", "Found 111 item(s)", 111},
    };
    int iCase = 0;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nRecords) + " records, " + c.szText);
        // A table of its own title: no search history.
        const std::string strTitle = "Places " + std::to_string(++iCase);
        // The first nMatching records are Huts and the rest Peaks, so only the Huts match "h",
        // "hu" or "hut".
        std::vector<SRecord> a = Named("Hut", c.nMatching);
        for (const SRecord& r : Named("Peak", c.nRecords - c.nMatching))
            a.push_back(r);
        CMemoryTable table(strTitle.c_str());
        Load(table, a, "Name,Category,East,North");
        SearchDialog dialog;
        std::string strStatus;
        int nRows = -1;
        // The status and row count are read inside the script while the window is open, then
        // checked after it closes.
        Run(dialog, table, [&](CDialogWindow& p_window) {
            EXPECT_EQ(Status(p_window), "Enter search text");
            p_window.TypeInCombo(kCombo, c.szText);
            strStatus = Status(p_window);
            nRows = p_window.Rows(SearchDialog::kTable).NumberOfRows();
        });
        EXPECT_EQ(strStatus, c.szStatus);
        EXPECT_EQ(nRows, c.nRows);
    }
}

TEST_F(SearchDialogFake, ProximityKeepsWhatLiesWithinTheChordDistanceAndGivesRoundedKilometres)
{
    // 1200 camps (more than 1000, so one letter needs a proximity) on
    // spirals out to 12 km, in every direction.
    std::vector<SRecord> a;
    // Camp i lies 0.01 i + 0.003 km out, so the radii run from 0.003 km to 11.993 km; turning 0.7
    // radian per camp spreads the camps in every direction.
    for (int i = 0; i < 1200; ++i) {
        const double dKm = 0.01 * i + 0.003;
        const double dAngle = i * 0.7;
        a.push_back({"Camp " + std::to_string(i), dKm * std::cos(dAngle), dKm * std::sin(dAngle)});
    }
    CMemoryTable table("Places");
    Load(table, a, "Name,Category,East,North");
    // The camps the test expects: all of them when p_nKm is 0 or less, otherwise those whose chord
    // distance from the centre is at most p_nKm km.
    auto expected = [&](int p_nKm) {
        std::set<std::string> set;
        for (const SRecord& r : a)
            if (p_nKm <= 0 || ChordMetres(Latitude(r), Longitude(r), m_wptCentre.Latitude(),
                                          m_wptCentre.Longitude()) <= p_nKm * 1000.0)
                set.insert(r.strName);
        return set;
    };
    struct SCase {
        const char* szText;
        const char* szProximity;
        int nKm;  // 0: no proximity
    };
    // A proximity of 0 or below searches without one; 3 000 000 km overflows
    // an int when made metres.
    const SCase aCases[] = {{"c", "5", 5}, {"ca", "0", 0}, {"ca", "-3", 0}, {"c", "3000000", 0}, {"camp", "", 0}};
    // Each case gets a fresh dialog on the same table, with the proximity typed before the search
    // text.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szText) + " within " + c.szProximity);
        SearchDialog dialog;
        std::vector<std::string> astrNames;
        std::vector<std::string> astrDist;
        Run(dialog, table, [&](CDialogWindow& p_window) {
            p_window.Type(kProx, c.szProximity);
            p_window.TypeInCombo(kCombo, c.szText);
            astrNames = Column(p_window, "Name");
            astrDist = Column(p_window, "Dist");
        });
        const std::set<std::string> setExpected = expected(c.nKm);
        // Compared as sets, since the shown order is the dialog's sort; the size check catches any
        // name listed twice.
        EXPECT_EQ(std::set<std::string>(astrNames.begin(), astrNames.end()), setExpected);
        EXPECT_EQ(astrNames.size(), setExpected.size());
        // Guards the 5 km case against a proximity that filters nothing.
        if (c.nKm == 5) {
            EXPECT_LT(setExpected.size(), a.size() / 2) << "the proximity leaves most camps out";
        }
        // The distance column: chord kilometres, rounded half up.
        ASSERT_EQ(astrDist.size(), astrNames.size());
        for (size_t i = 0; i < astrNames.size(); ++i) {
            // The camp's index follows "Camp ", which is five characters, so its record can be
            // found again.
            const int iCamp = std::stoi(astrNames[i].substr(5));
            const SRecord& r = a[static_cast<size_t>(iCamp)];
            const double dKm =
                ChordMetres(Latitude(r), Longitude(r), m_wptCentre.Latitude(), m_wptCentre.Longitude()) / 1000;
            // Adding 0.5 and then truncating rounds half up: 2.5 km gives "3", 2.49 km gives "2".
            EXPECT_EQ(astrDist[i], std::to_string(static_cast<int>(dKm + 0.5))) << astrNames[i];
        }
    }
}

TEST_F(SearchDialogFake, HeaderClicksSortAndTheFirstRowIsSelectedAndShown)
{
    // Names against distance: Alpha lies farthest, Charlie nearest.
    CMemoryTable table("Places");
    // The records lie 3, 9 and 1 km north of the centre; the lower-case alpha shows whether the
    // name sort ignores case.
    Load(table, {{"Bravo Hut", 3, 0}, {"alpha Hut", 9, 0}, {"Charlie Hut", 1, 0}}, "Name,Category,East,North");
    SearchDialog dialog;
    std::vector<std::vector<std::string>> aastr;
    std::vector<std::string> astrFound;
    Run(dialog, table, [&](CDialogWindow& p_window) {
        platform::fake::CTable& rows = p_window.Rows(SearchDialog::kTable);
        // Clicked before any search, while the table is still empty.
        rows.UserClicksHeader("Dist");  // nothing to sort yet: ignored
        p_window.TypeInCombo(kCombo, "hut");
        aastr.push_back(Column(p_window, "Name"));
        // Dist sorts nearest first, the second distance click reverses that, and Name sorts by
        // name again; after each click the first row is selected and scrolled to, and it becomes
        // NameFound.
        for (const char* sz : {"Dist", "dist", "Name"}) {
            rows.UserClicksHeader(sz);
            aastr.push_back(Column(p_window, "Name"));
            EXPECT_EQ(rows.SelectedRow(), 0);
            EXPECT_EQ(rows.iScrolledTo, 0);
            astrFound.push_back(dialog.NameFound());
        }
    });
    using V = std::vector<std::string>;
    ASSERT_EQ(aastr.size(), 4u);
    EXPECT_EQ(aastr[0], (V{"alpha Hut", "Bravo Hut", "Charlie Hut"})) << "by name, case ignored";
    EXPECT_EQ(aastr[1], (V{"Charlie Hut", "Bravo Hut", "alpha Hut"})) << "nearest first";
    EXPECT_EQ(aastr[2], (V{"alpha Hut", "Bravo Hut", "Charlie Hut"})) << "farthest first";
    EXPECT_EQ(aastr[3], (V{"alpha Hut", "Bravo Hut", "Charlie Hut"}));
    // NameFound follows the selected first row: Charlie as nearest, alpha as farthest, then alpha
    // first by name.
    EXPECT_EQ(astrFound, (V{"Charlie Hut", "alpha Hut", "alpha Hut"}));
    EXPECT_EQ(dialog.SortColumn(), "Name");
    EXPECT_FALSE(dialog.Descending());
    // The selected hit is the dialog's point, and its overview spot is set.
    CWorldPoint wpt;
    // Alpha's position, 9 km north, rebuilt the same way Load stored it, to compare with the point
    // the dialog keeps.
    wpt.Set(Latitude({"", 9, 0}), Longitude({"", 9, 0}), 0, 0);
    ASSERT_TRUE(wpt.SetProjection(static_cast<EProjection>(m_run.pView->Projection())));
    EXPECT_EQ(dialog.ProjectedPoint(), wpt.ProjectedPoint());
    // A nonzero width shows that the overview's spot was placed.
    EXPECT_GT(dialog.Overview().SpotRect().size.width, 0);
}

TEST_F(SearchDialogFake, HiddenFeaturesAreLeftOutOnlyWhenAsked)
{
    CMemoryTable table("User features");
    // Loaded with the hide field, so Camp Hidden carries 1 and Camp Shown 0.
    Load(table, {{"Camp Shown", 1, 1}, {"Camp Hidden", 2, 2, true}}, "Name,Category,East,North", true);
    // The same table is searched twice, once leaving hidden features out and once not.
    for (const bool bHide : {true, false}) {
        SearchDialog dialog;
        std::vector<std::string> astr;
        Run(
            dialog, table,
            [&](CDialogWindow& p_window) {
                p_window.TypeInCombo(kCombo, "camp");
                astr = Column(p_window, "Name");
            },
            bHide);
        // Sorted, since only which names appear is checked, not the dialog's order.
        std::sort(astr.begin(), astr.end());
        const std::vector<std::string> astrExpected =
            bHide ? std::vector<std::string>{"Camp Shown"} : std::vector<std::string>{"Camp Hidden", "Camp Shown"};
        EXPECT_EQ(astr, astrExpected);
    }
}

// The place table holds names without macrons, the user's own features hold
// them (and older names stored as Windows-1252): whatever marks the typed
// text or the name carries, a letter finds its plain letter both ways, as
// letter case does.
TEST_F(SearchDialogFake, NamesAreFoundWhateverTheirMacronsAndAccents)
{
    CMemoryTable places("Places");
    Load(places, {{"Opunake", 1, 1}, {"Patea", 2, 2}, {"Okato", 3, 3}}, "Name,Category,East,North");
    CMemoryTable features("User features");
    Load(features,
         {{"P\xC4\x81tea Hut", 1, 1},
          {"\xC5\x8Cpunake", 2, 2},
          {"Caf\xC3\xA9", 3, 3},
          {"Caf\xE9 Egmont", 4, 4},
          {"Opunake camp", 5, 5}},
         "Name,Category,East,North", true);
    // Each case names the table to search, the text typed and the names expected, listed in sorted
    // byte order.
    struct {
        CMemoryTable* pTable;
        const char* szTyped;
        std::vector<std::string> astrFound;
    } const aCases[] = {
        {&places, "Opunake", {"Opunake"}},
        {&places, "\xC5\x8Cpunake", {"Opunake"}},
        {&places, "p\xC4\x81tea", {"Patea"}},
        {&features, "patea", {"P\xC4\x81tea Hut"}},
        {&features, "P\xC4\x80TEA", {"P\xC4\x81tea Hut"}},
        {&features, "opunake", {"Opunake camp", "\xC5\x8Cpunake"}},
        {&features, "\xC5\x8Cpunake", {"Opunake camp", "\xC5\x8Cpunake"}},
        {&features, "cafe", {"Caf\xC3\xA9", "Caf\xE9 Egmont"}},
        {&features, "CAF\xC3\x89 egm", {"Caf\xE9 Egmont"}},
    };
    // Each case gets a fresh dialog, and the names found are sorted before being compared with the
    // expected list.
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szTyped);
        SearchDialog dialog;
        std::vector<std::string> astr;
        Run(dialog, *c.pTable, [&](CDialogWindow& p_window) {
            p_window.TypeInCombo(kCombo, c.szTyped);
            astr = Column(p_window, "Name");
        });
        std::sort(astr.begin(), astr.end());
        EXPECT_EQ(astr, c.astrFound);
    }
}

TEST_F(SearchDialogFake, ButtonsNeedAHitAndAnIntegerProximityAndTheRoadNamesItsPoint)
{
    // One road record, 1 km north and 0.5 km east, whose Crossroad value completes both the name
    // found and the point feature's name.
    CMemoryTable table("Roads");
    SRecord road{"Main Road", 1, 0.5};
    road.strCrossroad = "Queen Street";
    Load(table, {road}, "Name,Crossroad,East,North", false, true);
    // Counted first so that exactly one new user feature can be checked afterwards.
    const int nFeaturesBefore = m_run.pView->UserFeatureMemoryTable()->Count();
    std::vector<std::string> astrMessages;
    SearchDialog dialog;
    const bool bOk = Run(dialog, table, [&](CDialogWindow& p_window) {
        // Four messages are queued: three from buttons pressed with no hit, then one from the bad
        // proximity.
        CollectMessages(astrMessages, 4);
        // A text matching nothing leaves no row selected, so Go there, Pan map and New point
        // feature each answer with an error.
        p_window.TypeInCombo(kCombo, "nothing");
        p_window.Press(SearchDialog::kGoThere);
        p_window.Press(SearchDialog::kPanMap);
        p_window.Press(SearchDialog::kNewPointFeature);
        // "2x" is not an integer, which brings the fourth message, "Integer value required"; the
        // road is still listed for "main".
        p_window.Type(kProx, "2x");
        p_window.TypeInCombo(kCombo, "main");
        EXPECT_EQ(Column(p_window, "Name"), std::vector<std::string>{"Main Road"});
        p_window.Press(SearchDialog::kNewPointFeature);
        // The proximity is emptied by setting the field's text directly; with no proximity, the
        // press adds the point feature and the dialog stays open.
        p_window.Text(kProx).strText = "";
        p_window.Press(SearchDialog::kNewPointFeature);
        EXPECT_TRUE(p_window.IsVisible()) << "the dialog stays";
        // A double click on the first row closes the dialog as a success.
        p_window.Rows(SearchDialog::kTable).UserDoubleClicks(0);
    });
    EXPECT_TRUE(bOk) << "a double click goes there";
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Error: Please select an item first",
                                                      "Error: Please select an item first",
                                                      "Error: Please select an item first",
                                                      "Error: Integer value required"}));
    // The road's name and its crossroad, joined with a space.
    EXPECT_EQ(dialog.NameFound(), "Main Road Queen Street");
    CMemoryTable* pFeatures = m_run.pView->UserFeatureMemoryTable();
    ASSERT_EQ(pFeatures->Count(), nFeaturesBefore + 1);
    // The newest row of the user features, named like the hit.
    EXPECT_STREQ(pFeatures->AsConstString(pFeatures->Count() - 1, "Name"), "Main Road Queen Street");
    // The new point lies at the hit, where the map now is.
    EXPECT_EQ(m_run.pView->ViewPort()->Center(), dialog.ProjectedPoint());
}

TEST_F(SearchDialogFake, CancelKeepsHistoryProximityAndSortForThatTableOnly)
{
    // Pouakai Hut lies 1 km and Holly Hut 4 km north, both within the 7 km typed below; the roads
    // table has a title of its own.
    CMemoryTable places("Places");
    Load(places, {{"Pouakai Hut", 1, 0}, {"Holly Hut", 4, 0}}, "Name,Category,East,North");
    CMemoryTable roads("Roads");
    Load(roads, {{"Hut Road", 1, 1}}, "Name,Category,East,North");
    {
        SearchDialog dialog;
        EXPECT_FALSE(Run(dialog, places, [&](CDialogWindow& p_window) {
            p_window.Type(kProx, "7");
            p_window.TypeInCombo(kCombo, "hut");
            // Two clicks on Dist: the first sorts nearest first, the second farthest first.
            p_window.Rows(SearchDialog::kTable).UserClicksHeader("Dist");
            p_window.Rows(SearchDialog::kTable).UserClicksHeader("Dist");
            p_window.Press("OnCancel");
        }));
    }
    // The settings are stored even on cancel, under a section whose name ends in the table title.
    EXPECT_EQ(m_home.StateValue("PlaceSearchDialogPlaces", "SortColumn"), "Dist");
    struct SSeen {
        std::string strText, strProximity, strStatus, strSort;
        bool bDescending;
        std::vector<std::string> astrNames;
    };
    // Opens a fresh dialog on the table and records what it shows straight away, before any
    // typing.
    auto reopen = [&](CMemoryTable& p_table) {
        SearchDialog dialog;
        SSeen seen;
        Run(dialog, p_table, [&](CDialogWindow& p_window) {
            seen = {p_window.Combo(kCombo).strText, p_window.Text(kProx).strText, Status(p_window),
                    dialog.SortColumn(), dialog.Descending(), Column(p_window, "Name")};
        });
        return seen;
    };
    const SSeen placesAgain = reopen(places);
    EXPECT_EQ(placesAgain.strText, "hut");
    EXPECT_EQ(placesAgain.strProximity, "7");
    EXPECT_EQ(placesAgain.strStatus, "Found 2 item(s)") << "the last search runs again";
    EXPECT_EQ(placesAgain.strSort, "Dist");
    EXPECT_TRUE(placesAgain.bDescending);
    // Farthest first: Holly Hut at 4 km comes before Pouakai Hut at 1 km.
    EXPECT_EQ(placesAgain.astrNames, (std::vector<std::string>{"Holly Hut", "Pouakai Hut"}));
    // The roads table shares none of the places table's settings.
    const SSeen roadsFirst = reopen(roads);
    EXPECT_EQ(roadsFirst.strText, "");
    EXPECT_EQ(roadsFirst.strProximity, "");
    EXPECT_EQ(roadsFirst.strStatus, "Enter search text");
    EXPECT_EQ(roadsFirst.strSort, "Name");
    EXPECT_FALSE(roadsFirst.bDescending);
}

TEST_F(SearchDialogFake, AnAddressTableCutShortIsReportedOnceAWindowWithTheRoadAndTheFile)
{
    // Two roads at the map centre; the second road's block ends in half an
    // entry, as a damaged file leaves it.
    CByteStream file;
    // Two fields: Name as type 1, and Addresses as type 8, whose value is a size-prefixed block
    // per road.
    file.WriteInteger(2);
    file.WriteShort(1);
    file.WriteRawMBSString("Name");
    file.WriteShort(8);
    file.WriteRawMBSString("Addresses");
    // Whole Road's block ends after its one entry; Cut Road's block carries a four-byte tail after
    // its first entry.
    for (const auto& [szRoad, strTail] :
         {std::pair{"Whole Road, Eltham", std::string()}, std::pair{"Cut Road, Eltham", std::string("2\0\1\2", 4)}}) {
        CByteStream block;
        // The entry "1" with its terminating zero byte, then the centre's latitude and longitude.
        block.Write("1", 2);
        block.WriteInteger(m_wptCentre.Latitude());
        block.WriteInteger(m_wptCentre.Longitude());
        block.Write(strTail.data(), static_cast<int>(strTail.size()));
        file.WriteRawMBSString(szRoad);
        // Each block is preceded by its size in bytes.
        file.WriteInteger(block.GetSize());
        file.Write(block.GetData(), block.GetSize());
    }
    const std::string strPath = m_home.Root() + "/Addresses.dat";
    ASSERT_TRUE(file.SaveToFile(strPath.c_str()));
    CMemoryTable table("Addresses");
    // Loaded from the file on disk, since the expected message names the file's path.
    ASSERT_TRUE(table.LoadFromBinFile(strPath.c_str(), "Address,East,North"));

    AddressSearchDialog dialog;
    std::vector<std::string> astrMessages;
    std::vector<std::vector<std::string>> aastrRows;
    // The address dialog runs on its own layout, so it is scripted here rather than through Run.
    m_run.System().ExpectModal(AddressSearchDialog::kLayout, [&](CDialogWindow& p_window) {
        // Only one message is queued, since the test expects a single report across all four
        // searches.
        CollectMessages(astrMessages, 1);
        // The whole road says nothing; the cut one once, however often it is read.
        for (const char* sz : {"Whole Road", "Cut Road", "Cut Road, Elt", "1 Cut Road"}) {
            p_window.TypeInCombo(kCombo, sz);
            aastrRows.push_back(Column(p_window, "Address"));
        }
        p_window.Press("OnCancel");
        return 0;
    });
    dialog.SetStateManager(&m_run.states);
    dialog.SetView(m_run.pView.get());
    dialog.SetMemoryTable(&table);
    // Closed with OnCancel, so DoModal reports false.
    EXPECT_FALSE(dialog.DoModal(AddressSearchDialog::kLayout, nullptr));
    EXPECT_EQ(astrMessages, std::vector<std::string>{"Error: Some addresses of Cut Road, Eltham could not be read "
                                                     "because the addresses database is damaged\nFile: " +
                                                     strPath});
    using V = std::vector<std::string>;
    // Every search still finds the cut road's first entry, which is read before the damaged part.
    EXPECT_EQ(aastrRows, (std::vector<V>{{"1 Whole Road, Eltham"},
                                         {"1 Cut Road, Eltham"},
                                         {"1 Cut Road, Eltham"},
                                         {"1 Cut Road, Eltham"}}))
        << "the entries before the cut are found";
}

TEST_F(SearchDialogFake, ColumnsShareTheTableWidthStringsTwiceAndDistIsAsWideAsEast)
{
    CMemoryTable table("Places");
    // One record is enough, since the widths depend on the columns, not the rows.
    Load(table, {{"Hut", 1, 0}}, "Name,Category,East,North");
    SearchDialog dialog;
    std::vector<platform::STableColumn> aColumns;
    // The columns are read while the window is open.
    Run(dialog, table, [&](CDialogWindow& p_window) { aColumns = p_window.Rows(SearchDialog::kTable).aColumns; });
    // 600 points over 2 strings + 4 fields + 1: units of 85.
    ASSERT_EQ(aColumns.size(), 5u);
    const std::pair<const char*, int> aExpected[] = {
        {"Name", 170}, {"Category", 170}, {"East", 85}, {"North", 85}, {"Dist", 85}};
    // 600 / 7 is about 85.7, kept as 85; a string column takes twice that, and the columns from
    // East on are right-aligned.
    for (size_t i = 0; i < aColumns.size(); ++i) {
        EXPECT_EQ(aColumns[i].strIdentifier, aExpected[i].first);
        EXPECT_EQ(aColumns[i].strTitle, aExpected[i].first);
        EXPECT_EQ(aColumns[i].nWidth, aExpected[i].second) << aExpected[i].first;
        EXPECT_EQ(aColumns[i].bRightAligned, i >= 2) << aExpected[i].first;
    }
}

}  // namespace
