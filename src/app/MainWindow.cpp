#include "app/MainWindow.h"


#include "ui_MainWindow.h"

#include "app/ToolTipView.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QLayout>
#include <QStatusBar>

MainWindow::MainWindow(platform::CQtWindowSystem& p_system, std::vector<std::string> p_astrArguments,
                       const CRuntimeClass& p_userFeatureClass, IOptionsGPS* p_pGPS,
                       const std::function<void(SFeatureDialogs&)>& p_fillDialogs)
    : m_system(p_system), m_pUi(std::make_unique<Ui::MainWindow>()), m_window(this)
{
    m_pUi->setupUi(this);
    m_pSegment0 = new CStatusSegment(this);
    m_pSegment1 = new CStatusSegment(this);
    // A long text is cut at the segment's end: a label's own minimum (its
    // whole text) would hold the window at least that wide and grow it as
    // the pointer moves.
    for (QLabel* pSegment : {m_pSegment0, m_pSegment1}) {
        pSegment->setMinimumWidth(1);
        pSegment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_pUi->m_pscStatus->addWidget(m_pSegment0, 1);
    m_pUi->m_pscStatus->addWidget(m_pSegment1, 1);
    m_pToolbar = std::make_unique<platform::CQtToolbar>(m_pUi->m_tb);

    OrografView::SEnvironment env;
    env.pHost = m_pUi->m_view;
    env.pWindow = this;
    env.pToolbar = m_pToolbar.get();
    env.astrArguments = std::move(p_astrArguments);
    env.pGPS = p_pGPS;
    env.pMenus = &m_system.Menus();
    m_pView = std::make_unique<OrografView>(env, p_userFeatureClass);
    m_pView->SetQuitHandler([this] { Terminate(); });
    SFeatureDialogs dialogs;
    if (p_fillDialogs)
        p_fillDialogs(dialogs);
    m_pView->SetFeatureDialogs(std::move(dialogs));
    m_pApp = std::make_unique<OrografApp>(m_pView.get());

    m_system.SetMenuBar(m_pUi->m_menuBar);
    m_system.Menus().SetMainMenu(OrografView::MainMenu(), m_pView.get(), m_pView.get());
}

MainWindow::~MainWindow()
{
    // The menus and the toolbar answer to the view: they go first.
    m_system.Menus().SetMainMenu({}, nullptr, nullptr);
    m_pToolbar->SetItems({}, nullptr);
    m_pApp.reset();
    m_pView.reset();
}

void MainWindow::Start()
{
    // The toolbar's items give it its height: in place before the view is
    // set up, the view has its final size when the map is centred in it.
    m_pView->CreateToolBar();
    layout()->activate();
    m_pView->AwakeFromNib();
}

void MainWindow::Terminate()
{
    if (m_bEnded)
        return;
    // Inside a receiver exchange the event loop is the exchange's: it is
    // cancelled, ends its work (a capture stores its track) and then quits
    // through the view's quit handler.
    if (m_pView->CancelExchange())
        return;
    m_bEnded = true;
    m_pApp->ApplicationShouldTerminate();
    SaveFrame();
    QCoreApplication::exit(0);
}

void MainWindow::SaveFrame()
{
    if (!m_strAutosave.empty())
        m_system.Frames().Set(m_strAutosave, m_window.Frame());
}

void MainWindow::SetFrameAutosaveName(const std::string& p_strName)
{
    m_strAutosave = p_strName;
    if (std::optional<platform::SFrame> frame = m_system.Frames().Get(p_strName); frame && !frame->IsEmpty())
        setGeometry(frame->x, frame->y, frame->width, frame->height);
}

void MainWindow::MakeViewFirstResponder()
{
    m_pUi->m_view->setFocus();
}

void MainWindow::SetStatusSegmentWidths(double p_dFirst, double p_dSecond)
{
    // Only as a limit: a fixed width would hold the window at least as wide
    // as the view plus the status bar's margins, and so grow it.
    m_pSegment0->setMaximumWidth(static_cast<int>(p_dFirst));
    m_pSegment1->setMaximumWidth(static_cast<int>(p_dSecond));
}

void MainWindow::SetStatusText(int p_nSegment, const std::string& p_strText, const std::string& p_strKept)
{
    if (CStatusSegment* pSegment = StatusSegment(p_nSegment))
        pSegment->SetParts(QString::fromStdString(p_strText), QString::fromStdString(p_strKept));
}

std::unique_ptr<IToolTipSurface> MainWindow::NewToolTipSurface()
{
    return NewQtToolTipSurface(m_pUi->m_view);
}

void MainWindow::StopEventLoop()
{
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* p_pEvent)
{
    if (m_bEnded) {
        p_pEvent->accept();
        return;
    }
    m_bEnded = true;
    SaveFrame();
    if (m_pView->WindowShouldClose())
        p_pEvent->accept();
    else
        p_pEvent->ignore();
}

void CStatusSegment::SetParts(const QString& p_strText, const QString& p_strKept)
{
    // Every mouse move sets both segments: the same texts again cost no
    // measuring.
    if (p_strText == m_strText && p_strKept == m_strKept)
        return;
    m_strText = p_strText;
    m_strKept = p_strKept;
    Fit();
}

void CStatusSegment::resizeEvent(QResizeEvent* p_pEvent)
{
    QLabel::resizeEvent(p_pEvent);
    Fit();
}

void CStatusSegment::Fit()
{
    const QString strWhole = WholeText();
    // Nothing to keep whole: the label cuts the text at its end itself.
    if (m_strKept.isEmpty()) {
        setText(strWhole);
        return;
    }
    const int nWidth = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    // Not laid out yet: the whole text, fitted at the first resize.
    if (nWidth <= 1 || metrics.horizontalAdvance(strWhole) <= nWidth) {
        setText(strWhole);
        return;
    }
    const int nRoom = nWidth - metrics.horizontalAdvance(m_strKept);
    setText((nRoom > 0 ? metrics.elidedText(m_strText, Qt::ElideRight, nRoom) : QString()) + m_strKept);
}
