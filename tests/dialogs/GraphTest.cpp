// The profile charts: series from paths in each unit setting, the axes the
// profile window gives them, painting (on the recording backend and as
// pictures) and finding the track point under a pixel.
#include "dialogs/Graph.h"
#include "dialogs/TrackProfileCharts.h"

#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "platform/graphics/PainterContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextEncoding.h"

#include "FeatureNames.h"
#include "PictureGolden.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEast = 1820000, kNorth = 5660000;
// Times are in days: kHour is a twenty-fourth of one, and kDay is the day number the timed walks
// start on.
constexpr double kDay = 45000;
constexpr double kHour = 1.0 / 24;

// Builds an NZTM point from metre offsets around kEast and kNorth; altitude and time default to 0,
// and the tests treat a time of 0 as having no time.
CWorldPoint At(int p_nEast, int p_nNorth, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(kEast + p_nEast, kNorth + p_nNorth, p_nAltitude, p_dTime, eProjNZTM);
    return pt;
}

// The path takes the points' projection before any point is added.
CWorldPath PathOf(const std::vector<CWorldPoint>& p_apt)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    for (const CWorldPoint& pt : p_apt)
        path.Add(pt);
    return path;
}

// Features handed to the profile as the view hands them: a collection that
// holds them.
struct SFeatures {
    CDatabaseObjectCollection collection{CUserFeature::Class(), nullptr};
    // Adds a track feature whose path is the given points and whose root is the first of them; an
    // empty list leaves the root unset. An id of 0 takes the collection's count plus one, so the
    // first feature added gets 1.
    CUserFeature* Add(const std::vector<CWorldPoint>& p_apt, uint32_t p_nColour = 0x0000FF, int p_nId = 0)
    {
        auto* p = new CUserFeature;
        p->SetType(eFeatureTrack);
        p->SetName("Walk");
        p->SetProjection(eProjNZTM);
        p->Path()->SetProjection(eProjNZTM);
        p->SetId(static_cast<uint32_t>(p_nId ? p_nId : collection.Count() + 1));
        p->SetTrackColor(p_nColour);
        for (const CWorldPoint& pt : p_apt)
            p->AddPathPoint(pt);
        if (!p_apt.empty())
            p->SetRoot(p_apt.front());
        collection.Add(p);
        return p;
    }
};

// Copies the axis labels into std::strings so gtest can compare and print whole lists.
std::vector<std::string> Labels(const CAsciiStringVector& p_a)
{
    std::vector<std::string> a;
    for (int i = 0; i < p_a.Count(); ++i)
        a.emplace_back(p_a.GetAtConst(i));
    return a;
}

struct SXY {
    double x, y;
    // Coordinates match within 1e-6, so expectations such as 0.6 * 0.6214 compare equal with the
    // graph's floating arithmetic.
    bool operator==(const SXY& p_o) const { return std::abs(x - p_o.x) < 1e-6 && std::abs(y - p_o.y) < 1e-6; }
};
// gtest finds this overload to print an SXY in a failure message.
void PrintTo(const SXY& p, std::ostream* p_os) { *p_os << "(" << p.x << ", " << p.y << ")"; }

// Reads a series back as (x, y) pairs in order.
std::vector<SXY> Points(const CSeries& p_series)
{
    std::vector<SXY> a;
    for (int i = 0; i < p_series.Count(); ++i)
        a.push_back({p_series.Point(i)->X(), p_series.Point(i)->Y()});
    return a;
}

