// The demo installation read back through the application's own readers:
// series rows, tile keys and names, tile databases, feature records,
// decompression, deciphering and altitude trailers.

#include "DemoMaps.h"
#include "DemoRaster.h"
#include "PictureGolden.h"
#include "TestSupport.h"
#include "TileBlock.h"

#include "display/OrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/LineList.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/Symbology.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Jpeg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using demo::SDemoFeature;
using demo::SDemoPoint;

// Returns the folder named by the OROGRAF_RESOURCES environment variable, or an empty string when
// it is unset. Every resource path below is built by appending "/Name.dat" to this result.
std::string Resources()
{
    // std::getenv gives a null pointer for an unset variable, and building a std::string from null
    // is undefined, hence the check before returning.
    const char* sz = std::getenv("OROGRAF_RESOURCES");
    return sz != nullptr ? sz : "";
}

// ------------------------------------------------------------------ records and clipping

TEST(DemoRecords, FeatureRecordsReadBackInEveryPointEncoding)
{
    // The distance between points decides the encoding: bytes, shorts, or whole positions.
    for (int nStep : {100, 30000, 100000}) {
        // Tags every failure in this pass with the step, so a broken encoding shows which distance
        // caused it.
        SCOPED_TRACE(nStep);
        // The record touches each part the reader handles: id, class, polygon flag, a numeric
        // attribute, two text attributes, a tab-separated text block and three paths.
        SDemoFeature f;
        f.nId = 77;
        f.nClass = 330;
        f.bPolygon = true;
        f.vNumeric = {{1032, 12.5f}};
        // The empty text of attribute 1080 must read back as an empty string and not go missing.
        f.vText = {{1123, "Lake Dive"}, {1080, ""}};
        f.strTextBlock = "Lake Dive\tLake";
        // Path 0 steps nStep east, then nStep south, with 3 m of southward drift; path 1 is empty
        // and path 2 has a single point, so zero- and one-point paths must survive the round trip
        // too.
        f.vPaths = {{{1690000, 5640000}, {1690000 + nStep, 5640000 - 3}, {1690000, 5640000 - nStep}},
                    {},
                    {{1690010, 5639990}}};
        CByteStream stream;
        demo::WriteFeatureRecord(stream, f);
        // A sentinel after the record: ReadInteger only returns 0x12345678 if LoadFromStream
        // consumed exactly the record's bytes, no more and no fewer.
        stream.WriteInteger(0x12345678);  // the next record's first bytes
        // Rewinds so the reader starts at the record's first byte.
        stream.SetPosition(0);
        CDigitalMapFeature feature;
        // Read with format 1, the same format the tile tests below pass for folder and database
        // tiles.
        ASSERT_TRUE(feature.LoadFromStream(&stream, 1));
        EXPECT_EQ(stream.ReadInteger(), 0x12345678);
        EXPECT_EQ(feature.Id(), 77);
        EXPECT_EQ(feature.Class(), 330);
        EXPECT_TRUE(feature.Polygon());
        // A feature with a nonzero id such as 77 is expected to be selectable.
        EXPECT_TRUE(feature.Selectable());
        EXPECT_FLOAT_EQ(feature.NumericAttribute(1032), 12.5f);
        // Name() is expected to return the text of attribute 1123.
        EXPECT_STREQ(feature.Name(), "Lake Dive");
        EXPECT_STREQ(feature.StringAttribute(1080), "");
        // Each tab-separated field of the text block becomes a line ending in CR LF: "Lake
        // Dive\tLake" gives "Lake Dive\r\nLake\r\n".
        EXPECT_STREQ(feature.PopupInfo(), "Lake Dive\r\nLake\r\n");
        ASSERT_EQ(feature.PathCount(), 3);
        ASSERT_EQ(feature.Path(0)->Count(), 3);
        EXPECT_EQ(feature.Path(1)->Count(), 0);
        ASSERT_EQ(feature.Path(2)->Count(), 1);
        // Points are compared exactly, so no encoding may round; at step 100000 the second point
        // lies 100 km east of the first.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(feature.Path(0)->Point(i)->East(), f.vPaths[0][static_cast<size_t>(i)].nEast);
            EXPECT_EQ(feature.Path(0)->Point(i)->North(), f.vPaths[0][static_cast<size_t>(i)].nNorth);
        }
        // The lone point of path 2 keeps its position.
        EXPECT_EQ(feature.Path(2)->Point(0)->East(), 1690010);
    }
}

// The tile is half-open: a point on its west or north edge is inside, one on its east or south
// edge is outside.
TEST(DemoRecords, FeaturesAreCutToTheTileWithTheTilesEdgeRule)
{
    // The tile 1000 <= east < 2000, 5000 < north <= 6000.
    auto clip = [](const SDemoFeature& f, SDemoFeature& piece) { return demo::ClipFeatureToTile(f, 1000, 6000, 2000, 5000, piece); };
    // One output feature reused across every clip below; each call fills it afresh.
    SDemoFeature piece;
    SDemoFeature line;
    line.nId = 5;
    // Traced through: the line enters at the west edge at (1000, 5500), turns at (1500, 5500) and
    // leaves through the north edge at (1500, 6000), so the piece is exactly those three points.
    line.vPaths = {{{500, 5500}, {1500, 5500}, {1500, 7000}}};
    // True means something of the feature is left in the tile; the piece keeps the feature's id.
    ASSERT_TRUE(clip(line, piece));
    EXPECT_EQ(piece.nId, 5);
    ASSERT_EQ(piece.vPaths.size(), 1u);
    const std::vector<SDemoPoint> vExpected = {{1000, 5500}, {1500, 5500}, {1500, 6000}};
    EXPECT_EQ(piece.vPaths[0], vExpected);
    // A line that leaves and comes back gives two pieces.
    line.vPaths = {{{1200, 5500}, {2500, 5500}, {2500, 5800}, {1200, 5800}}};
    // The line runs east past 2000 at north 5500, goes north outside the tile and returns west at
    // 5800, which leaves two separate pieces inside the tile.
    ASSERT_TRUE(clip(line, piece));
    EXPECT_EQ(piece.vPaths.size(), 2u);
    line.vPaths = {{{2500, 5500}, {3000, 5500}}};
    // A line wholly east of the tile leaves nothing, and clip returns false.
    EXPECT_FALSE(clip(line, piece));

    SDemoFeature area;
    area.bPolygon = true;
    // The outer ring spans 0 to 9000 on both axes and so covers the tile whole; the triangle hole
    // lies inside the tile.
    area.vPaths = {{{0, 0}, {9000, 0}, {9000, 9000}, {0, 9000}}, {{1400, 5400}, {1600, 5400}, {1500, 5600}}};
    ASSERT_TRUE(clip(area, piece));
    ASSERT_EQ(piece.vPaths.size(), 2u);  // the whole tile, with its hole
    // The outer ring is cut down to the tile's four corners, while the hole lies wholly inside and
    // comes through unchanged.
    EXPECT_EQ(piece.vPaths[0].size(), 4u);
    EXPECT_EQ(piece.vPaths[1], area.vPaths[1]);
    // This outer ring lies east of 3000 and misses the tile, so although the hole lies inside the
    // tile nothing is kept.
    area.vPaths = {{{3000, 0}, {9000, 0}, {9000, 9000}}, {{1400, 5400}, {1600, 5400}, {1500, 5600}}};
    EXPECT_FALSE(clip(area, piece));

    struct SPoint {
        SDemoPoint pt;
        bool bIn;
    };
    // The four points probe each edge of the tile: west (1000) and north (6000) count as inside,
    // east (2000) and south (5000) as outside.
    for (const SPoint& p : {SPoint{{1000, 5500}, true}, SPoint{{2000, 5500}, false}, SPoint{{1500, 6000}, true},
                            SPoint{{1500, 5000}, false}}) {
        SDemoFeature point;
        point.vPaths = {{p.pt}};
        EXPECT_EQ(clip(point, piece), p.bIn) << p.pt.nEast << " " << p.pt.nNorth;
    }
}

// ------------------------------------------------------------------ name placement

