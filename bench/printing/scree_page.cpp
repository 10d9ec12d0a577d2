// An A4 PDF page filled with the scree pattern, beside the same page filled
// with a plain colour (the reference), and beside the scree drawn as cells
// were drawn before they were replayed: every place drew the cell nine
// times, once for itself and once for each neighbour reaching into it. The
// cells are 64 points wide (a quarter of a point a cell unit), about 130 on
// the page. Each run gives the PDF's size (KB); each cell's figures are
// written once a place, so the scree page costs about a ninth of the page
// of nine copies.
#include "mapdata/PatternFills.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/Pattern.h"

#include "BenchSupport.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const platform::CSize2D kA4{595, 842};
constexpr double kCellScale = 0.25;

enum class EFill { kPlain, kScree, kScreeNineTimes };

// The scree cell drawn as the cell-by-cell fill drew a wrapping cell before
// it kept a recording: a cell that clips (to far beyond itself, which
// changes nothing seen) cannot be replayed, so each place draws it nine
// times.
std::shared_ptr<const platform::CPattern> ScreeNineTimes()
{
    auto pPattern = std::make_shared<platform::CPattern>(*Pattern(kPatternScree, kCellScale));
    pPattern->draw = [pScree = Pattern(kPatternScree, kCellScale)](platform::CGraphicsContext& p_context) {
        p_context.ClipToRect(platform::CRect2D(-1e6, -1e6, 2e6, 2e6));
        pScree->draw(p_context);
    };
    return pPattern;
}

// Writes the page; answers the file's size in bytes.
double WritePage(const std::string& p_strPath, EFill p_eFill)
{
    platform::CPdfDocument pdf;
    pdf.Open(p_strPath, kA4);
    platform::CGraphicsContext* pPage = pdf.Page();
    if (p_eFill == EFill::kPlain)
        pPage->SetFillColor({0.25, 0.25, 0.25, 1});
    else
        pPage->SetFillPattern(p_eFill == EFill::kScree ? Pattern(kPatternScree, kCellScale) : ScreeNineTimes());
    pPage->FillRect(platform::CRect2D(0, 0, kA4.width, kA4.height));
    pdf.Close();
    std::error_code ec;
    const auto nBytes = std::filesystem::file_size(p_strPath, ec);
    return ec ? 0 : static_cast<double>(nBytes);
}

void BM_Page(benchmark::State& p_state, EFill p_eFill)
{
    const std::string strPdf =
        (std::filesystem::temp_directory_path() / ("bench_scree_page." + std::to_string(getpid()) + ".pdf")).string();
    double dBytes = 0;
    for (auto _ : p_state)
        dBytes = WritePage(strPdf, p_eFill);
    p_state.counters["KB"] = dBytes / 1024;
    // Kept for looking at, as the tests keep their pictures.
    if (const char* szKeep = std::getenv("OROGRAF_KEEP_PICTURES")) {
        std::error_code ec;
        static const char* const s_aszNames[] = {"plain", "scree", "scree-nine-times"};
        std::filesystem::copy_file(strPdf,
                                   std::string(szKeep) + "/page-" + s_aszNames[static_cast<int>(p_eFill)] + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    std::filesystem::remove(strPdf);
}

BENCHMARK_CAPTURE(BM_Page, PlainFill, EFill::kPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Page, Scree, EFill::kScree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Page, ScreeNineTimes, EFill::kScreeNineTimes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dPlain = reporter.Time("BM_Page/PlainFill/real_time");
    const double dScree = reporter.Time("BM_Page/Scree/real_time");
    const double dNine = reporter.Time("BM_Page/ScreeNineTimes/real_time");
    if (dPlain > 0 && dScree > 0 && dNine > 0)
        std::printf("scree page / plain page: %.1f; the cells drawn nine times a place / once: %.1f\n",
                    dScree / dPlain, dNine / dScree);
    return 0;
}
