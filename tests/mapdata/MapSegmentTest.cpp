// Map tiles: vector tiles (bitmap size, class chains, damaged data), raster
// tiles from files, enciphered files and database records, the altitude grid
// and trailer, grid lines, overlays and the feature look-ups.

#include "mapdata/MapSegment.h"

#include "foundation/ByteStream.h"
#include "mapdata/DesCipher.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"

#include "DrawingTestSupport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using drawingtest::Count;
using testsupport::CTempFolder;
using testsupport::Fixture;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// The tile used throughout: 1000 m square.
constexpr int kRow = 400, kColumn = 800;
// The tile's bounds in projected metres, 1000 m each way: west 1200000 to east 1201000 and south
// 5000000 to north 5001000. So 1200500, 5000500 is its centre, and the corners used below are
// built from these four values.
constexpr double kLeft = 1200000, kTop = 5001000, kRight = 1201000, kBottom = 5000000;

using Points = std::vector<std::pair<int, int>>;

// Writes the record's paths: a path count of 1 and the point count as a 16-bit short. An encoding
// byte and the points follow only when there are points, so an empty list ends after the two
// counts.
void WritePath(CByteStream& p_s, const Points& p_points)
{
    p_s.WriteShort(1);
    p_s.WriteShort(static_cast<short>(p_points.size()));
    if (p_points.empty())
        return;
    p_s.WriteChar(2);  // every point as int32 east and north
    // Each point takes 8 bytes, east before north, so a path of n points adds 5 + 8n bytes. The
    // four-point square adds 37.
    for (const auto& pt : p_points) {
        p_s.WriteInteger(pt.first);
        p_s.WriteInteger(pt.second);
    }
}

// A record of format 0 (the series' format here): class, no attributes, one path.
void WriteRecord0(CByteStream& p_s, unsigned short p_nClass, const Points& p_points)
{
    p_s.WriteShort(static_cast<short>(p_nClass));
    p_s.WriteShort(0);
    p_s.WriteShort(0);
    WritePath(p_s, p_points);
}

// A record of format 1, the one the look-ups read.
void WriteRecord1(CByteStream& p_s, int p_nId, unsigned short p_nClass, bool p_bPolygon, bool p_bSelectable,
                  const Points& p_points)
{
    // Format 1 starts with a 32-bit id, then the class, the polygon and selectable flags, two zero
    // bytes and an empty string. The look-ups below match on this id, and an id of 0 is never
    // found by point.
    p_s.WriteInteger(p_nId);
    p_s.WriteShort(static_cast<short>(p_nClass));
    p_s.WriteBool(p_bPolygon);
    p_s.WriteBool(p_bSelectable);
    p_s.WriteChar(0);
    p_s.WriteChar(0);
    p_s.WriteRawMBSString("");
    WritePath(p_s, p_points);
}

// Columns and rows go in as shorts, and the samples follow as given. Nothing checks that there are
// columns × rows of them, so tests can write grids shorter than they claim. 40000 columns keeps
// its 16 bits but reads as -25536 if taken as signed.
void WriteGrid(CByteStream& p_s, int p_nColumns, int p_nRows, const std::vector<short>& p_anSamples)
{
    p_s.WriteShort(static_cast<short>(p_nColumns));
    p_s.WriteShort(static_cast<short>(p_nRows));
    for (short n : p_anSamples)
        p_s.WriteShort(n);
}

std::string Bytes(CByteStream& p_s)
{
    // Copies the stream's bytes into a std::string, so tiles can be concatenated, cut with substr,
    // written to files or bound as blobs.
    return std::string(reinterpret_cast<const char*>(p_s.GetData()), static_cast<size_t>(p_s.GetSize()));
}

std::string Compressed(CByteStream& p_payload)
{
    CByteStream block;
    // A failed compression is recorded as a test failure, but the block is still returned, and the
    // caller goes on with whatever it holds.
    EXPECT_TRUE(p_payload.Compress(&block));
    return Bytes(block);
}

// A vector tile of the given records (format 0) and optional altitude tail.
std::string VectorTile(int p_nCount, const std::vector<std::pair<unsigned short, Points>>& p_records)
{
    CByteStream payload;
    // The record count is written as given, not taken from the list's size, so a caller may claim
    // more or fewer records than follow.
    payload.WriteInteger(p_nCount);
    for (const auto& r : p_records)
        WriteRecord0(payload, r.first, r.second);
    return Compressed(payload);
}

// An 800 m square inset 100 m from every edge of the tile. 1200500, 5000500 lies inside it and
// 1200050, 5000050 outside, which the look-up test relies on.
const Points kSquare = {{1200100, 5000100}, {1200900, 5000100}, {1200900, 5000900}, {1200100, 5000900}};

std::string Encipher(std::string p_str)
{
    // The string arrives by value, so the copy is enciphered in place and the caller's plain bytes
    // are left as they were.
    EncipherTile(reinterpret_cast<unsigned char*>(p_str.data()), p_str.size());
    return p_str;
}

// The JPEG bytes followed by an altitude trailer holding the grid.
std::string WithTrailer(const std::string& p_strJpeg, int p_nColumns, int p_nRows, const std::vector<short>& p_an)
{
    CByteStream grid;
    WriteGrid(grid, p_nColumns, p_nRows, p_an);
    // Layout: the JPEG bytes, the compressed grid, then four bytes holding the JPEG's length,
    // lowest byte first. A JPEG of 1000 bytes ends in E8 03 00 00.
    std::string str = p_strJpeg + Compressed(grid);
    const uint32_t n = static_cast<uint32_t>(p_strJpeg.size());
    for (int i = 0; i < 4; ++i)
        str.push_back(static_cast<char>(n >> (8 * i)));
    return str;
}

// A series of tiles in a temporary map folder.
class CTileSeries {
public:
    CTileSeries(bool p_bDigital, bool p_bEncrypted = false, bool p_bIs3D = false)
    {
        m_map.SetSeriesDirectory("Topo");
        m_map.SetOverlayDirectory("Overlay");
        m_map.SetDigital(p_bDigital);
        m_map.SetEncrypted(p_bEncrypted);
        m_map.SetIs3D(p_bIs3D);
        m_map.SetRealScale(50000);
        CProjectedSize size;
        size.Set(1000, 1000);
        // The same 1000 m serves as grid spacing and as tile size. A zero width turns the grid
        // off, as the database grid test shows.
        m_map.SetGridSize(size);
        m_map.SetSourceSegmentSize(size);
        m_map.SetPath(m_folder.Path().c_str());
    }

