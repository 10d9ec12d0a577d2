/*
 * Builds polylines of projected integer points and a list that clips and merges them.
 * CDigitalMapLine owns its points on the heap and widens its bounding rectangle in AddPoint.
 * CDigitalMapLineList owns its lines and a bounds rectangle that only grows. The usual order is to
 * add pieces, call Clip, which runs ClipToEdge once per side, and then call Consolidate.
 * Consolidate repeats JoinFirstPair with tolerance 0 and then 1 before dropping short remnants.
 * Each hand-over of a raw pointer is covered by a unique_ptr, so a throwing allocation frees what
 * it would have owned.
 */
#include "mapdata/LineList.h"

#include <cstdint>
#include <memory>

// One extra slot is reserved for the closing point.
CDigitalMapLine::CDigitalMapLine(CDigitalMapPath* p_pPath)
{
    const int n = p_pPath->Count();
    m_apPoints.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        AddPoint(p_pPath->East(i), p_pPath->North(i));
    // A one-point path stays as it is; a longer one gets its first point appended, so the triangle
    // A B C becomes A B C A.
    if (n >= 2)
        AddPoint(p_pPath->East(0), p_pPath->North(0));
}

// Deep copy: new points with the same coordinates, so the two lines share no points.
CDigitalMapLine::CDigitalMapLine(CDigitalMapLine* p_pLine)
{
    m_apPoints.reserve(p_pLine->m_apPoints.size());
    for (CDigitalMapPoint* pPoint : p_pLine->m_apPoints)
        AddPoint(pPoint->East(), pPoint->North());
}

CDigitalMapLine::CDigitalMapLine(int p_nReserve)
{
    if (p_nReserve > 0)
        m_apPoints.reserve(static_cast<size_t>(p_nReserve));
}

CDigitalMapLine::~CDigitalMapLine()
{
    for (CDigitalMapPoint* pPoint : m_apPoints)
        delete pPoint;
}

void CDigitalMapLine::AddPoint(int p_nEast, int p_nNorth)
{
    // The point stays under unique_ptr until push_back succeeds, so a failed growth frees it; only
    // then does the vector own it.
    auto pPoint = std::make_unique<CDigitalMapPoint>(p_nEast, p_nNorth);
    m_apPoints.push_back(pPoint.get());
    pPoint.release();
    // The first point sets the bounds to itself; each later point widens them.
    if (m_apPoints.size() == 1)
        m_rectBounds.Set(p_nEast, p_nNorth);
    else
        m_rectBounds.ExpandRect(p_nEast, p_nNorth);
}

int64_t CDigitalMapLine::LengthSqrd() const
{
    // Exact differences; a sum beyond the int64 range is held at its largest value.
    unsigned __int128 nSum = 0;
    // Each term is one segment squared: (0,0),(3,4),(3,10) gives 25 + 36 = 61, not 10² = 100.
    for (size_t i = 1; i < m_apPoints.size(); ++i) {
        // 128-bit differences and squares cannot overflow for any int coordinates.
        const __int128 nDEast = static_cast<__int128>(m_apPoints[i]->East()) - m_apPoints[i - 1]->East();
        const __int128 nDNorth = static_cast<__int128>(m_apPoints[i]->North()) - m_apPoints[i - 1]->North();
        nSum += static_cast<unsigned __int128>(nDEast * nDEast + nDNorth * nDNorth);
    }
    return nSum > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(nSum);
}

bool CDigitalMapLine::CanJoin(CDigitalMapLine* p_pLine, int p_nTolerance) const
{
    // An empty line never joins.
    if (m_apPoints.empty() || p_pLine->m_apPoints.empty())
        return false;
    return Start()->Nearby(p_pLine->Start(), p_nTolerance) || Start()->Nearby(p_pLine->End(), p_nTolerance)
        || End()->Nearby(p_pLine->Start(), p_nTolerance) || End()->Nearby(p_pLine->End(), p_nTolerance);
}

