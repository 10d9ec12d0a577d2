// viewrender: a view of a map series drawn as the window paints it, to a
// PNG file: a vector series in a tile database by the vector map view with
// its names, any other series (tile files, raster or vector) by the tile
// view.
//
//   viewrender [--table SERIES.dat] MAPROOT "SERIES NAME" EAST NORTH STEP WIDTH HEIGHT OUT.png
//
// EAST and NORTH are the centre in the series' projected metres; STEP is the
// zoom step by its percentage (2, 5, 10, 15, 20, 33, 50, 75, 100, 150, 200,
// 300, 400, 600, 800, 1200); WIDTH and HEIGHT are the view in points. The
// Series table defaults to Series.dat in $OROGRAF_RESOURCES.

#include "display/NameManager.h"
#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/NumberText.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int Usage(const char* p_szWhy)
{
    fprintf(stderr, "viewrender: %s\n(usage at the top of tools/viewrender/ViewRender.cpp)\n", p_szWhy);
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

bool StepOfPercent(int p_nPercent, EScaling& p_e)
{
    static const int s_anPercent[] = {2, 5, 10, 15, 20, 33, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200};
    for (int i = 0; i < 16; ++i) {
        if (s_anPercent[i] == p_nPercent) {
            p_e = static_cast<EScaling>(eScaling2 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::string strTable;
    int iArg = 1;
    if (iArg + 1 < argc && std::string(argv[iArg]) == "--table") {
        strTable = argv[iArg + 1];
        iArg += 2;
    } else if (const char* sz = getenv("OROGRAF_RESOURCES")) {
        strTable = std::string(sz) + "/Series.dat";
    }
    if (argc - iArg != 8)
        return Usage("eight arguments expected");
    const char* szRoot = argv[iArg];
    const std::string strName = argv[iArg + 1];
    int nEast = 0, nNorth = 0, nPercent = 0, nWidth = 0, nHeight = 0;
    EScaling eStep = eScaling100;
    if (!ParseInt(argv[iArg + 2], nEast) || !ParseInt(argv[iArg + 3], nNorth))
        return Usage("the centre is two whole numbers of metres");
    if (!ParseInt(argv[iArg + 4], nPercent) || !StepOfPercent(nPercent, eStep))
        return Usage("no zoom step of that percentage");
    if (!ParseInt(argv[iArg + 5], nWidth) || !ParseInt(argv[iArg + 6], nHeight) || nWidth < 1 || nHeight < 1
        || nWidth > 16384 || nHeight > 16384)
        return Usage("the size is 1 to 16384 points each way");
    const char* szOut = argv[iArg + 7];
    if (strTable.empty())
        return Usage("no Series table: give --table or set OROGRAF_RESOURCES");

    CMemoryTable table("Series");
    if (!table.LoadFromBinFile(strTable.c_str(), nullptr)) {
        fprintf(stderr, "viewrender: cannot read %s\n", strTable.c_str());
        return 1;
    }
    CSourceMap series;
    bool bFound = false;
    for (int i = 0; i < table.Count() && !bFound; ++i) {
        if (table.AsString(i, "sSeriesName") == strName.c_str()) {
            series.LoadFromMemoryTable(&table, i);
            series.SetPath(szRoot);
            bFound = true;
        }
    }
    if (!bFound) {
        fprintf(stderr, "viewrender: no series \"%s\" in %s\n", strName.c_str(), strTable.c_str());
        return 1;
    }
    const bool bDatabase = series.Digital() && series.IsSQLite();
    std::unique_ptr<CBaseOrografViewPort> pView;
    if (bDatabase)
        pView = std::make_unique<CVectorMapViewPort>(&series);
    else
        pView = std::make_unique<COrografViewPort>(&series);
    pView->SetCGViewPort(platform::CRect2D(0, 0, nWidth, nHeight));
    pView->SetScale(eStep, true);
    pView->SetCenter(CProjectedPoint(nEast, nNorth));
    platform::CBitmapContext context(nWidth, nHeight, platform::EPixelFormat::kRGBX);
    pView->Draw(&context, false, platform::CRect2D(0, 0, nWidth, nHeight));
    if (!context.Image().Qt().save(QString::fromLocal8Bit(szOut), "PNG")) {
        fprintf(stderr, "viewrender: cannot write %s\n", szOut);
        return 1;
    }
    if (bDatabase) {
        auto& view = static_cast<CVectorMapViewPort&>(*pView);
        printf("%d labels placed, %d tiles\n", view.NameManager() ? view.NameManager()->LabelsMade() : 0,
               view.SegmentsRequested());
    }
    return 0;
}
