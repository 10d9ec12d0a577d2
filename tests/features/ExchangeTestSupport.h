/*
 * Builds sample features in memory and checks copies read back from exchange files against them.
 * The New factories return heap features that the caller owns, and each sets its root position
 * last through Point, which converts degrees to the integer semicircles CWorldPoint stores. The
 * checks go the other way: ExpectNear turns semicircles back to degrees and compares within a
 * tolerance, ExpectSameProperties compares the feature's own fields, and UtcText compares times as
 * formatted text.
 */
#pragma once
// What the exchange-file tests share: sample features with every property
// set, collections of them, and a look at a read feature's fields.

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "gps/records/GpsSymbols.h"
#include "TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace exchangetest {

inline int Semicircles(double p_dDegrees)
{
    // Scales degrees by 2^31/180, so 45 degrees gives 536870912; the cast truncates toward zero,
    // so negative latitudes round up toward zero.
    return static_cast<int>(p_dDegrees * 2147483648.0 / 180.0);
}

inline double Degrees(int p_nSemicircles)
{
    // Inverse of Semicircles; after truncation a round trip can be off by up to one semicircle,
    // about 8.4e-8 degrees, which is why ExpectNear takes a tolerance.
    return p_nSemicircles * 180.0 / 2147483648.0;
}

inline double Day(int p_nYear, int p_nMonth, int p_nDay, int p_nHour, int p_nMinute, int p_nSecond)
{
    COleDateTime dt;
    // The result is whatever Set returns, converted to double; Point uses it as a point's time.
    return dt.Set(p_nYear, p_nMonth, p_nDay, p_nHour, p_nMinute, p_nSecond);
}

inline CWorldPoint Point(double p_dLatitude, double p_dLongitude, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    // Altitude and time default to zero, so route points built without them carry no time.
    pt.Set(Semicircles(p_dLatitude), Semicircles(p_dLongitude), p_nAltitude, p_dTime);
    return pt;
}

// A point feature with every property the exchange files carry.
inline CUserFeature* NewFullPoint()
{
    auto* p = new CUserFeature();
    p->SetType(eFeatureHut);
    // These strings hold &, <, > and double quotes, which XML must escape, so a round trip through
    // the files covers escaping.
    p->SetName("Upper Tom & Jerry hut");
    p->SetShortName("HUT<1>");
    p->SetDescription("Sleeps 6 \"bunks\"");
    p->SetGroup1("Huts");
    p->SetGroup2("Tararua");
    p->SetDontShowNameOnMap(true);
    p->SetHideOnPrintout(true);
    p->SetHideOnScreen(true);
    p->SetPresentPoint(true);
    // Font colour is left unset while track colour is set, so both the unset and the set case are
    // read back.
    p->SetFontColor(kColorNotSet);
    p->SetTrackColor(0x0000FF00u);
    p->SetFontSize(140);
    p->SetReportPrintOrder(3);
    // Takes the code of the sixth entry of the symbol table, so that table needs at least six
    // entries.
    p->SetSymbol(agsSymbols[5].nCode);
    p->SetGPSColor(eGPSColorDarkRed);
    p->SetGPSProximity(250);
    p->SetLayout(eLayoutCentreDown);
    p->SetLineStyle(eLineStyleThick);
    p->SetAlpha(40);
    p->SetUrl("http://example.org/hut?a=1&b=2");
    p->SetPopupFile("/home/u/hut.html");
    // Two paths joined by a comma; ExpectSameProperties compares them through AsCommaText as one
    // string.
    p->PhotoPaths()->SetAsCommaText("/p/one.jpg,/p/two.jpg");
    p->SetFlyPitchAngle(20);
    p->SetFlySpeed(300);
    p->SetFlyClearance(150);
    p->SetRoot(Point(-41.286523, 174.776236, 12, Day(2009, 5, 1, 21, 14, 7)));
    return p;
}

inline CUserFeature* NewRoutePoint(char const* p_szName, char const* p_szShort, double p_dLatitude,
                                   double p_dLongitude, int p_nAltitude)
{
    auto* p = new CUserFeature();
    p->SetType(eFeaturePlace);
    p->SetName(p_szName);
    p->SetShortName(p_szShort);
    // Zero colours and font size give route points plain values, unlike the full point above.
    p->SetFontColor(0);
    p->SetTrackColor(0);
    p->SetFontSize(0);
    p->SetLineStyle(eLineStyleNormal);
    p->SetRoot(Point(p_dLatitude, p_dLongitude, p_nAltitude));
    return p;
}

// A navigation route through three new route points.
inline CUserFeature* NewNavigationRoute()
{
    auto* p = new CUserFeature();
    p->SetType(eFeatureNavigationRoute);
    p->SetName("Hut route");
    p->SetShortName("HUTRTE");
    p->SetGPSColor(eGPSColorBlue);
    p->SetFontSize(120);
    p->AddNavigationPoint(NewRoutePoint("Road end", "ROAD", -40.9, 175.3, 210));
    p->AddNavigationPoint(NewRoutePoint("Bridge", "BRIDGE", -40.92, 175.35, 340));
    p->AddNavigationPoint(NewRoutePoint("Hut", "HUT", -40.95, 175.41, 890));
    // The root repeats the first route point's position and altitude.
    p->SetRoot(Point(-40.9, 175.3, 210));
    return p;
}

