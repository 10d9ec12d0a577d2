#pragma once
// The charts of the track profile window: their axes from the bounds of all
// the features handed over, in the options' units, and one series per
// qualifying feature, each chart with the label of its tab, in tab order.

#include "dialogs/Graph.h"

#include <memory>
#include <string>
#include <vector>

class CDatabaseObjectCollection;
class COrografOptions;

struct SProfileChart {
    std::string strTab;
    std::unique_ptr<CGraph> pGraph;
};

// An axis over [p_dMin, p_dMax) labelled every p_dSpacing, at most this
// many labels: a wider range (a bad altitude or time) widens the spacing
// tenfold until it fits.
constexpr int kMaxAxisLabels = 1000;

// The longest projected length (metres) and elapsed time (days) of the
// features, as the axes of distance and time take them.
double LongestLength(CDatabaseObjectCollection* p_pFeatures);
double LongestTime(CDatabaseObjectCollection* p_pFeatures);

// A chart with the fixed fonts and its x axis over distance L (metres) or
// elapsed time T (days).
std::unique_ptr<CGraph> CreateDistanceGraph(double p_dLongest, const COrografOptions& p_options);
std::unique_ptr<CGraph> CreateTimeGraph(double p_dLongest);

// Every chart of the features, in tab order ("Altitude-Distance",
// "Altitude-Time", "Distance-Time", "Speed-Time", "Speed-Distance"); the
// time charts only when a feature's path runs in one time direction.
std::vector<SProfileChart> CreateTrackProfileCharts(CDatabaseObjectCollection* p_pFeatures,
                                                    COrografOptions* p_pOptions);
