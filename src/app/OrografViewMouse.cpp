// The map under the mouse and the keys: presses, drags, releases, the wheel,
// the arrow keys and Escape in each of the view's modes, and panning.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <cmath>

namespace {

// Points a wheel notch pans.
constexpr double kWheelStep = 8;
// Half the side of the square round a moved feature's root that a press grabs.
constexpr double kMoveHalf = 30;
// The least drag, per axis, that pans.
constexpr double kDragThreshold = 2;

// True when any bit of p_nBit is set in the modifier mask.
bool Has(unsigned p_nModifiers, unsigned p_nBit)
{
    return (p_nModifiers & p_nBit) != 0;
}

}  // namespace

// ---------------------------------------------------------------- coordinates

CProjectedPoint OrografView::MapPointAt(platform::CPoint2D p_pt)
{
    // The 3D view converts the point when it is running; otherwise the 2D viewport does. With
    // neither, a default-constructed point is returned.
    CProjectedPoint pt;
    if (Is3DRunning())
        m_companions.p3D->ClientToProjected(p_pt, pt);
    else if (m_pmvp)
        m_pmvp->ClientToProjected(p_pt, pt);
    return pt;
}

// In 3D, the companion's result says whether the point could be placed; the 2D viewport always
// reports success, and with no viewport the result is false.
bool OrografView::ClientPointOf(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient)
{
    if (Is3DRunning())
        return m_companions.p3D->ProjectedToClient(p_pt, p_ptClient);
    if (!m_pmvp)
        return false;
    m_pmvp->ProjectedToClient(p_pt, p_ptClient);
    return true;
}

// ---------------------------------------------------------------- panning

void OrografView::MoveMap(int p_nDx, int p_nDy)
{
    // In 3D, the companion moves and the 2D viewport's centre is synced to it, with no scroll or
    // feature reload.
    if (Is3DRunning()) {
        m_companions.p3D->Move(p_nDx, p_nDy);
        if (m_pmvp)
            m_pmvp->SetCenter(m_companions.p3D->Center());
    } else if (m_pmvp) {
        // The feature under the pointer and its tip are dropped first, because the map slides from
        // under them.
        SetClosestFeature(0);
        HideToolTip();
        m_pmvp->Move(p_nDx, p_nDy);
        m_pmvp->LoadUserFeatures();
        if (platform::IViewHost* pHost = m_env.pHost) {
            // The vertical offset is negated for the host's scroll, so a positive p_nDy scrolls
            // with dV negative.
            const platform::CSize2D size = m_pmvp->CGViewPort().size;
            const double dW = size.width;
            const double dH = size.height;
            const double dX = p_nDx;
            const double dV = -p_nDy;
            // For example, MoveMap(10, 0) scrolls the content 10 points and invalidates the strip
            // from x 0 to 10 along the full height.
            pHost->Scroll(platform::CRect2D(0, 0, dW, dH), dX, dV);
            // The strips the scroll uncovered; the bottom one 5 points
            // taller than the scroll.
            if (dX > 0)
                pHost->Invalidate(platform::CRect2D(0, 0, dX, dH));
            else if (dX < 0)
                pHost->Invalidate(platform::CRect2D(dW + dX, 0, -dX, dH));
            if (dV > 0)
                pHost->Invalidate(platform::CRect2D(0, 0, dW, dV + 5));
            else if (dV < 0)
                pHost->Invalidate(platform::CRect2D(0, dH + dV, dW, -dV));
            // DisplayNow draws the uncovered strips before returning.
            pHost->DisplayNow();
        }
    }
    // The position is pushed after every move, in 2D and 3D, and even with no viewport.
    PushPosition();
}

// Only raises the flag; FinishMovingMap does its work only while the flag is set, so each pan is
// bracketed by these two calls.
void OrografView::StartMovingMap()
{
    m_bMovingMap = true;
}

