#pragma once
// CXmlParser: a small, lenient, non-validating XML reader over a document held
// in memory. It keeps no tree; it reports what it reads, in document order, to
// an IParserNotify receiver. Errors are thrown as a CXmlParseError whose text
// is "Invalid xml document - " and the message.

#include "foundation/AsciiString.h"
#include "foundation/AsciiStringPointerVector.h"
#include "foundation/StringLists.h"
#include "foundation/XmlDeclarations.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What the parser throws for a document it cannot read.
class CXmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader of XML receives. Texts are NUL-terminated and valid only
// during the call. The order of the operations is fixed.
class IParserNotify {
public:
    virtual void DocTypeDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId) = 0;
    // External entities only; parameter entity names carry a leading "%".
    virtual void EntityDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                            char const* p_szNotationName) = 0;
    virtual void NotationDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId) = 0;
    // Given attributes come with p_bSpecified true, declared defaults after them with false.
    virtual void Attribute(char const* p_szName, char const* p_szValue, bool p_bSpecified) = 0;
    virtual void ProcessingInstruction(char const* p_szTarget, char const* p_szData) = 0;
    // Never called by the parser.
    virtual CAsciiString ResolveEntity(char const* p_sz1, char const* p_sz2, char const* p_sz3) = 0;
    virtual void NonXMLEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                              char const* p_szNotationName) = 0;
    // The receiver may change the flag; the element and its children keep the change.
    virtual void PreserveSpace(char const* p_szElement, bool& p_bPreserve) = 0;
    virtual void ParsingProgress(int p_nPercent) = 0;
    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void CDATASection(char const* p_szText) = 0;
    virtual void CharData(char const* p_szText) = 0;
    virtual void Comment(char const* p_szText) = 0;
    virtual void EndElement(char const* p_szName) = 0;
    virtual void StartElement(char const* p_szName) = 0;
    virtual void IgnorableWhitespace(char const* p_szText) = 0;

protected:
    // Receivers are never deleted through the interface.
    virtual ~IParserNotify() = default;
};

// A receiver that ignores every notice: derive from it to take only some.
class CIgnoringParserNotify : public IParserNotify {
public:
    void DocTypeDecl(char const*, char const*, char const*) override {}
    void EntityDecl(char const*, char const*, char const*, char const*) override {}
    void NotationDecl(char const*, char const*, char const*) override {}
    void Attribute(char const*, char const*, bool) override {}
    void ProcessingInstruction(char const*, char const*) override {}
    CAsciiString ResolveEntity(char const*, char const*, char const*) override { return CAsciiString(); }
    void NonXMLEntity(char const*, char const*, char const*, char const*) override {}
    void PreserveSpace(char const*, bool&) override {}
    void ParsingProgress(int) override {}
    void StartDocument() override {}
    void EndDocument() override {}
    void CDATASection(char const*) override {}
    void CharData(char const*) override {}
    void Comment(char const*) override {}
    void EndElement(char const*) override {}
    void StartElement(char const*) override {}
    void IgnorableWhitespace(char const*) override {}

protected:
    ~CIgnoringParserNotify() override = default;
};

// Stands between the parser and a reader that wants one text per element:
// the runs of character data and CDATA sections of an element, which the
// parser delivers apart wherever a comment, a processing instruction or a
// CDATA section interrupts them, reach the reader joined, as one CharData
// just before the element's end tag or its next child element. Every other
// notice passes through unchanged.
class CJoinedTextNotify final : public IParserNotify {
public:
    explicit CJoinedTextNotify(IParserNotify* p_pTarget) : m_pTarget(p_pTarget) {}
    ~CJoinedTextNotify() override = default;
    CJoinedTextNotify(CJoinedTextNotify const&) = delete;
    CJoinedTextNotify& operator=(CJoinedTextNotify const&) = delete;

