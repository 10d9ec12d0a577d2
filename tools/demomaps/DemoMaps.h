#pragma once
// The demo installation: synthetic maps of a few tens of kilometres around
// Taranaki at their real NZTM position, made from a seeded heightfield. The
// same seed always gives the same bytes.
//
// Two products:
// - the resource files that depend on the demo area (Roads.dat,
//   Addresses.dat and the national altitude grid 3DNZAltitudeGrid.dat),
//   made at build time beside Places.dat;
// - the map series themselves: every row of Series.dat whose series id
//   starts with "DEMO" is filled with tiles under the map root, as that row
//   describes them (folder or database, raster or vector, enciphered,
//   with altitude trailers, with an overlay folder).

#include <cstdint>
#include <string>
#include <vector>

class CByteStream;
class CMemoryTable;
class COrografObjectManager;
class CUserFeature;
class CSourceMap;
class QImage;

namespace demo {

constexpr uint32_t kDefaultSeed = 20260415;

// The demo area in NZTM metres: west, south, east, north.
constexpr int kAreaWest = 1680000;
constexpr int kAreaSouth = 5640000;
constexpr int kAreaEast = 1704000;
constexpr int kAreaNorth = 5660000;

// Series ids that the generator fills start with this.
constexpr const char* kszDemoSeriesPrefix = "DEMO";
// Where the series lie under the map root (their folders start with it).
constexpr const char* kszDemoFolder = "Demo";

// Class codes of the demo features, by what they show.
constexpr unsigned short kClassSea = 303;
constexpr unsigned short kClassLand = 311;
constexpr unsigned short kClassCoastline = 110;
constexpr unsigned short kClassContour = 23;
constexpr unsigned short kClassIndexContour = 7;
constexpr unsigned short kClassRiver = 29;
constexpr unsigned short kClassStream = 24;
constexpr unsigned short kClassLake = 330;
constexpr unsigned short kClassRoad = 2014;
constexpr unsigned short kClassTrack = 173;
constexpr unsigned short kClassForest = 324;
constexpr unsigned short kClassScree = 340;
constexpr unsigned short kClassRocks = 336;
constexpr unsigned short kClassHut = 105;
constexpr unsigned short kClassPeak = 12;
constexpr unsigned short kClassName = 2003;
constexpr unsigned short kClassLocalityName = 2002;
constexpr unsigned short kClassWaterName = 2006;
// Overlay tiles: tracks and huts drawn over the raster maps.
constexpr unsigned short kClassOverlayTrack = 173;
constexpr unsigned short kClassOverlayHut = 55;

struct SDemoPlace {
    std::string strName;
    std::string strCategory;
    int nEast = 0;  // NZTM metres
    int nNorth = 0;
    int nAltitude = 0;
};

// The places of the Places table (fields Name, Category, East = longitude
// and North = latitude in semicircles, Altitude) that lie in the demo area.
// False with a reason when the table lacks a field.
bool DemoPlacesFromTable(CMemoryTable& p_table, std::vector<SDemoPlace>& p_vPlaces, std::string& p_strError);

// A point of the vector tiles: whole metres.
struct SDemoPoint {
    int nEast = 0;
    int nNorth = 0;
    bool operator==(const SDemoPoint& p_pt) const { return nEast == p_pt.nEast && nNorth == p_pt.nNorth; }
};

// One feature as the generator makes it; tiles get the pieces inside them
// under the same id.
struct SDemoFeature {
    int nId = 0;
    unsigned short nClass = 0;
    bool bPolygon = false;
    bool bSelectable = true;
    std::vector<std::pair<short, float>> vNumeric;
    std::vector<std::pair<short, std::string>> vText;
    std::string strTextBlock;  // lines separated by tabs
    std::vector<std::vector<SDemoPoint>> vPaths;
};

// Writes one feature record with ids, flags and a text block (record
// format 1); each path takes the smallest point encoding its steps fit.
void WriteFeatureRecord(CByteStream& p_stream, const SDemoFeature& p_feature);

// The pieces of a feature inside the tile left <= east < right,
// bottom < north <= top: lines are cut at the edges, rings clipped to the
// rectangle, a single point kept when the tile holds it. False when nothing
// of the feature lies in the tile.
bool ClipFeatureToTile(const SDemoFeature& p_feature, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom,
                       SDemoFeature& p_piece);

// The heightfield: metres above sea (negative in the sea) anywhere.
class CDemoTerrain {
public:
    CDemoTerrain(uint32_t p_nSeed, const std::vector<SDemoPlace>& p_vPlaces);
    double Height(double p_dEast, double p_dNorth) const;
    // The main summit (the highest peak of the area).
    SDemoPoint Summit() const { return m_ptSummit; }

private:
    double BaseHeight(double p_dEast, double p_dNorth) const;
    double Noise(double p_dEast, double p_dNorth, double p_dWavelength, uint32_t p_nSalt) const;

