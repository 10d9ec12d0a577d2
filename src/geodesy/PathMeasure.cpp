// Lengths, spacing, distance to the path, bounds, enclosed area and direction.
#include "geodesy/WorldPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The squared distance reported for an empty path, and the longest squared
// segment a distance search considers.
constexpr int64_t kFarSqrd = 1000000000000000LL;
// Where the smallest spacing starts.
constexpr int64_t kMinSpacingStartSqrd = 5000000000000LL;
// Scanning the area stops being worth it beyond this many lines.
constexpr int kMaxScanLines = 100000;

}  // namespace

// The result depends on every point's east, north, longitude, latitude, time, altitude and
// projection, in order, and on the point count and the path's projection, so equal paths always
// give equal values.
uint64_t CWorldPath::Fingerprint() const
{
    // Four independent multiply-and-shift lanes, one per pair of fields, so
    // the processor runs them side by side: far cheaper than any measure of
    // the path, and any changed coordinate, time or count changes it.
    constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
    // Each step XORs the new value in, multiplies, then folds the high bits down by 29 so they
    // also reach the low bits.
    auto mix = [](uint64_t p_h, uint64_t p_n) {
        p_h = (p_h ^ p_n) * kMul;
        return p_h ^ (p_h >> 29);
    };
    // Going through uint32_t stops a negative value from sign-extending over the upper half:
    // pair(-1, 2) gives 0xFFFFFFFF00000002.
    auto pair = [](int p_a, int p_b) { return uint64_t(uint32_t(p_a)) << 32 | uint32_t(p_b); };
    uint64_t h1 = 0x9E3779B97F4A7C15ull, h2 = 0xC2B2AE3D27D4EB4Full, h3 = 0x165667B19E3779F9ull,
             h4 = 0x27D4EB2F165667C5ull;
    for (const CWorldPoint& pt : m_apt) {
        uint64_t nTime = 0;
        const double dTime = pt.Time();
        // The double's bit pattern is hashed as it stands, not converted, so any change of time
        // changes the lane; +0 and -0 hash differently.
        std::memcpy(&nTime, &dTime, sizeof nTime);
        h1 = mix(h1, pair(pt.East(), pt.North()));
        h2 = mix(h2, pair(pt.Longitude(), pt.Latitude()));
        h3 = mix(h3, nTime);
        h4 = mix(h4, pair(pt.Altitude(), static_cast<int>(pt.Projection())));
    }
    // The final value is seeded with the count and the path projection, so empty paths with
    // different projections still differ.
    uint64_t h = mix(uint64_t(m_apt.size()), uint64_t(m_proj));
    for (const uint64_t n : {h1, h2, h3, h4})
        h = mix(h, n);
    return h;
}

// Straight projected distances between neighbours are summed, so a path with fewer than two points
// has length 0.
double CWorldPath::ProjectedLength() const
{
    double d = 0;
    for (size_t i = 1; i < m_apt.size(); ++i)
        d += m_apt[i - 1].ProjectedDistance(m_apt[i]);
    return d;
}

double CWorldPath::SemiCircleLength() const
{
    double d = 0;
    for (size_t i = 1; i < m_apt.size(); ++i)
        d += m_apt[i - 1].SemiCircleDistance(m_apt[i]);
    return d;
}

// Squared integer gaps are compared, and the single square root is taken at the end; fewer than
// two points give 0.
double CWorldPath::MaxPointSpacing() const
{
    int64_t nMax = 0;
    for (size_t i = 1; i < m_apt.size(); ++i)
        nMax = std::max(nMax, m_apt[i - 1].ProjectedDistanceSqrd(m_apt[i]));
    return std::sqrt(static_cast<double>(nMax));
}

// Because the minimum starts at kMinSpacingStartSqrd, a path with fewer than two points, or whose
// gaps are all longer, reports the square root of that value.
double CWorldPath::MinPointSpacing() const
{
    int64_t nMin = kMinSpacingStartSqrd;
    for (size_t i = 1; i < m_apt.size(); ++i)
        nMin = std::min(nMin, m_apt[i - 1].ProjectedDistanceSqrd(m_apt[i]));
    return std::sqrt(static_cast<double>(nMin));
}

// The mean gap is the length divided by the number of gaps: three points spanning 100 m give 50.
double CWorldPath::AveragePointSpacing() const
{
    if (m_apt.size() < 2)
        return 0;
    return ProjectedLength() / static_cast<double>(m_apt.size() - 1);
}

double CWorldPath::ProjectedDistanceSqrd(int p_i, int p_j) const
{
    return static_cast<double>(Item(p_i).ProjectedDistanceSqrd(Item(p_j)));
}

