/*
 * Answers the series questions that need its tiles: new tile objects for a point or a "row column"
 * key, the feature under a point, a feature's pieces gathered across neighbouring tiles, and the
 * sheet text for a point. Each look-up first names a tile through the addressing methods (a record
 * key in a database series, else the existing tile file). It then asks CMapSegment's static
 * finders to read features from that tile. CompleteMapFeaturePath visits each distinct tile name
 * once, clips each tile's pieces to that tile and joins them all at the end. Every object handed
 * back is newly allocated and belongs to the caller.
 */
#include "mapdata/SourceMap.h"

#include "foundation/MemoryTable.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/LineList.h"
#include "mapdata/MapSegment.h"
#include "mapdata/Scaling.h"
#include "mapdata/Symbology.h"
#include "mapdata/TileAddressing.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The feature search covers this many tiles each way around the point.
constexpr int kFeatureSearchReach = 3;

// One offset of a tile key: blanks and leading zeros skipped, then a decimal
// integer. Skipping the zeros first also reads a negative offset, which is
// padded in front of its minus sign ("00-400").
int KeyOffset(const char* p_sz)
{
    // Blanks come first, then zeros: "  0400" reads 400, and "00-400" reaches the parser as
    // "-400".
    while (*p_sz == ' ')
        ++p_sz;
    while (*p_sz == '0')
        ++p_sz;
    const long n = platform::ParseLong(p_sz, nullptr, 10);
    // ParseLong returns a long, which may be wider than int, so the value is clamped to the int
    // range before the cast.
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// A tile of the series at an address, with its rectangle: the address
// offsets count pixels, so one pixel spans W / g metres east and H / g north.
CMapSegment* NewSegment(CSourceMap* p_pSeries, int p_nRow, int p_nColumn, CSize p_size, bool p_bPrinting,
                        bool p_bAddGrid, bool p_bAddOverlay, EDrawLayer p_eLayer)
{
    // The address unit g turns pixel offsets into metres. With a 1000 m tile and g = 2000, one
    // unit is 0.5 m, so column 4000 starts 2000 m east of the origin.
    const int g = p_pSeries->AddressUnit();
    const double dWidth = p_pSeries->SourceSegmentSize().X(), dHeight = p_pSeries->SourceSegmentSize().Y();
    // A zero unit gives zero steps, so every address then yields the tile at the origin rather
    // than dividing by zero.
    const double dEastPerUnit = g != 0 ? dWidth / g : 0, dNorthPerUnit = g != 0 ? dHeight / g : 0;
    const double dLeft = p_pSeries->Origin().East() + p_nColumn * dEastPerUnit;
    // Rows count southward, so the top edge lies below the origin's northing by the row offset.
    const double dTop = p_pSeries->Origin().North() - p_nRow * dNorthPerUnit;
    auto* pSegment = new CMapSegment;
    pSegment->SetSourceMap(p_pSeries);
    pSegment->SetAddGrid(p_bAddGrid);
    pSegment->SetAddOverlay(p_bAddOverlay);
    // The rectangle is left, top, right, bottom, with north decreasing downward: the bottom is the
    // top minus the tile height.
    pSegment->SetBounds(dLeft, dTop, dLeft + dWidth, dTop - dHeight);
    // Init runs after the series and bounds are set, with the address the tile was built from.
    pSegment->Init(p_nRow, p_nColumn, p_size, p_bPrinting, p_eLayer);
    return pSegment;
}

// What names the tile of a point for the look-ups: its key in a database
// series, else its existing file (empty when there is none).
CAsciiString SearchName(CSourceMap* p_pSeries, const CProjectedPoint& p_pt)
{
    // The record key is built from the point alone, whether or not such a record exists. A folder
    // series instead gives an empty name when neither root holds the tile.
    return p_pSeries->IsSQLite() ? p_pSeries->RecordKey(p_pt) : p_pSeries->SegmentFileName(p_pt);
}

}  // namespace

