// The "Point" collections of positions and paths: their texts (in the C
// locale whatever the process locale is), reading grid coordinates, and
// refusing positions a file cannot mean.
#include "geodesy/PathXml.h"
#include "geodesy/WorldPath.h"

#include "foundation/ByteStream.h"
#include "foundation/XmlObjectDocument.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace geodesytest;

// Returns "(none)" when AsConstString gives null, so a missing property shows up as a readable
// mismatch in EXPECT_EQ instead of building a std::string from a null pointer.
std::string Text(CXmlObject* p_pObject, const char* p_szName)
{
    const char* sz = p_pObject->AsConstString(p_szName);
    return sz == nullptr ? "(none)" : sz;
}

// A collection of "Point" objects with the given "LA" and "LO" texts.
std::unique_ptr<CXmlObjectCollection> Points(std::initializer_list<std::pair<const char*, const char*>> p_aLaLo)
{
    // Every object gets "A" set to "12", so a read that takes altitude from the object can be
    // seen; the caller owns the collection through the returned unique_ptr.
    auto pCollection = std::make_unique<CXmlObjectCollection>();
    pCollection->SetObjectName("Point");
    pCollection->AddPropertyNames(PointPropertyNames);
    for (const auto& [szLa, szLo] : p_aLaLo) {
        CXmlObject* pObject = pCollection->CreateXmlObject();
        pObject->SetProperty("LA", szLa);
        pObject->SetProperty("LO", szLo);
        pObject->SetProperty("A", "12");
    }
    return pCollection;
}

TEST(PathXml, PointTexts)
{
    CWorldPoint pt;
    // In semicircles 2^31 units make 180°, so -(1 << 29) is -45° and 1 << 30 is 90°. The point has
    // no grid, and its altitude and time are zero; the test expects all four of E, N, A and T to
    // be written as empty texts.
    pt.Set(-(1 << 29), 1 << 30, 0, 0);
    std::unique_ptr<CXmlObjectCollection> p(pt.AsXmlObjectCollection("WGS84"));
    EXPECT_STREQ(p->ObjectName(), "Point");
    // The property order is fixed as E, N, A, T, LA, LO, whatever the point holds.
    ASSERT_EQ(p->PropertyCount(), 6);
    const char* aszNames[] = {"E", "N", "A", "T", "LA", "LO"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(p->PropertyName(i), aszNames[i]);
    ASSERT_EQ(p->Count(), 1);
    CXmlObject* pObject = p->Item(0);
    // Six decimals with a point as the separator, even when the process locale would use a comma.
    EXPECT_EQ(Text(pObject, "LO"), "90.000000");
    EXPECT_EQ(Text(pObject, "LA"), "-45.000000");
    for (const char* sz : {"E", "N", "A", "T"})
        EXPECT_EQ(std::strlen(pObject->AsConstString(sz)), 0u) << sz;

    pt.Set(Semi(-41.5), Semi(174.25), 1234, 45000.5);
    p.reset(pt.AsXmlObjectCollection("WGS84"));
    // Altitude is written as a whole number and time as its shortest text, not padded to six
    // decimals.
    EXPECT_EQ(Text(p->Item(0), "A"), "1234");
    EXPECT_EQ(Text(p->Item(0), "T"), "45000.5");
    // Every digit of the time: six decimals of a day would move it by up to 43 ms.
    const double dTime = 45000.0 + 45007.0 / 86400.0;
    pt.Set(Semi(-41.5), Semi(174.25), 0, dTime);
    p.reset(pt.AsXmlObjectCollection("WGS84"));
    CWorldPoint ptRead;
    // Reading with eProjNone takes latitude and longitude only, so the time must come back from
    // "T" alone.
    ptRead.LoadFromXmlObjectCollection(p.get(), eProjNone);
    EXPECT_EQ(ptRead.Time(), dTime);
}

TEST(PathXml, PathRoundTripThroughADocument)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    path.Add(Semi(-41.28576), Semi(174.77666), 120, 45000.25);
    path.Add(Semi(-43.5), Semi(172.5), 0, 0);
    path.Add(Semi(-45.1), Semi(168.9), 2500, 45000.75);

    CXmlObjectDocument document;
    document.SetDocumentName("Doc");
    CXmlObjectCollection* pCollection = path.AsXmlObjectCollection("WGS84");
    pCollection->SetCollectionName("Path");
    document.AddCollection(pCollection);
    CByteStream stream;
    ASSERT_TRUE(document.SaveToByteStream(&stream));
    // The trailing zero byte lets GetData be read as a C string.
    stream.WriteChar(0);
    const std::string strXml(reinterpret_cast<const char*>(stream.GetData()));
    EXPECT_NE(strXml.find("174.776660"), std::string::npos) << strXml;  // a point, not a comma

    CXmlObjectDocument back;
    ASSERT_TRUE(back.LoadFromAsciiBuffer(strXml.c_str()));
    CWorldPath loaded;
    // The saved path had NZTM, but reading with eProjNone leaves the loaded path with no grid, as
    // checked at the end.
    loaded.LoadFromXmlObjectCollection(back.Collection("Path"), eProjNone);
    ASSERT_EQ(loaded.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Six decimals of a degree: within about 0.1 m.
        EXPECT_NEAR(loaded[i].Latitude(), path[i].Latitude(), 12) << i;
        EXPECT_NEAR(loaded[i].Longitude(), path[i].Longitude(), 12) << i;
        EXPECT_EQ(loaded[i].Altitude(), path[i].Altitude());
        // Altitude and time must come back exactly.
        EXPECT_EQ(loaded[i].Time(), path[i].Time());
    }
    EXPECT_EQ(loaded.Projection(), eProjNone);
}

