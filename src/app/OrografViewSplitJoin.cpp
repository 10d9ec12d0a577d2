// Splitting lines at a point or at gaps in their times, joining two lines or
// two navigation routes end to end, turning a track into a navigation route
// of few waypoints, and compacting the store. Each change is one undo item;
// a change the store refuses leaves every stored feature as it was.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureRef.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "platform/ui/WindowSystem.h"

#include <cstdio>
#include <memory>

namespace {

// Sized for the confirmation texts built with snprintf; a text longer than 255 characters, as with
// long feature names, is cut short rather than overrunning the buffer.
constexpr size_t kMessageSize = 256;
// The generated route's name keeps to 99 characters.
constexpr size_t kRouteNameSize = 100;
// A joint gap above this part of the first track's length is questioned.
constexpr double kJointGapRatio = 0.1;
// A generated route's layout is this value minus the track's layout, so the route's label takes a
// layout other than the track's wherever the two differ.
constexpr int kLastLayout = eLayoutLeftDown;

// Both track and route types count as lines that can be split, joined or converted; navigation
// routes are told apart by IsNavigationRoute instead.
bool IsTrack(CUserFeature* p_pFeature)
{
    return p_pFeature->Type() == eFeatureTrack || p_pFeature->Type() == eFeatureRoute;
}


}  // namespace

// Each command name maps to a handler that ignores the menu item it is given.
void OrografView::RegisterSplitJoinCommands(CommandMap& p_map)
{
    p_map["OnSplit:"] = [this](const platform::SMenuItem&) { OnSplit(); };
    p_map["OnSplitAtTimeGaps:"] = [this](const platform::SMenuItem&) { OnSplitAtTimeGaps(); };
    p_map["OnJoin:"] = [this](const platform::SMenuItem&) { OnJoin(); };
    p_map["OnStopJoining:"] = [this](const platform::SMenuItem&) { OnStopJoining(); };
    p_map["OnJoinToThis:"] = [this](const platform::SMenuItem&) { OnJoinToThis(); };
    p_map["OnConvertToNavRoute:"] = [this](const platform::SMenuItem&) { OnConvertToNavRoute(); };
    p_map["OnCompactDatabase:"] = [this](const platform::SMenuItem&) { OnCompactDatabase(); };
}

// True only when a window system exists and the first button ("Yes", index 0) is chosen; without a
// window system every question is answered no.
bool OrografView::Confirm(const std::string& p_strMessage)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    return pSystem && pSystem->Alerts().Run({"Confirm", p_strMessage, {"Yes", "No"}},
                                            m_env.pWindow ? m_env.pWindow->Window() : nullptr) == 0;
}

// The item is popped and deleted only while it is the top of the undo stack; an item below the top
// stays. Menus are revalidated in either case, because undo availability may have changed.
void OrografView::DropUndoItem(CUndoItem* p_pItem)
{
    if (m_pauiUndoStack && m_pauiUndoStack->Peek() == p_pItem)
        delete m_pauiUndoStack->Pop();
    ValidateMenus();
}

// Unwinds saves that were already made: every user feature with a non-zero id is deleted from the
// store. A null collection or a missing object manager deletes nothing, but the view port's
// features are still reloaded once at the end.
void OrografView::RemoveStoredFeatures(CDatabaseObjectCollection* p_pFeatures, bool p_bWithRows)
{
    for (int i = 0; p_pFeatures && m_pom && i < p_pFeatures->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
        if (!pFeature || pFeature->Id() == 0)
            continue;
        // Deleting a row that was never written is harmless.
        m_pom->MaintainDatabaseObject(pFeature, eMaintainDelete);
        // A feature without a row must not give up its default-name number.
        if (p_bWithRows)
            DeleteFeatureSummary(pFeature);
        InvalidateFeature(pFeature);
    }
    ReloadViewPortFeatures();
}

// ---------------------------------------------------------------- split

