#pragma once
// The window system over Qt 6 Widgets.

#include "platform/ui/WindowSystem.h"

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

class QEventLoop;
class QMenuBar;

namespace platform {

class CQtMenus;

// The Qt widget of a window of this system (a dialog window, a view host's
// window, or any top-level widget wrapped in CQtWindow); null for null.
QWidget* WidgetOf(IWindow* p_pWindow);

// Any top-level widget (the main window) as a parent for dialogs and alerts.
class CQtWindow : public IWindow {
public:
    explicit CQtWindow(QWidget* p_pWidget) : m_pWidget(p_pWidget) {}
    SFrame Frame() const override;
    std::string Title() const override;
    void SetTitle(const std::string& p_str) override;
    QWidget* Widget() const { return m_pWidget; }

private:
    QPointer<QWidget> m_pWidget;
};

class CQtDialogWindow : public QDialog, public IDialogWindow {
public:
    // Builds the layout; check IsValid (false when no layout has the name).
    explicit CQtDialogWindow(const std::string& p_strLayout, CFrameStore* p_pFrames = nullptr);
    ~CQtDialogWindow() override;

    SFrame Frame() const override;
    std::string Title() const override;
    void SetTitle(const std::string& p_str) override;
    const std::string& LayoutName() const override { return m_strLayout; }
    void SetDelegate(IDialogWindowDelegate* p_pDelegate) override { m_pDelegate = p_pDelegate; }
    bool Resizable() const override;
    void SetFrame(const SFrame& p_frame) override;
    void SetContentAspectRatio(int p_nWidth, int p_nHeight) override;
    void SetTopLeft(SScreenPoint p_point) override;
    void SetAutosaveName(const std::string& p_strName) override;
    bool IsVisible() const override { return isVisible(); }
    void ShowAsChild(IWindow* p_pParent) override;
    void RemoveFromParent() override;
    void Close() override;
    int RunModal(IWindow* p_pParent) override;
    void BeginModalSession(IWindow* p_pParent, bool p_bSheet = false) override;
    int RunModalSessionOnce() override;
    void EndModalSession() override;
    void StopModal(int p_nCode) override;

    ITextField* TextField(const std::string& p_strName) override;
    ILabel* Label(const std::string& p_strName) override;
    IComboBox* ComboBox(const std::string& p_strName) override;
    ITableColumns* TableColumns(const std::string& p_strName) override;
    ITable* Table(const std::string& p_strName) override;
    IProgressIndicator* ProgressIndicator(const std::string& p_strName) override;
    IButton* Button(const std::string& p_strName) override;
    ITextView* TextView(const std::string& p_strName) override;
    IChoice* Choice(const std::string& p_strName) override;
    IColorWell* ColorWell(const std::string& p_strName) override;
    ITabView* TabView(const std::string& p_strName) override;
    IToolbar* Toolbar(const std::string& p_strName) override;
    void SetControlEnabled(const std::string& p_strName, bool p_b) override;
    bool IsControlEnabled(const std::string& p_strName) const override;
    // A view host made inside the layout's widget of that name, the first time.
    IViewHost* ViewHost(const std::string& p_strName) override;

    // Escape ends the dialog as the close box does.
    void reject() override;

protected:
    // Return in a field with a "returnAction" sends that action.
    bool eventFilter(QObject* p_pWatched, QEvent* p_pEvent) override;
    void closeEvent(QCloseEvent* p_pEvent) override;
    void hideEvent(QHideEvent* p_pEvent) override;
    void showEvent(QShowEvent* p_pEvent) override;
    // Qt has no aspect ratio for a top-level window: a resize that leaves
    // the ratio is answered with one that keeps it.
    void resizeEvent(QResizeEvent* p_pEvent) override;

private:
    template <typename TControl, typename TWidget> TControl* Control(const std::string& p_strName);
    void SetParentWindow(IWindow* p_pParent);
    void SaveFrame();
    // Wide enough for every item of its toolbars (none behind the overflow
    // arrow), within the screen.
    void WidenForToolbars();

    std::string m_strLayout;
    CFrameStore* m_pFrames;
    IDialogWindowDelegate* m_pDelegate = nullptr;
    std::string m_strAutosave;
    QEventLoop* m_pLoop = nullptr;
    int m_nStopCode = 0;
    bool m_bStopped = false;
    bool m_bInSession = false;
    bool m_bInClose = false;
    bool m_bClosed = false;
    // A frame was given (saved, or set by the dialog): it is kept as it is.
    bool m_bFrameGiven = false;
    bool m_bShownBefore = false;
    QSize m_sizeAspect;
    // The size last asked for to keep the ratio; not asked again when the
    // window system answers with another (a maximised or tiled window).
    QSize m_sizeAsked;
    std::map<std::string, std::unique_ptr<class CQtControlBase>> m_mapControls;
    std::map<std::string, std::unique_ptr<ITabView>> m_mapTabViews;
    std::map<std::string, std::unique_ptr<IToolbar>> m_mapToolbars;
};

class CQtWindowSystem : public IWindowSystem {
public:
    CQtWindowSystem();
    ~CQtWindowSystem() override;

    std::unique_ptr<IDialogWindow> CreateDialogWindow(const std::string& p_strLayout) override;
    std::unique_ptr<ITimer> CreateTimer() override;
    IAlerts& Alerts() override;
    IFilePanels& FilePanels() override;
    IDesktop& Desktop() override;
    IPrinters& Printers() override;
    IMenus& Menus() override;
    CFrameStore& Frames() override { return m_frames; }
    void Defer(std::function<void()> p_do) override;
    std::vector<SFrame> Screens() override;
    void ShowBusy(bool p_bBusy) override;

    // The menu bar the main menu goes into (the main window's).
    void SetMenuBar(QMenuBar* p_pBar);

private:
    CFrameStore m_frames;
    std::unique_ptr<IAlerts> m_pAlerts;
    std::unique_ptr<IFilePanels> m_pPanels;
    std::unique_ptr<IDesktop> m_pDesktop;
    std::unique_ptr<IPrinters> m_pPrinters;
    std::unique_ptr<CQtMenus> m_pMenus;
};

// Qt's screens as frames (usable areas).
std::vector<SFrame> QtScreens();

}  // namespace platform
