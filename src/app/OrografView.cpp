// The main view's life: start-up, rebuilds, the collection timer, the
// closing of child windows, the two roads of shutdown and the teardown.

#include "app/OrografView.h"

#include "app/OverviewDialog.h"
#include "app/PreviewRectangles.h"
#include "app/ProgressDialog.h"
#include "app/ToolTipView.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/TrackPresentation.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <cstring>

OrografView::OrografView(const SEnvironment& p_env, const CRuntimeClass& p_userFeatureClass)
    : m_env(p_env), m_pUserFeatureClass(std::make_unique<CRuntimeClass>(p_userFeatureClass))
{
    if (m_env.pHost)
        m_env.pHost->SetDelegate(this);
    RegisterModeCommands(m_mapCommands);
    RegisterFeatureCommands(m_mapCommands);
    RegisterRouteCommands(m_mapCommands);
    RegisterSplitJoinCommands(m_mapCommands);
    RegisterContextCommands(m_mapCommands);
    RegisterHistoryCommands(m_mapCommands);
    RegisterPresentationCommands(m_mapCommands);
    RegisterGPSInfoCommands(m_mapCommands);
    RegisterGPSCommands(m_mapCommands);
    Register3DCommands(m_mapCommands);
    RegisterLegendCommands(m_mapCommands);
}

OrografView::~OrografView()
{
    States()->SetDamageListener({});
    // Nothing may fire into a half-torn view.
    if (m_nstimerGarbageCollector)
        m_nstimerGarbageCollector->Stop();
    m_nstimerGarbageCollector.reset();
    m_timerUnreadableTiles.reset();
    if (m_env.pHost)
        m_env.pHost->SetDelegate(nullptr);

    // Manage windows hold a query of the summary and features of the store.
    CloseManageWindows();
    // Child windows (they call back into the view as they close).
    for (DialogController** ppDialog : {&m_pdlgObjectInfo, &m_pdlgOverView, &m_pdlgLegend}) {
        delete *ppDialog;
        *ppDialog = nullptr;
    }
    delete m_dlgPhotoPresentation;
    m_dlgPhotoPresentation = nullptr;
    for (ITrackProfileDialog* pWindow : std::exchange(m_apdlgTrackProfiles, {}))
        delete pWindow;
    m_ttv.reset();
    m_ttvFeatureStatistics.reset();

    // The viewport before the series, tables and options it uses; its
    // destructor waits for its loaders.
    DeleteViewPort();
    // Feature references before the object manager that serves them.
    ReleaseFeatureReferences();
    ReleaseFeature(m_pufLiveCapture);
    ReleaseFeature(m_pufJoining);
    // Snapshots saved back by undo are cached objects of the manager: the
    // items release them before the manager goes.
    delete m_pauiUndoStack;
    delete m_pauiRedoStack;
    m_pauiUndoStack = m_pauiRedoStack = nullptr;
    delete m_pom;
    m_pom = nullptr;

    delete m_panConversionNumbers;
    delete m_pmtSheets;
    delete m_pmtSeries;
    delete m_pmtUserFeatures;
    delete m_pasmap;
    delete m_pasmapLegends;
    delete m_pstrCurrentMap;
    delete m_popt;
    delete m_pstrImportDirectory;
    delete m_pstrImportExtension;
    delete m_pstrJPEGDirectory;
    delete m_pwpathBackStack;
    delete m_pwpathForwardStack;
    delete m_prectsPrinted;
    delete m_prectsToPrint;
    delete m_pmtPlaces;
    delete m_pmtRoads;
    delete m_pmtAddresses;
}

CStateManager* OrografView::States() const
{
    return m_env.pStates ? m_env.pStates : CStateManager::StateManager();
}

const char* OrografView::CurrentMapName() const
{
    return m_pstrCurrentMap ? static_cast<const char*>(*m_pstrCurrentMap) : "";
}

