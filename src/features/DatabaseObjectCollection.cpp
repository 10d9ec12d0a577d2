/*
 * An ordered list of elements, each holding a referenced persistent object or only its id, with a
 * map from each non-zero id to the first index that bears it. Item loads an unloaded element
 * through the attached manager and keeps the result, while Load, Hold and Sort fill or reshape the
 * list in bulk. Every change of order runs RebuildMap, and removed elements are deleted only after
 * the list is consistent again, since deleting releases objects. The collection registers with its
 * manager on attach and unregisters on detach, so the manager can clear the link.
 */
#include "features/DatabaseObjectCollection.h"

#include "features/ObjectManager.h"
#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

// ---------------------------------------------------------------- CDatabaseObjectCollectionElement

CDatabaseObjectCollectionElement::CDatabaseObjectCollectionElement(CDatabaseObject* p_pObject, int64_t p_nTag)
    : m_nId(p_pObject ? p_pObject->Id() : 0), m_nTag(p_nTag), m_pObject(p_pObject)
{
    // This reference is balanced by ReleaseObject in the destructor.
    if (m_pObject)
        m_pObject->AddRef();
}

CDatabaseObjectCollectionElement::CDatabaseObjectCollectionElement(uint32_t p_nId, int64_t p_nTag)
    : m_nId(p_nId), m_nTag(p_nTag), m_pObject(nullptr)
{
}

// The copy shares the same object and adds a reference of its own.
CDatabaseObjectCollectionElement::CDatabaseObjectCollectionElement(CDatabaseObjectCollectionElement const& p_element)
    : m_nId(p_element.m_nId), m_nTag(p_element.m_nTag), m_pObject(p_element.m_pObject)
{
    if (m_pObject)
        m_pObject->AddRef();
}

CDatabaseObjectCollectionElement::~CDatabaseObjectCollectionElement()
{
    ReleaseObject();
}

void CDatabaseObjectCollectionElement::SetDatabaseObject(CDatabaseObject* p_pObject)
{
    // Referencing the new object first keeps an object that is set onto its own element from
    // losing its last reference between the two steps.
    if (p_pObject)
        p_pObject->AddRef();
    CDatabaseObject* pOld = m_pObject;
    m_pObject = p_pObject;
    if (pOld)
        pOld->Release();
}

void CDatabaseObjectCollectionElement::ReleaseObject()
{
    // The pointer is cleared before Release, so code reached from the release sees the element as
    // unloaded.
    CDatabaseObject* pOld = m_pObject;
    m_pObject = nullptr;
    if (pOld)
        pOld->Release();
}

// ---------------------------------------------------------------- CDatabaseObjectCollection

CDatabaseObjectCollection::CDatabaseObjectCollection(CRuntimeClass const& p_runtimeClass, CObjectManager* p_pManager)
    : m_pObjectManager(nullptr), m_runtimeClass(p_runtimeClass)
{
    AttachManager(p_pManager);
}

CDatabaseObjectCollection::CDatabaseObjectCollection(CDatabaseObject* p_pObject)
    : m_pObjectManager(nullptr), m_runtimeClass(p_pObject->RuntimeClass())
{
    // The manager is attached first, so Add finds the object's manager equal to the collection's
    // and leaves it as it is.
    AttachManager(p_pObject->ObjectManager());
    Add(p_pObject);
}

CDatabaseObjectCollection::CDatabaseObjectCollection(CDatabaseObjectCollection const& p_collection)
    : m_pObjectManager(nullptr)
{
    Assign(p_collection);
}

CDatabaseObjectCollection::~CDatabaseObjectCollection()
{
    // The collection unregisters before Clear, so the manager can no longer reach it while its
    // elements are being released.
    AttachManager(nullptr);
    Clear();
}

void CDatabaseObjectCollection::AttachManager(CObjectManager* p_pManager)
{
    if (p_pManager == m_pObjectManager)
        return;
    if (m_pObjectManager)
        m_pObjectManager->UnregisterCollection(this);
    m_pObjectManager = p_pManager;
    if (m_pObjectManager)
        m_pObjectManager->RegisterCollection(this);
}

