// A feature measured against a map position, and the edits of a line's path:
// the pen tools of the drawing mode (pencil, eraser, nudge), the straight
// line tool, splitting at a point or at time gaps, reversing and the choice
// of the end two lines are joined at. Positions are metres of the feature's
// current grid.
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Half the side of the repaint box a point needs, and how far inside the box
// a point must lie to leave it as it is.
constexpr int kInvalidMargin = 80;
constexpr int kInvalidInside = 40;
constexpr double kLengthSmoothing = 80;
constexpr double kMinExtendStep = 1;
// Squared spacings of the nudge's tidy pass and of CheckPathSpacing.
constexpr int64_t kCloseSqrd = 15 * 15;
constexpr int64_t kBunchedSqrd = 30 * 30;
constexpr int64_t kGapSqrd = 40 * 40;
constexpr int kFillSpacing = 30;
constexpr int kMaxSpacingRemovals = 4;
constexpr double kSpeedRatio = 1.5;
// Metres per day of 1 km/h.
constexpr double kMetresPerDayPerKmh = 24000;
constexpr double kHoursPerDay = 24;

int64_t DistanceSqrd(CWorldPath const& p_path, int p_i, int p_j)
{
    return p_path.Item(static_cast<unsigned long>(p_i)).ProjectedDistanceSqrd(p_path.Item(static_cast<unsigned long>(p_j)));
}

// The point halfway between two points: mean east, north, altitude and time.
CWorldPoint Midpoint(CWorldPoint const& p_a, CWorldPoint const& p_b, EProjection p_proj)
{
    CWorldPoint pt = p_a;
    pt.SetFromProjectedCoordinates(static_cast<int>((int64_t(p_a.East()) + p_b.East()) / 2),
                                   static_cast<int>((int64_t(p_a.North()) + p_b.North()) / 2),
                                   static_cast<int>((int64_t(p_a.Altitude()) + p_b.Altitude()) / 2),
                                   (p_a.Time() + p_b.Time()) / 2, p_proj);
    return pt;
}

// The point moved along the ray from the pen through it by the factor.
CWorldPoint Pushed(CWorldPoint const& p_pt, CProjectedPoint p_ptPen, double p_dFactor, bool p_bRound, EProjection p_proj)
{
    auto coordinate = [&](int p_nPen, int p_nOwn) {
        const double d = p_nPen + (static_cast<double>(p_nOwn) - p_nPen) * p_dFactor;
        return pathmath::Truncate(p_bRound ? std::round(d) : d);
    };
    CWorldPoint pt = p_pt;
    if (!pt.SetFromProjectedCoordinates(coordinate(p_ptPen.East(), p_pt.East()), coordinate(p_ptPen.North(), p_pt.North()),
                                        p_pt.Altitude(), p_pt.Time(), p_proj))
        return p_pt;
    return pt;
}

}  // namespace

// ---------------------------------------------------------------- distances

double CUserFeature::ProjectedDistance(CProjectedPoint p_pt)
{
    double d = m_wpointRoot.ProjectedDistance(p_pt);
    CWorldPath* pPath = Path();
    if (pPath->Count() > 0)
        d = std::min(d, pPath->ProjectedDistance(p_pt));
    if (IsNavigationRoute())
        return d * 4;
    return CanDraw() ? d * 3 : d;
}

double CUserFeature::Length()
{
    // Asked on every mouse move over the feature: the smoothed length is
    // remembered with the path's fingerprint, and the path (open to change
    // through Path()) is checked against it each time.
    const uint64_t nFingerprint = m_path.Fingerprint();
    if (m_length.bValid && m_length.nFingerprint == nFingerprint)
        return m_length.dLength;
    CWorldPath* pSmooth = m_path.SmoothPath(kLengthSmoothing);
    const double d = pSmooth->SemiCircleLength();
    delete pSmooth;
    m_length = {true, nFingerprint, d};
    return d;
}

// ---------------------------------------------------------------- repaint rectangle

