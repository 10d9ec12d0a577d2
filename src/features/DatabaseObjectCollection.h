#pragma once
// The ordered list in which persistent objects travel through the program.
// An element holds its object (with one reference) or only the object's id,
// to be loaded on first access through the collection's object manager; an
// id map finds the first element bearing an id without a scan.

#include "features/DatabaseObject.h"
#include "features/ImportNotes.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CByteStream;
class CStringX;
class CULongArray;

class CDatabaseObjectCollectionElement {
public:
    // Holds the object (with AddRef); the id is the object's (0 for null).
    CDatabaseObjectCollectionElement(CDatabaseObject* p_pObject, int64_t p_nTag);
    // Unloaded: only the id.
    CDatabaseObjectCollectionElement(uint32_t p_nId, int64_t p_nTag);
    CDatabaseObjectCollectionElement(CDatabaseObjectCollectionElement const& p_element);
    CDatabaseObjectCollectionElement& operator=(CDatabaseObjectCollectionElement const&) = delete;
    ~CDatabaseObjectCollectionElement();

    uint32_t Id() const { return m_nId; }
    void SetId(uint32_t p_nId) { m_nId = p_nId; }
    int64_t Tag() const { return m_nTag; }
    void SetTag(int64_t p_nTag) { m_nTag = p_nTag; }
    CDatabaseObject* DatabaseObject() const { return m_pObject; }
    // References the new object, then releases the old one; the id stays.
    void SetDatabaseObject(CDatabaseObject* p_pObject);
    // Releases the object; the element keeps the id and becomes unloaded.
    void ReleaseObject();

private:
    uint32_t m_nId;
    int64_t m_nTag;
    CDatabaseObject* m_pObject;
};

// "Less than" on two objects, for Sort.
class CCompare {
public:
    using TLess = bool (*)(CDatabaseObject*, CDatabaseObject*);
    explicit CCompare(TLess p_pfnLess) : m_pfnLess(p_pfnLess) {}
    bool operator()(CDatabaseObjectCollectionElement const* p_pA, CDatabaseObjectCollectionElement const* p_pB) const
    {
        return m_pfnLess(p_pA->DatabaseObject(), p_pB->DatabaseObject());
    }

private:
    TLess m_pfnLess;
};

// Element indexes are the caller's to keep in range (0 .. Count() - 1), as
// with a plain array. The collection takes no locks; its manager learns of it
// so that a manager destroyed first leaves it without a manager, never with a
// dangling one.
class CDatabaseObjectCollection {
public:
    CDatabaseObjectCollection(CRuntimeClass const& p_runtimeClass, CObjectManager* p_pManager);
    // Holds the one object; class and manager are the object's.
    explicit CDatabaseObjectCollection(CDatabaseObject* p_pObject);
    CDatabaseObjectCollection(CDatabaseObjectCollection const& p_collection);
    CDatabaseObjectCollection& operator=(CDatabaseObjectCollection const&) = delete;
    virtual ~CDatabaseObjectCollection();

    int Count() const { return static_cast<int>(m_vpElements.size()); }
    // The element's object, loaded through the manager when unloaded; null
    // when it cannot be loaded (the element then stays unloaded).
    CDatabaseObject* Item(int p_i);
    CDatabaseObject* operator[](int p_i) { return Item(p_i); }
    CDatabaseObject* ItemById(uint32_t p_nId);
    uint32_t ItemId(int p_i) const { return m_vpElements[static_cast<size_t>(p_i)]->Id(); }
    CDatabaseObjectCollectionElement* Element(int p_i) const { return m_vpElements[static_cast<size_t>(p_i)]; }
    CRuntimeClass const& RuntimeClass() const { return m_runtimeClass; }
    CObjectManager* ObjectManager() const { return m_pObjectManager; }
    int64_t Tag(int p_i) const { return Element(p_i)->Tag(); }
    void SetTag(int p_i, uint64_t p_nTag) { Element(p_i)->SetTag(static_cast<int64_t>(p_nTag)); }
    // The index of the first element bearing the id, or -1.
    int IndexOf(uint32_t p_nId) const;

    int Add(CDatabaseObject* p_pObject);
    // -1 for id 0; the existing index for an id already present.
    int AddDefinition(uint32_t p_nId);
    void AddDefinitions(CDatabaseObjectCollection const& p_collection);
    void AddDefinitions(CULongArray* p_parrIds);
    // Unsigned numbers separated by one character each, as Ids() writes them.
    void AddDefinitions(CStringX p_strIds);
    // Inserts after element p_i (-1: at the front); a null object inserts nothing.
    void Insert(int p_i, CDatabaseObject* p_pObject);

    void SetItem(int p_i, CDatabaseObject* p_pObject);
    void SetItemId(int p_i, uint32_t p_nId);
    void SetObjectManager(CObjectManager* p_pManager);
    void ReleaseObject(int p_i);
    void ReleaseObjects(int p_iFrom, int p_iTo);
    void Load(int p_iFrom, int p_iTo);

    void RemoveAt(int p_i);
    // Moves element p_iFrom, loaded or not, so that it ends at p_iTo; both
    // indexes in range.
    void Move(int p_iFrom, int p_iTo);
    void Remove(CDatabaseObject* p_pObject);
    void Clear();
    // Holds these ids in this order (0 and repeats left out, as
    // AddDefinition does): an element whose object is its manager's cached
    // instance of the id stays loaded, every other comes unloaded. Returns
    // the indexes of the unloaded elements.
    std::vector<int> Hold(std::vector<uint32_t> const& p_anIds);
    void ClearUnloaded();
    void RebuildMap();
    void Reverse();
    // Loads everything, drops what cannot be loaded, then sorts stably.
    void Sort(CCompare::TLess p_pfnLess);

    // Copies the other collection; a collection assigned to itself stays as it is.
    void Assign(CDatabaseObjectCollection const& p_collection);

    CAsciiString Ids() const;
    CAsciiString DefinitionsAsString() const;

    void SaveDefinitionsToByteStream(CByteStream* p_pStream) const;
    // The stream forms that read a count return false when the stream ends
    // before the count is met; what was read stays in the collection.
    bool LoadDefinitionsFromByteStream(CByteStream* p_pStream);
    // Writes the count of objects written: elements that cannot be loaded
    // are left out. Returns that count.
    int SaveToByteStream(CByteStream* p_pStream);
    bool LoadFromByteStream(CByteStream* p_pStream);
    // Writes the objects as held, without loading; unloaded elements are left
    // out of the count and the stream.
    int DeepSaveToByteStream(CByteStream* p_pStream);
    bool DeepLoadFromByteStream(CByteStream* p_pStream);
    int StreamLength();

    // What the reader that filled this collection for an import left out or
    // changed; the import review shows it. Copies start without notes.
    SImportNotes& ImportNotes() { return m_importNotes; }
    SImportNotes const& ImportNotes() const { return m_importNotes; }

private:
    friend class CObjectManager;

    void AttachManager(CObjectManager* p_pManager);
    std::vector<int> Unloaded() const;
    int Append(CDatabaseObjectCollectionElement* p_pElement);
    void MapFirst(uint32_t p_nId, int p_i);
    bool LoadObjects(CByteStream* p_pStream, bool p_bDeep);
    int SaveObjects(CByteStream* p_pStream, bool p_bDeep);

    CObjectManager* m_pObjectManager;
    CRuntimeClass m_runtimeClass;
    std::vector<CDatabaseObjectCollectionElement*> m_vpElements;
    std::unordered_map<uint32_t, int> m_mapIds;
    SImportNotes m_importNotes;
};
