#pragma once
// The compiled-in symbology of the vector map: how a feature of each class
// code is drawn at each draw layer and in each pass (variant) of the draw
// order, and the scale functions that size its widths, radii and dashes.

#include "mapdata/DigitalMapFeature.h"

#include <memory>
#include <utility>
#include <vector>

namespace platform {
class CGraphicsContext;
}

// A tile's level of detail: 0 the least, 4 the most. It picks the draw order
// and scales symbol sizes.
enum EDrawLayer : int {
    kDrawLayer0 = 0,
    kDrawLayer1 = 1,
    kDrawLayer2 = 2,
    kDrawLayer3 = 3,
    kDrawLayer4 = 4,
};

// Draws the feature in the style of its class code. The context draws in
// projected metres; the graphics state is not saved, so what a style sets
// (caps, colours) stays for the caller's save/restore around a class.
// Unknown class codes and features without points draw nothing.
void Draw(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, int p_nVariant,
          EDrawLayer p_eLayer);

// Whether the class code has a style of its own, and every such code in
// ascending order.
bool HasSymbology(int p_nClass);
std::vector<int> SymbologyClassCodes();

// Sizes by draw layer (×6 ×3 ×1 ÷2 ÷4 for widths; a layer outside 0 … 4
// keeps the base value).
double LineWidth(EDrawLayer p_eLayer, int p_nBase);
// ×5 ×3 ×1 ÷2 ÷5, truncated to whole metres.
double Radius(EDrawLayer p_eLayer, int p_nBase);
// ×5 ×3 ×1 ÷2 ÷4.
double DashLength(EDrawLayer p_eLayer, int p_nBase);
// ×5 ×3 ×1 ÷2 ÷4 in double precision.
double PictureScale(EDrawLayer p_eLayer, double p_dBase);

// --- Sample features, for style sheets, legends and tests ---

struct SSampleAttribute {
    int nType;
    float fValue;
    char const* szText;  // null or empty: no text
};

// A feature built as a tile stores it (class code, second code, attributes,
// paths of whole-metre points); null when it cannot be made.
std::unique_ptr<CDigitalMapFeature> MakeSampleFeature(int p_nClass, int p_nSecondCode,
                                                      const std::vector<SSampleAttribute>& p_aAttributes,
                                                      const std::vector<std::vector<std::pair<int, int>>>& p_aPaths);

// Draws the class in one variant and layer over a square of p_dSide metres
// from the user-space origin: an area with a hole, a line, a point and a
// name (p_szName, for classes that draw names), each a feature of the class
// with the given attributes.
void DrawStyleSample(platform::CGraphicsContext* p_pContext, int p_nClass, int p_nSecondCode, int p_nVariant,
                     EDrawLayer p_eLayer, double p_dSide, char const* p_szName,
                     const std::vector<SSampleAttribute>& p_aAttributes = {});
