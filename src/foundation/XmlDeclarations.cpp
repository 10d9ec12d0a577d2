/*
 * Keeps the parser's DTD tables and reads the declarations that fill them. ParseDocTypeDecl reads
 * the root name, the external ids and the internal subset. ParseMarkupDecl hands each declaration
 * to a recursive-descent reader, and element, attribute-list, entity and notation declarations end
 * in SetElement, SetAttribute, SetEntity and SetNotation. Elements, entities and notations sit in
 * name-keyed pointer vectors, while attributes sit inside their element's CElementInfo, which
 * deletes them. The Find and Get methods answer later lookups from the same tables, giving
 * nullptr, empty strings or an undeclared code for names never declared.
 */
#include "foundation/XmlDeclarations.h"
#include "foundation/XmlParser.h"

#include <string>

// Indexed by attribute type number, from CDATA at 1 to NOTATION at 10. Slot 9 stands for the
// enumerated type, which ReadAttType returns for a parenthesized list, and slots 0 and 9 hold no
// keyword.
char const* const CXmlParser::FriendlyAttributeTypes[11] = {
    "", "CDATA", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS", "", "NOTATION",
};

CElementInfo::~CElementInfo()
{
    // Each attribute pointer in m_attributes belongs to the element and is deleted here; Clear
    // then drops the entries that now point at freed objects.
    for (int i = 0; i < m_attributes.Count(); ++i)
        delete static_cast<CAttributeInfo*>(m_attributes.Pointer(i));
    m_attributes.Clear();
}

void CElementInfo::SetAttribute(char const* p_szName, CAttributeInfo* p_pAttribute)
{
    // Takes ownership of p_pAttribute. A name declared again for the same element replaces the
    // earlier CAttributeInfo, which is deleted, so here the last declaration wins.
    int i = m_attributes.IndexOf(p_szName);
    if (i < 0) {
        m_attributes.Add(p_szName, p_pAttribute);
        return;
    }
    delete static_cast<CAttributeInfo*>(m_attributes.Pointer(i));
    m_attributes.SetPointer(i, p_pAttribute);
}

// ---- Tables ----

CElementInfo* CXmlParser::FindElement(char const* p_szName) const
{
    // nullptr for a name never passed to SetElement or SetAttribute.
    int i = m_elements.IndexOf(p_szName);
    return i < 0 ? nullptr : static_cast<CElementInfo*>(m_elements.Pointer(i));
}

CAttributeInfo* CXmlParser::FindAttribute(char const* p_szElement, char const* p_szAttribute) const
{
    CElementInfo* pElement = FindElement(p_szElement);
    if (pElement == nullptr)
        return nullptr;
    // nullptr when either the element or this attribute of it is undeclared.
    int i = pElement->Attributes()->IndexOf(p_szAttribute);
    return i < 0 ? nullptr : static_cast<CAttributeInfo*>(pElement->Attributes()->Pointer(i));
}

CEntityInfo const* CXmlParser::FindEntity(char const* p_szName) const
{
    // Parameter entities are stored under their '%'-prefixed name, so they must be looked up that
    // way.
    int i = m_entities.IndexOf(p_szName);
    return i < 0 ? nullptr : static_cast<CEntityInfo const*>(m_entities.Pointer(i));
}

void CXmlParser::SetElement(char const* p_szName, int p_nContentType, char const* p_szContentModel)
{
    // Creates the entry on first mention, which an ATTLIST seen before its ELEMENT declaration
    // also does. The content type is only overwritten by a declared type and the model only by a
    // non-empty one, so SetAttribute's placeholder call with kXmlContentUndeclared and "" leaves
    // an existing entry as it was.
    CElementInfo* pElement = FindElement(p_szName);
    if (pElement == nullptr) {
        pElement = new CElementInfo;
        m_elements.Add(p_szName, pElement);
    }
    if (p_nContentType != kXmlContentUndeclared)
        pElement->SetContentType(p_nContentType);
    if (p_szContentModel != nullptr && p_szContentModel[0] != '\0')
        pElement->SetContentModel(p_szContentModel);
}