// Names crowding one point take its sides while there is room (right
// first); the others stand off it on leaders, clear of them all.
TEST(DemoNames, ACrowdedPointsLastNamesStandOffOnLeaders)
{
    // One hut with nine names all at its point forces the placer to run out of room beside it.
    demo::SDemoWorld world;
    demo::SDemoFeature hut;
    hut.nClass = demo::kClassHut;
    hut.vPaths = {{{1690000, 5650000}}};
    world.vFeatures.push_back(hut);
    for (int i = 0; i < 9; ++i)
        world.vNames.push_back({demo::EDemoName::kHut, "Hut " + std::to_string(i), {1690000, 5650000}});
    // The second argument is metres per pixel, as the map tests below compute it; at 10 m a pixel,
    // 10 pixels are 100 m. The false is the small-scale flag.
    const std::vector<demo::SRasterName> vNames = demo::PlaceRasterNames(world, 10, false);
    // None of the nine names is dropped: those that find no room beside the point go on leaders.
    ASSERT_EQ(vNames.size(), 9u);
    // Metres from the hut to the nearest point of a name.
    auto distance = [](const demo::SDemoBox& p_box) {
        const double dx = std::max({p_box.dLeft - 1690000, 1690000 - p_box.dRight, 0.0});
        const double dy = std::max({p_box.dBottom - 5650000, 5650000 - p_box.dTop, 0.0});
        return std::hypot(dx, dy);
    };
    // The first name takes the right-hand side: its left edge lies east of the hut.
    EXPECT_FALSE(vNames[0].bLeader);
    EXPECT_GT(vNames[0].box.dLeft, 1690000);
    // The last name no longer fits beside the hut and stands on a leader.
    EXPECT_TRUE(vNames[8].bLeader);
    for (size_t i = 0; i < vNames.size(); ++i) {
        // Beside the hut within 10 pixels; on a leader farther.
        EXPECT_EQ(distance(vNames[i].box) > 100, vNames[i].bLeader) << i;
        // Every name is compared with every earlier one, which covers each pair once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(vNames[i].box.Overlaps(vNames[j].box)) << i << " " << j;
    }
    // The leader is drawn: ink between the hut and the name.
    QImage picture(200, 200, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent lets ink be counted by alpha alone.
    picture.fill(Qt::transparent);
    // 0.1 pixels a metre with north up puts the hut at pixel (100, 100): x = 0.1 * 1690000 -
    // 169000 + 100 = 100.
    const QTransform toPixels(0.1, 0, 0, -0.1, -1690000 * 0.1 + 100, 5650000 * 0.1 + 100);
    {
        QPainter painter(&picture);
        // The letters are cleared, so whatever ink is counted comes from the rest of what
        // DrawRasterName draws for a name on a leader.
        demo::SRasterName letters = vNames[8];
        letters.strText.clear();
        demo::DrawRasterName(painter, letters, toPixels);
    }
    int nInk = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            nInk += qAlpha(picture.pixel(x, y)) > 0;
    // More than 5 inked pixels are needed; a handful could be noise from antialiasing.
    EXPECT_GT(nInk, 5);
}

// ------------------------------------------------------------------ the installation

class DemoInstallation : public ::testing::Test {
protected:
    // Builds the installation once for every test in the suite and keeps the outcome and error, so
    // each test's SetUp can report them.
    static void SetUpTestSuite()
    {
        // Owned by the suite: it is created here and deleted in TearDownTestSuite, so it outlives
        // every test.
        s_pFolder = new testsupport::CTempFolder();
        std::string strError;
        // The same seed is given to CDemoTerrain in the tests, so the heights and summit they
        // compute agree with the tiles written here.
        s_bMade = demo::WriteDemoInstallation(s_pFolder->Path().c_str(), Resources().c_str(), demo::kDefaultSeed,
                                              strError);
        s_strError = strError;
    }
    static void TearDownTestSuite()
    {
        // Deleting the folder object ends the suite's installation; the pointer is reset so
        // nothing uses it afterwards.
        delete s_pFolder;
        s_pFolder = nullptr;
    }
    void SetUp() override
    {
        // If building the installation failed, every test stops here with the builder's message.
        ASSERT_TRUE(s_bMade) << s_strError;
        // The series table gives one row per map series; the tests address the rows by index.
        ASSERT_TRUE(m_series.LoadFromBinFile((Resources() + "/Series.dat").c_str(), nullptr));
        CMemoryTable places("Places");
        ASSERT_TRUE(places.LoadFromBinFile((Resources() + "/Places.dat").c_str(), nullptr));
        std::string strError;
        // The places feed CDemoTerrain; they must match those the installation was built from, or
        // the terrain heights and summit computed below would not agree with the tiles.
        ASSERT_TRUE(demo::DemoPlacesFromTable(places, m_vPlaces, strError)) << strError;
    }

    // The series of a row, rooted in the installation.
    std::unique_ptr<CSourceMap> Series(int p_iRow, const std::string& p_strRoot = s_pFolder->Path())
    {
        auto pMap = std::make_unique<CSourceMap>();
        pMap->LoadFromMemoryTable(&m_series, p_iRow);
        pMap->SetPath(p_strRoot.c_str());
        return pMap;
    }

    // The centres of the tiles that cover the demo area.
    static std::vector<CProjectedPoint> TileCentres(CSourceMap& p_map)
    {
        // The loops step a whole tile at a time from the area's north-west tile centre. A centre
        // is kept while its tile's west edge lies west of the area's east edge and its north edge
        // lies north of the area's south edge, so partly covered tiles count as well. For example,
        // with W = 4000 over an area 6000 m wide, the centres are West + 2000 and West + 6000.
        std::vector<CProjectedPoint> v;
        const int W = p_map.SourceSegmentSize().X(), H = p_map.SourceSegmentSize().Y();
        for (int n = demo::kAreaNorth - H / 2; n > demo::kAreaSouth - H / 2; n -= H)
            for (int e = demo::kAreaWest + W / 2; e < demo::kAreaEast + W / 2; e += W)
                v.emplace_back(e, n);
        return v;
    }

    // A database series fetches the tile's record by its key; any other series reads the tile's
    // file.
    static void TileBytes(CSourceMap& p_map, CProjectedPoint p_pt, CByteStream& p_stream)
    {
        if (p_map.IsSQLite()) {
            p_map.OpenDatabase();
            p_map.GetMapData(p_map.RecordKey(p_pt), &p_stream);
        } else {
            p_stream.LoadFromFile(p_map.SegmentFileName(p_pt));
        }
    }

    // A grid starts with its column and row counts: signed shorts after the features of a vector
    // tile, unsigned shorts in a raster tile's block. Exactly two bytes per sample must remain
    // after that header, so the grid fills the stream to its end; 41 by 41 samples leaves 3362
    // bytes.
    static void ExpectAltitudeGrid(CByteStream& p_grid, bool p_bSigned)
    {
        const int nColumns = p_bSigned ? p_grid.ReadShort() : p_grid.ReadUnsignedShort();
        const int nRows = p_bSigned ? p_grid.ReadShort() : p_grid.ReadUnsignedShort();
        EXPECT_EQ(nColumns, 41);
        EXPECT_EQ(nRows, 41);
        EXPECT_EQ(p_grid.Length() - p_grid.Position(), 2 * nColumns * nRows);
    }

    // Shared by every test of the suite, set once in SetUpTestSuite.
    static testsupport::CTempFolder* s_pFolder;
    static bool s_bMade;
    static std::string s_strError;
    // Loaded afresh in each test's SetUp.
    CMemoryTable m_series{"Series"};
    std::vector<demo::SDemoPlace> m_vPlaces;
};

testsupport::CTempFolder* DemoInstallation::s_pFolder = nullptr;
bool DemoInstallation::s_bMade = false;
std::string DemoInstallation::s_strError;

TEST_F(DemoInstallation, EveryTileReadsBack)
{
    // Same seed and places as the installation, so heights can be compared with the tiles.
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    // Classes are gathered separately for the folder series and the database series, because the
    // two are expected to hold different sets.
    std::set<int> setVectorClasses, setDatabaseClasses;
    for (int iRow = 0; iRow < m_series.Count(); ++iRow) {
        std::unique_ptr<CSourceMap> pMap = Series(iRow);
        // The legend's tiles lie in the resource folder, not the map root.
        if (CAsciiString(pMap->SeriesId()).CompareNoCase("Legend") == 0)
            continue;
        SCOPED_TRACE(pMap->SeriesName());
        // Each series row must find its files under the installation root.
        ASSERT_TRUE(pMap->MapInstalled());
        const std::vector<CProjectedPoint> vCentres = TileCentres(*pMap);
        // Thirty tile centres are expected for each 1:50 000 series and four for any other scale.
        EXPECT_EQ(vCentres.size(), pMap->RealScale() == 50000 ? 30u : 4u);
        for (CProjectedPoint pt : vCentres) {
            // Tags failures with the tile's record key.
            SCOPED_TRACE(static_cast<const char*>(pMap->RecordKey(pt)));
            ASSERT_TRUE(pMap->PointInMap(pt));
            CByteStream tile;
            TileBytes(*pMap, pt, tile);
            ASSERT_GT(tile.GetSize(), 0);
            // A vector tile is compressed; once uncompressed it holds a feature count, the feature
            // records, and then the altitude grid.
            if (pMap->Digital()) {
                CByteStream payload;
                ASSERT_TRUE(tile.Uncompress(&payload));
                payload.SetPosition(0);
                const int nCount = payload.ReadInteger();
                // More than 10 features per tile are expected, so a tile with almost nothing in it
                // fails.
                EXPECT_GT(nCount, 10);
                for (int i = 0; i < nCount; ++i) {
                    CDigitalMapFeature feature;
                    // Each record must parse in the series' own format; a record that failed here
                    // would throw off every later read in the payload.
                    ASSERT_TRUE(feature.LoadFromStream(&payload, pMap->DigitalFormat()));
                    // Every feature can be picked but the land, a background fill.
                    EXPECT_EQ(feature.Id() == 0, feature.Class() == demo::kClassLand) << feature.Class();
                    EXPECT_GT(feature.PathCount(), 0);
                    (pMap->IsSQLite() ? setDatabaseClasses : setVectorClasses).insert(feature.Class());
                }
                // The features must end exactly where the signed altitude grid begins, and the
                // grid then runs to the payload's end.
                ExpectAltitudeGrid(payload, true);
            } else {
                // The reader is told whether the tile is enciphered; Open is told whether the tile
                // carries 3D data.
                CJPEGFile reader(pMap->Encrypted());
                ASSERT_TRUE(reader.Open(&tile, pMap->Is3D()));
                platform::CImage image;
                std::string strError;
                ASSERT_TRUE(platform::DecodeJpeg(reader.Data(), reader.JpegSize(), image, &strError)) << strError;
                // Every raster tile decodes to 400 by 400 pixels.
                EXPECT_EQ(image.Width(), 400);
                EXPECT_EQ(image.Height(), 400);
                CByteStream block, grid;
                reader.CopyJpeg(&block);
                // What CopyJpeg writes is empty unless the series is 3D; for a 3D series it
                // uncompresses to the altitude grid, whose counts are unsigned.
                EXPECT_EQ(block.GetSize() > 0, pMap->Is3D());
                if (pMap->Is3D()) {
                    ASSERT_TRUE(block.Uncompress(&grid));
                    grid.SetPosition(0);
                    ExpectAltitudeGrid(grid, false);
                }
            }
            // A series with an overlay directory has a separate overlay file for each tile
            // address.
            if (pMap->OverlayDirectory()[0] != '\0') {
                int nRow = 0, nColumn = 0;
                // The overlay file is named from the tile's row and column, not from the point.
                pMap->SegmentAddress(pt, nRow, nColumn);
                CByteStream overlay, payload;
                overlay.LoadFromFile(OverlayFileName(pMap.get(), nRow, nColumn));
                ASSERT_TRUE(overlay.Uncompress(&payload));
                payload.SetPosition(0);
                const int nCount = payload.ReadInteger();
                for (int i = 0; i < nCount; ++i) {
                    CDigitalMapFeature feature;
                    ASSERT_TRUE(feature.LoadFromStream(&payload, pMap->DigitalFormat()));
                    // Overlays may only hold classes 173 and 55.
                    EXPECT_TRUE(feature.Class() == 173 || feature.Class() == 55) << feature.Class();
                }
                // An overlay carries no trailer: its features end the payload.
                EXPECT_EQ(payload.Position(), payload.Length());
            }
            // The tile as the map views load it, with its overlay when the
            // series has one; its altitudes are the terrain's.
            std::unique_ptr<CMapSegment> pSegment(
                pMap->MapSegment(pt, CSize(400, 400), false, false, true, kDrawLayer2));
            // The segment is not blank before it is loaded, and it must still not be blank once
            // Load has run.
            ASSERT_FALSE(pSegment->Blank());
            pSegment->Load(false, false);
            EXPECT_FALSE(pSegment->Blank());
            if (pMap->Digital()) {
                // A loaded vector tile sorts its features into more than 3 class lists.
                EXPECT_GT(pSegment->ClassLists().Count(), 3);
            }
            if (pMap->Is3D()) {
                // The probe lies 300 m east and 700 m south of the tile's centre, away from the
                // point the tile was addressed by. Terrain below sea level is compared as zero,
                // and the tile's altitude must come within 25 m.
                CProjectedPoint ptProbe(pt.East() + 300, pt.North() - 700);
                const double dTerrain = std::max(0.0, terrain.Height(ptProbe.East(), ptProbe.North()));
                EXPECT_NEAR(pSegment->Altitude(ptProbe), dTerrain, 25);
            }
        }
    }
    // What the vector maps show: land and sea, coastline, contours and index
    // contours, rivers and streams, a lake, roads, tracks, forest, every
    // pattern fill, huts, peaks, and names of three kinds.
    const std::set<int> setExpected = {311, 303, 110, 23,  7,   29,  24,  330, 2014, 173, 324, 304, 308, 312, 318,
                                       321, 322, 323, 325, 336, 338, 339, 340, 342, 348, 105, 12, 2002, 2003, 2006};
    // Exact equality, so a class the folder maps stop drawing, or one they start drawing, both
    // fail.
    EXPECT_EQ(setVectorClasses, setExpected);
    // The database series carries its names as label features of every
    // detail level in place of the point names.
    std::set<int> setDatabase = setExpected;
    // The three point-name classes are taken out; the database carries its names as label features
    // instead.
    for (int n : {2002, 2003, 2006})
        setDatabase.erase(n);
    // Localities and the sea from layer 0, peaks and lakes from layer 1,
    // huts and rivers from layer 2 on.
    for (int n : {5401, 4112, 5301, 4012, 4003, 5001, 4011, 4002, 4015, 5101, 4010, 4001, 4014, 5201, 4009, 4000, 4013})
        setDatabase.insert(n);
    // The database must hold the folder's classes less the point names, plus exactly the label
    // classes of levels 0 to 4.
    EXPECT_EQ(setDatabaseClasses, setDatabase);
}

TEST_F(DemoInstallation, CopiesOfASeriesHoldTheSameMap)
{
    // Series rows: 0 raster folder, 1 enciphered, 2 vector folder, 3 vector database.
    std::unique_ptr<CSourceMap> pPlain = Series(0), pEnciphered = Series(1);
    std::unique_ptr<CSourceMap> pFolder = Series(2), pDatabase = Series(3);
    // Totals across all tiles; they are checked once the loop is done.
    int nLabels = 0, nLabelsOnEdges = 0, nFolderNames = 0;
    std::set<std::string> setFolderNames, setDatabaseNames;
    // The plain raster series supplies the tile centres, and the same centres address the other
    // three series, which therefore share its tiling.
    for (CProjectedPoint pt : TileCentres(*pPlain)) {
        SCOPED_TRACE(static_cast<const char*>(pPlain->RecordKey(pt)));
        // The database holds the folder's features less the point names,
        // then its label features, each whole.
        std::vector<std::unique_ptr<CDigitalMapFeature>> apFolder, apDatabase;
        // The same reading is done for the folder tile and for the database tile, each into its
        // own list.
        for (auto [pMap, papFeatures] : {std::pair{pFolder.get(), &apFolder}, std::pair{pDatabase.get(), &apDatabase}}) {
            CByteStream tile, payload;
            TileBytes(*pMap, pt, tile);
            ASSERT_TRUE(tile.Uncompress(&payload));
            payload.SetPosition(0);
            const int nCount = payload.ReadInteger();
            for (int i = 0; i < nCount; ++i) {
                papFeatures->push_back(std::make_unique<CDigitalMapFeature>());
                // Format 1 for both series, as in the record test at the top.
                ASSERT_TRUE(papFeatures->back()->LoadFromStream(&payload, 1));
            }
        }
        // The folder's point names show the texts the database shows on
        // level 2, each placed as level 2 places its labels but with lines
        // 130 m high (156 m for localities), whatever height the
        // database's levels give their names.
        for (const auto& pFeature : apFolder)
            if (demo::IsPointTextClass(static_cast<unsigned short>(pFeature->Class()))) {
                // A point name is a four-corner quad with its text.
                ASSERT_EQ(pFeature->PathCount(), 1);
                ASSERT_EQ(pFeature->Path(0)->Count(), 4);
                ASSERT_NE(pFeature->Name(), nullptr);
                const std::string strName = pFeature->Name();
                setFolderNames.insert(strName);
                const CDigitalMapPath& quad = *pFeature->Path(0);
                // The height is the distance from corner 0 to corner 3, and it is shared among the
                // lines, one more than the tabs. For example, a name with one tab in a quad 260 m
                // high gives 130 m a line.
                const double dHeight = std::hypot(double(quad.East(3)) - quad.East(0), double(quad.North(3)) - quad.North(0));
                const double dLine = dHeight / double(1 + std::count(strName.begin(), strName.end(), '\t'));
                EXPECT_TRUE(std::fabs(dLine - 130) <= 1.5 || std::fabs(dLine - 156) <= 1.5) << strName << ": " << dLine;
                ++nFolderNames;
            }
        // The database's level 2 label classes, as in the level table of the name test below,
        // supply the names the folder's point names must match.
        for (const auto& pFeature : apDatabase)
            if (std::set<int>{4002, 4011, 4015, 5001}.count(pFeature->Class()) != 0 && pFeature->Name())
                setDatabaseNames.insert(pFeature->Name());

        // Walking both lists in step: the database must hold the folder's features other than
        // point names, in the same order and with the same ids and classes.
        size_t iDatabase = 0;
        for (const auto& pFeature : apFolder) {
            if (demo::IsPointTextClass(static_cast<unsigned short>(pFeature->Class())))
                continue;
            ASSERT_LT(iDatabase, apDatabase.size());
            EXPECT_EQ(apDatabase[iDatabase]->Id(), pFeature->Id());
            EXPECT_EQ(apDatabase[iDatabase]->Class(), pFeature->Class());
            ++iDatabase;
        }
        const CProjectedRect rectTile = pPlain->SegmentRect(pt);
        // Whatever the database holds after those features are its labels.
        for (; iDatabase < apDatabase.size(); ++iDatabase) {
            CDigitalMapFeature& label = *apDatabase[iDatabase];
            ASSERT_EQ(label.PathCount(), 1);
            ASSERT_EQ(label.Path(0)->Count(), 4);
            ASSERT_NE(label.Name(), nullptr);
            ++nLabels;
            const CProjectedRect r = *label.Path(0)->ProjectedBounds();
            // A label counts as on an edge when any part leaves the half-open tile, that is west
            // of its west edge, at or past its east edge, north of its north edge, or at or south
            // of its south edge. More than ten such labels show that labels are kept whole and not
            // cut at the edge.
            nLabelsOnEdges += r.Left() < rectTile.Left() || r.Right() >= rectTile.Right() || r.Top() > rectTile.Top()
                              || r.Bottom() <= rectTile.Bottom();
        }

        CByteStream plainTile, encipheredTile;
        TileBytes(*pPlain, pt, plainTile);
        TileBytes(*pEnciphered, pt, encipheredTile);
        // The enciphered tile's bytes must differ from the plain one's, yet both must decode to
        // the same picture.
        EXPECT_FALSE(plainTile.IsIdentical(encipheredTile));
        CJPEGFile plain(false), enciphered(true);
        plain.Open(&plainTile, true);
        enciphered.Open(&encipheredTile, true);
        platform::CImage a, b;
        ASSERT_TRUE(platform::DecodeJpeg(plain.Data(), plain.JpegSize(), a));
        ASSERT_TRUE(platform::DecodeJpeg(enciphered.Data(), enciphered.JpegSize(), b));
        // Compares the two decoded pictures pixel by pixel.
        EXPECT_TRUE(a.Qt() == b.Qt());
    }
    EXPECT_GT(nLabels, 100);
    EXPECT_GT(nLabelsOnEdges, 10);
    EXPECT_GT(nFolderNames, 20);
    // Every folder point name appears among the database's level 2 labels, and no label there is
    // missing from the folder.
    EXPECT_EQ(setFolderNames, setDatabaseNames);
}

TEST_F(DemoInstallation, SheetsNameTheMapUnderAPoint)
{
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromBinFile((Resources() + "/Sheets.dat").c_str(), nullptr));
    struct SCase {
        int iRow;
        CProjectedPoint pt;
        const char* szText;
    };
    // The first two points lie one metre apart on either side of east 1692000 and are expected to
    // name different sheets; the last point lies outside the covered area.
    const SCase aCases[] = {
        {0, CProjectedPoint(1691999, 5650000), "DM01 Taranaki West Demo Topo50 (synthetic) Edition 1 2026"},
        {3, CProjectedPoint(1692000, 5650000), "DM02 Taranaki East Demo Vector50 database (synthetic) Edition 1 2026"},
        {4, CProjectedPoint(1692000, 5650000), "DM250 Taranaki Demo Topo250 (synthetic) Edition 1 2026"},
        {0, CProjectedPoint(1710000, 5650000), "Map not available"},
    };
    for (const SCase& c : aCases) {
        std::unique_ptr<CSourceMap> pMap = Series(c.iRow);
        // The caller owns the returned description.
        std::unique_ptr<CAsciiString> pText(pMap->MapDescription(c.pt, &sheets));
        EXPECT_STREQ(*pText, c.szText);
    }
}

