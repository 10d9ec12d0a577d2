#include "printing/LegendDialog.h"

#include "app/OrografView.h"
#include "mapdata/SourceMap.h"
#include "printing/PrintPreviewDialog.h"

#include <algorithm>

LegendDialog::LegendDialog() = default;

LegendDialog::~LegendDialog()
{
    // Still open as the program ends: the place is kept all the same.
    if (Visible() && !Closing())
        SaveData();
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
}

void LegendDialog::SetView(OrografView* p_pView)
{
    m_pClosingListener = p_pView;
    // Its state goes where the view keeps its own.
    if (p_pView)
        SetStateManager(p_pView->StateStore());
}

void LegendDialog::SetupViewPort(std::unique_ptr<CSourceMap> p_psmapLegend, COrografOptions* p_popt)
{
    // The viewport of the legend shown until now points into its series:
    // that series goes only once the new viewport has taken its place.
    const std::unique_ptr<CSourceMap> pShown = std::move(m_psmapLegend);
    m_psmapLegend = std::move(p_psmapLegend);
    m_mvwLegend.SetupViewPort(m_psmapLegend.get(), p_popt);
    if (m_pHost)
        m_pHost->InvalidateAll();
}

std::string LegendDialog::LegendName() const
{
    return m_psmapLegend && m_psmapLegend->SeriesName() ? m_psmapLegend->SeriesName() : "";
}

void LegendDialog::PrintLegend()
{
    m_mvwLegend.PrintLegend(Window(), true);
}

void LegendDialog::LoadDialogData()
{
    if (Window()) {
        m_pHost = Window()->ViewHost(kLegendView);
        if (m_pHost)
            m_pHost->SetDelegate(this);
    }
    LoadData();
}

void LegendDialog::LoadData()
{
    if (!Window())
        return;
    // First opened: a third of the main window's content, at most 256 wide.
    const double dFirst = std::min(kContentWidth, m_pwndParent ? m_pwndParent->Frame().width / 3.0 : kContentWidth);
    const platform::SFrame frame = LoadFrameState(StateManager(), kState, m_nssize, kContentWidth, dFirst);
    m_bKeepingShape = true;
    Window()->SetFrame(frame);
    m_bKeepingShape = false;
}

void LegendDialog::SaveData()
{
    if (Window())
        SaveFrameState(StateManager(), kState, Window()->Frame());
}

void LegendDialog::SaveDialogData(bool)
{
    SaveData();
    if (m_pHost) {
        m_pHost->SetDelegate(nullptr);
        m_pHost = nullptr;
    }
    if (m_pClosingListener)
        m_pClosingListener->NotifyClosing(this);
}

void LegendDialog::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty)
{
    if (m_pHost)
        m_mvwLegend.Draw(p_context, p_rectDirty, m_pHost->Size().width);
}

void LegendDialog::ViewResized()
{
    KeepWindowShape(Window(), m_nssize, m_bKeepingShape);
    if (m_pHost)
        m_pHost->InvalidateAll();
}
