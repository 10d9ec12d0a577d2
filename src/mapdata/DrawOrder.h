#pragma once
// The order in which a vector tile's classes are drawn, which decides what
// covers what: one list for database series (chosen by detail level), one for
// file series (chosen by real scale) and one for overlay tiles. Each step is a
// run of class codes, each drawn in a style variant the symbology knows.

#include <vector>

// The paper colour under every vector tile.
inline constexpr int kVectorBackgroundRed = 224;
inline constexpr int kVectorBackgroundGreen = 240;
inline constexpr int kVectorBackgroundBlue = 248;

// One class drawn once, in one style variant.
struct SDrawCall {
    unsigned short nClass;
    int nVariant;
    bool operator==(const SDrawCall&) const = default;
};

enum class EPrintingCondition { kEither, kNotPrinting, kPrinting };

struct SDrawStep {
    // Bits of the tiles the step is drawn for: DrawLayerBit for the database
    // list, FileScaleBit for the file list.
    unsigned nDrawnFor;
    EPrintingCondition ePrinting;
    // The step draws the series' own map grid (when it has one), not classes.
    bool bMapGrid;
    std::vector<SDrawCall> aCalls;
};

// Every tile, whatever its layer or scale.
inline constexpr unsigned kDrawnForAll = ~0u;

// The bit of a detail level 0..4; any other level only meets the steps drawn
// for every tile.
unsigned DrawLayerBit(int p_nLayer);

// File series are told apart by real scale: seven named scales, and the rest
// up to 1:500 000 and beyond it.
enum EFileScaleBit : unsigned {
    kScale10000 = 1u << 0,
    kScale20000 = 1u << 1,
    kScale50000 = 1u << 2,
    kScale250000 = 1u << 3,
    kScale500000 = 1u << 4,
    kScale1000000 = 1u << 5,
    kScale2000000 = 1u << 6,
    kScaleOtherUpTo500000 = 1u << 7,
    kScaleOtherAbove500000 = 1u << 8,
};
unsigned FileScaleBit(int p_nRealScale);

// Whether a step runs for a tile of that bit and printing flag.
bool StepApplies(const SDrawStep& p_step, unsigned p_nBit, bool p_bPrinting);

// Runs the steps of a list that apply: p_drawClass(class, variant) for each
// call in order, p_drawGrid() where the map grid goes.
template <typename TDrawClass, typename TDrawGrid>
void RunDrawOrder(const std::vector<SDrawStep>& p_aSteps, unsigned p_nBit, bool p_bPrinting, TDrawClass p_drawClass,
                  TDrawGrid p_drawGrid)
{
    for (const SDrawStep& step : p_aSteps) {
        if (!StepApplies(step, p_nBit, p_bPrinting))
            continue;
        if (step.bMapGrid)
            p_drawGrid();
        for (const SDrawCall& call : step.aCalls)
            p_drawClass(call.nClass, call.nVariant);
    }
}

// The lists, built once and shared read-only by every loader thread.
const std::vector<SDrawStep>& DatabaseDrawOrder();
const std::vector<SDrawStep>& FileDrawOrder();
const std::vector<SDrawCall>& OverlayDrawOrder();