TEST_F(DemoInstallation, FeaturesJoinAgainAcrossTiles)
{
    // The round-the-mountain track is cut into many tiles under one id.
    std::unique_ptr<CSourceMap> pMap = Series(2);
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    // The track is a ring around the summit, so a point 3800 m east of the summit lies on it.
    const SDemoPoint ptSummit = terrain.Summit();
    CProjectedPoint pt(ptSummit.nEast + 3800, ptSummit.nNorth);
    CByteStream tile;
    TileBytes(*pMap, pt, tile);
    CByteStream payload;
    ASSERT_TRUE(tile.Uncompress(&payload));
    payload.SetPosition(0);
    const int nCount = payload.ReadInteger();
    std::unique_ptr<CDigitalMapFeature> pTrack;
    // Stops at the first feature with the track's name; the tile holds just one piece of it.
    for (int i = 0; i < nCount && !pTrack; ++i) {
        auto pFeature = std::make_unique<CDigitalMapFeature>();
        pFeature->LoadFromStream(&payload, 1);
        if (pFeature->Name() != nullptr && std::string(pFeature->Name()) == "Round the Mountain Track")
            pTrack = std::move(pFeature);
    }
    ASSERT_TRUE(pTrack);
    // Joins the pieces of the track that share its id across the neighbouring tiles; the caller
    // owns the result.
    std::unique_ptr<CDigitalMapLineList> pLines(pMap->CompleteMapFeaturePath(pt, pTrack.get()));
    ASSERT_TRUE(pLines);
    // 7 x 7 tiles of 4 km hold the whole ring of 3.8 km radius: one closed line.
    ASSERT_EQ(pLines->Count(), 1);
    CDigitalMapLine* pLine = pLines->Line(0);
    EXPECT_GT(pLine->Count(), 100);
    // A closed ring ends where it starts.
    EXPECT_EQ(pLine->Start()->East(), pLine->End()->East());
    EXPECT_EQ(pLine->Start()->North(), pLine->End()->North());
}

