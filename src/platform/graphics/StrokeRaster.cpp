#include "platform/graphics/StrokeRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::detail {

namespace {

struct SPoint {
    double x, y;
};

SPoint operator+(SPoint p, SPoint q) { return {p.x + q.x, p.y + q.y}; }
SPoint operator-(SPoint p, SPoint q) { return {p.x - q.x, p.y - q.y}; }
SPoint operator*(SPoint p, double d) { return {p.x * d, p.y * d}; }

constexpr double kPi = 3.14159265358979323846;
// How far (pixels) two segments' sides may reach past the join asked for
// where they are simply met at their crossing.
constexpr double kSmoothTolerance = 0.05;
// What strokes are drawn here (device pixels); others go to the painter.
constexpr double kMaxWidth = 256;
constexpr double kMaxMiterLimit = 1000;
constexpr double kMaxCoordinate = 1e7;
// Points closer than this along both axes are one point.
constexpr double kMinStep = 1e-6;

// Signed area accumulated cell by cell, for a box of W x H pixels; each row
// has two cells more, for edges on or past the right border. Cells are zero
// between strokes: the pass that reads a row clears what it read.
class CCoverage {
public:
    void Begin(int p_nWidth, int p_nHeight)
    {
        m_nWidth = p_nWidth;
        m_nHeight = p_nHeight;
        m_nStride = p_nWidth + 2;
        const size_t nCells = static_cast<size_t>(m_nStride) * static_cast<size_t>(p_nHeight);
        if (m_afArea.size() < nCells)
            m_afArea.resize(nCells, 0.0f);
        m_anFirst.assign(static_cast<size_t>(p_nHeight), m_nStride);
        m_anLast.assign(static_cast<size_t>(p_nHeight), -1);
        m_nWordsPerRow = (m_nStride + 63) / 64;
        const size_t nWords = static_cast<size_t>(m_nWordsPerRow) * static_cast<size_t>(p_nHeight);
        if (m_anTouched.size() < nWords)
            m_anTouched.resize(nWords, 0);
    }

    // Src-over of the colour by each pixel's coverage into the pixels (the
    // box's top-left pixel first), clearing the cells on the way. Between two
    // touched cells the coverage stays as it is: a run outside the stroke is
    // skipped, one inside it filled at once.
    void Composite(uint32_t* p_pPixels, int p_nPixelsPerRow, uint32_t p_nColour)
    {
        for (int y = 0; y < m_nHeight; ++y) {
            const int nFirst = m_anFirst[static_cast<size_t>(y)];
            const int nLast = m_anLast[static_cast<size_t>(y)];
            if (nFirst > nLast)
                continue;
            float* pCells = m_afArea.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nStride);
            uint64_t* pBits = m_anTouched.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWordsPerRow);
            uint32_t* pRow = p_pPixels + static_cast<ptrdiff_t>(y) * p_nPixelsPerRow;
            float fSum = 0;
            int xNext = nFirst;  // the first pixel not yet drawn
            for (int w = nFirst >> 6; w <= nLast >> 6; ++w) {
                uint64_t nBits = pBits[w];
                pBits[w] = 0;
                while (nBits) {
                    const int x = (w << 6) + __builtin_ctzll(nBits);
                    nBits &= nBits - 1;
                    if (x > xNext)
                        Run(pRow, xNext, std::min(x, m_nWidth), fSum, p_nColour);
                    fSum += pCells[x];
                    pCells[x] = 0;
                    if (x < m_nWidth)
                        Blend(pRow[x], fSum, p_nColour);
                    xNext = x + 1;
                }
            }
        }
    }

    // An edge of a polygon. Parts left of the box move onto its left border
    // (they still cover what lies to their right), parts right of it onto
    // the right border.
    void Edge(SPoint p, SPoint q)
    {
        const double W = m_nWidth;
        // (Comparisons with NaN fail: such an edge ends up in neither branch.)
        if (p.x >= 0 && p.x <= W && q.x >= 0 && q.x <= W) {
            Line(p, q);
            return;
        }
        if (std::isfinite(p.x) && std::isfinite(q.x) && std::isfinite(p.y) && std::isfinite(q.y))
            SplitEdge(p, q);
    }

