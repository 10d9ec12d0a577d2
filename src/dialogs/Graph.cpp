/*
 * Builds line charts of a path's altitude, speed or distance against time or distance, draws them
 * with axes, a legend and titles, and finds the plotted point nearest a click. AddToGraph fills a
 * series with points converted into the options' units through profileunits. Draw gives four
 * fifths of the rectangle to the chart and the rest to the legend, fixes the origin and the plot
 * size, and then draws the axes, each series with its legend entry, and the titles in that order.
 * Map turns data values into drawing coordinates using the ranges and the layout stored by the
 * last Draw, so Locate finds nothing before a Draw.
 */
#include "dialogs/Graph.h"

#include "features/FeatureVocabulary.h"
#include "foundation/DrawingUtilities.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle of the y title.
constexpr double kQuarterTurn = 1.5707963268;
// The chart's texts are the program's own and the features' names and
// statistics: UTF-8.
constexpr platform::ETextEncoding kChartText = platform::ETextEncoding::kUtf8;
// The answer of DistanceSqrd for a series without points.
constexpr double kNoDistance = 9999999;

// These three kinds plot against the time elapsed since the first timed point; all other kinds
// plot against distance along the path.
bool IsTimeKind(TPathGraphType p_e)
{
    return p_e == pgtAltitudeTime || p_e == pgtSpeedTime || p_e == pgtDistanceTime;
}

// The ticks an axis draws: none without a spacing, never more than the axis
// has pixels (a range far beyond its spacing would make millions).
int TickCount(double p_dRange, double p_dSpacing, int p_nMinor, double p_dPixels)
{
    // A spacing or range that is not positive, including NaN, or a spacing so small that the ratio
    // is infinite, gives no ticks.
    if (!(p_dSpacing > 0) || !(p_dRange > 0) || !std::isfinite(p_dRange / p_dSpacing))
        return 0;
    // Counts major and minor ticks from the origin: a range of 100 with spacing 20 and one minor
    // mark gives floor(100 * 2 / 20) + 1 = 11.
    const double dCount = std::floor(p_dRange * (p_nMinor + 1) / p_dSpacing) + 1;
    // The cap is the axis length in whole units, and never less than one tick.
    return static_cast<int>(std::min(dCount, std::max(1.0, std::floor(p_dPixels))));
}

double SquaredLength(double p_dX, double p_dY)
{
    return p_dX * p_dX + p_dY * p_dY;
}

}  // namespace

namespace profileunits {

double Altitude(double p_dMetres, const COrografOptions& p_options)
{
    // In feet, the altitude is rounded to a whole number by adding 0.5 and truncating.
    if (p_options.AltitudeUnits() == eAltitudeFeet)
        return std::trunc(p_dMetres * kFeetPerMetre + 0.5);
    return p_dMetres;
}

double Distance(double p_dMetres, const COrografOptions& p_options)
{
    switch (p_options.DistanceUnits()) {
    case eDistanceNauticalMiles:
        // Metres are first turned into kilometres, then into miles.
        return p_dMetres / 1000 * kNauticalPerKm;
    case eDistanceStatuteMiles:
        return p_dMetres / 1000 * kStatutePerKm;
    default:
        // Any other unit setting leaves the value in metres.
        return p_dMetres;
    }
}

// The input is km/h; it keeps those units unless a mile unit is chosen.
double Speed(double p_dKmh, const COrografOptions& p_options)
{
    switch (p_options.DistanceUnits()) {
    case eDistanceNauticalMiles:
        return p_dKmh * kNauticalPerKm;
    case eDistanceStatuteMiles:
        return p_dKmh * kStatutePerKm;
    default:
        return p_dKmh;
    }
}

}  // namespace profileunits

CGraph::CGraph() = default;

CSeries* CGraph::AddSeries(const char* p_szTitle, unsigned p_nColour, int p_nId)
{
    // A flat range is widened by one unit, so that Map and the tick steps never divide by a zero
    // span.
    if (m_dYMax == m_dYMin)
        m_dYMax = m_dYMin + 1;
    if (m_dXMax == m_dXMin)
        m_dXMax = m_dXMin + 1;
    // A null title becomes an empty string.
    auto* pSeries = new CSeries(p_szTitle ? p_szTitle : "", p_nColour, p_nId);
    m_aseries.Add(pSeries);
    return pSeries;
}

