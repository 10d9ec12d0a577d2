// Undo and redo of stored user features, and the deletion of features, which
// records what it removes (route points, and the routes that lose a point).

#include "app/OrografView.h"

#include "app/FeatureDialogs.h"
#include "app/UndoStack.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "features/FeatureRef.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

CUserFeature* AsFeature(CDatabaseObject* p_pObject)
{
    return dynamic_cast<CUserFeature*>(p_pObject);
}

// Names the command under way (undo, redo) for the refusals of its writes.
class CReplaying {
public:
    CReplaying(std::string& p_strReplaying, const char* p_szCommand) : m_strReplaying(p_strReplaying)
    {
        m_strReplaying = p_szCommand;
    }
    ~CReplaying() { m_strReplaying.clear(); }
    CReplaying(const CReplaying&) = delete;
    CReplaying& operator=(const CReplaying&) = delete;

private:
    std::string& m_strReplaying;
};

std::vector<CUserFeature*> Raw(const std::vector<TFeatureRef>& p_ap)
{
    std::vector<CUserFeature*> ap;
    ap.reserve(p_ap.size());
    for (const TFeatureRef& p : p_ap)
        ap.push_back(p.get());
    return ap;
}

}  // namespace

CUndoItem* OrografView::PushFeatureUndoItem(CUserFeature* p_pFeature, EMaintenanceReason p_eReason)
{
    return PushUndoItem(p_pFeature ? FeatureFriendlyType(p_pFeature->Type()) : "", p_eReason);
}

CUndoItem* OrografView::PushUndoItem(const char* p_szText, EMaintenanceReason p_eReason)
{
    return PushUndoItem(std::make_unique<CUndoItem>(p_szText, p_eReason));
}

CUndoItem* OrografView::PushUndoItem(std::unique_ptr<CUndoItem> p_pItem)
{
    CUndoItem* pItem = p_pItem.get();
    m_pauiUndoStack->Push(p_pItem.release());
    m_pauiRedoStack->Clear();
    ValidateMenus();
    return pItem;
}

bool OrografView::ResaveSnapshots(CDatabaseObjectCollection* p_pSnapshots, bool p_bLastFirst)
{
    // A saved snapshot keeps its old id and becomes the cached object of it.
    const int n = p_pSnapshots->Count();
    if (n == 0 || !m_pom)
        return true;
    std::unique_ptr<CDatabaseObjectCollection> pSaved(m_pom->NewUserFeatureCollection());
    for (int k = 0; k < n; ++k)
        if (CUserFeature* pSnapshot = AsFeature(p_pSnapshots->Item(p_bLastFirst ? n - 1 - k : k)))
            pSaved->Add(pSnapshot);
    if (pSaved->Count() == 0)
        return true;
    if (!MaintainUserFeatures(pSaved.get()))
        return false;
    std::vector<uint32_t> anIds, anPoints;
    for (int i = 0; i < pSaved->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(pSaved->Item(i))) {
            anIds.push_back(pFeature->Id());
            if (pFeature->IsPointFeature())
                anPoints.push_back(pFeature->Id());
        }
    InvalidateRoutesContaining(anPoints);
    MakeFeatureIdsVisible(anIds);
    return true;
}

bool OrografView::ReplayChanges(CUndoItem* p_pItem, CUndoItem* p_pMirror)
{
    // Last to first: a feature changed twice by one command (a route losing
    // two points) ends as its first snapshot, the state before the command.
    CDatabaseObjectCollection* pChanges = p_pItem->Changes();
    for (int i = pChanges->Count() - 1; i >= 0; --i) {
        CUserFeature* pSnapshot = AsFeature(pChanges->Item(i));
        if (!pSnapshot || !m_pom)
            continue;
        TFeatureRef pLive(m_pom->UserFeatureFactory(pSnapshot->Id()));
        if (!pLive)
            continue;
        InvalidateFeature(pLive.get());
        p_pMirror->AddChange(pLive.get());
        pLive->Assign(*pSnapshot);
        // Refused, it has said so; the caller rolls the whole item back.
        if (!MaintainUserFeature(pLive.get()))
            return false;
        MakeFeatureVisible(pLive.get());
    }
    return true;
}

