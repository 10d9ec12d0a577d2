// Making, deleting and editing features: new points and tracks, the property
// dialogs, smoothing, links, and the feature display toggles.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <memory>

namespace {

// Key under which the state manager keeps the feature dialog's saved parameter block.
// ApplyFeatureDialogState reads it back to seed the groups of each new feature, and for
// MakePointFeature also the symbol.
constexpr const char* kszFeatureDialogState = "UserFeatureDialog";

}  // namespace

// ---------------------------------------------------------------- helpers

bool OrografView::Verify(const std::string& p_strQuestion)
{
    // Yes is the first button, so only an answer of 0 counts as agreement. With no window system
    // the question is never shown and the answer is no, so every command gated on it does nothing.
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    return pSystem && pSystem->Alerts().Run({"Verify", p_strQuestion, {"Yes", "No"}},
                                            m_env.pWindow ? m_env.pWindow->Window() : nullptr) == 0;
}

// Builds a feature through the user feature class and falls back to a plain CUserFeature when that
// yields nothing of that type. The reference taken here belongs to the caller: every caller in
// these files ends with Release, directly or through the feature it returns.
CUserFeature* OrografView::NewFeatureAt(CWorldPoint p_wpt, int p_nType)
{
    auto* pFeature = dynamic_cast<CUserFeature*>(m_pUserFeatureClass->CreateObject());
    if (!pFeature)
        pFeature = new CUserFeature;
    pFeature->AddRef();
    if (m_pom)
        pFeature->SetObjectManager(m_pom);
    pFeature->SetType(static_cast<TFeatureType>(p_nType));
    pFeature->SetRoot(p_wpt);
    // The new feature is brought to the projection only while a view port is open; without one it
    // keeps whatever its root point carries.
    if (m_pmvp)
        m_pmvp->MatchProjection(pFeature);
    return pFeature;
}

// Only a three-dimensional source map has heights to read, taken at the root's projected point. On
// a flat map, or with no view port, the feature's altitude is left untouched.
void OrografView::SetSeriesAltitude(CUserFeature* p_pFeature)
{
    if (m_pmvp && m_pmvp->SourceMap() && m_pmvp->SourceMap()->Is3D())
        p_pFeature->SetAltitude(m_pmvp->Altitude(p_pFeature->Root().ProjectedPoint()));
}

// Seeds a new feature from the last saved dialog state. An absent or empty block leaves the
// feature as it is, and a group key that reads back null leaves that group unset.
void OrografView::ApplyFeatureDialogState(CUserFeature* p_pFeature, bool p_bSymbol)
{
    CByteStream* pStream = States()->GetState(kszFeatureDialogState);
    if (!pStream || pStream->GetSize() == 0)
        return;
    // The shared stream may have been read or written before, so reading always starts again from
    // its beginning.
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    if (const char* sz = block.AsString("Group1"))
        p_pFeature->SetGroup1(sz);
    if (const char* sz = block.AsString("Group2"))
        p_pFeature->SetGroup2(sz);
    // Nothing writes the symbol: an absent key reads as 0.
    if (p_bSymbol)
        p_pFeature->SetSymbol(block.AsInt("GPSSymbol"));
}

// ---------------------------------------------------------------- new features

CUserFeature* OrografView::CreateDefaultUserFeature(CWorldPoint p_wpt, int p_nType)
{
    // Hands on the caller's reference from NewFeatureAt; the returned feature is not yet stored.
    CUserFeature* pFeature = NewFeatureAt(p_wpt, p_nType);
    ApplyFeatureDialogState(pFeature, false);
    // A track starts with its root as its first path point, so drawing continues from where it was
    // placed. Tracks and routes are laid out centre-down, points right-level.
    const bool bTrack = pFeature->CanDraw();
    const bool bLine = bTrack || pFeature->IsNavigationRoute();
    if (bTrack)
        pFeature->AddPathPoint(pFeature->Root());
    pFeature->SetLayout(bLine ? eLayoutCentreDown : eLayoutRightLevel);
    // Option defaults are applied after the dialog state, so where both set the same property the
    // options win.
    if (m_popt) {
        SetOptionDefaults(*pFeature, *m_popt);
        // A route made here starts in the point colour; the command that
        // builds it may give it another.
        if (pFeature->IsNavigationRoute())
            pFeature->SetTrackColor(m_popt->PointColor());
    }
    pFeature->SetDefaultName(FindConversionNumberRange(1));
    // The short name starts as a copy of the default name.
    pFeature->SetShortName(pFeature->Name());
    SetSeriesAltitude(pFeature);
    return pFeature;
}

