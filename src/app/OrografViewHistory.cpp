// Where the map has been: the back and forward stacks, Goto, and the search
// commands that jump to places.

#include "app/OrografView.h"

#include "app/ToolTipView.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <functional>
#include <memory>

namespace {

// The table type codes of the fields a search reads.
constexpr int kTextField = 1;
constexpr int kIntegerField = 3;

}  // namespace

// ---------------------------------------------------------------- Goto

void OrografView::Goto(CProjectedPoint p_pt)
{
    if (!m_pmvp)
        return;
    if (!m_pmvp->SourceMap()->PointInMap(p_pt)) {
        ShowAlert("Error", kNotInMap);
        return;
    }
    m_pmvp->SetCenter(p_pt);
    const bool b3D = Is3DRunning();
    // While a flight presents a feature, the 3D view marks the point itself.
    if (!(b3D && m_bPresentationMode))
        DrawSpotCircle(p_pt);
    if (b3D)
        m_companions.p3D->SetCenter(p_pt, 0, m_bPresentationMode);
    CenterPreviewWindows(!b3D);
    SetOverviewSpot();
    ReloadViewPortFeatures();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    PushPosition();
    m_gpointLastMouse = p_pt;
    UpdateStatusBar();
    if (m_fnGoto)
        m_fnGoto(p_pt);
}

void OrografView::GotoWorldPoint(CWorldPoint p_wpt)
{
    // A point the series' grid cannot hold stays at 0, 0: outside the map.
    p_wpt.SetProjection(static_cast<EProjection>(Projection()));
    Goto(p_wpt.ProjectedPoint());
}

void OrografView::OnDoubleClick(const platform::SMouseEvent& p_event)
{
    if (!m_bInitSucceeded || !m_pmvp)
        return;
    CProjectedPoint pt;
    if (Is3DRunning()) {
        // Sky has no map point.
        if (!m_companions.p3D->ClientToProjected(p_event.point, pt))
            return;
    } else {
        m_pmvp->ClientToProjected(p_event.point, pt);
    }
    Goto(pt);
}

void OrografView::CenterPreviewWindows(bool p_bPreview)
{
    if (!m_companions.pPrint || !m_pmvp)
        return;
    if (m_companions.pPrint->NavigatorOpen())
        m_companions.pPrint->SetNavigatorCenter(m_pmvp->Center());
    if (p_bPreview && m_companions.pPrint->PreviewOpen())
        m_companions.pPrint->SetPreviewCenter(m_pmvp->Center());
}

// ---------------------------------------------------------------- the two stacks

void OrografView::PushPosition()
{
    if (!m_pmvp || !m_pwpathBackStack || !m_pwpathForwardStack)
        return;
    // Entries are kept in the series' grid; emptying a path forgets its grid.
    const auto eProjection = static_cast<EProjection>(Projection());
    if (m_pwpathBackStack->Projection() != eProjection)
        m_pwpathBackStack->SetProjection(eProjection);
    const int nHalf = static_cast<int>(m_pmvp->ProjectedWidth() / 2);
    const CWorldPoint wptCenter = m_pmvp->WorldCenter();
    // Chord distances: both ends are semicircle positions.
    if (m_pwpathBackStack->Count() > 0 && m_pwpathBackStack->Last().SemiCircleDistance(wptCenter) <= nHalf) {
        // Not far enough for an entry, maybe far enough for Back to return.
        if (CanGoBack() != m_bBackShownEnabled)
            ValidateToolbar();
        return;
    }
    m_pwpathBackStack->Add(wptCenter);
    m_pwpathForwardStack->Clear();
    m_pwpathForwardStack->SetProjection(eProjection);
    ValidateToolbar();
}

bool OrografView::AtHistoryEntry(const CWorldPoint& p_wpt)
{
    return m_pmvp && p_wpt.SemiCircleDistance(m_pmvp->WorldCenter()) < m_pmvp->ProjectedWidth() / 4;
}

bool OrografView::CanGoBack()
{
    if (!m_pmvp || !m_pwpathBackStack || m_pwpathBackStack->Count() == 0)
        return false;
    return m_pwpathBackStack->Count() > 1 || !AtHistoryEntry(m_pwpathBackStack->Last());
}

bool OrografView::PopPosition(CWorldPoint* p_pwpt, bool p_bForward)
{
    CWorldPath* pFrom = p_bForward ? m_pwpathForwardStack : m_pwpathBackStack;
    CWorldPath* pTo = p_bForward ? m_pwpathBackStack : m_pwpathForwardStack;
    if (!pFrom || !pTo || pFrom->Count() == 0)
        return false;
    *p_pwpt = pFrom->EraseLast();
    pTo->Add(*p_pwpt);
    ValidateToolbar();
    return true;
}

bool OrografView::PeekPosition(CWorldPoint* p_pwpt)
{
    if (!m_pwpathBackStack || m_pwpathBackStack->Count() == 0)
        return false;
    *p_pwpt = m_pwpathBackStack->Last();
    return true;
}