void OrografView::ShowAlert(const char* p_szTitle, const std::string& p_strMessage)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    pSystem->Alerts().Run({p_szTitle, p_strMessage, {"OK"}}, m_env.pWindow ? m_env.pWindow->Window() : nullptr);
}

// ---------------------------------------------------------------- start-up

void OrografView::AwakeFromNib()
{
    if (m_env.pWindow) {
        m_env.pWindow->MakeViewFirstResponder();
        m_env.pWindow->SetFrameAutosaveName(kFrameAutosaveName);
    }
    InitialUpdate();
    CreateToolBar();

    m_ttv = std::make_unique<ToolTipView>();
    m_ttvFeatureStatistics = std::make_unique<ToolTipView>();
    m_ttv->SetMaxSizeFactor(0.4f);
    m_ttvFeatureStatistics->SetMaxSizeFactor(0.4f);
    m_ttvFeatureStatistics->SetFont(m_popt->FeatureFontName(), 18);
    AttachToolTips();

    if (platform::IWindowSystem* pSystem = platform::WindowSystem()) {
        m_nstimerGarbageCollector = pSystem->CreateTimer();
        m_nstimerGarbageCollector->Start(kGarbageCollectorInterval, true, true, [this] {
            CollectGarbage();
            NoticeFreedStore(false);
        });
    }
    OnViewOverView();
    // The readout from the start: for the pointer when it rests on the map,
    // else for the map's centre.
    FollowMouse();
}

bool OrografView::LoadResourceTables()
{
    m_pmtSheets->LoadFromResourceBinFile("/Sheets.dat", nullptr);
    const bool bLoaded = m_pmtSeries->LoadFromResourceBinFile("/Series.dat", nullptr);
    // A table without the series' own columns is no Series table.
    return bLoaded && m_pmtSeries->FieldIndexOf("sSeriesName") >= 0 && m_pmtSeries->FieldIndexOf("sSeriesPath") >= 0;
}

void OrografView::InitialUpdate()
{
    if (!m_panConversionNumbers)
        m_panConversionNumbers = new CIntegerArray;
    if (!m_pauiUndoStack)
        m_pauiUndoStack = new CUndoStack;
    if (!m_pauiRedoStack)
        m_pauiRedoStack = new CUndoStack;
    if (!m_popt)
        m_popt = new COrografOptions;
    if (!m_pmtSeries)
        m_pmtSeries = new CMemoryTable("Series");
    if (!m_pmtSheets)
        m_pmtSheets = new CMemoryTable("Sheets");
    if (!m_pmtUserFeatures)
        m_pmtUserFeatures = new CMemoryTable("User features");

    m_bSeriesTableRead = LoadResourceTables();

    if (!m_pstrImportDirectory)
        m_pstrImportDirectory = new CAsciiString;
    if (!m_pstrImportExtension)
        m_pstrImportExtension = new CAsciiString;
    if (!m_pstrJPEGDirectory)
        m_pstrJPEGDirectory = new CAsciiString;
    if (!m_pstrCurrentMap)
        m_pstrCurrentMap = new CAsciiString;
    if (!m_pwpathBackStack)
        m_pwpathBackStack = new CWorldPath;
    if (!m_pwpathForwardStack)
        m_pwpathForwardStack = new CWorldPath;
    if (!m_prectsPrinted)
        m_prectsPrinted = new CPreviewRectangles;
    if (!m_prectsToPrint)
        m_prectsToPrint = new CPreviewRectangles;

    // A state found damaged from here on is told of once the view has
    // started; one found later (a dialog's, the 3D camera's) at once.
    m_bHoldStateReports = true;
    States()->SetDamageListener([this] {
        if (!m_bHoldStateReports)
            ReportDamagedStates();
    });
    LoadOptions();
    if (CAsciiString(m_popt->MapPath()).IsEmpty() && CAsciiString(m_popt->SecondaryMapPath()).IsEmpty()) {
        m_popt->SetMapPathToDefault();
        SaveOptions();
    }
    if (CAsciiString(m_popt->DatabasePath()).IsEmpty()) {
        m_popt->SetDatabasePathToDefault();
        SaveOptions();
    }

    DeleteViewPort();

    // Folder names differ in letter case on this system.
    if (m_pom && std::strcmp(m_pom->DatabasePath(), m_popt->DatabasePath()) != 0)
        CloseStore();
    if (!m_pom)
        OpenStore();

    LoadData();
    SetupMaps();

    StopDrawing();
    m_bDrawingLine = false;
    m_bMovingMap = false;
    m_dlgProgress = nullptr;
    RefreshCanDo3D();
    m_bHoldStateReports = false;
    ReportDamagedStates();
}