CMapSegment* CSourceMap::MapSegment(CProjectedPoint p_pt, CSize p_size, bool p_bPrinting, bool p_bAddGrid,
                                    bool p_bAddOverlay, EDrawLayer p_eLayer)
{
    int nRow, nColumn;
    // The point's row and column come back through the references; NewSegment then derives the
    // tile rectangle from them.
    SegmentAddress(p_pt, nRow, nColumn);
    return NewSegment(this, nRow, nColumn, p_size, p_bPrinting, p_bAddGrid, p_bAddOverlay, p_eLayer);
}

CMapSegment* CSourceMap::MapSegment(const char* p_szKey, CSize p_size, bool p_bPrinting, bool p_bAddGrid,
                                    bool p_bAddOverlay, EDrawLayer p_eLayer)
{
    // A null key is read as an empty one.
    const CAsciiString strKey(p_szKey ? p_szKey : "");
    const int iBlank = strKey.Find(' ');
    // Without a blank, the whole key is taken as the row and the column text is empty.
    const CAsciiString strRow = iBlank < 0 ? strKey : strKey.Left(iBlank);
    const CAsciiString strColumn = iBlank < 0 ? CAsciiString() : strKey.Mid(iBlank + 1);
    return NewSegment(this, KeyOffset(strRow), KeyOffset(strColumn), p_size, p_bPrinting, p_bAddGrid, p_bAddOverlay,
                      p_eLayer);
}

CDigitalMapFeature* CSourceMap::MapObjectHitTest(CProjectedPoint& p_pt)
{
    const CAsciiString strName = SearchName(this, p_pt);
    // With no tile to read, the hit test gives null without touching the segment code.
    if (strName.IsEmpty())
        return nullptr;
    return CMapSegment::FindDigitalMapFeature(strName, p_pt, this);
}

CDigitalMapLineList* CSourceMap::CompleteMapFeaturePath(CProjectedPoint& p_pt, CDigitalMapFeature* p_pFeature)
{
    // The result is never null: a null feature yields an empty list.
    auto* pResult = new CDigitalMapLineList;
    if (!p_pFeature)
        return pResult;
    // The sums below run in 64 bits, so adding up to three tile sizes to an int coordinate cannot
    // overflow. Samples that land outside the int range are skipped.
    const int64_t nWidth = m_sizeSegment.X(), nHeight = m_sizeSegment.Y();
    // Sample points less than a tile west or north of the origin fall in the
    // tile at the origin too (addresses are cut toward zero); read twice, its
    // pieces would be joined to themselves.
    std::vector<CAsciiString> vstrVisited;
    for (int i = -kFeatureSearchReach; i <= kFeatureSearchReach; ++i) {
        for (int j = -kFeatureSearchReach; j <= kFeatureSearchReach; ++j) {
            // Offsets run from -3 to +3 tiles each way: 49 sample points around p_pt, one per
            // neighbouring tile.
            const int64_t nEast = p_pt.East() + j * nWidth, nNorth = p_pt.North() + i * nHeight;
            if (nEast < INT_MIN || nEast > INT_MAX || nNorth < INT_MIN || nNorth > INT_MAX)
                continue;
            const CProjectedPoint pt(static_cast<int>(nEast), static_cast<int>(nNorth));
            const CAsciiString strName = SearchName(this, pt);
            const auto IsName = [&](const CAsciiString& p_str) { return p_str.Compare(strName) == 0; };
            // Names are compared with a linear scan; there are at most 49 of them.
            if (strName.IsEmpty() || std::any_of(vstrVisited.begin(), vstrVisited.end(), IsName))
                continue;
            vstrVisited.push_back(strName);
            // The array is owned here and released after this tile's pieces are copied out.
            std::unique_ptr<CDigitalMapFeatureArray> pFound(
                CMapSegment::FindDigitalMapFeaturesById(strName, p_pFeature->Id(), this));
            CDigitalMapLineList pieces;
            for (int f = 0; f < pFound->GetSize(); ++f) {
                CDigitalMapFeature* pFeature = pFound->GetAt(f);
                for (int k = 0; k < pFeature->PathCount(); ++k) {
                    // Rings of an area feature go in as paths and the pieces of a line feature as
                    // lines, so Clip can treat each kind in its own way.
                    if (pFeature->Polygon())
                        pieces.AddDigitalMapPath(pFeature->Path(k));
                    else
                        pieces.AddDigitalMapLine(pFeature->Path(k));
                }
            }
            // Each tile's pieces are clipped to that tile's own rectangle. Parts stored in more
            // than one tile therefore add their length once, before Consolidate joins the ends.
            CProjectedRect rect = SegmentRect(pt);
            pieces.Clip(rect);
            for (int k = 0; k < pieces.Count(); ++k)
                pResult->AddDigitalMapLine(pieces.Line(k));
        }
    }
    // Consolidate runs once, after every tile's clipped pieces are in, so pieces from different
    // tiles can be joined where their ends meet.
    pResult->Consolidate();
    return pResult;
}

