// A full repaint of a 1920 x 1080 raster view of the demo Topo50 at 100 %
// (and at 300 %, where tiles are enlarged, against the same references
// drawing the tiles enlarged), side by side with what lies under it: cold (a new view, every tile read
// and decoded) against reading the same tile files, decoding them with
// libjpeg-turbo and drawing them one after another; warm (every tile
// cached) against drawing the same decoded pictures. The cold paint runs
// with one processor injected (one loader thread, the reference's pace)
// and with the machine's own count. Both draw into 32-bit premultiplied
// pictures, as windows are painted, from Qt's 32-bit RGB pictures. And the
// resident memory after about a minute of zooming and dragging at 300 and
// 400 %.
#include "display/OrografViewPort.h"
#include "foundation/MemoryTable.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/Folders.h"
#include "platform/system/SystemInfo.h"

#include "BenchSupport.h"
#include "DemoBench.h"
#include "DemoMaps.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const CProjectedPoint kCentre(1692000, 5650000);

using SDemo = bench::SDemoInstallation;

SDemo& Demo()
{
    static SDemo s_demo;
    static const bool s_bMade = bench::MakeDemoInstallation(s_demo, "bench_raster_repaint", "Demo Topo50");
    (void)s_bMade;
    return s_demo;
}

SDemo* DemoOrSkip(benchmark::State& p_state)
{
    return bench::DemoOrSkip(Demo(), p_state);
}

// The zoom step of a benchmark: its argument (0 for 100 %).
EScaling Step(benchmark::State& p_state, int p_nArgument)
{
    return p_state.range(p_nArgument) ? static_cast<EScaling>(p_state.range(p_nArgument)) : eScaling100;
}

void Place(COrografViewPort& p_view, EScaling p_eStep)
{
    p_view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    p_view.SetScale(p_eStep, true);
    p_view.SetCenter(kCentre);
}

// The tile files of the view and where each lands in the picture (row 0 at
// the top), as the reference draws them.
struct STile {
    std::string strPath;
    QRectF rect;
};

std::vector<STile> ViewTiles(CSourceMap& p_series, EScaling p_eStep)
{
    COrografViewPort view(&p_series);
    Place(view, p_eStep);
    std::vector<STile> v;
    const int nMetres = p_series.SourceSegmentSize().X();
    for (int n = static_cast<int>(view.Bottom()) - nMetres; n < view.Top() + nMetres; n += nMetres)
        for (int e = static_cast<int>(view.Left()) - nMetres; e < view.Left() + view.ProjectedWidth() + nMetres;
             e += nMetres) {
            const CProjectedRect rectGround = p_series.SegmentRect(CProjectedPoint(e, n));
            const platform::CRect2D rect = view.SegmentDrawRect(rectGround);
            if (!rect.Intersects(view.CGViewPort()))
                continue;
            const std::string strPath(p_series.SegmentFileName(CProjectedPoint(e, n)));
            if (!strPath.empty() && (v.empty() || v.back().strPath != strPath))
                v.push_back({strPath, QRectF(rect.origin.x, kHeight - rect.MaxY(), rect.size.width, rect.size.height)});
        }
    return v;
}

QImage Decode(tjhandle p_h, const std::string& p_strPath)
{
    std::ifstream file(p_strPath, std::ios::binary);
    const std::vector<unsigned char> aBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, nSub = 0, nSpace = 0;
    tjDecompressHeader3(p_h, aBytes.data(), aBytes.size(), &w, &h, &nSub, &nSpace);
    QImage image(w, h, QImage::Format_RGB32);
    tjDecompress2(p_h, aBytes.data(), aBytes.size(), image.bits(), w, static_cast<int>(image.bytesPerLine()), h,
                  TJPF_BGRX, TJFLAG_ACCURATEDCT);
    return image;
}

std::vector<QImage> DecodeAll(const std::vector<STile>& p_vTiles)
{
    std::vector<QImage> vImages;
    tjhandle h = tjInitDecompress();
    for (const STile& tile : p_vTiles)
        vImages.push_back(Decode(h, tile.strPath));
    tjDestroy(h);
    return vImages;
}

void Blit(QImage& p_target, const std::vector<STile>& p_vTiles, const std::vector<QImage>& p_vImages)
{
    QPainter painter(&p_target);
    for (size_t i = 0; i < p_vTiles.size(); ++i)
        painter.drawImage(p_vTiles[i].rect, p_vImages[i]);
}

