#pragma once
// The profile chart engine: a chart (CGraph) holds its axes, tick labels,
// titles and series (CSeries) of points (CGraphPoint) made from track paths;
// it paints itself into a rectangle of a graphics context (y up) and finds
// the track point nearest to a pixel of the last painting.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"
#include "platform/geometry/Rect2D.h"

#include <vector>

class COrografOptions;
class CWorldPath;

namespace platform {
class CGraphicsContext;
}

// The kind of a profile series: what runs along x and y.
enum TPathGraphType {
    pgtAltitudeTime = 0,
    pgtAltitudeDistance = 1,
    pgtSpeedTime = 2,
    pgtSpeedDistance = 3,
    pgtDistanceTime = 4,
};

// The profile units of the options: altitude in metres or feet (metres ×
// 3.281 + 0.5, truncated, in doubles); distance in metres, nautical miles
// (km × 0.5396) or statute miles (km × 0.6214); speed in km/h, knots or mph.
namespace profileunits {
constexpr double kFeetPerMetre = 3.281;
constexpr double kNauticalPerKm = 0.5396;
constexpr double kStatutePerKm = 0.6214;
double Altitude(double p_dMetres, const COrografOptions& p_options);
double Distance(double p_dMetres, const COrografOptions& p_options);
double Speed(double p_dKmh, const COrografOptions& p_options);
}  // namespace profileunits

class CGraphPoint {
public:
    CGraphPoint(double p_dX, double p_dY, const CWorldPoint& p_wpoint) : m_dX(p_dX), m_dY(p_dY), m_wpoint(p_wpoint) {}
    double X() const { return m_dX; }
    double Y() const { return m_dY; }
    const CWorldPoint& WorldPoint() const { return m_wpoint; }

private:
    double m_dX;
    double m_dY;
    CWorldPoint m_wpoint;
};

// A vector of pointers that owns its elements.
template <class T>
class COwningArray : public std::vector<T*> {
public:
    COwningArray() = default;
    COwningArray(const COwningArray&) = delete;
    COwningArray& operator=(const COwningArray&) = delete;
    virtual ~COwningArray() { Clear(); }
    void Add(T* p_p) { this->push_back(p_p); }
    T* GetAt(int p_i) const { return this->at(static_cast<size_t>(p_i)); }
    int GetSize() const { return static_cast<int>(this->size()); }
    void Clear()
    {
        for (T* p : *this)
            delete p;
        this->clear();
    }
};

class CGraphPointArray : public COwningArray<CGraphPoint> {};

class CSeries {
public:
    CSeries(const char* p_szTitle, unsigned p_nColour, int p_nId) : m_strTitle(p_szTitle), m_nColour(p_nColour), m_nId(p_nId) {}

    void SetTitle(const char* p_sz) { m_strTitle = p_sz; }
    const CAsciiString& Title() const { return m_strTitle; }
    // 0xTTBBGGRR, red in the low byte.
    void SetGraphColor(unsigned p_n) { m_nColour = p_n; }
    unsigned GraphColor() const { return m_nColour; }
    // The user feature the series shows.
    void SetId(int p_n) { m_nId = p_n; }
    int Id() const { return m_nId; }
    void SetPathGraphType(TPathGraphType p_e) { m_eType = p_e; }
    TPathGraphType PathGraphType() const { return m_eType; }

    void Add(CGraphPoint* p_pPoint) { m_apoints.Add(p_pPoint); }
    int Count() const { return m_apoints.GetSize(); }
    CGraphPoint* Point(int p_i) const { return m_apoints.GetAt(p_i); }
    void Clear() { m_apoints.Clear(); }

private:
    CAsciiString m_strTitle;
    unsigned m_nColour;
    CGraphPointArray m_apoints;
    int m_nId;
    TPathGraphType m_eType = pgtAltitudeDistance;
};

class CSeriesArray : public COwningArray<CSeries> {};

class CGraph {
public:
    // Squared pixels within which Locate finds a point (15 pixels).
    static constexpr double kLocateDistanceSqrd = 225;

