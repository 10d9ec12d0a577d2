/*
 * Bridges printing to Qt's QPrinter. A print setup naming a printer and paper becomes a configured
 * QPrinter whose margins equal the printer's minimum, so the drawing space is the imageable area.
 * Page areas are reported in points, with the imageable rectangle measured from the sheet's
 * bottom-left corner. Paper names are matched against Qt's page size names or keys, and where no
 * printer is involved the locale's Letter or A4 is the fallback. Printing runs the caller's draw
 * function once, on a painter context scaled from points to device dots.
 */
#include "platform/ui/QtPrinters.h"

#include "platform/graphics/PainterContext.h"
#include "platform/ui/QtWindowSystem.h"

#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {

QString Q(const std::string& p_str)
{
    // The explicit length keeps every byte of the string, embedded nulls included.
    return QString::fromUtf8(p_str.data(), static_cast<qsizetype>(p_str.size()));
}

std::string S(const QString& p_str)
{
    return p_str.toUtf8().toStdString();
}

// The printer set up for the job: its paper, its orientation and margins
// equal to what it cannot mark, so that the page is the imageable area.
// False when the printer or the paper is not there.
bool SetUp(QPrinter& p_printer, const SPrintSetup& p_setup)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(p_setup.strPrinter));
    // An empty printer name fails even though Qt would look it up; an unknown name gives a null
    // info.
    if (p_setup.strPrinter.empty() || info.isNull())
        return false;
    QPageSize size = info.defaultPageSize();
    if (!p_setup.strPaper.empty()) {
        // A named paper that the printer lacks leaves an invalid size, so SetUp fails rather than
        // falling back to the default.
        size = QPageSize();
        for (const QPageSize& paper : info.supportedPageSizes())
            if (S(paper.name()) == p_setup.strPaper || S(paper.key()) == p_setup.strPaper) {
                size = paper;
                break;
            }
    }
    if (!size.isValid())
        return false;
    p_printer.setPrinterName(info.printerName());
    // With full-page off, the painter's origin is the top-left of the printable area, not of the
    // sheet.
    p_printer.setFullPage(false);
    p_printer.setPageSize(size);
    p_printer.setPageOrientation(p_setup.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Qt starts with margins of its own; the page is what the printer can mark.
    QPageLayout layout = p_printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    // The minimum margins are taken in the same point units the layout was switched to, replacing
    // Qt's own defaults.
    p_printer.setPageMargins(layout.minimumMargins(), QPageLayout::Point);
    return true;
}

SPageArea AreaOf(const QPrinter& p_printer)
{
    QPageLayout layout = p_printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    SPageArea area;
    area.sizePaper = {full.width(), full.height()};
    // The origin is the bottom-left corner: Letter (612 by 792 points) with 18-point margins gives
    // a rectangle at 18, 18 of size 576 by 756.
    area.rectImageable = CRect2D(m.left(), m.bottom(), full.width() - m.left() - m.right(),
                                 full.height() - m.top() - m.bottom());
    return area;
}

// The standard paper of the name or key; invalid when none has it.
QPageSize StandardPaper(const std::string& p_strName)
{
    // Walks every id Qt defines, up to and including the last one.
    for (int i = 0; i <= static_cast<int>(QPageSize::LastPageSize); ++i) {
        const auto eId = static_cast<QPageSize::PageSizeId>(i);
        if (eId == QPageSize::Custom)
            continue;
        if (S(QPageSize::name(eId)) == p_strName || S(QPageSize::key(eId)) == p_strName)
            return QPageSize(eId);
    }
    return QPageSize();
}

// The paper of the user's locale: Letter where it measures in inches, A4
// elsewhere.
QPageSize::PageSizeId LocalePaper()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
}

}  // namespace

std::vector<std::string> StandardPaperNames()
{
    std::vector<std::string> astr;
    // A fixed list of five papers, in this order, given by their keys.
    for (const QPageSize::PageSizeId eId : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
        astr.push_back(S(QPageSize::key(eId)));
    return astr;
}

std::string DefaultPaperName()
{
    return S(QPageSize::key(LocalePaper()));
}

SPageArea PaperPageArea(const std::string& p_strPaper, bool p_bLandscape)
{
    // An empty or unknown name falls back to the locale's paper; with no printer, the whole sheet
    // counts as imageable.
    QPageSize paper = p_strPaper.empty() ? QPageSize() : StandardPaper(p_strPaper);
    if (!paper.isValid())
        paper = QPageSize(LocalePaper());
    QSizeF size = paper.size(QPageSize::Point);
    // Landscape swaps the sides: A4's 595 by 842 points becomes 842 by 595.
    if (p_bLandscape)
        size.transpose();
    SPageArea area;
    area.sizePaper = {size.width(), size.height()};
    area.rectImageable = CRect2D(0, 0, size.width(), size.height());
    return area;
}

std::vector<std::string> CQtPrinters::PrinterNames()
{
    std::vector<std::string> astr;
    for (const QString& str : QPrinterInfo::availablePrinterNames())
        astr.push_back(S(str));
    return astr;
}

std::vector<std::string> CQtPrinters::PaperNames(const std::string& p_strPrinter)
{
    std::vector<std::string> astr;
    for (const QPageSize& size : QPrinterInfo::printerInfo(Q(p_strPrinter)).supportedPageSizes())
        astr.push_back(S(size.name()));
    return astr;
}

bool CQtPrinters::PageArea(const SPrintSetup& p_setup, SPageArea& p_area)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!SetUp(printer, p_setup))
        return false;
    p_area = AreaOf(printer);
    return true;
}

bool CQtPrinters::RunPrintPanel(SPrintSetup& p_setup, IWindow* p_pParent)
{
    QPrinter printer(QPrinter::HighResolution);
    // The result is ignored, so the dialog still opens when the saved printer or paper is missing.
    SetUp(printer, p_setup);
    QPrintDialog dialog(&printer, WidgetOf(p_pParent));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only the printer's name goes back into the setup; its paper and orientation stay as they
    // were.
    p_setup.strPrinter = S(printer.printerName());
    return true;
}

EPrintResult CQtPrinters::PrintPage(const SPrintSetup& p_setup, const std::string& p_strJobTitle,
                                    const FDrawPage& p_draw)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!SetUp(printer, p_setup))
        return EPrintResult::kFailed;
    printer.setDocName(Q(p_strJobTitle));
    const CRect2D rectArea = AreaOf(printer).rectImageable;
    // Written as negated comparisons so that a NaN size fails too.
    if (!(rectArea.Width() > 0) || !(rectArea.Height() > 0))
        return EPrintResult::kFailed;
    // The painter draws in device dots from the imageable area's top-left.
    const double dDots = printer.resolution() / 72.0;
    bool bDrawn = false;
    {
        // The context is sized in device dots, and the scale below lets the draw function work in
        // points.
        CPainterContext context(&printer, {rectArea.Width() * dDots, rectArea.Height() * dDots});
        if (!context.Activate())
            return EPrintResult::kFailed;
        context.ScaleCTM(dDots, dDots);
        bDrawn = p_draw(context, rectArea.size);
        // A page the function declines to draw aborts the job, so nothing is printed.
        if (!bDrawn)
            printer.abort();
        // Flushed while the context still exists, before its scope ends.
        context.Flush();
    }
    if (!bDrawn)
        return EPrintResult::kFailed;
    // The printer's state is read only after the context is gone, so errors reported when painting
    // ends count as failure.
    return printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted
               ? EPrintResult::kFailed
               : EPrintResult::kPrinted;
}

}  // namespace platform
