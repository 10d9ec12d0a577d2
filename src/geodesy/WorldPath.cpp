/*
 * Implements the path's point list: building it from points or other paths, inserting and erasing,
 * moving every point to one grid, and the path stream. Add(CWorldPoint) converts each point to
 * m_proj and drops those that fail. The path-copying Add, the Insert family and the stream reader
 * store points as they are. Clear, and so LoadFromByteStream, reset the projection to none.
 */
#include "geodesy/WorldPath.h"

#include "foundation/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Bytes of one point in the path stream: three int32 and a float64.
constexpr int kStreamPointSize = 20;

}  // namespace

CWorldPath::CWorldPath(int p_nWest, int p_nNorth, int p_nEast, int p_nSouth)
{
    // Five points, so the ring closes on its first corner; with no projection yet, each is stored
    // without grid coordinates.
    Add(p_nNorth, p_nWest, 0, 0);
    Add(p_nNorth, p_nEast, 0, 0);
    Add(p_nSouth, p_nEast, 0, 0);
    Add(p_nSouth, p_nWest, 0, 0);
    Add(p_nNorth, p_nWest, 0, 0);
}

CWorldPath& CWorldPath::Assign(CWorldPath* p_pPath)
{
    if (p_pPath == this)
        return *this;
    m_nReserve = p_pPath->m_apt.size();
    m_apt.reserve(m_nReserve);
    m_apt = p_pPath->m_apt;
    m_proj = p_pPath->m_proj;
    return *this;
}

void CWorldPath::Add(CWorldPoint p_pt)
{
    if (p_pt.SetProjection(m_proj))
        m_apt.push_back(p_pt);
}

void CWorldPath::Add(int p_nLatitude, int p_nLongitude, int p_nAltitude, double p_dTime)
{
    CWorldPoint pt;
    pt.Set(p_nLatitude, p_nLongitude, p_nAltitude, p_dTime);
    Add(pt);
}

void CWorldPath::Add(CWorldPath* p_pPath)
{
    if (p_pPath == this) {
        // Inserting a vector's own range into itself may reallocate during the copy, so the points
        // are copied out first.
        const std::vector<CWorldPoint> apt = m_apt;
        m_apt.insert(m_apt.end(), apt.begin(), apt.end());
        return;
    }
    m_apt.insert(m_apt.end(), p_pPath->m_apt.begin(), p_pPath->m_apt.end());
}

void CWorldPath::Add(CWorldPath const& p_path, int p_iFirst, int p_iEnd)
{
    if (p_iEnd <= p_iFirst)
        return;
    // The range is checked once; the other path may be this one.
    const CWorldPoint* pFirst = &p_path.m_apt.at(static_cast<size_t>(p_iFirst));
    const size_t nCount = static_cast<size_t>(p_iEnd - p_iFirst);
    // at() above already threw for a p_iFirst at or past the end; this catches an end past it
    // before anything is appended.
    if (static_cast<size_t>(p_iEnd) > p_path.m_apt.size())
        throw std::out_of_range("CWorldPath::Add");
    std::vector<CWorldPoint> aptFrom;
    // The reserve below can reallocate m_apt, which would leave pFirst dangling when it points
    // into this path.
    if (&p_path == this) {
        aptFrom.assign(pFirst, pFirst + nCount);
        pFirst = aptFrom.data();
    }
    // Room at once, still doubling for a path that grows by many ranges.
    const size_t nNeeded = m_apt.size() + nCount;
    // Example: with 10 points, capacity 16 and 10 to add, 20 exceeds 16, so capacity becomes
    // max(20, 32) = 32.
    if (nNeeded > m_apt.capacity())
        m_apt.reserve(std::max(nNeeded, 2 * m_apt.capacity()));
    // Runs of points already in this path's projection are copied as they
    // are (what Add leaves them); each other point goes through Add.
    const CWorldPoint* const pEnd = pFirst + nCount;
    for (const CWorldPoint* p = pFirst; p < pEnd;) {
        const CWorldPoint* pRun = p;
        while (pRun < pEnd && pRun->Projection() == m_proj)
            ++pRun;
        m_apt.insert(m_apt.end(), p, pRun);
        // The run stopped at a point in another projection; Add converts it, or drops it if
        // conversion fails, and the scan resumes after it.
        if (pRun < pEnd)
            Add(*pRun++);
        p = pRun;
    }
}

void CWorldPath::Insert(int p_i, CWorldPoint p_pt)
{
    m_apt.insert(m_apt.begin() + p_i, p_pt);
}

void CWorldPath::InsertAtStart(CWorldPoint p_pt)
{
    m_apt.insert(m_apt.begin(), p_pt);
}

