#include "dialogs/ImportUserFeaturesDialog.h"

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "app/UndoStack.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <set>
#include <vector>

namespace {

// The review table's columns: identifiers, titles, widths.
const std::vector<platform::STableColumn> kColumns = {
    {"Name", "Name", 180}, {"Type", "Type", 90},  {"Dist", "Dist", 60},      {"East", "East", 80},
    {"North", "North", 80}, {"Group 1", "Group 1", 100}, {"Group 2", "Group 2", 100},
};

constexpr int kProgressStep = 20;

struct SFeatureRelease {
    void operator()(CUserFeature* p_p) const
    {
        if (p_p)
            p_p->Release();
    }
};
// One reference on a feature, given up with the holder.
using TFeatureRef = std::unique_ptr<CUserFeature, SFeatureRelease>;

TFeatureRef NewFeature()
{
    auto* p = new CUserFeature;
    p->AddRef();
    return TFeatureRef(p);
}

// A detached copy of a feature's persistent values.
TFeatureRef Snapshot(CUserFeature* p_pFeature)
{
    TFeatureRef p = NewFeature();
    p->Assign(*p_pFeature);
    return p;
}

// One target of the import: the stored feature it overwrites (with its
// values before) or the new feature it adds, and the imported feature.
struct STarget {
    TFeatureRef pTarget;
    CUserFeature* pImported = nullptr;
    TFeatureRef pBefore;  // overwritten features only
};

// Fills the values an imported feature leaves unset with the options' defaults.
void SetNewFeatureDefaults(CUserFeature* p_pTarget, CUserFeature* p_pImported, COrografOptions* p_popt)
{
    if (*p_pTarget->Name() == 0)
        p_pTarget->SetName(p_pTarget->ShortName());
    if (p_pTarget->FontSize() == 0)
        p_pTarget->SetFontSize(p_popt->FeatureFontHeight());
    if (p_pTarget->FontColor() == kColorNotSet)
        p_pTarget->SetFontColor(p_popt->FeatureFontColor());
    if (p_pTarget->GPSColor() == 0)
        p_pTarget->SetGPSColor(p_popt->GPSColor());
    if (p_pImported->IsNavigationRoute()) {
        if (p_pTarget->TrackColor() == kColorNotSet)
            p_pTarget->SetTrackColor(p_popt->RouteColor());
        if (p_pTarget->Layout() == 0)
            p_pTarget->SetLayout(eLayoutLeftLevel);
        CDatabaseObjectCollection* pPoints = p_pImported->NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
            if (!pPoint)
                continue;
            if (*pPoint->Name() == 0)
                pPoint->SetName(pPoint->ShortName());
            if (pPoint->TrackColor() == kColorNotSet)
                pPoint->SetTrackColor(p_popt->PointColor());
            if (pPoint->FontSize() == 0)
                pPoint->SetFontSize(p_popt->FeatureFontHeight());
            if (pPoint->FontColor() == kColorNotSet)
                pPoint->SetFontColor(p_popt->FeatureFontColor());
            if (pPoint->GPSColor() == 0)
                pPoint->SetGPSColor(p_popt->GPSColor());
        }
    } else if (p_pTarget->TrackColor() == kColorNotSet) {
        p_pTarget->SetTrackColor(p_pImported->CanDraw() ? p_popt->TrackColor() : p_popt->PointColor());
    }
}

void ApplyGroups(CUserFeature* p_pTarget, const std::string& p_strGroup1, const std::string& p_strGroup2,
                 CUserFeature* p_pImported)
{
    if (!p_strGroup1.empty())
        p_pTarget->SetGroup1(p_strGroup1.c_str());
    else if (p_pImported && *p_pImported->Group1())
        p_pTarget->SetGroup1(p_pImported->Group1());
    if (!p_strGroup2.empty())
        p_pTarget->SetGroup2(p_strGroup2.c_str());
    else if (p_pImported && *p_pImported->Group2())
        p_pTarget->SetGroup2(p_pImported->Group2());
}