// Returns the stored feature's Id, or 0 when nothing was stored. The reference from
// CreateDefaultUserFeature is released in either case.
int OrografView::NewPointFeature(CWorldPoint p_wpt, int p_nType)
{
    CUserFeature* pFeature = CreateDefaultUserFeature(p_wpt, p_nType);
    // DisplayNow paints the spot at once, so it shows while the modal properties dialog is open.
    // It is cleared and repainted after the dialog, whatever the answer.
    DrawSpotCircle(pFeature->Root().ProjectedPoint());
    if (m_env.pHost)
        m_env.pHost->DisplayNow();
    // A point is stored only when its dialog is confirmed.
    const bool bStored = pFeature->IsPointFeature()
                             ? OnFeatureProperties(pFeature, m_env.pWindow ? m_env.pWindow->Window() : nullptr)
                             : MaintainUserFeature(pFeature);
    ClearSpotCircle();
    if (m_env.pHost)
        m_env.pHost->DisplayNow();
    const int nId = bStored ? static_cast<int>(pFeature->Id()) : 0;
    pFeature->Release();
    return nId;
}

// Returns 0 when there is no point, no view port, or a point the current projection cannot
// convert. Otherwise it returns the Id the store gave the feature, or 0 if the store refused it.
int OrografView::MakePointFeature(const char* p_szName, const char* p_szDescription, CProjectedPoint* p_pPoint)
{
    if (!p_pPoint || !m_pmvp)
        return 0;
    CWorldPoint wpt;
    if (!wpt.SetFromProjectedCoordinates(*p_pPoint, 0, 0, static_cast<EProjection>(Projection())))
        return 0;
    CUserFeature* pFeature = NewFeatureAt(wpt, eFeaturePlace);
    SetSeriesAltitude(pFeature);
    if (m_popt)
        SetOptionDefaults(*pFeature, *m_popt);
    pFeature->SetName(p_szName ? p_szName : "");
    pFeature->SetDescription(p_szDescription ? p_szDescription : "");
    // The short name is cut to the options' longest point name; with no options the length 0 and
    // the plain character set are used.
    std::unique_ptr<CAsciiString> pstrShort(CUserFeature::MakeShortName(
        pFeature->Name(), m_popt ? m_popt->MaxPointName() : 0, m_popt && m_popt->GPSExtendedCharSet()));
    pFeature->SetShortName(*pstrShort);
    // Applied after the names, so the saved groups and symbol are the last things set before
    // storage.
    ApplyFeatureDialogState(pFeature, true);
    const bool bStored = MaintainUserFeature(pFeature);
    // The feature is redrawn whether or not the store took it.
    InvalidateFeature(pFeature);
    const int nId = bStored ? static_cast<int>(pFeature->Id()) : 0;
    pFeature->Release();
    return nId;
}

// Places a new feature at m_gpointContext in the current projection and runs it through
// NewPointFeature, returning its stored Id or 0.
int OrografView::NewFeatureAtContext(int p_nType)
{
    // A place the projection cannot convert would be stored at latitude
    // and longitude 0.
    CWorldPoint wpt;
    if (!m_pmvp || !m_pom ||
        !wpt.SetFromProjectedCoordinates(m_gpointContext, 0, 0, static_cast<EProjection>(Projection())))
        return 0;
    HideToolTip();
    return NewPointFeature(wpt, p_nType);
}

void OrografView::OnNewPointFeature()
{
    const int nId = NewFeatureAtContext(eFeaturePlace);
    // The Id fetches the stored feature back from the factory, and that reference is released at
    // the end. An Id of 0, or one the factory does not know, ends the command with nothing to
    // undo.
    CUserFeature* pFeature = nId > 0 ? m_pom->UserFeatureFactory(static_cast<uint32_t>(nId)) : nullptr;
    if (!pFeature)
        return;
    pFeature->SetProjection(static_cast<EProjection>(Projection()));
    const CProjectedPoint pt = pFeature->Root().ProjectedPoint();
    // The view jumps only when the new place is off screen.
    if (!m_pmvp->PointIsVisible(pt))
        Goto(pt);
    // The undo item is pushed only after the feature was stored, so undoing removes a feature that
    // exists.
    PushFeatureUndoItem(pFeature, emrNew)->AddAddition(pFeature);
    pFeature->Release();
}

void OrografView::OnNewTrack()
{
    const int nId = NewFeatureAtContext(eFeatureRoute);
    if (nId < 1)
        return;
    // Making the new track the closest feature before StartDrawing lets the drawing that follows
    // extend it.
    SetClosestFeature(nId);
    StartDrawing();
    if (CUserFeature* pFeature = m_pom->UserFeatureFactory(static_cast<uint32_t>(nId))) {
        PushFeatureUndoItem(pFeature, emrNew)->AddAddition(pFeature);
        pFeature->Release();
    }
}