// A track of three timed points (whole seconds, and one just before a minute).
inline CUserFeature* NewTimedTrack()
{
    auto* p = new CUserFeature();
    p->SetType(eFeatureTrack);
    p->SetName("Morning walk");
    p->SetShortName("WALK");
    p->SetDescription("Up the ridge");
    p->SetGPSColor(eGPSColorDarkGreen);
    p->SetTrackColor(0x000000FFu);
    p->SetLineStyle(eLineStyleThinDashed);
    const CWorldPoint aPoints[] = {
        Point(-41.1, 175.1, 100, Day(2010, 3, 7, 1, 2, 3)),
        Point(-41.1012345, 175.1023456, 105, Day(2010, 3, 7, 1, 2, 59)),
        Point(-41.1023, 175.1049, 98, Day(2010, 3, 7, 1, 3, 0)),
    };
    for (CWorldPoint const& pt : aPoints)
        p->AddPathPoint(pt);
    // The root is the first path point, time included.
    p->SetRoot(aPoints[0]);
    return p;
}

inline std::unique_ptr<CDatabaseObjectCollection> NewCollection()
{
    return std::make_unique<CDatabaseObjectCollection>(CUserFeature::Class(), nullptr);
}

inline CUserFeature* FeatureAt(CDatabaseObjectCollection& p_collection, int p_i)
{
    // Gives nullptr when the item is not a CUserFeature.
    return dynamic_cast<CUserFeature*>(p_collection.Item(p_i));
}

// Positions equal to the given number of decimals of a degree.
inline void ExpectNear(CWorldPoint const& p_actual, CWorldPoint const& p_expected, double p_dDegrees)
{
    EXPECT_NEAR(Degrees(p_actual.Latitude()), Degrees(p_expected.Latitude()), p_dDegrees);
    EXPECT_NEAR(Degrees(p_actual.Longitude()), Degrees(p_expected.Longitude()), p_dDegrees);
    // Altitude must match exactly; time is not compared here.
    EXPECT_EQ(p_actual.Altitude(), p_expected.Altitude());
}

// The feature's own properties, as XMLF and GPX keep them (GPX keeps no GPS
// colour of a point feature).
inline void ExpectSameProperties(CUserFeature* p_pCopy, CUserFeature* p_pOriginal)
{
    // STREQ compares the text, not the pointers, so a copy with its own buffers still passes.
    EXPECT_STREQ(p_pCopy->Name(), p_pOriginal->Name());
    EXPECT_STREQ(p_pCopy->ShortName(), p_pOriginal->ShortName());
    EXPECT_STREQ(p_pCopy->Description(), p_pOriginal->Description());
    EXPECT_STREQ(p_pCopy->Group1(), p_pOriginal->Group1());
    EXPECT_STREQ(p_pCopy->Group2(), p_pOriginal->Group2());
    EXPECT_STREQ(p_pCopy->Url(), p_pOriginal->Url());
    EXPECT_STREQ(p_pCopy->PopupFile(), p_pOriginal->PopupFile());
    EXPECT_STREQ(p_pCopy->PhotoPaths()->AsCommaText(), p_pOriginal->PhotoPaths()->AsCommaText());
    EXPECT_EQ(p_pCopy->Type(), p_pOriginal->Type());
    EXPECT_EQ(p_pCopy->DontShowNameOnMap(), p_pOriginal->DontShowNameOnMap());
    EXPECT_EQ(p_pCopy->HideOnPrintout(), p_pOriginal->HideOnPrintout());
    EXPECT_EQ(p_pCopy->HideOnScreen(), p_pOriginal->HideOnScreen());
    EXPECT_EQ(p_pCopy->PresentPoint(), p_pOriginal->PresentPoint());
    EXPECT_EQ(p_pCopy->FontColor(), p_pOriginal->FontColor());
    EXPECT_EQ(p_pCopy->TrackColor(), p_pOriginal->TrackColor());
    EXPECT_EQ(p_pCopy->FontSize(), p_pOriginal->FontSize());
    EXPECT_EQ(p_pCopy->ReportPrintOrder(), p_pOriginal->ReportPrintOrder());
    EXPECT_EQ(p_pCopy->Symbol(), p_pOriginal->Symbol());
    EXPECT_EQ(p_pCopy->GPSProximity(), p_pOriginal->GPSProximity());
    EXPECT_EQ(p_pCopy->Layout(), p_pOriginal->Layout());
    EXPECT_EQ(p_pCopy->LineStyle(), p_pOriginal->LineStyle());
    EXPECT_EQ(p_pCopy->Alpha(), p_pOriginal->Alpha());
    EXPECT_EQ(p_pCopy->FlyPitchAngle(), p_pOriginal->FlyPitchAngle());
    EXPECT_EQ(p_pCopy->FlySpeed(), p_pOriginal->FlySpeed());
    EXPECT_EQ(p_pCopy->FlyClearance(), p_pOriginal->FlyClearance());
    // For point features GPS colour is skipped, since GPX keeps none for them; root and path
    // points are left to ExpectNear.
    if (!p_pOriginal->IsPointFeature()) {
        EXPECT_EQ(p_pCopy->GPSColor(), p_pOriginal->GPSColor());
    }
}

// Times equal to the second as shown.
inline std::string UtcText(double p_dDays)
{
    // The unique_ptr takes ownership of the string FormatUTC returns and frees it once the
    // std::string copy is made.
    std::unique_ptr<CAsciiString> pstr(COleDateTime(p_dDays).FormatUTC());
    return std::string(*pstr);
}

}  // namespace exchangetest
