/*
 * Checks how CXmlObjectDocument writes its tree of collections, objects and properties as XML and
 * reads it back. Written saves through a byte stream and holds EstimatedXmlSize to the exact byte
 * count. Load turns a thrown CXmlParseError into a test failure. FillFeatures builds a shared
 * sample with escaped text, numbers, a boolean, a line break and a nested collection. The tests
 * cover exact layout, setters, round trips, foreign input, load failures, an xmllint check when
 * the tool is installed, and property name lists.
 */
#include "foundation/XmlObjectDocument.h"

#include "foundation/ByteStream.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Every save in these tests goes through here, so each save also checks that the size estimate
// matches the bytes exactly.
std::string Written(CXmlObjectDocument const& p_document)
{
    CByteStream stream;
    EXPECT_TRUE(p_document.SaveToByteStream(&stream));
    std::string str(reinterpret_cast<char const*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
    EXPECT_EQ(static_cast<int>(str.size()), p_document.EstimatedXmlSize());
    return str;
}

// Loads the text, turning a thrown parser error into a test failure.
bool Load(CXmlObjectDocument& p_document, std::string const& p_strText)
{
    try {
        // A load can return false or throw; only the throw is turned into a failure here.
        return p_document.LoadFromAsciiBuffer(p_strText.c_str());
    } catch (const CXmlParseError& error) {
        ADD_FAILURE() << error.what();
        return false;
    }
}

CXmlObjectCollection* NewCollection(char const* p_szName, char const* p_szObjectName)
{
    CXmlObjectCollection* pCollection = new CXmlObjectCollection;
    pCollection->SetCollectionName(p_szName);
    pCollection->SetObjectName(p_szObjectName);
    return pCollection;
}

// A document of user features with a path of points below one of them.
void FillFeatures(CXmlObjectDocument& p_document)
{
    p_document.SetDocumentName("Orograf");
    CXmlObjectCollection* pFeatures = NewCollection("UserFeatures", "UserFeature");
    p_document.AddCollection(pFeatures);
    // The empty string ends the list, and no names after it are read.
    static char const* const aszNames[] = {"Name", "Count", "Height", "Visible", "Note", ""};
    pFeatures->AddPropertyNames(aszNames);

    CXmlObject* pHut = pFeatures->CreateXmlObject();
    pHut->SetProperty("Name", "Field & <Hut> \"old\" 'n'");
    pHut->SetProperty("Count", 42);
    pHut->SetProperty("Height", 1012.5);
    pHut->SetProperty("Visible", true);
    pHut->SetProperty("Note", "line one\r\nline two");
    // The collection name is replaced by the property name once the collection is set as Path, as
    // checked later.
    CXmlObjectCollection* pPoints = NewCollection("ignored", "Point");
    pPoints->AddPropertyName("LA");
    pPoints->AddPropertyName("LO");
    for (int i = 1; i <= 2; ++i) {
        CXmlObject* pPoint = pPoints->CreateXmlObject();
        pPoint->SetProperty("LA", -100 * i);
        pPoint->SetProperty("LO", 200 * i);
    }
    pHut->SetProperty("Path", pPoints);

    // This object holds only default values, which the writer leaves out, so it is written as an
    // empty element.
    CXmlObject* pEmpty = pFeatures->CreateXmlObject();
    pEmpty->SetProperty("Name", "");
    pEmpty->SetProperty("Count", 0);
    pEmpty->SetProperty("Height", 0.0);
    pEmpty->SetProperty("Visible", false);
}

}  // namespace

TEST(XmlObjectDocument, WritesTheExactLayout)
{
    CXmlObjectDocument document;
    document.SetDocumentName("D");
    // An empty document is the declaration followed by the root start and end tags, with CR LF
    // after each line but the last.
    EXPECT_EQ(Written(document), "<?xml version=\"1.0\" ?>\r\n<D>\r\n</D>");
    // 22 bytes of declaration plus CR LF, 5 for <D> and its line end, and 4 for </D> make 33.
    EXPECT_EQ(document.EstimatedXmlSize(), 33);

    CXmlObjectCollection* pCollection = NewCollection("C", "O");
    document.AddCollection(pCollection);
    pCollection->AddPropertyName("P");
    pCollection->AddPropertyName("Q");
    // Only P is set, so the object writes just <P>; the unset Q is left out.
    pCollection->CreateXmlObject()->SetProperty("P", "x");
    EXPECT_EQ(Written(document),
              "<?xml version=\"1.0\" ?>\r\n<D>\r\n<C>\r\n<O>\r\n<P>x</P>\r\n</O>\r\n</C>\r\n</D>");
    // The new lines add 5 for <C>, 5 for <O>, 10 for the P line, 6 for </O> and 6 for </C>: 33 +
    // 32 = 65.
    EXPECT_EQ(document.EstimatedXmlSize(), 65);
}

