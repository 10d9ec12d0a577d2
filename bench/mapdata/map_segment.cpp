// Loading tiles, side by side in one run with what lies under them: a 400 ×
// 400 raster tile from a .jpg and a .jenc file against tjDecompress2 on the
// same JPEG bytes in memory, and a full-detail 512 × 512 vector tile read,
// decompressed, decoded and drawn in its series' draw order against the same
// paths drawn as one plain fill or stroke each.
#include "foundation/ByteStream.h"
#include "mapdata/DesCipher.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include "BenchSupport.h"
#include "JpegBenchSupport.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::CRandom;
using bench::TileJpeg;

constexpr int kLeft = 1200000, kBottom = 5000000, kTileMetres = 2000;
constexpr int kVectorSide = 512;

std::string Folder()
{
    static const std::string s_str =
        (std::filesystem::temp_directory_path() / ("bench_map_segment." + std::to_string(getpid()))).string();
    return s_str;
}

void Put(const std::string& p_strPath, const void* p_pData, size_t p_nSize)
{
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary).write(static_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
}

// ------------------------------------------------------------------ raster

// A file series of one tile at row 0, column 0.
class CBenchSeries {
public:
    CBenchSeries(const char* p_szFolder, bool p_bDigital, bool p_bEncrypted)
    {
        m_series.SetSeriesDirectory(p_szFolder);
        m_series.SetDigital(p_bDigital);
        m_series.SetEncrypted(p_bEncrypted);
        m_series.SetRealScale(50000);
        CProjectedSize size;
        size.Set(kTileMetres, kTileMetres);
        m_series.SetGridSize(size);
        m_series.SetSourceSegmentSize(size);
        m_series.SetPath(Folder().c_str());
    }
    std::string TilePath() const
    {
        return std::string(m_series.SourcePath()) + (m_series.Digital() ? "/000000/000000.dig"
                                                     : m_series.Encrypted() ? "/000000/000000.jenc"
                                                                            : "/000000/000000.jpg");
    }
    // Made and loaded as a view's loader does it.
    bool LoadTile(CSize p_size, EDrawLayer p_eLayer)
    {
        CMapSegment tile;
        tile.SetSourceMap(&m_series);
        tile.SetBounds(kLeft, kBottom + kTileMetres, kLeft + kTileMetres, kBottom);
        tile.Init(0, 0, p_size, false, p_eLayer);
        tile.Load(false, false);
        return !tile.Blank() && !tile.Image().IsNull();
    }

private:
    CSourceMap m_series;
};

void BM_RasterTile_tjDecompress2_Reference(benchmark::State& p_state)
{
    bench::DecodeWithTurboJpeg(p_state, TileJpeg());
}

void BM_RasterTile_LoadJpg(benchmark::State& p_state)
{
    CBenchSeries series("Jpg", false, false);
    Put(series.TilePath(), TileJpeg().data(), TileJpeg().size());
    for (auto _ : p_state)
        if (!series.LoadTile(CSize(400, 400), kDrawLayer2))
            p_state.SkipWithError("no picture");
}

void BM_RasterTile_LoadJenc(benchmark::State& p_state)
{
    CBenchSeries series("Jenc", false, true);
    std::vector<uint8_t> a = TileJpeg();
    unsigned char abKey[8], abIV[8];
    GetTileCipher(abKey, abIV);
    CDesKey key(abKey);
    key.SetMode(eModeCBC);
    key.SetInitialisationVector(abIV);
    key.Encrypt(a.data(), a.size(), 256);
    Put(series.TilePath(), a.data(), a.size());
    for (auto _ : p_state)
        if (!series.LoadTile(CSize(400, 400), kDrawLayer2))
            p_state.SkipWithError("no picture");
}

// ------------------------------------------------------------------ vector