// What an imported point, track or route brings to its target.
void CopyImportedValues(CUserFeature* p_pTarget, CUserFeature* p_pImported, EProjection p_proj,
                        const std::string& p_strGroup1, const std::string& p_strGroup2)
{
    if (p_pTarget->CanDraw())
        *p_pTarget->Path() = *p_pImported->Path();
    p_pTarget->SetRoot(p_pImported->Root());
    p_pTarget->SetProjection(p_proj);
    ApplyGroups(p_pTarget, p_strGroup1, p_strGroup2, p_pImported);
    if (*p_pImported->Description())
        p_pTarget->SetDescription(p_pImported->Description());
    if (p_pImported->GPSProximity() != 0)
        p_pTarget->SetGPSProximity(p_pImported->GPSProximity());
    if (p_pImported->Symbol() != 0)
        p_pTarget->SetSymbol(p_pImported->Symbol());
    if (p_pImported->GPSColor() != 0)
        p_pTarget->SetGPSColor(p_pImported->GPSColor());
    if (*p_pImported->Url())
        p_pTarget->SetUrl(p_pImported->Url());
    if (*p_pImported->PopupFile())
        p_pTarget->SetPopupFile(p_pImported->PopupFile());
    if (p_pImported->TrackColor() != kColorNotSet)
        p_pTarget->SetTrackColor(p_pImported->TrackColor());
    if (p_pImported->FontColor() != kColorNotSet)
        p_pTarget->SetFontColor(p_pImported->FontColor());
    if (p_pImported->FontSize() != 0)
        p_pTarget->SetFontSize(p_pImported->FontSize());
}

}  // namespace

ImportUserFeaturesDialog::ImportUserFeaturesDialog() : m_pild(std::make_unique<CImportListData>()) {}

ImportUserFeaturesDialog::~ImportUserFeaturesDialog()
{
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
}

platform::ITable* ImportUserFeaturesDialog::Table() const
{
    return m_pWindow ? m_pWindow->Table(kTable) : nullptr;
}

CUserFeature* ImportUserFeaturesDialog::FeatureOfRow(int p_iRow)
{
    CImportListDataItem* pRow = m_pild->GetAt(p_iRow);
    if (!pRow || !m_pdboclUserFeatures || pRow->RecordIndex() >= m_pdboclUserFeatures->Count())
        return nullptr;
    return dynamic_cast<CUserFeature*>(m_pdboclUserFeatures->Item(pRow->RecordIndex()));
}

void ImportUserFeaturesDialog::SetButtonsEnabled(bool p_b)
{
    if (!m_pWindow)
        return;
    for (const char* szButton : {kImportButton, kCloseButton})
        if (platform::IButton* pButton = m_pWindow->Button(szButton))
            pButton->SetEnabled(p_b);
}

void ImportUserFeaturesDialog::LoadDialogData()
{
    if (platform::ITable* pTable = Table()) {
        pTable->SetColumns(kColumns);
        pTable->SetAllowsMultipleSelection(true);
    }
    // The distinct groups of the stored features, case ignored in the order.
    CMemoryTable* pSummary = m_pmvw ? m_pmvw->UserFeatureMemoryTable() : nullptr;
    for (auto [szField, szCombo] : {std::pair{"Group 1", kGroup1}, {"Group 2", kGroup2}}) {
        platform::IComboBox* pCombo = m_pWindow->ComboBox(szCombo);
        if (!pCombo || !pSummary)
            continue;
        CAsciiStringVector list(true);
        const int iField = pSummary->FieldIndexOf(szField);
        for (int r = 0; iField >= 0 && r < pSummary->Count(); ++r) {
            const char* sz = pSummary->AsConstString(r, iField);
            if (sz && *sz && list.IndexOf(sz) < 0)
                list.AddString(sz);
        }
        list.Sort();
        for (int i = 0; i < list.Count(); ++i)
            pCombo->AddItem(list.GetAtConst(i));
    }
}

