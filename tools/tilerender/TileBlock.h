#pragma once
// Tiles of a map series drawn to pictures through the same loading and
// drawing the map views use: one tile, or a square block of tiles around one.

#include "platform/graphics/Image.h"

class CSourceMap;

namespace tilerender {

// How a tile is drawn.
struct STileDrawing {
    int nLayer = 2;         // draw layer 0..4
    bool bPrint = false;    // as made for a printer
    bool bGrid = false;     // grid lines over the tile
    bool bOverlay = false;  // the overlay tile over it
    int nSide = 0;          // side in pixels; 0: the series' own tile side
};

// The picture of the tile at a row and column; a null image when the tile is
// missing, empty or damaged. The same tile draws the same picture each time
// (the random sequence of scattered-dot fills is started afresh).
platform::CImage RenderTile(CSourceMap& p_series, int p_nRow, int p_nColumn, const STileDrawing& p_drawing);

// p_nBlock × p_nBlock tiles with the given one in the middle (the one above
// and left of the middle for an even count), north up. A tile with no picture
// is left white. p_nDrawn receives how many tiles drew; the image is null
// when p_nBlock is not positive.
platform::CImage RenderBlock(CSourceMap& p_series, int p_nRow, int p_nColumn, int p_nBlock,
                             const STileDrawing& p_drawing, int& p_nDrawn);

}  // namespace tilerender
