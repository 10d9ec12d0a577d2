#pragma once
// CWorldPath: the system's polyline, an ordered list of positions held in one
// grid, with its byte form (the path stream), its XML form and the geometry of
// tracks and routes: lengths, bounds, area, reduction, splitting, time and speed.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/WorldBounds.h"
#include "geodesy/WorldPoint.h"

#include <cstdint>
#include <vector>

class CByteStream;
class CXmlObjectCollection;

// The crossing positions of one scan line; the accessors throw
// std::out_of_range outside the array.
class CDoubleArray {
public:
    void RemoveAll() { m_ad.clear(); }
    void Add(double p_d) { m_ad.push_back(p_d); }
    int GetSize() const { return static_cast<int>(m_ad.size()); }
    double GetAt(int p_i) const { return m_ad.at(static_cast<size_t>(p_i)); }
    void SetAt(int p_i, double p_d) { m_ad.at(static_cast<size_t>(p_i)) = p_d; }

private:
    friend class CWorldPath;
    std::vector<double> m_ad;
};

// Grid-vector arithmetic the path geometry shares: 32-bit coordinate
// differences, widened to 64 bits before they are multiplied.
namespace pathmath {

struct TVector {
    int64_t nEast;
    int64_t nNorth;
};

inline TVector Between(CProjectedPoint const& p_from, CProjectedPoint const& p_to)
{
    return TVector{Difference32(p_to.East(), p_from.East()), Difference32(p_to.North(), p_from.North())};
}

// Wraps instead of overflowing, as SquaredLength does; grid coordinates never get there.
inline int64_t Dot(TVector const& p_a, TVector const& p_b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(p_a.nEast * p_b.nEast) +
                                static_cast<uint64_t>(p_a.nNorth * p_b.nNorth));
}

inline int64_t LengthSqrd(TVector const& p_v)
{
    return SquaredLength(static_cast<int>(p_v.nEast), static_cast<int>(p_v.nNorth));
}

// A query point q against the segment from a to b: d = b - a, p = q - a,
// their dot product and |d|².
struct TProbe {
    TProbe(CProjectedPoint const& p_a, CProjectedPoint const& p_b, CProjectedPoint const& p_q)
        : d(Between(p_a, p_b)), p(Between(p_a, p_q)), nDot(Dot(d, p)), r(LengthSqrd(d))
    {
    }
    // dot² / r in double precision; r must not be 0.
    double DotSqrdOverR() const
    {
        return static_cast<double>(nDot) * static_cast<double>(nDot) / static_cast<double>(r);
    }

    TVector d;
    TVector p;
    int64_t nDot;
    int64_t r;
};

// Toward zero, clamped to int32 (NaN gives 0).
inline int Truncate(double p_d)
{
    if (p_d > -2147483649.0 && p_d < 2147483648.0)
        return static_cast<int>(p_d);
    return p_d != p_d ? 0 : (p_d > 0 ? 2147483647 : -2147483647 - 1);
}

}  // namespace pathmath

// The ordering of SortAscendingTime: true when the second point's time is the greater.
bool TimeGreater(CWorldPoint p_pt1, CWorldPoint p_pt2);

// Every point holds east and north in the path's projection once it went
// through Add, SetProjection or the XML reader; the other insertions and the
// stream reader store points as given. Indexed reads throw std::out_of_range.
class CWorldPath {
public:
    CWorldPath() = default;
    // The closed rectangle NW, NE, SE, SW, NW from semicircle limits.
    CWorldPath(int p_nWest, int p_nNorth, int p_nEast, int p_nSouth);
    explicit CWorldPath(CWorldPath* p_pPath) { Assign(p_pPath); }
    CWorldPath(CWorldPath const& p_path) = default;
    CWorldPath& operator=(CWorldPath const& p_path) = default;

    CWorldPath& Assign(CWorldPath* p_pPath);

