#pragma once
// MainWindow: the program's one window over Qt, laid out by MainWindow.ui: a
// menu bar the main menu goes into, a toolbar, the map view (a view host
// whose delegate is OrografView) and a status bar of two segments. It owns
// the view and is the view's IOrografWindow.

#include "app/OrografView.h"
#include "app/SplashWindow.h"
#include "platform/ui/QtMenus.h"
#include "platform/ui/QtWindowSystem.h"

#include <QLabel>
#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}

// One segment of the status bar. Where it is too narrow for its text and
// the part kept whole, the text is shortened at its end with an ellipsis.
class CStatusSegment : public QLabel {
public:
    explicit CStatusSegment(QWidget* p_pParent) : QLabel(p_pParent) {}
    void SetParts(const QString& p_strText, const QString& p_strKept);
    // The text meant, before any shortening.
    QString WholeText() const { return m_strText + m_strKept; }

protected:
    void resizeEvent(QResizeEvent* p_pEvent) override;

private:
    void Fit();

    QString m_strText;
    QString m_strKept;
};

class MainWindow : public QMainWindow, public IOrografWindow {
public:
    // Lays the window out and gives the system its menu bar; the view is
    // made but not started (Start). p_fillDialogs puts the dialogs of the
    // libraries above this one behind the view's seams.
    MainWindow(platform::CQtWindowSystem& p_system, std::vector<std::string> p_astrArguments,
               const CRuntimeClass& p_userFeatureClass, IOptionsGPS* p_pGPS = nullptr,
               const std::function<void(SFeatureDialogs&)>& p_fillDialogs = {});
    // The view goes first, while everything it uses is still there.
    ~MainWindow() override;

    // Runs the view's start-up.
    void Start();
    OrografView& View() { return *m_pView; }
    // The application's delegate (splash, help at launch, quitting).
    OrografApp& App() { return *m_pApp; }
    // Quitting from the Quit item, the session manager or a signal: the
    // delegate asks the view, which saves its state, then the event loop
    // ends. Runs once.
    void Terminate();
    // The window's frame under its autosave name.
    void SaveFrame();

    platform::IWindow* Window() override { return &m_window; }
    void SetFrameAutosaveName(const std::string& p_strName) override;
    void MakeViewFirstResponder() override;
    void SetStatusSegmentWidths(double p_dFirst, double p_dSecond) override;
    void SetStatusText(int p_nSegment, const std::string& p_strText, const std::string& p_strKept) override;
    std::unique_ptr<IToolTipSurface> NewToolTipSurface() override;
    void StopEventLoop() override;
    CStatusSegment* StatusSegment(int p_i) const { return p_i == 0 ? m_pSegment0 : m_pSegment1; }

protected:
    void closeEvent(QCloseEvent* p_pEvent) override;

private:
    platform::CQtWindowSystem& m_system;
    std::unique_ptr<Ui::MainWindow> m_pUi;
    platform::CQtWindow m_window;
    std::unique_ptr<platform::CQtToolbar> m_pToolbar;
    std::unique_ptr<OrografView> m_pView;
    std::unique_ptr<OrografApp> m_pApp;
    CStatusSegment* m_pSegment0 = nullptr;
    CStatusSegment* m_pSegment1 = nullptr;
    std::string m_strAutosave;
    bool m_bEnded = false;
};