TEST(PathXml, ReadingAPointWithoutAGridKeepsEastAndNorth)
{
    CWorldPoint pt;
    pt.Set(Semi(-41), Semi(174), 0, 0);
    // Projecting first gives nonzero East and North, so the checks below show that a grid-less
    // read leaves them as they were.
    ASSERT_TRUE(pt.SetProjection(eProjNZTM));
    const int nEast = pt.East(), nNorth = pt.North();
    auto p = Points({{"-42.5", "172.25"}});
    pt.LoadFromXmlObjectCollection(p.get(), eProjNone);
    // The expected value repeats the conversion: degrees × 2^31 / 180, with static_cast truncating
    // toward zero.
    EXPECT_EQ(pt.Latitude(), static_cast<int>(-42.5 * 2147483648.0 / 180));
    EXPECT_EQ(pt.Longitude(), static_cast<int>(172.25 * 2147483648.0 / 180));
    EXPECT_EQ(pt.Altitude(), 12);
    EXPECT_EQ(pt.Projection(), eProjNone);
    EXPECT_EQ(pt.East(), nEast);
    EXPECT_EQ(pt.North(), nNorth);

    // Nothing to read: unchanged.
    CXmlObjectCollection empty;
    // Both an empty collection and a null one leave the point as it was, so the altitude of 12
    // read above survives.
    pt.LoadFromXmlObjectCollection(&empty, eProjNone);
    pt.LoadFromXmlObjectCollection(nullptr, eProjNone);
    EXPECT_EQ(pt.Altitude(), 12);

    CWorldPath path;
    path.Add(pt);
    // A path read always clears its points, even from null or an empty collection, and takes the
    // projection it is given.
    path.LoadFromXmlObjectCollection(nullptr, eProjNZTM);
    EXPECT_EQ(path.Count(), 0);
    EXPECT_EQ(path.Projection(), eProjNZTM);
    path.LoadFromXmlObjectCollection(&empty, eProjUTM4);
    EXPECT_EQ(path.Count(), 0);
    EXPECT_EQ(path.Projection(), eProjUTM4);
}

TEST(PathXml, ReadingGridCoordinates)
{
    CXmlObjectCollection collection;
    collection.SetObjectName("Point");
    collection.AddPropertyNames(PointPropertyNames);
    // The second row (100, 200) lies outside the NZTM window; the first and third lie inside.
    const char* aszEN[][2] = {{"1748776", "5427998"}, {"100", "200"}, {"1600000", "5000000"}};
    for (const auto& en : aszEN) {
        CXmlObject* pObject = collection.CreateXmlObject();
        pObject->SetProperty("E", en[0]);
        pObject->SetProperty("N", en[1]);
        pObject->SetProperty("T", "45000.5");
    }
    CWorldPath path;
    path.LoadFromXmlObjectCollection(&collection, eProjNZTM);
    ASSERT_EQ(path.Count(), 2);  // the point outside the grid's window is dropped
    EXPECT_EQ(path.Projection(), eProjNZTM);
    EXPECT_EQ(path[0].East(), 1748776);
    EXPECT_EQ(path[0].North(), 5427998);
    // The latitude is derived from the grid coordinates, so it matches only to about 1e-5°.
    EXPECT_NEAR(Degrees(path[0].Latitude()), -41.28576, 1e-5);
    EXPECT_EQ(path[1].East(), 1600000);
    EXPECT_EQ(path[1].Time(), 45000.5);

    CWorldPoint pt;
    // A single point reads from the collection's first object, since its north matches the first
    // row.
    pt.LoadFromXmlObjectCollection(&collection, eProjNZTM);
    EXPECT_EQ(pt.Projection(), eProjNZTM);
    EXPECT_EQ(pt.North(), 5427998);
}