TEST_F(DemoInstallation, SameSeedGivesTheSameBytes)
{
    testsupport::CTempFolder again;
    std::string strError;
    // A second installation is built with the same seed in a fresh folder.
    ASSERT_TRUE(demo::WriteDemoInstallation(again.Path().c_str(), Resources().c_str(), demo::kDefaultSeed, strError))
        << strError;
    namespace fs = std::filesystem;
    int nFiles = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s_pFolder->Path())) {
        if (!entry.is_regular_file())
            continue;
        // The relative path locates the matching file in the second folder.
        const std::string strRelative = fs::relative(entry.path(), s_pFolder->Path()).string();
        // Byte for byte: anything in the build that varies between runs would show up here.
        EXPECT_EQ(testsupport::ReadWholeFile(entry.path().string()),
                  testsupport::ReadWholeFile(again.File(strRelative)))
            << strRelative;
        // Counts files in the suite's installation, so a file missing from it is caught as well.
        ++nFiles;
    }
    // 30 tiles in each 50 000 series but the database, 30 overlay tiles, 4 small-scale tiles, 1 database.
    EXPECT_EQ(nFiles, 30 * 4 + 4 + 1);
}

TEST_F(DemoInstallation, FreshMachineGetsTheInstallationOnce)
{
    testsupport::CTempFolder root;
    std::string strError;
    bool bMade = false;
    // On an empty root the demo is installed and bMade reports that it was.
    ASSERT_TRUE(demo::InstallDemoIfMissing(root.Path().c_str(), Resources().c_str(), demo::kDefaultSeed, bMade,
                                           strError))
        << strError;
    EXPECT_TRUE(bMade);
    // The installed database is byte for byte the one the suite wrote.
    EXPECT_EQ(testsupport::ReadWholeFile(root.File("Demo/Vector50.sqlite")),
              testsupport::ReadWholeFile(s_pFolder->File("Demo/Vector50.sqlite")));
    // Only the demo folder is left: the staging folder is gone.
    int nEntries = 0;
    // After installing, the root holds the Demo folder and nothing else.
    for (const auto& entry : std::filesystem::directory_iterator(root.Path())) {
        EXPECT_EQ(entry.path().filename(), "Demo");
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 1);
    // A demo folder that is there is left as it is, whatever it holds.
    std::filesystem::remove_all(root.File("Demo/Topo250"));
    // With a folder removed and a foreign file added, the second call must neither repair the
    // first nor delete the second.
    ASSERT_TRUE(testsupport::WriteWholeFile(root.File("Demo/mine.txt"), "keep"));
    ASSERT_TRUE(demo::InstallDemoIfMissing(root.Path().c_str(), Resources().c_str(), demo::kDefaultSeed, bMade,
                                           strError));
    // The mere presence of the Demo folder is enough for the call to succeed without installing
    // anything.
    EXPECT_FALSE(bMade);
    EXPECT_FALSE(std::filesystem::exists(root.File("Demo/Topo250")));
    EXPECT_EQ(testsupport::ReadWholeFile(root.File("Demo/mine.txt")), "keep");
}

