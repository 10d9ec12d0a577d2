#pragma once
// Tile databases: map series kept as one SQLite file whose table "Maps" holds
// one row per tile (FileName: the tile key without its blank; FileSize; File:
// the bytes a tile file would hold). The series reads them through its own
// connection (CSourceMap's database operations); nothing here writes to them.

#include "foundation/AsciiString.h"

// The table and its columns, in the order they are read.
inline constexpr const char* kszTileTable = "Maps";
inline constexpr const char* kszTileKeyColumn = "FileName";
inline constexpr const char* kszTileSizeColumn = "FileSize";
inline constexpr const char* kszTileContentColumn = "File";

// Loader threads share a series' connection, which needs SQLite built for
// threads (serialized mode); without that no tile database is opened.
bool TileDatabasesThreadSafe();

// The tile key as stored in a database: the key without its blanks.
CAsciiString DatabaseKey(const char* p_szKey);
