// The features of the demo maps, made from the heightfield and the places.

#include "DemoMaps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace demo {

namespace {

// Land cover areas, one per pattern fill.
constexpr SDemoCover kaCover[] = {
    {304, "Cemetery"},  {308, "Exotic forest"}, {312, "Gravel pit"}, {318, "Mangroves"},
    {321, "Moraine"},   {322, "Moraine wall"},  {323, "Mud"},        {325, "Orchard"},
    {338, "Sand"},      {339, "Scrub"},         {342, "Shingle"},    {348, "Swamp"},
};

// Attribute types.
constexpr short kAttrName = 1123;
constexpr short kAttrSurface = 1080;
constexpr short kAttrTrackUse = 1101;
constexpr short kAttrWidth = 4000;
constexpr short kAttrElevation = 1032;

// Metres between heightfield samples; river vertices lie on this lattice, and coast and contour
// points lie on its edges.
constexpr int kGridSpacing = 40;
// A contour every 20 m; a level that is a multiple of 100 m is an index contour.
constexpr int kContourInterval = 20;
constexpr int kIndexInterval = 100;
// Radii in metres about the summit of the ring road and of the round track.
constexpr double kRingRoadRadius = 11000;
constexpr double kRoundTrackRadius = 3800;
constexpr double kPi = 3.14159265358979323846;
// Semi-axes in metres of each lake's ellipse.
constexpr int kLakeRadiusEast = 260;
constexpr int kLakeRadiusNorth = 170;

// The heightfield sampled over the demo area.
struct SGrid {
    int nColumns = 0, nRows = 0;
    std::vector<double> vHeights;  // row 0 at the south
    // Row-major: with 501 columns, sample (3, 2) is at index 2 * 501 + 3 = 1005.
    double At(int c, int r) const { return vHeights[static_cast<size_t>(r) * nColumns + c]; }
    double East(int c) const { return kAreaWest + double(c) * kGridSpacing; }
    double North(int r) const { return kAreaSouth + double(r) * kGridSpacing; }
};

SGrid SampleGrid(const CDemoTerrain& p_terrain)
{
    SGrid grid;
    // The +1 samples both edges: a 20 000 m span gives 501 columns.
    grid.nColumns = (kAreaEast - kAreaWest) / kGridSpacing + 1;
    grid.nRows = (kAreaNorth - kAreaSouth) / kGridSpacing + 1;
    grid.vHeights.resize(static_cast<size_t>(grid.nColumns) * grid.nRows);
    for (int r = 0; r < grid.nRows; ++r)
        for (int c = 0; c < grid.nColumns; ++c)
            grid.vHeights[static_cast<size_t>(r) * grid.nColumns + c] = p_terrain.Height(grid.East(c), grid.North(r));
    return grid;
}

SDemoPoint Pt(double x, double y)
{
    return SDemoPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// An ellipse of p_nPoints vertices, anticlockwise from its east end; the last vertex does not
// repeat the first.
std::vector<SDemoPoint> Circle(SDemoPoint p_ptCentre, double p_dRadiusX, double p_dRadiusY, int p_nPoints)
{
    std::vector<SDemoPoint> v;
    for (int i = 0; i < p_nPoints; ++i) {
        const double a = 2 * kPi * i / p_nPoints;
        v.push_back(Pt(p_ptCentre.nEast + p_dRadiusX * std::cos(a), p_ptCentre.nNorth + p_dRadiusY * std::sin(a)));
    }
    return v;
}

// The direction of a line around one of its points (ten points either
// way), turned to read west to east.
double ReadingAngle(const std::vector<SDemoPoint>& p_vLine, size_t p_i)
{
    // Clamped at the ends, so near an end the direction comes from fewer points.
    const size_t i0 = p_i >= 10 ? p_i - 10 : 0, i1 = std::min(p_vLine.size() - 1, p_i + 10);
    double a = std::atan2(double(p_vLine[i1].nNorth - p_vLine[i0].nNorth),
                          double(p_vLine[i1].nEast - p_vLine[i0].nEast));
    // Folds the angle into (-π/2, π/2] so text never reads upside down: a heading of 2.0 rad
    // becomes 2.0 - π, about -1.14.
    if (a > kPi / 2)
        a -= kPi;
    else if (a <= -kPi / 2)
        a += kPi;
    return a;
}

// Fills one SDemoWorld from the terrain and places: the grid is sampled once in the constructor,
// and Build runs each layer in turn. Each layer appends features whose id is their position plus
// one.
class CWorldBuilder {
public:
    CWorldBuilder(const CDemoTerrain& p_terrain, const std::vector<SDemoPlace>& p_vPlaces, SDemoWorld& p_world)
        : m_terrain(p_terrain), m_vPlaces(p_vPlaces), m_world(p_world), m_grid(SampleGrid(p_terrain)),
          m_ptSummit(p_terrain.Summit())
    {
    }

    void Build()
    {
        m_world.vPlaces = m_vPlaces;
        AddSea();
        AddLandCover();
        AddContours();
        AddRivers();
        AddLakes();
        AddRoads();
        AddTracks();
        AddPlaces();
        // The larger names are placed first and get the best places.
        std::stable_sort(m_world.vNames.begin(), m_world.vNames.end(),
                         [](const SDemoName& a, const SDemoName& b) { return a.eKind < b.eKind; });
    }

private:
    // The returned reference points into vFeatures, which the next Add may reallocate, so fill the
    // feature in before adding another, or keep its index. A non-empty name becomes a name
    // attribute; p_strInfo is kept either way.
    SDemoFeature& Add(unsigned short p_nClass, bool p_bPolygon, const std::string& p_strName,
                      const std::string& p_strInfo)
    {
        SDemoFeature feature;
        feature.nId = static_cast<int>(m_world.vFeatures.size()) + 1;
        feature.nClass = p_nClass;
        feature.bPolygon = p_bPolygon;
        if (!p_strName.empty())
            feature.vText.emplace_back(kAttrName, p_strName);
        feature.strTextBlock = p_strInfo;
        m_world.vFeatures.push_back(feature);
        return m_world.vFeatures.back();
    }

    // A name beside a point, and the vector map's text feature that prints
    // it: where it stands is settled when the names are placed.
    void AddName(EDemoName p_eKind, const std::string& p_strText, SDemoPoint p_pt, double p_dAngle = 0,
                 int p_nRadius = 0)
    {
        // The text feature is added first, so its index is known when the name records it as
        // iText.
        const unsigned short nClass = IsWaterName(p_eKind)             ? kClassWaterName
                                      : p_eKind == EDemoName::kLocality ? kClassLocalityName
                                                                        : kClassName;
        Add(nClass, false, p_strText, p_strText);
        const int iText = static_cast<int>(m_world.vFeatures.size()) - 1;
        m_world.vNames.push_back(SDemoName{p_eKind, p_strText, p_pt, p_dAngle, p_nRadius, iText});
    }

    double Height(SDemoPoint p_pt) const { return m_terrain.Height(p_pt.nEast, p_pt.nNorth); }

    // The coast: along each grid row, where the land starts from the west.
    void AddSea()
    {
        // The land: the whole area, the sea polygons cut out of it as holes.
        // A background fill with no identity of its own (id 0): a map object
        // picked on land is what lies there, never the land itself.
        const size_t iLand = m_world.vFeatures.size();
        SDemoFeature& land = Add(kClassLand, true, "", "Land");
        land.nId = 0;
        // The area's rectangle is the land's outer path; each sea polygon is appended to it as a
        // further path.
        land.vPaths.push_back({SDemoPoint{kAreaWest, kAreaNorth}, SDemoPoint{kAreaEast, kAreaNorth},
                              SDemoPoint{kAreaEast, kAreaSouth}, SDemoPoint{kAreaWest, kAreaSouth}});
        std::vector<SDemoPoint> vCoast;
        // A run of two or more coast points becomes a coastline and a sea polygon running from the
        // west edge out along the coast and back. The polygon goes into the land by index, since
        // Add may have moved it. A one-point run is dropped.
        auto flush = [&]() {
            if (vCoast.size() >= 2) {
                Add(kClassCoastline, false, "", "Coastline").vPaths.push_back(vCoast);
                std::vector<SDemoPoint> vSea;
                vSea.push_back(SDemoPoint{kAreaWest, vCoast.front().nNorth});
                vSea.insert(vSea.end(), vCoast.begin(), vCoast.end());
                vSea.push_back(SDemoPoint{kAreaWest, vCoast.back().nNorth});
                m_world.vFeatures[iLand].vPaths.push_back(vSea);
                Add(kClassSea, true, "Tasman Sea", "Tasman Sea").vPaths.push_back(vSea);
            }
            vCoast.clear();
        };
        // Rows run north to south, so each coast line starts at its north end; a row whose
        // westmost sample is at or above 0 ends the current run.
        for (int r = m_grid.nRows - 1; r >= 0; --r) {
            if (m_grid.At(0, r) >= 0) {
                flush();
                continue;
            }
            int c = 0;
            // The coast lies where height crosses 0 after the last sea sample: heights -6 and 2
            // put it 40 * 6 / 8 = 30 m east of it. A row that is sea right across keeps the last
            // column's easting.
            while (c + 1 < m_grid.nColumns && m_grid.At(c + 1, r) < 0)
                ++c;
            double e = m_grid.East(c);
            if (c + 1 < m_grid.nColumns) {
                const double a = m_grid.At(c, r), b = m_grid.At(c + 1, r);
                e += kGridSpacing * (0 - a) / (b - a);
            }
            vCoast.push_back(Pt(e, m_grid.North(r)));
        }
        flush();
        if (!m_world.vFeatures.empty()) {
            // If a sea run was closed, the last feature is its sea polygon and point 1 is its
            // northmost coast point; otherwise it is the land and point 1 is the north-east
            // corner.
            const SDemoPoint pt = m_world.vFeatures.back().vPaths[0][1];
            const SDemoPoint ptName{(kAreaWest + pt.nEast) / 2, pt.nNorth - 3000};
            AddName(EDemoName::kSea, "Tasman Sea", ptName);
        }
    }

    void AddLandCover()
    {
        // As for the land, an inner second path cuts a hole: forest fills 4.5 to 10 km from the
        // summit, scree 1.2 to 2.2 km, and rocks the disc inside.
        SDemoFeature& forest = Add(kClassForest, true, "Egmont National Park", "Forest");
        forest.vPaths.push_back(Circle(m_ptSummit, 10000, 10000, 96));
        forest.vPaths.push_back(Circle(m_ptSummit, 4500, 4500, 64));
        SDemoFeature& scree = Add(kClassScree, true, "", "Scree");
        scree.vPaths.push_back(Circle(m_ptSummit, 2200, 2200, 48));
        scree.vPaths.push_back(Circle(m_ptSummit, 1200, 1200, 32));
        Add(kClassRocks, true, "", "Rocks").vPaths.push_back(Circle(m_ptSummit, 1200, 1200, 32));
        for (size_t i = 0; i < std::size(kaCover); ++i) {
            // The twelve patches stand 30° apart round the summit, starting 0.2 rad anticlockwise
            // from east.
            const double a = 2 * kPi * double(i) / double(std::size(kaCover)) + 0.2;
            double dRadius = 12500;
            SDemoPoint pt = Pt(m_ptSummit.nEast + dRadius * std::cos(a), m_ptSummit.nNorth + dRadius * std::sin(a));
            // A patch below 10 m of height or within 600 m of the north or south edge moves in to
            // 7 km on the same bearing; the new spot is not tested.
            if (Height(pt) < 10 || pt.nNorth > kAreaNorth - 600 || pt.nNorth < kAreaSouth + 600) {
                dRadius = 7000;
                pt = Pt(m_ptSummit.nEast + dRadius * std::cos(a), m_ptSummit.nNorth + dRadius * std::sin(a));
            }
            Add(kaCover[i].nClass, true, "", kaCover[i].szName).vPaths.push_back(Circle(pt, 450, 350, 8));
        }
    }

    // Marching squares over the grid, one level at a time; the crossings
    // are joined into lines through the grid edges they lie on.
    void AddContours()
    {
        const double dMax = *std::max_element(m_grid.vHeights.begin(), m_grid.vHeights.end());
        // Levels start at 20 m and stop at the highest sample, so nothing is traced at or below 0.
        for (int nLevel = kContourInterval; nLevel <= dMax; nLevel += kContourInterval) {
            const bool bIndex = nLevel % kIndexInterval == 0;
            for (std::vector<SDemoPoint>& vLine : TraceLevel(nLevel)) {
                // Lines left with fewer than three points after dropping repeats are skipped.
                if (vLine.size() < 3)
                    continue;
                const std::string strInfo = "Contour\t" + std::to_string(nLevel) + " m";
                SDemoFeature& f = Add(bIndex ? kClassIndexContour : kClassContour, false, "", strInfo);
                f.vNumeric.emplace_back(kAttrElevation, float(nLevel));
                f.vPaths.push_back(std::move(vLine));
            }
        }
    }

    std::vector<std::vector<SDemoPoint>> TraceLevel(double p_dLevel) const
    {
        const int nC = m_grid.nColumns, nR = m_grid.nRows;
        // Edge ids: horizontal edge (c, r) to (c + 1, r) is 2 * (r * nC + c),
        // vertical edge (c, r) to (c, r + 1) is 2 * (r * nC + c) + 1.
        auto hEdge = [&](int c, int r) { return 2LL * (static_cast<long long>(r) * nC + c); };
        auto vEdge = [&](int c, int r) { return 2LL * (static_cast<long long>(r) * nC + c) + 1; };
        auto above = [&](int c, int r) { return m_grid.At(c, r) >= p_dLevel; };
        auto crossing = [&](long long e) {
            const long long k = e / 2;
            const int c = static_cast<int>(k % nC), r = static_cast<int>(k / nC);
            const int c2 = (e & 1) ? c : c + 1, r2 = (e & 1) ? r + 1 : r;
            const double a = m_grid.At(c, r), b = m_grid.At(c2, r2);
            // A segment only crosses an edge whose ends lie on opposite sides of the level, so b -
            // a is never 0 and t lies between 0 and 1.
            const double t = (p_dLevel - a) / (b - a);
            return Pt(m_grid.East(c) + (m_grid.East(c2) - m_grid.East(c)) * t,
                      m_grid.North(r) + (m_grid.North(r2) - m_grid.North(r)) * t);
        };
        std::vector<std::pair<long long, long long>> vSegments;
        for (int r = 0; r + 1 < nR; ++r) {
            for (int c = 0; c + 1 < nC; ++c) {
                // Corner bits: 1 south-west, 2 south-east, 4 north-east, 8 north-west, each set
                // when that sample is at or above the level; cells 0 and 15 have no crossing.
                const int n = (above(c, r) ? 1 : 0) | (above(c + 1, r) ? 2 : 0) | (above(c + 1, r + 1) ? 4 : 0) |
                              (above(c, r + 1) ? 8 : 0);
                if (n == 0 || n == 15)
                    continue;
                const long long eS = hEdge(c, r), eE = vEdge(c + 1, r), eN = hEdge(c, r + 1), eW = vEdge(c, r);
                const double dCentre =
                    (m_grid.At(c, r) + m_grid.At(c + 1, r) + m_grid.At(c + 1, r + 1) + m_grid.At(c, r + 1)) / 4;
                switch (n) {
                case 1: case 14: vSegments.emplace_back(eW, eS); break;
                case 2: case 13: vSegments.emplace_back(eS, eE); break;
                case 3: case 12: vSegments.emplace_back(eW, eE); break;
                case 4: case 11: vSegments.emplace_back(eE, eN); break;
                case 6: case 9: vSegments.emplace_back(eS, eN); break;
                case 7: case 8: vSegments.emplace_back(eW, eN); break;
                case 5:
                case 10:
                    // The corner mean splits saddles: in case 5, a centre at or above the level
                    // joins the high corners, so the segments cut off the north-west and
                    // south-east ones; otherwise the low corners join. Case 10 mirrors this.
                    if ((dCentre >= p_dLevel) == (n == 5)) {
                        vSegments.emplace_back(eW, eN);
                        vSegments.emplace_back(eS, eE);
                    } else {
                        vSegments.emplace_back(eW, eS);
                        vSegments.emplace_back(eE, eN);
                    }
                    break;
                default: break;
                }
            }
        }
        // An interior edge lies in two cells and a border edge in one, so each edge lists one or
        // two segments; one marks an open line's end.
        std::unordered_map<long long, std::vector<size_t>> mapEdges;
        for (size_t i = 0; i < vSegments.size(); ++i) {
            mapEdges[vSegments[i].first].push_back(i);
            mapEdges[vSegments[i].second].push_back(i);
        }
        std::vector<bool> vbUsed(vSegments.size(), false);
        std::vector<std::vector<SDemoPoint>> vLines;
        auto walk = [&](size_t iStart, long long eFrom) {
            std::vector<long long> vEdges{eFrom};
            size_t i = iStart;
            long long e = eFrom;
            while (true) {
                vbUsed[i] = true;
                // Steps to the segment's other edge, then to the unused segment sharing it; a ring
                // stops back at its first edge, so its first point ends it too.
                e = vSegments[i].first == e ? vSegments[i].second : vSegments[i].first;
                vEdges.push_back(e);
                size_t iNext = SIZE_MAX;
                for (size_t j : mapEdges[e])
                    if (!vbUsed[j])
                        iNext = j;
                if (iNext == SIZE_MAX)
                    break;
                i = iNext;
            }
            std::vector<SDemoPoint> vLine;
            for (long long edge : vEdges) {
                const SDemoPoint pt = crossing(edge);
                if (vLine.empty() || !(vLine.back() == pt))
                    vLine.push_back(pt);
            }
            vLines.push_back(std::move(vLine));
        };
        // Open lines first (they start at the grid's border), then the rings.
        for (size_t i = 0; i < vSegments.size(); ++i) {
            if (vbUsed[i])
                continue;
            if (mapEdges[vSegments[i].first].size() == 1)
                walk(i, vSegments[i].first);
            else if (mapEdges[vSegments[i].second].size() == 1)
                walk(i, vSegments[i].second);
        }
        for (size_t i = 0; i < vSegments.size(); ++i)
            if (!vbUsed[i])
                walk(i, vSegments[i].first);
        return vLines;
    }

    // Rivers run down the steepest way from sources on the upper slopes.
    void AddRivers()
    {
        // By the direction they leave the summit in, anticlockwise from the east.
        static const char* const s_aszNames[] = {"Patea River",     "Manganui River",    "Waiwhakaiho River",
                                                 "Stony River",     "Timaru Stream",     "Oaonui Stream",
                                                 "Waiaua River",    "Kaupokonui Stream", "Kapuni Stream"};
        const int nC = m_grid.nColumns, nR = m_grid.nRows;
        // For each sample, the index of the river that passed through it, or -1.
        std::vector<int> vnOwner(static_cast<size_t>(nC) * nR, -1);
        const int nSources = static_cast<int>(std::size(s_aszNames));
        for (int k = 0; k < nSources; ++k) {
            // Sources stand 2600 m from the summit, 40° apart, the first 0.37 of a step, about
            // 14.8°, anticlockwise from east.
            const double a = 2 * kPi * (k + 0.37) / nSources;
            int c = static_cast<int>((m_ptSummit.nEast + 2600 * std::cos(a) - kAreaWest) / kGridSpacing);
            int r = static_cast<int>((m_ptSummit.nNorth + 2600 * std::sin(a) - kAreaSouth) / kGridSpacing);
            std::vector<SDemoPoint> vPath;
            // Down to the sea, the area's edge or another river; through a
            // hollow over its lowest rim.
            while (c > 0 && r > 0 && c + 1 < nC && r + 1 < nR && vPath.size() < 4000) {
                vPath.push_back(Pt(m_grid.East(c), m_grid.North(r)));
                int& nOwner = vnOwner[static_cast<size_t>(r) * nC + c];
                // The stopping sample is pushed first, so a river ends on the sea sample or on the
                // other river it joins.
                if ((nOwner >= 0 && nOwner != k) || m_grid.At(c, r) < 0)
                    break;
                nOwner = k;
                int cBest = -1, rBest = -1;
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (vnOwner[static_cast<size_t>(r + dr) * nC + c + dc] == k)
                            continue;
                        // The lowest neighbour not yet on this river wins even when higher than
                        // the current sample, so the walk never stalls in a pit.
                        if (cBest < 0 || m_grid.At(c + dc, r + dr) < m_grid.At(cBest, rBest)) {
                            cBest = c + dc;
                            rBest = r + dr;
                        }
                    }
                }
                if (cBest < 0)
                    break;
                c = cBest;
                r = rBest;
            }
            // A source that starts on the border, in the sea or on another river has under three
            // samples and gets no feature or name.
            if (vPath.size() < 3)
                continue;
            const bool bRiver = std::string(s_aszNames[k]).find("River") != std::string::npos;
            SDemoFeature& f = Add(bRiver ? kClassRiver : kClassStream, false, s_aszNames[k],
                                  std::string(s_aszNames[k]) + "\t" + (bRiver ? "River" : "Stream"));
            f.vPaths.push_back(vPath);
            // The name stands two thirds of the way down, along the river's local reading
            // direction.
            const size_t iLabel = vPath.size() * 2 / 3;
            const SDemoPoint ptLabel = vPath[iLabel];
            AddName(EDemoName::kRiver, s_aszNames[k], ptLabel, ReadingAngle(vPath, iLabel));
        }
    }