void ImportUserFeaturesDialog::OnDialogVisible()
{
    ProgressDialog progress;
    if (progress.Create("ProgressDialog", m_pWindow.get())) {
        progress.DoShow(false, "Searching for duplicates");
        m_dlgProgress = &progress;
    }
    SetupData();
    progress.Close();
    m_dlgProgress = nullptr;
}

void ImportUserFeaturesDialog::SaveDialogData(bool p_bOk)
{
    if (platform::ITable* pTable = Table())
        SaveTableViewLayout(pTable->Columns(), kTableLayoutState);
    DialogController::SaveDialogData(p_bOk);
}

void ImportUserFeaturesDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "OnImport:")
        OnImport();
    else if (p_strAction == "OnSelectAll:")
        OnSelectAll();
    else if (p_strAction == "OnSelectNew:")
        OnSelectNew();
    else if (p_strAction == "OnGoto:")
        OnGoto();
    else if (p_strAction == "OnProperties:")
        OnProperties();
    else
        DialogController::OnAction(p_strAction);
}

void ImportUserFeaturesDialog::SetupData()
{
    platform::ITable* pTable = Table();
    if (pTable)
        pTable->SetDataSource(nullptr);
    m_pild = std::make_unique<CImportListData>();
    const int nCount = m_pdboclUserFeatures ? m_pdboclUserFeatures->Count() : 0;
    for (int i = 0; i < nCount; ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(m_pdboclUserFeatures->Item(i));
        if (!pFeature)
            continue;
        CUserFeature* pStored = nullptr;
        if (m_pmvw) {
            if (pFeature->IsNavigationRoute())
                pStored = m_pmvw->GetExistingRouteFeature(pFeature->Name());
            else if (pFeature->CanDraw())
                pStored = m_pmvw->GetExistingTrackFeature(pFeature->Name());
            else
                pStored = m_pmvw->GetExistingFeature(pFeature);
        }
        if (pStored) {
            pFeature->SetId(pStored->Id());
            pStored->Release();
            pFeature->SetDuplicateImport(true);
        } else {
            pFeature->SetId(0);
        }
        auto* pRow = new CImportListDataItem;
        pRow->Set(pFeature, m_wpointReference, i);
        m_pild->Add(pRow);
        if (m_dlgProgress && i % kProgressStep == 0)
            m_dlgProgress->Progress("Searching for duplicates", static_cast<double>(i) / nCount);
    }
    m_sort = SColumnSort();
    m_pild->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    if (pTable) {
        LoadTableViewLayout(pTable->Columns(), kTableLayoutState);
        pTable->SetDataSource(this);
        pTable->SetSortIndicator(m_sort.strColumn, true);
        pTable->ReloadData();
        if (m_pild->Count() > 0)
            pTable->ScrollRowToVisible(m_pild->Count() - 1);
    }
}

int ImportUserFeaturesDialog::NumberOfRows()
{
    return m_pild->Count();
}

std::string ImportUserFeaturesDialog::CellText(const std::string& p_strColumn, int p_iRow)
{
    return m_pild->AsConstString(p_strColumn.c_str(), p_iRow);
}

void ImportUserFeaturesDialog::OnTableHeaderClick(const std::string& p_strColumn)
{
    if (!m_sort.HeaderClicked(p_strColumn, m_pild->Count()))
        return;
    m_pild->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    if (platform::ITable* pTable = Table()) {
        pTable->SetSortIndicator(m_sort.strColumn, !m_sort.bDescending);
        pTable->ReloadData();
    }
}

CUserFeature* ImportUserFeaturesDialog::OneSelected()
{
    platform::ITable* pTable = Table();
    if (!pTable)
        return nullptr;
    const std::vector<int> aiRows = pTable->SelectedRows();
    return aiRows.size() == 1 ? FeatureOfRow(aiRows.front()) : nullptr;
}