// A wandering line of p_nPoints from a random start, as int16 steps.
void WriteLine(CByteStream& p_s, CRandom& p_random, int p_nPoints)
{
    p_s.WriteShort(1);
    p_s.WriteShort(static_cast<short>(p_nPoints));
    p_s.WriteChar(1);
    p_s.WriteInteger(kLeft + p_random.Between(0, kTileMetres));
    p_s.WriteInteger(kBottom + p_random.Between(0, kTileMetres));
    for (int i = 1; i < p_nPoints; ++i) {
        p_s.WriteShort(static_cast<short>(p_random.Between(-40, 40)));
        p_s.WriteShort(static_cast<short>(p_random.Between(-40, 40)));
    }
}

// A closed ring around a random centre.
void WriteArea(CByteStream& p_s, CRandom& p_random, int p_nPoints)
{
    const int x = kLeft + p_random.Between(0, kTileMetres), y = kBottom + p_random.Between(0, kTileMetres);
    const int r = p_random.Between(40, 250);
    p_s.WriteShort(1);
    p_s.WriteShort(static_cast<short>(p_nPoints));
    p_s.WriteChar(2);
    for (int i = 0; i < p_nPoints; ++i) {
        const double a = 2 * M_PI * i / p_nPoints;
        const int rr = r + p_random.Between(-r / 4, r / 4);
        p_s.WriteInteger(x + static_cast<int>(rr * std::cos(a)));
        p_s.WriteInteger(y + static_cast<int>(rr * std::sin(a)));
    }
}

// A dense 1:50 000 tile in record format 0: contour-like and road lines,
// rivers, vegetation and lake areas, and point symbols.
const CByteStream& VectorPayload()
{
    static const CByteStream s_payload = [] {
        struct SKind {
            unsigned short nClass;
            int nCount, nPoints;
            bool bArea;
        };
        const SKind akinds[] = {
            {332, 60, 24, true},  {305, 40, 24, true},  {349, 20, 16, true}, {18, 120, 40, false},
            {24, 150, 60, false}, {5, 80, 40, false},   {43, 500, 80, false}, {2013, 100, 30, false},
            {12, 80, 1, false},   {46, 60, 1, false},   {63, 60, 1, false},
        };
        CRandom random;
        CByteStream s;
        int nCount = 0;
        for (const SKind& k : akinds)
            nCount += k.nCount;
        s.WriteInteger(nCount);
        for (const SKind& k : akinds)
            for (int i = 0; i < k.nCount; ++i) {
                s.WriteShort(static_cast<short>(k.nClass));
                s.WriteShort(0);
                s.WriteShort(0);
                if (k.bArea)
                    WriteArea(s, random, k.nPoints);
                else
                    WriteLine(s, random, k.nPoints);
            }
        return s;
    }();
    return s_payload;
}

void BM_VectorTile_LoadAndDraw512(benchmark::State& p_state)
{
    CBenchSeries series("Dig", true, false);
    CByteStream payload = VectorPayload(), block;
    payload.Compress(&block);
    Put(series.TilePath(), block.GetData(), static_cast<size_t>(block.GetSize()));
    for (auto _ : p_state)
        if (!series.LoadTile(CSize(kVectorSide, kVectorSide), kDrawLayer4))
            p_state.SkipWithError("no picture");
    p_state.counters["bytes"] = block.GetSize();
}

// Only the reading the tile's load does before drawing: file, decompression
// and every record decoded.
void BM_VectorTile_ReadAndDecodeOnly(benchmark::State& p_state)
{
    CBenchSeries series("Dig", true, false);
    CByteStream payload = VectorPayload(), block;
    payload.Compress(&block);
    Put(series.TilePath(), block.GetData(), static_cast<size_t>(block.GetSize()));
    for (auto _ : p_state) {
        CByteStream file, content;
        file.LoadFromFile(series.TilePath().c_str());
        if (!file.Uncompress(&content))
            p_state.SkipWithError("damaged");
        content.SetPosition(0);
        const int nCount = content.ReadInteger();
        std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures;
        for (int i = 0; i < nCount; ++i) {
            apFeatures.push_back(std::make_unique<CDigitalMapFeature>());
            apFeatures.back()->LoadFromStream(&content, 0);
        }
        benchmark::DoNotOptimize(apFeatures.data());
    }
}

