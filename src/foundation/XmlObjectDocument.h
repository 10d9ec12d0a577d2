#pragma once
// The object document: named collections of objects whose properties are text
// values, possibly holding further collections, written to and read from one
// fixed XML layout. The exchange files, the GPS model list and the XML form of
// paths all go through it.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "foundation/XmlParser.h"

#include <memory>
#include <vector>

class CByteStream;
class CXmlObject;
class CXmlObjectCollection;

// Growable arrays of owned pointers: destroying one deletes its elements.
class CXmlObjectCollectionArray {
public:
    CXmlObjectCollectionArray() = default;
    virtual ~CXmlObjectCollectionArray();
    CXmlObjectCollectionArray(CXmlObjectCollectionArray const&) = delete;
    CXmlObjectCollectionArray& operator=(CXmlObjectCollectionArray const&) = delete;

    int GetSize() const { return static_cast<int>(m_vp.size()); }
    CXmlObjectCollection* GetAt(int p_i) const;
    void Add(CXmlObjectCollection* p_p) { m_vp.push_back(p_p); }
    // Deletes the element and closes the gap.
    void DeleteAt(int p_i);
    // The first element whose collection name equals the name ignoring case.
    CXmlObjectCollection* Find(char const* p_szName) const;

private:
    std::vector<CXmlObjectCollection*> m_vp;
};

class CXmlObjectArray {
public:
    CXmlObjectArray() = default;
    virtual ~CXmlObjectArray();
    CXmlObjectArray(CXmlObjectArray const&) = delete;
    CXmlObjectArray& operator=(CXmlObjectArray const&) = delete;

    int GetSize() const { return static_cast<int>(m_vp.size()); }
    // Throws std::out_of_range outside the array.
    CXmlObject* GetAt(int p_i) const;
    void Add(CXmlObject* p_p) { m_vp.push_back(p_p); }

private:
    std::vector<CXmlObject*> m_vp;
};

class CXmlObjectDocument {
public:
    CXmlObjectDocument() = default;
    virtual ~CXmlObjectDocument() = default;
    CXmlObjectDocument(CXmlObjectDocument const&) = delete;
    CXmlObjectDocument& operator=(CXmlObjectDocument const&) = delete;

    void SetDocumentName(char const* p_szName) { m_strDocumentName = p_szName; }
    CAsciiString const& DocumentName() const { return m_strDocumentName; }
    // The document owns the collection from now on.
    void AddCollection(CXmlObjectCollection* p_pCollection) { m_collections.Add(p_pCollection); }
    int Count() const { return m_collections.GetSize(); }
    CXmlObjectCollection* Collection(int p_iIndex) const { return m_collections.GetAt(p_iIndex); }
    CXmlObjectCollection* Collection(char const* p_szName) const { return m_collections.Find(p_szName); }

    // Exactly the number of bytes SaveToByteStream writes.
    int EstimatedXmlSize() const;
    bool SaveToByteStream(CByteStream* p_pStream) const;
    bool SaveToFile(char const* p_szPath) const;
    // The loads add to what the document holds. Malformed XML throws the
    // parser's error text (a new CAsciiString* the caller deletes).
    bool LoadFromFile(char const* p_szPath);
    bool LoadFromAsciiBuffer(char const* p_szText);
    bool LoadFromByteStream(CByteStream* p_pStream);

private:
    CXmlObjectCollectionArray m_collections;
    CAsciiString m_strDocumentName;
};

class CXmlObjectCollection {
public:
    CXmlObjectCollection() = default;
    ~CXmlObjectCollection() = default;
    CXmlObjectCollection(CXmlObjectCollection const&) = delete;
    CXmlObjectCollection& operator=(CXmlObjectCollection const&) = delete;

    void SetCollectionName(char const* p_szName) { m_strCollectionName = p_szName; }
    CAsciiString const& CollectionName() const { return m_strCollectionName; }
    void SetObjectName(char const* p_szName) { m_strObjectName = p_szName; }
    CAsciiString const& ObjectName() const { return m_strObjectName; }

    // Every existing object gains an empty value for the new name.
    int AddPropertyName(char const* p_szName);
    // The list ends with an empty text (or a null pointer). Its texts are
    // used as they stand, not copied: the lists are the program's own static
    // tables, and a file of many thousand objects makes as many collections
    // of points.
    void AddPropertyNames(char const* const* p_aszNames);
    int PropertyCount() const { return static_cast<int>(m_aszPropertyNames.size()); }
    // Null outside 0 .. PropertyCount() - 1.
    char const* PropertyName(int p_iIndex) const;
    // The first name equal to the text, letter case aside; -1 for none.
    int IndexOf(char const* p_szName) const;

    // A new object with an empty value per property, owned by the collection.
    CXmlObject* CreateXmlObject();
    int Count() const { return m_objects.GetSize(); }
    CXmlObject* Item(int p_iIndex) const { return m_objects.GetAt(p_iIndex); }
    CXmlObject* Last() const { return m_objects.GetAt(m_objects.GetSize() - 1); }