TEST_F(DemoInstallation, MissingResourcesAreReported)
{
    testsupport::CTempFolder empty, root;
    std::string strError;
    // The resource folder is empty, so the build fails, and its message names Places.dat.
    EXPECT_FALSE(demo::WriteDemoInstallation(root.Path().c_str(), empty.Path().c_str(), 1, strError));
    EXPECT_NE(strError.find("Places.dat"), std::string::npos) << strError;
    // Writing resources into the empty folder with seed 1 fails as well.
    EXPECT_FALSE(demo::WriteDemoResources(empty.Path().c_str(), 1, strError));
    // The failed build leaves the target root untouched.
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

// Pictures of a few tiles, checked in: the generated maps change only on purpose.
// OROGRAF_UPDATE_GOLDENS=1 writes them afresh.
TEST_F(DemoInstallation, TilesLookAsBefore)
{
    struct SGolden {
        int iRow;
        CProjectedPoint pt;
        const char* szFile;
    };
    // Two tiles of series row 0 and one of row 4, each compared with its own picture file.
    const SGolden aGoldens[] = {{0, CProjectedPoint(1690000, 5650000), "topo50-000800-000800.png"},
                                {0, CProjectedPoint(1682000, 5654000), "topo50-000400-000000.png"},
                                {4, CProjectedPoint(1690000, 5650000), "topo250-000000-000000.png"}};
    for (const SGolden& golden : aGoldens) {
        SCOPED_TRACE(golden.szFile);
        std::unique_ptr<CSourceMap> pMap = Series(golden.iRow);
        CByteStream tile;
        TileBytes(*pMap, golden.pt, tile);
        CJPEGFile reader(pMap->Encrypted());
        // Open's result is not checked, since DecodeJpeg's assertion catches a tile that did not
        // open.
        reader.Open(&tile, pMap->Is3D());
        platform::CImage image;
        ASSERT_TRUE(platform::DecodeJpeg(reader.Data(), reader.JpegSize(), image));
        // The 200 by 200 crop below assumes a 400-pixel tile.
        ASSERT_EQ(image.Width(), 400);
        // The middle of the tile is enough, and keeps the pictures small.
        testsupport::ExpectLooksLikeGolden(image.Qt().copy(100, 100, 200, 200),
                                           testsupport::Fixture(std::string("demo/") + golden.szFile));
    }
}

// Blocks of 3 x 3 tiles as the tile render tool draws them: every tile in its
// place, north up, pixel for pixel as drawn alone; missing tiles left white.
TEST_F(DemoInstallation, BlocksOfTilesDrawAroundTheMiddleTileNorthUp)
{
    const CProjectedPoint ptMiddle(1690000, 5650000);
    // The tile render tool's default drawing settings.
    const tilerender::STileDrawing drawing;
    for (int iRow = 0; iRow < m_series.Count(); ++iRow) {
        SCOPED_TRACE(iRow);
        std::unique_ptr<CSourceMap> pMap = Series(iRow);
        if (CAsciiString(pMap->SeriesId()).CompareNoCase("Legend") == 0)
            continue;
        int nRow = 0, nColumn = 0;
        // The address of the tile holding the middle point; its neighbours are found from this row
        // and column.
        pMap->SegmentAddress(ptMiddle, nRow, nColumn);
        int nDrawn = 0;
        // nDrawn reports how many of the 9 cells held a tile.
        const platform::CImage block = tilerender::RenderBlock(*pMap, nRow, nColumn, 3, drawing, nDrawn);
        const int nSide = pMap->SourceSegmentPixelSize().cx;
        ASSERT_EQ(block.Width(), 3 * nSide);
        ASSERT_EQ(block.Height(), 3 * nSide);
        // RGB32 for both sides, so the comparisons below ignore alpha.
        const QImage blockRgb = block.Qt().convertToFormat(QImage::Format_RGB32);
        // The whole 1:50 000 neighbourhood lies in the demo area; the
        // 1:250 000 series has four tiles there, east and south of the middle
        // one (rows count southwards).
        EXPECT_EQ(nDrawn, pMap->RealScale() == 250000 ? 4 : 9);

        // Neighbouring tiles' addresses differ by this unit, so the cell at grid (i, j) is
        // addressed nRow + (i - 1) * g, nColumn + (j - 1) * g.
        const int g = pMap->AddressUnit();
        int nSeen = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const platform::CImage tile = tilerender::RenderTile(*pMap, nRow + (i - 1) * g, nColumn + (j - 1) * g,
                                                                     drawing);
                // Grid row i is the block's pixel row band i and column j its column band j, so
                // north is up and east is right.
                const QImage region = blockRgb.copy(j * nSide, i * nSide, nSide, nSide);
                // A cell with no tile must be pure white.
                if (tile.IsNull()) {
                    QImage white(nSide, nSide, QImage::Format_RGB32);
                    white.fill(Qt::white);
                    EXPECT_TRUE(region == white) << "tile " << i << "," << j << " should be white";
                } else {
                    ++nSeen;
                    // Vector tiles are transparent where nothing is drawn.
                    QImage expected(nSide, nSide, QImage::Format_RGB32);
                    expected.fill(Qt::white);
                    // A tile drawn alone is composited over white the way the block is, so
                    // transparent areas compare equal.
                    QPainter(&expected).drawImage(0, 0, tile.Qt());
                    EXPECT_TRUE(region == expected) << "tile " << i << "," << j << " is not in its place";
                }
            }
        }
        // The cells found with tiles must match the count that RenderBlock reported.
        EXPECT_EQ(nSeen, nDrawn);
    }
}

// ------------------------------------------------------------------ names

