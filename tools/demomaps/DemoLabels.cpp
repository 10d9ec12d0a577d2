// The map names of the database series: one label feature per name and
// detail level, its path the quadrilateral the name fills on the ground
// (top left, top right, bottom right, bottom left in reading order), made
// from the point names of the vector map.

#include "DemoMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace demo {

namespace {

constexpr unsigned short kClassLocalityName = 2002;
constexpr unsigned short kClassName = 2003;
constexpr unsigned short kClassWaterName = 2006;
constexpr unsigned short kClassRiver = 29;
constexpr unsigned short kClassStream = 24;
constexpr short kAttrName = 1123;
constexpr short kAttrTransparency = 4005;
constexpr double kPi = 3.14159265358979323846;

// Label class codes by style, on detail levels 0..4.
constexpr unsigned short kaBlack[5] = {4103, 4003, 4002, 4001, 4000};
constexpr unsigned short kaWater[5] = {4112, 4012, 4011, 4010, 4009};
constexpr unsigned short kaBrown[5] = {4116, 4016, 4015, 4014, 4013};
constexpr unsigned short kaLocality[5] = {5401, 5301, 5001, 5101, 5201};
// Line heights (metres) for the scales each level is seen at.
constexpr double kadLineHeight[5] = {900, 400, 130, 65, 32};

enum class EKind { kLocality, kSea, kLake, kPeak, kHut, kRiver };

struct SName {
    EKind eKind;
    std::string strText;  // lines separated by a tab
    SDemoPoint pt;
    double dAngle = 0;
};

bool ShownOn(EKind p_eKind, int p_nLayer)
{
    if (p_nLayer >= 2)
        return true;
    if (p_nLayer == 1)
        return p_eKind == EKind::kLocality || p_eKind == EKind::kSea || p_eKind == EKind::kPeak
               || p_eKind == EKind::kLake;
    return p_eKind == EKind::kLocality || p_eKind == EKind::kSea;
}

// The direction of the river near the point, turned to read west to east.
double RiverAngle(const SDemoWorld& p_world, const std::string& p_strName, SDemoPoint p_pt)
{
    for (const SDemoFeature& f : p_world.vFeatures) {
        if ((f.nClass != kClassRiver && f.nClass != kClassStream) || f.vPaths.empty() || f.vText.empty()
            || f.vText[0].second != p_strName)
            continue;
        const std::vector<SDemoPoint>& v = f.vPaths[0];
        size_t iBest = 0;
        double dBest = 1e300;
        for (size_t i = 0; i < v.size(); ++i) {
            const double dE = v[i].nEast - p_pt.nEast, dN = v[i].nNorth - p_pt.nNorth;
            if (dE * dE + dN * dN < dBest) {
                dBest = dE * dE + dN * dN;
                iBest = i;
            }
        }
        const size_t i0 = iBest >= 10 ? iBest - 10 : 0, i1 = std::min(v.size() - 1, iBest + 10);
        double a = std::atan2(double(v[i1].nNorth - v[i0].nNorth), double(v[i1].nEast - v[i0].nEast));
        if (a > kPi / 2)
            a -= kPi;
        else if (a <= -kPi / 2)
            a += kPi;
        return a;
    }
    return 0;
}

std::vector<SName> NamesOf(const SDemoWorld& p_world)
{
    std::vector<SName> v;
    for (const SDemoFeature& f : p_world.vFeatures) {
        if (f.vText.empty() || f.vPaths.empty() || f.vPaths[0].size() != 1)
            continue;
        const std::string& s = f.vText[0].second;
        const SDemoPoint pt = f.vPaths[0][0];
        if (f.nClass == kClassLocalityName) {
            v.push_back({EKind::kLocality, s, pt});
        } else if (f.nClass == kClassName) {
            // Peaks carry their height: "Name 1234 m" becomes two lines.
            const size_t nSpace = s.size() > 2 && s.compare(s.size() - 2, 2, " m") == 0
                                      ? s.rfind(' ', s.size() - 3)
                                      : std::string::npos;
            if (nSpace != std::string::npos)
                v.push_back({EKind::kPeak, s.substr(0, nSpace) + "\t" + s.substr(nSpace + 1), pt});
            else
                v.push_back({EKind::kHut, s, pt});
        } else if (f.nClass == kClassWaterName) {
            if (s.find("Sea") != std::string::npos)
                v.push_back({EKind::kSea, s, pt});
            else if (s.rfind("Lake", 0) == 0)
                v.push_back({EKind::kLake, s, pt});
            else
                v.push_back({EKind::kRiver, s, SDemoPoint{pt.nEast - 80, pt.nNorth}, RiverAngle(p_world, s, SDemoPoint{pt.nEast - 80, pt.nNorth})});
        }
    }
    // Placed in this order, so the larger names win.
    std::stable_sort(v.begin(), v.end(), [](const SName& a, const SName& b) { return a.eKind < b.eKind; });
    return v;
}

struct SBox {
    double dLeft, dBottom, dRight, dTop;
    bool Overlaps(const SBox& o) const
    {
        return dLeft < o.dRight && o.dLeft < dRight && dBottom < o.dTop && o.dBottom < dTop;
    }
};

}  // namespace

