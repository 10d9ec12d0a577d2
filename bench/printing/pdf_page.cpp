// An A4 page of the demo vector database at 1:50 000 (a 560 x 784 point
// imageable area) written into a PDF file, beside its reference: the same
// ground drawn into a picture at the page's density (the printer view's 4
// pixels a point). Goal: the PDF within 3 times the picture.
#include "display/VectorMapViewPort.h"
#include "foundation/Options.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/ui/fakes/FakeWindowSystem.h"
#include "printing/PrintedMapView.h"

#include "BenchSupport.h"
#include "DemoBench.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>

namespace {

const CProjectedPoint kCentre(1692000, 5650000);
const platform::SPageArea kArea{{595, 842}, platform::CRect2D(17.5, 29, 560, 784)};
constexpr double kDensity = 4;

bench::SDemoInstallation& Demo()
{
    static bench::SDemoInstallation s_demo;
    static const bool s_bMade = bench::MakeDemoInstallation(s_demo, "bench_pdf_page", "Demo Vector50 Database");
    (void)s_bMade;
    return s_demo;
}

// The page is laid out as the PDF command lays it out, on the options'
// printer, which a scripted window system answers with the A4 area above.
constexpr const char* kszPrinter = "bench";

COrografOptions& Options()
{
    static COrografOptions s_options;
    static const bool s_bNamed = [] {
        s_options.SetMapPrinterName(kszPrinter);
        s_options.SetMapPrinterPaperSize("A4");
        return true;
    }();
    (void)s_bNamed;
    return s_options;
}

void UsePrinter()
{
    // Its frames file is never written: no window opens.
    static platform::fake::CFakeWindowSystem s_system(
        (std::filesystem::temp_directory_path() / "bench_pdf_page.frames").string());
    static const bool s_bAdded = [] {
        s_system.printers.Add(kszPrinter, "A4", kArea);
        s_system.Install();
        return true;
    }();
    (void)s_bAdded;
}

void LayOut(PrintedMapView& p_page, CBaseOrografViewPort& p_source)
{
    UsePrinter();
    p_page.CreateViewPortForPdf(false, kCentre, eScaling100, nullptr, &p_source);
}

// The source view a page is made from.
struct SSource {
    CVectorMapViewPort view{&Demo().series};
    SSource()
    {
        view.SetOptions(&Options());
        view.SetCGViewPort(platform::CRect2D(0, 0, 1000, 700));
        view.SetScale(eScaling100, true);
        view.SetCenter(kCentre);
    }
};

void BM_PdfPage(benchmark::State& p_state)
{
    if (!bench::DemoOrSkip(Demo(), p_state))
        return;
    SSource source;
    const std::string strPdf =
        (std::filesystem::temp_directory_path() / ("bench_pdf_page." + std::to_string(getpid()) + ".pdf")).string();
    for (auto _ : p_state) {
        PrintedMapView page;
        LayOut(page, source.view);
        platform::CPdfDocument pdf;
        pdf.Open(strPdf, page.Bounds());
        page.Draw(*pdf.Page(), platform::CRect2D({0, 0}, page.Bounds()));
        benchmark::DoNotOptimize(pdf.Close());
    }
    std::filesystem::remove(strPdf);
}

// The same ground, the same kind of view, into a picture of the page's pixels.
void BM_PictureReference(benchmark::State& p_state)
{
    if (!bench::DemoOrSkip(Demo(), p_state))
        return;
    SSource source;
    PrintedMapView page;
    LayOut(page, source.view);
    const CProjectedRect rect = page.PrintedMapRect();
    const int w = static_cast<int>(560 * kDensity), h = static_cast<int>(784 * kDensity);
    for (auto _ : p_state) {
        CVectorMapViewPort view(&Demo().series);
        view.SetOptions(&Options());
        view.SetPrinterViewPort(true);
        view.SetBitmapScale(1);
        view.SetCGViewPort(platform::CRect2D(0, 0, w, h));
        view.SetScaleX(w / static_cast<double>(rect.Width()));
        view.SetScaleY(h / static_cast<double>(rect.Height()));
        view.SetCenter(rect.Center());
        platform::CBitmapContext context(w, h, platform::EPixelFormat::kRGBX);
        view.Draw(&context, false, platform::CRect2D(0, 0, w, h));
        benchmark::DoNotOptimize(context.Data());
    }
}

BENCHMARK(BM_PdfPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PictureReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dPdf = reporter.Time("BM_PdfPage/iterations:3/real_time");
    const double dPicture = reporter.Time("BM_PictureReference/iterations:3/real_time");
    if (dPdf > 0 && dPicture > 0)
        std::printf("PDF page / picture of the same ground: %.2f (goal: at most 3)\n", dPdf / dPicture);
    return 0;
}