bool OrografView::ResaveRoutesThroughChanges(CDatabaseObjectCollection* p_pAdditions,
                                             CDatabaseObjectCollection* p_pChanges)
{
    std::set<uint32_t> setMoved;
    for (int i = 0; i < p_pChanges->Count(); ++i)
        if (CUserFeature* pChange = AsFeature(p_pChanges->Item(i)); pChange && pChange->IsPointFeature())
            setMoved.insert(pChange->Id());
    if (setMoved.empty())
        return true;
    for (int i = 0; i < p_pAdditions->Count(); ++i) {
        CUserFeature* pRoute = AsFeature(p_pAdditions->Item(i));
        if (!pRoute || !pRoute->IsNavigationRoute())
            continue;
        CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
        bool bThrough = false;
        for (int k = 0; k < pPoints->Count() && !bThrough; ++k)
            bThrough = setMoved.count(pPoints->ItemId(k)) != 0;
        if (!bThrough)
            continue;
        pRoute->SetBoundsValid(false);
        if (!MaintainUserFeature(pRoute))
            return false;
    }
    return true;
}

std::vector<CUserFeature*> OrografView::FeaturesOfItem(CUndoItem* p_pItem)
{
    std::vector<CUserFeature*> ap;
    for (CDatabaseObjectCollection* pCollection : {p_pItem->Deletions(), p_pItem->Changes(), p_pItem->Additions()})
        for (int i = 0; i < pCollection->Count(); ++i)
            if (CUserFeature* pFeature = AsFeature(pCollection->Item(i)))
                ap.push_back(pFeature);
    return ap;
}

void OrografView::RestoreFromStore(const std::vector<CUserFeature*>& p_apTouched)
{
    if (!m_pom || !m_pom->Store())
        return;
    // The routes may have lost or regained points on the way.
    std::vector<CUserFeature*> apAll(p_apTouched);
    std::vector<TFeatureRef> apRoutes;
    for (uint32_t nRoute : NavigationRouteIds())
        if (TFeatureRef pRoute{m_pom->UserFeatureFactory(nRoute)}) {
            apAll.push_back(pRoute.get());
            apRoutes.push_back(std::move(pRoute));
        }
    std::unordered_set<uint32_t> setSeen;
    std::vector<CUserFeature*> apGone;
    std::vector<TFeatureRef> apKept;
    for (CUserFeature* pFeature : apAll) {
        if (!pFeature || pFeature->Id() == 0 || !setSeen.insert(pFeature->Id()).second)
            continue;
        CDatabaseObject* pRow = m_pom->Store()->DatabaseObjectFactory(m_pom->UserFeatureClass(), pFeature->Id());
        if (CUserFeature* pStored = AsFeature(pRow)) {
            // The cached object, which the view and the windows hold, takes
            // its row back.
            if (TFeatureRef pLive{m_pom->UserFeatureFactory(pFeature->Id())}) {
                if (pLive.get() != pStored) {
                    pLive->Assign(*pStored);
                    pLive->SetObjectManager(m_pom);
                }
                pLive->SetBoundsValid(false);
                apKept.push_back(std::move(pLive));
            }
        } else {
            // Read while the transaction held its row, it may be cached.
            if (CDatabaseObject* pCached = m_pom->ObjectInCache(pFeature->Id())) {
                m_pom->MarkFeatureDeleted(pCached);
                pCached->Release();
            }
            apGone.push_back(pFeature);
        }
        if (pRow)
            pRow->Release();
    }
    DeleteFeatureSummaries(apGone);
    ChangeFeatureSummaries(Raw(apKept));
    if (m_pufClosest && !m_pufClosest->Deleted() && setSeen.count(m_pufClosest->Id()))
        SetClosestFeature(nullptr);
    ReloadViewPortFeatures();
    InvalidateAllFeatures();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
}

bool OrografView::EndReplay(bool p_bOk, const char* p_szCommand, const std::vector<CUserFeature*>& p_apTouched)
{
    if (!m_pom)
        return false;
    if (p_bOk && m_pom->CommitTransaction())
        return true;
    if (p_bOk)
        // Every write went through but the commit did not: nothing said yet.
        ShowStoreRefusal(p_szCommand);
    else
        m_pom->RollbackTransaction();
    RestoreFromStore(p_apTouched);
    return false;
}