    CSourceMap& Map() { return m_map; }
    std::string TilePath() const
    {
        // The file that a tile of row 400, column 800 is read from. WriteTile puts bytes there,
        // creating the folders on the way.
        return std::string(PrimarySegmentFileName(&m_map, kRow, kColumn));
    }
    std::string OverlayPath() const { return std::string(PrimaryOverlayFileName(&m_map, kRow, kColumn)); }
    void WriteTile(const std::string& p_str) const { Write(TilePath(), p_str); }
    void WriteOverlay(const std::string& p_str) const { Write(OverlayPath(), p_str); }

    // A database series: the tile (when given) is the record of the tile's key.
    void MakeDatabase(const std::string* p_pstrTile)
    {
        // The SQLite flag, the new series directory and the path are all set before SourcePath is
        // read. The database is therefore created where the series now looks for its tiles.
        m_map.SetIsSQLite(true);
        std::filesystem::create_directories(m_folder.Path());
        m_map.SetSeriesDirectory("Topo.sqlite");
        m_map.SetPath(m_folder.Path().c_str());
        sqlite3* pDb = nullptr;
        // An ASSERT in a void function returns from it on failure. A database that cannot be
        // opened or given its table leaves the test running without one, and the later checks fail
        // instead.
        ASSERT_EQ(sqlite3_open(m_map.SourcePath(), &pDb), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pDb, "CREATE TABLE Maps (FileName TEXT, FileSize INTEGER, File BLOB)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        // A null tile leaves the table empty, so every key has no record; the recordless vector
        // tile below shows it loading blank.
        if (p_pstrTile) {
            sqlite3_stmt* pStatement = nullptr;
            sqlite3_prepare_v2(pDb, "INSERT INTO Maps VALUES (?, ?, ?)", -1, &pStatement, nullptr);
            // The record is filed under the database form of the record key that the tile itself
            // builds from row 400 and column 800.
            const CAsciiString strKey = DatabaseKey(SegmentRecordKey(kRow, kColumn));
            sqlite3_bind_text(pStatement, 1, strKey, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(pStatement, 2, static_cast<int>(p_pstrTile->size()));
            // SQLITE_TRANSIENT makes SQLite copy the text and blob during the bind, so the key and
            // the string need not outlive the statement.
            sqlite3_bind_blob(pStatement, 3, p_pstrTile->data(), static_cast<int>(p_pstrTile->size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(pStatement), SQLITE_DONE);
            sqlite3_finalize(pStatement);
        }
        sqlite3_close(pDb);
    }

    // Every tile gets the same source map and bounds. The grid and overlay flags are set before
    // Init. Init always passes false for printing here, so the paper cases call Init again
    // themselves.
    std::unique_ptr<CMapSegment> Tile(CSize p_size = CSize(400, 400), EDrawLayer p_eLayer = kDrawLayer2,
                                      bool p_bAddGrid = false, bool p_bAddOverlay = false)
    {
        auto pTile = std::make_unique<CMapSegment>();
        pTile->SetSourceMap(&m_map);
        pTile->SetAddGrid(p_bAddGrid);
        pTile->SetAddOverlay(p_bAddOverlay);
        pTile->SetBounds(kLeft, kTop, kRight, kBottom);
        pTile->Init(kRow, kColumn, p_size, false, p_eLayer);
        return pTile;
    }

private:
    static void Write(const std::string& p_strPath, const std::string& p_str)
    {
        // The parent folders are made first. ASSERT_TRUE returns from this void helper on a failed
        // write, and the caller continues with no file.
        std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
        ASSERT_TRUE(WriteWholeFile(p_strPath, p_str));
    }

    CTempFolder m_folder;
    CSourceMap m_map;
};

std::string NorthRedJpeg()
{
    // A 64-pixel JPEG whose top rows are red and bottom rows blue. The raster tests tell north
    // from south by these two colours.
    return ReadWholeFile(Fixture("tile/north_red_64.jpg"));
}

}  // namespace

// ------------------------------------------------------------------ vector tiles

TEST(MapSegmentVector, BitmapIsSquareWithTheRequestedWidthHeldTo128To8192)
{
    CTileSeries series(true);
    series.WriteTile(VectorTile(1, {{332, kSquare}}));
    struct SCase {
        CSize requested;
        int nSide;
    };
    // On paper, which keeps the bitmap as drawn (a screen tile shown
    // smaller keeps less: below).
    for (const SCase& c : {SCase{CSize(300, 500), 300}, SCase{CSize(100, 100), 128}, SCase{CSize(10000, 10000), 8192}}) {
        auto pTile = series.Tile(c.requested);
        // Init again with printing true replaces the screen Init that Tile() made.
        pTile->Init(kRow, kColumn, c.requested, true, kDrawLayer2);
        pTile->Load(false, false);
        EXPECT_EQ(pTile->Size(), CSize(c.nSide, c.nSide)) << c.requested.cx;
        EXPECT_EQ(pTile->Image().Width(), c.nSide);
        EXPECT_EQ(pTile->ApproxMemoryUsed(), c.nSide * c.nSide * 3);
    }
    // A texture with power-of-two sides: rounded first, then drawn; only the bitmap is kept.
    auto pTile = series.Tile(CSize(300, 500));
    // A power-of-two texture rounds 300 up to 512 before drawing. Size reports 512, and the bitmap
    // context holds the pixels instead of Image.
    pTile->Load(true, true);
    EXPECT_EQ(pTile->Size(), CSize(512, 512));
    ASSERT_NE(pTile->BitmapContext(), nullptr);
    EXPECT_EQ(pTile->BitmapContext()->Width(), 512);
    EXPECT_TRUE(pTile->Image().IsNull());
}

TEST(MapSegmentVector, BackgroundAndGridLandWithNorthAtTheTopRow)
{
    CTileSeries series(true);
    // The series grid lands in the bitmap even though Tile() passes false for adding a grid.
    series.Map().SetHasGrid(true);
    series.WriteTile(VectorTile(0, {}));
    auto pTile = series.Tile(CSize(500, 500));
    pTile->Load(false, false);
    ASSERT_FALSE(pTile->Blank());
    const QImage& image = pTile->Image().Qt();
    ASSERT_EQ(image.width(), 500);
    // The centre, away from every grid line, shows the background colour that the line pixels are
    // compared against.
    EXPECT_EQ(image.pixel(250, 250), qRgb(224, 240, 248));
    // The series grid at 1:50 000: 8 m lines at west + 4 and south + 4, i.e.
    // the left column and the bottom rows of the bitmap, not the top ones.
    EXPECT_NE(image.pixel(250, 498), qRgb(224, 240, 248));
    EXPECT_EQ(image.pixel(250, 1), qRgb(224, 240, 248));
    EXPECT_NE(image.pixel(1, 250), qRgb(224, 240, 248));
}

TEST(MapSegmentVector, AScreenTileShownSmallerKeepsItsPictureAtThatSizeAndOnlyItsNames)
{
    // A square filling the tile, and a name (class 4000) beside a plain
    // line: zoomed far out the tile is shown at 16 x 16 pixels.
    CTileSeries series(true);
    const Points line = {{1200100, 5000500}, {1200900, 5000500}};
    series.WriteTile(VectorTile(3, {{332, kSquare}, {4000, line}, {18, line}}));
    struct SCase {
        const char* szName;
        CSize requested;
        bool bPrinting, bTexture;
        CSize kept;
        int nClasses;
    };
    // On screen, a request below 128 keeps its own size and drops the class lists; 16 × 16 costs
    // 768 bytes. Paper and textures raise the same request to 128 and keep all three classes.
    for (const SCase& c : {SCase{"screen, far out", CSize(16, 16), false, false, CSize(16, 16), 0},
                           SCase{"screen, 128 or more", CSize(128, 128), false, false, CSize(128, 128), 3},
                           SCase{"paper", CSize(16, 16), true, false, CSize(128, 128), 3},
                           SCase{"texture", CSize(16, 16), false, true, CSize(128, 128), 3}}) {
        auto pTile = series.Tile(c.requested);
        pTile->Init(kRow, kColumn, c.requested, c.bPrinting, kDrawLayer2);
        pTile->Load(c.bTexture, false);
        EXPECT_EQ(pTile->Size(), c.kept) << c.szName;
        EXPECT_EQ(pTile->ClassLists().Count(), c.nClasses) << c.szName;
        // The name stays for the label placer, whatever else goes.
        ASSERT_EQ(pTile->FeatureList().size(), 1u) << c.szName;
        EXPECT_EQ(pTile->FeatureList()[0]->Class(), 4000) << c.szName;
        EXPECT_EQ(pTile->FeatureList()[0]->Next(), nullptr) << c.szName;
        // FeatureBytes counts at least the kept name. When the class lists are gone, it counts
        // nothing else.
        EXPECT_GE(pTile->FeatureBytes(), pTile->FeatureList()[0]->MemoryHeld()) << c.szName;
        if (c.nClasses == 0)
            EXPECT_EQ(pTile->FeatureBytes(), pTile->FeatureList()[0]->MemoryHeld()) << c.szName;
        // A texture keeps its pixels in the bitmap context, so Image and its memory are not
        // checked in that case.
        if (c.bTexture)
            continue;
        EXPECT_EQ(pTile->Image().Width(), c.kept.cx) << c.szName;
        EXPECT_EQ(pTile->ApproxMemoryUsed(), c.kept.cx * c.kept.cy * 3) << c.szName;
    }

    // The small picture is the large one averaged.
    auto pLarge = series.Tile(CSize(128, 128));
    pLarge->Load(false, false);
    auto pSmall = series.Tile(CSize(16, 16));
    pSmall->Load(false, false);
    // The 16-pixel picture equals the 128-pixel one resampled to 16, and it is marked not to be
    // interpolated again when drawn.
    EXPECT_FALSE(pSmall->Image().ShouldInterpolate());
    EXPECT_EQ(pSmall->Image().Qt(), pLarge->Image().Resampled(16, 16).Qt());

    // A reload reads the features it let go and draws the same picture.
    const QImage before = pSmall->Image().Qt().copy();
    pSmall->Load(false, false);
    EXPECT_EQ(pSmall->Image().Qt(), before);
    EXPECT_EQ(pSmall->FeatureList().size(), 1u);
    EXPECT_EQ(pSmall->ClassLists().Count(), 0);
}

TEST(MapSegmentVector, ClassChainRunsFromTheLastRecordToTheFirstAndSurvivesAReload)
{
    CTileSeries series(true);
    const Points a = {{1200100, 5000100}, {1200200, 5000200}};
    const Points b = {{1200700, 5000700}, {1200800, 5000800}, {1200800, 5000900}, {1200700, 5000900}, {1200750, 5000950}};
    // Two records of class 332 surround one of class 18. Class 332 therefore gets a chain of two,
    // and the lists hold two classes.
    series.WriteTile(VectorTile(3, {{332, a}, {18, a}, {332, b}}));
    auto pTile = series.Tile();
    pTile->Load(false, false);
    // Find gives the chain's head, the last 332 record written (B). Its Next leads back to the
    // first one (A), whose Next ends the chain.
    CDigitalMapFeature* pFirst = pTile->ClassLists().Find(332);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pFirst->Next(), nullptr);
    EXPECT_EQ(pFirst->Bounds().Left(), 1200700);  // B
    EXPECT_EQ(pFirst->Next()->Bounds().Left(), 1200100);  // then A
    EXPECT_EQ(pFirst->Next()->Next(), nullptr);
    EXPECT_EQ(pTile->ClassLists().Count(), 2);

    // Drawing the class walks that chain inside one saved state.
    platform::CRecordingContext context;
    pTile->DrawLayer(332, &context, 0);
    EXPECT_EQ(context.Log().front(), "SaveGState");
    EXPECT_EQ(context.Log().back(), "RestoreGState");
    std::vector<std::string> astrPaths;
    // rfind at position 0 only tests for a prefix, so just the AddPath entries of the log are
    // kept.
    std::copy_if(context.Log().begin(), context.Log().end(), std::back_inserter(astrPaths),
                 [](const std::string& s) { return s.rfind("AddPath", 0) == 0; });
    ASSERT_EQ(astrPaths.size(), 2u) << context.LogText();
    EXPECT_EQ(astrPaths[0], "AddPath 6");  // B: five points, closed
    EXPECT_EQ(astrPaths[1], "AddPath 3");  // A: two points, closed

    // A reload draws again from the same features.
    pTile->Load(false, false);
    // After the reload, Find returns the very same head pointer, so the redraw uses the features
    // already held.
    EXPECT_EQ(pTile->ClassLists().Find(332), pFirst);
    EXPECT_FALSE(pTile->Image().IsNull());
}

TEST(MapSegmentVector, DamagedBlocksGiveABlankTile)
{
    CByteStream payload;
    payload.WriteInteger(1);
    WriteRecord0(payload, 332, kSquare);
    const std::string strGood = Compressed(payload);
    std::string strCorrupt = strGood;
    // Every byte from the seventh to the end becomes 0xF7; only the first six bytes stay as
    // written.
    for (size_t i = 6; i < strCorrupt.size(); ++i)
        strCorrupt[i] = static_cast<char>(0xF7);
    std::string strLonger = strGood;
    strLonger[0] = static_cast<char>(strLonger[0] + 7);  // the stated size is not what decompresses
    struct SCase {
        const char* szName;
        std::string strTile;
    };
    // Each case either fails to decompress, decompresses to a size other than the one stated, or
    // was never compressed. The checks below hold for all six alike.
    const SCase acases[] = {
        {"empty file", ""},
        {"truncated LZO", strGood.substr(0, strGood.size() - 3)},
        {"only the size", strGood.substr(0, 4)},
        {"corrupt LZO", strCorrupt},
        {"size mismatch", strLonger},
        {"not compressed", Bytes(payload)},
    };
    for (const SCase& c : acases) {
        CTileSeries series(true);
        series.WriteTile(c.strTile);
        auto pTile = series.Tile();
        // Before Load the file exists, so the tile is not yet blank; only the failed read makes it
        // blank.
        EXPECT_FALSE(pTile->Blank()) << c.szName;
        pTile->Load(false, false);
        EXPECT_TRUE(pTile->Blank()) << c.szName;
        EXPECT_TRUE(pTile->Loaded()) << c.szName;
        EXPECT_EQ(pTile->ClassLists().Count(), 0) << c.szName;
        EXPECT_TRUE(pTile->Image().IsNull()) << c.szName;
        EXPECT_EQ(pTile->ApproxMemoryUsed(), 0) << c.szName;
        CProjectedPoint pt(1200500, 5000500);
        EXPECT_EQ(pTile->Altitude(pt), 0) << c.szName;
        platform::CRecordingContext context;
        // A blank tile draws nothing at all, not even a background: the recording context logs no
        // call.
        pTile->Draw(&context, platform::CRect2D(0, 0, 400, 400));
        EXPECT_TRUE(context.Log().empty()) << c.szName;
    }
}

TEST(MapSegmentVector, HugeRecordCountStopsWhereThePayloadEnds)
{
    for (int nTrailing : {0, 1}) {
        CByteStream payload;
        // The count claims 0x7FFFFFFF records, but only two follow. Reading stops where the
        // payload ends, and both classes are still found.
        payload.WriteInteger(0x7FFFFFFF);
        WriteRecord0(payload, 332, kSquare);
        WriteRecord0(payload, 18, kSquare);
        if (nTrailing)
            payload.WriteChar(5);  // one byte: no record can be read from it
        CTileSeries series(true);
        series.WriteTile(Compressed(payload));
        auto pTile = series.Tile();
        pTile->Load(false, false);
        EXPECT_FALSE(pTile->Blank());
        EXPECT_NE(pTile->ClassLists().Find(332), nullptr);
        EXPECT_NE(pTile->ClassLists().Find(18), nullptr);
        EXPECT_LE(pTile->ClassLists().Count(), 3);  // a cut-off record reads as far as its bytes go
        EXPECT_FALSE(pTile->Image().IsNull());
    }
}

TEST(MapSegmentVector, RepeatedPointsCannotClaimMorePointsThanTheTileCanHold)
{
    // Each record a few bytes long, its path repeating its first point 65534
    // times: 400 of them would claim 26 million points (210 MB).
    CByteStream payload;
    payload.WriteInteger(400);
    for (int i = 0; i < 400; ++i) {
        payload.WriteShort(18);
        payload.WriteShort(0);
        payload.WriteShort(0);
        payload.WriteShort(1);
        // 65535 goes through a short, so all 16 bits are ones.
        payload.WriteShort(static_cast<short>(65535));
        payload.WriteChar(7);  // no encoding: the point repeats
        payload.WriteInteger(1200500);
        payload.WriteInteger(5000500);
    }
    const int nPayloadBytes = payload.GetSize();
    CTileSeries series(true);
    series.WriteTile(Compressed(payload));
    auto pTile = series.Tile();
    pTile->Load(false, false);
    int64_t nPoints = 0;
    int nFeatures = 0;
    for (CDigitalMapFeature* p = pTile->ClassLists().Find(18); p; p = p->Next()) {
        ++nFeatures;
        nPoints += p->Path(0)->Count();
    }
    EXPECT_GT(nFeatures, 0);
    EXPECT_LT(nFeatures, 400);
    // The points actually kept may not exceed the payload's size plus 1 MiB. That is 7604 +
    // 1048576 = 1056180 here, far below the claim.
    EXPECT_LE(nPoints, nPayloadBytes + (1 << 20));
}

TEST(MapSegmentVector, MissingFileIsBlankFromInitAndDatabaseRecordOnlyAtLoad)
{
    CTileSeries files(true);
    auto pTile = files.Tile();
    // With no tile file the tile is blank right after Init. Loading twice leaves it blank and
    // loaded, stamped with a load time and holding no memory.
    EXPECT_TRUE(pTile->Blank());
    pTile->Load(false, false);
    pTile->Load(false, false);
    EXPECT_TRUE(pTile->Blank());
    EXPECT_TRUE(pTile->Loaded());
    EXPECT_GT(pTile->TimeLoaded(), 0);
    EXPECT_EQ(pTile->ApproxMemoryUsed(), 0);

    CTileSeries database(true);
    database.MakeDatabase(nullptr);
    auto pRecordless = database.Tile();
    // Row 400 and column 800 appear in the record key as six-digit, zero-padded numbers.
    EXPECT_STREQ(pRecordless->RecordKey(), "000400 000800");
    // In a database series the record is looked up only at Load, so the tile is not blank before
    // then.
    EXPECT_FALSE(pRecordless->Blank());
    pRecordless->Load(false, false);
    EXPECT_TRUE(pRecordless->Blank());
}

TEST(MapSegmentVector, DatabaseRecordIsReadAndDrawn)
{
    CTileSeries database(true);
    const std::string strTile = VectorTile(2, {{332, kSquare}, {18, kSquare}});
    database.MakeDatabase(&strTile);
    auto pTile = database.Tile(CSize(256, 256));
    pTile->Load(false, false);
    EXPECT_FALSE(pTile->Blank());
    EXPECT_EQ(pTile->ClassLists().Count(), 2);
    EXPECT_EQ(pTile->Image().Width(), 256);
}

// ------------------------------------------------------------------ raster tiles

TEST(MapSegmentRaster, FilesEncipheredFilesAndRecordsDecodeWithNorthUp)
{
    const std::string strJpeg = NorthRedJpeg();
    ASSERT_FALSE(strJpeg.empty());
    struct SCase {
        const char* szName;
        bool bEncrypted;
        bool bDatabase;
    };
    // The same picture reaches the tile three ways: a plain file, an enciphered file in an
    // encrypted series, and a database record. Each must decode to the same north-up image.
    for (const SCase& c : {SCase{".jpg", false, false}, SCase{".jenc", true, false}, SCase{"record", false, true}}) {
        CTileSeries series(false, c.bEncrypted);
        const std::string strTile = c.bEncrypted ? Encipher(strJpeg) : strJpeg;
        if (c.bDatabase)
            series.MakeDatabase(&strTile);
        else
            series.WriteTile(strTile);
        auto pTile = series.Tile(CSize(64, 64));
        pTile->Load(false, false);
        ASSERT_FALSE(pTile->Image().IsNull()) << c.szName;
        EXPECT_FALSE(pTile->Image().ShouldInterpolate()) << c.szName;
        const QImage& image = pTile->Image().Qt();
        // Red near the top row and blue near the bottom show that the first image row is north.
        EXPECT_GT(qRed(image.pixel(32, 4)), 150) << c.szName;
        EXPECT_GT(qBlue(image.pixel(32, 60)), 150) << c.szName;
        // Drawn into a y-up context, the north half is on top there too.
        platform::CBitmapContext target(64, 64, platform::EPixelFormat::kRGBX);
        pTile->Draw(&target, platform::CRect2D(0, 0, 64, 64));
        // Points at row 4, column 32 of the target, at 4 bytes a pixel. Byte 0 is checked as red
        // and byte 2 as blue.
        const uint8_t* pTop = target.Data() + 4 * target.BytesPerRow() + 32 * 4;
        EXPECT_GT(pTop[0], 150) << c.szName;
        EXPECT_LT(pTop[2], 100) << c.szName;
    }
}

// On screen a tile is kept at the size it is drawn at, whatever its file
// holds (the 64-pixel file here), its north still on top; paper and
// textures keep every pixel of the file.
TEST(MapSegmentRaster, OnScreenATileIsKeptAtItsDrawnSizePaperAndTexturesWhole)
{
    CTileSeries series(false);
    series.WriteTile(NorthRedJpeg());
    struct SCase {
        int nSeriesPixels;
        int nRequested;
        bool bPrinting, bForTexture;
        int nDecoded;
    };
    // Screen tiles decode to the requested side whatever the series' pixel size, even a larger
    // side (64 drawn at 100 gives 100). Paper and textures keep all 64 pixels of the file although
    // the series claims 16.
    const SCase aCases[] = {
        {64, 64, false, false, 64}, {64, 20, false, false, 20}, {32, 32, false, false, 32},
        {24, 24, false, false, 24}, {16, 16, false, false, 16},  {16, 5, false, false, 5},
        {8, 8, false, false, 8},    {64, 100, false, false, 100}, {16, 16, true, false, 64},
        {16, 16, false, true, 64},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nSeriesPixels) + " drawn at " + std::to_string(c.nRequested)
                     + (c.bPrinting ? " for paper" : "") + (c.bForTexture ? " for a texture" : ""));
        // One series and one tile file are reused; only the series' pixel size changes from case
        // to case.
        series.Map().SetSourceSegmentPixelSize(CSize(c.nSeriesPixels, c.nSeriesPixels));
        auto pTile = std::make_unique<CMapSegment>();
        pTile->SetSourceMap(&series.Map());
        pTile->SetBounds(kLeft, kTop, kRight, kBottom);
        pTile->Init(kRow, kColumn, CSize(c.nRequested, c.nRequested), c.bPrinting, kDrawLayer2);
        pTile->Load(c.bForTexture, false);
        if (c.bForTexture) {
            ASSERT_NE(pTile->BitmapContext(), nullptr);
            EXPECT_EQ(pTile->BitmapContext()->Width(), c.nDecoded);
            continue;
        }
        const QImage& image = pTile->Image().Qt();
        ASSERT_EQ(image.width(), c.nDecoded);
        EXPECT_EQ(image.height(), c.nDecoded);
        EXPECT_FALSE(pTile->Image().ShouldInterpolate());
        // In the middle column, row 0 stays red and the last row blue at every decoded size.
        EXPECT_GT(qRed(image.pixel(c.nDecoded / 2, 0)), 150);
        EXPECT_GT(qBlue(image.pixel(c.nDecoded / 2, c.nDecoded - 1)), 150);
    }
}