void OrografView::CollectGarbage()
{
    if (m_pom)
        m_pom->CollectGarbage(kGarbageCollectorAge);
}

void OrografView::CloseStore()
{
    // Their queries and features belong to what goes now.
    CloseManageWindows();
    delete m_pmtUserFeatures;
    m_pmtUserFeatures = new CMemoryTable("User features");
    m_bUserFeaturesLoaded = false;
    // The features held by the view belong to the manager going away.
    ReleaseFeatureReferences();
    // Replayed into the new store, old snapshots would overwrite features
    // there that bear the same ids.
    m_pauiUndoStack->Clear();
    m_pauiRedoStack->Clear();
    // So would a profile window's series ids (its tips, "Split").
    CloseTrackProfileWindows();
    delete m_pom;
    m_pom = nullptr;
}

// ---------------------------------------------------------------- rebuilds

void OrografView::Restart()
{
    CScopedProgress progress(m_env.pWindow ? m_env.pWindow->Window() : nullptr, "Restarting");

    SaveData();
    if (m_pmvp && m_bInitSucceeded) {
        SaveScaling(m_pmvp->SourceMap()->SeriesDirectory());
        SaveCurrentPosition();
    }
    // The 3D view draws from the series about to be read again.
    const bool b3D = Is3DRunning();
    if (b3D)
        m_companions.p3D->Stop3D();
    // A store read-only for want of its lock opens again when the lock can
    // be had now: the options' OK (the folder chosen again) writes it.
    if (m_pom && m_pom->LockFreeNow()) {
        StopDrawing();
        CloseStore();
    }
    InitialUpdate();
    if (b3D && m_companions.p3D->CanDo3D())
        m_companions.p3D->Start3D();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
}

void OrografView::PartialCleanup()
{
    if (m_bMeasuringDistance) {
        m_bMeasuringDistance = false;
        if (m_pufDrawing && m_pufDrawing->Id() != 0 && m_pom)
            m_pom->MaintainDatabaseObject(m_pufDrawing, eMaintainDelete);
    }
    ReleaseFeature(m_pufClosest);
    HideToolTip();
    ReleaseFeature(m_pufDrawing);
    ReleaseFeature(m_pufBuildingNavigationRoute);
    if (m_bPresentationMode) {
        ReleaseFeature(m_pufPresentation);
        m_bPresentationMode = false;
    }
    if (m_bPhotoPresentationMode) {
        ReleaseFeature(m_pufPhotoPresentation);
        m_bPhotoPresentationMode = false;
    }
    // The print windows draw from the series about to go: closed now, the
    // preview and the navigator opened again on the new series.
    if (m_companions.pPrint) {
        m_bReopenPreview = m_bReopenPreview || m_companions.pPrint->PreviewOpen();
        m_bReopenNavigator = m_bReopenNavigator || m_companions.pPrint->NavigatorOpen();
        m_companions.pPrint->ClosePreviewWindows();
    }
    DeleteViewPort();
    if (m_pasmap)
        m_pasmap->Clear();
    if (m_pasmapLegends)
        m_pasmapLegends->Clear();
    m_bInitSucceeded = false;
    if (m_pmtSheets)
        m_pmtSheets->ClearAll();
    if (m_pmtSeries)
        m_pmtSeries->ClearAll();
}

