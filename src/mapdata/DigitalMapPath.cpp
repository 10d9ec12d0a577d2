/*
 * Implements the vertex and path geometry that map features use: distances, the even-odd
 * point-in-ring test, ring overlap, segment crossings, the vertex mean, thinning and offset lines.
 * Points hold doubles but are read back as ints, so differences and products are taken in 64 or
 * 128 bits and results are held to the int range by ClampToInt and CutToInt. Intersects builds on
 * PointCountIn, which builds on PointInPolygon, and CreateOffsetPath builds on OffsetSegment and
 * SegmentIntersection. The Assign overloads refresh the cached bounds, but SetPoint does not, so a
 * path filled point by point needs CalculateBounds afterwards, or ProjectedBounds fills them only
 * while their width is still 0.
 */
#include "mapdata/DigitalMapPath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

// Tile coordinates lie a few hundred kilometres apart at most, but a damaged
// tile can hold anything: coordinate differences and their products are formed
// wide enough never to overflow, which gives the same answers as 32-bit
// arithmetic wherever that does not overflow.

namespace {

using int128 = __int128;

// Saturates instead of wrapping: 3 000 000 000 gives INT_MAX.
int ClampToInt(int128 p_n)
{
    if (p_n > INT_MAX)
        return INT_MAX;
    if (p_n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(p_n);
}

// Cut toward zero, held to the int range (NaN gives 0).
int CutToInt(double p_d)
{
    // NaN is the only value unequal to itself; it and out-of-range values are caught before the
    // cast, since converting them to int is undefined.
    if (!(p_d == p_d))
        return 0;
    if (p_d >= 2147483647.0)
        return INT_MAX;
    if (p_d <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(p_d);
}

// -1 below the scan line, 0 on it, 1 above.
int Side(int p_nNorth, int p_nScanLine)
{
    return (p_nNorth > p_nScanLine) - (p_nNorth < p_nScanLine);
}

// The unit direction of a segment; (0, 0) for a segment of length 0.
void Direction(CDigitalMapPoint const& p_a, CDigitalMapPoint const& p_b, double& p_dUx, double& p_dUy)
{
    const double dLength = p_a.Distance(&p_b);
    if (dLength == 0) {
        p_dUx = p_dUy = 0;
        return;
    }
    // For a = (0, 0) and b = (3, 4) the length is 5 and the direction (0.6, 0.8).
    p_dUx = (static_cast<double>(p_b.East()) - p_a.East()) / dLength;
    p_dUy = (static_cast<double>(p_b.North()) - p_a.North()) / dLength;
}

// The segment a–b moved p_nDistance to the right of its direction.
void OffsetSegment(CDigitalMapPoint const& p_a, CDigitalMapPoint const& p_b, int p_nDistance, CDigitalMapPoint& p_c,
    CDigitalMapPoint& p_d)
{
    double dUx, dUy;
    Direction(p_a, p_b, dUx, dUy);
    // Turning (ux, uy) clockwise gives (uy, −ux): a segment heading north, (0, 1), moved 10 shifts
    // 10 east and 0 north.
    const int nDEast = CutToInt(p_nDistance * dUy);
    const int nDNorth = Difference32(0, CutToInt(p_nDistance * dUx));
    p_c.Set(Sum32(p_a.East(), nDEast), Sum32(p_a.North(), nDNorth));
    p_d.Set(Sum32(p_b.East(), nDEast), Sum32(p_b.North(), nDNorth));
}

}  // namespace

int CDigitalMapPoint::DistanceSqrd(CDigitalMapPoint const* p_pPoint) const
{
    // Two ints differ by at most 2³² − 1, so 64-bit differences cannot overflow; once each is
    // within the int range, the sum of two squares stays below 2⁶³.
    const int64_t nDEast = static_cast<int64_t>(East()) - p_pPoint->East();
    const int64_t nDNorth = static_cast<int64_t>(North()) - p_pPoint->North();
    // With both differences in the int range the sum of squares fits in 64 bits.
    if (nDEast > INT_MAX || -nDEast > INT_MAX || nDNorth > INT_MAX || -nDNorth > INT_MAX)
        return INT_MAX;
    const int64_t n = nDEast * nDEast + nDNorth * nDNorth;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

double CDigitalMapPoint::Distance(CDigitalMapPoint const* p_pPoint) const
{
    const double dE = static_cast<double>(East()) - p_pPoint->East();
    const double dN = static_cast<double>(North()) - p_pPoint->North();
    return std::sqrt(dE * dE + dN * dN);
}

double CDigitalMapPoint::Angle(CDigitalMapPoint const* p_pPoint) const
{
    // The angle of the vector from this point to the other one.
    return GridAngle(static_cast<double>(p_pPoint->East()) - East(), static_cast<double>(p_pPoint->North()) - North());
}

bool CDigitalMapPoint::Nearby(CDigitalMapPoint const* p_pPoint, int p_nTolerance) const
{
    // Compared in 64 bits so a huge difference does not wrap into range; with tolerance 5, dE = −5
    // passes and dE = 6 fails.
    const int64_t nDEast = static_cast<int64_t>(East()) - p_pPoint->East();
    const int64_t nDNorth = static_cast<int64_t>(North()) - p_pPoint->North();
    return nDEast <= p_nTolerance && -nDEast <= p_nTolerance && nDNorth <= p_nTolerance && -nDNorth <= p_nTolerance;
}

CDigitalMapPath::CDigitalMapPath(int p_nCount) : m_nCount(0), m_nMinDimension(0)
{
    Resize(p_nCount);
}

CDigitalMapPath::CDigitalMapPath(CDigitalMapPath const& p_path) : m_nCount(0), m_nMinDimension(0)
{
    Resize(p_path.m_nCount);
    for (int i = 0; i < m_nCount; ++i)
        m_apt[i] = p_path.m_apt[i];
}

CDigitalMapPath::~CDigitalMapPath() = default;

void CDigitalMapPath::Resize(int p_nCount)
{
    if (p_nCount < 0)
        p_nCount = 0;
    // Old points are discarded and new ones start at (0, 0); a count of 0 or less leaves no array,
    // so Start and End must not be called then.
    m_apt.reset(p_nCount > 0 ? new CDigitalMapPoint[static_cast<size_t>(p_nCount)] : nullptr);
    m_nCount = p_nCount;
}

void CDigitalMapPath::Assign(CDigitalMapPath const* p_pSource)
{
    if (p_pSource == this)
        return;
    // The array is kept when the counts match; either way every point is overwritten below.
    if (p_pSource->m_nCount != m_nCount)
        Resize(p_pSource->m_nCount);
    for (int i = 0; i < m_nCount; ++i)
        m_apt[i] = p_pSource->m_apt[i];
    CalculateBounds();
}

void CDigitalMapPath::Assign(CProjectedPath const* p_pSource)
{
    if (p_pSource->Count() != m_nCount)
        Resize(p_pSource->Count());
    for (int i = 0; i < m_nCount; ++i)
        m_apt[i].Set(p_pSource->East(i), p_pSource->North(i));
    CalculateBounds();
}

void CDigitalMapPath::Assign(CProjectedRect const& p_rect)
{
    if (m_nCount != 4)
        Resize(4);
    m_apt[0].Set(p_rect.Left(), p_rect.Top());
    m_apt[1].Set(p_rect.Right(), p_rect.Top());
    m_apt[2].Set(p_rect.Right(), p_rect.Bottom());
    m_apt[3].Set(p_rect.Left(), p_rect.Bottom());
    CalculateBounds();
}

void CDigitalMapPath::CalculateBounds()
{
    // Reset first so an empty path answers an all-zero rectangle.
    m_rectBounds = CProjectedRect();
    if (m_nCount == 0)
        return;
    // Every tile load passes here for every point: plain minima and maxima,
    // which is what widening a rectangle point by point comes to.
    int nLeft = East(0), nRight = nLeft, nTop = North(0), nBottom = nTop;
    // North grows upward, so top is the largest north: (0, 0), (10, 5), (−3, 2) give left −3,
    // right 10, top 5, bottom 0.
    for (int i = 1; i < m_nCount; ++i) {
        const int nEast = East(i), nNorth = North(i);
        nLeft = std::min(nLeft, nEast);
        nRight = std::max(nRight, nEast);
        nTop = std::max(nTop, nNorth);
        nBottom = std::min(nBottom, nNorth);
    }
    m_rectBounds.Set(nLeft, nTop, nRight, nBottom, eProjNone);
}

CProjectedRect* CDigitalMapPath::ProjectedBounds()
{
    // A width of 0 stands for "not computed", so a vertical line or a single point is computed
    // again on every call.
    if (m_rectBounds.Width() == 0)
        CalculateBounds();
    return &m_rectBounds;
}

int CDigitalMapPath::MinDimension()
{
    if (m_rectBounds.Width() == 0)
        CalculateBounds();
    // Kept once non-zero: bounds 30 wide and 20 high give 20.
    if (m_nMinDimension == 0)
        m_nMinDimension = m_rectBounds.Width() < m_rectBounds.Height() ? m_rectBounds.Width() : m_rectBounds.Height();
    return m_nMinDimension;
}

bool CDigitalMapPath::PointInPolygon(int p_nEast, int p_nNorth) const
{
    const int n = m_nCount;
    // Fewer than three vertices enclose no area.
    if (n < 3)
        return false;
    // Start from a vertex off the scan line, so that every run of vertices on
    // the line is met from its start.
    int s = n - 1;
    // When vertices 0 … n−2 all lie on the line, s stays n−1; if that one lies on it too, the walk
    // below finds no crossing.
    for (int i = 0; i <= n - 2; ++i) {
        if (North(i) != p_nNorth) {
            s = i;
            break;
        }
    }
    int nCrossings = 0;
    int c = s;
    do {
        // The ring is closed: the vertex after the last is the first.
        const int nx = c + 1 == n ? 0 : c + 1;
        if (North(nx) == p_nNorth) {
            if (East(nx) == p_nEast)
                return true;
            // a walks to the first vertex after the run on the line, stopping at s, which lies off
            // the line unless every vertex is on it.
            int a = nx;
            while (North(a) == p_nNorth && a != s)
                a = a + 1 == n ? 0 : a + 1;
            // The run on the line counts as one crossing when the ring passes
            // through the line there rather than touching it.
            if (Side(North(c), p_nNorth) * Side(North(a), p_nNorth) < 0 && East(nx) >= p_nEast)
                ++nCrossings;
            c = a;
        } else {
            if (Side(North(c), p_nNorth) * Side(North(nx), p_nNorth) < 0) {
                const double x = East(c)
                    + (static_cast<double>(East(nx)) - East(c)) * (static_cast<double>(p_nNorth) - North(c))
                        / (static_cast<double>(North(nx)) - North(c));
                // The ray runs east, so an edge passing exactly through the point counts as
                // crossed.
                if (x >= p_nEast)
                    ++nCrossings;
            }
            c = nx;
        }
    } while (c != s);
    return (nCrossings & 1) != 0;
}

bool CDigitalMapPath::Contains(CDigitalMapPath const* p_pOther) const
{
    // Only vertices are tested, so an empty other path is contained.
    for (int i = 0; i < p_pOther->m_nCount; ++i) {
        if (!PointInPolygon(p_pOther->East(i), p_pOther->North(i)))
            return false;
    }
    return true;
}

int CDigitalMapPath::PointCountIn(CDigitalMapPath const* p_pOther) const
{
    int nInside = 0;
    for (int i = 0; i < m_nCount; ++i) {
        if (p_pOther->PointInPolygon(East(i), North(i)))
            ++nInside;
    }
    return nInside;
}

bool CDigitalMapPath::Intersects(CDigitalMapPath* p_pOther)
{
    // The bounds test rejects far-apart rings before the quadratic work below.
    if (!ProjectedBounds()->IntersectRect(*p_pOther->ProjectedBounds()))
        return false;
    if (PointCountIn(p_pOther) > 0 || p_pOther->PointCountIn(this) > 0)
        return true;
    // Every edge pair, closing edges included, is tested: count × count calls.
    for (int i = 0; i < p_pOther->m_nCount; ++i) {
        const int i2 = i + 1 == p_pOther->m_nCount ? 0 : i + 1;
        for (int j = 0; j < m_nCount; ++j) {
            const int j2 = j + 1 == m_nCount ? 0 : j + 1;
            if (SegmentIntersects(p_pOther->East(i), p_pOther->North(i), p_pOther->East(i2), p_pOther->North(i2),
                    East(j), North(j), East(j2), North(j2)))
                return true;
        }
    }
    return false;
}

bool CDigitalMapPath::SegmentIntersects(
    int p_x1, int p_y1, int p_x2, int p_y2, int p_x3, int p_y3, int p_x4, int p_y4)
{
    // 128 bits hold products of differences up to 2³³ each without overflow.
    const int128 dx21 = static_cast<int128>(p_x2) - p_x1, dy21 = static_cast<int128>(p_y2) - p_y1;
    const int128 dx43 = static_cast<int128>(p_x4) - p_x3, dy43 = static_cast<int128>(p_y4) - p_y3;
    const int128 dx31 = static_cast<int128>(p_x3) - p_x1, dy31 = static_cast<int128>(p_y3) - p_y1;
    // d is 0 for parallel segments, collinear overlapping ones included.
    const int128 d = dy21 * dx43 - dy43 * dx21;
    if (d == 0)
        return false;
    // s is the position along the second segment and t along the first; the 1e-7 margin lets ends
    // that only touch survive rounding. (0, 0)–(10, 0) and (5, −5)–(5, 5) give d = −100 and s = t
    // = 0.5.
    const double s = static_cast<double>(dx21 * dy31 - dy21 * dx31) / static_cast<double>(d);
    if (s < -1e-7)
        return false;
    const double t = static_cast<double>(dx43 * dy31 - dy43 * dx31) / static_cast<double>(d);
    return !(t < -1e-7 || s > 1.0000001 || t > 1.0000001);
}

CDigitalMapPoint* CDigitalMapPath::SegmentIntersection(CDigitalMapPoint const* p_p1, CDigitalMapPoint const* p_p2,
    CDigitalMapPoint const* p_p3, CDigitalMapPoint const* p_p4)
{
    // Consecutive segments sharing a vertex meet there.
    if (*p_p2 == *p_p3)
        return new CDigitalMapPoint(*p_p2);
    const int128 e1 = p_p1->East(), n1 = p_p1->North(), e2 = p_p2->East(), n2 = p_p2->North();
    const int128 e3 = p_p3->East(), n3 = p_p3->North(), e4 = p_p4->East(), n4 = p_p4->North();
    // r == u means equal slopes, so the lines are parallel.
    const int128 r = (n2 - n1) * (e4 - e3);
    const int128 u = (n4 - n3) * (e2 - e1);
    if (r == u)
        return new CDigitalMapPoint(ClampToInt((e2 + e3) / 2), ClampToInt((n2 + n3) / 2));
    // Nearly parallel lines can cross far outside any grid: x is held to the
    // int range before y is taken from it.
    const int128 x = ClampToInt(
        ((n3 - n1) * (e2 - e1) * (e4 - e3) + e1 * (n2 - n1) * (e4 - e3) - e3 * (n4 - n3) * (e2 - e1)) / (r - u));
    const int128 dE21 = e2 - e1 < 0 ? e1 - e2 : e2 - e1;
    const int128 dE43 = e4 - e3 < 0 ? e3 - e4 : e4 - e3;
    // The steeper line would magnify the error of x; both divisors are non-zero,
    // since two vertical lines are parallel.
    const int128 y = dE43 > dE21 ? n3 + (n4 - n3) * (x - e3) / (e4 - e3) : n1 + (n2 - n1) * (x - e1) / (e2 - e1);
    return new CDigitalMapPoint(static_cast<int>(x), ClampToInt(y));
}

CProjectedPoint CDigitalMapPath::Centroid() const
{
    if (m_nCount == 0)
        return CProjectedPoint();
    // Summed in doubles so that many large coordinates cannot overflow.
    double dEast = 0, dNorth = 0;
    for (int i = 0; i < m_nCount; ++i) {
        dEast += East(i);
        dNorth += North(i);
    }
    return CProjectedPoint(CutToInt(dEast / m_nCount), CutToInt(dNorth / m_nCount));
}

CDigitalMapPath* CDigitalMapPath::TrimDetails(int p_nTolerance) const
{
    // DistanceSqrd caps at INT_MAX, so a far point is kept unless the limit reaches it. With
    // tolerance 5 the limit is 25: a squared distance of 25 is dropped, 26 kept; the last point is
    // kept however close it lies.
    const int64_t nLimit = static_cast<int64_t>(p_nTolerance) * p_nTolerance;
    std::vector<int> vi;
    vi.reserve(static_cast<size_t>(m_nCount));
    for (int i = 0; i < m_nCount; ++i) {
        if (i == 0 || i == m_nCount - 1 || m_apt[i].DistanceSqrd(&m_apt[vi.back()]) > nLimit)
            vi.push_back(i);
    }
    auto* pResult = new CDigitalMapPath(static_cast<int>(vi.size()));
    for (size_t k = 0; k < vi.size(); ++k)
        pResult->m_apt[k] = m_apt[vi[k]];
    return pResult;
}

CDigitalMapPath* CDigitalMapPath::CreateOffsetPath(int p_nDistance) const
{
    auto* pResult = new CDigitalMapPath(*this);
    // The corners are worked out on the distinct vertices; a repeated vertex
    // has no direction of its own and takes the offset point of the first.
    std::vector<int> vi;
    for (int i = 0; i < m_nCount; ++i) {
        if (vi.empty() || !(m_apt[i] == m_apt[vi.back()]))
            vi.push_back(i);
    }
    const int n = static_cast<int>(vi.size());
    if (n < 2)
        return pResult;
    std::vector<CDigitalMapPoint> vpt(static_cast<size_t>(n));
    CDigitalMapPoint a, b, c, d;
    // The first offset point is the start of the first moved segment.
    OffsetSegment(m_apt[vi[0]], m_apt[vi[1]], p_nDistance, a, b);
    vpt[0] = a;
    // (a, b) is the current moved segment and (c, d) the next one; each inner corner is where
    // their lines meet.
    for (int k = 1; k <= n - 2; ++k) {
        OffsetSegment(m_apt[vi[k]], m_apt[vi[k + 1]], p_nDistance, c, d);
        CDigitalMapPoint joint;
        // 100 is a squared distance: ends within 10 m.
        if (c.DistanceSqrd(&b) <= 100) {
            // Ends this close give a steadier corner than the crossing of two
            // nearly parallel lines.
            joint.Set(ClampToInt((static_cast<int128>(b.East()) + c.East()) / 2),
                ClampToInt((static_cast<int128>(b.North()) + c.North()) / 2));
        } else {
            std::unique_ptr<CDigitalMapPoint> pCrossing(SegmentIntersection(&a, &b, &c, &d));
            joint = *pCrossing;
        }
        vpt[static_cast<size_t>(k)] = joint;
        // The joint normally lies on the line through c and d, so (joint, d) carries that line on
        // to the next corner.
        a = joint;
        b = d;
    }
    vpt[static_cast<size_t>(n - 1)] = b;
    // Each run of repeated vertices takes its offset point: A, A, B gives vi = {0, 2}, so indices
    // 0 and 1 get vpt[0] and index 2 gets vpt[1].
    for (int k = 0; k < n; ++k) {
        const int iEnd = k + 1 < n ? vi[static_cast<size_t>(k + 1)] : m_nCount;
        for (int i = vi[static_cast<size_t>(k)]; i < iEnd; ++i)
            pResult->m_apt[i] = vpt[static_cast<size_t>(k)];
    }
    return pResult;
}

CDigitalMapPath* CDigitalMapPath::CreateMidpointOffsetPath(int p_nDistance) const
{
    // n points give n − 1 segments; 0 or 1 point gives an empty path.
    auto* pResult = new CDigitalMapPath(m_nCount > 1 ? m_nCount - 1 : 0);
    for (int i = 0; i + 1 < m_nCount; ++i) {
        double dUx, dUy;
        Direction(m_apt[i], m_apt[i + 1], dUx, dUy);
        // Taken in 64 bits and cut toward zero: 3 and 4 give 3, −3 and −4 give −3.
        const int64_t nEast = (static_cast<int64_t>(East(i)) + East(i + 1)) / 2;
        const int64_t nNorth = (static_cast<int64_t>(North(i)) + North(i + 1)) / 2;
        // The same clockwise turn as OffsetSegment; a zero-length segment has direction (0, 0) and
        // stays at its midpoint.
        pResult->m_apt[i].Set(CutToInt(static_cast<double>(nEast) + p_nDistance * dUy),
            CutToInt(static_cast<double>(nNorth) - p_nDistance * dUx));
    }
    return pResult;
}
