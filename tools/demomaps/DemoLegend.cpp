// The legends of the demo maps: every kind of feature a map draws, drawn as
// a sample by that map's own painter at that map's scale and named, stored
// as the tiles of a small series. The raster maps' samples come from the
// raster tile painter, the vector maps' from the symbology in the vector
// draw order; a point is a symbol at the sample's centre.

#include "DemoMaps.h"
#include "DemoRaster.h"

#include "foundation/MemoryTable.h"
#include "mapdata/DrawOrder.h"
#include "mapdata/SourceMap.h"
#include "mapdata/Symbology.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PainterContext.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace demo {

namespace {

// The layout, in the legend's points.
constexpr int kWidth = 512;
constexpr int kHeight = 940;
constexpr int kColumns = 2;
constexpr int kTitleHeight = 60;
constexpr int kMargin = 8;
constexpr int kSampleWidth = 96;
constexpr int kSampleHeight = 56;
// A pixel of the 1:50 000 maps at 100 % is two of the legend's points, so
// that the legend's window at its first width (256, half the legend) shows
// the symbols as large as the map does; ten metres lie on it.
constexpr double kPointsPerMapPixel = 2;
constexpr double kMetresPerMapPixel = 10;
constexpr double kSampleMetresWide = kSampleWidth / kPointsPerMapPixel * kMetresPerMapPixel;
constexpr double kSampleMetresHigh = kSampleHeight / kPointsPerMapPixel * kMetresPerMapPixel;
// The tiles hold four pixels for each of the series' pixels, each way: a
// legend printed as high as an A4 page (about 440 points wide) gets over 300
// dots to the inch, and the screen decodes them at the series' size.
constexpr int kTileDensity = 4;
// The vector maps at 1:50 000 and 100 % draw with this level of detail.
constexpr EDrawLayer kVectorLayer = kDrawLayer2;
constexpr int kVectorScale = 50000;

// How a sample shows its classes.
enum class EShape { kLine, kArea, kPoint, kSea, kLake, kTint, kName, kWaterName };

struct SKind {
    const char* szName;
    EShape eShape;
    std::vector<unsigned short> vClasses;
};

// Both looks, in the legend's order; land cover follows, then the names.
const SKind kaKinds[] = {
    {"Sea and coastline", EShape::kSea, {kClassSea, kClassCoastline}},
    {"Lake", EShape::kLake, {kClassLake}},
    {"River", EShape::kLine, {kClassRiver}},
    {"Stream", EShape::kLine, {kClassStream}},
    {"Index contour, every 100 m", EShape::kLine, {kClassIndexContour}},
    {"Contour, every 20 m", EShape::kLine, {kClassContour}},
    {"Sealed road", EShape::kLine, {kClassRoad}},
    {"Track", EShape::kLine, {kClassTrack}},
    {"Hut", EShape::kPoint, {kClassHut}},
    {"Peak", EShape::kPoint, {kClassPeak}},
    {"Forest", EShape::kArea, {kClassForest}},
    {"Scree", EShape::kArea, {kClassScree}},
    {"Rocks", EShape::kArea, {kClassRocks}},
};

struct SEntry {
    std::string strName;
    EShape eShape;
    std::vector<unsigned short> vClasses;
};

std::vector<SEntry> Entries(ELegendLook p_eLook)
{
    std::vector<SEntry> v;
    for (const SKind& kind : kaKinds)
        v.push_back({kind.szName, kind.eShape, kind.vClasses});
    if (p_eLook == ELegendLook::kRaster) {
        // The terrain's tint, then one entry for each hatch, naming the
        // land covers that share it.
        v.insert(v.begin() + 6, SEntry{"Land, tinted by height", EShape::kTint, {}});
        std::map<int, size_t> mapHatch;
        for (const SDemoCover& cover : DemoLandCover()) {
            auto it = mapHatch.find(RasterHatch(cover.nClass));
            if (it == mapHatch.end()) {
                mapHatch.emplace(RasterHatch(cover.nClass), v.size());
                v.push_back({cover.szName, EShape::kArea, {cover.nClass}});
            } else {
                SEntry& entry = v[it->second];
                std::string strName = cover.szName;
                strName[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(strName[0])));
                entry.strName += ", " + strName;
                entry.vClasses.push_back(cover.nClass);
            }
        }
        v.push_back({"Place, hut and peak names", EShape::kName, {}});
        v.push_back({"Water names", EShape::kWaterName, {}});
    } else {
        // The vector maps fill each land cover with a pattern of its own.
        for (const SDemoCover& cover : DemoLandCover())
            v.push_back({cover.szName, EShape::kArea, {cover.nClass}});
    }
    return v;
}