    void DocTypeDecl(char const* p_sz1, char const* p_sz2, char const* p_sz3) override
    {
        m_pTarget->DocTypeDecl(p_sz1, p_sz2, p_sz3);
    }
    void EntityDecl(char const* p_sz1, char const* p_sz2, char const* p_sz3, char const* p_sz4) override
    {
        m_pTarget->EntityDecl(p_sz1, p_sz2, p_sz3, p_sz4);
    }
    void NotationDecl(char const* p_sz1, char const* p_sz2, char const* p_sz3) override
    {
        m_pTarget->NotationDecl(p_sz1, p_sz2, p_sz3);
    }
    void Attribute(char const* p_szName, char const* p_szValue, bool p_bSpecified) override
    {
        m_pTarget->Attribute(p_szName, p_szValue, p_bSpecified);
    }
    void ProcessingInstruction(char const* p_szTarget, char const* p_szData) override
    {
        m_pTarget->ProcessingInstruction(p_szTarget, p_szData);
    }
    CAsciiString ResolveEntity(char const* p_sz1, char const* p_sz2, char const* p_sz3) override
    {
        return m_pTarget->ResolveEntity(p_sz1, p_sz2, p_sz3);
    }
    void NonXMLEntity(char const* p_sz1, char const* p_sz2, char const* p_sz3, char const* p_sz4) override
    {
        m_pTarget->NonXMLEntity(p_sz1, p_sz2, p_sz3, p_sz4);
    }
    void PreserveSpace(char const* p_szElement, bool& p_bPreserve) override
    {
        m_pTarget->PreserveSpace(p_szElement, p_bPreserve);
    }
    void ParsingProgress(int p_nPercent) override { m_pTarget->ParsingProgress(p_nPercent); }
    void StartDocument() override { m_pTarget->StartDocument(); }
    void EndDocument() override { m_pTarget->EndDocument(); }
    void CDATASection(char const* p_szText) override { m_strText += p_szText; }
    void CharData(char const* p_szText) override { m_strText += p_szText; }
    void Comment(char const* p_szText) override { m_pTarget->Comment(p_szText); }
    void EndElement(char const* p_szName) override
    {
        Flush();
        m_pTarget->EndElement(p_szName);
    }
    void StartElement(char const* p_szName) override
    {
        Flush();
        m_pTarget->StartElement(p_szName);
    }
    void IgnorableWhitespace(char const* p_szText) override { m_pTarget->IgnorableWhitespace(p_szText); }

private:
    void Flush()
    {
        if (m_strText.empty())
            return;
        const std::string str = std::move(m_strText);
        m_strText.clear();
        m_pTarget->CharData(str.c_str());
    }

    IParserNotify* m_pTarget;
    std::string m_strText;
};

class CXmlParser {
public:
    // The attribute type keywords; index 0 and 9 are empty.
    static char const* const FriendlyAttributeTypes[11];
    // Deeper nesting of elements, content-model groups or conditional sections
    // is refused, so that a hostile file cannot exhaust the stack.
    static constexpr int kMaxNestingDepth = 1000;
    // Text that entity references and declared defaults may add to one
    // document, whatever its size, before the parse is refused: a reference
    // counts by what its replacement adds beyond the reference itself (so
    // "&amp;" costs nothing), a default by its name and value. Real GPX, TCX
    // and XMLF files add next to nothing.
    static constexpr int64_t kMaxExpansionBytes = int64_t{8} << 20;

    CXmlParser();
    ~CXmlParser();
    CXmlParser(CXmlParser const&) = delete;
    CXmlParser& operator=(CXmlParser const&) = delete;

    void SetNotify(IParserNotify* p_pNotify) { m_pNotify = p_pNotify; }
    // A length of 0 means the text ends at its first NUL byte. Throws on a
    // malformed document; a null text is recorded and gives false. Texts
    // and names reach the notify in UTF-8: a document that declares
    // ISO-8859-1 or Windows-1252 is read byte by byte as Windows-1252, and
    // one that is not valid UTF-8 has its other bytes read so.
    bool ParseMemory(char const* p_szText, int p_nLength);
    // ParseMemory for a notify that wants one text per element: the runs of
    // each element's text reach it joined (CJoinedTextNotify). The notify set
    // before is set again afterwards, after a throw too.
    bool ParseMemoryJoined(char const* p_szText, int p_nLength);
    // Whether the last document parsed was read as Windows-1252, all of it
    // or the bytes of it that were not UTF-8.
    bool ReadAsWindows1252() const { return m_bReadAsWindows1252; }
    int GetErrorCount() const { return m_errors.Count(); }
    CAsciiString GetErrorMsg(int p_iIndex) const;
    [[noreturn]] void RaiseParserError(char const* p_szMessage);

    void Initialize();
    void Cleanup();

    // Declaration tables.
    void SetElement(char const* p_szName, int p_nContentType, char const* p_szContentModel);
    void SetAttribute(char const* p_szElement, char const* p_szAttribute, int p_nType, char const* p_szEnum,
                      char const* p_szDefault, int p_nDefaultKind);
    void SetEntity(char const* p_szName, int p_nClass, char const* p_szPublicId, char const* p_szSystemId,
                   char const* p_szValue, char const* p_szNotationName);
    void SetInternalEntity(char const* p_szName, char const* p_szValue);
    void SetExternalDataEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                               char const* p_szNotation);
    void SetExternalTextEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId);
    void SetNotation(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId);
    int GetElementContentType(char const* p_szElement) const;
    CAsciiStringPointerVector* DeclaredAttributes(char const* p_szElement) const;
    static int GetAttributeType(char const* p_szKeyword);
    int GetAttributeDefaultValueType(char const* p_szElement, char const* p_szAttribute) const;
    CAsciiString GetAttributeExpandedValue(char const* p_szElement, char const* p_szAttribute);
    int GetEntityType(char const* p_szName) const;
    CAsciiString GetEntityValue(char const* p_szName) const;
    CAsciiString GetEntityPublicId(char const* p_szName) const;
    CAsciiString GetEntitySystemId(char const* p_szName) const;
    CAsciiString GetEntityNotationName(char const* p_szName) const;