// The names every demo map prints, where they are placed: on no map and on
// no detail level do two of them overlap, and none covers a hut's or a
// peak's symbol. A raster map's names scale with its picture, so one
// placement serves every zoom step; the database series has one placement
// per detail level.
TEST_F(DemoInstallation, NoTwoNamesOverlapOnAnyMap)
{
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    demo::SDemoWorld world;
    demo::BuildDemoWorld(terrain, m_vPlaces, world);
    // More than 20 names, so the overlap checks have something to check.
    ASSERT_GT(world.vNames.size(), 20u);
    // Lists each overlapping pair as "i/j" so a failure names them; an empty string means no two
    // boxes overlap.
    auto overlapping = [](const std::vector<demo::SDemoBox>& p_vBoxes) {
        std::string str;
        for (size_t i = 0; i < p_vBoxes.size(); ++i)
            for (size_t j = i + 1; j < p_vBoxes.size(); ++j)
                if (p_vBoxes[i].Overlaps(p_vBoxes[j]))
                    str += " " + std::to_string(i) + "/" + std::to_string(j);
        return str;
    };
    int nRasterMaps = 0;
    for (int iRow = 0; iRow < m_series.Count(); ++iRow) {
        std::unique_ptr<CSourceMap> pMap = Series(iRow);
        // Only raster maps place names this way; vector maps and the legend are skipped.
        if (pMap->Digital() || CAsciiString(pMap->SeriesId()).CompareNoCase("Legend") == 0)
            continue;
        SCOPED_TRACE(pMap->SeriesName());
        ++nRasterMaps;
        // Metres a pixel: for example, a 4000 m tile drawn in 400 pixels gives 10.
        const double m = double(pMap->SourceSegmentSize().X()) / pMap->SourceSegmentPixelSize().cx;
        // From 1:250 000 on, a map counts as small scale.
        const bool bSmallScale = pMap->RealScale() >= 250000;
        const std::vector<demo::SRasterName> vNames = demo::PlaceRasterNames(world, m, bSmallScale);
        std::vector<demo::SDemoBox> vBoxes;
        std::set<std::string> setNames;
        for (const demo::SRasterName& name : vNames) {
            SCOPED_TRACE(name.strText);
            vBoxes.push_back(name.box);
            setNames.insert(name.strText);
            // The letters drawn, halo and all, lie in the box (a pixel's
            // antialiasing aside).
            const int nWidth = static_cast<int>((name.box.dRight - name.box.dLeft) / m) + 8;
            const int nHeight = static_cast<int>((name.box.dTop - name.box.dBottom) / m) + 8;
            // Maps the ground point 4 pixels west and north of the box's corner to pixel (0, 0),
            // north up: x = (E - (left - 4m)) / m.
            const QTransform toPixels(1 / m, 0, 0, -1 / m, -(name.box.dLeft - 4 * m) / m, (name.box.dTop + 4 * m) / m);
            QImage image(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            demo::SRasterName letters = name;
            // Without the leader only the letters and their halo are drawn.
            letters.bLeader = false;
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                demo::DrawRasterName(painter, letters, toPixels);
            }
            // The bounding rectangle of every pixel with any alpha.
            QRect rectInk;
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        rectInk |= QRect(x, y, 1, 1);
            ASSERT_FALSE(rectInk.isEmpty());
            // The box spans pixels 4 to nWidth - 4; one pixel beyond on each side is allowed for
            // antialiasing.
            EXPECT_GE(rectInk.left(), 4 - 1);
            EXPECT_GE(rectInk.top(), 4 - 1);
            EXPECT_LE(rectInk.right() + 1, nWidth - 4 + 1);
            EXPECT_LE(rectInk.bottom() + 1, nHeight - 4 + 1);
            for (const demo::SDemoFeature& f : world.vFeatures) {
                if ((f.nClass != demo::kClassHut && f.nClass != demo::kClassPeak) || f.vPaths.empty())
                    continue;
                const demo::SDemoPoint pt = f.vPaths[0][0];
                // The symbols reach 4 pixels from their point.
                const demo::SDemoBox boxSymbol{pt.nEast - 4 * m, pt.nNorth - 4 * m, pt.nEast + 4 * m, pt.nNorth + 4 * m};
                EXPECT_FALSE(name.box.Overlaps(boxSymbol))
                    << "covers the symbol at " << pt.nEast << " " << pt.nNorth;
            }
        }
        EXPECT_EQ(overlapping(vBoxes), "");
        // Every name has room on these maps; the hut that stands on a peak
        // is named beside the peak's name, not over it.
        size_t nExpected = 0;
        // On small-scale maps hut and peak names are not placed; every other name, and on larger
        // scales every name, must be.
        for (const demo::SDemoName& name : world.vNames)
            nExpected += !bSmallScale || (name.eKind != demo::EDemoName::kHut && name.eKind != demo::EDemoName::kPeak);
        EXPECT_EQ(vNames.size(), nExpected);
        if (!bSmallScale) {
            // Exactly once: the hut on the peak is named beside the peak's name, not dropped.
            EXPECT_EQ(setNames.count("Syme Hut"), 1u);
            EXPECT_EQ(setNames.count("Fanthams Peak / Panitahi\t1966 m"), 1u);
        }
    }
    // Three raster series besides the legend.
    EXPECT_EQ(nRasterMaps, 3);

    // The database series' labels, level by level: the label classes of
    // the black, water, brown and locality styles on levels 0 to 4.
    const int aaLevelClasses[5][4] = {{4103, 4112, 4116, 5401},
                                      {4003, 4012, 4016, 5301},
                                      {4002, 4011, 4015, 5001},
                                      {4001, 4010, 4014, 5101},
                                      {4000, 4009, 4013, 5201}};
    // Each level keeps its labels separate, so only labels of the same level must stay clear of
    // one another.
    for (int nLevel = 0; nLevel < 5; ++nLevel) {
        SCOPED_TRACE(nLevel);
        const std::set<int> setClasses(std::begin(aaLevelClasses[nLevel]), std::end(aaLevelClasses[nLevel]));
        std::vector<demo::SDemoBox> vBoxes;
        std::set<std::string> setNames;
        for (const demo::SDemoFeature& label : world.vLabelFeatures) {
            if (setClasses.count(label.nClass) == 0)
                continue;
            // The box starts inverted, so the first point sets all four sides.
            demo::SDemoBox box{1e300, 1e300, -1e300, -1e300};
            for (const demo::SDemoPoint& pt : label.vPaths[0]) {
                box.dLeft = std::min(box.dLeft, double(pt.nEast));
                box.dRight = std::max(box.dRight, double(pt.nEast));
                box.dBottom = std::min(box.dBottom, double(pt.nNorth));
                box.dTop = std::max(box.dTop, double(pt.nNorth));
            }
            vBoxes.push_back(box);
            // The label's first text is its name.
            setNames.insert(label.vText[0].second);
        }
        EXPECT_GT(vBoxes.size(), 2u);
        EXPECT_EQ(overlapping(vBoxes), "");
        // Only levels 2 and up are expected to carry the hut's and the peak's names.
        if (nLevel >= 2) {
            EXPECT_EQ(setNames.count("Syme Hut"), 1u);
            EXPECT_EQ(setNames.count("Fanthams Peak / Panitahi\t1966 m"), 1u);
        }
    }
}

