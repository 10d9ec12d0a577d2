// The drawing layer against what it wraps, in one run: JPEG tile decoding
// through DecodeJpeg against tjDecompress2 on the same bytes, and filling
// and stroking many short paths through a drawing context against the same
// calls made straight on a QPainter.
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Jpeg.h"

#include "BenchSupport.h"
#include "JpegBenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

using bench::TileJpeg;

// The reference half of the JPEG pair: the helper decodes the same tile bytes with tjDecompress2,
// so its time compares directly with the next benchmark's.
void BM_JpegTile_tjDecompress2_Reference(benchmark::State& state)
{
    bench::DecodeWithTurboJpeg(state, TileJpeg());
}

void BM_JpegTile_DecodeJpeg(benchmark::State& state)
{
    const auto& aJpeg = TileJpeg();
    // A new CImage is made on each iteration, so allocating the decoded picture is timed along
    // with the decode itself.
    for (auto _ : state) {
        platform::CImage image;
        if (!platform::DecodeJpeg(aJpeg.data(), aJpeg.size(), image))
            state.SkipWithError("decode failed");
        // Reading the decoded bits through DoNotOptimize keeps the compiler from dropping a decode
        // whose result is otherwise unused.
        benchmark::DoNotOptimize(image.Qt().constBits());
    }
}

// Each iteration draws all kPaths quads, and the items-processed count is based on this number;
// kSide is the width and height of both bitmaps in pixels.
constexpr int kPaths = 10000;
constexpr int kSide = 512;

// Short quadrilaterals spread over the bitmap, the same for both runs.
struct SQuad {
    double x[4], y[4];
    uint32_t nColour;
};

const std::vector<SQuad>& Quads()
{
    // The list is built once, on the first call, by this lambda in a function-local static; the
    // fixed seed makes both path benchmarks draw the same quads.
    static const std::vector<SQuad> s_aQuads = [] {
        std::vector<SQuad> a;
        unsigned nSeed = 12345;
        auto next = [&]() {
            nSeed = nSeed * 1103515245u + 12345u;
            // Bits 8 to 23 of the seed are divided by 65536, so each value lies in [0, 1); for
            // example 0xFFFF gives about 0.99998.
            return static_cast<double>((nSeed >> 8) & 0xFFFF) / 65536.0;
        };
        for (int i = 0; i < kPaths; ++i) {
            SQuad q;
            const double cx = next() * kSide, cy = next() * kSide;
            for (int k = 0; k < 4; ++k) {
                // Each corner lies within 6 pixels of the centre, because (next() - 0.5) * 12
                // falls in [-6, 6), so quads near an edge can reach slightly outside the bitmap.
                q.x[k] = cx + (next() - 0.5) * 12;
                q.y[k] = cy + (next() - 0.5) * 12;
            }
            q.nColour = static_cast<uint32_t>(next() * 0xFFFFFF);
            a.push_back(q);
        }
        return a;
    }();
    return s_aQuads;
}

void BM_Paths_QPainter_Reference(benchmark::State& state)
{
    const auto& aQuads = Quads();
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The transform maps y to kSide - y, so y = 0 lands on row 512 and y = 512 on row 0, putting
    // the origin at the bottom left.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, kSide));
    for (auto _ : state) {
        for (const SQuad& q : aQuads) {
            // The lowest byte of nColour is taken as red, the next as green and the third as blue.
            const QColor c = QColor::fromRgbF((q.nColour & 0xFF) / 255.0f, ((q.nColour >> 8) & 0xFF) / 255.0f,
                                              ((q.nColour >> 16) & 0xFF) / 255.0f, 1.0f);
            const QBrush brush(c);
            // The pen and path are built again for every quad inside the timed loop, so their
            // setup is measured as well.
            QPen pen(QBrush(Qt::black), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
            pen.setMiterLimit(10);
            QPainterPath path;
            path.moveTo(q.x[0], q.y[0]);
            for (int k = 1; k < 4; ++k)
                path.lineTo(q.x[k], q.y[k]);
            path.closeSubpath();
            painter.fillPath(path, brush);
            painter.strokePath(path, pen);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}

void BM_Paths_GraphicsContext(benchmark::State& state)
{
    const auto& aQuads = Quads();
    platform::CBitmapContext context(kSide, kSide, platform::EPixelFormat::kPremultipliedARGB);
    context.SetFillColor({1, 1, 1, 1});
    // The bitmap is cleared to white once, before timing starts, just as the reference image is
    // filled.
    context.FillRect({0, 0, kSide, kSide});
    context.SetLineWidth(1.5);
    for (auto _ : state) {
        for (const SQuad& q : aQuads) {
            context.SetFillColor(platform::CColor::FromBGR(q.nColour));
            context.MoveToPoint(q.x[0], q.y[0]);
            for (int k = 1; k < 4; ++k)
                context.AddLineToPoint(q.x[k], q.y[k]);
            context.ClosePath();
            // This call both fills and strokes the path; the line width of 1.5 was set once before
            // the loop and is not set again here.
            context.DrawPath(platform::EPathDrawingMode::kFillStroke);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}

}  // namespace

BENCHMARK(BM_JpegTile_tjDecompress2_Reference);
BENCHMARK(BM_JpegTile_DecodeJpeg);
BENCHMARK(BM_Paths_QPainter_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paths_GraphicsContext)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
