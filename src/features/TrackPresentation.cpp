/*
 * Prepares a track presentation by walking the feature's path once. At each track point it asks a
 * list of candidate rows, read from a query, which ids not yet found lie within the radius.
 * CCandidates holds the rows with one found flag per id. Collect marks the ids reached at a point
 * and drops their rows, so each id lands only in the first stop that reaches it. The presentation
 * then keeps a cursor of stop and item indexes that Start, Finish, MoveNext and MovePrevious move,
 * recording the track point the cursor left on each move.
 */
#include "features/TrackPresentation.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/Query.h"
#include "geodesy/WorldPath.h"

#include <algorithm>
#include <map>

namespace {

// The candidate rows read once from the query, so that the walk along the
// track measures distances and nothing else. A row leaves the list once its
// id was found; every row of an id already seen counts as found.
class CCandidates {
public:
    CCandidates(CQuery* p_pNear, const CDatabaseObjectCollection* p_pSeen)
    {
        if (!p_pNear)
            return;
        // Field positions are looked up once, so the row loop reads by index.
        const int iId = p_pNear->FieldIndexOf("Id");
        const int iEast = p_pNear->FieldIndexOf("East");
        const int iNorth = p_pNear->FieldIndexOf("North");
        std::map<uint32_t, int> mapKeys;
        m_aRows.reserve(static_cast<size_t>(p_pNear->Count()));
        for (int i = 0; i < p_pNear->Count(); ++i) {
            const auto nId = static_cast<uint32_t>(p_pNear->AsInt(i, iId));
            // A collection never holds id 0: such a row can never be found.
            if (nId == 0 || (p_pSeen && p_pSeen->IndexOf(nId) >= 0))
                continue;
            // mapKeys gives each distinct id one slot in m_abSeen, so all rows of one id share a
            // found flag. When any of them is in range, every row of that id leaves the list.
            auto [it, bNew] = mapKeys.emplace(nId, static_cast<int>(m_abSeen.size()));
            if (bNew)
                m_abSeen.push_back(0);
            CWorldPoint wpt;
            // Set takes north before east; altitude and time are 0.
            wpt.Set(p_pNear->AsInt(i, iNorth), p_pNear->AsInt(i, iEast), 0, 0);
            m_aRows.push_back({wpt, nId, it->second});
        }
    }

    // Adds the ids first reached at p_at to both collections.
    void Collect(const CWorldPoint& p_at, double p_dLimitSqrd, CDatabaseObjectCollection* p_pFound,
                 CDatabaseObjectCollection* p_pSeen)
    {
        bool bFound = false;
        for (const SRow& row : m_aRows) {
            if (m_abSeen[static_cast<size_t>(row.iKey)])
                continue;
            // A squared distance is compared with a squared limit, which needs no square root. The
            // test is strict, so a row exactly at the radius is not reached.
            if (row.wpt.SemiCircleDistanceSqrd(p_at) < p_dLimitSqrd) {
                m_abSeen[static_cast<size_t>(row.iKey)] = 1;
                p_pFound->AddDefinition(row.nId);
                if (p_pSeen)
                    p_pSeen->AddDefinition(row.nId);
                bFound = true;
            }
        }
        // Rows are erased only after a hit, so most calls are a plain scan; each removal shortens
        // every later call along the track.
        if (bFound)
            std::erase_if(m_aRows, [this](const SRow& p_row) { return m_abSeen[static_cast<size_t>(p_row.iKey)] != 0; });
    }

private:
    struct SRow {
        CWorldPoint wpt;
        uint32_t nId;
        int iKey;
    };
    std::vector<SRow> m_aRows;
    std::vector<char> m_abSeen;
};

// "Closer than the radius": radius × radius in 64 bits, for any stored margin.
double LimitSqrd(int p_nRadius)
{
    // For example, a radius of 50000 squared is 2,500,000,000, which overflows a 32-bit int but is
    // exact in 64 bits.
    const int64_t n = p_nRadius;
    return static_cast<double>(n * n);
}

CDatabaseObjectCollection* NewCollection(CObjectManager* p_pManager)
{
    return new CDatabaseObjectCollection(CUserFeature::Class(), p_pManager);
}

}  // namespace

