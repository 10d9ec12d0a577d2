/*
 * Carries the main view's print, PDF and e-mail commands and owns its preview and navigator
 * windows. Each command takes a page source from CurrentSource: the 2D view, or the 3D view's
 * centre and viewport while that view runs. It lays a PrintedMapView out on that source and, once
 * the page prints, records the page's rectangle in the view's printed rectangles. The three
 * windows are raw pointers owned here. When a window closes, NotifyClosing clears its pointer and
 * moves the window into a shared list, which is emptied on a deferred call or in the destructor.
 * Navigator requests may switch the map printer's orientation for one job and always switch it
 * back afterwards.
 */
#include "printing/PrintCommands.h"

#include "app/OrografView.h"
#include "app/PreviewRectangles.h"
#include "app/ProgressDialog.h"
#include "printing/PrintPreviewDialog.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/SystemUtilities.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/system/Folders.h"
#include "platform/system/WholeFile.h"
#include "platform/ui/WindowSystem.h"

#include <cerrno>

// The companions are read whole, only the print slot is changed, and all of them are written back,
// so the other companions stay as they were.
CPrintCommands::CPrintCommands(OrografView& p_view) : m_view(p_view)
{
    SViewCompanions companions = m_view.Companions();
    companions.pPrint = this;
    m_view.SetCompanions(companions);
}

CPrintCommands::~CPrintCommands()
{
    // Closing each window sends it through NotifyClosing into the closed list; that list is
    // emptied right here because the deferred clear may not have run yet.
    ClosePreviewWindows();
    m_pClosed->clear();
    SViewCompanions companions = m_view.Companions();
    // The slot is cleared only while it still points here, so a companion set in the meantime is
    // left in place.
    if (companions.pPrint == this) {
        companions.pPrint = nullptr;
        m_view.SetCompanions(companions);
    }
}

std::string CPrintCommands::PdfFailedMessage(const std::string& p_strPath, int p_nError)
{
    std::string str = kszPdfFailed;
    if (p_nError != 0)
        str += ": " + platform::ErrorReason(p_nError);
    return str + ".\nFile: " + p_strPath;
}

void CPrintCommands::ShowError(const std::string& p_strMessage) const
{
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({"Error", p_strMessage, {"OK"}}, m_view.ParentWindow());
}

CPrintCommands::SPageSource CPrintCommands::CurrentSource() const
{
    SPageSource source;
    source.pViewPort = m_view.ViewPort();
    // Without a viewport the centre stays a default point; every caller gives up on a null
    // viewport.
    source.ptCenter = source.pViewPort ? source.pViewPort->Center() : CProjectedPoint();
    source.eScale = static_cast<EScaling>(m_view.CurrentScaling());
    source.pSheets = m_view.SheetsMemoryTable();
    const SViewCompanions& companions = m_view.Companions();
    // While the 3D view runs, the page is centred on the 3D view's centre and drawn from the 3D
    // viewport when there is one; the scale and the sheets stay the 2D view's.
    if (companions.p3D && companions.p3D->Running()) {
        source.b3D = true;
        source.ptCenter = companions.p3D->Center();
        if (CBaseOrografViewPort* p3DViewPort = companions.p3D->ViewPort3D())
            source.pViewPort = p3DViewPort;
    }
    return source;
}

bool CPrintCommands::Print(PrintedMapView& p_page, PrintedMapView::ELayout p_eLayout, EScaling p_eScale)
{
    // Any layout result other than kLaidOut becomes an alert built from that result and the page's
    // print setup, and nothing is recorded.
    if (p_eLayout != PrintedMapView::ELayout::kLaidOut) {
        ShowError(PrintedMapView::LayoutError(p_eLayout, p_page.PrintSetup()));
        return false;
    }
    if (!p_page.PrintSucceeded()) {
        // A cancelled panel was the user's own answer; a job the printer
        // refused must not pass in silence (the page stays unrecorded).
        if (p_page.JobFailed())
            ShowError(std::string(kszPrintFailed) + " \"" + p_page.PrintSetup().strPrinter + "\".");
        return false;
    }
    // Only a page that printed is added, with its orientation and zoom step, and only when the
    // view keeps such a list.
    if (CPreviewRectangles* pPrinted = m_view.PrintedRectangles())
        pPrinted->Add(p_page.PrintedMapRect(), p_page.Landscape(), p_eScale);
    return true;
}

void CPrintCommands::PrintMap()
{
    const SPageSource source = CurrentSource();
    // With no viewport the command ends without an alert.
    if (!source.pViewPort)
        return;
    PrintedMapView page;
    const PrintedMapView::ELayout e = page.PrintMap(m_view.ParentWindow(), true, source.b3D, source.ptCenter,
                                                    source.eScale, source.pSheets, source.pViewPort);
    Print(page, e, source.eScale);
}

