#pragma once
// CSourceMap: one installed map series (one row of the Series table) with its
// tile grid, its folders or tile database, and the lock around the database
// reads; CSourceMaps: the owning list of series the main window keeps.

#include "foundation/AsciiString.h"
#include "foundation/Locks.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/Projection.h"
#include "mapdata/Scaling.h"

#include <memory>
#include <string>
#include <vector>

class CByteStream;
class CDecodedTiles;
class CDigitalMapFeature;
class CDigitalMapLineList;
class CMapSegment;
class CMemoryTable;
class COrografOptions;
enum EDrawLayer : int;
class CSQLiteDatabase;
class CSQLiteRecordSet;

// The zoom percentage written in the Series table as a zoom step: 2 % is -5,
// 100 % is 3, 1200 % is 10; anything that is not one of the steps gives 3.
int ScaleToEScale(int p_nPercent);

class CSourceMap {
public:
    CSourceMap();
    // Closes the tile database.
    virtual ~CSourceMap();
    CSourceMap(const CSourceMap&) = delete;
    CSourceMap& operator=(const CSourceMap&) = delete;

    // Fills the series from one Series row; a missing column reads as empty,
    // 0 or false.
    void LoadFromMemoryTable(CMemoryTable* p_pTable, int p_iRow);
    // Roots the series' folders (or database file) at a map folder; an empty
    // root changes nothing.
    void SetPath(const char* p_szRoot);
    void SetSecondaryPath(const char* p_szRoot);
    // The series' tiles are installed under one of the roots: its database
    // file is there, or its folder holding some tile.
    bool MapInstalled() const;
    EProjection Projection() const;

    int RealScale() const { return m_nRealScale; }
    int DigitalFormat() const { return m_nDigitalFormat; }
    double ScaleFactor() const { return m_dScaleFactor; }
    const char* SourcePath() const { return m_strSourcePath; }
    const char* SecondarySourcePath() const { return m_strSecondarySourcePath; }
    const char* OverlayPath() const { return m_strOverlayPath; }
    const char* SecondaryOverlayPath() const { return m_strSecondaryOverlayPath; }
    const char* SeriesName() const { return m_strSeriesName; }
    const char* SeriesId() const { return m_strSeriesId; }
    const char* Legend() const { return m_strLegend; }
    const char* Projection1() const { return m_strProjection1; }
    const char* Copyright() const { return m_strCopyright; }
    const char* SeriesDirectory() const { return m_strSeriesDirectory; }
    const char* SeriesDisplayName() const { return m_strSeriesDisplayName; }
    const char* Datum1() const { return m_strDatum1; }
    const char* Datum2() const { return m_strDatum2; }
    const char* Projection2() const { return m_strProjection2; }
    const char* Class() const { return m_strClass; }
    const char* OverlayDirectory() const { return m_strOverlayDirectory; }
    bool Hidden() const { return m_bHidden; }
    bool Digital() const { return m_bDigital; }
    bool HasGrid() const { return m_bHasGrid; }
    bool Encrypted() const { return m_bEncrypted; }
    bool Is3D() const { return m_bIs3D; }
    bool IsSQLite() const { return m_bIsSQLite; }
    EScaling MinScale() const { return m_eMinScale; }
    EScaling MaxScale() const { return m_eMaxScale; }
    CProjectedSize GridSize() const { return m_sizeGrid; }
    CProjectedSize SourceSegmentSize() const { return m_sizeSegment; }
    CSize SourceSegmentPixelSize() const { return m_sizeSegmentPixels; }
    CProjectedPoint Origin() const { return m_ptOrigin; }

