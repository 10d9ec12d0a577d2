// The print and PDF commands on the scripted window system: what is
// recorded, what is refused and said, and that no file is lost.
#include "PrintTestSupport.h"

#include "app/PreviewRectangles.h"
#include "display/BaseOrografViewPort.h"
#include "platform/system/WholeFile.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintedMapView.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocale>
#include <QRegularExpression>
#include <QSizeF>
#include <set>

using namespace printtest;
namespace fs = std::filesystem;

namespace {

bool IsPdf(const std::string& p_strPath)
{
    return testsupport::ReadWholeFile(p_strPath).rfind("%PDF-", 0) == 0;
}

bool SameRect(const CProjectedRect& a, const CProjectedRect& b)
{
    return a.Left() == b.Left() && a.Top() == b.Top() && a.Right() == b.Right() && a.Bottom() == b.Bottom()
           && a.Projection() == b.Projection();
}

}  // namespace

TEST(PrintCommands, PrintMapRecordsOnlyPagesThatPrinted)
{
    // Each CPrintRun starts from fresh fake printers, so the scripted panel answers and job
    // results below are used from the start, in order.
    CPrintRun r;
    // The fake printers write each job's PDF into this folder, so the job's file can be checked
    // afterwards.
    testsupport::CTempFolder folder;
    r.Printers().strOutputFolder = folder.Path();
    CPreviewRectangles& printed = *r.View().PrintedRectangles();
    // Cancelled panel, a failed job, then one that prints. The cancelled
    // panel was the user's own answer; the failed job is said, naming the
    // printer.
    r.Printers().abPanelAnswers = {false, true, true};
    // Job results are used only by jobs that were submitted: the first is the second command's
    // job, which fails; the second is the third command's job, which prints.
    r.Printers().aeResults = {platform::EPrintResult::kFailed, platform::EPrintResult::kPrinted};
    r.run.System().menus.Choose("OnPrintMap:");
    // A cancelled panel is the user's own answer, so no alert is raised.
    EXPECT_TRUE(r.run.Alerts().empty());
    // Scripts an answer for the error alert that the failing job raises.
    r.run.System().alerts.Expect(0);
    r.run.System().menus.Choose("OnPrintMap:");
    ASSERT_EQ(r.run.Alerts().size(), 1u);
    EXPECT_EQ(r.run.Alerts()[0].strTitle, "Error");
    EXPECT_EQ(r.run.Alerts()[0].strMessage,
              "The page could not be printed on \"" + std::string(r.Options().MapPrinterName()) + "\".");
    EXPECT_EQ(r.run.Alerts()[0].astrButtons, std::vector<std::string>{"OK"});
    // A failed job records no page.
    EXPECT_EQ(printed.Count(), 0);
    r.run.System().menus.Choose("OnPrintMap:");
    // Three panels but only two jobs, because the first panel was cancelled.
    EXPECT_EQ(r.Printers().aPanels.size(), 3u);
    ASSERT_EQ(r.Printers().aJobs.size(), 2u);
    ASSERT_EQ(printed.Count(), 1);
    // The recorded page is the view's own page rectangle, in portrait, at the view's current
    // scale.
    EXPECT_TRUE(SameRect(printed.PreviewRectangle(0)->Rectangle(), PageRect(r.View())));
    EXPECT_FALSE(printed.PreviewRectangle(0)->Landscape());
    EXPECT_EQ(printed.PreviewRectangle(0)->Scale(), r.View().CurrentScaling());
    // Job 1 is the one that printed. Job 0 failed.
    EXPECT_TRUE(IsPdf(r.Printers().aJobs[1].strPdf));
    EXPECT_EQ(r.Printers().aJobs[1].setup.strPaper, "A4");
    // The successful print adds no alert to the one from the failed job.
    EXPECT_EQ(r.run.Alerts().size(), 1u);
}

