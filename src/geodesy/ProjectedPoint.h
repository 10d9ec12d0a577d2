#pragma once
// Integer-metre positions, extents and point lists in one map grid.

#include "foundation/AsciiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The absolute value; the angle and distance helpers and the coordinate parser use it.
inline double dabs(double p_d)
{
    return p_d < 0 ? -p_d : p_d;
}

// p_a - p_b in 32-bit arithmetic, wrapping as the stored coordinates always have.
inline int Difference32(int p_a, int p_b)
{
    return static_cast<int>(static_cast<uint32_t>(p_a) - static_cast<uint32_t>(p_b));
}

// p_a + p_b in 32-bit arithmetic, wrapping likewise.
inline int Sum32(int p_a, int p_b)
{
    return static_cast<int>(static_cast<uint32_t>(p_a) + static_cast<uint32_t>(p_b));
}

// dE² + dN² of two 32-bit differences, in 64 bits.
inline int64_t SquaredLength(int p_dEast, int p_dNorth)
{
    const int64_t e = p_dEast, n = p_dNorth;
    return static_cast<int64_t>(static_cast<uint64_t>(e * e) + static_cast<uint64_t>(n * n));
}

// Direction of (p_dEast, p_dNorth): east 0, north +π/2, counter-clockwise
// positive, in (-π, π]; a zero vector gives +π/2.
double GridAngle(double p_dEast, double p_dNorth);

class CProjectedPoint {
public:
    CProjectedPoint() : m_nNorth(0), m_nEast(0) {}
    CProjectedPoint(int p_nEast, int p_nNorth) : m_nNorth(p_nNorth), m_nEast(p_nEast) {}

    int North() const { return m_nNorth; }
    int East() const { return m_nEast; }
    void Set(int p_nEast, int p_nNorth)
    {
        m_nEast = p_nEast;
        m_nNorth = p_nNorth;
    }
    void SetEast(int p_nEast) { m_nEast = p_nEast; }
    void SetNorth(int p_nNorth) { m_nNorth = p_nNorth; }
    void Offset(int p_nDEast, int p_nDNorth)
    {
        m_nEast = Sum32(m_nEast, p_nDEast);
        m_nNorth = Sum32(m_nNorth, p_nDNorth);
    }
    bool IsNull() const { return m_nEast == 0 && m_nNorth == 0; }
    bool operator==(CProjectedPoint const& p_pt) const { return m_nNorth == p_pt.m_nNorth && m_nEast == p_pt.m_nEast; }

    double Distance(CProjectedPoint const& p_pt) const;
    int64_t DistanceSqrd(CProjectedPoint const& p_pt) const;
    double Angle(CProjectedPoint const& p_pt) const;
    // The prefix, then " E%.7u N%.7u".
    CAsciiString FriendlyCoords(char const* p_szPrefix) const;

private:
    int m_nNorth;
    int m_nEast;
};

// An east (x) and north (y) extent in metres.
class CProjectedSize {
public:
    int X() const { return m_nX; }
    int Y() const { return m_nY; }
    void Set(int p_nX, int p_nY)
    {
        m_nX = p_nX;
        m_nY = p_nY;
    }

private:
    int m_nX = 0;
    int m_nY = 0;
};

// A growable list of grid points; the accessors throw std::out_of_range for
// an index outside the list.
class CProjectedPath {
public:
    void Clear() { m_apt.clear(); }
    void AddPoint(int p_nEast, int p_nNorth) { m_apt.emplace_back(p_nEast, p_nNorth); }
    int East(int p_i) const { return Point(p_i).East(); }
    int North(int p_i) const { return Point(p_i).North(); }
    CProjectedPoint const& Point(int p_i) const { return m_apt.at(static_cast<size_t>(p_i)); }
    int Count() const { return static_cast<int>(m_apt.size()); }

private:
    std::vector<CProjectedPoint> m_apt;
};
