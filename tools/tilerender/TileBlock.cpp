/*
 * Draws map tiles by loading them through a CMapSegment, the same path the map views use.
 * RenderBlock calls RenderTile once per cell of a square grid and pastes each picture into one
 * bitmap.
 */
#include "TileBlock.h"

#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/Symbology.h"
#include "platform/graphics/BitmapContext.h"

#include <cstdint>
#include <cstdlib>

namespace tilerender {

platform::CImage RenderTile(CSourceMap& p_series, int p_nRow, int p_nColumn, const STileDrawing& p_drawing)
{
    const CProjectedRect rect = p_series.SegmentRect(p_nColumn, p_nRow);
    const int nSide = p_drawing.nSide > 0 ? p_drawing.nSide : p_series.SourceSegmentPixelSize().cx;
    CMapSegment tile;
    tile.SetSourceMap(&p_series);
    tile.SetAddGrid(p_drawing.bGrid);
    tile.SetAddOverlay(p_drawing.bOverlay);
    tile.SetBounds(rect.Left(), rect.Top(), rect.Right(), rect.Bottom());
    tile.Init(p_nRow, p_nColumn, CSize(nSide, nSide), p_drawing.bPrint, static_cast<EDrawLayer>(p_drawing.nLayer));
    // Scattered-dot fills take their places from the process's random
    // sequence: starting it afresh draws a tile the same every time.
    srand48(0);
    tile.Load(false, false);
    // A blank or undecodable tile gives a null image, which RenderBlock skips.
    if (tile.Blank() || tile.Image().IsNull())
        return {};
    return tile.Image();
}

platform::CImage RenderBlock(CSourceMap& p_series, int p_nRow, int p_nColumn, int p_nBlock,
                             const STileDrawing& p_drawing, int& p_nDrawn)
{
    p_nDrawn = 0;
    const int nSide = p_drawing.nSide > 0 ? p_drawing.nSide : p_series.SourceSegmentPixelSize().cx;
    if (p_nBlock <= 0 || nSide <= 0)
        return {};
    platform::CBitmapContext block(p_nBlock * nSide, p_nBlock * nSide, platform::EPixelFormat::kRGBX);
    // The whole block is painted first, so cells whose tile gives no picture keep this colour.
    block.SetFillColor({1, 1, 1, 1});
    block.FillRect(platform::CRect2D(0, 0, block.Width(), block.Height()));
    block.SetInterpolationQuality(platform::EInterpolation::kNone);
    // Rows count southwards and columns eastwards, one address unit a tile;
    // the block's top row (y up: the highest) is the northernmost.
    const int64_t g = p_series.AddressUnit();
    // The given tile's index in the grid: a block of 3 gives 1, and a block of 4 also gives 1, so
    // the given tile sits above and left of the centre.
    const int iMiddle = (p_nBlock - 1) / 2;
    for (int i = 0; i < p_nBlock; ++i) {
        for (int j = 0; j < p_nBlock; ++j) {
            const int64_t nRow = p_nRow + (i - iMiddle) * g, nColumn = p_nColumn + (j - iMiddle) * g;
            // The addresses are computed in 64 bits, so cells beyond the int range are skipped
            // rather than wrapped.
            if (nRow < INT32_MIN || nRow > INT32_MAX || nColumn < INT32_MIN || nColumn > INT32_MAX)
                continue;
            const platform::CImage tile =
                RenderTile(p_series, static_cast<int>(nRow), static_cast<int>(nColumn), p_drawing);
            if (tile.IsNull())
                continue;
            // Row i=0 goes to y=(p_nBlock-1)*nSide, which is the top edge when y points up.
            block.DrawImage(platform::CRect2D(j * nSide, (p_nBlock - 1 - i) * nSide, nSide, nSide), tile);
            ++p_nDrawn;
        }
    }
    return block.Image();
}

}  // namespace tilerender
