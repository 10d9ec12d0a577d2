/*
 * A scripted window system that tests install in place of the real one. Windows, tables, colour
 * wells, menus, alerts, file panels, printers and timers record what the code under test asks of
 * them, and they answer from queues the test fills beforehand. A call the test did not script is
 * reported as a gtest failure and answered with a neutral value. Modal runs, modal sessions and
 * popup menus enter CRunLoopModes while they last, and timers fire through it. Windows register
 * themselves in the system's list. The system's destructor restores the previously installed
 * system and checks that every expected modal run happened.
 */
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "platform/ui/fakes/FakeTabView.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextEncoding.h"
#include "platform/ui/RunLoopModes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace platform::fake {
namespace {

// Depth first: each item is checked before its own submenu, and that submenu before the next
// sibling. An empty selector never matches, so submenu heads are passed over.
const SMenuItem* FindIn(const std::vector<SMenuItem>& p_aItems, const std::string& p_strSelector)
{
    for (const SMenuItem& item : p_aItems) {
        if (!item.strSelector.empty() && item.strSelector == p_strSelector)
            return &item;
        if (const SMenuItem* p = FindIn(item.aSubmenu, p_strSelector))
            return p;
    }
    return nullptr;
}

// A submenu head is an item with no selector that is not a separator; the first one with the
// title, depth first, is answered.
SMenuItem* FindSubmenu(std::vector<SMenuItem>& p_aItems, const std::string& p_strTitle)
{
    for (SMenuItem& item : p_aItems) {
        if (item.strSelector.empty() && !item.bSeparator && item.strTitle == p_strTitle)
            return &item;
        if (SMenuItem* p = FindSubmenu(item.aSubmenu, p_strTitle))
            return p;
    }
    return nullptr;
}

}  // namespace

// ASSERT_TRUE returns from this void function on failure, so a bad move changes nothing. The
// column is copied before the erase; for example, [a,b,c] with Move(0,2) becomes [b,c] and then
// [b,c,a].
void CTableColumns::Move(int p_iFrom, int p_iTo)
{
    ASSERT_TRUE(p_iFrom >= 0 && p_iFrom < Count() && p_iTo >= 0 && p_iTo < Count())
        << "column moved from " << p_iFrom << " to " << p_iTo << " of " << Count();
    const SColumn column = aColumns[static_cast<size_t>(p_iFrom)];
    aColumns.erase(aColumns.begin() + p_iFrom);
    aColumns.insert(aColumns.begin() + p_iTo, column);
}

void CTable::SetDataSource(ITableDataSource* p_pSource)
{
    pSource = p_pSource;
    // The row count is read only here and in ReloadData; changes to the source's rows stay unseen
    // until the next reload.
    nRows = pSource ? pSource->NumberOfRows() : 0;
}

void CTable::SetColumns(const std::vector<STableColumn>& p_aColumns)
{
    // The display order and widths start again from the given columns, dropping any earlier moves.
    aColumns = p_aColumns;
    columns.aColumns.clear();
    for (const STableColumn& column : p_aColumns)
        columns.aColumns.push_back({column.strIdentifier, column.nWidth});
}

// Selected rows past the new count are dropped. If rows go from 5 to 3 with {1,4} selected, the
// selection becomes {1} and the last selected becomes 1. The source hears of the change only when
// rows were actually dropped.
void CTable::ReloadData()
{
    ++nReloads;
    nRows = pSource ? pSource->NumberOfRows() : 0;
    const size_t nBefore = aiSelected.size();
    std::erase_if(aiSelected, [this](int i) { return i >= nRows; });
    if (iLastSelected >= nRows)
        iLastSelected = aiSelected.empty() ? -1 : aiSelected.back();
    if (aiSelected.size() != nBefore && pSource)
        pSource->OnTableSelectionChanged();
}

void CTable::SizeColumnsToContents()
{
    SizeColumnsToContents(-1);
}

void CTable::SizeColumnsToContents(int p_nFirstRows)
{
    SizeColumns(p_nFirstRows, false);
}

