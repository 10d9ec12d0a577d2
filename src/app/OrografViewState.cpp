// The main view's map series set-up and the small named states in which it
// keeps its position, zoom steps, folders and options between runs.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "display/ViewportFeatures.h"
#include "features/OrografObjectManager.h"
#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/system/WholeFile.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The names of the state holding the view's texts, and the prefixes of the per-series state names
// for the centre and the zoom step.
constexpr const char* kViewData = "ViewData";
constexpr const char* kMapCenter = "MapCenter";
constexpr const char* kMapScale = "MapScale";
// The zoom step used when a series has no saved step or its folder name is refused.
constexpr int kDefaultScaling = 3;

// Takes ownership of the string, deletes it, and returns a copy; null gives an empty string.
std::string Taken(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return pstr ? std::string(static_cast<const char*>(*pstr)) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- series

void OrografView::LoadMapSeries()
{
    // Both lists are rebuilt from the series table on every call. Legend series are looked for in
    // the resources and listed only when installed; every other series uses the map folders and is
    // skipped when hidden, unless hidden series are asked for.
    delete m_pasmap;
    m_pasmap = new CSourceMaps;
    delete m_pasmapLegends;
    m_pasmapLegends = new CSourceMaps;
    const std::string strResources = Taken(GetResourcePath());
    // A series that is not added to a list is destroyed when its unique_ptr goes out of scope at
    // the end of the iteration.
    for (int i = 0; i < m_pmtSeries->Count(); ++i) {
        auto pSeries = std::make_unique<CSourceMap>();
        pSeries->LoadFromMemoryTable(m_pmtSeries, i);
        if (CAsciiString(pSeries->SeriesId()).CompareNoCase("Legend") == 0) {
            pSeries->SetPath(strResources.c_str());
            if (pSeries->MapInstalled())
                m_pasmapLegends->Add(pSeries.release());
            continue;
        }
        pSeries->SetSecondaryPath(m_popt->SecondaryMapPath());
        pSeries->SetPath(m_popt->MapPath());
        if (!pSeries->Hidden() || ShowHiddenSeries())
            m_pasmap->Add(pSeries.release());
    }
}

// The list is cleared and then filled with every installed series under p_szRoot. Legend series
// are not kept apart here.
void OrografView::LoadMapSeriesAt(const char* p_szRoot, CSourceMaps* p_pList)
{
    if (!p_pList)
        return;
    p_pList->Clear();
    for (int i = 0; i < m_pmtSeries->Count(); ++i) {
        auto pSeries = std::make_unique<CSourceMap>();
        pSeries->LoadFromMemoryTable(m_pmtSeries, i);
        pSeries->SetPath(p_szRoot);
        // Listed as the Map menu lists a series: while its tiles are there.
        if (pSeries->MapInstalled())
            p_pList->Add(pSeries.release());
    }
}

bool OrografView::ShowHiddenSeries() const
{
    // Only the first program argument is checked, without regard to case.
    return !m_env.astrArguments.empty() && CAsciiString(m_env.astrArguments[0].c_str()).CompareNoCase("-HiddenSeries") == 0;
}

bool OrografView::SeriesUsable(CSourceMap* p_pSeries)
{
    return p_pSeries && p_pSeries->MapInstalled();
}

CBaseOrografViewPort* OrografView::NewViewPort(CSourceMap* p_pSeries)
{
    // Returns null for a null series or one that is not installed.
    if (!SeriesUsable(p_pSeries))
        return nullptr;
    // Vector tiles in a database are drawn, not decoded: the view with its
    // own bitmaps and map names.
    if (p_pSeries->IsSQLite() && p_pSeries->Digital())
        return new CVectorMapViewPort(p_pSeries);
    return new COrografViewPort(p_pSeries);
}

void OrografView::SetupMaps()
{
    // Whether a folder series is usable reads its folder: the cheap tests first.
    LoadMapSeries();
    // The choice is made in order: the series named as the current map, then one at a real scale
    // of 50000, then the first usable series.
    CSourceMap* pChosen = nullptr;
    for (CSourceMap* p : *m_pasmap)
        if (!pChosen && CAsciiString(p->SeriesName()).CompareNoCase(CurrentMapName()) == 0 && SeriesUsable(p))
            pChosen = p;
    for (CSourceMap* p : *m_pasmap)
        if (!pChosen && p->RealScale() == 50000 && SeriesUsable(p))
            pChosen = p;
    for (CSourceMap* p : *m_pasmap)
        if (!pChosen && SeriesUsable(p))
            pChosen = p;
    if (!pChosen) {
        m_bInitSucceeded = false;
        // Nothing of the series shown before stays: no map named in the
        // status bar, no place to go Back or Forward to.
        InitPositionStacks();
        ShowStatusText(0, "");
        ShowStatusText(1, "");
        // As at a start without series: no overview, which opens again once
        // there are maps.
        if (m_pdlgOverView) {
            CloseOverview();
            m_bOverviewWanted = true;
        }
        ValidateMenus();
        // Say why the window stays empty, once.
        if (!m_bSeriesTableRead)
            ShowAlert("Error", "Could not read the table of map series \"" + Taken(GetResourcePath()) +
                                   "/Series.dat\". The map cannot be shown.");
        else if (const std::string strWhy = FolderReadFailure(m_popt->MapPath()); !strWhy.empty())
            ShowAlert("Error", std::string("The map folder \"") + m_popt->MapPath() + "\" cannot be read (" + strWhy +
                                   "). Allow reading it, or set another map folder in the options.");
        else
            ShowAlert("Information", std::string("No map series are installed in the map folder \"") +
                                         m_popt->MapPath() +
                                         "\". Set the map folder in the options, or copy map images there.");
        return;
    }

    LoadMapCenter(pChosen);
    *m_pstrCurrentMap = pChosen->SeriesName();
    m_scCurrent = GetSavedScaling(pChosen->SeriesDirectory());

    // The old view port is deleted before the new one is made. Because pChosen passed
    // SeriesUsable, NewViewPort cannot return null here.
    DeleteViewPort();
    m_pmvp = NewViewPort(pChosen);
    m_pmvp->SetOptions(m_popt);
    m_pmvp->SetViewHiddenFeatures(m_bViewHiddenFeatures);
    m_pmvp->SetUserFeatures(m_pmtUserFeatures);
    m_pmvp->SetObjectManager(m_pom);

    // The saved centre takes the chosen series' projection, so that ProjectedPoint below is in the
    // map's terms.
    m_wpointStartupCenter.SetProjection(pChosen->Projection());
    CheckViewResized();
    InitializeMapPosition();

    m_bInitSucceeded = true;
    SetupMapMenu();
    SetupViewMenu();
    // The overview that could not open while there were no maps opens with them.
    if (m_bOverviewWanted && !m_pdlgOverView)
        OnViewOverView();
}

void OrografView::InitializeMapPosition()
{
    // The scale is set before the centre, and user feature summaries load only on the first call.
    m_pmvp->SetScale(static_cast<EScaling>(m_scCurrent), true);
    if (!m_bUserFeaturesLoaded)
        LoadUserFeatureSummary();
    CProjectedPoint pt = m_wpointStartupCenter.ProjectedPoint();
    CSourceMap* pSeries = m_pmvp->SourceMap();
    // A centre without a projection, or one outside the series, is replaced by a valid point in
    // the map, and the Back and Forward stacks are cleared because their positions may not apply.
    if (m_wpointStartupCenter.Projection() == 0 || !pSeries->PointInMap(pt)) {
        pt = pSeries->ValidPointInMap();
        InitPositionStacks();
    }
    m_pwpathBackStack->SetProjection(static_cast<EProjection>(Projection()));
    m_pwpathForwardStack->SetProjection(static_cast<EProjection>(Projection()));
    m_pmvp->SetCenter(pt);
    PushPosition();
    ReloadViewPortFeatures();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    SetOverviewSpot();
    // An open preview and navigator are built again on this series.
    const bool bPreview = m_bReopenPreview || (m_companions.pPrint && m_companions.pPrint->PreviewOpen());
    const bool bNavigator = m_bReopenNavigator || (m_companions.pPrint && m_companions.pPrint->NavigatorOpen());
    // The reopen requests are used up here, so a later series change rebuilds only what is open at
    // that time.
    m_bReopenPreview = m_bReopenNavigator = false;
    if (m_companions.pPrint) {
        if (bPreview)
            m_companions.pPrint->RebuildPreview();
        if (bNavigator)
            m_companions.pPrint->RebuildNavigator();
    }
}

int OrografView::Projection() const
{
    // Returns 0 while there is no view port or source map.
    return m_pmvp && m_pmvp->SourceMap() ? m_pmvp->SourceMap()->Projection() : 0;
}

void OrografView::InitPositionStacks()
{
    m_pwpathBackStack->Clear();
    m_pwpathForwardStack->Clear();
}

// ---------------------------------------------------------------- states

void OrografView::LoadMapCenter(CSourceMap* p_pSeries)
{
    // Each series class keeps its own centre, named MapCenter followed by the class. An empty
    // state gives latitude and longitude 0.
    const CAsciiString strName = CAsciiString(kMapCenter) + p_pSeries->Class();
    CByteStream* pStream = States()->GetState(strName);
    int nLatitude = 0;
    int nLongitude = 0;
    if (pStream->GetSize() > 0) {
        CParameterStreamer block(pStream, eParameterRead);
        nLatitude = block.AsInt("WLatitude");
        nLongitude = block.AsInt("WLongitude");
    }
    m_wpointStartupCenter = CWorldPoint();
    m_wpointStartupCenter.Set(nLatitude, nLongitude, 0, 0);
}

void OrografView::SaveCurrentPosition()
{
    if (!m_pmvp)
        return;
    // The view's centre is stored in world coordinates under the same keys that LoadMapCenter
    // reads; it is written as long and read back as int.
    const CProjectedPoint pt = m_pmvp->Center();
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(pt.East(), pt.North(), 0, 0, static_cast<EProjection>(Projection()));
    const CAsciiString strName = CAsciiString(kMapCenter) + m_pmvp->SourceMap()->Class();
    CStateManager* psm = States();
    CByteStream* pStream = psm->GetState(strName);
    pStream->Clear();
    {
        // The streamer is scoped to end before the state is saved.
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsLong("WLongitude", wpt.Longitude());
        block.WriteAsLong("WLatitude", wpt.Latitude());
    }
    psm->SaveState(strName);
}

void OrografView::LoadData()
{
    // An empty state keeps the current defaults, and a key that is missing leaves its text
    // unchanged.
    CByteStream* pStream = States()->GetState(kViewData);
    if (pStream->GetSize() == 0)
        return;
    CParameterStreamer block(pStream, eParameterRead);
    const std::pair<const char*, CAsciiString*> aTexts[] = {{"ImportDirectory", m_pstrImportDirectory},
                                                            {"ImportExtension", m_pstrImportExtension},
                                                            {"JPEGDirectory", m_pstrJPEGDirectory},
                                                            {"CurrentMap", m_pstrCurrentMap}};
    for (const auto& [szKey, pstr] : aTexts)
        if (const char* sz = block.AsString(szKey))
            *pstr = sz;
    m_bHasRunBefore = block.AsBool("HasRunBefore");
}

void OrografView::SaveData()
{
    // A run whose maps could not be set up writes nothing, so it does not overwrite the saved view
    // data.
    if (!m_bInitSucceeded)
        return;
    CStateManager* psm = States();
    CByteStream* pStream = psm->GetState(kViewData);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString("ImportDirectory", *m_pstrImportDirectory);
        block.WriteAsString("ImportExtension", *m_pstrImportExtension);
        block.WriteAsString("JPEGDirectory", *m_pstrJPEGDirectory);
        block.WriteAsString("CurrentMap", *m_pstrCurrentMap);
        block.WriteAsBool("HasRunBefore", true);
    }
    psm->SaveState(kViewData);
    if (Is3DRunning())
        m_companions.p3D->SaveState();
}

