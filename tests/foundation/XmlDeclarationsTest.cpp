#include "foundation/XmlParser.h"

#include "../../tools/xmlevents/XmlEventPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// All events of a parse, or "error: " and the message.
std::string Events(std::string const& p_strDocument)
{
    CXmlEventPrinter printer(true);
    CXmlParser parser;
    parser.SetNotify(&printer);
    try {
        parser.ParseMemory(p_strDocument.data(), static_cast<int>(p_strDocument.size()));
    } catch (const CXmlParseError& error) {
        return std::string("error: ") + error.what();
    }
    return printer.Text();
}

// The events from the root's start tag on, progress lines left out.
std::string Root(std::string const& p_strDocument)
{
    std::string strAll = Events(p_strDocument);
    std::string::size_type iStart = strAll.find("\nstart ");
    if (iStart == std::string::npos)
        return strAll;
    std::string strOut;
    std::string::size_type i = iStart + 1;
    while (i < strAll.size()) {
        std::string::size_type iEnd = strAll.find('\n', i);
        std::string strLine = strAll.substr(i, iEnd - i + 1);
        if (strLine.rfind("progress ", 0) != 0 && strLine != "enddocument\n")
            strOut += strLine;
        i = iEnd + 1;
    }
    return strOut;
}

}  // namespace

TEST(XmlDeclarations, ContentTypeDecidesWhereTextGoes)
{
    struct SCase {
        char const* m_szDocument;
        char const* m_szEvents;
    };
    const SCase aCases[] = {
        // Element content: white space is ignorable, other text is dropped, CDATA too goes to ignorable.
        {"<!DOCTYPE a [<!ELEMENT a (b,c)>]><a> <b/>x<c/><![CDATA[q]]>\n</a>",
         "start a\npreserve a|0\nws  \nstart b\npreserve b|0\nend b\nstart c\npreserve c|0\nend c\nws q\nws \\n\nend a\n"},
        // EMPTY: text is dropped without error.
        {"<!DOCTYPE a [<!ELEMENT a EMPTY>]><a>text &amp; more</a>", "start a\npreserve a|0\nend a\n"},
        // Mixed and ANY report text and CDATA.
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*>]><a>t<![CDATA[c]]></a>",
         "start a\npreserve a|0\nchars t\ncdata c\nend a\n"},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)*>]><a>t</a>", "start a\npreserve a|0\nchars t\nend a\n"},
        {"<!DOCTYPE a [<!ELEMENT a ANY>]><a>t</a>", "start a\npreserve a|0\nchars t\nend a\n"},
        // An attribute list alone leaves the content type undeclared (text reported).
        {"<!DOCTYPE a [<!ATTLIST a x CDATA #IMPLIED>]><a> t </a>",
         "start a\ndefault x=\npreserve a|0\nchars  t \nend a\n"},
        // The second element declaration wins; names ignore letter case.
        {"<!DOCTYPE a [<!ELEMENT A ANY><!ELEMENT a EMPTY>]><a>t</a>", "start a\npreserve a|0\nend a\n"},
        // Nested groups with modifiers.
        {"<!DOCTYPE a [<!ELEMENT a ((b|c)*,(d?,e+))>]><a> </a>", "start a\npreserve a|0\nws  \nend a\n"},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(Root(c.m_szDocument), c.m_szEvents) << c.m_szDocument;
}