void CTable::WidenColumnsToContents(int p_nFirstRows)
{
    SizeColumns(p_nFirstRows, true);
}

// Widths use a fixed character width: the longest of the title and the measured cells, times
// kCharWidth, plus kCellMargins. A negative p_nFirstRows measures every row. A chosen column is
// skipped, or when widening only grows.
void CTable::SizeColumns(int p_nFirstRows, bool p_bWidenChosen)
{
    const int nMeasured = p_nFirstRows < 0 ? nRows : std::min(nRows, p_nFirstRows);
    for (size_t i = 0; i < columns.aColumns.size(); ++i) {
        CTableColumns::SColumn& column = columns.aColumns[i];
        if (column.bChosen && !p_bWidenChosen)
            continue;
        size_t nChars = 0;
        for (const STableColumn& given : aColumns)
            if (given.strIdentifier == column.strIdentifier)
                nChars = given.strTitle.size();
        for (int iRow = 0; iRow < nMeasured; ++iRow)
            nChars = std::max(nChars, Cell(column.strIdentifier, iRow).size());
        const int nNeeded = static_cast<int>(nChars) * kCharWidth + kCellMargins;
        column.nWidth = column.bChosen ? std::max(column.nWidth, nNeeded) : nNeeded;
    }
}

// The current widths are saved first; SizeColumnsToContents then overwrites each unchosen width
// with what its text needs. A chosen column keeps its width, so its width is also its needed
// width. FitColumnWidths then shares Width() out between them.
void CTable::FitColumnsToContentsInTable()
{
    std::vector<SColumnFit> aColumns;
    for (const CTableColumns::SColumn& column : columns.aColumns)
        aColumns.push_back({column.nWidth, 0, column.bChosen});
    SizeColumnsToContents(-1);
    for (size_t i = 0; i < aColumns.size(); ++i)
        aColumns[i].nNeeded = columns.aColumns[i].nWidth;
    const std::vector<int> anWidths = FitColumnWidths(aColumns, Width());
    for (size_t i = 0; i < anWidths.size(); ++i)
        columns.aColumns[i].nWidth = anWidths[i];
}

// A row out of range is ignored. Without p_bExtend, or in a single-selection table, the row
// replaces the selection. The list stays sorted and free of duplicates, and the row becomes the
// last selected even if it already was selected.
void CTable::SelectRow(int p_iRow, bool p_bExtend)
{
    if (p_iRow < 0 || p_iRow >= nRows)
        return;
    if (!p_bExtend || !bMultiple)
        aiSelected.clear();
    if (std::find(aiSelected.begin(), aiSelected.end(), p_iRow) == aiSelected.end())
        aiSelected.push_back(p_iRow);
    std::sort(aiSelected.begin(), aiSelected.end());
    iLastSelected = p_iRow;
}

// All rows are selected in one SelectRows call, so nothing is notified row by row.
void CTable::SelectAll()
{
    std::vector<int> ai(static_cast<size_t>(std::max(nRows, 0)));
    for (int i = 0; i < nRows; ++i)
        ai[static_cast<size_t>(i)] = i;
    SelectRows(ai);
}

// In a single-selection table only the first valid row in the given order is kept. Duplicates
// collapse, and the last selected becomes the highest row, not the last one given: {5,2,5} gives
// {2,5} with 5 last.
void CTable::SelectRows(const std::vector<int>& p_aiRows)
{
    DeselectAll();
    for (int i : p_aiRows)
        if (i >= 0 && i < nRows && (bMultiple || aiSelected.empty()))
            aiSelected.push_back(i);
    std::sort(aiSelected.begin(), aiSelected.end());
    aiSelected.erase(std::unique(aiSelected.begin(), aiSelected.end()), aiSelected.end());
    iLastSelected = aiSelected.empty() ? -1 : aiSelected.back();
}

void CTable::DeselectAll()
{
    aiSelected.clear();
    iLastSelected = -1;
}

