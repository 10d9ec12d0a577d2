#include "dialogs/ImportWriter.h"

#include "app/FeatureBatch.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureRef.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/Options.h"

#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

TFeatureRef NewFeature()
{
    auto* p = new CUserFeature;
    p->AddRef();
    return TFeatureRef(p);
}

// A detached copy of a feature's persistent values, as the undo item keeps
// it: the values before that the item records are this copy itself.
TFeatureRef Snapshot(CUserFeature* p_pFeature)
{
    return TFeatureRef(CUndoItem::Snapshot(p_pFeature));
}

// One target of the import: the stored feature it overwrites (with its
// values before) or the new feature it adds, and the imported feature.
struct STarget {
    TFeatureRef pTarget;
    CUserFeature* pImported = nullptr;
    TFeatureRef pBefore;  // overwritten features only
};

// Fills the values a new feature of the import leaves unset, and those of
// a navigation route's points: the name from the short name, the options'
// defaults, a route's layout.
void SetNewFeatureDefaults(CUserFeature* p_pTarget, CUserFeature* p_pImported, COrografOptions* p_popt)
{
    if (*p_pTarget->Name() == 0)
        p_pTarget->SetName(p_pTarget->ShortName());
    FillUnsetOptionDefaults(*p_pTarget, *p_popt);
    if (!p_pImported->IsNavigationRoute())
        return;
    if (p_pTarget->Layout() == 0)
        p_pTarget->SetLayout(eLayoutLeftLevel);
    CDatabaseObjectCollection* pPoints = p_pImported->NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i) {
        auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
        if (!pPoint)
            continue;
        if (*pPoint->Name() == 0)
            pPoint->SetName(pPoint->ShortName());
        FillUnsetOptionDefaults(*pPoint, *p_popt);
    }
}

void ApplyGroups(CUserFeature* p_pTarget, const std::string& p_strGroup1, const std::string& p_strGroup2,
                 CUserFeature* p_pImported)
{
    if (!p_strGroup1.empty())
        p_pTarget->SetGroup1(p_strGroup1.c_str());
    else if (p_pImported && *p_pImported->Group1())
        p_pTarget->SetGroup1(p_pImported->Group1());
    if (!p_strGroup2.empty())
        p_pTarget->SetGroup2(p_strGroup2.c_str());
    else if (p_pImported && *p_pImported->Group2())
        p_pTarget->SetGroup2(p_pImported->Group2());
}

// What an imported point, track or route brings to its target.
void CopyImportedValues(CUserFeature* p_pTarget, CUserFeature* p_pImported, EProjection p_proj,
                        const std::string& p_strGroup1, const std::string& p_strGroup2)
{
    if (p_pTarget->CanDraw())
        *p_pTarget->Path() = *p_pImported->Path();
    p_pTarget->SetRoot(p_pImported->Root());
    p_pTarget->SetProjection(p_proj);
    ApplyGroups(p_pTarget, p_strGroup1, p_strGroup2, p_pImported);
    if (*p_pImported->Description())
        p_pTarget->SetDescription(p_pImported->Description());
    if (p_pImported->GPSProximity() != 0)
        p_pTarget->SetGPSProximity(p_pImported->GPSProximity());
    if (p_pImported->Symbol() != 0)
        p_pTarget->SetSymbol(p_pImported->Symbol());
    if (p_pImported->GPSColor() != 0)
        p_pTarget->SetGPSColor(p_pImported->GPSColor());
    if (*p_pImported->Url())
        p_pTarget->SetUrl(p_pImported->Url());
    if (*p_pImported->PopupFile())
        p_pTarget->SetPopupFile(p_pImported->PopupFile());
    if (p_pImported->TrackColor() != kColorNotSet)
        p_pTarget->SetTrackColor(p_pImported->TrackColor());
    if (p_pImported->FontColor() != kColorNotSet)
        p_pTarget->SetFontColor(p_pImported->FontColor());
    if (p_pImported->FontSize() != 0)
        p_pTarget->SetFontSize(p_pImported->FontSize());
}

// One run of the writer: the targets, the batch they are saved in, and
// what the undo item, the counts and memory must say once the store has
// answered.
class CImportRun {
public:
    CImportRun(const SImportWriter& p_writer, OrografView& p_view, CUndoItem& p_undo, size_t p_nPicked)
        : m_writer(p_writer), m_view(p_view), m_undo(p_undo), m_pom(p_view.ObjectManager()),
          m_popt(p_view.Options()), m_proj(static_cast<EProjection>(p_view.Projection())),
          m_batch(p_view, p_nPicked == 1 ? std::string("import 1 feature")
                                         : "import " + std::to_string(p_nPicked) + " features")
    {
    }