void OrografView::OnEditUndo()
{
    if (!m_pom)
        return;
    // One refresh of the manage windows for the whole item, not one a feature.
    const ManageNewsHeld held(*this);
    std::unique_ptr<CUndoItem> pItem(m_pauiUndoStack ? m_pauiUndoStack->Pop() : nullptr);
    if (!pItem)
        return;
    const CReplaying replaying(m_strReplaying, "undo");
    // The whole item is replayed in one transaction: a write refused on the
    // way leaves the store, the window and both stacks as they were.
    if (!BeginStoreChange("undo")) {
        m_pauiUndoStack->Push(pItem.release());
        ValidateMenus();
        return;
    }
    CUndoItem* pMirror = m_pauiRedoStack->PushNew(pItem->Description(), pItem->Reason());
    std::vector<CUserFeature*> apTouched = FeaturesOfItem(pItem.get());
    std::vector<TFeatureRef> apLive;
    // Deletions come back last first: a route's points were recorded after
    // the route.
    CDatabaseObjectCollection* pDeletions = pItem->Deletions();
    bool bOk = ResaveSnapshots(pDeletions, true);
    if (bOk) {
        pMirror->AddDeletions(pDeletions);
        bOk = ReplayChanges(pItem.get(), pMirror);
    }
    if (bOk) {
        // Every addition is recorded before any goes: deleting an added
        // point takes it out of an added route, which must come back with it
        // at redo.
        CDatabaseObjectCollection* pAdditions = pItem->Additions();
        for (int i = 0; i < pAdditions->Count(); ++i) {
            CUserFeature* pSnapshot = AsFeature(pAdditions->Item(i));
            if (!pSnapshot)
                continue;
            TFeatureRef pLive(m_pom->UserFeatureFactory(pSnapshot->Id()));
            // Gone already: redo must still be able to bring it back.
            pMirror->AddAddition(pLive ? pLive.get() : pSnapshot);
            if (pLive)
                apLive.push_back(std::move(pLive));
        }
        bOk = DeleteFeaturesAtOnce(Raw(apLive), [] { return nullptr; });
    }
    for (const TFeatureRef& p : apLive)
        apTouched.push_back(p.get());
    if (!EndReplay(bOk, "undo", apTouched)) {
        if (m_pauiRedoStack->Peek() == pMirror)
            delete m_pauiRedoStack->Pop();
        m_pauiUndoStack->Push(pItem.release());
    }
    ValidateMenus();
}

void OrografView::OnEditRedo()
{
    if (!m_pom)
        return;
    // One refresh of the manage windows for the whole item, not one a feature.
    const ManageNewsHeld held(*this);
    std::unique_ptr<CUndoItem> pItem(m_pauiRedoStack ? m_pauiRedoStack->Pop() : nullptr);
    if (!pItem)
        return;
    const CReplaying replaying(m_strReplaying, "redo");
    if (!BeginStoreChange("redo")) {
        m_pauiRedoStack->Push(pItem.release());
        ValidateMenus();
        return;
    }
    CUndoItem* pMirror = m_pauiUndoStack->PushNew(pItem->Description(), pItem->Reason());
    std::vector<CUserFeature*> apTouched = FeaturesOfItem(pItem.get());
    CDatabaseObjectCollection* pAdditions = pItem->Additions();
    bool bOk = ResaveSnapshots(pAdditions, false);
    // The deletions go before the changes come back: the changes hold the
    // routes as the command left them, without the deleted points.
    // A route that loses points here is recorded before its replayed change,
    // so that undo, replaying last to first, ends on the route as it was.
    CDatabaseObjectCollection* pDeletions = pItem->Deletions();
    std::vector<CUserFeature*> apSnapshots;
    std::vector<TFeatureRef> apLive;  // by snapshot, null where gone
    for (int i = 0; bOk && i < pDeletions->Count(); ++i)
        if (CUserFeature* pSnapshot = AsFeature(pDeletions->Item(i))) {
            apSnapshots.push_back(pSnapshot);
            apLive.emplace_back(m_pom->UserFeatureFactory(pSnapshot->Id()));
        }
    std::vector<CUserFeature*> apGoing;
    for (const TFeatureRef& p : apLive)
        if (p)
            apGoing.push_back(p.get());
    bOk = bOk && DeleteFeaturesAtOnce(apGoing, [&] {
              // Gone already: undo must still be able to bring it back.
              for (size_t k = 0; k < apSnapshots.size(); ++k)
                  pMirror->AddDeletion(apLive[k] ? apLive[k].get() : apSnapshots[k]);
              return pMirror;
          });
    bOk = bOk && ReplayChanges(pItem.get(), pMirror);
    // An added route was saved above with its points where undo had left
    // them; a point the same command moved is back in its place only now.
    bOk = bOk && ResaveRoutesThroughChanges(pAdditions, pItem->Changes());
    apTouched.insert(apTouched.end(), apGoing.begin(), apGoing.end());
    if (!EndReplay(bOk, "redo", apTouched)) {
        if (m_pauiUndoStack->Peek() == pMirror)
            delete m_pauiUndoStack->Pop();
        m_pauiRedoStack->Push(pItem.release());
        ValidateMenus();
        return;
    }
    pMirror->AddAdditions(pAdditions);
    ValidateMenus();
}

