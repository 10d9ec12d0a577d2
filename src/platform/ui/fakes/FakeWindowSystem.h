#pragma once
// A scripted window system for tests: records what was asked, answers from a
// script, and fails the running test on anything it was not told to expect
// (an alert, a modal run, a panel, a popup menu without an answer).

#include "platform/ui/ViewHost.h"
#include "platform/ui/WindowSystem.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::fake {

class CFakeWindowSystem;
class CToolbar;
struct CTabView;

struct CTextField : ITextField {
    std::string strText;
    bool bFocused = false;
    SScreenPoint bottomLeft{40, 80};
    // The field's limit in UTF-8 letters; 0 for none.
    int nMaxLength = 0;
    std::string Text() const override { return strText; }
    // As the window system's field: a text longer than the limit is cut.
    void SetText(const std::string& p_str) override;
    void SetMaxLength(int p_nCharacters) override;
    void Focus() override { bFocused = true; }
    bool HasFocus() const override { return bFocused; }
    SScreenPoint BottomLeftOnScreen() const override { return bottomLeft; }
};

struct CLabel : ILabel {
    std::string strText;
    std::string Text() const override { return strText; }
    void SetText(const std::string& p_str) override { strText = p_str; }
};

struct CComboBox : IComboBox {
    std::vector<std::string> astrItems;
    std::string strText;
    int Count() const override { return static_cast<int>(astrItems.size()); }
    std::string ItemText(int p_i) const override { return astrItems.at(static_cast<size_t>(p_i)); }
    void AddItem(const std::string& p_str) override { astrItems.push_back(p_str); }
    void InsertItem(int p_i, const std::string& p_str) override
    {
        astrItems.insert(astrItems.begin() + p_i, p_str);
    }
    void RemoveItem(int p_i) override { astrItems.erase(astrItems.begin() + p_i); }
    void SelectItem(int p_i) override { strText = ItemText(p_i); }
    std::string Text() const override { return strText; }
    void SetText(const std::string& p_str) override { strText = p_str; }
    void Focus() override { bFocused = true; }
    bool bFocused = false;
};

struct CTableColumns : ITableColumns {
    struct SColumn {
        std::string strIdentifier;
        int nWidth;
        // Set through SetWidth (a saved layout, the user): sizing to
        // contents leaves it.
        bool bChosen = false;
    };
    std::vector<SColumn> aColumns;
    int Count() const override { return static_cast<int>(aColumns.size()); }
    std::string Identifier(int p_i) const override { return aColumns.at(static_cast<size_t>(p_i)).strIdentifier; }
    int Width(int p_i) const override { return aColumns.at(static_cast<size_t>(p_i)).nWidth; }
    void SetWidth(int p_i, int p_nWidth) override
    {
        aColumns.at(static_cast<size_t>(p_i)).nWidth = p_nWidth;
        aColumns.at(static_cast<size_t>(p_i)).bChosen = true;
    }
    void Move(int p_iFrom, int p_iTo) override;
};

// A table whose user is the test: it selects and clicks rows, clicks
// headers, and reads the cells the dialog gives.
struct CTable : ITable {
    void SetDataSource(ITableDataSource* p_pSource) override;
    void SetColumns(const std::vector<STableColumn>& p_aColumns) override;
    ITableColumns* Columns() override { return &columns; }
    void SetAllowsMultipleSelection(bool p_b) override { bMultiple = p_b; }
    int Width() const override { return nWidth; }
    void ReloadData() override;
    int NumberOfRows() const override { return nRows; }
    int SelectedRow() const override { return iLastSelected; }
    std::vector<int> SelectedRows() const override { return aiSelected; }
    void SelectRow(int p_iRow, bool p_bExtend) override;
    void SelectAll() override;
    void SelectRows(const std::vector<int>& p_aiRows) override;
    void DeselectAll() override;
    void ScrollRowToVisible(int p_iRow) override { iScrolledTo = p_iRow; }
    void SetSortIndicator(const std::string& p_strColumn, bool p_bAscending) override
    {
        strSortColumn = p_strColumn;
        bSortAscending = p_bAscending;
    }
    // Every byte of a text kCharWidth points wide, kCellMargins more a cell.
    void SizeColumnsToContents() override;
    void SizeColumnsToContents(int p_nFirstRows) override;
    void WidenColumnsToContents(int p_nFirstRows) override;
    void FitColumnsToContentsInTable() override;
    static constexpr int kCharWidth = 7;
    static constexpr int kCellMargins = 12;