void CXmlParser::SetAttribute(char const* p_szElement, char const* p_szAttribute, int p_nType,
                              char const* p_szEnum, char const* p_szDefault, int p_nDefaultKind)
{
    // The ATTLIST may come before the ELEMENT declaration, so an undeclared entry is made first
    // and looked up again. The default is stored as read; ExpandedDefault expands it on first use.
    CElementInfo* pElement = FindElement(p_szElement);
    if (pElement == nullptr) {
        SetElement(p_szElement, kXmlContentUndeclared, "");
        pElement = FindElement(p_szElement);
    }
    CAttributeInfo* pAttribute = new CAttributeInfo;
    pAttribute->SetType(p_nType);
    pAttribute->SetEnum(p_szEnum);
    pAttribute->SetValue(p_szDefault);
    pAttribute->SetValueType(p_nDefaultKind);
    pElement->SetAttribute(p_szAttribute, pAttribute);
}

void CXmlParser::SetEntity(char const* p_szName, int p_nClass, char const* p_szPublicId, char const* p_szSystemId,
                           char const* p_szValue, char const* p_szNotationName)
{
    // The first declaration of a name wins, and a repeat is dropped without notifying. Only
    // unparsed and external parsed entities reach m_pNotify; internal ones are only stored. A
    // parameter entity arrives with its '%' prefix, and that is the name stored and reported.
    if (m_entities.IndexOf(p_szName) >= 0)
        return;
    CEntityInfo* pEntity = new CEntityInfo;
    pEntity->SetEntityClass(p_nClass);
    pEntity->SetPublicId(p_szPublicId);
    pEntity->SetSystemId(p_szSystemId);
    pEntity->SetValue(p_szValue);
    pEntity->SetNotationName(p_szNotationName);
    m_entities.Add(p_szName, pEntity);
    if ((p_nClass == kXmlEntityUnparsed || p_nClass == kXmlEntityExternalParsed) && m_pNotify != nullptr)
        m_pNotify->EntityDecl(p_szName, p_szPublicId, p_szSystemId, p_szNotationName);
}

void CXmlParser::SetInternalEntity(char const* p_szName, char const* p_szValue)
{
    SetEntity(p_szName, kXmlEntityInternal, "", "", p_szValue, "");
}

void CXmlParser::SetExternalDataEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId,
                                       char const* p_szNotation)
{
    SetEntity(p_szName, kXmlEntityUnparsed, p_szPublicId, p_szSystemId, "", p_szNotation);
}

void CXmlParser::SetExternalTextEntity(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId)
{
    SetEntity(p_szName, kXmlEntityExternalParsed, p_szPublicId, p_szSystemId, "", "");
}

void CXmlParser::SetNotation(char const* p_szName, char const* p_szPublicId, char const* p_szSystemId)
{
    // As with entities, a repeated notation name keeps the first declaration and is not reported
    // again.
    if (m_notations.IndexOf(p_szName) >= 0)
        return;
    CNotationInfo* pNotation = new CNotationInfo;
    pNotation->SetPublicId(p_szPublicId);
    pNotation->SetSystemId(p_szSystemId);
    m_notations.Add(p_szName, pNotation);
    if (m_pNotify != nullptr)
        m_pNotify->NotationDecl(p_szName, p_szPublicId, p_szSystemId);
}

int CXmlParser::GetElementContentType(char const* p_szElement) const
{
    CElementInfo* pElement = FindElement(p_szElement);
    // Also kXmlContentUndeclared for an element that was only named by an ATTLIST.
    return pElement == nullptr ? kXmlContentUndeclared : pElement->ContentType();
}

CAsciiStringPointerVector* CXmlParser::DeclaredAttributes(char const* p_szElement) const
{
    CElementInfo* pElement = FindElement(p_szElement);
    // Returns the element's own vector, not a copy; the attribute pointers in it stay owned by the
    // CElementInfo.
    return pElement == nullptr ? nullptr : pElement->Attributes();
}

int CXmlParser::GetAttributeType(char const* p_szKeyword)
{
    CAsciiString strKeyword(p_szKeyword);
    // Matches case-insensitively, from index 10 down, so "cdata" gives 1 and "NOTATION" gives 10;
    // a keyword that matches no slot gives -1.
    for (int i = 10; i >= 0; --i) {
        if (strKeyword.CompareNoCase(FriendlyAttributeTypes[i]) == 0)
            return i;
    }
    return -1;
}

