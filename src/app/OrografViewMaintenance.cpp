// The one road of every saved feature (id, store, summary row, viewport
// reload, redisplay) and the operations that mark features for redisplay.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/SQLiteDatabase.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <unordered_set>
#include <vector>

namespace {

CUserFeature* AsFeature(CDatabaseObject* p_pObject)
{
    return dynamic_cast<CUserFeature*>(p_pObject);
}

}  // namespace

std::string OrografView::DatabaseFileName() const
{
    std::string str = m_pom ? m_pom->DatabasePath() : "";
    if (str.empty() || str.back() != '/')
        str += "/";
    return str + COrografObjectManager::kDatabaseFileName;
}

std::string OrografView::StoreWhat(const char* p_szVerb, CUserFeature* p_pFeature)
{
    std::string strName = p_pFeature->Name() ? p_pFeature->Name() : "";
    if (strName.empty())
        strName = FeatureFriendlyType(p_pFeature->Type());
    return std::string(p_szVerb) + " \"" + strName + "\"";
}

bool OrografView::ShowStoreError(const char* p_szVerb, CUserFeature* p_pFeature, bool p_bCanRetry)
{
    // Within an undo or a redo the user asked for that, not for this save.
    return ShowStoreRefusal(m_strReplaying.empty() ? StoreWhat(p_szVerb, p_pFeature) : m_strReplaying, p_bCanRetry);
}

bool OrografView::ShowStoreRefusal(const std::string& p_strWhat, bool p_bCanRetry)
{
    const std::string strFile = DatabaseNamed();
    if (StoreIsReadOnly()) {
        ShowAlert("Error", "Could not " + p_strWhat + ": " + ReadOnlyStoreReason() + ". Nothing was changed there.");
        return false;
    }
    CSQLiteDatabase* pDatabase = m_pom && m_pom->Store() ? m_pom->Store()->Database() : nullptr;
    const SSQLiteFailure failure = pDatabase ? pDatabase->LastFailure() : SSQLiteFailure();
    if (failure.Busy()) {
        // As at start-up: the user may know what holds it.
        const std::string strMessage =
            "Could not " + p_strWhat + ": " + strFile + " is in use by another program. Nothing was changed there.";
        platform::IWindowSystem* pSystem = platform::WindowSystem();
        if (!p_bCanRetry || !pSystem) {
            ShowAlert("Error", strMessage);
            return false;
        }
        return pSystem->Alerts().Run({"Error", strMessage, {"Retry", "Cancel"}}, ParentWindow()) == 0;
    }
    const std::string strReason = failure.Reason();
    const std::string strWhy = strReason.empty() ? "" : ": " + strReason;
    if (!m_strReplaying.empty())
        ShowAlert("Error", "Could not " + p_strWhat + ": " + strFile + " could not be written" + strWhy +
                               ". Nothing was changed there.");
    else
        ShowAlert("Error", "Could not " + p_strWhat + " in " + strFile + strWhy + ". Nothing was changed there.");
    return false;
}

bool OrografView::BeginStoreChange(const std::string& p_strWhat)
{
    if (!m_pom)
        return false;
    // Retry only where nothing was begun yet: a transaction already failed
    // takes no new one however often it is asked.
    while (!m_pom->BeginTransaction())
        if (!ShowStoreRefusal(p_strWhat, !m_pom->InTransaction()))
            return false;
    return true;
}

bool OrografView::StoreIsReadOnly() const
{
    return m_pom && m_pom->Store() && m_pom->Store()->IsReadOnly();
}

std::string OrografView::LockFileNotLocked() const
{
    return std::string("is opened read-only: its lock file \"") +
           (m_pom ? static_cast<const char*>(m_pom->LockFilePath()) : "") + "\" could not be locked";
}

std::string OrografView::ReadOnlyStoreReason()
{
    NoticeFreedStore(true);
    const std::string strFile = DatabaseNamed();
    // Opened read-only, it stays so until it is opened again.
    const std::string strFreed =
        "; it is free now: start this copy of Orograf again, or choose its folder again in File > Options, to "
        "change it";
    switch (m_pom ? m_pom->ReadOnlyCause() : COrografObjectManager::EReadOnly::No) {
    case COrografObjectManager::EReadOnly::Folder:
        return strFile + " cannot be changed: its folder \"" + m_pom->DatabasePath() + "\" cannot be written";
    case COrografObjectManager::EReadOnly::OtherCopy:
        if (m_bStoreFreed)
            return strFile + " was in use by another copy of Orograf when this copy opened it" + strFreed;
        return strFile + " is in use by another copy of Orograf";
    case COrografObjectManager::EReadOnly::Lock: {
        const std::string strLock = strFile + " " + LockFileNotLocked();
        if (m_bStoreFreed)
            return strLock + strFreed;
        return strLock + " (" + m_pom->LockProblem() + ")";
    }
    default: return strFile + " cannot be written";
    }
}

