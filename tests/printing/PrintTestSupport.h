#pragma once
// What the printing tests share: the main view on a demo installation with
// a scripted printer, and poppler's tools to read the PDF files back.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "foundation/Options.h"
#include "geodesy/ProjectedRect.h"
#include "platform/ui/fakes/FakeWindowSystem.h"
#include "printing/PrintCommands.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace printtest {

// The imageable area of the fake printer: 560 x 784 points on A4.
inline platform::SPageArea FakeA4()
{
    return {{595, 842}, platform::CRect2D(17.5, 29, 560, 784)};
}

// The view on the named demo series alone, its options naming the fake
// printer "Fake" with paper "A4", the grid added, and the print commands.
class CPrintRun {
public:
    explicit CPrintRun(const std::vector<std::string>& p_astrSeries = {"Topo50"});
    ~CPrintRun();
    OrografView& View() { return *run.pView; }
    COrografOptions& Options() { return *run.pView->Options(); }
    platform::fake::CPrinters& Printers() { return run.System().printers; }
    // The Map menu's tag of a series other than the current one; -1 when none.
    int OtherSeriesTag();

    apptest::CAppHome home;
    std::unique_ptr<apptest::CRun> pRun;
    apptest::CRun& run;
    std::unique_ptr<CPrintCommands> pPrint;
};

// The 3D view running, at a centre, on a viewport of its own (or none).
class C3DRunning : public I3DViewCompanion {
public:
    bool Running() const override { return true; }
    bool CanDo3D() const override { return true; }
    bool Flying() const override { return false; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    CProjectedPoint Center() const override { return ptCenter; }
    CBaseOrografViewPort* ViewPort3D() const override { return pViewPort; }
    CProjectedPoint ptCenter;
    CBaseOrografViewPort* pViewPort = nullptr;
};

// A copy of the file in $OROGRAF_GRAB_DIR under the name, when that is set.
void KeepForLooking(const std::string& p_strPath, const std::string& p_strName);
// What a tool prints; the test fails when it does not end with status 0.
std::string ToolOutput(const std::string& p_strTool, const std::vector<std::string>& p_astrArguments);
// The PDF's first page rendered at the density, in colour.
QImage RenderPage(const std::string& p_strPdf, int p_nDpi, const std::string& p_strPrefix);

// The page around the view's centre as the commands lay it out.
CProjectedRect PageRect(OrografView& p_view);

// The page density the grid checks render at.
constexpr int kDpi = 600;
// Every grid line of the page (rendered at kDpi) within the tolerance of
// where the scale puts it from the page's corner, and the fitted spacing
// within the relative tolerance.
void ExpectGridAtScale(const QImage& p_page, const CProjectedRect& p_rect, double p_dMmPerMetre, int p_nGridX,
                       int p_nGridY, double p_dToleranceMm, double p_dSpacingTolerance);

// A word of pdftotext -bbox, in points from the page's top-left.
struct SWord {
    std::string str;
    double xMin, yMin, xMax, yMax;
};
std::vector<SWord> Words(const std::string& p_strPdf);

}  // namespace printtest