CDatabaseObject* CDatabaseObjectCollection::Item(int p_i)
{
    CDatabaseObjectCollectionElement* pElement = Element(p_i);
    // SetDatabaseObject adds the element's own reference, and the Release that follows balances
    // the reference the look-up hands to its caller. When the look-up fails the element stays
    // unloaded and null is returned.
    if (!pElement->DatabaseObject() && m_pObjectManager) {
        CDatabaseObject* pObject = m_pObjectManager->DatabaseObjectFactory(m_runtimeClass, pElement->Id());
        if (pObject) {
            pElement->SetDatabaseObject(pObject);
            pObject->Release();
        }
    }
    return pElement->DatabaseObject();
}

CDatabaseObject* CDatabaseObjectCollection::ItemById(uint32_t p_nId)
{
    const int i = IndexOf(p_nId);
    return i < 0 ? nullptr : Item(i);
}

int CDatabaseObjectCollection::IndexOf(uint32_t p_nId) const
{
    auto it = m_mapIds.find(p_nId);
    return it == m_mapIds.end() ? -1 : it->second;
}

void CDatabaseObjectCollection::MapFirst(uint32_t p_nId, int p_i)
{
    if (p_nId == 0)
        return;
    // Only the lowest index is kept for each id. For example, with id 7 at indexes 5 and 2, the
    // map ends with 7 mapped to 2. Id 0 is never mapped.
    auto [it, bNew] = m_mapIds.emplace(p_nId, p_i);
    if (!bNew && p_i < it->second)
        it->second = p_i;
}

int CDatabaseObjectCollection::Append(CDatabaseObjectCollectionElement* p_pElement)
{
    m_vpElements.push_back(p_pElement);
    const int i = Count() - 1;
    MapFirst(p_pElement->Id(), i);
    return i;
}

int CDatabaseObjectCollection::Add(CDatabaseObject* p_pObject)
{
    // Unlike AddDefinition, Add accepts duplicates and null. The object is moved to the
    // collection's manager.
    if (p_pObject && m_pObjectManager && p_pObject->ObjectManager() != m_pObjectManager)
        p_pObject->SetObjectManager(m_pObjectManager);
    return Append(new CDatabaseObjectCollectionElement(p_pObject, 0));
}

int CDatabaseObjectCollection::AddDefinition(uint32_t p_nId)
{
    if (p_nId == 0)
        return -1;
    const int i = IndexOf(p_nId);
    if (i >= 0)
        return i;
    return Append(new CDatabaseObjectCollectionElement(p_nId, 0));
}

void CDatabaseObjectCollection::AddDefinitions(CDatabaseObjectCollection const& p_collection)
{
    // Ids first: the other collection may be this one.
    std::vector<uint32_t> vIds;
    for (auto* pElement : p_collection.m_vpElements)
        vIds.push_back(pElement->Id());
    for (uint32_t nId : vIds)
        AddDefinition(nId);
}

void CDatabaseObjectCollection::AddDefinitions(CULongArray* p_parrIds)
{
    for (int i = 0; i < p_parrIds->GetSize(); ++i) {
        const unsigned long nId = p_parrIds->GetAt(i);
        // Values that do not fit in 32 bits are skipped, not truncated.
        if (nId <= UINT32_MAX)
            AddDefinition(static_cast<uint32_t>(nId));
    }
}

void CDatabaseObjectCollection::AddDefinitions(CStringX p_strIds)
{
    while (!p_strIds.IsEmpty()) {
        const unsigned long nId = p_strIds.StripUINT();
        if (nId <= UINT32_MAX)
            AddDefinition(static_cast<uint32_t>(nId));
    }
}