// Plays the user's selection. Unlike the dialog's own selecting calls, it always notifies the
// source, even after a reported bad row. An empty list deselects everything and still notifies.
void CTable::UserSelects(const std::vector<int>& p_aiRows)
{
    EXPECT_TRUE(bMultiple || p_aiRows.size() <= 1) << "several rows selected in a single-selection table";
    DeselectAll();
    for (int i : p_aiRows) {
        EXPECT_TRUE(i >= 0 && i < nRows) << "row " << i << " of " << nRows;
        SelectRow(i, true);
    }
    if (pSource)
        pSource->OnTableSelectionChanged();
}

void CTable::UserClicks(int p_iRow)
{
    // The click first selects its row, then reports the point the test set in `point`.
    UserSelects({p_iRow});
    if (pSource)
        pSource->OnTableClick(p_iRow, point);
}

void CTable::UserDoubleClicks(int p_iRow)
{
    // A double click delivers the whole single click first, then the double click.
    UserClicks(p_iRow);
    if (pSource)
        pSource->OnTableDoubleClick(p_iRow, point);
}

void CTable::UserRightClicks(int p_iRow)
{
    // A right click reports only the context click; the selection is left as it is.
    if (pSource)
        pSource->OnTableContextClick(p_iRow, point);
}

void CTable::UserClicksHeader(const std::string& p_strColumn)
{
    if (pSource)
        pSource->OnTableHeaderClick(p_strColumn);
}

std::string CTable::Cell(const std::string& p_strColumn, int p_iRow) const
{
    // A bad row fails the test but is still passed to the source.
    EXPECT_TRUE(p_iRow >= 0 && p_iRow < nRows) << "row " << p_iRow << " of " << nRows;
    return pSource ? pSource->CellText(p_strColumn, p_iRow) : std::string();
}

std::vector<std::string> CTable::Column(const std::string& p_strColumn) const
{
    std::vector<std::string> astr;
    for (int i = 0; i < nRows; ++i)
        astr.push_back(Cell(p_strColumn, i));
    return astr;
}

void CColorWell::PickFromPalette(double p_r, double p_g, double p_b)
{
    // Each chooser opening records the colour it started with. A palette pick keeps that starting
    // alpha.
    aChooserStarts.push_back(ChooserStart());
    ChooserEnded(CColor{p_r, p_g, p_b, aChooserStarts.back().a});
}

void CColorWell::Pick(const CColor& p_color)
{
    aChooserStarts.push_back(ChooserStart());
    ChooserEnded(p_color);
}

void CColorWell::CancelChooser()
{
    aChooserStarts.push_back(ChooserStart());
    ChooserEnded(std::nullopt);
}

std::vector<std::string> CChoice::Titles() const
{
    std::vector<std::string> astr;
    for (const SItem& item : aItems)
        astr.push_back(item.strTitle);
    return astr;
}

// Selects the first item with the title; an unknown title answers false and leaves the selection.
bool CChoice::Choose(const std::string& p_strTitle)
{
    for (int i = 0; i < Count(); ++i)
        if (aItems[static_cast<size_t>(i)].strTitle == p_strTitle) {
            nSelected = i;
            return true;
        }
    return false;
}

// ---- Dialog windows --------------------------------------------------------

CDialogWindow::CDialogWindow(CFakeWindowSystem& p_system, std::string p_strLayout)
    : m_system(p_system), m_strLayout(std::move(p_strLayout))
{
    // The window registers itself so Window() can find it, and the destructor removes it.
    m_system.m_apWindows.push_back(this);
}

CDialogWindow::~CDialogWindow()
{
    std::erase(m_system.m_apWindows, this);
    // A session still open when the window goes is left here, keeping CRunLoopModes' tracking
    // balanced.
    if (m_bInSession)
        CRunLoopModes::LeaveTracking();
}

void CDialogWindow::SetTopLeft(SScreenPoint p_point)
{
    // Only the origin moves; the frame's size stays.
    m_topLeft = p_point;
    m_frame.x = p_point.x;
    m_frame.y = p_point.y;
}