TEST(XmlObjectDocument, SettersStoreTextAndLeaveDefaultsOut)
{
    CXmlObjectDocument document;
    FillFeatures(document);
    CXmlObject* pHut = document.Collection(0)->Item(0);
    // Lookup by name ignores case, and a double is stored as text with six decimals; true is
    // stored as T.
    EXPECT_STREQ(pHut->AsConstString("height"), "1012.500000");
    EXPECT_STREQ(pHut->AsConstString("Visible"), "T");
    EXPECT_STREQ(pHut->AsConstString("Count"), "42");
    // An unknown name or an index past the list gives null, and setting an unknown name stores
    // nothing.
    EXPECT_EQ(pHut->AsConstString("Unknown"), nullptr);
    EXPECT_EQ(pHut->AsConstString(99), nullptr);
    pHut->SetProperty("Unknown", "ignored");
    EXPECT_FALSE(pHut->HasProperty("Unknown"));

    // The replaced sub-collection takes the property's name.
    CXmlObjectCollection* pPath = pHut->AsXmlObjectCollection("PATH");
    ASSERT_NE(pPath, nullptr);
    EXPECT_STREQ(pPath->CollectionName(), "Path");
    pHut->SetProperty("path", NewCollection("x", "Point"));
    // Setting the property again replaces the old collection, so the new, empty one is found.
    EXPECT_EQ(pHut->AsXmlObjectCollection("Path")->Count(), 0);

    CXmlObject* pEmpty = document.Collection(0)->Item(1);
    std::string const strWritten = Written(document);
    EXPECT_NE(strWritten.find("<UserFeature>\r\n</UserFeature>\r\n"), std::string::npos);
    // Defaults that were left out read back as 0 and false.
    EXPECT_EQ(pEmpty->AsInteger("Count"), 0);
    EXPECT_FALSE(pEmpty->AsBoolean("Visible"));

    // NaN is not 0 and is stored.
    pEmpty->SetProperty("Height", std::nan(""));
    EXPECT_TRUE(std::isnan(pEmpty->AsDouble("Height")));

    // Item and Last check the index and throw std::out_of_range instead of reading past the end.
    EXPECT_THROW(document.Collection(0)->Item(2), std::out_of_range);
    CXmlObjectCollection empty;
    EXPECT_THROW(empty.Last(), std::out_of_range);
}

TEST(XmlObjectDocument, ReadsBackWhatItWrote)
{
    CXmlObjectDocument written;
    FillFeatures(written);
    std::string const strText = Written(written);

    CXmlObjectDocument read;
    ASSERT_TRUE(Load(read, strText));
    ASSERT_EQ(read.Count(), 1);
    // Collections are found by name without regard to case.
    CXmlObjectCollection* pFeatures = read.Collection("userfeatures");
    ASSERT_NE(pFeatures, nullptr);
    EXPECT_STREQ(pFeatures->ObjectName(), "UserFeature");
    ASSERT_EQ(pFeatures->Count(), 2);
    CXmlObject* pHut = pFeatures->Item(0);
    EXPECT_STREQ(pHut->AsConstString("Name"), "Field & <Hut> \"old\" 'n'");
    EXPECT_EQ(pHut->AsInteger("Count"), 42);
    EXPECT_EQ(pHut->AsLongLong("Count"), 42);
    EXPECT_DOUBLE_EQ(pHut->AsDouble("Height"), 1012.5);
    EXPECT_TRUE(pHut->AsBoolean("Visible"));
    // The CR LF inside the note survives the round trip.
    EXPECT_STREQ(pHut->AsConstString("Note"), "line one\r\nline two");
    // The sub-collection also appears as a property holding the line end.
    EXPECT_STREQ(pHut->AsConstString("Path"), "\r\n");
    CXmlObjectCollection* pPath = pHut->AsXmlObjectCollection("Path");
    ASSERT_NE(pPath, nullptr);
    EXPECT_STREQ(pPath->ObjectName(), "Point");
    ASSERT_EQ(pPath->Count(), 2);
    EXPECT_EQ(pPath->Item(1)->AsInteger("LA"), -200);
    EXPECT_EQ(pPath->Item(1)->AsInteger("LO"), 400);
    EXPECT_EQ(pFeatures->Item(1)->AsString("Name"), CAsciiString(""));

    // Written again, the document is byte for byte the same but for the
    // property the sub-collection left behind.
    read.SetDocumentName("Orograf");
    std::string strAgain = Written(read);
    std::string const strPathLine = "<Path>\r\n</Path>\r\n";
    std::string::size_type i = strAgain.find(strPathLine);
    ASSERT_NE(i, std::string::npos);
    // Removing the one empty Path element leaves the text equal to what was first written.
    strAgain.erase(i, strPathLine.size());
    EXPECT_EQ(strAgain, strText);
}

