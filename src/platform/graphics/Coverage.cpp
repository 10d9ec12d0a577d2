#include "platform/graphics/Coverage.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::detail {

namespace {

// Points further than this (pixels) are the painter's: the arithmetic here
// keeps its precision well inside them.
constexpr double kMaxCoordinate = 1e7;
// Points closer than this along both axes are one point.
constexpr double kMinStep = 1e-6;
// How far (pixels) the straight pieces of a curve may stray from it, and the
// most pieces a curve, and all curves of a path, are drawn with here (longer
// ones are the painter's).
constexpr double kFlatness = 0.05;
constexpr double kMaxCurveSteps = 4096;
constexpr double kMaxCurvePoints = 1 << 22;  // all curves of a path
// The most coverage cells a shape is drawn with at once (4 MB).
constexpr int kMaxBandCells = 1 << 20;

// How much of a pixel a sum of signed area covers, by the fill rule.
template <bool EvenOdd>
float Covered(float p_fSum)
{
    if constexpr (EvenOdd)
        return std::fabs(p_fSum - 2 * std::rint(p_fSum * 0.5f));
    else
        return std::min(std::fabs(p_fSum), 1.0f);
}

template <bool EvenOdd>
uint32_t Cover(float p_fSum)
{
    return static_cast<uint32_t>(Covered<EvenOdd>(p_fSum) * 255.0f + 0.5f);
}

// Each channel times a / 255, rounded as the painter rounds.
uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

void Blend(uint32_t& p_nPixel, uint32_t p_nCover, uint32_t p_nColour)
{
    if (p_nCover == 0)
        return;
    const uint32_t nSource = p_nCover == 255 ? p_nColour : ByteMul(p_nColour, p_nCover);
    p_nPixel = nSource + ByteMul(p_nPixel, 255 - (nSource >> 24));
}

#if defined(__SSE2__)
// Each 16-bit channel times a / 255, rounded as ByteMul rounds.
[[gnu::always_inline]] inline __m128i ByteMul16(__m128i x, __m128i a)
{
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Four pixels under the colour (channels widened to 16 bits) at four coverages.
[[gnu::always_inline]] inline __m128i Blend4(__m128i p_vPixels, __m128i p_nCover, __m128i p_vColour16)
{
    const __m128i vZero = _mm_setzero_si128();
    const __m128i nCover16 = _mm_packs_epi32(p_nCover, p_nCover);     // c0 c1 c2 c3 c0 c1 c2 c3
    const __m128i nPairs = _mm_unpacklo_epi16(nCover16, nCover16);    // c0 c0 c1 c1 c2 c2 c3 c3
    const __m128i nCoverLow = _mm_unpacklo_epi32(nPairs, nPairs);     // c0 x4, c1 x4
    const __m128i nCoverHigh = _mm_unpackhi_epi32(nPairs, nPairs);    // c2 x4, c3 x4
    const __m128i vMax = _mm_set1_epi16(255);
    auto over = [&](__m128i p_vSource, __m128i p_vDest) {
        __m128i vAlpha = _mm_shufflelo_epi16(p_vSource, _MM_SHUFFLE(3, 3, 3, 3));
        vAlpha = _mm_shufflehi_epi16(vAlpha, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_add_epi16(p_vSource, ByteMul16(p_vDest, _mm_sub_epi16(vMax, vAlpha)));
    };
    const __m128i vLow = over(ByteMul16(p_vColour16, nCoverLow), _mm_unpacklo_epi8(p_vPixels, vZero));
    const __m128i vHigh = over(ByteMul16(p_vColour16, nCoverHigh), _mm_unpackhi_epi8(p_vPixels, vZero));
    return _mm_packus_epi16(vLow, vHigh);
}

// A row's part of a line that lies within four cells, from tLow to tHigh
// (x from the first cell's left side), adds to each cell k the step R(k) -
// R(k - 1), R(k) being the mean over the part of how much of cell k lies
// right of it. With G(u) = the integral of clamp(v, 0, 1) from 0 to u,
// R(k) = (G(k + 1 - tLow) - G(k + 1 - tHigh)) * s, s = 1 / (tHigh - tLow)
// (p_fSlope when not 0); for a part narrower than kNarrowPart, R(k) =
// clamp(k + 1 - its middle).
constexpr double kNarrowPart = 0.01;

[[gnu::always_inline]] inline __m128 RightOf(double tLow, double tHigh, float p_fSlope)
{
    const __m128 vRight = _mm_setr_ps(1, 2, 3, 4);  // k + 1
    const __m128 vZero = _mm_setzero_ps(), vOne = _mm_set1_ps(1);
    if (tHigh - tLow < kNarrowPart) {
        const __m128 vMid = _mm_set1_ps(static_cast<float>(0.5 * (tLow + tHigh)));
        return _mm_min_ps(_mm_max_ps(_mm_sub_ps(vRight, vMid), vZero), vOne);
    }
    auto G = [&](__m128 u) {
        const __m128 m = _mm_min_ps(_mm_max_ps(u, vZero), vOne);
        return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(m, m), _mm_set1_ps(0.5f)), _mm_max_ps(_mm_sub_ps(u, vOne), vZero));
    };
    const float s = p_fSlope != 0 ? p_fSlope : static_cast<float>(1 / (tHigh - tLow));
    return _mm_mul_ps(_mm_sub_ps(G(_mm_sub_ps(vRight, _mm_set1_ps(static_cast<float>(tLow)))),
                                 G(_mm_sub_ps(vRight, _mm_set1_ps(static_cast<float>(tHigh))))),
                      _mm_set1_ps(s));
}

// The steps of R, times the part's height d, into four cells.
[[gnu::always_inline]] inline void AddSteps(float* p_pCells, __m128 p_vR, float d)
{
    const __m128 vBefore = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(p_vR), 4));
    const __m128 vSteps = _mm_mul_ps(_mm_sub_ps(p_vR, vBefore), _mm_set1_ps(d));
    _mm_storeu_ps(p_pCells, _mm_add_ps(_mm_loadu_ps(p_pCells), vSteps));
}
#endif

}  // namespace