bool OrografView::DeleteUserFeature(CUserFeature* p_pFeature, bool p_bDeleteRoutePoints, CUndoItem* p_pItem)
{
    if (!p_pFeature || !m_pom)
        return false;
    if (!m_pom->MaintainDatabaseObject(p_pFeature, eMaintainDelete)) {
        ShowStoreError("delete", p_pFeature);
        return false;
    }
    DeleteFeatureSummary(p_pFeature);
    if (p_pFeature->IsNavigationRoute() && p_pFeature->NavigationPoints()->Count() > 0 && p_bDeleteRoutePoints) {
        CDatabaseObjectCollection* pPoints = p_pFeature->NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            CUserFeature* pPoint = AsFeature(pPoints->Item(i));
            // A loop route holds its first point again at the end.
            if (!pPoint || pPoint->Deleted() || pPoint == p_pFeature)
                continue;
            pPoint->AddRef();
            if (DeleteUserFeature(pPoint, true, p_pItem) && p_pItem)
                p_pItem->AddDeletion(pPoint);
            pPoint->Release();
        }
    } else if (p_pFeature->IsPointFeature()) {
        const uint32_t nId = p_pFeature->Id();
        InvalidateRoutesContaining(static_cast<int>(nId));
        for (uint32_t nRoute : NavigationRouteIds()) {
            CUserFeature* pRoute = m_pom->UserFeatureFactory(nRoute);
            if (!pRoute)
                continue;
            CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
            if (pPoints->IndexOf(nId) >= 0) {
                const platform::CRect2D rectBefore = GetFeatureDrawingBounds(pRoute);
                if (p_pItem)
                    p_pItem->AddChange(pRoute);
                for (int i = pPoints->Count() - 1; i >= 0; --i)
                    if (pPoints->ItemId(i) == nId)
                        pPoints->RemoveAt(i);
                pRoute->SetBoundsValid(false);
                MaintainUserFeature(pRoute);
                if (m_env.pHost)
                    m_env.pHost->Invalidate(rectBefore);
            }
            pRoute->Release();
        }
    }
    InvalidateFeature(p_pFeature);
    if (m_pufBuildingNavigationRoute && m_pufBuildingNavigationRoute->Id() == p_pFeature->Id() && m_pufClosest &&
        m_pufClosest->Id() == p_pFeature->Id())
        SetClosestFeature(nullptr);
    ReloadViewPortFeatures();
    return true;
}

