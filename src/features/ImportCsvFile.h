#pragma once
// Spreadsheet exchange of user features: CImportCsvFile reads a
// comma-separated file record by record, the import turns a points file into
// place features, and the export writes the points and track-points texts.
// The coordinate columns are named after the series' projections and datums.

#include "foundation/StringLists.h"
#include "geodesy/CoordinateText.h"
#include "geodesy/WorldPoint.h"

#include <functional>
#include <string>
#include <vector>

class CByteStream;
class CDatabaseObjectCollection;
class CFileMapper;
class COrografOptions;
class CSourceMap;

// Reads records as spreadsheets write them: commas separate cells, a cell in
// double quotes may hold commas, doubled quotes and line breaks (CR, LF or
// CR LF); records end at CR LF, CR or LF. A UTF-8 byte-order mark before the
// header is skipped. An empty line outside quotes ends the data.
class CImportCsvFile {
public:
    CImportCsvFile();
    virtual ~CImportCsvFile();
    CImportCsvFile(CImportCsvFile const&) = delete;
    CImportCsvFile& operator=(CImportCsvFile const&) = delete;

    // Maps the file and reads the header and the first data record; true
    // only when both were read.
    bool Open(char const* p_szPath);
    // The next record into the row; false at the end or at an empty line.
    bool Next();
    // The column of that name, ignoring case; -1 when there is none.
    int FieldIndexOf(char const* p_szName) const;
    // The cell of column p_i in the current row; empty where the row is
    // shorter or the column is -1.
    char const* FieldValue(int p_i) const;
    // The cell as a decimal integer (0 when empty or not a number), held
    // within the int range.
    int FieldValueAsInt(int p_i) const;

    CAsciiStringVector const& Header() const { return m_listHeader; }
    CAsciiStringVector const& Row() const { return m_listRow; }
    // The line of the file the current row starts on (the header is line 1).
    int RowLine() const { return m_nRowLine; }

private:
    bool ParseLine(CAsciiStringVector* p_plist);

    CFileMapper* m_pMapper;
    // The line the next record starts on.
    int m_nNextLine = 1;
    int m_nRowLine = 0;
    CAsciiStringVector m_listHeader;
    CAsciiStringVector m_listRow;
};

// One coordinate column pair of the current series: a projection's east and
// north, or a datum's latitude and longitude (in that order in files).
struct SCsvCoordinatePair {
    CAsciiString strFirstColumn;   // "NZTMEast", "NZGD2000Lat"
    CAsciiString strSecondColumn;  // "NZTMNorth", "NZGD2000Lon"
    // The format the cells are written and read in (WGS84 for NZGD2000).
    EDisplayFormat format;
    bool bDatum;
};
// Projection1, Projection2, Datum1, Datum2, each that the series names.
std::vector<SCsvCoordinatePair> CsvCoordinatePairs(CSourceMap* p_pSeries);

// What reading a points file found.
struct SCsvImportResult {
    // False: not a points file for this series ("Invalid import file").
    bool bUsable = false;
    // When the file was read but its header names none of the series'
    // coordinate pairs: the pairs it looks for ("NZTMEast and NZTMNorth, or
    // NZGD2000Lat and NZGD2000Lon"); empty for a series without any.
    std::string strColumnsRead;
    int nValid = 0;
    int nInvalid = 0;
};

// Appends one place feature per row whose position parses (in the series'
// projection, ids 0). p_ptReference completes abbreviated grid references.
SCsvImportResult ImportCsvFeatures(char const* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                   CSourceMap* p_pSeries, COrografOptions* p_pOptions,
                                   CWorldPoint p_ptReference = CWorldPoint());

// Progress text and percentage (foundation/Progress.h); answers false to cancel.
using TCsvProgress = std::function<bool(char const* p_szText, double p_dPercent)>;

// Whether the collection holds a track, route or navigation route (then a
// track-points file may be written). Loads the collection.
bool CsvHasTracks(CDatabaseObjectCollection* p_pCollection);
// The export's texts: the track-points file (when p_pTracks is not null) and
// the points file. False when cancelled; the streams are then incomplete.
bool WriteCsvExport(CDatabaseObjectCollection* p_pCollection, CSourceMap* p_pSeries, COrografOptions* p_pOptions,
                    CByteStream* p_pPoints, CByteStream* p_pTracks, TCsvProgress const& p_progress);
