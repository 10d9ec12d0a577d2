// Reading comma-separated files and the points-file import.

#include "features/ImportCsvFile.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/FileMapper.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/text/TextEncoding.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// m_pMapper stays null until Open, and ParseLine returns false while it is.
CImportCsvFile::CImportCsvFile() : m_pMapper(nullptr) {}

// The mapper is owned here; Open replaces it.
CImportCsvFile::~CImportCsvFile()
{
    delete m_pMapper;
}

bool CImportCsvFile::Open(char const* p_szPath)
{
    // Reopening discards the previous mapper and both rows and restarts line counting at 1.
    delete m_pMapper;
    m_pMapper = new CFileMapper(p_szPath);
    m_listHeader.Clear();
    m_listRow.Clear();
    m_nNextLine = 1;
    m_nRowLine = 0;
    static constexpr unsigned char kaBom[] = {0xEF, 0xBB, 0xBF};
    // A leading UTF-8 byte-order mark is skipped so it does not become part of the first header
    // name.
    if (m_pMapper->Memory() && m_pMapper->Length() >= 3 && std::memcmp(m_pMapper->Memory(), kaBom, 3) == 0)
        m_pMapper->Skip(3);
    // After a true result the row already holds the first data record, so callers read it before
    // calling Next.
    return ParseLine(&m_listHeader) && ParseLine(&m_listRow);
}

bool CImportCsvFile::Next()
{
    return ParseLine(&m_listRow);
}

