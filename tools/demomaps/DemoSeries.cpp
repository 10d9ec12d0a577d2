// Writing the demo series and the resource files of the demo area.

#include "DemoMaps.h"
#include "DemoRaster.h"
#include "TableFileWriter.h"

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/DesCipher.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"

#include <QImage>

#include <sqlite3.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace demo {

namespace {

// The grid's samples include both edges of the tile, so 41 samples cover 40 intervals, and
// neighbouring tiles share their edge samples.
constexpr int kTileAltitudeSamples = 41;
// This is libjpeg-turbo's quality setting, from 1 to 100.
constexpr int kJpegQuality = 85;

// The least significant byte comes first: 0x01020304 is appended as 04 03 02 01.
void LittleEndian32(std::vector<unsigned char>& p_v, uint32_t p_n)
{
    for (int i = 0; i < 4; ++i)
        p_v.push_back(static_cast<unsigned char>(p_n >> (8 * i)));
}

// Missing parent folders are created first. An error there is reported only after the save has
// been tried, together with a failed save.
bool WriteFile(const std::string& p_strPath, const unsigned char* p_pData, size_t p_nSize, std::string& p_strError)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path(), ec);
    CByteStream stream;
    stream.Write(p_pData, static_cast<int>(p_nSize));
    if (ec || !stream.SaveToFile(p_strPath.c_str())) {
        p_strError = "cannot write " + p_strPath;
        return false;
    }
    return true;
}

}  // namespace

// The grid starts with the column and row counts as shorts, then rows from the south edge (r = 0)
// to the north, each from west to east, both edges included. Over a 4000 m tile, 41 columns are
// 100 m apart. The divisions by count − 1 need at least two columns and two rows.
void AltitudeGridBytes(const CDemoTerrain& p_terrain, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom,
                       int p_nColumns, int p_nRows, CByteStream& p_grid)
{
    p_grid.WriteShort(static_cast<short>(p_nColumns));
    p_grid.WriteShort(static_cast<short>(p_nRows));
    for (int r = 0; r < p_nRows; ++r) {
        const double n = p_nBottom + double(p_nTop - p_nBottom) * r / (p_nRows - 1);
        for (int c = 0; c < p_nColumns; ++c) {
            const double e = p_nLeft + double(p_nRight - p_nLeft) * c / (p_nColumns - 1);
            // Clamping keeps sea depths at 0 and keeps every height within the range of a signed
            // short.
            const double h = std::clamp(p_terrain.Height(e, n), 0.0, 32767.0);
            p_grid.WriteShort(static_cast<short>(std::lround(h)));
        }
    }
}

bool VectorTileBytes(const std::vector<SDemoFeature>& p_vFeatures, const CDemoTerrain* p_pTerrain, int p_nLeft,
                     int p_nTop, int p_nRight, int p_nBottom, CByteStream& p_tile,
                     const std::vector<SDemoFeature>* p_pLabels)
{
    CByteStream records;
    int nCount = 0;
    SDemoFeature piece;
    // What a tile draws reaches past its edges by this much: the tile keeps
    // its features' pieces up to there, so that lines end, areas have
    // their borders and symbols are cut only beyond its bitmap, and the
    // tiles on either side of an edge draw alike up to it.
    const int l = p_nLeft - kTileMargin, t = p_nTop + kTileMargin, r = p_nRight + kTileMargin,
              b = p_nBottom - kTileMargin;
    for (const SDemoFeature& feature : p_vFeatures) {
        // Point text features are tested against the tile's own edges, not against the margin.
        // When a separate label list is passed, the point text features of the main list are
        // dropped and the list's labels are used instead.
        if (IsPointTextClass(feature.nClass)) {
            if (!p_pLabels && LabelInTile(feature, p_nLeft, p_nTop, p_nRight, p_nBottom)) {
                WriteFeatureRecord(records, feature);
                ++nCount;
            }
            continue;
        }
        // Other features are clipped to the tile enlarged by the margin; a feature that falls
        // wholly outside it is left out.
        if (ClipFeatureToTile(feature, l, t, r, b, piece)) {
            // Tracks are dashed from their first point on: a tile holds them
            // whole, so that their dashes fall where the neighbour's do.
            WriteFeatureRecord(records, feature.nClass == kClassTrack ? feature : piece);
            ++nCount;
        }
    }
    if (p_pLabels) {
        for (const SDemoFeature& label : *p_pLabels) {
            if (LabelInTile(label, p_nLeft, p_nTop, p_nRight, p_nBottom)) {
                WriteFeatureRecord(records, label);
                ++nCount;
            }
        }
    }
    CByteStream payload;
    // The count comes before the records, because it is known only after the loops; the records
    // are gathered in a separate stream for that reason.
    payload.WriteInteger(nCount);
    payload.Write(records.GetData(), records.GetSize());
    // In 3D series, the altitude grid follows the records inside the same compressed payload.
    if (p_pTerrain != nullptr)
        AltitudeGridBytes(*p_pTerrain, p_nLeft, p_nTop, p_nRight, p_nBottom, kTileAltitudeSamples,
                          kTileAltitudeSamples, payload);
    return payload.Compress(&p_tile);
}

