#include "platform/graphics/StrokeRaster.h"

#include "platform/graphics/Coverage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// How far (pixels) two segments' sides may reach past the join asked for
// where they are simply met at their crossing.
constexpr double kSmoothTolerance = 0.05;
// What strokes are drawn here (device pixels); others go to the painter.
constexpr double kMaxWidth = 256;
constexpr double kMaxMiterLimit = 1000;

// Whether a subpath of the path has a curve and is left open.
bool OpenCurve(const CPath& p_path)
{
    bool bCurve = false, bOpen = false;
    for (CPath::EElement e : p_path.Elements()) {
        switch (e) {
        case CPath::EElement::kMoveTo:
            if (bCurve && bOpen)
                return true;
            bCurve = false;
            bOpen = true;
            break;
        case CPath::EElement::kLineTo:
            bOpen = true;
            break;
        case CPath::EElement::kCurveTo:
            bCurve = bOpen = true;
            break;
        case CPath::EElement::kClose:
            // (A line or curve after it starts a new subpath.)
            bCurve = bOpen = false;
            break;
        }
    }
    return bCurve && bOpen;
}

// The pieces of one stroke: segment quadrilaterals, joins and caps.
class CStrokePieces {
public:
    CStrokePieces(CCoverage& p_coverage, const SStrokeStyle& p_style, SPoint p_ptOffset)
        : m_coverage(p_coverage), m_style(p_style), m_dHalf(p_style.dWidth / 2), m_ptOffset(p_ptOffset)
    {
    }

