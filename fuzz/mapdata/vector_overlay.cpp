// Vector overlays: any bytes as the overlay file of a raster tile, read from
// the file, uncompressed, turned into features and drawn over the tile's
// picture, at the series' scale picked by the first byte's high bits (the
// rest is the overlay file). The tile always ends with its picture, of its
// size; nothing ends the process or runs away, and the heap never grows past
// the tile targets' budget while an overlay loads.
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/RecordingContext.h"

#include "../FuzzOptions.h"
#include "../FuzzTiles.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>

using fuzzsupport::Check;

namespace {

constexpr int kRow = 2, kColumn = 3, kTilePixels = 128;

// Nothing was drawn over the white tile.
bool AllWhite(const QImage& p_image)
{
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x)
            if (p_image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 20))
        return 0;
    fuzzsupport::EnsureGuiApplication("fuzz_vector_overlay");
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_vector_overlay");
    static fuzzsupport::CReachCounter s_reached("fuzz_vector_overlay", "an overlay drawn over the tile");
    s_reached.Input();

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
    // Both files are written where the series looks first; a folder that
    // cannot be written ends the run rather than testing nothing.
    Check(fuzzsupport::WriteFile(std::string(PrimarySegmentFileName(&series, kRow, kColumn)), s_tile.constData(),
                                 static_cast<size_t>(s_tile.size())));
    Check(fuzzsupport::WriteFile(std::string(PrimaryOverlayFileName(&series, kRow, kColumn)), p_pData + 1,
                                 p_nSize - 1));

    fuzzsupport::CMemoryLimit::StartInput();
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
    if (!AllWhite(tile.Image().Qt()))
        s_reached.Count();
    platform::CRecordingContext context;
    tile.Draw(&context, platform::CRect2D(0, 0, kTilePixels, kTilePixels));
    // Loaded again: the overlay's features replace those read before.
    tile.Load(false, false);
    Check(!tile.Image().IsNull());
    tile.Cleanup();
    fuzzsupport::CMemoryLimit::EndInput();
    return 0;
}
