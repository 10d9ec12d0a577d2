// Raster tiles end to end, as the map and the 3D view load them from a file
// series: any bytes as the tile file, decoded at the series' tile size, its
// altitude trailer uncompressed into the tile's grid, and drawn into the
// power-of-two texture. The first byte picks enciphered (bit 0), a 3D series
// whose tiles carry altitudes (bit 1), a texture (bit 2) of power-of-two
// sides (bit 3) and printing (bit 4); the rest is the tile file. Every load
// ends with a picture no larger than the series allows, or none, and the
// heap never grows past the picture budget while a tile loads.
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/RecordingContext.h"

#include "../FuzzOptions.h"
#include "../FuzzTiles.h"

#include <cstdint>
#include <cstdio>
#include <string>

using fuzzsupport::Check;

namespace {

constexpr int kRow = 4, kColumn = 7;
// The series' tile size in pixels, and the largest the map decodes (eight
// times, for a file kept denser for paper).
constexpr int kTilePixels = 64;
constexpr int kLargestSide = 8 * kTilePixels;

bool IsPowerOfTwo(int p_n)
{
    return p_n > 0 && (p_n & (p_n - 1)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 22))
        return 0;
    const uint8_t byFlags = p_pData[0];
    const bool bTexture = byFlags & 4, bPowerOfTwo = byFlags & 8, bPrinting = byFlags & 16;
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_raster_tile");

    CSourceMap series;
    series.SetEncrypted(byFlags & 1);
    series.SetIs3D(byFlags & 2);
    fuzzsupport::SetRasterSeries(series, strRoot, kTilePixels);
    if (!fuzzsupport::WriteFile(std::string(SegmentFileName(&series, kRow, kColumn)), p_pData + 1, p_nSize - 1))
        return 0;

    fuzzsupport::CMemoryLimit::StartInput();
    {
        CMapSegment tile;
        tile.SetSourceMap(&series);
        tile.SetBounds(1200000, 5001000, 1201000, 5000000);
        tile.Init(kRow, kColumn, CSize(kTilePixels, kTilePixels), bPrinting, kDrawLayer2);
        tile.Load(bTexture, bPowerOfTwo);
        Check(tile.Loaded());
        const platform::CImage& image = tile.Image();
        if (!image.IsNull())
            Check(image.Width() <= kLargestSide && image.Height() <= kLargestSide);
        if (bTexture && bPowerOfTwo)
            Check(IsPowerOfTwo(tile.Size().cx) && IsPowerOfTwo(tile.Size().cy));
        Check(tile.AltitudeDataLoaded());
        for (int e : {1200000, 1200500, 1200999, 1300000, -5})
            for (int n : {5000000, 5000500, 5001000, 4000000}) {
                CProjectedPoint pt(e, n);
                tile.Altitude(pt);
            }
        for (int c : {-1, 0, 1, 255, 65535})
            tile.Altitude(c, c);
        platform::CRecordingContext context;
        tile.Draw(&context, platform::CRect2D(0, 0, kTilePixels, kTilePixels));
        // Loaded again, as the cache does after dropping the picture.
        tile.Load(bTexture, bPowerOfTwo);
    }
    fuzzsupport::CMemoryLimit::EndInput();
    return 0;
}