// The result is the smallest squared distance from p_pt to any vertex or segment. With one point
// it is the distance to that point; an empty path gives kFarSqrd.
int64_t CWorldPath::ProjectedDistanceSqrd(CProjectedPoint& p_pt) const
{
    const size_t n = m_apt.size();
    if (n == 0)
        return kFarSqrd;
    int64_t nBest = m_apt[0].ProjectedDistanceSqrd(p_pt);
    for (size_t i = 1; i < n; ++i) {
        const CWorldPoint& a = m_apt[i - 1];
        const CWorldPoint& b = m_apt[i];
        const pathmath::TProbe probe(a.ProjectedPoint(), b.ProjectedPoint(), p_pt);
        int64_t nCandidate;
        // A non-positive dot product puts the point behind a, so a is its nearest point on this
        // segment.
        if (probe.nDot <= 0) {
            nCandidate = a.ProjectedDistanceSqrd(p_pt);
        } else {
            // A segment longer than the limit adds no candidate at all, not even its ends.
            if (probe.r > kFarSqrd)
                continue;
            const double x = probe.r < 1 ? -1.0 : probe.DotSqrdOverR();
            // A degenerate segment (r below 1) forces x to -1, so b's distance is used; x beyond r
            // means the point lies past b.
            if (x < 0 || x > static_cast<double>(probe.r))
                nCandidate = b.ProjectedDistanceSqrd(p_pt);
            else
                nCandidate = pathmath::LengthSqrd(probe.p) - static_cast<int64_t>(x);
        }
        nBest = std::min(nBest, nCandidate);
    }
    return nBest;
}

int64_t CWorldPath::ProjectedDistanceSqrd(CWorldPoint& p_pt) const
{
    CProjectedPoint pt = p_pt.ProjectedPoint();
    return ProjectedDistanceSqrd(pt);
}

double CWorldPath::ProjectedDistance(CProjectedPoint& p_pt) const
{
    return std::sqrt(static_cast<double>(ProjectedDistanceSqrd(p_pt)));
}

double CWorldPath::ProjectedDistance(CWorldPoint& p_pt) const
{
    return std::sqrt(static_cast<double>(ProjectedDistanceSqrd(p_pt)));
}

// The point returned is the nearest on the polyline. If a vertex wins, p_i is that vertex's index.
// If a segment's foot wins, p_i is the index of the segment's start. An empty path gives p_i = -1
// and (0, 0).
CProjectedPoint CWorldPath::ClosestPointTo(CProjectedPoint& p_pt, int& p_i) const
{
    const size_t n = m_apt.size();
    if (n == 0) {
        p_i = -1;
        return CProjectedPoint(0, 0);
    }
    CProjectedPoint best = m_apt[0].ProjectedPoint();
    p_i = 0;
    if (n == 1)
        return best;
    int64_t nBest = m_apt[0].ProjectedDistanceSqrd(p_pt);
    for (size_t i = 1; i < n; ++i) {
        const CProjectedPoint a = m_apt[i - 1].ProjectedPoint();
        const CProjectedPoint b = m_apt[i].ProjectedPoint();
        // A repeated point needs no check: it equals a, which was already tested as the first
        // point or as the previous segment's end.
        if (a == b)
            continue;
        const int64_t nToB = m_apt[i].ProjectedDistanceSqrd(p_pt);
        if (nToB < nBest) {
            nBest = nToB;
            best = b;
            p_i = static_cast<int>(i);
        }
        const pathmath::TVector d = pathmath::Between(a, b);
        const int64_t nDot = pathmath::Dot(d, pathmath::Between(a, p_pt));
        // A negative dot product means the foot would lie before a, whose distance has already
        // been counted.
        if (nDot < 0)
            continue;
        const double dLength = std::sqrt(static_cast<double>(pathmath::LengthSqrd(d)));
        const double dProj = dLength == 0 ? 0 : static_cast<double>(nDot) / dLength;
        if (dProj > dLength)
            continue;
        // For a=(0,0), b=(10,0) and a point at (4,3): the dot product is 40, the length 10 and
        // dProj 4, so the foot is (4,0). Its squared distance is 9, which beats 25 for a and 45
        // for b.
        const CProjectedPoint foot(pathmath::Truncate(a.East() + static_cast<double>(d.nEast) * dProj / dLength),
                                   pathmath::Truncate(a.North() + static_cast<double>(d.nNorth) * dProj / dLength));
        const int64_t nToFoot = foot.DistanceSqrd(p_pt);
        // Strict comparisons keep the earliest candidate when distances tie.
        if (nToFoot < nBest) {
            nBest = nToFoot;
            best = foot;
            p_i = static_cast<int>(i - 1);
        }
    }
    return best;
}

CWorldBounds CWorldPath::WorldBounds() const
{
    if (m_apt.empty())
        return CWorldBounds();
    CWorldPoint first = m_apt[0];
    CWorldBounds bounds(first);
    for (size_t i = 1; i < m_apt.size(); ++i) {
        CWorldPoint pt = m_apt[i];
        bounds.Expand(pt);
    }
    return bounds;
}