bool OrografView::DeleteUserFeatures(CDatabaseObjectCollection* p_pCollection)
{
    if (!p_pCollection || p_pCollection->Count() == 0 || !m_pom)
        return false;
    // Every question is asked before anything goes, so that a refusal of
    // the store cannot leave half the answers applied.
    std::vector<TFeatureRef> apDeleted;
    std::unordered_set<uint32_t> setDeleted;
    auto Take = [&](CUserFeature* p_pFeature) {
        if (!p_pFeature || p_pFeature->Deleted() || p_pFeature->Id() == 0 || !setDeleted.insert(p_pFeature->Id()).second)
            return;
        p_pFeature->AddRef();
        apDeleted.emplace_back(p_pFeature);
    };
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        CUserFeature* pFeature = AsFeature(p_pCollection->Item(i));
        if (!pFeature || pFeature->Deleted() || setDeleted.count(pFeature->Id()))
            continue;
        Take(pFeature);
        if (!pFeature->IsNavigationRoute() || pFeature->NavigationPoints()->Count() == 0)
            continue;
        platform::IWindowSystem* pSystem = platform::WindowSystem();
        const bool bRoutePoints = pSystem && pSystem->Alerts().Run({"Verify",
                                                                    std::string("Would you like to delete all the waypoints in ") +
                                                                        pFeature->Name() + " from the map as well",
                                                                    {"Yes", "No"}},
                                                                   ParentWindow()) == 0;
        if (!bRoutePoints)
            continue;
        CDatabaseObjectCollection* pPoints = pFeature->NavigationPoints();
        for (int k = 0; k < pPoints->Count(); ++k)
            if (CUserFeature* pPoint = AsFeature(pPoints->Item(k)); pPoint && pPoint != pFeature)
                Take(pPoint);
    }
    if (apDeleted.empty())
        return true;
    return DeleteFeaturesAtOnce(Raw(apDeleted), [&]() -> CUndoItem* {
        const char* szDescription = "multiple features";
        if (p_pCollection->Count() == 1)
            szDescription = FeatureFriendlyType(apDeleted.front()->Type());
        CUndoItem* pItem = m_pauiUndoStack->PushNew(szDescription, emrDelete);
        m_pauiRedoStack->Clear();
        for (const TFeatureRef& p : apDeleted)
            pItem->AddDeletion(p.get());
        return pItem;
    });
}

