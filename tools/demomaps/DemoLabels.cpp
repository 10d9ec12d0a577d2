// Placing the maps' names clear of each other, and the names of the
// database series: one label feature per name and detail level, its path
// the quadrilateral the name fills on the ground (top left, top right,
// bottom right, bottom left in reading order).

#include "DemoMaps.h"

#include "mapdata/FeatureDrawing.h"
#include "mapdata/Symbology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace demo {

namespace {

constexpr short kAttrName = 1123;
constexpr short kAttrTransparency = 4005;
// The detail level a vector series kept in files is drawn at: its point
// names are placed among this level's symbols.
constexpr int kFileSeriesLayer = 2;

// Label class codes by style, on detail levels 0..4.
constexpr unsigned short kaBlack[5] = {4103, 4003, 4002, 4001, 4000};
constexpr unsigned short kaWater[5] = {4112, 4012, 4011, 4010, 4009};
constexpr unsigned short kaBrown[5] = {4116, 4016, 4015, 4014, 4013};
constexpr unsigned short kaLocality[5] = {5401, 5301, 5001, 5101, 5201};
// Line heights (metres) of each level's names. A level is drawn at the
// zoom steps from its first to its last (on the 1:50000 series: level 0 to
// 15 %, level 1 at 20 and 33 %, level 2 from 50 to 150 %, level 3 at 200
// and 300 %, level 4 from 400 %); within it a name grows with the zoom.
// Level 1 names are 13 pixels high at 33 %, the smallest step the series
// offers; every later level's names are at least as large at its first step
// as the level before drew them at its last (33 to 50 %, 150 to 200 %, 300
// to 400 %, and 15 to 20 % where a table allows 15 %), so zooming in never
// shows a name smaller.
constexpr double kadLineHeight[5] = {520, 400, 275, 210, 160};
// The vector series kept in files prints its point names from its tiles,
// placed as level 2 places its names but with lines of this height (13
// pixels at 100 %); that series draws one level at every step.
constexpr double kFileSeriesLineHeight = 130;
// The radii of the hut's and the peak's discs in the vector map's styles,
// before the detail level scales them.
constexpr int kHutDiscRadius = 20;
constexpr int kPeakDiscRadius = 15;

bool ShownOn(EDemoName p_eKind, int p_nLayer)
{
    if (p_nLayer >= 2)
        return true;
    if (p_nLayer == 1)
        return p_eKind == EDemoName::kLocality || p_eKind == EDemoName::kSea || p_eKind == EDemoName::kPeak
               || p_eKind == EDemoName::kLake;
    return p_eKind == EDemoName::kLocality || p_eKind == EDemoName::kSea;
}

// The radius of the symbol drawn at the name's point on the level, 0 for none.
double SymbolRadius(EDemoName p_eKind, int p_nLayer)
{
    const EDrawLayer eLayer = static_cast<EDrawLayer>(p_nLayer);
    if (p_eKind == EDemoName::kHut)
        return Radius(eLayer, kHutDiscRadius);
    if (p_eKind == EDemoName::kPeak)
        return Radius(eLayer, kPeakDiscRadius);
    return 0;
}

// The corners of a label: top left, top right, bottom right, bottom left in
// reading order.
struct SQuad {
    SDemoPoint a[4];
    SDemoBox Bounds() const
    {
        SDemoBox box{1e300, 1e300, -1e300, -1e300};
        for (const SDemoPoint& p : a) {
            box.dLeft = std::min(box.dLeft, double(p.nEast));
            box.dRight = std::max(box.dRight, double(p.nEast));
            box.dBottom = std::min(box.dBottom, double(p.nNorth));
            box.dTop = std::max(box.dTop, double(p.nNorth));
        }
        return box;
    }
};

// A label of w x h whose top-left corner is (e0, n0), turned by the angle.
SQuad Turned(double e0, double n0, double w, double h, double p_dAngle)
{
    const double c = std::cos(p_dAngle), s = std::sin(p_dAngle);
    auto at = [](double e, double n) { return SDemoPoint{int(std::lround(e)), int(std::lround(n))}; };
    return SQuad{{at(e0, n0), at(e0 + w * c, n0 + w * s), at(e0 + w * c + h * s, n0 + w * s - h * c),
                  at(e0 + h * s, n0 - h * c)}};
}

}  // namespace