    uint32_t m_nSeed;
    SDemoPoint m_ptSummit;
    double m_dSummitHeight;
    struct SBump {
        double dEast, dNorth, dHeight;
    };
    std::vector<SBump> m_vBumps;
};

// A name the maps print beside a point: a place, a peak with its height, a
// hut, a lake, the sea, a river at a point of its course.
enum class EDemoName { kLocality, kSea, kLake, kPeak, kHut, kRiver };
struct SDemoName {
    EDemoName eKind = EDemoName::kLocality;
    std::string strText;  // lines separated by a tab
    SDemoPoint pt;        // what it names: a hut's or peak's symbol, a point of the water or the place
    double dAngle = 0;    // rivers: their direction there, turned to read west to east
    int nRadius = 0;      // a lake: its half width; names keep clear of it (metres)
    int iText = -1;       // the vector map's text feature that prints it (an index of vFeatures)
};
// Sea, lake and river names, which the maps letter in blue.
bool IsWaterName(EDemoName p_eKind);

// A box on the ground or on a picture, y up.
struct SDemoBox {
    double dLeft = 0, dBottom = 0, dRight = 0, dTop = 0;
    bool Overlaps(const SDemoBox& p_box) const
    {
        return dLeft < p_box.dRight && p_box.dLeft < dRight && dBottom < p_box.dTop && p_box.dBottom < dTop;
    }
    SDemoBox Grown(double p_d) const { return SDemoBox{dLeft - p_d, dBottom - p_d, dRight + p_d, dTop + p_d}; }
};

// Where a name of p_dWidth x p_dHeight may stand beside the point (x, y), best
// first, as a printed map tries them: right, left, above, below, then the
// four corners. p_dClear keeps it that far off the point (the symbol there
// and a gap).
std::vector<SDemoBox> BoxesAround(double p_dX, double p_dY, double p_dWidth, double p_dHeight, double p_dClear);

// Names placed one after another: each takes the first of its candidate
// boxes that is clear of every name placed before and of the obstacles (the
// symbols the names must not cover).
class CDemoNamePlacer {
public:
    void AddObstacle(const SDemoBox& p_box) { m_vObstacles.push_back(p_box); }
    // The index of the box taken, or -1 when none is clear (the name is left out).
    int Place(const std::vector<SDemoBox>& p_vCandidates);
    const std::vector<SDemoBox>& Placed() const { return m_vPlaced; }

private:
    std::vector<SDemoBox> m_vObstacles;
    std::vector<SDemoBox> m_vPlaced;
};

// Everything the demo maps show, made once per installation.
struct SDemoWorld {
    std::vector<SDemoPlace> vPlaces;
    std::vector<SDemoFeature> vFeatures;         // the vector map
    std::vector<SDemoFeature> vOverlayFeatures;  // tracks and huts drawn over raster tiles
    // The names of the database series: label features, one per name and
    // detail level, written whole into every tile they overlap; that series
    // carries them in place of the point names. The point names (text
    // features of vFeatures) are placed as level 2 places its labels, at the
    // file series' own line height, and are written whole the same way.
    std::vector<SDemoFeature> vLabelFeatures;
    // The names beside points, in the order they are placed (the first get
    // the best places): the raster tiles print them, the database series
    // carries them as label features.
    std::vector<SDemoName> vNames;
    struct SRoadPoint {
        std::string strName;
        std::string strCrossroad;
        SDemoPoint pt;
    };
    std::vector<SRoadPoint> vRoadPoints;
    // The street addresses, one entry per road: its name (road, ", ",
    // locality) and its house texts with their positions.
    struct SAddress {
        std::string strHouse;
        SDemoPoint pt;
    };
    struct SAddressRoad {
        std::string strName;
        std::vector<SAddress> vAddresses;
    };
    std::vector<SAddressRoad> vAddressRoads;
};

// Builds the world: coast and sea, contours every 20 m (index contours every
// 100 m), rivers, lakes, roads and tracks, land cover with every pattern
// fill, huts and peaks, names.
void BuildDemoWorld(const CDemoTerrain& p_terrain, const std::vector<SDemoPlace>& p_vPlaces, SDemoWorld& p_world);

// The small land cover areas of the world, one of each kind.
struct SDemoCover {
    unsigned short nClass;
    const char* szName;
};
std::vector<SDemoCover> DemoLandCover();

// The label features of the world's point names (DemoLabels.cpp): on each
// detail level no two overlap; river names follow their river. The vector
// map's text feature of each name takes the quadrilateral it gets when placed
// as on level 2 (the level a vector series kept in files is drawn at) with
// that series' line height; a name left out there keeps no path.
void BuildDemoLabels(SDemoWorld& p_world);
// The point-name classes the label features replace.
bool IsPointTextClass(unsigned short p_nClass);
// Whether the label's quadrilateral reaches into the tile.
bool LabelInTile(const SDemoFeature& p_label, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom);

// Writes Roads.dat, Addresses.dat and 3DNZAltitudeGrid.dat into the folder,
// which must hold Places.dat. False with a reason.
bool WriteDemoResources(const char* p_szResourceFolder, uint32_t p_nSeed, std::string& p_strError);

// The legends of the demo maps (DemoLegend.cpp): every kind of feature a
// map draws, each drawn as a sample by the map's own painter at the map's
// scale and named. The picture is laid out on 512 x 940 points, each point
// p_nDensity pixels square. A raster map and a vector map draw differently
// and have a legend each.
enum class ELegendLook { kRaster, kVector };
struct SLegendEntry {
    std::string strName;
    std::vector<unsigned short> vClasses;  // the classes it shows; none for a kind of name or the land's tint
    int nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;  // its sample on the legend, points from the top left
};
std::vector<SLegendEntry> DemoLegendEntries(ELegendLook p_eLook);
QImage DemoLegendPicture(const SDemoWorld& p_world, ELegendLook p_eLook, int p_nDensity);
// Writes the legend pictures as the tiles of every legend series of the
// folder's Series table (series id "Legend", its folder under the resource
// folder), one column of tiles from the series' origin down, each tile four
// times as many pixels each way as the series says, for paper; the part of
// the last tile below the picture is white. A legend named by a vector series
// shows the vector look, any other the raster look. The folder must hold
// Places.dat. False with a reason.
bool WriteDemoLegends(const char* p_szResourceFolder, uint32_t p_nSeed, std::string& p_strError);

// Fills every demo series of the Series table under the map root. Existing
// tiles of those series are replaced; nothing else under the root is
// touched. False with a reason.
bool WriteDemoInstallation(const char* p_szMapRoot, const char* p_szResourceFolder, uint32_t p_nSeed,
                           std::string& p_strError);

// The installation for a fresh machine: nothing happens (p_bMade false) when
// the map root already holds the demo folder; otherwise the series are made
// in a staging folder under the root and moved into place whole, so that an
// interrupted run leaves no half installation. False with a reason.
bool InstallDemoIfMissing(const char* p_szMapRoot, const char* p_szResourceFolder, uint32_t p_nSeed, bool& p_bMade,
                          std::string& p_strError);

// The tiles of the demo area for one vector series, made of the world's
// features alone (altitudes from a terrain without places), for tests that
// need a series of their own; a database series gets the world's labels.
// False with a reason.
bool WriteVectorSeries(CSourceMap& p_series, const SDemoWorld& p_world, std::string& p_strError);

// Tile contents, for the tests and the writer alike.
// How far (metres) a vector tile's features reach past its edges: further
// than any line, border or symbol of the map draws beyond its geometry
// (the widest, on the coarsest detail level, reach about 150 m).
constexpr int kTileMargin = 500;
// The compressed vector tile (features, then the altitude grid): the
// pieces of the features inside the tile grown by kTileMargin each way
// (tracks, which are dashed, whole when they reach into it).
// Point names reaching into the tile itself are written whole; with
// labels, they are left out and the labels reaching into the tile written
// whole instead.
bool VectorTileBytes(const std::vector<SDemoFeature>& p_vFeatures, const CDemoTerrain* p_pTerrain, int p_nLeft,
                     int p_nTop, int p_nRight, int p_nBottom, CByteStream& p_tile,
                     const std::vector<SDemoFeature>* p_pLabels = nullptr);
// A raster tile as the series store it: JPEG of an RGB888 picture.
bool EncodeJpeg(const QImage& p_image, std::vector<unsigned char>& p_vJpeg);
// The tile altitude grid of a tile (columns, rows, samples from the south-west).
void AltitudeGridBytes(const CDemoTerrain& p_terrain, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom,
                       int p_nColumns, int p_nRows, CByteStream& p_grid);

// The colours of the demo walk (red) and the route (blue), 0x00BBGGRR.
constexpr uint32_t kWalkColour = 0x000000FF;
constexpr uint32_t kRouteColour = 0x00FF0000;

// The demo features (a timed track from hut to hut, three points beside it
// that the map does not print, a navigation route through them)
// in a new store in the database folder; nothing happens (p_bMade false)
// when the folder holds a store already. False with a reason.
bool WriteDemoFeatures(const char* p_szDatabaseFolder, const char* p_szResourceFolder, bool& p_bMade,
                       std::string& p_strError);
// The demo walk of the demo features in the store the manager opened, with
// a reference for the caller; null when it holds none.
CUserFeature* FindDemoWalk(COrografObjectManager& p_manager);

}  // namespace demo
