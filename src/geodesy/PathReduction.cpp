// Thinning and densifying paths: the deviation of points from a chord, the
// fitted path (track to route), the rationed path (GPS track limits), the
// smoothed path and evenly spaced insertions.
#include "geodesy/WorldPath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace {

// Turns sharper than this (30°, radians) keep the corner point when smoothing.
constexpr double kSmoothTurn = 0.5235987755833333;
// The spacing CanSmooth tries, in metres.
constexpr double kCanSmoothSpacing = 20;

// Squared distance from a point to the chord from a to b (d = b - a, r = |d|²),
// with the perpendicular part exact: |p|² - floor(dot²/r) in 128 bits, which
// overflows 64 bits for chords over about 55 km.
int64_t PointDeviation(CProjectedPoint const& p_a, CProjectedPoint const& p_b, pathmath::TVector const& p_d,
                       int64_t p_r, CProjectedPoint const& p_pt)
{
    const pathmath::TVector p = pathmath::Between(p_a, p_pt);
    const __int128 nDot = static_cast<__int128>(p_d.nEast) * p.nEast + static_cast<__int128>(p_d.nNorth) * p.nNorth;
    if (nDot <= 0)
        return p_a.DistanceSqrd(p_pt);
    const __int128 x = nDot * nDot / p_r;
    if (x > p_r)
        return p_b.DistanceSqrd(p_pt);
    const __int128 nSqrd = static_cast<__int128>(p.nEast) * p.nEast + static_cast<__int128>(p.nNorth) * p.nNorth;
    return static_cast<int64_t>(nSqrd - x);
}

// One side of a convex hull that points join one at a time in any order:
// the vertices by east, each side turning the same way. The lower side is kept
// as an upper side of the mirrored points.
class CHalfHull {
public:
    explicit CHalfHull(int64_t p_nSign) : m_nSign(p_nSign) {}
    void Clear() { m_vertices.clear(); }

    void Insert(int64_t p_x, int64_t p_yIn)
    {
        const int64_t y = p_yIn * m_nSign;
        auto it = m_vertices.lower_bound(p_x);
        if (it != m_vertices.end() && it->first == p_x) {
            if (it->second >= y)
                return;
            it = m_vertices.erase(it);
        } else if (it != m_vertices.end() && it != m_vertices.begin()) {
            if (Cross(P(*std::prev(it)), P(*it), {p_x, y}) <= 0)
                return;  // on or under the side already
        }
        it = m_vertices.emplace_hint(it, p_x, y);
        // Vertices that no longer bulge outward go, to the right and to the left.
        for (;;) {
            auto next = std::next(it);
            if (next == m_vertices.end() || std::next(next) == m_vertices.end())
                break;
            if (Cross(P(*it), P(*next), P(*std::next(next))) < 0)
                break;
            m_vertices.erase(next);
        }
        while (it != m_vertices.begin()) {
            auto previous = std::prev(it);
            if (previous == m_vertices.begin())
                break;
            if (Cross(P(*std::prev(previous)), P(*previous), P(*it)) < 0)
                break;
            m_vertices.erase(previous);
        }
    }

    template <typename F> void ForEach(F p_f) const
    {
        for (const auto& v : m_vertices)
            p_f(v.first, v.second * m_nSign);
    }

private:
    struct TPlain {
        int64_t x, y;
    };
    // Positive for a left turn from a through b to c.
    static __int128 Cross(TPlain p_a, TPlain p_b, TPlain p_c)
    {
        const __int128 dx1 = p_b.x - p_a.x, dy1 = p_b.y - p_a.y;
        const __int128 dx2 = p_c.x - p_b.x, dy2 = p_c.y - p_b.y;
        return dx1 * dy2 - dy1 * dx2;
    }
    static TPlain P(std::pair<const int64_t, int64_t> const& p_v) { return {p_v.first, p_v.second}; }

    int64_t m_nSign;
    std::map<int64_t, int64_t> m_vertices;
};