// Where the sample of entry i of n stands: top to bottom, then the next
// column; whole points.
QRectF SampleRect(size_t p_nEntries, size_t p_i)
{
    const int nRows = (static_cast<int>(p_nEntries) + kColumns - 1) / kColumns;
    const double dRowHeight = double(kHeight - kTitleHeight - kMargin) / nRows;
    const int nColumn = static_cast<int>(p_i) / nRows, nRow = static_cast<int>(p_i) % nRows;
    return QRectF(nColumn * (kWidth / kColumns) + kMargin, kTitleHeight + std::floor(nRow * dRowHeight),
                  kSampleWidth, kSampleHeight);
}

// ------------------------------------------------------------------ sample features

// A sample's ground: metres from its bottom-left corner.
SDemoPoint At(double p_dEast, double p_dNorth)
{
    return SDemoPoint{static_cast<int>(std::lround(p_dEast)), static_cast<int>(std::lround(p_dNorth))};
}

std::vector<SDemoPoint> Wave(double p_dNorth, double p_dAmplitude)
{
    std::vector<SDemoPoint> v;
    for (int i = 0; i <= 24; ++i) {
        const double e = 30 + (kSampleMetresWide - 60) * i / 24;
        v.push_back(At(e, p_dNorth + p_dAmplitude * std::sin(2 * 3.14159265358979 * i / 24)));
    }
    return v;
}

std::vector<SDemoPoint> Ellipse(double p_dRadiusEast, double p_dRadiusNorth)
{
    std::vector<SDemoPoint> v;
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * 3.14159265358979 * i / 32;
        v.push_back(At(kSampleMetresWide / 2 + p_dRadiusEast * std::cos(a),
                       kSampleMetresHigh / 2 + p_dRadiusNorth * std::sin(a)));
    }
    return v;
}

// The coast runs down the sample a little left of its middle.
std::vector<SDemoPoint> Coast()
{
    std::vector<SDemoPoint> v;
    for (int i = 0; i <= 12; ++i)
        v.push_back(
            At(kSampleMetresWide * 0.4 + 25 * std::sin(i * 1.3), kSampleMetresHigh - kSampleMetresHigh * i / 12));
    return v;
}

// A feature of the class as the world holds it (its attributes: a road's
// surface and width, a track's use) on the sample's ground.
SDemoFeature Sample(const SDemoWorld& p_world, unsigned short p_nClass, bool p_bPolygon,
                    std::vector<std::vector<SDemoPoint>> p_vPaths)
{
    SDemoFeature f;
    for (const SDemoFeature& feature : p_world.vFeatures)
        if (feature.nClass == p_nClass) {
            f = feature;
            break;
        }
    f.nClass = p_nClass;
    f.bPolygon = p_bPolygon;
    f.vPaths = std::move(p_vPaths);
    return f;
}