TEST(MapSegmentRaster, DamagedJpegGivesNoPicture)
{
    const std::string strJpeg = NorthRedJpeg();
    std::string strCorrupt = strJpeg;
    // 80 bytes starting a third of the way in are set to 0xFF.
    for (size_t i = strCorrupt.size() / 3; i < strCorrupt.size() / 3 + 80; ++i)
        strCorrupt[i] = static_cast<char>(0xFF);
    struct SCase {
        const char* szName;
        std::string strTile;
    };
    // None of them holds a row of picture (the file cut off is cut within
    // its header, before its scan).
    const SCase acases[] = {
        {"cut off in its header", strJpeg.substr(0, strJpeg.size() / 2)},
        {"corrupt", strCorrupt},
        {"empty", ""},
        {"not a JPEG", std::string(300, 'x')},
    };
    for (const SCase& c : acases) {
        CTileSeries series(false);
        series.WriteTile(c.strTile);
        // The tile adds its grid, so the log may hold grid strokes; only DrawImage calls are
        // counted.
        auto pTile = series.Tile(CSize(64, 64), kDrawLayer2, true);
        pTile->Load(false, false);
        EXPECT_TRUE(pTile->Loaded()) << c.szName;
        EXPECT_TRUE(pTile->Image().IsNull()) << c.szName;
        platform::CRecordingContext context;
        pTile->Draw(&context, platform::CRect2D(0, 0, 64, 64));
        EXPECT_EQ(Count(context.Log(), "DrawImage"), 0) << c.szName;
    }
}