int CXmlParser::GetAttributeDefaultValueType(char const* p_szElement, char const* p_szAttribute) const
{
    CAttributeInfo* pAttribute = FindAttribute(p_szElement, p_szAttribute);
    // Returns the attribute type stored by SetAttribute, for example 1 for CDATA or 9 for an
    // enumeration, and 0 when the element or the attribute is undeclared.
    return pAttribute == nullptr ? 0 : pAttribute->Type();
}

CAsciiString CXmlParser::GetAttributeExpandedValue(char const* p_szElement, char const* p_szAttribute)
{
    CAttributeInfo* pAttribute = FindAttribute(p_szElement, p_szAttribute);
    // Copies the cached expansion, so the caller does not hold a reference into the table.
    return pAttribute == nullptr ? CAsciiString() : ExpandedDefault(pAttribute);
}

CAsciiString const& CXmlParser::ExpandedDefault(CAttributeInfo* p_pAttribute)
{
    // The expansion is cached in Lookup, and the returned reference lives as long as the
    // attribute. An empty default is never expanded, and a default that expands to empty is redone
    // on each call. Example: the default say "hi" becomes the 18-character literal "say
    // &#34;hi&#34;", and that length is charged before the literal is pushed and read.
    if (p_pAttribute->Lookup().IsEmpty() && !p_pAttribute->Value().IsEmpty()) {
        // The default is read again as an attribute value so that entities
        // declared after the attribute list still count. A double quote in it
        // goes back as a character reference so the literal reads whole.
        std::string strLiteral("\"");
        for (char const* p = p_pAttribute->Value(); *p != '\0'; ++p) {
            if (*p == '"')
                strLiteral += "&#34;";
            else
                strLiteral += *p;
        }
        strLiteral += '"';
        ChargeExpansion(static_cast<int64_t>(strLiteral.size()));
        // The start tag's own literals have been read; the buffer is free.
        m_strData.clear();
        PushString(strLiteral.c_str());
        p_pAttribute->SetLookup(ReadLiteral(11));
    }
    return p_pAttribute->Lookup();
}

int CXmlParser::GetEntityType(char const* p_szName) const
{
    CEntityInfo const* pEntity = FindEntity(p_szName);
    return pEntity == nullptr ? kXmlEntityUndeclared : pEntity->EntityClass();
}

CAsciiString CXmlParser::GetEntityValue(char const* p_szName) const
{
    CEntityInfo const* pEntity = FindEntity(p_szName);
    return pEntity == nullptr ? CAsciiString() : pEntity->Value();
}

CAsciiString CXmlParser::GetEntityPublicId(char const* p_szName) const
{
    CEntityInfo const* pEntity = FindEntity(p_szName);
    return pEntity == nullptr ? CAsciiString() : pEntity->PublicId();
}

CAsciiString CXmlParser::GetEntitySystemId(char const* p_szName) const
{
    CEntityInfo const* pEntity = FindEntity(p_szName);
    return pEntity == nullptr ? CAsciiString() : pEntity->SystemId();
}

CAsciiString CXmlParser::GetEntityNotationName(char const* p_szName) const
{
    CEntityInfo const* pEntity = FindEntity(p_szName);
    return pEntity == nullptr ? CAsciiString() : pEntity->NotationName();
}

// ---- Declaration grammar ----

void CXmlParser::ParseDocTypeDecl()
{
    // Reads the root name and the optional external ids; after PUBLIC a system literal is required
    // here as well.
    RequireWhitespace();
    CAsciiString strName = ReadNameToken();
    SkipWhitespace();
    CStringIds ids;
    ReadExternalIds(false, ids);
    SkipWhitespace();
    // Internal-subset declarations are stored, and entities and notations reported, before
    // DocTypeDecl itself is reported below.
    if (TryRead('[')) {
        for (;;) {
            SkipWhitespace();
            if (TryRead(']'))
                break;
            ParseMarkupDecl();
        }
    }
    // With a system id, markup declarations are read until '>'; without one, only whitespace may
    // stand between the subset and '>'.
    if (!ids[1].IsEmpty()) {
        for (;;) {
            SkipWhitespace();
            if (TryRead('>'))
                break;
            ParseMarkupDecl();
        }
    } else {
        SkipWhitespace();
        Require('>');
    }
    if (m_pNotify != nullptr)
        m_pNotify->DocTypeDecl(strName, ids[0], ids[1]);
}