    void SetSeriesName(const char* p_sz) { m_strSeriesName = p_sz; }
    void SetSeriesId(const char* p_sz) { m_strSeriesId = p_sz; }
    void SetLegend(const char* p_sz) { m_strLegend = p_sz; }
    void SetCopyright(const char* p_sz) { m_strCopyright = p_sz; }
    void SetSeriesDirectory(const char* p_sz) { m_strSeriesDirectory = p_sz; }
    void SetSeriesDisplayName(const char* p_sz) { m_strSeriesDisplayName = p_sz; }
    void SetOverlayDirectory(const char* p_sz) { m_strOverlayDirectory = p_sz; }
    void SetClass(const char* p_sz) { m_strClass = p_sz; }
    void SetRealScale(int p_n) { m_nRealScale = p_n; }
    void SetScaleFactor(double p_d) { m_dScaleFactor = p_d; }
    void SetDigital(bool p_b) { m_bDigital = p_b; }
    void SetHasGrid(bool p_b) { m_bHasGrid = p_b; }
    void SetEncrypted(bool p_b) { m_bEncrypted = p_b; }
    void SetHidden(bool p_b) { m_bHidden = p_b; }
    void SetIs3D(bool p_b) { m_bIs3D = p_b; }
    void SetMinScale(EScaling p_e) { m_eMinScale = p_e; }
    void SetMaxScale(EScaling p_e) { m_eMaxScale = p_e; }
    void SetGridSize(CProjectedSize p_size) { m_sizeGrid = p_size; }
    void SetSourceSegmentSize(CProjectedSize p_size) { m_sizeSegment = p_size; }
    void SetSourceSegmentPixelSize(CSize p_size) { m_sizeSegmentPixels = p_size; }
    void SetOrigin(CProjectedPoint p_pt) { m_ptOrigin = p_pt; }
    // Setting it also lowers the smallest zoom step to 15 %.
    void SetIsSQLite(bool p_b);
    // Whether tiles made for a map view get the grid drawn over them: only
    // when the tiles lack it, the series has one and the options ask for it.
    bool AddsGridTo(const COrografOptions* p_pOptions) const;

    // Tile addressing (TileAddressing.cpp). An address is a pair of pixel
    // offsets from the origin (row south, column east), multiples of the
    // address unit; divisions cut toward zero, so a point less than a tile
    // west or north of the origin still lies in row or column 0.
    int AddressUnit() const;
    void SegmentAddress(const CProjectedPoint& p_pt, int& p_nRow, int& p_nColumn) const;
    CAsciiString RecordKey(const CProjectedPoint& p_pt) const;
    CProjectedRect SegmentRect(const CProjectedPoint& p_pt) const;
    CProjectedRect SegmentRect(int p_nColumn, int p_nRow) const;
    // Widened outward to tile edges; an edge within a tenth of a tile before a
    // tile edge moves past it.
    CProjectedRect ExtendToSegmentBoundaries(CProjectedRect p_rect) const;
    bool PointInMap(const CProjectedPoint& p_pt);
    // The existing tile file (primary, else secondary), or empty.
    CAsciiString SegmentFileName(const CProjectedPoint& p_pt) const;
    CAsciiString PrimarySegmentFileName(const CProjectedPoint& p_pt) const;
    // "row/column" of the largest tile file among the first entries of a
    // series folder, or empty.
    static CAsciiString FindFirstMapFile(const char* p_szFolder);
    // The centre of some existing tile, or the zero point.
    CProjectedPoint ValidPointInMap();

    // The tile database (TileDatabase.cpp), for series kept in one SQLite file.
    // Opened on first need and only ever read; the reads of tile contents hold
    // the series lock.
    void OpenDatabase();
    void CloseDatabase();
    bool DatabaseRecordExists(const char* p_szKey);
    CAsciiString FindFirstRecordKey(const char* p_szPath);
    // The tile's bytes replace the stream's content when exactly one row has
    // the key; otherwise the stream is left as it was.
    void GetMapData(const char* p_szKey, CByteStream* p_pStream);
    const char* SQLiteDatabasePath() const;