    int EstimatedXmlSize() const;
    void SaveToByteStream(CByteStream* p_pStream) const;

private:
    std::vector<char const*> m_aszPropertyNames;
    // The names added one at a time, which m_aszPropertyNames points into.
    std::vector<std::unique_ptr<CAsciiString>> m_apstrAddedNames;
    CAsciiString m_strObjectName;
    CAsciiString m_strCollectionName;
    CXmlObjectArray m_objects;
};

class CXmlObject {
public:
    explicit CXmlObject(CXmlObjectCollection* p_pCollection);
    virtual ~CXmlObject() = default;
    CXmlObject(CXmlObject const&) = delete;
    CXmlObject& operator=(CXmlObject const&) = delete;

    CXmlObjectCollection* Collection() const { return m_pCollection; }

    // Null for an unknown name or index; valid while the object is unchanged.
    char const* AsConstString(char const* p_szName) const;
    char const* AsConstString(int p_iIndex) const;
    CAsciiString AsString(char const* p_szName) const;
    CAsciiString AsString(int p_iIndex) const;
    int AsInteger(char const* p_szName) const;
    int AsInteger(int p_iIndex) const;
    long long AsLongLong(char const* p_szName) const;
    long long AsLongLong(int p_iIndex) const;
    double AsDouble(char const* p_szName) const;
    bool AsBoolean(char const* p_szName) const;
    CXmlObjectCollection* AsXmlObjectCollection(char const* p_szName) const { return m_subCollections.Find(p_szName); }
    bool HasProperty(char const* p_szName) const { return m_pCollection->IndexOf(p_szName) >= 0; }

    // The named setters ignore names the collection lacks and leave zero,
    // false and empty values unset, so files carry only what differs.
    void SetProperty(char const* p_szName, char const* p_szValue);
    void SetProperty(char const* p_szName, int p_nValue);
    void SetProperty(char const* p_szName, double p_dValue);
    void SetProperty(char const* p_szName, bool p_bValue);
    // Replaces the first sub-collection of that name; the object owns it.
    void SetProperty(char const* p_szName, CXmlObjectCollection* p_pCollection);
    void SetProperty(int p_iIndex, char const* p_szValue);
    // Makes the name (added to the collection when missing) the current property.
    void AddPropertyName(char const* p_szName);
    int CurrentProperty() const { return m_nCurrentProperty; }
    char const* CurrentPropertyName() const { return m_pCollection->PropertyName(m_nCurrentProperty); }
    // Appends as it is; the object owns it.
    void AddCollection(CXmlObjectCollection* p_pCollection) { m_subCollections.Add(p_pCollection); }

    int EstimatedXmlSize() const;
    void SaveToByteStream(CByteStream* p_pStream) const;

private:
    // The value of a property by index; "" for one never set.
    char const* Value(int p_iIndex) const;

    // The value of a property by index; null for one never set.
    CAsciiString const* Find(int p_iIndex) const;

    CXmlObjectCollection* m_pCollection;
    // The properties set, by the index of their name, in the order first
    // set: an object of a file sets few of its thirty, and a file holds many
    // thousand objects.
    std::vector<std::pair<int, CAsciiString>> m_values;
    CXmlObjectCollectionArray m_subCollections;
    int m_nCurrentProperty;
};

// A stack of owned entries telling the reader where in the layout it is.
class CProcessItem {
public:
    enum : int { kObject = 2, kCollection = 3, kProperty = 4 };
    CProcessItem(void* p_pItem, int p_nKind) : m_pItem(p_pItem), m_nKind(p_nKind) {}
    void* m_pItem;
    int m_nKind;
};

class CProcessItemStack {
public:
    CProcessItemStack() = default;
    ~CProcessItemStack();
    CProcessItemStack(CProcessItemStack const&) = delete;
    CProcessItemStack& operator=(CProcessItemStack const&) = delete;

    void Push(void* p_pItem, int p_nKind) { m_vp.push_back(new CProcessItem(p_pItem, p_nKind)); }
    // The caller deletes the entry; null when empty.
    CProcessItem* Pop();
    int GetCurrentType() const { return m_vp.empty() ? 0 : m_vp.back()->m_nKind; }
    void* GetCurrentItem() const { return m_vp.empty() ? nullptr : m_vp.back()->m_pItem; }
    int Count() const { return static_cast<int>(m_vp.size()); }

private:
    std::vector<CProcessItem*> m_vp;
};

// Rebuilds an object document from the layout; lives for one parse.
class CXmlObjectDocumentParser : public CIgnoringParserNotify {
public:
    explicit CXmlObjectDocumentParser(CXmlObjectDocument* p_pDocument);
    ~CXmlObjectDocumentParser() override = default;
    bool Parse(char const* p_szText, int p_nLength);
    // Whether the text was not UTF-8 and was read as Windows-1252.
    bool ReadAsWindows1252() const { return m_parser.ReadAsWindows1252(); }

    void CharData(char const* p_szText) override;
    void EndElement(char const* p_szName) override;
    void StartElement(char const* p_szName) override;

private:
    void PopAndDelete() { delete m_stack.Pop(); }
    CXmlObject* PushNewObject(CXmlObjectCollection* p_pCollection, char const* p_szObjectName);

    CXmlObjectDocument* m_pDocument;
    CXmlParser m_parser;
    CProcessItemStack m_stack;
    bool m_bRootSeen;
};