void CDialogWindow::SetAutosaveName(const std::string& p_strName)
{
    m_strAutosave = p_strName;
    if (p_strName.empty())
        return;
    // A saved frame for the name is placed through PlaceSavedFrame, against the current frame, the
    // window's resizability and the present screens. An empty name turns saving off.
    if (const std::optional<SFrame> saved = m_system.Frames().Get(p_strName))
        m_frame = PlaceSavedFrame(*saved, m_frame, m_bResizable, m_system.Screens());
}

void CDialogWindow::ShowAsChild(IWindow* p_pParent)
{
    m_pParent = p_pParent;
    m_bVisible = true;
    m_bClosed = false;
}

void CDialogWindow::Close()
{
    // m_bInClose stops a WindowWillClose handler that closes the window again from running the
    // close twice.
    if (m_bClosed || m_bInClose)
        return;
    m_bInClose = true;
    ++m_nCloses;
    if (m_pDelegate)
        m_pDelegate->WindowWillClose();
    m_bInClose = false;
    m_bClosed = true;
    // The frame is saved only if the window was showing. An ongoing RunModal is then stopped with
    // code 0.
    if (m_bVisible && !m_strAutosave.empty())
        m_system.Frames().Set(m_strAutosave, m_frame);
    m_bVisible = false;
    if (m_bInRun && !m_bStopped)
        StopModal(0);
}

// Each run consumes the next scripted FModal queued for this layout. With none queued, the run
// fails the test and answers 0. The answer is the StopModal code if the script stopped the window,
// otherwise what the script returned.
int CDialogWindow::RunModal(IWindow* p_pParent)
{
    m_pParent = p_pParent;
    m_system.astrModalRuns.push_back(m_strLayout);
    auto& queue = m_system.m_mapModal[m_strLayout];
    if (queue.empty()) {
        ADD_FAILURE() << "unscripted modal run of \"" << m_strLayout << "\" titled \"" << m_strTitle << "\"";
        return 0;
    }
    const CFakeWindowSystem::FModal run = std::move(queue.front());
    queue.pop_front();
    m_bVisible = true;
    m_bClosed = false;
    m_bStopped = false;
    m_bInRun = true;
    int nCode = 0;
    {
        // The script runs inside a CRunLoopModes scope, and the scope ends before the window is
        // hidden.
        CRunLoopModes::CScope scope;
        nCode = run(*this);
    }
    m_bInRun = false;
    if (m_bVisible && !m_strAutosave.empty())
        m_system.Frames().Set(m_strAutosave, m_frame);
    m_bVisible = false;
    return m_bStopped ? m_nStopCode : nCode;
}

void CDialogWindow::BeginModalSession(IWindow* p_pParent, bool p_bSheet)
{
    // A second begin is ignored, so each EnterTracking is matched by exactly one LeaveTracking.
    if (m_bInSession)
        return;
    m_pParent = p_pParent;
    m_bSheet = p_bSheet;
    m_bInSession = true;
    m_bVisible = true;
    m_bClosed = false;
    m_bStopped = false;
    CRunLoopModes::EnterTracking();
}

int CDialogWindow::RunModalSessionOnce()
{
    // The layout's turn handler, if any, gets a turn index that counts up across calls. The answer
    // is kRunContinues until something calls StopModal.
    if (const auto it = m_system.m_mapTurns.find(m_strLayout); it != m_system.m_mapTurns.end() && it->second)
        it->second(*this, m_nTurn++);
    return m_bStopped ? m_nStopCode : kRunContinues;
}

void CDialogWindow::EndModalSession()
{
    if (!m_bInSession)
        return;
    m_bInSession = false;
    CRunLoopModes::LeaveTracking();
}

void CDialogWindow::StopModal(int p_nCode)
{
    m_bStopped = true;
    m_nStopCode = p_nCode;
}

void CDialogWindow::Press(const std::string& p_strAction)
{
    if (m_pDelegate)
        m_pDelegate->OnAction(p_strAction);
}

void CTextField::SetText(const std::string& p_str)
{
    // A positive nMaxLength keeps only that many leading characters through Utf8Prefix; 0 or less
    // sets no limit.
    strText = nMaxLength > 0 ? std::string(Utf8Prefix(p_str, nMaxLength)) : p_str;
}