bool OrografView::SaveNewRoutePoints(CUserFeature* p_pRoute, std::vector<std::pair<int, CUserFeature*>>* p_pGiven)
{
    if (!p_pRoute->IsNavigationRoute())
        return true;
    CDatabaseObjectCollection* pPoints = p_pRoute->NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i) {
        if (pPoints->ItemId(i) != 0)
            continue;
        CUserFeature* pPoint = AsFeature(pPoints->Element(i)->DatabaseObject());
        if (!pPoint || pPoint == p_pRoute)
            continue;
        // A point held twice, or also saved as an entry of the same
        // collection, has its id by now and is saved once.
        if (pPoint->Id() == 0) {
            if (!MaintainUserFeature(pPoint))
                return false;
            if (p_pGiven)
                p_pGiven->emplace_back(i, pPoint);
        }
        pPoints->SetItemId(i, pPoint->Id());
    }
    return true;
}

bool OrografView::MaintainUserFeature(CUserFeature* p_pFeature)
{
    if (!p_pFeature || !m_pom)
        return false;
    if (m_pmvp)
        m_pmvp->MatchProjection(p_pFeature);
    // The id, the row and a route's new points land in one transaction or
    // not at all: an id is never handed out without its row, and a refused
    // write leaves the feature new.
    if (!BeginStoreChange(StoreWhat("save", p_pFeature)))
        return false;
    const bool bNew = p_pFeature->Id() == 0;
    std::vector<std::pair<int, CUserFeature*>> aGiven;
    // A route point refused has said so itself.
    bool bSaid = false;
    bool bOk = SaveNewRoutePoints(p_pFeature, &aGiven);
    bSaid = !bOk;
    if (bOk && bNew) {
        const int nId = m_pom->GetNextId(1);
        bOk = nId > 0;
        if (bOk)
            p_pFeature->SetId(static_cast<uint32_t>(nId));
    }
    if (bOk) {
        p_pFeature->SetObjectManager(m_pom);
        bOk = m_pom->MaintainDatabaseObject(p_pFeature, eMaintainSave);
    }
    if (bOk)
        bOk = m_pom->CommitTransaction();
    else
        m_pom->RollbackTransaction();
    if (!bOk) {
        if (bNew)
            p_pFeature->SetId(0);
        // The points saved on the way are not stored either.
        for (auto& [i, pPoint] : aGiven) {
            DeleteFeatureSummary(pPoint);
            pPoint->SetId(0);
            p_pFeature->NavigationPoints()->SetItemId(i, 0);
        }
        if (!aGiven.empty())
            ReloadViewPortFeatures();
        if (!bSaid)
            ShowStoreError("save", p_pFeature);
        return false;
    }
    ChangeFeatureSummary(p_pFeature);
    ReloadViewPortFeatures();
    InvalidateFeature(p_pFeature);
    if (p_pFeature->IsPointFeature())
        InvalidateRoutesContaining(static_cast<int>(p_pFeature->Id()));
    return true;
}

bool OrografView::MaintainUserFeatures(CDatabaseObjectCollection* p_pCollection)
{
    if (!p_pCollection || !m_pom)
        return false;
    int nNew = 0;
    for (int i = 0; i < p_pCollection->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p_pCollection->Item(i)); pFeature && pFeature->Id() == 0)
            ++nNew;
    // A refusal names the first feature.
    CUserFeature* pFirst = nullptr;
    for (int i = 0; i < p_pCollection->Count() && !pFirst; ++i)
        pFirst = AsFeature(p_pCollection->Item(i));
    auto Refused = [&]() {
        if (pFirst)
            ShowStoreError("save", pFirst);
        return false;
    };
    // The whole collection lands in one transaction or not at all.
    if (pFirst ? !BeginStoreChange(StoreWhat("save", pFirst)) : !m_pom->BeginTransaction())
        return false;
    int nNext = 0;
    if (nNew > 0) {
        nNext = m_pom->GetNextId(nNew);
        if (nNext <= 0) {
            m_pom->RollbackTransaction();
            return Refused();
        }
    }
    std::vector<int> aiGivenIds;
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        CUserFeature* pFeature = AsFeature(p_pCollection->Item(i));
        if (!pFeature)
            continue;
        if (pFeature->Id() == 0) {
            p_pCollection->SetItemId(i, static_cast<uint32_t>(nNext++));
            aiGivenIds.push_back(i);
        }
        pFeature->SetObjectManager(m_pom);
        if (m_pmvp)
            m_pmvp->MatchProjection(pFeature);
    }
    bool bOk = true;
    for (int i = 0; bOk && i < p_pCollection->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p_pCollection->Item(i)))
            bOk = SaveNewRoutePoints(pFeature, nullptr);
    bOk = bOk && m_pom->MaintainDatabaseObjectCollection(p_pCollection, eMaintainSave);
    if (bOk)
        bOk = m_pom->CommitTransaction();
    else
        m_pom->RollbackTransaction();
    if (!bOk) {
        // Features that were new are new again: the store has none of them.
        for (int i : aiGivenIds)
            p_pCollection->SetItemId(i, 0);
        return Refused();
    }
    std::vector<CUserFeature*> apFeatures;
    for (int i = 0; i < p_pCollection->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p_pCollection->Item(i)))
            apFeatures.push_back(pFeature);
    const bool bBoundsChanged = ChangeFeatureSummaries(apFeatures);
    InvalidateFeatures(p_pCollection);
    if (bBoundsChanged)
        ReloadViewPortFeatures();
    else if (m_pmvp)
        m_pmvp->RefreshUserFeatures();
    return true;
}