void CUserFeature::CalcInvalidRect(CProjectedPoint p_a, CProjectedPoint p_b, CProjectedRect& p_rect)
{
    auto widen = [](int64_t p_n) { return pathmath::Truncate(static_cast<double>(p_n)); };
    const bool bALeft = p_a.East() < p_b.East();
    const bool bABottom = p_a.North() <= p_b.North();
    p_rect.Set(widen(int64_t(bALeft ? p_a.East() : p_b.East()) - kInvalidMargin),
               widen(int64_t(bABottom ? p_b.North() : p_a.North()) + kInvalidMargin),
               widen(int64_t(bALeft ? p_b.East() : p_a.East()) + kInvalidMargin),
               widen(int64_t(bABottom ? p_a.North() : p_b.North()) - kInvalidMargin), m_proj);
}

void CUserFeature::ExpandInvalidRect(double p_dEast, double p_dNorth, CProjectedRect& p_rect)
{
    if (p_dEast < double(p_rect.Left()) + kInvalidInside)
        p_rect.SetLeft(pathmath::Truncate(p_dEast - kInvalidMargin));
    else if (p_dEast > double(p_rect.Right()) - kInvalidInside)
        p_rect.SetRight(pathmath::Truncate(p_dEast + kInvalidMargin));
    if (p_dNorth > double(p_rect.Top()) - kInvalidInside)
        p_rect.SetTop(pathmath::Truncate(p_dNorth + kInvalidMargin));
    else if (p_dNorth < double(p_rect.Bottom()) + kInvalidInside)
        p_rect.SetBottom(pathmath::Truncate(p_dNorth - kInvalidMargin));
}

void CUserFeature::ExpandInvalidRect(CProjectedPoint p_pt, CProjectedRect& p_rect)
{
    ExpandInvalidRect(p_pt.East(), p_pt.North(), p_rect);
}

// ---------------------------------------------------------------- pencil and straight line

bool CUserFeature::ExtendDrawing(CBaseOrografViewPort*, CProjectedPoint p_ptPen, CProjectedRect& p_rect, double p_dStep,
                                 double p_dReach)
{
    if (m_path.Count() == 0)
        return false;
    const double dLast = m_path.Last().ProjectedDistance(p_ptPen);
    const double dFirst = m_path.First().ProjectedDistance(p_ptPen);
    bool bAdded = false;
    if (dLast < p_dReach && dLast < dFirst) {
        if (dLast > p_dStep) {
            ExtendLine(true, p_ptPen, p_rect, p_dStep);
            bAdded = true;
        }
    } else if (dFirst < p_dReach) {
        if (dFirst > p_dStep) {
            ExtendLine(false, p_ptPen, p_rect, p_dStep);
            bAdded = true;
        }
    }
    if (bAdded) {
        m_bBoundsValid = false;
        m_bAltered = true;
    }
    return bAdded;
}

void CUserFeature::ExtendLine(bool p_bAtEnd, CProjectedPoint p_ptTo, CProjectedRect& p_rect, double p_dStep)
{
    if (m_path.Count() == 0)
        return;
    const int iFrom = p_bAtEnd ? m_path.Count() - 1 : 0;
    const CWorldPoint p0 = m_path.Item(static_cast<unsigned long>(iFrom));
    ExpandInvalidRect(p0.ProjectedPoint(), p_rect);
    // A step below a metre (the line tool's at large scales) is a metre.
    const double dStep = p_dStep >= kMinExtendStep ? p_dStep : kMinExtendStep;
    const int n = std::max(pathmath::Truncate(std::floor(p0.ProjectedDistance(p_ptTo) / dStep)), 1);
    const double v = m_path.HorzSpeed(iFrom) * kMetresPerDayPerKmh;
    const bool bTimed = !Equal(v, 0);
    const int64_t nDEast = int64_t(p_ptTo.East()) - p0.East();
    const int64_t nDNorth = int64_t(p_ptTo.North()) - p0.North();
    for (int j = 1; j <= n; ++j) {
        CWorldPoint pt;
        if (!pt.SetFromProjectedCoordinates(static_cast<int>(p0.East() + nDEast * j / n),
                                            static_cast<int>(p0.North() + nDNorth * j / n), 0, p0.Time(),
                                            p0.Projection()))
            continue;
        if (bTimed) {
            const double dt = pt.ProjectedDistance(p0) / v;
            pt.SetTime(p_bAtEnd ? p0.Time() + dt : p0.Time() - dt);
        }
        if (p_bAtEnd)
            m_path.Add(pt);
        else
            m_path.InsertAtStart(pt);
        ExpandInvalidRect(pt.ProjectedPoint(), p_rect);
    }
    m_bAltered = true;
    m_bBoundsValid = false;
}

