#include "foundation/XmlParser.h"

#include "../../tools/xmlevents/XmlEventPrinter.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

struct SParseResult {
    std::string m_strEvents;
    std::string m_strError;  // empty when the parse ended normally
};

SParseResult ParseEvents(std::string const& p_strDocument, bool p_bAllEvents = true)
{
    CXmlEventPrinter printer(p_bAllEvents);
    CXmlParser parser;
    parser.SetNotify(&printer);
    SParseResult result;
    try {
        EXPECT_TRUE(parser.ParseMemory(p_strDocument.data(), static_cast<int>(p_strDocument.size())));
    } catch (const CXmlParseError& error) {
        result.m_strError = error.what();
    }
    result.m_strEvents = printer.Text();
    return result;
}

// The events between StartDocument and EndDocument.
std::string Body(std::string const& p_strDocument)
{
    SParseResult result = ParseEvents(p_strDocument);
    EXPECT_EQ(result.m_strError, "") << p_strDocument;
    std::string const strStart = "startdocument\n";
    std::string const strEnd = "enddocument\n";
    std::string str = result.m_strEvents;
    EXPECT_EQ(str.rfind(strStart, 0), 0u);
    EXPECT_TRUE(str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0);
    if (str.size() < strStart.size() + strEnd.size())
        return str;
    return str.substr(strStart.size(), str.size() - strStart.size() - strEnd.size());
}

std::string Error(std::string const& p_strDocument)
{
    return ParseEvents(p_strDocument).m_strError;
}

}  // namespace

TEST(XmlParser, EmptyElementGivesTheFullSequence)
{
    EXPECT_EQ(ParseEvents("<a/>").m_strEvents,
              "startdocument\nstart a\npreserve a|0\nend a\nprogress 100\nenddocument\n");
}