TEST(PrintCommands, ANavigatorPageInTheOtherOrientationSwitchesTheOptionsForTheJobAndBack)
{
    CPrintRun r;
    // Taken before the call so the rebuilds it causes can be counted.
    const int nBuilds = r.run.toolbar.nBuilds;
    // Prints from the navigator without showing a panel, as the empty panel list below confirms.
    // The job itself is in landscape.
    EXPECT_TRUE(r.pPrint->PrintMapFromNavigator(r.View().ViewPort()->Center(), eScaling100, true, false));
    ASSERT_EQ(r.Printers().aJobs.size(), 1u);
    EXPECT_TRUE(r.Printers().aJobs[0].setup.bLandscape);
    EXPECT_TRUE(r.Printers().aPanels.empty());
    // The options are portrait again once the job is done.
    EXPECT_FALSE(r.View().MapPrinterIsLandscape());
    // Two rebuilds: one when the options switch for the job, and one when they switch back.
    EXPECT_EQ(r.run.toolbar.nBuilds, nBuilds + 2);
    ASSERT_EQ(r.View().PrintedRectangles()->Count(), 1);
    const CPreviewRectangle& page = *r.View().PrintedRectangles()->PreviewRectangle(0);
    EXPECT_TRUE(page.Landscape());
    // A landscape page is wider than it is tall.
    EXPECT_GT(page.Rectangle().Width(), page.Rectangle().Height());
}

// A printer that went away, or a paper with nothing printable: every
// command says so, naming the printer, and nothing divides by a ground of 0.
TEST(PrintCommands, EveryCommandRefusesAPageWithoutPrintableArea)
{
    // One case per way of losing the printable area: its name, a change to the fake printers, and
    // the message every command must give.
    struct SCase {
        const char* szName;
        std::function<void(platform::fake::CPrinters&)> setUp;
        const char* szMessage;
    };
    // An all-zero area and one only 0.001 wide both count as no area. With no entry for the
    // printer, the printer counts as gone.
    const SCase aCases[] = {
        {"empty area", [](platform::fake::CPrinters& p) { p.mapAreas["Fake"] = {{595, 842}, {0, 0, 0, 0}}; },
         "The printer \"Fake\" has no printable area on the paper \"A4\"."},
        {"tiny area", [](platform::fake::CPrinters& p) { p.mapAreas["Fake"] = {{595, 842}, {10, 10, 0.001, 700}}; },
         "The printer \"Fake\" has no printable area on the paper \"A4\"."},
        {"printer gone", [](platform::fake::CPrinters& p) { p.mapAreas.clear(); },
         "The printer \"Fake\" is not available."},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        // A fresh run per case, so no state carries over from the case before.
        CPrintRun r;
        c.setUp(r.Printers());
        testsupport::CTempFolder folder;
        const std::string strPdf = folder.File("map.pdf");
        // All five commands that need a page: print, save as PDF, preview, email, and print from
        // the navigator.
        const std::vector<std::function<void()>> aCommands = {
            [&] { r.run.System().menus.Choose("OnPrintMap:"); },
            [&] { EXPECT_FALSE(r.pPrint->SaveToPDF(strPdf)); },
            [&] { r.run.System().menus.Choose("OnPrintMapPreview:"); },
            [&] { r.run.System().menus.Choose("OnEmailMap:"); },
            [&] { EXPECT_FALSE(r.pPrint->PrintMapFromNavigator(r.View().ViewPort()->Center(), eScaling100, false, true)); },
        };
        // An answer is scripted before each command. The alert count must grow by exactly one per
        // command, so each command refuses with a single alert.
        for (size_t i = 0; i < aCommands.size(); ++i) {
            r.run.System().alerts.Expect(0);
            aCommands[i]();
            ASSERT_EQ(r.run.Alerts().size(), i + 1) << i;
            EXPECT_EQ(r.run.Alerts().back().strTitle, "Error");
            EXPECT_EQ(r.run.Alerts().back().strMessage, c.szMessage);
        }
        // After all five refusals there is no job, no PDF, no open preview, no mail and no
        // recorded page.
        EXPECT_TRUE(r.Printers().aJobs.empty());
        EXPECT_FALSE(fs::exists(strPdf));
        EXPECT_FALSE(r.pPrint->PreviewOpen());
        EXPECT_TRUE(r.run.System().desktop.astrMail.empty());
        EXPECT_EQ(r.View().PrintedRectangles()->Count(), 0);
    }
}