// ---------------------------------------------------------------- eraser

bool CUserFeature::EraseDrawing(CBaseOrografViewPort*, CProjectedPoint p_ptPen, CProjectedRect& p_rect, double p_dRadius)
{
    p_rect.Set(p_ptPen.East() - kInvalidInside, p_ptPen.North() + kInvalidInside, p_ptPen.East() + kInvalidInside,
               p_ptPen.North() - kInvalidInside, m_proj);
    bool bErased = false;
    while (m_path.Count() > 1) {
        CWorldPoint removed, end;
        if (m_path.Last().ProjectedDistance(p_ptPen) < p_dRadius) {
            removed = m_path.EraseLast();
            end = m_path.Last();
        } else if (m_path.First().ProjectedDistance(p_ptPen) < p_dRadius) {
            removed = m_path.EraseFirst();
            end = m_path.First();
        } else {
            break;
        }
        ExpandInvalidRect(removed.ProjectedPoint(), p_rect);
        ExpandInvalidRect(end.ProjectedPoint(), p_rect);
        m_bAltered = true;
        bErased = true;
    }
    if (m_bAltered)
        m_bBoundsValid = false;
    return bErased;
}

// ---------------------------------------------------------------- nudge

bool CUserFeature::NudgeDrawingNew(CBaseOrografViewPort*, CProjectedPoint p_ptPen, CProjectedRect& p_rect,
                                   double p_dRadius)
{
    const double r2 = p_dRadius * p_dRadius;
    const EProjection proj = m_path.Projection();
    bool bResult = false;
    int iFirstMoved = -1, iLastMoved = -1;
    // The open run: its first and last index and the moved copies.
    int s = -1, e = -1;
    std::vector<CWorldPoint> aptRun;
    int i = 1;
    while (i <= m_path.Count() - 1) {
        const CWorldPoint& pt = m_path.Item(static_cast<unsigned long>(i));
        const double d2 = static_cast<double>(pt.ProjectedDistanceSqrd(p_ptPen));
        // A point right under the pen has no direction to go: it stays, as
        // a point outside the circle does.
        if (d2 > 0 && d2 < r2 && i < m_path.Count() - 1) {
            aptRun.push_back(Pushed(pt, p_ptPen, std::sqrt(r2 / d2), false, proj));
            if (s < 0)
                s = i;
            if (iFirstMoved < 0)
                iFirstMoved = i;
            e = i;
            ++i;
            continue;
        }
        if (aptRun.empty()) {
            ++i;
            continue;
        }
        bResult = true;
        m_bAltered = true;
        const CProjectedPoint ptStart = m_path.ProjectedPoint(static_cast<unsigned long>(s));
        CalcInvalidRect(ptStart, ptStart, p_rect);
        // The run keeps its count: the moved copies take the old points' places.
        for (int j = s; j <= e; ++j) {
            CWorldPoint& ptOld = m_path.Item(static_cast<unsigned long>(j));
            ExpandInvalidRect(ptOld.ProjectedPoint(), p_rect);
            ptOld = aptRun[static_cast<size_t>(j - s)];
        }
        e = s + static_cast<int>(aptRun.size()) - 1;
        iLastMoved = e;
        aptRun.clear();
        s = -1;
        i = e + 2;
    }
    if (iFirstMoved >= 1 && iLastMoved >= 0) {
        // The tidy pass reaches from F - 1 to L + 2 at most: it works on a
        // copy of that window, so a long track is not shifted per change.
        const int nCount = m_path.Count();
        const int lo = iFirstMoved - 1;
        const int hi = std::min(iLastMoved + 2, nCount - 1);
        const int nTail = nCount - 1 - hi;
        CWorldPath window;
        window.SetProjection(proj);
        for (int j = lo; j <= hi; ++j)
            window.Insert(window.Count(), m_path.Item(static_cast<unsigned long>(j)));
        // Indices below are the window's; counts are the whole path's.
        auto count = [&] { return window.Count() + nTail; };
        int L = iLastMoved - lo;
        int k = 0;
        while (k <= L + 1) {
            if (k < count() - 1) {
                for (int m = std::min({k + 8, L, count() - 1}); m >= k + 2; --m)
                    if (DistanceSqrd(window, m, k) < kBunchedSqrd) {
                        window.Erase(m);
                        --L;
                    }
                const int64_t d2 = DistanceSqrd(window, k, k + 1);
                if (d2 < kCloseSqrd && k < count() - 2) {
                    window.Erase(k + 1);
                    --L;
                    continue;
                }
                if (d2 > kGapSqrd) {
                    const int nAdded = window.AddPointsAfter(k, kFillSpacing);
                    k += nAdded;
                    L += nAdded;
                }
            }
            ++k;
        }
        m_path.Erase(lo, hi + 1);
        m_path.InsertAfter(lo - 1, window);
        iLastMoved = L + lo;
        for (int j = iFirstMoved; j <= iLastMoved && j < m_path.Count(); ++j)
            ExpandInvalidRect(m_path.ProjectedPoint(static_cast<unsigned long>(j)), p_rect);
    }
    if (bResult)
        m_bBoundsValid = false;
    return bResult;
}