    // The test's side: what the user does (each tells the data source as
    // the window system would) and what the table shows.
    void UserSelects(const std::vector<int>& p_aiRows);
    void UserClicks(int p_iRow);
    void UserDoubleClicks(int p_iRow);
    void UserRightClicks(int p_iRow);
    void UserClicksHeader(const std::string& p_strColumn);
    std::string Cell(const std::string& p_strColumn, int p_iRow) const;
    // Every row's cell of that column, as shown.
    std::vector<std::string> Column(const std::string& p_strColumn) const;

    ITableDataSource* pSource = nullptr;
    CTableColumns columns;
    std::vector<STableColumn> aColumns;
    bool bMultiple = false;
    int nWidth = 600;
    int nRows = 0;
    int nReloads = 0;
    int iLastSelected = -1;
    int iScrolledTo = -1;
    std::vector<int> aiSelected;
    std::string strSortColumn;
    bool bSortAscending = true;
    SScreenPoint point{100, 120};

private:
    void SizeColumns(int p_nFirstRows, bool p_bWidenChosen);
};

struct CProgress : IProgressIndicator {
    bool bIndeterminate = false;
    double dValue = 0;
    // Every value the bar was given, in order.
    std::vector<double> adValues;
    void SetIndeterminate(bool p_b) override { bIndeterminate = p_b; }
    bool IsIndeterminate() const override { return bIndeterminate; }
    void SetValue(double p_d) override
    {
        dValue = p_d;
        adValues.push_back(p_d);
    }
    double Value() const override { return dValue; }
};

struct CButton : IButton {
    bool bHidden = false;
    bool bEnabled = true;
    bool bChecked = false;
    bool bMixed = false;
    void SetHidden(bool p_b) override { bHidden = p_b; }
    bool IsHidden() const override { return bHidden; }
    void SetEnabled(bool p_b) override { bEnabled = p_b; }
    bool IsEnabled() const override { return bEnabled; }
    bool IsChecked() const override { return bChecked && !bMixed; }
    void SetChecked(bool p_b) override
    {
        bChecked = p_b;
        bMixed = false;
    }
    bool IsMixed() const override { return bMixed; }
    void SetMixed() override { bMixed = true; }
};

struct CChoice : IChoice {
    struct SItem {
        std::string strTitle;
        int nTag;
    };
    std::vector<SItem> aItems;
    int nSelected = -1;
    void RemoveAllItems() override
    {
        aItems.clear();
        nSelected = -1;
    }
    void AddItem(const std::string& p_strTitle, int p_nTag) override { aItems.push_back({p_strTitle, p_nTag}); }
    int Count() const override { return static_cast<int>(aItems.size()); }
    std::string ItemTitle(int p_i) const override { return aItems.at(static_cast<size_t>(p_i)).strTitle; }
    int ItemTag(int p_i) const override { return aItems.at(static_cast<size_t>(p_i)).nTag; }
    int SelectedIndex() const override { return nSelected; }
    void SelectIndex(int p_i) override { nSelected = p_i >= 0 && p_i < Count() ? p_i : -1; }
    // The test's side: the titles, and choosing by title (false: none has it).
    std::vector<std::string> Titles() const;
    bool Choose(const std::string& p_strTitle);
};

struct CColorWell : CColorWellBase {
    // The test's side: the user opens the chooser and clicks a colour of its
    // palette (or types one into its "HTML:" field), then OK. Like the
    // window system's chooser, it keeps the alpha it opened with.
    void PickFromPalette(double p_r, double p_g, double p_b);
    // The user sets every component, the alpha too, then OK.
    void Pick(const CColor& p_color);
    // The user opens the chooser and cancels it.
    void CancelChooser();
    // What the chooser opened with, each time.
    std::vector<CColor> aChooserStarts;
};

struct CTextView : ITextView {
    std::string strText;
    double dFontSize = 0;
    std::string Text() const override { return strText; }
    void SetText(const std::string& p_str) override { strText = p_str; }
    void AppendText(const std::string& p_str) override { strText += p_str; }
    void SetControlFont(double p_dSize) override { dFontSize = p_dSize; }
};

class CViewHost;

class CDialogWindow : public IDialogWindow {
public:
    CDialogWindow(CFakeWindowSystem& p_system, std::string p_strLayout);
    ~CDialogWindow() override;