void CXmlParser::ReadExternalIds(bool p_bOptionalSystemId, CStringIds& p_ids)
{
    // Fills p_ids[0] with the public id and p_ids[1] with the system id. With neither keyword,
    // both stay empty and the caller decides whether that is an error. With p_bOptionalSystemId,
    // as for notations, a public id may stand alone, and a system literal is read only when a
    // quote follows.
    if (TryRead("PUBLIC")) {
        RequireWhitespace();
        p_ids[0] = ReadLiteral(8);
        if (p_bOptionalSystemId) {
            SkipWhitespace();
            if (Peek() == '"' || Peek() == '\'')
                p_ids[1] = ReadLiteral(0);
        } else {
            RequireWhitespace();
            p_ids[1] = ReadLiteral(0);
        }
    } else if (TryRead("SYSTEM")) {
        RequireWhitespace();
        p_ids[1] = ReadLiteral(0);
    }
}

void CXmlParser::ParseMarkupDecl()
{
    // Dispatches on the opening keyword. Anything else raises an error, so the callers' loops end
    // only at their closing ']', ']]>' or '>'.
    if (TryRead("<!ELEMENT"))
        ParseElementDecl();
    else if (TryRead("<!ATTLIST"))
        ParseAttlistDecl();
    else if (TryRead("<!ENTITY"))
        ParseEntityDecl();
    else if (TryRead("<!NOTATION"))
        ParseNotationDecl();
    else if (TryRead("<?"))
        ParsePI();
    else if (TryRead("<!--"))
        ParseComment();
    else if (TryRead("<!["))
        ParseConditionalSect();
    else
        RaiseParserError("Expected markup declaration");
}

void CXmlParser::ParseElementDecl()
{
    RequireWhitespace();
    CAsciiString strName = ReadNameToken();
    RequireWhitespace();
    ParseContentSpec(strName);
    SkipWhitespace();
    Require('>');
}

void CXmlParser::ParseContentSpec(char const* p_szElement)
{
    // The model is kept as compact text without whitespace: ( a , (b|c)* , d? ) is stored as
    // (a,(b|c)*,d?) with kXmlContentElements.
    if (TryRead("EMPTY")) {
        SetElement(p_szElement, kXmlContentEmpty, "");
        return;
    }
    if (TryRead("ANY")) {
        SetElement(p_szElement, kXmlContentAny, "");
        return;
    }
    Require('(');
    SkipWhitespace();
    std::string strModel("(");
    if (TryRead("#PCDATA")) {
        ParseMixed(strModel);
        SetElement(p_szElement, kXmlContentMixed, strModel.c_str());
    } else {
        ParseElements(strModel);
        SetElement(p_szElement, kXmlContentElements, strModel.c_str());
    }
}

void CXmlParser::ParseMixed(std::string& p_strModel)
{
    // Accepts (#PCDATA), (#PCDATA)* and (#PCDATA|a|b)*. Once a name follows #PCDATA, the group
    // must close with )*, because anything other than ")*" goes to Require('|'). Example: (
    // #PCDATA | em )* becomes (#PCDATA|em)*.
    p_strModel += "#PCDATA";
    SkipWhitespace();
    if (TryRead(')')) {
        p_strModel += ')';
        if (TryRead('*'))
            p_strModel += '*';
        return;
    }
    for (;;) {
        SkipWhitespace();
        if (TryRead(")*")) {
            p_strModel += ")*";
            return;
        }
        Require('|');
        p_strModel += '|';
        SkipWhitespace();
        p_strModel += ReadNameToken();
    }
}

