// The summary table of every stored user feature ("User features"), built
// from the store at start-up and kept row by row by every save and delete,
// and the default-name numbers read from the features' short names.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// Type codes that WriteSummaryHeader writes before each column's name, one per entry of
// kaSummaryFields.
constexpr short kText = 1;
constexpr short kInteger = 3;
constexpr short kBoolean = 5;

struct SSummaryField {
    short nType;
    const char* szName;
};

// The summary table's 18 columns, in the order in which SaveSummaryToByteStream writes each
// record's values; adding, removing or moving a column here means changing the writes there in the
// same way. East and North receive the root's longitude and latitude.
constexpr SSummaryField kaSummaryFields[] = {
    {kInteger, "Id"},          {kText, "Type"},           {kText, "Name"},          {kText, "Short name"},
    {kText, "Group 1"},        {kText, "Group 2"},        {kInteger, "East"},       {kInteger, "North"},
    {kInteger, "Print order"}, {kInteger, "Left"},        {kInteger, "Top"},        {kInteger, "Right"},
    {kInteger, "Bottom"},      {kBoolean, "HideOnScreen"}, {kInteger, "GPSProximity"}, {kInteger, "GPSSymbol"},
    {kInteger, "GPSColor"},    {kBoolean, "PresentPoint"},
};

}  // namespace

// Handed to the table load as the list of visible columns. The names are spelled exactly as in
// kaSummaryFields.
const char* const OrografView::kSummaryVisibleFields = "Type,Name,Short name,Group 1,Group 2,East,North";

// The stream starts with the column count as an integer, then each column's type as a short
// followed by its name. The records come after this in the same stream.
void OrografView::WriteSummaryHeader(CByteStream* p_pStream)
{
    p_pStream->WriteInteger(static_cast<int>(std::size(kaSummaryFields)));
    for (const SSummaryField& field : kaSummaryFields) {
        p_pStream->WriteShort(field.nType);
        p_pStream->WriteRawMBSString(field.szName);
    }
}

// Builds the whole table in one pass. The header and one record per stored user feature go into a
// single stream, which is loaded into the table under its lock. Along the way, the default-name
// number of each feature's short name is registered.
void OrografView::LoadUserFeatureSummary()
{
    CByteStream stream(8192);
    WriteSummaryHeader(&stream);
    if (m_pom) {
        std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
        m_pom->GetAllDatabaseObjectIDs(pCollection.get());
        for (int i = 0; i < pCollection->Count(); ++i) {
            // One feature at a time is held.
            if (auto* pFeature = dynamic_cast<CUserFeature*>(pCollection->Item(i))) {
                // The projection is set before the short name is read and the record is written,
                // so that the bounds and root come out in the view's projection.
                pFeature->SetProjection(static_cast<EProjection>(Projection()));
                if (const int n = ConversionNumber(pFeature->ShortName()))
                    AddConversionNumber(n);
                SaveSummaryToByteStream(&stream, pFeature);
            }
            // The element is released whether or not the cast succeeded, so every stored object is
            // let go before the next is fetched.
            pCollection->Element(i)->ReleaseObject();
        }
    }
    stream.SetSize(stream.GetSize());
    // Rewinds the stream so that the reader starts at the header count.
    stream.SetPosition(0);
    CAsciiStringVector listVisible;
    listVisible.SetAsCommaText(kSummaryVisibleFields);
    {
        // The 3D view's loads read the table from their own threads.
        CLocker lock(m_pmtUserFeatures->TableLock());
        m_pmtUserFeatures->LoadFromStreamReader(&stream, &listVisible);
    }
    // Set only after the table has been filled.
    m_bUserFeaturesLoaded = true;
}