std::vector<SDemoFeature> SampleFeatures(const SDemoWorld& p_world, const SEntry& p_entry)
{
    const double w = kSampleMetresWide, h = kSampleMetresHigh;
    std::vector<SDemoFeature> v;
    if (p_entry.eShape == EShape::kSea) {
        // Land east of the coast, sea west of it.
        std::vector<SDemoPoint> vSea = Coast();
        vSea.push_back(At(0, 0));
        vSea.push_back(At(0, h));
        std::vector<SDemoPoint> vLand = Coast();
        vLand.push_back(At(w, 0));
        vLand.push_back(At(w, h));
        v.push_back(Sample(p_world, kClassLand, true, {vLand}));
        v.push_back(Sample(p_world, kClassSea, true, {vSea}));
        v.push_back(Sample(p_world, kClassCoastline, false, {Coast()}));
        return v;
    }
    // The land under every other sample.
    v.push_back(Sample(p_world, kClassLand, true, {{At(0, 0), At(w, 0), At(w, h), At(0, h)}}));
    for (const unsigned short nClass : p_entry.vClasses) {
        switch (p_entry.eShape) {
        case EShape::kLine: v.push_back(Sample(p_world, nClass, false, {Wave(h / 2, h / 4)})); break;
        case EShape::kArea:
            v.push_back(Sample(p_world, nClass, true,
                               {{At(w * 0.12, h * 0.15), At(w * 0.88, h * 0.15), At(w * 0.95, h * 0.5),
                                 At(w * 0.88, h * 0.85), At(w * 0.12, h * 0.85), At(w * 0.05, h * 0.5)}}));
            break;
        case EShape::kPoint: v.push_back(Sample(p_world, nClass, false, {{At(w / 2, h / 2)}})); break;
        case EShape::kLake: v.push_back(Sample(p_world, nClass, true, {Ellipse(w * 0.32, h * 0.3)})); break;
        default: break;
        }
    }
    return v;
}

// ------------------------------------------------------------------ the two looks

// A sample of the raster maps, on a painter in the sample's map pixels.
void DrawRasterSample(QPainter& p_painter, const SDemoWorld& p_world, const SEntry& p_entry)
{
    const double w = kSampleMetresWide / kMetresPerMapPixel, h = kSampleMetresHigh / kMetresPerMapPixel;
    const QTransform toPixels(1 / kMetresPerMapPixel, 0, 0, -1 / kMetresPerMapPixel, 0, h);
    // The terrain: the sea's colour west of the coast, else the land's at
    // a low height; the land's tint from the sea to the summit.
    const QColor colourLand = RasterLandColour(300);
    if (p_entry.eShape == EShape::kTint) {
        QLinearGradient gradient(0, 0, w, 0);
        for (int nHeight = 0; nHeight <= 2500; nHeight += 250)
            gradient.setColorAt(nHeight / 2500.0, RasterLandColour(nHeight));
        p_painter.fillRect(QRectF(0, 0, w, h), gradient);
        return;
    }
    p_painter.fillRect(QRectF(0, 0, w, h), colourLand);
    if (p_entry.eShape == EShape::kSea) {
        QPolygonF sea;
        for (const SDemoPoint& pt : Coast())
            sea << toPixels.map(QPointF(pt.nEast, pt.nNorth));
        sea << QPointF(0, h) << QPointF(0, 0);
        p_painter.setPen(Qt::NoPen);
        p_painter.setBrush(RasterLandColour(-1));
        p_painter.drawPolygon(sea);
        p_painter.setBrush(Qt::NoBrush);
    }
    if (p_entry.eShape == EShape::kName || p_entry.eShape == EShape::kWaterName) {
        SRasterName name;
        name.eKind = p_entry.eShape == EShape::kName ? EDemoName::kHut : EDemoName::kLake;
        name.strText = p_entry.eShape == EShape::kName ? "Hut" : "Lake";
        name.dBaselineEast = 12 * kMetresPerMapPixel;
        name.dBaselineNorth = (h / 2 - 4) * kMetresPerMapPixel;
        DrawRasterName(p_painter, name, toPixels);
        return;
    }
    for (const SDemoFeature& f : SampleFeatures(p_world, p_entry))
        DrawRasterFeature(p_painter, f, toPixels, false);
}

