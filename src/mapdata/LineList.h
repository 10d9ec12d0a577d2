#pragma once
// Pieces of one vector feature gathered from neighbouring tiles: each tile's
// pieces are clipped to its rectangle, then the pieces whose ends meet are
// joined into whole lines.

#include "geodesy/ProjectedRect.h"
#include "mapdata/DigitalMapPath.h"

#include <cstdint>
#include <vector>

class CDigitalMapLine {
public:
    // The path's points; a path of two or more points is closed by a copy of
    // its first point (also when its last point equals the first already).
    // An empty path gives an empty line.
    explicit CDigitalMapLine(CDigitalMapPath* p_pPath);
    explicit CDigitalMapLine(CDigitalMapLine* p_pLine);
    // Empty, with room for p_nReserve points.
    explicit CDigitalMapLine(int p_nReserve);
    ~CDigitalMapLine();
    CDigitalMapLine(CDigitalMapLine const&) = delete;
    CDigitalMapLine& operator=(CDigitalMapLine const&) = delete;

    void AddPoint(int p_nEast, int p_nNorth);
    // Null for an empty line.
    CDigitalMapPoint* Start() const { return m_apPoints.empty() ? nullptr : m_apPoints.front(); }
    CDigitalMapPoint* End() const { return m_apPoints.empty() ? nullptr : m_apPoints.back(); }
    // Throw std::out_of_range outside the line.
    CDigitalMapPoint* Point(int p_i) const { return m_apPoints.at(static_cast<size_t>(p_i)); }
    int Count() const { return static_cast<int>(m_apPoints.size()); }
    int East(int p_i) const { return Point(p_i)->East(); }
    int North(int p_i) const { return Point(p_i)->North(); }
    int Left() const { return m_rectBounds.Left(); }
    int Right() const { return m_rectBounds.Right(); }
    int Top() const { return m_rectBounds.Top(); }
    int Bottom() const { return m_rectBounds.Bottom(); }
    CProjectedRect BoundsRect() const { return m_rectBounds; }
    // The sum of the squared segment lengths (not the squared length).
    int64_t LengthSqrd() const;

    // An end of this line lies within p_nTolerance of an end of the other.
    bool CanJoin(CDigitalMapLine* p_pLine, int p_nTolerance) const;
    // A new line of both lines' points, joined at the first pair of near ends
    // in the order start–start, start–end, end–end, end–start, keeping one
    // copy of the joint; an empty line when no ends are near.
    static CDigitalMapLine* Join(CDigitalMapLine* p_pLine1, CDigitalMapLine* p_pLine2, int p_nTolerance);

private:
    std::vector<CDigitalMapPoint*> m_apPoints;
    CProjectedRect m_rectBounds;
};

class CDigitalMapLineList {
public:
    CDigitalMapLineList() = default;
    virtual ~CDigitalMapLineList();
    CDigitalMapLineList(CDigitalMapLineList const&) = delete;
    CDigitalMapLineList& operator=(CDigitalMapLineList const&) = delete;

    int Count() const { return static_cast<int>(m_apLines.size()); }
    // Throws std::out_of_range outside the list; the list keeps the line.
    CDigitalMapLine* Line(int p_i) const { return m_apLines.at(static_cast<size_t>(p_i)); }

    // A polygon ring, closed.
    void AddDigitalMapPath(CDigitalMapPath* p_pPath);
    // A line as it stands.
    void AddDigitalMapLine(CDigitalMapPath* p_pPath);
    // A copy; the caller keeps the line.
    void AddDigitalMapLine(CDigitalMapLine* p_pLine);

    // Cuts every line to the rectangle; false, changing nothing, when all the
    // lines added lie inside it already.
    bool Clip(CProjectedRect& p_rect);
    // Keeps what lies south (or north) of the northing p_nNorth.
    void ClipNorth(int p_nNorth, bool p_bKeepSouth);
    // Keeps what lies east (or west) of the easting p_nEast.
    void ClipEast(int p_nEast, bool p_bKeepEast);
    // Joins lines whose ends coincide, then those whose ends are diagonal
    // neighbours, and drops what is left shorter than 3 m.
    void Consolidate();

private:
    void Add(CDigitalMapLine* p_pLine);
    void ClipToEdge(int p_nEdge, bool p_bNorth, bool p_bKeepBelow);
    bool JoinFirstPair(int p_nTolerance);

    std::vector<CDigitalMapLine*> m_apLines;
    // Of every line added, whatever clipping and joining did afterwards.
    CProjectedRect m_rectBounds;
    bool m_bBounds = false;
};