bool EncodeJpeg(const QImage& p_image, std::vector<unsigned char>& p_vJpeg)
{
    tjhandle handle = tjInitCompress();
    if (handle == nullptr)
        return false;
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    // The row stride is passed because QImage pads each row to a multiple of 4 bytes: 255 RGB
    // pixels take 765 bytes but a row of 768. The image must hold 3-byte RGB pixels, as
    // RenderRasterTile's does.
    const int nResult = tjCompress2(handle, p_image.constBits(), p_image.width(),
                                    static_cast<int>(p_image.bytesPerLine()), p_image.height(), TJPF_RGB, &pBuffer,
                                    &nSize, TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT);
    if (nResult == 0)
        p_vJpeg.assign(pBuffer, pBuffer + nSize);
    // The buffer that turbojpeg allocated is freed on both success and failure, after it has been
    // copied out.
    tjFree(pBuffer);
    tjDestroy(handle);
    return nResult == 0;
}

namespace {

// The tile is enciphered in place with DES in CBC mode, using the key and initialisation vector
// that GetTileCipher fills in.
void Encipher(std::vector<unsigned char>& p_vTile)
{
    unsigned char abKey[8], abIV[8];
    GetTileCipher(abKey, abIV);
    CDesKey key(abKey);
    key.SetMode(eModeCBC);
    key.SetInitialisationVector(abIV);
    key.Encrypt(p_vTile.data(), p_vTile.size(), 256);
}

// ------------------------------------------------------------------ tile database

class CTileDatabaseWriter {
public:
    // Closing without Commit leaves the final path untouched, because only Commit renames the
    // temporary file.
    ~CTileDatabaseWriter() { Close(); }
    bool Open(const std::string& p_strPath, std::string& p_strError)
    {
        m_strPath = p_strPath;
        // All writing goes to the ".new" file, which is renamed onto the real path only after a
        // successful commit, so a run that fails partway leaves no partial database there.
        m_strTemporary = p_strPath + ".new";
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path(), ec);
        // Any file already at the temporary path is removed, so CREATE TABLE does not fail on an
        // existing table.
        std::filesystem::remove(m_strTemporary, ec);
        if (sqlite3_open_v2(m_strTemporary.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            p_strError = "cannot create " + m_strTemporary;
            return false;
        }
        // The script ends with BEGIN, so every insert joins one transaction, which Commit closes.
        const std::string strCreate = std::string("CREATE TABLE ") + kszTileTable + " (" + kszTileKeyColumn +
                                      " CHAR, " + kszTileSizeColumn + " INTEGER, " + kszTileContentColumn +
                                      " BLOB); CREATE INDEX MapsFileName ON " + kszTileTable + " (" +
                                      kszTileKeyColumn + "); BEGIN;";
        const std::string strInsert = std::string("INSERT INTO ") + kszTileTable + " VALUES (?, ?, ?)";
        if (sqlite3_exec(m_pDb, strCreate.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_pDb, strInsert.c_str(), -1, &m_pInsert, nullptr) != SQLITE_OK) {
            p_strError = std::string("cannot set up ") + m_strTemporary + ": " + sqlite3_errmsg(m_pDb);
            return false;
        }
        return true;
    }
    bool Add(const char* p_szKey, const unsigned char* p_pData, int p_nSize, std::string& p_strError)
    {
        // Resetting before rebinding lets the one prepared statement be reused for every tile.
        sqlite3_reset(m_pInsert);
        // SQLITE_TRANSIENT has SQLite copy the key and the blob, so the caller's buffers may
        // change after Add returns.
        sqlite3_bind_text(m_pInsert, 1, p_szKey, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m_pInsert, 2, p_nSize);
        sqlite3_bind_blob(m_pInsert, 3, p_pData, p_nSize, SQLITE_TRANSIENT);
        if (sqlite3_step(m_pInsert) != SQLITE_DONE) {
            p_strError = std::string("cannot add a tile to ") + m_strTemporary + ": " + sqlite3_errmsg(m_pDb);
            return false;
        }
        return true;
    }
    bool Commit(std::string& p_strError)
    {
        sqlite3_finalize(m_pInsert);
        m_pInsert = nullptr;
        const bool bOk = sqlite3_exec(m_pDb, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        // The database is closed before the rename, so the file that is moved is complete; the
        // rename happens only if COMMIT succeeded.
        Close();
        std::error_code ec;
        if (bOk)
            std::filesystem::rename(m_strTemporary, m_strPath, ec);
        if (!bOk || ec) {
            p_strError = "cannot finish " + m_strPath;
            return false;
        }
        return true;
    }

private:
    // The pointers are nulled, so a second call does nothing; the destructor's call after Commit
    // is harmless.
    void Close()
    {
        if (m_pInsert != nullptr)
            sqlite3_finalize(m_pInsert);
        m_pInsert = nullptr;
        if (m_pDb != nullptr)
            sqlite3_close(m_pDb);
        m_pDb = nullptr;
    }
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pInsert = nullptr;
    std::string m_strPath;
    std::string m_strTemporary;
};

// ------------------------------------------------------------------ series

bool LoadPlaces(const char* p_szResourceFolder, std::vector<SDemoPlace>& p_vPlaces, std::string& p_strError)
{
    const std::string strPath = std::string(p_szResourceFolder) + "/Places.dat";
    CMemoryTable table("Places");
    if (!table.LoadFromBinFile(strPath.c_str(), nullptr)) {
        p_strError = "cannot read " + strPath;
        return false;
    }
    return DemoPlacesFromTable(table, p_vPlaces, p_strError);
}

// Integer division rounds toward minus infinity, unlike the / operator. With p_d = 1000, −1 gives
// −1, −1000 gives −1 and −1001 gives −2. p_d must be positive.
int FloorDiv(int p_n, int p_d)
{
    return p_n >= 0 ? p_n / p_d : -((-p_n + p_d - 1) / p_d);
}

bool WriteSeries(CSourceMap& p_series, const CDemoTerrain& p_terrain, const SDemoWorld& p_world,
                 std::map<std::string, std::vector<unsigned char>>& p_mapJpegs, std::string& p_strError)
{
    const int g = p_series.AddressUnit();
    const int W = p_series.SourceSegmentSize().X(), H = p_series.SourceSegmentSize().Y();
    const int nPixels = p_series.SourceSegmentPixelSize().cx;
    // A width of 4096 pixels is the largest tile accepted.
    if (g <= 0 || W <= 0 || H <= 0 || nPixels <= 0 || nPixels > 4096) {
        p_strError = std::string("series ") + p_series.SeriesName() + " has no usable tile size";
        return false;
    }
    const CProjectedPoint ptOrigin = p_series.Origin();
    // Columns count east from the origin and rows count south from it. The east and south limits
    // are reduced by 1 metre, so an area edge lying exactly on a tile boundary adds no empty tile
    // beyond it.
    const int i0 = FloorDiv(kAreaWest - ptOrigin.East(), W), i1 = FloorDiv(kAreaEast - 1 - ptOrigin.East(), W);
    const int j0 = FloorDiv(ptOrigin.North() - kAreaNorth, H), j1 = FloorDiv(ptOrigin.North() - kAreaSouth - 1, H);
    std::unique_ptr<CTileDatabaseWriter> pDatabase;
    if (p_series.IsSQLite()) {
        pDatabase = std::make_unique<CTileDatabaseWriter>();
        if (!pDatabase->Open(p_series.SourcePath(), p_strError))
            return false;
    }
    // A real scale of 1:250000 or smaller is a small scale: 20 m contours, tracks and hut and peak
    // names are left out.
    const bool bSmallScale = p_series.RealScale() >= 250000;
    std::vector<SRasterName> vNames;
    if (!p_series.Digital())
        vNames = PlaceRasterNames(p_world, double(W) / nPixels, bSmallScale);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            // Tile addresses are the tile indices multiplied by the series' address unit.
            const int nRow = j * g, nColumn = i * g;
            const CProjectedRect rect = p_series.SegmentRect(nColumn, nRow);
            const int l = rect.Left(), t = rect.Top(), r = rect.Right(), b = rect.Bottom();
            std::vector<unsigned char> vTile;
            if (p_series.Digital()) {
                CByteStream tile;
                if (!VectorTileBytes(p_world.vFeatures, p_series.Is3D() ? &p_terrain : nullptr, l, t, r, b, tile,
                                     p_series.IsSQLite() ? &p_world.vLabelFeatures : nullptr)) {
                    p_strError = "cannot compress a vector tile";
                    return false;
                }
                vTile.assign(tile.GetData(), tile.GetData() + tile.GetSize());
            } else {
                // The JPEG cache outlives one series, since WriteDemoInstallation shares it across
                // all of them, so a tile with the same key is rendered and encoded only once.
                const std::string strKey = std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) +
                                           "," + std::to_string(nPixels) + (bSmallScale ? "s" : "");
                auto it = p_mapJpegs.find(strKey);
                if (it == p_mapJpegs.end()) {
                    std::vector<unsigned char> vJpeg;
                    if (!EncodeJpeg(RenderRasterTile(p_terrain, p_world, vNames, l, t, r, b, nPixels, bSmallScale), vJpeg)) {
                        p_strError = "cannot encode a JPEG tile";
                        return false;
                    }
                    it = p_mapJpegs.emplace(strKey, std::move(vJpeg)).first;
                }
                vTile = it->second;
                // A 3D raster tile is the JPEG, then the compressed altitude grid, then the JPEG's
                // length as the last four bytes. A 20000-byte JPEG ends the tile with 20 4E 00 00.
                if (p_series.Is3D()) {
                    CByteStream grid, block;
                    AltitudeGridBytes(p_terrain, l, t, r, b, kTileAltitudeSamples, kTileAltitudeSamples, grid);
                    grid.Compress(&block);
                    const uint32_t nJpeg = static_cast<uint32_t>(vTile.size());
                    vTile.insert(vTile.end(), block.GetData(), block.GetData() + block.GetSize());
                    LittleEndian32(vTile, nJpeg);
                }
                // Encryption comes after the grid and trailer are appended, so the whole tile is
                // enciphered.
                if (p_series.Encrypted())
                    Encipher(vTile);
            }
            if (pDatabase) {
                const CAsciiString strKey = DatabaseKey(SegmentRecordKey(nRow, nColumn));
                if (!pDatabase->Add(strKey, vTile.data(), static_cast<int>(vTile.size()), p_strError))
                    return false;
            } else {
                const std::string strPath(PrimarySegmentFileName(&p_series, nRow, nColumn));
                if (!WriteFile(strPath, vTile.data(), vTile.size(), p_strError))
                    return false;
            }
            // A series has overlay tiles only when its overlay directory is not empty; these are
            // written as files even for SQLite series.
            if (p_series.OverlayDirectory()[0] != '\0') {
                CByteStream overlay;
                if (!VectorTileBytes(p_world.vOverlayFeatures, nullptr, l, t, r, b, overlay)) {
                    p_strError = "cannot compress an overlay tile";
                    return false;
                }
                const std::string strPath(PrimaryOverlayFileName(&p_series, nRow, nColumn));
                if (!WriteFile(strPath, overlay.GetData(), static_cast<size_t>(overlay.GetSize()), p_strError))
                    return false;
            }
        }
    }
    // The commit comes only after the last tile. Every earlier return leaves the transaction open,
    // and the writer's destructor then closes the database without renaming it.
    return pDatabase ? pDatabase->Commit(p_strError) : true;
}

