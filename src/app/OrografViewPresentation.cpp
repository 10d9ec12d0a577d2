// Presenting a line stop by stop, and showing a feature's photos one by one.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/TrackPresentation.h"
#include "features/UserFeature.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldBounds.h"
#include "geodesy/WorldPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// A metre of margin in semicircles (about 1.00 m of latitude).
constexpr int64_t kSemicirclesPerMetre = 1569;
// The first position lies this many metres from the start.
constexpr double kStartDistance = 100;
// Shown when a route has no route points or a track finds no presentation points nearby.
constexpr const char* kszNoPresentationPoints = "Track must have one or more nearby presentation points.";
constexpr const char* kszPhotoMissing = "The photo could not be found.";
// Layout name passed to the picture dialog's Create.
constexpr const char* kszPictureLayout = "PictureDialog";

// Narrows a 64-bit sum to int, clamping at the int limits instead of wrapping.
int ClampToSemicircles(int64_t p_n)
{
    return static_cast<int>(std::clamp<int64_t>(p_n, INT_MIN, INT_MAX));
}

// The path's bounds grown by the margin on all four sides, kept inside the
// semicircle range whatever margin the options hold.
CWorldBounds PresentationBounds(const CWorldPath& p_path, int p_nMargin)
{
    // The margin is scaled in 64 bits. A 50 m margin grows each side by 50 × 1569 = 78450
    // semicircles. Even an INT_MAX margin (about 3.4e12) fits before clamping.
    const CWorldBounds bounds = p_path.WorldBounds();
    const int64_t nGrow = static_cast<int64_t>(p_nMargin) * kSemicirclesPerMetre;
    return CWorldBounds(ClampToSemicircles(int64_t{bounds.Left()} - nGrow),
                        ClampToSemicircles(int64_t{bounds.Top()} + nGrow),
                        ClampToSemicircles(int64_t{bounds.Right()} + nGrow),
                        ClampToSemicircles(int64_t{bounds.Bottom()} - nGrow));
}

