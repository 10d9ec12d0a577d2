#pragma once
// What the display tests share: the demo installation the build wrote, and
// its series as the application roots them.

#include "mapdata/SourceMap.h"

#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace displaytest {

// The map root holding the demo series ("Demo/...").
std::string DemoMapRoot();

// The series of that name from the resources' Series table, rooted at a
// map root (the demo installation by default). A missing table, series or
// installation fails the test and ends it (by an exception gtest reports).
std::unique_ptr<CSourceMap> DemoSeries(const char* p_szName, const std::string& p_strRoot = DemoMapRoot());

}  // namespace displaytest

namespace displaytest {

// RGB pixels (rows from the top) as a JPEG without chroma subsampling.
std::string RgbJpeg(const std::vector<unsigned char>& p_aRgb, int p_nWidth, int p_nHeight, int p_nQuality);

// The centre of a tile of the demo Topo50 (4000 m tiles from 1680000,
// 5660000; 6 columns and 5 rows installed).
CProjectedPoint Topo50Tile(int p_nColumn, int p_nRow);

// A series of the demo's grid and tile names (the Topo50's, raster, unless
// another demo series is named; kColumns x kRows from its origin unless
// given), every tile file holding the same bytes (hard links of one file
// where the file system allows); no tile file at all for empty bytes.
// Lives in a temporary folder.
class CTileCopies {
public:
    static constexpr int kColumns = 40, kRows = 25;

    explicit CTileCopies(const std::string& p_strTileBytes, int p_nColumns = kColumns, int p_nRows = kRows,
                         const char* p_szSeries = "Demo Topo50");
    ~CTileCopies();
    CTileCopies(const CTileCopies&) = delete;
    CTileCopies& operator=(const CTileCopies&) = delete;
    CSourceMap* Map() { return m_pMap.get(); }

private:
    std::unique_ptr<testsupport::CTempFolder> m_pFolder;
    std::unique_ptr<CSourceMap> m_pMap;
};

}  // namespace displaytest
