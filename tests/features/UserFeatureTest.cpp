// The user feature's three stored forms: the row (checked byte for byte with
// the sqlite3 shell, and written by the shell), the feature byte stream and
// Assign; damaged rows that name their own route, numbers outside the name
// tables, and times that must not move.
#include "FeatureStoreTestSupport.h"
#include "UserFeatureStoreSupport.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using featuretest::Sqlite3;

namespace {

// The store's file in a test folder.
std::string StoreFile(testsupport::CTempFolder const& p_folder)
{
    // The shell is pointed at the same file the fixture's manager opened in its folder, so rows
    // written by Sql are the rows the manager reads after Reopen, and the other way round.
    return p_folder.File(COrografObjectManager::kDatabaseFileName);
}

// Little-endian, as every stored number.
std::string Int32(int p_n)
{
    std::string str(4, '\0');
    // Byte i holds bits 8i to 8i+7 of the value taken as unsigned, low byte first, so negatives
    // give their two's-complement bytes: Int32(3) is 03 00 00 00 and Int32(-1) is FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        str[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(p_n) >> (8 * i)) & 0xFF);
    return str;
}

// A parameter block written here, independently of the code under test: an
// int32 byte count, then each name and value ended by a NUL.
std::string Block(std::initializer_list<std::pair<char const*, char const*>> p_entries)
{
    std::string strBody;
    // Entries keep the order given, so an expected block also fixes the order in which the saver
    // must write its names.
    for (auto const& entry : p_entries) {
        strBody += entry.first;
        strBody += '\0';
        strBody += entry.second;
        strBody += '\0';
    }
    // The count covers the body only, not its own four bytes: {{"Type", "1"}} gives the seven
    // bytes "Type", NUL, "1", NUL, so the block is 07 00 00 00 and then those seven.
    return Int32(static_cast<int>(strBody.size())) + strBody;
}

// Two upper-case digits per byte, high nibble first, the same text the shell's hex() prints, so
// shell output and expected bytes compare as plain strings: the byte 0x1F gives "1F".
std::string Hex(std::string const& p_str)
{
    static char const kDigits[] = "0123456789ABCDEF";
    std::string strHex;
    for (unsigned char ch : p_str) {
        strHex += kDigits[ch >> 4];
        strHex += kDigits[ch & 15];
    }
    return strHex;
}

// The shortest text that reads back to the same double, in any locale.
std::string Exact(double p_d)
{
    // to_chars with no format writes the shortest text that parses back to the same double and
    // never looks at the locale; one byte is held back so the NUL can be written through the
    // returned end pointer.
    char sz[40];
    *std::to_chars(sz, sz + sizeof(sz) - 1, p_d).ptr = 0;
    return sz;
}

// Takes the whole buffer from GetData for GetSize bytes, whatever the current read position is.
std::string Bytes(CByteStream& p_stream)
{
    return std::string(reinterpret_cast<char const*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

// Arguments go to Set as latitude, longitude, altitude and time, the order in which Describe
// prints them back.
CWorldPoint Point(int p_nLatitude, int p_nLongitude, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.Set(p_nLatitude, p_nLongitude, p_nAltitude, p_dTime);
    return pt;
}

// Every persistent field of a feature (route points by their own fields),
// so that two features compare as one text; the id is left to the caller.
std::string Describe(CUserFeature* p_pFeature, bool p_bRoutePoints = true)
{
    std::string str;
    // One "Name=value" line per field, so a failed comparison shows the differing fields line by
    // line.
    auto add = [&str](char const* p_szName, std::string const& p_strValue) {
        str += std::string(p_szName) + "=" + p_strValue + "\n";
    };
    // Numbers are widened to long long, so an unsigned colour above 2^31 prints as its unsigned
    // value: a stored TrackColor of -16776961 prints as 4278190335.
    auto num = [](long long p_n) { return std::to_string(p_n); };
    add("Name", p_pFeature->Name());
    add("Description", p_pFeature->Description());
    add("Type", num(p_pFeature->Type()));
    // The time goes through Exact, so two roots whose times differ in any bit give different
    // texts.
    CWorldPoint root = p_pFeature->Root();
    add("Root", num(root.Latitude()) + "," + num(root.Longitude()) + "," + num(root.Altitude()) + "," +
                    Exact(root.Time()));
    add("Groups", std::string(p_pFeature->Group1()) + "|" + p_pFeature->Group2());
    add("ShortName", p_pFeature->ShortName());
    add("Url", p_pFeature->Url());
    add("PopupFile", p_pFeature->PopupFile());
    std::string strPhotos;
    // Each path is bracketed, so a comma inside a path cannot be confused with a boundary:
    // "[a.jpg][b,c.jpg]" is two paths.
    for (int i = 0; i < p_pFeature->PhotoPaths()->Count(); ++i)
        strPhotos += std::string("[") + p_pFeature->PhotoPaths()->GetAtConst(i) + "]";
    add("PhotoPaths", strPhotos);
    // Four digits in the order DontShowNameOnMap, HideOnScreen, HideOnPrintout, PresentPoint;
    // "0011" means only the last two are set.
    add("Flags", num(p_pFeature->DontShowNameOnMap()) + num(p_pFeature->HideOnScreen()) +
                     num(p_pFeature->HideOnPrintout()) + num(p_pFeature->PresentPoint()));
    add("Numbers", num(p_pFeature->FontColor()) + "," + num(p_pFeature->TrackColor()) + "," +
                       num(p_pFeature->FontSize()) + "," + num(p_pFeature->ReportPrintOrder()) + "," +
                       num(p_pFeature->Symbol()) + "," + num(p_pFeature->GPSColor()) + "," +
                       num(p_pFeature->GPSProximity()) + "," + num(p_pFeature->Layout()) + "," +
                       num(p_pFeature->Alpha()) + "," + num(p_pFeature->FlyPitchAngle()) + "," +
                       num(p_pFeature->FlySpeed()) + "," + num(p_pFeature->FlyClearance()) + "," +
                       num(p_pFeature->LineStyle()));
    // Bounds are described only for features that IsTrackOrNavRoute accepts; every other feature
    // gets no Bounds line.
    if (p_pFeature->IsTrackOrNavRoute())
        add("Bounds", num(p_pFeature->Top()) + "," + num(p_pFeature->Left()) + "," + num(p_pFeature->Bottom()) +
                          "," + num(p_pFeature->Right()));
    std::string strPath;
    CWorldPath* pPath = p_pFeature->Path();
    for (int i = 0; i < pPath->Count(); ++i) {
        CWorldPoint& pt = pPath->Item(static_cast<unsigned long>(i));
        strPath += "(" + num(pt.Latitude()) + "," + num(pt.Longitude()) + "," + num(pt.Altitude()) + "," +
                   Exact(pt.Time()) + ")";
    }
    add("Path", strPath);
    // Route points are described with p_bRoutePoints false, so a route that holds itself, or a
    // route that holds it back, is described one level deep and not without end.
    if (p_pFeature->IsNavigationRoute() && p_bRoutePoints) {
        CDatabaseObjectCollection* pPoints = p_pFeature->NavigationPoints();
        // Items that are not CUserFeature fail the dynamic_cast and add no line.
        for (int i = 0; i < pPoints->Count(); ++i)
            if (auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i)))
                add("RoutePoint", "{" + Describe(pPoint, false) + "}");
    }
    return str;
}

// Every persistent field away from its default, each distinctive.
void FillDistinctive(CUserFeature* p_pFeature, TFeatureType p_nType, int p_n)
{
    p_pFeature->SetType(p_nType);
    p_pFeature->SetName(("Feature " + std::to_string(p_n)).c_str());
    // The empty description checks that an empty text reads back empty, not as some other value.
    p_pFeature->SetDescription("");  // empty texts stay empty
    p_pFeature->SetShortName(("F" + std::to_string(p_n)).c_str());
    // Each coordinate is shifted by p_n, so the three cases of the round-trip test never share a
    // root, and the negative altitude and time also vary.
    p_pFeature->SetRoot(Point(-519000000 + p_n, -2100000000 - p_n, -12 - p_n, 45413.59027777778 + p_n));
    // The comma and the quotes test how texts are quoted in the stored attributes; Group2 is left
    // empty to sit beside a filled Group1.
    p_pFeature->SetGroup1("Tramping, \"Day\" walks");
    p_pFeature->SetGroup2("");
    p_pFeature->SetUrl("https://example.org/huts?id=7&x=\"q\"");
    p_pFeature->SetPopupFile("/home/u/Popups/a,b.rtf");
    // A comma and quotes inside photo paths exercise the quoted comma list that PhotoPaths is
    // stored as, as in the row typed in the first test.
    p_pFeature->PhotoPaths()->AddString("/photos/one, two.jpg");
    p_pFeature->PhotoPaths()->AddString("\"quoted\".jpg");
    p_pFeature->PhotoPaths()->AddString("plain.jpg");
    p_pFeature->SetDontShowNameOnMap(true);
    p_pFeature->SetHideOnScreen(true);
    p_pFeature->SetHideOnPrintout(true);
    p_pFeature->SetPresentPoint(true);
    p_pFeature->SetFontColor(0x80FF0010u + static_cast<uint32_t>(p_n));  // above 2^31
    p_pFeature->SetTrackColor(0xFFFFFFF0u);
    p_pFeature->SetFontSize(96 + p_n);
    p_pFeature->SetReportPrintOrder(3 + p_n);
    p_pFeature->SetSymbol(8197);
    p_pFeature->SetGPSColor(eGPSColorTransparent);
    p_pFeature->SetGPSProximity(250);
    p_pFeature->SetLayout(eLayoutLeftDown);
    p_pFeature->SetAlpha(200);
    p_pFeature->SetFlyPitchAngle(-15);
    p_pFeature->SetFlySpeed(90);
    p_pFeature->SetFlyClearance(300);
    p_pFeature->SetLineStyle(eLineStyleExtraThickDashed);
}

// A manager on a store in a fresh folder; features saved through it get ids.
class UserFeatureStore : public featuretest::CUserFeatureStoreTest {
protected:
    // The hut is saved at once, so it has an id before any route refers to it; the manager keeps
    // it alive.
    CUserFeature* NewPoint(int p_nLatitude, int p_nLongitude, int p_nAltitude = 0)
    {
        auto* p = new CUserFeature();
        p->SetType(eFeatureHut);
        p->SetRoot(Point(p_nLatitude, p_nLongitude, p_nAltitude));
        return Save(p);
    }
    // The shell's output has columns joined by "|" and a "\n" after each row, which is why the
    // expected texts end with "\n".
    std::string Sql(std::string const& p_strCommand) { return Sqlite3(StoreFile(m_folder), p_strCommand); }
};

}  // namespace