    SFrame Frame() const override { return m_frame; }
    std::string Title() const override { return m_strTitle; }
    void SetTitle(const std::string& p_str) override { m_strTitle = p_str; }
    const std::string& LayoutName() const override { return m_strLayout; }
    void SetDelegate(IDialogWindowDelegate* p_pDelegate) override { m_pDelegate = p_pDelegate; }
    bool Resizable() const override { return m_bResizable; }
    void SetFrame(const SFrame& p_frame) override { m_frame = p_frame; }
    void SetContentAspectRatio(int p_nWidth, int p_nHeight) override { m_aspect = {0, 0, p_nWidth, p_nHeight}; }
    // The ratio the controller asked the content to keep (width, height).
    SFrame ContentAspectRatio() const { return m_aspect; }
    void SetTopLeft(SScreenPoint p_point) override;
    void SetAutosaveName(const std::string& p_strName) override;
    bool IsVisible() const override { return m_bVisible; }
    void ShowAsChild(IWindow* p_pParent) override;
    void RemoveFromParent() override { m_pParent = nullptr; }
    void Close() override;
    int RunModal(IWindow* p_pParent) override;
    void BeginModalSession(IWindow* p_pParent, bool p_bSheet) override;
    int RunModalSessionOnce() override;
    void EndModalSession() override;
    void StopModal(int p_nCode) override;

    ITextField* TextField(const std::string& p_strName) override { return &m_mapText[p_strName]; }
    ILabel* Label(const std::string& p_strName) override { return &m_mapLabel[p_strName]; }
    IComboBox* ComboBox(const std::string& p_strName) override { return &m_mapCombo[p_strName]; }
    ITableColumns* TableColumns(const std::string& p_strName) override { return &m_mapTable[p_strName]; }
    ITable* Table(const std::string& p_strName) override { return &m_mapRows[p_strName]; }
    IProgressIndicator* ProgressIndicator(const std::string& p_strName) override { return &m_mapProgress[p_strName]; }
    IButton* Button(const std::string& p_strName) override { return &m_mapButton[p_strName]; }
    ITextView* TextView(const std::string& p_strName) override { return &m_mapTextView[p_strName]; }
    IViewHost* ViewHost(const std::string& p_strName) override;
    // The custom view of that name, once the controller asked for it.
    CViewHost* FakeViewHost(const std::string& p_strName);
    IChoice* Choice(const std::string& p_strName) override { return &m_mapChoice[p_strName]; }
    IColorWell* ColorWell(const std::string& p_strName) override { return &m_mapColorWell[p_strName]; }
    ITabView* TabView(const std::string& p_strName) override;
    IToolbar* Toolbar(const std::string& p_strName) override;
    void SetControlEnabled(const std::string& p_strName, bool p_b) override
    {
        if (p_b)
            m_setDisabled.erase(p_strName);
        else
            m_setDisabled.insert(p_strName);
    }
    bool IsControlEnabled(const std::string& p_strName) const override { return !m_setDisabled.count(p_strName); }
    // The test's side of a toolbar the controller asked for; null before.
    CToolbar* FakeToolbar(const std::string& p_strName);
    // The test's side of a tab view (FakeTabView.h).
    CTabView& Tabs(const std::string& p_strName);
    // The test's side of the controls, by name.
    CTextField& Text(const std::string& p_strName) { return m_mapText[p_strName]; }
    CButton& CheckBox(const std::string& p_strName) { return m_mapButton[p_strName]; }
    CChoice& Choices(const std::string& p_strName) { return m_mapChoice[p_strName]; }
    CColorWell& Well(const std::string& p_strName) { return m_mapColorWell[p_strName]; }
    CComboBox& Combo(const std::string& p_strName) { return m_mapCombo[p_strName]; }
    CTable& Rows(const std::string& p_strName) { return m_mapRows[p_strName]; }