// The group's "(" has been read.
void CXmlParser::ParseElements(std::string& p_strModel)
{
    // EnterNesting and LeaveNesting bracket every group, including the nested groups reached
    // through ParseCp.
    EnterNesting();
    SkipWhitespace();
    ParseCp(p_strModel);
    SkipWhitespace();
    char ch = Get();
    // The first separator fixes the group as a sequence or a choice. A later different separator,
    // as in (a,b|c), raises an error, while a single particle such as (a) is accepted.
    if (ch == ',' || ch == '|') {
        char chSeparator = ch;
        for (;;) {
            p_strModel += chSeparator;
            SkipWhitespace();
            ParseCp(p_strModel);
            SkipWhitespace();
            ch = Get();
            if (ch == ')')
                break;
            if (ch != chSeparator) {
                char sz[2] = {ch, '\0'};
                CAsciiString strMessage("Bad eparator in content model ");
                strMessage += sz;
                RaiseParserError(strMessage);
            }
        }
    } else if (ch != ')') {
        char sz[2] = {ch, '\0'};
        CAsciiString strMessage("Bad eparator in content model ");
        strMessage += sz;
        RaiseParserError(strMessage);
    }
    p_strModel += ')';
    // A modifier must follow ')' directly; Peek leaves any other character for the caller.
    char chModifier = Peek();
    if (chModifier == '*' || chModifier == '+' || chModifier == '?') {
        Skip1NoCheck();
        p_strModel += chModifier;
    }
    LeaveNesting();
}

void CXmlParser::ParseCp(std::string& p_strModel)
{
    if (TryRead('(')) {
        p_strModel += '(';
        ParseElements(p_strModel);
        return;
    }
    p_strModel += ReadNameToken();
    char chModifier = Peek();
    if (chModifier == '*' || chModifier == '+' || chModifier == '?') {
        Skip1NoCheck();
        p_strModel += chModifier;
    }
}

void CXmlParser::ParseAttlistDecl()
{
    RequireWhitespace();
    CAsciiString strElement = ReadNameToken();
    RequireWhitespace();
    // Attribute definitions are read until '>', and whitespace between them is optional because
    // SkipWhitespace follows each one.
    while (!TryRead('>')) {
        ParseAttDef(strElement);
        SkipWhitespace();
    }
}

void CXmlParser::ParseAttDef(char const* p_szElement)
{
    CAsciiString strAttribute = ReadNameToken();
    RequireWhitespace();
    std::string strEnum;
    int nType = ReadAttType(strEnum);
    RequireWhitespace();
    ParseDefault(p_szElement, strAttribute, nType, strEnum.c_str());
}

int CXmlParser::ReadAttType(std::string& p_strEnum)
{
    // A parenthesized list gives type 9, with its names in p_strEnum. NOTATION also fills
    // p_strEnum and then resolves to 10 through GetAttributeType, like the other keywords, so
    // every keyword matches case-insensitively.
    if (TryRead('(')) {
        ParseEnumeration(p_strEnum);
        return 9;
    }
    CAsciiString strKeyword = ReadNameToken();
    if (strKeyword.CompareNoCase("NOTATION") == 0) {
        RequireWhitespace();
        Require('(');
        ParseNotationType(p_strEnum);
    }
    int nType = GetAttributeType(strKeyword);
    if (nType < 0) {
        CAsciiString strMessage("Illegal attribute type '");
        strMessage += strKeyword;
        strMessage += "'";
        RaiseParserError(strMessage);
    }
    return nType;
}

// The list's "(" has been read.
void CXmlParser::ParseEnumeration(std::string& p_strEnum)
{
    // assign discards anything already in p_strEnum; ( a | b ) is stored as (a|b).
    p_strEnum.assign(1, '(');
    SkipWhitespace();
    p_strEnum += ReadNameToken();
    SkipWhitespace();
    while (TryRead('|')) {
        p_strEnum += '|';
        SkipWhitespace();
        p_strEnum += ReadNameToken();
        SkipWhitespace();
    }
    Require(')');
    p_strEnum += ')';
}

void CXmlParser::ParseNotationType(std::string& p_strEnum)
{
    ParseEnumeration(p_strEnum);
}