    int Count() const { return static_cast<int>(m_apt.size()); }
    CWorldPoint& Item(unsigned long p_i) { return m_apt.at(p_i); }
    CWorldPoint const& Item(unsigned long p_i) const { return m_apt.at(p_i); }
    CWorldPoint& operator[](unsigned long p_i) { return m_apt.at(p_i); }
    CWorldPoint const& operator[](unsigned long p_i) const { return m_apt.at(p_i); }
    // First and Last require a non-empty path (an empty one throws).
    CWorldPoint First() const { return m_apt.at(0); }
    CWorldPoint Last() const { return m_apt.at(m_apt.size() - 1); }
    CProjectedPoint ProjectedPoint(unsigned long p_i) const { return m_apt.at(p_i).ProjectedPoint(); }
    EProjection Projection() const { return m_proj; }

    // Appends a copy converted to the path's projection; a point the
    // projection cannot express is dropped.
    void Add(CWorldPoint p_pt);
    void Add(int p_nLatitude, int p_nLongitude, int p_nAltitude, double p_dTime);
    // Appends the other path's points as they are.
    void Add(CWorldPath* p_pPath);
    // Appends the other path's points from p_iFirst up to, not including,
    // p_iEnd, each as Add(CWorldPoint) appends it, making room once.
    void Add(CWorldPath const& p_path, int p_iFirst, int p_iEnd);
    // The positions given must lie inside the path (Insert also takes Count()).
    void Insert(int p_i, CWorldPoint p_pt);
    void InsertAtStart(CWorldPoint p_pt);
    void InsertAfter(int p_i, CWorldPoint& p_pt);
    void InsertAfter(int p_i, CWorldPath& p_path);
    CWorldPoint EraseFirst();
    CWorldPoint EraseLast();
    CWorldPoint Erase(int p_i);
    // From p_iFirst up to, not including, p_iEnd.
    void Erase(int p_iFirst, int p_iEnd);
    void Clear();
    void Reverse();
    void SetAllTimes(double p_dTime);

    // Stops at the first point that fails, leaving the points before it
    // converted and the projection code unchanged.
    bool SetProjection(EProjection p_proj);
    // The path stream: int32 count, then per point int32 longitude, latitude,
    // altitude and a float64 time.
    void SaveToByteStream(CByteStream* p_pStream) const;
    // Whether the two paths save to the same bytes: the same points, their
    // times bit for bit.
    bool SameStream(const CWorldPath& p_other) const;
    // The path comes back without projection. A count larger than the bytes
    // left can hold is cut to what they hold.
    void LoadFromByteStream(CByteStream* p_pStream);
    // The "Point" collection; the caller owns it. The grid name has no effect.
    CXmlObjectCollection* AsXmlObjectCollection(const char* p_szGrid) const;
    // Replaces the points; with a projection other than None the points are
    // read from "E" and "N" and those outside its window are dropped.
    void LoadFromXmlObjectCollection(CXmlObjectCollection* p_pCollection, EProjection p_proj);

    // A hash of the count, the projection and every point's fields: what a
    // value remembered from the path is checked against.
    uint64_t Fingerprint() const;

    // Measurement, in metres of the path's projection.
    double ProjectedLength() const;
    double SemiCircleLength() const;
    double MaxPointSpacing() const;
    double MinPointSpacing() const;
    double AveragePointSpacing() const;
    double ProjectedDistanceSqrd(int p_i, int p_j) const;
    int64_t ProjectedDistanceSqrd(CProjectedPoint& p_pt) const;
    int64_t ProjectedDistanceSqrd(CWorldPoint& p_pt) const;
    double ProjectedDistance(CProjectedPoint& p_pt) const;
    double ProjectedDistance(CWorldPoint& p_pt) const;
    // The nearest position; p_i becomes the index of the point at or before
    // it (-1 for an empty path).
    CProjectedPoint ClosestPointTo(CProjectedPoint& p_pt, int& p_i) const;
    CWorldBounds WorldBounds() const;
    // Semicircle limits across the 180° meridian; an empty path leaves them.
    void CalcBounds(long& p_nNorth, long& p_nWest, long& p_nSouth, long& p_nEast) const;
    CProjectedRect BoundsRect() const;
    // Hectares inside the closed ring; 0 when it would take over 100 000 scan lines.
    double AreaEnclosed() const;
    void Intersections(CDoubleArray* p_pArray, int p_nNorth) const;
    bool PointInPolygon(int p_nEast, int p_nNorth) const;
    static int Sign(int p_n) { return p_n < 0 ? -1 : (p_n > 0 ? 1 : 0); }
    static int Sign(double p_d) { return p_d < 0 ? -1 : (p_d > 0 ? 1 : 0); }
    // Slope in radians of the least-squares line through the first (or last) five points.
    double Angle(bool p_bEnd) const;