// A save that fails says why and leaves what was there: a folder of that
// name, or an older PDF; a save that works replaces the PDF whole.
TEST(PrintCommands, AFailedSaveSaysWhyAndKeepsWhatWasThere)
{
    CPrintRun r;
    testsupport::CTempFolder folder;
    const std::string strFolder = folder.File("maps.pdf");
    // The target name is a folder with something inside it, so writing the PDF there must fail.
    fs::create_directories(strFolder + "/inside");
    r.run.System().alerts.Expect(0);
    EXPECT_FALSE(r.pPrint->SaveToPDF(strFolder));
    ASSERT_EQ(r.run.Alerts().size(), 1u);
    // The message carries the system's reason and the path.
    EXPECT_EQ(r.run.Alerts()[0].strMessage, "Could not write the PDF file: Is a directory.\nFile: " + strFolder);
    // The folder and its contents survive the failed save.
    EXPECT_TRUE(fs::is_directory(strFolder + "/inside"));

    const std::string strPdf = folder.File("old.pdf");
    // A 14-byte older file, which must survive any failed save untouched.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPdf, "%PDF-1.4 older"));
    // A full disk when the new file would take the old one's place.
    platform::SetFileRenameFunction(apptest::FailingRename);
    r.run.System().alerts.Expect(0);
    EXPECT_FALSE(r.pPrint->SaveToPDF(strPdf));
    // The hook is cleared before the ASSERT below, so a failed assert cannot leave it in place for
    // later tests.
    platform::SetFileRenameFunction(nullptr);
    ASSERT_EQ(r.run.Alerts().size(), 2u);
    EXPECT_EQ(r.run.Alerts()[1].strMessage, "Could not write the PDF file: No space left on device.\nFile: " + strPdf);
    EXPECT_EQ(testsupport::ReadWholeFile(strPdf), "%PDF-1.4 older");
    // With no printable area the save is refused before anything is written, and the older file
    // stays.
    r.Printers().mapAreas.clear();
    r.run.System().alerts.Expect(0);
    EXPECT_FALSE(r.pPrint->SaveToPDF(strPdf));
    EXPECT_EQ(testsupport::ReadWholeFile(strPdf), "%PDF-1.4 older");

    r.Printers().mapAreas["Fake"] = FakeA4();
    // With the area back, the save works and the new PDF replaces the older one whole. It is more
    // than 1000 bytes against the old 14.
    EXPECT_TRUE(r.pPrint->SaveToPDF(strPdf));
    EXPECT_TRUE(IsPdf(strPdf));
    EXPECT_GT(fs::file_size(strPdf), 1000u);
    // Nothing else is left in the folder.
    std::vector<std::string> astr;
    // Neither the failed saves nor the good one leave temporary files behind in the folder.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        astr.push_back(entry.path().filename().string());
    std::sort(astr.begin(), astr.end());
    EXPECT_EQ(astr, (std::vector<std::string>{"maps.pdf", "old.pdf"}));
    // Three alerts in all: the folder, the full disk and the missing area.
    EXPECT_EQ(r.run.Alerts().size(), 3u);
}