CSeries* CGraph::SeriesById(int p_nId) const
{
    // Returns the first series with that id.
    for (CSeries* p : m_aseries)
        if (p->Id() == p_nId)
            return p;
    return nullptr;
}

void CGraph::AddToGraph(CWorldPath* p_pPath, CSeries* p_pSeries, TPathGraphType p_eType, COrografOptions* p_pOptions)
{
    if (!p_pSeries)
        return;
    p_pSeries->SetPathGraphType(p_eType);
    const COrografOptions defaults;
    const COrografOptions& options = p_pOptions ? *p_pOptions : defaults;
    // A series of a feature without a colour of its own is drawn in the
    // options' track colour.
    if (p_pSeries->GraphColor() == kColorNotSet)
        p_pSeries->SetGraphColor(options.TrackColor());
    if (!p_pPath || p_pPath->Count() == 0)
        return;
    const int n = p_pPath->Count();
    const bool bTime = IsTimeKind(p_eType);
    // Time runs from the first point that has one.
    double dT0 = 0;
    if (bTime) {
        int i = 0;
        while (i < n && !p_pPath->Item(static_cast<unsigned long>(i)).HasTime())
            ++i;
        // A time chart of a path with no timed points stays empty.
        if (i == n)
            return;
        // With points A (no time), B (time 100) and C (time 160), dT0 is 100, B plots at x 0 and C
        // at x 60.
        dT0 = p_pPath->Item(static_cast<unsigned long>(i)).Time();
    }
    std::vector<double> adSpeed;
    if (p_eType == pgtSpeedTime || p_eType == pgtSpeedDistance)
        adSpeed = p_pPath->AverageSpeeds();
    double dMetres = 0;
    for (int i = 0; i < n; ++i) {
        const CWorldPoint& pt = p_pPath->Item(static_cast<unsigned long>(i));
        if (i > 0)
            dMetres += p_pPath->Item(static_cast<unsigned long>(i - 1)).ProjectedDistance(pt);
        if (bTime && !pt.HasTime())
            continue;
        const double dDistance = profileunits::Distance(dMetres, options);
        const double dX = bTime ? pt.Time() - dT0 : dDistance;
        double dY = 0;
        switch (p_eType) {
        case pgtAltitudeTime:
        case pgtAltitudeDistance:
            dY = profileunits::Altitude(pt.Altitude(), options);
            break;
        case pgtSpeedTime:
        case pgtSpeedDistance:
            dY = profileunits::Speed(adSpeed[static_cast<size_t>(i)], options);
            break;
        case pgtDistanceTime:
            dY = dDistance;
            break;
        }
        // Each plotted point keeps its world point, so that Locate can hand it back.
        p_pSeries->Add(new CGraphPoint(dX, dY, pt));
    }
}

platform::CPoint2D CGraph::Map(double p_dX, double p_dY) const
{
    // With x from 0 to 100, a plot width of 400 and the origin at x 50, x = 25 maps to 50 + 0.25 *
    // 400 = 150.
    return {m_ptOrigin.x + (p_dX - m_dXMin) / (m_dXMax - m_dXMin) * m_dPlotWidth,
            m_ptOrigin.y + (p_dY - m_dYMin) / (m_dYMax - m_dYMin) * m_dPlotHeight};
}

double CGraph::TextWidth(platform::CGraphicsContext* p_pContext, const char* p_sz)
{
    if (!p_pContext || !p_sz)
        return 0;
    // The width is measured in the context's current font, so callers select the font before
    // measuring.
    return p_pContext->TextMeasurer().Advance(p_pContext->State().font, platform::DecodeText(p_sz, kChartText));
}

double CGraph::MaxYAxisLabelLen(platform::CGraphicsContext* p_pContext)
{
    if (!p_pContext)
        return 0;
    // The label font is selected so that the widths match the size the labels are drawn at.
    p_pContext->SelectFont(static_cast<const char*>(m_strFontName), m_nLabelFontSize);
    double dWidest = 0;
    for (int i = 0; i < m_astrYLabels.Count(); ++i)
        dWidest = std::max(dWidest, TextWidth(p_pContext, m_astrYLabels.GetAtConst(i)));
    return dWidest;
}

