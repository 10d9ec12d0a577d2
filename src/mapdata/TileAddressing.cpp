/*
 * Turns tile addresses into database keys and file paths, and places projected points and
 * rectangles on a series' tile grid. CSourceMap's addressing methods all start from
 * SegmentAddress, which converts a point into row and column pixel offsets that are multiples of
 * AddressUnit. The free functions then write those offsets as padded text, either as a record key
 * or as "/row/column.ext" under the series' primary or secondary root. ParsePaddedOffset reverses
 * PaddedOffset exactly, so ValidPointInMap and FolderHoldsTile can recover addresses from stored
 * keys and folder listings. Arithmetic on series values goes through TruncatedInt, Narrow and
 * 128-bit products so that damaged sizes stay defined.
 */
#include "mapdata/TileAddressing.h"

#include "foundation/FilePrimitives.h"
#include "mapdata/SourceMap.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Entries visited when looking for some tile of a folder series.
constexpr int kMaxRowFolders = 16;
// Both limits count entries after ListFolder has sorted them by name, so the same folders and
// files are examined on every file system.
constexpr int kMaxTileFiles = 31;

// The entries of a folder by name (no "." or ".."); false when it cannot be
// opened as a folder.
bool ListFolder(const std::string& p_strFolder, std::vector<std::string>& p_vNames)
{
    DIR* pDir = opendir(p_strFolder.c_str());
    if (!pDir)
        return false;
    while (const dirent* pEntry = readdir(pDir)) {
        if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
            p_vNames.emplace_back(pEntry->d_name);
    }
    closedir(pDir);
    // Listing orders differ between file systems; by name the answer is the
    // same everywhere.
    std::sort(p_vNames.begin(), p_vNames.end());
    return true;
}

// True when the text after the last dot equals JPG, JENC or DIG as a CAsciiString comparison, and
// the stem is everything before that dot: "000400.DIG" gives "000400". A name without a dot is
// rejected.
bool IsTileExtension(const std::string& p_strName, std::string& p_strStem)
{
    const size_t iDot = p_strName.rfind('.');
    if (iDot == std::string::npos)
        return false;
    const CAsciiString strExtension(p_strName.c_str() + iDot + 1);
    if (strExtension != "JPG" && strExtension != "JENC" && strExtension != "DIG")
        return false;
    p_strStem = p_strName.substr(0, iDot);
    return true;
}

// The low 32 bits, signed: a 64-bit result narrowed as the stored addresses are.
int Narrow(int64_t p_n)
{
    // Casting through uint64_t and uint32_t keeps the low 32 bits without signed overflow; for
    // example, 2^32 + 5 becomes 5 and 2^31 becomes INT_MIN.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(p_n)));
}

// The tile whose north-west corner is given, without projection.
CProjectedRect TileRect(int64_t p_nLeft, int64_t p_nTop, const CProjectedSize& p_size)
{
    CProjectedRect rect;
    // North grows upward, so the bottom edge is the top minus the height, while the right edge is
    // the left plus the width.
    rect.Set(Narrow(p_nLeft), Narrow(p_nTop), Narrow(p_nLeft + p_size.X()), Narrow(p_nTop - p_size.Y()), eProjNone);
    return rect;
}

// A tile's name under one root; empty when the series has no such root, since
// the relative name alone would be a path at the top of the file system.
CAsciiString TilePathUnder(const char* p_szRoot, const CAsciiString& p_strName)
{
    if (!p_szRoot || !*p_szRoot)
        return CAsciiString();
    return CAsciiString(p_szRoot) + p_strName;
}

// The primary path when that file exists, else the secondary one (existing
// or not); empty when neither root is set.
CAsciiString PrimaryElseSecondary(const char* p_szPrimaryRoot, const char* p_szSecondaryRoot,
                                  const CAsciiString& p_strName)
{
    CAsciiString strPrimary = TilePathUnder(p_szPrimaryRoot, p_strName);
    if (FileExists(strPrimary))
        return strPrimary;
    return TilePathUnder(p_szSecondaryRoot, p_strName);
}

}  // namespace

