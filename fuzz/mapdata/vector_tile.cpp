// Vector tiles as they come from disk: any bytes, loaded as a ".dig" tile of a
// file series and drawn, must give a tile or a blank tile, never a crash or a
// runaway. The first byte picks the draw layer (bits 0-2), the printing flag
// (bit 3) and the series' scale (bits 4-7); the rest is the tile file.
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"

#include "../FuzzTiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 20))
        return 0;
    fuzzsupport::EnsureGuiApplication("fuzz_vector_tile");
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_vector_tile");

    CSourceMap series;
    series.SetHasGrid(true);
    series.SetRealScale(fuzzsupport::kSeriesScales[p_pData[0] >> 4]);
    if (!fuzzsupport::WriteDigitalTile(series, strRoot, 1000, p_pData + 1, p_nSize - 1))
        return 0;

    CMapSegment tile;
    tile.SetSourceMap(&series);
    tile.SetAddGrid(true);
    tile.SetBounds(1200000, 5001000, 1201000, 5000000);
    tile.Init(0, 0, CSize(128, 128), (p_pData[0] & 8) != 0, static_cast<EDrawLayer>((p_pData[0] & 7) % 5));
    Check(!tile.Blank());
    tile.Load(false, false);
    Check(tile.Loaded());
    Check(tile.Blank() || (tile.Size() == CSize(128, 128) && !tile.Image().IsNull()));
    Check(tile.Blank() || tile.ApproxMemoryUsed() == 128 * 128 * 3);

    // The database order over the same features, and the altitude look-ups.
    platform::CRecordingContext context;
    tile.DrawVectorDigital(&context, CRect(0, 0, 128, 128), 1200000, 5000000, 0.128, 0.128);
    for (int e : {1200000, 1200500, 1200999, 1300000})
        for (int n : {5000000, 5000500, 5001000, 4000000}) {
            CProjectedPoint pt(e, n);
            tile.Altitude(pt);
        }
    tile.Load(false, false);  // a reload draws the kept features again

    // The same tile shown far out on screen: its picture kept at the size
    // shown and its features let go but the names, read again by a reload.
    CMapSegment far;
    far.SetSourceMap(&series);
    far.SetBounds(1200000, 5001000, 1201000, 5000000);
    far.Init(0, 0, CSize(16, 16), false, tile.DrawLayerOfTile());
    far.Load(false, false);
    Check(far.Blank() || (far.Size() == CSize(16, 16) && far.ClassLists().Count() == 0));
    far.Load(false, false);
    Check(far.Blank() || far.Image().Width() == 16);
    return 0;
}
