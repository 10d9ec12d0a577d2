/*
 * Turns rows of a Places table into demo places inside the demo area, and models the ground there
 * as a deterministic function of a seed. The height is a cone about the highest "Peak" place, cut
 * by radial ridges, roughened by three octaves of hashed value noise and tilted down west of a
 * fixed easting. A Gaussian bump is then added for each other peak that stands above that base.
 * The constructor must set the summit before it measures the bumps, because BaseHeight reads the
 * summit.
 */
#include "DemoMaps.h"

#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"

#include <algorithm>
#include <cmath>

namespace demo {

// All fields are checked before the output is touched, so a missing field leaves p_vPlaces as it
// was and names the field in p_strError.
bool DemoPlacesFromTable(CMemoryTable& p_table, std::vector<SDemoPlace>& p_vPlaces, std::string& p_strError)
{
    for (const char* szField : {"Name", "Category", "East", "North", "Altitude"}) {
        if (p_table.FieldIndexOf(szField) < 0) {
            p_strError = std::string("the Places table has no field ") + szField;
            return false;
        }
    }
    p_vPlaces.clear();
    for (int i = 0; i < p_table.Count(); ++i) {
        CWorldPoint pt;
        pt.Set(p_table.AsInt(i, "North"), p_table.AsInt(i, "East"), 0, 0);
        // Rows that cannot be put into eProjNZTM are dropped, as are rows outside the area, which
        // includes its west and north edges but not its east and south ones.
        if (!pt.SetProjection(eProjNZTM))
            continue;
        if (pt.East() < kAreaWest || pt.East() >= kAreaEast || pt.North() <= kAreaSouth || pt.North() > kAreaNorth)
            continue;
        SDemoPlace place;
        place.strName = static_cast<const char*>(p_table.AsString(i, "Name"));
        place.strCategory = static_cast<const char*>(p_table.AsString(i, "Category"));
        place.nEast = pt.East();
        place.nNorth = pt.North();
        place.nAltitude = p_table.AsInt(i, "Altitude");
        p_vPlaces.push_back(place);
    }
    return true;
}

namespace {

uint32_t Hash(uint32_t p_n)
{
    p_n ^= p_n >> 16;
    p_n *= 0x7FEB352Du;
    p_n ^= p_n >> 15;
    p_n *= 0x846CA68Bu;
    p_n ^= p_n >> 16;
    return p_n;
}

// The cone of the massif: 1 at the summit, falling off like a volcano's.
double ConeShape(double p_dDistance)
{
    // 1 at the summit and 1 / (1 + 1) = 0.5 at 4000 m, then falling towards 0.
    return 1.0 / (1.0 + std::pow(p_dDistance / 4000.0, 1.6));
}

constexpr double kBumpRadius = 600.0;
// The plain tilts down to the sea west of this easting.
constexpr double kCoastTiltEast = 1687000.0;
constexpr double kCoastTilt = 0.09;

}  // namespace

// With no "Peak" place the built-in summit stays; a tie for the highest keeps the first peak,
// since the test is strict.
CDemoTerrain::CDemoTerrain(uint32_t p_nSeed, const std::vector<SDemoPlace>& p_vPlaces)
    : m_nSeed(p_nSeed), m_ptSummit{1691700, 5649750}, m_dSummitHeight(2518)
{
    const SDemoPlace* pSummit = nullptr;
    for (const SDemoPlace& place : p_vPlaces)
        if (place.strCategory == "Peak" && (pSummit == nullptr || place.nAltitude > pSummit->nAltitude))
            pSummit = &place;
    if (pSummit != nullptr) {
        m_ptSummit = SDemoPoint{pSummit->nEast, pSummit->nNorth};
        m_dSummitHeight = pSummit->nAltitude;
    }
    // Every other peak is raised to its altitude by a bump on the cone.
    for (const SDemoPlace& place : p_vPlaces) {
        if (place.strCategory != "Peak" || &place == pSummit)
            continue;
        // A peak lower than the base surface here gets no bump.
        const double dBelow = place.nAltitude - BaseHeight(place.nEast, place.nNorth);
        if (dBelow > 0)
            m_vBumps.push_back(SBump{double(place.nEast), double(place.nNorth), dBelow});
    }
}

double CDemoTerrain::Noise(double p_dEast, double p_dNorth, double p_dWavelength, uint32_t p_nSalt) const
{
    const double x = p_dEast / p_dWavelength, y = p_dNorth / p_dWavelength;
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    auto corner = [&](int i, int j) {
        const uint32_t n = Hash(static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^
                                Hash(m_nSeed + p_nSalt));
        // The low 16 bits map onto [-1, 1]: 0 gives -1 and 65535 gives 1. Each salt gives a
        // different field from the same seed.
        return (n & 0xFFFF) / 32767.5 - 1.0;
    };
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    // Neighbouring cells share corner values and smoothstep weights, so the surface is continuous
    // across cells; a fraction of 0.25 weighs 0.15625.
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
    const double b = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

double CDemoTerrain::BaseHeight(double p_dEast, double p_dNorth) const
{
    const double dx = p_dEast - m_ptSummit.nEast, dy = p_dNorth - m_ptSummit.nNorth;
    const double r = std::sqrt(dx * dx + dy * dy);
    double h = m_dSummitHeight * ConeShape(r);
    // Radial ridges and gullies on the flanks, fading out at the summit and on the plain.
    const double dAngle = std::atan2(dy, dx);
    const double dRidges = std::sin(17 * dAngle + 2.5 * Noise(p_dEast, p_dNorth, 2500, 7));
    // 0 at the summit, full from 1500 m out, fading to 0 at 14 km; at 7000 m it is 0.5, so ridges
    // cut up to 22.5 m.
    const double dFlank = std::min(1.0, r / 1500.0) * std::max(0.0, 1.0 - r / 14000.0);
    h -= 45 * dFlank * (0.5 + 0.5 * dRidges);
    h += 55 * Noise(p_dEast, p_dNorth, 3000, 1) + 22 * Noise(p_dEast, p_dNorth, 1100, 2) +
         8 * Noise(p_dEast, p_dNorth, 450, 3);
    if (p_dEast < kCoastTiltEast)
        h -= (kCoastTiltEast - p_dEast) * kCoastTilt;
    return h;
}

double CDemoTerrain::Height(double p_dEast, double p_dNorth) const
{
    double h = BaseHeight(p_dEast, p_dNorth);
    for (const SBump& bump : m_vBumps) {
        const double dx = p_dEast - bump.dEast, dy = p_dNorth - bump.dNorth;
        // A bump adds its full height at its centre and e^-1, about 37 %, of it 600 m away; the
        // tails of other bumps add here too.
        h += bump.dHeight * std::exp(-(dx * dx + dy * dy) / (kBumpRadius * kBumpRadius));
    }
    return h;
}

}  // namespace demo