bool CPrintCommands::PrintMapFromNavigator(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape,
                                           bool p_bShowPanel, bool* p_pbCancelled)
{
    CBaseOrografViewPort* pViewPort = m_view.ViewPort();
    if (!pViewPort)
        return false;
    // The page takes its orientation from the options' map printer, so a request that differs
    // toggles it once here and once after the job, whatever the outcome.
    const bool bSwitch = p_bLandscape != m_view.MapPrinterIsLandscape();
    if (bSwitch)
        m_view.ToggleMapPrinterLandscape();
    PrintedMapView page;
    const PrintedMapView::ELayout e = page.PrintMap(m_view.ParentWindow(), p_bShowPanel, false, p_ptCenter, p_eScale,
                                                    m_view.SheetsMemoryTable(), pViewPort);
    const bool bPrinted = Print(page, e, p_eScale);
    // This is read after Print so that PrintPage can tell a cancelled panel from a failed job.
    if (p_pbCancelled)
        *p_pbCancelled = page.PanelCancelled();
    if (bSwitch)
        m_view.ToggleMapPrinterLandscape();
    return bPrinted;
}

bool CPrintCommands::SaveToPDF(const std::string& p_strPath)
{
    // No printing check: without a printer the page is the options' paper.
    const SPageSource source = CurrentSource();
    // An empty path is refused without an alert.
    if (!source.pViewPort || p_strPath.empty())
        return false;
    PrintedMapView page;
    page.SetPdf(true);
    const PrintedMapView::ELayout e =
        page.CreateViewPortForPdf(source.b3D, source.ptCenter, source.eScale, source.pSheets, source.pViewPort);
    if (e != PrintedMapView::ELayout::kLaidOut) {
        ShowError(PrintedMapView::LayoutError(e, page.PrintSetup()));
        return false;
    }
    // The page goes into a new file beside the target, which replaces the
    // target only once it is whole (missing folders made, no folder replaced).
    const bool bWritten = platform::WriteFileWhole(p_strPath, [&](const std::string& p_strNew) {
        // The callback writes to the new path it is given; any false return, whether from opening
        // or closing the document, leaves the target as it was.
        platform::CPdfDocument pdf;
        if (!pdf.Open(p_strNew, page.Bounds(), page.printJobTitle()))
            return false;
        // The whole page is drawn in one pass, with the dirty rectangle being the page's bounds
        // from the origin.
        page.Draw(*pdf.Page(), platform::CRect2D({0, 0}, page.Bounds()));
        if (pdf.Close())
            return true;
        // The reason the writer met, for the error below.
        errno = pdf.Error();
        return false;
    });
    if (!bWritten)
        ShowError(PdfFailedMessage(p_strPath, platform::LastWriteError()));
    return bWritten;
}

void CPrintCommands::SaveMap()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    platform::SFilePanel panel;
    panel.strTitle = kszSavePanelTitle;
    panel.astrTypes = {"pdf"};
    panel.bAllowOtherTypes = false;
    panel.bCanCreateFolders = true;
    const std::optional<std::string> strChosen = pSystem->FilePanels().RunSave(panel, m_view.ParentWindow());
    // A cancelled panel gives no path, and the command ends silently.
    if (!strChosen)
        return;
    SaveToPDF(platform::SavePanelPath(*strChosen, panel));
}

void CPrintCommands::EmailMap()
{
    // The tick count is cut to four digits before it goes to NewAttachmentPath; for example,
    // 1234567 ticks gives 4567.
    const int nTicks = static_cast<int>(static_cast<int64_t>(GetTickCount()) % 10000);
    // A private folder per message: no file planted in the shared temporary
    // folder is followed or overwritten.
    const std::string strPath = OrografView::NewAttachmentPath(platform::TemporaryFolder(), nTicks, "pdf");
    // An empty path is reported with the current errno, naming the temporary folder as the file.
    if (strPath.empty()) {
        ShowError(PdfFailedMessage(platform::TemporaryFolder(), errno));
        return;
    }
    // Mail goes out only when the PDF was written; otherwise SaveToPDF has already shown its
    // alert.
    if (SaveToPDF(strPath))
        m_view.SendFileByEmail(strPath.c_str());
}

// ---------------------------------------------------------------- preview windows

