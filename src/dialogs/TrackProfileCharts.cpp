/*
 * Builds the charts of the track profile window from a collection of user features.
 * CreateTrackProfileCharts first takes bounds over every feature (longest length, altitude and
 * speed range, longest time), so that all charts share one scale. It then makes each chart: the x
 * axis comes from CreateDistanceGraph or CreateTimeGraph, the y axis from one of the Set…Axis
 * helpers, and each feature adds one series. The labels of every axis pass through AddAxisLabels,
 * which caps their count at kMaxAxisLabels. The charts come back in tab order, each graph owned by
 * its entry.
 */
#include "dialogs/TrackProfileCharts.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "platform/system/NumberText.h"

#include <cmath>
#include <functional>

namespace {

constexpr int kLabelFontSize = 10;
constexpr int kTitleFontSize = 14;
constexpr const char* kFontName = "Tahoma";
// Speeds above this (km/h) come from bad time stamps.
constexpr double kMaxSpeed = 1000;
// Metres of the rows of the distance tables.
constexpr double kShortTrack = 10000;
constexpr double kMediumTrack = 20000;

// A whole number as "%d" writes it; beyond the int range still exact.
std::string Whole(double p_d)
{
    // Truncation goes toward zero: 3.7 gives "3" and -2.5 gives "-2". A value past the int range
    // is written by "%.0f" from the already truncated value.
    const double d = std::trunc(p_d);
    if (d >= -2147483648.0 && d <= 2147483647.0)
        return platform::FormatNumber("%d", static_cast<int>(d));
    return platform::FormatNumber("%.0f", d);
}

// Labels at p_dFrom, p_dFrom + spacing … while below p_dMax, each the text
// of its value; the spacing widens tenfold while that would make more than
// kMaxAxisLabels. Answers how many times wider the spacing became (0: no
// labels, the range or spacing being unusable).
double AddAxisLabels(double p_dFrom, double p_dMax, double p_dSpacing,
                     const std::function<void(const std::string&)>& p_add,
                     const std::function<std::string(double)>& p_text)
{
    // A spacing that is zero, negative or NaN, or an end that is infinite or NaN, makes no labels
    // and answers 0.
    if (!(p_dSpacing > 0) || !std::isfinite(p_dFrom) || !std::isfinite(p_dMax))
        return 0;
    double dWiden = 1;
    // Example: 0 to 50000 at spacing 10 would be 5000 labels, over the cap. The spacing widens to
    // 100, giving 500 labels, and 10 is answered.
    while ((p_dMax - p_dFrom) / (p_dSpacing * dWiden) > kMaxAxisLabels)
        dWiden *= 10;
    const double dStep = p_dSpacing * dWiden;
    // The end is exclusive, so no label is made at p_dMax itself. An empty or reversed range makes
    // no labels and answers 1.
    for (int k = 0; p_dFrom + k * dStep < p_dMax; ++k)
        p_add(p_text(p_dFrom + k * dStep));
    return dWiden;
}

void AddXLabels(CGraph& p_graph, double p_dFrom, double p_dMax, double p_dSpacing,
                const std::function<std::string(double)>& p_text, double p_dGraphSpacing)
{
    const double dWiden = AddAxisLabels(
        p_dFrom, p_dMax, p_dSpacing, [&p_graph](const std::string& p_str) { p_graph.AddXLabel(p_str.c_str()); },
        p_text);
    // The graph spacing widens by the same factor as the labels, so marks and labels stay in step.
    // It may be in another unit than the labels: the time axis labels hours but is spaced in days.
    p_graph.SetXSpacing(p_dGraphSpacing * dWiden);
}

void AddYLabels(CGraph& p_graph, double p_dFrom, double p_dSpacing, const char* p_szUnit)
{
    // Labels run up to the YMax already set on the graph, so YMax must be set before this call.
    const double dWiden = AddAxisLabels(
        p_dFrom, p_graph.YMax(), p_dSpacing,
        [&p_graph](const std::string& p_str) { p_graph.AddYLabel(p_str.c_str()); },
        [p_szUnit](double p_d) { return Whole(p_d) + p_szUnit; });
    p_graph.SetYSpacing(p_dSpacing * dWiden);
}

CUserFeature* FeatureAt(CDatabaseObjectCollection* p_pFeatures, int p_i)
{
    return dynamic_cast<CUserFeature*>(p_pFeatures->Item(p_i));
}

struct SBounds {
    double dAltitudeLow = 999999999;
    double dAltitudeHigh = 0;
    double dSpeedLow = 9999999.0;
    double dSpeedHigh = 0.0;
    double dLength = 0;
};

SBounds BoundsOf(CDatabaseObjectCollection* p_pFeatures)
{
    SBounds bounds;
    // The same low and high are handed to each path's GetAltitudeBounds, starting from 999999999
    // and 0. With no features, those starting values become the altitude bounds.
    int nLow = 999999999, nHigh = 0;
    for (int i = 0; p_pFeatures && i < p_pFeatures->Count(); ++i) {
        CUserFeature* pFeature = FeatureAt(p_pFeatures, i);
        if (!pFeature)
            continue;
        const CWorldPath* pPath = pFeature->Path();
        pPath->GetAltitudeBounds(nLow, nHigh);
        // Speed bounds come only from paths in time sequence. Without any, the low stays 9999999
        // and the high 0.
        if (pPath->TimeSequenced())
            pPath->GetHorzSpeedBounds(bounds.dSpeedLow, bounds.dSpeedHigh);
        // The length is that of the longest single path, not a sum.
        bounds.dLength = std::max(bounds.dLength, pPath->ProjectedLength());
    }
    bounds.dAltitudeLow = nLow;
    bounds.dAltitudeHigh = nHigh;
    // The cap keeps speeds from bad time stamps off the axis range.
    bounds.dSpeedHigh = std::min(bounds.dSpeedHigh, kMaxSpeed);
    return bounds;
}

const char* SpeedUnit(const COrografOptions& p_options)
{
    switch (p_options.DistanceUnits()) {
    case eDistanceNauticalMiles:
        return "knt";
    case eDistanceStatuteMiles:
        return "mph";
    default:
        return "km/h";
    }
}

void SetAltitudeAxis(CGraph& p_graph, const SBounds& p_bounds, const COrografOptions& p_options)
{
    const bool bFeet = p_options.AltitudeUnits() == eAltitudeFeet;
    // Example in metres: a range of 456 to 1234 gives YMin 400 and YMax 1300 (trunc(12.34) + 1
    // steps), labelled 400m, 500m … 1200m.
    const double dStep = bFeet ? 500 : 100;
    const double dLow = profileunits::Altitude(p_bounds.dAltitudeLow, p_options);
    const double dHigh = profileunits::Altitude(p_bounds.dAltitudeHigh, p_options);
    p_graph.SetYMax(dStep * (std::trunc(dHigh / dStep) + 1));
    p_graph.SetYMin(dStep * std::trunc(dLow / dStep));
    p_graph.SetYMinorMarks(4);
    AddYLabels(p_graph, p_graph.YMin(), dStep, bFeet ? "ft" : "m");
}

void SetSpeedAxis(CGraph& p_graph, const SBounds& p_bounds, const COrografOptions& p_options)
{
    // The case is chosen on the unconverted high speed, and only then are both ends scaled by f,
    // the speed 1 in the options' units. Example: S of 30 gives 1 of headroom, a label every 5 and
    // 4 minor marks.
    const double S = p_bounds.dSpeedHigh;
    const double f = profileunits::Speed(1, p_options);
    double dAdd = 10, dSpacing = 10;
    int nMinor = 1;
    if (S < 20) {
        dAdd = 0.2;
        dSpacing = 1;
        nMinor = 4;
    } else if (S < 50) {
        dAdd = 1;
        dSpacing = 5;
        nMinor = 4;
    }
    p_graph.SetYMax(f * S + dAdd);
    p_graph.SetYMin(std::floor(f * p_bounds.dSpeedLow));
    p_graph.SetYMinorMarks(nMinor);
    AddYLabels(p_graph, std::trunc(p_graph.YMin()), dSpacing, SpeedUnit(p_options));
}

void SetDistanceAxis(CGraph& p_graph, double L, const COrografOptions& p_options)
{
    // Example: L of 12345 m is row 1. In kilometres YMax becomes 13000, and labels run 0m, 1000m …
    // 12000m.
    const int nRow = L < kShortTrack ? 0 : (L < kMediumTrack ? 1 : 2);
    p_graph.SetYMin(0);
    switch (p_options.DistanceUnits()) {
    case eDistanceKilometres:
        p_graph.SetYMax(std::ceil(L / 1000) * 1000);
        p_graph.SetYMinorMarks(4);
        AddYLabels(p_graph, 0, nRow == 0 ? 500 : (nRow == 1 ? 1000 : 5000), "m");
        break;
    case eDistanceNauticalMiles:
    case eDistanceStatuteMiles: {
        const bool bNautical = p_options.DistanceUnits() == eDistanceNauticalMiles;
        // Nautical miles are rounded up after conversion. Statute miles round the kilometres up
        // first and convert afterwards.
        p_graph.SetYMax(bNautical ? std::ceil(L / 1000 * profileunits::kNauticalPerKm)
                                  : std::ceil(L / 1000) * profileunits::kStatutePerKm);
        p_graph.SetYMinorMarks(nRow == 2 ? 4 : 9);
        AddYLabels(p_graph, 0, nRow == 0 ? 1 : (nRow == 1 ? 2 : 5), bNautical ? "nm" : "mi");
        break;
    }
    default:
        // Another unit setting: no spacing, no labels.
        p_graph.SetYMax(std::ceil(L / 1000) * 1000);
        break;
    }
}

std::unique_ptr<CGraph> NewGraph()
{
    auto pGraph = std::make_unique<CGraph>();
    pGraph->SetLabelFontSize(kLabelFontSize);
    pGraph->SetTitleFontSize(kTitleFontSize);
    pGraph->SetFontName(kFontName);
    // Every chart's x axis starts at zero.
    pGraph->SetXMin(0);
    return pGraph;
}

}  // namespace

