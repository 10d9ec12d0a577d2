/*
 * Sets up and keeps a map series: fills its fields from a Series table row, roots its folders at a
 * primary and a secondary map folder, checks on disk whether it is installed, names its projection
 * and records the first unreadable tile under its own lock. Rooting builds the paths from the
 * series and overlay folder names, so it needs the row (or the setters) first. It also empties the
 * series' decoded-tile cache, which was filled from the old folders. CSourceMaps holds the series
 * pointers, looks series up by name, and deletes them on Clear or destruction.
 */
#include "mapdata/SourceMap.h"

#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/TileAddressing.h"

#include <sys/stat.h>

int ScaleToEScale(int p_nPercent)
{
    // The 33 case stands for the one-third step; any percentage not listed here falls back to the
    // 100 % step.
    switch (p_nPercent) {
    case 2: return eScaling2;
    case 5: return eScaling5;
    case 10: return eScaling10;
    case 15: return eScaling15;
    case 20: return eScaling20;
    case 33: return eScaling33;
    case 50: return eScaling50;
    case 75: return eScaling75;
    case 100: return eScaling100;
    case 150: return eScaling150;
    case 200: return eScaling200;
    case 300: return eScaling300;
    case 400: return eScaling400;
    case 600: return eScaling600;
    case 800: return eScaling800;
    case 1200: return eScaling1200;
    default: return eScaling100;
    }
}

// ------------------------------------------------------------------ CSourceMap

CSourceMap::CSourceMap()
    : m_nRealScale(0), m_nDigitalFormat(0), m_dScaleFactor(0), m_bHidden(false), m_bDigital(false),
      m_bHasGrid(false), m_bEncrypted(false), m_bIs3D(false), m_bIsSQLite(false), m_eMinScale(eScaling33),
      m_eMaxScale(eScaling400), m_pDatabase(nullptr), m_pDecodedTiles(std::make_unique<CDecodedTiles>())
{
}

CSourceMap::~CSourceMap()
{
    // Only the database needs an explicit close; the decoded-tile cache is freed by its
    // unique_ptr.
    CloseDatabase();
}

void CSourceMap::LoadFromMemoryTable(CMemoryTable* p_pTable, int p_iRow)
{
    // A null table leaves every field as the constructor set it.
    if (!p_pTable)
        return;
    CMemoryTable& table = *p_pTable;
    m_strSeriesName = table.AsString(p_iRow, "sSeriesName");
    const int nPixels = table.AsInt(p_iRow, "fPixelsPerSegment");
    m_bDigital = table.AsBool(p_iRow, "bDigital");
    m_nDigitalFormat = table.AsInt(p_iRow, "iDigitalFormat");
    m_sizeSegmentPixels = CSize(nPixels, nPixels);
    const double dResolution = table.AsDouble(p_iRow, "fResolution");
    // Tiles are square. Pixels times metres per pixel, rounded to the nearest metre, gives the
    // ground side: 2000 px at 0.5 m is 1000 m.
    const int nMetres = TruncatedInt(nPixels * dResolution + 0.5);
    m_sizeSegment.Set(nMetres, nMetres);
    m_nRealScale = table.AsInt(p_iRow, "fScale");
    m_dScaleFactor = table.AsDouble(p_iRow, "fScaleFactor");
    const int nGrid = table.AsInt(p_iRow, "iGridSpacing");
    // The grid spacing is one value, used for both directions.
    m_sizeGrid.Set(nGrid, nGrid);
    m_bHasGrid = table.AsBool(p_iRow, "bSeriesHasGrid");
    m_strSeriesId = table.AsString(p_iRow, "sSeriesID");
    m_strLegend = table.AsString(p_iRow, "sLegend");
    m_strProjection1 = table.AsString(p_iRow, "sProjection");
    m_strProjection2 = table.AsString(p_iRow, "sProjection2");
    m_strDatum1 = table.AsString(p_iRow, "sDatum1");
    m_strDatum2 = table.AsString(p_iRow, "sDatum2");
    const int nEast = table.AsInt(p_iRow, "fEastOrigin");
    const int nNorth = table.AsInt(p_iRow, "fNorthOrigin");
    // The origin is read as whole metres.
    m_ptOrigin = CProjectedPoint(nEast, nNorth);
    m_bEncrypted = table.AsBool(p_iRow, "bEncrypted");
    m_strCopyright = table.AsString(p_iRow, "sCopyright");
    m_strSeriesDirectory = table.AsString(p_iRow, "sSeriesPath");
    m_strSeriesDisplayName = table.AsString(p_iRow, "sSeriesDisplayName");
    m_bHidden = table.AsBool(p_iRow, "bHidden");
    m_bIs3D = table.AsBool(p_iRow, "b3D");
    m_strOverlayDirectory = table.AsString(p_iRow, "sOverlayPath");
    m_strClass = table.AsString(p_iRow, "sClass");
    const int nLength = m_strSeriesDirectory.GetLength();
    // The length test keeps Right(7) inside the string; the extension is matched in any letter
    // case.
    if (nLength >= 7 && m_strSeriesDirectory.Right(7).CompareNoCase(".sqlite") == 0)
        SetIsSQLite(true);
    // Read last: the table's zoom range wins over what SetIsSQLite chose.
    m_eMinScale = static_cast<EScaling>(ScaleToEScale(table.AsInt(p_iRow, "iMinScale")));
    m_eMaxScale = static_cast<EScaling>(ScaleToEScale(table.AsInt(p_iRow, "iMaxScale")));
}