// The demo features over the raster maps, as the view draws them at the
// zoom steps the first screens show (100, 75, 50 and 33 %): the names of the camp, the spring and
// the lookout stand at least two pixels clear of the names and hut and peak
// symbols the tiles print, of each other's names and symbols, and of the
// walk and the route.
TEST_F(DemoInstallation, DemoFeaturesStandClearOfEveryNameAtTheFirstZoomSteps)
{
    testsupport::CTempFolder store;
    bool bMade = false;
    std::string strError;
    // bMade is filled but not checked here; only success matters.
    ASSERT_TRUE(demo::WriteDemoFeatures(store.Path().c_str(), Resources().c_str(), bMade, strError)) << strError;
    COrografObjectManager manager(CUserFeature::Class());
    ASSERT_TRUE(manager.InitDatabase(store.Path().c_str()));
    std::vector<CUserFeature*> apStops, apLines;
    // The store holds ids 1 to 5: tracks and routes are sorted into lines, everything else into
    // stops.
    for (uint32_t nId = 1; nId <= 5; ++nId) {
        CUserFeature* p = manager.UserFeatureFactory(nId);
        ASSERT_NE(p, nullptr) << nId;
        (p->IsTrackOrNavRoute() ? apLines : apStops).push_back(p);
    }
    // Three stops, so the remaining two are the walk and the route.
    ASSERT_EQ(apStops.size(), 3u);
    // Their names are as large as those of points the user makes.
    for (CUserFeature* pStop : apStops)
        EXPECT_EQ(pStop->FontSize(), COrografOptions().FeatureFontHeight()) << pStop->Name();
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    demo::SDemoWorld world;
    demo::BuildDemoWorld(terrain, m_vPlaces, world);

    constexpr int W = 1280, H = 1024;
    // The ground under the inked pixels of a drawing, or an empty box; with
    // p_pUnder, only pixels not inked there.
    struct SInk {
        QRect rectPixels;
        demo::SDemoBox box;
    };
    // Draws into a W by H bitmap and returns the bounding rectangle of inked pixels, skipping
    // those already inked in p_pUnder when that is given. The rectangle is turned into ground
    // through the view, with y flipped to count from the bottom: a rectangle whose bottom row is
    // 1000 goes in at y = 1023 - 1000 = 23.
    auto ink = [&](COrografViewPort& p_view, const std::function<void(platform::CGraphicsContext&)>& p_draw,
                   const QImage* p_pUnder, QImage* p_pImage) {
        platform::CBitmapContext context(W, H, platform::EPixelFormat::kPremultipliedARGB);
        p_draw(context);
        const QImage image = context.Image().Qt().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QRect rect;
        for (int y = 0; y < H; ++y) {
            const QRgb* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const QRgb* pUnder = p_pUnder ? reinterpret_cast<const QRgb*>(p_pUnder->constScanLine(y)) : nullptr;
            for (int x = 0; x < W; ++x)
                if (qAlpha(pLine[x]) != 0 && (!pUnder || qAlpha(pUnder[x]) == 0))
                    rect |= QRect(x, y, 1, 1);
        }
        // The drawn image is handed back for later use as a mask or for reading pixels.
        if (p_pImage)
            *p_pImage = image;
        // An empty rectangle leaves the ground box default and empty.
        SInk result{rect, {}};
        if (!rect.isEmpty()) {
            CProjectedRect ground;
            p_view.ClientToProjected(platform::CRect2D(rect.left(), H - 1 - rect.bottom(), rect.width(), rect.height()),
                                     ground);
            result.box = demo::SDemoBox{double(ground.Left()), double(ground.Bottom()), double(ground.Right()),
                                        double(ground.Top())};
        }
        return result;
    };
    int nViews = 0;
    for (int iRow = 0; iRow < m_series.Count(); ++iRow) {
        std::unique_ptr<CSourceMap> pMap = Series(iRow);
        if (pMap->Digital() || CAsciiString(pMap->SeriesId()).CompareNoCase("Legend") == 0)
            continue;
        const double m = double(pMap->SourceSegmentSize().X()) / pMap->SourceSegmentPixelSize().cx;
        // The same placement the tiles print, so the boxes are the printed names.
        const std::vector<demo::SRasterName> vNames = demo::PlaceRasterNames(world, m, pMap->RealScale() >= 250000);
        std::vector<std::pair<std::string, demo::SDemoBox>> vPrinted;
        for (const demo::SRasterName& name : vNames)
            vPrinted.emplace_back(name.strText, name.box);
        for (const demo::SDemoFeature& f : world.vFeatures)
            if ((f.nClass == demo::kClassHut || f.nClass == demo::kClassPeak) && !f.vPaths.empty()) {
                // The symbols reach 4 pixels from their point.
                const demo::SDemoPoint pt = f.vPaths[0][0];
                vPrinted.emplace_back("a symbol at " + std::to_string(pt.nEast) + " " + std::to_string(pt.nNorth),
                                      demo::SDemoBox{pt.nEast - 4 * m, pt.nNorth - 4 * m, pt.nEast + 4 * m,
                                                     pt.nNorth + 4 * m});
            }
        // The four zoom steps, with the fraction of a map pixel that each step shows a screen
        // pixel as.
        for (const auto& [eStep, dZoom] : {std::pair{eScaling100, 1.0}, {eScaling75, 0.75}, {eScaling50, 0.5}, {eScaling33, 1.0 / 3}}) {
            SCOPED_TRACE(std::string(pMap->SeriesName()) + " at " + std::to_string(int(dZoom * 100)) + " %");
            ++nViews;
            // Two screen pixels on the ground.
            const double dClear = 2 * m / dZoom;
            std::vector<demo::SDemoBox> vNameBoxes, vSymbolBoxes;
            for (CUserFeature* pStop : apStops) {
                SCOPED_TRACE(pStop->Name());
                // Each stop gets its own view, centred on it; the boxes compare in ground
                // coordinates, so different views do not matter.
                COrografViewPort view(pMap.get());
                view.SetCGViewPort(platform::CRect2D(0, 0, W, H));
                view.SetScale(eStep, true);
                for (CUserFeature* p : apLines)
                    view.MatchProjection(p);
                view.MatchProjection(pStop);
                view.SetCenter(pStop->Root().ProjectedPoint());
                QImage symbol;
                // Drawn once without the name to get the symbol's pixels, then again with it;
                // masking out the symbol's pixels leaves the name's.
                pStop->SetDontShowNameOnMap(true);
                const SInk inkSymbol =
                    ink(view, [&](platform::CGraphicsContext& p_c) { pStop->Draw(&view, &p_c); }, nullptr, &symbol);
                // The stop shows its name again for the next drawing.
                pStop->SetDontShowNameOnMap(false);
                const SInk inkName =
                    ink(view, [&](platform::CGraphicsContext& p_c) { pStop->Draw(&view, &p_c); }, &symbol, nullptr);
                ASSERT_FALSE(inkSymbol.rectPixels.isEmpty());
                ASSERT_FALSE(inkName.rectPixels.isEmpty());
                // Grown by the margin, so an overlap means the two lie closer than two screen
                // pixels.
                vNameBoxes.push_back(inkName.box.Grown(dClear));
                vSymbolBoxes.push_back(inkSymbol.box.Grown(dClear));
                for (const auto& [strWhat, box] : vPrinted) {
                    EXPECT_FALSE(vNameBoxes.back().Overlaps(box)) << "the name meets " << strWhat;
                    EXPECT_FALSE(vSymbolBoxes.back().Overlaps(box)) << "the symbol meets " << strWhat;
                }
                // No stroke of the walk or the route under the name.
                QImage lines;
                ink(view,
                    [&](platform::CGraphicsContext& p_c) {
                        for (CUserFeature* p : apLines)
                            p->Draw(&view, &p_c);
                    },
                    nullptr, &lines);
                // Any stroke of the walk or the route inside the name's pixel rectangle counts.
                const QRect rectName = inkName.rectPixels;
                int nUnder = 0;
                for (int y = rectName.top(); y <= rectName.bottom(); ++y)
                    for (int x = rectName.left(); x <= rectName.right(); ++x)
                        nUnder += qAlpha(lines.pixel(x, y)) != 0;
                EXPECT_EQ(nUnder, 0) << "the walk or the route runs through the name";
            }
            // Each stop's name must clear the other stops' names and symbols.
            for (size_t i = 0; i < vNameBoxes.size(); ++i)
                for (size_t j = 0; j < vNameBoxes.size(); ++j)
                    if (i != j) {
                        EXPECT_FALSE(vNameBoxes[i].Overlaps(vNameBoxes[j])) << apStops[i]->Name() << " / " << apStops[j]->Name();
                        EXPECT_FALSE(vNameBoxes[i].Overlaps(vSymbolBoxes[j])) << apStops[i]->Name() << " / " << apStops[j]->Name();
                    }
        }
    }
    // Three raster maps at four zoom steps each.
    EXPECT_EQ(nViews, 12);
    // Each feature from UserFeatureFactory is released once here.
    for (CUserFeature* p : apStops)
        p->Release();
    for (CUserFeature* p : apLines)
        p->Release();
}