CAsciiString* CSourceMap::MapDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets)
{
    // A point outside the series gets the fixed text rather than an empty one, so the caller can
    // show it as it stands.
    if (!PointInMap(p_pt))
        return new CAsciiString("Map not available");
    auto* pstrResult = new CAsciiString;
    if (!p_pSheets)
        return pstrResult;
    // Column indexes are looked up once, by name, before the rows are scanned.
    const int iX0 = p_pSheets->FieldIndexOf("fX0"), iY0 = p_pSheets->FieldIndexOf("fY0");
    const int iX1 = p_pSheets->FieldIndexOf("fX1"), iY1 = p_pSheets->FieldIndexOf("fY1");
    const int iSeries = p_pSheets->FieldIndexOf("sSeries"), iSheet = p_pSheets->FieldIndexOf("sSheet");
    const int iName = p_pSheets->FieldIndexOf("sSheetName"), iEdition = p_pSheets->FieldIndexOf("sEdn");
    const int iYear = p_pSheets->FieldIndexOf("sYear");
    const CAsciiString strSeriesId(m_strSeriesId);
    const int nEast = p_pt.East(), nNorth = p_pt.North();
    for (int iRow = 0; iRow < p_pSheets->Count(); ++iRow) {
        // A sheet covers x0 ≤ east < x1 and y0 ≤ north < y1. A point on a shared edge belongs to
        // the sheet that starts there.
        if (nEast < p_pSheets->AsInt(iRow, iX0) || nNorth < p_pSheets->AsInt(iRow, iY0)
            || nEast >= p_pSheets->AsInt(iRow, iX1) || nNorth >= p_pSheets->AsInt(iRow, iY1))
            continue;
        const char* szSeries = p_pSheets->AsConstString(iRow, iSeries);
        // The row's series code must occur somewhere inside this series' id (a substring test);
        // rows with no code are skipped.
        if (!szSeries || !*szSeries || strSeriesId.Find(szSeries) < 0)
            continue;
        const char* szSheet = p_pSheets->AsConstString(iRow, iSheet);
        if (!szSheet || !*szSheet)
            continue;
        *pstrResult = CAsciiString(szSheet) + " " + p_pSheets->AsString(iRow, iName) + " " + m_strSeriesDisplayName
                      + " " + p_pSheets->AsString(iRow, iEdition) + " " + p_pSheets->AsString(iRow, iYear);
        // The first matching row wins; later sheets covering the same point are ignored.
        break;
    }
    return pstrResult;
}

CAsciiString* CSourceMap::PrintedMapDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets, EScaling p_eZoom)
{
    CAsciiString* pstrResult = MapDescription(p_pt, p_pSheets);
    // The map scale divided by the zoom, truncated. At the 33 % step, 50000 / (1/3) may come out
    // as 149999.99…; the added 0.001 lifts it so truncation gives 150000.
    const int nScale = TruncatedInt(m_nRealScale / ScalingAsDouble(p_eZoom) + 0.001);
    *pstrResult += " Scale 1:";
    *pstrResult += CAsciiString(nScale);
    *pstrResult += "\n[";
    *pstrResult += m_strCopyright;
    *pstrResult += "]\nPrinted by Tarnwick";
    // The caller owns the string, which was allocated by MapDescription.
    return pstrResult;
}
