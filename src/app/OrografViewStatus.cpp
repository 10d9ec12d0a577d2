// The status bar under the map, the rubber-band line of the line tool, the
// feature under the mouse with its tool tip, and marking areas for redisplay.

#include "app/OrografView.h"

#include "app/ToolTipView.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The bearing's degrees per radian, as the readout has always computed it.

std::string Text(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return pstr ? std::string(static_cast<const char*>(*pstr)) : std::string();
}

}  // namespace

void OrografView::AttachToolTips()
{
    for (ToolTipView* pTip : {m_ttv.get(), m_ttvFeatureStatistics.get()}) {
        if (!pTip)
            continue;
        pTip->SetParent(m_env.pHost);
        if (m_env.pWindow)
            pTip->SetSurface(m_env.pWindow->NewToolTipSurface());
    }
}

void OrografView::ShowStatusText(int p_nSegment, const std::string& p_strText,
                                 const std::vector<std::string>& p_astrFields)
{
    if (m_env.pWindow)
        m_env.pWindow->SetStatusText(p_nSegment, p_strText, p_astrFields);
}

std::vector<std::string> OrografView::PositionFields(const CWorldPoint& p_wpt, int p_nAltitude)
{
    // Cut where the line's own parts end: the grid coordinates, the
    // latitude and longitude, the altitude.
    const std::string strWhole = Text(p_wpt.StatusBarText(p_nAltitude, m_popt));
    const std::string strNoAltitude = Text(p_wpt.StatusBarText(-1, m_popt));
    const std::string strGrid = static_cast<const char*>(p_wpt.FriendlyCoords());
    std::vector<std::string> astrFields;
    size_t nDone = 0;
    for (const std::string* pstrEnd : {&strGrid, &strNoAltitude, &strWhole})
        if (pstrEnd->size() > nDone && strWhole.compare(0, pstrEnd->size(), *pstrEnd) == 0) {
            astrFields.push_back(strWhole.substr(nDone, pstrEnd->size() - nDone));
            nDone = pstrEnd->size();
        }
    if (nDone < strWhole.size())
        astrFields.push_back(strWhole.substr(nDone));
    return astrFields;
}

void OrografView::UpdateStatusBar()
{
    // Before start-up succeeded (or with no series installed) there is no
    // viewport to ask.
    if (m_bInitSucceeded && m_pmvp) {
        // The place last under the mouse; before the mouse has been over the
        // map (a zoom or a series switch from the toolbar or the keyboard
        // right after start), the map's centre: no grid of ours has (0, 0)
        // on its map.
        const CProjectedPoint pt = m_gpointLastMouse.East() == 0 && m_gpointLastMouse.North() == 0
                                       ? m_pmvp->Center()
                                       : m_gpointLastMouse;
        // The sheet may be shortened to fit, never the scale and zoom.
        std::string strMap = Text(m_pmvp->StatusBarDescription(pt, m_pmtSheets));
        std::vector<std::string> astrScale = {m_pmvp->StatusBarScale()};
        if (strMap.ends_with(astrScale[0]))
            strMap.resize(strMap.size() - astrScale[0].size());
        else
            astrScale.clear();
        ShowStatusText(1, strMap, astrScale);
        CWorldPoint wpt;
        if (!wpt.SetFromProjectedCoordinates(pt, 0, 0, static_cast<EProjection>(Projection()))) {
            ShowStatusText(0, "");
        } else {
            // No altitude where the map has none (beyond its tiles), rather
            // than a sea level nobody measured.
            ShowStatusText(0, "", PositionFields(wpt, m_pmvp->MapAltitude(pt).value_or(-1)));
        }
    }
}

void OrografView::FollowMouse()
{
    // The pointer itself is asked: a menu that opened over the view took it
    // out of the view's events, and it may stand still over the map after
    // the menu or a window closed.
    if (m_bInitSucceeded && m_pmvp && m_env.pHost)
        if (const std::optional<platform::CPoint2D> pt = m_env.pHost->PointerLocation())
            m_gpointLastMouse = MapPointAt(*pt);
    UpdateStatusBar();
}

void OrografView::GetRayInfo(double* p_pdDistance, double* p_pdBearing)
{
    *p_pdDistance = 0;
    *p_pdBearing = 0;
    if (!m_pmvp)
        return;
    CProjectedPoint ptStart;
    CProjectedPoint ptEnd;
    m_pmvp->ClientToProjected(m_cgpointLineStart, ptStart);
    m_pmvp->ClientToProjected(m_cgpointLineEnd, ptEnd);
    *p_pdDistance = ptEnd.Distance(ptStart);
    // Degrees true, as the readout says: the geodesic's bearing, not the
    // grid line's (they differ by the grid convergence).
    CWorldPoint wptStart, wptEnd;
    const auto proj = static_cast<EProjection>(Projection());
    if (wptStart.SetFromProjectedCoordinates(ptStart, 0, 0, proj) && wptEnd.SetFromProjectedCoordinates(ptEnd, 0, 0, proj))
        *p_pdBearing = wptStart.TrueBearing(wptEnd);
}