// Writes one record whose values follow kaSummaryFields column by column. The source map's
// projection, when there is one, replaces the feature's own projection before the bounds and root
// are computed.
void OrografView::SaveSummaryToByteStream(CByteStream* p_pStream, CUserFeature* p_pFeature)
{
    if (m_pmvp && m_pmvp->SourceMap())
        p_pFeature->SetProjection(m_pmvp->SourceMap()->Projection());
    CWorldBounds bounds;
    p_pFeature->GetWorldBounds(bounds, m_pmvp);
    const CWorldPoint wptRoot = p_pFeature->Root();
    p_pStream->WriteInteger(static_cast<int>(p_pFeature->Id()));
    // The table holds the friendly type name, not the type number; NavigationRouteIds matches on
    // this text.
    p_pStream->WriteRawMBSString(FeatureFriendlyType(p_pFeature->Type()));
    p_pStream->WriteRawMBSString(p_pFeature->Name());
    p_pStream->WriteRawMBSString(p_pFeature->ShortName());
    p_pStream->WriteRawMBSString(p_pFeature->Group1());
    p_pStream->WriteRawMBSString(p_pFeature->Group2());
    p_pStream->WriteInteger(wptRoot.Longitude());
    p_pStream->WriteInteger(wptRoot.Latitude());
    p_pStream->WriteInteger(p_pFeature->ReportPrintOrder());
    p_pStream->WriteInteger(bounds.Left());
    p_pStream->WriteInteger(bounds.Top());
    p_pStream->WriteInteger(bounds.Right());
    p_pStream->WriteInteger(bounds.Bottom());
    p_pStream->WriteBool(p_pFeature->HideOnScreen());
    p_pStream->WriteInteger(p_pFeature->GPSProximity());
    p_pStream->WriteInteger(p_pFeature->Symbol());
    p_pStream->WriteInteger(static_cast<int>(p_pFeature->GPSColor()));
    p_pStream->WriteBool(p_pFeature->PresentPoint());
}

// Returns the number in a default short name, or 0. For example, " z12 " becomes "Z12", which has
// length 3 and starts with Z, and strtol reads 12. "Z7A" gives 7, because strtol stops at the
// letter. "ZULU" gives 0. "Z12345" has length 6 and is rejected, so at most four digits count.
int OrografView::ConversionNumber(const char* p_szShortName)
{
    CAsciiString str(p_szShortName ? p_szShortName : "");
    str.MakeUpper();
    str.Trim();
    if (str.IsEmpty() || str.GetLength() >= 6 || str[0] != 'Z')
        return 0;
    const long n = std::strtol(static_cast<const char*>(str) + 1, nullptr, 10);
    // Default names count from 1: "Z-3" or "Z0" would hand out names that
    // never register, so that every later feature got the same one.
    return n >= 1 ? static_cast<int>(n) : 0;
}

void OrografView::AddConversionNumber(int p_n)
{
    // Values below 1 are never stored, so 0 can mean "no number" throughout.
    if (p_n < 1)
        return;
    // Keeps the list ascending and without duplicates by inserting before the first larger value.
    // For example, adding 3 to [1, 2, 5] inserts it at index 2.
    for (int i = 0; i < m_panConversionNumbers->GetSize(); ++i) {
        const int n = m_panConversionNumbers->GetAt(i);
        if (n == p_n)
            return;
        if (n > p_n) {
            m_panConversionNumbers->InsertAt(i, p_n);
            return;
        }
    }
    m_panConversionNumbers->Add(p_n);
}

void OrografView::DeleteConversionNumber(int p_n)
{
    // The list holds each value once, so the first match is the only one.
    for (int i = 0; i < m_panConversionNumbers->GetSize(); ++i)
        if (m_panConversionNumbers->GetAt(i) == p_n) {
            m_panConversionNumbers->RemoveAt(i);
            return;
        }
}

// Finds the start of a free run of numbers for p_nCount new default names. A gap below the first
// registered number is tried first; after that, the first registered number whose gap to the next
// leaves room is chosen. For example, with [3, 4, 8] and a count of 3: 3 < 2 fails, 3 < 1 fails, 3
// < 4 holds, so 5 is returned, leaving 5, 6 and 7 free. An empty list gives 1, and no fitting gap
// gives one past the largest number.
int OrografView::FindConversionNumberRange(int p_nCount)
{
    const CIntegerArray& an = *m_panConversionNumbers;
    const int k = an.GetSize();
    if (k > 0 && p_nCount < an.GetAt(0) - 1)
        return 1;
    for (int i = 0; i + 1 < k; ++i)
        if (p_nCount < an.GetAt(i + 1) - an.GetAt(i))
            return an.GetAt(i) + 1;
    return k == 0 ? 1 : an.GetAt(k - 1) + 1;
}