void CTextField::SetMaxLength(int p_nCharacters)
{
    nMaxLength = p_nCharacters;
    // The new limit is applied at once to the text already held.
    SetText(strText);
}

void CDialogWindow::Type(const std::string& p_strField, const std::string& p_strText)
{
    // The typed text goes through the field's length limit before the delegate hears of the
    // change.
    m_mapText[p_strField].SetText(p_strText);
    if (m_pDelegate)
        m_pDelegate->ControlTextDidChange(p_strField);
}

void CDialogWindow::TypeInCombo(const std::string& p_strCombo, const std::string& p_strText)
{
    m_mapCombo[p_strCombo].strText = p_strText;
    if (m_pDelegate)
        m_pDelegate->ControlTextDidChange(p_strCombo);
}

// ---- Services --------------------------------------------------------------

int CAlerts::Run(const SAlert& p_alert, IWindow*)
{
    aShown.push_back(p_alert);
    if (onShown)
        onShown(p_alert);
    // nLast is the index of the last button, or 0 when the alert has none.
    const int nLast = std::max(0, static_cast<int>(p_alert.astrButtons.size()) - 1);
    if (m_anAnswers.empty()) {
        ADD_FAILURE() << "unscripted alert \"" << p_alert.strTitle << "\": " << p_alert.strMessage;
        return nLast;
    }
    // A scripted answer beyond the buttons fails the test and is clamped: with two buttons, an
    // answer of 3 returns 1.
    const int n = m_anAnswers.front();
    m_anAnswers.pop_front();
    EXPECT_LE(n, nLast) << "the alert has no button " << n;
    return std::min(n, nLast);
}

std::vector<std::string> CFilePanels::RunOpen(const SFilePanel& p_panel, IWindow*)
{
    aShown.push_back(p_panel);
    if (m_aOpen.empty()) {
        ADD_FAILURE() << "unscripted open panel \"" << p_panel.strTitle << "\"";
        return {};
    }
    // The script gives the chosen paths; an empty list stands for a cancelled panel.
    std::vector<std::string> astr = std::move(m_aOpen.front());
    m_aOpen.pop_front();
    return astr;
}

std::optional<std::string> CFilePanels::RunSave(const SFilePanel& p_panel, IWindow*)
{
    aShown.push_back(p_panel);
    if (m_aSave.empty()) {
        ADD_FAILURE() << "unscripted save panel \"" << p_panel.strTitle << "\"";
        return std::nullopt;
    }
    std::optional<std::string> str = std::move(m_aSave.front());
    m_aSave.pop_front();
    // A scripted nullopt is a cancel. A scripted name passes through SavePanelPath, so a name
    // without an allowed type gains the first type.
    if (str)
        return SavePanelPath(*str, p_panel);
    return std::nullopt;
}

std::vector<std::string> CPrinters::PrinterNames()
{
    std::vector<std::string> astr;
    for (const auto& [strName, astrPapers] : mapPapers)
        astr.push_back(strName);
    return astr;
}

std::vector<std::string> CPrinters::PaperNames(const std::string& p_strPrinter)
{
    const auto it = mapPapers.find(p_strPrinter);
    return it == mapPapers.end() ? std::vector<std::string>{} : it->second;
}

IViewHost* CDialogWindow::ViewHost(const std::string& p_strName)
{
    auto& pHost = m_mapViewHosts[p_strName];
    if (!pHost)
        pHost = std::make_unique<CViewHost>();
    return pHost.get();
}

CViewHost* CDialogWindow::FakeViewHost(const std::string& p_strName)
{
    const auto it = m_mapViewHosts.find(p_strName);
    return it == m_mapViewHosts.end() ? nullptr : it->second.get();
}