void OrografView::NotifyClosing(DialogController* p_pDialog)
{
    for (DialogController** ppDialog : {&m_pdlgLegend, &m_pdlgOverView, &m_pdlgObjectInfo}) {
        if (*ppDialog == p_pDialog) {
            DialogController::DeleteLater(p_pDialog);
            *ppDialog = nullptr;
            return;
        }
    }
    for (auto it = m_apdlgTrackProfiles.begin(); p_pDialog && it != m_apdlgTrackProfiles.end(); ++it) {
        if ((*it)->Controller() == p_pDialog) {
            m_apdlgTrackProfiles.erase(it);
            DialogController::DeleteLater(p_pDialog);
            return;
        }
    }
    if (p_pDialog && m_dlgPhotoPresentation && p_pDialog == m_dlgPhotoPresentation->Controller()) {
        DialogController::DeleteLater(p_pDialog);
        m_dlgPhotoPresentation = nullptr;
        if (m_bPhotoPresentationMode) {
            m_bPhotoPresentationMode = false;
            ReleaseFeature(m_pufPhotoPresentation);
        }
    }
}

// ---------------------------------------------------------------- shutdown

void OrografView::SaveViewState()
{
    // A measurement's temporary route must not outlive the program.
    StopDrawing();
    SaveData();
    if (m_pmvp)
        SaveScaling(m_pmvp->SourceMap()->SeriesDirectory());
    SaveCurrentPosition();
}

void OrografView::OpenStore()
{
    m_bStoreFreed = false;
    for (;;) {
        m_pom = new COrografObjectManager(*m_pUserFeatureClass);
        if (m_pom->InitDatabaseForSession(m_popt->DatabasePath())) {
            // Said once, as the store opens: each refused edit says it again.
            const std::string strStore = "The feature database \"" + DatabaseFileName() + "\"";
            if (m_pom->ReadOnlyCause() == COrografObjectManager::EReadOnly::OtherCopy)
                ShowAlert("Warning", strStore +
                                         " is in use by another copy of Orograf. This copy shows its features "
                                         "but cannot change them: close the other copy, then start this one again "
                                         "to make changes.");
            else if (m_pom->ReadOnlyCause() == COrografObjectManager::EReadOnly::Lock)
                ShowAlert("Warning", strStore + " " + LockFileNotLocked() + " (" + m_pom->LockProblem() +
                                         "). This copy shows its features but cannot change them: remove that "
                                         "file, then start this copy again to make changes.");
            else if (m_pom->Unguarded())
                ShowAlert("Warning", strStore +
                                         " lies on a file system without file locks: Orograf cannot tell whether "
                                         "another copy changes it at the same time. Run one copy on it at a time.");
            break;
        }
        if (!m_pom->StoreWasBusy()) {
            ShowAlert("Error", kStoreAlert);
            break;
        }
        // SQLite has waited for the lock already; the user may know what
        // holds it.
        platform::IWindowSystem* pSystem = platform::WindowSystem();
        const int nAnswer = pSystem ? pSystem->Alerts().Run({"Error",
                                                             "The feature database \"" + DatabaseFileName() +
                                                                 "\" is in use by another program.",
                                                             {"Retry", "Continue without it"}},
                                                            ParentWindow())
                                    : 1;
        if (nAnswer != 0)
            break;
        delete m_pom;
        m_pom = nullptr;
    }
    // A write that waits for another program's lock shows the busy pointer
    // until the window takes events again; the 3D view's threads load
    // without it.
    if (m_pom->Store() && m_pom->Store()->Database())
        m_pom->Store()->Database()->SetWaitListener([idMain = std::this_thread::get_id()] {
            platform::IWindowSystem* pSystem = platform::WindowSystem();
            if (!pSystem || std::this_thread::get_id() != idMain)
                return;
            pSystem->ShowBusy(true);
            pSystem->Defer([] {
                if (platform::IWindowSystem* p = platform::WindowSystem())
                    p->ShowBusy(false);
            });
        });
    ShowStoreNote();
}