TEST_F(UserFeatureStore, TheShellReadsTheGoldenBytesAndARowTheShellWroteLoadsWithEveryField)
{
    // Longitude first in the declaration, but Point takes latitude first.
    const int nLongitude = 2058000000, nLatitude = -519000000;
    auto* pHut = new CUserFeature();
    pHut->SetType(eFeatureHut);
    pHut->SetName("Hut");
    pHut->SetRoot(Point(nLatitude, nLongitude));
    Save(pHut);
    // Route points 12, 15 and 12 again.
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetName("Route");
    // The ids are set without saving the features; only the ids reach the route's Path blob, and
    // 12 is listed twice on purpose.
    for (uint32_t nId : {12u, 15u, 12u}) {
        auto* pPoint = new CUserFeature();
        pPoint->SetId(nId);
        pRoute->NavigationPoints()->Add(pPoint);
    }
    Save(pRoute);
    const uint32_t nRoute = pRoute->Id();

    // The hut sets only its type, name and root, yet FontSize, both colours and LineStyle are
    // written as well, the colours as signed -1; its Path column is a single zero.
    EXPECT_EQ(Sql("SELECT hex(Attributes), hex(Path) FROM UserFeatures WHERE Name = 'Hut'"),
              Hex(Block({{"Type", "1"},
                         {"RootEast", "2058000000"},
                         {"RootNorth", "-519000000"},
                         {"FontSize", "120"},
                         {"FontColor", "-1"},
                         {"TrackColor", "-1"},
                         {"LineStyle", "-1"}})) +
                  "|" + Hex(Int32(0)) + "\n");
    // The route's Path begins with the same zero a point's path has, then the count 3 and the ids
    // in order, with the repeated 12 kept in the row.
    EXPECT_EQ(Sql("SELECT hex(Path) FROM UserFeatures WHERE Name = 'Route'"),
              Hex(Int32(0) + Int32(3) + Int32(12) + Int32(15) + Int32(12)) + "\n");

    // Types 0 and 6: the default 6 is written, 0 is not.
    for (TFeatureType nType : {eFeatureUnassigned, eFeaturePlace}) {
        CUserFeature feature;
        feature.SetType(nType);
        CByteStream stream;
        feature.SaveAttributesToByteStream(&stream);
        // The search text keeps its NUL (length 5), so only a whole entry named "Type" matches and
        // not a longer name that begins with it.
        EXPECT_EQ(Bytes(stream).find(std::string("Type\0", 5)) != std::string::npos, nType == eFeaturePlace);
    }

    // A row typed in the shell: a track with two path points.
    const std::string strAttributes = Block({{"Type", "4"},
                                             {"HideOnPrintout", "1"},
                                             {"Top", "-500000000"},
                                             {"Left", "2000000000"},
                                             {"Bottom", "-510000000"},
                                             {"Right", "2010000000"},
                                             {"RootEast", "2000000000"},
                                             {"RootNorth", "-510000000"},
                                             {"Altitude", "-3"},
                                             {"Time", "45413.25"},
                                             {"Group1", "G1"},
                                             {"Group2", "G2"},
                                             {"ShortName", "SN"},
                                             {"FontSize", "80"},
                                             {"FontColor", "255"},
                                             {"TrackColor", "-16776961"},
                                             {"ReportPrintOrder", "4"},
                                             {"Symbol", "18"},
                                             {"PhotoPaths", "a.jpg,\"b,c.jpg\""},
                                             {"GPSColor", "9"},
                                             {"GPSProximity", "50"},
                                             {"Layout", "3"},
                                             {"LineStyle", "6"},
                                             {"url", "http://x"},
                                             {"PopupFile", "p.rtf"},
                                             {"Alpha", "128"},
                                             {"FlyPitchAngle", "10"},
                                             {"FlySpeed", "20"},
                                             {"FlyClearance", "30"},
                                             {"PresentPoint", "1"}});
    // A track's Path blob: the point count, then for each point two ints, altitude, and time as a
    // double; unlike the route blob it has no leading zero.
    CByteStream path;
    path.WriteInteger(2);
    for (int i = 0; i < 2; ++i) {
        // Longitude is written before latitude, so point 1 written as 2000000001, -509999999 is
        // described as (-509999999,2000000001,101,45414.5).
        path.WriteInteger(2000000000 + i);
        path.WriteInteger(-510000000 + i);
        path.WriteInteger(100 + i);
        path.WriteDouble(45413.5 + i);
    }
    // Values follow the column order Id, Name, Description, Attributes, Path; X'…' makes the hex a
    // blob literal.
    Sql("INSERT INTO UserFeatures VALUES (700, 'Typed', 'by hand', X'" + Hex(strAttributes) + "', X'" +
        Hex(Bytes(path)) + "')");
    // Reopening drops the cached features, so the load below reads the typed row from the file.
    Reopen();
    CUserFeature* pTyped = Load(700);
    ASSERT_NE(pTyped, nullptr);
    EXPECT_TRUE(pTyped->BoundsValid());
    // The lower-case "url" entry loads as Url, the quoted PhotoPaths entry splits into two paths,
    // and TrackColor -16776961 comes back as 4278190335.
    EXPECT_EQ(Describe(pTyped), "Name=Typed\nDescription=by hand\nType=4\n"
                                "Root=-510000000,2000000000,-3,45413.25\nGroups=G1|G2\nShortName=SN\n"
                                "Url=http://x\nPopupFile=p.rtf\nPhotoPaths=[a.jpg][b,c.jpg]\nFlags=0011\n"
                                "Numbers=255,4278190335,80,4,18,9,50,3,128,10,20,30,6\n"
                                "Bounds=-500000000,2000000000,-510000000,2010000000\n"
                                "Path=(-510000000,2000000000,100,45413.5)(-509999999,2000000001,101,45414.5)\n");
    EXPECT_FALSE(pTyped->DontShowNameOnMap());
    EXPECT_TRUE(pTyped->HideOnPrintout());
    // Nothing in the row sets a projection, so the loaded feature has none.
    EXPECT_EQ(pTyped->Projection(), eProjNone);

    // The route comes back with 12 and 15 only.
    CUserFeature* pRouteBack = Load(nRoute);
    ASSERT_NE(pRouteBack, nullptr);
    // DefinitionsAsString joins the route point ids with commas.
    EXPECT_EQ(pRouteBack->NavigationPoints()->DefinitionsAsString(), CAsciiString("12,15"));
}

