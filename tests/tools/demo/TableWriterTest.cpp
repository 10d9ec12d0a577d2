// The table writer against the table reader, and the resource tables made
// with it at build time.

#include "TableFileWriter.h"
#include "TestSupport.h"

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Prefixes the name, which starts with a slash, with the folder named by OROGRAF_RESOURCES; when
// that variable is unset, the name is used on its own.
std::string ResourceFile(const char* p_szName)
{
    const char* szFolder = std::getenv("OROGRAF_RESOURCES");
    return std::string(szFolder != nullptr ? szFolder : "") + p_szName;
}

TEST(TableWriter, TypedCsvReadsBackThroughTheTableReader)
{
    // Covers several reader cases at once: a leading comment line, a header ending in CR LF, a
    // quoted cell holding a comma, a blank line that gives no record, doubled quotes inside
    // quotes, an empty bytes cell, and the extreme values 2147483647, 180 and -90.
    const std::string strCsv =
        "# a comment line, then the header\n"
        "Name:text, Count:int, Open:bool, Height:double, Blob:bytes, East:lon, North:lat\r\n"
        "\"Hut, upper\",-5,yes,1234.6,00ff10,174.0634,-39.2968\n"
        "\n"
        "\"say \"\"hi\"\"\",2147483647,false,-3.7,,180,-90\n";
    CTableFileWriter writer;
    std::string strError;
    ASSERT_TRUE(ReadTypedCsv(strCsv, writer, strError)) << strError;
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("t.dat");
    ASSERT_TRUE(writer.SaveToFile(strPath.c_str(), strError)) << strError;

    CMemoryTable table("T");
    // Only Name and East are listed as visible, so field 0 reads visible and field 1 hidden;
    // hidden fields still load and are read back below.
    ASSERT_TRUE(table.LoadFromBinFile(strPath.c_str(), "Name,East"));
    ASSERT_EQ(table.FieldCount(), 7);
    // The blank line between the two data rows must not count as a record.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.FieldType(4), eftByteBlock);
    EXPECT_TRUE(table.FieldVisible(0));
    EXPECT_FALSE(table.FieldVisible(1));
    // Looks the field up as "name" in lower case, so field names match regardless of case. The
    // surrounding quotes are gone while the comma inside stays.
    EXPECT_STREQ(table.AsString(0, "name"), "Hut, upper");
    EXPECT_STREQ(table.AsString(1, "Name"), "say \"hi\"");
    EXPECT_EQ(table.AsInt(0, "Count"), -5);
    EXPECT_EQ(table.AsInt(1, "Count"), 2147483647);
    EXPECT_TRUE(table.AsBool(0, "Open"));
    EXPECT_FALSE(table.AsBool(1, "Open"));
    EXPECT_DOUBLE_EQ(table.AsDouble(0, "Height"), 1234.6);
    // Reading the double -3.7 as an integer gives -3, which truncates toward zero instead of
    // rounding.
    EXPECT_EQ(table.AsInt(1, "Height"), -3);
    // The returned stream is owned by the test, hence the unique_ptr. The hex 00ff10 becomes three
    // bytes, with 0xFF second.
    std::unique_ptr<CByteStream> pBlob(table.AsByteStream(0, "Blob"));
    ASSERT_EQ(pBlob->GetSize(), 3);
    EXPECT_EQ((*pBlob)[1], 0xFF);
    // An empty bytes cell loads as a stream of length zero.
    std::unique_ptr<CByteStream> pEmpty(table.AsByteStream(1, "Blob"));
    EXPECT_EQ(pEmpty->GetSize(), 0);
    // Degrees become semicircles, as positions are kept.
    EXPECT_NEAR(SemiCirclesToDegrees(table.AsInt(0, "East")), 174.0634, 1e-7);
    EXPECT_NEAR(SemiCirclesToDegrees(table.AsInt(0, "North")), -39.2968, 1e-7);
    // With 2^31 semicircles to 180 degrees, 180 degrees would be 2^31, one past the largest int,
    // and is expected as -2^31. -90 degrees is -2^30 = -1073741824 exactly.
    EXPECT_EQ(table.AsInt(1, "East"), -2147483647 - 1);  // 180 degrees is the meridian of -180
    EXPECT_EQ(table.AsInt(1, "North"), -1073741824);
}