void OrografView::FinishMovingMap()
{
    if (!m_bMovingMap)
        return;
    // With 3D running, the 2D user features are not reloaded here.
    const bool b3D = Is3DRunning();
    if (!b3D && m_pmvp) {
        m_pmvp->LoadUserFeatures();
        // The feature being drawn stays loaded, wherever it lies.
        IViewportFeatureCollection* pCollection = m_pmvp->UserFeatureCollection();
        // An Id of 0 is a measurement kept in memory, which the collection cannot list, so only
        // stored features are added back.
        if (m_bDrawing && m_pufDrawing && m_pufDrawing->Id() != 0 && pCollection &&
            pCollection->IndexOf(m_pufDrawing->Id()) < 0)
            pCollection->AddDefinition(m_pufDrawing->Id());
    }
    SetOverviewSpot();
    CenterPreviewWindows(!b3D);
    if (m_pmvp)
        m_pmvp->FinishMovingMap();
    if (b3D)
        m_companions.p3D->FinishMovingMap();
    // The flag is cleared before the full redraw, so the redraw happens with no pan under way.
    m_bMovingMap = false;
    if (m_env.pHost) {
        m_env.pHost->InvalidateAll();
        m_env.pHost->DisplayNow();
    }
}

// ---------------------------------------------------------------- press

void OrografView::MouseDown(const platform::SMouseEvent& p_event)
{
    // Presses before start-up succeeds are ignored.
    if (!m_bInitSucceeded)
        return;
    const unsigned nFlags = p_event.nModifiers;
    const platform::CPoint2D pt = p_event.point;
    const bool bCommand = Has(nFlags, platform::kModCommand);
    DrawSpotCircle(CProjectedPoint(0, 0));
    HideToolTip();
    // Command always pans. Without Command: in moving mode a press may grab the feature, the line
    // tool starts a line, and other drawing tools start nothing here, as their strokes run through
    // PenDrag on drag.
    if (!m_bMoving || bCommand) {
        if (m_bDrawing && m_dtCurrent == edtLine && !bCommand)
            StartLine(nFlags, pt);
        else if (!m_bDrawing || bCommand)
            StartMovingMap();
    } else {
        StartMoveDrag(pt);
    }
    // Dragging is set in every case, including when StartLine returned early.
    m_bDragging = true;
    m_cgptLastDrag = pt;
}

// Needs a drawable feature whose path holds at least one point.
void OrografView::StartLine(unsigned p_nModifiers, platform::CPoint2D p_pt)
{
    if (!m_pufDrawing || !m_pufDrawing->CanDraw() || !m_pmvp)
        return;
    CWorldPath* pPath = m_pufDrawing->Path();
    if (pPath->Count() == 0)
        return;
    platform::CPoint2D ptFirst;
    platform::CPoint2D ptLast;
    m_pmvp->ProjectedToClient(pPath->ProjectedPoint(0), ptFirst);
    m_pmvp->ProjectedToClient(pPath->ProjectedPoint(static_cast<unsigned long>(pPath->Count() - 1)), ptLast);
    auto Squared = [&](platform::CPoint2D p_a) {
        return (p_pt.x - p_a.x) * (p_pt.x - p_a.x) + (p_pt.y - p_a.y) * (p_pt.y - p_a.y);
    };
    // Halfway between the ends the line starts at the first point.
    m_bLineEnd = Squared(ptFirst) > Squared(ptLast);
    m_cgpointLineStart = m_bLineEnd ? ptLast : ptFirst;
    // The starting angle is the path's angle at the chosen end.
    m_dLineAngle = pPath->Angle(m_bLineEnd);
    m_bLineExtending = true;
    m_cgpointLineEnd = CalculateLineEnd(p_nModifiers, p_pt);
    DrawLine(true);
}

// Falls back to panning when there is no feature, when its root cannot be placed on screen, or
// when the press lies outside the grab square.
void OrografView::StartMoveDrag(platform::CPoint2D p_pt)
{
    platform::CPoint2D ptRoot;
    if (!m_pufDrawing || !ClientPointOf(m_pufDrawing->Root().ProjectedPoint(), ptRoot)) {
        StartMovingMap();
        return;
    }
    // Half-open: 30 points left of the root grabs, 30 right pans.
    const bool bInside = p_pt.x >= ptRoot.x - kMoveHalf && p_pt.x < ptRoot.x + kMoveHalf &&
                         p_pt.y >= ptRoot.y - kMoveHalf && p_pt.y < ptRoot.y + kMoveHalf;
    if (!bInside) {
        StartMovingMap();
        return;
    }
    // The square is 60 by 60 points, centred on the root.
    const platform::CRect2D square(ptRoot.x - kMoveHalf, ptRoot.y - kMoveHalf, 2 * kMoveHalf, 2 * kMoveHalf);
    // The start rectangle is kept unchanged so that EndMoveDrag can also redraw where the square
    // began.
    m_cgrectStartMove = m_cgrectMoving = square;
    m_cgptStartMove = m_cgptMoving = p_pt;
    m_bMoveInProgress = true;
    DrawSpotCircle(m_pufDrawing->Root().ProjectedPoint());
    InvalidateRect(square);
}

