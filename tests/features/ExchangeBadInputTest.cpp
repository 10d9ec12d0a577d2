// Broken and hostile files for every XML reader (GPX, TCX, XMLF): each ends
// in one error text, adds nothing and leaves what the collection held. Cuts
// inside the root element, deep nesting, an entity bomb, an external
// entity, a missing file and a folder.
#include "ExchangeTestSupport.h"

#include "features/ExchangeFile.h"
#include "features/GPXFileParser.h"
#include "features/TCXFileParser.h"
#include "features/XmlfFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace exchangetest;

namespace {

// fnRead returns the reader's error text, which is empty on success.
struct SReader {
    char const* szName;
    std::function<CAsciiString(char const*, CDatabaseObjectCollection*)> fnRead;
    std::string strSample;  // a small good file with at least one feature
};

// The GPX and XMLF samples name a feature "A &amp; B"; the external-entity test replaces that
// text. The TCX sample has no such name.
std::vector<SReader> Readers()
{
    return {
        {"GPX",
         [](char const* p, CDatabaseObjectCollection* c) { return CGPXFileParser::ReadFile(p, false, c, false); },
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"-41\" lon=\"174\"><name>A &amp; B</name></wpt>"
         "<trk><trkseg><trkpt lat=\"-41\" lon=\"174\"><time>2010-01-01T00:00:00Z</time></trkpt></trkseg></trk>"
         "</gpx>"},
        {"TCX",
         [](char const* p, CDatabaseObjectCollection* c) { return CTCXFileParser::ReadFile(p, nullptr, c, false); },
         "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity><Lap><Track><Trackpoint>"
         "<Time>2010-01-01T00:00:00Z</Time><Position><LatitudeDegrees>-41</LatitudeDegrees><LongitudeDegrees>174"
         "</LongitudeDegrees></Position></Trackpoint></Track></Lap></Activity></Activities>"
         "</TrainingCenterDatabase>"},
        {"XMLF", [](char const* p, CDatabaseObjectCollection* c) { return CXmlfFile::Read(p, c); },
         "<?xml version=\"1.0\"?>\r\n<Orograf>\r\n<UserFeatures>\r\n<UserFeature>\r\n<Name>A &amp; B</Name>\r\n"
         "<Type>Hut</Type>\r\n<Grid>WGS84</Grid>\r\n<Root>\r\n<Point>\r\n<LA>-41</LA>\r\n<LO>174</LO>\r\n</Point>\r\n"
         "</Root>\r\n</UserFeature>\r\n</UserFeatures>\r\n</Orograf>"},
    };
}

// Reads into a collection that already holds one feature: on error it must
// hold exactly that one afterwards.
std::string ReadInto(SReader const& p_reader, std::string const& p_strPath, int& p_nAdded)
{
    // The collection starts with one full point, so after a read Count()-1 is the number of
    // features added.
    auto pCollection = NewCollection();
    pCollection->Add(NewFullPoint());
    CAsciiString strError = p_reader.fnRead(p_strPath.c_str(), pCollection.get());
    p_nAdded = pCollection->Count() - 1;
    // The point added first must still be there and unchanged, whatever the read did.
    EXPECT_STREQ(FeatureAt(*pCollection, 0)->Name(), "Upper Tom & Jerry hut");
    return std::string(strError);
}

}  // namespace

TEST(ExchangeBadInput, TheSampleFilesRead)
{
    testsupport::CTempFolder folder;
    for (SReader const& reader : Readers()) {
        SCOPED_TRACE(reader.szName);
        const std::string strPath = folder.File("good");
        testsupport::WriteWholeFile(strPath, reader.strSample);
        int nAdded = 0;
        // An empty error text means the read succeeded.
        EXPECT_EQ(ReadInto(reader, strPath, nAdded), "");
        EXPECT_GE(nAdded, 1);
    }
}

