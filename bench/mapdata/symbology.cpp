// What the map's styles cost: a 512 × 512 tile of 2048 m drawn with the
// symbology, side by side in one run with the same paths drawn as one plain
// fill or stroke per feature. Three tiles: pattern-filled areas, names with
// halos, and shadowed areas.
#include "mapdata/Symbology.h"
#include "mapdata/FeatureDrawing.h"
#include "platform/graphics/BitmapContext.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// With 512 pixels over 2048 m the context maps 0.25 pixel to the metre, so a 400 m area covers 100
// pixels.
constexpr int kTilePixels = 512;
constexpr double kTileMetres = 2048;

using bench::CRandom;

using TFeatures = std::vector<std::unique_ptr<CDigitalMapFeature>>;

// Areas with a hole, in the pattern classes (or shadowed classes).
TFeatures Areas(const std::vector<int>& p_anClasses, int p_nCount)
{
    CRandom random;
    TFeatures apFeatures;
    for (int i = 0; i < p_nCount; ++i) {
        // Corners stay in 0 to 1700 and sides in 150 to 400 m. An area can still reach 2100 m east
        // or north, or 80 m west of zero through x - s/5, so some shapes run past the tile edge.
        const int x = random.Between(0, 1700), y = random.Between(0, 1700), s = random.Between(150, 400);
        // With x = 100, y = 200 and s = 200, the outer ring is (100,200) (300,240) (300,400)
        // (166,400) (60,300). The hole is (166,266) (200,266) (200,300). Classes cycle by index,
        // so 60 areas over the 14 pattern classes give the first four classes five areas each and
        // the rest four.
        apFeatures.push_back(MakeSampleFeature(
            p_anClasses[static_cast<size_t>(i) % p_anClasses.size()], 0, {},
            {{{x, y}, {x + s, y + s / 5}, {x + s, y + s}, {x + s / 3, y + s}, {x - s / 5, y + s / 2}},
             {{x + s / 3, y + s / 3}, {x + s / 2, y + s / 3}, {x + s / 2, y + s / 2}}}));
    }
    return apFeatures;
}

// Two-line names with halos, 30 to 60 m letters.
TFeatures Names(int p_nCount)
{
    CRandom random;
    TFeatures apFeatures;
    const int anClasses[] = {2002, 2003, 2005, 2006, 2027, 2040};
    for (int i = 0; i < p_nCount; ++i) {
        const int x = random.Between(0, 1800), y = random.Between(200, 2048), h = random.Between(70, 140);
        // Each name feature has one three-point path of 150 m wide and 70 to 140 m tall. Because y
        // is at least 200, y - h never drops below 60. The second name entry's value cycles 0,
        // 0.3, 0.6 with i.
        apFeatures.push_back(MakeSampleFeature(anClasses[i % 6], 0, {{1123, 0, "Tarn\tHut"}, {2004, i % 3 * 0.3f, nullptr}},
                                               {{{x, y}, {x + 150, y}, {x, y - h}}}));
    }
    return apFeatures;
}

// In plain mode the branch depends on path count. The holed areas have two paths and get one grey
// fill with voids. The name features have one path and get one black 3-wide stroke, so each
// feature costs one plain call.
void DrawTile(benchmark::State& p_state, const TFeatures& p_apFeatures, bool p_bPlain)
{
    // The bitmap is made and scaled once outside the timed loop, so its allocation is not counted.
    // Pixels are not cleared between passes.
    platform::CBitmapContext context(kTilePixels, kTilePixels, platform::EPixelFormat::kRGBX);
    context.ScaleCTM(kTilePixels / kTileMetres, kTilePixels / kTileMetres);
    for (auto _ : p_state) {
        // The save and restore pair undoes any graphics state a feature's drawing leaves behind,
        // so each pass starts from the same scale.
        context.SaveGState();
        for (const auto& pFeature : p_apFeatures) {
            if (!p_bPlain)
                Draw(pFeature.get(), &context, 0, kDrawLayer2);
            else if (pFeature->PathCount() > 1)
                FillPolygonWithVoids(pFeature.get(), &context, 0x808080, 1);
            else
                DrawLines(pFeature.get(), &context, 0x000000, 3, nullptr, 0);
        }
        context.RestoreGState();
        // Handing the pixel buffer to DoNotOptimize keeps the drawing from being treated as unused
        // work.
        benchmark::DoNotOptimize(context.Data());
    }
    p_state.counters["features"] = static_cast<double>(p_apFeatures.size());
}

// There are 14 pattern classes and 4 shadow classes. Each list is cycled by index in Areas.
const std::vector<int> kPatternClasses = {304, 308, 312, 318, 321, 322, 323, 325, 336, 338, 339, 340, 342, 348};
const std::vector<int> kShadowClasses = {2024, 2025, 2028, 2029};

void BM_PatternTile_Symbology(benchmark::State& p_state)
{
    // Each benchmark builds its feature list once, on its first run, before the timed loop.
    // Repetitions reuse it.
    static const TFeatures s_apFeatures = Areas(kPatternClasses, 60);
    DrawTile(p_state, s_apFeatures, false);
}
void BM_PatternTile_PlainFill(benchmark::State& p_state)
{
    static const TFeatures s_apFeatures = Areas(kPatternClasses, 60);
    DrawTile(p_state, s_apFeatures, true);
}
void BM_TextTile_Symbology(benchmark::State& p_state)
{
    static const TFeatures s_apFeatures = Names(150);
    DrawTile(p_state, s_apFeatures, false);
}
void BM_TextTile_PlainStroke(benchmark::State& p_state)
{
    static const TFeatures s_apFeatures = Names(150);
    DrawTile(p_state, s_apFeatures, true);
}
void BM_ShadowTile_Symbology(benchmark::State& p_state)
{
    static const TFeatures s_apFeatures = Areas(kShadowClasses, 60);
    DrawTile(p_state, s_apFeatures, false);
}
void BM_ShadowTile_PlainFill(benchmark::State& p_state)
{
    static const TFeatures s_apFeatures = Areas(kShadowClasses, 60);
    DrawTile(p_state, s_apFeatures, true);
}

}  // namespace

BENCHMARK(BM_PatternTile_Symbology)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternTile_PlainFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextTile_Symbology)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextTile_PlainStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowTile_Symbology)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowTile_PlainFill)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