// ---------------------------------------------------------------- delete, properties, smoothing

void OrografView::OnDeleteUserFeature()
{
    // Nothing happens without a feature under the pointer.
    if (!m_pufClosest)
        return;
    HideToolTip();
    // Held here: the closest feature is let go below.
    CUserFeature* pFeature = m_pufClosest;
    pFeature->AddRef();
    const std::string strName = pFeature->Name() ? pFeature->Name() : "";
    // Declining the first question ends the command with nothing changed. The second question is
    // asked only for navigation routes and decides whether their waypoints go too.
    if (Verify(std::string("Do you really want to delete ") + FeatureFriendlyType(pFeature->Type()) + ":\n" +
               strName + "?")) {
        const bool bRoutePoints =
            pFeature->IsNavigationRoute() &&
            Verify("Would you like to delete all the waypoints in " + strName + " from the map as well");
        // The undo item is on the stack before the deletion, so DeleteUserFeature can record in it
        // whatever else it removes.
        CUndoItem* pItem = PushFeatureUndoItem(pFeature, emrDelete);
        pItem->AddDeletion(pFeature);
        if (DeleteUserFeature(pFeature, bRoutePoints, pItem)) {
            SetClosestFeature(nullptr);
        } else {
            // Nothing was deleted: nothing to undo.
            delete m_pauiUndoStack->Pop();
            // The menus are refreshed because the undo stack changed back.
            ValidateMenus();
        }
    }
    pFeature->Release();
}

// Navigation routes are tested first, then drawable features; anything else gets the point dialog.
// Returns true only when the user confirmed and the store accepted the feature. With no factory or
// no dialog it returns false and shows nothing.
bool OrografView::OnFeatureProperties(CUserFeature* p_pFeature, platform::IWindow* p_pParent)
{
    if (!p_pFeature)
        return false;
    HideToolTip();
    const std::function<std::unique_ptr<IUserFeatureDialog>()>* pNew = &m_featureDialogs.newPointFeature;
    const char* szNib = "PointFeatureDialog";
    if (p_pFeature->IsNavigationRoute()) {
        pNew = &m_featureDialogs.newNavRouteFeature;
        szNib = "NavRouteFeatureDialog";
    } else if (p_pFeature->CanDraw()) {
        pNew = &m_featureDialogs.newTrackFeature;
        szNib = "TrackFeatureDialog";
    }
    std::unique_ptr<IUserFeatureDialog> pDialog = *pNew ? (*pNew)() : nullptr;
    if (!pDialog)
        return false;
    // The dialog may outlive the feature's other holders (a deletion from
    // a window it opens).
    p_pFeature->AddRef();
    pDialog->SetUserFeature(p_pFeature);
    pDialog->SetView(this);
    const bool bOk = pDialog->DoModal(szNib, p_pParent);
    // The edit is taken only on OK, so a cancelled dialog leaves no undo item.
    std::unique_ptr<CUndoItem> pEdit = bOk ? pDialog->TakeEdit() : nullptr;
    const bool bSaved = bOk && MaintainUserFeature(p_pFeature);
    // The dialog is destroyed before the edit is pushed or rolled back, and the reference taken
    // above is released last.
    pDialog.reset();
    if (pEdit)
        PushIfStored(bSaved, p_pFeature, std::move(pEdit));
    p_pFeature->Release();
    return bSaved;
}

// When the store refused, the undo item is not pushed and is dropped when this returns.
void OrografView::PushIfStored(bool p_bStored, CUserFeature* p_pFeature, std::unique_ptr<CUndoItem> p_pItem)
{
    if (p_bStored) {
        PushUndoItem(std::move(p_pItem));
        return;
    }
    // Refused (it has said so): the store still has the feature as it was,
    // and so has memory again.
    if (auto* pBefore = dynamic_cast<CUserFeature*>(p_pItem->Changes()->Item(0))) {
        InvalidateFeature(p_pFeature);
        p_pFeature->Assign(*pBefore);
        p_pFeature->SetObjectManager(m_pom);
        p_pFeature->SetBoundsValid(false);
        InvalidateFeature(p_pFeature);
    }
}

void OrografView::OnClosestFeatureProperties()
{
    if (m_pufClosest)
        OnFeatureProperties(m_pufClosest, m_env.pWindow ? m_env.pWindow->Window() : nullptr);
}