void CDatabaseObjectCollection::Insert(int p_i, CDatabaseObject* p_pObject)
{
    if (p_pObject) {
        if (m_pObjectManager && p_pObject->ObjectManager() != m_pObjectManager)
            p_pObject->SetObjectManager(m_pObjectManager);
        // The element goes in at index p_i + 1, so -1 puts it at the front and 0 puts it second.
        // Every later index shifts, which is why the whole map is rebuilt.
        m_vpElements.insert(m_vpElements.begin() + (p_i + 1), new CDatabaseObjectCollectionElement(p_pObject, 0));
    }
    RebuildMap();
}

void CDatabaseObjectCollection::SetItem(int p_i, CDatabaseObject* p_pObject)
{
    Element(p_i)->SetDatabaseObject(p_pObject);
}

void CDatabaseObjectCollection::SetItemId(int p_i, uint32_t p_nId)
{
    CDatabaseObjectCollectionElement* pElement = Element(p_i);
    const uint32_t nOld = pElement->Id();
    pElement->SetId(p_nId);
    if (CDatabaseObject* pObject = pElement->DatabaseObject())
        pObject->SetId(p_nId);
    if (nOld == p_nId)
        return;
    // The old id now belongs to the next element bearing it, if any.
    auto it = nOld ? m_mapIds.find(nOld) : m_mapIds.end();
    if (it != m_mapIds.end() && it->second == p_i) {
        m_mapIds.erase(it);
        for (int j = p_i + 1; j < Count(); ++j)
            if (ItemId(j) == nOld) {
                m_mapIds.emplace(nOld, j);
                break;
            }
    }
    MapFirst(p_nId, p_i);
}

void CDatabaseObjectCollection::SetObjectManager(CObjectManager* p_pManager)
{
    AttachManager(p_pManager);
    // The collection's manager and each loaded object's manager are switched; unloaded elements
    // have no object to update.
    for (auto* pElement : m_vpElements)
        if (CDatabaseObject* pObject = pElement->DatabaseObject())
            pObject->SetObjectManager(p_pManager);
}

void CDatabaseObjectCollection::ReleaseObject(int p_i)
{
    Element(p_i)->ReleaseObject();
}

void CDatabaseObjectCollection::ReleaseObjects(int p_iFrom, int p_iTo)
{
    // A p_iTo of -1 means through the last element.
    if (p_iTo == -1)
        p_iTo = Count() - 1;
    for (int i = p_iFrom; i <= p_iTo; ++i)
        ReleaseObject(i);
}

void CDatabaseObjectCollection::Load(int p_iFrom, int p_iTo)
{
    // Without a manager nothing loads.
    if (m_pObjectManager)
        m_pObjectManager->LoadCollection(this, p_iFrom, p_iTo);
}

void CDatabaseObjectCollection::RemoveAt(int p_i)
{
    CDatabaseObjectCollectionElement* pElement = Element(p_i);
    // The element is unlinked and the map rebuilt before the delete releases its object.
    m_vpElements.erase(m_vpElements.begin() + p_i);
    RebuildMap();
    delete pElement;
}

void CDatabaseObjectCollection::Move(int p_iFrom, int p_iTo)
{
    if (p_iFrom == p_iTo)
        return;
    const auto itFrom = m_vpElements.begin() + p_iFrom;
    const auto itTo = m_vpElements.begin() + p_iTo;
    // Example: for [a, b, c, d], moving 1 to 3 gives [a, c, d, b], and moving 3 to 1 gives [a, d,
    // b, c].
    if (p_iFrom < p_iTo)
        std::rotate(itFrom, itFrom + 1, itTo + 1);
    else
        std::rotate(itTo, itFrom, itFrom + 1);
    RebuildMap();
}

void CDatabaseObjectCollection::Remove(CDatabaseObject* p_pObject)
{
    // The match is by id, not by pointer: the first element bearing the object's id is removed.
    // Null or id 0 removes nothing.
    const int i = p_pObject && p_pObject->Id() ? IndexOf(p_pObject->Id()) : -1;
    if (i >= 0)
        RemoveAt(i);
}