// For example, "Demo/Topo50" passes, while "Demo/../x", "./x", "Demo//x" and "Demo/" fail. A
// trailing separator leaves an empty last part, because the loop runs once more at nStart == size.
bool OrografView::SafeStateName(const char* p_szName)
{
    // A series folder ("Demo/Topo50") names a state in a subfolder of the
    // settings; nothing may lead out of them.
    if (!p_szName || !*p_szName || p_szName[0] == '/' || p_szName[0] == '\\')
        return false;
    const std::string str(p_szName);
    size_t nStart = 0;
    while (nStart <= str.size()) {
        size_t nEnd = str.find_first_of("/\\", nStart);
        if (nEnd == std::string::npos)
            nEnd = str.size();
        const std::string strPart = str.substr(nStart, nEnd - nStart);
        if (strPart == ".." || strPart == "." || strPart.empty())
            return false;
        nStart = nEnd + 1;
    }
    return true;
}

void OrografView::SaveScaling(const char* p_szDirectory)
{
    if (!SafeStateName(p_szDirectory))
        return;
    CStateManager* psm = States();
    // The state file may lie in a subfolder, so the folders above it are made first. For
    // "Demo/Topo50" that creates StatePath/Demo.
    const std::string strFolder = std::string(psm->StatePath()) + "/" + p_szDirectory;
    CreateFolders(strFolder.substr(0, strFolder.find_last_of('/')).c_str());
    CByteStream* pStream = psm->GetState(p_szDirectory);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsLong(kMapScale, m_scCurrent);
    }
    psm->SaveState(p_szDirectory);
}

