// Tile databases: any bytes as a database series' SQLite file (damaged pages,
// tables missing or of other columns, rows of the wrong size or type, keys on
// several rows), read as a raster series and as a vector series. Each finds
// its first row as the map does and loads the tile of that row's address and
// the tile at the origin, as the map and as a texture: JPEG tiles decoded,
// vector payloads uncompressed into features (name features included) and
// drawn, the features under a point searched afresh and followed into the
// tiles around. Every look-up and tile load ends with a tile or none, and
// reading never changes the file.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/LineList.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PictureBudget.h"

#include "../FuzzOptions.h"
#include "../FuzzTiles.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using fuzzsupport::Check;

namespace {

constexpr int kRasterPixels = 64;
constexpr int kVectorSide = 128;

// The vector series as a Series row (the record format comes only from
// there): a database of record format 1 on the demo's tile grid, tiles of
// 4000 m and 400 pixels, with altitudes.
CMemoryTable& VectorSeriesTable()
{
    static CMemoryTable* s_pTable = [] {
        CByteStream stream;
        const auto Column = [&](short p_nType, const char* p_szName) {
            stream.WriteShort(p_nType);
            stream.WriteRawMBSString(p_szName);
        };
        stream.WriteInteger(10);
        Column(1, "sSeriesPath");
        Column(3, "iDigitalFormat");
        Column(5, "bDigital");
        Column(5, "b3D");
        Column(6, "fPixelsPerSegment");
        Column(6, "fResolution");
        Column(6, "fScaleFactor");
        Column(6, "fEastOrigin");
        Column(6, "fNorthOrigin");
        Column(6, "fScale");
        stream.WriteRawMBSString("Tiles.sqlite");
        stream.WriteInteger(1);
        stream.WriteBool(true);
        stream.WriteBool(true);
        for (double d : {400.0, 10.0, 1.0, 1680000.0, 5660000.0, 50000.0})
            stream.WriteDouble(d);
        stream.SetPosition(0);
        auto* pTable = new CMemoryTable("Series");
        pTable->LoadFromStreamReader(&stream, nullptr);
        Check(pTable->Count() == 1);
        return pTable;
    }();
    return *s_pTable;
}

// A raster series of 64-pixel tiles of 1000 m with its origin at (0, 10000).
void SetRasterSeries(CSourceMap& p_series, const std::string& p_strRoot)
{
    p_series.SetSeriesDirectory("Tiles.sqlite");
    p_series.SetIsSQLite(true);
    p_series.SetSourceSegmentPixelSize(CSize(kRasterPixels, kRasterPixels));
    p_series.SetScaleFactor(1);
    CProjectedSize size;
    size.Set(1000, 1000);
    p_series.SetSourceSegmentSize(size);
    p_series.SetOrigin(CProjectedPoint(0, 10000));
    p_series.SetPath(p_strRoot.c_str());
}

// Loads the tile at the address as the map and as a texture; counts it when
// it drew something.
void LoadTile(CSourceMap& p_series, int p_nRow, int p_nColumn, bool& p_bDrawn)
{
    const CProjectedRect rect = p_series.SegmentRect(p_nColumn, p_nRow);
    const int nSide = p_series.Digital() ? kVectorSide : kRasterPixels;
    for (bool bTexture : {false, true}) {
        CMapSegment tile;
        tile.SetSourceMap(&p_series);
        tile.SetBounds(rect.Left(), rect.Top(), rect.Right(), rect.Bottom());
        tile.Init(p_nRow, p_nColumn, CSize(nSide, nSide), false, kDrawLayer2);
        tile.Load(bTexture, bTexture);
        Check(tile.Loaded());
        const platform::CImage& image = tile.Image();
        if (p_series.Digital()) {
            // A vector tile is drawn whole at its side, or is blank.
            Check(tile.Blank() || tile.Size() == CSize(nSide, nSide));
            Check(tile.Blank() || bTexture || (image.Width() == nSide && image.Height() == nSide));
            for (CDigitalMapFeature* pFeature : tile.FeatureList()) {
                (void)pFeature->Name();
                (void)pFeature->TextLines().Count();
                CProjectedPoint pt = pFeature->Bounds().Center();
                pFeature->HitTest(pt);
            }
            p_bDrawn = p_bDrawn || (!tile.Blank() && !tile.ClassLists().Entries().empty());
        } else {
            Check(image.IsNull() || (image.Width() <= 8 * nSide && image.Height() <= 8 * nSide));
            p_bDrawn = p_bDrawn || !image.IsNull() || tile.BitmapContext() != nullptr;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 22))
        return 0;
    fuzzsupport::EnsureGuiApplication("fuzz_tile_database");
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_tile_database");
    static fuzzsupport::CReachCounter s_reached("fuzz_tile_database", "a tile drawn from a row");
    s_reached.Input();
    std::filesystem::create_directories(strRoot);
    const std::string strFile = strRoot + "/Tiles.sqlite";
    const std::string strBytes(reinterpret_cast<const char*>(p_pData), p_nSize);
    {
        std::ofstream out(strFile, std::ios::binary | std::ios::trunc);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        Check(static_cast<bool>(out));
    }

    fuzzsupport::CMemoryLimit::StartInput();
    bool bDrawn = false;
    for (bool bDigital : {false, true}) {
        CSourceMap series;
        if (bDigital) {
            series.LoadFromMemoryTable(&VectorSeriesTable(), 0);
            series.SetPath(strRoot.c_str());
        } else {
            SetRasterSeries(series, strRoot);
        }
        const CAsciiString strFirst = series.FindFirstRecordKey(series.SourcePath());
        for (const char* szKey : {static_cast<const char*>(strFirst), "0001 0001", "", "' OR 1=1 --"}) {
            series.DatabaseRecordExists(szKey);
            CByteStream stream;
            series.GetMapData(szKey, &stream);
        }
        // The tile of the first row, found as the map finds some tile of a
        // series, and the tile at the origin.
        const CProjectedPoint ptFirst = series.ValidPointInMap();
        int nRow = 0, nColumn = 0;
        series.SegmentAddress(ptFirst, nRow, nColumn);
        LoadTile(series, nRow, nColumn, bDrawn);
        if (nRow != 0 || nColumn != 0)
            LoadTile(series, 0, 0, bDrawn);
        if (bDigital) {
            // What a click on the map reads: the feature under the point, read
            // afresh from its tile, and its pieces in the tiles around.
            CProjectedPoint pt = ptFirst;
            const std::unique_ptr<CDigitalMapFeature> pHit(series.MapObjectHitTest(pt));
            const std::unique_ptr<CDigitalMapLineList> pPieces(series.CompleteMapFeaturePath(pt, pHit.get()));
        }
        series.CloseDatabase();
    }
    fuzzsupport::CMemoryLimit::EndInput();
    if (bDrawn)
        s_reached.Count();
    // Reading a series never writes to its file.
    Check(fuzzsupport::ReadWholeFile(strFile) == strBytes);
    return 0;
}