void CXmlParser::ParseDefault(char const* p_szElement, char const* p_szAttribute, int p_nType,
                              char const* p_szEnum)
{
    CAsciiString strValue;
    // A plain literal and #FIXED keep the literal as the default. #REQUIRED and #IMPLIED store an
    // empty value, and any other word after '#' raises an error.
    int nKind = kXmlDefaultValue;
    if (TryRead('#')) {
        if (TryRead("FIXED")) {
            nKind = kXmlDefaultFixed;
            RequireWhitespace();
            strValue = ReadLiteral(1);
        } else if (TryRead("REQUIRED")) {
            nKind = kXmlDefaultRequired;
        } else if (TryRead("IMPLIED")) {
            nKind = kXmlDefaultImplied;
        } else {
            RaiseParserError("Illegal keyword for attribute default value");
        }
    } else {
        strValue = ReadLiteral(1);
    }
    SetAttribute(p_szElement, p_szAttribute, p_nType, p_szEnum, strValue, nKind);
}

void CXmlParser::ParseEntityDecl()
{
    RequireWhitespace();
    bool bParameter = false;
    // A parameter entity gets a leading '%' in its name, so it shares m_entities with general
    // entities without clashing: "% x" and "x" become two entries.
    if (TryRead('%')) {
        RequireWhitespace();
        bParameter = true;
    }
    CAsciiString strName = ReadNameToken();
    if (bParameter)
        strName.ConcatFront('%');
    RequireWhitespace();
    // A quoted value makes an internal entity. Otherwise an external id is needed, and having
    // neither PUBLIC nor SYSTEM leaves the system id empty, which raises an error.
    if (Peek() == '"' || Peek() == '\'') {
        CAsciiString strValue = ReadLiteral(5);
        SetInternalEntity(strName, strValue);
    } else {
        CStringIds ids;
        ReadExternalIds(false, ids);
        if (ids[1].IsEmpty()) {
            CAsciiString strMessage("System identifier missing ");
            strMessage += strName;
            RaiseParserError(strMessage);
        }
        SkipWhitespace();
        // NDATA makes an unparsed entity bound to a notation name, which SetEntity reports to
        // m_pNotify.
        if (TryRead("NDATA")) {
            RequireWhitespace();
            CAsciiString strNotation = ReadNameToken();
            SetExternalDataEntity(strName, ids[0], ids[1], strNotation);
        } else {
            SetExternalTextEntity(strName, ids[0], ids[1]);
        }
    }
    SkipWhitespace();
    Require('>');
}

void CXmlParser::ParseNotationDecl()
{
    RequireWhitespace();
    CAsciiString strName = ReadNameToken();
    RequireWhitespace();
    CStringIds ids;
    ReadExternalIds(true, ids);
    // Unlike an entity, a notation may have only a public id; an error is raised only when both
    // ids are missing.
    if (ids[0].IsEmpty() && ids[1].IsEmpty()) {
        CAsciiString strMessage("External modifier missing ");
        strMessage += strName;
        RaiseParserError(strMessage);
    }
    SetNotation(strName, ids[0], ids[1]);
    SkipWhitespace();
    Require('>');
}

// "<![" has been read.
void CXmlParser::ParseConditionalSect()
{
    EnterNesting();
    SkipWhitespace();
    // INCLUDE content is read as ordinary declarations, which may themselves be conditional
    // sections.
    if (TryRead("INCLUDE")) {
        SkipWhitespace();
        Require('[');
        for (;;) {
            SkipWhitespace();
            if (TryRead("]]>"))
                break;
            ParseMarkupDecl();
        }
    } else if (TryRead("IGNORE")) {
        SkipWhitespace();
        Require('[');
        // Nested sections are counted, not parsed, so they cost no stack.
        long nDepth = 1;
        while (nDepth > 0) {
            // Nothing inside is parsed, so "<![" and "]]>" count even within comments or quoted
            // text. Example: "<![IGNORE[ <![x[ ]]> ]]>" takes the depth from 1 to 2, back to 1,
            // then to 0.
            char ch = Get();
            if (ch == '<' && TryRead("!["))
                ++nDepth;
            else if (ch == ']' && TryRead("]>"))
                --nDepth;
        }
    } else {
        RaiseParserError("Conditional ection must begin with INCLUDE or IGNORE");
    }
    LeaveNesting();
}
