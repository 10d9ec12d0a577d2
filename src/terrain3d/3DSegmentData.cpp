/*
 * Keeps one tile's state for the 3D view: its rectangle and corner points, a map tile reference,
 * load state and a small 2D viewport that paints user features onto the tile's bitmap. Load state
 * has two parts: an atomic loaded flag and a change counter. A loader records Changes() before
 * Load3D and passes it to FinishLoad, so SetLoaded(false) during the load wins. The viewport, its
 * settings and the feature painting are touched only under m_csViewPort, while TryClaimLoad and
 * EndLoad keep loaders to one per tile. CProjectedRectList is a plain vector that ignores
 * duplicates.
 */
#include "terrain3d/3DSegmentData.h"

#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "features/DatabaseObjectCollection.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

namespace {

// The tile marks its bitmap as carrying user features through this.
class CViewportFeatureCount : public IUserFeatureCollection {
public:
    explicit CViewportFeatureCount(IViewportFeatureCollection* p_pCollection) : m_pCollection(p_pCollection) {}
    // A null collection counts as no features.
    int Count() const override { return m_pCollection ? m_pCollection->Count() : 0; }

private:
    IViewportFeatureCollection* m_pCollection;
};

}  // namespace

C3DSegmentData::C3DSegmentData(CProjectedPoint& p_ptKey, CProjectedRect& p_rect, CSourceMap* p_pSeries)
    : m_pViewPort(nullptr), m_pNameManager(nullptr), m_ptKey(p_ptKey), m_rect(p_rect), m_bNorthWestValid(false), m_bViewHiddenFeatures(false),
      m_bViewFeatures(false), m_pMapSegment(nullptr), m_dLastAccess(0), m_nRefCount(0), m_bLoaded(false),
      m_bLoading(false), m_nChanges(0), m_pmtUserFeatures(nullptr), m_pObjectManager(nullptr), m_pOptions(nullptr),
      m_pSourceMap(p_pSeries)
{
    // Without a series the corners are converted with eProjNone. Only the north-west result is
    // kept as a validity flag.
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
    // Right and bottom are ignored, so two tiles of different size sharing a north-west corner
    // compare equal.
    return m_rect.Left() == p_other.m_rect.Left() && m_rect.Top() == p_other.m_rect.Top();
}

void C3DSegmentData::SetLoaded(bool p_b)
{
    CLocker lock(&m_csViewPort);
    // Only marking not loaded counts. For example, a load starts at 3 changes, a reload request
    // makes it 4, and FinishLoad(3) then leaves the tile unloaded so it is loaded again.
    if (!p_b)
        ++m_nChanges;
    m_bLoaded = p_b;
}

void C3DSegmentData::FinishLoad(unsigned p_nChangesAtStart)
{
    CLocker lock(&m_csViewPort);
    if (m_nChanges == p_nChangesAtStart)
        m_bLoaded = true;
}

void C3DSegmentData::CreateViewPort()
{
    CLocker lock(&m_csViewPort);
    // SetMapSegment and DrawUserFeatures call this while already holding this same lock.
    delete m_pViewPort;
    m_pViewPort = new CBaseOrografViewPort(m_pSourceMap);
    // Only left, top and bottom are passed; the scales come later from FitViewPort.
    m_pViewPort->SetLeft(m_rect.Left());
    m_pViewPort->SetTop(m_rect.Top());
    m_pViewPort->SetBottom(m_rect.Bottom());
    m_pViewPort->SetNameManager(m_pNameManager);
}

void C3DSegmentData::SetNameManager(CNameManager* p_pNameManager)
{
    CLocker lock(&m_csViewPort);
    m_pNameManager = p_pNameManager;
    if (m_pViewPort)
        m_pViewPort->SetNameManager(p_pNameManager);
}

void C3DSegmentData::FitViewPort(int p_nWidth, int p_nHeight)
{
    const platform::CRect2D rect(0, 0, p_nWidth, p_nHeight);
    // An unchanged pixel size keeps the scales already set.
    if (m_pViewPort->CGViewPort() == rect)
        return;
    m_pViewPort->SetCGViewPort(rect);
    const double dWidth = m_pSourceMap ? m_pSourceMap->SourceSegmentSize().X() : 0;
    const double dHeight = m_pSourceMap ? m_pSourceMap->SourceSegmentSize().Y() : 0;
    // A missing series or a zero size leaves the old scales in place rather than dividing by zero.
    // For example, 512 pixels over a 5000 m wide segment gives a scale of 0.1024.
    if (dWidth > 0 && dHeight > 0 && p_nWidth > 0 && p_nHeight > 0) {
        m_pViewPort->SetScaleX(p_nWidth / dWidth);
        m_pViewPort->SetScaleY(p_nHeight / dHeight);
    }
}

void C3DSegmentData::SetUpViewPort()
{
    // Without a map tile the size is 0 by 0, so no scale is set.
    const CSize size = m_pMapSegment ? m_pMapSegment->Size() : CSize();
    FitViewPort(size.cx, size.cy);
    m_pViewPort->SetUserFeatures(m_pmtUserFeatures);
    m_pViewPort->SetObjectManager(m_pObjectManager);
    m_pViewPort->SetOptions(m_pOptions);
    m_pViewPort->SetViewHiddenFeatures(m_bViewHiddenFeatures);
    // Called last, so the features are read with the object manager, options and hidden flag
    // already in place.
    m_pViewPort->LoadUserFeatures();
}