// The points strictly between a chord's ends, as their convex hull. The
// deviation from a chord is the rounded-up squared distance to a segment, a
// convex function of the point, so its largest value over the points is found
// on a hull vertex: the fitted path asks for it without scanning every point
// since the anchor each time.
class CChordPoints {
public:
    void Clear()
    {
        m_upper.Clear();
        m_lower.Clear();
        m_bEmpty = true;
    }
    void Add(CProjectedPoint const& p_pt)
    {
        m_upper.Insert(p_pt.East(), p_pt.North());
        m_lower.Insert(p_pt.East(), p_pt.North());
        m_bEmpty = false;
    }
    int64_t Deviation(CProjectedPoint const& p_a, CProjectedPoint const& p_b) const
    {
        if (m_bEmpty)
            return 0;
        const pathmath::TVector d = pathmath::Between(p_a, p_b);
        const int64_t r = pathmath::LengthSqrd(d);
        if (r == 0)
            return 0;
        int64_t nMax = 0;
        auto visit = [&](int64_t p_x, int64_t p_y) {
            const CProjectedPoint pt(static_cast<int>(p_x), static_cast<int>(p_y));
            nMax = std::max(nMax, PointDeviation(p_a, p_b, d, r, pt));
        };
        m_upper.ForEach(visit);
        m_lower.ForEach(visit);
        return nMax;
    }

private:
    CHalfHull m_upper{1};
    CHalfHull m_lower{-1};
    bool m_bEmpty = true;
};

// Beyond this, 32-bit coordinate differences could wrap and the hull's plain
// geometry would no longer match the deviations.
bool HullSafe(std::vector<CWorldPoint> const& p_apt)
{
    constexpr int nLimit = 1 << 30;
    for (const CWorldPoint& pt : p_apt)
        if (pt.East() >= nLimit || pt.East() <= -nLimit || pt.North() >= nLimit || pt.North() <= -nLimit)
            return false;
    return true;
}

}  // namespace

int64_t CWorldPath::DeviationSqrd(int p_iFrom, int p_iTo) const
{
    const CProjectedPoint a = Item(p_iFrom).ProjectedPoint(), b = Item(p_iTo).ProjectedPoint();
    const pathmath::TVector d = pathmath::Between(a, b);
    const int64_t r = pathmath::LengthSqrd(d);
    if (r == 0)
        return 0;
    int64_t nMax = 0;
    for (int i = p_iFrom + 1; i < p_iTo; ++i)
        nMax = std::max(nMax, PointDeviation(a, b, d, r, m_apt[i].ProjectedPoint()));
    return nMax;
}

CWorldPath* CWorldPath::CalcFittedPath(int p_nMaxPoints, int p_nToleranceSqrd) const
{
    CWorldPath* pResult = new CWorldPath;
    pResult->m_proj = m_proj;
    const int n = Count();
    if (n == 0)
        return pResult;
    std::vector<int> aiKept{0};
    if (n <= 2 || p_nMaxPoints < 3) {
        if (n >= 2)
            aiKept.push_back(n - 1);
    } else {
        const bool bHull = HullSafe(m_apt);
        CChordPoints chord;
        // Wider than the 32 bits the tolerance is given in, so that paths
        // straying by more than about 46 km still end.
        constexpr int64_t nToleranceCap = std::numeric_limits<int64_t>::max() / 4;
        int64_t nTolerance = p_nToleranceSqrd, nIncrement = 0;
        bool bFirstPass = true;
        for (;;) {
            int anchor = 0;
            int64_t nPrevious = 999999999;
            chord.Clear();
            for (int j = 2; j <= n - 2; ++j) {
                int64_t nDeviation;
                if (bHull) {
                    if (j - 1 > anchor)
                        chord.Add(m_apt[j - 1].ProjectedPoint());
                    nDeviation = chord.Deviation(m_apt[anchor].ProjectedPoint(), m_apt[j].ProjectedPoint());
                } else {
                    nDeviation = DeviationSqrd(anchor, j);
                }
                if (nDeviation > nTolerance || (bFirstPass && nDeviation > nTolerance / 4 && nPrevious == 0)) {
                    aiKept.push_back(j - 1);
                    anchor = j - 1;
                    nPrevious = 999999999;
                    chord.Clear();
                } else {
                    nPrevious = nDeviation;
                }
            }
            aiKept.push_back(n - 1);
            if (static_cast<int64_t>(aiKept.size()) <= p_nMaxPoints)
                break;
            if (nTolerance >= nToleranceCap) {
                aiKept.assign({0, n - 1});
                break;
            }
            if (static_cast<int64_t>(aiKept.size()) > 2 * static_cast<int64_t>(p_nMaxPoints) && nIncrement != 0)
                nIncrement = std::min(nIncrement * 2, nToleranceCap);
            else
                nIncrement += 8;
            aiKept.assign({0});
            bFirstPass = false;
            nTolerance = std::min(nTolerance + nIncrement, nToleranceCap);
        }
    }
    for (int i : aiKept)
        pResult->Add(m_apt[i]);
    return pResult;
}