void CGraph::Draw(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect)
{
    if (!p_pContext)
        return;
    platform::CGraphicsContext& ctx = *p_pContext;
    const double dTitle = m_nTitleFontSize, dLabel = m_nLabelFontSize;
    ctx.SetFillColor({1, 1, 1, 1});
    ctx.FillRect(p_rect);
    m_rectChart = platform::CRect2D(p_rect.MinX(), p_rect.MinY(), p_rect.Width() * 4 / 5, p_rect.Height());
    const double dLegendLeft = m_rectChart.MaxX();
    const double dLegendWidth = p_rect.Width() - m_rectChart.Width();
    // The legend pen starts one title height below the top and moves down with each series.
    platform::CPoint2D ptPen{dLegendLeft + dLabel / 1.2, p_rect.MaxY() - dTitle};

    // The origin leaves room on the left for the y title, the widest y label and a gap, and room
    // below for the x labels and x title.
    m_ptOrigin = {m_rectChart.MinX() + 2 * dTitle + MaxYAxisLabelLen(&ctx) + dLabel,
                  m_rectChart.MinY() + 2 * dTitle + 2 * dLabel};
    // The plot size is cut to whole units.
    m_dPlotWidth = std::trunc(m_rectChart.MaxX() - m_ptOrigin.x);
    m_dPlotHeight = std::trunc(m_rectChart.MaxY() - m_ptOrigin.y);
    // Locate relies on this flag, because Map needs the origin and the plot size set here.
    m_bDrawn = true;

    ctx.SetStrokeColor({0, 0, 0, 1});
    ctx.SetFillColor({0, 0, 0, 1});
    ctx.SetLineWidth(1);
    ctx.SetTextMatrix(platform::CAffineTransform::Identity());
    ctx.SelectFont(static_cast<const char*>(m_strFontName), dLabel);
    ctx.BeginPath();
    ctx.MoveToPoint(dLegendLeft, p_rect.MinY());
    ctx.AddLineToPoint(dLegendLeft, p_rect.MaxY());
    ctx.StrokePath();

    // DrawAxes lowers this to the left edge of the leftmost y label, and DrawTitles sets the
    // rotated y title just left of it.
    double dLeftmostLabel = m_ptOrigin.x;
    DrawAxes(&ctx, dLeftmostLabel);
    for (CSeries* pSeries : m_aseries)
        DrawSeries(&ctx, pSeries, ptPen, dLegendWidth);
    DrawTitles(&ctx, dLeftmostLabel);
}