// The mailed PDF goes into a private folder: links planted in the shared
// temporary folder under every name it could take are not followed.
TEST(PrintCommands, EmailMapWritesAFreshFileAndMailsOnlyWhatWasWritten)
{
    testsupport::CTempFolder tmp;
    const std::string strCanary = tmp.File("canary");
    ASSERT_TRUE(testsupport::WriteWholeFile(strCanary, "canary"));
    // Plants links to the canary under every numbered name the email command's file could take.
    for (int i = 0; i < 10000; ++i)
        fs::create_symlink(strCanary, tmp.File("Tarnwick" + std::to_string(i) + ".pdf"));
    CPrintRun r;
    // Points TMPDIR at the folder with the planted links, for the email command.
    testsupport::CScopedEnv env("TMPDIR", tmp.Path().c_str());
    r.run.System().menus.Choose("OnEmailMap:");
    // The canary is unchanged, so no link was written through.
    EXPECT_EQ(testsupport::ReadWholeFile(strCanary), "canary");
    ASSERT_EQ(r.run.System().desktop.astrMail.size(), 1u);
    const std::string strMailed = r.run.System().desktop.astrMail[0];
    EXPECT_TRUE(IsPdf(strMailed));
    EXPECT_FALSE(fs::is_symlink(strMailed));
    // The file lies in a folder directly inside the temporary folder, not in the temporary folder
    // itself.
    EXPECT_EQ(fs::path(strMailed).parent_path().parent_path(), fs::path(tmp.Path()));
    const std::string strName = fs::path(strMailed).filename().string();
    EXPECT_EQ(strName.rfind("Tarnwick", 0), 0u);
    EXPECT_EQ(strName.substr(strName.size() - 4), ".pdf");

    // A save that fails mails nothing.
    r.Printers().mapAreas.clear();
    r.run.System().alerts.Expect(0);
    r.run.System().menus.Choose("OnEmailMap:");
    // The mail count stays at one, and the refusal raises one alert.
    EXPECT_EQ(r.run.System().desktop.astrMail.size(), 1u);
    EXPECT_EQ(r.run.Alerts().size(), 1u);
}

TEST(PrintCommands, WithoutAPrinterEveryPrintCommandShowsTheSetUpAlert)
{
    CPrintRun r;
    // An empty printer name counts as no printer set up.
    r.Options().SetMapPrinterName("");
    int nAlerts = 0;
    // Each of the four commands must refuse with the same setup alert.
    for (const char* sz : {"OnPrintMap:", "OnPrintMapPreview:", "OnPrintMapPreviewNavigator:", "OnToggleLandscape:"}) {
        SCOPED_TRACE(sz);
        r.run.System().alerts.Expect(0);
        // The orientation is the toolbar's.
        if (std::string(sz) == "OnToggleLandscape:")
            r.View().OnToggleLandscape();
        else
            r.run.System().menus.Choose(sz);
        // Each command adds exactly one alert.
        ASSERT_EQ(r.run.Alerts().size(), static_cast<size_t>(++nAlerts));
        EXPECT_EQ(r.run.Alerts().back().strMessage,
                  "You need to set up the printer first via File > Options (Printing)");
    }
    // No print panel or file panel is ever shown.
    EXPECT_TRUE(r.Printers().aPanels.empty());
    EXPECT_TRUE(r.run.System().panels.aShown.empty());
}