void CDatabaseObjectCollection::Clear()
{
    // Detached first: releasing an object may reach code that reads this
    // collection.
    std::vector<CDatabaseObjectCollectionElement*> vpElements;
    // Elements with id 0 are not current, so the second path always drops them.
    vpElements.swap(m_vpElements);
    m_mapIds.clear();
    for (auto* pElement : vpElements)
        delete pElement;
}

std::vector<int> CDatabaseObjectCollection::Hold(std::vector<uint32_t> const& p_anIds)
{
    const auto current = [this](CDatabaseObjectCollectionElement* p_pElement) {
        CDatabaseObject* pObject = p_pElement->DatabaseObject();
        return pObject && m_pObjectManager && p_pElement->Id() != 0 && pObject->Id() == p_pElement->Id() &&
               m_pObjectManager->IsCachedInstance(pObject);
    };
    std::vector<CDatabaseObjectCollectionElement*> vpElements;
    vpElements.reserve(p_anIds.size());
    std::vector<CDatabaseObjectCollectionElement*> vpDropped;
    // The ids held, in order, less some (a change that added nothing to
    // the area): the elements walked once, no look-ups. Held ids are
    // distinct and not 0, so a 0 or a repeat among the new ones ends the walk.
    bool bSubsequence = m_mapIds.size() == m_vpElements.size();
    size_t j = 0;
    for (size_t i = 0; bSubsequence && i < p_anIds.size(); ++i) {
        while (j < m_vpElements.size() && m_vpElements[j]->Id() != p_anIds[i])
            vpDropped.push_back(m_vpElements[j++]);
        bSubsequence = j < m_vpElements.size();
        if (bSubsequence)
            vpElements.push_back(m_vpElements[j++]);
    }
    if (bSubsequence) {
        // Held elements that come after the last new id are dropped too.
        vpDropped.insert(vpDropped.end(), m_vpElements.begin() + static_cast<std::ptrdiff_t>(j), m_vpElements.end());
        // Kept elements whose object is no longer the cached one unload.
        std::vector<CDatabaseObject*> vpStale;
        for (auto* pElement : vpElements)
            if (pElement->DatabaseObject() && !current(pElement)) {
                // The extra reference keeps a stale object alive until the list has been rebuilt;
                // it is released at the very end.
                pElement->DatabaseObject()->AddRef();
                vpStale.push_back(pElement->DatabaseObject());
                pElement->ReleaseObject();
            }
        // When nothing was dropped, the kept list equals the current one in order, so no swap or
        // rebuild is needed.
        if (!vpDropped.empty()) {
            m_vpElements.swap(vpElements);
            RebuildMap();
        }
        for (auto* pElement : vpDropped)
            delete pElement;
        for (CDatabaseObject* pObject : vpStale)
            pObject->Release();
        return Unloaded();
    }
    // The partial lists are cleared without deleting anything, because every element is still
    // owned by m_vpElements.
    vpElements.clear();
    vpDropped.clear();
    std::unordered_map<uint32_t, CDatabaseObjectCollectionElement*> mapHeld;
    mapHeld.reserve(m_vpElements.size());
    for (auto* pElement : m_vpElements)
        if (!current(pElement) || !mapHeld.emplace(pElement->Id(), pElement).second)
            vpDropped.push_back(pElement);
    std::unordered_set<uint32_t> setAdded;
    setAdded.reserve(p_anIds.size());
    for (uint32_t nId : p_anIds) {
        if (nId == 0 || !setAdded.insert(nId).second)
            continue;
        const auto it = mapHeld.find(nId);
        if (it != mapHeld.end()) {
            vpElements.push_back(it->second);
            mapHeld.erase(it);
        } else {
            vpElements.push_back(new CDatabaseObjectCollectionElement(nId, 0));
        }
    }
    // Current elements whose id is no longer asked for are dropped as well.
    for (auto const& [nId, pElement] : mapHeld)
        vpDropped.push_back(pElement);
    // Released once the collection is whole again, as Clear does.
    m_vpElements.swap(vpElements);
    RebuildMap();
    for (auto* pElement : vpDropped)
        delete pElement;
    return Unloaded();
}