    // The test's side.
    void Press(const std::string& p_strAction);
    // The user types p_strText into the named field (replacing its text):
    // the field changes, stopping at its limit, then the delegate is told.
    void Type(const std::string& p_strField, const std::string& p_strText);
    // The same into an editable combo box's text.
    void TypeInCombo(const std::string& p_strCombo, const std::string& p_strText);
    void SetResizable(bool p_b) { m_bResizable = p_b; }
    IWindow* Parent() const { return m_pParent; }
    const std::string& AutosaveName() const { return m_strAutosave; }
    bool InModalRun() const { return m_bInRun; }
    bool InSession() const { return m_bInSession; }
    bool IsSheet() const { return m_bSheet; }
    int CloseCount() const { return m_nCloses; }
    // Where SetTopLeft placed the window, when it did.
    std::optional<SScreenPoint> TopLeft() const { return m_topLeft; }

private:
    CFakeWindowSystem& m_system;
    std::string m_strLayout;
    std::string m_strTitle;
    SFrame m_frame{200, 150, 320, 180};
    SFrame m_aspect;
    bool m_bResizable = true;
    bool m_bVisible = false;
    bool m_bClosed = false;
    bool m_bInClose = false;
    bool m_bInRun = false;
    bool m_bInSession = false;
    bool m_bSheet = false;
    bool m_bStopped = false;
    int m_nStopCode = 0;
    int m_nCloses = 0;
    int m_nTurn = 0;
    std::optional<SScreenPoint> m_topLeft;
    IDialogWindowDelegate* m_pDelegate = nullptr;
    IWindow* m_pParent = nullptr;
    std::string m_strAutosave;
    std::map<std::string, CTextField> m_mapText;
    std::map<std::string, CLabel> m_mapLabel;
    std::map<std::string, CComboBox> m_mapCombo;
    std::map<std::string, CTableColumns> m_mapTable;
    std::map<std::string, CTable> m_mapRows;
    std::map<std::string, CProgress> m_mapProgress;
    std::map<std::string, CButton> m_mapButton;
    std::set<std::string> m_setDisabled;
    std::map<std::string, CTextView> m_mapTextView;
    std::map<std::string, CChoice> m_mapChoice;
    std::map<std::string, CColorWell> m_mapColorWell;
    std::map<std::string, std::unique_ptr<CToolbar>> m_mapToolbars;
    std::map<std::string, std::unique_ptr<ITabView>> m_mapTabView;
    std::map<std::string, std::unique_ptr<CViewHost>> m_mapViewHosts;
};

class CAlerts : public IAlerts {
public:
    // The next alert answers this button.
    void Expect(int p_nButton) { m_anAnswers.push_back(p_nButton); }
    int Run(const SAlert& p_alert, IWindow* p_pParent) override;
    std::vector<SAlert> aShown;
    // Called with each alert as it shows, before it is answered.
    std::function<void(const SAlert&)> onShown;

private:
    std::deque<int> m_anAnswers;
};

class CFilePanels : public IFilePanels {
public:
    void ExpectOpen(std::vector<std::string> p_astr) { m_aOpen.push_back(std::move(p_astr)); }
    // The name the user types (the panel's rule for types applies), or
    // nullopt for Cancel.
    void ExpectSave(std::optional<std::string> p_str) { m_aSave.push_back(std::move(p_str)); }
    std::vector<std::string> RunOpen(const SFilePanel& p_panel, IWindow* p_pParent) override;
    std::optional<std::string> RunSave(const SFilePanel& p_panel, IWindow* p_pParent) override;
    std::vector<SFilePanel> aShown;

private:
    std::deque<std::vector<std::string>> m_aOpen;
    std::deque<std::optional<std::string>> m_aSave;
};

class CDesktop : public IDesktop {
public:
    bool OpenHelp(const std::string& p_strAnchor, FFailed p_failed) override
    {
        astrHelp.push_back(p_strAnchor);
        return Answer(p_failed, "help/" + p_strAnchor);
    }
    bool SendMail(const std::string& p_strAttachment, FFailed p_failed) override
    {
        astrMail.push_back(p_strAttachment);
        return Answer(p_failed, p_strAttachment);
    }
    // Records the one argument the opener would get.
    bool OpenUrl(const std::string& p_strUrl, FFailed p_failed) override
    {
        astrUrls.push_back(p_strUrl);
        return Answer(p_failed, p_strUrl);
    }
    std::vector<std::string> astrHelp;
    std::vector<std::string> astrMail;
    std::vector<std::string> astrUrls;
    // The next requests fail: the opener cannot start, or it ends badly
    // (told at once, as the event loop would later).
    bool bCannotStart = false;
    bool bEndsBadly = false;

private:
    bool Answer(const FFailed& p_failed, const std::string& p_strFile)
    {
        if ((bCannotStart || bEndsBadly) && p_failed)
            p_failed(std::string(bCannotStart ? "could not be started" : "ended with status 3") + "\nFile: " +
                     p_strFile);
        return !bCannotStart;
    }
};