bool OrografView::Split(CUserFeature* p_pFeature, CProjectedPoint p_pt)
{
    // A feature that cannot be drawn, or a missing object manager, ends the split before anything
    // is snapshotted or pushed.
    if (!p_pFeature || !p_pFeature->CanDraw() || !m_pom)
        return false;
    TFeatureRef pFeature = HoldFeature(p_pFeature);
    InvalidateFeature(p_pFeature);
    // The snapshot is taken before Split changes the feature; it is both the undo item's change
    // and what a failed store write puts back.
    TFeatureRef pBefore(CUndoItem::Snapshot(p_pFeature));
    TFeatureRef pPart(p_pFeature->Split(p_pt));
    // Only a split that happened is recorded: a refused one leaves the undo
    // and redo stacks as they were.
    if (!pPart) {
        ShowAlert("Error", "Too close to end to split here");
        return false;
    }
    pPart->AddRef();
    CUndoItem* pItem = PushFeatureUndoItem(p_pFeature, emrSplit);
    pItem->AddChange(pBefore.get());
    // Only a named part is renamed: numbers 1, 2, 3 and on are tried until a name is free. With
    // names for 1 and 2 already taken, the part ends up with number 3.
    if (pPart->Name() && *pPart->Name()) {
        int n = 1;
        do
            pPart->SetNewName(n++, m_popt);
        while (FeatureNameExists(pPart->Name()));
    }
    // The part and the shortened track land in one transaction: a refusal
    // of either leaves the store, the window and the stacks as they were.
    const bool bBegun = BeginStoreChange(StoreWhat("save", p_pFeature));
    // Evaluation stops at the first failure: if the part cannot be saved, the shortened feature is
    // never written.
    const bool bOk = bBegun && MaintainUserFeature(pPart.get()) && MaintainUserFeature(p_pFeature);
    // The rollback branch covers both a transaction that never began and an EndReplay that reports
    // failure for the part or the feature.
    if (!bBegun || !EndReplay(bOk, "split", {p_pFeature, pPart.get()})) {
        // The feature is the cached one: cut short it would be saved so later.
        p_pFeature->Assign(*pBefore);
        p_pFeature->SetBoundsValid(false);
        InvalidateFeature(p_pFeature);
        DropUndoItem(pItem);
        return false;
    }
    // The part is added to the undo item only after the store has accepted both writes.
    pItem->AddAddition(pPart.get());
    return true;
}

void OrografView::OnSplit()
{
    if (!m_pufClosest)
        return;
    TFeatureRef pFeature = HoldFeature(m_pufClosest);
    // The spot circle marks the split point while the confirmation question is shown.
    DrawSpotCircle(m_gpointContext);
    if (Confirm(std::string("Split track ") + pFeature->Name() + " here ?"))
        Split(pFeature.get(), m_gpointContext);
}