std::vector<int> CDatabaseObjectCollection::Unloaded() const
{
    std::vector<int> ai;
    for (int i = 0; i < Count(); ++i)
        if (!Element(i)->DatabaseObject())
            ai.push_back(i);
    return ai;
}

void CDatabaseObjectCollection::ClearUnloaded()
{
    std::vector<CDatabaseObjectCollectionElement*> vpKept;
    std::vector<CDatabaseObjectCollectionElement*> vpDropped;
    for (auto* pElement : m_vpElements)
        (pElement->DatabaseObject() ? vpKept : vpDropped).push_back(pElement);
    m_vpElements.swap(vpKept);
    RebuildMap();
    for (auto* pElement : vpDropped)
        delete pElement;
}

void CDatabaseObjectCollection::RebuildMap()
{
    m_mapIds.clear();
    m_mapIds.reserve(m_vpElements.size());
    // Indexes are walked in ascending order and emplace does not overwrite, so each id maps to its
    // first index.
    for (int i = 0; i < Count(); ++i)
        if (ItemId(i) != 0)
            m_mapIds.emplace(ItemId(i), i);
}

void CDatabaseObjectCollection::Reverse()
{
    std::reverse(m_vpElements.begin(), m_vpElements.end());
    RebuildMap();
}

void CDatabaseObjectCollection::Sort(CCompare::TLess p_pfnLess)
{
    // Loading is done in ranges of 50 indexes: 0 to 49, then 50 to 99, and so on.
    for (int i = 0; i < Count(); i += 50)
        Load(i, i + 49);
    // After this step every remaining element holds an object, so the comparator never receives
    // null for an unloaded element.
    ClearUnloaded();
    std::stable_sort(m_vpElements.begin(), m_vpElements.end(), CCompare(p_pfnLess));
    RebuildMap();
}

void CDatabaseObjectCollection::Assign(CDatabaseObjectCollection const& p_collection)
{
    if (&p_collection == this)
        return;
    Clear();
    m_runtimeClass = p_collection.m_runtimeClass;
    AttachManager(p_collection.m_pObjectManager);
    for (auto* pElement : p_collection.m_vpElements) {
        CDatabaseObject* pObject = pElement->DatabaseObject();
        // An uncached object is copied into a new object of its class, which starts at count 0 and
        // gets its one reference from the element. Cached objects, unloaded elements and classes
        // without a factory are shared through a copied element instead.
        CDatabaseObject* pCopy = pObject && !pObject->InCache() ? pObject->RuntimeClass().CreateObject() : nullptr;
        if (pCopy) {
            pCopy->Assign(*pObject);
            m_vpElements.push_back(new CDatabaseObjectCollectionElement(pCopy, 0));
        } else {
            m_vpElements.push_back(new CDatabaseObjectCollectionElement(*pElement));
        }
    }
    RebuildMap();
}

CAsciiString CDatabaseObjectCollection::Ids() const
{
    CAsciiString str;
    for (auto* pElement : m_vpElements) {
        // Id 0 is left out here, whereas DefinitionsAsString writes every element, 0 included.
        if (pElement->Id() == 0)
            continue;
        if (!str.IsEmpty())
            str += ",";
        str += CAsciiString(static_cast<unsigned int>(pElement->Id()));
    }
    return str;
}

CAsciiString CDatabaseObjectCollection::DefinitionsAsString() const
{
    CAsciiString str;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            str += ",";
        str += CAsciiString(static_cast<unsigned int>(ItemId(i)));
    }
    return str;
}

void CDatabaseObjectCollection::SaveDefinitionsToByteStream(CByteStream* p_pStream) const
{
    // The layout is the count followed by one integer per element; LoadDefinitionsFromByteStream
    // reads this back.
    p_pStream->WriteInteger(Count());
    for (auto* pElement : m_vpElements)
        p_pStream->WriteInteger(static_cast<int>(pElement->Id()));
}