void OrografView::CenterOnHistoryEntry(CWorldPoint p_wpt)
{
    const CProjectedPoint pt = p_wpt.ProjectedPoint();
    m_pmvp->SetCenter(pt);
    if (Is3DRunning())
        m_companions.p3D->SetCenter(pt, 0, false);
    CenterPreviewWindows(true);
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    SetOverviewSpot();
    ReloadViewPortFeatures();
    // Where Back and Forward lead now.
    ValidateToolbar();
}

void OrografView::OnSearchBack()
{
    CWorldPoint wpt;
    if (!m_pmvp || !PeekPosition(&wpt))
        return;
    // The last entry is where the map is now: step over it.
    if (AtHistoryEntry(wpt)) {
        PopPosition(&wpt, false);
        if (!PeekPosition(&wpt))
            return;
    }
    // The entry stays on the back stack: the next Back steps over it.
    CenterOnHistoryEntry(wpt);
}

void OrografView::OnSearchForward()
{
    CWorldPoint wpt;
    if (!m_pmvp || !PopPosition(&wpt, true))
        return;
    wpt.SetProjection(static_cast<EProjection>(Projection()));
    CenterOnHistoryEntry(wpt);
}

// ---------------------------------------------------------------- searches

CMemoryTable* OrografView::SearchTable(CMemoryTable*& p_pmt, const char* p_szTitle, const char* p_szFile,
                                       const char* p_szFields, const char* p_szWhat)
{
    if (p_pmt)
        return p_pmt;
    auto pTable = std::make_unique<CMemoryTable>(p_szTitle);
    if (!pTable->LoadFromResourceBinFile(p_szFile, p_szFields)) {
        ShowAlert("Error", std::string("Could not initialise search because ") + p_szWhat + " database not found");
        return nullptr;
    }
    // A damaged file loads what it holds: without the search's own columns,
    // or without a row, it is no such table, and an empty search would say
    // nothing of why.
    CAsciiStringVector listFields;
    listFields.SetAsCommaText(p_szFields);
    bool bUsable = pTable->Count() > 0;
    for (int i = 0; bUsable && i < listFields.Count(); ++i) {
        const char* szField = listFields.GetAtConst(i);
        const int iField = pTable->FieldIndexOf(szField);
        const bool bPosition = CAsciiString(szField) == "East" || CAsciiString(szField) == "North";
        // The street addresses are stored with their road, as one block.
        const bool bBlock = CAsciiString(szField) == "Addresses";
        bUsable = iField >= 0 && pTable->FieldType(iField) == (bPosition ? kIntegerField
                                                                : bBlock  ? eftByteBlock
                                                                          : kTextField);
    }
    if (!bUsable) {
        std::unique_ptr<CAsciiString> pstrFolder(GetResourcePath());
        ShowAlert("Error", std::string("Could not initialise search because ") + p_szWhat +
                               " database is damaged\nFile: " + static_cast<const char*>(*pstrFolder) + p_szFile);
        return nullptr;
    }
    p_pmt = pTable.release();
    return p_pmt;
}

struct OrografView::SSearchCommand {
    // The table's title, file and visible fields, and its name in the alert;
    // no file: the feature summary.
    const char* szTable;
    const char* szFile;
    const char* szFields;
    const char* szWhat;
    bool bAddress;
    const char* szTitle;
    // Null: no help page.
    const char* szHelp;
    const char* szAutosave;
};

namespace {

constexpr OrografView::SSearchCommand kPlaceSearch = {
    "Places", "/Places.dat", "Name,Category,East,North", "place", false, "Search for place", "SearchPlace",
    "PlaceSearchDialog"};
constexpr OrografView::SSearchCommand kUserFeatureSearch = {
    nullptr, nullptr, nullptr, nullptr, false, "Search for user feature", "SearchUserFeature", "PlaceSearchDialog"};
constexpr OrografView::SSearchCommand kRoadSearch = {
    "Roads", "/Roads.dat", "Name,Crossroad,East,North", "roads", false, "Search for road", "SearchRoad",
    "PlaceSearchDialog"};
constexpr OrografView::SSearchCommand kAddressSearch = {
    "Addresses", "/Addresses.dat", "Name,Addresses", "addresses", true, "Search for street address", nullptr,
    "AddressSearchDialog"};

}  // namespace