// A sample of the vector maps: the features in the vector draw order, on a
// context in the sample's metres.
void DrawVectorSample(platform::CGraphicsContext& p_context, const SDemoWorld& p_world, const SEntry& p_entry)
{
    std::vector<std::unique_ptr<CDigitalMapFeature>> vFeatures;
    for (const SDemoFeature& f : SampleFeatures(p_world, p_entry)) {
        std::vector<SSampleAttribute> vAttributes;
        for (const auto& numeric : f.vNumeric)
            vAttributes.push_back({numeric.first, numeric.second, nullptr});
        for (const auto& text : f.vText)
            vAttributes.push_back({text.first, 0, text.second.c_str()});
        std::vector<std::vector<std::pair<int, int>>> vPaths;
        for (const std::vector<SDemoPoint>& path : f.vPaths) {
            vPaths.emplace_back();
            for (const SDemoPoint& pt : path)
                vPaths.back().emplace_back(pt.nEast, pt.nNorth);
        }
        if (auto pFeature = MakeSampleFeature(f.nClass, 0, vAttributes, vPaths))
            vFeatures.push_back(std::move(pFeature));
    }
    // The land (or the sea) covers the whole sample. The database series
    // draws these classes at this level of detail as the file series does
    // at this scale.
    RunDrawOrder(
        FileDrawOrder(), FileScaleBit(kVectorScale), false,
        [&](unsigned short p_nClass, int p_nVariant) {
            p_context.SaveGState();
            for (const auto& pFeature : vFeatures)
                if (pFeature->Class() == p_nClass)
                    Draw(pFeature.get(), &p_context, p_nVariant, kVectorLayer);
            p_context.RestoreGState();
        },
        [] {});
}

}  // namespace

std::vector<SLegendEntry> DemoLegendEntries(ELegendLook p_eLook)
{
    const std::vector<SEntry> vEntries = Entries(p_eLook);
    std::vector<SLegendEntry> v;
    for (size_t i = 0; i < vEntries.size(); ++i) {
        const QRectF rect = SampleRect(vEntries.size(), i);
        v.push_back({vEntries[i].strName, vEntries[i].vClasses, static_cast<int>(rect.left()),
                     static_cast<int>(rect.top()), static_cast<int>(rect.width()), static_cast<int>(rect.height())});
    }
    return v;
}

QImage DemoLegendPicture(const SDemoWorld& p_world, ELegendLook p_eLook, int p_nDensity)
{
    const int k = std::max(1, p_nDensity);
    QImage image(kWidth * k, kHeight * k, QImage::Format_RGB888);
    image.fill(Qt::white);
    const std::vector<SEntry> vEntries = Entries(p_eLook);
    auto sampleRect = [&](size_t i) { return SampleRect(vEntries.size(), i); };
    // Scattered-dot patterns take their places from the process's random
    // sequence: started afresh, the legend is the same every time.
    srand48(0);
    if (p_eLook == ELegendLook::kVector) {
        // Y up from the bottom-left, as tiles are drawn.
        platform::CPainterContext context(image);
        context.ScaleCTM(k, k);
        for (size_t i = 0; i < vEntries.size(); ++i) {
            const QRectF rect = sampleRect(i);
            context.SaveGState();
            context.TranslateCTM(rect.left(), kHeight - rect.bottom());
            context.ClipToRect(platform::CRect2D(0, 0, kSampleWidth, kSampleHeight));
            context.ScaleCTM(kPointsPerMapPixel / kMetresPerMapPixel, kPointsPerMapPixel / kMetresPerMapPixel);
            DrawVectorSample(context, p_world, vEntries[i]);
            context.RestoreGState();
        }
        context.Flush();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The map's hatches are pixel patterns: here they grow with the map's pixels.
    painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    painter.scale(k, k);
    if (p_eLook == ELegendLook::kRaster) {
        for (size_t i = 0; i < vEntries.size(); ++i) {
            const QRectF rect = sampleRect(i);
            painter.save();
            painter.setClipRect(rect);
            painter.translate(rect.topLeft());
            painter.scale(kPointsPerMapPixel, kPointsPerMapPixel);
            DrawRasterSample(painter, p_world, vEntries[i]);
            painter.restore();
        }
    }
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, kWidth, kTitleHeight), Qt::AlignCenter, "Legend");
    font.setPixelSize(17);
    font.setBold(false);
    painter.setFont(font);
    for (size_t i = 0; i < vEntries.size(); ++i) {
        const QRectF rect = sampleRect(i);
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(rect);
        painter.setPen(Qt::black);
        const double dLeft = rect.right() + kMargin;
        const double dRight = std::floor(rect.left() / (kWidth / kColumns) + 1) * (kWidth / kColumns) - kMargin;
        painter.drawText(QRectF(dLeft, rect.top() - 4, dRight - dLeft, kSampleHeight + 8),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                         QString::fromUtf8(vEntries[i].strName.c_str()));
    }
    painter.end();
    return image;
}