    void AddLakes()
    {
        struct SLake {
            const char* szName;
            SDemoPoint pt;
        };
        std::vector<SLake> vLakes;
        for (const SDemoPlace& place : m_vPlaces)
            if (place.strName == "Lake Dive Hut")
                vLakes.push_back(SLake{"Lake Dive", SDemoPoint{place.nEast - 350, place.nNorth + 50}});
        vLakes.push_back(SLake{"Lake Rotokare", SDemoPoint{m_ptSummit.nEast + 6500, m_ptSummit.nNorth - 6800}});
        for (const SLake& lake : vLakes) {
            Add(kClassLake, true, lake.szName, std::string(lake.szName) + "\tLake")
                .vPaths.push_back(Circle(lake.pt, kLakeRadiusEast, kLakeRadiusNorth, 24));
            AddName(EDemoName::kLake, lake.szName, lake.pt, 0, kLakeRadiusEast);
        }
    }

    // The first place with that exact name, or nullptr; the pointer is into the caller's vector,
    // which must outlive the builder.
    const SDemoPlace* Place(const char* p_szName) const
    {
        for (const SDemoPlace& place : m_vPlaces)
            if (place.strName == p_szName)
                return &place;
        return nullptr;
    }

    // p_dAngle is in radians anticlockwise from east; the point is rounded to whole metres.
    SDemoPoint Polar(double p_dRadius, double p_dAngle) const
    {
        return Pt(m_ptSummit.nEast + p_dRadius * std::cos(p_dAngle), m_ptSummit.nNorth + p_dRadius * std::sin(p_dAngle));
    }

