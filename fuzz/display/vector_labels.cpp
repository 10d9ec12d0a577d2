// Map names as tiles carry them: any tile bytes, loaded as a vector tile,
// handed to the label manager and drawn into a small bitmap, must give
// labels or none, never a crash, an overflow or a runaway. The first byte
// picks the draw layer (bits 0-2) and whether the view is turned into
// fractional pixels (bit 3); the rest is the tile file.
#include "display/BaseOrografViewPort.h"
#include "display/NameManager.h"
#include "foundation/StringLists.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/text/TextMeasurer.h"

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
    fuzzsupport::EnsureGuiApplication("fuzz_vector_labels");
    const std::string& strRoot = fuzzsupport::TemporaryRoot("fuzz_vector_labels");

    CSourceMap series;
    series.SetRealScale(50000);
    // The demo grid's tiles, so that seeds cut from it place names in view.
    if (!fuzzsupport::WriteDigitalTile(series, strRoot, 4000, p_pData + 1, p_nSize - 1))
        return 0;

    const EDrawLayer eLayer = static_cast<EDrawLayer>((p_pData[0] & 7) % 5);
    CMapSegment tile;
    tile.SetSourceMap(&series);
    tile.SetBounds(1688000, 5652000, 1692000, 5648000);
    tile.Init(0, 0, CSize(128, 128), false, eLayer);
    tile.Load(false, false);

    // A 64-pixel view of the tile (or a third of a pixel off, turned finer).
    CBaseOrografViewPort view(&series);
    view.SetDrawLayer(eLayer);
    const bool bFractional = (p_pData[0] & 8) != 0;
    view.SetScaleX(bFractional ? 0.01601 : 0.016);
    view.SetScaleY(bFractional ? 0.01601 : 0.016);
    view.SetLeft(bFractional ? 1687999.7 : 1688000);
    view.SetBottom(5648000);
    view.SetTop(5652000);
    static const platform::CFixedTextMeasurer s_measurer(0.6);
    CNameManager names(&view);
    names.SetTextMeasurer(&s_measurer);
    CProjectedRect visible;
    visible.Set(1688000, 5652000, 1692000, 5648000, eProjNone);
    names.Clear(&visible);
    names.LoadSegmentText(&tile);
    const int nMade = names.LabelsMade();
    names.LoadSegmentText(&tile);
    Check(names.LabelsMade() == nMade);

    // Every list holds each label once, and only valid labels.
    CAsciiStringVector keys;
    for (auto it = names.LabelMap().Begin(); it != names.LabelMap().End(); ++it) {
        keys.AddString(it->first);
        CScreenTextList* pList = CScreenTextMap::Item(it);
        Check(pList->Count() == pList->Size());
        for (int i = 0; i < pList->Size(); ++i)
            Check(pList->Item(i)->Valid() && pList->Item(i)->Length() >= 1 && pList->Item(i)->Height() >= 1);
    }
    Check(keys.Count() <= 1 + 99 * nMade);

    platform::CBitmapContext bitmap(64, 64, platform::EPixelFormat::kRGBX);
    names.DrawDigital(&bitmap, &keys);
    CDigitalMapPath candidate(4);
    candidate.Assign(visible);
    names.Score(&candidate);
    names.RemoveUserFeatureNames(nullptr);
    return 0;
}