// ---------------------------------------------------------------- moves and drags

void OrografView::MouseDragged(const platform::SMouseEvent& p_event)
{
    // Drags and plain moves share one handler, which tells them apart by m_bDragging.
    MouseMoved(p_event);
}

void OrografView::MouseMoved(const platform::SMouseEvent& p_event)
{
    if (!m_bInitSucceeded)
        return;
    const unsigned nFlags = p_event.nModifiers;
    const platform::CPoint2D pt = p_event.point;
    // The map point is updated first, because PenDrag and the status bar read it.
    m_gpointLastMouse = MapPointAt(pt);

    // With Control held, a move drag ignores this event and the later branches are tried instead.
    if (m_bMoveInProgress && !Has(nFlags, platform::kModControl)) {
        InvalidateRect(m_cgrectMoving);
        // The square moves by the pointer's change since the last event, and both old and new
        // places are invalidated.
        m_cgrectMoving = m_cgrectMoving.Offset(pt.x - m_cgptMoving.x, pt.y - m_cgptMoving.y);
        InvalidateRect(m_cgrectMoving);
        m_cgptMoving = pt;
    } else if (m_bDrawing && m_bDragging && (!Has(nFlags, platform::kModCommand) || m_bLineExtending)) {
        PenDrag(nFlags, pt);
    } else if (m_bDragging) {
        const double dX = pt.x - m_cgptLastDrag.x;
        const double dY = pt.y - m_cgptLastDrag.y;
        // Smaller moves add up: the last drag point stays.
        if (std::fabs(dX) >= kDragThreshold || std::fabs(dY) >= kDragThreshold) {
            // Deltas are truncated toward zero, and the last drag point then moves by the full
            // amount; for example, a 3.6-point drag pans 3 points and the 0.6 is not carried.
            const int nX = static_cast<int>(dX);
            const int nY = static_cast<int>(dY);
            const bool bCommand = Has(nFlags, platform::kModCommand);
            const bool bShift = Has(nFlags, platform::kModShift);
            const bool b3D = Is3DRunning();
            // In 3D, Command with Shift changes the pitch, Command alone rotates, and Shift alone
            // changes the eye distance; otherwise the map pans.
            if (b3D && bCommand && bShift)
                m_companions.p3D->ChangePitch(nX, -nY);
            else if (b3D && bCommand)
                m_companions.p3D->Rotate(m_cgptLastDrag, pt);
            else if (b3D && bShift)
                m_companions.p3D->MoveEyeDistance(nX - nY);
            else
                MoveMap(nX, -nY);
            m_cgptLastDrag = pt;
        }
    } else if (!m_bDrawing) {
        // Hit testing runs only when user features are shown on screen; otherwise 0 clears the
        // feature under the pointer.
        int nClosest = 0;
        if (m_popt && m_popt->ShowUserFeaturesOnScreen()) {
            platform::CPoint2D ptHit = pt;
            if (Is3DRunning())
                nClosest = m_companions.p3D->HitTest(ptHit);
            else if (m_pmvp)
                nClosest = static_cast<int>(m_pmvp->HitTest(ptHit));
        }
        SetClosestFeature(nClosest);
        ShowToolTip(pt);
    }
    // The status bar is updated on every move or drag after start-up.
    UpdateStatusBar();
}

// Converts a map rectangle to client space and invalidates it; without a viewport or a host it
// does nothing.
void OrografView::MarkClientRect(const CProjectedRect& p_rect)
{
    if (!m_pmvp || !m_env.pHost)
        return;
    platform::CRect2D rect;
    m_pmvp->ProjectedToClient(p_rect, rect);
    m_env.pHost->Invalidate(rect);
}