    // One subpath of distinct consecutive points (device pixels).
    void Subpath(const std::vector<SPoint>& p_apt, bool p_bClosed)
    {
        const size_t n = p_apt.size();
        const size_t nSegments = p_bClosed ? n : n - 1;
        // The segments' directions and lengths.
        m_au.resize(nSegments);
        m_adLength.resize(nSegments);
        for (size_t i = 0; i < nSegments; ++i) {
            const SPoint d = p_apt[(i + 1) % n] - p_apt[i];
            const double dLength = std::sqrt(d.x * d.x + d.y * d.y);
            m_adLength[i] = dLength;
            m_au[i] = {d.x / dLength, d.y / dLength};
        }
        // Where two segments meet, their inner sides are cut at the point
        // where they cross and their outer sides joined by the join's own
        // outline, so that neither segment nor the join overlaps another and
        // the sides between them cancel (they are not drawn). At a gentle
        // bend both sides meet at their crossing. Where a segment is too short
        // for that, or the path turns back, each segment ends square and a
        // whole join is laid over both.
        m_aVertex.assign(n, SVertex{});
        m_adCut.assign(nSegments, 0.0);
        for (size_t i = p_bClosed ? 0 : 1; i < (p_bClosed ? n : n - 1); ++i) {
            const size_t iIn = (i + nSegments - 1) % nSegments, iOut = i % nSegments;
            const SPoint u1 = m_au[iIn], u2 = m_au[iOut];
            const double dDot = u1.x * u2.x + u1.y * u2.y;
            const double dCross = u1.x * u2.y - u1.y * u2.x;
            SVertex& vertex = m_aVertex[i];
            if (dDot >= 1 - 1e-12 && std::fabs(dCross) < 1e-9) {
                // Straight on.
                vertex.eKind = kCrossing;
                vertex.ptSide = SPoint{-u1.y, u1.x} * m_dHalf;
                continue;
            }
            if (dDot <= -0.99)
                continue;
            const double dCosHalf = std::sqrt((1 + dDot) / 2);
            const double dSinHalf = std::sqrt(std::max(0.0, (1 - dDot) / 2));
            const double dMiter = m_dHalf / dCosHalf;
            // The inner sides are cut short by this much; the cuts at both
            // ends of a segment must leave it some length.
            const double dInner = m_dHalf * dSinHalf / dCosHalf;
            if (m_adCut[iIn] + dInner > m_adLength[iIn] || m_adCut[iOut] + dInner > m_adLength[iOut])
                continue;
            m_adCut[iIn] += dInner;
            m_adCut[iOut] += dInner;
            // The left sides' crossing, from the vertex.
            const SPoint sum = {-(u1.y + u2.y), u1.x + u2.x};
            vertex.ptSide = sum * (dMiter / std::sqrt(sum.x * sum.x + sum.y * sum.y));
            vertex.bOuterLeft = dCross < 0;
            // How far the crossing of the outer sides lies beyond the join
            // asked for; within a twentieth of a pixel the crossing serves.
            const bool bMiterFits = 2 * dMiter <= m_style.dMiterLimit * m_style.dWidth;
            const double dBeyond = m_style.eJoin == ELineJoin::kMiter ? (bMiterFits ? 0 : HUGE_VAL)
                                   : m_style.eJoin == ELineJoin::kRound ? dMiter - m_dHalf
                                                                        : dMiter - m_dHalf * dCosHalf;
            vertex.eKind = dBeyond <= kSmoothTolerance ? kCrossing
                           : m_style.eJoin == ELineJoin::kRound ? kRoundOuter
                           : m_style.eJoin == ELineJoin::kMiter && bMiterFits ? kMiterOuter
                                                                              : kBevelOuter;
        }
        for (size_t i = 0; i < nSegments; ++i) {
            const size_t iEnd = (i + 1) % n;
            SPoint p = p_apt[i], q = p_apt[iEnd];
            const SPoint u = m_au[i];
            if (!p_bClosed && m_style.eCap == ELineCap::kSquare) {
                if (i == 0)
                    p = p - u * m_dHalf;
                if (i == nSegments - 1)
                    q = q + u * m_dHalf;
            }
            const SPoint nrm = SPoint{-u.y, u.x} * m_dHalf;
            const SVertex& a = m_aVertex[i];
            const SVertex& b = m_aVertex[iEnd];
            // A side ends at the crossing unless it is the outer side of a join.
            auto end = [&](const SVertex& v, SPoint pt, bool p_bLeft) {
                if (v.eKind == kSquare)
                    return p_bLeft ? pt + nrm : pt - nrm;
                if (v.eKind != kCrossing && v.bOuterLeft == p_bLeft)
                    return p_bLeft ? pt + nrm : pt - nrm;
                return p_bLeft ? pt + v.ptSide : pt - v.ptSide;
            };
            const SPoint ptStartLeft = end(a, p, true), ptStartRight = end(a, p, false);
            const SPoint ptEndLeft = end(b, q, true), ptEndRight = end(b, q, false);
            // The sides in the orientation every polygon is given.
            Edge(ptStartLeft, ptEndLeft);
            if (b.eKind == kSquare)
                Edge(ptEndLeft, ptEndRight);
            Edge(ptEndRight, ptStartRight);
            if (a.eKind == kSquare)
                Edge(ptStartRight, ptStartLeft);
        }
        for (size_t i = p_bClosed ? 0 : 1; i < (p_bClosed ? n : n - 1); ++i) {
            const SPoint v = p_apt[i];
            const SPoint u1 = m_au[(i + nSegments - 1) % nSegments], u2 = m_au[i % nSegments];
            const SVertex& vertex = m_aVertex[i];
            if (vertex.eKind == kSquare) {
                Join(v, u1, u2);
                continue;
            }
            if (vertex.eKind == kCrossing)
                continue;
            // The outer join's outline, from the incoming segment's outer
            // corner to the outgoing one's along the left side, the other way
            // along the right.
            const double dSide = vertex.bOuterLeft ? 1 : -1;
            const SPoint o1 = SPoint{-u1.y, u1.x} * (dSide * m_dHalf);
            const SPoint o2 = SPoint{-u2.y, u2.x} * (dSide * m_dHalf);
            SPoint ptFrom = v + o1, ptTo = v + o2;
            if (!vertex.bOuterLeft)
                std::swap(ptFrom, ptTo);
            if (vertex.eKind == kBevelOuter) {
                Edge(ptFrom, ptTo);
            } else if (vertex.eKind == kMiterOuter) {
                const SPoint m = v + SPoint{vertex.bOuterLeft ? vertex.ptSide.x : -vertex.ptSide.x,
                                            vertex.bOuterLeft ? vertex.ptSide.y : -vertex.ptSide.y};
                Edge(ptFrom, m);
                Edge(m, ptTo);
            } else {
                Arc(v, ptFrom, ptTo);
            }
        }
        if (!p_bClosed && m_style.eCap == ELineCap::kRound) {
            Disc(p_apt.front());
            Disc(p_apt.back());
        }
    }