TEST(MapSegmentRaster, APictureLargerThanItsSeriesDeepestZoomDrawsIsRefused)
{
    // The 64-pixel tile in series of other tile sizes and deepest zooms: a
    // file may hold eight times its series' pixels (decoded down for the
    // screen) or what the deepest zoom draws, whichever is more.
    const std::string strJpeg = NorthRedJpeg();
    // The widest picture accepted is the greater of eight times the series side and the side at
    // the deepest zoom. Side 6 at 1200 % allows max(48, 72) = 72, enough for 64. Side 5 allows
    // max(40, 60) = 60 and side 7 at 400 % allows max(56, 28) = 56, so both are refused.
    const struct {
        int nSeriesSide;
        EScaling eDeepest;
        bool bShown;
    } aCases[] = {
        {64, eScaling100, true},
        {8, eScaling100, true},    // eight times denser than its series
        {7, eScaling400, false},   // 56 at most: pixels nothing shows
        {6, eScaling1200, true},   // drawn 72 wide at 1200 %
        {5, eScaling1200, false},  // 60 at most
        {0, eScaling400, true},    // a series of unknown tile size: the picture budget alone
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nSeriesSide) + " at zoom step " + std::to_string(c.eDeepest));
        CTileSeries series(false, true);
        series.Map().SetSourceSegmentPixelSize(CSize(c.nSeriesSide, c.nSeriesSide));
        series.Map().SetMaxScale(c.eDeepest);
        series.WriteTile(Encipher(strJpeg));
        auto pTile = series.Tile(CSize(64, 64));
        pTile->Load(false, false);
        EXPECT_EQ(!pTile->Image().IsNull(), c.bShown);
        // The texture load for the 3D view applies the same limit: a bitmap context exists only
        // where the picture is shown.
        pTile->Load(true, true);
        EXPECT_EQ(pTile->BitmapContext() != nullptr, c.bShown) << "the 3D view's texture";
    }
}