void OrografView::PenDrag(unsigned p_nModifiers, platform::CPoint2D p_pt)
{
    // The percentage test also keeps dF below from dividing by zero.
    if (!m_pufDrawing || !m_pufDrawing->CanDraw() || !m_pmvp || m_pmvp->ScalePercent() <= 0)
        return;
    // Map metres at 100 %, shrinking as the user zooms in.
    const double dF = 100 / m_pmvp->ScalePercent();
    const CProjectedPoint ptPen = m_gpointLastMouse;
    CProjectedRect rect;
    bool bChanged = false;
    // Invalidating before and after the tool redraws both the old and the new extent of the
    // feature.
    auto Apply = [&](auto p_tool) {
        InvalidateFeature(m_pufDrawing);
        bChanged = p_tool();
        InvalidateFeature(m_pufDrawing);
    };
    switch (m_dtCurrent) {
    case edtPencil:
        Apply([&] { return m_pufDrawing->ExtendDrawing(m_pmvp, ptPen, rect, 30 * dF, 400 * dF); });
        break;
    case edtEraser:
        Apply([&] { return m_pufDrawing->EraseDrawing(m_pmvp, ptPen, rect, 100 * dF); });
        break;
    case edtNudge:
        Apply([&] { return m_pufDrawing->NudgeDrawingNew(m_pmvp, ptPen, rect, 100 * dF); });
        break;
    case edtBigNudge:
        Apply([&] { return m_pufDrawing->NudgeDrawingNew(m_pmvp, ptPen, rect, 300 * dF); });
        break;
    case edtLine:
        // The line tool acts only while a line started by StartLine is being extended.
        if (m_bLineExtending) {
            DrawLine(false);
            m_cgpointLineEnd = CalculateLineEnd(p_nModifiers, p_pt);
            // With Shift the angle stays where it was.
            if (!Has(p_nModifiers, platform::kModShift))
                CalculateLineAngle();
            DrawLine(true);
        }
        break;
    default:
        break;
    }
    const double dLength = m_pufDrawing->Length();
    // While a line is extended, the dialog shows the feature's length plus the ray, along with the
    // ray's own distance and bearing.
    if (m_bLineExtending) {
        double dDistance = 0;
        double dBearing = 0;
        GetRayInfo(&dDistance, &dBearing);
        SetDistanceDialog(dLength + dDistance, dDistance, dBearing);
    } else {
        SetDistanceDialog(dLength);
    }
    // The tool's rectangle is marked only when the tool reports a change.
    if (bChanged)
        MarkClientRect(rect);
}

// ---------------------------------------------------------------- release

void OrografView::CancelDrags()
{
    // Finishing a pan does nothing when no pan is under way.
    FinishMovingMap();
    if (m_bMoveInProgress) {
        m_bMoveInProgress = false;
        InvalidateRect(m_cgrectMoving);
        m_cgrectMoving = platform::CRect2D();
    }
    if (m_bLineExtending) {
        DrawLine(false);
        m_bLineExtending = false;
        if (m_pufDrawing)
            SetDistanceDialog(m_pufDrawing->Length());
    }
}

void OrografView::MouseUp(const platform::SMouseEvent& p_event)
{
    if (!m_bInitSucceeded)
        return;
    // A double click cancels whatever its second press began before handling the click; it skips
    // the rest of the release.
    if (p_event.nClickCount == 2) {
        // The second press began a pan, a move drag or a line: none of them
        // may outlive the double click.
        m_bDragging = false;
        CancelDrags();
        OnDoubleClick(p_event);
        return;
    }
    m_bDragging = false;
    // A pan begun by the press is finished on every other release.
    FinishMovingMap();
    // The move flag is cleared even without a feature, so no move drag outlives the release.
    if (m_bMoveInProgress) {
        if (m_pufDrawing)
            EndMoveDrag();
        m_bMoveInProgress = false;
        return;
    }
    // In moving mode without a drag, the spot circle is redrawn at the root.
    if (m_bMoving) {
        if (m_pufDrawing)
            DrawSpotCircle(m_pufDrawing->Root().ProjectedPoint());
        return;
    }
    if (m_bDrawing && m_pufDrawing)
        EndStroke(p_event.nModifiers, p_event.point);
}