    void Join(SPoint v, SPoint u1, SPoint u2)
    {
        const double dCross = u1.x * u2.y - u1.y * u2.x;
        const double dDot = u1.x * u2.x + u1.y * u2.y;
        if (std::fabs(dCross) < 1e-12 && dDot > 0)
            return;
        if (m_style.eJoin == ELineJoin::kRound) {
            Disc(v);
            return;
        }
        // The outer side, where the two quadrilaterals leave a gap.
        const double dSide = dCross > 0 ? -1 : 1;
        const SPoint o1 = SPoint{-u1.y, u1.x} * (dSide * m_dHalf);
        const SPoint o2 = SPoint{-u2.y, u2.x} * (dSide * m_dHalf);
        const SPoint sum = o1 + o2;
        const double dSumSqrd = sum.x * sum.x + sum.y * sum.y;
        // Miter length over line width is 2 * half / |o1 + o2|.
        if (m_style.eJoin == ELineJoin::kMiter && dSumSqrd > 0
            && 4 * m_dHalf * m_dHalf <= m_style.dMiterLimit * m_style.dMiterLimit * dSumSqrd) {
            const SPoint m = v + sum * (2 * m_dHalf * m_dHalf / dSumSqrd);
            const SPoint apt[4] = {v, v + o1, m, v + o2};
            Add(apt, 4);
        } else {
            const SPoint apt[3] = {v, v + o1, v + o2};
            Add(apt, 3);
        }
    }

    // The shorter arc around c from one point to the other, both at half
    // the width from it, in steps no coarser than a disc's.
    void Arc(SPoint c, SPoint p_ptFrom, SPoint p_ptTo)
    {
        const double a0 = std::atan2(p_ptFrom.y - c.y, p_ptFrom.x - c.x);
        double dSweep = std::atan2(p_ptTo.y - c.y, p_ptTo.x - c.x) - a0;
        if (dSweep > kPi)
            dSweep -= 2 * kPi;
        else if (dSweep < -kPi)
            dSweep += 2 * kPi;
        const int nSteps = std::max(1, static_cast<int>(std::ceil(std::fabs(dSweep) / (2 * kPi) * RoundCorners())));
        SPoint pt = p_ptFrom;
        for (int k = 1; k <= nSteps; ++k) {
            const double a = a0 + dSweep * k / nSteps;
            const SPoint ptNext = k == nSteps ? p_ptTo : SPoint{c.x + m_dHalf * std::cos(a), c.y + m_dHalf * std::sin(a)};
            Edge(pt, ptNext);
            pt = ptNext;
        }
    }

    void Edge(SPoint p, SPoint q) { m_coverage.Edge(p - m_ptOffset, q - m_ptOffset); }

    // Enough corners for a whole turn that a round piece strays at most a
    // tenth of a pixel (worked out when first needed: most strokes have
    // nothing round).
    int RoundCorners()
    {
        if (m_nRoundCorners == 0) {
            const double dStep = m_dHalf > 0.1 ? 2 * std::acos(1 - 0.1 / m_dHalf) : kPi;
            m_nRoundCorners = std::clamp(static_cast<int>(std::ceil(2 * kPi / dStep)), 8, 96);
        }
        return m_nRoundCorners;
    }

