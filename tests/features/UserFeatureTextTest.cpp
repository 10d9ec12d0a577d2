// The texts a user reads about a feature and the names given to features:
// GPS short names, numbered names, lengths, statistics, altitudes, tool tips
// and positions in each unit setting, in the C locale and under a German one.
#include "features/UserFeature.h"
#include "foundation/Options.h"

#include "TestSupport.h"

#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ShortName(char const* p_sz, int p_nMaxLen, bool p_bExtended)
{
    std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(p_sz, p_nMaxLen, p_bExtended));
    return std::string(*pstr);
}

TEST(MakeShortName, ShortensByCaseCharactersVowelsSignsAndTail)
{
    struct Case {
        char const* szText;
        int nMaxLen;
        bool bExtended;
        char const* szExpected;
    };
    const Case cases[] = {
        {"Mount Ruapehu summit", 10, false, "MNTRPHSMMT"},
        {"Mount Ruapehu summit", 10, true, "MntRphsmmt"},
        // Brackets and # go; then O and U; then the blank before 2.
        {"Hut (old) #2", 6, false, "HT LD2"},
        {"Hut (old) #2", 0, true, "Hut (old) #2"},
        // The first character is never taken as a vowel.
        {"Aoraki", 4, false, "AORK"},
        {"aoraki", 3, true, "ark"},
        // Only disallowed characters: nothing is left.
        {"@%&~.", 5, false, ""},
        // Marked letters go as their plain letters, whatever their form;
        // what has no plain form goes with the other disallowed characters.
        {"\xC3\xA9t\xC3\xA9", 0, true, "ete"},
        {"T\xC4\x81huna \xC5\x8Ckahu caf\xC3\xA9", 10, false, "TAHN KH CF"},
        {"Pa\xCC\x84tea Hut", 0, false, "PATEA HUT"},
        {"\xC5\x8Ckahu \xC3\x86\xE5\xB1\xB1", 0, true, "Okahu "},
        // No limit: only case, trimming and the character set apply.
        {"  Lake Taupo: north  ", 0, false, "LAKE TAUPO NORTH"},
        {"  Lake Taupo: north  ", -1, true, "Lake Taupo: north"},
        // A blank left at an end by a deleted character stays.
        {"Hut.  .", 0, false, "HUT  "},
        // Signs are removed from the end, then the tail is cut.
        {"A-B+C D", 4, false, "ABCD"},
        {"A-B+C D", 5, false, "A-BCD"},
        {"BCDFGHJKLM", 4, false, "BCDF"},
        // Y is no vowel; the extended set counts vowels of both cases.
        {"YYAY", 3, false, "YYY"},
        {"xEaEx", 2, true, "xx"},
        {"Short", 10, false, "SHORT"},
        {"", 5, false, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ShortName(c.szText, c.nMaxLen, c.bExtended), c.szExpected)
            << '"' << c.szText << "\" " << c.nMaxLen << ' ' << c.bExtended;
    EXPECT_EQ(ShortName(nullptr, 5, false), "");
}

// Grid positions in NZTM near Tongariro.
constexpr int kEast = 1820000, kNorth = 5660000;

CWorldPoint At(int p_nEast, int p_nNorth, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(kEast + p_nEast, kNorth + p_nNorth, p_nAltitude, p_dTime, eProjNZTM);
    return pt;
}

std::unique_ptr<CUserFeature> Feature(TFeatureType p_nType, char const* p_szName, std::vector<CWorldPoint> const& p_vPath)
{
    auto p = std::make_unique<CUserFeature>();
    p->SetType(p_nType);
    p->SetName(p_szName);
    p->SetRoot(p_vPath.front());
    p->SetProjection(eProjNZTM);
    for (CWorldPoint const& pt : p_vPath)
        p->AddPathPoint(pt);
    return p;
}

std::string Take(CAsciiString* p_pstr)
{
    std::string str(*p_pstr);
    delete p_pstr;
    return str;
}

// 25/01/2009 10:42:20 at 12 hours east of Greenwich.
constexpr double kCrossingTime = 39837.94583333333 + 20.0 / 86400;

// Every text of the tables below, each as (what, text), for one unit setting.
// The tests run in the C locale and under a German one (decimal comma).
struct SText {
    std::string strWhat;
    std::string strText;
    bool operator==(SText const&) const = default;
    friend void PrintTo(SText const& p_text, std::ostream* p_pStream)
    {
        *p_pStream << p_text.strWhat << ": \"" << p_text.strText << '"';
    }
};

std::vector<SText> Texts(int p_nDistanceUnits, int p_nAltitudeUnits)
{
    COrografOptions options;
    options.SetDistanceUnits(static_cast<EDistanceUnits>(p_nDistanceUnits));
    options.SetAltitudeUnits(static_cast<EAltitudeUnits>(p_nAltitudeUnits));
    options.SetShowDescriptionOnPopups(true);
    std::vector<SText> v;
    auto add = [&](std::string const& p_strWhat, std::string const& p_strText) { v.push_back({p_strWhat, p_strText}); };
    CUserFeature any;
    for (auto [szWhat, d] : {std::pair{"999.9", 999.9}, {"1000", 1000.0}, {"500", 500.0}, {"12345", 12345.0}})
        add(std::string("length ") + szWhat, std::string(any.FriendlyLength(d, &options)));
    add("altitude 100", std::string(any.FriendlyAltitude(100, &options, 0)));
    add("altitude 1234 grade 7", std::string(any.FriendlyAltitude(1234, &options, 7)));
    add("altitude 1234 grade -3", std::string(any.FriendlyAltitude(1234, &options, -3)));

    // A straight climb encloses nothing: its length alone.
    auto pClimb = Feature(eFeatureTrack, "Climb", {At(0, 0, 1000), At(2000, 0, 1600)});
    add("statistics of a climb", Take(pClimb->StatisticsText(&options)));
    // A 1 km square with a 300 m hill on one corner (rise and fall come from
    // the path's smoothed altitudes, whose window is cut short at the end).
    auto pLoop = Feature(eFeatureTrack, "Loop",
                         {At(0, 0, 1000), At(1000, 0, 1000), At(1000, 1000, 1300), At(0, 1000, 1000), At(0, 0, 1000)});
    add("statistics of a loop", Take(pLoop->StatisticsText(&options)));
    add("graph title of a loop", Take(pLoop->GraphTitle(CProjectedPoint(), &options)));

    auto pCrossing = Feature(eFeatureTrack, "Tongariro Crossing",
                             {At(0, 0, 1500, kCrossingTime - 0.01), At(1000, 0, 1570, kCrossingTime),
                              At(2000, 0, 1640, kCrossingTime + 0.01)});
    add("tool tip near a timed point", Take(pCrossing->ToolTipText(CProjectedPoint(kEast + 1000, kNorth + 5), &options)));
    add("tool tip of path point 1", Take(pCrossing->ToolTipText(1, &options)));
    // 12 522 m of grid are 12 503 m on the sphere here.
    auto pRoute = Feature(eFeatureNavigationRoute, "Day 2", {At(0, 0, 800), At(12522, 0, 900)});
    add("tool tip of a route", Take(pRoute->ToolTipText(CProjectedPoint(kEast, kNorth), &options)));
    auto pHut = Feature(eFeatureHut, "Mangatepopo Hut", {At(0, 0, 1190)});
    add("tool tip of a hut", Take(pHut->ToolTipText(CProjectedPoint(kEast, kNorth), &options)));
    pHut->SetDescription("20 bunks");
    add("tool tip of a hut with a description", Take(pHut->ToolTipText(CProjectedPoint(kEast, kNorth), &options)));
    auto pPlace = Feature(eFeaturePlace, "Whakapapa", {At(0, 0)});
    add("tool tip of a place at altitude 0", Take(pPlace->ToolTipText(CProjectedPoint(kEast, kNorth), &options)));
    return v;
}

TEST(FeatureTexts, EachUnitSettingGivesTheTextsUsersRead)
{
    testsupport::CScopedEnv tz("TZ", "Etc/GMT-12");
    const std::string strDeg = "\xC2\xB0";
    const std::vector<SText> vMetric = {
        {"length 999.9", "999 m"},
        {"length 1000", " 1.00 km"},
        {"length 500", "500 m"},
        {"length 12345", "12.35 km"},
        {"altitude 100", "(Alt: 100 m)"},
        {"altitude 1234 grade 7", "(Alt: 1234 m; Grade: 7" + strDeg + ")"},
        {"altitude 1234 grade -3", "(Alt: 1234 m; Grade: -3" + strDeg + ")"},
        {"statistics of a climb", " 2.00 km"},
        {"statistics of a loop", " 4.00 km\nArea 100.00 ha\nRise/Fall 0/100 m"},
        {"graph title of a loop", "Loop\n 4.00 km\nArea 100.00 ha\nRise/Fall 0/100 m"},
        {"tool tip near a timed point", "Tongariro Crossing( 2.00 km) 25/01/2009 10:42(Alt: 1570 m; Grade: 4" + strDeg + ")"},
        {"tool tip of path point 1", "Tongariro Crossing( 2.00 km) 25/01/2009 10:42(Alt: 1570 m; Grade: 4" + strDeg + ")"},
        {"tool tip of a route", "Day 2(12.50 km) "},
        {"tool tip of a hut", "Mangatepopo Hut(Alt: 1190 m)"},
        {"tool tip of a hut with a description", "Mangatepopo Hut(Alt: 1190 m)\n20 bunks"},
        {"tool tip of a place at altitude 0", "Whakapapa"},
    };
    EXPECT_EQ(Texts(0, 0), vMetric);
}


TEST(FeatureTexts, OtherUnitsAndLocales)
{
    testsupport::CScopedEnv tz("TZ", "Etc/GMT-12");
    const std::string strDeg = "\xC2\xB0";
    const std::string strLocale = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    const std::vector<SText> vMetric = Texts(0, 0);
    // Nautical miles and feet, statute miles and feet, and a unit value no
    // text is made for: only the unit-bearing texts differ.
    const std::vector<std::pair<std::string, std::vector<std::string>>> aUnits = {
        {"nautical", {"0.540 nm", " 0.54 nm", "0.270 nm", " 6.66 nm", "(Alt: 328 ft)", "(Alt: 4049 ft; Grade: 7" + strDeg + ")"}},
        {"statute", {"3280 ft", " 0.62 mi", "1640 ft", " 7.67 mi", "(Alt: 328 ft)", "(Alt: 4049 ft; Grade: 7" + strDeg + ")"}},
        {"other", {"", "", "", "", "(Alt: 100 m)", "(Alt: 1234 m; Grade: 7" + strDeg + ")"}},
    };
    const int anDistance[] = {1, 2, 7};
    const int anAltitude[] = {1, 1, 0};
    for (size_t u = 0; u < aUnits.size(); ++u) {
        const std::vector<SText> v = Texts(anDistance[u], anAltitude[u]);
        ASSERT_EQ(v.size(), vMetric.size());
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(v[i].strText, aUnits[u].second[i]) << aUnits[u].first << " " << v[i].strWhat;
    }
    // The loop's statistics in acres and feet; nothing but the tool tip's
    // name for a unit value no text is made for.
    const std::vector<SText> vNautical = Texts(1, 1);
    EXPECT_EQ(vNautical[8].strText, " 2.16 nm\nArea 247.10 acres\nRise/Fall 0/328 ft");
    EXPECT_EQ(vNautical[11].strText, "Tongariro Crossing( 1.08 nm) 25/01/2009 10:42(Alt: 5151 ft; Grade: 4" + strDeg + ")");
    EXPECT_EQ(Texts(7, 0)[8].strText, "");
    EXPECT_EQ(Texts(7, 0)[12].strText, "Day 2() ");

    // Under a German locale (decimal comma) every text is the same.
    const std::vector<SText> vStatute = Texts(2, 1);
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
        setlocale(LC_ALL, strLocale.c_str());
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed (Debian package locales-all)";
    }
    testsupport::CScopedEnv lang("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Texts(0, 0), vMetric);
    EXPECT_EQ(Texts(1, 1), vNautical);
    EXPECT_EQ(Texts(2, 1), vStatute);
    setlocale(LC_ALL, strLocale.c_str());
}

TEST(FeatureTexts, DescriptionsPositionsAndTheUnusedToolTip)
{
    COrografOptions options;
    auto pHut = Feature(eFeatureHut, "Hut", {At(0, 0, 0)});
    pHut->SetDescription("Closed in winter");
    options.SetShowDescriptionOnPopups(false);
    EXPECT_EQ(Take(pHut->ToolTipText(CProjectedPoint(kEast, kNorth), &options)), "Hut");
    options.SetShowDescriptionOnPopups(true);
    EXPECT_EQ(Take(pHut->ToolTipText(CProjectedPoint(kEast, kNorth), &options)), "Hut\nClosed in winter");

    // A point: grid position, then latitude and longitude; a line: its two ends.
    CWorldPoint root = pHut->Root();
    const std::string strGrid(root.FriendlyCoords());
    const std::string strEllipsoid(root.EllipsoidFriendlyCoords(&options));
    EXPECT_EQ(strGrid, "NZTM E1820000 N5660000");
    EXPECT_FALSE(strEllipsoid.empty());
    EXPECT_EQ(Take(pHut->FriendlyPosition(root, &options)), strGrid + "\n" + strEllipsoid);
    EXPECT_EQ(Take(pHut->FriendlyPosition(root, At(500, 500), &options)), strGrid + "\n" + strEllipsoid);
    EXPECT_EQ(Take(pHut->FriendlyPosition(&options)), strGrid + "\n" + strEllipsoid);
    auto pTrack = Feature(eFeatureTrack, "Track", {At(0, 0), At(100, 200)});
    EXPECT_EQ(Take(pTrack->FriendlyPosition(&options)), "NZTM E1820000 N5660000\nNZTM E1820100 N5660200");
    EXPECT_EQ(Take(pTrack->FriendlyPosition(At(0, 0), At(100, 200), &options)),
              "NZTM E1820000 N5660000\nNZTM E1820100 N5660200");
    CWorldPoint a = At(0, 0), b = At(100, 200);
    a.SetProjection(eProjNone);
    b.SetProjection(eProjNone);
    EXPECT_EQ(Take(pTrack->FriendlyPosition(a, b, &options)),
              std::string(a.EllipsoidFriendlyCoords(&options)) + "\n" + std::string(b.EllipsoidFriendlyCoords(&options)));
    auto pEmpty = std::make_unique<CUserFeature>();
    pEmpty->SetType(eFeatureTrack);
    EXPECT_EQ(Take(pEmpty->FriendlyPosition(&options)), "");
    EXPECT_EQ(Take(pEmpty->ToolTipText(3, &options)), "(0 m) ");
}

TEST(NumberedNames, TheNumberReplacesTheLastSuffixAndAlwaysFits)
{
    COrografOptions options;
    options.SetMaxTrackName(10);
    options.SetGPSExtendedCharSet(false);
    struct SCase {
        char const* szName;
        int n;
        char const* szName2;
        char const* szShort;
    };
    const SCase aCases[] = {
        {"Tongariro", 2, "Tongariro_2", "TONGARIRO2"},
        {"_7", 3, "Z_3", "Z3"},
        {"Track_1", 2, "Track_2", "TRACK2"},
        {"Hut_a_b", 5, "Hut_a_5", "HUTA5"},
        {"Mount Ruapehu summit", 12, "Mount Ruapehu summit_12", "MNTRPHSMMT"},
    };
    for (SCase const& c : aCases) {
        CUserFeature feature;
        feature.SetType(eFeatureTrack);
        feature.SetName(c.szName);
        feature.SetNewName(c.n, &options);
        EXPECT_STREQ(feature.Name(), c.szName2) << c.szName;
        EXPECT_STREQ(feature.ShortName(), c.szShort) << c.szName;
    }

    // Long names: every number gives its own name, and the name keeps to 100.
    for (int nLength = 95; nLength <= 100; ++nLength) {
        std::set<std::string> setNames;
        CUserFeature feature;
        feature.SetName(std::string(static_cast<size_t>(nLength), 'a').c_str());
        for (int n = 1; n <= 1000; ++n) {
            feature.SetNewName(n, &options);
            const std::string strName = feature.Name();
            const std::string strSuffix = "_" + std::to_string(n);
            ASSERT_LE(strName.size(), 100u) << nLength << " " << n;
            ASSERT_EQ(strName.substr(strName.size() - strSuffix.size()), strSuffix) << nLength << " " << n;
            setNames.insert(strName);
        }
        EXPECT_EQ(setNames.size(), 1000u) << nLength;
    }
}

} // namespace

namespace {

// The length is remembered between tool tips, never past a change of the
// path made through Path(): a moved point, an added one, a cleared path.
TEST(FeatureTexts, RememberedLengthFollowsEveryPathChange)
{
    auto pTrack = Feature(eFeatureTrack, "Track", {At(0, 0), At(3000, 0), At(3000, 4000)});
    auto fresh = [&pTrack] {
        CUserFeature copy(*pTrack);
        return copy.Length();
    };
    const double dFirst = pTrack->Length();
    EXPECT_GT(dFirst, 6500);
    EXPECT_EQ(pTrack->Length(), dFirst);
    pTrack->Path()->Item(2) = At(3000, 8000);
    EXPECT_EQ(pTrack->Length(), fresh());
    EXPECT_GT(pTrack->Length(), dFirst + 3500);
    pTrack->Path()->Add(At(0, 8000));
    EXPECT_EQ(pTrack->Length(), fresh());
    pTrack->Path()->Clear();
    EXPECT_EQ(pTrack->Length(), 0);
}

}  // namespace