TEST_F(UserFeatureStore, EveryFieldSurvivesTheStoreTheByteStreamAndAssign)
{
    // Three route points stored first, so the route refers to them by id.
    std::vector<CUserFeature*> vPoints;
    // The points are saved before the route, so each has an id the route can store.
    for (int i = 0; i < 3; ++i)
        vPoints.push_back(NewPoint(-520000000 + 1000000 * i, 2060000000 - 2000000 * i, 10 * i));

    struct SCase {
        TFeatureType m_nType;
        std::function<void(CUserFeature*)> m_fill;
    };
    // A geocache with no extras, a track with four path points, and a route over the three saved
    // points.
    const SCase aCases[] = {
        {eFeatureGeocache, [](CUserFeature*) {}},
        {eFeatureTrack,
         [](CUserFeature* p) {
             // Times of i/7 days cannot be written exactly in decimal, so only a bit-exact round
             // trip keeps them; altitudes go negative for i below 2.
             for (int i = 0; i < 4; ++i)
                 p->AddPathPoint(Point(-518000000 - 7 * i, -2100000000 + 11 * i, i - 2, 45413.0 + i / 7.0));
         }},
        {eFeatureNavigationRoute,
         [&vPoints](CUserFeature* p) {
             for (CUserFeature* pPoint : vPoints)
                 p->AddNavigationPoint(pPoint);
         }},
    };
    std::vector<std::pair<uint32_t, std::string>> vSaved;
    int n = 0;
    for (SCase const& c : aCases) {
        SCOPED_TRACE(FeatureFriendlyType(c.m_nType));
        auto* pFeature = new CUserFeature();
        // ++n makes the values of each case differ from the other cases.
        FillDistinctive(pFeature, c.m_nType, ++n);
        c.m_fill(pFeature);
        Save(pFeature);
        const std::string strExpected = Describe(pFeature);

        // The byte stream.
        CByteStream stream;
        pFeature->SaveToByteStream(&stream);
        stream.SetPosition(0);
        CUserFeature fromStream;
        fromStream.LoadFromByteStream(&stream);
        // The load must read exactly what the save wrote, neither stopping early nor reading past
        // it.
        EXPECT_EQ(stream.Position(), stream.GetSize());
        // The feature read from the stream has id 0 whatever id the saved one had.
        EXPECT_EQ(fromStream.Id(), 0u);
        EXPECT_EQ(Describe(&fromStream), strExpected);

        // Assign, and the comparison that ignores ids.
        CUserFeature copy;
        copy.Assign(*pFeature);
        // Assign copies the id too; SameFeature and SameRow must then ignore the id changed below.
        EXPECT_EQ(copy.Id(), pFeature->Id());
        EXPECT_EQ(Describe(&copy), strExpected);
        copy.SetId(pFeature->Id() + 1000);
        EXPECT_TRUE(copy.SameFeature(pFeature));
        EXPECT_TRUE(fromStream.SameFeature(pFeature));
        EXPECT_TRUE(copy.SameRow(*pFeature));
        copy.SetFlySpeed(copy.FlySpeed() + 1);
        EXPECT_FALSE(copy.SameFeature(pFeature));
        EXPECT_FALSE(copy.SameRow(*pFeature));
        // The name and the description are columns of their own.
        CUserFeature renamed(*pFeature);
        // Only the case of the name changes, so SameRow compares names case by case.
        renamed.SetName(("FEATURE " + std::to_string(n)).c_str());
        EXPECT_FALSE(renamed.SameRow(*pFeature));
        CUserFeature described(*pFeature);
        described.SetDescription("x");
        EXPECT_FALSE(described.SameRow(*pFeature));
        // A track's path as its blob holds it: a point's altitude, its
        // time's sign bit, one point more.
        if (pFeature->CanDraw() && !pFeature->IsNavigationRoute() && pFeature->Path()->Count() > 0) {
            CUserFeature moved(*pFeature);
            (*moved.Path())[0].SetAltitude(moved.Path()->First().Altitude() + 1);
            EXPECT_FALSE(moved.SameRow(*pFeature));
            // 0.0 and -0.0 compare equal as doubles, yet SameRow tells them apart while two copies
            // with a plain zero still match.
            CUserFeature zero(*pFeature), negativeZero(*pFeature);
            (*zero.Path())[0].SetTime(0.0);
            (*negativeZero.Path())[0].SetTime(-0.0);
            CUserFeature zeroAgain(zero);
            EXPECT_TRUE(zero.SameRow(zeroAgain));
            EXPECT_FALSE(negativeZero.SameRow(zero));
            CUserFeature longer(*pFeature);
            // The duplicated last point makes one path a prefix of the other; both directions are
            // checked because a comparison over the shorter length alone would pass one of them.
            longer.AddPathPoint(longer.Path()->Last());
            EXPECT_FALSE(longer.SameRow(*pFeature));
            EXPECT_FALSE(pFeature->SameRow(longer));
        }
        vSaved.emplace_back(pFeature->Id(), strExpected);
    }

    // The real file, read by a new manager.
    Reopen();
    // Every feature is read from the file by a new manager and must give the description taken
    // before the reopen.
    for (auto const& saved : vSaved) {
        CUserFeature* pLoaded = Load(saved.first);
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(Describe(pLoaded), saved.second);
    }
}

