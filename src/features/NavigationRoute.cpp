// The legs of a navigation route: inserting a route point onto the leg
// nearest to a position, and the length and bearing of one leg. The route's
// path leaves out route points deleted from the store, so path indices are
// mapped back to route-point indices here.
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"

#include <numbers>

namespace {

CUserFeature* RoutePoint(CDatabaseObjectCollection* p_pPoints, int p_i)
{
    return dynamic_cast<CUserFeature*>(p_pPoints->Item(p_i));
}

// The index in the collection of the route point that gave the p_k-th point
// of the path just built (those that exist and took the route's grid); -1
// when there are fewer.
int PresentRoutePoint(CDatabaseObjectCollection* p_pPoints, int p_k, EProjection p_proj)
{
    for (int i = 0; i < p_pPoints->Count(); ++i) {
        CUserFeature* pPoint = RoutePoint(p_pPoints, i);
        if (pPoint && pPoint->Root().Projection() == p_proj && p_k-- == 0)
            return i;
    }
    return -1;
}

}  // namespace

void CUserFeature::InsertNavigationPoint(CUserFeature* p_pPoint, CWorldPoint& p_ptAt)
{
    if (!p_pPoint || !IsNavigationRoute())
        return;
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    if (pPoints->Count() < 2)
        return;
    BuildNavigationPath();
    const int nCount = m_path.Count();
    if (nCount < 2)
        return;
    CWorldPoint ptAt = p_ptAt;
    if (!ptAt.SetProjection(m_proj))
        return;
    CProjectedPoint ptQuery = ptAt.ProjectedPoint();
    int k = 0;
    const CProjectedPoint c = m_path.ClosestPointTo(ptQuery, k);
    // Nearest to the last point itself: the point goes on the last leg.
    if (k < 0)
        return;
    if (k > nCount - 2)
        k = nCount - 2;
    const CWorldPoint& a = m_path.Item(static_cast<unsigned long>(k));
    const CWorldPoint& b = m_path.Item(static_cast<unsigned long>(k + 1));
    const double d1 = a.ProjectedPoint().Distance(c);
    const double d2 = b.ProjectedPoint().Distance(c);
    int nAltitude = a.Altitude();
    double dTime = a.Time();
    if (d1 + d2 > 0) {
        nAltitude = pathmath::Truncate((double(b.Altitude()) * d1 + double(a.Altitude()) * d2) / (d1 + d2));
        dTime = (b.Time() * d1 + a.Time() * d2) / (d1 + d2);
    }
    const int iAfter = PresentRoutePoint(pPoints, k, m_proj);
    if (iAfter < 0)
        return;
    CWorldPoint ptRoot;
    if (!ptRoot.SetFromProjectedCoordinates(c, nAltitude, dTime, m_proj))
        return;
    p_pPoint->SetRoot(ptRoot);
    p_pPoint->SetAltitude(nAltitude);
    pPoints->Insert(iAfter, p_pPoint);
    m_bBoundsValid = false;
    BuildNavigationPath();
}

void CUserFeature::GetLegDetails(double& p_dLength, double& p_dBearing, int p_i)
{
    LegDetailsIn(NavigationPoints(), p_i, p_dLength, p_dBearing);
}

CUserFeature* CUserFeature::RoutePointIn(CDatabaseObjectCollection* p_pPoints, int p_i)
{
    if (!p_pPoints || p_i < 0 || p_i >= p_pPoints->Count())
        return nullptr;
    CUserFeature* pPoint = RoutePoint(p_pPoints, p_i);
    // A point loaded on demand comes in geographic coordinates.
    if (pPoint)
        pPoint->ProjectRoutePoint(m_proj);
    return pPoint;
}

bool CUserFeature::LegDetailsIn(CDatabaseObjectCollection* p_pPoints, int p_i, double& p_dLength,
                                double& p_dBearing)
{
    p_dLength = 0;
    p_dBearing = 0;
    if (p_i < 1)
        return false;
    CUserFeature* pFrom = RoutePointIn(p_pPoints, p_i - 1);
    CUserFeature* pTo = pFrom ? RoutePointIn(p_pPoints, p_i) : nullptr;
    if (!pTo)
        return false;
    LegDetails(pFrom, pTo, p_dLength, p_dBearing);
    return true;
}

bool CUserFeature::GetLastLegDetails(double& p_dLength, double& p_dBearing)
{
    p_dLength = 0;
    p_dBearing = 0;
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    CUserFeature* pTo = nullptr;
    for (int i = pPoints->Count() - 1; i >= 0; --i) {
        CUserFeature* pPoint = RoutePoint(pPoints, i);
        if (!pPoint)
            continue;
        if (pTo) {
            LegDetails(pPoint, pTo, p_dLength, p_dBearing);
            return true;
        }
        pTo = pPoint;
    }
    return false;
}

void CUserFeature::LegDetails(CUserFeature* p_pFrom, CUserFeature* p_pTo, double& p_dLength, double& p_dBearing)
{
    p_pFrom->ProjectRoutePoint(m_proj);
    p_pTo->ProjectRoutePoint(m_proj);
    const CProjectedPoint a = p_pFrom->Root().ProjectedPoint();
    const CProjectedPoint b = p_pTo->Root().ProjectedPoint();
    p_dLength = a.Distance(b);
    // The readout says degrees true: the grid's north differs from true
    // north by the grid convergence (a degree or more at the country's
    // edges), so the bearing is the geodesic's, not the grid line's.
    p_dBearing = p_pFrom->Root().TrueBearing(p_pTo->Root());
}
