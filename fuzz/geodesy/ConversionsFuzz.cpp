// Every conversion takes any input without undefined behaviour, a refusal
// leaves its outputs alone, and a grid of any length serves look-ups only
// from the values it holds. The input is read as two doubles, four ints and
// the rest as grid floats.
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"
#include "geodesy/WorldBounds.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Copies up to sizeof(T) bytes from the front of the input and moves past them. When fewer remain,
// the rest of the value stays zero: with 3 bytes left, a double gets only its first 3 bytes, p_n
// drops to 0, and every later Take returns zero.
template <typename T> T Take(const uint8_t*& p_p, size_t& p_n)
{
    T value{};
    const size_t nTake = p_n < sizeof(T) ? p_n : sizeof(T);
    std::memcpy(&value, p_p, nTake);
    p_p += nTake;
    p_n -= nTake;
    return value;
}

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    const double dLat = Take<double>(p_data, p_nSize);
    const double dLon = Take<double>(p_data, p_nSize);
    const int nA = Take<int32_t>(p_data, p_nSize);
    const int nB = Take<int32_t>(p_data, p_nSize);
    const int nC = Take<int32_t>(p_data, p_nSize);
    const int nD = Take<int32_t>(p_data, p_nSize);

    // The grid gets every whole float left after the 32 header bytes (two doubles and four
    // int32s). A 42-byte input leaves 10 bytes, so it gets 2 floats and the last 2 bytes are
    // ignored.
    std::vector<float> asGrid(p_nSize / 4);
    if (!asGrid.empty())
        std::memcpy(asGrid.data(), p_data, asGrid.size() * 4);
    CDatumGrid grid;
    grid.Assign(std::move(asGrid));
    // The outputs are preset to 7 so that a refused look-up can be checked for having left them
    // untouched.
    double dLatShift = 7, dLonShift = 7;
    if (!grid.CalcOffset(dLat, dLon, dLatShift, dLonShift))
        Check(dLatShift == 7 && dLonShift == 7);

    double dE = 1, dN = 2, dLon2 = 3, dLat2 = 4;
    if (!NZGD49ToNZMG(dE, dN, dLon, dLat))
        Check(dE == 1 && dN == 2);
    // The sentinels are set again because the first conversion may have overwritten them when it
    // succeeded.
    dE = 1, dN = 2;
    if (!WGS84ToNZMG(dE, dN, dLon, dLat))
        Check(dE == 1 && dN == 2);
    NZMGToNZGD49(dLon, dLat, dLon2, dLat2);
    NZMGToWGS84(dLon, dLat, dLon2, dLat2);
    NZGD49ToNZGD2000(dLat, dLon, dLat2, dLon2);
    NZGD2000ToNZGD49(dLat, dLon, dLat2, dLon2);

    int nE = 5, nN = 6, nLat = 8, nLon = 9;
    NZGD2000ToNZTM(dLon, dLat, nE, nN);
    NZGD2000ToCITM(dLon, dLat, nE, nN);
    WGS84ToTM(dLat, dLon, nE, nN, 3.0, nA, nB, 0.9996);
    TMToWGS84(nA, nB, dLat2, dLon2, 3.0, nC, nD, 0.9996);
    // There are 2^31 semicircle units to 180 degrees, so nLat * 180 / 2^31 is the latitude in
    // degrees, and an accepted point must lie within ±90.
    if (CITMToSemiCircles(nA, nB, nLat, nLon))
        Check(std::fabs(nLat * 180.0 / 2147483648.0) <= 90.0);
    NZTMToSemiCircles(nA, nB, nLon, nLat);
    NZMGToSemiCircles(nA, nB, nLon, nLat);
    UTM4ToSemiCircles(nA, nB, nLat, nLon);
    SemiCirclesToNZMG(nE, nN, nC, nD);
    SemiCirclesToNZTM(nE, nN, nC, nD);
    SemiCirclesToCITM(nC, nD, nE, nN);
    SemiCirclesToUTM4(nC, nD, nE, nN);
    NZMGToNZTM(nA, nB, nE, nN);
    NZTMToNZMG(nA, nB, nE, nN);
    DegreesToSemiCircles(dLat, dLon, nLat, nLon);

    CWorldPoint pt, other;
    pt.Set(nC, nD, nA, dLat);
    other.Set(nD, nC, nB, dLon);
    // Each projection value from 0 to 5 is tried in turn. A refused SetProjection must leave the
    // point with no projection and a zero east and north.
    for (int p = 0; p <= 5; ++p) {
        const bool b = pt.SetProjection(EProjection(p));
        Check(b || (pt.Projection() == eProjNone && pt.East() == 0 && pt.North() == 0));
        pt.SetFromProjectedCoordinates(nA, nB, nC, dLon, EProjection(p));
        pt.OffsetProjected(nC, nD);
    }
    (void)pt.SemiCircleDistance(other);
    (void)pt.ProjectedDistanceSqrd(other);
    (void)pt.Angle(other);
    CWorldBounds bounds(pt);
    bounds.Expand(other);
    bounds.Inflate(nA);
    (void)bounds.ProjectedRect(EProjection(nB & 7));
    CProjectedRect rect;
    rect.Set(pt, other);
    rect.InflateRect(nA, nB);
    rect.ExpandInvalidRect(other);
    (void)rect.Center();
    return 0;
}