void CCoverage::Begin(int p_nWidth, int p_nHeight)
{
    m_nWidth = p_nWidth;
    m_nHeight = p_nHeight;
    m_nStride = (p_nWidth + 4 + 3) & ~3;
    const size_t nCells = static_cast<size_t>(m_nStride) * static_cast<size_t>(p_nHeight);
    if (m_afArea.size() < nCells)
        m_afArea.resize(nCells, 0.0f);
    m_anFirst.assign(static_cast<size_t>(p_nHeight), m_nStride);
    m_anLast.assign(static_cast<size_t>(p_nHeight), -1);
}

void CCoverage::Composite(uint32_t* p_pPixels, int p_nPixelsPerRow, uint32_t p_nColour, EFillRule p_eRule)
{
    // Each row is read from its first cell with area to its last.
    for (int y = 0; y < m_nHeight; ++y) {
        const int nFirst = m_anFirst[static_cast<size_t>(y)];
        const int nLast = m_anLast[static_cast<size_t>(y)];
        if (nFirst > nLast)
            continue;
        float* pCells = m_afArea.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nStride);
        uint32_t* pRow = p_pPixels + static_cast<ptrdiff_t>(y) * p_nPixelsPerRow;
        if (p_eRule == EFillRule::kEvenOdd)
            CompositeRow<true>(pCells, pRow, nFirst & ~3, nLast, p_nColour);
        else
            CompositeRow<false>(pCells, pRow, nFirst & ~3, nLast, p_nColour);
    }
}