// ------------------------------------------------------------------ keys and names

CAsciiString operator+(char p_ch, CAsciiString const& p_str)
{
    CAsciiString str(p_ch);
    str += p_str;
    return str;
}

// Zeros go in front of the whole text, sign included: 400 gives "000400", -400 gives "00-400", and
// 1234567 stays "1234567".
CAsciiString PaddedOffset(int p_n)
{
    CAsciiString str(p_n);
    while (str.GetLength() < 6)
        str = '0' + str;
    return str;
}

bool ParsePaddedOffset(const char* p_sz, int p_nLength, int& p_n)
{
    // Text shorter than six characters, or with a NUL inside p_nLength, is rejected before any
    // parsing.
    if (!p_sz || p_nLength < 6 || static_cast<int>(strnlen(p_sz, static_cast<size_t>(p_nLength))) != p_nLength)
        return false;
    const std::string str(p_sz, static_cast<size_t>(p_nLength));
    size_t i = 0;
    while (i < str.size() && str[i] == '0')
        ++i;
    // Trace: "00-400" skips two zeros, parses -400 and round-trips to "00-400". "000000" skips
    // every character, leaves n at 0 and round-trips. "0-0000" parses 0, but PaddedOffset(0) is
    // "000000", so it fails.
    long n = 0;
    if (i < str.size()) {
        const char* szNumber = str.c_str() + i;
        // After the zeros, only a minus sign or a nonzero digit may follow; ParseLong must then
        // use every remaining character, and the value must fit an int.
        if (*szNumber != '-' && (*szNumber < '1' || *szNumber > '9'))
            return false;
        char* pszEnd = nullptr;
        n = platform::ParseLong(szNumber, &pszEnd, 10);
        if (pszEnd != str.c_str() + str.size() || n < INT_MIN || n > INT_MAX)
            return false;
    }
    // Only the text PaddedOffset makes: no "+", no blanks, no "0-0".
    if (PaddedOffset(static_cast<int>(n)).Compare(str.c_str()) != 0)
        return false;
    p_n = static_cast<int>(n);
    return true;
}

CAsciiString SegmentRecordKey(int p_nRow, int p_nColumn)
{
    // Row 400 and column 1200 give "000400 001200".
    return PaddedOffset(p_nRow) + " " + PaddedOffset(p_nColumn);
}

CAsciiString SegmentRelativeName(int p_nRow, int p_nColumn, const char* p_szExtension)
{
    // Row 400, column 1200 and ".dig" give "/000400/001200.dig".
    return CAsciiString("/") + PaddedOffset(p_nRow) + "/" + PaddedOffset(p_nColumn) + p_szExtension;
}

const char* SegmentExtension(const CSourceMap* p_pSeries)
{
    if (p_pSeries->Digital())
        return ".dig";
    if (p_pSeries->Encrypted())
        return ".jenc";
    return ".jpg";
}

bool FolderHoldsTile(const char* p_szFolder, const char* p_szExtension)
{
    if (!p_szFolder || !*p_szFolder || !p_szExtension)
        return false;
    const size_t nExtension = strlen(p_szExtension);
    // nOffset only receives the parsed values; the answer depends only on whether parsing
    // succeeds.
    int nOffset = 0;
    // The first entry that answers, in the folder's own order: nothing is sorted.
    const auto anyEntry = [](const std::string& p_strFolder, const std::function<bool(const char*)>& p_fnIs) {
        DIR* pDir = opendir(p_strFolder.c_str());
        if (!pDir)
            return false;
        bool bFound = false;
        while (const dirent* pEntry = readdir(pDir))
            if ((bFound = p_fnIs(pEntry->d_name)))
                break;
        closedir(pDir);
        return bFound;
    };
    const std::string strFolder(p_szFolder);
    // A row entry must be a padded offset. Inside it, a file must end with exactly p_szExtension
    // (strcmp, so case counts), have a padded offset as its stem and be a regular file.
    return anyEntry(strFolder, [&](const char* p_szRow) {
        if (!ParsePaddedOffset(p_szRow, static_cast<int>(strlen(p_szRow)), nOffset))
            return false;
        const std::string strRow = strFolder + "/" + p_szRow;
        return anyEntry(strRow, [&](const char* p_szFile) {
            const size_t nLength = strlen(p_szFile);
            // Requiring the name to be longer than the extension rules out a name that is the
            // extension alone.
            if (nLength <= nExtension || strcmp(p_szFile + nLength - nExtension, p_szExtension) != 0 ||
                !ParsePaddedOffset(p_szFile, static_cast<int>(nLength - nExtension), nOffset))
                return false;
            struct stat st;
            return stat((strRow + "/" + p_szFile).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        });
    });
}

CAsciiString PrimarySegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return TilePathUnder(p_pSeries->SourcePath(), SegmentRelativeName(p_nRow, p_nColumn, SegmentExtension(p_pSeries)));
}