void OrografView::EndMoveDrag()
{
    // The square started centred on the root and moved with the pointer, so its centre is where
    // the root is dropped.
    const platform::CPoint2D ptCentre{m_cgrectMoving.MidX(), m_cgrectMoving.MidY()};
    const CProjectedPoint pt = MapPointAt(ptCentre);
    // Both the square's starting and final places are redrawn before the feature moves.
    InvalidateRect(m_cgrectStartMove);
    InvalidateRect(m_cgrectMoving);
    m_cgrectMoving = platform::CRect2D();
    MoveFeatureTo(pt, true);
    m_bMoveInProgress = false;
}

// Ends a drawing stroke: finishes any line, updates the profile, and saves a stored feature.
void OrografView::EndStroke(unsigned p_nModifiers, platform::CPoint2D p_pt)
{
    if (m_bLineExtending && m_pmvp) {
        DrawLine(false);
        m_cgpointLineEnd = CalculateLineEnd(p_nModifiers, p_pt);
        CProjectedPoint ptEnd;
        m_pmvp->ClientToProjected(m_cgpointLineEnd, ptEnd);
        CProjectedRect rect;
        // 30 m at 1:50 000, in whole metres.
        const int nStep = (m_pmvp->SourceMap()->RealScale() * 30) / 50000;
        m_pufDrawing->ExtendLine(m_bLineEnd, ptEnd, rect, nStep);
        MarkClientRect(rect);
        double dDistance = 0;
        double dBearing = 0;
        GetRayInfo(&dDistance, &dBearing);
        SetDistanceDialog(m_pufDrawing->Length(), dDistance, dBearing);
        m_bLineExtending = false;
        InvalidateFeature(m_pufDrawing);
    }
    // The altitude profile is updated after every stroke, including measurements kept in memory.
    UpdateAltitudeProfile(m_pufDrawing);
    // A measurement kept in memory: nothing to store.
    if (m_pufDrawing->Id() == 0) {
        m_pufDrawing->SetAltered(false);
        return;
    }
    // Without an object manager nothing is saved, but the summary is still updated. On a failed
    // save, the feature stays marked as altered.
    if (m_pom && !m_pom->MaintainDatabaseObject(m_pufDrawing, eMaintainSave)) {
        ShowStoreError("save", m_pufDrawing);
        return;
    }
    ChangeFeatureSummary(m_pufDrawing);
    m_pufDrawing->SetAltered(false);
}

// ---------------------------------------------------------------- wheel, enter and exit

void OrografView::ScrollWheel(const platform::SWheelEvent& p_event)
{
    // Wheel events before start-up succeeds are ignored.
    if (!m_bInitSucceeded)
        return;
    // Smooth wheels and touchpads send fractions of a notch: what falls
    // below a whole point is carried to the next event.
    const double dX = p_event.dDeltaX * kWheelStep + m_dWheelCarryX;
    const double dY = p_event.dDeltaY * kWheelStep + m_dWheelCarryY;
    // Truncates toward zero after a nudge of 1e-6 away from zero, so a value such as 2.9999999
    // counts as 3.
    auto Whole = [](double p_d) { return static_cast<int>(p_d + (p_d < 0 ? -1e-6 : 1e-6)); };
    const int nX = Whole(dX);
    const int nY = Whole(dY);
    // For example, a deltaY of 0.3 gives 2.4 and pans 2, carrying 0.4; the next 0.3 gives 2.8,
    // pans 2 and carries 0.8.
    m_dWheelCarryX = dX - nX;
    m_dWheelCarryY = dY - nY;
    if (nX == 0 && nY == 0)
        return;
    // Unlike a mouse drag, the wheel's vertical delta is passed to MoveMap without negation.
    StartMovingMap();
    MoveMap(nX, nY);
    FinishMovingMap();
    FollowMouse();
}

void OrografView::MouseEntered(const platform::SMouseEvent&)
{
    // Pointer-move events are turned on only while the pointer is inside the view and off again in
    // MouseExited.
    if (m_env.pHost)
        m_env.pHost->SetMouseMovedEvents(true);
    // A window that appears under a resting pointer gets no move: the
    // readout follows the pointer from here.
    FollowMouse();
}