CTrackPresentation::CTrackPresentation(CUserFeature* p_pFeature, CQuery* p_pNear, int p_nRadius,
                                       CObjectManager* p_pManager)
    : m_pFeature(p_pFeature)
{
    // A null feature, or one with an empty path, gives no stops at all.
    CWorldPath* pPath = p_pFeature ? p_pFeature->Path() : nullptr;
    const int nCount = pPath ? pPath->Count() : 0;
    CCandidates candidates(p_pNear, nullptr);
    const double dLimit = LimitSqrd(p_nRadius);
    for (int i = 0; i < nCount; ++i) {
        std::unique_ptr<CDatabaseObjectCollection> pFound(NewCollection(p_pManager));
        candidates.Collect(pPath->Item(static_cast<unsigned long>(i)), dLimit, pFound.get(), nullptr);
        // Points that reach nothing are skipped, except the first and last. For example, a 5-point
        // path with features reached only at point 2 gives stops at 0, 2 and 4; a 1-point path
        // gives a single stop.
        if (pFound->Count() == 0 && i != 0 && i != nCount - 1)
            continue;
        m_aStops.push_back({i, std::move(pFound)});
    }
}

CTrackPresentation::~CTrackPresentation() = default;

CDatabaseObjectCollection* CTrackPresentation::GetPresentFeatures(CQuery* p_pNear, CWorldPoint p_at, int p_nRadius,
                                                                  CDatabaseObjectCollection* p_pSeen,
                                                                  CObjectManager* p_pManager)
{
    // Unlike the constructor, this passes p_pSeen to the candidates: ids already in it are dropped
    // before any distance is measured, and newly found ids are added to it.
    CDatabaseObjectCollection* pFound = NewCollection(p_pManager);
    CCandidates candidates(p_pNear, p_pSeen);
    candidates.Collect(p_at, LimitSqrd(p_nRadius), pFound, p_pSeen);
    return pFound;
}

int CTrackPresentation::ItemCount() const
{
    // An out-of-range stop, as when there are no stops, counts as having no items.
    if (m_iStop < 0 || m_iStop >= Count())
        return 0;
    return m_aStops[static_cast<size_t>(m_iStop)].pFeatures->Count();
}

int CTrackPresentation::CurrentTrackPoint() const
{
    if (m_iStop < 0 || m_iStop >= Count())
        return 0;
    return m_aStops[static_cast<size_t>(m_iStop)].iTrackPoint;
}

void CTrackPresentation::Start()
{
    // Keeps the track point the cursor leaves, so a caller can tell the span moved over.
    m_iPreviousTrackPoint = CurrentTrackPoint();
    m_iStop = 0;
    m_iItem = 0;
}

void CTrackPresentation::Finish()
{
    if (Count() == 0)
        return;
    m_iPreviousTrackPoint = CurrentTrackPoint();
    m_iStop = Count() - 1;
    // When the last stop has no features, ItemCount is 0 and the item becomes -1; CurrentFeature
    // then returns null.
    m_iItem = ItemCount() - 1;
}

bool CTrackPresentation::MoveNext()
{
    // Nothing moves from the last item of the last stop. For example, with stops holding 2 and 0
    // items, a move from stop 0 item 1 goes to stop 1 item 0; there ItemCount()-1 is -1, so this
    // test stops any further move.
    if (Count() == 0 || (m_iStop >= Count() - 1 && m_iItem >= ItemCount() - 1))
        return false;
    m_iPreviousTrackPoint = CurrentTrackPoint();
    if (m_iItem < ItemCount() - 1) {
        ++m_iItem;
    } else {
        ++m_iStop;
        m_iItem = 0;
    }
    return true;
}

bool CTrackPresentation::MovePrevious()
{
    // Finish leaves the item at -1 on a last stop without features: that
    // counts as the stop's first item, so the walk back goes on from there.
    if (Count() == 0 || (m_iStop <= 0 && m_iItem <= 0))
        return false;
    m_iPreviousTrackPoint = CurrentTrackPoint();
    // Stepping back into an earlier stop lands on that stop's first item, not its last.
    if (m_iItem > 0) {
        --m_iItem;
    } else {
        --m_iStop;
        m_iItem = 0;
    }
    return true;
}

CUserFeature* CTrackPresentation::CurrentFeature()
{
    // Also null when m_iStop is out of range, since ItemCount is then 0.
    if (m_iItem < 0 || m_iItem >= ItemCount())
        return nullptr;
    return dynamic_cast<CUserFeature*>(m_aStops[static_cast<size_t>(m_iStop)].pFeatures->Item(m_iItem));
}

CProjectedPoint CTrackPresentation::CurrentTrackPosition()
{
    CWorldPath* pPath = m_pFeature ? m_pFeature->Path() : nullptr;
    const int i = CurrentTrackPoint();
    // Checked against the path's current count, because the stops hold indexes, not points.
    if (!pPath || i < 0 || i >= pPath->Count())
        return {};
    return pPath->Item(static_cast<unsigned long>(i)).ProjectedPoint();
}