private:
    // Input primitives.
    char Get();
    char Peek() const;
    void Skip1NoCheck();
    void Skip(int p_nCount);
    CAsciiString PeekString(int p_nCount) const;
    CAsciiString GetString(int p_nCount);
    bool TryRead(char p_ch);
    bool TryRead(char const* p_szText);
    void Require(char p_ch);
    void Require(char const* p_szText);
    void PushString(char p_ch);
    void PushString(char const* p_szText);
    static bool IsWhitespace(char p_ch) { return p_ch == ' ' || p_ch == '\n' || p_ch == '\r' || p_ch == '\t'; }
    void SkipWhitespace();
    void RequireWhitespace();
    void ParseEq();
    void ParseUntil(char p_ch);
    void ParseUntil(char const* p_szText);
    CAsciiString ReadNameToken();
    CAsciiString ReadLiteral(int p_nFlags);
    void DataBufferAppend(char p_ch) { m_strData.push_back(p_ch); }
    void DataBufferAppend(char const* p_szText) { m_strData.append(p_szText); }
    CAsciiString DataBufferToString();
    void DataBufferNormalize();
    void DataBufferFlush();
    char PeekAt(int p_iOffset) const;
    bool InputLeft() const { return !m_vecPushback.empty() || m_nPosition < m_nLength; }
    void EnterNesting();
    void LeaveNesting() { --m_nDepth; }

    // Document.
    void ParseDocument();
    void ParseProlog();
    void ParseMisc();
    void ParseElement();
    CAsciiString ParseAttribute(char const* p_szElement);
    void ParseContent();
    void ParsePCData();
    void ParseWhitespace();
    void ParseCharRef();
    void ParseEntityRef(bool p_bUnused);
    void ParseCDSect();
    void ParseComment();
    void ParsePI();
    void ParseEndTag();
    // Reports the declared attributes the start tag left out.
    void ReportDefaults(CElementInfo* p_pElement);
    // Internal entity text and reported defaults are paid from one budget, so
    // a small file cannot expand into gigabytes.
    void ChargeExpansion(int64_t p_nBytes);

    // Declarations.
    void ParseDocTypeDecl();
    void ParseMarkupDecl();
    void ParseElementDecl();
    void ParseAttlistDecl();
    void ParseEntityDecl();
    void ParseNotationDecl();
    void ParseConditionalSect();
    void ParseContentSpec(char const* p_szElement);
    void ParseMixed(std::string& p_strModel);
    void ParseElements(std::string& p_strModel);
    void ParseCp(std::string& p_strModel);
    void ParseAttDef(char const* p_szElement);
    int ReadAttType(std::string& p_strEnum);
    void ParseEnumeration(std::string& p_strEnum);
    void ParseNotationType(std::string& p_strEnum);
    void ParseDefault(char const* p_szElement, char const* p_szAttribute, int p_nType, char const* p_szEnum);
    void ReadExternalIds(bool p_bOptionalSystemId, CStringIds& p_ids);
    CEntityInfo const* FindEntity(char const* p_szName) const;
    CElementInfo* FindElement(char const* p_szName) const;
    CAttributeInfo* FindAttribute(char const* p_szElement, char const* p_szAttribute) const;
    CAsciiString const& ExpandedDefault(CAttributeInfo* p_pAttribute);

    IParserNotify* m_pNotify;
    CAsciiStringVector m_errors;
    CAsciiStringPointerVector m_elements;
    CAsciiStringPointerVector m_entities;
    CAsciiStringPointerVector m_notations;
    // Names written in the current start tag; entries beyond the count are
    // kept for their capacity.
    std::vector<std::string> m_vecAttributesGiven;
    int m_nAttributesGiven;
    char const* m_pInput;
    int m_nPosition;
    int m_nLength;
    // Characters waiting to be read before the input; the next one is at the back.
    std::vector<char> m_vecPushback;
    std::string m_strData;
    int m_nContentType;
    // Spelled as in the start tag; points into the current element's frame.
    char const* m_szElementName;
    bool m_bInCData;
    bool m_bPreserveSpace;
    int m_nDepth;
    int64_t m_nExpansionUsed;
    bool m_bReadAsWindows1252;
};

// The hot input primitives, inline for the readers in both source files.
inline char CXmlParser::Get()
{
    if (!m_vecPushback.empty()) {
        char ch = m_vecPushback.back();
        m_vecPushback.pop_back();
        return ch;
    }
    if (m_nPosition >= m_nLength)
        RaiseParserError("Unexpected end of file");
    return m_pInput[m_nPosition++];
}

inline char CXmlParser::Peek() const
{
    if (!m_vecPushback.empty())
        return m_vecPushback.back();
    return m_nPosition < m_nLength ? m_pInput[m_nPosition] : '\0';
}