// Printers by name with their papers and one imageable area each (given
// portrait; a landscape setup turns it a quarter). A job is drawn into a
// one-page PDF of the imageable area, "job<N>.pdf" in strOutputFolder
// (nothing is written without one), then answers the next scripted result.
class CPrinters : public IPrinters {
public:
    std::vector<std::string> PrinterNames() override;
    std::vector<std::string> PaperNames(const std::string& p_strPrinter) override;
    bool PageArea(const SPrintSetup& p_setup, SPageArea& p_area) override;
    bool RunPrintPanel(SPrintSetup& p_setup, IWindow* p_pParent) override;
    EPrintResult PrintPage(const SPrintSetup& p_setup, const std::string& p_strJobTitle,
                           const FDrawPage& p_draw) override;

    // A printer with one paper and its portrait area.
    void Add(const std::string& p_strPrinter, const std::string& p_strPaper, SPageArea p_area);

    struct SJob {
        SPrintSetup setup;
        std::string strTitle;
        std::string strPdf;  // empty when none was written
        EPrintResult eResult = EPrintResult::kPrinted;
    };
    std::map<std::string, std::vector<std::string>> mapPapers;
    std::map<std::string, SPageArea> mapAreas;
    // The next panels answer these (true: OK; none left: OK); a panel may
    // choose this printer.
    std::deque<bool> abPanelAnswers;
    std::string strPanelChoosesPrinter;
    // The next jobs answer these (none left: printed).
    std::deque<EPrintResult> aeResults;
    std::string strOutputFolder;
    std::vector<SPrintSetup> aPanels;
    std::vector<SJob> aJobs;
};

class CTimer : public ITimer {
public:
    ~CTimer() override;
    void Start(double p_dSeconds, bool p_bRepeating, bool p_bDefaultModeOnly, std::function<void()> p_fire) override;
    void Stop() override;
    bool IsActive() const override { return m_bActive; }
    // The interval elapses: fires now, or is held as the mode says.
    void Elapse();
    double Interval() const { return m_dSeconds; }
    bool Repeating() const { return m_bRepeating; }
    bool DefaultModeOnly() const { return m_bDefaultModeOnly; }

private:
    bool m_bActive = false;
    bool m_bRepeating = false;
    bool m_bDefaultModeOnly = false;
    double m_dSeconds = 0;
    std::function<void()> m_fire;
};

class CMenus : public IMenus {
public:
    void SetMainMenu(const std::vector<SMenuItem>& p_aMenus, IMenuValidator* p_pValidator,
                     ICommandTarget* p_pTarget) override;
    bool SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems) override;
    std::optional<SMenuItem> PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint p_point,
                                   IMenuValidator* p_pValidator) override;
    void Validate() override { ++nValidations; }
    void ScheduleValidation() override { ++nScheduled; }

    // Chooses the main-menu item with that selector as a key equivalent or
    // a click does: validated first; false when it validated off.
    bool Choose(const std::string& p_strSelector);
    // The next popup answers the item with that selector (empty: dismissed);
    // p_whileOpen runs while the popup is open.
    void ExpectPopUp(std::string p_strSelector, std::function<void()> p_whileOpen = {});
    const SMenuItem* Find(const std::string& p_strSelector) const;

    std::vector<SMenuItem> aMain;
    std::vector<std::vector<SMenuItem>> aPopUps;
    int nValidations = 0;
    int nScheduled = 0;

private:
    struct SAnswer {
        std::string strSelector;
        std::function<void()> whileOpen;
    };
    IMenuValidator* m_pValidator = nullptr;
    ICommandTarget* m_pTarget = nullptr;
    std::deque<SAnswer> m_aAnswers;
};

class CToolbar : public IToolbar {
public:
    void SetItems(const std::vector<SToolbarItem>& p_aItems, ICommandTarget*) override
    {
        aItems = p_aItems;
        ++nBuilds;
    }
    void UpdateItems(const std::vector<SToolbarItem>& p_aItems) override;
    std::vector<std::string> Identifiers() const override;
    // The item of that identifier; null when absent.
    const SToolbarItem* Item(const std::string& p_strIdentifier) const;
    std::vector<SToolbarItem> aItems;
    int nBuilds = 0;
    int nUpdates = 0;
};