platform::CRect2D OrografView::GetFeatureDrawingBounds(CUserFeature* p_pFeature)
{
    platform::CRect2D rect;
    if (m_pmvp)
        m_pmvp->GetFeatureDrawingBounds(p_pFeature, rect);
    return rect;
}

void OrografView::InvalidateFeature(CUserFeature* p_pFeature)
{
    if (!p_pFeature || !m_pmvp)
        return;
    m_pmvp->MatchProjection(p_pFeature);
    if (m_companions.p3D && m_companions.p3D->Running()) {
        CProjectedRect rect;
        p_pFeature->GetDrawingBounds(rect, m_pmvp);
        m_companions.p3D->InvalidateFeatureRect(rect);
        if (m_env.pHost)
            m_env.pHost->InvalidateAll();
        return;
    }
    // The old place as well as the new: an edit changes the feature in
    // place before it comes here (a point removed from a route, a track
    // split), and what it covered before is on the screen until repainted.
    platform::CRect2D rect;
    m_pmvp->GetFeatureRepaintBounds(p_pFeature, rect);
    m_pmvp->InvalidateFeature(p_pFeature);
    if (m_env.pHost && !rect.IsNull())
        m_env.pHost->Invalidate(rect);
}

void OrografView::InvalidateFeatures(CDatabaseObjectCollection* p_pCollection)
{
    std::vector<CUserFeature*> apFeatures;
    for (int i = 0; p_pCollection && i < p_pCollection->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p_pCollection->Item(i)))
            apFeatures.push_back(pFeature);
    InvalidateFeatures(apFeatures);
}

void OrografView::InvalidateFeatures(const std::vector<CUserFeature*>& p_apFeatures)
{
    // Past a few dozen features, finding what each one covers (its name
    // measured, its path's bounds) costs more than redrawing everything.
    constexpr size_t kOneByOne = 64;
    if (p_apFeatures.size() <= kOneByOne || !m_pmvp) {
        for (CUserFeature* pFeature : p_apFeatures)
            InvalidateFeature(pFeature);
        return;
    }
    if (m_companions.p3D && m_companions.p3D->Running())
        m_companions.p3D->RefreshAllSegments();
    else
        // Every viewport redraws all its features for any one.
        m_pmvp->InvalidateFeature(p_apFeatures.front());
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
}

void OrografView::InvalidateAllFeatures()
{
    if (m_companions.p3D && m_companions.p3D->Running()) {
        m_companions.p3D->RefreshAllSegments();
        if (m_env.pHost)
            m_env.pHost->InvalidateAll();
    } else if (m_pmvp && m_pmvp->UserFeatureCollection()) {
        IViewportFeatureCollection* pCollection = m_pmvp->UserFeatureCollection();
        for (int i = 0; i < pCollection->Count(); ++i)
            if (auto* pFeature = dynamic_cast<CUserFeature*>(pCollection->Feature(i)))
                InvalidateFeature(pFeature);
    }
    if (m_companions.pPrint) {
        if (m_companions.pPrint->PreviewOpen())
            m_companions.pPrint->RebuildPreview();
        if (m_companions.pPrint->NavigatorOpen())
            m_companions.pPrint->RebuildNavigator();
    }
}

void OrografView::InvalidateRoutesContaining(int p_nId)
{
    InvalidateRoutesContaining(std::vector<uint32_t>{static_cast<uint32_t>(p_nId)});
}

void OrografView::InvalidateRoutesContaining(const std::vector<uint32_t>& p_anIds)
{
    if (!m_pom || p_anIds.empty())
        return;
    const std::unordered_set<uint32_t> setIds(p_anIds.begin(), p_anIds.end());
    for (uint32_t nRoute : NavigationRouteIds()) {
        CUserFeature* pRoute = m_pom->UserFeatureFactory(nRoute);
        if (!pRoute)
            continue;
        CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
        bool bHolds = false;
        for (int k = 0; k < pPoints->Count() && !bHolds; ++k)
            bHolds = setIds.count(pPoints->ItemId(k)) != 0;
        if (bHolds) {
            pRoute->SetProjection(static_cast<EProjection>(Projection()));
            // The point may have moved.
            pRoute->SetBoundsValid(false);
            ChangeFeatureSummary(pRoute);
            InvalidateFeature(pRoute);
        }
        pRoute->Release();
    }
}