// The answer is false for an unknown printer or a named paper the printer lacks; an empty paper
// name accepts the printer's area. Landscape swaps the paper's width and height, and swaps the
// imageable rectangle's x with y and width with height.
bool CPrinters::PageArea(const SPrintSetup& p_setup, SPageArea& p_area)
{
    const auto it = mapAreas.find(p_setup.strPrinter);
    if (it == mapAreas.end())
        return false;
    const auto& astrPapers = mapPapers[p_setup.strPrinter];
    if (!p_setup.strPaper.empty() && std::find(astrPapers.begin(), astrPapers.end(), p_setup.strPaper) == astrPapers.end())
        return false;
    p_area = it->second;
    if (p_setup.bLandscape) {
        const CRect2D r = p_area.rectImageable;
        p_area.sizePaper = {p_area.sizePaper.height, p_area.sizePaper.width};
        p_area.rectImageable = CRect2D(r.origin.y, r.origin.x, r.size.height, r.size.width);
    }
    return true;
}

bool CPrinters::RunPrintPanel(SPrintSetup& p_setup, IWindow*)
{
    aPanels.push_back(p_setup);
    bool bOk = true;
    // With no scripted answer the panel answers OK. When it answers OK, a set
    // strPanelChoosesPrinter replaces the chosen printer.
    if (!abPanelAnswers.empty()) {
        bOk = abPanelAnswers.front();
        abPanelAnswers.pop_front();
    }
    if (bOk && !strPanelChoosesPrinter.empty())
        p_setup.strPrinter = strPanelChoosesPrinter;
    return bOk;
}

EPrintResult CPrinters::PrintPage(const SPrintSetup& p_setup, const std::string& p_strJobTitle,
                                  const FDrawPage& p_draw)
{
    // The result starts as the next scripted one, or kPrinted. It is forced to kFailed when the
    // page area is unknown or has no positive width and height.
    SJob job{p_setup, p_strJobTitle, {}, EPrintResult::kPrinted};
    if (!aeResults.empty()) {
        job.eResult = aeResults.front();
        aeResults.pop_front();
    }
    SPageArea area;
    if (!PageArea(p_setup, area) || !(area.rectImageable.Width() > 0) || !(area.rectImageable.Height() > 0))
        job.eResult = EPrintResult::kFailed;
    if (job.eResult == EPrintResult::kPrinted) {
        const CSize2D size = area.rectImageable.size;
        bool bDrawn = false;
        if (strOutputFolder.empty()) {
            CRecordingContext context(size);
            bDrawn = p_draw(context, size);
        } else {
            // Jobs are numbered from 1 by their place in aJobs: job1.pdf, job2.pdf, and so on.
            job.strPdf = strOutputFolder + "/job" + std::to_string(aJobs.size() + 1) + ".pdf";
            CPdfDocument pdf;
            bDrawn = pdf.Open(job.strPdf, size, p_strJobTitle) && p_draw(*pdf.Page(), size);
            // Close is evaluated first, so the PDF is closed even when opening or drawing failed.
            bDrawn = pdf.Close() && bDrawn;
        }
        if (!bDrawn)
            job.eResult = EPrintResult::kFailed;
    }
    aJobs.push_back(job);
    return job.eResult;
}

void CPrinters::Add(const std::string& p_strPrinter, const std::string& p_strPaper, SPageArea p_area)
{
    // A printer's papers accumulate over calls, but its page area is the last one given.
    mapPapers[p_strPrinter].push_back(p_strPaper);
    mapAreas[p_strPrinter] = p_area;
}

CTimer::~CTimer()
{
    CRunLoopModes::Forget(this);
}

void CTimer::Start(double p_dSeconds, bool p_bRepeating, bool p_bDefaultModeOnly, std::function<void()> p_fire)
{
    // Any fire already pending for this timer is forgotten before the new settings replace the
    // old.
    CRunLoopModes::Forget(this);
    m_dSeconds = p_dSeconds;
    m_bRepeating = p_bRepeating;
    m_bDefaultModeOnly = p_bDefaultModeOnly;
    m_fire = std::move(p_fire);
    m_bActive = true;
}

void CTimer::Stop()
{
    m_bActive = false;
    CRunLoopModes::Forget(this);
}

