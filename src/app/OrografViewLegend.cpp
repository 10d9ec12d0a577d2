// The legend commands of the main view: the legend window (a toggle) and
// printing the legend, both on the legend the current series names.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "foundation/SystemUtilities.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"

#include <memory>

namespace {

// A series of its own for a legend window: the view's list of legends is
// rebuilt (and its series deleted) whenever the view restarts.
std::unique_ptr<CSourceMap> CopyOfLegend(CMemoryTable* p_pmtSeries, const CSourceMap& p_legend)
{
    for (int i = 0; p_pmtSeries && i < p_pmtSeries->Count(); ++i) {
        auto pSeries = std::make_unique<CSourceMap>();
        pSeries->LoadFromMemoryTable(p_pmtSeries, i);
        if (CAsciiString(pSeries->SeriesId()).CompareNoCase("Legend") != 0 ||
            CAsciiString(pSeries->SeriesName()).CompareNoCase(p_legend.SeriesName()) != 0)
            continue;
        std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
        pSeries->SetPath(pstrResources ? static_cast<const char*>(*pstrResources) : "");
        if (pSeries->MapInstalled())
            return pSeries;
    }
    return nullptr;
}

}  // namespace

CSourceMap* OrografView::CurrentLegendSeries() const
{
    CSourceMap* pSeries = m_pmvp ? m_pmvp->SourceMap() : nullptr;
    if (!pSeries || !m_pasmapLegends || CAsciiString(pSeries->Legend()).IsEmpty())
        return nullptr;
    return m_pasmapLegends->InstalledSourceMap(pSeries->Legend());
}

void OrografView::CloseLegendWindow()
{
    if (!m_pdlgLegend)
        return;
    // Closing tells the view (NotifyClosing), which lets it go.
    DialogController* pDialog = m_pdlgLegend;
    pDialog->Show(false);
    if (m_pdlgLegend == pDialog) {
        m_pdlgLegend = nullptr;
        DialogController::DeleteLater(pDialog);
    }
}

void OrografView::LegendFollowsSeries()
{
    auto* pDialog = dynamic_cast<ILegendDialog*>(m_pdlgLegend);
    if (!pDialog)
        return;
    // The window shows the legend of the series shown; a series without
    // one leaves no legend open.
    CSourceMap* pLegend = CurrentLegendSeries();
    if (pLegend && CAsciiString(pDialog->LegendName().c_str()).CompareNoCase(pLegend->SeriesName()) == 0)
        return;
    std::unique_ptr<CSourceMap> pOwn = pLegend ? CopyOfLegend(m_pmtSeries, *pLegend) : nullptr;
    if (!pOwn) {
        CloseLegendWindow();
        return;
    }
    pDialog->SetTitle(pLegend->SeriesDisplayName());
    pDialog->SetupViewPort(std::move(pOwn), m_popt);
}

void OrografView::OnViewLegend()
{
    if (m_pdlgLegend) {
        CloseLegendWindow();
        return;
    }
    CSourceMap* pLegend = CurrentLegendSeries();
    if (!pLegend || !m_featureDialogs.newLegend)
        return;
    std::unique_ptr<CSourceMap> pOwn = CopyOfLegend(m_pmtSeries, *pLegend);
    std::unique_ptr<ILegendDialog> pDialog = pOwn ? m_featureDialogs.newLegend() : nullptr;
    if (!pDialog)
        return;
    pDialog->SetTitle(pLegend->SeriesDisplayName());
    pDialog->SetView(this);
    pDialog->SetDontAutoRelease(true);
    if (!pDialog->Create("LegendDialog", ParentWindow()))
        return;
    ILegendDialog* pWindow = pDialog.get();
    m_pdlgLegend = pDialog.release()->Controller();
    pWindow->Show(true);
    pWindow->SetupViewPort(std::move(pOwn), m_popt);
}

void OrografView::OnPrintLegend()
{
    if (!PrintingAllowed())
        return;
    CSourceMap* pLegend = CurrentLegendSeries();
    if (pLegend && m_featureDialogs.printLegend)
        m_featureDialogs.printLegend(pLegend, m_popt, ParentWindow());
}

void OrografView::RegisterLegendCommands(CommandMap& p_map)
{
    p_map["OnViewLegend:"] = [this](const platform::SMenuItem&) { OnViewLegend(); };
    p_map["OnPrintLegend:"] = [this](const platform::SMenuItem&) { OnPrintLegend(); };
}
