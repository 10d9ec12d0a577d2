// Finding stored features again: the stored feature an incoming point, track
// or route stands for, whether a name is taken, the features near a point of
// the map, and the distance readout shown while the user draws or measures.

#include "app/OrografView.h"

#include "app/FeatureBatch.h"
#include "app/ToolTipView.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/GarminIdents.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/Query.h"
#include "geodesy/WorldBounds.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Closer than 50 m: the squared chord in square metres.
constexpr double kdSamePointSqrd = 2500;
// No chord of the earth is longer than this many kilometres.
constexpr int kMaxNearbyKm = 20000;
// The step north and east over which the degree lengths are measured.
constexpr int kMarginStep = 10000;

// Saturates instead of wrapping: a latitude 10000 below the int32 maximum plus a step of 10000
// stays at the maximum, and an edge of -2147483000 less a margin of 1000 stops at the minimum.
int32_t ClampToInt32(int64_t p_n)
{
    return static_cast<int32_t>(std::clamp<int64_t>(p_n, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// True when the stored name equals p_szName ignoring case, or when the stored name is longer than
// p_nMaxLength. Such a name would have been cut when sent, so it accepts any incoming name. With
// p_nMaxLength 0 (no options), every non-empty stored name matches.
bool NameMatches(CUserFeature* p_pStored, const char* p_szName, int p_nMaxLength)
{
    const char* szStored = p_pStored->Name();
    return TextCompareNoCase(szStored, p_szName) == 0 ||
           static_cast<int64_t>(std::strlen(szStored)) > p_nMaxLength;
}

// Tracks and routes count alike here, so a point lookup skips both and a track lookup accepts
// either.
bool IsTrackType(CUserFeature* p_pFeature)
{
    return p_pFeature->Type() == eFeatureTrack || p_pFeature->Type() == eFeatureRoute;
}

// The first of the stored features that loads and that p_match accepts
// (one reference for the caller).
CUserFeature* FirstMatch(COrografObjectManager* p_pom, const std::vector<uint32_t>& p_anIds,
                         const std::function<bool(CUserFeature*)>& p_match)
{
    // The ids' order decides which feature wins. Ids whose feature fails to load are skipped.
    for (uint32_t nId : p_anIds) {
        CUserFeature* pStored = p_pom->UserFeatureFactory(nId);
        if (!pStored)
            continue;
        if (p_match(pStored))
            return pStored;
        // A loaded feature that p_match rejects gives its reference back, so only the returned
        // feature keeps one. The result is null when no id both loads and matches.
        pStored->Release();
    }
    return nullptr;
}

// The summary's rows by name, short name and sent name, dropped when the
// table changed since they were made (the caller holds the table's lock).
// An import looks up every one of its features, each several times: one
// walk of the table for each list, one binary search a name after.
template <class TRows>
void ForgetOldRows(TRows& p_rows, const CMemoryTable* p_pTable)
{
    // Same table and same version: all three lists and the sent names stay valid.
    if (p_rows.pTable == p_pTable && p_rows.nVersion == p_pTable->Version())
        return;
    p_rows.pTable = p_pTable;
    p_rows.nVersion = p_pTable->Version();
    // Clearing the lists is enough: each lookup rebuilds its list when it finds it empty, and
    // FindSentFeature reassigns astrSent when it rebuilds aSent.
    p_rows.aRows[0].clear();
    p_rows.aRows[1].clear();
    p_rows.aSent.clear();
}

// One summary row as the distance filter reads it.
struct SSummaryRow {
    // nLatitude and nLongitude come from the "North" and "East" columns. The four edges are the
    // feature's bounding box in the same units.
    uint32_t nId;
    int nClass;
    int nLatitude;
    int nLongitude;
    int nLeft;
    int nTop;
    int nRight;
    int nBottom;
};

}  // namespace

// ------------------------------------------------------------ matching

std::vector<uint32_t> OrografView::SummaryIdsWith(int p_iKey, const char* p_szText)
{
    // An empty result means no row, no field or no equal text. The lock is held for the whole
    // build and search, and released on return.
    std::vector<uint32_t> anIds;
    CLocker lock(m_pmtUserFeatures->TableLock());
    const int iId = m_pmtUserFeatures->FieldIndexOf("Id");
    // p_iKey picks the name field and its list in aRows, so it must be 0 or 1, the two lists
    // ForgetOldRows keeps.
    const int iField = m_pmtUserFeatures->FieldIndexOf(kaszSummaryNameFields[p_iKey]);
    if (iId < 0 || iField < 0)
        return anIds;
    ForgetOldRows(m_summaryNames, m_pmtUserFeatures);
    std::vector<std::pair<uint64_t, int>>& aRows = m_summaryNames.aRows[p_iKey];
    // The list is built on the first lookup after a change, with one (hash, row) pair per row. An
    // empty table builds nothing and finds nothing.
    if (aRows.empty() && m_pmtUserFeatures->Count() > 0) {
        aRows.reserve(static_cast<size_t>(m_pmtUserFeatures->Count()));
        for (int r = 0; r < m_pmtUserFeatures->Count(); ++r)
            aRows.emplace_back(SummaryTextHash(m_pmtUserFeatures->AsConstString(r, iField)), r);
        // Rows of one hash stay in the table's order.
        std::sort(aRows.begin(), aRows.end());
    }
    const uint64_t nHash = SummaryTextHash(p_szText);
    // Row numbers are never negative, so (hash, -1) sorts before every pair of that hash.
    // lower_bound therefore lands on the first of them.
    auto it = std::lower_bound(aRows.begin(), aRows.end(), std::pair<uint64_t, int>(nHash, -1));
    // Equal hashes need not mean equal texts: each candidate row is compared again, ignoring case,
    // before its id is taken.
    for (; it != aRows.end() && it->first == nHash; ++it)
        if (TextCompareNoCase(m_pmtUserFeatures->AsConstString(it->second, iField), p_szText) == 0)
            anIds.push_back(static_cast<uint32_t>(m_pmtUserFeatures->AsInt(it->second, iId)));
    return anIds;
}

CUserFeature* OrografView::FindStoredFeature(const char* p_szField, const char* p_szText,
                                             const std::function<bool(CUserFeature*)>& p_match,
                                             CFeatureBatch* p_pBatch)
{
    // A null text, or a view without a summary table or object manager, finds nothing.
    if (!m_pmtUserFeatures || !m_pom || !p_szText)
        return nullptr;
    // The ids first, under the summary's lock; the features load afterwards.
    if (CUserFeature* pStored = FirstMatch(m_pom, SummaryIdsWith(SummaryNameSlot(p_szField), p_szText), p_match))
        return pStored;
    // Features saved earlier in the same batch are tried after the table's rows, and only when a
    // batch is given.
    if (p_pBatch)
        for (CUserFeature* pSaved : p_pBatch->NewFeaturesWith(p_szField, p_szText))
            if (p_match(pSaved)) {
                // The batch keeps its own reference, so one is added here. The caller then holds
                // one reference whichever way the feature was found.
                pSaved->AddRef();
                return pSaved;
            }
    return nullptr;
}

OrografView::SGarminNaming OrografView::GarminNaming() const
{
    // A naming set for the connected unit takes precedence over the options. Without either, the
    // struct's own defaults apply.
    if (m_unitNaming)
        return *m_unitNaming;
    SGarminNaming naming;
    if (m_popt) {
        naming.nMaxPoint = m_popt->MaxPointName();
        naming.nMaxTrack = m_popt->MaxTrackName();
        naming.nMaxRoute = m_popt->MaxRouteName();
        naming.bExtended = m_popt->GPSExtendedCharSet();
    }
    return naming;
}

CUserFeature* OrografView::FindSentFeature(const char* p_szName, bool p_bAnyIdent,
                                           const std::function<bool(CUserFeature*)>& p_match)
{
    if (!m_pmtUserFeatures || !m_pom || !p_szName)
        return nullptr;
    // Trailing blanks are trimmed before the ident test and the lookup.
    CAsciiString strName(p_szName);
    strName.TrimRight();
    const bool bIdent = CGarminIdents::IsIdent(strName);
    std::vector<uint32_t> anIds;
    {
        // Names the table's rows the way they were sent, once per version
        // of the table and naming.
        CLocker lock(m_pmtUserFeatures->TableLock());
        ForgetOldRows(m_summaryNames, m_pmtUserFeatures);
        const SGarminNaming naming = GarminNaming();
        std::vector<std::pair<uint64_t, int>>& aSent = m_summaryNames.aSent;
        std::vector<std::string>& astrSent = m_summaryNames.astrSent;
        const int iId = m_pmtUserFeatures->FieldIndexOf("Id");
        // The locker still releases the lock on this early return.
        if (iId < 0)
            return nullptr;
        // The sent names depend on the naming limits as well as on the table. A change of naming
        // rebuilds them even when the table is unchanged.
        if (!(m_summaryNames.naming == naming) || (aSent.empty() && m_pmtUserFeatures->Count() > 0)) {
            m_summaryNames.naming = naming;
            aSent.clear();
            astrSent.assign(static_cast<size_t>(m_pmtUserFeatures->Count()), std::string());
            const int iName = m_pmtUserFeatures->FieldIndexOf("Name");
            const int iShort = m_pmtUserFeatures->FieldIndexOf("Short name");
            const int iType = m_pmtUserFeatures->FieldIndexOf("Type");
            for (int r = 0; r < m_pmtUserFeatures->Count(); ++r) {
                // Without a type column, every row is named as a point.
                const int nClass = iType >= 0 ? FeatureClass(m_pmtUserFeatures->AsConstString(r, iType))
                                              : static_cast<int>(eFeatureClassPoint);
                // The class picks the length limit: routes use the route limit, lines the track
                // limit, everything else the point limit.
                const int nMax = nClass == eFeatureClassNavigationRoute ? naming.nMaxRoute
                                 : nClass == eFeatureClassLine          ? naming.nMaxTrack
                                                                        : naming.nMaxPoint;
                const CAsciiString str = CUserFeature::SentGarminName(
                    iName >= 0 ? m_pmtUserFeatures->AsConstString(r, iName) : "",
                    iShort >= 0 ? m_pmtUserFeatures->AsConstString(r, iShort) : "", nMax, naming.bExtended);
                astrSent[static_cast<size_t>(r)] = static_cast<const char*>(str);
                aSent.emplace_back(SummaryTextHash(str), r);
            }
            std::sort(aSent.begin(), aSent.end());
        }
        // Searches the sorted sent names as SummaryIdsWith does, but compares with the stored
        // string of the row. p_fnRow can then filter rows further before their id is taken.
        auto Collect = [&](const char* p_szKey, const std::function<bool(int)>& p_fnRow) {
            const uint64_t nHash = SummaryTextHash(p_szKey);
            auto it = std::lower_bound(aSent.begin(), aSent.end(), std::pair<uint64_t, int>(nHash, -1));
            for (; it != aSent.end() && it->first == nHash; ++it)
                if (TextCompareNoCase(astrSent[static_cast<size_t>(it->second)].c_str(), p_szKey) == 0 &&
                    p_fnRow(it->second))
                    anIds.push_back(static_cast<uint32_t>(m_pmtUserFeatures->AsInt(it->second, iId)));
        };
        if (bIdent) {
            // A feature without a sendable name went as its id's ident, or
            // as another one where that was taken or too long: those that
            // went as their own come first.
            auto Preferred = [&](int p_r) {
                const auto nId = static_cast<uint32_t>(m_pmtUserFeatures->AsInt(p_r, iId));
                return TextCompareNoCase(CGarminIdents::PreferredIdent(nId), strName) == 0;
            };
            // Rows whose sent name is empty are those sent as an ident. Those whose preferred
            // ident equals the incoming name are collected before the rest.
            Collect("", Preferred);
            // Only with p_bAnyIdent are the other nameless rows added, behind the preferred ones.
            // Track and route lookups pass false.
            if (p_bAnyIdent)
                Collect("", [&](int p_r) { return !Preferred(p_r); });
        } else if (!strName.IsEmpty()) {
            Collect(strName, [](int) { return true; });
        }
    }
    // Features load after the lock is released, in the order the ids were collected.
    return FirstMatch(m_pom, anIds, p_match);
}

CUserFeature* OrografView::GetExistingFeature(CUserFeature* p_pCandidate, CFeatureBatch* p_pBatch)
{
    if (!p_pCandidate)
        return nullptr;
    // Both the root and the name are copied. The lambdas below capture them by reference for the
    // three lookups.
    const CWorldPoint wptRoot = p_pCandidate->Root();
    const CAsciiString strName(p_pCandidate->Name());
    const int nMax = m_popt ? m_popt->MaxPointName() : 0;
    // Within 50 m: 2500 is compared with the squared distance, so 40 m (1600) matches and 60 m
    // (3600) does not.
    auto isClose = [&](CUserFeature* p_pStored) {
        return wptRoot.SemiCircleDistanceSqrd(p_pStored->Root()) < kdSamePointSqrd;
    };
    if (CUserFeature* p = FindStoredFeature(
            "Name", strName,
            [&](CUserFeature* p_pStored) {
                // Any stored feature other than a track or route passes here. The short-name and
                // sent-name stages accept only point features.
                return !IsTrackType(p_pStored) && isClose(p_pStored) && NameMatches(p_pStored, strName, nMax);
            },
            p_pBatch))
        return p;
    // A unit keeps short names: the candidate's name may be a stored short name.
    if (CUserFeature* p = FindStoredFeature(
            "Short name", strName,
            [&](CUserFeature* p_pStored) {
                return p_pStored->IsPointFeature() && isClose(p_pStored) && NameMatches(p_pStored, strName, nMax);
            },
            p_pBatch))
        return p;
    // Or the name the unit was sent: folded, cut, or the ident of a feature
    // without a name of its own.
    return FindSentFeature(strName, true,
                           [&](CUserFeature* p_pStored) { return p_pStored->IsPointFeature() && isClose(p_pStored); });
}

CUserFeature* OrografView::GetExistingTrackFeature(const char* p_szName)
{
    // Tracks go through the same three stages as points, but with no position test and no batch.
    // Only the ident that a track name fits is searched.
    const int nMax = m_popt ? m_popt->MaxTrackName() : 0;
    auto match = [&](CUserFeature* p_pStored) { return IsTrackType(p_pStored) && NameMatches(p_pStored, p_szName, nMax); };
    if (CUserFeature* p = FindStoredFeature("Name", p_szName, match))
        return p;
    if (CUserFeature* p = FindStoredFeature("Short name", p_szName, match))
        return p;
    // A sent name found here is accepted for any track or route, without the length rule.
    return FindSentFeature(p_szName, false, IsTrackType);
}

CUserFeature* OrografView::GetExistingRouteFeature(const char* p_szName)
{
    // Only navigation routes match, measured against the route name limit.
    const int nMax = m_popt ? m_popt->MaxRouteName() : 0;
    auto match = [&](CUserFeature* p_pStored) {
        return p_pStored->IsNavigationRoute() && NameMatches(p_pStored, p_szName, nMax);
    };
    if (CUserFeature* p = FindStoredFeature("Name", p_szName, match))
        return p;
    if (CUserFeature* p = FindStoredFeature("Short name", p_szName, match))
        return p;
    return FindSentFeature(p_szName, false, [](CUserFeature* p_pStored) { return p_pStored->IsNavigationRoute(); });
}

bool OrografView::FeatureNameExists(const char* p_szName)
{
    // A null name or no summary table counts as not taken.
    if (!m_pmtUserFeatures || !p_szName)
        return false;
    CLocker lock(m_pmtUserFeatures->TableLock());
    // The shared list of all rows may be sorted by another field (the
    // summary's own views sort it): a copy sorted by name is searched.
    std::unique_ptr<CQuery> pQuery(m_pmtUserFeatures->QueryAll()->Clone());
    // The name is located in the sorted copy. A found row gives an index of 0 or more, and -1
    // means the name is free.
    pQuery->Sort("Name", 1);
    return pQuery->LocateFirst("Name", p_szName) >= 0;
}

// ------------------------------------------------------------ nearby features

CWorldPoint OrografView::NearbyCentre()
{
    // From a context command, or with no viewport, the clicked point is used. Otherwise the centre
    // of the view is used.
    const CProjectedPoint pt = m_bContextCommand || !m_pmvp ? m_gpointContext : m_pmvp->Center();
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(pt, 0, 0, static_cast<EProjection>(Projection()));
    return wpt;
}

CDatabaseObjectCollection* OrografView::GetNearbyFeatures(int p_nKm)
{
    return GetNearbyFeatures(p_nKm, NearbyCentre());
}

CDatabaseObjectCollection* OrografView::GetNearbyFeatures(int p_nKm, CWorldPoint p_wptCentre)
{
    // Only a missing object manager gives null. With no summary table, an empty collection is
    // returned.
    if (!m_pom)
        return nullptr;
    std::unique_ptr<CQuery> pQuery;
    if (m_pmtUserFeatures) {
        // The clone and the selection of rows not hidden on screen are made under the table's
        // lock.
        CLocker lock(m_pmtUserFeatures->TableLock());
        std::unique_ptr<CQuery> pAll(m_pmtUserFeatures->QueryAll()->Clone());
        pQuery.reset(pAll->Select(new CSelectCriteria("HideOnScreen", false, ecEqual)));
    }
    CDatabaseObjectCollection* pCollection = m_pom->NewUserFeatureCollection();
    if (!pQuery)
        return pCollection;
    // The query is narrowed to features within p_nKm of p_wptCentre, and only the survivors' ids
    // are added.
    FilterQueryByDistance(pQuery.get(), p_nKm, p_wptCentre);
    for (int i = 0; i < pQuery->Count(); ++i)
        pCollection->AddDefinition(static_cast<uint32_t>(pQuery->AsInt(i, "Id")));
    return pCollection;
}

void OrografView::FilterQueryByDistance(CQuery* p_pQuery, int p_nKm, CWorldPoint p_wptCenter)
{
    // A null query or a range under 1 km leaves the query as it is.
    if (!p_pQuery || p_nKm < 1)
        return;
    // The range is capped at 20000 km, so the squared limit is at most 20000² × 10⁶ = 4 × 10¹⁴ m²,
    // well within 64 bits. A range of 3 km gives 9,000,000 m².
    const int64_t nKm = std::min(p_nKm, kMaxNearbyKm);
    const int64_t nLimit = nKm * nKm * 1000000;

    // The degree lengths at the centre, for a margin in semicircles that no
    // feature in range can lie beyond.
    CWorldPoint wptNorth, wptEast;
    // The northward probe is clamped, so near the top of the range it cannot wrap to the south.
    wptNorth.Set(ClampToInt32(static_cast<int64_t>(p_wptCenter.Latitude()) + kMarginStep), p_wptCenter.Longitude(), 0, 0);
    // East of 180° the longitude wraps, as positions do.
    wptEast.Set(p_wptCenter.Latitude(),
                static_cast<int32_t>(static_cast<uint32_t>(p_wptCenter.Longitude()) + static_cast<uint32_t>(kMarginStep)),
                0, 0);
    // The shorter of the two probe distances is used, so the margin is the wider of the two. Near
    // a pole the eastward step shrinks and the margin grows.
    const double dStep = std::min(p_wptCenter.SemiCircleDistance(wptNorth), p_wptCenter.SemiCircleDistance(wptEast));
    // The margin is the range in metres, divided by the metres per step, times the step in
    // semicircles. If a step measures 8 m, a 1 km range gives 1000 / 8 × 10000 = 1,250,000. The
    // margin is capped at the uint32 maximum, and a zero step gives that maximum outright.
    const int64_t nMargin = dStep > 0 ? static_cast<int64_t>(std::min(static_cast<double>(nKm) * 1000 / dStep * kMarginStep,
                                                                      static_cast<double>(std::numeric_limits<uint32_t>::max())))
                                      : std::numeric_limits<uint32_t>::max();

    std::vector<SSummaryRow> aRows;
    {
        // The rows are copied under the table's lock. Features are then loaded and measured
        // without holding it.
        CLocker lock(p_pQuery->Table()->TableLock());
        aRows.reserve(static_cast<size_t>(p_pQuery->Count()));
        for (int i = 0; i < p_pQuery->Count(); ++i)
            aRows.push_back({static_cast<uint32_t>(p_pQuery->AsInt(i, "Id")),
                             FeatureClass(TypeFromName(p_pQuery->AsConstString(i, "Type"))),
                             p_pQuery->AsInt(i, "North"), p_pQuery->AsInt(i, "East"), p_pQuery->AsInt(i, "Left"),
                             p_pQuery->AsInt(i, "Top"), p_pQuery->AsInt(i, "Right"), p_pQuery->AsInt(i, "Bottom")});
    }
    const EProjection proj = p_wptCenter.Projection();
    // The walk runs backwards, so RemoveAt(i) only shifts rows already visited.
    for (int i = static_cast<int>(aRows.size()) - 1; i >= 0; --i) {
        const SSummaryRow& row = aRows[static_cast<size_t>(i)];
        bool bKeep;
        if (row.nClass == eFeatureClassPoint) {
            CWorldPoint wpt;
            wpt.Set(row.nLatitude, row.nLongitude, 0, 0);
            // A point is kept when its squared distance from the centre is within the squared
            // range, the bounds included.
            bKeep = p_wptCenter.SemiCircleDistanceSqrd(wpt) <= static_cast<double>(nLimit);
        }
        else {
            // Any other feature is dropped unless it passes every test below.
            bKeep = false;
            CWorldPath ring;
            ring.Add(row.nTop, row.nLeft, 0, 0);
            ring.Add(row.nTop, row.nRight, 0, 0);
            ring.Add(row.nBottom, row.nRight, 0, 0);
            ring.Add(row.nBottom, row.nLeft, 0, 0);
            ring.Add(row.nTop, row.nLeft, 0, 0);
            // The widened edges in 64 bits, held within the int32 range (a sum
            // that wrapped would put the east edge west of the feature).
            const CWorldBounds bounds(ClampToInt32(row.nLeft - nMargin), ClampToInt32(row.nTop + nMargin),
                                      ClampToInt32(row.nRight + nMargin), ClampToInt32(row.nBottom - nMargin));
            // A feature is loaded only when its bounding ring takes the projection and the box,
            // widened by the margin, contains the centre. The box is only a quick test; the
            // feature's own path decides.
            if (ring.SetProjection(proj) && bounds.Contains(p_wptCenter) && m_pom) {
                if (CUserFeature* pFeature = m_pom->UserFeatureFactory(row.nId)) {
                    pFeature->SetProjection(proj);
                    // The feature counts only if it took the centre's projection, and then only if
                    // its path comes within the squared range of the centre.
                    bKeep = pFeature->Projection() == proj &&
                            pFeature->Path()->ProjectedDistanceSqrd(p_wptCenter) <= nLimit;
                    pFeature->Release();
                }
            }
        }
        if (!bKeep)
            p_pQuery->RemoveAt(i);
    }
}

// ------------------------------------------------------------ readout

namespace {

struct SUnits {
    // The factor converts kilometres to the unit: 0.5396 for nautical miles and 0.6214 for statute
    // miles.
    double dFactor;
    const char* szDistance;
    const char* szSpeed;
};

// Kilometres, nautical miles, statute miles; null for any other value.
const SUnits* Units(int p_nUnits)
{
    static const SUnits kaUnits[] = {{1.0, "km", "km/h"}, {0.5396, "nm", "kt"}, {0.6214, "mi", "mph"}};
    // Only 0, 1 and 2 are known. For any other value every readout comes back as an empty string.
    return p_nUnits >= 0 && p_nUnits < 3 ? &kaUnits[p_nUnits] : nullptr;
}

}  // namespace

std::string OrografView::DistanceReadout(int p_nUnits, double p_dTotal)
{
    const SUnits* pUnits = Units(p_nUnits);
    if (!pUnits)
        return {};
    // Metres become kilometres and then the unit: 12345 m with units 2 gives 12.345 × 0.6214 ≈
    // 7.67, printed as "Tot  7.67 mi".
    return platform::FormatNumber("Tot %5.2f %s", p_dTotal / 1000 * pUnits->dFactor, pUnits->szDistance);
}

std::string OrografView::DistanceText(int p_nUnits, double p_dMetres)
{
    const SUnits* pUnits = Units(p_nUnits);
    if (!pUnits)
        return {};
    // This is the same number as the total readout, but without the "Tot" label.
    return platform::FormatNumber("%5.2f %s", p_dMetres / 1000 * pUnits->dFactor, pUnits->szDistance);
}

std::string OrografView::DistanceReadout(int p_nUnits, double p_dTotal, double p_dLeg, double p_dBearing)
{
    const SUnits* pUnits = Units(p_nUnits);
    if (!pUnits)
        return {};
    // Total and leg share the distance unit. The bearing is printed unscaled, to one decimal.
    return platform::FormatNumber("Tot %5.2f %s; Leg %5.2f %s; Bearing(true) %5.1f\xC2\xB0",
                                  p_dTotal / 1000 * pUnits->dFactor, pUnits->szDistance,
                                  p_dLeg / 1000 * pUnits->dFactor, pUnits->szDistance, p_dBearing);
}

std::string OrografView::SpeedReadout(int p_nUnits, double p_dTotal, double p_dBearing, double p_dSpeed)
{
    const SUnits* pUnits = Units(p_nUnits);
    if (!pUnits)
        return {};
    // The speed goes through the same division by 1000 and factor as the distances, but is
    // labelled with the speed unit. The bearing is printed as given.
    return platform::FormatNumber("Tot %5.2f %s; Speed %5.1f %s; Bearing(true) %5.1f\xC2\xB0",
                                  p_dTotal / 1000 * pUnits->dFactor, pUnits->szDistance,
                                  p_dSpeed / 1000 * pUnits->dFactor, pUnits->szSpeed, p_dBearing);
}

std::string OrografView::SilentReadout(int p_nUnits, double p_dTotal)
{
    const std::string strTotal = DistanceReadout(p_nUnits, p_dTotal);
    // An unknown unit gives an empty string here too, rather than a bare notice.
    if (strTotal.empty())
        return {};
    return strTotal + "; GPS not responding (last position marked)";
}

void OrografView::ShowReadout(const std::string& p_strText)
{
    // Without a tooltip view, nothing is shown.
    if (!m_ttvFeatureStatistics)
        return;
    m_ttvFeatureStatistics->SetToolTipText(p_strText.c_str());
    m_ttvFeatureStatistics->ShowToolTipAtTopCentre();
}

void OrografView::SetDistanceDialog(double p_dTotal)
{
    // Without options the units fall back to 0, kilometres. The same holds for the two setters
    // below.
    ShowReadout(DistanceReadout(m_popt ? m_popt->DistanceUnits() : 0, p_dTotal));
}

void OrografView::SetDistanceDialog(double p_dTotal, double p_dLeg, double p_dBearing)
{
    ShowReadout(DistanceReadout(m_popt ? m_popt->DistanceUnits() : 0, p_dTotal, p_dLeg, p_dBearing));
}

void OrografView::SetSpeedDialog(double p_dTotal, double p_dBearing, double p_dSpeed)
{
    ShowReadout(SpeedReadout(m_popt ? m_popt->DistanceUnits() : 0, p_dTotal, p_dBearing, p_dSpeed));
}

void OrografView::HideDistanceDialog()
{
    // Without a tooltip view, there is nothing to hide.
    if (m_ttvFeatureStatistics)
        m_ttvFeatureStatistics->HideToolTip();
}