double LongestLength(CDatabaseObjectCollection* p_pFeatures)
{
    // With a null or empty collection this is 0.
    return BoundsOf(p_pFeatures).dLength;
}

double LongestTime(CDatabaseObjectCollection* p_pFeatures)
{
    // Starts at 0, so a null or empty collection gives 0.
    double dLongest = 0;
    for (int i = 0; p_pFeatures && i < p_pFeatures->Count(); ++i)
        if (CUserFeature* pFeature = FeatureAt(p_pFeatures, i))
            dLongest = std::max(dLongest, pFeature->Path()->Time());
    return dLongest;
}

std::unique_ptr<CGraph> CreateDistanceGraph(double L, const COrografOptions& p_options)
{
    std::unique_ptr<CGraph> pGraph = NewGraph();
    CGraph& graph = *pGraph;
    graph.SetXMinorMarks(4);
    graph.SetXTitle("Distance from start");
    // Uses the same rows as the distance y axis. Example: L of 25000 m is row 2, so XMax is 30000
    // and labels run 0km, 5km … 25km, one every 5000 m.
    const int nRow = L < kShortTrack ? 0 : (L < kMediumTrack ? 1 : 2);
    switch (p_options.DistanceUnits()) {
    case eDistanceKilometres: {
        static const double s_adAdd[] = {100, 200, 5000};
        static const double s_adSpacing[] = {500, 1000, 5000};
        graph.SetXMax(L + s_adAdd[nRow]);
        auto text = [nRow](double p_d) { return nRow == 2 ? Whole(p_d / 1000) + "km" : Whole(p_d) + "m"; };
        AddXLabels(graph, 0, graph.XMax(), s_adSpacing[nRow], text, s_adSpacing[nRow]);
        break;
    }
    case eDistanceNauticalMiles:
    case eDistanceStatuteMiles: {
        const bool bNautical = p_options.DistanceUnits() == eDistanceNauticalMiles;
        // XMax is in miles here: the converted length plus one mile of headroom.
        graph.SetXMax(L / 1000 * (bNautical ? profileunits::kNauticalPerKm : profileunits::kStatutePerKm) + 1);
        const double dSpacing = nRow == 2 ? 5 : 1;
        const char* szUnit = bNautical ? "nm" : "mi";
        AddXLabels(graph, 0, graph.XMax(), dSpacing, [szUnit](double p_d) { return Whole(p_d) + szUnit; },
                   dSpacing);
        break;
    }
    default:
        // Another unit setting: no spacing, no labels.
        graph.SetXMax(L + 100);
        break;
    }
    return pGraph;
}