// Cells [x0, nLast] of one row (x0 a multiple of four, cells before the first
// with area are zero) into the row's pixels left of the border, four at a time.
template <bool EvenOdd>
void CCoverage::CompositeRow(float* p_pCells, uint32_t* p_pRow, int x0, int p_nLast, uint32_t p_nColour) const
{
    const int W = m_nWidth;
    int x = x0;
#if defined(__SSE2__)
    const __m128 vZero = _mm_setzero_ps(), vOne = _mm_set1_ps(1.0f), v255 = _mm_set1_ps(255.0f);
    const __m128 vHalf = _mm_set1_ps(0.5f), vTwo = _mm_set1_ps(2.0f);
    const __m128 vSignless = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128i vColour = _mm_set1_epi32(static_cast<int>(p_nColour));
    const __m128i vColour16 = _mm_unpacklo_epi8(vColour, _mm_setzero_si128());
    const bool bOpaque = (p_nColour >> 24) == 255;
    __m128 vSum = vZero;  // the sum so far, in every lane
    for (; x <= p_nLast && x + 4 <= W; x += 4) {
        __m128 v = _mm_loadu_ps(p_pCells + x);
        const bool bNone = _mm_movemask_ps(_mm_cmpneq_ps(v, vZero)) == 0;
        if (bNone && _mm_movemask_ps(_mm_cmpneq_ps(vSum, vZero)) == 0)
            continue;
        _mm_storeu_ps(p_pCells + x, vZero);
        // Running sums along the four cells.
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, vSum);
        vSum = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        if constexpr (EvenOdd) {
            // (Rounds to nearest, as rint does.)
            const __m128 vEven = _mm_mul_ps(vTwo, _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(v, vHalf))));
            v = _mm_sub_ps(v, vEven);
        }
        const __m128 vCover = _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(v, vSignless), vOne), v255), vHalf);
        const __m128i nCover = _mm_cvttps_epi32(vCover);
        const int nZero = _mm_movemask_epi8(_mm_cmpeq_epi32(nCover, _mm_setzero_si128()));
        if (nZero == 0xffff)
            continue;
        auto* pPixels = reinterpret_cast<__m128i*>(p_pRow + x);
        if (bOpaque && _mm_movemask_epi8(_mm_cmpeq_epi32(nCover, _mm_set1_epi32(255))) == 0xffff) {
            _mm_storeu_si128(pPixels, vColour);
            continue;
        }
        _mm_storeu_si128(pPixels, Blend4(_mm_loadu_si128(pPixels), nCover, vColour16));
    }
    float fSum = _mm_cvtss_f32(vSum);
#else
    float fSum = 0;
#endif
    for (; x <= p_nLast; ++x) {
        fSum += p_pCells[x];
        p_pCells[x] = 0;
        if (x < W)
            Blend(p_pRow[x], Cover<EvenOdd>(fSum), p_nColour);
    }
}