// Reads one record from the mapper's position into p_plist and advances past it, line end
// included; returns false at the end of data or at an empty line.
bool CImportCsvFile::ParseLine(CAsciiStringVector* p_plist)
{
    if (!m_pMapper || !m_pMapper->Memory())
        return false;
    char const* const p = reinterpret_cast<char const*>(m_pMapper->Memory());
    const size_t n = static_cast<size_t>(m_pMapper->Length());
    const size_t iStart = static_cast<size_t>(m_pMapper->Position());
    // At the end of the file the list keeps its previous contents, since it is cleared only below.
    if (iStart >= n)
        return false;
    size_t i = iStart;
    auto skipLineEnd = [&] {
        if (i < n && p[i] == '\r')
            ++i;
        if (i < n && p[i] == '\n')
            ++i;
    };
    auto isLineEnd = [&](char p_ch) { return p_ch == '\r' || p_ch == '\n'; };
    p_plist->Clear();
    bool bRecord = true;
    if (isLineEnd(p[i])) {
        // An empty line outside quotes ends the data.
        skipLineEnd();
        bRecord = false;
    }
    while (bRecord) {
        std::string strCell;
        if (p[i] == '"') {
            // Quoted: up to the closing quote, across line ends; a doubled
            // quote stands for one. Without a closing quote the cell runs to
            // the end of the file.
            ++i;
            for (;;) {
                char const* pQuote = static_cast<char const*>(std::memchr(p + i, '"', n - i));
                if (!pQuote) {
                    strCell.append(p + i, n - i);
                    i = n;
                    break;
                }
                const size_t iQuote = static_cast<size_t>(pQuote - p);
                strCell.append(p + i, iQuote - i);
                i = iQuote + 1;
                if (i < n && p[i] == '"') {
                    strCell += '"';
                    ++i;
                    continue;
                }
                break;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the next
        // comma or line end.
        const size_t iText = i;
        // Text after a closing quote is appended to the cell, so "ab"c reads as abc.
        while (i < n && p[i] != ',' && !isLineEnd(p[i]))
            ++i;
        strCell.append(p + iText, i - iText);
        p_plist->Add(new CAsciiString(strCell.data(), static_cast<int>(strCell.size())));
        // A comma starts the next cell; a line end or the end of the file closes the record.
        if (i < n && p[i] == ',') {
            ++i;
            continue;
        }
        skipLineEnd();
        break;
    }
    m_pMapper->Skip(static_cast<int>(i - iStart));
    // The row's line is taken before counting, so it is where the record starts; a record holding
    // one quoted CR LF and ending in CR LF moves the next line on by two.
    m_nRowLine = m_nNextLine;
    // Line ends read, quoted ones too: CR LF, CR or LF each end one line.
    for (size_t j = iStart; j < i; ++j)
        if (p[j] == '\n' || (p[j] == '\r' && (j + 1 >= n || p[j + 1] != '\n')))
            ++m_nNextLine;
    return bRecord;
}

int CImportCsvFile::FieldIndexOf(char const* p_szName) const
{
    return m_listHeader.IndexOf(p_szName);
}

char const* CImportCsvFile::FieldValue(int p_i) const
{
    if (p_i < 0 || p_i >= m_listRow.Count())
        return "";
    return m_listRow.GetAtConst(p_i);
}

// strtol stops at the first non-digit, so "12m" gives 12 and "m" gives 0; results beyond int are
// clamped, so 3000000000 gives INT_MAX where long is 64 bits.
int CImportCsvFile::FieldValueAsInt(int p_i) const
{
    char const* sz = FieldValue(p_i);
    if (!*sz)
        return 0;
    errno = 0;
    const long n = std::strtol(sz, nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

namespace {

struct SPairColumns {
    SCsvCoordinatePair pair;
    int iFirst;
    int iSecond;
};

// The position of one pair's cells; a grid pair reads east then north, a
// datum pair longitude (its second column) then latitude.
bool ParsePair(CImportCsvFile const& p_file, SPairColumns const& p_columns, CWorldPoint p_ptReference,
               CWorldPoint& p_pt)
{
    char const* szLatOrEast = p_file.FieldValue(p_columns.iFirst);
    char const* szLonOrNorth = p_file.FieldValue(p_columns.iSecond);
    // Swapping for datum pairs means StrToWorldCoord always gets longitude before latitude and
    // east before north.
    char const* sz1 = p_columns.pair.bDatum ? szLonOrNorth : szLatOrEast;
    char const* sz2 = p_columns.pair.bDatum ? szLatOrEast : szLonOrNorth;
    CWorldPoint pt;
    if (!StrToWorldCoord(sz1, std::strlen(sz1), sz2, std::strlen(sz2), pt, p_columns.pair.format, p_ptReference,
                         nullptr))
        return false;
    // p_pt changes only on success, so a failed pair leaves an earlier pair's position in place.
    p_pt = pt;
    return true;
}

}  // namespace

SCsvImportResult ImportCsvFeatures(char const* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                   CSourceMap* p_pSeries, COrografOptions* p_pOptions, CWorldPoint p_ptReference)
{
    SCsvImportResult result;
    CImportCsvFile file;
    // Without a collection, options, or a file with a header and one data row, the result has
    // bUsable false and an empty column list.
    if (!p_pCollection || !p_pOptions || !file.Open(p_szPath))
        return result;
    const int iName = file.FieldIndexOf("Name");
    // The export writes "Short name"; files of other programs say "ShortName".
    int iShortName = file.FieldIndexOf("ShortName");
    if (iShortName < 0)
        iShortName = file.FieldIndexOf("Short name");
    const int iDescription = file.FieldIndexOf("Description");
    const int iGroup1 = file.FieldIndexOf("Group 1");
    const int iGroup2 = file.FieldIndexOf("Group 2");
    const int iAltitude = file.FieldIndexOf("Altitude");
    const int iUrl = file.FieldIndexOf("Url");
    const int iPopupFile = file.FieldIndexOf("PopupFile");
    std::vector<SPairColumns> aGrids, aDatums;
    // Only pairs with both columns present in the header are used, split into grid and datum
    // lists.
    for (SCsvCoordinatePair const& pair : CsvCoordinatePairs(p_pSeries)) {
        SPairColumns columns{pair, file.FieldIndexOf(pair.strFirstColumn), file.FieldIndexOf(pair.strSecondColumn)};
        if (columns.iFirst >= 0 && columns.iSecond >= 0)
            (pair.bDatum ? aDatums : aGrids).push_back(columns);
    }
    // When none match, every pair the series offers is listed, joined by ", or ", as in "AEast and
    // ANorth, or BLat and BLon", and bUsable stays false.
    if (aGrids.empty() && aDatums.empty()) {
        for (SCsvCoordinatePair const& pair : CsvCoordinatePairs(p_pSeries)) {
            if (!result.strColumnsRead.empty())
                result.strColumnsRead += ", or ";
            result.strColumnsRead += std::string(pair.strFirstColumn) + " and " + std::string(pair.strSecondColumn);
        }
        return result;
    }
    result.bUsable = true;
    const EProjection proj = p_pSeries->Projection();
    SImportNotes& notes = p_pCollection->ImportNotes();
    // A cell as UTF-8; one that is not is read as Windows-1252.
    auto text = [&file, &notes](int p_i) {
        bool bConverted = false;
        std::string str = platform::Utf8OrWindows1252(file.FieldValue(p_i), &bConverted);
        notes.bTextConverted = notes.bTextConverted || bConverted;
        return str;
    };
    // Open already read the first data row, hence do-while; continue jumps to the Next call, so
    // skipped rows still advance the file.
    do {
        CWorldPoint pt;
        bool bFound = false;
        // A later grid's position replaces an earlier one; datums only when
        // no grid position parsed.
        for (SPairColumns const& columns : aGrids)
            bFound = ParsePair(file, columns, p_ptReference, pt) || bFound;
        for (size_t i = 0; !bFound && i < aDatums.size(); ++i)
            bFound = ParsePair(file, aDatums[i], p_ptReference, pt);
        if (!bFound) {
            ++result.nInvalid;
            ++notes.nSkippedNoPosition;
            // The recorded line is where the row starts, quoted line breaks counted.
            notes.AddSkippedLine(file.RowLine());
            continue;
        }
        ++result.nValid;
        // A missing or non-numeric altitude gives 0.
        pt.SetAltitude(iAltitude >= 0 ? file.FieldValueAsInt(iAltitude) : 0);
        auto* pFeature = new CUserFeature();
        pFeature->SetRoot(pt);
        if (iName >= 0)
            pFeature->SetName(text(iName).c_str());
        // A short name column wins; otherwise one is made from the name with the options' length
        // limit and character set, and the made string is freed here.
        if (iShortName >= 0) {
            pFeature->SetShortName(text(iShortName).c_str());
        }
        else {
            std::unique_ptr<CAsciiString> pstrShort(CUserFeature::MakeShortName(
                pFeature->Name(), p_pOptions->MaxPointName(), p_pOptions->GPSExtendedCharSet()));
            pFeature->SetShortName(*pstrShort);
        }
        pFeature->SetType(eFeaturePlace);
        if (iGroup1 >= 0)
            pFeature->SetGroup1(text(iGroup1).c_str());
        if (iGroup2 >= 0)
            pFeature->SetGroup2(text(iGroup2).c_str());
        if (iDescription >= 0)
            pFeature->SetDescription(text(iDescription).c_str());
        if (iUrl >= 0)
            pFeature->SetUrl(text(iUrl).c_str());
        if (iPopupFile >= 0)
            pFeature->SetPopupFile(text(iPopupFile).c_str());
        // Label defaults are applied after all text fields are set.
        SetLabelDefaults(*pFeature, *p_pOptions);
        // The series' projection is stored only when it has one.
        if (proj != eProjNone)
            pFeature->SetProjection(proj);
        p_pCollection->Add(pFeature);
    } while (file.Next());
    return result;
}