int OrografView::GetSavedScaling(const char* p_szDirectory)
{
    if (!SafeStateName(p_szDirectory))
        return kDefaultScaling;
    CByteStream* pStream = States()->GetState(p_szDirectory);
    if (pStream->GetSize() == 0)
        return kDefaultScaling;
    CParameterStreamer block(pStream, eParameterRead);
    // A damaged state may hold any number; the view divides by the step's
    // factor and indexes the step names with it.
    return std::clamp(block.AsInt(kMapScale), kMinSavedScaling, kMaxSavedScaling);
}

void OrografView::ReportDamagedStates()
{
    // Each damaged state is named once, quoted and comma-separated, and any kept copy's path is
    // listed on its own line.
    const std::vector<CStateManager::SDamagedState> aDamaged = States()->TakeDamagedStates();
    if (aDamaged.empty())
        return;
    std::string strNames;
    std::string strKept;
    bool bOptions = false;
    for (const CStateManager::SDamagedState& state : aDamaged) {
        strNames += (strNames.empty() ? "\"" : ", \"") + std::string(state.strName) + "\"";
        if (!state.strKeptPath.IsEmpty())
            strKept += "\n" + std::string(state.strKeptPath);
        bOptions = bOptions || std::strcmp(state.strName, "Options") == 0;
    }
    std::string strMessage =
        "The saved settings " + strNames + " could not be read and were reset to their defaults.";
    if (!strKept.empty())
        strMessage += std::string(aDamaged.size() == 1 ? "\nThe damaged file was kept as:"
                                                       : "\nThe damaged files were kept as:") +
                      strKept;
    // The options held the database folder: one chosen by the user is
    // forgotten, and the map now shows (and new features go to) the
    // default folder's store.
    const std::unique_ptr<CAsciiString> pstrDefault(DefaultDatabasePath());
    // The note is added only when the damaged states include the options and the database path now
    // equals the default.
    if (bOptions && m_popt && std::strcmp(m_popt->DatabasePath(), *pstrDefault) == 0)
        strMessage += "\nThe feature database folder is back to the default, \"" + std::string(*pstrDefault) +
                      "\". If your features were kept in another folder, choose it again via File > Options "
                      "(Folders, Database folder).";
    ShowAlert(kSettingsResetTitle, strMessage);
}

void OrografView::LoadOptions()
{
    CByteStream* pStream = States()->GetState("Options");
    // Without saved options, the options keep their current values.
    if (pStream->GetSize() > 0)
        m_popt->LoadFromByteStream(pStream);
}

void OrografView::SaveOptions()
{
    CStateManager* psm = States();
    CByteStream* pStream = psm->GetState("Options");
    pStream->Clear();
    m_popt->SaveToByteStream(pStream);
    // A failed save is reported only once per run, and a successful save says nothing.
    if (psm->SaveState("Options") || m_bToldOptionsNotSaved)
        return;
    // Said once a run: the options stay in force until the program ends.
    m_bToldOptionsNotSaved = true;
    // A zero error code leaves the reason out of the message.
    const int nError = platform::LastWriteError();
    ShowAlert("Error", "Could not save the options in \"" + std::string(psm->StatePath()) + "/Options.bs\"" +
                           (nError != 0 ? ": " + platform::ErrorReason(nError) : std::string()) +
                           ".\nThey stay in force until the program ends.");
}
