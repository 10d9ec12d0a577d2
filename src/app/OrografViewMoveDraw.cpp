// Moving a feature, the drawing mode with its tools, and measuring a distance.

#include "app/OrografView.h"

#include "app/UndoStack.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/AsciiString.h"
#include "foundation/Options.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/Image.h"

#include <QImage>
#include <memory>

namespace {

// Name given to the temporary route that OnMeasureDistance creates; nothing else in this file uses
// it.
constexpr const char* kszMeasureName = "Measure distance";

}  // namespace

// ---------------------------------------------------------------- drawing mode

void OrografView::StartDrawing()
{
    // The menus offer drawing only with a feature under the mouse.
    if (!m_pufClosest)
        return;
    // Set before the toolbar is rebuilt and the menus are validated below, so both calls run with
    // drawing mode already on.
    m_bDrawing = true;
    CreateToolBar();
    // The new reference is taken before the old drawing feature is released, so if both pointers
    // name the same feature its count never drops to zero in between.
    m_pufClosest->AddRef();
    ReleaseFeature(m_pufDrawing);
    m_pufDrawing = m_pufClosest;
    m_pufDrawing->SetDrawing(true);
    // Each drawing session starts with the pencil, whatever tool was chosen last time.
    OnDrawPencil();
    InvalidateFeatureEnds(m_pufDrawing);
    // The distance dialog opens with the feature's current length.
    SetDistanceDialog(m_pufDrawing->Length());
    ValidateMenus();
}

void OrografView::StopDrawing()
{
    // Calling this again after drawing has stopped does nothing, so OnStopDrawing and other
    // callers can each call it.
    if (!m_bDrawing)
        return;
    m_bDrawing = false;
    m_bLineExtending = false;
    // A line still being dragged is ended before the toolbar is rebuilt for the normal mode.
    if (m_bDrawingLine)
        DrawLine(false);
    CreateToolBar();
    if (m_pufDrawing) {
        m_pufDrawing->SetDrawing(false);
        // The measuring route exists only for this session. m_pufClosest is released first if it
        // names the same feature, so no pointer to it is left.
        if (m_bMeasuringDistance) {
            m_bMeasuringDistance = false;
            // The measured way is no feature of the user's: no undo item.
            if (m_pufClosest == m_pufDrawing)
                ReleaseFeature(m_pufClosest);
            // Id 0 means the route was never stored because the store was read-only (see
            // OnMeasureDistance), so it is only repainted away.
            if (m_pufDrawing->Id() != 0)
                DeleteUserFeature(m_pufDrawing, false, nullptr);
            else
                InvalidateFeature(m_pufDrawing);
        } else {
            InvalidateFeature(m_pufDrawing);
        }
        HideDistanceDialog();
        // Returns the reference that StartDrawing or OnMoveFeature took.
        ReleaseFeature(m_pufDrawing);
    }
    ValidateMenus();
}

void OrografView::SetCursor(const char* p_szImageFile, double p_dHotX, double p_dHotY)
{
    // The file and hot spot are recorded before the host check, so they are kept even when there
    // is no host yet.
    m_strCursorFile = p_szImageFile ? p_szImageFile : "";
    m_cgptCursorHotSpot = platform::CPoint2D{p_dHotX, p_dHotY};
    if (!m_env.pHost)
        return;
    platform::CImage image;
    if (p_szImageFile) {
        std::unique_ptr<CAsciiString> pstrPath(GetResourcePath());
        // The file names start with a slash and are appended to the resource directory. For a
        // directory D, "/Pencil.png" becomes D + "/Pencil.png". The unique_ptr owns the string
        // that GetResourcePath returns.
        std::string strPath = pstrPath ? static_cast<const char*>(*pstrPath) : "";
        strPath += p_szImageFile;
        // A missing image leaves the arrow.
        image = platform::CImage(QImage(QString::fromStdString(strPath)));
    }
    // With a null file name the image stays default-constructed, and the host is given that image.
    m_env.pHost->SetCursor(image, m_cgptCursorHotSpot);
}

void OrografView::SetTool(int p_nTool, const char* p_szCursor, double p_dHotX, double p_dHotY)
{
    // m_dtCurrent records which tool the mouse handlers apply. The cursor only shows it.
    m_dtCurrent = p_nTool;
    SetCursor(p_szCursor, p_dHotX, p_dHotY);
}

void OrografView::OnDrawPencil()
{
    // The pencil's hot spot differs from the 15,15 that every other tool here uses.
    SetTool(edtPencil, "/Pencil.png", 8, 31);
}

void OrografView::OnDrawEraser()
{
    SetTool(edtEraser, "/eraser.png", 15, 15);
}

void OrografView::OnDrawNudge()
{
    SetTool(edtNudge, "/nudge.png", 15, 15);
}

void OrografView::OnDrawLine()
{
    SetTool(edtLine, "/Line.png", 15, 15);
}

void OrografView::OnDrawBigNudge()
{
    SetTool(edtBigNudge, "/bignudge.png", 15, 15);
}

