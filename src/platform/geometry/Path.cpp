/*
 * Builds paths as two parallel lists: one element per operation, plus points taken in element
 * order (one per move or line, three per curve, none per close). The current point, the start of
 * the subpath and the open flag are kept beside them so that later segments and Close know where
 * they start. Flatten walks both lists with one point cursor to make polylines, and DashPath
 * flattens first and then lays the pattern along the polylines by length.
 */
#include "platform/geometry/Path.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Control-point distance of a quarter circle drawn as one cubic.
constexpr double kKappa = 0.5522847498307936;
// More dash pieces than this in one stroke are not worth cutting: the path is
// stroked solid instead of exhausting memory on sub-pixel dashes.
constexpr double kMaxDashPieces = 1e6;
}  // namespace

// After a Close, a new segment implicitly starts a fresh subpath at the closed subpath's start,
// which Close made the current point.
void CPath::EnsureSubpath()
{
    if (!m_bOpenSubpath)
        MoveTo(m_ptCurrent.x, m_ptCurrent.y);
}

void CPath::MoveTo(double p_dX, double p_dY)
{
    m_aElements.push_back(EElement::kMoveTo);
    m_aPoints.push_back({p_dX, p_dY});
    m_ptCurrent = m_ptSubpathStart = {p_dX, p_dY};
    m_bOpenSubpath = true;
}

void CPath::LineTo(double p_dX, double p_dY)
{
    // On an empty path there is nothing to draw from, so the point only starts the subpath and no
    // segment is recorded.
    if (!m_bOpenSubpath && m_aElements.empty()) {
        MoveTo(p_dX, p_dY);
        return;
    }
    EnsureSubpath();
    m_aElements.push_back(EElement::kLineTo);
    m_aPoints.push_back({p_dX, p_dY});
    m_ptCurrent = {p_dX, p_dY};
}

void CPath::CurveTo(double p_dC1x, double p_dC1y, double p_dC2x, double p_dC2y, double p_dX, double p_dY)
{
    // On an empty path the curve starts at its first control point.
    if (!m_bOpenSubpath && m_aElements.empty())
        MoveTo(p_dC1x, p_dC1y);
    EnsureSubpath();
    m_aElements.push_back(EElement::kCurveTo);
    m_aPoints.push_back({p_dC1x, p_dC1y});
    m_aPoints.push_back({p_dC2x, p_dC2y});
    m_aPoints.push_back({p_dX, p_dY});
    m_ptCurrent = {p_dX, p_dY};
}

void CPath::QuadTo(double p_dCx, double p_dCy, double p_dX, double p_dY)
{
    // Degree elevation: from (0, 0) with control (3, 0) to (3, 3) the cubic controls are (2, 0)
    // and (3, 1). On an empty path p0 is the control point, which is also where CurveTo then moves
    // to.
    const CPoint2D p0 = m_aElements.empty() ? CPoint2D{p_dCx, p_dCy} : m_ptCurrent;
    CurveTo(p0.x + 2.0 / 3 * (p_dCx - p0.x), p0.y + 2.0 / 3 * (p_dCy - p0.y), p_dX + 2.0 / 3 * (p_dCx - p_dX),
            p_dY + 2.0 / 3 * (p_dCy - p_dY), p_dX, p_dY);
}

void CPath::Close()
{
    // Closing twice, or closing with no subpath, records nothing.
    if (!m_bOpenSubpath)
        return;
    m_aElements.push_back(EElement::kClose);
    m_ptCurrent = m_ptSubpathStart;
    m_bOpenSubpath = false;
}

void CPath::AddLines(const CPoint2D* p_pPoints, int p_nCount)
{
    // A count of zero or less adds nothing; the first point always starts a new subpath, even when
    // one is open.
    for (int i = 0; i < p_nCount; ++i) {
        if (i == 0)
            MoveTo(p_pPoints[i].x, p_pPoints[i].y);
        else
            LineTo(p_pPoints[i].x, p_pPoints[i].y);
    }
}