    void AddRoad(const std::string& p_strName, const std::vector<SDemoPoint>& p_vPath, const char* p_szSurface,
                 float p_fWidth)
    {
        // Only the parts on land.
        std::vector<SDemoPoint> vRun;
        auto flush = [&]() {
            if (vRun.size() >= 2) {
                SDemoFeature& f = Add(kClassRoad, false, p_strName, p_strName + "\t" + p_szSurface + " road");
                f.vText.emplace_back(kAttrSurface, p_szSurface);
                f.vNumeric.emplace_back(kAttrWidth, p_fWidth);
                f.vPaths.push_back(vRun);
            }
            vRun.clear();
        };
        // Samples under 3 m split the road: heights 10, 2, 8, 9 give a one-point run, dropped,
        // then one feature of the last two points, named like the rest.
        for (const SDemoPoint& pt : p_vPath) {
            if (Height(pt) < 3)
                flush();
            else
                vRun.push_back(pt);
        }
        flush();
    }

    void AddRoads()
    {
        const char* const szRing = "Mountain Ring Road";
        std::vector<SDemoPoint> vRing;
        // 181 points from 0 to 2π, so the last repeats the first and the ring closes.
        for (int i = 0; i <= 180; ++i)
            vRing.push_back(Polar(kRingRoadRadius, 2 * kPi * i / 180));
        AddRoad(szRing, vRing, "sealed", 18);
        struct SAccess {
            const char* szLocality;
            const char* szRoad;
        };
        static const SAccess s_aAccess[] = {{"North Egmont", "Egmont Road"},
                                            {"Stratford Plateau", "Pembroke Road"},
                                            {"Dawson Falls", "Manaia Road"}};
        for (const SAccess& access : s_aAccess) {
            const SDemoPlace* pPlace = Place(access.szLocality);
            if (pPlace == nullptr)
                continue;
            const double dx = pPlace->nEast - m_ptSummit.nEast, dy = pPlace->nNorth - m_ptSummit.nNorth;
            const double dStart = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            // From the ring road up to the locality, bending gently.
            std::vector<SDemoPoint> vRoad;
            // One step per 100 m, truncated: a locality 5000 m from the summit gives 60 steps, 61
            // points inward from the ring, the last then moved onto the locality.
            const int nSteps = static_cast<int>((kRingRoadRadius - dStart) / 100);
            for (int i = 0; i <= nSteps; ++i) {
                const double d = kRingRoadRadius - (kRingRoadRadius - dStart) * i / nSteps;
                vRoad.push_back(Polar(d, a + 0.05 * std::sin(d / 1500)));
            }
            vRoad.back() = SDemoPoint{pPlace->nEast, pPlace->nNorth};
            AddRoad(access.szRoad, vRoad, "sealed", 15);
            const SDemoPoint ptJunction = vRoad.front();
            // The junction is recorded under each road with the other as partner, and the locality
            // end with none.
            m_world.vRoadPoints.push_back({access.szRoad, szRing, ptJunction});
            m_world.vRoadPoints.push_back({szRing, access.szRoad, ptJunction});
            m_world.vRoadPoints.push_back({access.szRoad, "", vRoad.back()});
            // Rural numbers: the distance from the road's start in tens of metres.
            SDemoWorld::SAddressRoad road{std::string(access.szRoad) + ", " + access.szLocality, {}};
            // Every tenth point is numbered ten times its index: with 65 points, points 10 to 60
            // get 100 to 600 and the last gets 640.
            for (size_t i = 10; i < vRoad.size(); i += 10)
                road.vAddresses.push_back({std::to_string(i * 10), vRoad[i]});
            road.vAddresses.push_back({std::to_string((vRoad.size() - 1) * 10), vRoad.back()});
            m_world.vAddressRoads.push_back(road);
        }
        AddTownStreets();
    }