void BuildDemoLabels(SDemoWorld& p_world)
{
    p_world.vLabelFeatures.clear();
    int nId = static_cast<int>(p_world.vFeatures.size());
    const std::vector<SName> vNames = NamesOf(p_world);
    for (int nLayer = 0; nLayer < 5; ++nLayer) {
        std::vector<SBox> vPlaced;
        for (const SName& name : vNames) {
            if (!ShownOn(name.eKind, nLayer))
                continue;
            const double h = kadLineHeight[nLayer] * (name.eKind == EKind::kLocality ? 1.2 : 1.0);
            size_t nLongest = 0, nLines = 1, nStart = 0;
            for (size_t n; (n = name.strText.find('\t', nStart)) != std::string::npos; nStart = n + 1, ++nLines)
                nLongest = std::max(nLongest, n - nStart);
            nLongest = std::max(nLongest, name.strText.size() - nStart);
            // Room for the text in the common sans faces, bold a little wider.
            const double w = double(nLongest) * h * (name.eKind == EKind::kLocality ? 0.72 : 0.64);
            const double dHeight = h * double(nLines);
            const double c = std::cos(name.dAngle), s = std::sin(name.dAngle);
            // Beside the point, or along a river just above its line.
            double e0 = name.pt.nEast + 0.3 * h, n0 = name.pt.nNorth + dHeight / 2;
            if (name.eKind == EKind::kRiver) {
                const double dAbove = dHeight + 0.25 * h;
                e0 = name.pt.nEast - w / 2 * c - dAbove * s;
                n0 = name.pt.nNorth - w / 2 * s + dAbove * c;
            }
            const SDemoPoint p0 = {int(std::lround(e0)), int(std::lround(n0))};
            const SDemoPoint p1 = {int(std::lround(e0 + w * c)), int(std::lround(n0 + w * s))};
            const SDemoPoint p2 = {int(std::lround(e0 + w * c + dHeight * s)), int(std::lround(n0 + w * s - dHeight * c))};
            const SDemoPoint p3 = {int(std::lround(e0 + dHeight * s)), int(std::lround(n0 - dHeight * c))};
            // Grown as the label placer grows names for collisions.
            const double g = dHeight / 8 + 1;
            SBox box{1e300, 1e300, -1e300, -1e300};
            for (const SDemoPoint& p : {p0, p1, p2, p3}) {
                box.dLeft = std::min(box.dLeft, p.nEast - g);
                box.dRight = std::max(box.dRight, p.nEast + g);
                box.dBottom = std::min(box.dBottom, p.nNorth - g);
                box.dTop = std::max(box.dTop, p.nNorth + g);
            }
            if (std::any_of(vPlaced.begin(), vPlaced.end(), [&](const SBox& b) { return b.Overlaps(box); }))
                continue;
            vPlaced.push_back(box);

            SDemoFeature f;
            f.nId = ++nId;
            f.bSelectable = false;
            switch (name.eKind) {
            case EKind::kLocality: f.nClass = kaLocality[nLayer]; break;
            case EKind::kSea:
            case EKind::kLake:
            case EKind::kRiver: f.nClass = kaWater[nLayer]; break;
            case EKind::kPeak: f.nClass = kaBlack[nLayer]; break;
            case EKind::kHut: f.nClass = kaBrown[nLayer]; break;
            }
            // Water names are a little see-through.
            if (name.eKind == EKind::kSea || name.eKind == EKind::kLake || name.eKind == EKind::kRiver)
                f.vNumeric.emplace_back(kAttrTransparency, 60.0f);
            f.vText.emplace_back(kAttrName, name.strText);
            f.strTextBlock = name.strText;
            f.vPaths.push_back({p0, p1, p2, p3});
            p_world.vLabelFeatures.push_back(std::move(f));
        }
    }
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