void ToWorld(SDemoPoint p_pt, int& p_nLongitude, int& p_nLatitude)
{
    CWorldPoint pt;
    // Demo positions are NZTM east and north; the results are in CWorldPoint's integer units.
    pt.SetFromProjectedCoordinates(p_pt.nEast, p_pt.nNorth, 0, 0, eProjNZTM);
    p_nLongitude = pt.Longitude();
    p_nLatitude = pt.Latitude();
}

// The fields East and North of the search tables: longitude and latitude.
void WritePosition(CTableFileWriter& p_writer, SDemoPoint p_pt)
{
    int nLon = 0, nLat = 0;
    ToWorld(p_pt, nLon, nLat);
    p_writer.WriteInteger(nLon);
    p_writer.WriteInteger(nLat);
}

// The national altitude grid over the demo area: rows of latitude from the
// south, samples of longitude from the west; 0 in the sea.
bool WriteAltitudeGridFile(const CDemoTerrain& p_terrain, const std::string& p_strPath, std::string& p_strError)
{
    int nWest = 0, nSouth = 0, nEast = 0, nNorth = 0, n = 0;
    ToWorld(SDemoPoint{kAreaWest, kAreaSouth}, nWest, nSouth);
    ToWorld(SDemoPoint{kAreaEast, kAreaNorth}, nEast, nNorth);
    // The north-west corner's latitude overwrites the north-east corner's, and its longitude is
    // discarded into n.
    ToWorld(SDemoPoint{kAreaWest, kAreaNorth}, n, nNorth);
    const int nStep = static_cast<int>(0.004 * kSemiCirclesPerDegree);  // about 400 m
    // Every bound is a whole multiple of nStep, so the samples lie on a fixed lattice. The west
    // bound is one step lower, and the north and east bounds one step higher, than the truncated
    // quotient.
    const int nSouthStart = (nSouth / nStep) * nStep, nNorthEnd = (nNorth / nStep + 1) * nStep;
    const int nWestStart = (nWest / nStep - 1) * nStep, nEastEnd = (nEast / nStep + 1) * nStep;
    CByteStream file;
    // The file holds south, north and step, then for each row west, east and step before its
    // heights as shorts.
    file.WriteInteger(nSouthStart);
    file.WriteInteger(nNorthEnd);
    file.WriteInteger(nStep);
    for (int nLat = nSouthStart; nLat <= nNorthEnd; nLat += nStep) {
        file.WriteInteger(nWestStart);
        file.WriteInteger(nEastEnd);
        file.WriteInteger(nStep);
        for (int nLon = nWestStart; nLon <= nEastEnd; nLon += nStep) {
            CWorldPoint pt;
            pt.Set(nLat, nLon, 0, 0);
            double h = 0;
            // A point that cannot be projected keeps a height of 0.
            if (pt.SetProjection(eProjNZTM))
                h = std::clamp(p_terrain.Height(pt.East(), pt.North()), 0.0, 32767.0);
            file.WriteShort(static_cast<short>(std::lround(h)));
        }
    }
    if (!file.SaveToFile(p_strPath.c_str())) {
        p_strError = "cannot write " + p_strPath;
        return false;
    }
    return true;
}

}  // namespace

