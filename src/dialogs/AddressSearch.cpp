/*
 * Searches a table of roads for a typed address. ParseRoad drops a leading house part to get the
 * road text, and the table query finds the matching roads. CAddressBlockWalk then reads each
 * road's packed block of house entries. Run ranks each entry by how near its house number comes to
 * the typed one, keeps rows of the best level only, filters by distance when a proximity is set,
 * and hands the rows to the list with a status text.
 */
#include "dialogs/AddressSearch.h"

#include "dialogs/SearchListData.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "platform/text/TextEncoding.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

bool IsDigit(char p_ch)
{
    return p_ch >= '0' && p_ch <= '9';
}

std::string_view TrimmedSpace(std::string_view p_sv)
{
    auto isSpace = [](char p_ch) { return std::isspace(static_cast<unsigned char>(p_ch)) != 0; };
    while (!p_sv.empty() && isSpace(p_sv.front()))
        p_sv.remove_prefix(1);
    while (!p_sv.empty() && isSpace(p_sv.back()))
        p_sv.remove_suffix(1);
    return p_sv;
}

// Assembles four bytes in little-endian order, so bytes 01 00 00 00 read as 1.
int ReadInt32(unsigned char const* p)
{
    return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Strips a leading house part: "12/34 High Street" loses "12/" and then "34 ", giving "High
// Street". "12" alone gives empty text, and text that does not start with a digit is only trimmed.
CAsciiString ParseRoad(char const* p_szText)
{
    std::string_view sv = TrimmedSpace(p_szText ? p_szText : "");
    if (!sv.empty() && IsDigit(sv.front())) {
        if (const size_t iSlash = sv.find('/'); iSlash != std::string_view::npos)
            sv = TrimmedSpace(sv.substr(iSlash + 1));
    }
    if (!sv.empty() && IsDigit(sv.front())) {
        const size_t iBlank = sv.find(' ');
        sv = iBlank == std::string_view::npos ? std::string_view() : TrimmedSpace(sv.substr(iBlank + 1));
    }
    return CAsciiString(sv.data(), static_cast<int>(sv.size()));
}

// A null block or a non-positive length puts the end at the start, so Next returns false at once
// without marking the walk cut short.
CAddressBlockWalk::CAddressBlockWalk(unsigned char const* p_pBlock, int p_nLength)
    : m_p(p_pBlock), m_pEnd(p_pBlock && p_nLength > 0 ? p_pBlock + p_nLength : p_pBlock)
{
}

// Each entry is the NUL-ended house text followed by latitude and longitude as little-endian
// 32-bit integers, so house "12" takes 3 + 8 = 11 bytes. A missing NUL, or fewer than 8 bytes
// after it, marks the walk cut short and ends it.
bool CAddressBlockWalk::Next(SAddressEntry& p_entry)
{
    if (m_p == m_pEnd)
        return false;
    auto const* pNul = static_cast<unsigned char const*>(std::memchr(m_p, 0, static_cast<size_t>(m_pEnd - m_p)));
    if (!pNul || m_pEnd - (pNul + 1) < 8) {
        m_bCutShort = true;
        m_p = m_pEnd;
        return false;
    }
    p_entry.szHouse = reinterpret_cast<char const*>(m_p);
    p_entry.nLatitude = ReadInt32(pNul + 1);
    p_entry.nLongitude = ReadInt32(pNul + 5);
    m_p = pNul + 9;
    return true;
}

SAddressSearchResult SAddressSearch::Run(CMemoryTable& p_table, char const* p_szText, CSearchListData& p_list) const
{
    p_list.Clear();
    SAddressSearchResult result;
    char const* szText = p_szText ? p_szText : "";
    const CAsciiString strRoad = ParseRoad(szText);
    // A one-letter road part in any script is too short.
    if (platform::Utf8CharacterCount(static_cast<char const*>(strRoad)) <= 1 && nProximity <= 0) {
        result.strStatus = "More text needed to start searching";
        return result;
    }
    const int iName = p_table.FieldIndexOf("Name");
    const int iAddresses = p_table.FieldIndexOf("Addresses");
    if (iName < 0 || iAddresses < 0) {
        result.strStatus = "No matching addresses";
        return result;
    }
    // The table owns the query and keeps it in its pool; nothing below asks
    // the table for another one while it is read.
    CQuery* pRoads = p_table.GetQuery(new CSelectCriteria("Name", strRoad, ecAddress));
    const int nRoads = pRoads ? pRoads->Count() : 0;
    // At kMaxRoads or more matching roads, the search stops at once and lists nothing.
    if (nRoads >= kMaxRoads) {
        result.strStatus.Format("Found %d addresses - enter more text or set proximity to narrow search", nRoads);
        return result;
    }

    // One walk finds what the levels 0 to 9 in turn would: the rows of the
    // least level that has any are the addresses, in road order, whose house
    // reaches the typed one at that level. Only rows of the best level so far
    // are kept; a house too far off is told from the stored text in place.
    CAsciiString strUnit;
    CAsciiString strHouse;
    CSearchListDataItem::ParseHouseNumber(szText, strUnit, strHouse);
    const bool bHouse = !strHouse.IsEmpty();
    const int64_t nHouse = bHouse ? CSearchListDataItem::HouseNumber(strHouse) : 0;
    std::vector<std::unique_ptr<CSearchListDataItem>> vRows;
    int nBest = kMaxLevel;
    bool bDone = false;
    for (int i = 0; i < nRoads && !bDone; ++i) {
        const int iRecord = pRoads->RecordIndex(i);
        const std::unique_ptr<CByteStream> pBlock(p_table.AsByteStream(iRecord, iAddresses));
        if (!pBlock)
            continue;
        char const* szName = p_table.AsConstString(iRecord, iName);
        CAddressBlockWalk walk(pBlock->GetData(), pBlock->GetSize());
        SAddressEntry entry;
        while (walk.Next(entry)) {
            const bool bFull = static_cast<int>(vRows.size()) >= kMaxRows;
            // A full list at level 0 cannot be bettered, so the remaining entries and roads are
            // skipped.
            if (bFull && nBest == 0) {
                bDone = true;
                break;
            }
            const int nLevel = bHouse ? CSearchListDataItem::HouseLevel(entry.szHouse, nHouse) : 0;
            // A negative level rejects the house. While the list has room, levels up to the best
            // so far are taken; once it is full, only strictly better levels are taken, and those
            // clear all earlier rows. Without a typed house number, every entry is level 0.
            if (nLevel < 0 || nLevel > (bFull ? nBest - 1 : nBest))
                continue;
            auto pRow = std::make_unique<CSearchListDataItem>();
            pRow->SetHouseText(entry.szHouse);
            if (!pRow->Matches(szText, nLevel))
                continue;
            CWorldPoint pt;
            pt.Set(entry.nLatitude, entry.nLongitude, 0, 0);
            // The distance is divided by 1000 and rounded half up: 2600 gives 3 and 2400 gives 2.
            const int nDistance = static_cast<int>(pt.SemiCircleDistance(ptReference) / 1000 + 0.5);
            if (nProximity > 0 && nDistance > nProximity)
                continue;
            if (nLevel < nBest) {
                vRows.clear();
                nBest = nLevel;
            }
            pRow->SetDistance(nDistance);
            // East and north are set only when the point converts to the chosen projection.
            if (pt.SetProjection(eProjection)) {
                pRow->SetEast(pt.East());
                pRow->SetNorth(pt.North());
            }
            pRow->SetLatitude(entry.nLatitude);
            pRow->SetLongitude(entry.nLongitude);
            pRow->SetRoad(szName ? szName : "");
            pRow->SetRecordIndex(iRecord);
            vRows.push_back(std::move(pRow));
        }
        // Only the first road whose block was cut short is named in the result.
        if (walk.CutShort() && result.strDamagedRoad.IsEmpty())
            result.strDamagedRoad = szName ? szName : "";
    }

    const int nRows = static_cast<int>(vRows.size());
    for (auto& pRow : vRows)
        p_list.Add(pRow.release());
    if (nRows == 0)
        result.strStatus = "No matching addresses";
    else
        result.strStatus.Format(
            nRows >= kMaxRows ? "Search truncated after %d addresses" : "Found %d matching addresses", nRows);
    return result;
}
