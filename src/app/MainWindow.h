#pragma once
// MainWindow: the program's one window over Qt, laid out by MainWindow.ui: a
// menu bar the main menu goes into, a toolbar, the map view (a view host
// whose delegate is OrografView) and a status bar of two segments. It owns
// the view and is the view's IOrografWindow.

#include "app/OrografView.h"
#include "app/SplashWindow.h"
#include "app/StatusBarFit.h"
#include "platform/ui/QtMenus.h"
#include "platform/ui/QtWindowSystem.h"

#include <QLabel>
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace Ui {
class MainWindow;
}

// One segment of the status bar: what it is to show, and what it shows
// (CStatusSegments decides).
class CStatusSegment : public QLabel {
public:
    explicit CStatusSegment(QWidget* p_pParent) : QLabel(p_pParent) {}
    // The text meant, before any shortening.
    QString WholeText() const { return QString::fromStdString(m_parts.Whole()); }
    const SStatusParts& Parts() const { return m_parts; }
    void SetParts(SStatusParts p_parts) { m_parts = std::move(p_parts); }

private:
    SStatusParts m_parts;
};

// The status bar's two segments side by side, sharing its width as
// FitStatusBar says.
class CStatusSegments : public QWidget {
public:
    explicit CStatusSegments(QWidget* p_pParent);
    CStatusSegment* Segment(int p_i) const { return m_apSegment[p_i == 0 ? 0 : 1]; }
    void SetParts(int p_nSegment, SStatusParts p_parts);
    // The segments' shares of the width where both texts fit.
    void SetShares(double p_dFirst, double p_dSecond);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* p_pEvent) override;

private:
    void Fit();

    std::array<CStatusSegment*, 2> m_apSegment{};
    double m_dFirstShare = 0.5;
    // Widths measured in the segments' font: both segments are set at
    // every mouse move, each setting fitting both again.
    std::map<std::string, double> m_mapWidths;
    QFont m_fontMeasured;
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
    void SetStatusText(int p_nSegment, const std::string& p_strText,
                       const std::vector<std::string>& p_astrFields) override;
    void SetTitleNote(const std::string& p_strNote) override;
    std::unique_ptr<IToolTipSurface> NewToolTipSurface() override;
    void StopEventLoop() override;
    CStatusSegment* StatusSegment(int p_i) const { return m_pStatus->Segment(p_i); }

protected:
    void closeEvent(QCloseEvent* p_pEvent) override;

private:
    platform::CQtWindowSystem& m_system;
    std::unique_ptr<Ui::MainWindow> m_pUi;
    platform::CQtWindow m_window;
    std::unique_ptr<platform::CQtToolbar> m_pToolbar;
    std::unique_ptr<OrografView> m_pView;
    std::unique_ptr<OrografApp> m_pApp;
    CStatusSegments* m_pStatus = nullptr;
    std::string m_strAutosave;
    bool m_bEnded = false;
};