std::unique_ptr<CGraph> CreateTimeGraph(double T)
{
    std::unique_ptr<CGraph> pGraph = NewGraph();
    CGraph& graph = *pGraph;
    graph.SetXMinorMarks(3);
    graph.SetXTitle("Time elapsed since start");
    // Example: T of 0.5 day is short, so it is padded by 1/96 day to about 0.5104 days. The labels
    // then cover 12.25 hours as 0:00hr … 12:00hr, spaced 1/24 day on the graph.
    const bool bShort = T < 1;
    graph.SetXMax(T + (bShort ? 1.0 / 96 : 1.0 / 24));
    // Labels counted in hours: every hour, or every four.
    const double dHours = bShort ? 1 : 4;
    AddXLabels(graph, 0, graph.XMax() * 24, dHours, [](double p_d) { return Whole(p_d) + ":00hr"; },
               dHours / 24);
    return pGraph;
}

std::vector<SProfileChart> CreateTrackProfileCharts(CDatabaseObjectCollection* p_pFeatures,
                                                    COrografOptions* p_pOptions)
{
    COrografOptions defaults;
    // Without options, a local default set serves the whole build.
    COrografOptions* pOptions = p_pOptions ? p_pOptions : &defaults;
    const COrografOptions& options = *pOptions;
    // Bounds and time are taken over all features before any chart is made, so every chart shares
    // one scale.
    const SBounds bounds = BoundsOf(p_pFeatures);
    const double dTime = LongestTime(p_pFeatures);

    struct SChart {
        const char* szTab;
        const char* szYTitle;
        const char* szTitle;
        TPathGraphType eType;
        bool bTime;
        std::unique_ptr<CGraph> pGraph;
    };
    // In the order the charts are made; the tabs follow another order.
    SChart aCharts[] = {
        {"Altitude-Distance", "Altitude", "Altitude vs Distance", pgtAltitudeDistance, false, nullptr},
        {"Speed-Distance", "Horizontal speed", "Horizontal speed vs Distance", pgtSpeedDistance, false, nullptr},
        {"Altitude-Time", "Altitude", "Altitude vs Time", pgtAltitudeTime, true, nullptr},
        {"Distance-Time", "Distance", "Distance vs Time", pgtDistanceTime, true, nullptr},
        {"Speed-Time", "Horizontal speed", "Horizontal speed vs Time", pgtSpeedTime, true, nullptr},
    };
    auto make = [&](SChart& p_chart) {
        // Time charts take their x axis from the longest time and the others from the longest
        // length. The y axis follows the type, and any type other than an altitude or
        // distance-time chart is treated as speed.
        p_chart.pGraph = p_chart.bTime ? CreateTimeGraph(dTime) : CreateDistanceGraph(bounds.dLength, options);
        CGraph& graph = *p_chart.pGraph;
        graph.SetYTitle(p_chart.szYTitle);
        graph.SetTitle(p_chart.szTitle);
        if (p_chart.eType == pgtAltitudeDistance || p_chart.eType == pgtAltitudeTime)
            SetAltitudeAxis(graph, bounds, options);
        else if (p_chart.eType == pgtDistanceTime)
            SetDistanceAxis(graph, bounds.dLength, options);
        else
            SetSpeedAxis(graph, bounds, options);
    };
    // The altitude-distance chart is made up front, so it exists even when no feature is plotted.
    // The others are made only when a timed feature first needs them.
    make(aCharts[0]);

    for (int i = 0; p_pFeatures && i < p_pFeatures->Count(); ++i) {
        CUserFeature* pFeature = FeatureAt(p_pFeatures, i);
        // An empty path has nothing to plot nor a first point to name it at.
        if (!pFeature || pFeature->Path()->Count() == 0)
            continue;
        CWorldPath* pPath = pFeature->Path();
        const bool bTimed = pPath->TimeSequenced();
        CWorldPath sorted;
        // A timed path is copied and sorted by time, and the copy feeds the time and speed charts.
        // Altitude-distance keeps the stored order. An untimed path qualifies only for
        // altitude-distance, so its empty sorted path is never plotted.
        if (bTimed) {
            sorted = *pPath;
            sorted.SortAscendingTime();
        }
        for (SChart& chart : aCharts) {
            const bool bQualifies = chart.eType == pgtAltitudeDistance || bTimed;
            if (!bQualifies)
                continue;
            if (!chart.pGraph)
                make(chart);
            CWorldPath* pSeriesPath = chart.eType == pgtAltitudeDistance ? pPath : &sorted;
            // The series is named at the first point of the path it plots, and a missing title
            // gives an empty name.
            std::unique_ptr<CAsciiString> pTitle(
                pFeature->GraphTitle(pSeriesPath->First().ProjectedPoint(), pOptions));
            CSeries* pSeries = chart.pGraph->AddSeries(pTitle ? static_cast<const char*>(*pTitle) : "",
                                                       pFeature->TrackColor(), static_cast<int>(pFeature->Id()));
            chart.pGraph->AddToGraph(pSeriesPath, pSeries, chart.eType, pOptions);
        }
    }

    std::vector<SProfileChart> aTabs;
    // Tab order: Altitude-Distance, Altitude-Time, Distance-Time, Speed-Time, Speed-Distance.
    // Charts never made are left out, and each graph moves into its tab entry.
    for (int iChart : {0, 2, 3, 4, 1})
        if (aCharts[iChart].pGraph)
            aTabs.push_back({aCharts[iChart].szTab, std::move(aCharts[iChart].pGraph)});
    return aTabs;
}
