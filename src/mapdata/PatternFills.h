#pragma once
// The fourteen drawn area patterns of the vector map (scree, shingle,
// moraine, swamp, orchard, …): one 256 × 256 cell each, repeated in device
// space from the device's bottom-left corner, and the even-odd fill of a
// feature's rings with them.

#include <memory>

class CDigitalMapFeature;
namespace platform {
class CGraphicsContext;
struct CPattern;
}  // namespace platform

// Pattern indexes as the symbology names them.
enum EPatternIndex : int {
    kPatternExotic = 0,
    kPatternOrchard = 1,
    kPatternScatteredScrub = 2,
    kPatternShingle = 3,
    kPatternSwamp = 4,
    kPatternSand = 5,
    kPatternScree = 6,
    kPatternMoraine = 7,
    kPatternCemetery = 8,
    kPatternMud = 9,
    kPatternMangroves = 10,
    kPatternRocks = 11,
    kPatternGravelPit = 12,
    kPatternMoraineWall = 13,
    kPatternCount = 14,
};

// Side of a cell in pattern units.
constexpr double kPatternCellSize = 256;

// The pattern of the index, one cell unit becoming p_dScale device pixels;
// null for an index outside 0 … 13. Its cells tile the plane and wrap
// around (platform::CPattern::Wraps), and all of them are alike: a random
// cell takes the same numbers at every drawing, from the pattern's own seed,
// so a fill has no seams along the cell edges nor where tiles meet.
std::shared_ptr<const platform::CPattern> Pattern(int p_nIndex, double p_dScale);

// Fills all rings of the feature together by the even-odd rule with the
// pattern, its cells laid from the user space's origin (the map's, where
// the context draws in projected metres) whatever the device; an index
// without a pattern fills nothing.
void FillPolygonWithImage(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, int p_nIndex,
                          double p_dScale);

// Nothing to release: patterns are made for each fill.
void DestroyImages();

// The pattern's name ("Scree"), or null outside 0 … 13; and the index of a
// name (exact), or -1.
char const* PatternName(int p_nIndex);
int PatternIndex(char const* p_szName);

// The cells, drawn in pattern space (0 … 256 both ways). The random ones
// take numbers from the process-wide drand48 generator, one cell at a time
// (outside a pattern's drawing).
void DrawExotic(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawOrchard(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawScatteredScrub(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawShingle(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawSwamp(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawSand(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawScree(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawMoraine(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawCemetery(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawMud(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawMangroves(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawRocks(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawGravelPit(void* p_pInfo, platform::CGraphicsContext* p_pContext);
void DrawMoraineWall(void* p_pInfo, platform::CGraphicsContext* p_pContext);