bool IsWaterName(EDemoName p_eKind)
{
    return p_eKind == EDemoName::kSea || p_eKind == EDemoName::kLake || p_eKind == EDemoName::kRiver;
}

std::vector<SDemoBox> BoxesAround(double p_dX, double p_dY, double w, double h, double p_dClear)
{
    const double d = p_dClear;
    // The corners stand off diagonally: a name there keeps its distance
    // from a round symbol.
    const double k = d * 0.7071;
    auto box = [&](double l, double b) { return SDemoBox{l, b, l + w, b + h}; };
    return {box(p_dX + d, p_dY - h / 2),     box(p_dX - d - w, p_dY - h / 2), box(p_dX - w / 2, p_dY + d),
            box(p_dX - w / 2, p_dY - d - h), box(p_dX + k, p_dY + k),         box(p_dX + k, p_dY - k - h),
            box(p_dX - k - w, p_dY + k),     box(p_dX - k - w, p_dY - k - h)};
}

int CDemoNamePlacer::Place(const std::vector<SDemoBox>& p_vCandidates)
{
    for (size_t i = 0; i < p_vCandidates.size(); ++i) {
        const SDemoBox& box = p_vCandidates[i];
        auto hits = [&](const SDemoBox& p_other) { return p_other.Overlaps(box); };
        if (std::any_of(m_vPlaced.begin(), m_vPlaced.end(), hits)
            || std::any_of(m_vObstacles.begin(), m_vObstacles.end(), hits))
            continue;
        m_vPlaced.push_back(box);
        return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Places the names shown on the level, each line the given height, clear of
// each other and of the level's symbols, and hands each placed name with
// its quadrilateral to p_fnPlaced, in placing order.
void PlaceNames(const SDemoWorld& p_world, int p_nLayer, double p_dLineHeight,
                const std::function<void(const SDemoName&, const SQuad&)>& p_fnPlaced)
{
    CDemoNamePlacer placer;
    for (const SDemoName& name : p_world.vNames) {
        const double r = SymbolRadius(name.eKind, p_nLayer);
        if (r > 0 && ShownOn(name.eKind, p_nLayer))
            placer.AddObstacle(SDemoBox{name.pt.nEast - r, name.pt.nNorth - r, name.pt.nEast + r, name.pt.nNorth + r});
    }
    for (const SDemoName& name : p_world.vNames) {
        if (!ShownOn(name.eKind, p_nLayer))
            continue;
        const double h = p_dLineHeight * (name.eKind == EDemoName::kLocality ? 1.2 : 1.0);
        size_t nLongest = 0, nLines = 1, nStart = 0;
        for (size_t n; (n = name.strText.find('\t', nStart)) != std::string::npos; nStart = n + 1, ++nLines)
            nLongest = std::max(nLongest, n - nStart);
        nLongest = std::max(nLongest, name.strText.size() - nStart);
        // Room for the text in the common sans faces, bold a little wider.
        const double w = double(nLongest) * h * (name.eKind == EDemoName::kLocality ? 0.72 : 0.64);
        const double dHeight = h * double(nLines);
        std::vector<SQuad> vQuads;
        if (name.eKind == EDemoName::kRiver) {
            // Along the river, just above its line, else just below.
            const double c = std::cos(name.dAngle), s = std::sin(name.dAngle);
            for (const double dAbove : {dHeight + 0.25 * h, -0.25 * h})
                vQuads.push_back(Turned(name.pt.nEast - w / 2 * c - dAbove * s, name.pt.nNorth - w / 2 * s + dAbove * c,
                                        w, dHeight, name.dAngle));
        } else {
            const double dClear = SymbolRadius(name.eKind, p_nLayer) + name.nRadius + 0.3 * h;
            for (const SDemoBox& box : BoxesAround(name.pt.nEast, name.pt.nNorth, w, dHeight, dClear))
                vQuads.push_back(Turned(box.dLeft, box.dTop, w, dHeight, 0));
        }
        // Grown as the label placer grows names for collisions.
        const double g = dHeight / 8 + 1;
        std::vector<SDemoBox> vCandidates;
        for (const SQuad& quad : vQuads)
            vCandidates.push_back(quad.Bounds().Grown(g));
        const int iTaken = placer.Place(vCandidates);
        if (iTaken >= 0)
            p_fnPlaced(name, vQuads[static_cast<size_t>(iTaken)]);
    }
}

}  // namespace

void BuildDemoLabels(SDemoWorld& p_world)
{
    p_world.vLabelFeatures.clear();
    for (const SDemoName& name : p_world.vNames)
        if (name.iText >= 0)
            p_world.vFeatures[static_cast<size_t>(name.iText)].vPaths.clear();
    int nId = static_cast<int>(p_world.vFeatures.size());
    for (int nLayer = 0; nLayer < 5; ++nLayer) {
        PlaceNames(p_world, nLayer, kadLineHeight[nLayer], [&](const SDemoName& name, const SQuad& quad) {
            SDemoFeature f;
            f.nId = ++nId;
            f.bSelectable = false;
            switch (name.eKind) {
            case EDemoName::kLocality: f.nClass = kaLocality[nLayer]; break;
            case EDemoName::kSea:
            case EDemoName::kLake:
            case EDemoName::kRiver: f.nClass = kaWater[nLayer]; break;
            case EDemoName::kPeak: f.nClass = kaBlack[nLayer]; break;
            case EDemoName::kHut: f.nClass = kaBrown[nLayer]; break;
            }
            // Water names are a little see-through.
            if (IsWaterName(name.eKind))
                f.vNumeric.emplace_back(kAttrTransparency, 60.0f);
            f.vText.emplace_back(kAttrName, name.strText);
            f.strTextBlock = name.strText;
            f.vPaths.push_back({quad.a[0], quad.a[1], quad.a[2], quad.a[3]});
            p_world.vLabelFeatures.push_back(std::move(f));
        });
    }
    // The text features print the name from the quadrilateral's top left
    // corner, its lines as high as the quadrilateral's and turned as it is.
    PlaceNames(p_world, kFileSeriesLayer, kFileSeriesLineHeight, [&](const SDemoName& name, const SQuad& quad) {
        if (name.iText < 0)
            return;
        SDemoFeature& text = p_world.vFeatures[static_cast<size_t>(name.iText)];
        text.vPaths = {{quad.a[0], quad.a[1], quad.a[2], quad.a[3]}};
        text.vNumeric.clear();
        if (IsWaterName(name.eKind))
            text.vNumeric.emplace_back(kAttrTransparency, 60.0f);
        if (name.eKind == EDemoName::kRiver)
            text.vNumeric.emplace_back(static_cast<short>(kAttributeTextAngle), static_cast<float>(name.dAngle));
    });
}

bool IsPointTextClass(unsigned short p_nClass)
{
    return p_nClass == kClassLocalityName || p_nClass == kClassName || p_nClass == kClassWaterName;
}

bool LabelInTile(const SDemoFeature& p_label, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom)
{
    if (p_label.vPaths.empty() || p_label.vPaths[0].empty())
        return false;
    int nMinE = INT32_MAX, nMaxE = INT32_MIN, nMinN = INT32_MAX, nMaxN = INT32_MIN;
    for (const SDemoPoint& p : p_label.vPaths[0]) {
        nMinE = std::min(nMinE, p.nEast);
        nMaxE = std::max(nMaxE, p.nEast);
        nMinN = std::min(nMinN, p.nNorth);
        nMaxN = std::max(nMaxN, p.nNorth);
    }
    // The tile holds west and north edges, not east and south ones.
    return nMinE < p_nRight && nMaxE >= p_nLeft && nMaxN > p_nBottom && nMinN <= p_nTop;
}

}  // namespace demo