void OrografView::ChangeFeatureSummary(CUserFeature* p_pFeature)
{
    CByteStream stream;
    SaveSummaryToByteStream(&stream, p_pFeature);
    stream.SetPosition(0);
    {
        CLocker lock(m_pmtUserFeatures->TableLock());
        // Finds the feature's row by its Id column. A negative result means there is no row yet,
        // so the record is added instead of changed.
        const int iRow = m_pmtUserFeatures->LocateRecord(
            new CSelectCriteria("Id", static_cast<int>(p_pFeature->Id()), ecEqual));
        if (iRow >= 0)
            m_pmtUserFeatures->ChangeRecord(iRow, &stream);
        else
            m_pmtUserFeatures->AddRecord(&stream);
    }
    // The number of an earlier short name stays registered.
    if (const int n = ConversionNumber(p_pFeature->ShortName()))
        AddConversionNumber(n);
    NotifyManageWindows();
}

void OrografView::DeleteFeatureSummary(CUserFeature* p_pFeature)
{
    {
        CLocker lock(m_pmtUserFeatures->TableLock());
        const int iRow = m_pmtUserFeatures->LocateRecord(
            new CSelectCriteria("Id", static_cast<int>(p_pFeature->Id()), ecEqual));
        if (iRow >= 0)
            m_pmtUserFeatures->DeleteRecord(iRow);
    }
    // Unregisters the number of the deleted feature's short name, so that it can be handed out
    // again.
    if (const int n = ConversionNumber(p_pFeature->ShortName()))
        DeleteConversionNumber(n);
    NotifyManageWindows();
}

namespace {

// The rows of the features' ids (the first row of an id), in one walk of
// the table.
std::unordered_map<int, int> RowsOf(CMemoryTable* p_pTable, const std::vector<CUserFeature*>& p_apFeatures)
{
    // Keeps the first row found for each id, because emplace does not overwrite an existing entry.
    std::unordered_map<int, int> mapRows;
    const int iId = p_pTable->FieldIndexOf("Id");
    // Without an Id column the map stays empty, and ChangeFeatureSummaries then treats every
    // feature as new.
    if (iId < 0)
        return mapRows;
    std::unordered_set<int> setIds;
    setIds.reserve(p_apFeatures.size());
    for (CUserFeature* pFeature : p_apFeatures)
        setIds.insert(static_cast<int>(pFeature->Id()));
    mapRows.reserve(setIds.size());
    for (int i = 0; i < p_pTable->Count(); ++i)
        if (const int nId = p_pTable->AsInt(i, iId); setIds.count(nId) != 0)
            mapRows.emplace(nId, i);
    return mapRows;
}

}  // namespace

