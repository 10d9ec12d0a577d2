// Loading tiles, side by side in one run with what lies under them: a 400 ×
// 400 raster tile from a .jpg and a .jenc file against tjDecompress2 on the
// same JPEG bytes in memory, and a full-detail 512 × 512 vector tile read,
// decompressed, decoded and drawn in its series' draw order against the same
// paths drawn as one plain fill or stroke each. That tile is a stress case,
// some ten times the bytes of the densest demo tile (20 m contours, land
// cover patterns, rivers, roads), which is drawn as well.
#include "foundation/ByteStream.h"
#include "mapdata/DesCipher.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/Folders.h"

#include "DemoMaps.h"
#include "TileBlock.h"
#include "foundation/MemoryTable.h"
#include "mapdata/TileAddressing.h"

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

// The single tile spans kLeft..kLeft + 2000 east and kBottom..kBottom + 2000 north, in metres. The
// same 2000 m becomes both the series' grid size and its segment size, so one file covers exactly
// one tile at row 0, column 0.
constexpr int kLeft = 1200000, kBottom = 5000000, kTileMetres = 2000;
// The pixel side of every vector drawing. With a 2000 m tile that is about 3.9 m per pixel.
constexpr int kVectorSide = 512;

// The folder is made once under the system's temporary folder, with the process id in its name so
// that concurrent runs do not share files. main removes it after the benchmarks.
std::string Folder()
{
    static const std::string s_str =
        (std::filesystem::temp_directory_path() / ("bench_map_segment." + std::to_string(getpid()))).string();
    return s_str;
}

// The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
// any load opens the file.
void Put(const std::string& p_strPath, const void* p_pData, size_t p_nSize)
{
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary).write(static_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
}

// ------------------------------------------------------------------ raster

// A file series of one tile at row 0, column 0.
class CBenchSeries {
public:
    // The folder name given here becomes the series directory beneath Folder(). Setting the series
    // as digital or encrypted decides both how it loads and which file name TilePath gives.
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
    // The extension follows Digital first, then Encrypted: .dig, .jenc or .jpg. The row folder and
    // the column file are both 000000.
    std::string TilePath() const
    {
        return std::string(m_series.SourcePath()) + (m_series.Digital() ? "/000000/000000.dig"
                                                     : m_series.Encrypted() ? "/000000/000000.jenc"
                                                                            : "/000000/000000.jpg");
    }
    // Made and loaded as a view's loader does it.
    bool LoadTile(CSize p_size, EDrawLayer p_eLayer)
    {
        // A new segment is built on every call. Its bounds are given as left, top (bottom + 2000),
        // right, bottom, covering the one written tile.
        CMapSegment tile;
        tile.SetSourceMap(&m_series);
        tile.SetBounds(kLeft, kBottom + kTileMetres, kLeft + kTileMetres, kBottom);
        tile.Init(0, 0, p_size, false, p_eLayer);
        tile.Load(false, false);
        // Success needs both a segment that is not blank and an image that is not null. Either
        // failure makes the caller skip the benchmark with an error.
        return !tile.Blank() && !tile.Image().IsNull();
    }

private:
    CSourceMap m_series;
};

void BM_RasterTile_tjDecompress2_Reference(benchmark::State& p_state)
{
    // Decodes the same JPEG bytes as the two file benchmarks, but from memory, so no file reading
    // or segment setup is counted.
    bench::DecodeWithTurboJpeg(p_state, TileJpeg());
}

void BM_RasterTile_LoadJpg(benchmark::State& p_state)
{
    CBenchSeries series("Jpg", false, false);
    // The file is written once, before the loop. Only LoadTile is timed.
    Put(series.TilePath(), TileJpeg().data(), TileJpeg().size());
    for (auto _ : p_state)
        if (!series.LoadTile(CSize(400, 400), kDrawLayer2))
            p_state.SkipWithError("no picture");
}