TEST(TableWriter, BadCsvIsRefusedWithItsLine)
{
    struct SCase {
        const char* szCsv;
        const char* szReason;
    };
    const SCase aCases[] = {
        {"", "no header line"},
        {"Name\n", "line 1: header cell \"Name\" is not name:type"},
        {"Name:string\n", "line 1: header cell"},
        {":int\n", "line 1: a header cell has no field name"},
        {"A:int,B:text\n1\n", "line 2: 1 cells where the header has 2"},
        {"A:int\n\n12x\n", "line 3: field A: \"12x\" is not a 32-bit integer"},
        {"A:int\n2147483648\n", "is not a 32-bit integer"},
        {"A:bool\nmaybe\n", "is not true or false"},
        {"A:double\n1,5\n", "line 2: 2 cells"},
        {"A:double\nnan\n", "is not a number"},
        {"A:bytes\nabc\n", "is not an even count of hexadecimal digits"},
        {"A:lon\n181\n", "is not a longitude in degrees"},
        {"A:lat\n-90.5\n", "is not a latitude in degrees"},
        {"A:text\n\"open\n", "line 2: unclosed double quote"},
    };
    for (const SCase& c : aCases) {
        CTableFileWriter writer;
        std::string strError;
        EXPECT_FALSE(ReadTypedCsv(c.szCsv, writer, strError)) << c.szCsv;
        EXPECT_NE(strError.find(c.szReason), std::string::npos) << c.szCsv << " gave: " << strError;
    }
}

TEST(TableWriter, WrongValuesLeaveTheOldFileAlone)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("keep.dat");
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "old"));
    std::string strError;
    {
        CTableFileWriter writer;
        // Writing text into an integer field is not refused at the call; the mismatch appears only
        // at save time, naming the field.
        writer.AddField("A", eftInteger);
        writer.WriteText("x");
        EXPECT_FALSE(writer.SaveToFile(strPath.c_str(), strError));
        EXPECT_NE(strError.find("wrong type for field A"), std::string::npos) << strError;
    }
    {
        CTableFileWriter writer;
        writer.AddField("A", eftInteger);
        writer.AddField("B", eftText);
        // Only the first of the two fields gets a value, so the record is incomplete.
        writer.WriteInteger(1);
        EXPECT_FALSE(writer.SaveToFile(strPath.c_str(), strError));
        EXPECT_EQ(strError, "the last record is unfinished");
    }
    // Neither failed save has touched the seeded content.
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "old");
    // A table without records is just its descriptors.
    CTableFileWriter writer;
    writer.AddField("A", eftInteger);
    ASSERT_TRUE(writer.SaveToFile(strPath.c_str(), strError));
    // The file is compared byte for byte with an exact eight-byte image; the length is passed
    // because the image holds zero bytes.
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), std::string("\x01\0\0\0\x03\0A\0", 8));
}