void CGraph::DrawAxes(platform::CGraphicsContext* p_pContext, double& p_dLeftmostLabel)
{
    platform::CGraphicsContext& ctx = *p_pContext;
    // Integer halving: a label size of 11 gives major ticks of 10 and minor ticks of 5.
    const int nHalf = m_nLabelFontSize / 2;
    const double dMajor = 2 * nHalf, dMinor = nHalf;
    const double dLabel = m_nLabelFontSize;

    // X ticks downwards from the axis, then the axis, then the labels.
    const int nXEvery = m_nXMinorMarks + 1;
    // The distance between neighbouring ticks: the spacing's share of the plot, divided into major
    // and minor steps.
    const double dXStep = m_dPlotWidth * m_dXSpacing / (m_dXMax - m_dXMin) / nXEvery;
    const int nXTicks = TickCount(m_dXMax - m_dXMin, m_dXSpacing, m_nXMinorMarks, m_dPlotWidth);
    ctx.BeginPath();
    for (int i = 0; i < nXTicks; ++i) {
        const double x = m_ptOrigin.x + i * dXStep;
        ctx.MoveToPoint(x, m_ptOrigin.y);
        // Every nXEvery-th tick, starting at the origin, is a major one.
        ctx.AddLineToPoint(x, m_ptOrigin.y - (i % nXEvery == 0 ? dMajor : dMinor));
    }
    ctx.MoveToPoint(m_ptOrigin.x, m_ptOrigin.y);
    ctx.AddLineToPoint(m_ptOrigin.x + m_dPlotWidth, m_ptOrigin.y);
    ctx.StrokePath();
    // One label per major tick, stopping at whichever of labels or ticks runs out first.
    for (int k = 0; k < m_astrXLabels.Count() && k * nXEvery < nXTicks; ++k) {
        const char* sz = m_astrXLabels.GetAtConst(k);
        // Each x label is centred under its major tick.
        const double x = m_ptOrigin.x + k * nXEvery * dXStep - TextWidth(&ctx, sz) / 2;
        ctx.ShowTextAtPoint(x, m_ptOrigin.y - (dLabel + dMajor), sz, kChartText);
    }

    // Y ticks leftwards from the axis, then the axis, then the labels.
    const int nYEvery = m_nYMinorMarks + 1;
    const double dYStep = m_dPlotHeight * m_dYSpacing / (m_dYMax - m_dYMin) / nYEvery;
    const int nYTicks = TickCount(m_dYMax - m_dYMin, m_dYSpacing, m_nYMinorMarks, m_dPlotHeight);
    ctx.BeginPath();
    for (int i = 0; i < nYTicks; ++i) {
        const double y = m_ptOrigin.y + i * dYStep;
        ctx.MoveToPoint(m_ptOrigin.x, y);
        ctx.AddLineToPoint(m_ptOrigin.x - (i % nYEvery == 0 ? dMajor : dMinor), y);
    }
    ctx.MoveToPoint(m_ptOrigin.x, m_ptOrigin.y);
    ctx.AddLineToPoint(m_ptOrigin.x, m_ptOrigin.y + m_dPlotHeight);
    ctx.StrokePath();
    for (int k = 0; k < m_astrYLabels.Count() && k * nYEvery < nYTicks; ++k) {
        const char* sz = m_astrYLabels.GetAtConst(k);
        // Each y label ends just left of the major tick marks.
        const double x = m_ptOrigin.x - dMajor - TextWidth(&ctx, sz);
        ctx.ShowTextAtPoint(x, m_ptOrigin.y + k * nYEvery * dYStep - dLabel / 2, sz, kChartText);
        p_dLeftmostLabel = std::min(p_dLeftmostLabel, x);
    }
}

void CGraph::DrawSeries(platform::CGraphicsContext* p_pContext, CSeries* p_pSeries, platform::CPoint2D& p_ptPen,
                        double p_dLegendWidth)
{
    platform::CGraphicsContext& ctx = *p_pContext;
    const double dLabel = m_nLabelFontSize;
    ctx.SetStrokeColor(CGCreateColorRefFromRGB(p_pSeries->GraphColor()));
    ctx.SetLineWidth(2);
    const int n = p_pSeries->Count();
    if (n > 0) {
        std::vector<platform::CPoint2D> apt(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const CGraphPoint* p = p_pSeries->Point(i);
            apt[static_cast<size_t>(i)] = Map(p->X(), p->Y());
        }
        ctx.BeginPath();
        ctx.AddLines(apt.data(), n);
        ctx.StrokePath();
    }
    // The legend entry: a stroke in the colour, the title wrapped beside it.
    const double y = p_ptPen.y - dLabel / 1.2;
    ctx.BeginPath();
    ctx.MoveToPoint(p_ptPen.x, y);
    ctx.AddLineToPoint(p_ptPen.x + 2 * dLabel, y);
    ctx.StrokePath();
    // The title box reaches from the pen down to the chart's bottom edge, so a long title wraps
    // inside the legend column.
    const platform::CRect2D box(p_ptPen.x + 2.2 * dLabel, m_rectChart.MinY(), p_dLegendWidth - 3 * dLabel,
                                p_ptPen.y - m_rectChart.MinY());
    const double dHeight = DrawParagraph(&ctx, box, p_pSeries->Title(), kChartText);
    // The pen drops by the wrapped title's height plus one label height, so the next entry starts
    // below this one.
    p_ptPen.y -= dHeight + dLabel;
}

