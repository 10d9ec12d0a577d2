/*
 * Implements page rectangles and their owning list. Each page keeps its map rectangle, its
 * orientation and its zoom step, and the list adds, removes, hit-tests and deep-copies pages by
 * index.
 */
#include "app/PreviewRectangles.h"

CPreviewRectangle::CPreviewRectangle(CProjectedRect p_rect, bool p_bLandscape, EScaling p_eScale)
    : m_rect(p_rect), m_bLandscape(p_bLandscape), m_eScale(p_eScale)
{
}

CPreviewRectangle::CPreviewRectangle(const CPreviewRectangle* p_pOther)
    : m_rect(p_pOther->m_rect), m_bLandscape(p_pOther->m_bLandscape), m_eScale(p_pOther->m_eScale)
{
}

void CPreviewRectangle::Assign(const CPreviewRectangle* p_pOther)
{
    m_rect = p_pOther->m_rect;
    m_bLandscape = p_pOther->m_bLandscape;
    m_eScale = p_pOther->m_eScale;
}

void CPreviewRectangle::ToggleLandscape()
{
    const int nWidth = m_rect.Width();
    const int nHeight = m_rect.Height();
    // Example: a page 100 wide and 60 high at left 0, bottom 0 becomes 60 wide and 100 high. The
    // sizes are read before SetTop changes the height.
    m_rect.SetTop(m_rect.Bottom() + nWidth);
    m_rect.SetRight(m_rect.Left() + nHeight);
    m_bLandscape = !m_bLandscape;
}

void CPreviewRectangles::Add(CProjectedRect p_rect, bool p_bLandscape, EScaling p_eScale)
{
    m_apPages.push_back(std::make_unique<CPreviewRectangle>(p_rect, p_bLandscape, p_eScale));
}

void CPreviewRectangles::Remove(int p_i)
{
    // An index out of range is ignored.
    if (p_i >= 0 && p_i < Count())
        m_apPages.erase(m_apPages.begin() + p_i);
}

int CPreviewRectangles::HitTest(CProjectedPoint p_pt) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_apPages[static_cast<size_t>(i)]->Rectangle().PointInRect(p_pt))
            return i;
    return -1;
}

void CPreviewRectangles::Assign(const CPreviewRectangles* p_pOther)
{
    // Self-assignment returns first, because Clear would otherwise destroy the pages before they
    // were copied.
    if (p_pOther == this)
        return;
    Clear();
    for (const auto& pPage : p_pOther->m_apPages)
        m_apPages.push_back(std::make_unique<CPreviewRectangle>(pPage.get()));
}