// A photo is shown only from a regular file: a FIFO or a device would block
// the program when read.
bool RegularFileExists(const std::string& p_strPath)
{
    struct stat st;
    // An empty path, a failed stat or anything other than a regular file all give false.
    return !p_strPath.empty() && stat(p_strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CUserFeature* RoutePoint(CUserFeature* p_pRoute, int p_i)
{
    CDatabaseObjectCollection* pPoints = p_pRoute->NavigationPoints();
    // An index out of range gives null, and so does an item that is not a CUserFeature.
    if (p_i < 0 || p_i >= pPoints->Count())
        return nullptr;
    return dynamic_cast<CUserFeature*>(pPoints->Item(p_i));
}

}  // namespace

// ---------------------------------------------------------------- presentation

void OrografView::OnPresentFeature()
{
    if (!m_pufClosest)
        return;
    // Starts at the first stop, moving forwards.
    PresentFeature(m_pufClosest, 0, false);
    CreateToolBar();
}

void OrografView::PresentFeature(CUserFeature* p_pFeature, int p_nStart, bool p_bBackwards)
{
    if (!p_pFeature)
        return;
    // Stops and positions are read in the map's grid.
    const auto proj = static_cast<EProjection>(Projection());
    // The feature is converted to the map's projection only when the map has one.
    if (proj != eProjNone && p_pFeature->Projection() != proj)
        p_pFeature->MatchProjection(proj);
    const bool bNavigationRoute = p_pFeature->IsNavigationRoute();
    std::unique_ptr<CTrackPresentation> pPresent;
    int nRoutePoints = 0;
    // A navigation route presents its own route points and gets no CTrackPresentation. Other
    // features present the "PresentPoint" features found within the margin of their path.
    if (bNavigationRoute) {
        nRoutePoints = p_pFeature->NavigationPoints()->Count();
        if (nRoutePoints == 0) {
            // Both empty cases alert and return before any presentation state changes.
            ShowAlert("Error", kszNoPresentationPoints);
            return;
        }
    } else {
        const int nMargin = m_popt ? m_popt->PresentMargin() : 0;
        const CWorldBounds bounds = PresentationBounds(*p_pFeature->Path(), nMargin);
        std::unique_ptr<CQuery> pNear(GetPointFeaturesInRect(&bounds));
        pPresent = std::make_unique<CTrackPresentation>(p_pFeature, pNear.get(), nMargin, m_pom);
        if (pPresent->Count() == 0) {
            ShowAlert("Error", kszNoPresentationPoints);
            return;
        }
    }
    // A presentation left by a series switch, or one still running, goes.
    delete m_ppresent;
    // Null for a navigation route. StopPosition, PresentCurrentPoint and NextPresentationPoint all
    // tell the two kinds apart by it.
    m_ppresent = pPresent.release();
    // Reference taken before the old one is released, in case the same feature is presented again.
    p_pFeature->AddRef();
    ReleaseFeature(m_pufPresentation);
    m_pufPresentation = p_pFeature;
    SetPresentationMode(true);

    CProjectedPoint ptStart;
    double dAngle = 0;
    if (bNavigationRoute) {
        // The start index is clamped to the route. With 5 points, 9 becomes 4 and −2 becomes 0.
        // The approach below is still taken from route point 0.
        m_iCurrentPresentationPoint = m_iPreviousPresentationPoint = std::clamp(p_nStart, 0, nRoutePoints - 1);
        ptStart = StopPosition(RoutePoint(p_pFeature, 0), 0);
        // Backwards along the first leg; a route of one point is approached from the east.
        if (nRoutePoints > 1)
            dAngle = StopPosition(RoutePoint(p_pFeature, 1), 1).Angle(ptStart);
    } else {
        m_iCurrentPresentationPoint = m_iPreviousPresentationPoint = m_ppresent->CurrentTrackPoint();
        ptStart = m_ppresent->CurrentTrackPosition();
        dAngle = p_pFeature->Path()->Angle(false);
    }
    CProjectedPoint ptApproach = ptStart;
    // The view first goes 100 units along the angle. An angle of 0 offsets by (100, 0), and π/2 by
    // (0, 100) once the casts drop the tiny cosine.
    ptApproach.Offset(static_cast<int>(kStartDistance * std::cos(dAngle)),
                      static_cast<int>(kStartDistance * std::sin(dAngle)));
    Goto(ptApproach);
    if (Is3DRunning()) {
        if (m_env.pHost)
            m_env.pHost->InvalidateAll();
        // In 3D the whole host is repainted and the 3D view flies to the start itself.
        m_companions.p3D->FlyToPoint(ptStart);
    }
    PresentCurrentPoint(p_bBackwards);
}

CProjectedPoint OrografView::StopPosition(CUserFeature* p_pFeature, int p_iRoutePoint)
{
    // The root is reprojected in a local CWorldPoint, so the stop's own root keeps its projection.
    if (p_pFeature) {
        const auto proj = static_cast<EProjection>(Projection());
        CWorldPoint wpt = p_pFeature->Root();
        if (proj != eProjNone && wpt.Projection() != proj)
            wpt.SetProjection(proj);
        return wpt.ProjectedPoint();
    }
    if (m_ppresent)
        return m_ppresent->CurrentTrackPosition();
    // A route point that does not load: its place on the route's path, as
    // far as the path still has it.
    CWorldPath* pPath = m_pufPresentation ? m_pufPresentation->Path() : nullptr;
    if (pPath && p_iRoutePoint >= 0 && p_iRoutePoint < pPath->Count())
        return pPath->Item(static_cast<unsigned long>(p_iRoutePoint)).ProjectedPoint();
    // A default point, which PresentCurrentPoint detects with IsNull and does not go to.
    return {};
}

void OrografView::PresentCurrentPoint(bool p_bBackwards)
{
    if (!m_pufPresentation)
        return;
    CUserFeature* pStop = m_ppresent ? m_ppresent->CurrentFeature()
                                     : RoutePoint(m_pufPresentation, m_iCurrentPresentationPoint);
    const CProjectedPoint ptStop = StopPosition(pStop, m_iCurrentPresentationPoint);
    if (Is3DRunning()) {
        // The 3D view follows the line itself; a navigation route has only its route points.
        const CProjectedPoint ptTrack =
            m_ppresent ? m_ppresent->CurrentTrackPosition() : ptStop;
        // Only a forward step flies along the feature. Previous 2 and current 3 gives
        // FlyFeature(…, 2, 3). A backward step, a wrap and the first point have previous ≥ current
        // and jump with Goto.
        if (m_iPreviousPresentationPoint < 0 || m_iPreviousPresentationPoint >= m_iCurrentPresentationPoint) {
            Goto(ptTrack);
        } else {
            m_companions.p3D->FlyFeature(m_pufPresentation, m_iPreviousPresentationPoint, m_iCurrentPresentationPoint);
            if (m_pmvp)
                m_pmvp->SetCenter(ptTrack);
        }
    } else if (!ptStop.IsNull()) {
        Goto(ptStop);
    }

    // Holding the command key skips the stop's photos.
    if (pStop && pStop->PhotoPaths()->Count() > 0 && !CommandKeyIsDown()) {
        pStop->AddRef();
        ReleaseFeature(m_pufPhotoPresentation);
        m_pufPhotoPresentation = pStop;
        // The index sits one step outside the list. Forwards, NextPhoto turns −1 into 0;
        // backwards, it turns Count into Count − 1.
        m_iCurrentPhoto = p_bBackwards ? pStop->PhotoPaths()->Count() : -1;
        SetPhotoPresentationMode(true);
    }
}

void OrografView::NextPresentationPoint(bool p_bBackwards)
{
    if (!m_bPresentationMode || !m_pufPresentation)
        return;
    if (m_ppresent) {
        // The track presentation moves itself, and the indices are copied from it afterwards.
        m_iPreviousPresentationPoint = m_iCurrentPresentationPoint;
        if (p_bBackwards)
            m_ppresent->MovePrevious();
        else
            m_ppresent->MoveNext();
        m_iCurrentPresentationPoint = m_ppresent->CurrentTrackPoint();
    } else {
        const int nLast = m_pufPresentation->NavigationPoints()->Count() - 1;
        if (nLast < 0)
            return;
        int& nCurrent = m_iCurrentPresentationPoint;
        if (p_bBackwards) {
            // Route indices wrap. With 5 points, forward from 4 gives 0 and backward from 0 gives
            // 4. After a backward step, previous equals current, so PresentCurrentPoint uses Goto.
            if (nCurrent > 0)
                m_iPreviousPresentationPoint = --nCurrent;
            else
                m_iPreviousPresentationPoint = nCurrent = nLast;
        } else if (nCurrent < nLast) {
            m_iPreviousPresentationPoint = nCurrent++;
        } else {
            nCurrent = m_iPreviousPresentationPoint = 0;
        }
    }
    PresentCurrentPoint(p_bBackwards);
}

void OrografView::OnStopPresentingFeature()
{
    // The mode is turned off before the feature reference goes.
    SetPresentationMode(false);
    ReleaseFeature(m_pufPresentation);
    // An open photo window stays; closing it later changes nothing more.
    if (m_bPhotoPresentationMode) {
        SetPhotoPresentationMode(false);
        ReleaseFeature(m_pufPhotoPresentation);
    }
    if (Is3DRunning())
        m_companions.p3D->Cancel();
    delete m_ppresent;
    m_ppresent = nullptr;
    CreateToolBar();
}

CQuery* OrografView::GetPointFeaturesInRect(const CWorldBounds* p_pBounds)
{
    if (!m_pmtUserFeatures)
        return nullptr;
    // The lock is held while the table is cloned and filtered.
    CLocker lock(m_pmtUserFeatures->TableLock());
    std::unique_ptr<CQuery> pAll(m_pmtUserFeatures->QueryAll()->Clone());
    CQuery* pQuery = pAll->Select(new CSelectCriteria("PresentPoint", true, ecEqual));
    // With no bounds, every present point is returned. PresentFeature takes ownership of the
    // result.
    if (!pQuery || !p_pBounds)
        return pQuery;
    const int iEast = pQuery->FieldIndexOf("East");
    const int iNorth = pQuery->FieldIndexOf("North");
    // Rows are walked from the end, so RemoveAt does not shift rows that are still to be checked.
    for (int i = pQuery->Count() - 1; i >= 0; --i) {
        CWorldPoint wpt;
        // Set takes north first, then east.
        wpt.Set(pQuery->AsInt(i, iNorth), pQuery->AsInt(i, iEast), 0, 0);
        if (!p_pBounds->Contains(wpt))
            pQuery->RemoveAt(i);
    }
    return pQuery;
}

// ---------------------------------------------------------------- photos

std::string OrografView::PhotoPath(int p_i) const
{
    CAsciiStringVector* pPaths = m_pufPhotoPresentation ? m_pufPhotoPresentation->PhotoPaths() : nullptr;
    // No photo feature, an index out of range or a null entry each give an empty string.
    if (!pPaths || p_i < 0 || p_i >= pPaths->Count())
        return {};
    std::string str = pPaths->GetAtConst(p_i) ? pPaths->GetAtConst(p_i) : "";
    // Backslashes become slashes, so "a\b.jpg" becomes "a/b.jpg".
    std::replace(str.begin(), str.end(), '\\', '/');
    return str;
}

void OrografView::PresentPhotos(CUserFeature* p_pFeature, int p_nIndex)
{
    if (!p_pFeature)
        return;
    // One reference for the whole photo mode, however many photos are tried.
    p_pFeature->AddRef();
    ReleaseFeature(m_pufPhotoPresentation);
    m_pufPhotoPresentation = p_pFeature;
    std::string strFirstMissing;
    // A negative index starts at 0. An index past the end runs no loop and ends the mode without
    // any error.
    for (int i = std::max(p_nIndex, 0); i < p_pFeature->PhotoPaths()->Count(); ++i) {
        // The mode is switched on once, before the first photo is tried.
        if (!m_bPhotoPresentationMode)
            SetPhotoPresentationMode(true);
        m_iCurrentPhoto = i;
        if (DisplayCurrentPhoto())
            return;
        // Only the first failing path is kept for the message.
        if (strFirstMissing.empty())
            strFirstMissing = PhotoPath(i);
    }
    // Nothing to show: the mode ends at once, so that the stop command and
    // the arrow keys work as without photos.
    SetPhotoPresentationMode(false);
    ReleaseFeature(m_pufPhotoPresentation);
    // During a feature presentation a missing photo is passed over silently.
    if (!m_bPresentationMode && !strFirstMissing.empty())
        ShowFileError(kszPhotoMissing, strFirstMissing.c_str());
}

void OrografView::ClosePhotoWindow()
{
    // The member is cleared before the window is hidden. Deletion goes through DeleteLater instead
    // of happening here.
    IPictureDialog* pWindow = std::exchange(m_dlgPhotoPresentation, nullptr);
    if (!pWindow)
        return;
    pWindow->Show(false);
    DialogController::DeleteLater(pWindow->Controller());
}

bool OrografView::DisplayCurrentPhoto()
{
    // The photo feature and index stay as the caller set them.
    ClosePhotoWindow();
    const std::string strPath = PhotoPath(m_iCurrentPhoto);
    // Fails without a regular file, without a dialog factory, when the factory returns null, or
    // when Create fails. In each case no window is left open.
    if (!RegularFileExists(strPath) || !m_featureDialogs.newPicture)
        return false;
    std::unique_ptr<IPictureDialog> pWindow = m_featureDialogs.newPicture();
    if (!pWindow)
        return false;
    pWindow->SetPicturePath(strPath);
    pWindow->SetView(this);
    pWindow->SetDontAutoRelease(true);
    if (!pWindow->Create(kszPictureLayout, m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        return false;
    // The view owns the window from here until ClosePhotoWindow.
    m_dlgPhotoPresentation = pWindow.release();
    m_dlgPhotoPresentation->Show(true);
    return true;
}

void OrografView::NextPhoto(bool p_bBackwards)
{
    if (!m_bPhotoPresentationMode || !m_pufPhotoPresentation)
        return;
    const int nCount = m_pufPhotoPresentation->PhotoPaths()->Count();
    int i = m_iCurrentPhoto + (p_bBackwards ? -1 : 1);
    // Outside a presentation, photos wrap. With 3 photos, forward from 2 gives 0 and backward from
    // 0 gives 2.
    if (i < 0 || i >= nCount) {
        // In a presentation the photos end here and the next arrow moves on.
        if (m_bPresentationMode) {
            OnStopPresentingPhotos();
            return;
        }
        i = p_bBackwards ? nCount - 1 : 0;
    }
    CUserFeature* pFeature = m_pufPhotoPresentation;
    // OnStopPresentingPhotos releases the view's reference, which may be the last one. This one
    // keeps the feature alive until PresentPhotos has taken its own.
    pFeature->AddRef();
    OnStopPresentingPhotos();
    PresentPhotos(pFeature, i);
    pFeature->Release();
}

void OrografView::OnPhotos()
{
    if (m_pufClosest)
        PresentPhotos(m_pufClosest, 0);
}

void OrografView::OnStopPresentingPhotos()
{
    // The window is closed before the mode ends and the feature is released.
    ClosePhotoWindow();
    SetPhotoPresentationMode(false);
    ReleaseFeature(m_pufPhotoPresentation);
}

void OrografView::RegisterPresentationCommands(CommandMap& p_map)
{
    // Same pattern as the mode commands: keys are selector names, and the lambdas capture this.
    p_map["OnPresentFeature:"] = [this](const platform::SMenuItem&) { OnPresentFeature(); };
    p_map["OnStopPresentingFeature:"] = [this](const platform::SMenuItem&) { OnStopPresentingFeature(); };
    p_map["OnPhotos:"] = [this](const platform::SMenuItem&) { OnPhotos(); };
    p_map["OnStopPresentingPhotos:"] = [this](const platform::SMenuItem&) { OnStopPresentingPhotos(); };
}
