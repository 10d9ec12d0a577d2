#pragma once
// The painters of the raster demo series (DemoRaster.cpp): the tiles and
// the legend's samples of them draw through these, so the legend shows the
// map as the map draws it.

#include "DemoMaps.h"

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

class QPainter;
class QTransform;

namespace demo {

// A name as a raster map prints it, on one line: where its first letter's
// baseline starts and the box of its letters with their halo (ground
// metres), and whether a leader joins it to what it names.
struct SRasterName {
    EDemoName eKind = EDemoName::kLocality;
    std::string strText;
    double dBaselineEast = 0, dBaselineNorth = 0;
    SDemoBox box;
    bool bLeader = false;
    SDemoPoint ptNamed;
    double dLeaderFrom = 0;  // the leader starts this far from the point, off its symbol (metres)
};

// The terrain's colour at a height (the sea's below 0), before hill shading.
QColor RasterLandColour(double p_dHeight);
// The hatch (a Qt::BrushStyle) of a land cover class without a style of its own.
int RasterHatch(unsigned short p_nClass);

// Draws the feature as the raster maps do, on a painter whose user space is
// the map's pixels (y down); p_toPixels takes the ground there. Small
// scales leave out the 20 m contours and the tracks. False when the map
// draws nothing for it (land, sea, names, points of other classes).
bool DrawRasterFeature(QPainter& p_painter, const SDemoFeature& p_feature, const QTransform& p_toPixels,
                       bool p_bSmallScale);

// The world's names on a raster map of p_dMetresPerPixel, placed clear of
// each other and of the huts' and peaks' symbols: beside the point where
// there is room, else off it on a leader, else left out. Small scales print
// no hut or peak names.
std::vector<SRasterName> PlaceRasterNames(const SDemoWorld& p_world, double p_dMetresPerPixel, bool p_bSmallScale);
// Draws a placed name (and its leader) on a painter as DrawRasterFeature's.
void DrawRasterName(QPainter& p_painter, const SRasterName& p_name, const QTransform& p_toPixels);

// One tile of p_nPixels square: the terrain, the features and every placed
// name that reaches into it.
QImage RenderRasterTile(const CDemoTerrain& p_terrain, const SDemoWorld& p_world,
                        const std::vector<SRasterName>& p_vNames, int p_nLeft, int p_nTop, int p_nRight,
                        int p_nBottom, int p_nPixels, bool p_bSmallScale);

}  // namespace demo