// A view host without pixels: records what the view asked of it.
class CViewHost : public IViewHost {
public:
    void SetDelegate(IViewDelegate* p_pDelegate) override { pDelegate = p_pDelegate; }
    CSize2D Size() const override { return size; }
    void Invalidate(const CRect2D& p_rect) override { aInvalid.push_back(p_rect); }
    void InvalidateAll() override { aInvalid.push_back(CRect2D({0, 0}, size)); }
    void DisplayNow() override { ++nDisplays; }
    void Scroll(const CRect2D& p_rect, double p_dDx, double p_dDy) override
    {
        aScrolls.push_back({p_rect, p_dDx, p_dDy});
    }
    void SetCursor(const CImage& p_image, CPoint2D p_hotSpot) override;
    void SetMouseMovedEvents(bool p_b) override { bMouseMoved = p_b; }
    SScreenPoint ToScreen(CPoint2D p_point) const override
    {
        return {static_cast<int>(p_point.x), static_cast<int>(size.height - p_point.y)};
    }
    std::optional<CPoint2D> PointerLocation() const override { return pointer; }

    struct SScroll {
        CRect2D rect;
        double dDx;
        double dDy;
    };
    IViewDelegate* pDelegate = nullptr;
    CSize2D size{400, 300};
    std::vector<CRect2D> aInvalid;
    std::vector<SScroll> aScrolls;
    int nDisplays = 0;
    bool bCustomCursor = false;
    bool bMouseMoved = true;
    CPoint2D hotSpot;
    // Where the test holds the pointer over the view; nothing: elsewhere.
    std::optional<CPoint2D> pointer;
};

class CFakeWindowSystem : public IWindowSystem {
public:
    using FModal = std::function<int(CDialogWindow&)>;
    using FTurn = std::function<void(CDialogWindow&, int p_nTurn)>;

    // Frames in the given file (a test's temporary folder).
    explicit CFakeWindowSystem(const std::string& p_strFramesPath);
    ~CFakeWindowSystem() override;

    // Installs itself as the window system for its lifetime.
    void Install();

    // The next modal run of that layout calls p_run, which may press
    // buttons; the run answers the code given to StopModal, else p_run's.
    void ExpectModal(const std::string& p_strLayout, FModal p_run);
    // Each turn of a modal session of that layout calls p_turn.
    void OnSessionTurn(const std::string& p_strLayout, FTurn p_turn);
    // The newest window of that layout still alive, or null.
    CDialogWindow* Window(const std::string& p_strLayout) const;
    // Runs what was deferred, as the event loop would.
    void RunDeferred();
    // Layouts the system knows; empty means any.
    void SetKnownLayouts(std::vector<std::string> p_astr) { m_astrKnown = std::move(p_astr); }

    std::unique_ptr<IDialogWindow> CreateDialogWindow(const std::string& p_strLayout) override;
    std::unique_ptr<ITimer> CreateTimer() override;
    IAlerts& Alerts() override { return alerts; }
    IFilePanels& FilePanels() override { return panels; }
    IDesktop& Desktop() override { return desktop; }
    // The scripted printers, unless a test hands real ones.
    IPrinters& Printers() override { return pPrinters ? *pPrinters : printers; }
    IMenus& Menus() override { return menus; }
    CFrameStore& Frames() override { return m_frames; }
    void Defer(std::function<void()> p_do) override { m_aDeferred.push_back(std::move(p_do)); }
    std::vector<SFrame> Screens() override { return aScreens; }
    void ShowBusy(bool p_bBusy) override { p_bBusy ? ++nBusyShown : --nBusyShown; nBusyTimes += p_bBusy; }
    // Busy pointers shown and not ended yet, and how many were ever shown.
    int nBusyShown = 0;
    int nBusyTimes = 0;

    CAlerts alerts;
    CFilePanels panels;
    CDesktop desktop;
    CPrinters printers;
    IPrinters* pPrinters = nullptr;
    CMenus menus;
    std::vector<SFrame> aScreens{{0, 0, 1920, 1080}};
    // Every timer made, in order (owned by whoever asked for it).
    std::vector<CTimer*> apTimers;
    // Layouts of the modal runs, in order.
    std::vector<std::string> astrModalRuns;
    // Told the layout of every window made, as it is made.
    std::function<void(const std::string&)> onCreate;

private:
    friend class CDialogWindow;
    friend class CTimer;

    CFrameStore m_frames;
    std::map<std::string, std::deque<FModal>> m_mapModal;
    std::map<std::string, FTurn> m_mapTurns;
    std::vector<CDialogWindow*> m_apWindows;
    std::vector<std::function<void()>> m_aDeferred;
    std::vector<std::string> m_astrKnown;
    IWindowSystem* m_pPrevious = nullptr;
    bool m_bInstalled = false;
};

}  // namespace platform::fake
