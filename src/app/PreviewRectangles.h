#pragma once
// Printed and planned map pages: where a page lies on the map, whether it
// is landscape and at which zoom step it prints. The main view keeps two
// owning lists of them: the pages printed in this run and the pages laid
// out in the print navigator.

#include "geodesy/ProjectedRect.h"
#include "mapdata/Scaling.h"

#include <memory>
#include <vector>

class CPreviewRectangle {
public:
    CPreviewRectangle(CProjectedRect p_rect, bool p_bLandscape, EScaling p_eScale);
    explicit CPreviewRectangle(const CPreviewRectangle* p_pOther);

    void Assign(const CPreviewRectangle* p_pOther);
    CProjectedRect Rectangle() const { return m_rect; }
    // Landscape and zoom step stay.
    void SetRectangle(CProjectedRect p_rect) { m_rect = p_rect; }
    bool Landscape() const { return m_bLandscape; }
    EScaling Scale() const { return m_eScale; }
    // A quarter turn about the bottom-left corner: width and height swap,
    // left and bottom stay; landscape flips.
    void ToggleLandscape();

private:
    CProjectedRect m_rect;
    bool m_bLandscape;
    EScaling m_eScale;
};

class CPreviewRectangles {
public:
    CPreviewRectangles() = default;
    ~CPreviewRectangles() { Clear(); }
    CPreviewRectangles(const CPreviewRectangles&) = delete;
    CPreviewRectangles& operator=(const CPreviewRectangles&) = delete;

    void Add(CProjectedRect p_rect, bool p_bLandscape, EScaling p_eScale);
    void Clear() { m_apPages.clear(); }
    int Count() const { return static_cast<int>(m_apPages.size()); }
    // 0 <= p_i < Count().
    CPreviewRectangle* PreviewRectangle(int p_i) const { return m_apPages.at(static_cast<size_t>(p_i)).get(); }
    // Deletes the page; later pages move down one index.
    void Remove(int p_i);
    // The first page holding the point (left and top edges inside, right
    // and bottom outside), else -1.
    int HitTest(CProjectedPoint p_pt) const;
    // Copies of the other list's pages, in its order, in place of these.
    void Assign(const CPreviewRectangles* p_pOther);

private:
    std::vector<std::unique_ptr<CPreviewRectangle>> m_apPages;
};