// The demo world comes from Places.dat and the seed. The three files are written in turn, and the
// first failure stops the run, leaving any files already written in place.
bool WriteDemoResources(const char* p_szResourceFolder, uint32_t p_nSeed, std::string& p_strError)
{
    std::vector<SDemoPlace> vPlaces;
    if (!LoadPlaces(p_szResourceFolder, vPlaces, p_strError))
        return false;
    const CDemoTerrain terrain(p_nSeed, vPlaces);
    SDemoWorld world;
    BuildDemoWorld(terrain, vPlaces, world);
    const std::string strFolder = p_szResourceFolder;

    CTableFileWriter roads;
    // The fields' order must match the order of the writes in the loop below.
    roads.AddField("Name", eftText);
    roads.AddField("Crossroad", eftText);
    roads.AddField("East", eftInteger);
    roads.AddField("North", eftInteger);
    for (const SDemoWorld::SRoadPoint& road : world.vRoadPoints) {
        roads.WriteText(road.strName.c_str());
        roads.WriteText(road.strCrossroad.c_str());
        WritePosition(roads, road.pt);
    }
    if (!roads.SaveToFile((strFolder + "/Roads.dat").c_str(), p_strError))
        return false;

    // One record per road: its name and its addresses as one byte block of
    // entries (house text and its NUL, latitude, longitude).
    CTableFileWriter addresses;
    addresses.AddField("Name", eftText);
    addresses.AddField("Addresses", eftByteBlock);
    for (const SDemoWorld::SAddressRoad& road : world.vAddressRoads) {
        CByteStream block;
        for (const SDemoWorld::SAddress& address : road.vAddresses) {
            // The + 1 writes the house text's terminating NUL as well.
            block.Write(address.strHouse.c_str(), static_cast<int>(address.strHouse.size()) + 1);
            int nLon = 0, nLat = 0;
            ToWorld(address.pt, nLon, nLat);
            // The address block stores latitude before longitude, the reverse of the East and
            // North fields that WritePosition writes.
            block.WriteInteger(nLat);
            block.WriteInteger(nLon);
        }
        addresses.WriteText(road.strName.c_str());
        addresses.WriteByteBlock(block.GetData(), block.GetSize());
    }
    if (!addresses.SaveToFile((strFolder + "/Addresses.dat").c_str(), p_strError))
        return false;

    return WriteAltitudeGridFile(terrain, strFolder + "/3DNZAltitudeGrid.dat", p_strError);
}