void CGraph::DrawTitles(platform::CGraphicsContext* p_pContext, double p_dLeftmostLabel)
{
    platform::CGraphicsContext& ctx = *p_pContext;
    const double dTitle = m_nTitleFontSize, dLabel = m_nLabelFontSize;
    ctx.SetFillColor({0, 0, 0, 1});
    ctx.SelectFont(static_cast<const char*>(m_strFontName), dTitle);
    ctx.SetTextMatrix(platform::CAffineTransform::Identity());
    ctx.ShowTextAtPoint(m_ptOrigin.x + (m_dPlotWidth - TextWidth(&ctx, m_strTitle)) / 2, m_rectChart.MaxY() - dTitle,
                        static_cast<const char*>(m_strTitle), kChartText);
    ctx.ShowTextAtPoint(m_ptOrigin.x + (m_dPlotWidth - TextWidth(&ctx, m_strXTitle)) / 2, m_ptOrigin.y - 3 * dTitle,
                        static_cast<const char*>(m_strXTitle), kChartText);
    platform::CAffineTransform rotation = platform::CAffineTransform::MakeRotation(kQuarterTurn);
    // The rotated y title sits one label height left of the leftmost y label.
    rotation.tx = p_dLeftmostLabel - dLabel;
    // The y title is centred along the y axis by its measured width.
    rotation.ty = m_ptOrigin.y + (m_dPlotHeight - TextWidth(&ctx, m_strYTitle)) / 2;
    ctx.SetTextMatrix(rotation);
    ctx.ShowText(static_cast<const char*>(m_strYTitle), kChartText);
    // The text matrix is reset, so text drawn later is not rotated.
    ctx.SetTextMatrix(platform::CAffineTransform::Identity());
}

double CGraph::DistanceSqrd(platform::CPoint2D p_pt, CSeries* p_pSeries, int& p_i)
{
    // p_i is 0 when there is nothing to measure.
    p_i = 0;
    const int n = p_pSeries ? p_pSeries->Count() : 0;
    if (n == 0)
        return kNoDistance;
    platform::CPoint2D ptPrev = Map(p_pSeries->Point(0)->X(), p_pSeries->Point(0)->Y());
    double dBest = SquaredLength(p_pt.x - ptPrev.x, p_pt.y - ptPrev.y);
    for (int i = 1; i < n; ++i) {
        const platform::CPoint2D pt = Map(p_pSeries->Point(i)->X(), p_pSeries->Point(i)->Y());
        const double dx = pt.x - ptPrev.x, dy = pt.y - ptPrev.y;
        const double qx = p_pt.x - ptPrev.x, qy = p_pt.y - ptPrev.y;
        // g is the projection of the click onto the segment; zero or less means the click lies
        // behind the segment's start.
        const double g = dx * qx + dy * qy;
        double d;
        if (g <= 0) {
            d = SquaredLength(qx, qy);
        } else {
            const double l = SquaredLength(dx, dy);
            // j is the squared length of that projection; a zero-length segment sets it to -1, so
            // the end point is used instead.
            const double j = l == 0 ? -1 : g * g / l;
            // A projection past the segment's end measures to the end point instead.
            if (j < 0 || j > l)
                d = SquaredLength(p_pt.x - pt.x, p_pt.y - pt.y);
            else
                d = std::trunc(SquaredLength(qx, qy) - j);
        }
        if (d < dBest) {
            dBest = d;
            // The index returned is the end point of the closest segment.
            p_i = i;
        }
        ptPrev = pt;
    }
    return dBest;
}

bool CGraph::Locate(platform::CPoint2D p_pt, int& p_i, CSeries*& p_pSeries)
{
    p_i = -1;
    p_pSeries = nullptr;
    if (!m_bDrawn)
        return false;
    // Only points closer than kLocateDistanceSqrd count as hits.
    double dBest = kLocateDistanceSqrd;
    for (CSeries* pSeries : m_aseries) {
        if (pSeries->Count() == 0)
            continue;
        int i = 0;
        const double d = DistanceSqrd(p_pt, pSeries, i);
        // The comparison is strict, so on a tie the earlier series is kept.
        if (d < dBest) {
            dBest = d;
            p_i = i;
            p_pSeries = pSeries;
        }
    }
    return p_pSeries != nullptr;
}

bool CGraph::Locate(platform::CPoint2D p_pt, CWorldPoint& p_wpoint, CSeries*& p_pSeries)
{
    int i = -1;
    if (!Locate(p_pt, i, p_pSeries)) {
        // A miss resets the world point, so callers never read a stale one.
        p_wpoint = CWorldPoint();
        return false;
    }
    p_wpoint = p_pSeries->Point(i)->WorldPoint();
    return true;
}