CDigitalMapLine* CDigitalMapLine::Join(CDigitalMapLine* p_pLine1, CDigitalMapLine* p_pLine2, int p_nTolerance)
{
    const int n1 = p_pLine1->Count(), n2 = p_pLine2->Count();
    // Room is reserved for both lines less the shared joint. If either line is empty, the result
    // is empty.
    auto* pJoined = new CDigitalMapLine(n1 + n2 - 1);
    if (n1 == 0 || n2 == 0)
        return pJoined;
    auto add = [pJoined](CDigitalMapLine* p_pLine, int p_i) { pJoined->AddPoint(p_pLine->East(p_i), p_pLine->North(p_i)); };
    CDigitalMapPoint* pStart1 = p_pLine1->Start();
    CDigitalMapPoint* pEnd1 = p_pLine1->End();
    // Start meets start: the first line is reversed so that its start comes last, and the second
    // follows from its second point. (5,0)-(0,0) reversed and (0,0)-(0,5) give (5,0),(0,0),(0,5).
    if (pStart1->Nearby(p_pLine2->Start(), p_nTolerance)) {
        for (int i = n1 - 1; i >= 0; --i)
            add(p_pLine1, i);
        for (int i = 1; i < n2; ++i)
            add(p_pLine2, i);
    } else if (pStart1->Nearby(p_pLine2->End(), p_nTolerance)) {
        // Start meets end: the second line comes first, and the first continues from its second
        // point.
        for (int i = 0; i < n2; ++i)
            add(p_pLine2, i);
        for (int i = 1; i < n1; ++i)
            add(p_pLine1, i);
    } else if (pEnd1->Nearby(p_pLine2->End(), p_nTolerance)) {
        // End meets end: the first line as it stands, then the second backwards, skipping its last
        // point.
        for (int i = 0; i < n1; ++i)
            add(p_pLine1, i);
        for (int i = n2 - 2; i >= 0; --i)
            add(p_pLine2, i);
    } else if (pEnd1->Nearby(p_pLine2->Start(), p_nTolerance)) {
        // End meets start: the two are concatenated, without the second line's first point. With a
        // tolerance above 0, the dropped end may differ from the kept one.
        for (int i = 0; i < n1; ++i)
            add(p_pLine1, i);
        for (int i = 1; i < n2; ++i)
            add(p_pLine2, i);
    }
    return pJoined;
}

CDigitalMapLineList::~CDigitalMapLineList()
{
    for (CDigitalMapLine* pLine : m_apLines)
        delete pLine;
}

void CDigitalMapLineList::Add(CDigitalMapLine* p_pLine)
{
    // The list takes ownership; the unique_ptr frees the line if push_back throws.
    std::unique_ptr<CDigitalMapLine> pOwned(p_pLine);
    m_apLines.push_back(p_pLine);
    pOwned.release();
    // The first line's rectangle starts the bounds, so a default rectangle is never widened.
    if (!m_bBounds)
        m_rectBounds = p_pLine->BoundsRect();
    else
        m_rectBounds.ExpandRect(p_pLine->BoundsRect());
    m_bBounds = true;
}

void CDigitalMapLineList::AddDigitalMapPath(CDigitalMapPath* p_pPath)
{
    Add(new CDigitalMapLine(p_pPath));
}

void CDigitalMapLineList::AddDigitalMapLine(CDigitalMapPath* p_pPath)
{
    // Copies the points as they are, with no closing point added.
    auto pLine = std::make_unique<CDigitalMapLine>(p_pPath->Count());
    for (int i = 0; i < p_pPath->Count(); ++i)
        pLine->AddPoint(p_pPath->East(i), p_pPath->North(i));
    Add(pLine.release());
}

void CDigitalMapLineList::AddDigitalMapLine(CDigitalMapLine* p_pLine)
{
    Add(new CDigitalMapLine(p_pLine));
}

