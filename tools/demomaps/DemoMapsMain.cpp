// demomaps: the demo installation.
//   demomaps resources FOLDER
//       Roads.dat, Addresses.dat and the national altitude grid, beside the
//       Places.dat already in FOLDER, and the tiles of the legend series
//       that FOLDER's Series.dat names (done at build time).
//   demomaps install [--if-missing] [MAPROOT [RESOURCES]]
//       The demo series of Series.dat under MAPROOT (default: the user's map
//       folder), from the tables in RESOURCES (default: the application's
//       resources folder). With --if-missing nothing happens when MAPROOT
//       already holds a "Demo" folder; otherwise the series are made in a
//       staging folder beside it and moved into place whole, so that an
//       interrupted run leaves no half installation.
//   demomaps features [DBFOLDER [RESOURCES]]
//       The demo features (huts, a timed track, a navigation route) in a new
//       feature store in DBFOLDER (default: the user's database folder);
//       nothing happens when the folder holds a store already.
// The seed is fixed, so the same build always makes the same bytes.

#include "DemoMaps.h"

#include "foundation/AsciiString.h"
#include "foundation/SystemUtilities.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: demomaps resources FOLDER\n"
                         "       demomaps install [--if-missing] [MAPROOT [RESOURCES]]\n"
                         "       demomaps features [DBFOLDER [RESOURCES]]\n");
    return 2;
}

std::string Taken(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return pstr ? std::string(static_cast<const char*>(*pstr)) : std::string();
}

int Fail(const std::string& p_strError)
{
    std::fprintf(stderr, "demomaps: %s\n", p_strError.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string strError;
    if (std::strcmp(argv[1], "resources") == 0) {
        if (argc != 3)
            return Usage();
        if (!demo::WriteDemoResources(argv[2], demo::kDefaultSeed, strError))
            return Fail(strError);
        // The legend is drawn with fonts; no display is used.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QGuiApplication app(argc, argv);
        return demo::WriteDemoLegends(argv[2], demo::kDefaultSeed, strError) ? 0 : Fail(strError);
    }
    if (std::strcmp(argv[1], "features") == 0) {
        if (argc > 4)
            return Usage();
        const std::string strFolder = argc > 2 ? argv[2] : Taken(DefaultDatabasePath());
        const std::string strResources = argc > 3 ? argv[3] : Taken(GetResourcePath());
        bool bMade = false;
        if (!demo::WriteDemoFeatures(strFolder.c_str(), strResources.c_str(), bMade, strError))
            return Fail(strError);
        if (bMade)
            std::printf("Demo features written into %s\n", strFolder.c_str());
        return 0;
    }
    if (std::strcmp(argv[1], "install") != 0)
        return Usage();
    int iArg = 2;
    const bool bIfMissing = iArg < argc && std::strcmp(argv[iArg], "--if-missing") == 0;
    if (bIfMissing)
        ++iArg;
    if (argc - iArg > 2)
        return Usage();
    // The raster tiles are drawn with fonts, which need a GUI application;
    // no display is used.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string strRoot = iArg < argc ? argv[iArg] : Taken(InstalledMapPath());
    const std::string strResources = iArg + 1 < argc ? argv[iArg + 1] : Taken(GetResourcePath());
    if (strRoot.empty())
        return Fail("no map folder");

    if (!bIfMissing)
        return demo::WriteDemoInstallation(strRoot.c_str(), strResources.c_str(), demo::kDefaultSeed, strError)
                   ? 0
                   : Fail(strError);
    bool bMade = false;
    if (!demo::InstallDemoIfMissing(strRoot.c_str(), strResources.c_str(), demo::kDefaultSeed, bMade, strError))
        return Fail(strError);
    if (bMade)
        std::printf("Demo maps (synthetic) installed in %s/%s\n", strRoot.c_str(), demo::kszDemoFolder);
    return 0;
}