// ------------------------------------------------------------------ altitude

TEST(MapSegmentAltitude, CentreOfAThreeByThreeGridIsTheMiddleSample)
{
    // Samples run row by row from the south: 10, 20, 30 are the south row and 70, 80, 90 the north
    // row. The centre sample 555 is index 4.
    const std::vector<short> an = {10, 20, 30, 40, 555, 60, 70, 80, 90};
    CProjectedPoint centre(1200500, 5000500);

    CTileSeries vector(true);
    CByteStream payload;
    payload.WriteInteger(1);
    WriteRecord0(payload, 332, kSquare);
    WriteGrid(payload, 3, 3, an);
    vector.WriteTile(Compressed(payload));
    auto pVector = vector.Tile();
    pVector->Load(false, false);
    EXPECT_EQ(pVector->Altitude(centre), 555);

    CTileSeries raster(false, false, true);
    raster.WriteTile(WithTrailer(NorthRedJpeg(), 3, 3, an));
    auto pRaster = raster.Tile(CSize(64, 64));
    pRaster->Load(false, false);
    EXPECT_FALSE(pRaster->Image().IsNull());
    EXPECT_EQ(pRaster->Altitude(centre), 555);
    // Rows run from the south: the south-west corner is the first sample, the
    // north-east the last; between them the values are interpolated.
    CProjectedPoint southWest(1200000, 5000000), northEast(1201000, 5001000), quarter(1200250, 5000000);
    EXPECT_EQ(pRaster->Altitude(southWest), 10);
    EXPECT_EQ(pRaster->Altitude(northEast), 90);
    // 250 m east along the south edge is half of the 500 m between the first two columns, so 10
    // and 20 average to 15.
    EXPECT_EQ(pRaster->Altitude(quarter), 15);
    // Grid indices are held inside the grid: column -5 becomes 0 and row 99 becomes 2, giving the
    // north-west sample 70.
    EXPECT_EQ(pRaster->Altitude(-5, 99), 70);  // held inside the grid
}