bool CDigitalMapLineList::Clip(CProjectedRect& p_rect)
{
    // If the rectangle holds the bounds of everything ever added, it holds every current line, so
    // no cut is needed.
    if (p_rect.RectInRect(m_rectBounds))
        return false;
    // Four half-plane cuts in turn: at or south of the top, at or north of the bottom, at or east
    // of the left, at or west of the right.
    ClipNorth(p_rect.Top(), true);
    ClipNorth(p_rect.Bottom(), false);
    ClipEast(p_rect.Left(), true);
    ClipEast(p_rect.Right(), false);
    return true;
}

void CDigitalMapLineList::ClipNorth(int p_nNorth, bool p_bKeepSouth)
{
    ClipToEdge(p_nNorth, true, p_bKeepSouth);
}

void CDigitalMapLineList::ClipEast(int p_nEast, bool p_bKeepEast)
{
    // Keeping east means keeping values at or above the edge, which is why the flag is inverted.
    ClipToEdge(p_nEast, false, !p_bKeepEast);
}

// One clip for both axes: v is the coordinate across the edge (north for a
// horizontal edge), w the one along it; p_bKeepBelow keeps v ≤ edge.
void CDigitalMapLineList::ClipToEdge(int p_nEdge, bool p_bNorth, bool p_bKeepBelow)
{
    auto v = [p_bNorth](CDigitalMapLine const* p_pLine, int p_i) {
        return p_bNorth ? p_pLine->North(p_i) : p_pLine->East(p_i);
    };
    auto w = [p_bNorth](CDigitalMapLine const* p_pLine, int p_i) {
        return p_bNorth ? p_pLine->East(p_i) : p_pLine->North(p_i);
    };
    // Points lying on the edge count as inside in both directions.
    auto inside = [&](int p_nV) { return p_bKeepBelow ? p_nV <= p_nEdge : p_nV >= p_nEdge; };
    auto addCrossing = [&](CDigitalMapLine* p_pPiece, double p_dW) {
        // The crossing lies between two ints, so the cut stays in the int range.
        const int nW = static_cast<int>(p_dW + 0.5);
        if (p_bNorth)
            p_pPiece->AddPoint(nW, p_nEdge);
        else
            p_pPiece->AddPoint(p_nEdge, nW);
    };

    std::vector<CDigitalMapLine*> apKept;
    // Pieces collect in apKept rather than m_apLines, so the loop, which pops from m_apLines,
    // never revisits a piece.
    auto keep = [&apKept](std::unique_ptr<CDigitalMapLine>& p_pLine) {
        apKept.push_back(p_pLine.get());
        p_pLine.release();
    };
    // Until the final insert, kept pieces are owned only by apKept, so an exception frees them
    // here, and the line being cut is freed by its unique_ptr.
    try {
        while (!m_apLines.empty()) {
            std::unique_ptr<CDigitalMapLine> pLine(m_apLines.back());
            m_apLines.pop_back();
            const int nLow = p_bNorth ? pLine->Bottom() : pLine->Left();
            const int nHigh = p_bNorth ? pLine->Top() : pLine->Right();
            // A line lying wholly on the kept side is moved over whole, without copying.
            if (p_bKeepBelow ? nHigh <= p_nEdge : nLow >= p_nEdge) {
                keep(pLine);
                continue;
            }
            // Only the top edge asks for a strict overlap: a line that just
            // touches it from the north is dropped.
            const bool bReaches = p_bKeepBelow ? (p_bNorth ? nLow < p_nEdge : nLow <= p_nEdge) : nHigh >= p_nEdge;
            const int n = pLine->Count();
            // Lines of one point, or lines not reaching the kept side, are dropped and freed by
            // their unique_ptr.
            if (n <= 1 || !bReaches)
                continue;
            auto pPiece = std::make_unique<CDigitalMapLine>(n);
            // A piece begins at the first point only when that point is inside.
            if (inside(v(pLine.get(), 0)))
                pPiece->AddPoint(pLine->East(0), pLine->North(0));
            for (int i = 1; i < n; ++i) {
                const double dVQ = v(pLine.get(), i - 1), dWQ = w(pLine.get(), i - 1);
                const double dVP = v(pLine.get(), i), dWP = w(pLine.get(), i);
                const bool bInP = inside(v(pLine.get(), i));
                const bool bInQ = inside(v(pLine.get(), i - 1));
                // Leaving the kept side ends the current piece at the crossing, keeps it, and
                // starts a fresh one. Keeping north ≤ 10, the segment (0,5)→(4,15) gives east
                // 4·5/10 = 2, so (2,10) closes the piece.
                if (!bInP && bInQ) {
                    addCrossing(pPiece.get(), dWQ + (dWP - dWQ) * (p_nEdge - dVQ) / (dVP - dVQ));
                    keep(pPiece);
                    pPiece = std::make_unique<CDigitalMapLine>(n - i);
                } else if (bInP) {
                    // Entering the kept side adds the crossing first, unless the point lies on the
                    // edge, where the crossing would repeat it.
                    if (!bInQ && v(pLine.get(), i) != p_nEdge)
                        addCrossing(pPiece.get(), dWP + (dWQ - dWP) * (p_nEdge - dVP) / (dVQ - dVP));
                    pPiece->AddPoint(pLine->East(i), pLine->North(i));
                }
            }
            // A final piece that gained no points is freed, not kept.
            if (pPiece->Count() > 0)
                keep(pPiece);
        }
    } catch (...) {
        for (CDigitalMapLine* pLine : apKept)
            delete pLine;
        throw;
    }
    // The cut pieces replace the popped lines, in the reverse of their old order.
    m_apLines.insert(m_apLines.end(), apKept.begin(), apKept.end());
}

