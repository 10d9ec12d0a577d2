#pragma once
// CXmlEventPrinter: turns the parser's notifications into one line of text per
// event, so that two readers' views of a document can be compared with a diff.
// In the comparable form only what any XML reader reports is kept (elements,
// attributes, text merged into runs, comments, processing instructions but the
// XML declaration); the full form lists all seventeen notifications.

#include "foundation/XmlParser.h"

#include <string>

class CXmlEventPrinter : public IParserNotify {
public:
    explicit CXmlEventPrinter(bool p_bAllEvents) : m_bAllEvents(p_bAllEvents) {}
    virtual ~CXmlEventPrinter() = default;

    // The lines so far, each ending with LF; text runs still open are closed.
    std::string const& Text()
    {
        FlushText();
        return m_strOut;
    }

    // Bytes below 32, 127 and above, and the backslash are written as escapes.
    static std::string Escape(char const* p_sz)
    {
        static char const szHex[] = "0123456789abcdef";
        std::string str;
        for (unsigned char const* p = reinterpret_cast<unsigned char const*>(p_sz); *p != 0; ++p) {
            if (*p == '\n') {
                str += "\\n";
            } else if (*p == '\t') {
                str += "\\t";
            } else if (*p == '\r') {
                str += "\\r";
            } else if (*p == '\\') {
                str += "\\\\";
            } else if (*p < 32 || *p >= 127) {
                str += "\\x";
                str += szHex[*p >> 4];
                str += szHex[*p & 15];
            } else {
                str += static_cast<char>(*p);
            }
        }
        return str;
    }

    void DocTypeDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId) override
    {
        Full("doctype", p_szName, p_szPublicId, p_szSystemId);
    }
    void EntityDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                    char const* p_szNotationName) override
    {
        Full("entity", p_szName, p_szPublicId, p_szSystemId, p_szNotationName);
    }
    void NotationDecl(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId) override
    {
        Full("notation", p_szName, p_szPublicId, p_szSystemId);
    }
    void Attribute(char const* p_szName, char const* p_szValue, bool p_bSpecified) override
    {
        Line(p_bSpecified ? "attr " : "default ", Escape(p_szName) + "=" + Escape(p_szValue));
    }
    void ProcessingInstruction(char const* p_szTarget, char const* p_szData) override
    {
        if (m_bAllEvents || std::string(p_szTarget) != "xml")
            Line("pi ", Escape(p_szTarget) + " " + Escape(p_szData));
    }
    CAsciiString ResolveEntity(char const*, char const*, char const*) override { return CAsciiString(); }
    void NonXMLEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                      char const* p_szNotationName) override
    {
        Full("ndata", p_szName, p_szPublicId, p_szSystemId, p_szNotationName);
    }
    void PreserveSpace(char const* p_szElement, bool& p_bPreserve) override
    {
        Full("preserve", p_szElement, p_bPreserve ? "1" : "0");
    }
    void ParsingProgress(int p_nPercent) override { Full("progress", std::to_string(p_nPercent).c_str()); }
    void StartDocument() override { Full("startdocument"); }
    void EndDocument() override { Full("enddocument"); }
    void CDATASection(char const* p_szText) override { Text(m_bAllEvents ? "cdata " : nullptr, p_szText); }
    void CharData(char const* p_szText) override { Text(m_bAllEvents ? "chars " : nullptr, p_szText); }
    void Comment(char const* p_szText) override { Line("comment ", Escape(p_szText)); }
    void EndElement(char const* p_szName) override { Line("end ", Escape(p_szName)); }
    void StartElement(char const* p_szName) override { Line("start ", Escape(p_szName)); }
    void IgnorableWhitespace(char const* p_szText) override { Text(m_bAllEvents ? "ws " : nullptr, p_szText); }

private:
    void FlushText()
    {
        if (m_bTextOpen)
            m_strOut += "chars " + Escape(m_strText.c_str()) + "\n";
        m_bTextOpen = false;
        m_strText.clear();
    }
    void Line(char const* p_szKind, std::string const& p_strRest)
    {
        FlushText();
        m_strOut += p_szKind;
        m_strOut += p_strRest;
        m_strOut += '\n';
    }
    // Without a kind the text joins the open run.
    void Text(char const* p_szKind, char const* p_szText)
    {
        if (p_szKind != nullptr) {
            Line(p_szKind, Escape(p_szText));
            return;
        }
        m_strText += p_szText;
        m_bTextOpen = true;
    }
    void Full(char const* p_szKind, char const* p_sz1 = nullptr, char const* p_sz2 = nullptr,
              char const* p_sz3 = nullptr, char const* p_sz4 = nullptr)
    {
        if (!m_bAllEvents)
            return;
        std::string str;
        for (char const* sz : {p_sz1, p_sz2, p_sz3, p_sz4}) {
            if (sz != nullptr)
                str += (sz == p_sz1 ? " " : "|") + Escape(sz);
        }
        Line(p_szKind, str);
    }

    bool m_bAllEvents;
    bool m_bTextOpen = false;
    std::string m_strText;
    std::string m_strOut;
};