private:
    static uint32_t Cover(float p_fSum)
    {
        return static_cast<uint32_t>(std::min(std::fabs(p_fSum), 1.0f) * 255.0f + 0.5f);
    }

    static void Blend(uint32_t& p_nPixel, float p_fSum, uint32_t p_nColour)
    {
        const uint32_t nCover = Cover(p_fSum);
        if (nCover == 0)
            return;
        const uint32_t nSource = nCover == 255 ? p_nColour : ByteMul(p_nColour, nCover);
        p_nPixel = nSource + ByteMul(p_nPixel, 255 - (nSource >> 24));
    }

    // Pixels [x0, x1) at one coverage.
    static void Run(uint32_t* p_pRow, int x0, int x1, float p_fSum, uint32_t p_nColour)
    {
        const uint32_t nCover = Cover(p_fSum);
        if (nCover == 0)
            return;
        const uint32_t nSource = nCover == 255 ? p_nColour : ByteMul(p_nColour, nCover);
        const uint32_t nKeep = 255 - (nSource >> 24);
        if (nKeep == 0) {
            std::fill(p_pRow + x0, p_pRow + x1, nSource);
            return;
        }
        for (int x = x0; x < x1; ++x)
            p_pRow[x] = nSource + ByteMul(p_pRow[x], nKeep);
    }

    // Each channel times a / 255, rounded as the painter rounds.
    static uint32_t ByteMul(uint32_t x, uint32_t a)
    {
        uint32_t t = (x & 0xff00ff) * a;
        t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
        t &= 0xff00ff;
        x = ((x >> 8) & 0xff00ff) * a;
        x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
        x &= 0xff00ff00;
        return x | t;
    }

    void SplitEdge(SPoint p, SPoint q)
    {
        const double W = m_nWidth;
        double at[4] = {0, 0, 0, 1};
        int n = 1;
        if (p.x != q.x) {
            for (double dBorder : {0.0, W}) {
                const double t = (dBorder - p.x) / (q.x - p.x);
                if (t > 0 && t < 1)
                    at[n++] = t;
            }
        }
        if (n == 3 && at[1] > at[2])
            std::swap(at[1], at[2]);
        at[n++] = 1;
        for (int i = 0; i + 1 < n; ++i) {
            SPoint a = p + (q - p) * at[i], b = p + (q - p) * at[i + 1];
            const double xMid = (a.x + b.x) / 2;
            const double x = xMid < 0 ? 0 : xMid > W ? W : -1;
            if (x >= 0)
                a.x = b.x = x;
            a.x = std::clamp(a.x, 0.0, W);
            b.x = std::clamp(b.x, 0.0, W);
            Line(a, b);
        }
    }

    // The signed area of the line, x within the box, to the cells it crosses.
    void Line(SPoint p, SPoint q)
    {
        if (p.y == q.y)
            return;
        float fDirection = 1;
        if (p.y > q.y) {
            std::swap(p, q);
            fDirection = -1;
        }
        const double dxdy = (q.x - p.x) / (q.y - p.y);
        double x = p.x;
        double y0 = p.y;
        if (y0 < 0) {
            x -= y0 * dxdy;
            y0 = 0;
        }
        const double y1 = std::min(q.y, static_cast<double>(m_nHeight));
        if (!(y0 < y1))
            return;
        const double xMax = m_nWidth;
        // Coordinates are not negative here: whole parts by truncation.
        const int yEnd = static_cast<int>(y1) + (y1 > static_cast<int>(y1) ? 1 : 0);
        double yTop = y0;
        for (int y = static_cast<int>(y0); y < yEnd; ++y) {
            const double yBottom = y + 1 < y1 ? y + 1 : y1;
            const double dy = yBottom - yTop;
            yTop = yBottom;
            double xNext = x + dxdy * dy;
            xNext = xNext < 0 ? 0 : xNext > xMax ? xMax : xNext;
            const float d = static_cast<float>(dy) * fDirection;
            const double xLow = x < xNext ? x : xNext, xHigh = x < xNext ? xNext : x;
            const int i0 = static_cast<int>(xLow);
            const int nHighWhole = static_cast<int>(xHigh);
            const int i1 = nHighWhole + (xHigh > nHighWhole ? 1 : 0);
            float* pCells = m_afArea.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nStride);
            if (i1 <= i0 + 1) {
                const float fMid = static_cast<float>(0.5 * (x + xNext) - i0);
                pCells[i0] += d - d * fMid;
                pCells[i0 + 1] += d * fMid;
                Touch(y, i0, i0 + 1);
            } else {
                const double s = 1 / (xHigh - xLow);
                const double f0 = xLow - i0;
                const double a0 = 0.5 * s * (1 - f0) * (1 - f0);
                const double f1 = xHigh - i1 + 1;
                const double am = 0.5 * s * f1 * f1;
                pCells[i0] += static_cast<float>(d * a0);
                if (i1 == i0 + 2) {
                    pCells[i0 + 1] += static_cast<float>(d * (1 - a0 - am));
                } else {
                    const double a1 = s * (1.5 - f0);
                    pCells[i0 + 1] += static_cast<float>(d * (a1 - a0));
                    const float fStep = static_cast<float>(d * s);
                    for (int i = i0 + 2; i < i1 - 1; ++i)
                        pCells[i] += fStep;
                    const double a2 = a1 + (i1 - i0 - 3) * s;
                    pCells[i1 - 1] += static_cast<float>(d * (1 - a2 - am));
                }
                pCells[i1] += static_cast<float>(d * am);
                Touch(y, i0, i1);
            }
            x = xNext;
        }
    }

    void Touch(int y, int p_nFirst, int p_nLast)
    {
        uint64_t* pBits = m_anTouched.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWordsPerRow);
        if ((p_nFirst >> 6) == (p_nLast >> 6)) {
            const int n = p_nLast - p_nFirst + 1;
            const uint64_t nRun = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
            pBits[p_nFirst >> 6] |= nRun << (p_nFirst & 63);
        } else {
            for (int x = p_nFirst; x <= p_nLast; ++x)
                pBits[x >> 6] |= uint64_t(1) << (x & 63);
        }
        int& nFirst = m_anFirst[static_cast<size_t>(y)];
        int& nLast = m_anLast[static_cast<size_t>(y)];
        nFirst = std::min(nFirst, p_nFirst);
        nLast = std::max(nLast, p_nLast);
    }

    int m_nWidth = 0, m_nHeight = 0, m_nStride = 0, m_nWordsPerRow = 0;
    std::vector<float> m_afArea;
    // A bit for each cell that may hold area, by row.
    std::vector<uint64_t> m_anTouched;
    std::vector<int> m_anFirst, m_anLast;
};