    // A Queen Street in two localities of the demo area, with every form of
    // house text: plain, lettered, a unit, a range of houses, a range of units.
    void AddTownStreets()
    {
        // Nine house texts 15 m apart eastward, 40 m north of the locality, for each of the two
        // localities that is among the places.
        static const char* const s_aszHouses[] = {"10", "12", "12A", "3/12", "4/12", "12-16", "14", "2/14-4/14", "20"};
        for (const char* szTown : {"North Egmont", "Dawson Falls"}) {
            const SDemoPlace* pTown = Place(szTown);
            if (pTown == nullptr)
                continue;
            SDemoWorld::SAddressRoad road{std::string("Queen Street, ") + szTown, {}};
            int nStep = 0;
            for (const char* szHouse : s_aszHouses)
                road.vAddresses.push_back({szHouse, SDemoPoint{pTown->nEast + 15 * nStep++, pTown->nNorth + 40}});
            m_world.vAddressRoads.push_back(road);
        }
    }

    void AddTrack(const std::string& p_strName, const std::vector<SDemoPoint>& p_vPath)
    {
        SDemoFeature& f = Add(kClassTrack, false, p_strName, p_strName + "\tTrack");
        f.vText.emplace_back(kAttrTrackUse, "walking");
        f.vPaths.push_back(p_vPath);
        // The overlay copy keeps the feature's id, attributes and path; only its class differs.
        SDemoFeature overlay = f;
        overlay.nClass = kClassOverlayTrack;
        m_world.vOverlayFeatures.push_back(overlay);
    }