TEST(MapSegmentAltitude, OddGridsReadSafely)
{
    CProjectedPoint centre(1200500, 5000500), northQuarter(1200500, 5000750);
    struct SCase {
        const char* szName;
        int nColumns, nRows;
        std::vector<short> an;
        short nCentre, nNorthEast;
    };
    // With five samples, the centre index 4 reads 5 and the north-east index 8 reads 0. One column
    // maps every x to column 0, so (2, 2) reads row 2, which is 300. One row maps every y to row
    // 0, so (2, 2) reads column 2, also 300.
    const SCase acases[] = {
        {"negative columns", -3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0},
        {"no rows", 3, 0, {1, 2, 3}, 0, 0},
        {"payload shorter than the grid", 3, 3, {1, 2, 3, 4, 5}, 5, 0},  // the missing samples read 0
        {"one column", 1, 3, {100, 200, 300}, 200, 300},
        {"one row", 3, 1, {100, 200, 300}, 200, 300},
        {"one sample", 1, 1, {42}, 42, 42},
    };
    for (const SCase& c : acases) {
        CTileSeries series(true);
        CByteStream payload;
        payload.WriteInteger(0);
        WriteGrid(payload, c.nColumns, c.nRows, c.an);
        series.WriteTile(Compressed(payload));
        auto pTile = series.Tile();
        pTile->Load(false, false);
        // Even the grids that answer 0 count as loaded altitude data.
        EXPECT_TRUE(pTile->AltitudeDataLoaded()) << c.szName;
        EXPECT_EQ(pTile->Altitude(centre), c.nCentre) << c.szName;
        EXPECT_EQ(pTile->Altitude(2, 2), c.nNorthEast) << c.szName;
    }
    // One column: only the rows are interpolated.
    CTileSeries series(true);
    CByteStream payload;
    payload.WriteInteger(0);
    WriteGrid(payload, 1, 3, {100, 200, 300});
    series.WriteTile(Compressed(payload));
    auto pTile = series.Tile();
    pTile->Load(false, false);
    // Three rows span 1000 m in two 500 m steps. North 750 m is halfway between rows 1 and 2, so
    // (200 + 300) / 2 = 250.
    EXPECT_EQ(pTile->Altitude(northQuarter), 250);
}

