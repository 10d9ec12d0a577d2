/*
 * Writes an object document as XML and rebuilds one from XML. Saving walks document, collections,
 * objects, then each object's set properties and its sub-collections, each level writing its own
 * tags with CR LF line ends; EstimatedXmlSize repeats the same walk, counting bytes instead of
 * writing them, so SaveToFile can size its stream first. Loading hands the text to
 * CXmlObjectDocumentParser, whose callbacks keep a stack of entries: the root element is skipped,
 * the next level opens a collection, its children are objects, their children are properties, and
 * an element inside a property turns that property into a sub-collection. Values are stored
 * sparsely per object by name index, and only non-empty ones are written.
 */
#include "foundation/XmlObjectDocument.h"

#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/SystemUtilities.h"
#include "platform/system/NumberText.h"

#include <cstring>
#include <stdexcept>

namespace {

// Its 24 bytes, together with "<name>" plus CR LF and "</name>" around the body, make the 31 fixed
// bytes that CXmlObjectDocument::EstimatedXmlSize counts.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" ?>\r\n";
// Room for the values a feature of an exchange file usually sets.
constexpr size_t kValuesReserved = 8;

void WriteText(CByteStream* p_pStream, char const* p_sz, int p_nLength)
{
    p_pStream->Write(p_sz, p_nLength);
}

void WriteText(CByteStream* p_pStream, CAsciiString const& p_str)
{
    // Writes exactly GetLength bytes rather than stopping at a NUL.
    p_pStream->Write(static_cast<char const*>(p_str), p_str.GetLength());
}

// "<name>" followed by CR LF.
void WriteStartLine(CByteStream* p_pStream, CAsciiString const& p_strName)
{
    WriteText(p_pStream, "<", 1);
    WriteText(p_pStream, p_strName);
    WriteText(p_pStream, ">\r\n", 3);
}

void WriteEndTag(CByteStream* p_pStream, CAsciiString const& p_strName)
{
    WriteText(p_pStream, "</", 2);
    WriteText(p_pStream, p_strName);
    WriteText(p_pStream, ">", 1);
}

// Both EstimatedXmlSize and SaveToByteStream go through this, so the estimate counts the escaped
// length that is actually written; the length is passed explicitly so the copy keeps every byte
// XmlText returned.
CAsciiString Escaped(char const* p_szValue)
{
    const std::string str = XmlText(p_szValue);
    return CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

}  // namespace

// ---- Arrays ----

CXmlObjectCollectionArray::~CXmlObjectCollectionArray()
{
    // The array owns its elements, so removing one means deleting it.
    for (CXmlObjectCollection* p : m_vp)
        delete p;
}

CXmlObjectCollection* CXmlObjectCollectionArray::GetAt(int p_i) const
{
    // at() throws std::out_of_range for a bad index; a negative index turns into a huge size_t and
    // throws too.
    return m_vp.at(static_cast<size_t>(p_i));
}

void CXmlObjectCollectionArray::DeleteAt(int p_i)
{
    // at() checks the index before anything changes, so a bad index throws with the array
    // untouched.
    delete m_vp.at(static_cast<size_t>(p_i));
    m_vp.erase(m_vp.begin() + p_i);
}

CXmlObjectCollection* CXmlObjectCollectionArray::Find(char const* p_szName) const
{
    for (CXmlObjectCollection* p : m_vp) {
        // A null name is compared as empty text; the first match wins when names repeat in
        // different letter case.
        if (p->CollectionName().CompareNoCase(p_szName != nullptr ? p_szName : "") == 0)
            return p;
    }
    return nullptr;
}

CXmlObjectArray::~CXmlObjectArray()
{
    for (CXmlObject* p : m_vp)
        delete p;
}

CXmlObject* CXmlObjectArray::GetAt(int p_i) const
{
    if (p_i < 0 || static_cast<size_t>(p_i) >= m_vp.size())
        throw std::out_of_range("CXmlObjectArray index out of range");
    return m_vp[static_cast<size_t>(p_i)];
}

// ---- Document ----

int CXmlObjectDocument::EstimatedXmlSize() const
{
    // For a document named "gpx" with no collections this gives 31 + 6 = 37 bytes, exactly the
    // declaration, "<gpx>" with CR LF, and "</gpx>".
    int nSize = 31 + 2 * m_strDocumentName.GetLength();
    for (int i = 0; i < m_collections.GetSize(); ++i)
        nSize += m_collections.GetAt(i)->EstimatedXmlSize();
    return nSize;
}

bool CXmlObjectDocument::SaveToByteStream(CByteStream* p_pStream) const
{
    WriteText(p_pStream, kDeclaration, static_cast<int>(sizeof kDeclaration - 1));
    WriteStartLine(p_pStream, m_strDocumentName);
    for (int i = 0; i < m_collections.GetSize(); ++i)
        m_collections.GetAt(i)->SaveToByteStream(p_pStream);
    WriteEndTag(p_pStream, m_strDocumentName);
    // The result is true whatever the stream writes did.
    return true;
}

bool CXmlObjectDocument::SaveToFile(char const* p_szPath) const
{
    // The stream's constructor receives the exact byte count the walk below will write.
    CByteStream stream(EstimatedXmlSize());
    SaveToByteStream(&stream);
    return stream.SaveToFile(p_szPath);
}

bool CXmlObjectDocument::LoadFromFile(char const* p_szPath)
{
    CFileMapper file(p_szPath);
    CXmlObjectDocumentParser parser(this);
    return parser.Parse(reinterpret_cast<char const*>(file.Memory()), file.Length());
}

bool CXmlObjectDocument::LoadFromAsciiBuffer(char const* p_szText)
{
    CXmlObjectDocumentParser parser(this);
    // A length of 0 makes ParseMemory measure the text with strlen up to its NUL.
    return parser.Parse(p_szText, 0);
}

bool CXmlObjectDocument::LoadFromByteStream(CByteStream* p_pStream)
{
    // The text ends at its NUL byte; a stream without one ends at its length
    // instead of the read running on past the buffer.
    char const* szText = reinterpret_cast<char const*>(p_pStream->GetData());
    int nLength = p_pStream->GetSize();
    if (szText != nullptr && nLength > 0) {
        void const* pNul = std::memchr(szText, 0, static_cast<size_t>(nLength));
        if (pNul != nullptr)
            nLength = static_cast<int>(static_cast<char const*>(pNul) - szText);
    }
    // An empty stream with data still goes to the parser as empty text, while a null buffer stays
    // null, which ParseMemory reports as an error and answers with false.
    if (nLength <= 0)
        szText = szText != nullptr ? "" : nullptr;
    CXmlObjectDocumentParser parser(this);
    return parser.Parse(szText, nLength);
}

// ---- Collection ----

int CXmlObjectCollection::AddPropertyName(char const* p_szName)
{
    // Each name added singly gets its own heap string; the unique_ptr keeps that string's address
    // fixed when m_apstrAddedNames grows, so the pointer stored in m_aszPropertyNames stays valid
    // for the collection's life.
    m_apstrAddedNames.push_back(std::make_unique<CAsciiString>(p_szName));
    m_aszPropertyNames.push_back(*m_apstrAddedNames.back());
    // The new name is always last, so its index is the count minus one; no existing object needs
    // changing, because an unset value reads as empty.
    return PropertyCount() - 1;
}

void CXmlObjectCollection::AddPropertyNames(char const* const* p_aszNames)
{
    // Stops at the first null pointer or empty text; the pointers themselves are stored, so the
    // table must outlive the collection.
    for (char const* const* p = p_aszNames; *p != nullptr && **p != '\0'; ++p)
        m_aszPropertyNames.push_back(*p);
}

char const* CXmlObjectCollection::PropertyName(int p_iIndex) const
{
    return p_iIndex >= 0 && p_iIndex < PropertyCount() ? m_aszPropertyNames[static_cast<size_t>(p_iIndex)] : nullptr;
}

int CXmlObjectCollection::IndexOf(char const* p_szName) const
{
    if (!p_szName)
        p_szName = "";
    // Comparing lengths first rejects most names before the case-blind comparison runs; with
    // duplicate names the lower index wins.
    const size_t nLength = std::strlen(p_szName);
    for (size_t i = 0; i < m_aszPropertyNames.size(); ++i)
        if (std::strlen(m_aszPropertyNames[i]) == nLength && TextCompareNoCase(m_aszPropertyNames[i], p_szName) == 0)
            return static_cast<int>(i);
    return -1;
}

CXmlObject* CXmlObjectCollection::CreateXmlObject()
{
    // The object keeps a pointer back to this collection for its property names, and the
    // collection deletes it when destroyed.
    CXmlObject* pObject = new CXmlObject(this);
    m_objects.Add(pObject);
    return pObject;
}

int CXmlObjectCollection::EstimatedXmlSize() const
{
    // Every object is written under the one m_strObjectName, so with object name "pt" and two
    // empty objects a collection "pts" counts 9 + 6 + 2 × (9 + 4) = 41 bytes.
    int nSize = 9 + 2 * m_strCollectionName.GetLength();
    for (int i = 0; i < m_objects.GetSize(); ++i)
        nSize += 9 + 2 * m_strObjectName.GetLength() + m_objects.GetAt(i)->EstimatedXmlSize();
    return nSize;
}

void CXmlObjectCollection::SaveToByteStream(CByteStream* p_pStream) const
{
    WriteStartLine(p_pStream, m_strCollectionName);
    for (int i = 0; i < m_objects.GetSize(); ++i) {
        WriteStartLine(p_pStream, m_strObjectName);
        m_objects.GetAt(i)->SaveToByteStream(p_pStream);
        WriteEndTag(p_pStream, m_strObjectName);
        // The line end after each object's closing tag is counted in the 9 per object in
        // EstimatedXmlSize.
        WriteText(p_pStream, "\r\n", 2);
    }
    WriteEndTag(p_pStream, m_strCollectionName);
    WriteText(p_pStream, "\r\n", 2);
}

// ---- Object ----

CXmlObject::CXmlObject(CXmlObjectCollection* p_pCollection) : m_pCollection(p_pCollection), m_nCurrentProperty(-1) {}

char const* CXmlObject::AsConstString(char const* p_szName) const
{
    // An unknown name yields -1, which the index overload answers with null.
    return AsConstString(m_pCollection->IndexOf(p_szName));
}

CAsciiString const* CXmlObject::Find(int p_iIndex) const
{
    // A linear search; an object holds only the values it was given, in the order first set.
    for (auto const& [i, str] : m_values)
        if (i == p_iIndex)
            return &str;
    return nullptr;
}

char const* CXmlObject::Value(int p_iIndex) const
{
    CAsciiString const* pstr = Find(p_iIndex);
    return pstr ? static_cast<char const*>(*pstr) : "";
}

char const* CXmlObject::AsConstString(int p_iIndex) const
{
    // Out of range gives null, while a known but unset property gives "" through Value.
    if (p_iIndex < 0 || p_iIndex >= m_pCollection->PropertyCount())
        return nullptr;
    return Value(p_iIndex);
}

CAsciiString CXmlObject::AsString(char const* p_szName) const
{
    return AsString(m_pCollection->IndexOf(p_szName));
}

CAsciiString CXmlObject::AsString(int p_iIndex) const
{
    char const* sz = AsConstString(p_iIndex);
    return CAsciiString(sz != nullptr ? sz : "");
}

int CXmlObject::AsInteger(char const* p_szName) const
{
    return AsInteger(m_pCollection->IndexOf(p_szName));
}

int CXmlObject::AsInteger(int p_iIndex) const
{
    // A negative index passes this check but finds nothing, because SetProperty never stores a
    // negative index, so the result is 0.
    CAsciiString const* pstr = p_iIndex < m_pCollection->PropertyCount() ? Find(p_iIndex) : nullptr;
    return pstr ? pstr->AsInteger() : 0;
}

long long CXmlObject::AsLongLong(char const* p_szName) const
{
    return AsLongLong(m_pCollection->IndexOf(p_szName));
}

long long CXmlObject::AsLongLong(int p_iIndex) const
{
    CAsciiString const* pstr = p_iIndex < m_pCollection->PropertyCount() ? Find(p_iIndex) : nullptr;
    return pstr ? pstr->AsLongLong() : 0;
}

double CXmlObject::AsDouble(char const* p_szName) const
{
    // An unknown name gives index -1, which Find never matches, so the result is 0.0.
    CAsciiString const* pstr = Find(m_pCollection->IndexOf(p_szName));
    return pstr ? pstr->AsDouble() : 0.0;
}

bool CXmlObject::AsBoolean(char const* p_szName) const
{
    char const* sz = AsConstString(p_szName);
    // "T" or "t" reads as true; any other text, unset value or unknown name reads as false.
    return sz != nullptr && TextCompareNoCase(sz, "T") == 0;
}

void CXmlObject::SetProperty(char const* p_szName, char const* p_szValue)
{
    // Empty text is never stored, so an existing value cannot be cleared through this setter.
    if (p_szValue == nullptr || *p_szValue == '\0')
        return;
    int i = m_pCollection->IndexOf(p_szName);
    if (i >= 0)
        SetProperty(i, p_szValue);
}

void CXmlObject::SetProperty(char const* p_szName, int p_nValue)
{
    // Zero is left unset, so it reads back as 0 through AsInteger without being written; 42 is
    // stored as "42".
    if (p_nValue != 0)
        SetProperty(p_szName, platform::FormatNumber("%d", p_nValue).c_str());
}

void CXmlObject::SetProperty(char const* p_szName, double p_dValue)
{
    // The value is written with six decimals, so 1.5 is stored as "1.500000"; 0.0 stays unset.
    if (p_dValue != 0.0)
        SetProperty(p_szName, platform::FormatNumber("%.6f", p_dValue).c_str());
}

void CXmlObject::SetProperty(char const* p_szName, bool p_bValue)
{
    if (p_bValue)
        SetProperty(p_szName, "T");
}

void CXmlObject::SetProperty(char const* p_szName, CXmlObjectCollection* p_pCollection)
{
    // The first sub-collection with the same name, letter case aside, is deleted; later ones of
    // that name stay.
    for (int i = 0; i < m_subCollections.GetSize(); ++i) {
        if (m_subCollections.GetAt(i)->CollectionName().CompareNoCase(p_szName) == 0) {
            m_subCollections.DeleteAt(i);
            break;
        }
    }
    // The collection is renamed to the property name, so AsXmlObjectCollection finds it by that
    // name.
    p_pCollection->SetCollectionName(p_szName);
    m_subCollections.Add(p_pCollection);
}

void CXmlObject::SetProperty(int p_iIndex, char const* p_szValue)
{
    // Null, negative and too large indexes are ignored, so only names the collection knows get
    // values.
    if (p_szValue == nullptr || p_iIndex < 0 || p_iIndex >= m_pCollection->PropertyCount())
        return;
    // Setting a property again overwrites its value in place and keeps its original position in
    // m_values.
    for (auto& [i, str] : m_values)
        if (i == p_iIndex) {
            str = p_szValue;
            return;
        }
    if (m_values.empty())
        m_values.reserve(kValuesReserved);
    m_values.emplace_back(p_iIndex, p_szValue);
}

void CXmlObject::AddPropertyName(char const* p_szName)
{
    // The parser calls this when a property element opens; an unknown tag name is appended to the
    // collection, so every object of that collection then knows it.
    int i = m_pCollection->IndexOf(p_szName);
    if (i < 0)
        i = m_pCollection->AddPropertyName(p_szName);
    // CharData and a nested collection use this index to place the text or name that follows.
    m_nCurrentProperty = i;
}

int CXmlObject::EstimatedXmlSize() const
{
    int nSize = 0;
    for (int i = 0; i < m_pCollection->PropertyCount(); ++i) {
        char const* szValue = Value(i);
        // Only non-empty values are counted, matching the properties SaveToByteStream skips;
        // "<ele>" "</ele>" and CR LF around a value "12" count 7 + 6 + 2 = 15 bytes.
        if (*szValue != '\0')
            nSize += 7 + 2 * static_cast<int>(std::strlen(m_pCollection->PropertyName(i))) +
                     Escaped(szValue).GetLength();
    }
    for (int i = 0; i < m_subCollections.GetSize(); ++i)
        nSize += m_subCollections.GetAt(i)->EstimatedXmlSize();
    return nSize;
}

void CXmlObject::SaveToByteStream(CByteStream* p_pStream) const
{
    // Properties are written in the collection's name order, not in the order they were set, and
    // all of them come before any sub-collection.
    for (int i = 0; i < m_pCollection->PropertyCount(); ++i) {
        char const* szValue = Value(i);
        if (*szValue == '\0')
            continue;
        CAsciiString strName(m_pCollection->PropertyName(i));
        WriteText(p_pStream, "<", 1);
        WriteText(p_pStream, strName);
        WriteText(p_pStream, ">", 1);
        WriteText(p_pStream, Escaped(szValue));
        WriteEndTag(p_pStream, strName);
        WriteText(p_pStream, "\r\n", 2);
    }
    for (int i = 0; i < m_subCollections.GetSize(); ++i)
        m_subCollections.GetAt(i)->SaveToByteStream(p_pStream);
}

// ---- Reader ----

CProcessItemStack::~CProcessItemStack()
{
    for (CProcessItem* p : m_vp)
        delete p;
}

CProcessItem* CProcessItemStack::Pop()
{
    // The entry is handed over; the caller deletes it.
    if (m_vp.empty())
        return nullptr;
    CProcessItem* p = m_vp.back();
    m_vp.pop_back();
    return p;
}

CXmlObjectDocumentParser::CXmlObjectDocumentParser(CXmlObjectDocument* p_pDocument)
    : m_pDocument(p_pDocument), m_bRootSeen(false)
{
}

bool CXmlObjectDocumentParser::Parse(char const* p_szText, int p_nLength)
{
    // A property's text interrupted by a comment, a CDATA section or a
    // processing instruction is read whole.
    m_parser.SetNotify(this);
    return m_parser.ParseMemoryJoined(p_szText, p_nLength);
}

CXmlObject* CXmlObjectDocumentParser::PushNewObject(CXmlObjectCollection* p_pCollection, char const* p_szObjectName)
{
    // The collection's object name becomes the tag of the latest object read, and saving writes
    // every object under that one name.
    CXmlObject* pObject = p_pCollection->CreateXmlObject();
    p_pCollection->SetObjectName(p_szObjectName);
    m_stack.Push(pObject, CProcessItem::kObject);
    return pObject;
}

void CXmlObjectDocumentParser::StartElement(char const* p_szName)
{
    // The root element only opens the document; its name is not stored, and the document's own
    // name stays as it was.
    if (!m_bRootSeen) {
        m_bRootSeen = true;
        return;
    }
    switch (m_stack.GetCurrentType()) {
    // An empty stack means a direct child of the root, which becomes a top-level collection.
    case 0: {
        CXmlObjectCollection* pCollection = new CXmlObjectCollection;
        pCollection->SetCollectionName(p_szName);
        m_pDocument->AddCollection(pCollection);
        m_stack.Push(pCollection, CProcessItem::kCollection);
        break;
    }
    case CProcessItem::kCollection:
        PushNewObject(static_cast<CXmlObjectCollection*>(m_stack.GetCurrentItem()), p_szName);
        break;
    case CProcessItem::kObject:
        // The property entry carries no item; the object stays beneath it so CharData can reach
        // it.
        static_cast<CXmlObject*>(m_stack.GetCurrentItem())->AddPropertyName(p_szName);
        m_stack.Push(nullptr, CProcessItem::kProperty);
        break;
    case CProcessItem::kProperty: {
        // A property holding elements is a sub-collection named after it.
        PopAndDelete();
        CXmlObject* pOwner = static_cast<CXmlObject*>(m_stack.GetCurrentItem());
        m_stack.Push(nullptr, CProcessItem::kProperty);
        CXmlObjectCollection* pCollection = new CXmlObjectCollection;
        pCollection->SetCollectionName(pOwner->CurrentPropertyName());
        m_stack.Push(pCollection, CProcessItem::kCollection);
        pOwner->AddCollection(pCollection);
        PushNewObject(pCollection, p_szName);
        break;
    }
    default:
        break;
    }
}

void CXmlObjectDocumentParser::EndElement(char const* /*p_szName*/)
{
    if (!m_bRootSeen)
        return;
    switch (m_stack.GetCurrentType()) {
    case CProcessItem::kCollection:
        // A collection's end also closes the property entry beneath a sub-collection; a top-level
        // collection leaves the stack empty, so nothing more is popped.
        PopAndDelete();
        if (m_stack.Count() > 0)
            PopAndDelete();
        break;
    case CProcessItem::kObject:
    case CProcessItem::kProperty:
        PopAndDelete();
        break;
    default:
        break;
    }
}

void CXmlObjectDocumentParser::CharData(char const* p_szText)
{
    // Text counts only directly inside a property; blank runs between collections and objects are
    // dropped.
    if (!m_bRootSeen || m_stack.GetCurrentType() != CProcessItem::kProperty)
        return;
    // The property entry is popped to reach the object beneath it and then replaced, so the stack
    // stays in the same shape; SetProperty ignores empty text.
    CProcessItem* pProperty = m_stack.Pop();
    CXmlObject* pObject = static_cast<CXmlObject*>(m_stack.GetCurrentItem());
    m_stack.Push(nullptr, CProcessItem::kProperty);
    delete pProperty;
    pObject->SetProperty(pObject->CurrentProperty(), p_szText);
}