// The test drives time by calling this. An inactive timer ignores it. A one-shot timer turns
// inactive before firing, so its fire function can start it again.
void CTimer::Elapse()
{
    if (!m_bActive)
        return;
    if (!m_bRepeating)
        m_bActive = false;
    CRunLoopModes::FireTimer(this, m_bDefaultModeOnly, m_fire);
}

void CMenus::SetMainMenu(const std::vector<SMenuItem>& p_aMenus, IMenuValidator* p_pValidator,
                         ICommandTarget* p_pTarget)
{
    aMain = p_aMenus;
    m_pValidator = p_pValidator;
    m_pTarget = p_pTarget;
}

bool CMenus::SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems)
{
    SMenuItem* p = FindSubmenu(aMain, p_strTitle);
    if (!p)
        return false;
    p->aSubmenu = p_aItems;
    return true;
}

const SMenuItem* CMenus::Find(const std::string& p_strSelector) const
{
    return FindIn(aMain, p_strSelector);
}

bool CMenus::Choose(const std::string& p_strSelector)
{
    // Choosing a selector that no item sends fails the test. A disabled item, or one the validator
    // refuses, answers false without a command. Otherwise the target gets the command and
    // nScheduled counts it.
    const SMenuItem* p = Find(p_strSelector);
    if (!p) {
        ADD_FAILURE() << "no menu item sends " << p_strSelector;
        return false;
    }
    SMenuItem item = *p;
    if (!item.bEnabled || (m_pValidator && !m_pValidator->ValidateMenuItem(item)))
        return false;
    if (m_pTarget)
        m_pTarget->DoCommand(item);
    ++nScheduled;
    return true;
}

void CMenus::ExpectPopUp(std::string p_strSelector, std::function<void()> p_whileOpen)
{
    // An empty selector scripts a popup dismissed without a choice.
    m_aAnswers.push_back({std::move(p_strSelector), std::move(p_whileOpen)});
}

std::optional<SMenuItem> CMenus::PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint,
                                       IMenuValidator* p_pValidator)
{
    // The items are recorded before anything else. whileOpen runs inside a CRunLoopModes scope
    // while the menu counts as open; the scripted item is then looked up among the given items and
    // their submenus.
    aPopUps.push_back(p_aItems);
    if (m_aAnswers.empty()) {
        ADD_FAILURE() << "unscripted popup menu";
        return std::nullopt;
    }
    SAnswer answer = std::move(m_aAnswers.front());
    m_aAnswers.pop_front();
    {
        CRunLoopModes::CScope scope;
        if (answer.whileOpen)
            answer.whileOpen();
    }
    if (answer.strSelector.empty())
        return std::nullopt;
    const SMenuItem* p = FindIn(p_aItems, answer.strSelector);
    if (!p) {
        ADD_FAILURE() << "the popup has no item " << answer.strSelector;
        return std::nullopt;
    }
    SMenuItem item = *p;
    // A disabled item, or one the validator refuses, is answered as no choice.
    if (!item.bEnabled || (p_pValidator && !p_pValidator->ValidateMenuItem(item)))
        return std::nullopt;
    return item;
}

std::vector<std::string> CToolbar::Identifiers() const
{
    return ToolbarIdentifiers(aItems);
}

void CToolbar::UpdateItems(const std::vector<SToolbarItem>& p_aItems)
{
    ++nUpdates;
    // Only the enabled state and label of items already present are updated, matched by
    // identifier. Unknown identifiers are ignored, and no item is added or removed.
    for (const SToolbarItem& item : p_aItems)
        for (SToolbarItem& kept : aItems)
            if (!kept.bSeparator && kept.strIdentifier == item.strIdentifier) {
                kept.bEnabled = item.bEnabled;
                kept.strLabel = item.strLabel;
            }
}

const SToolbarItem* CToolbar::Item(const std::string& p_strIdentifier) const
{
    for (const SToolbarItem& item : aItems)
        if (!item.bSeparator && item.strIdentifier == p_strIdentifier)
            return &item;
    return nullptr;
}

void CViewHost::SetCursor(const CImage& p_image, CPoint2D p_hotSpot)
{
    // A null image means the arrow cursor again.
    bCustomCursor = !p_image.IsNull();
    hotSpot = p_hotSpot;
}