platform::CPoint2D OrografView::CalculateLineEnd(unsigned p_nModifiers, platform::CPoint2D p_pt)
{
    if (!(p_nModifiers & platform::kModShift) || !m_pmvp)
        return p_pt;
    CProjectedPoint ptMouse;
    CProjectedPoint ptStart;
    m_pmvp->ClientToProjected(p_pt, ptMouse);
    m_pmvp->ClientToProjected(m_cgpointLineStart, ptStart);
    const double dAngle = ptStart.Angle(ptMouse);
    const double dDistance = ptStart.Distance(ptMouse);
    // Negative when the mouse lies behind the start.
    const double dAlong = dDistance * std::cos(m_dLineAngle - dAngle);
    const CProjectedPoint ptEnd(ptStart.East() + static_cast<int>(dAlong * std::cos(m_dLineAngle)),
                                ptStart.North() + static_cast<int>(dAlong * std::sin(m_dLineAngle)));
    platform::CPoint2D ptClient;
    m_pmvp->ProjectedToClient(ptEnd, ptClient);
    return ptClient;
}

void OrografView::CalculateLineAngle()
{
    if (!m_bLineExtending || !m_pmvp)
        return;
    CProjectedPoint ptStart;
    CProjectedPoint ptEnd;
    m_pmvp->ClientToProjected(m_cgpointLineStart, ptStart);
    m_pmvp->ClientToProjected(m_cgpointLineEnd, ptEnd);
    m_dLineAngle = ptStart.Angle(ptEnd);
}

void OrografView::DrawLine(bool p_bShow)
{
    m_bDrawingLine = p_bShow;
    if (!m_env.pHost)
        return;
    const platform::CPoint2D& a = m_cgpointLineStart;
    const platform::CPoint2D& b = m_cgpointLineEnd;
    const int nLeft = static_cast<int>(std::min(a.x, b.x) - 5);
    const int nBottom = static_cast<int>(std::min(a.y, b.y) - 5);
    const int nRight = static_cast<int>(std::max(a.x, b.x) + 5);
    const int nTop = static_cast<int>(std::max(a.y, b.y) + 5);
    m_env.pHost->Invalidate(platform::CRect2D(nLeft, nBottom, nRight - nLeft, nTop - nBottom));
}

void OrografView::SetClosestFeature(int p_nId)
{
    ReleaseFeature(m_pufClosest);
    if (p_nId == 0 || !m_pom)
        return;
    m_pufClosest = m_pom->UserFeatureFactory(static_cast<uint32_t>(p_nId));
    if (m_pufClosest && m_pmvp)
        m_pmvp->MatchProjection(m_pufClosest);
}

void OrografView::ShowToolTip(platform::CPoint2D p_pt)
{
    m_strToolTipText.clear();
    m_strPopupFile.clear();
    if (m_pufClosest) {
        m_strToolTipText = Text(m_pufClosest->ToolTipText(m_gpointLastMouse, m_popt));
        if (m_pufClosest->PopupFile() && *m_pufClosest->PopupFile())
            m_strPopupFile = m_pufClosest->PopupFile();
    }
    if (!m_ttv)
        return;
    const platform::CPoint2D ptTip{p_pt.x + 10, p_pt.y};
    if (!m_strPopupFile.empty()) {
        InvalidateToolTip();
        m_ttv->SetToolTipFile(m_strPopupFile.c_str());
        m_ttv->ShowToolTip(ptTip);
    } else if (!m_strToolTipText.empty()) {
        InvalidateToolTip();
        m_ttv->SetToolTipText(m_strToolTipText.c_str());
        m_ttv->ShowToolTip(ptTip);
    } else if (!m_ttv->IsHidden()) {
        InvalidateToolTip();
        m_ttv->HideToolTip();
    }
}

void OrografView::HideToolTip()
{
    if (m_ttv)
        m_ttv->HideToolTip();
}

void OrografView::InvalidateToolTip()
{
    if (m_ttv && m_env.pHost)
        m_env.pHost->Invalidate(m_ttv->Frame());
}

void OrografView::InvalidateRect(const platform::CRect2D& p_rect)
{
    if (m_env.pHost)
        m_env.pHost->Invalidate(platform::CRect2D(p_rect.origin.x - 2, p_rect.origin.y - 2, p_rect.size.width + 4,
                                                  p_rect.size.height + 4));
}

void OrografView::InvalidateProjectedRect(const CProjectedRect& p_rect)
{
    if (!m_pmvp || !m_env.pHost)
        return;
    platform::CRect2D rect;
    m_pmvp->ProjectedToClient(p_rect, rect);
    m_env.pHost->Invalidate(rect);
}

void OrografView::UpdateAltitudeProfile(CUserFeature* p_pFeature)
{
    if (!p_pFeature || !m_pmvp || !m_pmvp->SourceMap()->Is3D() || !p_pFeature->CanDraw())
        return;
    CWorldPath* pPath = p_pFeature->Path();
    for (int i = 0; i < pPath->Count(); ++i) {
        CWorldPoint& wpt = (*pPath)[static_cast<unsigned long>(i)];
        if (wpt.Altitude() <= 0)
            wpt.SetAltitude(m_pmvp->Altitude(wpt.ProjectedPoint()));
    }
}