TEST(XmlDeclarations, DeclaredAttributesAndDefaults)
{
    struct SCase {
        char const* m_szDocument;
        char const* m_szEvents;
    };
    const SCase aCases[] = {
        // Left-out attributes follow the given ones in declaration order; a
        // redeclared attribute keeps its first place with the last declaration.
        {"<!DOCTYPE a [<!ATTLIST a x CDATA 'one' y CDATA #IMPLIED z NMTOKEN #REQUIRED>"
         "<!ATTLIST a X CDATA 'two' w (p|q) 'p'>]><a Z='given'/>",
         "start a\nattr Z=given\ndefault x=two\ndefault y=\ndefault w=p\npreserve a|0\nend a\n"},
        // Entities in defaults are expanded when used, even when declared later.
        {"<!DOCTYPE a [<!ATTLIST a x CDATA ' v&e;  &#65; '><!ENTITY e 'E'>]><a/>",
         "start a\ndefault x=vE A\npreserve a|0\nend a\n"},
        // A default holding a double quote reads back whole.
        {"<!DOCTYPE a [<!ATTLIST a x CDATA 'say \"hi\"'>]><a/>", "start a\ndefault x=say \"hi\"\npreserve a|0\nend a\n"},
        // A declared xml:space default sets the preserve flag.
        {"<!DOCTYPE a [<!ATTLIST a xml:space (default|preserve) #FIXED 'preserve'>]><a/>",
         "start a\ndefault xml:space=preserve\npreserve a|1\nend a\n"},
        // Attribute type keywords ignore letter case.
        {"<!DOCTYPE a [<!ATTLIST a x cdata 'c' n notation (g) 'g'>]><a/>",
         "start a\ndefault x=c\ndefault n=g\npreserve a|0\nend a\n"},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(Root(c.m_szDocument), c.m_szEvents) << c.m_szDocument;
}

TEST(XmlDeclarations, EntitiesAndNotations)
{
    EXPECT_EQ(Events("<!DOCTYPE a PUBLIC ' -//X//  DTD ' 'a.dtd' ["
                     "<!ENTITY e1 'A'><!ENTITY e2 'x&e1;y&#66;'><!ENTITY e1 'ignored'><!ENTITY amp 'no'>"
                     "<!ENTITY % p SYSTEM 'p.ent'><!ENTITY ext PUBLIC 'pub' 'ext.xml'>"
                     "<!NOTATION gif PUBLIC 'image/gif'><!NOTATION png PUBLIC 'image/png' 'png.exe'>"
                     "<!NOTATION gif SYSTEM 'second'><!ENTITY pic SYSTEM 'pic.gif' NDATA gif>"
                     "]><a x='&pic;'>&e1;&E2;&amp;&ext;t&pic;u</a>"),
              "startdocument\n"
              "entity %p||p.ent|\n"
              "entity ext|pub|ext.xml|\n"
              "notation gif|image/gif|\n"
              "notation png|image/png|png.exe\n"
              "entity pic||pic.gif|gif\n"
              "doctype a|-//X// DTD|a.dtd\n"
              "start a\n"
              "ndata pic||pic.gif|gif\n"
              "attr x=\n"
              "preserve a|0\n"
              "ndata pic||pic.gif|gif\n"
              "chars Ax&e1;yB&tu\n"
              "end a\nprogress 100\nenddocument\n");
}

TEST(XmlDeclarations, SubsetForms)
{
    // Declarations may follow the "]" when a system identifier is given;
    // comments and processing instructions in the subset are reported.
    EXPECT_EQ(Events("<!DOCTYPE a SYSTEM 'a.dtd' [<!--c--><?p d?>] <!ENTITY e 'x'> ><a>&e;</a>"),
              "startdocument\ncomment c\npi p d\ndoctype a||a.dtd\nstart a\npreserve a|0\nchars x\nend a\n"
              "progress 100\nenddocument\n");
    // INCLUDE sections are read; IGNORE sections are skipped whole, nested ones included.
    EXPECT_EQ(Root("<!DOCTYPE a [<![ INCLUDE [<![INCLUDE[<!ENTITY i 'in'>]]>]]>"
                   "<![IGNORE[ <!ENTITY i 'no'> <![ any ]] text <![x[ ]]> ]]> ]]><!ENTITY j 'j'>]><a>&i;&j;</a>"),
              "start a\npreserve a|0\nchars inj\nend a\n");
}

TEST(XmlDeclarations, ErrorsCarryTheirMessages)
{
    struct SCase {
        char const* m_szSubset;
        char const* m_szMessage;
    };
    const SCase aCases[] = {
        {"<!ELEMENT a (b,c|d)>", "Bad eparator in content model |"},
        {"<!ELEMENT a (b|c,d)>", "Bad eparator in content model ,"},
        {"<!ELEMENT a (b;c)>", "Bad eparator in content model ;"},
        {"<!ELEMENT a (#PCDATA|b)>", "Expected string \"|\""},
        {"<!ELEMENT a empty>", "Expected string \"(\""},
        {"<!element a EMPTY>", "Expected markup declaration"},
        {"%p;", "Expected markup declaration"},
        {"<!ATTLIST a x FOO #IMPLIED>", "Illegal attribute type 'FOO'"},
        {"<!ATTLIST a x CDATA #implied>", "Illegal keyword for attribute default value"},
        {"<!ATTLIST a x CDATA>", "Whitespace expected at byte 32"},
        {"<!ENTITY e >", "System identifier missing e"},
        {"<!ENTITY % p PUBLIC 'x' 'y' NDATA>", "Whitespace expected at byte 46"},
        {"<!NOTATION n >", "External modifier missing n"},
        {"<![MAYBE[ ]]>", "Conditional ection must begin with INCLUDE or IGNORE"},
        {"<![include[ ]]>", "Conditional ection must begin with INCLUDE or IGNORE"},
        {"<!ENTITY e 'x>", "Unexpected end of file"},
    };
    for (SCase const& c : aCases) {
        std::string strDocument = std::string("<!DOCTYPE a [") + c.m_szSubset + "]><a/>";
        EXPECT_EQ(Events(strDocument), std::string("error: Invalid xml document - ") + c.m_szMessage) << c.m_szSubset;
    }
}

TEST(XmlDeclarations, DeepGroupsAndSectionsAreRefused)
{
    std::string strGroups = "<!DOCTYPE a [<!ELEMENT a " + std::string(20000, '(') + "]><a/>";
    EXPECT_EQ(Events(strGroups), "error: Invalid xml document - Nesting too deep");
    std::string strSections = "<!DOCTYPE a [";
    for (int i = 0; i < 20000; ++i)
        strSections += "<![INCLUDE[";
    EXPECT_EQ(Events(strSections), "error: Invalid xml document - Nesting too deep");
    // IGNORE sections only count their depth.
    std::string strIgnored = "<!DOCTYPE a [<![IGNORE[";
    for (int i = 0; i < 20000; ++i)
        strIgnored += "<![";
    for (int i = 0; i < 20001; ++i)
        strIgnored += "]]>";
    EXPECT_EQ(Root(strIgnored + "]><a/>"), "start a\npreserve a|0\nend a\n");
}

TEST(XmlDeclarations, TablesAnswerLookupsIgnoringCase)
{
    EXPECT_EQ(CXmlParser::GetAttributeType(""), 9);
    EXPECT_EQ(CXmlParser::GetAttributeType("nmTokens"), 8);
    EXPECT_EQ(CXmlParser::GetAttributeType("Notation"), 10);
    EXPECT_EQ(CXmlParser::GetAttributeType("STRING"), -1);

    CXmlParser parser;
    parser.SetInternalEntity("Ent", "first");
    parser.SetInternalEntity("ENT", "second");
    parser.SetExternalDataEntity("pic", "p", "s", "gif");
    EXPECT_EQ(parser.GetEntityType("ent"), kXmlEntityInternal);
    EXPECT_STREQ(parser.GetEntityValue("eNT"), "first");
    EXPECT_EQ(parser.GetEntityType("PIC"), kXmlEntityUnparsed);
    EXPECT_STREQ(parser.GetEntityNotationName("pic"), "gif");
    EXPECT_EQ(parser.GetEntityType("none"), kXmlEntityUndeclared);
    EXPECT_STREQ(parser.GetEntitySystemId("none"), "");

    parser.SetAttribute("El", "a", 1, "", "x", kXmlDefaultValue);
    parser.SetAttribute("el", "b", 7, "", "", kXmlDefaultImplied);
    parser.SetAttribute("EL", "A", 2, "", "y", kXmlDefaultValue);
    EXPECT_EQ(parser.GetElementContentType("el"), kXmlContentUndeclared);
    CAsciiStringPointerVector* pAttributes = parser.DeclaredAttributes("el");
    ASSERT_NE(pAttributes, nullptr);
    ASSERT_EQ(pAttributes->Count(), 2);
    EXPECT_STREQ(pAttributes->Item(0), "a");
    EXPECT_EQ(parser.GetAttributeDefaultValueType("el", "a"), 2);
    EXPECT_EQ(parser.DeclaredAttributes("other"), nullptr);
    parser.SetElement("el", kXmlContentElements, "(x)");
    parser.SetElement("el", kXmlContentUndeclared, "");
    EXPECT_EQ(parser.GetElementContentType("EL"), kXmlContentElements);

    // A parse ends by clearing every table.
    EXPECT_TRUE(parser.ParseMemory("<a/>", 0));
    EXPECT_EQ(parser.GetEntityType("amp"), kXmlEntityUndeclared);
    EXPECT_EQ(parser.DeclaredAttributes("el"), nullptr);
}

TEST(XmlDeclarations, ExpansionHasOneCeilingWhateverTheDocumentSize)
{
    // 64 KiB of entity text referenced again and again: a few hundred bytes of
    // references would otherwise grow into megabytes per reference.
    std::string const strValue(64 * 1024, 'v');
    auto Document = [&](int p_nReferences, char const* p_szUse, size_t p_nPadding = 0) {
        std::string str = "<!DOCTYPE a [<!ENTITY e '" + strValue + "'><!ATTLIST b x CDATA '&e;'>]><a>";
        str += "<!--" + std::string(p_nPadding, '-') + "-->";
        for (int i = 0; i < p_nReferences; ++i)
            str += p_szUse;
        return str + "</a>";
    };
    EXPECT_EQ(Events(Document(100, "&e;")).rfind("error: ", 0), std::string::npos);
    EXPECT_EQ(Events(Document(200, "&e;")), "error: Invalid xml document - Entity expansion too large");
    EXPECT_EQ(Events(Document(200, "<b/>")), "error: Invalid xml document - Entity expansion too large");
    // A larger document earns no more: 4 MiB of it still stops at the ceiling.
    EXPECT_EQ(Events(Document(200, "&e;", 4 << 20)), "error: Invalid xml document - Entity expansion too large");
}