// Each kind in each unit setting over one timed walk whose first point has
// no time: 1000 m east in an hour, then 1000 m north in an hour.
TEST(Graph, SeriesOfEachKindInEachUnitSetting)
{
    // The first point, 600 m west, has time 0 and so no time; the three after it are an hour
    // apart.
    const CWorldPath path = PathOf({At(-600, 0, 90, 0), At(0, 0, 100, kDay), At(1000, 0, 200, kDay + kHour),
                                    At(1000, 1000, 150, kDay + 2 * kHour)});
    struct SCase {
        TPathGraphType eType;
        EDistanceUnits eDistance;
        EAltitudeUnits eAltitude;
        std::vector<SXY> expected;
    };
    const double h = kHour;
    // In the kilometre setting x runs in metres: 600, then 1000 more for each leg. Feet come out
    // as whole numbers: 90 m gives 295 and 200 m gives 656.
    const SCase aCases[] = {
        {pgtAltitudeDistance, eDistanceKilometres, eAltitudeMetres, {{0, 90}, {600, 100}, {1600, 200}, {2600, 150}}},
        {pgtAltitudeDistance, eDistanceStatuteMiles, eAltitudeFeet,
         {{0, 295}, {0.6 * 0.6214, 328}, {1.6 * 0.6214, 656}, {2.6 * 0.6214, 492}}},
        // Time runs from the first point that has one; the timeless one gets no point.
        {pgtAltitudeTime, eDistanceKilometres, eAltitudeMetres, {{0, 100}, {h, 200}, {2 * h, 150}}},
        // Kind 4 sums the distance over the timeless point too.
        {pgtDistanceTime, eDistanceKilometres, eAltitudeMetres, {{0, 600}, {h, 1600}, {2 * h, 2600}}},
        {pgtDistanceTime, eDistanceNauticalMiles, eAltitudeMetres,
         {{0, 0.6 * 0.5396}, {h, 1.6 * 0.5396}, {2 * h, 2.6 * 0.5396}}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.eType << " units " << c.eDistance << "/" << c.eAltitude);
        COrografOptions options;
        options.SetDistanceUnits(c.eDistance);
        options.SetAltitudeUnits(c.eAltitude);
        CGraph graph;
        CSeries* pSeries = graph.AddSeries("s", 0xFF, 7);
        // Each case graphs a fresh copy, so nothing one case does to the path reaches the next.
        CWorldPath copy = path;
        graph.AddToGraph(&copy, pSeries, c.eType, &options);
        EXPECT_EQ(pSeries->PathGraphType(), c.eType);
        EXPECT_EQ(Points(*pSeries), c.expected);
    }

    // Speeds: the mean speeds of the path, in km/h, knots or mph.
    for (EDistanceUnits e : {eDistanceKilometres, eDistanceNauticalMiles, eDistanceStatuteMiles}) {
        COrografOptions options;
        options.SetDistanceUnits(e);
        // The factor per kilometre is 0.5396 nautical miles or 0.6214 statute miles, the same
        // factors as in the cases above.
        const double f = e == eDistanceKilometres ? 1 : (e == eDistanceNauticalMiles ? 0.5396 : 0.6214);
        CGraph graph;
        CSeries* pSeries = graph.AddSeries("s", 0xFF, 7);
        CWorldPath copy = path;
        graph.AddToGraph(&copy, pSeries, pgtSpeedDistance, &options);
        ASSERT_EQ(pSeries->Count(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(pSeries->Point(i)->Y(), path.AverageSpeed(i) * f) << i;
        // Each graph point keeps its world point: index 2 is the walk's corner, 1000 m east.
        EXPECT_EQ(pSeries->Point(2)->WorldPoint().East(), kEast + 1000);
    }
}

TEST(Graph, SeriesEdgeCases)
{
    COrografOptions options;
    options.SetTrackColor(0x123456);
    CGraph graph;
    // With YMin and YMax both 5, the range is empty until AddSeries widens it to 5..6.
    graph.SetYMin(5);
    graph.SetYMax(5);
    // An empty range becomes one wide; a colour never set draws in the options' colour.
    CSeries* pSeries = graph.AddSeries("unset", kColorNotSet, 3);
    EXPECT_EQ(graph.YMax(), 6);
    EXPECT_EQ(graph.SeriesById(3), pSeries);
    EXPECT_EQ(graph.SeriesById(4), nullptr);
    CWorldPath timeless = PathOf({At(0, 0, 10), At(100, 0, 20)});
    // The path has no times, so the altitude-time kind adds nothing, while altitude-distance below
    // still takes both points.
    graph.AddToGraph(&timeless, pSeries, pgtAltitudeTime, &options);
    EXPECT_EQ(pSeries->GraphColor(), 0x123456u);
    EXPECT_EQ(pSeries->Count(), 0);
    graph.AddToGraph(&timeless, pSeries, pgtAltitudeDistance, &options);
    EXPECT_EQ(pSeries->Count(), 2);
    // A NaN time gets no point.
    CWorldPath nan = PathOf({At(0, 0, 10, kDay), At(100, 0, 20, std::nan("")), At(200, 0, 30, kDay + kHour)});
    // Clear empties the series so that the NaN path's points are counted alone.
    pSeries->Clear();
    graph.AddToGraph(&nan, pSeries, pgtAltitudeTime, &options);
    // The middle point's NaN time is dropped, and the last point lands an hour after the first.
    EXPECT_EQ(Points(*pSeries), (std::vector<SXY>{{0, 10}, {kHour, 30}}));
}

// With the default font sizes and no labels the origin lies 100 above the
// chart's bottom and 80 right of its left; ticks never outnumber pixels.
TEST(Graph, DrawLaysOutAndBoundsTheTicks)
{
    CGraph graph;
    graph.SetFontName("Tahoma");
    graph.SetXSpacing(0.25);
    graph.SetXMinorMarks(0);
    // This spacing would ask for a billion y ticks; Draw has to cap them at the chart's height in
    // pixels.
    graph.SetYSpacing(1e-9);  // a billion ticks asked for
    graph.SetYMinorMarks(4);
    platform::CRecordingContext ctx({1000, 600});
    // The chart rect starts at (10, 20); the origin and the 800-wide chart follow from that rect
    // less the default margins.
    graph.Draw(&ctx, {10, 20, 1000, 600});
    EXPECT_EQ(graph.Origin().x, 10 + 80);
    EXPECT_EQ(graph.Origin().y, 20 + 100);
    EXPECT_EQ(graph.ChartRect().Width(), 800);
    // Counts the log entries that begin with MoveToPoint (rfind at position 0 is a starts-with
    // test), one for each line drawn.
    int nMoves = 0;
    for (const std::string& str : ctx.Log())
        nMoves += str.rfind("MoveToPoint", 0) == 0;
    // 5 x ticks, at most 600 - 100 y ticks, the axes, the legend line.
    EXPECT_LE(nMoves, 5 + 500 + 3);
    EXPECT_GE(nMoves, 5 + 3);
    // The font is selected at size 20 under the name set above; the first 400 characters of the
    // log are printed if it is missing.
    EXPECT_NE(ctx.LogText().find("SelectFont 20 Tahoma"), std::string::npos) << ctx.LogText().substr(0, 400);
}

TEST(Graph, TheLegendShowsFeatureNamesInTheirOwnLetters)
{
    CGraph graph;
    int nId = 0;
    for (const testsupport::SFeatureName& c : testsupport::FeatureNames())
        graph.AddSeries((std::string(c.szStored) + "\n12.5 km").c_str(), 0xFF, ++nId);
    platform::CRecordingContext ctx({1000, 600});
    graph.Draw(&ctx, {0, 0, 1000, 600});
    std::vector<std::string> astrLegend;
    // Keeps each legend entry from its opening quote on, dropping the command and its box fields.
    for (const std::string& str : ctx.Log())
        if (str.rfind("ShowTextInBox ", 0) == 0)
            astrLegend.push_back(str.substr(str.find('"')));
    std::vector<std::string> astrExpected;
    for (const testsupport::SFeatureName& c : testsupport::FeatureNames())
        astrExpected.push_back("\"" + platform::UnicodeToUtf8(c.str) + "\n12.5 km\"");
    EXPECT_EQ(astrLegend, astrExpected);
}

// Locate against a brute-force nearest segment over random series.
TEST(Graph, LocateFindsTheNearestLineWithin15Pixels)
{
    // A fixed seed keeps the random series and queries the same on every run.
    std::mt19937 random(49);
    std::uniform_real_distribution<double> unit(0, 1);
    CGraph graph;
    graph.SetXMax(100);
    graph.SetYMax(100);
    for (int s = 0; s < 3; ++s) {
        // Three series of 40 points each, with x every 2.5 from 0 to 97.5 and y random in 0..100;
        // each point is tied to its own world point.
        CSeries* pSeries = graph.AddSeries("s", 0, s + 1);
        for (int i = 0; i < 40; ++i)
            pSeries->Add(new CGraphPoint(i * 2.5, unit(random) * 100, At(i, s)));
    }
    int i = 0;
    CSeries* pFound = nullptr;
    // Locate works through the pixel mapping that Draw sets up, so before any Draw it finds
    // nothing.
    EXPECT_FALSE(graph.Locate({300, 300}, i, pFound)) << "nothing before the first Draw";
    platform::CRecordingContext ctx({600, 400});
    graph.Draw(&ctx, {0, 0, 600, 400});
    int nHits = 0;
    for (int q = 0; q < 2000; ++q) {
        // Queries fall inside a 420 by 300 pixel area measured from the origin.
        const platform::CPoint2D pt{graph.Origin().x + unit(random) * 420, graph.Origin().y + unit(random) * 300};
        double dBest = 1e300;
        for (int s = 0; s < graph.SeriesCount(); ++s) {
            CSeries* pSeries = graph.Series(s);
            for (int k = 1; k < pSeries->Count(); ++k) {
                const platform::CPoint2D a = graph.Map(pSeries->Point(k - 1)->X(), pSeries->Point(k - 1)->Y());
                const platform::CPoint2D b = graph.Map(pSeries->Point(k)->X(), pSeries->Point(k)->Y());
                const double dx = b.x - a.x, dy = b.y - a.y;
                // t places the query's projection along segment a-b, clamped so the nearest point
                // stays on the segment; dBest keeps the smallest squared distance.
                const double t = std::clamp(((pt.x - a.x) * dx + (pt.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                const double ex = a.x + t * dx - pt.x, ey = a.y + t * dy - pt.y;
                dBest = std::min(dBest, ex * ex + ey * ey);
            }
        }
        CWorldPoint wpt;
        const bool bFound = graph.Locate(pt, wpt, pFound);
        // 15 pixels squared is 225; queries between 224 and 226 are skipped so rounding at the
        // boundary cannot flip the outcome.
        if (dBest < 224) {
            ASSERT_TRUE(bFound) << pt.x << "," << pt.y << " best " << dBest;
            int k = 0;
            // DistanceSqrd on the series found gives the same squared distance within 1 and sets k
            // to the point whose world point Locate returned.
            EXPECT_NEAR(graph.DistanceSqrd(pt, pFound, k), dBest, 1.0);
            EXPECT_EQ(wpt.East(), pFound->Point(k)->WorldPoint().East());
            ++nHits;
        } else if (dBest >= 226) {
            EXPECT_FALSE(bFound);
            EXPECT_EQ(pFound, nullptr);
            // A miss leaves both outputs cleared.
            EXPECT_EQ(wpt.East(), 0);
        }
    }
    // More than 100 hits out of 2000 queries show that the near branch really ran.
    EXPECT_GT(nHits, 100);
}

// The axes of the profile window, as its examples give them.
TEST(TrackProfileCharts, AxesOfTheExamples)
{
    COrografOptions options;
    {
        SFeatures features;
        // A 9900 m walk climbing from 12 m to 437 m with no times, which yields only the
        // altitude-distance tab.
        features.Add({At(0, 0, 12), At(9900, 0, 437)});
        std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
        ASSERT_EQ(aCharts.size(), 1u) << "no times: one tab";
        EXPECT_EQ(aCharts[0].strTab, "Altitude-Distance");
        const CGraph& graph = *aCharts[0].pGraph;
        std::vector<std::string> astrX;
        // X labels run every 500 m from 0 to 9500, with none at 9900.
        for (int m = 0; m <= 9500; m += 500)
            astrX.push_back(std::to_string(m) + "m");
        EXPECT_EQ(Labels(graph.XLabels()), astrX);
        EXPECT_EQ(graph.YMin(), 0);
        // 437 m rounds up to a top of 500 with labels every 100; the top itself is not labelled.
        EXPECT_EQ(graph.YMax(), 500);
        EXPECT_EQ(Labels(graph.YLabels()), (std::vector<std::string>{"0m", "100m", "200m", "300m", "400m"}));
        EXPECT_EQ(graph.Title(), "Altitude vs Distance");
        EXPECT_EQ(graph.Series(0)->Count(), 2);

        options.SetAltitudeUnits(eAltitudeFeet);
        aCharts = CreateTrackProfileCharts(&features.collection, &options);
        // 437 m is about 1434 ft, so in feet the top becomes 1500, with labels every 500.
        EXPECT_EQ(aCharts[0].pGraph->YMax(), 1500);
        EXPECT_EQ(Labels(aCharts[0].pGraph->YLabels()), (std::vector<std::string>{"0ft", "500ft", "1000ft"}));
        // Restores metres because the blocks below share these options.
        options.SetAltitudeUnits(eAltitudeMetres);
    }
    {
        SFeatures features;
        // 25 km over 1.5 days, with times, so all five tabs appear.
        features.Add({At(0, 0, 0, kDay), At(25000, 0, 0, kDay + 1.5)});
        const std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
        std::vector<std::string> astrTabs;
        for (const SProfileChart& chart : aCharts)
            astrTabs.push_back(chart.strTab);
        EXPECT_EQ(astrTabs, (std::vector<std::string>{"Altitude-Distance", "Altitude-Time", "Distance-Time",
                                                       "Speed-Time", "Speed-Distance"}));
        EXPECT_EQ(Labels(aCharts[0].pGraph->XLabels()),
                  (std::vector<std::string>{"0km", "5km", "10km", "15km", "20km", "25km"}));
        std::vector<std::string> astrHours;
        for (int h = 0; h <= 36; h += 4)
            astrHours.push_back(std::to_string(h) + ":00hr");
        EXPECT_EQ(Labels(aCharts[1].pGraph->XLabels()), astrHours);
        // 1.5 days is 36 hours, labelled every 4 hours, which is a sixth of a day.
        EXPECT_DOUBLE_EQ(aCharts[1].pGraph->XSpacing(), 1.0 / 6);
        // In the kilometre setting distance-time keeps y in metres, so the top is the full 25000.
        EXPECT_EQ(aCharts[2].pGraph->YMax(), 25000);
    }
    {
        // A bad time stamp: 10 km in a second is held at 1000 km/h.
        SFeatures features;
        features.Add({At(0, 0, 0, kDay), At(10000, 0, 0, kDay + 1.0 / 86400)});
        const std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
        // 10 km in 1/86400 of a day is 36000 km/h; the speed is held at 1000 and the top lands at
        // 1010.
        EXPECT_DOUBLE_EQ(aCharts[3].pGraph->YMax(), 1010);
    }
    {
        // Distance against time in statute miles: whole kilometres converted.
        options.SetDistanceUnits(eDistanceStatuteMiles);
        SFeatures features;
        features.Add({At(0, 0, 0, kDay), At(12300, 0, 0, kDay + 0.2)});
        const std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
        // 12.3 km rounds up to 13 whole kilometres before conversion, giving a top of about 8.08
        // mi, labelled every 2.
        EXPECT_DOUBLE_EQ(aCharts[2].pGraph->YMax(), 13 * 0.6214);
        EXPECT_EQ(Labels(aCharts[2].pGraph->YLabels()), (std::vector<std::string>{"0mi", "2mi", "4mi", "6mi", "8mi"}));
        // Another unit setting leaves the axes without labels.
        options.SetDistanceUnits(static_cast<EDistanceUnits>(7));
        const std::vector<SProfileChart> aOther = CreateTrackProfileCharts(&features.collection, &options);
        EXPECT_EQ(aOther[0].pGraph->XLabels().Count(), 0);
        EXPECT_EQ(aOther[0].pGraph->XSpacing(), 0);
    }
}

// An altitude of 2 000 000 000 m and a time 30 years off make at most 1000
// labels an axis, and the charts still paint.
TEST(TrackProfileCharts, WildDataKeepsLabelsFew)
{
    COrografOptions options;
    options.SetAltitudeUnits(eAltitudeFeet);
    SFeatures features;
    // The second point is 2 000 000 000 m up and the third comes 30 years after the first; the
    // second feature has no points at all.
    features.Add({At(0, 0, 0, kDay), At(100, 0, 2000000000, kDay + 1), At(200, 0, 0, kDay + 30 * 365.25)});
    features.Add({});
    const std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
    ASSERT_EQ(aCharts.size(), 5u);
    for (const SProfileChart& chart : aCharts) {
        SCOPED_TRACE(chart.strTab);
        EXPECT_LE(chart.pGraph->XLabels().Count(), kMaxAxisLabels);
        EXPECT_LE(chart.pGraph->YLabels().Count(), kMaxAxisLabels);
        EXPECT_GT(chart.pGraph->YLabels().Count(), 0);
        EXPECT_EQ(chart.pGraph->SeriesCount(), 1) << "the empty path gets no series";
        platform::CRecordingContext ctx({800, 500});
        chart.pGraph->Draw(&ctx, {0, 0, 800, 500});
        // Painting stays under 10000 log entries, so the wild ranges do not turn into huge numbers
        // of ticks or labels.
        EXPECT_LT(ctx.Log().size(), 10000u);
    }
    // 2 000 000 000 m is about 6 561 679 790 ft; the top label reads 6550000000ft.
    EXPECT_EQ(Labels(aCharts[0].pGraph->YLabels()).back(), "6550000000ft");
}

// Pictures of an altitude-distance and a speed-time chart, metric and in
// feet and statute miles.
TEST(TrackProfileCharts, Pictures)
{
    std::vector<CWorldPoint> apt;
    double dTime = kDay;
    for (int i = 0; i <= 60; ++i) {
        // 61 points 200 m apart going east, with north swinging 1500 m either way and altitude 300
        // m plus or minus 250 m along sines.
        apt.push_back(At(i * 200, static_cast<int>(1500 * std::sin(i / 9.0)), 300 + static_cast<int>(250 * std::sin(i / 7.0)),
                         dTime));
        // A day has 1440 minutes: each step takes 4 minutes for the first 30 points and 2.5
        // minutes after, so the speed changes halfway.
        dTime += (i < 30 ? 4.0 : 2.5) / 1440;
    }
    for (bool bImperial : {false, true}) {
        COrografOptions options;
        if (bImperial) {
            options.SetAltitudeUnits(eAltitudeFeet);
            options.SetDistanceUnits(eDistanceStatuteMiles);
        }
        SFeatures features;
        features.Add(apt, 0x0000C0);
        const std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&features.collection, &options);
        ASSERT_EQ(aCharts.size(), 5u);
        // Tabs 0 and 3 are altitude-distance and speed-time, in the tab order checked above.
        for (int iChart : {0, 3}) {
            QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
            {
                // The context lives in its own scope so that it is done with the image before the
                // image is compared.
                platform::CPainterContext ctx(image);
                aCharts[static_cast<size_t>(iChart)].pGraph->Draw(&ctx, {0, 0, 800, 500});
            }
            const std::string strName = std::string(iChart == 0 ? "altitude-distance" : "speed-time") +
                                        (bImperial ? "-imperial" : "-metric") + ".png";
            // Compared against a stored PNG under the fixtures folder whose name gives the chart
            // and the unit setting.
            testsupport::ExpectLooksLikeGolden(image, std::string(OROGRAF_FIXTURES) + "/dialogs/" + strName);
        }
    }
}

}  // namespace
