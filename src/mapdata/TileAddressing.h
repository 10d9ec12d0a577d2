#pragma once
// Tile keys and tile file names: how a tile address (row and column pixel
// offsets) becomes the key of a tile database and the path of a tile or
// overlay file. The addressing of points and rectangles is CSourceMap's.

#include "foundation/AsciiString.h"

class CSourceMap;

// The character followed by the string.
CAsciiString operator+(char p_ch, CAsciiString const& p_str);

// A row or column as stored in keys and paths: decimal, padded on the left
// with zeros to at least 6 characters (zeros stand before a minus sign:
// "00-400"); longer numbers are never cut.
CAsciiString PaddedOffset(int p_n);
// Reads a text made by PaddedOffset back; false for any other text.
bool ParsePaddedOffset(const char* p_sz, int p_nLength, int& p_n);

// "row column", each padded; a tile database stores it without the blank.
CAsciiString SegmentRecordKey(int p_nRow, int p_nColumn);
// The relative tile name "/row/column" followed by the extension.
CAsciiString SegmentRelativeName(int p_nRow, int p_nColumn, const char* p_szExtension);
// ".dig" for a vector series, else ".jenc" for an enciphered one, else ".jpg".
const char* SegmentExtension(const CSourceMap* p_pSeries);
// Whether a series folder holds some tile the map can load: a file named as
// SegmentRelativeName names one, with that extension. Stops at the first.
bool FolderHoldsTile(const char* p_szFolder, const char* p_szExtension);
// The tile under the series' source path, whether or not it exists; empty
// when the series has no source path. Where a tile is written.
CAsciiString PrimarySegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);
// The same for the overlay tile, always ".dig", under the overlay path.
CAsciiString PrimaryOverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);
// The tile under the series' source path when that file exists, otherwise
// under its secondary source path, whether or not it exists there. A series
// without a secondary root has no name for a missing tile (empty): nothing
// looks for it anywhere else.
CAsciiString SegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);
// The same for the overlay tile, always ".dig", under the overlay paths.
CAsciiString OverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);

// The int part of a double, held within the int range; not-a-number gives 0.
// Damaged series values must not become undefined arithmetic.
int TruncatedInt(double p_d);