void OrografView::OnSplitAtTimeGaps()
{
    // Without the time-gap dialog factory the command does nothing.
    if (!m_pufClosest || !m_pom || !m_featureDialogs.newTimeGap)
        return;
    TFeatureRef pTrack = HoldFeature(m_pufClosest);
    std::unique_ptr<ITimeGapDialog> pDialog = m_featureDialogs.newTimeGap();
    if (!pDialog || !pDialog->DoModal("TimeGapDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        return;
    // TimeSplit returns a collection that is owned here; one section means that no gap was as long
    // as the chosen time.
    std::unique_ptr<CDatabaseObjectCollection> pSections(pTrack->TimeSplit(pDialog->TimeGap()));
    const int nSections = pSections->Count();
    if (nSections <= 1) {
        ShowAlert("Error", "No gaps large enough to split");
        return;
    }
    char szMessage[kMessageSize];
    snprintf(szMessage, sizeof szMessage, "Split track %s into %d sections", pTrack->Name(), nSections);
    if (!Confirm(szMessage))
        return;
    // One counter runs across all the sections, so each section gets a distinct number even before
    // any is stored. With no clashing names, three sections take 1, 2 and 3.
    int n = 1;
    for (int i = 0; i < nSections; ++i)
        if (auto* pSection = dynamic_cast<CUserFeature*>(pSections->Item(i)))
            do
                pSection->SetNewName(n++, m_popt);
            while (FeatureNameExists(pSection->Name()));
    InvalidateFeature(pTrack.get());
    // The sections and the track's deletion land in one transaction: a
    // refusal of any leaves the track stored and shown, and no section.
    TFeatureRef pSnapshot(CUndoItem::Snapshot(pTrack.get()));
    // When no transaction can begin, the new section names exist only in memory and nothing has
    // been stored or pushed.
    if (!BeginStoreChange(StoreWhat("save", pTrack.get())))
        return;
    bool bOk = MaintainUserFeatures(pSections.get());
    if (bOk && !m_pom->MaintainDatabaseObject(pTrack.get(), eMaintainDelete)) {
        ShowStoreError("delete", pTrack.get());
        bOk = false;
    }
    // EndReplay receives the track and every section, which are the features this transaction
    // touched.
    std::vector<CUserFeature*> apTouched{pTrack.get()};
    for (int i = 0; i < pSections->Count(); ++i)
        if (auto* pSection = dynamic_cast<CUserFeature*>(pSections->Item(i)))
            apTouched.push_back(pSection);
    if (!EndReplay(bOk, "split", apTouched))
        return;
    // Unlike Split, this undo item is pushed only after the commit, so a refusal never needs
    // DropUndoItem. It records the deletion of the pre-split snapshot and the additions of the
    // sections.
    DeleteFeatureSummary(pTrack.get());
    ReloadViewPortFeatures();
    CUndoItem* pItem = PushUndoItem("track", emrSplit);
    pItem->AddDeletion(pSnapshot.get());
    pItem->AddAdditions(pSections.get());
    // The track no longer exists, so it cannot remain the closest feature.
    SetClosestFeature(nullptr);
}

// ---------------------------------------------------------------- join

void OrografView::OnJoin()
{
    if (!m_pufClosest)
        return;
    // Starting a join again first releases the feature picked before.
    if (m_bJoining)
        OnStopJoining();
    m_bJoining = true;
    // The reference taken here belongs to m_pufJoining; OnStopJoining or a successful join gives
    // it back through ReleaseFeature.
    m_pufClosest->AddRef();
    m_pufJoining = m_pufClosest;
    if (m_pmvp)
        m_pmvp->MatchProjection(m_pufJoining);
    // StartJoining is given the context point, from which the feature takes the end that will be
    // joined.
    m_pufJoining->StartJoining(m_gpointContext);
    InvalidateFeature(m_pufJoining);
}

void OrografView::OnStopJoining()
{
    if (!m_bJoining)
        return;
    if (m_pufJoining) {
        m_pufJoining->StopJoining();
        InvalidateFeature(m_pufJoining);
        ReleaseFeature(m_pufJoining);
    }
    m_bJoining = false;
}

void OrografView::OnJoinToThis()
{
    if (!m_bJoining || !m_pufJoining || !m_pufClosest)
        return;
    // Picked in a store the view has since left (another database folder):
    // saved here it would take the place of a feature of the same id.
    if (m_pufJoining->ObjectManager() != m_pom) {
        OnStopJoining();
        return;
    }
    // Picked twice: the feature keeps its join end and the mode goes on.
    if (m_pufClosest == m_pufJoining || m_pufClosest->Id() == m_pufJoining->Id())
        return;
    TFeatureRef pSecond = HoldFeature(m_pufClosest);
    if (m_pmvp)
        m_pmvp->MatchProjection(pSecond.get());
    pSecond->StartJoining(m_gpointContext);
    InvalidateFeature(pSecond.get());
    // After a successful join the mode ends: the second feature has been deleted, so the closest
    // feature is cleared and the first feature's reference is released. On failure only the second
    // feature's join marker is dropped, and the first feature stays picked so another can be
    // chosen.
    if (JoinUserFeatures(m_pufJoining, pSecond.get())) {
        SetClosestFeature(nullptr);
        ReleaseFeature(m_pufJoining);
        m_bJoining = false;
    } else {
        pSecond->StopJoining();
        InvalidateFeature(pSecond.get());
    }
}

bool OrografView::JoinUserFeatures(CUserFeature* p_pFirst, CUserFeature* p_pSecond)
{
    // The second is deleted: joined with itself a feature would be lost.
    if (!p_pFirst || !p_pSecond || !m_pom || p_pFirst == p_pSecond || p_pFirst->Id() == p_pSecond->Id())
        return false;
    // The two features must both be tracks or routes, or both be navigation routes; a mixed pair
    // is refused.
    const bool bTracks = IsTrack(p_pFirst) && IsTrack(p_pSecond);
    if (!bTracks && !(p_pFirst->IsNavigationRoute() && p_pSecond->IsNavigationRoute()))
        return false;
    TFeatureRef pA = HoldFeature(p_pFirst);
    TFeatureRef pB = HoldFeature(p_pSecond);
    char szMessage[kMessageSize];
    snprintf(szMessage, sizeof szMessage,
             "Features %s and %s will be joined in that order.\nAll non-route information in %s will be "
             "discarded.\n%s will be deleted\nDo you wish to continue with this?",
             pA->Name(), pB->Name(), pB->Name(), pB->Name());
    if (!Confirm(szMessage))
        return false;
    // Both features get the view's projection before their lengths and joint distance are compared
    // in projected units.
    if (m_pmvp) {
        m_pmvp->MatchProjection(pA.get());
        m_pmvp->MatchProjection(pB.get());
    }
    if (bTracks) {
        // For example, a first track 2000 m long with a 300 m joint gap gives 0.15, which is above
        // 0.1, so the user is asked. A first track of zero length is never questioned.
        const double dLength = pA->Path()->ProjectedLength();
        const double dGap = pA->Joint().ProjectedDistance(pB->Joint());
        if (dLength > 0 && dGap / dLength > kJointGapRatio) {
            snprintf(szMessage, sizeof szMessage,
                     "Joint gap is %dm.\nPossibly due to wrong ends being joined.\nContinue with join?",
                     static_cast<int>(dGap));
            if (!Confirm(szMessage))
                return false;
        }
    }
    // Snapshots are taken before reversal and path merging change either feature. The undo item is
    // pushed now and dropped again by Restore if the store refuses.
    TFeatureRef pBeforeA(CUndoItem::Snapshot(pA.get()));
    TFeatureRef pBeforeB(CUndoItem::Snapshot(pB.get()));
    CUndoItem* pItem = PushFeatureUndoItem(pA.get(), emrJoin);
    pItem->AddChange(pBeforeA.get());
    pItem->AddDeletion(pBeforeB.get());
    // A then ends at its joint and B starts at its own.
    if (pA->JoinEnd() == 1)
        pA->Reverse();
    if (pB->JoinEnd() == 2)
        pB->Reverse();
    CWorldPath* pPathA = pA->Path();
    CWorldPath* pPathB = pB->Path();
    // Only one path's times are rewritten, and A's is checked first: a path whose TimeSequencing
    // is 1 takes a single time from the other path's adjoining point. That is B's first point for
    // A, or A's last point for B.
    if (pPathA->TimeSequencing() == 1) {
        if (pPathB->Count() > 0)
            pPathA->SetAllTimes(pPathB->First().Time());
    } else if (pPathB->TimeSequencing() == 1 && pPathA->Count() > 0) {
        pPathB->SetAllTimes(pPathA->Last().Time());
    }
    // B's points are appended after A's. For navigation routes, B's waypoint definitions also
    // follow A's.
    pPathA->Add(pPathB);
    if (pA->IsNavigationRoute())
        pA->NavigationPoints()->AddDefinitions(*pB->NavigationPoints());
    pA->SetBoundsValid(false);
    // Both are cached objects: a refused write puts back what they held
    // in memory, and the store keeps both as they were.
    auto Restore = [&] {
        pA->Assign(*pBeforeA);
        pB->Assign(*pBeforeB);
        pA->SetBoundsValid(false);
        pB->SetBoundsValid(false);
        DropUndoItem(pItem);
    };
    if (!BeginStoreChange(StoreWhat("save", pA.get()))) {
        Restore();
        return false;
    }
    bool bOk = MaintainUserFeature(pA.get());
    if (bOk && !m_pom->MaintainDatabaseObject(pB.get(), eMaintainDelete)) {
        ShowStoreError("delete", pB.get());
        bOk = false;
    }
    // After a refused commit, A's summary and drawing are refreshed to the restored state as well
    // as being put back in memory.
    if (!EndReplay(bOk, "join", {pA.get(), pB.get()})) {
        Restore();
        ChangeFeatureSummary(pA.get());
        InvalidateFeature(pA.get());
        return false;
    }
    // Only after the commit is B's summary removed and its drawing dropped by the reload. A's join
    // marker is cleared here because it survives the join.
    DeleteFeatureSummary(pB.get());
    ReloadViewPortFeatures();
    pA->StopJoining();
    InvalidateFeature(pA.get());
    return true;
}

// ---------------------------------------------------------------- convert

void OrografView::OnConvertToNavRoute()
{
    if (!m_pufClosest)
        return;
    TFeatureRef pTrack = HoldFeature(m_pufClosest);
    CreateNavigationRouteFromTrack(pTrack.get());
}

void OrografView::CreateNavigationRouteFromTrack(CUserFeature* p_pFeature)
{
    // Only tracks or routes convert, and only with a manager, options and the dialog factory
    // present.
    if (!p_pFeature || !IsTrack(p_pFeature) || !m_pom || !m_popt || !m_featureDialogs.newConvertTrackToNavRoute)
        return;
    TFeatureRef pTrack = HoldFeature(p_pFeature);
    std::unique_ptr<IConvertTrackToNavRouteDialog> pDialog = m_featureDialogs.newConvertTrackToNavRoute();
    if (!pDialog)
        return;
    // The dialog starts from the options' values; the values chosen are used for this conversion
    // only and are not written back here.
    pDialog->SetTrackConvertMaxPoints(m_popt->TrackConvertMaxPoints());
    pDialog->SetTrackConvertTargetDeviation(m_popt->TrackConvertTargetDeviation());
    if (!pDialog->DoModal("ConvertTrackToNavRouteDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        return;
    if (m_pmvp)
        m_pmvp->MatchProjection(pTrack.get());
    // The deviation is passed squared, so a deviation of 20 gives 400.
    const int nDeviation = pDialog->TrackConvertTargetDeviation();
    std::unique_ptr<CWorldPath> pFitted(
        pTrack->Path()->CalcFittedPath(pDialog->TrackConvertMaxPoints(), nDeviation * nDeviation));
    // A null or empty fitted path ends the command quietly.
    const int nFitted = pFitted ? pFitted->Count() : 0;
    if (nFitted == 0)
        return;
    TFeatureRef pRoute(new CUserFeature());
    pRoute->AddRef();
    // The route copies the track's fields, then drops its path and takes the navigation-route
    // type. Its id is replaced below.
    pRoute->Assign(*pTrack);
    pRoute->SetObjectManager(m_pom);
    pRoute->Path()->Clear();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetTrackColor(DefaultLineColor(*pRoute, *m_popt));
    pRoute->SetLayout(static_cast<ELayout>(kLastLayout - pTrack->Layout()));
    char szName[kRouteNameSize];
    snprintf(szName, sizeof szName, "Nav route generated from %s", pTrack->Name());
    pRoute->SetName(szName);
    // One block of ids: the route first, then its points in order.
    const int nFirstId = m_pom->GetNextId(nFitted + 1);
    if (nFirstId <= 0) {
        ShowStoreError("save", pRoute.get());
        return;
    }
    pRoute->SetId(static_cast<uint32_t>(nFirstId));

    // The points are named with consecutive numbers, nNumber + k, starting from the range this
    // call finds.
    const int nNumber = FindConversionNumberRange(nFitted);
    const bool bShowNames = pDialog->ShowPointNames();
    std::unique_ptr<CDatabaseObjectCollection> pStored(m_pom->NewUserFeatureCollection());
    // Any refused save removes the points already stored, together with their summaries, so a
    // failed conversion leaves none of them behind. The route itself is never stored when a point
    // fails.
    auto Fail = [&](CUserFeature* p_pRefused) {
        ShowStoreError("save", p_pRefused);
        RemoveStoredFeatures(pStored.get(), true);
    };
    for (int k = 0; k < nFitted; ++k) {
        TFeatureRef pPoint(new CUserFeature());
        pPoint->AddRef();
        pPoint->SetObjectManager(m_pom);
        pPoint->SetType(eFeaturePlace);
        pPoint->SetRoot(pFitted->Item(static_cast<unsigned long>(k)));
        pPoint->SetProjection(pRoute->Projection());
        pPoint->SetNewName(nNumber + k, m_popt);
        pPoint->SetDontShowNameOnMap(!bShowNames);
        pPoint->SetId(static_cast<uint32_t>(nFirstId + 1 + k));
        SetLabelDefaults(*pPoint, *m_popt);
        pPoint->SetGroup1(pTrack->Group1());
        pPoint->SetGroup2(pTrack->Group2());
        if (!m_pom->MaintainDatabaseObject(pPoint.get(), eMaintainSave)) {
            Fail(pPoint.get());
            return;
        }
        pStored->Add(pPoint.get());
        pRoute->AddNavigationPoint(pPoint.get());
        ChangeFeatureSummary(pPoint.get());
        InvalidateFeature(pPoint.get());
    }
    // The fitted path is not needed once every point has its root.
    pFitted.reset();
    if (!m_pom->MaintainDatabaseObject(pRoute.get(), eMaintainSave)) {
        Fail(pRoute.get());
        return;
    }
    ChangeFeatureSummary(pRoute.get());
    // The undo item is pushed only after the route and all of its points are stored; it lists the
    // route and then its waypoints.
    CUndoItem* pItem = PushUndoItem("", emrCreateNavRouteFromTrack);
    pItem->AddAddition(pRoute.get());
    pItem->AddAdditions(pRoute->NavigationPoints());
    InvalidateFeature(pRoute.get());
    ClearSpotCircle();
    ReloadViewPortFeatures();
}

// ---------------------------------------------------------------- compact

void OrografView::OnCompactDatabase()
{
    // This text is the reason given when there is no object manager; CompactDatabase may replace
    // it with its own reason. The read-only check is made before that reason is shown.
    std::string strReason = "there is no database";
    if (m_pom && m_pom->CompactDatabase(&strReason))
        ShowAlert("Information", "Compact database is complete");
    else if (StoreIsReadOnly())
        ShowAlert("Error", "Could not compact the database: " + ReadOnlyStoreReason() + ".");
    else
        ShowAlert("Error", "Could not compact " + DatabaseNamed() + ": " + strReason);
}