// Grid metres are the values of their whole texts, read once: a point is
// kept where that value lies in the grid's window and refused otherwise,
// never placed at a leading part of the text or at its low 32 bits.
TEST(PathXml, GridMetresAreTheValuesOfTheirWholeTexts)
{
    struct SCase {
        const char* szEast;
        const char* szNorth;
        // A nonzero east marks an accepted row; the trailing comments give the values the refused
        // texts would have.
        int nEast;  // 0: refused
        int nNorth;
    } const aCases[] = {
        {"2600000", "6000000", 2600000, 6000000},
        {"2600000e1", "6000000", 0, 0},   // 26 000 000: outside the grid
        {"4297567296", "6000000", 0, 0},  // 2^32 + 2 600 000: beyond any metre
        {"2.6e6", "6E6", 2600000, 6000000},
        {"2600000.75", "6000000.5", 2600000, 6000000},
        {"-2600000", "6000000", 0, 0},
        {"-2600000.5", "-6000000", 0, 0},
        {" 2600000\n", "\t6000000 ", 2600000, 6000000},
        {"2600000 m", "6000000", 0, 0},
        {"2600000", "", 0, 0},
    };
    CXmlObjectCollection collection;
    collection.SetObjectName("Point");
    collection.AddPropertyNames(PointPropertyNames);
    // All rows go into one collection, so the path read can be compared with reading each object
    // alone.
    for (SCase const& c : aCases) {
        CXmlObject* pObject = collection.CreateXmlObject();
        pObject->SetProperty("E", c.szEast);
        pObject->SetProperty("N", c.szNorth);
    }
    CWorldPath path;
    path.LoadFromXmlObjectCollection(&collection, eProjNZMG);
    int iPoint = 0;
    for (int i = 0; i < static_cast<int>(std::size(aCases)); ++i) {
        SCase const& c = aCases[i];
        SCOPED_TRACE(std::string(c.szEast) + " " + c.szNorth);
        CWorldPoint pt;
        // Seeding with 5, 6, 7, 8 shows whether a refused read leaves the point untouched.
        pt.Set(5, 6, 7, 8);
        // The read returns true exactly for the accepted rows.
        EXPECT_EQ(pt.LoadFromXmlObject(collection.Item(i), eProjNZMG), c.nEast != 0);
        if (c.nEast == 0) {
            EXPECT_EQ(pt.Latitude(), 5);
            continue;
        }
        // Fractions are dropped, so "2600000.75" gives 2600000, and surrounding whitespace is
        // accepted, as the cases show.
        EXPECT_EQ(pt.East(), c.nEast);
        EXPECT_EQ(pt.North(), c.nNorth);
        // iPoint walks the path, which holds only the accepted rows and keeps their order.
        ASSERT_LT(iPoint, path.Count());
        EXPECT_EQ(path[iPoint].East(), c.nEast);
        EXPECT_EQ(path[iPoint].North(), c.nNorth);
        ++iPoint;
    }
    // The path holds no other points than the accepted rows.
    EXPECT_EQ(path.Count(), iPoint);
}

TEST(PathXml, PositionsAFileCannotMeanAreRefused)
{
    // Only the rows for (-41, 174), (-90, 180), (90, -180) and the exponent texts are accepted.
    // Out-of-range values, nan, inf, hex, a comma decimal and trailing text are all refused.
    auto p = Points({{"-41", "174"},
                     {"91", "174"},
                     {"-41", "180.5"},
                     {"nan", "174"},
                     {"-41", "inf"},
                     {"-1e300", "0"},
                     {"-0x29", "174"},
                     {"-41,5", "174"},
                     {"-41", "174 E"},
                     {"-90", "180"},
                     {"90", "-180"},
                     {"-4.1e1", " 1.74E+2 "}});
    CWorldPath path;
    path.LoadFromXmlObjectCollection(p.get(), eProjNone);
    ASSERT_EQ(path.Count(), 4);
    EXPECT_EQ(path[0].Longitude(), static_cast<int>(174 * 2147483648.0 / 180));
    // -90° is -2^30 semicircles.
    EXPECT_EQ(path[1].Latitude(), -(1 << 30));
    EXPECT_EQ(path[1].Longitude(), INT_MIN);  // 180° E is the meridian of -2^31
    EXPECT_EQ(path[2].Latitude(), 1 << 30);
    // -180° also maps to INT_MIN, the same as 180°.
    EXPECT_EQ(path[2].Longitude(), INT_MIN);
    // "-4.1e1" and " 1.74E+2 " read as the same position as row 0, spaces included.
    EXPECT_EQ(path[3].Latitude(), path[0].Latitude());
    EXPECT_EQ(path[3].Longitude(), path[0].Longitude());

    CWorldPoint pt;
    pt.Set(5, 6, 7, 8);
    // Item(1) has latitude 91, so the read is refused and the point keeps every value; the
    // object's altitude of 12 is not copied in.
    EXPECT_FALSE(pt.LoadFromXmlObject(p->Item(1), eProjNone));
    EXPECT_EQ(pt.Latitude(), 5);
    EXPECT_EQ(pt.Altitude(), 7);
}

}  // namespace