TEST(ResourceTables, SeriesRowsDescribeTheDemoSeries)
{
    CMemoryTable table("Series");
    // No visible-field list is given; rows are read by index below.
    ASSERT_TRUE(table.LoadFromBinFile(ResourceFile("/Series.dat").c_str(), nullptr));
    // Five map series, then the legends of the 1:50 000 raster and vector ones.
    ASSERT_EQ(table.Count(), 7);
    struct SExpected {
        const char* szName;
        int nScale;
        bool bDigital, bEncrypted, b3D, bSQLite, bOverlay;
        const char* szLegend;
    };
    // The expected rows in table order: only Topo50 has an overlay directory, only the Database
    // series is SQLite, and Topo250 has no legend and is not 3D.
    const SExpected aExpected[] = {
        {"Demo Topo50", 50000, false, false, true, false, true, "Demo Legend50"},
        {"Demo Topo50 Enciphered", 50000, false, true, true, false, false, "Demo Legend50"},
        {"Demo Vector50", 50000, true, false, true, false, false, "Demo Vector Legend50"},
        {"Demo Vector50 Database", 50000, true, false, true, true, false, "Demo Vector Legend50"},
        {"Demo Topo250", 250000, false, false, false, false, false, ""},
    };
    for (int i = 0; i < 5; ++i) {
        CSourceMap map;
        map.LoadFromMemoryTable(&table, i);
        const SExpected& e = aExpected[i];
        SCOPED_TRACE(e.szName);
        EXPECT_STREQ(map.SeriesName(), e.szName);
        EXPECT_EQ(map.RealScale(), e.nScale);
        EXPECT_EQ(map.Digital(), e.bDigital);
        EXPECT_EQ(map.Encrypted(), e.bEncrypted);
        EXPECT_EQ(map.Is3D(), e.b3D);
        EXPECT_EQ(map.IsSQLite(), e.bSQLite);
        // A series has an overlay when its overlay directory is not an empty string.
        EXPECT_EQ(map.OverlayDirectory()[0] != '\0', e.bOverlay);
        EXPECT_EQ(map.Projection(), eProjNZTM);
        EXPECT_EQ(map.Origin().East(), 1680000);
        EXPECT_EQ(map.Origin().North(), 5660000);
        // The segment width follows the scale: 4000 at 1:50000 and four times that, 16000, at
        // 1:250000.
        EXPECT_EQ(map.SourceSegmentSize().X(), e.nScale == 50000 ? 4000 : 16000);
        EXPECT_EQ(map.DigitalFormat(), 1);
        EXPECT_LT(map.MinScale(), map.MaxScale());
        EXPECT_STREQ(map.Legend(), e.szLegend);
    }
    // The legends: one column of 512-pixel tiles of a metre a pixel.
    const char* const aszLegends[][2] = {{"Demo Legend50", "Legend50"}, {"Demo Vector Legend50", "VectorLegend50"}};
    for (int i = 0; i < 2; ++i) {
        CSourceMap legend;
        // The legends follow the five series, at rows 5 and 6. They share the series id Legend,
        // and each has a directory that differs from its name.
        legend.LoadFromMemoryTable(&table, 5 + i);
        EXPECT_STREQ(legend.SeriesName(), aszLegends[i][0]);
        EXPECT_STREQ(legend.SeriesId(), "Legend");
        EXPECT_STREQ(legend.SeriesDirectory(), aszLegends[i][1]);
        EXPECT_EQ(legend.SourceSegmentPixelSize().cx, 512);
        EXPECT_EQ(legend.SourceSegmentSize().X(), 512);
        EXPECT_FALSE(legend.Digital() || legend.Encrypted());
    }
}

TEST(ResourceTables, SearchTablesHoldPositionsInSemicircles)
{
    struct STable {
        const char* szFile;
        const char* szVisible;
        const char* szName;
        int nMinimum;
    };
    // Each table lists its own visible fields and a minimum row count, so rows may be added
    // without breaking the test.
    const STable aTables[] = {{"/Places.dat", "Name,Category,East,North", "Name", 50},
                              {"/Roads.dat", "Name,Crossroad,East,North", "Name", 6}};
    for (const STable& t : aTables) {
        SCOPED_TRACE(t.szFile);
        CMemoryTable table("T");
        ASSERT_TRUE(table.LoadFromBinFile(ResourceFile(t.szFile).c_str(), t.szVisible));
        EXPECT_GE(table.Count(), t.nMinimum);
        ASSERT_EQ(table.FieldType(table.FieldIndexOf("East")), eftInteger);
        ASSERT_EQ(table.FieldType(table.FieldIndexOf("North")), eftInteger);
        for (int i = 0; i < table.Count(); ++i) {
            EXPECT_STRNE(table.AsString(i, t.szName), "");
            const double dLon = SemiCirclesToDegrees(table.AsInt(i, "East"));
            const double dLat = SemiCirclesToDegrees(table.AsInt(i, "North"));
            // Every row must lie in a box around New Zealand, 166 to 179 east and 34 to 47.5
            // south. Swapped east and north, or values left in degrees, would fall outside it.
            EXPECT_TRUE(dLon > 166 && dLon < 179 && dLat > -47.5 && dLat < -34) << table.AsString(i, t.szName);
        }
    }
    // The summit of Taranaki lies where the New Zealand grid has it: 1.064 degrees
    // east of the central meridian at 39.3 degrees south is about 91.7 km east of
    // the false easting.
    CMemoryTable places("Places");
    ASSERT_TRUE(places.LoadFromBinFile(ResourceFile("/Places.dat").c_str(), nullptr));
    CWorldPoint pt;
    // Set takes north before east; SetProjection must then succeed in turning the point into New
    // Zealand grid coordinates.
    pt.Set(places.AsInt(0, "North"), places.AsInt(0, "East"), 0, 0);
    ASSERT_TRUE(pt.SetProjection(eProjNZTM));
    EXPECT_STREQ(places.AsString(0, "Name"), "Taranaki / Mount Egmont");
    // Allows 500 either way around the grid position worked out in the comment above.
    EXPECT_NEAR(pt.East(), 1691700, 500);
    EXPECT_NEAR(pt.North(), 5649700, 500);
}

}  // namespace
