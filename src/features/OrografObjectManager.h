#pragma once
// The program's object manager: owns the user-feature store, builds its file
// path from the database folder, and serves the user-feature class.

#include "features/ObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureCollection.h"
#include "platform/system/FileLock.h"

#include <string>
#include <vector>

class COrografDatabaseManager;

class COrografObjectManager : public CObjectManager, public IViewportObjectManager {
public:
    static constexpr char const* kDatabaseFileName = "UserFeatures.sqlite";
    // Held by the copy of the program that writes the store; there only
    // while a copy runs, or left by one that was killed (and then no
    // obstacle: the lock counts, not the file).
    static constexpr char const* kLockFileName = "UserFeatures.sqlite.lock";

    // The user-feature class is the class of the objects in "UserFeatures";
    // tests of the store alone put a class of their own there.
    explicit COrografObjectManager(CRuntimeClass const& p_userFeatureClass = CUserFeature::Class());
    // Closes and deletes the store, then empties the cache.
    ~COrografObjectManager() override;

    void LoadCollection(CDatabaseObjectCollection* p_pCollection, CULongArray* p_parrIds) override;
    void LoadCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom, int p_iTo) override;
    void GetAllObjects(CDatabaseObjectCollection* p_pCollection) override;
    CDatabaseObject* DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId) override;
    // False when the store failed; a failed delete leaves the object as it was.
    bool MaintainDatabaseObject(CDatabaseObject* p_pObject, CMaintenanceTypetag p_eAction) override;

    // Opens the store in the folder (created when missing); with
    // p_bReadOnly for reading only. False when the file cannot serve: the
    // manager then works on an in-memory store. A file that may be read but
    // not written, or whose folder may not be written, is opened read-only.
    bool InitDatabase(char const* p_szFolder, bool p_bReadOnly = false);
    // Why a store opened for writing serves reading only.
    enum class EReadOnly {
        No,
        File,       // its file cannot be written
        Folder,     // its folder cannot be written: SQLite writes its journal there
        OtherCopy,  // another copy of the program works on it
        Lock,       // its lock file cannot be locked: LockProblem() says why
    };
    // Opens the store as InitDatabase does, as the one copy of the program
    // that writes it: the lock file beside the store (kLockFileName) is held
    // until the store closes. Only a copy that may write the store takes
    // it. A store whose lock another copy holds, or whose lock file cannot
    // be locked, is opened read-only, so that what this copy loaded is never
    // written back over the other's changes; only a file system without
    // locks leaves it writable without one (Unguarded).
    bool InitDatabaseForSession(char const* p_szFolder);
    EReadOnly ReadOnlyCause() const { return m_eReadOnly; }
    // The lock file's path, beside the store's file where links lead (a
    // folder whose store file is a link to another's shares its lock), and
    // why it could not be locked (EReadOnly::Lock).
    CAsciiString LockFilePath() const { return m_strLockPath; }
    std::string const& LockProblem() const { return m_strLockProblem; }
    // Opened for a session without a lock: its file system has none.
    bool Unguarded() const { return m_bUnguarded; }
    // For a store read-only for want of its lock (OtherCopy, Lock): whether
    // the lock could be had now (the copy that held it has quit, the file
    // in its way is gone). Tried by taking the lock and letting it go.
    bool LockFreeNow();
    // The last InitDatabase failed because another program held the file
    // locked throughout the busy wait.
    bool StoreWasBusy() const { return m_bBusy; }
    // The store is the in-memory one: nothing lasts beyond this session.
    bool InMemory() const;
    // The rows of the feature table (0 when it cannot be counted).
    int StoredFeatureCount() const;
    char const* DatabasePath() const { return m_strDatabasePath; }
    COrografDatabaseManager* Store() const { return m_pStore; }
    CRuntimeClass const& UserFeatureClass() const { return m_userFeatureClass; }

    // Null for id 0, a missing row, or a row whose object is not a
    // CUserFeature (a store of another class); the caller owns one reference.
    CUserFeature* UserFeatureFactory(uint32_t p_nId);
    // A new empty collection of the user-feature class served by this manager.
    CDatabaseObjectCollection* NewUserFeatureCollection();
    // The same, for a map view.
    IViewportFeatureCollection* NewViewportFeatureCollection() override;
    // True for an empty collection; false when a statement failed or for a
    // delete, which collections never do in one call.
    bool MaintainDatabaseObjectCollection(CDatabaseObjectCollection* p_pCollection, CMaintenanceTypetag p_eAction);
    bool GetAllDatabaseObjectIDs(CDatabaseObjectCollection* p_pCollection);
    int GetNextId(int p_n);
    // Many writes as one: see CSQLiteDatabaseManager. False without a store.
    // Inside a transaction the cache follows the saves and deletions only
    // when the outermost one commits: rolled back, the cache is as it was
    // before it began.
    bool BeginTransaction();
    bool CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const;
    // Removes the rows of the features from the store only; the objects stay
    // as they are until MarkFeaturesDeleted, so that a transaction rolled
    // back leaves memory untouched.
    bool DeleteStoredFeatures(std::vector<uint32_t> const& p_anIds);
    void MarkFeatureDeleted(CDatabaseObject* p_pObject);
    // VACUUM through the rollback journal; false with SQLite's reason.
    bool CompactDatabase(std::string* p_pstrReason = nullptr);

private:
    // Saved (false) or deleted (true) in the transaction under way: the
    // cache learns of it at the commit. Each entry holds a reference.
    void Defer(CDatabaseObject* p_pObject, bool p_bDeleted);
    void EndDeferred(bool p_bCommitted);
    // The object saved last under the id in the transaction under way, with
    // one reference for the caller; null, with p_bDeleted, when it was
    // deleted last, and null when the transaction did neither.
    CDatabaseObject* DeferredObject(uint32_t p_nId, bool& p_bDeleted);

    enum class EOpen { Writable, ReadOnly, Session };
    bool Open(char const* p_szFolder, EOpen p_eOpen);
    // The path of a file in the database folder.
    CAsciiString FolderFile(char const* p_szName) const;

    COrografDatabaseManager* m_pStore;
    bool m_bBusy = false;
    EReadOnly m_eReadOnly = EReadOnly::No;
    bool m_bUnguarded = false;
    std::string m_strLockProblem;
    platform::CFileLock m_lock;
    std::vector<std::pair<CDatabaseObject*, bool>> m_vDeferred;
    CAsciiString m_strDatabasePath;
    CAsciiString m_strLockPath;
    CRuntimeClass m_userFeatureClass;
};