// A name across a tile's edge is printed whole: the tile beside the one
// that holds its point prints the rest of it.
TEST_F(DemoInstallation, RasterNamesCrossTileEdgesWhole)
{
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    demo::SDemoWorld world;
    demo::BuildDemoWorld(terrain, m_vPlaces, world);
    std::unique_ptr<CSourceMap> pMap = Series(0);
    const int W = pMap->SourceSegmentSize().X();
    const int nPixels = pMap->SourceSegmentPixelSize().cx;
    // Metres a pixel on the Topo50 raster series.
    const double m = double(W) / nPixels;
    const std::vector<demo::SRasterName> vNames = demo::PlaceRasterNames(world, m, false);
    // The name that reaches farthest into the next tile east from a point
    // farthest west of the edge.
    const demo::SRasterName* pName = nullptr;
    // For each name: the east edge of the tile holding its point, found with floor so that points
    // west of the origin get a negative tile index. The score is the smaller of how far the box
    // reaches past that edge and how far the point lies west of it; a point 30 m west of the edge
    // with a box reaching 200 m past it scores 30.
    int nEdge = 0;
    double dBest = 0;
    for (const demo::SRasterName& name : vNames) {
        const int nTile = static_cast<int>(std::floor(double(name.ptNamed.nEast - pMap->Origin().East()) / W));
        const int nEast = pMap->Origin().East() + (nTile + 1) * W;
        const double d = std::min(name.box.dRight - nEast, double(nEast - name.ptNamed.nEast));
        if (d > dBest) {
            dBest = d;
            pName = &name;
            nEdge = nEast;
        }
    }
    ASSERT_NE(pName, nullptr);
    // The chosen name must both reach and start at least 20 pixels from the edge.
    EXPECT_GT(dBest, 20 * m);
    SCOPED_TRACE(pName->strText);
    // The tile east of the edge, at the name's top.
    const CProjectedRect rect = pMap->SegmentRect(CProjectedPoint(nEdge + W / 2, static_cast<int>(pName->box.dTop)));
    // The tile drawn with and without names; only the names' ink tells the two apart.
    const QImage with = demo::RenderRasterTile(terrain, world, vNames, rect.Left(), rect.Top(), rect.Right(),
                                               rect.Bottom(), nPixels, false);
    const QImage without = demo::RenderRasterTile(terrain, world, {}, rect.Left(), rect.Top(), rect.Right(),
                                                  rect.Bottom(), nPixels, false);
    // Its letters in the tile: the part east of the edge.
    const QRect rectLetters(0, static_cast<int>((rect.Top() - pName->box.dTop) / m),
                            static_cast<int>((pName->box.dRight - nEdge) / m),
                            static_cast<int>((pName->box.dTop - pName->box.dBottom) / m));
    // Counts the pixels inside the name's part east of the edge that the names changed.
    int nChanged = 0;
    for (int y = rectLetters.top(); y <= rectLetters.bottom(); ++y)
        for (int x = rectLetters.left(); x <= rectLetters.right(); ++x)
            nChanged += with.pixel(x, y) != without.pixel(x, y);
    // More than a quarter of that area must change, so the rest of the name is really printed in
    // this tile.
    EXPECT_GT(nChanged, rectLetters.width() * rectLetters.height() / 4);
}

// ------------------------------------------------------------------ the legends

// Each legend names every kind of feature its maps draw, and every sample
// shows something. The samples are drawn by the maps' own painters, so a
// blank one is a kind the map draws with nothing either, such as a road
// sample without the surface that styles it.
TEST_F(DemoInstallation, LegendsShowEveryKindTheirMapsDraw)
{
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    demo::SDemoWorld world;
    demo::BuildDemoWorld(terrain, m_vPlaces, world);
    for (const demo::ELegendLook eLook : {demo::ELegendLook::kRaster, demo::ELegendLook::kVector}) {
        const bool bRaster = eLook == demo::ELegendLook::kRaster;
        SCOPED_TRACE(bRaster ? "raster" : "vector");
        // The legend entries for this look, each listing the classes it stands for.
        const std::vector<demo::SLegendEntry> vEntries = demo::DemoLegendEntries(eLook);
        std::set<unsigned short> setShown, setDrawn;
        int nNames = 0;
        for (const demo::SLegendEntry& entry : vEntries) {
            setShown.insert(entry.vClasses.begin(), entry.vClasses.end());
            // Counts the entries whose title mentions names.
            nNames += entry.strName.find("names") != std::string::npos;
        }
        // A scratch painter, only to learn from DrawRasterFeature's result whether a feature draws
        // anything.
        QImage scratch(8, 8, QImage::Format_RGB32);
        QPainter painter(&scratch);
        for (const demo::SDemoFeature& f : world.vFeatures) {
            // The vector look is taken to draw every class except land and point text.
            const bool bDrawn = bRaster ? demo::DrawRasterFeature(painter, f, QTransform(), false)
                                        : f.nClass != demo::kClassLand && !demo::IsPointTextClass(f.nClass);
            if (bDrawn)
                setDrawn.insert(f.nClass);
        }
        painter.end();
        // More than 20 drawn classes, so the coverage check is not empty.
        EXPECT_GT(setDrawn.size(), 20u);
        for (const unsigned short nClass : setDrawn)
            EXPECT_EQ(setShown.count(nClass), 1u) << "class " << nClass << " has no entry";
        // The raster maps print names; the vector maps' names are the
        // program's own lettering.
        EXPECT_EQ(nNames, bRaster ? 2 : 0);

        // Every entry frame must fit in the 512 by 940 picture.
        const QImage picture = demo::DemoLegendPicture(world, eLook, 1).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), QSize(512, 940));
        for (const demo::SLegendEntry& entry : vEntries) {
            SCOPED_TRACE(entry.strName);
            ASSERT_LE(entry.nLeft + entry.nWidth, 512);
            ASSERT_LE(entry.nTop + entry.nHeight, 940);
            // Inside its frame: the ground's colour and what stands on it.
            std::map<QRgb, int> mapColours;
            // The frame is skipped by staying 2 pixels inside it.
            for (int y = entry.nTop + 2; y < entry.nTop + entry.nHeight - 2; ++y)
                for (int x = entry.nLeft + 2; x < entry.nLeft + entry.nWidth - 2; ++x)
                    ++mapColours[picture.pixel(x, y)];
            int nGround = 0, nAll = 0;
            for (const auto& [rgb, n] : mapColours) {
                nGround = std::max(nGround, n);
                nAll += n;
            }
            // The most common colour is taken as the ground, and more than 30 other pixels must
            // stand on it.
            EXPECT_GT(nAll - nGround, 30);
        }
    }
}

// ------------------------------------------------------------------ the national altitude grid

TEST_F(DemoInstallation, AltitudeGridFileCoversTheDemoArea)
{
    CByteStream file;
    file.LoadFromFile((Resources() + "/3DNZAltitudeGrid.dat").c_str());
    ASSERT_GT(file.GetSize(), 12);
    // The file starts with the first and last row and the row step, all in the units of the world
    // point's latitude.
    const int nNorthStart = file.ReadInteger(), nNorthEnd = file.ReadInteger(), nStep = file.ReadInteger();
    ASSERT_GE(nStep, 1);
    // Rows run from start to end inclusive: start 0, end 100 and step 10 give 11 rows.
    const int nRows = (nNorthEnd - nNorthStart) / nStep + 1;
    // The row and sample nearest the summit of Taranaki (from Places).
    CWorldPoint summit;
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, m_vPlaces);
    // The summit, in the same latitude and longitude units as the file's rows and samples.
    ASSERT_TRUE(summit.SetFromProjectedCoordinates(terrain.Summit().nEast, terrain.Summit().nNorth, 0, 0, eProjNZTM));
    // The nearest row is found by rounding.
    const int iSummitRow = static_cast<int>(std::lround(double(summit.Latitude() - nNorthStart) / nStep));
    int nHighest = 0;
    for (int r = 0; r < nRows; ++r) {
        // Each row has its own first and last sample and step.
        const int nEastStart = file.ReadInteger(), nEastEnd = file.ReadInteger(), nEastStep = file.ReadInteger();
        ASSERT_GE(nEastStep, 1);
        const int nSamples = (nEastEnd - nEastStart) / nEastStep + 1;
        // The whole row must lie within the file before its samples are read.
        ASSERT_LE(file.Position() + 2 * nSamples, file.GetSize());
        for (int k = 0; k < nSamples; ++k) {
            const int n = file.ReadShort();
            // No sample is below zero.
            EXPECT_GE(n, 0);
            // The sample lying within half a step of the summit.
            if (r == iSummitRow && std::abs(nEastStart + k * nEastStep - summit.Longitude()) <= nEastStep / 2)
                nHighest = n;
        }
    }
    // The rows must use up the file exactly.
    EXPECT_EQ(file.Position(), file.GetSize());
    // The summit's sample must lie between 2200 and 2530.
    EXPECT_GT(nHighest, 2200);
    EXPECT_LE(nHighest, 2530);
}

}  // namespace