bool OrografView::DeleteFeaturesAtOnce(const std::vector<CUserFeature*>& p_apFeatures,
                                       const std::function<CUndoItem*()>& p_record)
{
    std::vector<TFeatureRef> apDeleted;
    std::unordered_set<uint32_t> setDeleted;
    for (CUserFeature* pFeature : p_apFeatures)
        if (pFeature && !pFeature->Deleted() && pFeature->Id() != 0 && setDeleted.insert(pFeature->Id()).second) {
            pFeature->AddRef();
            apDeleted.emplace_back(pFeature);
        }
    if (!m_pom)
        return false;
    if (apDeleted.empty()) {
        p_record();
        return true;
    }
    // The routes that keep living but lose points: each route is read once,
    // whatever the number of points deleted.
    struct SRouteChange {
        TFeatureRef pRoute;
        TFeatureRef pChanged;
    };
    std::vector<SRouteChange> aRoutes;
    for (uint32_t nRoute : NavigationRouteIds()) {
        if (setDeleted.count(nRoute))
            continue;
        TFeatureRef pRoute(m_pom->UserFeatureFactory(nRoute));
        if (!pRoute)
            continue;
        CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
        bool bLoses = false;
        for (int k = 0; k < pPoints->Count() && !bLoses; ++k)
            bLoses = setDeleted.count(pPoints->ItemId(k)) > 0;
        if (!bLoses)
            continue;
        // The store gets a copy without the points; the live route changes
        // only once the store has it.
        CDatabaseObject* pObject = pRoute->RuntimeClass().CreateObject();
        CUserFeature* pCopy = AsFeature(pObject);
        if (!pCopy) {
            delete pObject;
            pCopy = new CUserFeature;
        }
        pCopy->AddRef();
        TFeatureRef pChanged(pCopy);
        pChanged->Assign(*pRoute);
        pChanged->ReleaseInternalObjects();
        pChanged->SetId(pRoute->Id());
        CDatabaseObjectCollection* pChangedPoints = pChanged->NavigationPoints();
        for (int k = pChangedPoints->Count() - 1; k >= 0; --k)
            if (setDeleted.count(pChangedPoints->ItemId(k)))
                pChangedPoints->RemoveAt(k);
        aRoutes.push_back({std::move(pRoute), std::move(pChanged)});
    }
    std::vector<uint32_t> anIds;
    anIds.reserve(apDeleted.size());
    for (const TFeatureRef& p : apDeleted)
        anIds.push_back(p->Id());
    const std::string strWhat = apDeleted.size() == 1 ? StoreWhat("delete", apDeleted.front().get())
                                                      : "delete " + std::to_string(apDeleted.size()) + " features";
    // Refused at the start, it has said so.
    if (!BeginStoreChange(strWhat))
        return false;
    bool bStored = m_pom->DeleteStoredFeatures(anIds);
    for (size_t k = 0; bStored && k < aRoutes.size(); ++k)
        bStored = m_pom->Store()->MaintainDatabaseObject(aRoutes[k].pChanged.get(), eMaintainSave);
    if (!bStored)
        m_pom->RollbackTransaction();
    else
        bStored = m_pom->CommitTransaction();
    if (!bStored) {
        ShowStoreRefusal(strWhat);
        return false;
    }
    // The store has it all: now the undo item, memory, summary and screen.
    CUndoItem* pItem = p_record();
    std::vector<CUserFeature*> apGone;
    for (const TFeatureRef& p : apDeleted)
        apGone.push_back(p.get());
    InvalidateFeatures(apGone);
    for (CUserFeature* p : apGone)
        m_pom->MarkFeatureDeleted(p);
    DeleteFeatureSummaries(apGone);
    std::vector<CUserFeature*> apRoutes;
    for (SRouteChange& change : aRoutes) {
        CUserFeature* pRoute = change.pRoute.get();
        const platform::CRect2D rectBefore = GetFeatureDrawingBounds(pRoute);
        if (pItem)
            pItem->AddChange(pRoute);
        CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
        for (int k = pPoints->Count() - 1; k >= 0; --k)
            if (setDeleted.count(pPoints->ItemId(k)))
                pPoints->RemoveAt(k);
        pRoute->SetBoundsValid(false);
        apRoutes.push_back(pRoute);
        if (m_env.pHost)
            m_env.pHost->Invalidate(rectBefore);
    }
    ChangeFeatureSummaries(apRoutes);
    for (CUserFeature* pRoute : apRoutes)
        InvalidateFeature(pRoute);
    if (m_pufClosest && setDeleted.count(m_pufClosest->Id()))
        SetClosestFeature(nullptr);
    // Without a route changed, what the view shows is what it showed less
    // the features deleted.
    if (aRoutes.empty() && m_pmvp)
        m_pmvp->ForgetUserFeatures(setDeleted);
    else
        ReloadViewPortFeatures();
    ValidateMenus();
    return true;
}

bool OrografView::ChangeUserFeatures(CDatabaseObjectCollection* p_pFeatures, const char* p_szDescription,
                                     EMaintenanceReason p_eReason, const std::function<void()>& p_change)
{
    if (!p_pFeatures)
        return false;
    auto pItem = std::make_unique<CUndoItem>(p_szDescription, p_eReason);
    pItem->AddChanges(p_pFeatures);
    p_change();
    // Each feature beside its snapshot (taken in collection order); an
    // edit that changed none is nothing to store or undo.
    CDatabaseObjectCollection* pSnapshots = pItem->Changes();
    std::vector<std::pair<CUserFeature*, CUserFeature*>> aPairs;
    for (int i = 0, k = 0; i < p_pFeatures->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p_pFeatures->Item(i)))
            if (CUserFeature* pSnapshot = AsFeature(pSnapshots->Item(k++)))
                aPairs.emplace_back(pFeature, pSnapshot);
    if (std::all_of(aPairs.begin(), aPairs.end(), [](const auto& p) { return p.first->SameFeature(p.second); }))
        return true;
    if (!MaintainUserFeatures(p_pFeatures)) {
        for (const auto& [pFeature, pSnapshot] : aPairs)
            pFeature->Assign(*pSnapshot);
        return false;
    }
    PushUndoItem(std::move(pItem));
    return true;
}

