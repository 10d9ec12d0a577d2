// The spreadsheet export: a points file with one row per feature and a
// track-points file with one row per path point, linked by the feature id.

#include "features/UserFeature.h"

#include "features/DatabaseObjectCollection.h"
#include "features/ImportCsvFile.h"
#include "foundation/ByteStream.h"
#include "foundation/DateTime.h"
#include "foundation/Progress.h"
#include "mapdata/SourceMap.h"

#include <cstring>
#include <memory>

namespace {

// These nine fixed point columns match the nine cells WriteCsvPointsData writes before the
// coordinate cells. The tracks header likewise has three, matching Id, altitude and time in each
// track row.
constexpr char kszPointsHeader[] = "Id,Name,Short name,Description,Group 1,Group 2,Altitude,Url,PopupFile";
constexpr char kszTracksHeader[] = "Id,Altitude,Date/time";
constexpr char kszTimePattern[] = "dd/MM/y H:mm:ss";
constexpr char kszLineEnd[] = "\r\n";

void Append(CByteStream* p_pStream, char const* p_sz)
{
    // Writes the string's bytes without its terminating null.
    p_pStream->Write(p_sz, static_cast<int>(std::strlen(p_sz)));
}

void AppendCell(CByteStream* p_pStream, char const* p_sz)
{
    // Every cell after a row's first brings its own leading comma, so each row opens with a bare
    // Append of its first value.
    Append(p_pStream, ",");
    Append(p_pStream, p_sz);
}

void AppendQuoted(CByteStream* p_pStream, char const* p_sz)
{
    // A null field is passed to AsCommaText as an empty string, so the cell is still written and
    // the columns stay aligned.
    AppendCell(p_pStream, CAsciiString::AsCommaText(p_sz ? p_sz : ""));
}

void AppendPairNames(CByteStream* p_pStream, CSourceMap* p_pSeries)
{
    // Gives one pair of header names for each non-empty projection or datum of the series. Without
    // a series the header has no coordinate columns at all.
    for (SCsvCoordinatePair const& pair : CsvCoordinatePairs(p_pSeries)) {
        AppendCell(p_pStream, pair.strFirstColumn);
        AppendCell(p_pStream, pair.strSecondColumn);
    }
}

// The cells of every pair for one position. Each pair converts its own copy
// into fresh cells, so a grid the position lies outside of leaves its cells
// empty instead of repeating another position.
void AppendPairCells(CByteStream* p_pStream, CWorldPoint const& p_pt, CSourceMap* p_pSeries,
                     COrografOptions* p_pOptions)
{
    for (SCsvCoordinatePair const& pair : CsvCoordinatePairs(p_pSeries)) {
        CWorldPoint pt = p_pt;
        CAsciiString strFirst, strSecond;
        pt.ConvertToDisplay(pair.format, &strFirst, &strSecond, p_pOptions);
        // A datum's fields come as longitude, latitude; the file has latitude first.
        AppendCell(p_pStream, pair.bDatum ? strSecond : strFirst);
        AppendCell(p_pStream, pair.bDatum ? strFirst : strSecond);
    }
}

}  // namespace

std::vector<SCsvCoordinatePair> CsvCoordinatePairs(CSourceMap* p_pSeries)
{
    std::vector<SCsvCoordinatePair> aPairs;
    // Without a series there are no coordinate columns, so every header and row stops after its
    // fixed cells.
    if (!p_pSeries)
        return aPairs;
    struct SName {
        char const* sz;
        bool bDatum;
    };
    // This order fixes the column order: the two projections, then the two datums. A null or empty
    // name is skipped, so a series with one projection and one datum gives two pairs and four
    // columns.
    for (SName name : {SName{p_pSeries->Projection1(), false}, SName{p_pSeries->Projection2(), false},
                       SName{p_pSeries->Datum1(), true}, SName{p_pSeries->Datum2(), true}}) {
        if (!name.sz || !*name.sz)
            continue;
        const CAsciiString str(name.sz);
        EDisplayFormat format = StringToDisplayFormat(name.sz);
        // NZGD2000 latitude and longitude are WGS84's numbers: the column
        // carries every position on the globe, not only what the coordinate
        // search takes as NZGD2000, so a backup keeps the points abroad.
        if (name.bDatum && format == eDisplayNZGD2000)
            format = eDisplayWGS84;
        // A projection name gets East and North suffixes, a datum name Lat and Lon. For example, a
        // datum named WGS84 gives the columns WGS84Lat and WGS84Lon.
        aPairs.push_back({str + (name.bDatum ? "Lat" : "East"), str + (name.bDatum ? "Lon" : "North"), format,
                          name.bDatum});
    }
    return aPairs;
}

void CUserFeature::WriteCsvPointsHeader(CByteStream* p_pStream, CSourceMap* p_pSeries)
{
    Append(p_pStream, kszPointsHeader);
    AppendPairNames(p_pStream, p_pSeries);
    Append(p_pStream, kszLineEnd);
}