void BM_RasterTile_LoadJenc(benchmark::State& p_state)
{
    CBenchSeries series("Jenc", false, true);
    // A is a local vector, so encrypting it in place leaves TileJpeg()'s bytes plain for the other
    // benchmarks.
    std::vector<uint8_t> a = TileJpeg();
    unsigned char abKey[8], abIV[8];
    GetTileCipher(abKey, abIV);
    CDesKey key(abKey);
    key.SetMode(eModeCBC);
    key.SetInitialisationVector(abIV);
    // The whole copy is encrypted in CBC mode with the key and initialisation vector from
    // GetTileCipher, and then written as the .jenc file.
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
    // A line record is: one path, its point count, encoding byte 1, and a start point inside the
    // tile as absolute ints. After that come count − 1 steps of −40..40 m, each stored as a short.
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
    // The centre lies inside the tile and the radius is 40..250 m. Each vertex varies the radius
    // by up to a quarter, so r = 200 gives vertex radii of 150..250.
    const int x = kLeft + p_random.Between(0, kTileMetres), y = kBottom + p_random.Between(0, kTileMetres);
    const int r = p_random.Between(40, 250);
    p_s.WriteShort(1);
    p_s.WriteShort(static_cast<short>(p_nPoints));
    // With encoding byte 2, every vertex is written as two absolute ints, with no steps. The first
    // vertex is not repeated at the end.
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
        // Each entry gives a class, a feature count, the points per feature and whether the
        // feature is an area. Together they make 1270 features and 62 920 points. Classes 332, 305
        // and 349 fall in 300..399, the range the plain drawings fill; entries with one point
        // become dots.
        const SKind akinds[] = {
            {332, 60, 24, true},  {305, 40, 24, true},  {349, 20, 16, true}, {18, 120, 40, false},
            {24, 150, 60, false}, {5, 80, 40, false},   {43, 500, 80, false}, {2013, 100, 30, false},
            {12, 80, 1, false},   {46, 60, 1, false},   {63, 60, 1, false},
        };
        CRandom random;
        CByteStream s;
        int nCount = 0;
        // The total is needed first because the payload opens with the record count, ahead of any
        // record.
        for (const SKind& k : akinds)
            nCount += k.nCount;
        s.WriteInteger(nCount);
        for (const SKind& k : akinds)
            for (int i = 0; i < k.nCount; ++i) {
                // Each record opens with its class as a short and two zero shorts, then holds its
                // single path.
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
    // Copies the static payload, because Compress is called on this local stream.
    CByteStream payload = VectorPayload(), block;
    payload.Compress(&block);
    Put(series.TilePath(), block.GetData(), static_cast<size_t>(block.GetSize()));
    // Every iteration reads the file, decompresses, decodes and draws at 512 pixels with every
    // layer of detail.
    for (auto _ : p_state)
        if (!series.LoadTile(CSize(kVectorSide, kVectorSide), kDrawLayer4))
            p_state.SkipWithError("no picture");
    // Reports the compressed size of the tile file, so its density can be set against the demo
    // tile's.
    p_state.counters["bytes"] = block.GetSize();
}

// Only the reading the tile's load does before drawing: file, decompression
// and every record decoded.
void BM_VectorTile_ReadAndDecodeOnly(benchmark::State& p_state)
{
    // Writes the same file as the load-and-draw benchmark, so the two measure the same bytes.
    CBenchSeries series("Dig", true, false);
    CByteStream payload = VectorPayload(), block;
    payload.Compress(&block);
    Put(series.TilePath(), block.GetData(), static_cast<size_t>(block.GetSize()));
    for (auto _ : p_state) {
        CByteStream file, content;
        file.LoadFromFile(series.TilePath().c_str());
        // A damaged block still goes on to parse whatever is in content. Only the error mark
        // records the failure.
        if (!file.Uncompress(&content))
            p_state.SkipWithError("damaged");
        content.SetPosition(0);
        const int nCount = content.ReadInteger();
        std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures;
        for (int i = 0; i < nCount; ++i) {
            apFeatures.push_back(std::make_unique<CDigitalMapFeature>());
            // Read as record format 0, the layout VectorPayload writes.
            apFeatures.back()->LoadFromStream(&content, 0);
        }
        benchmark::DoNotOptimize(apFeatures.data());
    }
}

using CFeatures = std::vector<std::unique_ptr<CDigitalMapFeature>>;

// The records of a tile's payload (their count first) in a record format.
CFeatures Decode(CByteStream& p_payload, int p_nFormat)
{
    // Rewinds first, because the count is at offset 0 and the caller's stream may have been read
    // or written before.
    p_payload.SetPosition(0);
    const int nCount = p_payload.ReadInteger();
    CFeatures apFeatures;
    for (int i = 0; i < nCount; ++i) {
        apFeatures.push_back(std::make_unique<CDigitalMapFeature>());
        apFeatures.back()->LoadFromStream(&p_payload, p_nFormat);
    }
    return apFeatures;
}

// The features of the dense tile, decoded.
CFeatures DecodedFeatures()
{
    // VectorPayload gives a const reference, and Decode moves the stream's position, so it decodes
    // a local copy.
    CByteStream payload = VectorPayload();
    return Decode(payload, 0);
}

// Features already decoded, each drawn as one plain fill (areas: all their
// rings, even-odd), stroke (lines) or dot (points) into a 512-pixel square
// showing p_dMetres from (p_dWest, p_dSouth).
void DrawPlain(benchmark::State& p_state, const CFeatures& p_apFeatures, double p_dWest, double p_dSouth,
               double p_dMetres)
{
    for (auto _ : p_state) {
        // The context is created and cleared inside the loop, so its allocation and the background
        // fill are timed along with the drawing.
        platform::CBitmapContext context(kVectorSide, kVectorSide, platform::EPixelFormat::kPremultipliedARGB);
        context.SetFillColor({0.88, 0.94, 0.97, 1});
        context.FillRect({0, 0, kVectorSide, kVectorSide});
        // Scaling and then translating maps a map point to pixels as (x − West) × 512 / metres.
        // For a 2000 m tile, kLeft + 1000 lands on pixel 256.
        context.ScaleCTM(kVectorSide / p_dMetres, kVectorSide / p_dMetres);
        context.TranslateCTM(-p_dWest, -p_dSouth);
        context.SetLineWidth(4);
        for (const auto& pFeature : p_apFeatures) {
            // Counts as an area if the feature is a polygon or its class is in 300..399. That
            // covers both format-1 polygons and the dense tile's format-0 area classes.
            const bool bArea = pFeature->Polygon() || (pFeature->Class() >= 300 && pFeature->Class() < 400);
            for (int i = 0; i < pFeature->PathCount(); ++i) {
                CDigitalMapPath* pPath = pFeature->Path(i);
                // A one-point path becomes a disc 16 map units across, about 4 pixels at 2000 m
                // over 512. No path is built for it.
                if (pPath->Count() == 1) {
                    const double x = pPath->East(0), y = pPath->North(0);
                    context.FillEllipseInRect({x - 8, y - 8, 16, 16});
                    continue;
                }
                context.MoveToPoint(pPath->East(0), pPath->North(0));
                for (int k = 1; k < pPath->Count(); ++k)
                    context.AddLineToPoint(pPath->East(k), pPath->North(k));
                // Lines are stroked path by path. An area's rings instead collect into one path
                // that is filled once, after the loop, with even-odd, so an inner ring becomes a
                // hole.
                if (!bArea)
                    context.StrokePath();
            }
            if (bArea)
                context.FillPath(platform::EFillRule::kEvenOdd);
        }
        // Reading the image's bits makes the drawing's result observed, so it is not optimised
        // away.
        benchmark::DoNotOptimize(context.Image().Qt().constBits());
    }
}

void BM_VectorTile_PlainFill_Reference(benchmark::State& p_state)
{
    DrawPlain(p_state, DecodedFeatures(), kLeft, kBottom, kTileMetres);
}

// The same plain drawing by the painter alone, without the drawing layer's
// direct strokes.
void BM_VectorTile_PlainFill_PainterOnly_Reference(benchmark::State& p_state)
{
    // Decoded once, outside the loop, so only the painting is timed.
    const std::vector<std::unique_ptr<CDigitalMapFeature>> apFeatures = DecodedFeatures();
    for (auto _ : p_state) {
        QImage image(kVectorSide, kVectorSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgbF(0.88f, 0.94f, 0.97f));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double dScale = static_cast<double>(kVectorSide) / kTileMetres;
        // Shifts to the tile origin, scales with y negated, then moves down 512 so north is up.
        // For example, (kLeft, kBottom) maps to (0, 512), and (kLeft + 2000, kBottom + 2000) maps
        // to (512, 0).
        painter.setTransform(QTransform::fromTranslate(-kLeft, -kBottom) * QTransform::fromScale(dScale, -dScale)
                             * QTransform::fromTranslate(0, kVectorSide));
        const QPen pen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
        for (const auto& pFeature : apFeatures) {
            // Only the first path of each feature is drawn. Every record in the dense payload has
            // exactly one path.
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
            // Area classes are filled odd-even in black. All other classes are stroked with a
            // 4-unit pen that has flat caps and miter joins.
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

// The demo installation's vector tile of the most bytes, made once.
struct SDemoTile {
    // The table is named "Series" and is filled from Series.dat once the tile's row and column
    // have been read.
    CMemoryTable table{"Series"};
    CSourceMap series;
    int nRow = 0, nColumn = 0;
    std::filesystem::path path;
    std::string strError;
};

// On first call, writes the demo installation under Folder()/demo, picks its largest .dig file,
// reads that file's row and column from its path, and looks up the "Demo Vector50" row of
// Series.dat. The lambda-initialised static makes all of this happen once. Any failure is left in
// strError, which each caller tests before running.
SDemoTile& DemoTile()
{
    static SDemoTile s_tile;
    static const bool s_bMade = [] {
        const std::string strRoot = Folder() + "/demo";
        if (!demo::WriteDemoInstallation(strRoot.c_str(), platform::ResourceFolder().c_str(), demo::kDefaultSeed,
                                         s_tile.strError))
            return false;
        // Only a strictly larger file replaces the current choice. Among files of equal size, the
        // first in the directory iteration's order is kept.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(strRoot + "/Demo/Vector50"))
            if (entry.path().extension() == ".dig"
                && (s_tile.path.empty() || entry.file_size() > std::filesystem::file_size(s_tile.path)))
                s_tile.path = entry.path();
        // The key: the row's folder and the column's file name, six places each.
        const std::string strRow = s_tile.path.parent_path().filename().string();
        const std::string strColumn = s_tile.path.stem().string();
        int iRow = 0;
        // The && chain stops at the first failure, so the table is loaded only when both names
        // parse as six-place offsets.
        const bool bRead = ParsePaddedOffset(strRow.c_str(), static_cast<int>(strRow.size()), s_tile.nRow)
                           && ParsePaddedOffset(strColumn.c_str(), static_cast<int>(strColumn.size()), s_tile.nColumn)
                           && s_tile.table.LoadFromBinFile((platform::ResourceFolder() + "/Series.dat").c_str(), "");
        // A case-insensitive linear search. If it reaches Count(), no row matched.
        while (bRead && iRow < s_tile.table.Count()
               && s_tile.table.AsString(iRow, "sSeriesName").CompareNoCase("Demo Vector50") != 0)
            ++iRow;
        if (!bRead || iRow == s_tile.table.Count()) {
            s_tile.strError = "no demo vector series";
            return false;
        }
        s_tile.series.LoadFromMemoryTable(&s_tile.table, iRow);
        // Points the loaded series at the installation just written, rather than at whatever path
        // Series.dat gives.
        s_tile.series.SetPath(strRoot.c_str());
        return true;
    }();
    // Covers a writer that fails without giving a message, so a failed build is never taken as
    // success because strError is empty.
    if (!s_bMade && s_tile.strError.empty())
        s_tile.strError = "no demo installation";
    return s_tile;
}

// The densest demo tile drawn as a map view loads it: 512 pixels a side,
// every layer of detail.
void BM_VectorTile_LoadAndDraw512_DemoDensest(benchmark::State& p_state)
{
    SDemoTile& tile = DemoTile();
    if (!tile.strError.empty()) {
        p_state.SkipWithError(tile.strError.c_str());
        return;
    }
    // Asks for every layer of detail at 512 pixels a side, the same as the synthetic load-and-draw
    // benchmark.
    tilerender::STileDrawing drawing;
    drawing.nLayer = kDrawLayer4;
    drawing.nSide = kVectorSide;
    for (auto _ : p_state)
        if (tilerender::RenderTile(tile.series, tile.nRow, tile.nColumn, drawing).IsNull())
            p_state.SkipWithError("no picture");
    // The size of the chosen file on disk, for comparison with the synthetic tile's bytes counter.
    p_state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(tile.path));
}

// Its features, already decoded, drawn plainly.
void BM_VectorTile_DemoDensest_PlainFill_Reference(benchmark::State& p_state)
{
    SDemoTile& tile = DemoTile();
    if (!tile.strError.empty()) {
        p_state.SkipWithError(tile.strError.c_str());
        return;
    }
    CByteStream file, content;
    file.LoadFromFile(tile.path.string().c_str());
    if (!file.Uncompress(&content)) {
        p_state.SkipWithError("damaged");
        return;
    }
    // SegmentRect takes the column first and then the row. Its width becomes DrawPlain's metres,
    // which assumes a square tile.
    const CProjectedRect rect = tile.series.SegmentRect(tile.nColumn, tile.nRow);
    // Decodes in the series' own digital format, which need not be the format 0 the synthetic
    // payload uses.
    DrawPlain(p_state, Decode(content, tile.series.DigitalFormat()), rect.Left(), rect.Bottom(),
              rect.Right() - rect.Left());
}

}  // namespace

// Each reference is registered just before the benchmarks it underlies, so the report lists them
// in that order.
BENCHMARK(BM_RasterTile_tjDecompress2_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterTile_LoadJpg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterTile_LoadJenc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorTile_PlainFill_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_PlainFill_PainterOnly_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_LoadAndDraw512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_ReadAndDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_DemoDensest_PlainFill_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTile_LoadAndDraw512_DemoDensest)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    std::error_code error;
    // The error_code overload keeps a failed clean-up from throwing while the program exits.
    std::filesystem::remove_all(Folder(), error);
    return 0;
}