void OrografView::OnDraw()
{
    if (!m_pufClosest)
        return;
    // The undo item is pushed and given the feature before StartDrawing, so it exists before any
    // stroke changes the feature. If no item is returned, drawing starts anyway without one.
    if (CUndoItem* pItem = PushFeatureUndoItem(m_pufClosest, emrDraw))
        pItem->AddChange(m_pufClosest);
    StartDrawing();
}

void OrografView::OnStopDrawing()
{
    // StopDrawing does not touch the cursor, so this menu path resets it first.
    SetCursor(nullptr, 0, 0);
    StopDrawing();
}

// ---------------------------------------------------------------- moving

void OrografView::OnMoveFeature()
{
    // Each call toggles the mode. The first call needs a feature under the mouse, and the second
    // ends the mode for whatever feature is held.
    if (!m_bMoving) {
        if (!m_pufClosest)
            return;
        m_bMoving = true;
        // Moving and drawing share m_pufDrawing. As in StartDrawing, the reference is taken before
        // the old one is released.
        m_pufClosest->AddRef();
        ReleaseFeature(m_pufDrawing);
        m_pufDrawing = m_pufClosest;
        m_pufDrawing->SetMoving(true);
        // The spot marks the root, which is the point that MoveUserFeature replaces.
        DrawSpotCircle(m_pufDrawing->Root().ProjectedPoint());
        // One item covers every move until the mode ends.
        if (CUndoItem* pItem = PushFeatureUndoItem(m_pufDrawing, emrMove))
            pItem->AddChange(m_pufDrawing);
    } else {
        InvalidateRect(m_cgrectMoving);
        // An empty rectangle has zero width, so Draw stops painting the move outline.
        m_cgrectMoving = platform::CRect2D();
        m_bMoveInProgress = false;
        // The flag is cleared while the reference is still held, before ReleaseFeature lets the
        // feature go.
        if (m_pufDrawing)
            m_pufDrawing->SetMoving(false);
        ReleaseFeature(m_pufDrawing);
        ClearSpotCircle();
        m_bMoving = false;
    }
    CreateToolBar();
    ValidateMenus();
}

bool OrografView::MoveUserFeature(CUserFeature* p_pFeature, CWorldPoint* p_pPosition)
{
    // The result is false for any missing input and otherwise reports whether the store saved the
    // feature.
    if (!p_pFeature || !p_pPosition || !m_pom)
        return false;
    const bool bPoint = p_pFeature->IsPointFeature();
    const int nId = static_cast<int>(p_pFeature->Id());
    // Routes through a point feature are redrawn at both its old and its new place, so the call is
    // made before and after SetRoot.
    if (bPoint)
        InvalidateRoutesContaining(nId);
    InvalidateFeature(p_pFeature);
    // The root changes in memory before the save. If the save fails, the feature keeps the new
    // root and the error is shown.
    p_pFeature->SetRoot(*p_pPosition);
    // On a 3D map the altitude comes from the map at the new position.
    if (m_pmvp && m_pmvp->SourceMap()->Is3D())
        p_pFeature->SetAltitude(m_pmvp->Altitude(p_pPosition->ProjectedPoint()));
    const bool bSaved = m_pom->MaintainDatabaseObject(p_pFeature, eMaintainSave);
    if (bSaved)
        ChangeFeatureSummary(p_pFeature);
    else
        ShowStoreError("save", p_pFeature);
    InvalidateFeature(p_pFeature);
    if (bPoint)
        InvalidateRoutesContaining(nId);
    // The viewport's feature list is rebuilt after every move.
    ReloadViewPortFeatures();
    return bSaved;
}

void OrografView::MoveFeatureTo(CProjectedPoint p_pt, bool p_bMapAltitude)
{
    if (!m_pufDrawing)
        return;
    // Altitude is read from the map only when asked and a viewport exists; otherwise it is 0.
    // OnMoveHere passes false.
    const int nAltitude = p_bMapAltitude && m_pmvp ? m_pmvp->Altitude(p_pt) : 0;
    CWorldPoint wpt;
    // A place the projection cannot convert leaves the feature where it is.
    if (!wpt.SetFromProjectedCoordinates(p_pt, nAltitude, 0, static_cast<EProjection>(Projection())))
        return;
    InvalidateFeature(m_pufDrawing);
    MoveUserFeature(m_pufDrawing, &wpt);
    // The spot follows the feature to its new place, repainting both areas.
    DrawSpotCircle(p_pt);
    InvalidateFeature(m_pufDrawing);
}

// The target is m_gpointContext, the point that the context menu recorded.
void OrografView::OnMoveHere()
{
    if (!m_bMoving || !m_pufDrawing)
        return;
    InvalidateRect(m_cgrectMoving);
    // The name label can sit outside the feature's own area, so its rectangle is repainted
    // separately.
    if (m_pmvp)
        InvalidateRect(m_pufDrawing->GetNameClientRect(m_pmvp));
    MoveFeatureTo(m_gpointContext, false);
}