TEST(XmlObjectDocument, ReaderToleratesForeignShapes)
{
    CXmlObjectDocument document;
    // Attributes and loose text are ignored, a repeated property keeps its last value, and
    // property names are collected in first-seen order. An empty element still makes a collection,
    // giving three in all.
    ASSERT_TRUE(Load(document,
                     "<R a='1'><C>text<O x='y'><A>1</A><B>2</B>stray</O><O><B>3</B><A>4</A><A>5</A><N></N></O></C>"
                     "<E><O><S></S></O></E><F/></R>"));
    ASSERT_EQ(document.Count(), 3);
    CXmlObjectCollection* pC = document.Collection(0);
    ASSERT_EQ(pC->PropertyCount(), 3);
    EXPECT_STREQ(pC->PropertyName(0), "A");
    EXPECT_STREQ(pC->PropertyName(2), "N");
    EXPECT_STREQ(pC->Item(0)->AsConstString("A"), "1");
    EXPECT_STREQ(pC->Item(0)->AsConstString("N"), "");
    EXPECT_STREQ(pC->Item(1)->AsConstString("A"), "5");
    EXPECT_STREQ(pC->Item(1)->AsConstString("B"), "3");
    EXPECT_EQ(document.Collection("f")->Count(), 0);
}

TEST(XmlObjectDocument, LoadFailures)
{
    CXmlObjectDocument document;
    testsupport::CTempFolder folder;
    // A missing file returns false, while an empty file throws the parser's end-of-file error.
    EXPECT_FALSE(document.LoadFromFile(folder.File("missing.xml").c_str()));
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("empty.xml"), ""));
    try {
        document.LoadFromFile(folder.File("empty.xml").c_str());
        ADD_FAILURE() << "no error thrown";
    } catch (const CXmlParseError& error) {
        EXPECT_STREQ(error.what(), "Invalid xml document - Unexpected end of file");
    }
    // What was read before an error stays in the document.
    try {
        // The mismatched end tag throws after both objects have been added, and those objects stay
        // in the document.
        document.LoadFromAsciiBuffer("<R><C><O><A>1</A></O><O><A>2</B></O></C></R>");
        ADD_FAILURE() << "no error thrown";
    } catch (const CXmlParseError&) {
    }
    ASSERT_EQ(document.Count(), 1);
    EXPECT_EQ(document.Collection(0)->Count(), 2);

    // A stream without a closing NUL is read to its length and no further.
    CByteStream stream;
    // No terminating NUL is written, so the load has to stop at the stream's size.
    stream.WriteChars("<R><C><O><A>7</A></O></C></R>");
    CXmlObjectDocument fromStream;
    EXPECT_TRUE(fromStream.LoadFromByteStream(&stream));
    EXPECT_EQ(fromStream.Collection("C")->Item(0)->AsInteger("A"), 7);
}

TEST(XmlObjectDocument, FilesPassXmllintAndReadBack)
{
    CXmlObjectDocument written;
    FillFeatures(written);
    testsupport::CTempFolder folder;
    std::string const strPath = folder.File("sub/features.xml");
    // The sub folder does not exist yet, so saving also has to create it.
    ASSERT_TRUE(written.SaveToFile(strPath.c_str()));
    EXPECT_EQ(static_cast<int>(testsupport::ReadWholeFile(strPath).size()), written.EstimatedXmlSize());

    QString const strXmllint = QStandardPaths::findExecutable("xmllint");
    // The xmllint check runs only when the tool is found on the search path, and it is given one
    // minute to finish.
    if (!strXmllint.isEmpty()) {
        QProcess process;
        process.start(strXmllint, {"--noout", QString::fromStdString(strPath)});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    CXmlObjectDocument read;
    ASSERT_TRUE(read.LoadFromFile(strPath.c_str()));
    EXPECT_STREQ(read.Collection(0)->Item(0)->AsConstString("Name"), "Field & <Hut> \"old\" 'n'");
}

TEST(XmlObjectDocument, PropertyNameListsGrowWithTheirObjects)
{
    CXmlObjectCollection collection;
    CXmlObject* pFirst = collection.CreateXmlObject();
    static char const* const aszNames[] = {"A", "B", "A", "", "never"};
    // Names up to the empty string are added, the duplicate A included, so the count is 3 and
    // 'never' is not added.
    collection.AddPropertyNames(aszNames);
    EXPECT_EQ(collection.PropertyCount(), 3);
    EXPECT_EQ(collection.IndexOf("b"), 1);
    EXPECT_EQ(collection.AddPropertyName("C"), 3);
    // The object made before the names were added accepts index 3, so its values follow the
    // collection's growing list.
    pFirst->SetProperty(3, "c");
    EXPECT_STREQ(pFirst->AsConstString("C"), "c");
    // Adding a name through an object extends the collection's list and makes the new name that
    // object's current property, at index 4.
    pFirst->AddPropertyName("D");
    EXPECT_EQ(pFirst->CurrentProperty(), 4);
    EXPECT_STREQ(pFirst->CurrentPropertyName(), "D");
    // A new object gives an empty string, not null, for the newest listed property.
    EXPECT_STREQ(collection.CreateXmlObject()->AsConstString(4), "");
}