    // Reduction: the new paths belong to the caller.
    int64_t DeviationSqrd(int p_iFrom, int p_iTo) const;
    CWorldPath* CalcFittedPath(int p_nMaxPoints, int p_nToleranceSqrd) const;
    CWorldPath* RationPath(int p_nMaxPoints) const;
    CWorldPath* SmoothPath(double p_dSpacing) const;
    bool CanSmooth() const;
    int AddPointsAfter(int p_i, int p_nSpacing);

    // Splitting and positions along the path.
    CWorldPath* Split(CProjectedPoint& p_pt);
    bool PointAtPathDistance(double p_dDistance, int p_iFrom, CWorldPoint& p_pt, int& p_i) const;
    // The same walk for distances that only grow, resumed where the last one
    // stopped: p_iSegment and p_dCovered (the metres summed up to that point,
    // 0 and 0 to begin) carry the walk from call to call, and each call gives
    // what PointAtPathDistance from the first point gives.
    bool PointAtPathDistance(double p_dDistance, int& p_iSegment, double& p_dCovered, CWorldPoint& p_pt,
                             int& p_i) const;
    bool PointAtDirectDistanceFrom(long p_nDistance, CWorldPoint& p_ptCentre, int p_iFrom, CWorldPoint& p_pt,
                                   int& p_i) const;
    // Signed: positive on the left of the direction from the first to the second point.
    static double DistanceSqrd(CWorldPoint p_pt1, CWorldPoint p_pt2, CWorldPoint p_pt);
    void CalcMaxDistanceSqrd(double* p_adDistance, CWorldPoint p_pt1, CWorldPoint p_pt2, int p_iFrom,
                             int p_iTo) const;
    CProjectedPoint Project(CProjectedPoint& p_pt1, CProjectedPoint& p_pt2, int p_iFrom, int p_iTo) const;

    // Time, speed and altitude. Times of 30000 days or less count as no time in Time().
    void CalcAltitudeTime(CProjectedPoint& p_pt, double& p_dTime, int& p_nAltitude, int& p_nGradient) const;
    int AverageGradient(int p_i) const;
    int AverageAltitude(int p_i) const;
    void CalculateRiseAndFall(int& p_nRise, int& p_nFall) const;
    void GetAltitudeBounds(int& p_nLow, int& p_nHigh) const;
    double Time() const;
    // 0 mixed, 1 no time, 2 one time for all, 3 ascending, 4 descending.
    int TimeSequencing() const;
    bool TimeSequenced() const;
    void SortAscendingTime();
    double HorzSpeed(int p_i) const;
    double AverageSpeed(int p_i) const;
    // HorzSpeed and AverageSpeed of every point, same values, in linear time.
    std::vector<double> HorzSpeeds() const;
    std::vector<double> AverageSpeeds() const;
    void GetHorzSpeedBounds(double& p_dLow, double& p_dHigh) const;
    double VertSpeed(int) const { return 0; }
    void GetVertSpeedBounds(double& p_dLow, double& p_dHigh) const { p_dLow = p_dHigh = 0; }
    void SmoothSpeed(int p_i);

private:
    // km/h between two points; 0 when their times are equal.
    double SpeedBetween(int p_iFrom, int p_iTo) const;

    std::vector<CWorldPoint> m_apt;
    EProjection m_proj = eProjNone;
    uint64_t m_nReserve = 0;
};