bool CUserFeature::NudgeDrawing(CBaseOrografViewPort*, CProjectedPoint p_ptPen, CProjectedRect& p_rect, double p_dRadius)
{
    m_bBoundsValid = false;
    const double r2 = p_dRadius * p_dRadius;
    const EProjection proj = m_path.Projection();
    auto inside = [&](int p_i) {
        const double d2 = static_cast<double>(m_path.Item(static_cast<unsigned long>(p_i)).ProjectedDistanceSqrd(p_ptPen));
        return d2 > 0 && d2 < r2;
    };
    int iFirst = -1;
    for (int i = 0; i < m_path.Count() && iFirst < 0; ++i)
        if (inside(i))
            iFirst = i;
    if (iFirst < 0)
        return false;
    CheckPathSpacing(iFirst);
    bool bMoved = false;
    // Each point of the path is looked at once; midpoints added are not.
    for (int i = std::max(iFirst - 4, 1); i < m_path.Count() - 1; ++i) {
        if (!inside(i))
            continue;
        CWorldPoint& pt = m_path.Item(static_cast<unsigned long>(i));
        const double d2 = static_cast<double>(pt.ProjectedDistanceSqrd(p_ptPen));
        p_rect.ExpandInvalidRect(pt);
        pt = Pushed(pt, p_ptPen, std::sqrt(r2 / d2), true, proj);
        p_rect.ExpandInvalidRect(pt);
        bMoved = true;
        m_bAltered = true;
        if (DistanceSqrd(m_path, i, i - 1) < kCloseSqrd || DistanceSqrd(m_path, i, i + 1) < kCloseSqrd) {
            m_path.Erase(i);
            --i;
            continue;
        }
        if (DistanceSqrd(m_path, i - 1, i) > kGapSqrd) {
            CWorldPoint ptMid = Midpoint(m_path.Item(static_cast<unsigned long>(i - 1)), pt, proj);
            m_path.InsertAfter(i - 1, ptMid);
            ++i;
        }
        if (DistanceSqrd(m_path, i, i + 1) > kGapSqrd) {
            CWorldPoint ptMid =
                Midpoint(m_path.Item(static_cast<unsigned long>(i)), m_path.Item(static_cast<unsigned long>(i + 1)), proj);
            m_path.InsertAfter(i, ptMid);
            ++i;
        }
    }
    return bMoved;
}

