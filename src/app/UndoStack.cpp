/*
 * Records undo items and keeps them on a stack. An item holds three collections of user-feature
 * snapshots, one each for deletions, changes and additions. Each Add call copies the feature
 * through Snapshot and gives the copy to a collection, and Append then drops its own reference.
 * The stack owns raw item pointers: PushNew and Push put an item on top, Pop hands the top item to
 * the caller, and Clear or the destructor deletes whatever is left.
 */
#include "app/UndoStack.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"

#include <iterator>

const char* const CUndoItem::FriendlyMaintenanceReason[] = {
    "",
    "delete",
    "move",
    "draw",
    "edit",
    "new",
    "split",
    "add waypoint",
    "create nav route from track",
    "import user features",
    "join",
    "bulk edit",
    "change photo paths",
    // Removing the excess points of a track.
    "thin",
    nullptr,
};

const char* CUndoItem::ReasonText(EMaintenanceReason p_eReason)
{
    const int n = static_cast<int>(p_eReason);
    // The final null entry is excluded, so valid reasons run from 0 to 13: emrRemoveExcessPoints
    // (13) gives "thin", while 14 or a negative value gives empty text.
    if (n < 0 || n >= static_cast<int>(std::size(FriendlyMaintenanceReason)) - 1)
        return "";
    return FriendlyMaintenanceReason[n];
}

CUndoItem::CUndoItem(const char* p_szDescription, EMaintenanceReason p_eReason)
    : m_eReason(p_eReason),
      m_strDescription(p_szDescription ? p_szDescription : ""),
      m_pcollDeletions(new CDatabaseObjectCollection(CUserFeature::Class(), nullptr)),
      m_pcollChanges(new CDatabaseObjectCollection(CUserFeature::Class(), nullptr)),
      m_pcollAdditions(new CDatabaseObjectCollection(CUserFeature::Class(), nullptr))
{
    CAsciiString strLower(m_strDescription);
    strLower.MakeLower();
    // With emrEdit and the description "Edit Track", the menu text is "edit edit track".
    m_strMenuText = CAsciiString(ReasonText(p_eReason)) + " " + strLower;
}

CUndoItem::~CUndoItem()
{
    // The collections release their snapshots; a snapshot saved back into the
    // store is the cached object of its id by then and stays.
    delete m_pcollDeletions;
    delete m_pcollChanges;
    delete m_pcollAdditions;
}

CUserFeature* CUndoItem::Snapshot(CUserFeature* p_pFeature)
{
    // The copy is made by the source's own runtime class; if that does not produce a user feature,
    // a plain CUserFeature is used instead.
    CDatabaseObject* pObject = p_pFeature->RuntimeClass().CreateObject();
    auto* pSnapshot = dynamic_cast<CUserFeature*>(pObject);
    if (!pSnapshot) {
        delete pObject;
        pSnapshot = new CUserFeature;
    }
    pSnapshot->AddRef();
    pSnapshot->Assign(*p_pFeature);
    pSnapshot->ReleaseInternalObjects();
    return pSnapshot;
}

void CUndoItem::Append(CDatabaseObjectCollection* p_pTo, CUserFeature* p_pFeature)
{
    if (!p_pFeature)
        return;
    CUserFeature* pSnapshot = Snapshot(p_pFeature);
    p_pTo->Add(pSnapshot);
    // The collection took its own reference in Add, so dropping the one from Snapshot leaves the
    // collection's reference keeping the snapshot alive.
    pSnapshot->Release();
}

void CUndoItem::AppendAll(CDatabaseObjectCollection* p_pTo, CDatabaseObjectCollection* p_pFrom)
{
    if (!p_pFrom)
        return;
    for (int i = 0; i < p_pFrom->Count(); ++i)
        Append(p_pTo, dynamic_cast<CUserFeature*>(p_pFrom->Item(i)));
}

void CUndoItem::AddDeletion(CUserFeature* p_pFeature) { Append(m_pcollDeletions, p_pFeature); }
void CUndoItem::AddChange(CUserFeature* p_pFeature) { Append(m_pcollChanges, p_pFeature); }
void CUndoItem::AddAddition(CUserFeature* p_pFeature) { Append(m_pcollAdditions, p_pFeature); }

void CUndoItem::AdoptChange(CUserFeature* p_pSnapshot)
{
    if (p_pSnapshot)
        m_pcollChanges->Add(p_pSnapshot);
}
void CUndoItem::AddDeletions(CDatabaseObjectCollection* p_pCollection) { AppendAll(m_pcollDeletions, p_pCollection); }
void CUndoItem::AddChanges(CDatabaseObjectCollection* p_pCollection) { AppendAll(m_pcollChanges, p_pCollection); }
void CUndoItem::AddAdditions(CDatabaseObjectCollection* p_pCollection) { AppendAll(m_pcollAdditions, p_pCollection); }

CUndoItem* CUndoStack::PushNew(const char* p_szDescription, EMaintenanceReason p_eReason)
{
    m_apItems.push_back(new CUndoItem(p_szDescription, p_eReason));
    return m_apItems.back();
}

CUndoItem* CUndoStack::Pop()
{
    if (m_apItems.empty())
        return nullptr;
    CUndoItem* pItem = m_apItems.back();
    // Once removed from the vector, the item is no longer deleted by Clear or the destructor.
    m_apItems.pop_back();
    return pItem;
}

void CUndoStack::Clear()
{
    for (CUndoItem* pItem : m_apItems)
        delete pItem;
    m_apItems.clear();
}