// The pieces of one stroke: segment quadrilaterals, joins and caps.
class CStrokePieces {
public:
    CStrokePieces(CCoverage& p_coverage, const SStrokeStyle& p_style, SPoint p_ptOffset)
        : m_coverage(p_coverage), m_style(p_style), m_dHalf(p_style.dWidth / 2), m_ptOffset(p_ptOffset)
    {
        // Enough corners that a round piece strays at most a tenth of a pixel.
        const double dStep = m_dHalf > 0.1 ? 2 * std::acos(1 - 0.1 / m_dHalf) : kPi;
        m_nRoundCorners = std::clamp(static_cast<int>(std::ceil(2 * kPi / dStep)), 8, 96);
        m_aptCircle.resize(static_cast<size_t>(m_nRoundCorners));
        for (int k = 0; k < m_nRoundCorners; ++k) {
            const double a = 2 * kPi * k / m_nRoundCorners;
            m_aptCircle[static_cast<size_t>(k)] = {m_dHalf * std::cos(a), m_dHalf * std::sin(a)};
        }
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
        const int nSteps = std::max(1, static_cast<int>(std::ceil(std::fabs(dSweep) / (2 * kPi) * m_nRoundCorners)));
        SPoint pt = p_ptFrom;
        for (int k = 1; k <= nSteps; ++k) {
            const double a = a0 + dSweep * k / nSteps;
            const SPoint ptNext = k == nSteps ? p_ptTo : SPoint{c.x + m_dHalf * std::cos(a), c.y + m_dHalf * std::sin(a)};
            Edge(pt, ptNext);
            pt = ptNext;
        }
    }

    void Edge(SPoint p, SPoint q) { m_coverage.Edge(p - m_ptOffset, q - m_ptOffset); }