    void AddTracks()
    {
        std::vector<SDemoPoint> vRound;
        // 121 points round 2π, so the track closes on itself.
        for (int i = 0; i <= 120; ++i)
            vRound.push_back(Polar(kRoundTrackRadius, 2 * kPi * i / 120));
        AddTrack("Round the Mountain Track", vRound);
        const SDemoPlace* pNorth = Place("North Egmont");
        const SDemoPlace* pLodge = Place("Tahurangi Lodge");
        if (pNorth != nullptr && pLodge != nullptr)
            AddTrack("Summit Track", {SDemoPoint{pNorth->nEast, pNorth->nNorth}, SDemoPoint{pLodge->nEast, pLodge->nNorth},
                                      m_ptSummit});
        for (const SDemoPlace& place : m_vPlaces) {
            if (place.strCategory != "Hut")
                continue;
            const double dx = place.nEast - m_ptSummit.nEast, dy = place.nNorth - m_ptSummit.nNorth;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Huts within 150 m of the track's radius get no spur; others get a straight spur to
            // the track on their bearing, 1200 m for a hut 5000 m out.
            if (std::fabs(d - kRoundTrackRadius) < 150)
                continue;
            AddTrack(place.strName + " Track",
                     {SDemoPoint{place.nEast, place.nNorth}, Polar(kRoundTrackRadius, std::atan2(dy, dx))});
        }
    }

