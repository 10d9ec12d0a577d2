/*
 * Shows the profile charts as tabs. Create succeeds only with a tab view named "m_tabview".
 * CreateTrackProfiles builds the charts with the view's options and hands each to AddGraph, which
 * wraps it in a GraphView the dialog owns. RebuildSeries reaches every tab, and saving tells the
 * view the dialog is closing.
 */
#include "dialogs/TrackProfileDialog.h"

#include "app/OrografView.h"
#include "dialogs/TrackProfileCharts.h"

bool TrackProfileDialog::Create(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    if (!DialogController::Create(p_strNib, p_pParent))
        return false;
    m_tabview = Window() ? Window()->TabView("m_tabview") : nullptr;
    return m_tabview != nullptr;
}

void TrackProfileDialog::CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures)
{
    std::vector<SProfileChart> aCharts =
        CreateTrackProfileCharts(p_pFeatures, m_pmvw ? m_pmvw->Options() : nullptr);
    for (SProfileChart& chart : aCharts)
        AddGraph(chart.pGraph.release(), chart.strTab.c_str());
    if (m_tabview && m_tabview->Count() > 0)
        m_tabview->SelectIndex(0);
}

void TrackProfileDialog::AddGraph(CGraph* p_pGraph, const char* p_szTitle)
{
    platform::IViewHost* pHost = m_tabview ? m_tabview->AddTab(p_szTitle ? p_szTitle : "") : nullptr;
    if (!pHost) {
        // Without a tab (no tab view, or AddTab failing), nothing takes the graph, so it is
        // deleted here.
        delete p_pGraph;
        return;
    }
    auto pView = std::make_unique<GraphView>(pHost);
    pView->SetView(m_pmvw);
    pView->SetGraph(p_pGraph);
    pView->SetController(this);
    m_apViews.push_back(std::move(pView));
}

void TrackProfileDialog::RebuildSeries(int p_nId)
{
    for (const std::unique_ptr<GraphView>& pView : m_apViews)
        pView->RebuildSeries(p_nId);
}

void TrackProfileDialog::SaveDialogData(bool p_bOk)
{
    // The base save runs before the view hears of the closing.
    DialogController::SaveDialogData(p_bOk);
    if (m_pmvw)
        m_pmvw->NotifyClosing(this);
}