// An empty path leaves all four outputs unchanged. The else-if is enough because the bounds start
// at the first point: a value above the north bound cannot also be below the south one.
void CWorldPath::CalcBounds(long& p_nNorth, long& p_nWest, long& p_nSouth, long& p_nEast) const
{
    if (m_apt.empty())
        return;
    p_nNorth = p_nSouth = m_apt[0].Latitude();
    p_nWest = p_nEast = m_apt[0].Longitude();
    for (size_t i = 1; i < m_apt.size(); ++i) {
        const long nLatitude = m_apt[i].Latitude(), nLongitude = m_apt[i].Longitude();
        if (CompareSemiCircles(nLatitude, p_nNorth) > 0)
            p_nNorth = nLatitude;
        else if (CompareSemiCircles(nLatitude, p_nSouth) < 0)
            p_nSouth = nLatitude;
        if (CompareSemiCircles(nLongitude, p_nWest) < 0)
            p_nWest = nLongitude;
        else if (CompareSemiCircles(nLongitude, p_nEast) > 0)
            p_nEast = nLongitude;
    }
}

// Plain integer minima and maxima of latitude and longitude are projected at all four corners.
// Each edge then takes the outer of its two corners, because the projection need not keep a line
// of latitude level.
CProjectedRect CWorldPath::BoundsRect() const
{
    CProjectedRect rect;
    rect.SetProjection(m_proj);
    if (m_apt.empty())
        return rect;
    int nWest = m_apt[0].Longitude(), nEast = nWest, nSouth = m_apt[0].Latitude(), nNorth = nSouth;
    for (const CWorldPoint& pt : m_apt) {
        nWest = std::min(nWest, pt.Longitude());
        nEast = std::max(nEast, pt.Longitude());
        nSouth = std::min(nSouth, pt.Latitude());
        nNorth = std::max(nNorth, pt.Latitude());
    }
    auto corner = [this](int p_nLatitude, int p_nLongitude) {
        CWorldPoint pt;
        pt.Set(p_nLatitude, p_nLongitude, 0, 0);
        // A corner that cannot be projected becomes (0, 0), which then takes part in the extremes.
        if (!pt.SetProjection(m_proj))
            return CProjectedPoint(0, 0);
        return pt.ProjectedPoint();
    };
    const CProjectedPoint nw = corner(nNorth, nWest), ne = corner(nNorth, nEast);
    const CProjectedPoint se = corner(nSouth, nEast), sw = corner(nSouth, nWest);
    rect.Set(std::min(sw.East(), nw.East()), std::max(nw.North(), ne.North()), std::max(se.East(), ne.East()),
             std::min(sw.North(), se.North()), m_proj);
    return rect;
}

// The ring is scanned with horizontal lines. Sorted crossings pair up into spans inside the ring,
// and each span contributes its width times the spacing. The sum is in square metres and is
// divided by 10000 to give hectares.
double CWorldPath::AreaEnclosed() const
{
    const CProjectedRect rect = BoundsRect();
    const int64_t nWidth = int64_t(rect.Right()) - rect.Left();
    const int64_t nHeight = int64_t(rect.Top()) - rect.Bottom();
    const int64_t nArea = nWidth * nHeight;
    // Scan spacing by the bounds' area in square metres: the first whose
    // threshold the area exceeds, else 2 m.
    static constexpr struct {
        int64_t nOver;
        int nSpacing;
    } aSpacing[] = {{2147483647, 1024}, {100000000, 40}, {25000000, 20}, {9000000, 10},
                    {4000000, 6},       {1000000, 4},     {90000, 3}};
    int nSpacing = 2;
    for (const auto& s : aSpacing) {
        if (nArea > s.nOver) {
            nSpacing = s.nSpacing;
            break;
        }
    }
    // A height of 3000 m at a spacing of 6 gives 500 lines.
    const int64_t nLines = nHeight / nSpacing;
    // A path needing too many lines reports 0 instead of a partial area.
    if (nLines > kMaxScanLines)
        return 0;
    double dSum = 0;
    CDoubleArray crossings;
    for (int64_t i = 0; i < nLines; ++i) {
        // The first line lies half a spacing above the top edge.
        const int64_t nNorth = rect.Top() - i * nSpacing + nSpacing / 2;
        // Intersections takes an int, so lines outside that range are skipped.
        if (nNorth < INT32_MIN || nNorth > INT32_MAX)
            continue;
        Intersections(&crossings, static_cast<int>(nNorth));
        // Crossings k and k+1 bound an inside span; an unpaired last crossing is ignored.
        for (int k = 0; k + 1 < crossings.GetSize(); k += 2)
            dSum += (crossings.m_ad[k + 1] - crossings.m_ad[k]) * nSpacing;
    }
    return dSum / 10000;
}