TEST_F(UserFeatureStore, TimesComeBackBitForBitAndOldRowsReadAsBefore)
{
    const double dTime = 45413.59027777778;  // 14:10 on a day in 2024
    auto* pHut = new CUserFeature();
    pHut->SetRoot(Point(-519000000, 2058000000, 5, dTime));
    Save(pHut);
    const uint32_t nHut = pHut->Id();
    Reopen();
    CUserFeature* pLoaded = Load(nHut);
    ASSERT_NE(pLoaded, nullptr);
    // Exact equality: the time stored in the attributes must give back every bit of the double.
    EXPECT_EQ(pLoaded->Root().Time(), dTime);

    struct SCase {
        char const* m_szStored;
        double m_dTime;
    };
    // "45413.4" reads as the double of that literal; infinities, nan and the overflowing "1e999"
    // all give time 0, and nan could not pass an equality check if it were kept.
    for (SCase c : {SCase{"45413.4", 45413.4}, SCase{"inf", 0}, SCase{"-inf", 0}, SCase{"nan", 0}, SCase{"1e999", 0}}) {
        CByteStream stream;
        const std::string strBlock = Block({{"Type", "1"}, {"Time", c.m_szStored}});
        stream.Write(strBlock.data(), static_cast<int>(strBlock.size()));
        stream.SetPosition(0);
        CUserFeature feature;
        // Only the attribute block is read here, with no id, name or path before it.
        feature.LoadAttributesFromByteStream(&stream);
        EXPECT_EQ(feature.Root().Time(), c.m_dTime) << c.m_szStored;
    }
}

