// Cutting a path at a position and finding positions along it.
#include "geodesy/WorldPath.h"

#include <cmath>

namespace {

// Points this close (squared metres: 2 m) are one place to cut at.
constexpr int64_t kSamePlaceSqrd = 4;

}  // namespace

// The cut falls at the path point nearest p_pt. This path keeps the part before it, and the rest
// is returned as a new heap path owned by the caller. Fewer than two points, or nearest at the
// end, give nullptr.
CWorldPath* CWorldPath::Split(CProjectedPoint& p_pt)
{
    const int n = Count();
    if (n < 2)
        return nullptr;
    int i = 0;
    const CProjectedPoint cut = ClosestPointTo(p_pt, i);
    // Nearest to the last point: nothing follows it to cut off.
    if (i < 0 || i >= n - 1)
        return nullptr;
    const CWorldPoint& a = m_apt[i];
    const CWorldPoint& b = m_apt[i + 1];
    // On a segment of 2 m or less the path is cut at a rather than between a and b. The new path
    // starts at a, and this path ends at the point before a, so the two share no point.
    if (a.ProjectedDistanceSqrd(b) <= kSamePlaceSqrd) {
        // Cutting at the first point would leave this path empty and move the
        // whole track to the new one.
        if (i == 0)
            return nullptr;
        CWorldPath* pNew = new CWorldPath;
        pNew->m_proj = m_proj;
        pNew->m_apt.assign(m_apt.begin() + i, m_apt.end());
        m_apt.erase(m_apt.begin() + i, m_apt.end());
        return pNew;
    }
    const double d1 = a.ProjectedDistance(cut), d2 = b.ProjectedDistance(cut);
    int nAltitude = a.Altitude();
    double dTime = a.Time();
    if (d1 + d2 != 0) {
        // Each end is weighted by its distance to the other end. With altitudes 100 at a and 200
        // at b, and the cut 3 m from a and 1 m from b: (200·3 + 100·1) / 4 = 175.
        nAltitude = pathmath::Truncate((double(b.Altitude()) * d1 + double(a.Altitude()) * d2) / (d1 + d2));
        dTime = (b.Time() * d1 + a.Time() * d2) / (d1 + d2);
    }
    // Copying a keeps its other fields before the coordinates, altitude and time are replaced.
    CWorldPoint split = a;
    split.SetFromProjectedCoordinates(cut, nAltitude, dTime, m_proj);
    CWorldPath* pNew = new CWorldPath;
    pNew->m_proj = m_proj;
    // The split point ends this path and starts the new one.
    pNew->Add(split);
    pNew->m_apt.insert(pNew->m_apt.end(), m_apt.begin() + i + 1, m_apt.end());
    m_apt.erase(m_apt.begin() + i + 1, m_apt.end());
    Add(split);
    return pNew;
}

// The segment index and distance covered are locals here, so each call walks from p_iFrom afresh.
bool CWorldPath::PointAtPathDistance(double p_dDistance, int p_iFrom, CWorldPoint& p_pt, int& p_i) const
{
    int iSegment = p_iFrom;
    double dCovered = 0;
    return PointAtPathDistance(p_dDistance, iSegment, dCovered, p_pt, p_i);
}

// p_dDistance counts from the point where p_dCovered is 0. Because both references are updated, a
// caller asking for increasing distances can resume where the last walk stopped. Segments of 30
// and 40 m with distance 50: after the first, covered is 30; on the second, 20 remains and f is
// 0.5.
bool CWorldPath::PointAtPathDistance(double p_dDistance, int& p_iSegment, double& p_dCovered, CWorldPoint& p_pt,
                                     int& p_i) const
{
    const int n = Count();
    for (int i = p_iSegment; i < n - 1; ++i) {
        const CWorldPoint& a = Item(i);
        const CWorldPoint& b = Item(i + 1);
        const double dSegment = a.ProjectedDistance(b);
        if (p_dCovered + dSegment >= p_dDistance) {
            const double dRemaining = p_dDistance - p_dCovered;
            const pathmath::TVector d = pathmath::Between(a.ProjectedPoint(), b.ProjectedPoint());
            // A zero-length segment reached at exactly its start has no direction.
            const double f = dSegment == 0 ? 0 : dRemaining / dSegment;
            const int nEast = Sum32(a.East(), pathmath::Truncate(static_cast<double>(d.nEast) * f));
            const int nNorth = Sum32(a.North(), pathmath::Truncate(static_cast<double>(d.nNorth) * f));
            // The found point gets altitude 0 and time 0, and p_i is the index of its segment's
            // end.
            p_pt.SetFromProjectedCoordinates(nEast, nNorth, 0, 0, m_proj);
            p_i = i + 1;
            p_iSegment = i;
            return true;
        }
        p_dCovered += dSegment;
    }
    // When the distance lies beyond the end, p_dCovered holds the length walked, ready for the
    // next call.
    p_iSegment = n > 0 ? n - 1 : 0;
    return false;
}

