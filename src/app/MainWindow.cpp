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
    m_pStatus = new CStatusSegments(this);
    m_pUi->m_pscStatus->addWidget(m_pStatus, 1);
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
    // Kept where it was, on a screen there is now: whole, and no larger.
    if (std::optional<platform::SFrame> saved = m_system.Frames().Get(p_strName); saved && !saved->IsEmpty()) {
        const platform::SFrame frame = platform::PlaceSavedFrame(*saved, *saved, true, m_system.Screens());
        setGeometry(frame.x, frame.y, frame.width, frame.height);
    }
}

void MainWindow::MakeViewFirstResponder()
{
    m_pUi->m_view->setFocus();
}

void MainWindow::SetStatusSegmentWidths(double p_dFirst, double p_dSecond)
{
    // As shares of the status bar's width: fixed widths would hold the
    // window at least as wide as the view plus the status bar's margins, and
    // so grow it.
    m_pStatus->SetShares(p_dFirst, p_dSecond);
}

void MainWindow::SetStatusText(int p_nSegment, const std::string& p_strText,
                               const std::vector<std::string>& p_astrFields)
{
    m_pStatus->SetParts(p_nSegment, SStatusParts{p_strText, p_astrFields});
}

std::unique_ptr<IToolTipSurface> MainWindow::NewToolTipSurface()
{
    return NewQtToolTipSurface(m_pUi->m_view);
}

void MainWindow::SetTitleNote(const std::string& p_strNote)
{
    setWindowTitle(p_strNote.empty() ? QStringLiteral("Orograf")
                                     : QStringLiteral("Orograf \u2014 ") + QString::fromStdString(p_strNote));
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
    if (!m_pView->ConfirmDroppingMemoryFeatures()) {
        p_pEvent->ignore();
        return;
    }
    m_bEnded = true;
    SaveFrame();
    if (m_pView->WindowShouldClose())
        p_pEvent->accept();
    else
        p_pEvent->ignore();
}

namespace {

// Between the two segments.
constexpr int kSegmentGap = 8;

}  // namespace

CStatusSegments::CStatusSegments(QWidget* p_pParent) : QWidget(p_pParent)
{
    for (CStatusSegment*& pSegment : m_apSegment)
        pSegment = new CStatusSegment(this);
    // Only as wide as the status bar gives: its texts never hold the window
    // wider (a drag would widen it as the pointer moves).
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
}

QSize CStatusSegments::sizeHint() const
{
    return {1, m_apSegment[0]->sizeHint().height()};
}

QSize CStatusSegments::minimumSizeHint() const
{
    return {1, m_apSegment[0]->minimumSizeHint().height()};
}

void CStatusSegments::SetParts(int p_nSegment, SStatusParts p_parts)
{
    CStatusSegment* pSegment = Segment(p_nSegment);
    // Every mouse move sets both segments: the same texts again cost no
    // measuring.
    if (pSegment->Parts().strText == p_parts.strText && pSegment->Parts().astrFields == p_parts.astrFields)
        return;
    pSegment->SetParts(std::move(p_parts));
    Fit();
}

void CStatusSegments::SetShares(double p_dFirst, double p_dSecond)
{
    const double dShare = p_dFirst + p_dSecond > 0 ? p_dFirst / (p_dFirst + p_dSecond) : 0.5;
    if (dShare == m_dFirstShare)
        return;
    m_dFirstShare = dShare;
    Fit();
}

void CStatusSegments::resizeEvent(QResizeEvent* p_pEvent)
{
    QWidget::resizeEvent(p_pEvent);
    Fit();
}

void CStatusSegments::Fit()
{
    const QFontMetrics metrics = m_apSegment[0]->fontMetrics();
    if (m_apSegment[0]->font() != m_fontMeasured || m_mapWidths.size() > 64) {
        m_mapWidths.clear();
        m_fontMeasured = m_apSegment[0]->font();
    }
    const auto measure = [&](const std::string& p_str) {
        const auto [it, bNew] = m_mapWidths.try_emplace(p_str, 0.0);
        if (bNew)
            it->second = static_cast<double>(metrics.horizontalAdvance(QString::fromStdString(p_str)));
        return it->second;
    };
    const auto shorten = [&metrics](const std::string& p_str, double p_dWidth) {
        const int nWidth = static_cast<int>(p_dWidth);
        const QString str = metrics.elidedText(QString::fromStdString(p_str), Qt::ElideRight, std::max(nWidth, 0));
        return metrics.horizontalAdvance(str) <= nWidth ? str.toStdString() : std::string();
    };
    const std::array<SStatusShown, 2> aShown = FitStatusBar({m_apSegment[0]->Parts(), m_apSegment[1]->Parts()},
                                                            width(), kSegmentGap, m_dFirstShare, measure, shorten);
    int nX = 0;
    for (int i = 0; i < 2; ++i) {
        const int nWidth = static_cast<int>(aShown[i].dWidth);
        m_apSegment[i]->setGeometry(nX, 0, nWidth, height());
        const QString strShown = QString::fromStdString(aShown[i].strText);
        if (m_apSegment[i]->text() != strShown)
            m_apSegment[i]->setText(strShown);
        nX += nWidth + kSegmentGap;
    }
}