namespace {

// The first page's size in points as pdfinfo reads it.
QSizeF PdfPageSize(const std::string& p_strPdf)
{
    // Runs pdfinfo on the file and reads the first "Page size" line. When there is no match, the
    // failed expectation shows pdfinfo's output and an invalid QSizeF is returned, so the size
    // checks fail too.
    const QString strInfo = QString::fromStdString(ToolOutput("pdfinfo", {p_strPdf}));
    const QRegularExpressionMatch match =
        QRegularExpression("Page size: +([0-9.]+) x ([0-9.]+) pts").match(strInfo);
    EXPECT_TRUE(match.hasMatch()) << strInfo.toStdString();
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

}  // namespace

// No printer set up: the PDF commands still make their page, on the
// options' paper or else the locale's, turned as the options say.
TEST(PrintCommands, WithoutAPrinterAPdfIsMadeOnTheOptionsPaperOrTheLocales)
{
    // An empty paper name falls back to the locale's paper: A4 for en_NZ, Letter for en_US. An
    // unknown name does the same (A4 for fr_FR). A named paper wins over the locale, as Letter
    // does under de_DE. Landscape swaps the sides: A3 gives 1190.55 x 841.89.
    struct SCase {
        const char* szPaper;
        bool bLandscape;
        const char* szLocale;
        QSizeF sizePoints;
    } const aCases[] = {
        {"", false, "en_NZ", {595.28, 841.89}},
        {"", false, "en_US", {612, 792}},
        {"A3", true, "en_NZ", {1190.55, 841.89}},
        {"Letter / ANSI A", false, "de_DE", {612, 792}},
        {"no such paper", false, "fr_FR", {595.28, 841.89}},
    };
    // The default locale is kept so it can be restored after the loop.
    const QLocale localeBefore;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szPaper) + " " + c.szLocale);
        // Only QLocale objects made after this call take the case's locale, so it is set before
        // the run is built.
        QLocale::setDefault(QLocale(QString::fromUtf8(c.szLocale)));
        CPrintRun r;
        r.Options().SetMapPrinterName("");
        r.Options().SetMapPrinterPaperSize(c.szPaper);
        r.Options().SetMapPrinterOrientation(c.bLandscape ? eOrientationLandscape : eOrientationPortrait);
        testsupport::CTempFolder folder;
        // The panel returns a name without an extension, so the PDF is written as "Mt. Cook.pdf".
        // The dot in "Mt." is not taken as an extension.
        r.run.System().panels.ExpectSave(folder.File("Mt. Cook"));
        r.run.System().menus.Choose("OnSaveMap:");
        EXPECT_TRUE(r.run.Alerts().empty());
        const std::string strPdf = folder.File("Mt. Cook.pdf");
        ASSERT_TRUE(IsPdf(strPdf));
        const QSizeF size = PdfPageSize(strPdf);
        EXPECT_NEAR(size.width(), c.sizePoints.width(), 0.5);
        EXPECT_NEAR(size.height(), c.sizePoints.height(), 0.5);
        // The map is on it.
        const QImage page = RenderPage(strPdf, 20, folder.File("page"));
        ASSERT_FALSE(page.isNull());
        std::set<QRgb> colours;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                colours.insert(page.pixel(x, y));
        EXPECT_GT(colours.size(), 20u);
        // Mailed as well.
        r.run.System().menus.Choose("OnEmailMap:");
        ASSERT_EQ(r.run.System().desktop.astrMail.size(), 1u);
        EXPECT_TRUE(IsPdf(r.run.System().desktop.astrMail[0]));
        EXPECT_TRUE(r.Printers().aJobs.empty());
    }
    QLocale::setDefault(localeBefore);
}

// No printer installed: the options offer the common papers, and the PDF
// made afterwards is on the one chosen there.
TEST(PrintCommands, WithoutAPrinterThePaperChosenInTheOptionsIsThePdfsPage)
{
    CPrintRun r;
    // Clearing the papers and areas leaves no printer installed at all.
    r.Printers().mapPapers.clear();
    r.Printers().mapAreas.clear();
    r.Options().SetMapPrinterName("");
    r.Options().SetMapPrinterPaperSize("");
    r.Options().SetMapPrinterOrientation(eOrientationPortrait);
    platform::SMenuItem options;
    options.strSelector = "OnEditOptions:";
    struct SCase {
        const char* szPaper;
        QSizeF sizePoints;
    } const aCases[] = {{"A3", {841.89, 1190.55}}, {"Legal", {612, 1008}}, {"A5", {419.53, 595.28}}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szPaper);
        std::vector<std::string> astrOffered;
        // Runs when the options dialog opens modally: it records the paper choices offered, picks
        // the case's paper and presses OK.
        r.run.System().ExpectModal("OptionsDialog", [&](platform::fake::CDialogWindow& p_window) {
            astrOffered = p_window.Choices("m_popupMapPrinterPaperSize").Titles();
            EXPECT_TRUE(p_window.Choices("m_popupMapPrinterPaperSize").Choose(c.szPaper));
            p_window.Press("OnOk");
            return 0;
        });
        r.View().DoCommand(options);
        // The fixed list of common papers offered when no printer is installed.
        EXPECT_EQ(astrOffered, (std::vector<std::string>{"A3", "A4", "A5", "Legal", "Letter"}));
        EXPECT_STREQ(r.Options().MapPrinterPaperSize(), c.szPaper);
        testsupport::CTempFolder folder;
        ASSERT_TRUE(r.pPrint->SaveToPDF(folder.File("map.pdf")));
        const QSizeF size = PdfPageSize(folder.File("map.pdf"));
        // The PDF page matches the chosen paper in portrait; A3, for example, is 841.89 x 1190.55.
        EXPECT_NEAR(size.width(), c.sizePoints.width(), 0.5);
        EXPECT_NEAR(size.height(), c.sizePoints.height(), 0.5);
    }
    EXPECT_TRUE(r.run.Alerts().empty());
}

