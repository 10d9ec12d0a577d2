// Tile databases: any bytes as a database series' SQLite file (damaged pages,
// tables missing or of other columns, rows of the wrong size or type, keys on
// several rows). Every look-up and tile load ends with a tile or none, and
// reading never changes the file.
#include "foundation/ByteStream.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PictureBudget.h"

#include "../FuzzOptions.h"
#include "../FuzzTiles.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 22))
        return 0;
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_tile_database");
    std::filesystem::create_directories(strRoot);
    const std::string strFile = strRoot + "/Tiles.sqlite";
    const std::string strBytes(reinterpret_cast<const char*>(p_pData), p_nSize);
    {
        std::ofstream out(strFile, std::ios::binary | std::ios::trunc);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        if (!out)
            return 0;
    }

    fuzzsupport::CMemoryLimit::StartInput();
    {
        CSourceMap series;
        series.SetSeriesDirectory("Tiles.sqlite");
        series.SetIsSQLite(true);
        series.SetSourceSegmentPixelSize(CSize(64, 64));
        series.SetScaleFactor(1);
        CProjectedSize size;
        size.Set(1000, 1000);
        series.SetSourceSegmentSize(size);
        series.SetOrigin(CProjectedPoint(0, 10000));
        series.SetPath(strRoot.c_str());

        const CAsciiString strFirst = series.FindFirstRecordKey(series.SourcePath());
        for (const char* szKey : {static_cast<const char*>(strFirst), "0001 0001", "", "' OR 1=1 --"}) {
            series.DatabaseRecordExists(szKey);
            CByteStream stream;
            series.GetMapData(szKey, &stream);
        }
        // The tile at the first row's key and at a key of the series' own
        // addressing, loaded as the map and as a texture.
        for (bool bTexture : {false, true}) {
            CMapSegment tile;
            tile.SetSourceMap(&series);
            tile.SetBounds(0, 10000, 1000, 9000);
            tile.Init(0, 0, CSize(64, 64), false, kDrawLayer2);
            tile.Load(bTexture, bTexture);
            Check(tile.Loaded());
            const platform::CImage& image = tile.Image();
            Check(image.IsNull() || (image.Width() <= 8 * 64 && image.Height() <= 8 * 64));
        }
        series.CloseDatabase();
    }
    fuzzsupport::CMemoryLimit::EndInput();
    // Reading a series never writes to its file.
    Check(fuzzsupport::ReadWholeFile(strFile) == strBytes);
    return 0;
}