    void Disc(SPoint c)
    {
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
    int m_nRoundCorners;
    std::vector<SPoint> m_aptCircle;  // a disc's corners around the origin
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
    const QImage::Format eFormat = p_image.format();
    const bool bArgb = eFormat == QImage::Format_ARGB32_Premultiplied || eFormat == QImage::Format_RGB32;
    const bool bRgba = eFormat == QImage::Format_RGBX8888 || eFormat == QImage::Format_RGBA8888_Premultiplied;
    // Widths, limits and coordinates far past anything a map draws are the
    // painter's (the arithmetic below keeps its precision well inside them).
    if ((!bArgb && !bRgba) || !(p_style.dWidth > 0 && p_style.dWidth <= kMaxWidth)
        || !(p_style.dMiterLimit <= kMaxMiterLimit))
        return false;

    // The subpaths in device pixels, repeated points dropped. A subpath left
    // with one point draws nothing with butt caps; with other caps the
    // painter draws it (a dot or a square), so those strokes are its own.
    std::vector<std::vector<SPoint>> aapt;
    std::vector<bool> abClosed;
    const auto& aElements = p_path.Elements();
    const auto& aPoints = p_path.Points();
    size_t iPoint = 0;
    SPoint ptStart{0, 0};
    bool bOpen = false;
    double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
    bool bWild = false;
    auto add = [&](const CPoint2D& p_pt) {
        const SPoint pt = {p_toDevice.a * p_pt.x + p_toDevice.c * p_pt.y + p_toDevice.tx,
                           p_toDevice.b * p_pt.x + p_toDevice.d * p_pt.y + p_toDevice.ty};
        if (!(std::fabs(pt.x) <= kMaxCoordinate && std::fabs(pt.y) <= kMaxCoordinate)) {
            bWild = true;
            return;
        }
        std::vector<SPoint>& apt = aapt.back();
        // Points closer than this make no segment (its direction would be noise).
        if (!apt.empty() && std::fabs(apt.back().x - pt.x) < kMinStep && std::fabs(apt.back().y - pt.y) < kMinStep)
            return;
        apt.push_back(pt);
        xMin = std::min(xMin, pt.x);
        xMax = std::max(xMax, pt.x);
        yMin = std::min(yMin, pt.y);
        yMax = std::max(yMax, pt.y);
    };
    auto start = [&](const CPoint2D& p_pt) {
        aapt.emplace_back();
        abClosed.push_back(false);
        add(p_pt);
        if (!bWild)
            ptStart = aapt.back().front();
        bOpen = true;
    };
    for (CPath::EElement e : aElements) {
        switch (e) {
        case CPath::EElement::kMoveTo:
            start(aPoints[iPoint++]);
            break;
        case CPath::EElement::kLineTo:
            if (!bOpen) {
                // A line after a close starts again where that subpath began.
                aapt.emplace_back(1, ptStart);
                abClosed.push_back(false);
                bOpen = true;
            }
            add(aPoints[iPoint++]);
            break;
        case CPath::EElement::kCurveTo:
            return false;
        case CPath::EElement::kClose:
            if (bOpen) {
                abClosed.back() = true;
                bOpen = false;
            }
            break;
        }
        if (bWild)
            return false;
    }
    for (size_t i = 0; i < aapt.size(); ++i) {
        std::vector<SPoint>& apt = aapt[i];
        if (abClosed[i] && apt.size() > 1 && std::fabs(apt.back().x - apt.front().x) < kMinStep
            && std::fabs(apt.back().y - apt.front().y) < kMinStep)
            apt.pop_back();
        if (apt.size() == 1 && p_style.eCap != ELineCap::kButt)
            return false;
    }
    if (aapt.empty())
        return true;

    // The box every piece lies in: half the width out, more for miters.
    double dReach = p_style.dWidth / 2;
    if (p_style.eJoin == ELineJoin::kMiter)
        dReach *= std::max(p_style.dMiterLimit, 1.0);
    if (p_style.eCap == ELineCap::kSquare)
        dReach *= std::sqrt(2.0);
    const QRect rectClip = p_rectClip.intersected(p_image.rect());
    const double dLeft = std::max(std::floor(xMin - dReach - 1), static_cast<double>(rectClip.left()));
    const double dTop = std::max(std::floor(yMin - dReach - 1), static_cast<double>(rectClip.top()));
    const double dRight = std::min(std::ceil(xMax + dReach + 1), static_cast<double>(rectClip.right() + 1));
    const double dBottom = std::min(std::ceil(yMax + dReach + 1), static_cast<double>(rectClip.bottom() + 1));
    if (dLeft >= dRight || dTop >= dBottom)
        return true;
    const int nLeft = static_cast<int>(dLeft), nTop = static_cast<int>(dTop);

    thread_local CCoverage coverage;
    coverage.Begin(static_cast<int>(dRight) - nLeft, static_cast<int>(dBottom) - nTop);
    CStrokePieces pieces(coverage, p_style, {dLeft, dTop});
    for (size_t i = 0; i < aapt.size(); ++i)
        if (aapt[i].size() > 1)
            pieces.Subpath(aapt[i], abClosed[i]);

    uint32_t nColour = p_nColour;
    if (bRgba)
        nColour = (nColour & 0xff00ff00) | ((nColour >> 16) & 0xff) | ((nColour & 0xff) << 16);
    const int nPixelsPerRow = static_cast<int>(p_image.bytesPerLine() / 4);
    // The painter draws into the image's buffer as it was when it began;
    // writing through the const pointer keeps to that buffer.
    auto* pPixels = reinterpret_cast<uint32_t*>(const_cast<uchar*>(p_image.constBits()));
    coverage.Composite(pPixels + static_cast<ptrdiff_t>(nTop) * nPixelsPerRow + nLeft, nPixelsPerRow, nColour);
    return true;
}

}  // namespace platform::detail