// The path is treated as a closed ring, with the last point joined to the first. Crossings come
// back as east coordinates sorted ascending.
void CWorldPath::Intersections(CDoubleArray* p_pArray, int p_nNorth) const
{
    p_pArray->RemoveAll();
    const int n = Count();
    const double y = p_nNorth;
    for (int i = 0; i < n; ++i) {
        int j = i + 1 < n ? i + 1 : 0;
        if (m_apt[j].North() == p_nNorth) {
            // A run of points on the line counts once, when the ring passes
            // through it to the other side, and it crosses where it leaves
            // the line: at the run's last point, which lies on the line.
            const int nBefore = m_apt[i].North();
            int iOnLine = j;
            while (m_apt[j].North() == p_nNorth && i < n - 1) {
                iOnLine = j;
                ++i;
                j = i + 1 < n ? i + 1 : 0;
            }
            const int nAfter = m_apt[j].North();
            // A run counts only if the ring arrives from one side and leaves to the other. With y
            // = 10, a run reached from 5 and left to 15 adds one crossing; left to 7 it adds none.
            if (Sign(nAfter - y) != Sign(nBefore - y) && nAfter != nBefore)
                p_pArray->Add(m_apt[iOnLine].East());
        } else {
            const double dNi = m_apt[i].North(), dNj = m_apt[j].North();
            // The strict tests leave endpoints that lie on the line to the other branch, so a
            // vertex is never counted twice.
            if ((dNi > y && y > dNj) || (dNi < y && y < dNj)) {
                const double dEi = m_apt[i].East(), dEj = m_apt[j].East();
                // For (0,0) to (10,20) at y = 5: 0 + 10 · 5 / 20 = 2.5.
                p_pArray->Add(dEi + (dEj - dEi) * (y - dNi) / (dNj - dNi));
            }
        }
    }
    std::sort(p_pArray->m_ad.begin(), p_pArray->m_ad.end());
}

// A ray is cast eastward, counting the edges it crosses at or east of the point; an odd count
// means inside. A point exactly on a vertex counts as inside.
bool CWorldPath::PointInPolygon(int p_nEast, int p_nNorth) const
{
    const int n = Count();
    const double x = p_nEast, y = p_nNorth;
    int nCrossings = 0;
    for (int i = 0; i < n; ++i) {
        int j = i + 1 < n ? i + 1 : 0;
        if (m_apt[j].North() == p_nNorth) {
            if (m_apt[j].East() == p_nEast)
                return true;
            const int nBefore = m_apt[i].North();
            const int nRunEast = m_apt[j].East();
            // The run is not followed round the ring: one that reaches the
            // last point counts nothing.
            while (j < n && m_apt[j].North() == p_nNorth) {
                ++i;
                ++j;
            }
            if (j < n && Sign(m_apt[j].North() - y) * Sign(nBefore - y) < 0 && nRunEast >= p_nEast)
                ++nCrossings;
        } else {
            const double dNi = m_apt[i].North(), dNj = m_apt[j].North();
            if ((dNi > y && y > dNj) || (dNi < y && y < dNj)) {
                const double dEi = m_apt[i].East(), dEj = m_apt[j].East();
                // The crossing is truncated before it is compared with the point's east.
                if (std::trunc(dEi + (dEj - dEi) * (y - dNi) / (dNj - dNi)) >= x)
                    ++nCrossings;
            }
        }
    }
    return nCrossings % 2 == 1;
}

// The result is the arctangent of the least-squares slope of north on east, over the first or last
// five points or fewer. It lies between -π/2 and π/2, so opposite directions give the same angle;
// fewer than two points give 0.
double CWorldPath::Angle(bool p_bEnd) const
{
    const int n = Count();
    if (n <= 1)
        return 0;
    const int k = std::min(5, n);
    const int iFirst = p_bEnd ? n - k : 0;
    double dMeanEast = 0, dMeanNorth = 0;
    for (int i = iFirst; i < iFirst + k; ++i) {
        dMeanEast += m_apt[i].East();
        dMeanNorth += m_apt[i].North();
    }
    dMeanEast /= k;
    dMeanNorth /= k;
    double dSxx = 0, dSxy = 0;
    for (int i = iFirst; i < iFirst + k; ++i) {
        const double dE = m_apt[i].East() - dMeanEast, dN = m_apt[i].North() - dMeanNorth;
        dSxx += dE * dE;
        dSxy += dN * dE;
    }
    if (dSxx != 0)
        return std::atan(dSxy / dSxx);
    // A vertical fit returns ±π/2 by the sign of dSxy. Identical points, where both sums are 0,
    // give +π/2.
    return dSxy < 0 ? -1.570796326794895 : 1.570796326794895;
}