void OrografView::RunSearch(const SSearchCommand& p_command, CMemoryTable*& p_pmt)
{
    if (m_ttv)
        m_ttv->HideToolTip();
    const bool bUserFeatures = !p_command.szFile;
    CMemoryTable* pTable = bUserFeatures ? p_pmt
                                         : SearchTable(p_pmt, p_command.szTable, p_command.szFile, p_command.szFields,
                                                       p_command.szWhat);
    if (!pTable)
        return;
    const auto& fnNew = p_command.bAddress ? m_featureDialogs.newAddressSearch : m_featureDialogs.newSearch;
    std::unique_ptr<ISearchDialog> pDialog = fnNew ? fnNew() : nullptr;
    if (!pDialog)
        return;
    pDialog->SetView(this);
    pDialog->SetMemoryTable(pTable);
    pDialog->SetTitle(p_command.szTitle);
    if (p_command.szHelp)
        pDialog->SetHelp(p_command.szHelp);
    if (bUserFeatures)
        pDialog->SetHideInvisibles(!m_bViewHiddenFeatures);
    if (pDialog->DoModal(p_command.szAutosave, m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        Goto(pDialog->ProjectedPoint());
}

void OrografView::OnSearchPlace()
{
    RunSearch(kPlaceSearch, m_pmtPlaces);
}

void OrografView::OnSearchUserFeature()
{
    RunSearch(kUserFeatureSearch, m_pmtUserFeatures);
}

void OrografView::OnSearchRoad()
{
    RunSearch(kRoadSearch, m_pmtRoads);
}

void OrografView::OnSearchAddress()
{
    RunSearch(kAddressSearch, m_pmtAddresses);
}

void OrografView::OnSearchCoords()
{
    if (m_ttv)
        m_ttv->HideToolTip();
    std::unique_ptr<ICoordSearchDialog> pDialog =
        m_featureDialogs.newCoordSearch ? m_featureDialogs.newCoordSearch() : nullptr;
    if (!pDialog)
        return;
    pDialog->SetView(this);
    pDialog->SetDontRemember(false);
    if (pDialog->DoModal("CoordSearchDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        Goto(pDialog->WorldPoint().ProjectedPoint());
}

void OrografView::OnManageMapImages()
{
    std::unique_ptr<IManageMapImagesDialog> pDialog =
        m_featureDialogs.newManageMapImages ? m_featureDialogs.newManageMapImages() : nullptr;
    if (!pDialog)
        return;
    pDialog->SetView(this);
    pDialog->DoModal("ManageMapImagesDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr);
    pDialog.reset();
    // Copied or deleted images take effect.
    Restart();
}

void OrografView::OnToggleLandscape()
{
    if (!PrintingAllowed())
        return;
    ToggleMapPrinterLandscape();
    if (m_companions.pPrint && m_companions.pPrint->PreviewOpen())
        m_companions.pPrint->RebuildPreview();
}

void OrografView::RegisterHistoryCommands(CommandMap& p_map)
{
    p_map["OnSearchBack:"] = [this](const platform::SMenuItem&) { OnSearchBack(); };
    p_map["OnSearchForward:"] = [this](const platform::SMenuItem&) { OnSearchForward(); };
    p_map["OnSearchCoords:"] = [this](const platform::SMenuItem&) { OnSearchCoords(); };
    p_map["OnSearchPlace:"] = [this](const platform::SMenuItem&) { OnSearchPlace(); };
    p_map["OnSearchUserFeature:"] = [this](const platform::SMenuItem&) { OnSearchUserFeature(); };
    p_map["OnSearchRoad:"] = [this](const platform::SMenuItem&) { OnSearchRoad(); };
    p_map["OnSearchAddress:"] = [this](const platform::SMenuItem&) { OnSearchAddress(); };
    p_map["OnManageMapImages:"] = [this](const platform::SMenuItem&) { OnManageMapImages(); };
    // The toolbar's orientation item; its stop item for presentations sends
    // Escape's command, which the modes own when they registered it.
    p_map["OnToggleLandscape:"] = [this](const platform::SMenuItem&) { OnToggleLandscape(); };
    // The print commands go to the printing library, each after the
    // printing check; a PDF is made without a printer, on the options'
    // paper or the locale's.
    const auto print = [this](std::function<void(IPrintPreviewCompanion&)> p_command, bool p_bNeedsPrinter = true) {
        return [this, p_command, p_bNeedsPrinter](const platform::SMenuItem&) {
            if ((!p_bNeedsPrinter || PrintingAllowed()) && m_companions.pPrint)
                p_command(*m_companions.pPrint);
        };
    };
    p_map["OnPrintMap:"] = print([](IPrintPreviewCompanion& p) { p.PrintMap(); });
    p_map["printDocument:"] = print([](IPrintPreviewCompanion& p) { p.PrintMap(); });
    p_map["OnPrintMapPreview:"] = print([](IPrintPreviewCompanion& p) { p.RebuildPreview(); });
    p_map["OnPrintMapPreviewNavigator:"] = print([](IPrintPreviewCompanion& p) { p.RebuildNavigator(); });
    p_map["OnSaveMap:"] = print([](IPrintPreviewCompanion& p) { p.SaveMap(); }, false);
    p_map["OnEmailMap:"] = print([](IPrintPreviewCompanion& p) { p.EmailMap(); }, false);
    if (!p_map.count("cancelOperation:"))
        p_map["cancelOperation:"] = [this](const platform::SMenuItem&) { CancelOperation(); };
}