// The features of the dense tile, decoded.
std::vector<std::unique_ptr<CDigitalMapFeature>> DecodedFeatures()
{
    CByteStream payload = VectorPayload();
    payload.SetPosition(0);
    const int nCount = payload.ReadInteger();
    std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures;
    for (int i = 0; i < nCount; ++i) {
        apFeatures.push_back(std::make_unique<CDigitalMapFeature>());
        apFeatures.back()->LoadFromStream(&payload, 0);
    }
    return apFeatures;
}

// The same features, already decoded, each drawn as one plain fill or stroke.
void BM_VectorTile_PlainFill_Reference(benchmark::State& p_state)
{
    const std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures = DecodedFeatures();
    for (auto _ : p_state) {
        platform::CBitmapContext context(kVectorSide, kVectorSide, platform::EPixelFormat::kPremultipliedARGB);
        context.SetFillColor({0.88, 0.94, 0.97, 1});
        context.FillRect({0, 0, kVectorSide, kVectorSide});
        context.ScaleCTM(static_cast<double>(kVectorSide) / kTileMetres, static_cast<double>(kVectorSide) / kTileMetres);
        context.TranslateCTM(-kLeft, -kBottom);
        context.SetLineWidth(4);
        for (const auto& pFeature : apFeatures) {
            CDigitalMapPath* pPath = pFeature->Path(0);
            if (pPath->Count() == 1) {
                const double x = pPath->East(0), y = pPath->North(0);
                context.FillEllipseInRect({x - 8, y - 8, 16, 16});
                continue;
            }
            context.MoveToPoint(pPath->East(0), pPath->North(0));
            for (int k = 1; k < pPath->Count(); ++k)
                context.AddLineToPoint(pPath->East(k), pPath->North(k));
            if (pFeature->Class() >= 300 && pFeature->Class() < 400)
                context.FillPath(platform::EFillRule::kEvenOdd);
            else
                context.StrokePath();
        }
        benchmark::DoNotOptimize(context.Image().Qt().constBits());
    }
}

// The same plain drawing by the painter alone, without the drawing layer's
// direct strokes.
void BM_VectorTile_PlainFill_PainterOnly_Reference(benchmark::State& p_state)
{
    const std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures = DecodedFeatures();
    for (auto _ : p_state) {
        QImage image(kVectorSide, kVectorSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgbF(0.88f, 0.94f, 0.97f));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double dScale = static_cast<double>(kVectorSide) / kTileMetres;
        painter.setTransform(QTransform::fromTranslate(-kLeft, -kBottom) * QTransform::fromScale(dScale, -dScale)
                             * QTransform::fromTranslate(0, kVectorSide));
        const QPen pen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
        for (const auto& pFeature : apFeatures) {
            CDigitalMapPath* pPath = pFeature->Path(0);
            if (pPath->Count() == 1) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.drawEllipse(QRectF(pPath->East(0) - 8, pPath->North(0) - 8, 16, 16));
                continue;
            }
            QPainterPath path;
            path.moveTo(pPath->East(0), pPath->North(0));
            for (int k = 1; k < pPath->Count(); ++k)
                path.lineTo(pPath->East(k), pPath->North(k));
            if (pFeature->Class() >= 300 && pFeature->Class() < 400) {
                path.setFillRule(Qt::OddEvenFill);
                painter.fillPath(path, Qt::black);
            } else {
                painter.strokePath(path, pen);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_RasterTile_tjDecompress2_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterTile_LoadJpg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterTile_LoadJenc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorTile_PlainFill_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_PlainFill_PainterOnly_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_LoadAndDraw512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_ReadAndDecodeOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
    return 0;
}