void OrografView::NoticeFreedStore(bool p_bTry)
{
    if (!m_pom || (m_pom->ReadOnlyCause() != COrografObjectManager::EReadOnly::OtherCopy &&
                   m_pom->ReadOnlyCause() != COrografObjectManager::EReadOnly::Lock))
        return;
    bool bFreed = m_bStoreFreed;
    if (p_bTry) {
        bFreed = m_pom->LockFreeNow();
    } else if (!bFreed) {
        struct stat st {};
        bFreed = lstat(m_pom->LockFilePath(), &st) != 0 && errno == ENOENT;
    }
    if (bFreed == m_bStoreFreed)
        return;
    m_bStoreFreed = bFreed;
    ShowStoreNote();
}

void OrografView::ShowStoreNote()
{
    if (!m_env.pWindow)
        return;
    const COrografObjectManager::EReadOnly eCause =
        m_pom ? m_pom->ReadOnlyCause() : COrografObjectManager::EReadOnly::No;
    const bool bForWantOfLock =
        eCause == COrografObjectManager::EReadOnly::OtherCopy || eCause == COrografObjectManager::EReadOnly::Lock;
    if (m_pom && m_pom->InMemory())
        m_env.pWindow->SetTitleNote(kMemoryStoreNote);
    else if (bForWantOfLock && m_bStoreFreed)
        m_env.pWindow->SetTitleNote(kFreedStoreNote);
    else if (eCause == COrografObjectManager::EReadOnly::OtherCopy)
        m_env.pWindow->SetTitleNote(kOtherCopyStoreNote);
    else if (eCause == COrografObjectManager::EReadOnly::Lock)
        m_env.pWindow->SetTitleNote(kLockFailedStoreNote);
    else if (StoreIsReadOnly())
        m_env.pWindow->SetTitleNote(kReadOnlyStoreNote);
    else
        m_env.pWindow->SetTitleNote("");
}

bool OrografView::ConfirmDroppingMemoryFeatures()
{
    if (!m_pom || !m_pom->InMemory())
        return true;
    const int n = m_pom->StoredFeatureCount();
    if (n == 0)
        return true;
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return true;
    const std::string strCount = n == 1 ? "The feature" : "The " + std::to_string(n) + " features";
    return pSystem->Alerts().Run({"Warning",
                                  strCount + " made in this session will be lost: the feature database \"" +
                                      DatabaseFileName() + "\" could not be opened, so " +
                                      (n == 1 ? "it is" : "they are") + " kept in memory only. Quit anyway?",
                                  {"Cancel", "Quit"}},
                                 ParentWindow()) == 1;
}

bool OrografView::WindowShouldClose()
{
    if (!m_bTerminated) {
        m_bTerminated = true;
        SaveViewState();
    }
    if (m_env.pWindow)
        m_env.pWindow->StopEventLoop();
    return true;
}

bool OrografView::ApplicationShouldTerminate()
{
    if (m_bTerminated)
        return true;
    m_bTerminated = true;
    // The print windows save their frames before the view saves its state.
    if (m_companions.pPrint)
        m_companions.pPrint->ClosePreviewWindows();
    if (m_nstimerGarbageCollector)
        m_nstimerGarbageCollector->Stop();
    SaveViewState();
    return true;
}

// ---------------------------------------------------------------- features held by the view

void OrografView::ReleaseFeature(CUserFeature*& p_pFeature)
{
    if (p_pFeature)
        p_pFeature->Release();
    p_pFeature = nullptr;
}

void OrografView::ReleaseFeatureReferences()
{
    ReleaseFeature(m_pufClosest);
    ReleaseFeature(m_pufDrawing);
    ReleaseFeature(m_pufBuildingNavigationRoute);
    ReleaseFeature(m_pufPresentation);
    ReleaseFeature(m_pufPhotoPresentation);
    delete m_ppresent;
    m_ppresent = nullptr;
    m_bMeasuringDistance = false;
    m_bPresentationMode = false;
    m_bPhotoPresentationMode = false;
}

