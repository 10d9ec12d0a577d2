// Vector overlays: any bytes as the overlay file of a raster tile, read from
// the file, uncompressed, turned into features and drawn over the tile's
// picture, at the series' scale picked by the first byte's high bits (the
// rest is the overlay file). The tile always ends with its picture, of its
// size; nothing ends the process or runs away.
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/RecordingContext.h"

#include "../FuzzTiles.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>

using fuzzsupport::Check;

namespace {

constexpr int kRow = 2, kColumn = 3, kTilePixels = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 20))
        return 0;
    fuzzsupport::EnsureGuiApplication("fuzz_vector_overlay");
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_vector_overlay");

    CSourceMap series;
    series.SetOverlayDirectory("Overlay");
    series.SetRealScale(fuzzsupport::kSeriesScales[p_pData[0] >> 4]);
    fuzzsupport::SetRasterSeries(series, strRoot, kTilePixels);
    // The tile under the overlay: a plain picture of the series' size.
    static const QByteArray s_tile = [] {
        QImage image(kTilePixels, kTilePixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }();
    if (!fuzzsupport::WriteFile(std::string(SegmentFileName(&series, kRow, kColumn)), s_tile.constData(),
                   static_cast<size_t>(s_tile.size())) ||
        !fuzzsupport::WriteFile(std::string(OverlayFileName(&series, kRow, kColumn)), p_pData + 1, p_nSize - 1))
        return 0;

    CMapSegment tile;
    tile.SetSourceMap(&series);
    tile.SetAddOverlay(true);
    tile.SetBounds(1200000, 5001000, 1201000, 5000000);
    tile.Init(kRow, kColumn, CSize(kTilePixels, kTilePixels), (p_pData[0] & 8) != 0,
              static_cast<EDrawLayer>((p_pData[0] & 7) % 5));
    Check(!tile.Blank() && !CAsciiString(tile.OverlayPath()).IsEmpty());
    tile.Load(false, false);
    Check(tile.Loaded() && !tile.Image().IsNull());
    Check(tile.Image().Width() == kTilePixels && tile.Image().Height() == kTilePixels);
    platform::CRecordingContext context;
    tile.Draw(&context, platform::CRect2D(0, 0, kTilePixels, kTilePixels));
    // Loaded again: the overlay's features replace those read before.
    tile.Load(false, false);
    Check(!tile.Image().IsNull());
    return 0;
}