    SImportResult Run(const std::vector<CUserFeature*>& p_apPicked)
    {
        MakeTargets(p_apPicked);
        // The new features take their ids in one block, in the order saved.
        m_batch.ReserveIds(static_cast<int>(m_aNew.size()));
        for (STarget& target : m_aReplaced)
            if (Save(target.pTarget.get(), false, target.pBefore.get()))
                ++m_result.nReplaced;
        for (STarget& target : m_aNew)
            if (Save(target.pTarget.get(), true, nullptr)) {
                ++m_result.nNew;
                if (target.pImported->Id() == 0) {
                    target.pImported->SetId(target.pTarget->Id());
                    m_apNamedAfterCopy.push_back(target.pImported);
                }
            }
        for (std::vector<STarget>* paRoutes : {&m_aReplacedRoutes, &m_aNewRoutes})
            for (STarget& route : *paRoutes)
                RebuildRoute(route);
        m_result.bFailed = m_batch.Refused();
        if (!m_batch.End())
            Unwind();
        // What the store does not have gets its values back in memory.
        for (auto& [pStored, bWritten, pBefore] : m_aChanged)
            if (!bWritten)
                pStored->Assign(*pBefore);
        return m_result;
    }

private:
    void MakeTargets(const std::vector<CUserFeature*>& p_apPicked)
    {
        // A stored feature is overwritten at most once: a later row for it is new.
        std::set<uint32_t> setOverwritten;
        for (CUserFeature* pImported : p_apPicked) {
            STarget target;
            target.pImported = pImported;
            if (m_writer.bOverwrite && pImported->Id() != 0 && setOverwritten.count(pImported->Id()) == 0) {
                target.pTarget.reset(m_pom->UserFeatureFactory(pImported->Id()));
                if (target.pTarget)
                    setOverwritten.insert(pImported->Id());
            }
            if (!target.pTarget) {
                target.pTarget = NewFeature();
                target.pTarget->Assign(*pImported);
                // The copy must not carry the stored duplicate's id.
                target.pTarget->SetId(0);
                SetNewFeatureDefaults(target.pTarget.get(), pImported, m_popt);
            } else {
                target.pBefore = Snapshot(target.pTarget.get());
            }
            const bool bNew = target.pBefore == nullptr;
            if (pImported->IsNavigationRoute()) {
                target.pTarget->NavigationPoints()->Clear();
                target.pTarget->Path()->Clear();
                (bNew ? m_aNewRoutes : m_aReplacedRoutes).push_back(std::move(target));
            } else {
                CopyImportedValues(target.pTarget.get(), pImported, m_proj, m_writer.strGroup1, m_writer.strGroup2);
                (bNew ? m_aNew : m_aReplaced).push_back(std::move(target));
            }
        }
        for (std::vector<STarget>* paTargets : {&m_aReplaced, &m_aReplacedRoutes})
            for (STarget& target : *paTargets)
                Changed(target.pTarget.get(), target.pBefore.get());
    }

    // A stored feature changed in memory: its values before are put back
    // unless the store has it as changed.
    void Changed(CUserFeature* p_pStored, CUserFeature* p_pBefore)
    {
        m_mapChanged[p_pStored] = m_aChanged.size();
        m_aChanged.push_back({p_pStored, false, p_pBefore});
    }

    // Saves a feature in the batch; into the undo item as an addition (a new
    // feature) or as a change (with its values before, when this import has
    // not recorded them yet). A stored feature whose row the import leaves
    // as it was is neither written nor recorded: the store has it already,
    // and undoing the import has nothing of it to put back.
    bool Save(CUserFeature* p_pFeature, bool p_bNew, CUserFeature* p_pBefore)
    {
        if (p_pBefore && !m_batch.Refused() && p_pFeature->SameRow(*p_pBefore)) {
            StoreHas(p_pFeature);
            return true;
        }
        if (!m_batch.Save(p_pFeature))
            return false;
        if (p_bNew) {
            m_undo.AddAddition(p_pFeature);
            m_setAdded.insert(p_pFeature->Id());
        } else if (p_pBefore) {
            m_undo.AdoptChange(p_pBefore);
            m_setSnapshotted.insert(p_pFeature->Id());
            StoreHas(p_pFeature);
        }
        return true;
    }

    // The stored feature's values in memory are those of the store.
    void StoreHas(CUserFeature* p_pStored)
    {
        if (auto it = m_mapChanged.find(p_pStored); it != m_mapChanged.end())
            m_aChanged[it->second].bWritten = true;
    }

