#include "terrain3d/3DSegmentData.h"

#include "display/BaseOrografViewPort.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"

C3DSegmentData::C3DSegmentData(CProjectedPoint& p_ptKey, CProjectedRect& p_rect, CSourceMap* p_pSeries)
    : m_pViewPort(nullptr), m_ptKey(p_ptKey), m_rect(p_rect), m_bNorthWestValid(false), m_bViewHiddenFeatures(false),
      m_bViewFeatures(false), m_pMapSegment(nullptr), m_dLastAccess(0), m_nRefCount(0), m_bLoaded(false),
      m_bLoading(false), m_pmtUserFeatures(nullptr), m_pObjectManager(nullptr), m_pOptions(nullptr),
      m_pSourceMap(p_pSeries)
{
    const EProjection eProjection = p_pSeries ? p_pSeries->Projection() : eProjNone;
    m_bNorthWestValid = m_ptNorthWest.SetFromProjectedCoordinates(m_rect.Left(), m_rect.Top(), 0, 0, eProjection);
    m_ptSouthEast.SetFromProjectedCoordinates(m_rect.Right(), m_rect.Bottom(), 0, 0, eProjection);
}

C3DSegmentData::~C3DSegmentData()
{
    delete m_pViewPort;
    if (m_pMapSegment)
        m_pMapSegment->Release();
}

bool C3DSegmentData::Contains(CProjectedPoint& p_pt) const
{
    return m_rect.Left() <= p_pt.East() && p_pt.East() < m_rect.Right() && m_rect.Bottom() < p_pt.North() &&
           p_pt.North() <= m_rect.Top();
}

bool C3DSegmentData::Intersects(CProjectedRect& p_rect) const
{
    return m_rect.IntersectRect(p_rect);
}

bool C3DSegmentData::operator==(const C3DSegmentData& p_other) const
{
    return m_rect.Left() == p_other.m_rect.Left() && m_rect.Top() == p_other.m_rect.Top();
}

void C3DSegmentData::SetMapSegment(CMapSegment* p_pSegment, CSourceMap* p_pSeries, CMemoryTable* p_pmtUserFeatures,
                                   IViewportObjectManager* p_pObjectManager, COrografOptions* p_pOptions)
{
    m_pMapSegment = p_pSegment;
    m_pSourceMap = p_pSeries;
    m_pmtUserFeatures = p_pmtUserFeatures;
    m_pObjectManager = p_pObjectManager;
    m_pOptions = p_pOptions;
    m_bLoaded = p_pSegment && p_pSegment->Loaded();
}

void C3DSegmentData::Load3D(int p_nStep, bool p_bPow2Required)
{
    if (m_pMapSegment)
        m_pMapSegment->Load3D(p_nStep, p_bPow2Required);
    DrawUserFeatures();
}

void C3DSegmentData::DrawUserFeatures()
{
    // The user features reach the tile bitmap through the tile's 2D
    // viewport, which paints nothing yet.
}

void C3DSegmentData::SetViewHiddenFeatures(bool p_b)
{
    if (p_b == m_bViewHiddenFeatures)
        return;
    m_bViewHiddenFeatures = p_b;
    if (m_pViewPort)
        m_pViewPort->SetViewHiddenFeatures(p_b);
}

void C3DSegmentData::SetViewFeatures(bool p_b)
{
    if (p_b == m_bViewFeatures)
        return;
    m_bViewFeatures = p_b;
    if (m_pViewPort && m_pMapSegment && m_pMapSegment->HasUserFeatures()) {
        if (!p_b)
            m_bLoaded = false;
        else if (m_pMapSegment->Loaded())
            DrawUserFeatures();
    }
}

bool C3DSegmentData::TryClaimLoad()
{
    return !m_bLoading.exchange(true);
}

void C3DSegmentData::EndLoad()
{
    m_bLoading = false;
}

void CProjectedRectList::Add(CProjectedRect& p_rect)
{
    if (!Contains(p_rect))
        m_arect.push_back(p_rect);
}

CProjectedRect CProjectedRectList::Item(int p_i) const
{
    if (p_i < 0 || p_i >= Count())
        return CProjectedRect();
    return m_arect[static_cast<size_t>(p_i)];
}

bool CProjectedRectList::Contains(CProjectedRect& p_rect) const
{
    for (const CProjectedRect& r : m_arect)
        if (r.Left() == p_rect.Left() && r.Top() == p_rect.Top() && r.Right() == p_rect.Right() &&
            r.Bottom() == p_rect.Bottom())
            return true;
    return false;
}