    void AddPlaces()
    {
        for (const SDemoPlace& place : m_vPlaces) {
            const SDemoPoint pt{place.nEast, place.nNorth};
            // The altitude shown is the modelled ground height at the place, not the table's
            // altitude.
            const std::string strAltitude = std::to_string(static_cast<int>(std::lround(Height(pt)))) + " m";
            if (place.strCategory == "Peak") {
                SDemoFeature& f = Add(kClassPeak, false, place.strName, place.strName + "\tPeak\t" + strAltitude);
                f.vNumeric.emplace_back(kAttrElevation, float(std::lround(Height(pt))));
                f.vPaths.push_back({pt});
                AddName(EDemoName::kPeak, place.strName + "\t" + strAltitude, pt);
            } else if (place.strCategory == "Hut") {
                SDemoFeature& f = Add(kClassHut, false, place.strName, place.strName + "\tHut\t" + strAltitude);
                f.vPaths.push_back({pt});
                SDemoFeature overlay = f;
                overlay.nClass = kClassOverlayHut;
                m_world.vOverlayFeatures.push_back(overlay);
                AddName(EDemoName::kHut, place.strName, pt);
            } else {
                AddName(EDemoName::kLocality, place.strName, pt);
            }
        }
    }

    const CDemoTerrain& m_terrain;
    const std::vector<SDemoPlace>& m_vPlaces;
    SDemoWorld& m_world;
    // Sampled once at construction; the sea, contours and rivers read this grid, not the terrain.
    SGrid m_grid;
    SDemoPoint m_ptSummit;
};

}  // namespace

std::vector<SDemoCover> DemoLandCover()
{
    return std::vector<SDemoCover>(std::begin(kaCover), std::end(kaCover));
}

void BuildDemoWorld(const CDemoTerrain& p_terrain, const std::vector<SDemoPlace>& p_vPlaces, SDemoWorld& p_world)
{
    // The world is reset first, so each call starts empty; BuildDemoLabels runs only after Build
    // has sorted the names.
    p_world = SDemoWorld();
    CWorldBuilder(p_terrain, p_vPlaces, p_world).Build();
    BuildDemoLabels(p_world);
}

}  // namespace demo