bool CPrintCommands::CreateWindow(DialogController& p_dialog, const char* p_szLayout, const char* p_szCaption)
{
    // The progress window is on screen while the page is laid out.
    platform::IWindow* pParent = m_view.ParentWindow();
    CScopedProgress progress(pParent, p_szCaption);
    // The window is not released on its own: these commands delete it, either through the closed
    // list or on a failed open.
    p_dialog.SetDontAutoRelease(true);
    p_dialog.SetStateManager(m_view.StateStore());
    return p_dialog.Create(p_szLayout, pParent);
}

PrintPreviewDialog* CPrintCommands::OpenPreview(const SPageSource& p_source, const char* p_szTitle)
{
    // The page source is only stored here; the page is laid out later, in the dialog's
    // LoadDialogData, and the result is read back through Layout().
    auto* pDialog = new PrintPreviewDialog;
    pDialog->CreatePrinterViewPort(p_source.b3D, p_source.ptCenter, p_source.eScale, p_source.pSheets,
                                   p_source.pViewPort);
    pDialog->SetView(this);
    pDialog->SetTitle(p_szTitle);
    const bool bCreated = CreateWindow(*pDialog, PrintPreviewDialog::kLayout, "Building preview");
    if (!bCreated || pDialog->Layout() != PrintedMapView::ELayout::kLaidOut) {
        // A window that could not be made has no layout result, so it is reported as kNoPrinter.
        const PrintedMapView::ELayout e = bCreated ? pDialog->Layout() : PrintedMapView::ELayout::kNoPrinter;
        const platform::SPrintSetup setup = pDialog->Page().PrintSetup();
        // The listener is dropped before the delete, so this window, which no member points to, is
        // never queued in the closed list as well.
        pDialog->SetView(nullptr);
        delete pDialog;
        ShowError(PrintedMapView::LayoutError(e, setup));
        return nullptr;
    }
    pDialog->Show(true);
    return pDialog;
}

template <typename TDialog> void CPrintCommands::CloseDialog(TDialog*& p_pDialog)
{
    // Closing tells NotifyClosing, which forgets the window.
    if (p_pDialog)
        p_pDialog->Show(false);
    // Show(false) may already have cleared the pointer through NotifyClosing, which then holds the
    // window for deferred deletion; this second check deletes only a window that was not handed
    // over.
    if (p_pDialog) {
        delete p_pDialog;
        p_pDialog = nullptr;
    }
}

void CPrintCommands::RebuildPreview()
{
    // Any open preview is closed first; with no viewport, none opens in its place.
    CloseDialog(m_pPreview);
    const SPageSource source = CurrentSource();
    if (!source.pViewPort)
        return;
    m_pPreview = OpenPreview(source, "Print preview screen centered");
}

void CPrintCommands::SetPreviewCenter(CProjectedPoint p_pt)
{
    if (m_pPreview)
        m_pPreview->SetCenter(p_pt);
}

void CPrintCommands::Refresh3DPreview()
{
    if (m_pPreview)
        m_pPreview->Refresh3D();
}

void CPrintCommands::ClosePreviewWindows()
{
    CloseDialog(m_pPreview);
    CloseDialog(m_pAltPreview);
    CloseDialog(m_pNavigator);
}

void CPrintCommands::NotifyClosing(DialogController* p_pDialog)
{
    // Windows these commands do not own are ignored, so nothing foreign lands in the closed list.
    if (!p_pDialog)
        return;
    if (p_pDialog == m_pPreview)
        m_pPreview = nullptr;
    else if (p_pDialog == m_pAltPreview)
        m_pAltPreview = nullptr;
    else if (p_pDialog == m_pNavigator)
        m_pNavigator = nullptr;
    else
        return;
    // Deleted once its close handler has returned, or with these commands.
    m_pClosed->emplace_back(p_pDialog);
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Defer([pClosed = m_pClosed] { pClosed->clear(); });
}

// ---------------------------------------------------------------- the navigator

void CPrintCommands::RebuildNavigator()
{
    CloseDialog(m_pNavigator);
    CBaseOrografViewPort* pViewPort = m_view.ViewPort();
    if (!pViewPort)
        return;
    // The navigator always shows the 2D map.
    auto* pDialog = new PrintPreviewNavigatorDialog;
    pDialog->CreateViewPort(pViewPort, pViewPort->Center(), static_cast<EScaling>(m_view.CurrentScaling()));
    // The listener is removed again before any failed window is deleted, for the same reason as in
    // OpenPreview.
    pDialog->SetView(this, this);
    const bool bCreated = CreateWindow(*pDialog, PrintPreviewNavigatorDialog::kLayout, "Building preview navigator");
    if (!bCreated || !pDialog->Built()) {
        pDialog->SetView(nullptr, nullptr);
        delete pDialog;
        // The alert uses the layout result and setup that DefaultPage last stored.
        ShowError(PrintedMapView::LayoutError(m_eNavigatorPage, m_setupNavigator));
        return;
    }
    m_pNavigator = pDialog;
    pDialog->Show(true);
}