void OrografView::AddManageWindow(IManageUserFeaturesDialog* p_pWindow)
{
    m_apManageWindows.push_back(p_pWindow);
}

void OrografView::RemoveManageWindow(IManageUserFeaturesDialog* p_pWindow)
{
    std::erase(m_apManageWindows, p_pWindow);
}

void OrografView::NotifyManageWindows()
{
    if (m_nManageNewsHeld > 0) {
        m_bManageNewsPending = true;
        return;
    }
    // A window may close itself while it refreshes: the list is copied.
    const std::vector<IManageUserFeaturesDialog*> apWindows = m_apManageWindows;
    for (IManageUserFeaturesDialog* pWindow : apWindows)
        if (std::find(m_apManageWindows.begin(), m_apManageWindows.end(), pWindow) != m_apManageWindows.end())
            pWindow->FeaturesChanged();
}

void OrografView::CloseManageWindows()
{
    for (IManageUserFeaturesDialog* pWindow : std::exchange(m_apManageWindows, {}))
        pWindow->CloseForView();
}

void OrografView::MakeFeatureIdVisible(int p_nId)
{
    if (!m_pom)
        return;
    if (CUserFeature* pFeature = m_pom->UserFeatureFactory(static_cast<uint32_t>(p_nId))) {
        MakeFeatureVisible(pFeature);
        pFeature->Release();
    }
}

void OrografView::MakeFeatureIdsVisible(const std::vector<uint32_t>& p_anIds)
{
    if (p_anIds.size() == 1)
        MakeFeatureIdVisible(static_cast<int>(p_anIds.front()));
    if (p_anIds.size() <= 1 || !m_pom || !m_pmvp)
        return;
    // The viewport follows the jumps feature by feature without loading or
    // drawing anything; one real jump then goes where the last would have.
    std::optional<CProjectedPoint> optJump, optOutside;
    for (uint32_t nId : p_anIds) {
        TFeatureRef pFeature(m_pom->UserFeatureFactory(nId));
        const std::optional<CProjectedPoint> optPoint = pFeature ? PointToShow(pFeature.get()) : std::nullopt;
        if (!optPoint)
            continue;
        if (!m_pmvp->SourceMap()->PointInMap(*optPoint)) {
            optOutside = optPoint;
            continue;
        }
        m_pmvp->CBaseOrografViewPort::SetCenter(*optPoint);
        optJump = optPoint;
    }
    // A point outside the series is told of once.
    if (optOutside)
        Goto(*optOutside);
    if (optJump)
        Goto(*optJump);
}

void OrografView::MakeFeatureVisible(CUserFeature* p_pFeature)
{
    if (!p_pFeature || !m_pmvp)
        return;
    if (const std::optional<CProjectedPoint> optPoint = PointToShow(p_pFeature))
        Goto(*optPoint);
}

std::optional<CProjectedPoint> OrografView::PointToShow(CUserFeature* p_pFeature)
{
    p_pFeature->SetProjection(static_cast<EProjection>(Projection()));
    if (!p_pFeature->IsPointFeature())
        return std::nullopt;
    const CProjectedPoint pt = p_pFeature->Root().ProjectedPoint();
    if (m_pmvp->PointIsVisible(pt))
        return std::nullopt;
    return pt;
}

void OrografView::InvalidateFeatureEnds(CUserFeature* p_pFeature)
{
    if (!m_pmvp || !p_pFeature)
        return;
    m_pmvp->InvalidateFeature(p_pFeature);
    if (!m_pufDrawing || !m_env.pHost)
        return;
    const int r = static_cast<int>(m_pmvp->CGViewPort().size.width / 100);
    CWorldPath* pPath = m_pufDrawing->Path();
    if (!pPath || pPath->Count() == 0)
        return;
    for (const CWorldPoint& wpt : {m_pufDrawing->First(), m_pufDrawing->Last()}) {
        platform::CPoint2D pt;
        m_pmvp->ProjectedToClient(wpt.ProjectedPoint(), pt);
        m_env.pHost->Invalidate(platform::CRect2D(pt.x - r, pt.y - r, 2 * r, 2 * r));
    }
}