    CGraph();
    virtual ~CGraph() = default;
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    void SetTitle(const char* p_sz) { m_strTitle = p_sz; }
    void SetXTitle(const char* p_sz) { m_strXTitle = p_sz; }
    void SetYTitle(const char* p_sz) { m_strYTitle = p_sz; }
    const CAsciiString& Title() const { return m_strTitle; }
    const CAsciiString& XTitle() const { return m_strXTitle; }
    const CAsciiString& YTitle() const { return m_strYTitle; }
    void SetFontName(const char* p_sz) { m_strFontName = p_sz; }
    void SetTitleFontSize(int p_n) { m_nTitleFontSize = p_n; }
    void SetLabelFontSize(int p_n) { m_nLabelFontSize = p_n; }
    void SetXMin(double p_d) { m_dXMin = p_d; }
    void SetXMax(double p_d) { m_dXMax = p_d; }
    void SetXSpacing(double p_d) { m_dXSpacing = p_d; }
    void SetXMinorMarks(int p_n) { m_nXMinorMarks = p_n; }
    void SetYMin(double p_d) { m_dYMin = p_d; }
    void SetYMax(double p_d) { m_dYMax = p_d; }
    void SetYSpacing(double p_d) { m_dYSpacing = p_d; }
    void SetYMinorMarks(int p_n) { m_nYMinorMarks = p_n; }
    double XMin() const { return m_dXMin; }
    double XMax() const { return m_dXMax; }
    double XSpacing() const { return m_dXSpacing; }
    double YMin() const { return m_dYMin; }
    double YMax() const { return m_dYMax; }
    double YSpacing() const { return m_dYSpacing; }
    void AddXLabel(const char* p_sz) { m_astrXLabels.AddString(p_sz); }
    void AddYLabel(const char* p_sz) { m_astrYLabels.AddString(p_sz); }
    const CAsciiStringVector& XLabels() const { return m_astrXLabels; }
    const CAsciiStringVector& YLabels() const { return m_astrYLabels; }

    // A new series owned by the chart; an empty axis range first becomes 1 wide.
    CSeries* AddSeries(const char* p_szTitle, unsigned p_nColour, int p_nId);
    int SeriesCount() const { return m_aseries.GetSize(); }
    CSeries* Series(int p_i) const { return m_aseries.GetAt(p_i); }
    // Appends the points of the path as the kind gives them, in the
    // options' units, and records the kind in the series.
    void AddToGraph(CWorldPath* p_pPath, CSeries* p_pSeries, TPathGraphType p_eType, COrografOptions* p_pOptions);
    // The first series of the feature, or null.
    CSeries* SeriesById(int p_nId) const;

    void Draw(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect);
    // The series point nearest to the position (view pixels, y up) within 15
    // pixels, as of the last Draw; nothing before the first Draw.
    bool Locate(platform::CPoint2D p_pt, CWorldPoint& p_wpoint, CSeries*& p_pSeries);
    bool Locate(platform::CPoint2D p_pt, int& p_i, CSeries*& p_pSeries);
    // Squared pixels from the position to the series' polyline, with the
    // index of the point that found it.
    double DistanceSqrd(platform::CPoint2D p_pt, CSeries* p_pSeries, int& p_i);

    // The width of a text in the context's current font.
    double TextWidth(platform::CGraphicsContext* p_pContext, const char* p_sz);
    // The widest y label in the label font.
    double MaxYAxisLabelLen(platform::CGraphicsContext* p_pContext);

    // Of the last Draw.
    platform::CRect2D ChartRect() const { return m_rectChart; }
    platform::CPoint2D Origin() const { return m_ptOrigin; }
    // Where a data point lies on the last Draw's plot.
    platform::CPoint2D Map(double p_dX, double p_dY) const;

private:
    void DrawAxes(platform::CGraphicsContext* p_pContext, double& p_dLeftmostLabel);
    void DrawSeries(platform::CGraphicsContext* p_pContext, CSeries* p_pSeries, platform::CPoint2D& p_ptPen,
                    double p_dLegendWidth);
    void DrawTitles(platform::CGraphicsContext* p_pContext, double p_dLeftmostLabel);

    CAsciiString m_strTitle;
    CAsciiString m_strXTitle;
    CAsciiString m_strYTitle;
    CAsciiStringVector m_astrXLabels;
    CAsciiStringVector m_astrYLabels;
    int m_nXMinorMarks = 0;
    int m_nYMinorMarks = 0;
    double m_dXMin = 0;
    double m_dXMax = 1;
    // 0 until set: an axis without a spacing draws no ticks.
    double m_dXSpacing = 0;
    double m_dYMin = 0;
    double m_dYMax = 1;
    double m_dYSpacing = 0;
    int m_nTitleFontSize = 30;
    int m_nLabelFontSize = 20;
    CAsciiString m_strFontName;
    CSeriesArray m_aseries;
    platform::CRect2D m_rectChart;
    platform::CPoint2D m_ptOrigin;
    double m_dPlotWidth = 0;
    double m_dPlotHeight = 0;
    bool m_bDrawn = false;
};