void OrografView::OnMoveCoords()
{
    if (!m_bMoving || !m_pufDrawing || !m_featureDialogs.newCoordSearch)
        return;
    std::unique_ptr<ICoordSearchDialog> pDialog = m_featureDialogs.newCoordSearch();
    if (!pDialog)
        return;
    const EProjection eProjection = static_cast<EProjection>(Projection());
    CWorldPoint wpt;
    // The dialog opens at the context point. A failed conversion is not checked, so the default
    // point is shown in that case.
    wpt.SetFromProjectedCoordinates(m_gpointContext, 0, 0, eProjection);
    pDialog->SetView(this);
    pDialog->SetDontRemember(true);
    pDialog->SetWorldPoint(wpt);
    // A cancelled dialog moves nothing.
    if (!pDialog->DoModal("CoordSearchDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        return;
    CWorldPoint wptTyped = pDialog->WorldPoint();
    if (!wptTyped.SetProjection(eProjection))
        return;
    // The typed point replaces the context point, so OnMoveHere moves the feature there, and then
    // the view is centred on it.
    m_gpointContext = wptTyped.ProjectedPoint();
    OnMoveHere();
    Goto(m_gpointContext);
}

// ---------------------------------------------------------------- measuring

void OrografView::OnMeasureDistance()
{
    // Measuring cannot start while drawing, because it reuses drawing mode through StartDrawing.
    if (!m_pmvp || !m_pom || !m_popt || m_bDrawing)
        return;
    CWorldPoint wpt;
    const EProjection eProjection = static_cast<EProjection>(Projection());
    if (!wpt.SetFromProjectedCoordinates(m_gpointContext, 0, 0, eProjection))
        return;
    // Set before the store call, and cleared again below if storing fails.
    m_bMeasuringDistance = true;
    auto* pFeature = new CUserFeature;
    // This reference is held only for this method and is returned at the end or on failure.
    // StartDrawing takes its own on m_pufClosest.
    pFeature->AddRef();
    pFeature->SetType(eFeatureRoute);
    // A feature made in memory has no projection until it is given the map's.
    m_pmvp->MatchProjection(pFeature);
    // The route starts as a single point, which is also its root. Drawing then extends it from
    // there.
    pFeature->Path()->Add(wpt);
    pFeature->SetRoot(wpt);
    SetLabelDefaults(*pFeature, *m_popt);
    pFeature->SetName(kszMeasureName);
    pFeature->SetLineStyle(static_cast<ELineStyle>(0));
    pFeature->SetDontShowNameOnMap(true);
    if (StoreIsReadOnly()) {
        // Measuring changes nothing of the user's: where the store cannot
        // be written the route stays in memory (id 0) and the view draws it.
        SetClosestFeature(pFeature);
    } else {
        // A failed store call leaves no mode on. The only reference is returned, so the new
        // feature goes.
        if (!MaintainUserFeature(pFeature)) {
            m_bMeasuringDistance = false;
            pFeature->Release();
            ValidateMenus();
            return;
        }
        // Looking the feature up by id makes m_pufClosest whatever object the store holds under
        // that id.
        SetClosestFeature(static_cast<int>(pFeature->Id()));
        // The store may hand back another object than the one made here.
        if (!m_pufClosest)
            SetClosestFeature(pFeature);
    }
    // StartDrawing works on m_pufClosest, which by now is the measuring route, and shows its
    // length in the distance dialog.
    StartDrawing();
    InvalidateFeature(pFeature);
    pFeature->Release();
    ValidateMenus();
}

void OrografView::RegisterModeCommands(CommandMap& p_map)
{
    // Each key is a menu selector name with a trailing colon. The lambdas capture this, so the map
    // must not be used after the view is gone.
    p_map["OnMoveFeature:"] = [this](const platform::SMenuItem&) { OnMoveFeature(); };
    p_map["OnMoveHere:"] = [this](const platform::SMenuItem&) { OnMoveHere(); };
    p_map["OnMoveCoords:"] = [this](const platform::SMenuItem&) { OnMoveCoords(); };
    p_map["OnDraw:"] = [this](const platform::SMenuItem&) { OnDraw(); };
    p_map["OnDrawPencil:"] = [this](const platform::SMenuItem&) { OnDrawPencil(); };
    p_map["OnDrawEraser:"] = [this](const platform::SMenuItem&) { OnDrawEraser(); };
    p_map["OnDrawNudge:"] = [this](const platform::SMenuItem&) { OnDrawNudge(); };
    p_map["OnDrawLine:"] = [this](const platform::SMenuItem&) { OnDrawLine(); };
    p_map["OnDrawBigNudge:"] = [this](const platform::SMenuItem&) { OnDrawBigNudge(); };
    p_map["OnStopDrawing:"] = [this](const platform::SMenuItem&) { OnStopDrawing(); };
    p_map["OnMeasureDistance:"] = [this](const platform::SMenuItem&) { OnMeasureDistance(); };
}