TEST_F(UserFeatureStore, ARouteWithUnloadedPointsAndStaleBoundsStoresItsPointsBounds)
{
    CUserFeature* pA = NewPoint(-520000000, 2060000000);
    CUserFeature* pB = NewPoint(-510000000, 2050000000);
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->AddNavigationPoint(pA);
    pRoute->AddNavigationPoint(pB);
    Save(pRoute);
    const uint32_t nRoute = pRoute->Id();
    // Bounds that no longer fit the route: loaded as valid, then marked stale.
    Sql("UPDATE UserFeatures SET Attributes = X'" +
        Hex(Block({{"Type", "10"}, {"Top", "1"}, {"Left", "1"}, {"Bottom", "1"}, {"Right", "1"}})) +
        "' WHERE Id = " + std::to_string(nRoute));
    Reopen();
    CUserFeature* pLoaded = Load(nRoute);
    ASSERT_NE(pLoaded, nullptr);
    // The bounds of the edited row are read as stored, although they do not fit the route's
    // points.
    EXPECT_EQ(pLoaded->Top(), 1);
    // Marking the bounds stale makes the save below work them out again from the route points.
    pLoaded->SetBoundsValid(false);
    EXPECT_TRUE(pLoaded->Commit(eMaintainSave));
    // Top and Bottom are the greatest and least latitudes and Left and Right the least and
    // greatest longitudes: B gives -510000000 and 2050000000, A gives -520000000 and 2060000000.
    EXPECT_EQ(Sql("SELECT hex(Attributes) FROM UserFeatures WHERE Id = " + std::to_string(nRoute)),
              Hex(Block({{"Type", "10"},
                         {"Top", "-510000000"},
                         {"Left", "2050000000"},
                         {"Bottom", "-520000000"},
                         {"Right", "2060000000"}})) +
                  "\n");
}