TEST(MapSegmentAltitude, TrailerCountsAreUnsignedAndADamagedTrailerIsNoGrid)
{
    const std::string strJpeg = NorthRedJpeg();
    CProjectedPoint pt(1200000, 5000000);
    // 40000 columns read as a count, not as a negative number.
    CTileSeries wide(false, false, true);
    // 40000 columns by one row, with only two samples: column 1 reads 8, and column 39999 lies
    // past the samples and reads 0.
    wide.WriteTile(WithTrailer(strJpeg, 40000, 1, {7, 8}));
    auto pWide = wide.Tile(CSize(64, 64));
    pWide->Load(false, false);
    EXPECT_EQ(pWide->Altitude(1, 0), 8);
    EXPECT_EQ(pWide->Altitude(39999, 0), 0);

    std::string strDamaged = WithTrailer(strJpeg, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Bytes from six past the JPEG's end up to the four length bytes become 0xF7. This spoils the
    // compressed grid but leaves the JPEG and its length as written.
    for (size_t i = strJpeg.size() + 6; i < strDamaged.size() - 4; ++i)
        strDamaged[i] = static_cast<char>(0xF7);
    CTileSeries damaged(false, false, true);
    damaged.WriteTile(strDamaged);
    auto pDamaged = damaged.Tile(CSize(64, 64));
    pDamaged->Load(false, false);
    // The picture still decodes, and the altitude data counts as loaded while the point reads 0.
    EXPECT_FALSE(pDamaged->Image().IsNull());
    EXPECT_TRUE(pDamaged->AltitudeDataLoaded());
    EXPECT_EQ(pDamaged->Altitude(pt), 0);
}

// ------------------------------------------------------------------ grid and overlays

TEST(MapSegmentGrid, FileSeriesAt25000DrawsFourMetreLinesWithinTheBounds)
{
    CTileSeries series(false);
    series.Map().SetRealScale(25000);
    auto pTile = series.Tile();
    platform::CRecordingContext context;
    // The east bound takes a line on the edge, the north bound does not.
    pTile->DrawMapGrid(&context, 1199002, 4999002);
    const std::vector<std::string> expected = {
        "SetStrokeColor 0.3 0.3 0.3 0.6",
        "SetLineWidth 4",
        "MoveToPoint 1199002 4999002",
        "AddLineToPoint 1199002 5000002",
        "MoveToPoint 1200002 4999002",
        "AddLineToPoint 1200002 5000002",
        "StrokePath",
        "MoveToPoint 1199002 4999002",
        "AddLineToPoint 1200002 4999002",
        "StrokePath",
    };
    EXPECT_EQ(context.Log(), expected);
}

TEST(MapSegmentGrid, DatabaseLayersChooseWidthAndSpacingAndNoSpacingMeansNoGrid)
{
    CTileSeries series(false);
    series.MakeDatabase(nullptr);
    auto pTile = series.Tile(CSize(400, 400), kDrawLayer0);
    platform::CRecordingContext context;
    pTile->DrawMapGrid(&context, 1234567, 5000001);
    EXPECT_EQ(context.Log()[1], "SetLineWidth 40");
    EXPECT_EQ(context.Log()[2], "MoveToPoint 1230020 5000001");  // 10 × 1000 m spacing, + 40 / 2

    CProjectedSize none;
    // A width of 0 is enough for no line to be drawn, whatever the height.
    none.Set(0, 1000);
    series.Map().SetGridSize(none);
    context.ClearLog();
    pTile->DrawMapGrid(&context, 1234567, 5000000);
    EXPECT_EQ(Count(context.Log(), "MoveToPoint"), 0);
}

TEST(MapSegmentOverlay, OverlayFeaturesStayApartFromTheTilesOwnAcrossReloads)
{
    CTileSeries series(true);
    series.WriteTile(VectorTile(2, {{332, kSquare}, {18, kSquare}}));
    series.WriteOverlay(VectorTile(2, {{173, kSquare}, {2150, kSquare}}));
    auto pTile = series.Tile(CSize(256, 256), kDrawLayer2, true, true);
    EXPECT_STREQ(pTile->OverlayPath(), series.OverlayPath().c_str());
    for (int i = 0; i < 3; ++i) {
        pTile->Load(false, false);
        // The overlay's classes 173 and 2150 never enter the tile's own class lists, however many
        // reloads.
        EXPECT_EQ(pTile->ClassLists().Count(), 2);
        EXPECT_NE(pTile->ClassLists().Find(332), nullptr);
        EXPECT_EQ(pTile->ClassLists().Find(173), nullptr);
        EXPECT_EQ(pTile->Image().Width(), 256);
    }
    // Missing or damaged overlays leave the picture, with its grid, in place.
    pTile->AddOverlays(series.OverlayPath().append(".missing").c_str(), false);
    EXPECT_EQ(pTile->Image().Width(), 256);
    // The explicit length of 11 keeps the embedded zero bytes, which a C-string constructor would
    // cut at the first one.
    series.WriteOverlay(std::string("\x10\0\0\0garbage", 11));
    pTile->AddOverlays(series.OverlayPath().c_str(), true);
    EXPECT_EQ(pTile->Image().Width(), 256);
}

TEST(MapSegmentOverlay, MissingOverlayFileTurnsTheOverlayOff)
{
    CTileSeries series(false);
    series.WriteTile(NorthRedJpeg());
    auto pTile = series.Tile(CSize(64, 64), kDrawLayer2, false, true);
    // With no overlay file the overlay path is empty, while HasOverlay still reports true before
    // Load; the raster picture loads regardless.
    EXPECT_STREQ(pTile->OverlayPath(), "");
    EXPECT_TRUE(pTile->HasOverlay());
    pTile->Load(false, false);
    EXPECT_FALSE(pTile->Image().IsNull());
}

// ------------------------------------------------------------------ queries

TEST(MapSegment, ContainsTheWestAndNorthEdgesOnly)
{
    CTileSeries series(true);
    auto pTile = series.Tile();
    struct SCase {
        int nEast, nNorth;
        bool bIn;
    };
    // The bounds are half-open: the west edge 1200000 and north edge 5001000 are inside; the east
    // edge 1201000 and south edge 5000000 are outside.
    for (const SCase& c : {SCase{1200000, 5000500, true}, SCase{1200500, 5001000, true},
                           SCase{1201000, 5000500, false}, SCase{1200500, 5000000, false}}) {
        CProjectedPoint pt(c.nEast, c.nNorth);
        EXPECT_EQ(pTile->ContainsPoint(pt), c.bIn) << c.nEast << " " << c.nNorth;
    }
}

TEST(MapSegment, GammaTablesPlaceEachChannelAtItsByte)
{
    // The gamma tables are static and shared by every tile, so each SetupGamma call changes them
    // for the whole process. With 0, values stay as they are, red in the low byte and blue shifted
    // 16 bits up.
    CMapSegment::SetupGamma(0);
    EXPECT_EQ(CMapSegment::m_anGammaR[200], 200);
    EXPECT_EQ(CMapSegment::m_anGammaB[200], 200 << 16);
    CMapSegment::SetupGamma(100);  // exponent 1/2
    // 64 becomes 255 × √(64 / 255) ≈ 127.75, rounded to 128, and 255 stays 255. The no-gamma table
    // keeps 64 in place.
    EXPECT_EQ(CMapSegment::m_anGammaR[64], 128);
    EXPECT_EQ(CMapSegment::m_anGammaG[64], 128 << 8);
    EXPECT_EQ(CMapSegment::m_anGammaR[255], 255);
    EXPECT_EQ(CMapSegment::m_anNoGammaG[64], 64 << 8);
}

TEST(MapSegment, LookUpsReadTheTileAfreshInFormatOne)
{
    CTileSeries series(true);
    CByteStream payload;
    payload.WriteInteger(3);
    // Only the second record can match by point: id 0 is skipped and the third record is not
    // selectable. By id, 7 yields only the class-332 record.
    WriteRecord1(payload, 0, 332, true, true, kSquare);  // no id: never found by point
    WriteRecord1(payload, 7, 332, true, true, kSquare);
    WriteRecord1(payload, 7, 18, false, false, kSquare);  // not selectable
    series.WriteTile(Compressed(payload));
    const std::string strPath = series.TilePath();
    CProjectedPoint inside(1200500, 5000500), outside(1200050, 5000050);

    // The look-ups read the tile file themselves, with no Load, and the caller owns what they
    // return, hence the unique_ptr.
    std::unique_ptr<CDigitalMapFeature> pFound(CMapSegment::FindDigitalMapFeature(strPath.c_str(), inside, &series.Map()));
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->Id(), 7);
    EXPECT_EQ(CMapSegment::FindDigitalMapFeature(strPath.c_str(), outside, &series.Map()), nullptr);
    std::unique_ptr<CDigitalMapFeatureArray> pById(CMapSegment::FindDigitalMapFeaturesById(strPath.c_str(), 7, &series.Map()));
    ASSERT_EQ(pById->GetSize(), 1);
    EXPECT_EQ(pById->GetAt(0)->Class(), 332);

    // With the file cut to 20 bytes, the point look-up gives null, while the id look-up still
    // gives an array, only an empty one.
    series.WriteTile(Compressed(payload).substr(0, 20));
    EXPECT_EQ(CMapSegment::FindDigitalMapFeature(strPath.c_str(), inside, &series.Map()), nullptr);
    std::unique_ptr<CDigitalMapFeatureArray> pNone(CMapSegment::FindDigitalMapFeaturesById(strPath.c_str(), 7, &series.Map()));
    EXPECT_EQ(pNone->GetSize(), 0);
}