void CCoverage::SplitEdge(SPoint p, SPoint q)
{
    if (!(std::isfinite(p.x) && std::isfinite(q.x) && std::isfinite(p.y) && std::isfinite(q.y)))
        return;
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

// One row's part of a line, from x0 at the top to x1 at the bottom, d
// high (negative going up); p_fSlope is 1 / |x1 - x0| when known.
// (Inlined: a call per row costs more than the row.)
[[gnu::always_inline]] inline void CCoverage::Row(float* p_pCells, int y, double x0, double x1, float d, float p_fSlope)
{
    const double xLow = std::min(x0, x1), xHigh = std::max(x0, x1);
    const int i0 = static_cast<int>(xLow);
    int& nFirst = m_anFirst[static_cast<size_t>(y)];
    int& nLast = m_anLast[static_cast<size_t>(y)];
    nFirst = std::min(nFirst, i0);
#if defined(__SSE2__)
    const double tLow = xLow - i0, tHigh = xHigh - i0;
    if (tHigh <= 3) {
        AddSteps(p_pCells + i0, RightOf(tLow, tHigh, p_fSlope), d);
        nLast = std::max(nLast, i0 + 3);
        return;
    }
#endif
    if (xHigh <= i0 + 1) {
        const float fMid = static_cast<float>(0.5 * (x0 + x1) - i0);
        p_pCells[i0] += d - d * fMid;
        p_pCells[i0 + 1] += d * fMid;
        nLast = std::max(nLast, i0 + 1);
        return;
    }
    const int nHighWhole = static_cast<int>(xHigh);
    const int i1 = nHighWhole + (xHigh > nHighWhole ? 1 : 0);
    const float s = p_fSlope != 0 ? p_fSlope : static_cast<float>(1 / (xHigh - xLow));
    const float f0 = static_cast<float>(xLow - i0);
    const float a0 = 0.5f * s * (1 - f0) * (1 - f0);
    const float f1 = static_cast<float>(xHigh - i1 + 1);
    const float am = 0.5f * s * f1 * f1;
    p_pCells[i0] += d * a0;
    if (i1 == i0 + 2) {
        p_pCells[i0 + 1] += d * (1 - a0 - am);
    } else {
        const float a1 = s * (1.5f - f0);
        p_pCells[i0 + 1] += d * (a1 - a0);
        const float fStep = d * s;
        for (int i = i0 + 2; i < i1 - 1; ++i)
            p_pCells[i] += fStep;
        const float a2 = a1 + static_cast<float>(i1 - i0 - 3) * s;
        p_pCells[i1 - 1] += d * (1 - a2 - am);
    }
    p_pCells[i1] += d * am;
    nLast = std::max(nLast, i1);
}

// The signed area of the line, x within the box, to the cells it crosses:
// its first and last rows in part, the rows between whole. Each row's
// ends are found from the line's start, so no row waits on the one
// before it.
void CCoverage::Line(SPoint p, SPoint q)
{
    if (p.y == q.y)
        return;
    float fDirection = 1;
    if (p.y > q.y) {
        std::swap(p, q);
        fDirection = -1;
    }
    const double dxdy = (q.x - p.x) / (q.y - p.y);
    const double y0 = std::max(p.y, 0.0);
    const double y1 = std::min(q.y, static_cast<double>(m_nHeight));
    if (!(y0 < y1))
        return;
    const double xMax = m_nWidth;
    auto xAt = [&](double y) { return std::min(std::max(p.x + (y - p.y) * dxdy, 0.0), xMax); };
    // Coordinates are not negative here: whole parts by truncation.
    const int yFirst = static_cast<int>(y0);
    const int nY1 = static_cast<int>(y1);
    const int yLast = nY1 - (y1 == nY1 ? 1 : 0);
    float* pCells = m_afArea.data() + static_cast<size_t>(yFirst) * static_cast<size_t>(m_nStride);
    const double x0 = xAt(y0);
    if (yFirst == yLast) {
        Row(pCells, yFirst, x0, xAt(y1), static_cast<float>(y1 - y0) * fDirection, 0);
        return;
    }
    double xTop = xAt(yFirst + 1);
    Row(pCells, yFirst, x0, xTop, static_cast<float>(yFirst + 1 - y0) * fDirection, 0);
    // 1 / the width of a whole row's part of the line.
    const float fWholeRow = dxdy != 0 ? static_cast<float>(1 / std::fabs(dxdy)) : 0;
    for (int y = yFirst + 1; y < yLast; ++y) {
        pCells += m_nStride;
        const double xBottom = xAt(y + 1);
        Row(pCells, y, xTop, xBottom, fDirection, fWholeRow);
        xTop = xBottom;
    }
    Row(pCells + m_nStride, yLast, xTop, xAt(y1), static_cast<float>(y1 - yLast) * fDirection, 0);
}

bool ToDevicePath(const CPath& p_path, const CAffineTransform& p_toDevice, SDevicePath& p_device)
{
    auto& aapt = p_device.aapt;
    auto& abClosed = p_device.abClosed;
    aapt.clear();
    abClosed.clear();
    const auto& aElements = p_path.Elements();
    const auto& aPoints = p_path.Points();
    size_t iPoint = 0;
    SPoint ptStart{0, 0};
    bool bOpen = false, bWild = false;
    double dCurvePoints = 0;
    double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
    auto toDevice = [&](const CPoint2D& p_pt) {
        return SPoint{p_toDevice.a * p_pt.x + p_toDevice.c * p_pt.y + p_toDevice.tx,
                      p_toDevice.b * p_pt.x + p_toDevice.d * p_pt.y + p_toDevice.ty};
    };
    auto wild = [](SPoint p) { return !(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate); };
    auto add = [&](SPoint pt) {
        if (wild(pt)) {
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
    // A line or curve after a close starts again where that subpath began.
    auto reopen = [&] {
        if (!bOpen) {
            aapt.emplace_back(1, ptStart);
            abClosed.push_back(false);
            bOpen = true;
        }
    };
    for (CPath::EElement e : aElements) {
        switch (e) {
        case CPath::EElement::kMoveTo:
            aapt.emplace_back();
            abClosed.push_back(false);
            add(toDevice(aPoints[iPoint++]));
            if (!bWild)
                ptStart = aapt.back().front();
            bOpen = true;
            break;
        case CPath::EElement::kLineTo:
            reopen();
            add(toDevice(aPoints[iPoint++]));
            break;
        case CPath::EElement::kCurveTo: {
            reopen();
            // Straight pieces of equal steps in t, enough that none strays
            // further than kFlatness from the curve: a cubic lies within
            // 3/4 d / n^2 of its n chords, d the larger second difference of
            // its points.
            const SPoint p0 = aapt.back().back(), p1 = toDevice(aPoints[iPoint]),
                         p2 = toDevice(aPoints[iPoint + 1]), p3 = toDevice(aPoints[iPoint + 2]);
            iPoint += 3;
            if (wild(p1) || wild(p2) || wild(p3))
                return false;
            const SPoint d1 = p0 - p1 * 2 + p2, d2 = p1 - p2 * 2 + p3;
            const double d = std::sqrt(std::max(d1.x * d1.x + d1.y * d1.y, d2.x * d2.x + d2.y * d2.y));
            const double dSteps = std::ceil(std::sqrt(0.75 * d / kFlatness));
            dCurvePoints += dSteps;
            if (!(dSteps <= kMaxCurveSteps) || dCurvePoints > kMaxCurvePoints)
                return false;
            const int nSteps = std::max(1, static_cast<int>(dSteps));
            for (int k = 1; k < nSteps; ++k) {
                const double t = static_cast<double>(k) / nSteps, u = 1 - t;
                add(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
            }
            add(p3);
            break;
        }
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
    // A closed subpath that comes back to its start has no last point.
    for (size_t i = 0; i < aapt.size(); ++i) {
        std::vector<SPoint>& apt = aapt[i];
        if (abClosed[i] && apt.size() > 1 && std::fabs(apt.back().x - apt.front().x) < kMinStep
            && std::fabs(apt.back().y - apt.front().y) < kMinStep)
            apt.pop_back();
    }
    p_device.xMin = xMin;
    p_device.yMin = yMin;
    p_device.xMax = xMax;
    p_device.yMax = yMax;
    return true;
}

bool ShapeBox(const SDevicePath& p_device, double p_dReach, const QRect& p_rectClip, const QImage& p_image,
              QRect& p_box)
{
    if (p_device.xMin > p_device.xMax)
        return false;
    const QRect rectClip = p_rectClip.intersected(p_image.rect());
    const double dLeft = std::max(std::floor(p_device.xMin - p_dReach - 1), static_cast<double>(rectClip.left()));
    const double dTop = std::max(std::floor(p_device.yMin - p_dReach - 1), static_cast<double>(rectClip.top()));
    const double dRight = std::min(std::ceil(p_device.xMax + p_dReach + 1), static_cast<double>(rectClip.right() + 1));
    const double dBottom =
        std::min(std::ceil(p_device.yMax + p_dReach + 1), static_cast<double>(rectClip.bottom() + 1));
    if (dLeft >= dRight || dTop >= dBottom)
        return false;
    p_box = QRect(QPoint(static_cast<int>(dLeft), static_cast<int>(dTop)),
                  QPoint(static_cast<int>(dRight) - 1, static_cast<int>(dBottom) - 1));
    return true;
}

bool DrawableFormat(const QImage& p_image)
{
    switch (p_image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

void DrawShape(QImage& p_image, const QRect& p_box, uint32_t p_nColour, EFillRule p_eRule,
               const std::function<void(CCoverage&, SPoint p_ptOffset)>& p_edges)
{
    thread_local CCoverage s_coverage;
    uint32_t nColour = p_nColour;
    const QImage::Format eFormat = p_image.format();
    if (eFormat == QImage::Format_RGBX8888 || eFormat == QImage::Format_RGBA8888_Premultiplied)
        nColour = (nColour & 0xff00ff00) | ((nColour >> 16) & 0xff) | ((nColour & 0xff) << 16);
    const int nPixelsPerRow = static_cast<int>(p_image.bytesPerLine() / 4);
    // The painter draws into the image's buffer as it was when it began;
    // writing through the const pointer keeps to that buffer.
    auto* pPixels = reinterpret_cast<uint32_t*>(const_cast<uchar*>(p_image.constBits()));
    const int nBandRows = std::max(1, kMaxBandCells / (p_box.width() + 8));
    for (int y = p_box.top(); y <= p_box.bottom(); y += nBandRows) {
        const int nRows = std::min(nBandRows, p_box.bottom() + 1 - y);
        s_coverage.Begin(p_box.width(), nRows);
        p_edges(s_coverage, {static_cast<double>(p_box.left()), static_cast<double>(y)});
        s_coverage.Composite(pPixels + static_cast<ptrdiff_t>(y) * nPixelsPerRow + p_box.left(), nPixelsPerRow,
                             nColour, p_eRule);
    }
}

bool FillIntoImage(QImage& p_image, const QRect& p_rectClip, const CPath& p_path, const CAffineTransform& p_toDevice,
                   EFillRule p_eRule, uint32_t p_nColour)
{
    thread_local SDevicePath s_device;
    if (!DrawableFormat(p_image) || !ToDevicePath(p_path, p_toDevice, s_device))
        return false;
    QRect box;
    if (!ShapeBox(s_device, 0, p_rectClip, p_image, box))
        return true;
    DrawShape(p_image, box, p_nColour, p_eRule, [&](CCoverage& p_coverage, SPoint p_ptOffset) {
        for (const std::vector<SPoint>& apt : s_device.aapt)
            for (size_t i = 0, j = apt.size() - 1; apt.size() > 2 && i < apt.size(); j = i++)
                p_coverage.Edge(apt[j] - p_ptOffset, apt[i] - p_ptOffset);
    });
    return true;
}

void TintByAlpha(QImage& p_layer, uint32_t p_nColour)
{
    for (int y = 0; y < p_layer.height(); ++y) {
        auto* pRow = reinterpret_cast<uint32_t*>(p_layer.scanLine(y));
        for (int x = 0; x < p_layer.width(); ++x)
            pRow[x] = ByteMul(p_nColour, pRow[x] >> 24);
    }
}

void CompositeLayer(QImage& p_image, const QImage& p_layer, QPoint p_ptAt, const QRect& p_rectClip)
{
    const QRect rect = QRect(p_ptAt, p_layer.size()).intersected(p_rectClip).intersected(p_image.rect());
    if (rect.isEmpty())
        return;
    const QImage::Format eFormat = p_image.format();
    const bool bSwap = eFormat == QImage::Format_RGBX8888 || eFormat == QImage::Format_RGBA8888_Premultiplied;
    const int nPixelsPerRow = static_cast<int>(p_image.bytesPerLine() / 4);
    // As in DrawShape: the painter's buffer, written through its const pointer.
    auto* pPixels = reinterpret_cast<uint32_t*>(const_cast<uchar*>(p_image.constBits()));
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* pSource = reinterpret_cast<const uint32_t*>(p_layer.constScanLine(y - p_ptAt.y())) - p_ptAt.x();
        uint32_t* pRow = pPixels + static_cast<ptrdiff_t>(y) * nPixelsPerRow;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            uint32_t nSource = pSource[x];
            if (nSource == 0)
                continue;
            if (bSwap)
                nSource = (nSource & 0xff00ff00) | ((nSource >> 16) & 0xff) | ((nSource & 0xff) << 16);
            pRow[x] = nSource + ByteMul(pRow[x], 255 - (nSource >> 24));
        }
    }
}

}  // namespace platform::detail