    // Look-ups that need the tiles (SeriesLookups.cpp). The caller owns every
    // object returned.
    // A new tile object, initialised but not loaded, for the tile holding the
    // point or named by a tile key ("row column").
    CMapSegment* MapSegment(CProjectedPoint p_pt, CSize p_size, bool p_bPrinting, bool p_bAddGrid, bool p_bAddOverlay,
                            EDrawLayer p_eLayer);
    // Tile pictures decoded at their files' size for the tiles enlarged on
    // screen, shared by every view of the series (thread-safe).
    CDecodedTiles& DecodedTiles() { return *m_pDecodedTiles; }
    // The first tile of the series found that could not be read whole (its
    // file or record, and why), kept for the view to say once; loader
    // threads note it (thread-safe). Empty while every tile read was whole.
    void NoteUnreadableTile(const char* p_szTile, const char* p_szWhy);
    std::string UnreadableTile();
    CMapSegment* MapSegment(const char* p_szKey, CSize p_size, bool p_bPrinting, bool p_bAddGrid, bool p_bAddOverlay,
                            EDrawLayer p_eLayer);
    // The first area feature with an id under the point, read afresh from its
    // tile; null when there is none.
    CDigitalMapFeature* MapObjectHitTest(CProjectedPoint& p_pt);
    // Every piece of the feature in the 7 x 7 tiles around the point, each
    // clipped to its tile, then joined where the pieces meet.
    CDigitalMapLineList* CompleteMapFeaturePath(CProjectedPoint& p_pt, CDigitalMapFeature* p_pFeature);
    // The map-sheet text of the point from the Sheets table; "Map not
    // available" outside the series, empty without a matching sheet.
    CAsciiString* MapDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets);
    // The same with the scale, the copyright and the printing credit.
    CAsciiString* PrintedMapDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets, EScaling p_eZoom);

private:
    // Root + "/" + series folder, with "/" for every backslash, and root + "/"
    // + overlay folder unchanged; an empty root or overlay folder changes nothing.
    void RootPaths(const char* p_szRoot, CAsciiString& p_strSource, CAsciiString& p_strOverlay) const;
    bool InstalledAt(const CAsciiString& p_strPath) const;

    int m_nRealScale;
    int m_nDigitalFormat;
    double m_dScaleFactor;
    CAsciiString m_strSourcePath;
    CAsciiString m_strSecondarySourcePath;
    CAsciiString m_strOverlayPath;
    CAsciiString m_strSecondaryOverlayPath;
    CAsciiString m_strSeriesName;
    CAsciiString m_strSeriesId;
    CAsciiString m_strLegend;
    CAsciiString m_strProjection1;
    CAsciiString m_strCopyright;
    CAsciiString m_strSeriesDirectory;
    CAsciiString m_strSeriesDisplayName;
    CAsciiString m_strDatum1;
    CAsciiString m_strDatum2;
    CAsciiString m_strProjection2;
    CAsciiString m_strClass;
    bool m_bHidden;
    bool m_bDigital;
    bool m_bHasGrid;
    bool m_bEncrypted;
    bool m_bIs3D;
    CAsciiString m_strOverlayDirectory;
    bool m_bIsSQLite;
    EScaling m_eMinScale;
    EScaling m_eMaxScale;
    CSQLiteDatabase* m_pDatabase;
    CCriticalSection m_csSeries;
    CProjectedSize m_sizeGrid;
    CProjectedSize m_sizeSegment;
    CSize m_sizeSegmentPixels;
    CProjectedPoint m_ptOrigin;
    std::unique_ptr<CDecodedTiles> m_pDecodedTiles;
    CCriticalSection m_csUnreadable;
    std::string m_strUnreadableTile;
};

// The series list; it owns its series.
class CSourceMaps : public std::vector<CSourceMap*> {
public:
    CSourceMaps() = default;
    virtual ~CSourceMaps();
    CSourceMaps(const CSourceMaps&) = delete;
    CSourceMaps& operator=(const CSourceMaps&) = delete;

    void Add(CSourceMap* p_pMap) { push_back(p_pMap); }
    int GetSize() const { return static_cast<int>(size()); }
    // Throws std::out_of_range outside the list.
    CSourceMap* GetAt(int p_i) const { return at(static_cast<size_t>(p_i)); }
    void Clear();
    // The first installed series of that name (any letter case), or null.
    CSourceMap* InstalledSourceMap(const char* p_szName) const;
};