// Updates many rows under one lock and returns true when rows were added or any changed row's
// Left, Top, Right or Bottom moved. Group counts are adjusted in place only when they were current
// beforehand.
bool OrografView::ChangeFeatureSummaries(const std::vector<CUserFeature*>& p_apFeatures)
{
    if (p_apFeatures.empty())
        return false;
    bool bBoundsChanged = false;
    {
        CLocker lock(m_pmtUserFeatures->TableLock());
        std::unordered_map<int, int> mapRows = RowsOf(m_pmtUserFeatures, p_apFeatures);
        // Rows that exist change together: each query is walked once, not
        // once a feature.
        std::vector<std::unique_ptr<CByteStream>> apStreams;
        std::vector<IStreamReader*> apAdditions;
        std::vector<std::pair<int, IStreamReader*>> aChanges;
        for (CUserFeature* pFeature : p_apFeatures) {
            auto pStream = std::make_unique<CByteStream>();
            SaveSummaryToByteStream(pStream.get(), pFeature);
            pStream->SetPosition(0);
            const int nId = static_cast<int>(pFeature->Id());
            if (auto it = mapRows.find(nId); it != mapRows.end()) {
                aChanges.emplace_back(it->second, pStream.get());
            } else {
                // The rows added go in before any changes, a later change
                // of the same feature changes its new row.
                mapRows.emplace(nId, m_pmtUserFeatures->Count() + static_cast<int>(apAdditions.size()));
                apAdditions.push_back(pStream.get());
            }
            apStreams.push_back(std::move(pStream));
        }
        // The changed rows' bounds before and after.
        const int aiBounds[] = {m_pmtUserFeatures->FieldIndexOf("Left"), m_pmtUserFeatures->FieldIndexOf("Top"),
                                m_pmtUserFeatures->FieldIndexOf("Right"), m_pmtUserFeatures->FieldIndexOf("Bottom")};
        // Reads the four bound columns of every changed row, in aChanges order. It is called
        // before and after the update so that the two vectors can be compared element by element.
        const auto bounds = [&] {
            std::vector<int> an;
            an.reserve(aChanges.size() * 4);
            for (const auto& [iRow, pStream] : aChanges)
                for (int iField : aiBounds)
                    an.push_back(m_pmtUserFeatures->AsInt(iRow, iField));
            return an;
        };
        const std::vector<int> anBefore = bounds();
        // Any added row counts as a change of bounds.
        bBoundsChanged = !apAdditions.empty();
        // The group counts follow: the old texts of rows that existed out,
        // those rows' new texts and the added rows' in.
        const bool bCounted = GroupCountsCurrent();
        const int nOldCount = m_pmtUserFeatures->Count();
        std::vector<int> aiRows;
        for (const auto& [iRow, pStream] : aChanges)
            if (iRow < nOldCount)
                aiRows.push_back(iRow);
        if (bCounted)
            CountGroups(aiRows, -1);
        m_pmtUserFeatures->AddRecords(apAdditions);
        m_pmtUserFeatures->ChangeRecords(aChanges);
        bBoundsChanged = bBoundsChanged || bounds() != anBefore;
        if (bCounted) {
            // The added rows join the changed rows, so both are counted with their new texts.
            for (int i = nOldCount; i < m_pmtUserFeatures->Count(); ++i)
                aiRows.push_back(i);
            CountGroups(aiRows, +1);
            // Stamps the new version so that GroupCountsCurrent accepts the counts adjusted here.
            m_groupCounts.nVersion = m_pmtUserFeatures->Version();
        }
    }
    // The short-name numbers are registered after the lock is released.
    for (CUserFeature* pFeature : p_apFeatures)
        if (const int n = ConversionNumber(pFeature->ShortName()))
            AddConversionNumber(n);
    NotifyManageWindows();
    return bBoundsChanged;
}

void OrografView::DeleteFeatureSummaries(const std::vector<CUserFeature*>& p_apFeatures)
{
    if (p_apFeatures.empty())
        return;
    {
        CLocker lock(m_pmtUserFeatures->TableLock());
        const std::unordered_map<int, int> mapRows = RowsOf(m_pmtUserFeatures, p_apFeatures);
        std::vector<int> aiRows;
        for (CUserFeature* pFeature : p_apFeatures)
            if (auto it = mapRows.find(static_cast<int>(pFeature->Id())); it != mapRows.end())
                aiRows.push_back(it->second);
        const bool bCounted = GroupCountsCurrent();
        if (bCounted) {
            // Sorting and de-duplicating ensures that a feature listed twice is subtracted from
            // the counts only once.
            std::sort(aiRows.begin(), aiRows.end());
            aiRows.erase(std::unique(aiRows.begin(), aiRows.end()), aiRows.end());
            CountGroups(aiRows, -1);
        }
        m_pmtUserFeatures->DeleteRecords(std::move(aiRows));
        if (bCounted)
            m_groupCounts.nVersion = m_pmtUserFeatures->Version();
    }
    for (CUserFeature* pFeature : p_apFeatures)
        if (const int n = ConversionNumber(pFeature->ShortName()))
            DeleteConversionNumber(n);
    NotifyManageWindows();
}