TEST_F(UserFeatureStore, RoutesThatNameThemselvesLoadProjectSaveAndStreamOnce)
{
    CUserFeature* pPoint = NewPoint(-519000000, 2058000000);
    // Route 500 holds the point, itself and route 501; 501 holds 500.
    auto routeRow = [&](int p_nId, std::vector<int> const& p_vIds) {
        // The route blob layout from the first test: a zero, the count, then each id.
        std::string strPath = Int32(0) + Int32(static_cast<int>(p_vIds.size()));
        for (int nId : p_vIds)
            strPath += Int32(nId);
        Sql("INSERT INTO UserFeatures VALUES (" + std::to_string(p_nId) + ", 'R', '', X'" +
            Hex(Block({{"Type", "10"}, {"RootEast", "2058000000"}, {"RootNorth", "-519000000"}})) + "', X'" +
            Hex(strPath) + "')");
    };
    // Route 500 lists itself, and 501 lists 500 back, so loading, projecting and streaming must
    // each stop at a route already being handled.
    routeRow(500, {static_cast<int>(pPoint->Id()), 500, 501});
    routeRow(501, {500});
    Reopen();
    CUserFeature* pRoute = Load(500);
    ASSERT_NE(pRoute, nullptr);
    // The test needs this call to return on a route that holds itself.
    pRoute->SetProjection(eProjNZTM);
    EXPECT_EQ(pRoute->Projection(), eProjNZTM);
    // One path point per entry of route 500's list of three.
    EXPECT_EQ(pRoute->Path()->Count(), 3);
    CByteStream stream;
    pRoute->SaveToByteStream(&stream);
    stream.SetPosition(0);
    CUserFeature copy;
    copy.LoadFromByteStream(&stream);
    // The point, and route 501 without the route that holds it.
    EXPECT_EQ(copy.NavigationPoints()->Count(), 2);
    EXPECT_TRUE(pRoute->Commit(eMaintainSave));
    EXPECT_TRUE(pRoute->SameFeature(pRoute));
    CUserFeature self(*pRoute);
    // Assigning a route to itself must leave every described field as the copy taken before.
    pRoute->Assign(*pRoute);
    EXPECT_EQ(Describe(pRoute), Describe(&self));
    // The two routes hold each other: dropping the route points frees both.
    self.ReleaseInternalObjects();
    pRoute->ReleaseInternalObjects();
}