// ---- The system ------------------------------------------------------------

CFakeWindowSystem::CFakeWindowSystem(const std::string& p_strFramesPath) : m_frames(p_strFramesPath) {}

CFakeWindowSystem::~CFakeWindowSystem()
{
    // The previous system is put back only if this one installed itself. Unused modal scripts then
    // fail the test, one check per layout.
    if (m_bInstalled)
        SetWindowSystem(m_pPrevious);
    for (const auto& [strLayout, queue] : m_mapModal)
        EXPECT_TRUE(queue.empty()) << queue.size() << " expected modal run(s) of \"" << strLayout
                                   << "\" did not happen";
}

void CFakeWindowSystem::Install()
{
    // A second Install leaves m_pPrevious alone, so the destructor restores the system that was
    // there before the first.
    if (!m_bInstalled)
        m_pPrevious = SetWindowSystem(this);
    m_bInstalled = true;
}

void CFakeWindowSystem::ExpectModal(const std::string& p_strLayout, FModal p_run)
{
    m_mapModal[p_strLayout].push_back(std::move(p_run));
}

void CFakeWindowSystem::OnSessionTurn(const std::string& p_strLayout, FTurn p_turn)
{
    m_mapTurns[p_strLayout] = std::move(p_turn);
}

CDialogWindow* CFakeWindowSystem::Window(const std::string& p_strLayout) const
{
    // The search runs from the newest window, so the most recently created window of that layout
    // is answered.
    for (auto it = m_apWindows.rbegin(); it != m_apWindows.rend(); ++it)
        if ((*it)->LayoutName() == p_strLayout)
            return *it;
    return nullptr;
}

void CFakeWindowSystem::RunDeferred()
{
    while (!m_aDeferred.empty()) {
        // Functions deferred while these run go to the next round, and the loop ends only when a
        // round defers nothing.
        std::vector<std::function<void()>> a = std::exchange(m_aDeferred, {});
        for (auto& f : a)
            f();
    }
}

std::unique_ptr<IDialogWindow> CFakeWindowSystem::CreateDialogWindow(const std::string& p_strLayout)
{
    // An empty m_astrKnown accepts every layout; otherwise an unlisted layout gets null.
    if (!m_astrKnown.empty() && std::find(m_astrKnown.begin(), m_astrKnown.end(), p_strLayout) == m_astrKnown.end())
        return nullptr;
    if (onCreate)
        onCreate(p_strLayout);
    return std::make_unique<CDialogWindow>(*this, p_strLayout);
}

std::unique_ptr<ITimer> CFakeWindowSystem::CreateTimer()
{
    auto p = std::make_unique<CTimer>();
    // The system keeps a plain pointer so a test can reach the timer and call Elapse; the caller
    // owns the timer.
    apTimers.push_back(p.get());
    return p;
}

ITabView* CDialogWindow::TabView(const std::string& p_strName)
{
    return &Tabs(p_strName);
}

CTabView& CDialogWindow::Tabs(const std::string& p_strName)
{
    // A tab view is made the first time its name is asked for, and later calls answer the same
    // one.
    std::unique_ptr<ITabView>& p = m_mapTabView[p_strName];
    if (!p)
        p = std::make_unique<CTabView>();
    return static_cast<CTabView&>(*p);
}

IToolbar* CDialogWindow::Toolbar(const std::string& p_strName)
{
    // A toolbar is made the first time its name is asked for, and later calls answer the same one.
    std::unique_ptr<CToolbar>& p = m_mapToolbars[p_strName];
    if (!p)
        p = std::make_unique<CToolbar>();
    return p.get();
}

CToolbar* CDialogWindow::FakeToolbar(const std::string& p_strName)
{
    // FakeToolbar answers null when the code never asked for that toolbar, unlike Toolbar, which
    // creates it.
    auto it = m_mapToolbars.find(p_strName);
    return it == m_mapToolbars.end() ? nullptr : it->second.get();
}

}  // namespace platform::fake