void C3DSegmentData::SetMapSegment(CMapSegment* p_pSegment, CSourceMap* p_pSeries, CMemoryTable* p_pmtUserFeatures,
                                   IViewportObjectManager* p_pObjectManager, COrografOptions* p_pOptions)
{
    CLocker lock(&m_csViewPort);
    m_pMapSegment = p_pSegment;
    m_pSourceMap = p_pSeries;
    m_pmtUserFeatures = p_pmtUserFeatures;
    m_pObjectManager = p_pObjectManager;
    m_pOptions = p_pOptions;
    // A null map tile leaves the tile not loaded.
    m_bLoaded = p_pSegment && p_pSegment->Loaded();
    // The viewport is made once; later calls reuse it and only refresh its settings.
    if (!m_pViewPort)
        CreateViewPort();
    SetUpViewPort();
}

void C3DSegmentData::Load3D(int p_nStep, bool p_bPow2Required)
{
    if (m_pMapSegment)
        m_pMapSegment->Load3D(p_nStep, p_bPow2Required);
    // Runs after the map tile's load, so the bitmap it paints on is the freshly loaded one.
    DrawUserFeatures();
}

void C3DSegmentData::DrawUserFeatures()
{
    CLocker lock(&m_csViewPort);
    // Features already on the bitmap are not painted again, so repeated calls paint once.
    if (!m_bViewFeatures || !m_pMapSegment || m_pMapSegment->HasUserFeatures())
        return;
    if (!m_pViewPort) {
        CreateViewPort();
        SetUpViewPort();
    }
    platform::CBitmapContext* pBitmap = m_pMapSegment->BitmapContext();
    if (!pBitmap)
        return;
    // The picture may have been decoded at another size than the one asked
    // for: the features are drawn onto the pixels there are.
    FitViewPort(pBitmap->Width(), pBitmap->Height());
    // Saving and restoring the graphics state keeps the viewport's drawing settings from leaking
    // into later use of the bitmap.
    pBitmap->SaveGState();
    m_pViewPort->DrawUserFeatures(pBitmap, m_pViewPort->CGViewPort());
    pBitmap->RestoreGState();
    // The map tile learns only the feature count through this wrapper; it holds the viewport's
    // collection, which must outlive the call.
    CViewportFeatureCount count(m_pViewPort->UserFeatureCollection());
    m_pMapSegment->DrawUserFeaturesToTexture(&count);
    // A texture object made from the picture before is stale now.
    m_pMapSegment->PictureChanged();
}

void C3DSegmentData::SetViewHiddenFeatures(bool p_b)
{
    CLocker lock(&m_csViewPort);
    // Setting the same value triggers no reload.
    if (p_b == m_bViewHiddenFeatures)
        return;
    m_bViewHiddenFeatures = p_b;
    // A reload is needed only when the viewport actually holds hidden features; otherwise the flag
    // just changes.
    if (m_pViewPort && m_pMapSegment && m_pViewPort->ContainsHiddenFeatures())
        SetLoaded(false);
    if (m_pViewPort)
        m_pViewPort->SetViewHiddenFeatures(p_b);
}

void C3DSegmentData::SetViewFeatures(bool p_b)
{
    CLocker lock(&m_csViewPort);
    if (p_b == m_bViewFeatures)
        return;
    m_bViewFeatures = p_b;
    if (!m_pViewPort || !m_pMapSegment)
        return;
    // Off: loaded again without them. On: painted over a loaded picture
    // that lacks them (no loader holds a loaded tile; one that loads it
    // paints them itself).
    if (!p_b && m_pMapSegment->HasUserFeatures())
        SetLoaded(false);
    else if (p_b && m_bLoaded && m_pMapSegment->Loaded())
        DrawUserFeatures();
}

void C3DSegmentData::ReloadUserFeatures()
{
    CLocker lock(&m_csViewPort);
    if (!m_pViewPort)
        return;
    m_pViewPort->LoadUserFeatures();
    // Marking not loaded after re-reading bumps the change count, so a load already running cannot
    // mark the tile loaded with the old features.
    SetLoaded(false);
}

unsigned C3DSegmentData::HitTestFeatureId(CProjectedPoint& p_pt)
{
    CLocker lock(&m_csViewPort);
    if (!m_pViewPort)
        return 0;
    IViewportFeature* pFeature = m_pViewPort->HitTest(p_pt);
    return pFeature ? pFeature->Id() : 0;
}

void C3DSegmentData::AddUserFeatureIds(CDatabaseObjectCollection& p_collection)
{
    CLocker lock(&m_csViewPort);
    if (!m_pViewPort)
        return;
    // Only a CDatabaseObjectCollection is copied; any other kind of collection adds nothing.
    if (auto* pCollection = dynamic_cast<CDatabaseObjectCollection*>(m_pViewPort->UserFeatureCollection()))
        p_collection.AddDefinitions(*pCollection);
}

bool C3DSegmentData::TryClaimLoad()
{
    // The exchange returns the previous value, so of two loaders racing only the first sees false
    // and gets true.
    return !m_bLoading.exchange(true);
}

void C3DSegmentData::EndLoad()
{
    // Only the loader whose TryClaimLoad returned true should call this, once its load is done.
    m_bLoading = false;
}

void CProjectedRectList::Add(CProjectedRect& p_rect)
{
    // A linear scan, so each Add costs one comparison per stored rectangle.
    if (!Contains(p_rect))
        m_arect.push_back(p_rect);
}

CProjectedRect CProjectedRectList::Item(int p_i) const
{
    // A negative or too-large index yields a default-constructed rectangle rather than failing.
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