void CWorldPath::InsertAfter(int p_i, CWorldPoint& p_pt)
{
    const CWorldPoint pt = p_pt;  // the point may be one of ours
    m_nReserve += 1;
    // m_nReserve counts Assign's size plus every point InsertAfter added; capacity is raised only
    // once that count passes it.
    if (m_nReserve > m_apt.capacity())
        m_apt.reserve(m_nReserve);
    m_apt.insert(m_apt.begin() + p_i + 1, pt);
}

void CWorldPath::InsertAfter(int p_i, CWorldPath& p_path)
{
    const std::vector<CWorldPoint> apt = p_path.m_apt;  // the path may be this one
    m_nReserve += apt.size();
    if (m_nReserve > m_apt.capacity())
        m_apt.reserve(m_nReserve);
    m_apt.insert(m_apt.begin() + p_i + 1, apt.begin(), apt.end());
}

CWorldPoint CWorldPath::EraseFirst()
{
    return Erase(0);
}

CWorldPoint CWorldPath::EraseLast()
{
    // On an empty path Count() - 1 is -1, which Erase's at() rejects with std::out_of_range.
    return Erase(Count() - 1);
}

CWorldPoint CWorldPath::Erase(int p_i)
{
    const CWorldPoint pt = m_apt.at(static_cast<size_t>(p_i));
    m_apt.erase(m_apt.begin() + p_i);
    return pt;
}

void CWorldPath::Erase(int p_iFirst, int p_iEnd)
{
    // No range check here: p_iFirst <= p_iEnd <= Count() is up to the caller.
    m_apt.erase(m_apt.begin() + p_iFirst, m_apt.begin() + p_iEnd);
}

void CWorldPath::Clear()
{
    m_apt.clear();
    m_proj = eProjNone;
}

void CWorldPath::Reverse()
{
    std::reverse(m_apt.begin(), m_apt.end());
}

void CWorldPath::SetAllTimes(double p_dTime)
{
    for (CWorldPoint& pt : m_apt)
        pt.SetTime(p_dTime);
}

bool CWorldPath::SetProjection(EProjection p_proj)
{
    for (CWorldPoint& pt : m_apt)
        if (!pt.SetProjection(p_proj))
            return false;
    m_proj = p_proj;
    return true;
}

void CWorldPath::SaveToByteStream(CByteStream* p_pStream) const
{
    p_pStream->WriteInteger(Count());
    for (const CWorldPoint& pt : m_apt) {
        // Longitude precedes latitude in the stream, the reverse of Set's argument order;
        // LoadFromByteStream reads them back the same way.
        p_pStream->WriteInteger(pt.Longitude());
        p_pStream->WriteInteger(pt.Latitude());
        p_pStream->WriteInteger(pt.Altitude());
        p_pStream->WriteDouble(pt.Time());
    }
}

bool CWorldPath::SameStream(const CWorldPath& p_other) const
{
    // The four-iterator std::equal gives false for different counts; projection and grid
    // coordinates are not compared.
    return std::equal(m_apt.begin(), m_apt.end(), p_other.m_apt.begin(), p_other.m_apt.end(),
                      [](const CWorldPoint& p_pt, const CWorldPoint& p_ptOther) {
                          // The times are copied to locals so memcmp compares their bits: 0.0 and
                          // -0.0 differ, and a NaN matches only an identical NaN, as the saved
                          // bytes would.
                          const double dTime = p_pt.Time(), dOtherTime = p_ptOther.Time();
                          return p_pt.Longitude() == p_ptOther.Longitude() &&
                                 p_pt.Latitude() == p_ptOther.Latitude() &&
                                 p_pt.Altitude() == p_ptOther.Altitude() &&
                                 std::memcmp(&dTime, &dOtherTime, sizeof dTime) == 0;
                      });
}

void CWorldPath::LoadFromByteStream(CByteStream* p_pStream)
{
    Clear();
    // A stream already at its end leaves the path cleared and empty.
    if (p_pStream->Position() >= p_pStream->Length())
        return;
    int n = p_pStream->ReadInteger();
    // A damaged count must not reserve gigabytes: no more points than the
    // bytes left can hold.
    const int nLeft = p_pStream->Length() - p_pStream->Position();
    // Example: 50 bytes left after the count and a count of 1000 give 50 / 20 = 2 points; a
    // negative count or no bytes left loads nothing.
    n = std::min(n, nLeft > 0 ? nLeft / kStreamPointSize : 0);
    if (n <= 0)
        return;
    m_apt.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int nLongitude = p_pStream->ReadInteger();
        const int nLatitude = p_pStream->ReadInteger();
        const int nAltitude = p_pStream->ReadInteger();
        const double dTime = p_pStream->ReadDouble();
        CWorldPoint pt;
        // Set leaves each point without projection, so the loaded path holds positions only until
        // SetProjection.
        pt.Set(nLatitude, nLongitude, nAltitude, dTime);
        m_apt.push_back(pt);
    }
}