bool WriteDemoInstallation(const char* p_szMapRoot, const char* p_szResourceFolder, uint32_t p_nSeed,
                           std::string& p_strError)
{
    std::vector<SDemoPlace> vPlaces;
    if (!LoadPlaces(p_szResourceFolder, vPlaces, p_strError))
        return false;
    const std::string strSeriesPath = std::string(p_szResourceFolder) + "/Series.dat";
    CMemoryTable series("Series");
    if (!series.LoadFromBinFile(strSeriesPath.c_str(), nullptr)) {
        p_strError = "cannot read " + strSeriesPath;
        return false;
    }
    const CDemoTerrain terrain(p_nSeed, vPlaces);
    SDemoWorld world;
    BuildDemoWorld(terrain, vPlaces, world);
    std::map<std::string, std::vector<unsigned char>> mapJpegs;
    int nSeries = 0;
    // Only series whose id starts with the demo prefix are written, each under the map root; the
    // first failing series ends the run.
    for (int i = 0; i < series.Count(); ++i) {
        CSourceMap map;
        map.LoadFromMemoryTable(&series, i);
        if (std::strncmp(map.SeriesId(), kszDemoSeriesPrefix, std::strlen(kszDemoSeriesPrefix)) != 0)
            continue;
        map.SetPath(p_szMapRoot);
        if (!WriteSeries(map, terrain, world, mapJpegs, p_strError))
            return false;
        ++nSeries;
    }
    // A Series.dat with no demo series is reported as an error rather than as an empty success.
    if (nSeries == 0) {
        p_strError = strSeriesPath + " has no demo series";
        return false;
    }
    return true;
}