void OrografView::MouseExited(const platform::SMouseEvent&)
{
    if (m_env.pHost)
        m_env.pHost->SetMouseMovedEvents(false);
    // The tip goes with the pointer; the feature stays the one the menu's
    // commands act on.
    HideToolTip();
}

// ---------------------------------------------------------------- keys

void OrografView::FlagsChanged(unsigned p_nModifiers)
{
    // Tracks only the Command key; other modifiers are read from each event.
    m_bCommandKeyIsDown = (p_nModifiers & platform::kModCommand) != 0;
}

bool OrografView::KeyDown(const platform::SKeyEvent& p_event)
{
    using platform::EKey;
    // Escape is always taken, whatever the state.
    if (p_event.eKey == EKey::kEscape) {
        CancelOperation();
        return true;
    }
    // Keys other than Escape and the arrows are returned unhandled.
    if (p_event.eKey != EKey::kLeft && p_event.eKey != EKey::kRight && p_event.eKey != EKey::kUp &&
        p_event.eKey != EKey::kDown)
        return false;
    // Before start-up (or with no series installed) there is no map to pan.
    if (!m_bInitSucceeded || !m_pmvp || !m_env.pHost)
        return true;
    const platform::CSize2D size = m_env.pHost->Size();
    // Each arrow pans a quarter of the view's width or height.
    const int nQuarterW = static_cast<int>(size.width / 4);
    const int nQuarterH = static_cast<int>(size.height / 4);
    const bool bFlying = Is3DFlying();
    auto Pan = [this](int p_nDx, int p_nDy) {
        StartMovingMap();
        MoveMap(p_nDx, p_nDy);
        FinishMovingMap();
        FollowMouse();
    };
    switch (p_event.eKey) {
    case EKey::kRight:
        // During a flight, Right is ignored while Left still acts.
        if (bFlying)
            break;
        // In photo or feature presentation, the horizontal arrows step through the presentation
        // instead of panning; the presentations pass false for Right and true for Left.
        if (m_bPhotoPresentationMode)
            NextPhoto(false);
        else if (m_bPresentationMode)
            NextPresentationPoint(false);
        else
            Pan(-nQuarterW, 0);
        break;
    case EKey::kLeft:
        // During a flight too: the 3D view moves.
        if (m_bPhotoPresentationMode)
            NextPhoto(true);
        else if (m_bPresentationMode)
            NextPresentationPoint(true);
        else
            Pan(nQuarterW, 0);
        break;
    case EKey::kUp:
    case EKey::kDown:
        // Up and Down are ignored during a flight or a presentation.
        if (bFlying || m_bPhotoPresentationMode || m_bPresentationMode)
            break;
        Pan(0, p_event.eKey == EKey::kUp ? nQuarterH : -nQuarterH);
        break;
    default:
        break;
    }
    return true;
}

void OrografView::CancelOperation()
{
    // Both presentations are stopped independently of the chain below.
    if (m_bPhotoPresentationMode)
        OnStopPresentingPhotos();
    if (m_bPresentationMode)
        OnStopPresentingFeature();
    // Only one of these runs, in this order: a move drag is dropped without moving the feature,
    // unlike EndMoveDrag; otherwise moving mode, route building, line extending and drawing are
    // ended in turn.
    if (m_bMoveInProgress) {
        m_bMoveInProgress = false;
        InvalidateRect(m_cgrectMoving);
        m_cgrectMoving = platform::CRect2D();
    } else if (m_bMoving) {
        OnMoveFeature();
    } else if (m_bBuildNavigationRouteInProgress) {
        OnStopBuildingNavRoute();
    } else if (m_bLineExtending) {
        DrawLine(false);
        m_bLineExtending = false;
        if (m_pufDrawing)
            SetDistanceDialog(m_pufDrawing->Length());
    } else if (m_bDrawing) {
        OnStopDrawing();
    }
    // Joining and the 3D view's own operation are cancelled independently of the chain above.
    if (m_bJoining)
        OnStopJoining();
    if (Is3DRunning())
        m_companions.p3D->Cancel();
}