void CPath::AddRect(const CRect2D& p_rect)
{
    if (p_rect.IsNull())
        return;
    const double x = p_rect.origin.x, y = p_rect.origin.y;
    const double w = p_rect.size.width, h = p_rect.size.height;
    MoveTo(x, y);
    LineTo(x + w, y);
    LineTo(x + w, y + h);
    LineTo(x, y + h);
    Close();
}

void CPath::AddArc(double p_dX, double p_dY, double p_dRadius, double p_dStart, double p_dEnd, bool p_bClockwise)
{
    const double dDelta = p_dEnd - p_dStart;
    double dSweep;
    // The sweep is signed: positive counter-clockwise in [0, 2π), negative clockwise in (-2π, 0],
    // or exactly ±2π for a whole circle.
    if (std::fabs(dDelta) >= kTwoPi) {
        dSweep = p_bClockwise ? -kTwoPi : kTwoPi;
    } else if (p_bClockwise) {
        // From 0 to π/2 clockwise: fmod gives -π/2, shifted to 3π/2, so the sweep is -3π/2, the
        // long way round.
        dSweep = std::fmod(-dDelta, kTwoPi);
        if (dSweep < 0)
            dSweep += kTwoPi;
        dSweep = -dSweep;
    } else {
        dSweep = std::fmod(dDelta, kTwoPi);
        if (dSweep < 0)
            dSweep += kTwoPi;
    }
    const double r = p_dRadius;
    const double x0 = p_dX + r * std::cos(p_dStart);
    const double y0 = p_dY + r * std::sin(p_dStart);
    if (m_bOpenSubpath)
        LineTo(x0, y0);
    else
        MoveTo(x0, y0);
    // A zero or NaN sweep leaves only the start point, joined or moved to.
    if (dSweep == 0 || !std::isfinite(dSweep))
        return;
    // Each cubic spans at most a quarter turn; the 1e-9 keeps an exact quarter turn at one segment
    // despite rounding. For example, a sweep of 3π/2 gives three segments.
    const int nSegments = std::max(1, static_cast<int>(std::ceil(std::fabs(dSweep) / kHalfPi - 1e-9)));
    const double dStep = dSweep / nSegments;
    // The control distance for a circular arc of angle dStep; for a quarter turn it equals kKappa.
    // A negative step makes k negative, which turns the tangents for a clockwise arc.
    const double k = 4.0 / 3.0 * std::tan(dStep / 4);
    double a0 = p_dStart;
    for (int i = 0; i < nSegments; ++i) {
        // The last segment ends exactly at start + sweep, so rounding in the running angle does
        // not move the endpoint.
        const double a1 = (i == nSegments - 1) ? p_dStart + dSweep : a0 + dStep;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        CurveTo(p_dX + r * (c0 - k * s0), p_dY + r * (s0 + k * c0), p_dX + r * (c1 + k * s1),
                p_dY + r * (s1 - k * c1), p_dX + r * c1, p_dY + r * s1);
        a0 = a1;
    }
}

void CPath::AddEllipse(const CRect2D& p_rect)
{
    if (p_rect.IsNull())
        return;
    const double cx = p_rect.MidX(), cy = p_rect.MidY();
    const double rx = p_rect.Width() / 2, ry = p_rect.Height() / 2;
    const double kx = rx * kKappa, ky = ry * kKappa;
    MoveTo(cx + rx, cy);
    CurveTo(cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry);
    CurveTo(cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy);
    CurveTo(cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry);
    CurveTo(cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy);
    Close();
}

void CPath::AddPath(const CPath& p_other, const CAffineTransform& p_transform)
{
    const bool bIdentity = p_transform.IsIdentity();
    size_t iPoint = 0;
    // Reads the other path's points in step with its elements, three for each curve.
    auto next = [&]() {
        const CPoint2D p = p_other.m_aPoints[iPoint++];
        return bIdentity ? p : p_transform.Apply(p);
    };
    for (EElement e : p_other.m_aElements) {
        switch (e) {
        case EElement::kMoveTo: {
            const CPoint2D p = next();
            MoveTo(p.x, p.y);
            break;
        }
        case EElement::kLineTo: {
            const CPoint2D p = next();
            LineTo(p.x, p.y);
            break;
        }
        case EElement::kCurveTo: {
            const CPoint2D c1 = next(), c2 = next(), p = next();
            CurveTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
            break;
        }
        case EElement::kClose:
            Close();
            break;
        }
    }
}

