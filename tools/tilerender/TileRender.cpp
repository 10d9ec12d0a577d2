// tilerender: one tile of a map series, or a square block of tiles around
// it, to a PNG file, through the same loading and drawing the map views use.
//
//   tilerender [options] MAPFOLDER "ROW COLUMN" OUT.png
//
// The series comes from a Series table file (--table FILE --name NAME) or is
// described on the command line:
//   --path DIR          series folder, or tile database "name.sqlite", under MAPFOLDER
//   --vector            vector tiles (.dig, or vector records of a database)
//   --encrypted         enciphered raster tiles (.jenc)
//   --3d                raster tiles may carry an altitude trailer
//   --format N          vector record format (default 1)
//   --scale N           real scale denominator (default 50000)
//   --pixels N          tile side in pixels (default 400)
//   --resolution R      metres a pixel (default 2.5)
//   --scale-factor F    tile key units a pixel (default 1)
//   --origin E,N        the series' origin in metres (default 0,0)
//   --grid-spacing N    map grid spacing in metres (default 1000)
//   --series-grid       the vector series draws its own grid
//   --overlay-path DIR  overlay folder under MAPFOLDER
// What to draw:
//   --layer N           draw layer 0..4 (default 2)
//   --print             the tile as made for a printer
//   --size N            requested side in pixels (default: the series' tile side)
//   --grid              grid lines over the tile
//   --overlay           the overlay tile over it
//   --block N           N x N tiles with the given one in the middle, north up
//                       (tiles with no picture are left white)
// Exit status 0 when a picture was written, 1 for a blank tile or one that
// could not be decoded (for a block: when no tile drew), 2 for a usage error.