TEST(PrintCommands, SaveMapAsksForAPdfFile)
{
    CPrintRun r;
    testsupport::CTempFolder folder;
    r.run.System().panels.ExpectSave(folder.File("trip"));
    r.run.System().menus.Choose("OnSaveMap:");
    ASSERT_EQ(r.run.System().panels.aShown.size(), 1u);
    // The panel asks for a PDF only, and ".pdf" is added to the name "trip".
    EXPECT_EQ(r.run.System().panels.aShown[0].strTitle, "Choose export file of type pdf");
    EXPECT_EQ(r.run.System().panels.aShown[0].astrTypes, std::vector<std::string>{"pdf"});
    EXPECT_TRUE(IsPdf(folder.File("trip.pdf")));
    // Cancelled: nothing written.
    r.run.System().panels.ExpectSave(std::nullopt);
    r.run.System().menus.Choose("OnSaveMap:");
    EXPECT_FALSE(fs::exists(folder.File("trip.pdf.pdf")));
}

namespace {

// A 3D page that fills its page with one colour.

class CFlat3DPage : public I3DPrintPage {
public:
    // Only stores the size for Draw, so LayOut must come before Draw.
    bool LayOut(platform::CSize2D p_size, bool) override
    {
        m_size = p_size;
        return true;
    }
    // Ignores the rectangle it is given and fills from the origin over the size stored by LayOut.
    void Draw(platform::CGraphicsContext& p_context, platform::CRect2D) override
    {
        p_context.SetFillColor({0, 0, 1, 1});
        p_context.FillRect(platform::CRect2D({0, 0}, m_size));
    }
    void Refresh() override {}
    CProjectedPoint LookAt() const override { return {}; }

private:
    // Set only by LayOut.
    platform::CSize2D m_size;
};

}  // namespace

// While the 3D view runs the page is a 3D page: without the 3D library
// none can be made (said so); with it, printing records a rectangle of zeros.
TEST(PrintCommands, ThreeDPagesRecordAnAllZeroRectangle)
{
    CPrintRun r;
    C3DRunning view3D;
    // Putting this 3D view among the view's companions makes the printed page a 3D page.
    view3D.ptCenter = r.View().ViewPort()->Center();
    SViewCompanions companions = r.View().Companions();
    companions.p3D = &view3D;
    r.View().SetCompanions(companions);
    r.run.System().alerts.Expect(0);
    // No 3D page maker is set, so printing is refused with an alert.
    r.run.System().menus.Choose("OnPrintMap:");
    ASSERT_EQ(r.run.Alerts().size(), 1u);
    EXPECT_EQ(r.run.Alerts()[0].strMessage, "A page of the 3D view cannot be printed.");

    // With a maker set, the page builds and prints. The maker is cleared right after, so it does
    // not reach other tests.
    PrintedMapView::Set3DPageMaker([](CBaseOrografViewPort*) { return std::make_unique<CFlat3DPage>(); });
    r.run.System().menus.Choose("OnPrintMap:");
    PrintedMapView::Set3DPageMaker({});
    ASSERT_EQ(r.View().PrintedRectangles()->Count(), 1);
    const CPreviewRectangle& page = *r.View().PrintedRectangles()->PreviewRectangle(0);
    // A 3D page records a default rectangle, all zeros, in portrait.
    EXPECT_TRUE(SameRect(page.Rectangle(), CProjectedRect()));
    EXPECT_FALSE(page.Landscape());
    // The companions hold a pointer to view3D, which is destroyed before r, so the pointer is
    // cleared first.
    companions.p3D = nullptr;
    r.View().SetCompanions(companions);
}
