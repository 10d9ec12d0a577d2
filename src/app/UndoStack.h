#pragma once
// Undo and redo of stored user features: an item records one command as
// detached snapshots of what it deleted, of what it changed (as it was) and
// of what it added; the main view keeps two stacks of items.

#include "foundation/AsciiString.h"

#include <cstdint>
#include <vector>

class CDatabaseObjectCollection;
class CUserFeature;

// The kind of edit an item records; its text heads the item's menu text.
enum EMaintenanceReason : int32_t {
    emrNone = 0,
    emrDelete = 1,
    emrMove = 2,
    emrDraw = 3,
    emrEdit = 4,
    emrNew = 5,
    emrSplit = 6,
    emrAddWaypoint = 7,
    emrCreateNavRouteFromTrack = 8,
    emrImportUserFeatures = 9,
    emrJoin = 10,
    emrBulkEdit = 11,
    emrChangePhotoPaths = 12,
    emrRemoveExcessPoints = 13,
};

class CUndoItem {
public:
    // The reasons' texts by value, ended by a null entry.
    static const char* const FriendlyMaintenanceReason[];
    // The text of a reason; empty outside the table.
    static const char* ReasonText(EMaintenanceReason p_eReason);

    CUndoItem(const char* p_szDescription, EMaintenanceReason p_eReason);
    ~CUndoItem();
    CUndoItem(const CUndoItem&) = delete;
    CUndoItem& operator=(const CUndoItem&) = delete;

    // Each appends a snapshot: a new feature given every value of the source
    // (Assign), with its internal objects released (a route keeps only the
    // ids of its points).
    void AddDeletion(CUserFeature* p_pFeature);
    void AddChange(CUserFeature* p_pFeature);
    void AddAddition(CUserFeature* p_pFeature);
    // Appends a snapshot made by Snapshot as it is, not copied once more;
    // the item takes a reference of its own. The caller changes it no more.
    void AdoptChange(CUserFeature* p_pSnapshot);
    // A snapshot of every entry that loads, in order.
    void AddDeletions(CDatabaseObjectCollection* p_pCollection);
    void AddChanges(CDatabaseObjectCollection* p_pCollection);
    void AddAdditions(CDatabaseObjectCollection* p_pCollection);

    EMaintenanceReason Reason() const { return m_eReason; }
    const char* Description() const { return m_strDescription; }
    // The reason's text, one blank, the description in lower case.
    const char* UndoMenuText() const { return m_strMenuText; }
    CDatabaseObjectCollection* Deletions() const { return m_pcollDeletions; }
    CDatabaseObjectCollection* Changes() const { return m_pcollChanges; }
    CDatabaseObjectCollection* Additions() const { return m_pcollAdditions; }

    // The detached snapshot the item keeps of a feature; the caller owns
    // one reference.
    static CUserFeature* Snapshot(CUserFeature* p_pFeature);

private:
    static void Append(CDatabaseObjectCollection* p_pTo, CUserFeature* p_pFeature);
    static void AppendAll(CDatabaseObjectCollection* p_pTo, CDatabaseObjectCollection* p_pFrom);

    EMaintenanceReason m_eReason;
    CAsciiString m_strDescription;
    CAsciiString m_strMenuText;
    CDatabaseObjectCollection* m_pcollDeletions;
    CDatabaseObjectCollection* m_pcollChanges;
    CDatabaseObjectCollection* m_pcollAdditions;
};

// Owned items, the last pushed on top; no depth limit.
class CUndoStack {
public:
    CUndoStack() = default;
    ~CUndoStack() { Clear(); }
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    // A new item, already on top; clears nothing.
    CUndoItem* PushNew(const char* p_szDescription, EMaintenanceReason p_eReason);
    // The top item, removed; the caller owns it. Null when empty.
    CUndoItem* Pop();
    // Takes an item filled beforehand.
    void Push(CUndoItem* p_pItem) { m_apItems.push_back(p_pItem); }
    CUndoItem* Peek() const { return m_apItems.empty() ? nullptr : m_apItems.back(); }
    int Count() const { return static_cast<int>(m_apItems.size()); }
    void Clear();

private:
    std::vector<CUndoItem*> m_apItems;
};
