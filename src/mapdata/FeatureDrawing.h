#pragma once
// The drawing primitives of vector map features: stroked lines, filled
// areas with and without holes, a disc around the first point, and the
// feature's name as map lettering. They draw the feature's paths in the
// context's user space (projected metres while a tile is drawn) and leave
// what they set (colours, width, text mode, font) in the context.

#include "platform/geometry/Path.h"

class CDigitalMapFeature;
namespace platform {
class CGraphicsContext;
}

// A whole circle for arcs: a touch more than 2π, so the arc closes.
constexpr double kFullCircle = 6.28318530718;

// Opacity of a feature's text: 255 minus this attribute, over 255.
constexpr int kAttributeTextTransparency = 4005;
// Rotation of a feature's text about its first point, radians counter-clockwise.
constexpr int kAttributeTextAngle = 2004;

// Colours are packed 0x00BBGGRR: red in the low byte.

// Every path of the feature with points as one closed subpath each.
platform::CPath ClosedRings(const CDigitalMapFeature* p_pFeature);

// Strokes every path with the context's current stroke settings.
void DrawLines(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext);
// The same with an opaque colour and a width; with p_nCount > 0 dash lengths
// (phase 0), which are cleared again afterwards.
void DrawLines(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, unsigned p_nColour,
               double p_dWidth, const double* p_adDashes, int p_nCount);
// Strokes every path in the colour whose top byte is the opacity (255 opaque).
void DrawAlphaLines(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, unsigned p_nColour,
                    double p_dWidth);
// Closes and fills each path by itself (non-zero): rings cover one another.
void FillPolygons(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, unsigned p_nColour);
// Fills all paths together by the even-odd rule: inner rings are holes.
void FillPolygonWithVoids(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, unsigned p_nColour,
                          double p_dAlpha);
// A filled circle around the first point (whole metres); with p_dWidth > 0
// also stroked in the outline colour.
void DrawCircularArea(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, unsigned p_nFill,
                      unsigned p_nStroke, double p_dRadius, double p_dWidth);
// Map lettering: the TAB-separated lines of the text hang below the first
// point of the feature's only path, the distance from its first to its last
// point giving the height of the block; rotated by attribute 2004 and faded
// by attribute 4005. A halo outlines the letters in white at half opacity,
// or in opaque black when dark. Centred lines are centred on the distance
// from the first to the second point. Nothing is drawn without a text or
// unless the feature has exactly one path.
void DrawFeatureText(CDigitalMapFeature* p_pFeature, platform::CGraphicsContext* p_pContext, char const* p_szText,
                     unsigned p_nColour, bool p_bItalic, int p_nHalo, bool p_bCentred, bool p_bDark);