TEST(XmlParser, ReportsContentAsTheReadersExpect)
{
    struct SCase {
        char const* m_szDocument;
        char const* m_szEvents;
    };
    const SCase aCases[] = {
        // End tag in other letter case; the start tag's spelling is reported.
        {"<Abc></aBC>", "start Abc\npreserve Abc|0\nend Abc\nprogress 100\n"},
        // Attribute values: quotes, references, normalisation, a lone TAB.
        {"<a x='1' y=\"&amp;\" z=\"  1  2  \" t=\"\t\" u=\"a&#10;b\" v=\"&AMP;\"/>",
         "start a\nattr x=1\nattr y=&\nattr z=1 2\nattr t= \nattr u=a b\nattr v=&\npreserve a|0\nend a\nprogress 100\n"},
        // Attributes without white space between them; "<" inside a value.
        {"<a x=\"<\"y=\"2\"/>", "start a\nattr x=<\nattr y=2\npreserve a|0\nend a\nprogress 100\n"},
        // Text before a character reference stays in the same run; the
        // reference is the character it names, in UTF-8.
        {"<a>Caf&#233;</a>", "start a\npreserve a|0\nchars Caf\\xc3\\xa9\nend a\nprogress 100\n"},
        {"<a>&#x41;&#65;&#8364;</a>", "start a\npreserve a|0\nchars AA\\xe2\\x82\\xac\nend a\nprogress 100\n"},
        {"<a x='&#257;'>P&#257;tea &#8217;s &#x1F3D5;&#xd;</a>",
         "start a\nattr x=\\xc4\\x81\npreserve a|0\nchars P\\xc4\\x81tea \\xe2\\x80\\x99s "
         "\\xf0\\x9f\\x8f\\x95\\r\nend a\nprogress 100\n"},
        // Beside raw UTF-8 the text stays UTF-8.
        {"<a>M\xC4\x81ori &#233;</a>", "start a\npreserve a|0\nchars M\\xc4\\x81ori \\xc3\\xa9\nend a\nprogress 100\n"},
        // Leading zeros, however many.
        {"<a x='&#x000000000000000000000041;'>&#00000000000000065;&#0000000000000000001114111;</a>",
         "start a\nattr x=A\npreserve a|0\nchars A\\xf4\\x8f\\xbf\\xbf\nend a\nprogress 100\n"},
        // Markup splits runs; "]]>" in content is ordinary text.
        {"<a>1<!--c-->2]]></a>", "start a\npreserve a|0\nchars 1\ncomment c\nchars 2]]>\nend a\nprogress 100\n"},
        {"<a><![CDATA[<x>&amp;]]></a>", "start a\npreserve a|0\ncdata <x>&amp;\nend a\nprogress 100\n"},
        // Undeclared elements report white space between children as text.
        {"<a> <b/>\n</a>",
         "start a\npreserve a|0\nchars  \nstart b\npreserve b|0\nend b\nprogress 61\nchars \\n\nend a\nprogress 100\n"},
        // Processing instructions: empty data, and data up to "?>" with a trailing blank.
        {"<?xml version=\"1.0\" ?><?go?><a><?p  d ?></a>",
         "pi xml version=\"1.0\" \npi go \nstart a\npreserve a|0\npi p d \nend a\nprogress 100\n"},
        // xml:space "default" also sets preserve; children inherit, siblings do not.
        {"<a><b xml:space='default'><c/></b><d/></a>",
         "start a\npreserve a|0\nstart b\nattr xml:space=default\npreserve b|1\nstart c\npreserve c|1\nend c\n"
         "progress 71\nend b\nprogress 80\nstart d\npreserve d|0\nend d\nprogress 90\nend a\nprogress 100\n"},
        // Whatever follows the root and its trailing comments is ignored.
        {"<a/><!--t--> <b>ignored</c>", "start a\npreserve a|0\nend a\nprogress 14\ncomment t\n"},
        {"<a/>text", "start a\npreserve a|0\nend a\nprogress 50\n"},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(Body(c.m_szDocument), c.m_szEvents) << c.m_szDocument;
}

TEST(XmlParser, TheJoinerGivesOneTextPerElementWhateverInterruptsIt)
{
    CXmlEventPrinter printer(true);
    CJoinedTextNotify joined(&printer);
    CXmlParser parser;
    parser.SetNotify(&joined);
    const std::string strDocument = "<a>1<!--c-->2<![CDATA[&3]]><?p x?>4<b>5<!---->5</b>6</a>";
    EXPECT_TRUE(parser.ParseMemory(strDocument.data(), static_cast<int>(strDocument.size())));
    EXPECT_EQ(printer.Text(), "startdocument\nstart a\npreserve a|0\ncomment c\npi p x\nchars 12&34\nstart b\n"
                              "preserve b|0\ncomment \nchars 55\nend b\nprogress 91\nchars 6\nend a\nprogress 100\n"
                              "enddocument\n");
}

TEST(XmlParser, ErrorsCarryTheirMessages)
{
    struct SCase {
        std::string m_strDocument;
        char const* m_szMessage;
    };
    const SCase aCases[] = {
        {"", "Unexpected end of file"},
        {" \r\n\t", "Unexpected end of file"},
        {"<a>text", "Unexpected end of file"},
        {"<a", "Unexpected end of file"},
        {"<a x", "Unexpected end of file"},
        {"<a x>", "Expected string \"=\""},
        {"<a x=1/>", "Expected \" or '"},
        {"<a></b>", "Mismatched end tag \"b\""},
        {"<a>&foo;</a>", "Reference to undeclared entity foo"},
        {"<a x='&foo;'/>", "Reference to undeclared entity foo"},
        {"<a>&amp</a>", "Expected string \";\""},
        {"<a><!x></a>", "Expected comment or CDATA ection (x)"},
        {"<a><![CDAT[x]]></a>", "Expected string \"CDATA[\""},
        {"<a><!-x--></a>", "Expected string \"-\""},
        {"<?pi'x'?><a/>", "Whitespace expected at byte 4"},
        // The position counts from the byte after a byte-order mark.
        {"\xEF\xBB\xBF<?pi'x'?><a/>", "Whitespace expected at byte 4"},
        {"<!DOCTYPE>", "Whitespace expected at byte 9"},
        // References to characters XML does not allow, or not numbers at all.
        {"<a>&#1;</a>", "Invalid character reference &#1;"},
        {"<a>&#0;</a>", "Invalid character reference &#0;"},
        {"<a x='&#x1F;'/>", "Invalid character reference &#x1F;"},
        {"<a>&#xD800;</a>", "Invalid character reference &#xD800;"},
        {"<a>&#xFFFE;</a>", "Invalid character reference &#xFFFE;"},
        {"<a>&#x110000;</a>", "Invalid character reference &#x110000;"},
        {"<a>&#;</a>", "Invalid character reference &#;"},
        {"<a>&#12a;</a>", "Invalid character reference &#12a;"},
        {"<a>x&#X41;y</a>", "Invalid character reference &#X41;"},
        {"<a>&#99999999999999999999;</a>", "Invalid character reference &#9999999999999999;"},
        {"<a>&#x0000000000110000;</a>", "Invalid character reference &#x0000000000110000;"},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(Error(c.m_strDocument), std::string("Invalid xml document - ") + c.m_szMessage)
            << c.m_strDocument;
}

// A document that is not UTF-8 (an ISO-8859-1 one, read as Windows-1252
// whole, or one without a declaration written partly by an older program,
// whose stray bytes are read so) gives texts that are one UTF-8 text with
// the characters its references name; a UTF-8 document is read as it
// stands.
TEST(XmlParser, ADocumentNotInUtf8IsReadAsWindows1252ReferencesIncluded)
{
    CXmlEventPrinter printer(false);
    CXmlParser parser;
    parser.SetNotify(&printer);
    const std::string strLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                  "<a n='Caf\xE9 &#233;'>Caf\xE9 &#233; \x93&#8364;\x94<b\xE9/></a>";
    EXPECT_TRUE(parser.ParseMemory(strLatin1.data(), static_cast<int>(strLatin1.size())));
    EXPECT_TRUE(parser.ReadAsWindows1252());
    EXPECT_EQ(printer.Text(), "start a\nattr n=Caf\\xc3\\xa9 \\xc3\\xa9\n"
                              "chars Caf\\xc3\\xa9 \\xc3\\xa9 \\xe2\\x80\\x9c\\xe2\\x82\\xac\\xe2\\x80\\x9d\n"
                              "start b\\xc3\\xa9\nend b\\xc3\\xa9\nend a\n");
    CXmlEventPrinter printerUtf8(false);
    parser.SetNotify(&printerUtf8);
    EXPECT_TRUE(parser.ParseMemory("<a>Caf\xC3\xA9 &#233;</a>", 0));
    EXPECT_FALSE(parser.ReadAsWindows1252());
    EXPECT_EQ(printerUtf8.Text(), "start a\nchars Caf\\xc3\\xa9 \\xc3\\xa9\nend a\n");
    // A UTF-8 file with one Windows-1252 byte keeps its UTF-8 names.
    CXmlEventPrinter printerMixed(false);
    parser.SetNotify(&printerMixed);
    EXPECT_TRUE(parser.ParseMemory("<a>M\xC4\x81ori \x96 Caf\xE9 &#233;</a>", 0));
    EXPECT_TRUE(parser.ReadAsWindows1252());
    EXPECT_EQ(printerMixed.Text(), "start a\nchars M\\xc4\\x81ori \\xe2\\x80\\x93 Caf\\xc3\\xa9 \\xc3\\xa9\nend a\n");
}

// Which bytes of a document are one character each is its declaration's
// to say. Declared ISO-8859-1 or Windows-1252 (by any of their names): every
// byte, also where two or three of them happen to make a UTF-8 letter
// ("CAFÉ !" with a no-break space must not become "CAFɠ!"). Declared UTF-8
// or nothing declared: the UTF-8 letters are kept and each other byte is
// Windows-1252. Declared in an encoding without a table here: UTF-8 when
// all of it is, else Windows-1252 throughout. A byte-order mark says UTF-8.
TEST(XmlParser, ADeclaredOneByteEncodingHasEveryByteReadAsOneCharacter)
{
    class CText final : public CIgnoringParserNotify {
    public:
        void Attribute(char const*, char const* p_szValue, bool) override { str += std::string(p_szValue) + "|"; }
        void CharData(char const* p_szText) override { str += p_szText; }
        std::string str;
    };
    auto Declared = [](char const* p_szEncoding) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + p_szEncoding + "\"?>\n";
    };
    // One-byte letters whose pairs and triples are UTF-8 too, and the same
    // letters in UTF-8.
    const std::string strPairs = "CAF\xC9\xA0! \xAB Caf\xE9\xA0\xBB ZUR\xDC\xA9";
    const std::string strPairsRead =
        "CAF\xC3\x89\xC2\xA0! \xC2\xAB Caf\xC3\xA9\xC2\xA0\xC2\xBB ZUR\xC3\x9C\xC2\xA9";
    struct SCase {
        std::string strDeclaration;
        std::string strText;
        std::string strRead;
        bool bReadAsWindows1252;
    } const aCases[] = {
        {Declared("ISO-8859-1"), strPairs, strPairsRead, true},
        {Declared("windows-1252"), strPairs, strPairsRead, true},
        {"<?xml version='1.0' encoding = 'latin1' standalone='yes' ?>", strPairs, strPairsRead, true},
        {Declared("ISO_8859-1"), strPairs, strPairsRead, true},
        {Declared("iso-ir-100"), strPairs, strPairsRead, true},
        {Declared("CP1252"), strPairs, strPairsRead, true},
        {Declared("WINDOWS-1252"), strPairs, strPairsRead, true},
        // Each pair alone, the rest of the file ASCII.
        {Declared("ISO-8859-1"), "CAF\xC9\xA0!", "CAF\xC3\x89\xC2\xA0!", true},
        {Declared("windows-1252"), "\xAB Caf\xE9\xA0\xBB", "\xC2\xAB Caf\xC3\xA9\xC2\xA0\xC2\xBB", true},
        {Declared("ISO-8859-1"), "ZUR\xDC\xA9", "ZUR\xC3\x9C\xC2\xA9", true},
        {Declared("windows-1252"), "Caf\xC3\xA9", "Caf\xC3\x83\xC2\xA9", true},
        // Beside the letters, what stays: references, ASCII, and the marks
        // of Windows-1252 in an ISO-8859-1 file.
        {Declared("ISO-8859-1"), "Caf\xE9 &#233;", "Caf\xC3\xA9 \xC3\xA9", true},
        {Declared("ISO-8859-1"), "Hut", "Hut", true},
        {Declared("ISO-8859-1"), "\x93Whare\x94 \x80", "\xE2\x80\x9CWhare\xE2\x80\x9D \xE2\x82\xAC", true},
        // UTF-8, declared or not: its letters stay, other bytes are Windows-1252.
        {Declared("UTF-8"), "Caf\xC3\xA9 \xE2\x80\x93", "Caf\xC3\xA9 \xE2\x80\x93", false},
        {Declared("utf8"), "M\xC4\x81ori \x96 Caf\xE9 &#233;", "M\xC4\x81ori \xE2\x80\x93 Caf\xC3\xA9 \xC3\xA9",
         true},
        {"", "M\xC4\x81ori \x96 Caf\xE9", "M\xC4\x81ori \xE2\x80\x93 Caf\xC3\xA9", true},
        {"<?xml version=\"1.0\"?>", strPairs, "CAF\xC9\xA0! \xC2\xAB Caf\xE9\xA0\xBB ZUR\xDC\xA9", true},
        {"<?xml-model encoding=\"ISO-8859-1\"?>", "CAF\xC9\xA0!", "CAF\xC9\xA0!", false},
        {"\xEF\xBB\xBF" + Declared("ISO-8859-1"), "Caf\xC3\xA9", "Caf\xC3\xA9", false},
        // An encoding without a table here.
        {Declared("ISO-8859-15"), "Caf\xC3\xA9", "Caf\xC3\xA9", false},
        {Declared("ISO-8859-15"), "CAF\xC9\xA0! Caf\xE9", "CAF\xC3\x89\xC2\xA0! Caf\xC3\xA9", true},
    };
    for (SCase const& c : aCases) {
        const std::string strDocument = c.strDeclaration + "<a n=\"" + c.strText + "\">" + c.strText + "</a>";
        SCOPED_TRACE(strDocument);
        CText text;
        CXmlParser parser;
        parser.SetNotify(&text);
        EXPECT_TRUE(parser.ParseMemory(strDocument.data(), static_cast<int>(strDocument.size())));
        EXPECT_EQ(text.str, c.strRead + "|" + c.strRead);
        EXPECT_EQ(parser.ReadAsWindows1252(), c.bReadAsWindows1252);
    }
}

TEST(XmlParser, ByteOrderMarkIsSkipped)
{
    EXPECT_EQ(Body("\xEF\xBB\xBF<a/>"), "start a\npreserve a|0\nend a\nprogress 100\n");
}

TEST(XmlParser, ExplicitLengthEndsTheDocument)
{
    std::string const strText = "<a>x</a>garbage that is never read";
    CXmlEventPrinter printer(false);
    CXmlParser parser;
    parser.SetNotify(&printer);
    EXPECT_TRUE(parser.ParseMemory(strText.c_str(), 8));
    EXPECT_EQ(printer.Text(), "start a\nchars x\nend a\n");
}

TEST(XmlParser, NullTextIsRecordedWithoutThrowingOrNotifying)
{
    CXmlEventPrinter printer(true);
    CXmlParser parser;
    parser.SetNotify(&printer);
    EXPECT_FALSE(parser.ParseMemory(nullptr, 0));
    ASSERT_EQ(parser.GetErrorCount(), 1);
    EXPECT_STREQ(parser.GetErrorMsg(0), "Invalid memory Pointer");
    EXPECT_STREQ(parser.GetErrorMsg(1), "ERROR INDEX OUT OF BOUNDS");
    EXPECT_STREQ(parser.GetErrorMsg(-1), "ERROR INDEX OUT OF BOUNDS");
    EXPECT_EQ(printer.Text(), "");
    // The next parse starts with a clean error list.
    EXPECT_TRUE(parser.ParseMemory("<a/>", 0));
    EXPECT_EQ(parser.GetErrorCount(), 0);
}

TEST(XmlParser, WithoutReceiverTheDocumentIsOnlyChecked)
{
    CXmlParser parser;
    EXPECT_TRUE(parser.ParseMemory("<a x='1'>t<b/></a>", 0));
    try {
        parser.ParseMemory("<a></b>", 0);
        ADD_FAILURE() << "no error thrown";
    } catch (const CXmlParseError& error) {
        EXPECT_STREQ(error.what(), "Invalid xml document - Mismatched end tag \"b\"");
    }
}

TEST(XmlParser, DeepNestingIsRefusedNotOverflowingTheStack)
{
    std::string strDeep;
    for (int i = 0; i < 35000; ++i)
        strDeep += "<a>";
    EXPECT_EQ(Error(strDeep), "Invalid xml document - Nesting too deep");

    std::string strFits;
    for (int i = 0; i < CXmlParser::kMaxNestingDepth; ++i)
        strFits += "<a>";
    for (int i = 0; i < CXmlParser::kMaxNestingDepth; ++i)
        strFits += "</a>";
    EXPECT_EQ(Error(strFits), "");
}

TEST(XmlParser, LongPushbackRunsAreReadInOrder)
{
    // A declared default is pushed back whole before the tag's closing ">".
    std::string strValue(5000, 'v');
    std::string strDocument = "<!DOCTYPE a [<!ATTLIST a x CDATA '" + strValue + "'>]><a/>";
    EXPECT_NE(Body(strDocument).find("default x=" + strValue + "\n"), std::string::npos);
}

// ---- Independent check against expat and xmllint ----

namespace {

bool RunTool(QString const& p_strProgram, QStringList const& p_listArguments, std::string& p_strOutput,
             int& p_nExitCode)
{
    QProcess process;
    process.start(p_strProgram, p_listArguments);
    if (!process.waitForFinished(120000))
        return false;
    p_strOutput = process.readAllStandardOutput().toStdString();
    p_nExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

// The document without its internal document type declaration, which the two
// readers treat differently on purpose (white space in element content).
std::string WithoutDocType(std::string const& p_str)
{
    std::string::size_type iStart = p_str.find("<!DOCTYPE");
    if (iStart == std::string::npos)
        return p_str;
    std::string::size_type iEnd = p_str.find("]>", iStart);
    return iEnd == std::string::npos ? p_str : p_str.substr(0, iStart) + p_str.substr(iEnd + 2);
}

std::string GeneratedGpx()
{
    std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n<trk><trkseg>\n";
    for (int i = 0; i < 500; ++i) {
        str += "<trkpt lat=\"-41." + std::to_string(100000 + i * 7) + "\" lon=\"174." + std::to_string(200000 + i * 3) +
               "\"><ele>" + std::to_string(100 + i % 50) + "</ele><time>2024-01-02T03:" +
               std::to_string(10 + i % 50) + ":00Z</time></trkpt>\n";
    }
    return str + "</trkseg></trk>\n</gpx>\n";
}

}  // namespace

TEST(XmlParser, EventsEqualExpatsOnRealDocuments)
{
    QString const strPython = QStandardPaths::findExecutable("python3");
    if (strPython.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    std::string const strScript = testsupport::Fixture("xml/expat_events.py");

    std::vector<std::string> vecSources;
    for (auto const& entry : std::filesystem::directory_iterator(testsupport::Fixture("xml/wellformed")))
        vecSources.push_back(entry.path().string());
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator("/usr/share/xml/iso-codes", ec)) {
        if (!entry.is_symlink() && entry.path().extension() == ".xml")
            vecSources.push_back(entry.path().string());
    }

    testsupport::CTempFolder folder;
    std::vector<std::pair<std::string, std::string>> vecDocuments;  // name, bytes
    vecDocuments.emplace_back("generated.gpx", GeneratedGpx());
    for (std::string const& strPath : vecSources)
        vecDocuments.emplace_back(std::filesystem::path(strPath).filename().string(),
                                  WithoutDocType(testsupport::ReadWholeFile(strPath)));

    // One run of expat over every copy; its output is split at the "== PATH" lines.
    QStringList listArguments{QString::fromStdString(strScript)};
    std::vector<std::string> vecCopies;
    for (auto const& [strName, strBytes] : vecDocuments) {
        if (strBytes.empty())
            continue;
        vecCopies.push_back(folder.File(strName));
        ASSERT_TRUE(testsupport::WriteWholeFile(vecCopies.back(), strBytes));
        listArguments << QString::fromStdString(vecCopies.back());
    }
    ASSERT_GE(vecCopies.size(), 2u);
    std::string strExpatAll;
    int nExit = 0;
    ASSERT_TRUE(RunTool(strPython, listArguments, strExpatAll, nExit));

    int nCompared = 0;
    for (std::string const& strCopy : vecCopies) {
        std::string const strHeader = "== " + strCopy + "\n";
        std::string::size_type iStart = strExpatAll.find(strHeader);
        ASSERT_NE(iStart, std::string::npos) << strCopy;
        iStart += strHeader.size();
        std::string::size_type iEnd = strExpatAll.find("\n== ", iStart - 1);
        std::string strExpat =
            strExpatAll.substr(iStart, iEnd == std::string::npos ? std::string::npos : iEnd + 1 - iStart);
        SParseResult ours = ParseEvents(testsupport::ReadWholeFile(strCopy), false);
        if (strExpat.rfind("error: ", 0) == 0) {
            // Documents expat refuses (iso_3166-2 has a bare "&") we refuse too.
            EXPECT_NE(ours.m_strError, "") << strCopy << ": " << strExpat;
            continue;
        }
        EXPECT_EQ(ours.m_strError, "") << strCopy;
        EXPECT_EQ(ours.m_strEvents, strExpat) << strCopy;
        ++nCompared;
    }
    EXPECT_GT(nCompared, 0);
}

TEST(XmlParser, RefusesWhatXmllintRefusesForTagsEntitiesAndTruncation)
{
    QString const strXmllint = QStandardPaths::findExecutable("xmllint");
    for (auto const& entry : std::filesystem::directory_iterator(testsupport::Fixture("xml/malformed"))) {
        std::string const strPath = entry.path().string();
        if (!strXmllint.isEmpty()) {
            std::string strOutput;
            int nExit = 0;
            ASSERT_TRUE(RunTool(strXmllint, {"--noout", QString::fromStdString(strPath)}, strOutput, nExit));
            EXPECT_NE(nExit, 0) << strPath;
        }
        EXPECT_NE(Error(testsupport::ReadWholeFile(strPath)), "") << strPath;
    }
}