void CPrintCommands::SetNavigatorScale(int p_nStep)
{
    if (m_pNavigator)
        m_pNavigator->SetScale(static_cast<EScaling>(p_nStep));
}

void CPrintCommands::SetNavigatorCenter(CProjectedPoint p_pt)
{
    if (m_pNavigator)
        m_pNavigator->SetCenter(p_pt);
}

CPreviewRectangles* CPrintCommands::PrintedRectangles()
{
    return m_view.PrintedRectangles();
}

CPreviewRectangles* CPrintCommands::ToPrintRectangles()
{
    return m_view.ToPrintRectangles();
}

platform::IWindow* CPrintCommands::MainWindow()
{
    return m_view.ParentWindow();
}

bool CPrintCommands::DefaultPage(double& p_dWidth, double& p_dHeight, bool& p_bLandscape)
{
    // The page the printed page would take: the same checks, the same area.
    PrintedMapView page;
    const SPageSource source = CurrentSource();
    // The page is always 2D and uses the view's own viewport, though its centre and scale come
    // from CurrentSource. The result and setup are kept even on failure, for RebuildNavigator's
    // alert.
    m_eNavigatorPage = page.CreateViewPortForPdf(false, source.ptCenter, source.eScale, source.pSheets,
                                                 m_view.ViewPort());
    m_setupNavigator = page.PrintSetup();
    if (m_eNavigatorPage != PrintedMapView::ELayout::kLaidOut)
        return false;
    p_dWidth = page.Bounds().width;
    p_dHeight = page.Bounds().height;
    p_bLandscape = page.Landscape();
    return true;
}

INavigatorServices::EPrinted CPrintCommands::PrintPage(CProjectedPoint p_ptCenter, EScaling p_eScale,
                                                       bool p_bLandscape, bool p_bShowPanel)
{
    bool bCancelled = false;
    const bool bPrinted = PrintMapFromNavigator(p_ptCenter, p_eScale, p_bLandscape, p_bShowPanel, &bCancelled);
    // A printed page gives kPrinted; otherwise the panel's cancel flag decides between kCancelled
    // and kFailed.
    return bPrinted ? EPrinted::kPrinted : bCancelled ? EPrinted::kCancelled : EPrinted::kFailed;
}

void CPrintCommands::PreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape)
{
    CBaseOrografViewPort* pViewPort = m_view.ViewPort();
    if (!pViewPort)
        return;
    const bool bSwitch = p_bLandscape != m_view.MapPrinterIsLandscape();
    if (bSwitch)
        m_view.ToggleMapPrinterLandscape();
    // There is only one navigator preview: the previous one is closed even if the new one then
    // fails to open.
    CloseDialog(m_pAltPreview);
    SPageSource source;
    source.ptCenter = p_ptCenter;
    source.eScale = p_eScale;
    source.pSheets = m_view.SheetsMemoryTable();
    source.pViewPort = pViewPort;
    m_pAltPreview = OpenPreview(source, "Print preview from navigator");
    // The orientation is restored only after OpenPreview, because the new window lays out its page
    // while the switch is in effect.
    if (bSwitch)
        m_view.ToggleMapPrinterLandscape();
}

void CPrintCommands::RefreshPreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape)
{
    // When the navigator's preview is closed, this does nothing; when it is open, the preview is
    // rebuilt rather than moved.
    if (m_pAltPreview)
        PreviewPage(p_ptCenter, p_eScale, p_bLandscape);
}

void CPrintCommands::ScrollPreviewPage(CProjectedPoint p_ptOld, CProjectedPoint p_ptNew)
{
    // Both coordinates must match exactly, so only a preview of the page at its old centre follows
    // it, and a preview of another page stays where it is.
    if (m_pAltPreview && m_pAltPreview->Center().East() == p_ptOld.East()
        && m_pAltPreview->Center().North() == p_ptOld.North())
        m_pAltPreview->SetCenter(p_ptNew);
}

void CPrintCommands::ClosePreviewPage(CProjectedPoint p_ptCenter)
{
    // Only the preview showing the page at this exact centre is closed.
    if (m_pAltPreview && m_pAltPreview->Center().East() == p_ptCenter.East()
        && m_pAltPreview->Center().North() == p_ptCenter.North())
        m_pAltPreview->Exit(false);
}