bool OrografView::GroupCountsCurrent() const
{
    // The cached counts hold only when they were built for this same table and its version has not
    // moved since.
    return m_groupCounts.pTable == m_pmtUserFeatures && m_pmtUserFeatures &&
           m_groupCounts.nVersion == m_pmtUserFeatures->Version();
}

// Adds p_nDelta for the Group 1 and Group 2 text of each given row, skipping empty texts. An entry
// dropping to 0 or below is erased, so the map keys are exactly the groups in use. For example,
// "Hills" at 1 with a delta of -1 reaches 0 and is removed.
void OrografView::CountGroups(const std::vector<int>& p_aiRows, int p_nDelta)
{
    const int aiField[] = {m_pmtUserFeatures->FieldIndexOf("Group 1"), m_pmtUserFeatures->FieldIndexOf("Group 2")};
    for (int k = 0; k < 2; ++k) {
        if (aiField[k] < 0)
            continue;
        std::map<std::string, int>& mapCount = m_groupCounts.amapCount[k];
        for (int iRow : p_aiRows) {
            const char* sz = m_pmtUserFeatures->AsConstString(iRow, aiField[k]);
            if (!sz || !*sz)
                continue;
            const auto it = mapCount.emplace(sz, 0).first;
            if ((it->second += p_nDelta) <= 0)
                mapCount.erase(it);
        }
    }
}

void OrografView::SummaryGroups(CAsciiStringVector* p_plistGroup1, CAsciiStringVector* p_plistGroup2)
{
    if (!m_pmtUserFeatures)
        return;
    {
        CLocker lock(m_pmtUserFeatures->TableLock());
        // Stale counts are rebuilt from scratch over every row and then stamped with this table
        // and its version.
        if (!GroupCountsCurrent()) {
            m_groupCounts.amapCount[0].clear();
            m_groupCounts.amapCount[1].clear();
            std::vector<int> aiRows(static_cast<size_t>(m_pmtUserFeatures->Count()));
            for (int i = 0; i < m_pmtUserFeatures->Count(); ++i)
                aiRows[static_cast<size_t>(i)] = i;
            CountGroups(aiRows, +1);
            m_groupCounts.pTable = m_pmtUserFeatures;
            m_groupCounts.nVersion = m_pmtUserFeatures->Version();
        }
    }
    CAsciiStringVector* const aplist[] = {p_plistGroup1, p_plistGroup2};
    for (int k = 0; k < 2; ++k) {
        // Each distinct group name is added once, whatever its count, and each list is sorted
        // afterwards.
        for (const auto& [str, n] : m_groupCounts.amapCount[k])
            aplist[k]->AddString(str.c_str());
        aplist[k]->Sort();
    }
}

std::vector<uint32_t> OrografView::NavigationRouteIds()
{
    std::vector<uint32_t> anIds;
    // Held for the whole scan, so rows cannot change between reading the type and reading the id.
    CLocker lock(m_pmtUserFeatures->TableLock());
    const int iType = m_pmtUserFeatures->FieldIndexOf("Type");
    const int iId = m_pmtUserFeatures->FieldIndexOf("Id");
    if (iType < 0 || iId < 0)
        return anIds;
    // Compared as text because the Type column stores friendly names, as written by
    // SaveSummaryToByteStream.
    const char* szRoute = FeatureFriendlyType(eFeatureNavigationRoute);
    for (int i = 0; i < m_pmtUserFeatures->Count(); ++i)
        if (std::strcmp(m_pmtUserFeatures->AsConstString(i, iType), szRoute) == 0)
            anIds.push_back(static_cast<uint32_t>(m_pmtUserFeatures->AsInt(i, iId)));
    return anIds;
}