bool CDigitalMapLineList::JoinFirstPair(int p_nTolerance)
{
    // Pairs are tried in list order; the first joinable pair is merged and the search stops.
    for (size_t i = 0; i < m_apLines.size(); ++i) {
        for (size_t j = i + 1; j < m_apLines.size(); ++j) {
            if (!m_apLines[i]->CanJoin(m_apLines[j], p_nTolerance))
                continue;
            std::unique_ptr<CDigitalMapLine> pJoined(CDigitalMapLine::Join(m_apLines[i], m_apLines[j], p_nTolerance));
            std::unique_ptr<CDigitalMapLine> pLine1(m_apLines[i]), pLine2(m_apLines[j]);
            // j is erased before i because j > i, so erasing it does not shift i.
            m_apLines.erase(m_apLines.begin() + static_cast<std::ptrdiff_t>(j));
            m_apLines.erase(m_apLines.begin() + static_cast<std::ptrdiff_t>(i));
            // The joined line goes to the end, and the two originals are freed when pLine1 and
            // pLine2 leave scope.
            m_apLines.push_back(pJoined.release());
            return true;
        }
    }
    return false;
}

void CDigitalMapLineList::Consolidate()
{
    if (m_apLines.size() > 1) {
        // Each join replaces two lines with one, so each loop ends after at most Count−1 joins.
        while (JoinFirstPair(0)) {
        }
    }
    if (m_apLines.size() > 1) {
        while (JoinFirstPair(1)) {
        }
    }
    // Whatever is left shorter than 3 m is clutter from the tile edges.
    for (size_t i = m_apLines.size(); i-- > 0;) {
        // 9 is 3 squared, compared with the sum of squared segments: (0,0)-(2,2) gives 8 and is
        // dropped, while three 2-unit segments give 12 and stay. Walking from the back keeps the
        // indices still to visit valid after an erase.
        if (m_apLines[i]->LengthSqrd() < 9) {
            delete m_apLines[i];
            m_apLines.erase(m_apLines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