#include "TableFileWriter.h"
#include "TileBlock.h"

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/system/NumberText.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace {

int Usage(const char* p_szWhy)
{
    fprintf(stderr, "tilerender: %s\n(usage at the top of tools/tilerender/TileRender.cpp)\n", p_szWhy);
    return 2;
}

bool ParseInt(const char* p_sz, int& p_n)
{
    char* pEnd = nullptr;
    const long n = platform::ParseLong(p_sz, &pEnd);
    if (!pEnd || pEnd == p_sz || *pEnd || n < -2147483647L || n > 2147483647L)
        return false;
    p_n = static_cast<int>(n);
    return true;
}

bool ParseReal(const char* p_sz, double& p_d)
{
    char* pEnd = nullptr;
    p_d = platform::ParseDouble(p_sz, &pEnd);
    return pEnd && pEnd != p_sz && !*pEnd;
}

// One Series row built from the options, made into a table as the table
// writer makes every resource table.
class CSeriesRow {
public:
    void Text(const char* p_szName, const std::string& p_str) { m_aColumns.push_back({p_szName, eftText, p_str}); }
    void Int(const char* p_szName, int p_n) { m_aColumns.push_back({p_szName, eftInteger, p_n}); }
    void Bool(const char* p_szName, bool p_b) { m_aColumns.push_back({p_szName, eftBool, p_b}); }
    void Double(const char* p_szName, double p_d) { m_aColumns.push_back({p_szName, eftDouble, p_d}); }

    bool Load(CMemoryTable& p_table) const
    {
        CTableFileWriter writer;
        for (const SColumn& c : m_aColumns)
            writer.AddField(c.strName.c_str(), c.eType);
        for (const SColumn& c : m_aColumns) {
            if (auto* pstr = std::get_if<std::string>(&c.value))
                writer.WriteText(pstr->c_str());
            else if (auto* pn = std::get_if<int>(&c.value))
                writer.WriteInteger(*pn);
            else if (auto* pb = std::get_if<bool>(&c.value))
                writer.WriteBool(*pb);
            else
                writer.WriteDouble(std::get<double>(c.value));
        }
        std::string strError;
        if (!writer.Finish(strError))
            return false;
        writer.Stream().SetPosition(0);
        p_table.LoadFromStreamReader(&writer.Stream(), nullptr);
        return p_table.Count() == 1;
    }

private:
    struct SColumn {
        std::string strName;
        EFieldType eType;
        std::variant<std::string, int, bool, double> value;
    };
    std::vector<SColumn> m_aColumns;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::string strTable, strName, strPath, strOverlayPath;
    bool bVector = false, bEncrypted = false, b3D = false, bSeriesGrid = false;
    int nFormat = 1, nScale = 50000, nPixels = 400, nEast = 0, nNorth = 0, nGridSpacing = 1000;
    double dResolution = 2.5, dScaleFactor = 1;
    int nLayer = 2, nSize = 0, nBlock = 0;
    bool bPrint = false, bGrid = false, bOverlay = false;
    std::vector<const char*> aszArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto text = [&](std::string& p_str) {
            const char* sz = value();
            p_str = sz ? sz : "";
            return !p_str.empty();
        };
        bool bOk = true;
        if (strArg == "--table")
            bOk = text(strTable);
        else if (strArg == "--name")
            bOk = text(strName);
        else if (strArg == "--path")
            bOk = text(strPath);
        else if (strArg == "--overlay-path")
            bOk = text(strOverlayPath);
        else if (strArg == "--vector")
            bVector = true;
        else if (strArg == "--encrypted")
            bEncrypted = true;
        else if (strArg == "--3d")
            b3D = true;
        else if (strArg == "--series-grid")
            bSeriesGrid = true;
        else if (strArg == "--print")
            bPrint = true;
        else if (strArg == "--grid")
            bGrid = true;
        else if (strArg == "--overlay")
            bOverlay = true;
        else if (strArg == "--format") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nFormat);
        } else if (strArg == "--scale") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nScale);
        } else if (strArg == "--pixels") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nPixels) && nPixels > 0;
        } else if (strArg == "--resolution") {
            const char* sz = value();
            bOk = sz && ParseReal(sz, dResolution) && dResolution > 0;
        } else if (strArg == "--scale-factor") {
            const char* sz = value();
            bOk = sz && ParseReal(sz, dScaleFactor) && dScaleFactor > 0;
        } else if (strArg == "--grid-spacing") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nGridSpacing);
        } else if (strArg == "--layer") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nLayer) && nLayer >= 0 && nLayer <= 4;
        } else if (strArg == "--size") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nSize) && nSize > 0;
        } else if (strArg == "--block") {
            const char* sz = value();
            bOk = sz && ParseInt(sz, nBlock) && nBlock > 0 && nBlock <= 64;
        } else if (strArg == "--origin") {
            const char* sz = value();
            const char* szComma = sz ? strchr(sz, ',') : nullptr;
            bOk = szComma && ParseInt(std::string(sz, szComma).c_str(), nEast) && ParseInt(szComma + 1, nNorth);
        } else if (strArg.rfind("--", 0) == 0) {
            return Usage(("unknown option " + strArg).c_str());
        } else {
            aszArgs.push_back(argv[i]);
        }
        if (!bOk)
            return Usage(("bad value for " + strArg).c_str());
    }
    if (aszArgs.size() != 3)
        return Usage("expected MAPFOLDER, \"ROW COLUMN\" and OUT.png");

    // The tile key: two padded offsets, with a blank (as shown) or without (as stored).
    const std::string strKey = aszArgs[1];
    const size_t nBlank = strKey.find(' ');
    const std::string strRow = nBlank == std::string::npos ? strKey.substr(0, strKey.size() / 2) : strKey.substr(0, nBlank);
    const std::string strColumn = nBlank == std::string::npos ? strKey.substr(strKey.size() / 2) : strKey.substr(nBlank + 1);
    int nRow = 0, nColumn = 0;
    if (!ParsePaddedOffset(strRow.c_str(), static_cast<int>(strRow.size()), nRow)
        || !ParsePaddedOffset(strColumn.c_str(), static_cast<int>(strColumn.size()), nColumn))
        return Usage("the tile key is two offsets padded to 6 places, such as \"000400 000800\"");

    CMemoryTable table("Series");
    int iRow = 0;
    if (!strTable.empty()) {
        if (!table.LoadFromBinFile(strTable.c_str(), ""))
            return Usage("the Series table cannot be read");
        for (iRow = 0; iRow < table.Count(); ++iRow)
            if (table.AsString(iRow, "sSeriesName").CompareNoCase(strName.c_str()) == 0)
                break;
        if (iRow == table.Count())
            return Usage("no series of that name in the table");
    } else {
        if (strPath.empty())
            return Usage("give --path (or --table and --name)");
        CSeriesRow row;
        row.Text("sSeriesName", "tilerender");
        row.Text("sSeriesPath", strPath);
        row.Text("sOverlayPath", strOverlayPath);
        row.Bool("bDigital", bVector);
        row.Bool("bEncrypted", bEncrypted);
        row.Bool("b3D", b3D);
        row.Bool("bSeriesHasGrid", bSeriesGrid);
        row.Int("iDigitalFormat", nFormat);
        row.Int("fScale", nScale);
        row.Double("fPixelsPerSegment", nPixels);
        row.Double("fResolution", dResolution);
        row.Double("fScaleFactor", dScaleFactor);
        row.Int("iGridSpacing", nGridSpacing);
        row.Double("fEastOrigin", nEast);
        row.Double("fNorthOrigin", nNorth);
        if (!row.Load(table))
            return Usage("the series described cannot be made into a table");
    }
    CSourceMap series;
    series.LoadFromMemoryTable(&table, iRow);
    series.SetPath(aszArgs[0]);

    tilerender::STileDrawing drawing;
    drawing.nLayer = nLayer;
    drawing.bPrint = bPrint;
    drawing.bGrid = bGrid;
    drawing.bOverlay = bOverlay;
    drawing.nSide = nSize;
    platform::CImage image;
    if (nBlock > 0) {
        int nDrawn = 0;
        image = tilerender::RenderBlock(series, nRow, nColumn, nBlock, drawing, nDrawn);
        if (nDrawn == 0) {
            fprintf(stderr, "tilerender: no tile of the block has a picture\n");
            return 1;
        }
    } else {
        image = tilerender::RenderTile(series, nRow, nColumn, drawing);
        if (image.IsNull()) {
            const CProjectedPoint ptCentre = series.SegmentRect(nColumn, nRow).Center();
            fprintf(stderr, "tilerender: %s: no picture (tile missing, empty or damaged)\n",
                    static_cast<const char*>(series.IsSQLite() ? series.RecordKey(ptCentre)
                                                               : series.SegmentFileName(ptCentre)));
            return 1;
        }
    }
    if (!image.WritePng(aszArgs[2])) {
        fprintf(stderr, "tilerender: cannot write %s\n", aszArgs[2]);
        return 1;
    }
    return 0;
}