TEST(UserFeature, NumbersOutsideTheNameTablesAreKeptAsStored)
{
    const std::string strBlock = Block({{"Type", "99"},
                                        {"FontSize", "120"},
                                        {"GPSColor", "1000"},
                                        {"Layout", "-4"},
                                        {"LineStyle", "-7"}});
    CByteStream stream;
    stream.Write(strBlock.data(), static_cast<int>(strBlock.size()));
    stream.SetPosition(0);
    CUserFeature feature;
    feature.LoadAttributesFromByteStream(&stream);
    // Type 99 has no name in the type table, yet the feature counts as a point and its friendly
    // type is "Place".
    EXPECT_TRUE(feature.IsPointFeature());
    EXPECT_STREQ(FeatureFriendlyType(feature.Type()), "Place");
    EXPECT_STREQ(LayoutFriendlyName(feature.Layout()), "Right level");
    // Layout -4 still gets a name, while LineStyle -7 gets none.
    EXPECT_EQ(LineStyleFriendlyName(feature.LineStyle()), nullptr);
    CByteStream saved;
    feature.SaveAttributesToByteStream(&saved);
    // Saving again gives the same bytes, so the out-of-range numbers are neither clamped nor
    // replaced.
    EXPECT_EQ(Bytes(saved), Block({{"Type", "99"},
                                   {"FontSize", "120"},
                                   {"GPSColor", "1000"},
                                   {"Layout", "-4"},
                                   {"LineStyle", "-7"}}));
}