bool InstallDemoIfMissing(const char* p_szMapRoot, const char* p_szResourceFolder, uint32_t p_nSeed, bool& p_bMade,
                          std::string& p_strError)
{
    namespace fs = std::filesystem;
    p_bMade = false;
    const fs::path pathDemo = fs::path(p_szMapRoot) / kszDemoFolder;
    std::error_code ec;
    // An error from exists also yields false, so the build then goes ahead.
    if (fs::exists(pathDemo, ec))
        return true;
    // The staging folder's name includes the process id, so two runs at the same time use separate
    // folders.
    const fs::path pathStaging = fs::path(p_szMapRoot) / (std::string(".demo-staging-") + std::to_string(getpid()));
    // Anything already at the staging path is removed before the folder is created anew.
    fs::remove_all(pathStaging, ec);
    fs::create_directories(pathStaging, ec);
    if (ec) {
        p_strError = "cannot create " + pathStaging.string();
        return false;
    }
    bool bOk = WriteDemoInstallation(pathStaging.c_str(), p_szResourceFolder, p_nSeed, p_strError);
    if (bOk) {
        // The series are written under the staging root, and only its Demo folder is moved. The
        // staging folder sits beside the destination, so the move renames within one folder tree.
        fs::rename(pathStaging / kszDemoFolder, pathDemo, ec);
        if (ec) {
            p_strError = "cannot move the demo maps into " + pathDemo.string();
            bOk = false;
        }
    }
    // The staging folder is removed whether the run succeeded or failed.
    fs::remove_all(pathStaging, ec);
    p_bMade = bOk;
    return bOk;
}

bool WriteVectorSeries(CSourceMap& p_series, const SDemoWorld& p_world, std::string& p_strError)
{
    if (!p_series.Digital()) {
        p_strError = std::string("series ") + p_series.SeriesName() + " is not a vector series";
        return false;
    }
    // The vector series is written from a terrain built from the default seed with no places; for
    // a 3D series, the altitude grids come from that terrain. The JPEG cache goes unused, since
    // vector tiles never reach it.
    const CDemoTerrain terrain(kDefaultSeed, {});
    std::map<std::string, std::vector<unsigned char>> mapJpegs;
    return WriteSeries(p_series, terrain, p_world, mapJpegs, p_strError);
}

}  // namespace demo
