#pragma once
// CPreviewRectangles: the page rectangles of printed and to-be-printed map
// pages, an owning list (the list deletes its pages).

#include "geodesy/ProjectedRect.h"

#include <memory>
#include <vector>

class CPreviewRectangles {
public:
    int GetSize() const { return static_cast<int>(m_apPages.size()); }
    CProjectedRect* GetAt(int p_i) const { return m_apPages.at(static_cast<size_t>(p_i)).get(); }
    // Takes the page.
    void Add(CProjectedRect* p_pPage) { m_apPages.emplace_back(p_pPage); }
    void RemoveAll() { m_apPages.clear(); }

private:
    std::vector<std::unique_ptr<CProjectedRect>> m_apPages;
};