TEST(UserFeature, NamesAccessorsAndTheRoutePointCountOfADamagedStream)
{
    CUserFeature feature;
    // A new feature is a Place and holds no route points.
    EXPECT_EQ(feature.Type(), eFeaturePlace);
    EXPECT_EQ(feature.NavigationPoints()->Count(), 0);
    feature.SetName(std::string(150, 'n').c_str());
    // A 150-character name is cut to 100 characters.
    EXPECT_EQ(std::strlen(feature.Name()), 100u);
    feature.SetDefaultName(17);
    EXPECT_STREQ(feature.Name(), "Z17");

    // A route whose stream claims two billion route points holds what its
    // bytes hold.
    CByteStream stream;
    // A stream laid out by hand: a zero, the name "R", an empty description, the attribute block
    // of a route, then the point count.
    stream.WriteInteger(0);
    stream.WriteRawMBSString("R");
    stream.WriteRawMBSString("");
    const std::string strBlock = Block({{"Type", "10"}});
    stream.Write(strBlock.data(), static_cast<int>(strBlock.size()));
    stream.WriteInteger(0x7FFFFFFF);
    CUserFeature point;
    point.SetName("P");
    point.SaveToByteStream(&stream);
    stream.SetPosition(0);
    CUserFeature route;
    route.LoadFromByteStream(&stream);
    // Only one point follows the claimed count, so the load stops at the end of the bytes with one
    // route point.
    EXPECT_EQ(route.NavigationPoints()->Count(), 1);
    EXPECT_EQ(stream.Position(), stream.GetSize());
}

TEST_F(UserFeatureStore, RoutePointsFollowTheRoutesProjectionAndAMissingOneIsLeftOut)
{
    CUserFeature* pA = NewPoint(-519000000, 2058000000);
    CUserFeature* pB = NewPoint(-518000000, 2059000000);
    CUserFeature* pC = NewPoint(-517000000, 2060000000);
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetRoot(pA->Root());
    for (CUserFeature* p : {pA, pB, pC})
        pRoute->AddNavigationPoint(p);
    Save(pRoute);
    const uint32_t nRoute = pRoute->Id(), nB = pB->Id(), nC = pC->Id();
    // B is deleted from the store after the route has been saved with B's id in its row.
    ASSERT_TRUE(pB->Commit(eMaintainDelete));
    Reopen();
    CUserFeature* pLoaded = Load(nRoute);
    ASSERT_NE(pLoaded, nullptr);
    pLoaded->SetProjection(eProjNZTM);
    // Only A and C give path points; the deleted B gives none.
    ASSERT_EQ(pLoaded->Path()->Count(), 2);
    // The list still has three entries, yet none of them answers to B's id.
    EXPECT_EQ(pLoaded->NavigationPoints()->Count(), 3);
    EXPECT_EQ(pLoaded->NavigationPoints()->ItemById(nB), nullptr);
    auto* pLoadedC = dynamic_cast<CUserFeature*>(pLoaded->NavigationPoints()->ItemById(nC));
    ASSERT_NE(pLoadedC, nullptr);
    // C takes the projection that was set on the route after loading.
    EXPECT_EQ(pLoadedC->Projection(), eProjNZTM);
    EXPECT_EQ(pLoaded->Path()->Last().East(), pLoadedC->Root().East());
    // C's East is non-zero, so the equality above is not between two unset values.
    EXPECT_NE(pLoadedC->Root().East(), 0);
}