void CSourceMap::SetPath(const char* p_szRoot)
{
    RootPaths(p_szRoot, m_strSourcePath, m_strOverlayPath);
    // Pictures decoded from the old folders must not be served for the new ones.
    m_pDecodedTiles->Clear();
}

void CSourceMap::NoteUnreadableTile(const char* p_szTile, const char* p_szWhy)
{
    CLocker lock(&m_csUnreadable);
    // Only the first report is kept; later notes are ignored while the text is non-empty. Null
    // arguments are written as empty text.
    if (m_strUnreadableTile.empty())
        m_strUnreadableTile = std::string("\"") + (p_szTile ? p_szTile : "") + "\" (" + (p_szWhy ? p_szWhy : "") + ")";
}

std::string CSourceMap::UnreadableTile()
{
    CLocker lock(&m_csUnreadable);
    // The copy is taken under the lock, so a reader never sees a string a loader thread is still
    // writing.
    return m_strUnreadableTile;
}

void CSourceMap::SetSecondaryPath(const char* p_szRoot)
{
    RootPaths(p_szRoot, m_strSecondarySourcePath, m_strSecondaryOverlayPath);
    m_pDecodedTiles->Clear();
}

void CSourceMap::RootPaths(const char* p_szRoot, CAsciiString& p_strSource, CAsciiString& p_strOverlay) const
{
    // With a null or empty root, both paths keep their previous values.
    if (!p_szRoot || !*p_szRoot)
        return;
    p_strSource = CAsciiString(p_szRoot) + "/" + m_strSeriesDirectory;
    for (int i = 0; i < p_strSource.GetLength(); ++i)
        if (p_strSource[i] == '\\')
            p_strSource[i] = '/';
    // Overlay folders keep their backslashes: stored paths rely on it.
    if (!m_strOverlayDirectory.IsEmpty())
        p_strOverlay = CAsciiString(p_szRoot) + "/" + m_strOverlayDirectory;
}

bool CSourceMap::AddsGridTo(const COrografOptions* p_pOptions) const
{
    // A grid spacing of 0 or less means the series has no grid to add.
    return p_pOptions && !m_bHasGrid && m_sizeGrid.X() > 0 && p_pOptions->AddGrid();
}

bool CSourceMap::MapInstalled() const
{
    // The primary root is tried first; a series found under either root counts as installed.
    return InstalledAt(m_strSourcePath) || InstalledAt(m_strSecondarySourcePath);
}

bool CSourceMap::InstalledAt(const CAsciiString& p_strPath) const
{
    struct stat st;
    // A path that cannot be stat'ed (for example, one that does not exist) means not installed.
    if (p_strPath.IsEmpty() || stat(p_strPath, &st) != 0)
        return false;
    // A database file is the series; a folder is one while it holds a tile
    // (what a deletion that could not finish left may hold none).
    return !S_ISDIR(st.st_mode) || FolderHoldsTile(p_strPath, SegmentExtension(this));
}

EProjection CSourceMap::Projection() const
{
    // Exact, case-sensitive comparison; any other projection name gives eProjNone.
    if (m_strProjection1 == "NZTM")
        return eProjNZTM;
    if (m_strProjection1 == "NZMG")
        return eProjNZMG;
    if (m_strProjection1 == "UTM4")
        return eProjUTM4;
    if (m_strProjection1 == "CITM")
        return eProjCITM;
    return eProjNone;
}

void CSourceMap::SetIsSQLite(bool p_b)
{
    m_bIsSQLite = p_b;
    // Clearing the flag leaves the smallest zoom step where it is; only setting it moves it.
    if (p_b)
        m_eMinScale = eScaling15;
}

// ------------------------------------------------------------------ CSourceMaps

CSourceMaps::~CSourceMaps()
{
    Clear();
}

void CSourceMaps::Clear()
{
    // Each series is deleted before the pointers are dropped, so no dangling entries remain.
    for (CSourceMap* pMap : *this)
        delete pMap;
    clear();
}

CSourceMap* CSourceMaps::InstalledSourceMap(const char* p_szName) const
{
    for (CSourceMap* pMap : *this)
        // The name first: whether a folder series is installed reads its folder.
        if (CAsciiString(pMap->SeriesName()).CompareNoCase(p_szName ? p_szName : "") == 0 && pMap->MapInstalled())
            return pMap;
    // A name that matches only series that are not installed also gives null.
    return nullptr;
}