void CUserFeature::CheckPathSpacing(int p_i)
{
    const EProjection proj = m_path.Projection();
    for (int k = std::max(p_i - 3, 0); k <= p_i + 7 && k < m_path.Count() - 1; ++k) {
        int nRemoved = 0;
        // The last point ends the line: it stays.
        while (nRemoved < kMaxSpacingRemovals && k + 1 < m_path.Count() - 1 &&
               DistanceSqrd(m_path, k, k + 1) < kCloseSqrd) {
            m_path.Erase(k + 1);
            ++nRemoved;
        }
        if (nRemoved == 0 && DistanceSqrd(m_path, k, k + 1) > kGapSqrd) {
            CWorldPoint ptMid =
                Midpoint(m_path.Item(static_cast<unsigned long>(k)), m_path.Item(static_cast<unsigned long>(k + 1)), proj);
            m_path.InsertAfter(k, ptMid);
        }
        if (k > 0 && k < m_path.Count() - 1) {
            const double dSpeed = m_path.HorzSpeed(k), dNext = m_path.HorzSpeed(k + 1);
            if (std::max(dSpeed, dNext) > kSpeedRatio * std::min(dSpeed, dNext))
                m_path.SmoothSpeed(k);
        }
    }
}

// ---------------------------------------------------------------- split, reverse, join

CUserFeature* CUserFeature::Split(CProjectedPoint p_pt)
{
    CWorldPath* pSecond = Path()->Split(p_pt);
    if (!pSecond)
        return nullptr;
    auto* pNew = new CUserFeature();
    pNew->Assign(*this);
    pNew->SetId(0);
    pNew->SetName(Name());
    pNew->m_path = *pSecond;
    pNew->m_wpointRoot = pSecond->Count() > 0 ? pSecond->First() : m_wpointRoot;
    pNew->m_bBoundsValid = false;
    m_bBoundsValid = false;
    delete pSecond;
    return pNew;
}

CDatabaseObjectCollection* CUserFeature::TimeSplit(double p_dHours)
{
    auto* pCollection = new CDatabaseObjectCollection(Class(), ObjectManager());
    const int n = m_path.Count();
    if (n == 0)
        return pCollection;
    const double dLimit = p_dHours / kHoursPerDay;
    // The points p_iFirst up to, not including, p_iEnd, as a copy of this
    // feature when more than one of them is left in its projection. The
    // path is never copied whole.
    auto addSection = [&](int p_iFirst, int p_iEnd) {
        if (p_iEnd - p_iFirst < 2)
            return;
        auto* pSection = new CUserFeature();
        pSection->AssignAllButPath(*this);
        pSection->SetId(0);
        pSection->m_path.SetProjection(m_proj);
        pSection->m_path.Add(m_path, p_iFirst, p_iEnd);
        pSection->m_wpointRoot = m_path.Item(static_cast<unsigned long>(p_iFirst));
        pSection->m_bBoundsValid = false;
        if (pSection->m_path.Count() > 1)
            pCollection->Add(pSection);
        else
            delete pSection;
    };
    int iFirst = 0;
    double dPrevious = m_path.Item(0).Time();
    for (int i = 1; i < n; ++i) {
        const double t = m_path.Item(static_cast<unsigned long>(i)).Time();
        // A gap (also a time going back, a limit of 0 or less, or a time
        // that is no number) ends the section; the point starts the next.
        if (!(std::fabs(dPrevious - t) < dLimit)) {
            addSection(iFirst, i);
            iFirst = i;
        }
        dPrevious = t;
    }
    addSection(iFirst, n);
    return pCollection;
}

void CUserFeature::Reverse()
{
    if (!IsTrackOrNavRoute())
        return;
    m_path.Reverse();
    if (IsNavigationRoute())
        NavigationPoints()->Reverse();
}

void CUserFeature::StartJoining(CProjectedPoint p_pt)
{
    CWorldPath* pPath = Path();
    if (pPath->Count() == 0)
        return;
    m_nJoinEnd = pPath->First().ProjectedDistanceSqrd(p_pt) < pPath->Last().ProjectedDistanceSqrd(p_pt) ? 1 : 2;
}

CWorldPoint CUserFeature::Joint()
{
    CWorldPath* pPath = Path();
    if (pPath->Count() == 0)
        return CWorldPoint();
    return m_nJoinEnd == 1 ? pPath->First() : pPath->Last();
}
