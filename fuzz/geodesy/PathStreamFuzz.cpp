// A path stream of any bytes reads without undefined behaviour, never holds
// more points than its bytes can, writes back the bytes it read, and the
// path geometry then runs on the points placed inside the NZTM window.
#include "foundation/ByteStream.h"
#include "geodesy/WorldPath.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

// Folds any semicircle value into a box 5 km across: wide enough for every
// branch of the geometry, small enough that the fitted path's tolerance
// search (which grows by steps of 8 m² once near its target) stays quick.
int Fold(int p_n, double p_dLow, double p_dSpan)
{
    const double d = p_dLow + std::fmod(std::fabs(static_cast<double>(p_n)) / 1000.0, p_dSpan);
    return static_cast<int>(d * 11930464.711111112);
}

void Exercise(CWorldPath& p_path)
{
    const int n = p_path.Count();
    p_path.ProjectedLength();
    p_path.SemiCircleLength();
    p_path.MinPointSpacing();
    p_path.AveragePointSpacing();
    p_path.AreaEnclosed();
    p_path.Angle(true);
    p_path.TimeSequencing();
    p_path.Time();
    int nRise = 0, nFall = 0;
    p_path.CalculateRiseAndFall(nRise, nFall);
    double dLow = 9999999, dHigh = 0;
    p_path.GetHorzSpeedBounds(dLow, dHigh);
    if (n == 0)
        return;
    CProjectedPoint q = p_path.ProjectedPoint(static_cast<unsigned long>(n / 2));
    q.Offset(37, -11);
    int i = 0;
    p_path.ClosestPointTo(q, i);
    Check(i >= 0 && i < n);
    double dTime = 0;
    int nAltitude = 0, nGradient = 0;
    p_path.CalcAltitudeTime(q, dTime, nAltitude, nGradient);
    Check(nGradient >= 0 && nGradient <= 90);
    p_path.PointInPolygon(q.East(), q.North());

    for (int nMax : {1, 3, 25}) {
        std::unique_ptr<CWorldPath> pFitted(p_path.CalcFittedPath(nMax, 400));
        Check(pFitted->Count() <= (nMax < 3 ? 2 : nMax));
        std::unique_ptr<CWorldPath> pRationed(p_path.RationPath(nMax));
        Check(pRationed->Count() <= nMax || pRationed->Count() == n);
    }
    std::unique_ptr<CWorldPath> pSmooth(p_path.SmoothPath(20));
    Check(pSmooth->Count() <= n);
    CWorldPoint pt;
    p_path.PointAtPathDistance(250, 0, pt, i);
    CWorldPoint centre = p_path[0];
    p_path.PointAtDirectDistanceFrom(120, centre, 1, pt, i);
    std::unique_ptr<CWorldPath> pSecond(p_path.Split(q));
    if (pSecond)
        Check(p_path.Count() >= 1 && pSecond->Count() >= 1 && p_path.Count() + pSecond->Count() <= n + 2);
    p_path.SortAscendingTime();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > 1 << 16)
        return 0;
    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));
    stream.SetPosition(0);
    CWorldPath path;
    path.LoadFromByteStream(&stream);
    Check(path.Projection() == eProjNone);
    Check(static_cast<size_t>(path.Count()) * 20 + 4 <= (p_nSize < 4 ? 4 : p_nSize));

    // What was read writes back as the same bytes.
    if (path.Count() > 0) {
        CByteStream out;
        path.SaveToByteStream(&out);
        Check(std::memcmp(out.GetData() + 4, p_data + 4, static_cast<size_t>(out.GetSize()) - 4) == 0);
    }

    CWorldPath placed;
    placed.SetProjection(eProjNZTM);
    for (int i = 0; i < path.Count(); ++i) {
        const CWorldPoint& pt = path[i];
        placed.Add(Fold(pt.Latitude(), -41.3, 0.05), Fold(pt.Longitude(), 174.7, 0.05), pt.Altitude(), pt.Time());
    }
    Exercise(placed);
    return 0;
}