namespace {

int BytesLeft(CByteStream* p_pStream)
{
    // This is clamped at 0, so a position past the end counts as nothing left.
    return std::max(0, p_pStream->Length() - p_pStream->Position());
}

}  // namespace

bool CDatabaseObjectCollection::LoadDefinitionsFromByteStream(CByteStream* p_pStream)
{
    Clear();
    const int nCount = p_pStream->ReadInteger();
    // Each id takes 4 bytes, so the count is capped by what remains. Example: a count of 10 with
    // 12 bytes left reads 3 ids and returns false; a negative count reads none. Zeros and repeats
    // are dropped by AddDefinition, so Count can end up below n.
    const int nAvailable = BytesLeft(p_pStream) / 4;
    const int n = std::clamp(nCount, 0, nAvailable);
    for (int i = 0; i < n; ++i)
        AddDefinition(static_cast<uint32_t>(p_pStream->ReadInteger()));
    return nCount >= 0 && nCount <= nAvailable;
}

int CDatabaseObjectCollection::SaveObjects(CByteStream* p_pStream, bool p_bDeep)
{
    // A count of 0 is reserved here and patched with the real number once the objects have been
    // written.
    const int iCount = p_pStream->Position();
    p_pStream->WriteInteger(0);
    int nWritten = 0;
    for (int i = 0; i < Count(); ++i) {
        // The deep form writes only objects already held, while the plain form loads each element
        // through Item.
        CDatabaseObject* pObject = p_bDeep ? Element(i)->DatabaseObject() : Item(i);
        if (!pObject)
            continue;
        if (p_bDeep)
            pObject->DeepSaveToByteStream(p_pStream);
        else
            pObject->SaveToByteStream(p_pStream);
        ++nWritten;
    }
    const int iEnd = p_pStream->Position();
    p_pStream->SetPosition(iCount);
    p_pStream->WriteInteger(nWritten);
    p_pStream->SetPosition(iEnd);
    return nWritten;
}

bool CDatabaseObjectCollection::LoadObjects(CByteStream* p_pStream, bool p_bDeep)
{
    Clear();
    const int nCount = p_pStream->ReadInteger();
    if (nCount < 0)
        return false;
    // Every object takes at least one byte, so a count cannot ask for more
    // objects than there are bytes left.
    int i = 0;
    // The loop also stops when the stream has no bytes left, whatever the count says.
    for (; i < nCount && BytesLeft(p_pStream) > 0; ++i) {
        CDatabaseObject* pObject = m_runtimeClass.CreateObject();
        if (!pObject)
            return false;
        if (p_bDeep)
            pObject->DeepLoadFromByteStream(p_pStream);
        else
            pObject->LoadFromByteStream(p_pStream);
        if (m_pObjectManager)
            pObject->SetObjectManager(m_pObjectManager);
        m_vpElements.push_back(new CDatabaseObjectCollectionElement(pObject, 0));
    }
    RebuildMap();
    // The result is true only when every counted object was read and the reads did not pass the
    // end of the stream.
    return i == nCount && p_pStream->Position() <= p_pStream->Length();
}

int CDatabaseObjectCollection::SaveToByteStream(CByteStream* p_pStream)
{
    return SaveObjects(p_pStream, false);
}

bool CDatabaseObjectCollection::LoadFromByteStream(CByteStream* p_pStream)
{
    return LoadObjects(p_pStream, false);
}

int CDatabaseObjectCollection::DeepSaveToByteStream(CByteStream* p_pStream)
{
    return SaveObjects(p_pStream, true);
}

bool CDatabaseObjectCollection::DeepLoadFromByteStream(CByteStream* p_pStream)
{
    return LoadObjects(p_pStream, true);
}

int CDatabaseObjectCollection::StreamLength()
{
    int n = 0;
    // Item loads unloaded elements; those that cannot be loaded add nothing to the total.
    for (int i = 0; i < Count(); ++i)
        if (CDatabaseObject* pObject = Item(i))
            n += pObject->StreamLength();
    return n;
}