void CUserFeature::WriteCsvPointsData(CByteStream* p_pStream, CSourceMap* p_pSeries, COrografOptions* p_pOptions)
{
    // The id is the row's first cell, written with no comma before it.
    Append(p_pStream, CAsciiString(static_cast<unsigned int>(Id())));
    AppendQuoted(p_pStream, Name());
    AppendQuoted(p_pStream, ShortName());
    AppendQuoted(p_pStream, Description());
    AppendQuoted(p_pStream, Group1());
    AppendQuoted(p_pStream, Group2());
    AppendCell(p_pStream, CAsciiString(m_wpointRoot.Altitude()));
    AppendQuoted(p_pStream, Url());
    AppendQuoted(p_pStream, PopupFile());
    // The coordinate cells are those of the anchor point, m_wpointRoot, not of the path.
    AppendPairCells(p_pStream, m_wpointRoot, p_pSeries, p_pOptions);
    Append(p_pStream, kszLineEnd);
}

void CUserFeature::WriteCsvTracksHeader(CByteStream* p_pStream, CSourceMap* p_pSeries)
{
    Append(p_pStream, kszTracksHeader);
    AppendPairNames(p_pStream, p_pSeries);
    Append(p_pStream, kszLineEnd);
}

void CUserFeature::WriteCsvTracksData(CByteStream* p_pStream, CSourceMap* p_pSeries, COrografOptions* p_pOptions)
{
    // Writes one row per path point, each carrying the same id, so track rows link back to the
    // feature's row in the points file.
    CWorldPath* pPath = Path();
    const CAsciiString strId(static_cast<unsigned int>(Id()));
    for (int i = 0; i < pPath->Count(); ++i) {
        const CWorldPoint pt = pPath->Item(static_cast<unsigned long>(i));
        Append(p_pStream, strId);
        AppendCell(p_pStream, CAsciiString(pt.Altitude()));
        // A time of zero or below counts as unset and writes an empty cell, keeping the date/time
        // column in place.
        if (pt.Time() > 0) {
            // FormatLocal returns a heap string; the unique_ptr owns it and frees it once the cell
            // is written.
            std::unique_ptr<CAsciiString> pstrTime(COleDateTime(pt.Time()).FormatLocal(kszTimePattern));
            AppendCell(p_pStream, *pstrTime);
        }
        else {
            AppendCell(p_pStream, "");
        }
        AppendPairCells(p_pStream, pt, p_pSeries, p_pOptions);
        Append(p_pStream, kszLineEnd);
    }
}

bool CsvHasTracks(CDatabaseObjectCollection* p_pCollection)
{
    // Loads every element first, the same call LoadAll makes, so that Count and Item cover the
    // whole collection.
    p_pCollection->Load(0, -1);
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(p_pCollection->Item(i));
        // Elements that are not user features give null and are skipped. The search stops at the
        // first track or navigation route.
        if (pFeature && pFeature->IsTrackOrNavRoute())
            return true;
    }
    return false;
}

bool WriteCsvExport(CDatabaseObjectCollection* p_pCollection, CSourceMap* p_pSeries, COrografOptions* p_pOptions,
                    CByteStream* p_pPoints, CByteStream* p_pTracks, TCsvProgress const& p_progress)
{
    p_pCollection->Load(0, -1);
    const int nCount = p_pCollection->Count();
    // With a tracks file the tracks take the first half of the bar.
    const double dPointsShare = p_pTracks ? 50 : 100;
    auto report = [&](int p_j, char const* p_szText, double p_dPercent) {
        // Reports only on every kProgressStep-th element, starting with element 0. With no
        // callback the export always continues. A callback returning false cancels, and the export
        // returns false with the streams partly written.
        return p_j % kProgressStep != 0 || !p_progress || p_progress(p_szText, p_dPercent);
    };
    if (p_pTracks) {
        CUserFeature::WriteCsvTracksHeader(p_pTracks, p_pSeries);
        for (int j = 0; j < nCount; ++j) {
            if (!report(j, "Exporting tracks", StagePercent(0, 50, j, nCount)))
                return false;
            auto* pFeature = dynamic_cast<CUserFeature*>(p_pCollection->Item(j));
            // Only tracks and navigation routes get track rows; the points file below gets a row
            // for every user feature.
            if (pFeature && pFeature->IsTrackOrNavRoute())
                pFeature->WriteCsvTracksData(p_pTracks, p_pSeries, p_pOptions);
        }
    }
    CUserFeature::WriteCsvPointsHeader(p_pPoints, p_pSeries);
    for (int j = 0; j < nCount; ++j) {
        if (!report(j, "Exporting points", StagePercent(100 - dPointsShare, dPointsShare, j, nCount)))
            return false;
        if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pCollection->Item(j)))
            pFeature->WriteCsvPointsData(p_pPoints, p_pSeries, p_pOptions);
    }
    return true;
}