    // A route's points, found among the stored features (moved to the
    // imported positions) or saved as new ones, then the route through them.
    void RebuildRoute(STarget& p_route)
    {
        if (m_batch.Refused())
            return;
        CUserFeature* pRoute = p_route.pTarget.get();
        if (p_route.pBefore)
            pRoute->SetProjection(m_proj);
        CDatabaseObjectCollection* pPoints = p_route.pImported->NavigationPoints();
        std::set<uint32_t> setInRoute;
        for (int i = 0; i < pPoints->Count(); ++i) {
            auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
            if (!pPoint)
                continue;
            TFeatureRef pStored(m_view.GetExistingFeature(pPoint, &m_batch));
            // A point the route visits twice gets a second stored copy.
            if (pStored && setInRoute.count(pStored->Id()) != 0)
                pStored.reset();
            const bool bFound = pStored != nullptr;
            TFeatureRef pBefore;
            if (!bFound) {
                pStored = NewFeature();
                pStored->Assign(*pPoint);
                pStored->SetId(0);
                // A replaced route's points were not filled with its targets.
                FillUnsetOptionDefaults(*pStored, *m_popt);
            } else if (m_setSnapshotted.count(pStored->Id()) == 0 && m_setAdded.count(pStored->Id()) == 0) {
                pBefore = Snapshot(pStored.get());
            }
            pPoint->SetProjection(m_proj);
            pStored->SetProjection(m_proj);
            pStored->SetRoot(pPoint->Root());
            ApplyGroups(pStored.get(), m_writer.strGroup1, m_writer.strGroup2, nullptr);
            CUserFeature* pRoutePoint = pStored.get();
            CUserFeature* pPointBefore = pBefore.get();
            if (pPointBefore)
                Changed(pRoutePoint, pPointBefore);
            m_apKeepAlive.push_back(std::move(pStored));
            if (pBefore)
                m_apKeepAlive.push_back(std::move(pBefore));
            if (!Save(pRoutePoint, !bFound, pPointBefore))
                return;
            setInRoute.insert(pRoutePoint->Id());
            pRoute->AddNavigationPoint(pRoutePoint);
            // The route's path runs through the point as it now is.
            CDatabaseObjectCollection* pRoutePoints = pRoute->NavigationPoints();
            pRoutePoints->SetItem(pRoutePoints->Count() - 1, pRoutePoint);
        }
        if (pRoute->Path()->Count() > 0)
            pRoute->SetRoot(pRoute->First());
        ApplyGroups(pRoute, m_writer.strGroup1, m_writer.strGroup2, nullptr);
        pRoute->SetProjection(m_proj);
        // Its extent is that of the points it has now.
        pRoute->SetBoundsValid(false);
        if (Save(pRoute, !p_route.pBefore, p_route.pBefore.get())) {
            if (p_route.pBefore)
                ++m_result.nReplaced;
            else
                ++m_result.nNew;
        }
    }

    // Nothing saved is stored after all: nothing counted, nothing to undo,
    // no imported feature named after a copy.
    void Unwind()
    {
        m_result = SImportResult{};
        m_result.bFailed = true;
        m_undo.Changes()->Clear();
        m_undo.Additions()->Clear();
        for (CUserFeature* pImported : m_apNamedAfterCopy)
            pImported->SetId(0);
        for (SChanged& changed : m_aChanged)
            changed.bWritten = false;
    }

    struct SChanged {
        CUserFeature* pStored;
        bool bWritten;
        CUserFeature* pBefore;
    };

    const SImportWriter& m_writer;
    OrografView& m_view;
    CUndoItem& m_undo;
    COrografObjectManager* m_pom;
    COrografOptions* m_popt;
    EProjection m_proj;
    CFeatureBatch m_batch;
    SImportResult m_result;
    std::vector<STarget> m_aReplaced;
    std::vector<STarget> m_aNew;
    std::vector<STarget> m_aReplacedRoutes;
    std::vector<STarget> m_aNewRoutes;
    // Stored features changed in memory, with their values before.
    std::vector<SChanged> m_aChanged;
    std::unordered_map<CUserFeature*, size_t> m_mapChanged;
    std::set<uint32_t> m_setAdded;
    std::set<uint32_t> m_setSnapshotted;
    std::vector<CUserFeature*> m_apNamedAfterCopy;
    std::vector<TFeatureRef> m_apKeepAlive;
};

}  // namespace

SImportResult SImportWriter::Run(OrografView& p_view, const std::vector<CUserFeature*>& p_apPicked) const
{
    auto pUndo = std::make_unique<CUndoItem>("", emrImportUserFeatures);
    SImportResult result;
    {
        CImportRun run(*this, p_view, *pUndo, p_apPicked.size());
        result = run.Run(p_apPicked);
    }
    // A refused import that left nothing in the store leaves nothing to
    // undo, and the redo stack as it was.
    const bool bStored = pUndo->Changes()->Count() > 0 || pUndo->Additions()->Count() > 0;
    if (!result.bFailed || bStored)
        p_view.PushUndoItem(std::move(pUndo));
    return result;
}