TEST(ExchangeBadInput, EveryCutInsideTheRootElementIsAnError)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("cut");
    for (SReader const& reader : Readers()) {
        SCOPED_TRACE(reader.szName);
        // The search starts at the end of the XML declaration, so nRoot is where the root element
        // begins.
        const size_t nRoot = reader.strSample.find('<', reader.strSample.find("?>"));
        // Each cut runs from one byte past the root's '<' to one byte short of the whole file, so
        // no cut holds a closed root.
        for (size_t n = nRoot + 1; n < reader.strSample.size(); ++n) {
            testsupport::WriteWholeFile(strPath, reader.strSample.substr(0, n));
            int nAdded = 0;
            const std::string strError = ReadInto(reader, strPath, nAdded);
            // The cut length is printed with any failure, to identify the cut that passed.
            EXPECT_NE(strError, "") << n;
            EXPECT_EQ(nAdded, 0) << n;
        }
    }
}

TEST(ExchangeBadInput, HostileDocumentsAreRefused)
{
    testsupport::CTempFolder folder;
    const std::string strSecretPath = folder.File("secret.txt");
    testsupport::WriteWholeFile(strSecretPath, "TOPSECRET");
    std::string strDeep;
    // This builds two thousand open <a> tags with no closing tags.
    for (int i = 0; i < 2000; ++i)
        strDeep += "<a>";
    // The parser does not expand references inside entity values, so the
    // bomb is a wide one: ten thousand bytes named a thousand times.
    std::string strBomb = "<!DOCTYPE r [<!ENTITY e0 \"" + std::string(10000, 'x') + "\">";
    std::string strRefs;
    for (int i = 0; i < 1000; ++i)
        strRefs += "&e0;";
    strBomb += "]>";
    for (SReader const& reader : Readers()) {
        SCOPED_TRACE(reader.szName);
        // The search from position 5 skips the declaration's own "<?", giving the root element and
        // everything after it.
        const std::string strRoot = reader.strSample.substr(reader.strSample.find('<', 5));
        // The root name is everything between '<' and the first '>', attributes included, such as
        // gpx version="1.1".
        const std::string strRootName = strRoot.substr(1, strRoot.find('>') - 1);
        const std::string strBody = strRoot.substr(strRoot.find('>') + 1);
        struct SCase {
            char const* szName;
            std::string strText;
        } const aCases[] = {
            {"2000-deep nesting", "<" + strRootName + ">" + strDeep},
            {"entity bomb", strBomb + "<" + strRootName + ">" + strRefs + strBody},
        };
        for (SCase const& c : aCases) {
            SCOPED_TRACE(c.szName);
            const std::string strPath = folder.File("hostile");
            testsupport::WriteWholeFile(strPath, c.strText);
            int nAdded = 0;
            EXPECT_NE(ReadInto(reader, strPath, nAdded), "");
            EXPECT_EQ(nAdded, 0);
        }
        // An external entity is never read: its text reaches no feature.
        std::string strExternal = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + strSecretPath + "\">]>" +
                                  reader.strSample.substr(reader.strSample.find('<', 5));
        const size_t nAmp = strExternal.find("A &amp; B");
        // The TCX sample has no "A &amp; B" (9 characters), so its file keeps the declaration but
        // uses no reference.
        if (nAmp != std::string::npos)
            strExternal.replace(nAmp, 9, "&x;");
        const std::string strPath = folder.File("external");
        testsupport::WriteWholeFile(strPath, strExternal);
        auto pCollection = NewCollection();
        // The error text is ignored; only the read names are checked for the secret.
        reader.fnRead(strPath.c_str(), pCollection.get());
        for (int i = 0; i < pCollection->Count(); ++i)
            EXPECT_EQ(std::string(FeatureAt(*pCollection, i)->Name()).find("TOPSECRET"), std::string::npos);
    }
}

TEST(ExchangeBadInput, AnUnreadableFileCannotBeOpened)
{
    testsupport::CTempFolder folder;
    for (SReader const& reader : Readers()) {
        SCOPED_TRACE(reader.szName);
        // Both a missing file and the folder itself must give kszCouldNotOpen and add nothing.
        for (std::string const& strPath : {folder.File("missing"), folder.Path()}) {
            int nAdded = 0;
            EXPECT_EQ(ReadInto(reader, strPath, nAdded), kszCouldNotOpen);
            EXPECT_EQ(nAdded, 0);
        }
    }
}