void BM_Repaint_Cold(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    platform::SetProcessorCountForTesting(static_cast<int>(p_state.range(0)));
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    int nLoaders = 0;
    const EScaling eStep = Step(p_state, 1);
    for (auto _ : p_state) {
        // The series' decoded pictures are the paint's own: a cold paint
        // decodes every tile again.
        pDemo->series.DecodedTiles().Clear();
        COrografViewPort view(&pDemo->series);
        Place(view, eStep);
        view.Draw(&picture, false, view.CGViewPort());
        nLoaders = std::max(nLoaders, view.LoadersStarted());
    }
    p_state.counters["processors"] = static_cast<double>(platform::ProcessorCount());
    p_state.counters["most_loaders"] = nLoaders;
    platform::SetProcessorCountForTesting(0);
}

void BM_Repaint_ReadDecodeBlit_Reference(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    const std::vector<STile> vTiles = ViewTiles(pDemo->series, Step(p_state, 0));
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    tjhandle h = tjInitDecompress();
    for (auto _ : p_state) {
        std::vector<QImage> vImages;
        for (const STile& tile : vTiles)
            vImages.push_back(Decode(h, tile.strPath));
        Blit(target, vTiles, vImages);
    }
    tjDestroy(h);
    p_state.counters["tiles"] = static_cast<double>(vTiles.size());
}

void BM_Repaint_Warm(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    COrografViewPort view(&pDemo->series);
    Place(view, Step(p_state, 0));
    view.Draw(&picture, false, view.CGViewPort());
    for (auto _ : p_state)
        view.Draw(&picture, false, view.CGViewPort());
    p_state.counters["tiles"] = view.CacheCount();
}

void BM_Repaint_Blit_Reference(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    const std::vector<STile> vTiles = ViewTiles(pDemo->series, Step(p_state, 0));
    const std::vector<QImage> vImages = DecodeAll(vTiles);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : p_state)
        Blit(target, vTiles, vImages);
}

// The same pictures drawn through the platform's bitmap context (y up), as
// the view draws them: what the platform adds to the blit.
void BM_Repaint_PlatformBlit(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    const std::vector<STile> vTiles = ViewTiles(pDemo->series, Step(p_state, 0));
    std::vector<platform::CImage> vImages;
    for (const QImage& image : DecodeAll(vTiles)) {
        vImages.emplace_back(image);
        vImages.back().SetShouldInterpolate(false);
    }
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    for (auto _ : p_state)
        for (size_t i = 0; i < vTiles.size(); ++i) {
            const QRectF& r = vTiles[i].rect;
            picture.DrawImage(platform::CRect2D(r.x(), kHeight - r.bottom(), r.width(), r.height()), vImages[i]);
        }
}

// About a minute of use as a user zooms in and drags: the view at 300 % and
// 400 % by turns, dragged 40 points at a time, each leg out from the centre
// one way and back, its tiles enlarged and cached as a window's are; the
// same legs in every run. Reported: the resident memory at the end and at
// its highest, sampled after every paint (the time is the paints').
void BM_Repaint_ZoomAndDragResident(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    const int nLegs = static_cast<int>(p_state.range(0));
    constexpr int kStepsPerLeg = 60;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    double dHighest = 0, dEnd = 0;
    for (auto _ : p_state) {
        pDemo->series.DecodedTiles().Clear();
        COrografViewPort view(&pDemo->series);
        bench::CRandom random;
        for (int nLeg = 0; nLeg < nLegs; ++nLeg) {
            Place(view, nLeg % 2 ? eScaling400 : eScaling300);
            const int nDX = random.Between(-40, 40), nDY = random.Between(-40, 40);
            for (int nStep = 0; nStep < kStepsPerLeg; ++nStep) {
                const int nSign = nStep < kStepsPerLeg / 2 ? 1 : -1;
                view.Move(nSign * nDX, nSign * nDY);
                view.Draw(&picture, false, view.CGViewPort());
                dHighest = std::max(dHighest, bench::ResidentBytes());
            }
        }
        dEnd = bench::ResidentBytes();
    }
    p_state.counters["paints"] = nLegs * kStepsPerLeg;
    p_state.counters["resident_MB"] = dEnd / (1 << 20);
    p_state.counters["highest_MB"] = dHighest / (1 << 20);
}

}  // namespace

// Argument (last): 0 for 100 %, else the zoom step.
BENCHMARK(BM_Repaint_PlatformBlit)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_ReadDecodeBlit_Reference)->Arg(0)->Arg(eScaling300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_Cold)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, eScaling300})
    ->Args({0, eScaling300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Repaint_Blit_Reference)->Arg(0)->Arg(eScaling300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_Warm)->Arg(0)->Arg(eScaling300)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: the legs of zooming and dragging (500: about a minute here).
BENCHMARK(BM_Repaint_ZoomAndDragResident)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
