/*
 * Records of what a document type declaration declared: for each element its content type, content
 * model and attributes, for each attribute its type, default kind and value, for each entity its
 * class, identifiers and value, and for each notation its identifiers. The unnamed enumerations
 * give the integer codes that these records store and that the parser compares against. The
 * parser's Cleanup deletes the element, entity and notation records when a parse ends or a new one
 * begins.
 */
#pragma once
// The records a document type declaration leaves behind for one parse: element
// content types, declared attributes with their defaults, entities and notations.
// The parser reads the declarations (XmlDeclarations.cpp) and owns the records.

#include "foundation/AsciiString.h"
#include "foundation/AsciiStringPointerVector.h"

// Content types of an element.
enum : int {
    // ParseElement treats an element with no declared content type as kXmlContentAny, so its text
    // still reaches the receiver.
    kXmlContentUndeclared = 0,
    kXmlContentAny = 1,
    // The parser starts each parse with this type; DataBufferFlush reports nothing for it or for
    // an undeclared type, so text gathered under either is dropped.
    kXmlContentEmpty = 2,
    kXmlContentMixed = 3,
    kXmlContentElements = 4,
};

// Default kinds of a declared attribute.
enum : int {
    kXmlDefaultValue = 1,
    kXmlDefaultImplied = 2,
    kXmlDefaultRequired = 3,
    kXmlDefaultFixed = 4,
};

// Entity classes.
enum : int {
    // ParseEntityRef copies an internal entity's value into the text, reports an unparsed one
    // through NonXMLEntity, and adds nothing for any other class.
    kXmlEntityUndeclared = 0,
    kXmlEntityInternal = 1,
    kXmlEntityUnparsed = 2,
    kXmlEntityExternalParsed = 3,
};

// A plain holder for one declared attribute; every field starts zero or empty, and copies are
// allowed.
class CAttributeInfo {
public:
    void SetType(int p_nType) { m_nType = p_nType; }
    void SetValue(char const* p_szValue) { m_strValue = p_szValue; }
    void SetValueType(int p_nValueType) { m_nValueType = p_nValueType; }
    void SetEnum(char const* p_szEnum) { m_strEnum = p_szEnum; }
    void SetLookup(char const* p_szLookup) { m_strLookup = p_szLookup; }
    int Type() const { return m_nType; }
    CAsciiString const& Value() const { return m_strValue; }
    int ValueType() const { return m_nValueType; }
    CAsciiString const& Enum() const { return m_strEnum; }
    CAsciiString const& Lookup() const { return m_strLookup; }

private:
    int m_nType = 0;
    CAsciiString m_strValue;
    int m_nValueType = 0;
    CAsciiString m_strEnum;
    CAsciiString m_strLookup;
};

class CElementInfo {
public:
    CElementInfo() = default;
    ~CElementInfo();
    // Copying is deleted, so an element record is only ever held and passed by pointer.
    CElementInfo(CElementInfo const&) = delete;
    CElementInfo& operator=(CElementInfo const&) = delete;

    // A redeclared attribute replaces the earlier one in its place.
    void SetAttribute(char const* p_szName, CAttributeInfo* p_pAttribute);
    void SetContentType(int p_nContentType) { m_nContentType = p_nContentType; }
    void SetContentModel(char const* p_szModel) { m_strContentModel = p_szModel; }
    int ContentType() const { return m_nContentType; }
    CAsciiString const& ContentModel() const { return m_strContentModel; }
    // The vector pairs each attribute name (Item) with its CAttributeInfo (Pointer);
    // ReportDefaults walks both to report defaults for attributes a tag omits.
    CAsciiStringPointerVector* Attributes() { return &m_attributes; }

private:
    CAsciiStringPointerVector m_attributes;
    int m_nContentType = kXmlContentUndeclared;
    CAsciiString m_strContentModel;
};

class CEntityInfo {
public:
    void SetEntityClass(int p_nClass) { m_nEntityClass = p_nClass; }
    void SetPublicId(char const* p_sz) { m_strPublicId = p_sz; }
    void SetSystemId(char const* p_sz) { m_strSystemId = p_sz; }
    void SetValue(char const* p_sz) { m_strValue = p_sz; }
    void SetNotationName(char const* p_sz) { m_strNotationName = p_sz; }
    int EntityClass() const { return m_nEntityClass; }
    CAsciiString const& PublicId() const { return m_strPublicId; }
    CAsciiString const& SystemId() const { return m_strSystemId; }
    CAsciiString const& Value() const { return m_strValue; }
    CAsciiString const& NotationName() const { return m_strNotationName; }

private:
    int m_nEntityClass = kXmlEntityUndeclared;
    CAsciiString m_strPublicId;
    CAsciiString m_strSystemId;
    CAsciiString m_strValue;
    CAsciiString m_strNotationName;
};

class CNotationInfo {
public:
    void SetPublicId(char const* p_sz) { m_strPublicId = p_sz; }
    void SetSystemId(char const* p_sz) { m_strSystemId = p_sz; }
    CAsciiString const& PublicId() const { return m_strPublicId; }
    CAsciiString const& SystemId() const { return m_strSystemId; }

private:
    CAsciiString m_strPublicId;
    CAsciiString m_strSystemId;
};

// The result of reading an external identifier: [0] public id, [1] system id.
class CStringIds {
public:
    // Any nonzero index reads the system id, so an index such as 2 or -1 never reaches outside the
    // two-entry array.
    CAsciiString& operator[](int p_i) { return m_astr[p_i != 0 ? 1 : 0]; }

private:
    CAsciiString m_astr[2];
};