CWorldPath* CWorldPath::RationPath(int p_nMaxPoints) const
{
    CWorldPath* pResult = new CWorldPath;
    pResult->m_proj = m_proj;
    const int n = Count();
    if (p_nMaxPoints >= n) {
        pResult->m_apt = m_apt;
        return pResult;
    }
    // The promise is at most that many points, even where it leaves no room
    // for both ends.
    if (p_nMaxPoints <= 0)
        return pResult;
    pResult->Add(m_apt[0]);
    if (p_nMaxPoints == 1)
        return pResult;
    const double dStep = SemiCircleLength() / p_nMaxPoints;
    double dRun = 0;
    const CWorldPoint* pPrevious = &m_apt[0];
    for (int i = 1; i < n; ++i) {
        if (i == n - 1) {
            pResult->Add(m_apt[i]);
            break;
        }
        // A stationary track has no length to spread points over.
        if (!(dStep > 0))
            continue;
        dRun += pPrevious->SemiCircleDistance(m_apt[i]);
        pPrevious = &m_apt[i];
        // One point short of the limit, leaving room for the last.
        const double dLimit = std::min(std::trunc(dRun / dStep), static_cast<double>(p_nMaxPoints - 1));
        if (pResult->Count() < dLimit)
            pResult->Add(m_apt[i]);
    }
    return pResult;
}

CWorldPath* CWorldPath::SmoothPath(double p_dSpacing) const
{
    CWorldPath* pResult = new CWorldPath;
    pResult->m_proj = m_proj;
    const size_t n = m_apt.size();
    if (n == 0)
        return pResult;
    // Only the last of the candidates since the last kept point matters.
    bool bPending = false;
    CWorldPoint pending;
    CWorldPoint kept = m_apt[0];
    pResult->Add(kept);
    const double dSpacingSqrd = p_dSpacing * p_dSpacing;
    const double dLegSqrd = dSpacingSqrd / 9;
    for (size_t i = 1; i < n; ++i) {
        const CWorldPoint& pt = m_apt[i];
        bool bKeep = kept.ProjectedDistance(pt) >= p_dSpacing || i == n - 1;
        if (bPending && static_cast<double>(kept.ProjectedDistanceSqrd(pending)) > dLegSqrd &&
            static_cast<double>(pending.ProjectedDistanceSqrd(pt)) > dLegSqrd) {
            // Headings compared without wrapping: either side of due west counts as a turn.
            if (std::fabs(kept.Angle(pending) - pending.Angle(pt)) > kSmoothTurn) {
                pResult->Add(pending);
                kept = pending;
                bPending = false;
                bKeep = kept.ProjectedDistance(pt) >= p_dSpacing || i == n - 1;
            }
        }
        if (bKeep) {
            pResult->Add(pt);
            kept = pt;
            bPending = false;
        } else if (!bPending || static_cast<double>(pending.ProjectedDistanceSqrd(pt)) > dLegSqrd) {
            pending = pt;
            bPending = true;
        }
    }
    return pResult;
}

bool CWorldPath::CanSmooth() const
{
    CWorldPath* pSmooth = SmoothPath(kCanSmoothSpacing);
    const bool b = pSmooth->Count() < 0.9 * Count();
    delete pSmooth;
    return b;
}

int CWorldPath::AddPointsAfter(int p_i, int p_nSpacing)
{
    const CWorldPoint a = Item(p_i);
    if (p_i >= Count() - 1 || p_nSpacing <= 0)
        return 0;
    const CWorldPoint b = m_apt[p_i + 1];
    const double d = a.ProjectedDistance(b);
    const int k = std::max(pathmath::Truncate(std::ceil(d / p_nSpacing)) - 1, 0);
    const pathmath::TVector v = pathmath::Between(a.ProjectedPoint(), b.ProjectedPoint());
    const int64_t nRise = int64_t(b.Altitude()) - a.Altitude();
    for (int j = 1; j <= k; ++j) {
        CWorldPoint pt = a;
        pt.SetFromProjectedCoordinates(static_cast<int>(a.East() + j * v.nEast / (k + 1)),
                                       static_cast<int>(a.North() + j * v.nNorth / (k + 1)),
                                       static_cast<int>(a.Altitude() + j * nRise / (k + 1)),
                                       a.Time() + j * (b.Time() - a.Time()) / (k + 1), m_proj);
        InsertAfter(p_i + j - 1, pt);
    }
    return k;
}