    void Disc(SPoint c)
    {
        if (m_aptCircle.empty()) {
            m_aptCircle.resize(static_cast<size_t>(RoundCorners()));
            for (int k = 0; k < m_nRoundCorners; ++k) {
                const double a = 2 * kPi * k / m_nRoundCorners;
                m_aptCircle[static_cast<size_t>(k)] = {m_dHalf * std::cos(a), m_dHalf * std::sin(a)};
            }
        }
        m_aptDisc.resize(m_aptCircle.size());
        for (size_t k = 0; k < m_aptCircle.size(); ++k)
            m_aptDisc[k] = c + m_aptCircle[k];
        Add(m_aptDisc.data(), static_cast<int>(m_aptDisc.size()));
    }

    // A closed polygon, in the orientation of the segment quadrilaterals.
    void Add(const SPoint* p_apt, int p_n)
    {
        double dArea = 0;
        for (int i = 0, j = p_n - 1; i < p_n; j = i++)
            dArea += p_apt[j].x * p_apt[i].y - p_apt[i].x * p_apt[j].y;
        for (int i = 0, j = p_n - 1; i < p_n; j = i++) {
            if (dArea > 0)
                Edge(p_apt[i], p_apt[j]);
            else
                Edge(p_apt[j], p_apt[i]);
        }
    }

    CCoverage& m_coverage;
    const SStrokeStyle& m_style;
    double m_dHalf;
    SPoint m_ptOffset;
    int m_nRoundCorners = 0;
    std::vector<SPoint> m_aptCircle;  // a disc's corners around the origin, once needed
    std::vector<SPoint> m_aptDisc;
    enum EVertexKind { kSquare, kCrossing, kBevelOuter, kMiterOuter, kRoundOuter };
    struct SVertex {
        EVertexKind eKind = kSquare;
        SPoint ptSide{0, 0};      // from the vertex to where the left sides cross
        bool bOuterLeft = false;  // the join's outline is on the left side
    };
    std::vector<SPoint> m_au;
    std::vector<double> m_adLength, m_adCut;
    std::vector<SVertex> m_aVertex;
};

}  // namespace

bool StrokeIntoImage(QImage& p_image, const QRect& p_rectClip, const CPath& p_path,
                     const CAffineTransform& p_toDevice, const SStrokeStyle& p_style, uint32_t p_nColour)
{
    // Widths and limits far past anything a map draws are the painter's.
    if (!DrawableFormat(p_image) || !(p_style.dWidth > 0 && p_style.dWidth <= kMaxWidth)
        || !(p_style.dMiterLimit <= kMaxMiterLimit))
        return false;
    // An open subpath with curves is the painter's unless its ends are
    // round: the ends of the curve's straight pieces would follow the
    // pieces, not the curve (a butt end would tilt). Closed ones (glyph
    // outlines, ellipses) have no ends.
    if (p_style.eCap != ELineCap::kRound && OpenCurve(p_path))
        return false;
    thread_local SDevicePath s_device;
    if (!ToDevicePath(p_path, p_toDevice, s_device))
        return false;
    // A subpath left with one point draws nothing with butt caps; with other
    // caps the painter draws it (a dot or a square), so those strokes are its own.
    for (const std::vector<SPoint>& apt : s_device.aapt)
        if (apt.size() == 1 && p_style.eCap != ELineCap::kButt)
            return false;

    // The box every piece lies in: half the width out, more for miters.
    double dReach = p_style.dWidth / 2;
    if (p_style.eJoin == ELineJoin::kMiter)
        dReach *= std::max(p_style.dMiterLimit, 1.0);
    if (p_style.eCap == ELineCap::kSquare)
        dReach *= std::sqrt(2.0);
    QRect box;
    if (!ShapeBox(s_device, dReach, p_rectClip, p_image, box))
        return true;
    DrawShape(p_image, box, p_nColour, EFillRule::kNonZero, [&](CCoverage& p_coverage, SPoint p_ptOffset) {
        CStrokePieces pieces(p_coverage, p_style, p_ptOffset);
        for (size_t i = 0; i < s_device.aapt.size(); ++i)
            if (s_device.aapt[i].size() > 1)
                pieces.Subpath(s_device.aapt[i], s_device.abClosed[i]);
    });
    return true;
}

}  // namespace platform::detail
