// scenerender: builds the 3D scene of one camera over a map series, loads
// the tiles it chose and draws them off screen into a PNG file.
//
//   scenerender MAPROOT SERIES EAST NORTH CLEARANCE DX DY DZ WIDTH HEIGHT OUT.png [FEATURES]
//
// The camera looks at (EAST, NORTH) on the ground of the series' projection
// from CLEARANCE metres above it, the eye in direction (DX, DY, DZ) (east,
// up, north) from there. The resources (Series.dat, 3DNZAltitudeGrid.dat)
// are those of the build or of OROGRAF_RESOURCES. With FEATURES, a folder
// holding a feature store, the stored features are painted on the tiles.
#include "ScenePainter.h"

#include "mapdata/SourceMap.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage(const char* p_szWhy)
{
    std::fprintf(stderr,
                 "scenerender: %s\n"
                 "usage: scenerender MAPROOT SERIES EAST NORTH CLEARANCE DX DY DZ WIDTH HEIGHT OUT.png [FEATURES]\n",
                 p_szWhy);
    return 2;
}

template <typename T>
bool Parse(const char* p_sz, T& p_value)
{
    const char* pEnd = p_sz + std::strlen(p_sz);
    const auto result = std::from_chars(p_sz, pEnd, p_value);
    return result.ec == std::errc() && result.ptr == pEnd;
}

}  // namespace

int main(int argc, char** argv)
{
    // No window is shown: the picture is drawn through EGL.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 12 && argc != 13)
        return Usage("wrong number of arguments");
    int nEast = 0, nNorth = 0, nWidth = 0, nHeight = 0;
    short nClearance = 0;
    double dX = 0, dY = 0, dZ = 0;
    if (!Parse(argv[3], nEast) || !Parse(argv[4], nNorth) || !Parse(argv[5], nClearance) || !Parse(argv[6], dX) ||
        !Parse(argv[7], dY) || !Parse(argv[8], dZ) || !Parse(argv[9], nWidth) || !Parse(argv[10], nHeight))
        return Usage("a number cannot be read");
    if (nWidth < 1 || nHeight < 1 || nWidth > 8192 || nHeight > 8192)
        return Usage("the picture must be 1 to 8192 pixels wide and high");
    if (dY <= 0 || nClearance <= 0)
        return Usage("the eye must be above the ground");

    std::string strError;
    std::unique_ptr<CSourceMap> pSeries = scenerender::LoadSeries(argv[1], argv[2], strError);
    if (!pSeries)
        return Usage(strError.c_str());
    std::unique_ptr<scenerender::CScenePainter> pPainter = scenerender::CScenePainter::Create(nWidth, nHeight, strError);
    if (!pPainter) {
        std::fprintf(stderr, "scenerender: no off-screen OpenGL: %s\n", strError.c_str());
        return 1;
    }
    scenerender::CSceneFeatures features;
    C3DOrografViewPort view(pSeries.get(), false);
    view.SetCGViewPort(platform::CRect2D(0, 0, nWidth, nHeight));
    if (argc == 13 && !features.Open(argv[12], view, strError))
        return Usage(strError.c_str());
    scenerender::SCamera camera;
    camera.ptLookAt.Set(nEast, nNorth);
    camera.nClearance = nClearance;
    camera.vDirectionToEye = C3DVector(dX, dY, dZ, 1);
    std::unique_ptr<C3DScene> pScene(scenerender::BuildScene(view, camera));
    pScene->StartSegmentLoading();
    pPainter->DrawScene(*pScene, false);
    if (!pPainter->SavePNG(argv[11])) {
        std::fprintf(stderr, "scenerender: cannot write %s\n", argv[11]);
        return 1;
    }
    std::printf("%d tiles, %d user features\n", pScene->Count(), features.Count());
    return 0;
}