bool WriteDemoLegends(const char* p_szResourceFolder, uint32_t p_nSeed, std::string& p_strError)
{
    const std::string strSeriesPath = std::string(p_szResourceFolder) + "/Series.dat";
    CMemoryTable table("Series");
    if (!table.LoadFromBinFile(strSeriesPath.c_str(), nullptr)) {
        p_strError = "cannot read " + strSeriesPath;
        return false;
    }
    const std::string strPlacesPath = std::string(p_szResourceFolder) + "/Places.dat";
    CMemoryTable places("Places");
    std::vector<SDemoPlace> vPlaces;
    if (!places.LoadFromBinFile(strPlacesPath.c_str(), nullptr)) {
        p_strError = "cannot read " + strPlacesPath;
        return false;
    }
    if (!DemoPlacesFromTable(places, vPlaces, p_strError))
        return false;
    const CDemoTerrain terrain(p_nSeed, vPlaces);
    SDemoWorld world;
    BuildDemoWorld(terrain, vPlaces, world);
    for (int iRow = 0; iRow < table.Count(); ++iRow) {
        CSourceMap series;
        series.LoadFromMemoryTable(&table, iRow);
        if (CAsciiString(series.SeriesId()).CompareNoCase("Legend") != 0)
            continue;
        series.SetPath(p_szResourceFolder);
        const int nPixels = series.SourceSegmentPixelSize().cx * kTileDensity;
        const int g = series.AddressUnit();
        if (nPixels <= 0 || nPixels % kWidth != 0 || nPixels > 4 * 4096 || g <= 0 || series.Digital()
            || series.Encrypted()) {
            p_strError = std::string("legend ") + series.SeriesName()
                         + " is no plain raster series of a whole multiple of 128 pixels a tile";
            return false;
        }
        // The look of the maps that name it.
        ELegendLook eLook = ELegendLook::kRaster;
        for (int iMap = 0; iMap < table.Count(); ++iMap) {
            CSourceMap map;
            map.LoadFromMemoryTable(&table, iMap);
            if (map.Digital() && CAsciiString(map.Legend()).CompareNoCase(series.SeriesName()) == 0)
                eLook = ELegendLook::kVector;
        }
        const QImage picture = DemoLegendPicture(world, eLook, nPixels / kWidth);
        for (int j = 0; j * nPixels < picture.height(); ++j) {
            QImage tile(nPixels, nPixels, QImage::Format_RGB888);
            tile.fill(Qt::white);
            QPainter painter(&tile);
            painter.drawImage(0, -j * nPixels, picture);
            painter.end();
            std::vector<unsigned char> vJpeg;
            if (!EncodeJpeg(tile, vJpeg)) {
                p_strError = "cannot encode a legend tile";
                return false;
            }
            const std::string strPath = std::string(series.SourcePath()) +
                                        static_cast<const char*>(SegmentRelativeName(j * g, 0, ".jpg"));
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(strPath).parent_path(), ec);
            std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(vJpeg.data()), static_cast<std::streamsize>(vJpeg.size()));
            if (ec || !out.flush()) {
                p_strError = "cannot write " + strPath;
                return false;
            }
        }
    }
    return true;
}

}  // namespace demo