// ------------------------------------------------------------------ 3D

TEST(MapSegment3D, Load3DDrapesTheMeshOverTheAltitudeGridFromTheNorthWestCorner)
{
    struct SCase {
        const char* szName;
        std::vector<short> an;
        float fNorthWest, fSouthEast;
    };
    // Samples run from the south but vertices from the north-west. Vertex 0 takes sample 6 (70)
    // and vertex 8, the south-east corner, takes sample 2 (30). With five samples, sample 6 reads
    // 0.
    const SCase acases[] = {
        {"whole grid", {10, 20, 30, 40, 555, 60, 70, 80, 90}, 70, 30},
        {"trailer shorter than its grid", {10, 20, 30, 40, 555}, 0, 30},  // missing samples read 0
    };
    for (const SCase& c : acases) {
        CTileSeries raster(false, false, true);
        raster.WriteTile(WithTrailer(NorthRedJpeg(), 3, 3, c.an));
        auto pTile = raster.Tile(CSize(64, 64));
        pTile->Load3D(1, false);
        const CTileMesh& mesh = pTile->Mesh();
        ASSERT_FALSE(mesh.Empty()) << c.szName;
        // A 3 × 3 grid gives nine vertices, reported as 2 columns and 2 rows.
        EXPECT_EQ(mesh.m_nColumns, 2) << c.szName;
        EXPECT_EQ(mesh.m_nRows, 2) << c.szName;
        // x east, y altitude, z = -north; the first vertex is the north-west corner.
        EXPECT_FLOAT_EQ(mesh.m_afVertices[0], 1200000.0f) << c.szName;
        EXPECT_FLOAT_EQ(mesh.m_afVertices[1], c.fNorthWest) << c.szName;
        EXPECT_FLOAT_EQ(mesh.m_afVertices[2], -5001000.0f) << c.szName;
        EXPECT_FLOAT_EQ(mesh.m_afVertices[8 * 3 + 1], c.fSouthEast) << c.szName;
        // Without an OpenGL context the GL members do nothing.
        EXPECT_TRUE(pTile->RenderOGL(0x80E1, true)) << c.szName;
        EXPECT_FALSE(pTile->BindTexture(0x80E1)) << c.szName;
    }
}

TEST(MapSegment3D, ThePowerOfTwoFlagReachesTheBitmapAndTheTextureCoordinates)
{
    // A tile of 48 x 40 pixels: a rectangle texture keeps its size and pixel
    // coordinates; a GL without rectangle textures gets 64 x 64 and 0 to 1.
    QImage image(48, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPG"));
    for (const bool bPowerOfTwo : {false, true}) {
        SCOPED_TRACE(bPowerOfTwo ? "power of two" : "rectangle");
        CTileSeries raster(false, false, true);
        // The trailer's grid is what gives the mesh. The plain JPEG in the next test has no
        // trailer and gets an empty mesh.
        raster.WriteTile(WithTrailer(bytes.toStdString(), 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
        auto pTile = raster.Tile(CSize(48, 40));
        pTile->Load3D(1, bPowerOfTwo);
        ASSERT_NE(pTile->BitmapContext(), nullptr);
        // 48 × 40 rounds up to 64 × 64 for power-of-two textures and stays as it is otherwise.
        EXPECT_EQ(pTile->BitmapContext()->Width(), bPowerOfTwo ? 64 : 48);
        EXPECT_EQ(pTile->BitmapContext()->Height(), bPowerOfTwo ? 64 : 40);
        const std::vector<float>& afTex = pTile->Mesh().m_afTexCoords;
        ASSERT_FALSE(afTex.empty());
        // The last vertex is the south-east corner: the far end of the bitmap.
        EXPECT_FLOAT_EQ(afTex[afTex.size() - 2], bPowerOfTwo ? 1.0f : 48.0f);
        EXPECT_FLOAT_EQ(afTex[afTex.size() - 1], bPowerOfTwo ? 1.0f : 40.0f);
    }
}

TEST(MapSegment3D, NoGridNoMeshAndUserFeaturesMarkTheTexture)
{
    CTileSeries raster(false, false, true);
    raster.WriteTile(NorthRedJpeg());
    auto pTile = raster.Tile(CSize(64, 64));
    pTile->Load3D(1, false);
    EXPECT_TRUE(pTile->Mesh().Empty());
    EXPECT_FALSE(pTile->HasUserFeatures());

    // Only Count is overridden: 0 leaves the tile without user features, and 2 marks it as having
    // them.
    struct CFeatures : IUserFeatureCollection {
        int n = 0;
        int Count() const override { return n; }
    } features;
    pTile->DrawUserFeaturesToTexture(&features);
    EXPECT_FALSE(pTile->HasUserFeatures());
    features.n = 2;
    pTile->DrawUserFeaturesToTexture(&features);
    EXPECT_TRUE(pTile->HasUserFeatures());
}