void ImportUserFeaturesDialog::OnProperties()
{
    CUserFeature* pFeature = OneSelected();
    if (!pFeature || pFeature->Id() == 0 || !m_pmvw || !m_pmvw->ObjectManager())
        return;
    TFeatureRef pStored(m_pmvw->ObjectManager()->UserFeatureFactory(pFeature->Id()));
    if (pStored)
        m_pmvw->OnFeatureProperties(pStored.get(), m_pWindow.get());
}

void ImportUserFeaturesDialog::OnGoto()
{
    CUserFeature* pFeature = OneSelected();
    if (!pFeature || !m_pmvw)
        return;
    CWorldPoint wpt = pFeature->Root();
    wpt.SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    m_pmvw->Goto(wpt.ProjectedPoint());
}

void ImportUserFeaturesDialog::OnSelectAll()
{
    platform::ITable* pTable = Table();
    for (int i = 0; pTable && i < m_pild->Count(); ++i)
        pTable->SelectRow(i, true);
}

void ImportUserFeaturesDialog::OnSelectNew()
{
    platform::ITable* pTable = Table();
    if (!pTable)
        return;
    pTable->DeselectAll();
    for (int i = 0; i < m_pild->Count(); ++i)
        if (CUserFeature* pFeature = FeatureOfRow(i); pFeature && pFeature->Id() == 0)
            pTable->SelectRow(i, true);
}

void ImportUserFeaturesDialog::OnTableContextClick(int p_iRow, platform::SScreenPoint p_point)
{
    platform::ITable* pTable = Table();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (p_iRow < 0 || p_iRow >= m_pild->Count() || !pTable || !pSystem)
        return;
    pTable->SelectRow(p_iRow, false);
    auto item = [](const char* p_szTitle, const char* p_szSelector) {
        platform::SMenuItem menuItem;
        menuItem.strTitle = p_szTitle;
        menuItem.strSelector = p_szSelector;
        menuItem.nKeyModifiers = 0;
        return menuItem;
    };
    std::vector<platform::SMenuItem> aItems;
    if (CUserFeature* pFeature = FeatureOfRow(p_iRow); pFeature && pFeature->Id() != 0)
        aItems.push_back(item("Properties", "OnProperties:"));
    aItems.push_back(item("Go to", "OnGoto:"));
    aItems.push_back(item("Import", "OnImport:"));
    aItems.push_back(platform::SMenuItem::Separator());
    aItems.push_back(item("Select all", "OnSelectAll:"));
    aItems.push_back(item("Select new", "OnSelectNew:"));
    if (const std::optional<platform::SMenuItem> chosen = pSystem->Menus().PopUp(aItems, p_point, nullptr))
        OnAction(chosen->strSelector);
}

