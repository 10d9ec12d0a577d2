#pragma once
// CPrintCommands: the main view's print and PDF commands and the print
// windows beside it (behind the view's print seam). It prints the page
// around the view's centre, saves and mails it as PDF, records the pages
// printed, and owns the print preview windows.

#include "app/DialogController.h"
#include "app/ViewCompanions.h"
#include "printing/PrintPreviewNavigator.h"
#include "printing/PrintedMapView.h"

#include <memory>
#include <string>
#include <vector>

class OrografView;
class PrintPreviewDialog;

class CPrintCommands : public IPrintPreviewCompanion, public IDialogClosingListener, public INavigatorServices {
public:
    static constexpr const char* kszPdfFailed = "Could not write the PDF file";
    // Followed by the printer's name.
    static constexpr const char* kszPrintFailed = "The page could not be printed on";
    static constexpr const char* kszSavePanelTitle = "Choose export file of type pdf";

    // "Could not write the PDF file: <the system's reason>." and the file on a
    // line of its own; without an error number (0), no reason.
    static std::string PdfFailedMessage(const std::string& p_strPath, int p_nError);

    // Puts itself behind the view's print seam; leaves it when it goes.
    explicit CPrintCommands(OrografView& p_view);
    ~CPrintCommands() override;
    CPrintCommands(const CPrintCommands&) = delete;
    CPrintCommands& operator=(const CPrintCommands&) = delete;

    // ------------------------------------------------------------ the seam
    bool PreviewOpen() const override { return m_pPreview != nullptr; }
    // Opens the preview of the page around the centre, closing an open one.
    void RebuildPreview() override;
    bool NavigatorOpen() const override { return m_pNavigator != nullptr; }
    // Opens the navigator, closing an open one (its pages are forgotten).
    void RebuildNavigator() override;
    void SetNavigatorScale(int p_nStep) override;
    void SetNavigatorCenter(CProjectedPoint p_pt) override;
    void SetPreviewCenter(CProjectedPoint p_pt) override;
    void ClosePreviewWindows() override;
    void Refresh3DPreview() override;
    void NotifyClosing(DialogController* p_pDialog) override;
    void PrintMap() override;
    void SaveMap() override;
    void EmailMap() override;
    bool SaveToPDF(const std::string& p_strPath) override;

    // ------------------------------------------------------------ navigator services
    // Prints one page at its centre, zoom step and orientation (the
    // options' orientation switched for the job and back); true when printed.
    bool PrintMapFromNavigator(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape, bool p_bShowPanel,
                               bool* p_pbCancelled = nullptr);
    CPreviewRectangles* PrintedRectangles() override;
    CPreviewRectangles* ToPrintRectangles() override;
    bool DefaultPage(double& p_dWidth, double& p_dHeight, bool& p_bLandscape) override;
    EPrinted PrintPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape, bool p_bShowPanel) override;
    // The navigator's preview window: opened on a page (in the page's
    // orientation), opened again only while open, moved with its page,
    // closed with it.
    void PreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape) override;
    void RefreshPreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape) override;
    void ScrollPreviewPage(CProjectedPoint p_ptOld, CProjectedPoint p_ptNew) override;
    void ClosePreviewPage(CProjectedPoint p_ptCenter) override;
    platform::IWindow* MainWindow() override;

    PrintPreviewNavigatorDialog* Navigator() const { return m_pNavigator; }
    PrintPreviewDialog* AltPreview() const { return m_pAltPreview; }

    PrintPreviewDialog* Preview() const { return m_pPreview; }


private:
    struct SPageSource {
        bool b3D = false;
        CProjectedPoint ptCenter;
        EScaling eScale = eScaling100;
        CMemoryTable* pSheets = nullptr;
        CBaseOrografViewPort* pViewPort = nullptr;
    };
    // The page around the view's centre: 2D unless the 3D view runs.
    SPageSource CurrentSource() const;
    void ShowError(const std::string& p_strMessage) const;
    // Records a printed page; false when it did not print (an "Error"
    // alert when the page could not be laid out or its job failed).
    bool Print(PrintedMapView& p_page, PrintedMapView::ELayout p_eLayout, EScaling p_eScale);
    // A preview window laid out on the source, shown; null (after an
    // "Error" alert) when the page could not be laid out.
    PrintPreviewDialog* OpenPreview(const SPageSource& p_source, const char* p_szTitle);
    template <typename TDialog> void CloseDialog(TDialog*& p_pDialog);
    // Makes a print window (kept by these commands, its states in the
    // view's store) under a progress window with the caption.
    bool CreateWindow(DialogController& p_dialog, const char* p_szLayout, const char* p_szCaption);

    OrografView& m_view;
    // Owned: deleted once closed.
    PrintPreviewDialog* m_pPreview = nullptr;
    PrintPreviewDialog* m_pAltPreview = nullptr;
    PrintPreviewNavigatorDialog* m_pNavigator = nullptr;
    // Windows closed, waiting to be deleted.
    std::shared_ptr<std::vector<std::unique_ptr<DialogController>>> m_pClosed =
        std::make_shared<std::vector<std::unique_ptr<DialogController>>>();
    // Why the last navigator page could not be had.
    PrintedMapView::ELayout m_eNavigatorPage = PrintedMapView::ELayout::kLaidOut;
    platform::SPrintSetup m_setupNavigator;
};