// The result is the first place, from p_iFrom on, that lies at least p_nDistance in a straight
// line from the centre. Vertices inside the circle are skipped, then the segment into the first
// vertex outside is searched in whole metres. p_i is that vertex.
bool CWorldPath::PointAtDirectDistanceFrom(long p_nDistance, CWorldPoint& p_ptCentre, int p_iFrom, CWorldPoint& p_pt,
                                           int& p_i) const
{
    const int n = Count();
    const int64_t nRadiusSqrd = static_cast<int64_t>(p_nDistance) * p_nDistance;
    int i = p_iFrom < 0 ? 0 : p_iFrom;
    while (i < n && m_apt[i].ProjectedDistanceSqrd(p_ptCentre) < nRadiusSqrd)
        ++i;
    if (i >= n)
        return false;
    if (i == 0) {
        // The path starts far enough away: there is no segment to search.
        p_pt = m_apt[0];
        p_i = 0;
        return true;
    }
    const CWorldPoint& a = m_apt[i - 1];
    const pathmath::TVector d = pathmath::Between(a.ProjectedPoint(), m_apt[i].ProjectedPoint());
    const int64_t nLength = static_cast<int64_t>(a.ProjectedDistance(m_apt[i]));
    // The search starts 1 m past a, which is inside the circle.
    int64_t lo = 1, hi = nLength;
    if (i == p_iFrom)
        lo = static_cast<int64_t>(a.ProjectedDistance(p_ptCentre)) + 1;
    CWorldPoint candidate = a;
    // The binary search keeps the smallest step mid whose point lies at or outside the circle,
    // with f placing it mid metres along the segment.
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        const double f = static_cast<double>(mid) / static_cast<double>(nLength);
        candidate.SetFromProjectedCoordinates(pathmath::Truncate(a.East() + static_cast<double>(d.nEast) * f),
                                              pathmath::Truncate(a.North() + static_cast<double>(d.nNorth) * f), 0, 0,
                                              m_proj);
        if (candidate.ProjectedDistanceSqrd(p_ptCentre) >= nRadiusSqrd)
            hi = mid;
        else
            lo = mid + 1;
    }
    p_pt = candidate;
    p_i = i;
    return true;
}

// The result is the squared distance from p_pt to the infinite line through the two points. It is
// positive on the left of the direction from p_pt1 to p_pt2 and negative on the right. With (0,0),
// (10,0) and (4,3): 25 - 40²/100 = 9, on the left.
double CWorldPath::DistanceSqrd(CWorldPoint p_pt1, CWorldPoint p_pt2, CWorldPoint p_pt)
{
    const pathmath::TVector d = pathmath::Between(p_pt1.ProjectedPoint(), p_pt2.ProjectedPoint());
    const pathmath::TVector p = pathmath::Between(p_pt1.ProjectedPoint(), p_pt.ProjectedPoint());
    const double dE = static_cast<double>(d.nEast), dN = static_cast<double>(d.nNorth);
    const double pE = static_cast<double>(p.nEast), pN = static_cast<double>(p.nNorth);
    const double dDot = dE * pE + dN * pN;
    const double r = dE * dE + dN * dN;
    const double dMagnitude = pE * pE + pN * pN - dDot * dDot / r;
    // A cross product of -0 counts as the right-hand side.
    return std::signbit(pN * dE - pE * dN) ? -dMagnitude : dMagnitude;
}

// Index 0 gets the most negative distance over points p_iFrom to p_iTo inclusive, and index 1 the
// most positive. Both start at 0, so a side with no points reports 0.
void CWorldPath::CalcMaxDistanceSqrd(double* p_adDistance, CWorldPoint p_pt1, CWorldPoint p_pt2, int p_iFrom,
                                     int p_iTo) const
{
    p_adDistance[0] = p_adDistance[1] = 0;
    for (int i = p_iFrom; i <= p_iTo; ++i) {
        const double d = DistanceSqrd(p_pt1, p_pt2, Item(i));
        if (d < p_adDistance[0])
            p_adDistance[0] = d;
        if (d > p_adDistance[1])
            p_adDistance[1] = d;
    }
}

// The result is where the infinite line through the two points first crosses a segment between
// p_iFrom and p_iTo, or p_pt1 when none does. t is the position along the segment, and the small
// margins admit crossings at its very ends.
CProjectedPoint CWorldPath::Project(CProjectedPoint& p_pt1, CProjectedPoint& p_pt2, int p_iFrom, int p_iTo) const
{
    const double dLineEast = static_cast<double>(p_pt2.East()) - p_pt1.East();
    const double dLineNorth = static_cast<double>(p_pt2.North()) - p_pt1.North();
    for (int i = p_iFrom; i < p_iTo; ++i) {
        const CWorldPoint& a = Item(i);
        const CWorldPoint& b = Item(i + 1);
        const double dSegEast = static_cast<double>(b.East()) - a.East();
        const double dSegNorth = static_cast<double>(b.North()) - a.North();
        const double dDen = dSegNorth * dLineEast - dLineNorth * dSegEast;
        // A zero denominator means the segment is parallel to the line and has no single crossing.
        if (dDen == 0)
            continue;
        const double t = (dLineEast * (static_cast<double>(p_pt1.North()) - a.North()) -
                          dLineNorth * (static_cast<double>(p_pt1.East()) - a.East())) /
                         dDen;
        if (-0.0000001 < t && t < 1.0000001)
            return CProjectedPoint(Sum32(a.East(), pathmath::Truncate(t * dSegEast + 0.5)),
                                   Sum32(a.North(), pathmath::Truncate(t * dSegNorth + 0.5)));
    }
    return p_pt1;
}