void OrografView::OnSmoothTrack()
{
    // Only a drawable feature under the pointer can be thinned, and only after the user agrees.
    if (!m_pufClosest || !m_pufClosest->CanDraw())
        return;
    if (!Verify(std::string("Remove excess points from ") + (m_pufClosest->Name() ? m_pufClosest->Name() : "")))
        return;
    CUserFeature* pFeature = m_pufClosest;
    pFeature->AddRef();
    auto pItem = std::make_unique<CUndoItem>(FeatureFriendlyType(pFeature->Type()), emrRemoveExcessPoints);
    // Recorded before the path changes, so the undo item holds the path as it was.
    pItem->AddChange(pFeature);
    // The thinned line covers no more than the old one.
    InvalidateFeature(pFeature);
    // A null result leaves the path unchanged, but the feature still goes through the store.
    std::unique_ptr<CWorldPath> pSmooth(pFeature->Path()->SmoothPath(kSmoothingSpacing));
    if (pSmooth) {
        *pFeature->Path() = *pSmooth;
        pFeature->SetBoundsValid(false);
    }
    // If the store accepts, the change goes on the undo stack; if it refuses, PushIfStored
    // restores the path recorded above.
    PushIfStored(MaintainUserFeature(pFeature), pFeature, std::move(pItem));
    pFeature->Release();
}

// ---------------------------------------------------------------- links

void OrografView::OnUrl()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!m_pufClosest || !pSystem)
        return;
    // Addresses come in other people's files: only a web or mail address
    // reaches the desktop, as one argument.
    const std::string strUrl = platform::ExternalUrl(m_pufClosest->Url() ? m_pufClosest->Url() : "");
    if (strUrl.empty())
        return;
    // The failure handler looks the window system up again when it runs, and shows its alert with
    // no parent window.
    pSystem->Desktop().OpenUrl(strUrl, [](const std::string& p_strWhat) {
        if (platform::IWindowSystem* pNow = platform::WindowSystem())
            pNow->Alerts().Run({"Error", "Could not open the address.\n" + p_strWhat, {"OK"}}, nullptr);
    });
}

// ---------------------------------------------------------------- display toggles

void OrografView::OnViewUserFeatures()
{
    if (!m_popt)
        return;
    // The option is saved at once, so the choice is kept beyond this session.
    m_popt->SetShowUserFeaturesOnScreen(!m_popt->ShowUserFeaturesOnScreen());
    SaveOptions();
    // Shown or hidden, nothing is under the pointer until it moves again.
    SetClosestFeature(0);
    HideToolTip();
    // A running 3D companion is kept in step.
    if (Is3DRunning())
        m_companions.p3D->SetViewUserFeatures(m_popt->ShowUserFeaturesOnScreen());
    InvalidateAllFeatures();
}

void OrografView::OnViewUserFeaturesOnPrintout()
{
    if (!m_popt)
        return;
    // Saved at once like the screen setting; the invalidation redraws every feature.
    m_popt->SetShowUserFeaturesOnPrintout(!m_popt->ShowUserFeaturesOnPrintout());
    SaveOptions();
    InvalidateAllFeatures();
}

void OrografView::OnViewHiddenUserFeatures()
{
    // The flag flips even with no view port; in that case nothing is passed on and nothing is
    // redrawn.
    m_bViewHiddenFeatures = !m_bViewHiddenFeatures;
    if (!m_pmvp)
        return;
    m_pmvp->SetViewHiddenFeatures(m_bViewHiddenFeatures);
    if (Is3DRunning())
        m_companions.p3D->SetViewHiddenFeatures(m_bViewHiddenFeatures);
    InvalidateAllFeatures();
}

// ---------------------------------------------------------------- commands

void OrografView::RegisterFeatureCommands(CommandMap& p_map)
{
    // Menu selector names map to their handlers. The three property selectors share one handler
    // because OnFeatureProperties picks the dialog by the feature's kind.
    p_map["OnNewPointFeature:"] = [this](const platform::SMenuItem&) { OnNewPointFeature(); };
    p_map["OnNewTrack:"] = [this](const platform::SMenuItem&) { OnNewTrack(); };
    p_map["OnDeleteUserFeature:"] = [this](const platform::SMenuItem&) { OnDeleteUserFeature(); };
    for (const char* szSelector :
         {"OnPointFeatureProperties:", "OnTrackFeatureProperties:", "OnNavRouteFeatureProperties:"})
        p_map[szSelector] = [this](const platform::SMenuItem&) { OnClosestFeatureProperties(); };
    p_map["OnSmoothTrack:"] = [this](const platform::SMenuItem&) { OnSmoothTrack(); };
    p_map["OnUrl:"] = [this](const platform::SMenuItem&) { OnUrl(); };
    p_map["OnViewUserFeatures:"] = [this](const platform::SMenuItem&) { OnViewUserFeatures(); };
    p_map["OnViewUserFeaturesOnPrintout:"] = [this](const platform::SMenuItem&) { OnViewUserFeaturesOnPrintout(); };
    p_map["OnViewHiddenUserFeatures:"] = [this](const platform::SMenuItem&) { OnViewHiddenUserFeatures(); };
}
