// patternrender --pattern NAME|INDEX [--scale S] [--size N] OUT.png
// patternrender --class CODE [--variant V] [--layer L] [--second Z]
//               [--name TEXT] [--attribute TYPE=VALUE|TYPE:TEXT]... [--size N] OUT.png
//
// A pattern is drawn as one square of N pixels (default 256) filled with the
// pattern at S pixels a cell unit (default 1). A class is drawn over a square
// of 512 m shown in N pixels: an area with a hole, a line, a point and (with
// --name, default "Tarn Hut") a name, each a feature of the class. The random
// patterns start from the generator's initial state, so a run repeats itself.

#include "mapdata/PatternFills.h"
#include "mapdata/Symbology.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/NumberText.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: patternrender --pattern NAME|INDEX [--scale S] [--size N] OUT.png\n"
                 "       patternrender --class CODE [--variant V] [--layer L] [--second Z] [--name TEXT]\n"
                 "                     [--attribute TYPE=VALUE|TYPE:TEXT]... [--size N] OUT.png\n");
    return 2;
}

bool ParseInt(const char* p_sz, int& p_n)
{
    char* pEnd = nullptr;
    const long n = platform::ParseLong(p_sz, &pEnd);
    if (pEnd == p_sz || *pEnd || n < -1000000 || n > 1000000)
        return false;
    p_n = static_cast<int>(n);
    return true;
}

bool ParseNumber(const char* p_sz, double& p_d)
{
    char* pEnd = nullptr;
    p_d = platform::ParseDouble(p_sz, &pEnd);
    return pEnd != p_sz && !*pEnd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::string strPattern, strOut;
    int nClass = -1, nVariant = 0, nLayer = 2, nSecond = 0, nSize = 256;
    double dScale = 1;
    std::string strName = "Tarn Hut";
    std::vector<std::string> astrTexts;  // keeps attribute texts alive
    std::vector<SSampleAttribute> aAttributes;
    astrTexts.reserve(static_cast<size_t>(argc));
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const bool bValue = i + 1 < argc;
        if (strArg == "--pattern" && bValue) {
            strPattern = argv[++i];
        } else if (strArg == "--class" && bValue) {
            if (!ParseInt(argv[++i], nClass))
                return Usage();
        } else if (strArg == "--variant" && bValue) {
            if (!ParseInt(argv[++i], nVariant))
                return Usage();
        } else if (strArg == "--layer" && bValue) {
            if (!ParseInt(argv[++i], nLayer))
                return Usage();
        } else if (strArg == "--second" && bValue) {
            if (!ParseInt(argv[++i], nSecond))
                return Usage();
        } else if (strArg == "--size" && bValue) {
            if (!ParseInt(argv[++i], nSize) || nSize < 1 || nSize > 8192)
                return Usage();
        } else if (strArg == "--scale" && bValue) {
            if (!ParseNumber(argv[++i], dScale) || !(dScale > 0) || dScale > 1000)
                return Usage();
        } else if (strArg == "--name" && bValue) {
            strName = argv[++i];
        } else if (strArg == "--attribute" && bValue) {
            const std::string strSpec = argv[++i];
            const size_t iSep = strSpec.find_first_of("=:");
            int nType = 0;
            if (iSep == std::string::npos || !ParseInt(strSpec.substr(0, iSep).c_str(), nType))
                return Usage();
            SSampleAttribute attribute{nType, 0, nullptr};
            if (strSpec[iSep] == '=') {
                double d = 0;
                if (!ParseNumber(strSpec.c_str() + iSep + 1, d))
                    return Usage();
                attribute.fValue = static_cast<float>(d);
            } else {
                astrTexts.push_back(strSpec.substr(iSep + 1));
                attribute.szText = astrTexts.back().c_str();
            }
            aAttributes.push_back(attribute);
        } else if (strArg.rfind("--", 0) != 0 && strOut.empty()) {
            strOut = strArg;
        } else {
            return Usage();
        }
    }
    if (strOut.empty() || strPattern.empty() == (nClass < 0))
        return Usage();

    unsigned short anSeed[3] = {0x330E, 0xABCD, 0x1234};
    seed48(anSeed);
    platform::CBitmapContext context(nSize, nSize, platform::EPixelFormat::kRGBX);
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect({0, 0, static_cast<double>(nSize), static_cast<double>(nSize)});
    if (!strPattern.empty()) {
        int nIndex = PatternIndex(strPattern.c_str());
        if (nIndex < 0 && (!ParseInt(strPattern.c_str(), nIndex) || !PatternName(nIndex))) {
            std::fprintf(stderr, "patternrender: no pattern %s\n", strPattern.c_str());
            return 1;
        }
        auto pFeature = MakeSampleFeature(340, 0, {}, {{{0, 0}, {nSize, 0}, {nSize, nSize}, {0, nSize}}});
        FillPolygonWithImage(pFeature.get(), &context, nIndex, dScale);
    } else {
        if (!HasSymbology(nClass))
            std::fprintf(stderr, "patternrender: class %d has no style; the picture stays empty\n", nClass);
        constexpr double kSide = 512;
        context.ScaleCTM(nSize / kSide, nSize / kSide);
        DrawStyleSample(&context, nClass, nSecond, nVariant, static_cast<EDrawLayer>(nLayer), kSide,
                        strName.c_str(), aAttributes);
    }
    if (!context.Image().WritePng(strOut)) {
        std::fprintf(stderr, "patternrender: cannot write %s\n", strOut.c_str());
        return 1;
    }
    return 0;
}