void CPath::Clear()
{
    m_aElements.clear();
    m_aPoints.clear();
    m_ptCurrent = m_ptSubpathStart = {};
    m_bOpenSubpath = false;
}

CRect2D CPath::Bounds() const
{
    return CRect2D::BoundsOf(m_aPoints.data(), m_aPoints.size());
}

CPath CPath::Transformed(const CAffineTransform& p_transform) const
{
    CPath path = *this;
    path.Transform(p_transform);
    return path;
}

void CPath::Transform(const CAffineTransform& p_transform)
{
    for (CPoint2D& p : m_aPoints)
        p = p_transform.Apply(p);
    // The current point and subpath start are mapped as well, so a later segment or Close
    // continues in the transformed space.
    m_ptCurrent = p_transform.Apply(m_ptCurrent);
    m_ptSubpathStart = p_transform.Apply(m_ptSubpathStart);
}

std::vector<CPath::SPolyline> CPath::Flatten(double p_dTolerance) const
{
    std::vector<SPolyline> aLines;
    // A tolerance of zero, a negative one or NaN falls back to 0.1.
    const double dTolerance = p_dTolerance > 0 ? p_dTolerance : 0.1;
    size_t iPoint = 0;
    CPoint2D ptStart;
    for (EElement e : m_aElements) {
        switch (e) {
        case EElement::kMoveTo:
            // Each move opens a polyline; lines and curves append to the last one, and a path
            // built by these methods starts with a move, so one exists.
            ptStart = m_aPoints[iPoint++];
            aLines.push_back({{ptStart}, false});
            break;
        case EElement::kLineTo:
            aLines.back().aPoints.push_back(m_aPoints[iPoint++]);
            break;
        case EElement::kCurveTo: {
            const CPoint2D p0 = aLines.back().aPoints.back();
            const CPoint2D p1 = m_aPoints[iPoint], p2 = m_aPoints[iPoint + 1], p3 = m_aPoints[iPoint + 2];
            iPoint += 3;
            // The largest second differences of the control polygon bound how far the curve strays
            // from its chords.
            const double ddx = std::max(std::fabs(p0.x - 2 * p1.x + p2.x), std::fabs(p1.x - 2 * p2.x + p3.x));
            const double ddy = std::max(std::fabs(p0.y - 2 * p1.y + p2.y), std::fabs(p1.y - 2 * p2.y + p3.y));
            const double dd = std::hypot(ddx, ddy);
            // For (0, 0), (0, 10), (10, 10), (10, 0) both maxima are 10, dd ≈ 14.14, and at
            // tolerance 0.1 the value is ceil(√106.07) = 11 chords.
            const double dSegments = std::ceil(std::sqrt(0.75 * dd / dTolerance));
            const int n = std::isfinite(dSegments) ? static_cast<int>(std::clamp(dSegments, 1.0, 4096.0)) : 1;
            for (int i = 1; i <= n; ++i) {
                const double t = static_cast<double>(i) / n, u = 1 - t;
                const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                aLines.back().aPoints.push_back({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                                 b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
            }
            break;
        }
        case EElement::kClose:
            // The closing chord back to the subpath start is added as a point, so a closed
            // polyline ends where it began.
            if (!aLines.empty()) {
                aLines.back().aPoints.push_back(ptStart);
                aLines.back().bClosed = true;
            }
            break;
        }
    }
    return aLines;
}

CPath DashPath(const CPath& p_path, const std::vector<double>& p_adLengths, double p_dPhase, double p_dTolerance)
{
    std::vector<double> ad;
    double dPeriod = 0;
    // Any negative, NaN or infinite length rejects the whole pattern.
    for (double d : p_adLengths) {
        if (!(d >= 0) || !std::isfinite(d))
            return p_path;
        ad.push_back(d);
        dPeriod += d;
    }
    if (ad.empty() || !(dPeriod > 0))
        return p_path;
    if (ad.size() % 2 == 1) {  // an odd pattern repeats with on and off swapped
        // For example, {3} becomes {3, 3} with period 6, and {2, 1, 1} becomes {2, 1, 1, 2, 1, 1},
        // where the second copy's parity swaps on and off.
        ad.insert(ad.end(), p_adLengths.begin(), p_adLengths.end());
        dPeriod *= 2;
    }
    // Lengths near the largest double add up to an infinite period, which
    // no phase can be walked into.
    if (!std::isfinite(dPeriod))
        return p_path;
    const auto aLines = p_path.Flatten(p_dTolerance);
    double dTotal = 0;
    for (const auto& line : aLines)
        for (size_t i = 1; i < line.aPoints.size(); ++i)
            dTotal += std::hypot(line.aPoints[i].x - line.aPoints[i - 1].x, line.aPoints[i].y - line.aPoints[i - 1].y);
    // The period is taken as the path's total length divided by dPeriod, and each period holds
    // ad.size() pieces; the path is returned unchanged above kMaxDashPieces.
    if (!std::isfinite(dTotal) || dTotal / dPeriod * static_cast<double>(ad.size()) > kMaxDashPieces)
        return p_path;

    // A NaN or infinite phase counts as zero; a negative one wraps into [0, period).
    double dPhase = std::isfinite(p_dPhase) ? std::fmod(p_dPhase, dPeriod) : 0;
    if (dPhase < 0)
        dPhase += dPeriod;
    if (!std::isfinite(dPhase))
        return p_path;
    // The phase is now below the period, give or take rounding, so one pass
    // through the pattern places it; a second pass only takes up what
    // rounding left over, and whatever remains after that is rounding too.
    size_t iStart = 0;
    // With {4, 2} and phase 5: 5 ≥ 4 leaves 1 at index 1, and 1 < 2 stops the walk, so each
    // subpath starts 1 unit into the gap.
    for (size_t n = 0; n < 2 * ad.size() && dPhase >= ad[iStart] && dPhase > 0; ++n) {
        dPhase -= ad[iStart];
        iStart = (iStart + 1) % ad.size();
    }
    const double dStartRemaining = std::max(0.0, ad[iStart] - dPhase);

    CPath dashed;
    for (const auto& line : aLines) {
        // Every polyline restarts at the phased position, and no dash carries from one subpath
        // into the next.
        size_t i = iStart;
        double dRemaining = dStartRemaining;
        // Kept across the segments of one polyline, so a dash over a corner continues with a
        // LineTo instead of a new MoveTo.
        bool bInPiece = false;
        for (size_t k = 1; k < line.aPoints.size(); ++k) {
            const CPoint2D p = line.aPoints[k - 1], q = line.aPoints[k];
            const double dLen = std::hypot(q.x - p.x, q.y - p.y);
            // Each turn either ends the current dash or gap, or carries s to
            // the segment's end (at most two steps, as dLen - s is exact once
            // s passes half of dLen). The count check above keeps the
            // pattern's longest length far above the rounding of any s.
            double s = 0;
            for (;;) {
                // Even indices are dashes, odd ones gaps.
                const bool bOn = (i % 2) == 0;
                const double dStep = std::min(dRemaining, dLen - s);
                // A zero-length dash still gets its caps (a dot with round caps).
                if (bOn && (dStep > 0 || ad[i] == 0)) {
                    const double t0 = dLen > 0 ? s / dLen : 0, t1 = dLen > 0 ? (s + dStep) / dLen : 0;
                    if (!bInPiece) {
                        dashed.MoveTo(p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0);
                        bInPiece = true;
                    }
                    dashed.LineTo(p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1);
                }
                s += dStep;
                dRemaining -= dStep;
                // Advancing happens even at a segment's end, so zero-length entries there are
                // stepped through, and a zero dash emits its dot, before the loop breaks.
                if (dRemaining <= 0) {
                    i = (i + 1) % ad.size();
                    dRemaining = ad[i];
                    bInPiece = false;
                    continue;
                }
                // A zero-length segment reaches this at once, with dStep 0, and adds nothing
                // unless a zero dash is due.
                if (s >= dLen)
                    break;
            }
        }
    }
    // The result holds only moves and lines, with no Close, so a dash through a closed path's
    // start point stays two open pieces.
    return dashed;
}

}  // namespace platform