void ImportUserFeaturesDialog::OnImport()
{
    platform::ITable* pTable = Table();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!m_pmvw || !pTable || !m_pmvw->ObjectManager() || !m_pmvw->Options())
        return;
    // On every way out: the progress window closed, the buttons back.
    SetButtonsEnabled(false);
    ProgressDialog progress;
    if (progress.Create("ProgressDialog", m_pWindow.get())) {
        progress.DoShow(false, "Saving to database");
        progress.Progress("Saving to database", -1);
        m_dlgProgress = &progress;
    }
    struct SEnd {
        ImportUserFeaturesDialog* pDialog;
        ProgressDialog* pProgress;
        ~SEnd()
        {
            pProgress->Close();
            pDialog->m_dlgProgress = nullptr;
            pDialog->SetButtonsEnabled(true);
        }
    } end{this, &progress};

    const std::vector<int> aiSelected = pTable->SelectedRows();
    // One question for the whole import, when a picked row has a stored duplicate.
    bool bOverwrite = true;
    for (int iRow : aiSelected) {
        CUserFeature* pFeature = FeatureOfRow(iRow);
        if (!pFeature || pFeature->Id() == 0)
            continue;
        platform::SAlert alert;
        alert.strTitle = "Choose";
        alert.strMessage = "You have selected import features that could overwrite existing features.\n"
                           "Choose whether to overwrite or make new possibly duplicate features";
        alert.astrButtons = {"Overwrite", "New features", "Cancel"};
        const int nAnswer = pSystem ? pSystem->Alerts().Run(alert, m_pWindow.get()) : -1;
        if (nAnswer != 0 && nAnswer != 1)
            return;
        bOverwrite = nAnswer == 0;
        break;
    }

    CUndoItem* pUndo = m_pmvw->PushUndoItem("", emrImportUserFeatures);
    COrografObjectManager* pom = m_pmvw->ObjectManager();
    COrografOptions* popt = m_pmvw->Options();
    const EProjection proj = static_cast<EProjection>(m_pmvw->Projection());
    const std::string strGroup1 = m_pWindow->ComboBox(kGroup1) ? m_pWindow->ComboBox(kGroup1)->Text() : "";
    const std::string strGroup2 = m_pWindow->ComboBox(kGroup2) ? m_pWindow->ComboBox(kGroup2)->Text() : "";

    std::vector<STarget> aReplaced;
    std::vector<STarget> aNew;
    std::vector<STarget> aReplacedRoutes;
    std::vector<STarget> aNewRoutes;
    // A stored feature is overwritten at most once: a later row for it is new.
    std::set<uint32_t> setOverwritten;
    int iLastRow = -1;
    for (int iRow : aiSelected) {
        CUserFeature* pImported = FeatureOfRow(iRow);
        if (!pImported)
            continue;
        iLastRow = iRow;
        STarget target;
        target.pImported = pImported;
        if (bOverwrite && pImported->Id() != 0 && setOverwritten.count(pImported->Id()) == 0) {
            target.pTarget.reset(pom->UserFeatureFactory(pImported->Id()));
            if (target.pTarget)
                setOverwritten.insert(pImported->Id());
        }
        if (!target.pTarget) {
            target.pTarget = NewFeature();
            target.pTarget->Assign(*pImported);
            // The copy must not carry the stored duplicate's id.
            target.pTarget->SetId(0);
            SetNewFeatureDefaults(target.pTarget.get(), pImported, popt);
        } else {
            target.pBefore = Snapshot(target.pTarget.get());
        }
        const bool bNew = target.pBefore == nullptr;
        if (pImported->IsNavigationRoute()) {
            target.pTarget->NavigationPoints()->Clear();
            target.pTarget->Path()->Clear();
            (bNew ? aNewRoutes : aReplacedRoutes).push_back(std::move(target));
        } else {
            CopyImportedValues(target.pTarget.get(), pImported, proj, strGroup1, strGroup2);
            (bNew ? aNew : aReplaced).push_back(std::move(target));
        }
    }

    // Saved one by one, so that a refused write stops the import at a known
    // place: what was written is in the undo item and the count, what was
    // changed in memory but not written gets its values back.
    int nNew = 0;
    int nReplaced = 0;
    bool bFailed = false;
    std::set<uint32_t> setAdded;
    std::set<uint32_t> setSnapshotted;
    std::vector<std::pair<CUserFeature*, CUserFeature*>> aUnwritten;  // stored feature, its values before
    for (STarget& target : aReplaced) {
        if (bFailed || !m_pmvw->MaintainUserFeature(target.pTarget.get())) {
            bFailed = true;
            aUnwritten.emplace_back(target.pTarget.get(), target.pBefore.get());
            continue;
        }
        pUndo->AddChange(target.pBefore.get());
        setSnapshotted.insert(target.pTarget->Id());
        ++nReplaced;
    }
    for (STarget& target : aNew) {
        if (bFailed || !m_pmvw->MaintainUserFeature(target.pTarget.get())) {
            bFailed = true;
            continue;
        }
        pUndo->AddAddition(target.pTarget.get());
        setAdded.insert(target.pTarget->Id());
        if (target.pImported->Id() == 0)
            target.pImported->SetId(target.pTarget->Id());
        ++nNew;
    }
    std::vector<TFeatureRef> apKeepAlive;
    auto rebuildRoute = [&](STarget& p_route) {
        CUserFeature* pRoute = p_route.pTarget.get();
        if (p_route.pBefore)
            pRoute->SetProjection(proj);
        CDatabaseObjectCollection* pPoints = p_route.pImported->NavigationPoints();
        std::set<uint32_t> setInRoute;
        for (int i = 0; i < pPoints->Count(); ++i) {
            auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
            if (!pPoint)
                continue;
            TFeatureRef pStored(m_pmvw->GetExistingFeature(pPoint));
            // A point the route visits twice gets a second stored copy.
            if (pStored && setInRoute.count(pStored->Id()) != 0)
                pStored.reset();
            const bool bFound = pStored != nullptr;
            TFeatureRef pBefore;
            if (!bFound) {
                pStored = NewFeature();
                pStored->Assign(*pPoint);
                pStored->SetId(0);
                if (pStored->FontSize() == 0)
                    pStored->SetFontSize(popt->FeatureFontHeight());
            } else if (setSnapshotted.count(pStored->Id()) == 0 && setAdded.count(pStored->Id()) == 0) {
                pBefore = Snapshot(pStored.get());
            }
            pPoint->SetProjection(proj);
            pStored->SetProjection(proj);
            pStored->SetRoot(pPoint->Root());
            ApplyGroups(pStored.get(), strGroup1, strGroup2, nullptr);
            if (!m_pmvw->MaintainUserFeature(pStored.get())) {
                if (pBefore)
                    pStored->Assign(*pBefore);
                return false;
            }
            if (!bFound) {
                pUndo->AddAddition(pStored.get());
                setAdded.insert(pStored->Id());
            } else if (pBefore) {
                pUndo->AddChange(pBefore.get());
                setSnapshotted.insert(pStored->Id());
            }
            setInRoute.insert(pStored->Id());
            pRoute->AddNavigationPoint(pStored.get());
            // The route's path runs through the point as it now is.
            CDatabaseObjectCollection* pRoutePoints = pRoute->NavigationPoints();
            pRoutePoints->SetItem(pRoutePoints->Count() - 1, pStored.get());
            apKeepAlive.push_back(std::move(pStored));
        }
        if (pRoute->Path()->Count() > 0)
            pRoute->SetRoot(pRoute->First());
        ApplyGroups(pRoute, strGroup1, strGroup2, nullptr);
        pRoute->SetProjection(proj);
        // Its extent is that of the points it has now.
        pRoute->SetBoundsValid(false);
        if (!m_pmvw->MaintainUserFeature(pRoute))
            return false;
        if (p_route.pBefore) {
            pUndo->AddChange(p_route.pBefore.get());
            ++nReplaced;
        } else {
            pUndo->AddAddition(pRoute);
            ++nNew;
        }
        return true;
    };
    for (std::vector<STarget>* paRoutes : {&aReplacedRoutes, &aNewRoutes})
        for (STarget& route : *paRoutes) {
            if (!bFailed && rebuildRoute(route))
                continue;
            bFailed = true;
            if (route.pBefore)
                aUnwritten.emplace_back(route.pTarget.get(), route.pBefore.get());
        }
    for (auto [pStored, pBefore] : aUnwritten)
        pStored->Assign(*pBefore);

    if (nNew != 0 || nReplaced != 0) {
        std::string strMessage;
        if (nNew != 0)
            strMessage += std::to_string(nNew) + " new feature(s) imported";
        if (nNew != 0 && nReplaced != 0)
            strMessage += "\n";
        if (nReplaced != 0)
            strMessage += std::to_string(nReplaced) + " replacement feature(s) imported";
        SetupData();
        progress.Close();
        if (iLastRow >= 0)
            pTable->ScrollRowToVisible(iLastRow);
        DisplayMessage("Import information", strMessage, nullptr);
    } else if (bFailed) {
        // The store's error has been shown; nothing was written.
        progress.Close();
    } else {
        progress.Close();
        DisplayMessage("Import information", "No features were selected for import", nullptr);
    }
}
