// Raster tiles end to end, as the map and the 3D view load them from a file
// series: any bytes as the tile file, decoded and brought to the size the map
// draws the tile at, its altitude trailer uncompressed into the tile's grid,
// and drawn into the power-of-two texture. The first byte picks enciphered
// (bit 0), a 3D series whose tiles carry altitudes (bit 1), a texture (bit 2)
// of power-of-two sides (bit 3), printing (bit 4) and the drawn size (bits
// 5-7: the series' own, shrunk, enlarged, 1 pixel, the deepest zoom step);
// the rest is the tile file. Every load ends with a picture of the drawn size
// on screen, one no larger than the series allows on paper and in textures,
// or none, and the heap never grows past the picture budget while a tile
// loads.
//
// The tile file may be followed by its neighbours' files, each after the
// bytes "EDGE", in the order above left, above, above right, left, right,
// below left, below, below right (an empty one is no file): a tile drawn
// larger than the series' tiles is enlarged with their row or column next
// to it, which is decoded alone (or taken from a neighbour decoded whole).
#include "mapdata/DecodedTiles.h"
#include "mapdata/MapSegment.h"
#include "mapdata/Scaling.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/RecordingContext.h"

#include "../FuzzOptions.h"
#include "../FuzzTiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using fuzzsupport::Check;

namespace {

// The series' tile size in pixels, and the largest the map decodes (eight
// times, for a file kept denser for paper).
constexpr int kTilePixels = 64;
// Tiles are addressed in steps of their pixel size (the series' scale
// factor is 1): the tile's neighbours are that many rows and columns away.
constexpr int kRow = 10 * kTilePixels, kColumn = 20 * kTilePixels;
constexpr char kEdgeMark[4] = {'E', 'D', 'G', 'E'};
// Rows and columns of the neighbours from the tile, as the map's enlarging
// orders them.
constexpr int kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
// What the map keeps of a neighbour decoded for its edge alone.
constexpr const char* kEdgeNames[8] = {"#last row", "#last row", "#last row", "#last column",
                                       "#first column", "#first row", "#first row", "#first row"};
constexpr int kLargestSide = 8 * kTilePixels;
// The deepest zoom step draws a tile twelve times its own size.
const int kDeepestSide = static_cast<int>(ScalingAsDouble(eScaling1200) * kTilePixels);

// The sizes a tile is drawn at, picked by the first byte's high bits: its
// own first (the seeds' choice), then shrinking and enlarging by whole and
// odd ratios, one pixel, unequal sides, and the deepest zoom step.
const CSize kDrawnSizes[8] = {
    CSize(kTilePixels, kTilePixels),
    CSize(1, 1),
    CSize(21, 21),
    CSize(kTilePixels / 8, kTilePixels / 8),
    CSize(kTilePixels + 1, kTilePixels + 1),
    CSize(96, 160),
    CSize(2 * kTilePixels, 2 * kTilePixels),
    CSize(kDeepestSide, kDeepestSide),
};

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
    const CSize sizeDrawn = kDrawnSizes[byFlags >> 5];
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_raster_tile");
    static fuzzsupport::CReachCounter s_reached("fuzz_raster_tile", "a decoded picture");
    s_reached.Input();

    static fuzzsupport::CReachCounter s_edges("fuzz_raster_tile", "a neighbour's edge decoded alone");
    s_edges.Input();

    CSourceMap series;
    series.SetEncrypted(byFlags & 1);
    series.SetIs3D(byFlags & 2);
    fuzzsupport::SetRasterSeries(series, strRoot, kTilePixels);
    series.SetScaleFactor(1);
    // The tile and its neighbours are written where the series looks first;
    // a folder that cannot be written ends the run rather than testing
    // nothing. Files of an earlier input go first.
    std::array<std::string, 8> astrNeighbours;
    for (size_t i = 0; i < astrNeighbours.size(); ++i) {
        astrNeighbours[i] = std::string(PrimarySegmentFileName(&series, kRow + kAround[i][0] * kTilePixels,
                                                               kColumn + kAround[i][1] * kTilePixels));
        std::remove(astrNeighbours[i].c_str());
    }
    const uint8_t* pEnd = p_pData + p_nSize;
    const uint8_t* pPiece = p_pData + 1;
    const uint8_t* pMark = std::search(pPiece, pEnd, kEdgeMark, kEdgeMark + sizeof kEdgeMark);
    Check(fuzzsupport::WriteFile(std::string(PrimarySegmentFileName(&series, kRow, kColumn)), pPiece,
                                 static_cast<size_t>(pMark - pPiece)));
    int nNeighbours = 0;
    for (size_t i = 0; i < astrNeighbours.size() && pMark != pEnd; ++i) {
        pPiece = pMark + sizeof kEdgeMark;
        pMark = std::search(pPiece, pEnd, kEdgeMark, kEdgeMark + sizeof kEdgeMark);
        if (pMark == pPiece)
            continue;
        Check(fuzzsupport::WriteFile(astrNeighbours[i], pPiece, static_cast<size_t>(pMark - pPiece)));
        ++nNeighbours;
    }

    fuzzsupport::CMemoryLimit::StartInput();
    {
        CMapSegment tile;
        tile.SetSourceMap(&series);
        tile.SetBounds(1200000, 5001000, 1201000, 5000000);
        tile.Init(kRow, kColumn, sizeDrawn, bPrinting, kDrawLayer2);
        Check(!tile.Blank());
        tile.Load(bTexture, bPowerOfTwo);
        Check(tile.Loaded());
        const platform::CImage& image = tile.Image();
        if (!image.IsNull() || tile.BitmapContext())
            s_reached.Count();
        if (!image.IsNull()) {
            // On screen the picture is kept at the size it is drawn at.
            if (!bTexture && !bPrinting)
                Check(image.Width() == sizeDrawn.cx && image.Height() == sizeDrawn.cy);
            else
                Check(image.Width() <= kLargestSide && image.Height() <= kLargestSide);
        }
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
        // A neighbour's edge decoded alone is kept under its own name.
        if (nNeighbours > 0)
            for (size_t i = 0; i < astrNeighbours.size(); ++i)
                if (series.DecodedTiles().Kept(astrNeighbours[i] + kEdgeNames[i])) {
                    s_edges.Count();
                    break;
                }
        platform::CRecordingContext context;
        tile.Draw(&context, platform::CRect2D(0, 0, sizeDrawn.cx, sizeDrawn.cy));
        // Loaded again, as the cache does after dropping the picture.
        tile.Load(bTexture, bPowerOfTwo);
    }
    fuzzsupport::CMemoryLimit::EndInput();
    return 0;
}