CAsciiString PrimaryOverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return TilePathUnder(p_pSeries->OverlayPath(), SegmentRelativeName(p_nRow, p_nColumn, ".dig"));
}

CAsciiString SegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return PrimaryElseSecondary(p_pSeries->SourcePath(), p_pSeries->SecondarySourcePath(),
                                SegmentRelativeName(p_nRow, p_nColumn, SegmentExtension(p_pSeries)));
}

CAsciiString OverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return PrimaryElseSecondary(p_pSeries->OverlayPath(), p_pSeries->SecondaryOverlayPath(),
                                SegmentRelativeName(p_nRow, p_nColumn, ".dig"));
}

// Truncates toward zero: 3.9 gives 3, -3.9 gives -3, and 1e12 gives INT_MAX.
int TruncatedInt(double p_d)
{
    if (std::isnan(p_d))
        return 0;
    if (p_d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (p_d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(p_d);
}

// ------------------------------------------------------------------ CSourceMap addressing

int CSourceMap::AddressUnit() const
{
    // The tile's pixel width times the series scale factor. Row and column offsets step by this
    // amount, and at zero or less SegmentAddress puts every point in the tile at the origin.
    return TruncatedInt(m_sizeSegmentPixels.cx * m_dScaleFactor);
}

void CSourceMap::SegmentAddress(const CProjectedPoint& p_pt, int& p_nRow, int& p_nColumn) const
{
    const int64_t g = AddressUnit();
    const int64_t nWidth = m_sizeSegment.X(), nHeight = m_sizeSegment.Y();
    p_nRow = p_nColumn = 0;
    // A series without a tile size has one tile, at the origin.
    if (g <= 0 || nWidth == 0 || nHeight == 0)
        return;
    // The products can pass 63 bits only with absurd tile sizes, but a damaged
    // Series row must not make them undefined.
    const int64_t nColumn = Narrow(static_cast<int64_t>(
        (static_cast<__int128>(int64_t(p_pt.East()) - m_ptOrigin.East()) * g) / nWidth));
    // The east distance is scaled to pixels, and dividing then multiplying by g rounds toward zero
    // to a multiple of g. Example: g 1000, tile width 500 m, 1234 m east of the origin:
    // 1234×1000/500 = 2468, then 2468/1000×1000 = 2000, the third tile.
    p_nColumn = static_cast<int>((nColumn / g) * g);
    const int64_t nRow = Narrow(static_cast<int64_t>(
        (static_cast<__int128>(int64_t(m_ptOrigin.North()) - p_pt.North()) * g) / nHeight));
    // Rows count southward from the origin, so the difference is taken as origin north minus point
    // north.
    p_nRow = static_cast<int>((nRow / g) * g);
}

CAsciiString CSourceMap::RecordKey(const CProjectedPoint& p_pt) const
{
    int nRow, nColumn;
    SegmentAddress(p_pt, nRow, nColumn);
    return SegmentRecordKey(nRow, nColumn);
}

CProjectedRect CSourceMap::SegmentRect(const CProjectedPoint& p_pt) const
{
    int nRow, nColumn;
    SegmentAddress(p_pt, nRow, nColumn);
    const int64_t g = AddressUnit();
    // Dividing the offsets by g turns them back into tile indices. Column 2000 with g 1000 is
    // index 2, with left edge origin east + 2 × width.
    const int64_t i = g > 0 ? nColumn / g : 0, j = g > 0 ? nRow / g : 0;
    const int64_t nLeft = m_ptOrigin.East() + i * m_sizeSegment.X();
    const int64_t nTop = m_ptOrigin.North() - j * m_sizeSegment.Y();
    return TileRect(nLeft, nTop, m_sizeSegment);
}

CProjectedRect CSourceMap::SegmentRect(int p_nColumn, int p_nRow) const
{
    const int64_t g = AddressUnit();
    // Takes the column before the row. Each offset is scaled back to metres as offset × size / g,
    // and a zero unit puts every tile at the origin.
    const int64_t nLeft = m_ptOrigin.East() + (g != 0 ? (int64_t(p_nColumn) * m_sizeSegment.X()) / g : 0);
    const int64_t nTop = m_ptOrigin.North() - (g != 0 ? (int64_t(p_nRow) * m_sizeSegment.Y()) / g : 0);
    return TileRect(nLeft, nTop, m_sizeSegment);
}

CProjectedRect CSourceMap::ExtendToSegmentBoundaries(CProjectedRect p_rect) const
{
    const double dWidth = m_sizeSegment.X(), dHeight = m_sizeSegment.Y();
    if (dWidth == 0 || dHeight == 0)
        return p_rect;
    const double dEast0 = m_ptOrigin.East(), dNorth0 = m_ptOrigin.North();
    // Adding 0.1 to the near edges moves an edge that lies within a tenth of a tile before a
    // boundary forward onto it. Adding 1.1 to the far edges moves them to the next boundary, or
    // one tile further when they lie on a boundary or within a tenth below it. Example: origin 0,
    // width 1000, left 2950 and right 5000 give indices 3 and 6, so the edges become 3000 and
    // 6000.
    const int nLeft = TruncatedInt((p_rect.Left() - dEast0) / dWidth + 0.1);
    const int nTop = TruncatedInt((dNorth0 - p_rect.Top()) / dHeight + 0.1);
    const int nRight = TruncatedInt((p_rect.Right() - dEast0) / dWidth + 1.1);
    const int nBottom = TruncatedInt((dNorth0 - p_rect.Bottom()) / dHeight + 1.1);
    p_rect.SetLeft(TruncatedInt(dEast0 + nLeft * dWidth));
    p_rect.SetTop(TruncatedInt(dNorth0 - nTop * dHeight));
    p_rect.SetRight(TruncatedInt(dEast0 + nRight * dWidth));
    p_rect.SetBottom(TruncatedInt(dNorth0 - nBottom * dHeight));
    return p_rect;
}

bool CSourceMap::PointInMap(const CProjectedPoint& p_pt)
{
    int nRow, nColumn;
    SegmentAddress(p_pt, nRow, nColumn);
    // A database series checks the record key; a file series checks the primary-else-secondary
    // path.
    if (m_bIsSQLite)
        return DatabaseRecordExists(SegmentRecordKey(nRow, nColumn));
    return FileExists(::SegmentFileName(this, nRow, nColumn));
}

CAsciiString CSourceMap::SegmentFileName(const CProjectedPoint& p_pt) const
{
    int nRow, nColumn;
    SegmentAddress(p_pt, nRow, nColumn);
    CAsciiString strName = ::SegmentFileName(this, nRow, nColumn);
    // Unlike the free SegmentFileName, this returns empty when no file exists under either root.
    return FileExists(strName) ? strName : CAsciiString();
}

CAsciiString CSourceMap::PrimarySegmentFileName(const CProjectedPoint& p_pt) const
{
    int nRow, nColumn;
    SegmentAddress(p_pt, nRow, nColumn);
    return ::PrimarySegmentFileName(this, nRow, nColumn);
}

CAsciiString CSourceMap::FindFirstMapFile(const char* p_szFolder)
{
    // Among the first 16 row folders, and the first 31 entries of each in name order, picks the
    // largest regular tile file and returns "row/stem" relative to the folder. The size must
    // exceed the best so far, which starts at 0, so equal sizes keep the earlier file and empty
    // files are never chosen. Row folder names are not checked here.
    CAsciiString strResult;
    if (!p_szFolder || !*p_szFolder)
        return strResult;
    const std::string strFolder(p_szFolder);
    std::vector<std::string> vRows;
    if (!ListFolder(strFolder, vRows))
        return strResult;
    long long nBest = 0;
    const size_t nRows = std::min(vRows.size(), static_cast<size_t>(kMaxRowFolders));
    for (size_t r = 0; r < nRows; ++r) {
        const std::string strRowFolder = strFolder + "/" + vRows[r];
        std::vector<std::string> vFiles;
        if (!ListFolder(strRowFolder, vFiles))
            continue;
        const size_t nFiles = std::min(vFiles.size(), static_cast<size_t>(kMaxTileFiles));
        for (size_t f = 0; f < nFiles; ++f) {
            std::string strStem;
            if (!IsTileExtension(vFiles[f], strStem))
                continue;
            struct stat st;
            if (stat((strRowFolder + "/" + vFiles[f]).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (static_cast<long long>(st.st_size) > nBest) {
                nBest = st.st_size;
                strResult = CAsciiString((vRows[r] + "/" + strStem).c_str());
            }
        }
    }
    return strResult;
}

CProjectedPoint CSourceMap::ValidPointInMap()
{
    if (m_bIsSQLite) {
        const CAsciiString strKey = FindFirstRecordKey(m_strSourcePath);
        const int nLength = strKey.GetLength();
        // Offsets of a million or more, and negative ones, make longer keys:
        // every split into two stored offsets is a candidate, and the first
        // that is a tile address the database holds wins.
        const int g = AddressUnit();
        bool bFound = false;
        int nFirstRow = 0, nFirstColumn = 0;
        // Keys are stored without the blank, so every split leaving at least six characters on
        // each side is tried. Example: "1000000002000" (13 characters) at split 6 gives "0002000",
        // which fails because PaddedOffset(2000) is "002000"; split 7 gives row 1000000 and column
        // 2000.
        for (int nSplit = 6; nSplit <= nLength - 6; ++nSplit) {
            int nRow, nColumn;
            if (!ParsePaddedOffset(strKey, nSplit, nRow)
                || !ParsePaddedOffset(static_cast<const char*>(strKey) + nSplit, nLength - nSplit, nColumn))
                continue;
            if (!bFound) {
                bFound = true;
                nFirstRow = nRow;
                nFirstColumn = nColumn;
            }
            // A split wins only when both offsets are multiples of the address unit and the
            // database holds its key; otherwise the first parseable split is used. A key shorter
            // than 12 characters gives the default point.
            if (g > 0 && nRow % g == 0 && nColumn % g == 0 && DatabaseRecordExists(SegmentRecordKey(nRow, nColumn)))
                return SegmentRect(nColumn, nRow).Center();
        }
        return bFound ? SegmentRect(nFirstColumn, nFirstRow).Center() : CProjectedPoint();
    }
    // File series try the primary root and then the secondary one. The "row/stem" result is split
    // at its first slash into row and column, and text that does not parse gives the default
    // point.
    CAsciiString strFile = FindFirstMapFile(m_strSourcePath);
    if (strFile.IsEmpty())
        strFile = FindFirstMapFile(m_strSecondarySourcePath);
    const int iSlash = strFile.Find('/');
    int nRow, nColumn;
    if (iSlash < 0 || !ParsePaddedOffset(strFile, iSlash, nRow)
        || !ParsePaddedOffset(static_cast<const char*>(strFile) + iSlash + 1, strFile.GetLength() - iSlash - 1, nColumn))
        return CProjectedPoint();
    return SegmentRect(nColumn, nRow).Center();
}