void OrografView::SetClosestFeature(CUserFeature* p_pFeature)
{
    if (p_pFeature)
        p_pFeature->AddRef();
    ReleaseFeature(m_pufClosest);
    m_pufClosest = p_pFeature;
}

void OrografView::SetMeasuredPath(CUserFeature* p_pFeature)
{
    if (p_pFeature)
        p_pFeature->AddRef();
    ReleaseFeature(m_pufDrawing);
    m_pufDrawing = p_pFeature;
    m_bMeasuringDistance = p_pFeature != nullptr;
}

void OrografView::SetLiveCaptureFeature(CUserFeature* p_pFeature)
{
    if (p_pFeature)
        p_pFeature->AddRef();
    ReleaseFeature(m_pufLiveCapture);
    m_pufLiveCapture = p_pFeature;
}

void OrografView::SetLine(bool p_bOn, platform::CPoint2D p_ptStart, platform::CPoint2D p_ptEnd)
{
    m_bDrawingLine = p_bOn;
    m_cgpointLineStart = p_ptStart;
    m_cgpointLineEnd = p_ptEnd;
}

void OrografView::SetMoveRect(bool p_bOn, platform::CRect2D p_rect)
{
    m_bMoving = p_bOn;
    m_cgrectMoving = p_rect;
    ValidateMenus();
}

void OrografView::SetCapture(CWorldPoint p_pt, int p_nBearing)
{
    m_wpointCapture = p_pt;
    m_nBearing = p_nBearing;
}

void OrografView::ReloadViewPortFeatures()
{
    if (m_pmvp)
        m_pmvp->LoadUserFeatures();
}

void OrografView::DeleteViewPort()
{
    delete m_pmvp;
    m_pmvp = nullptr;
}

// ---------------------------------------------------------------- overview

void OrografView::OnViewOverView()
{
    if (!m_pmvp || !m_pstrCurrentMap || m_pstrCurrentMap->IsEmpty()) {
        // Opened once there are maps (SetupMaps).
        m_bOverviewWanted = !m_pdlgOverView;
        return;
    }
    m_bOverviewWanted = false;
    if (m_pdlgOverView) {
        CloseOverview();
        return;
    }
    auto* pDialog = new OverviewDialog;
    pDialog->SetDontAutoRelease(true);
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    if (!pDialog->Create(OverviewDialog::kLayout, pParent)) {
        delete pDialog;
        return;
    }
    pDialog->SetView(this);
    // Its first time on screen, beside the main window rather than over the
    // map; where no screen has room beside it, over the main window's edge,
    // on the main window's screen.
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (pParent && pDialog->Window() && pSystem && !pSystem->Frames().Get(pDialog->AutoSaveName())) {
        const platform::SFrame frameParent = pParent->Frame();
        platform::SFrame frame = pDialog->Window()->Frame();
        frame.x = frameParent.x + frameParent.width + 8;
        frame.y = frameParent.y;
        const std::vector<platform::SFrame> aScreens = pSystem->Screens();
        const platform::SFrame* pScreen = platform::ScreenOf(frameParent, aScreens);
        if (pScreen && platform::PlaceSavedFrame(frame, frame, true, aScreens) != frame)
            frame = platform::PlaceSavedFrame(frame, frame, true, {*pScreen});
        pDialog->Window()->SetFrame(frame);
    }
    m_pdlgOverView = pDialog;
    pDialog->Show(true);
    SetOverviewSpot();
}

void OrografView::CloseOverview()
{
    DialogController* pDialog = m_pdlgOverView;
    if (!pDialog)
        return;
    // Closing tells the view (NotifyClosing), which lets it go.
    pDialog->Show(false);
    if (m_pdlgOverView == pDialog) {
        m_pdlgOverView = nullptr;
        DialogController::DeleteLater(pDialog);
    }
}

void OrografView::SetOverviewSpot()
{
    if (auto* pDialog = dynamic_cast<OverviewDialog*>(m_pdlgOverView); pDialog && m_pmvp)
        pDialog->SetPosition(m_pmvp->WorldCenter());
}
