#pragma once
// OrografView: the main window's map view and the controller of everything
// the window does: start-up and rebuilds, the saved view state, the map
// series set-up, painting and shutdown. A plain class: the window system
// reaches it through the view host, the menus and the toolbar, and it reaches
// its window through IOrografWindow, so tests drive it through the fakes.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "app/ToolTipView.h"
#include "app/UndoStack.h"
#include "app/ViewCompanions.h"
#include "foundation/FeatureStyle.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/WorldPoint.h"
#include "gps/FindGPS.h"
#include "mapdata/Scaling.h"
#include "platform/geometry/Rect2D.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewHost.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CAsciiString;
class CaptureData;
class CBaseOrografViewPort;
class CGarminGPS;
class CGarminObjectArray;
class CommunicatorDialog;
class CByteStream;
class CDatabaseObject;
class CDatabaseObjectCollection;
class CQuery;
class CUserFeature;
class CIntegerArray;
class CAsciiStringVector;
class CMemoryTable;
class COrografObjectManager;
class COrografOptions;
class CPreviewRectangles;
class CRuntimeClass;
class CSourceMap;
class CSourceMaps;
class CStateManager;
class CTrackPresentation;
class CWorldBounds;
class CWorldPath;
class IOptionsGPS;
class CFeatureBatch;
class ProgressDialog;

namespace platform {
class CGraphicsContext;
class IToolbar;
class ITimer;
class IWindow;
}  // namespace platform

// What the view needs of its window besides dialogs and alerts.
class IOrografWindow {
public:
    virtual ~IOrografWindow() = default;
    // The window as a parent of dialogs and alerts.
    virtual platform::IWindow* Window() = 0;
    virtual void SetFrameAutosaveName(const std::string& p_strName) = 0;
    virtual void MakeViewFirstResponder() = 0;
    // Widths of the two status-bar segments.
    virtual void SetStatusSegmentWidths(double p_dFirst, double p_dSecond) = 0;
    // The text of status-bar segment 0 (position) or 1 (map), UTF-8, then
    // its fields: where the bar is too narrow, the text is shortened at its
    // end and fields are left out whole, never cut (StatusBarFit.h).
    virtual void SetStatusText(int p_nSegment, const std::string& p_strText,
                               const std::vector<std::string>& p_astrFields) = 0;
    // What shows a tool tip over the map; null: the tips keep only their state.
    virtual std::unique_ptr<IToolTipSurface> NewToolTipSurface() { return nullptr; }
    // A note after the program's name in the window's title (empty: none).
    virtual void SetTitleNote(const std::string& /*p_strNote*/) {}
    // Ends the program's event loop (the window was closed).
    virtual void StopEventLoop() = 0;
};

class OrografView : public platform::IViewDelegate,
                    public platform::IMenuValidator,
                    public platform::ICommandTarget,
                    public IDialogClosingListener {
public:
    static constexpr double kGarbageCollectorInterval = 1.0;
    static constexpr double kGarbageCollectorAge = 30000;
    static constexpr int kMinSavedScaling = -5;
    static constexpr int kMaxSavedScaling = 10;
    static constexpr const char* kFrameAutosaveName = "OrografMain";
    static constexpr const char* kStoreAlert =
        "Could not open User Features database. Defaulting to temporary memory database";
    static constexpr const char* kSettingsResetTitle = "Settings reset";
    // A place outside the current map series: gone to, or typed.
    static constexpr const char* kNotInMap = "Coordinates not in currently selected map";
    // The window title's note while the features live in memory only, and
    // while the store cannot be written.
    static constexpr const char* kMemoryStoreNote = "features are kept in memory only and not saved";
    static constexpr const char* kReadOnlyStoreNote = "the feature database is read-only";
    static constexpr const char* kOtherCopyStoreNote =
        "the feature database is read-only: another copy of Orograf is using it";
    static constexpr const char* kLockFailedStoreNote =
        "the feature database is read-only: its lock file cannot be locked";
    // The copy that held the store has quit (or what stood in its lock's
    // way has gone) since this copy opened it read-only.
    static constexpr const char* kFreedStoreNote =
        "the feature database is read-only: it is free now, start Orograf again to change it";

    struct SEnvironment {
        platform::IViewHost* pHost = nullptr;
        IOrografWindow* pWindow = nullptr;
        platform::IToolbar* pToolbar = nullptr;
        // The arguments left after the window system took its own (argv[1..]).
        std::vector<std::string> astrArguments;
        // Default: the program's store.
        CStateManager* pStates = nullptr;
        // The GPS services the options dialog asks (ports, the receiver's
        // limits); null: none.
        IOptionsGPS* pGPS = nullptr;
        // The menus that run the context menu; null: the window system's.
        platform::IMenus* pMenus = nullptr;
        // Where the receiver search looks (volumes, serial ports, USB
        // pipes); the machine's own by default. Make, port and settings
        // come from the options.
        SFindGPSOptions gpsSearch;
        // The exchanges' clock (days since 1899-12-30, UTC); null: now.
        std::function<double()> fnExchangeClock;
    };

    // p_userFeatureClass: the class of the stored features.
    OrografView(const SEnvironment& p_env, const CRuntimeClass& p_userFeatureClass);
    // Tears down by dependence: timer, child windows, viewport (its loaders
    // finished), feature references, object manager, then the rest.
    ~OrografView() override;
    OrografView(const OrografView&) = delete;
    OrografView& operator=(const OrografView&) = delete;

    // ------------------------------------------------------------ life cycle
    void AwakeFromNib();
    void InitialUpdate();
    void Restart();
    void PartialCleanup();
    void CollectGarbage();
    void NotifyClosing(DialogController* p_pDialog) override;
    // The window's close box: saves the view state and stops the event loop.
    bool WindowShouldClose();
    // Before the user quits or closes the window: true unless features made
    // in this session live only in the in-memory store and the user, asked,
    // keeps the program running.
    bool ConfirmDroppingMemoryFeatures();
    // Quitting (menu, session manager, signals): closes the preview windows,
    // stops the collection timer and saves the view state. Runs once.
    bool ApplicationShouldTerminate();

    // ------------------------------------------------------------ set-up and saved state
    void LoadMapSeries();
    // Fills the list with the series installed under another root.
    void LoadMapSeriesAt(const char* p_szRoot, CSourceMaps* p_pList);
    bool ShowHiddenSeries() const;
    void SetupMaps();
    void InitializeMapPosition();
    void LoadMapCenter(CSourceMap* p_pSeries);
    void SaveCurrentPosition();
    void LoadData();
    void SaveData();
    void SaveScaling(const char* p_szDirectory);
    int GetSavedScaling(const char* p_szDirectory);
    void LoadOptions();
    void SaveOptions();
    void InitPositionStacks();
    int Projection() const;
    // A series the view can show: its tiles are installed.
    static bool SeriesUsable(CSourceMap* p_pSeries);
    // The view for the series: the vector view for vector tiles in a
    // database, the picture view otherwise; null when it is not installed.
    static CBaseOrografViewPort* NewViewPort(CSourceMap* p_pSeries);

    // ------------------------------------------------------------ painting
    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    void ViewResized() override { CheckViewResized(); }
    void CheckViewResized();
    platform::CRect2D SpotRect(CProjectedPoint p_pt, int p_nSize);
    void PaintSpot(platform::CGraphicsContext& p_context, CProjectedPoint p_pt);
    void PaintCrossHair(platform::CGraphicsContext& p_context, CProjectedPoint p_pt);
    void PaintLine(platform::CGraphicsContext& p_context);
    void PaintMoveRect(platform::CGraphicsContext& p_context);
    void DrawSpotCircle(CProjectedPoint p_pt);
    void ClearSpotCircle();
    void SetOverviewSpot();
    // Once a session, after a paint met a map image that could not be read
    // whole: an alert naming the first, shown after the paint.
    void SayUnreadableTiles();

    // ------------------------------------------------------------ feature summary
    void LoadUserFeatureSummary();
    void SaveSummaryToByteStream(CByteStream* p_pStream, CUserFeature* p_pFeature);
    static int ConversionNumber(const char* p_szShortName);
    void AddConversionNumber(int p_n);
    // The summary table's fields and its visible ones.
    static void WriteSummaryHeader(CByteStream* p_pStream);
    static const char* const kSummaryVisibleFields;

    // ------------------------------------------------------------ spreadsheet files and e-mail (OrografViewExchange.cpp)
    static constexpr const char* kszExportPanelTitle = "Choose export file of type gpx, xmlf or csv";
    static constexpr const char* kszTrackPointsPanelTitle = "Choose optional track points file";
    // The save panels' file filter: by the panel's title and the file's
    // extension (any letter case); folders have none.
    static bool PanelShouldShowFilename(const std::string& p_strTitle, const std::string& p_strName);
    static bool PanelIsValidFilename(const std::string& p_strTitle, const std::string& p_strName);
    // Reads a points file into the collection; alerts when the file is no
    // points file for the series (and then returns false), and when rows
    // were left out.
    bool AddUserFeaturesFromCSVFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection, bool p_bUnused);
    // A new collection (the caller deletes it) with the file's features;
    // null when the file was refused.
    CDatabaseObjectCollection* ImportUserFeaturesFromCSVFile(const char* p_szPath);
    // Writes the points file and, when the collection has lines and the user
    // names one, the track-points file. False when cancelled or not written
    // (then alerted); a cancelled export leaves both files as they were.
    bool ExportUserFeaturesToCsvFile(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pCollection,
                                     const char* p_szPath);
    // "Tarnwick<n>.gpx" (or another extension) in a new private folder of
    // the temporary folder; empty when the folder cannot be made.
    static std::string NewAttachmentPath(const std::string& p_strTemporaryFolder, int p_nTicks,
                                         const char* p_szExtension = "gpx");
    // A new message in the desktop's mail program with the file attached;
    // a missing file, or a mail program that cannot start or fails, gives
    // an "Error" alert naming the file.
    bool SendFileByEmail(const char* p_szPath);
    static constexpr const char* kszMailFailed = "Could not hand the file to the mail program.";

    // ------------------------------------------------------------ import, export and e-mail commands (OrografViewImport.cpp)
    static constexpr const char* kszImportPanelTitle = "Choose GPX, TCX, CSV, XMLF or FIT file";
    // One import command for every file type: the reader is chosen by the
    // extension, its features go to the import dialog.
    void OnImportFromXMLFile();
    // The reader of the path's type (GPX, XMLF, TCX, CSV, FIT, any letter
    // case): a new collection, or null for another type.
    CDatabaseObjectCollection* ImportUserFeaturesFromFile(const std::string& p_strPath);
    // Test seam: the reader of one type (upper case), in place of the real one.
    using FImportReader = std::function<CDatabaseObjectCollection*(const char* p_szPath)>;
    void SetImportReader(const std::string& p_strType, FImportReader p_fn);
    // Through the export panel; true when a file was written.
    bool ExportUserFeaturesToFile(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures);
    // The features as a GPX attachment of a new mail message; true when handed on.
    bool SendUserFeaturesByEmail(CDatabaseObjectCollection* p_pFeatures);
    void OnManageUserFeatures();
    void OnOneFeatureExportToFile();
    void OnOneFeatureEmailGpx();
    void OnNearbyFeaturesEmailGpx();
    void OnNearbyFeaturesExportToFile();
    void OnNearbyFeaturesManage();
    // Every stored feature through the export panel (OrografViewBackup.cpp).
    bool OnBackupAllFeatures();
    void SetFeatureDialogs(SFeatureDialogs p_dialogs) { m_featureDialogs = std::move(p_dialogs); }
    // The dialogs the view opens, for the dialogs that open others.
    const SFeatureDialogs& FeatureDialogs() const { return m_featureDialogs; }
    // Where the view and its dialogs keep their states.
    CStateManager* States() const;

    // ------------------------------------------------------------ matching and nearby features (OrografViewMatching.cpp)
    // The stored feature an incoming one stands for, found through the
    // summary table by name, by short name or by the name a unit was sent
    // for it (SentGarminName, or a nameless feature's ident; points also
    // within 50 m); null when there is none. The caller releases what it gets. The
    // features a batch has saved as new count as stored (after the rows of
    // the summary).
    CUserFeature* GetExistingFeature(CUserFeature* p_pCandidate, CFeatureBatch* p_pBatch = nullptr);
    CUserFeature* GetExistingTrackFeature(const char* p_szName);
    CUserFeature* GetExistingRouteFeature(const char* p_szName);
    bool FeatureNameExists(const char* p_szName);
    // The features within p_nKm of the context point that are shown on
    // screen, as ids (loaded on use); the caller deletes the collection.
    CDatabaseObjectCollection* GetNearbyFeatures(int p_nKm);
    // The same around a place.
    CDatabaseObjectCollection* GetNearbyFeatures(int p_nKm, CWorldPoint p_wptCentre);
    // Where nearby features are measured from: the place the context menu
    // was opened at, for its commands; the map's centre, for the menu bar's.
    CWorldPoint NearbyCentre();
    // Removes the query's rows of features farther than p_nKm from the
    // centre; below 1 km nothing is removed.
    void FilterQueryByDistance(CQuery* p_pQuery, int p_nKm, CWorldPoint p_wptCenter);
    // The distance, bearing and speed readout at the top centre of the map
    // (metres, degrees true, metres per hour), in the options' units.
    void SetDistanceDialog(double p_dTotal);
    void SetDistanceDialog(double p_dTotal, double p_dLeg, double p_dBearing);
    void SetSpeedDialog(double p_dTotal, double p_dBearing, double p_dSpeed);
    void HideDistanceDialog();
    static std::string DistanceReadout(int p_nUnits, double p_dTotal);
    static std::string DistanceReadout(int p_nUnits, double p_dTotal, double p_dLeg, double p_dBearing);
    // One distance in the units ("%5.2f km", "nm" or "mi"); empty for
    // units the options do not know.
    static std::string DistanceText(int p_nUnits, double p_dMetres);
    static std::string SpeedReadout(int p_nUnits, double p_dTotal, double p_dBearing, double p_dSpeed);
    // A live capture whose receiver fell silent: the distance, and no speed
    // or bearing.
    static std::string SilentReadout(int p_nUnits, double p_dTotal);
    // Where the context menu was opened, in the series' metres.
    void SetContextPoint(CProjectedPoint p_pt) { m_gpointContext = p_pt; }
    CProjectedPoint ContextPoint() const { return m_gpointContext; }

    // ------------------------------------------------------------ summary changes and maintenance
    // Adds or replaces the feature's row; registers its short name's number.
    void ChangeFeatureSummary(CUserFeature* p_pFeature);
    // Removes the feature's row; unregisters its short name's number.
    void DeleteFeatureSummary(CUserFeature* p_pFeature);
    // The same for many features, each table row found by one walk of the
    // table and the deleted rows removed at once.
    // True when a row was added or a row's bounds changed (what the view
    // shows may change).
    bool ChangeFeatureSummaries(const std::vector<CUserFeature*>& p_apFeatures);
    void DeleteFeatureSummaries(const std::vector<CUserFeature*>& p_apFeatures);
    // The summary's non-empty "Group 1" and "Group 2" texts once each
    // (letter case counts), sorted ignoring case: the group lists. Counted
    // by the summary changes above; the whole summary is walked only after
    // other changes.
    void SummaryGroups(CAsciiStringVector* p_plistGroup1, CAsciiStringVector* p_plistGroup2);
    void DeleteConversionNumber(int p_n);
    // The first number of a free run of p_nCount default-name numbers.
    int FindConversionNumberRange(int p_nCount);
    // The save road: id, store, summary row, viewport reload, redisplay.
    // False (after an "Error" alert) when the store refused the write; the
    // summary then still describes what is stored.
    bool MaintainUserFeature(CUserFeature* p_pFeature);
    // The same for a collection: one block of ids, one store call.
    bool MaintainUserFeatures(CDatabaseObjectCollection* p_pCollection);
    void InvalidateFeature(CUserFeature* p_pFeature);
    void InvalidateFeatures(CDatabaseObjectCollection* p_pCollection);
    void InvalidateFeatures(const std::vector<CUserFeature*>& p_apFeatures);
    void InvalidateAllFeatures();
    // Refreshes the rows and areas of the navigation routes holding the point.
    void InvalidateRoutesContaining(int p_nId);
    // The same for many points: each route is read once.
    void InvalidateRoutesContaining(const std::vector<uint32_t>& p_anIds);
    platform::CRect2D GetFeatureDrawingBounds(CUserFeature* p_pFeature);
    // The store's file, for messages; and as they name it: the database "…".
    std::string DatabaseFileName() const;
    std::string DatabaseNamed() const { return "the database \"" + DatabaseFileName() + "\""; }
    // What a store read-only for want of its lock file says of it: "is
    // opened read-only: its lock file "…" could not be locked".
    std::string LockFileNotLocked() const;

    // ------------------------------------------------------------ undo and redo
    CUndoItem* PushFeatureUndoItem(CUserFeature* p_pFeature, EMaintenanceReason p_eReason);
    CUndoItem* PushUndoItem(const char* p_szText, EMaintenanceReason p_eReason);
    // Pushes an item filled beforehand (an edit known to have changed something).
    CUndoItem* PushUndoItem(std::unique_ptr<CUndoItem> p_pItem);
    // The item of a change of one feature, whose first change is the
    // feature as it was: pushed when the store took the change; otherwise
    // the feature takes its values before back, and nothing is pushed.
    void PushIfStored(bool p_bStored, CUserFeature* p_pFeature, std::unique_ptr<CUndoItem> p_pItem);
    void OnEditUndo();
    void OnEditRedo();
    // False when the store refused the delete (after an "Error" alert).
    bool DeleteUserFeature(CUserFeature* p_pFeature, bool p_bDeleteRoutePoints, CUndoItem* p_pItem);
    // Deletes the features (and, where the user says so, a navigation
    // route's points) under one undo item, in one store transaction: false
    // after one "Error" alert when the store refused, and then nothing —
    // store, memory, summary, undo and redo — has changed. The per-route
    // questions are all asked first.
    bool DeleteUserFeatures(CDatabaseObjectCollection* p_pCollection);
    // [manage features: changes under one undo item]
    // Changes stored features as one undo step that lands only when the
    // store takes them all: p_change edits the features of the collection
    // in place; when the store refuses, they are put back as they were, one
    // alert tells, and the undo and redo stacks stay as they were.
    bool ChangeUserFeatures(CDatabaseObjectCollection* p_pFeatures, const char* p_szDescription,
                            EMaintenanceReason p_eReason, const std::function<void()>& p_change);
    // The open manage windows: closed before the store and the summary go.
    void AddManageWindow(IManageUserFeaturesDialog* p_pWindow);
    void RemoveManageWindow(IManageUserFeaturesDialog* p_pWindow);
    // Tells the Manage Features windows that the summary of stored features
    // changed; while a command that saves feature after feature holds the
    // news (a ManageNewsHeld in its scope), they hear it once at its end.
    void NotifyManageWindows();
    class ManageNewsHeld {
    public:
        explicit ManageNewsHeld(OrografView& p_view) : m_view(p_view) { ++m_view.m_nManageNewsHeld; }
        ~ManageNewsHeld()
        {
            if (--m_view.m_nManageNewsHeld == 0 && std::exchange(m_view.m_bManageNewsPending, false))
                m_view.NotifyManageWindows();
        }
        ManageNewsHeld(const ManageNewsHeld&) = delete;
        ManageNewsHeld& operator=(const ManageNewsHeld&) = delete;

    private:
        OrografView& m_view;
    };
    void CloseManageWindows();
    void MakeFeatureIdVisible(int p_nId);
    // MakeFeatureIdVisible for each id in turn, with one jump of the map:
    // the map ends where the jumps to each point out of view would leave it.
    void MakeFeatureIdsVisible(const std::vector<uint32_t>& p_anIds);
    void MakeFeatureVisible(CUserFeature* p_pFeature);
    // The point the map jumps to so that the feature shows: a point feature's
    // position when it lies out of view; none otherwise.
    std::optional<CProjectedPoint> PointToShow(CUserFeature* p_pFeature);
    void InvalidateFeatureEnds(CUserFeature* p_pFeature);
    CUndoStack* UndoStack() const { return m_pauiUndoStack; }
    CUndoStack* RedoStack() const { return m_pauiRedoStack; }
    // The windows above the view that it tells of its changes (the 3D view,
    // the print preview and navigator); none by default, as when the view is
    // tested alone.
    void SetCompanions(const SViewCompanions& p_companions) { m_companions = p_companions; }
    const SViewCompanions& Companions() const { return m_companions; }

    // ------------------------------------------------------------ zooming, series and menu validation
    static bool IsZoomMenuItem(const platform::SMenuItem& p_item);
    void Zoom(int p_nStep);
    void OnZoomIn();
    void OnZoomOut();
    void ChangeScale(double p_dRatio);
    void OnMap(int p_nTag);
    bool LimitedMenuAllowed() const;
    static bool IsLimitedMenuItem(const std::string& p_strSelector);
    bool GeneralMenuEnabled() const;
    bool PrintingAllowed();
    // Validates the main menu now (after a command, a mode change, a switch).
    void ValidateMenus();
    // The long interactive modes (each validates the menus).
    void SetDrawingMode(bool p_b) { SetModeFlag(m_bDrawing, p_b); }
    void SetLiveCaptureInProgress(bool p_b) { SetModeFlag(m_bLiveCaptureInProgress, p_b); }
    void SetBuildNavigationRouteInProgress(bool p_b) { SetModeFlag(m_bBuildNavigationRouteInProgress, p_b); }
    void SetPresentationMode(bool p_b) { SetModeFlag(m_bPresentationMode, p_b); }
    void SetPhotoPresentationMode(bool p_b) { SetModeFlag(m_bPhotoPresentationMode, p_b); }

    // ------------------------------------------------------------ map and view menus, overview
    void SetupMapMenu();
    void SetupViewMenu();
    // Asks the 3D view whether it can run (NO without one).
    void RefreshCanDo3D();
    void OnViewOverView();
    // Closes the overview window, when open, and lets it go.
    void CloseOverview();

    // ------------------------------------------------------------ commands by selector
    // The commands of the menus, the context menu and the toolbar that each
    // part of the view registers (selector -> handler); DoCommand looks here
    // after its own list.
    using FCommand = std::function<void(const platform::SMenuItem&)>;
    using CommandMap = std::map<std::string, FCommand>;
    bool HasCommand(const std::string& p_strSelector) const { return m_mapCommands.count(p_strSelector) != 0; }
    // The 3D view runs; it runs and flies along a feature.
    bool Is3DRunning() const;
    bool Is3DFlying() const;
    bool CommandKeyIsDown() const { return m_bCommandKeyIsDown; }

    // ------------------------------------------------------------ mouse, keys and panning (OrografViewMouse.cpp)
    void MouseDown(const platform::SMouseEvent& p_event) override;
    void MouseDragged(const platform::SMouseEvent& p_event) override;
    void MouseUp(const platform::SMouseEvent& p_event) override;
    void MouseMoved(const platform::SMouseEvent& p_event) override;
    void MouseEntered(const platform::SMouseEvent& p_event) override;
    void MouseExited(const platform::SMouseEvent& p_event) override;
    void ScrollWheel(const platform::SWheelEvent& p_event) override;
    void FlagsChanged(unsigned p_nModifiers) override;
    bool KeyDown(const platform::SKeyEvent& p_event) override;
    // Escape.
    void CancelOperation();
    void MoveMap(int p_nDx, int p_nDy);
    void StartMovingMap();
    void FinishMovingMap();
    // [modes: further declarations]
    // The drawing tools (m_dtCurrent).
    enum EDrawingTool { edtPencil = 0, edtEraser = 1, edtNudge = 2, edtLine = 3, edtBigNudge = 4 };
    void OnMoveHere();
    void OnMoveCoords();
    void OnDrawPencil();
    void OnDrawEraser();
    void OnDrawNudge();
    void OnDrawLine();
    void OnDrawBigNudge();
    // The interaction state the modes read and set.
    bool Drawing() const { return m_bDrawing; }
    bool Moving() const { return m_bMoving; }
    bool MeasuringDistance() const { return m_bMeasuringDistance; }
    bool MoveInProgress() const { return m_bMoveInProgress; }
    bool LineExtending() const { return m_bLineExtending; }
    bool DrawingLine() const { return m_bDrawingLine; }
    bool Dragging() const { return m_bDragging; }
    bool MovingMap() const { return m_bMovingMap; }
    int DrawingTool() const { return m_dtCurrent; }
    CUserFeature* DrawingFeature() const { return m_pufDrawing; }
    platform::CRect2D MovingRect() const { return m_cgrectMoving; }
    platform::CPoint2D LineStart() const { return m_cgpointLineStart; }
    platform::CPoint2D LineEnd() const { return m_cgpointLineEnd; }
    double LineAngle() const { return m_dLineAngle; }
    CProjectedPoint LastMouse() const { return m_gpointLastMouse; }
    void SetLastMouse(CProjectedPoint p_pt) { m_gpointLastMouse = p_pt; }
    // The tool cursor's image file ("" for the arrow) and hot spot.
    const std::string& CursorFile() const { return m_strCursorFile; }
    platform::CPoint2D CursorHotSpot() const { return m_cgptCursorHotSpot; }

    // ------------------------------------------------------------ status bar, rubber band, tool tips (OrografViewStatus.cpp)
    void UpdateStatusBar();
    // After a command or a move of the map under a still mouse (another
    // series, a zoom step, a key's move, a window that closed): the map point
    // under the pointer again, when it is over the view, and the status bar
    // with it.
    void FollowMouse();
    void GetRayInfo(double* p_pdDistance, double* p_pdBearing);
    platform::CPoint2D CalculateLineEnd(unsigned p_nModifiers, platform::CPoint2D p_pt);
    void CalculateLineAngle();
    void DrawLine(bool p_bShow);
    // 0: none.
    void SetClosestFeature(int p_nId);
    void ShowToolTip(platform::CPoint2D p_pt);
    void HideToolTip();
    void InvalidateToolTip();
    void InvalidateRect(const platform::CRect2D& p_rect);
    void InvalidateProjectedRect(const CProjectedRect& p_rect);
    void UpdateAltitudeProfile(CUserFeature* p_pFeature);
    // The text of the current tool tip and its popup file ("" for none).
    const std::string& ToolTipText() const { return m_strToolTipText; }
    const std::string& ToolTipPopupFile() const { return m_strPopupFile; }

    // ------------------------------------------------------------ moving, drawing and measuring (OrografViewMoveDraw.cpp)
    void StartDrawing();
    void StopDrawing();
    // The tool cursor from an image of the resource folder; null: the arrow.
    void SetCursor(const char* p_szImageFile, double p_dHotX, double p_dHotY);
    bool MoveUserFeature(CUserFeature* p_pFeature, CWorldPoint* p_pPosition);
    void OnMoveFeature();
    void OnDraw();
    void OnStopDrawing();
    void OnMeasureDistance();
    void RegisterModeCommands(CommandMap& p_map);

    // ------------------------------------------------------------ feature creation, deletion, properties (OrografViewFeatureCommands.cpp)
    // A new feature, not stored, one reference for the caller.
    CUserFeature* CreateDefaultUserFeature(CWorldPoint p_wpt, int p_nType);
    // The stored id; 0 when a point's dialog was cancelled.
    int NewPointFeature(CWorldPoint p_wpt, int p_nType);
    int MakePointFeature(const char* p_szName, const char* p_szDescription, CProjectedPoint* p_pPoint);
    // True on OK.
    bool OnFeatureProperties(CUserFeature* p_pFeature, platform::IWindow* p_pParent);
    void RegisterFeatureCommands(CommandMap& p_map);
    // [feature commands: further declarations]
    // At the context point: a new place through its dialog; a new track,
    // stored at once, then drawn.
    void OnNewPointFeature();
    void OnNewTrack();
    // The closest feature, after the user agrees (a route's waypoints too
    // when asked); the feature stops being the closest.
    void OnDeleteUserFeature();
    // The closest line thinned to points 20 m apart, after the user agrees.
    void OnSmoothTrack();
    // The closest feature's web or mail address through the desktop; any
    // other text opens nothing.
    void OnUrl();
    // Toggles: features on screen and on printout (saved in the options),
    // hidden features (for this run only).
    void OnViewUserFeatures();
    void OnViewUserFeaturesOnPrintout();
    void OnViewHiddenUserFeatures();
    static constexpr double kSmoothingSpacing = 20.0;

    // ------------------------------------------------------------ navigation routes (OrografViewRoutes.cpp)
    void OnStopBuildingNavRoute();
    void UpdateNavRouteMeasureDialog();
    void RegisterRouteCommands(CommandMap& p_map);
    // [routes: further declarations]
    // The context menu's commands while building (they act on the closest
    // feature and the context point).
    void OnNewNavRouteHere();
    void OnNewNavRoute();
    void OnBuildNavRoute();
    void OnAddToNavRoute();
    // Appends the closest feature; p_bNew: it was just made for the route.
    void AddNavPointToRoute(bool p_bNew);
    void OnNewNavPoint();
    void OnInsertNewPointInNavRoute();
    // The route being built (the view's reference); null outside the mode.
    CUserFeature* BuildingNavigationRoute() const { return m_pufBuildingNavigationRoute; }
    bool BuildNavigationRouteInProgress() const { return m_bBuildNavigationRouteInProgress; }
    static constexpr const char* kszInvalidNavRoute =
        "Nav route is invalid because it has less than 2 points.\nDelete nav route?";

    // ------------------------------------------------------------ split, join, convert, compact (OrografViewSplitJoin.cpp)
    bool Split(CUserFeature* p_pFeature, CProjectedPoint p_pt);
    void OnStopJoining();
    bool JoinUserFeatures(CUserFeature* p_pFirst, CUserFeature* p_pSecond);
    void CreateNavigationRouteFromTrack(CUserFeature* p_pFeature);
    void OnCompactDatabase();
    void RegisterSplitJoinCommands(CommandMap& p_map);
    // [split and join: further declarations]
    void OnSplit();
    void OnSplitAtTimeGaps();
    void OnJoin();
    void OnJoinToThis();
    void OnConvertToNavRoute();
    bool Joining() const { return m_bJoining; }
    CUserFeature* JoiningFeature() const { return m_pufJoining; }

    // ------------------------------------------------------------ context menu and map objects (OrografViewContextMenu.cpp, OrografViewMapObjects.cpp)
    void RightMouseDown(const platform::SMouseEvent& p_event) override;
    void RightMouseUp(const platform::SMouseEvent& p_event) override;
    // The menu for a right click; empty for none.
    std::vector<platform::SMenuItem> GetContextMenu(const platform::SMouseEvent& p_event);
    // A new track, not stored, one reference for the caller.
    CUserFeature* CreateNewTrackFeature(CWorldPoint p_wpt);
    void RegisterContextCommands(CommandMap& p_map);
    // [context menu: further declarations]
    // The menu a right click opens; empty before start-up has succeeded and
    // during a 3D flight. Makes the feature under the click the closest one.
    std::vector<platform::SMenuItem> MenuForEvent(const platform::SMouseEvent& p_event);
    // The object of the map at the context point: its information in the
    // information window; a track from each of its lines.
    void OnMapObjectInfo();
    void OnMapObjectCreateUserFeature();
    DialogController* ObjectInfoDialog() const { return m_pdlgObjectInfo; }
    // The joining mode as its command sets it, on that feature (null ends it).
    void SetJoiningFeature(CUserFeature* p_pFeature);
    // Adds or replaces the command of a selector (a recording one in tests).
    void SetCommand(const std::string& p_strSelector, FCommand p_fn) { m_mapCommands[p_strSelector] = std::move(p_fn); }

    // ------------------------------------------------------------ position history, Goto, searches (OrografViewHistory.cpp)
    void Goto(CProjectedPoint p_pt);
    // Told of every place Goto moved the map to.
    void SetGotoListener(std::function<void(CProjectedPoint)> p_fn) { m_fnGoto = std::move(p_fn); }
    void GotoWorldPoint(CWorldPoint p_wpt);
    void OnDoubleClick(const platform::SMouseEvent& p_event);
    void PushPosition();
    bool PopPosition(CWorldPoint* p_pwpt, bool p_bForward);
    bool PeekPosition(CWorldPoint* p_pwpt);
    // Whether Back would move the map: the back stack holds a place other
    // than where the map is (an entry within a quarter of the view's width
    // of the centre is where the map is).
    bool CanGoBack();
    void RegisterHistoryCommands(CommandMap& p_map);
    // [history: further declarations]
    // One search command: its table, its dialog and what the dialog is told.
    struct SSearchCommand;
    void OnSearchBack();
    void OnSearchForward();
    void OnSearchCoords();
    void OnSearchPlace();
    void OnSearchUserFeature();
    void OnSearchRoad();
    void OnSearchAddress();
    // The map-image manager, then a restart whatever it did.
    void OnManageMapImages();
    // The search tables, null until a search loaded them.
    CMemoryTable* PlacesMemoryTable() const { return m_pmtPlaces; }
    CMemoryTable* RoadsMemoryTable() const { return m_pmtRoads; }
    CMemoryTable* AddressesMemoryTable() const { return m_pmtAddresses; }

    // ------------------------------------------------------------ receiver information (OrografViewGPSInfo.cpp)
    void RegisterGPSInfoCommands(CommandMap& p_map);
    // The models the supported-receiver file lists, sorted ignoring case;
    // null when the file does not load.
    static std::unique_ptr<CAsciiStringVector> SupportedGPSNames(const char* p_szPath);
    // The receiver models in a window of their own; nothing without the file.
    void OnShowSupportedGPS();
    // Looks for the receiver the options name and tells what it is.
    void OnHelpAboutGPS();

    // ------------------------------------------------------------ receiver transfers and live capture (OrografViewGPS.cpp)
    void RegisterGPSCommands(CommandMap& p_map);
    // The search for the receiver the options name, where the environment
    // says to look.
    bool FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow* p_pParent);
    // What the options dialog asks of receivers: the environment's, else
    // the view's own search.
    IOptionsGPS* GPSServices();
    // Everything the receiver holds, through the import review.
    void OnUserFeaturesImportFromGPS();
    // Sends the features (the caller keeps them); a failed kind stops the
    // transfer and is told with every kind not sent.
    void ExportFeaturesToGPS(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures);
    void OnNearbyFeaturesExportToGPS();
    void OnOneFeatureExportToGPS();
    // "Export 2 tracks 1 point ?"
    static std::string ExportQuestion(CDatabaseObjectCollection* p_pFeatures);
    void ImportUserFeaturesFromBulkModeGPS(CGarminGPS* p_pGPS);
    void ExportFeaturesToBulkModeGPS(CGarminGPS* p_pGPS, platform::IWindow* p_pParent,
                                     CDatabaseObjectCollection* p_pFeatures);
    // A whole capture, until the transfer window is cancelled.
    void Capture();
    // One fix of the receiver.
    void OnDataCapture(const CaptureData& p_data);
    // Moves the pointer (an east of 0: none), redrawing where it was and is.
    void SetCapturePoint(CWorldPoint p_wpt, int p_nBearing);
    // The receiver of a live capture fell silent (true) or is heard again:
    // while silent the readout says so and the pointer is drawn as the last
    // position, without a direction.
    void OnCaptureSilence(bool p_bSilent);
    bool CaptureSilent() const { return m_bCaptureSilent; }
    // Quitting while an exchange runs: cancels it and quits once it ended.
    // False when none runs.
    bool CancelExchange();
    bool CapturingTrack() const { return m_bCapturingTrack; }
    CUserFeature* LiveCaptureFeature() const { return m_pufLiveCapture; }
    CWorldPoint CapturePoint() const { return m_wpointCapture; }
    int CaptureBearing() const { return m_nBearing; }
    void SetCaptureMode(bool p_bTrack, bool p_bDontSave)
    {
        m_bCapturingTrack = p_bTrack;
        m_bDontSaveTrack = p_bDontSave;
    }

    // ------------------------------------------------------------ toolbar (OrografViewToolbar.cpp)
    void CreateToolBar();
    // Landscape map printing.
    bool CurrentOrientation();
    // [toolbar: further declarations]
    // The items for the current mode with their states and labels (what
    // CreateToolBar installs).
    std::vector<platform::SToolbarItem> ToolbarItems();
    // Whether the item may be used now; may relabel it ("View 3D").
    bool ValidateToolbarItem(platform::SToolbarItem& p_item);
    // Refreshes the items' enabled states and labels without a rebuild: the
    // window system never asks by itself. Runs with every menu validation.
    void ValidateToolbar();
    // The options' map printer is set to landscape.
    bool MapPrinterIsLandscape() const;
    // The other orientation, saved at once; the toolbar then offers the first.
    void ToggleMapPrinterLandscape();
    // The toolbar's orientation command: switches, then rebuilds an open preview.
    void OnToggleLandscape();

    // ------------------------------------------------------------ presentation and photos (OrografViewPresentation.cpp)
    void OnPresentFeature();
    void PresentFeature(CUserFeature* p_pFeature, int p_nStart, bool p_bBackwards);
    void NextPresentationPoint(bool p_bBackwards);
    void OnStopPresentingFeature();
    void PresentPhotos(CUserFeature* p_pFeature, int p_nIndex);
    void NextPhoto(bool p_bBackwards);
    bool DisplayCurrentPhoto();
    void OnPhotos();
    void OnStopPresentingPhotos();
    void RegisterPresentationCommands(CommandMap& p_map);
    // ------------------------------------------------------------ 3D view
    // Switches between the 2D and the 3D view.
    void OnView3D();
    // Flies along the feature closest to the pointer, starting 3D first.
    void OnFly3D();
    void Register3DCommands(CommandMap& p_map);
    // The 2D marks over the 3D picture: the spot, the north arrow, the
    // position the scene marks.
    void Draw2DStuff3D(platform::CGraphicsContext& p_context);
    // [presentation: further declarations]
    // Centres on the current stop and arms its photos.
    void PresentCurrentPoint(bool p_bBackwards);
    // A new query (the caller's) of the summary's presentation points inside
    // the bounds (limits included).
    CQuery* GetPointFeaturesInRect(const CWorldBounds* p_pBounds);
    bool PresentationMode() const { return m_bPresentationMode; }
    bool PhotoPresentationMode() const { return m_bPhotoPresentationMode; }
    CUserFeature* PresentedFeature() const { return m_pufPresentation; }
    CUserFeature* PhotoFeature() const { return m_pufPhotoPresentation; }
    CTrackPresentation* Presentation() const { return m_ppresent; }
    // A navigation route's route point, or a track's stop track point.
    int CurrentPresentationPoint() const { return m_iCurrentPresentationPoint; }
    int PreviousPresentationPoint() const { return m_iPreviousPresentationPoint; }
    // -1 or the photo count while armed.
    int CurrentPhoto() const { return m_iCurrentPhoto; }
    IPictureDialog* PhotoWindow() const { return m_dlgPhotoPresentation; }
    // The overview window while it is open.
    DialogController* OverviewWindow() const { return m_pdlgOverView; }

    // [legend: declarations]
    // The legend window: closes it when open, else opens it on the current
    // series' legend (nothing without one).
    void OnViewLegend();
    // After a series switch, an open legend window shows the new series'
    // legend, or closes when it has none.
    void LegendFollowsSeries();
    void CloseLegendWindow();
    // Prints the current series' legend on one portrait page.
    void OnPrintLegend();
    void RegisterLegendCommands(CommandMap& p_map);
    // The first installed legend series named by the current series, or null.
    CSourceMap* CurrentLegendSeries() const;
    // The legend window while it is open.
    DialogController* LegendWindow() const { return m_pdlgLegend; }

    // ------------------------------------------------------------ menus
    // The main menu's model: "File" (Quit), "Map" and "View" (filled at set-up).
    static std::vector<platform::SMenuItem> MainMenu();
    // "100%" for step 3; empty outside the steps.
    static std::string ZoomMenuItemText(int p_nStep);
    bool ValidateMenuItem(platform::SMenuItem& p_item) override;
    void DoCommand(const platform::SMenuItem& p_item) override;
    // A command chosen from the context menu: it acts where the menu was
    // opened (the context point) rather than where the map is.
    void DoContextCommand(const platform::SMenuItem& p_item);
    // Called after each paint, with whether a map was drawn.
    void SetPaintListener(std::function<void(bool)> p_fn) { m_fnPainted = std::move(p_fn); }
    // Called when the Quit item is chosen.
    void SetQuitHandler(std::function<void()> p_fn) { m_fnQuit = std::move(p_fn); }

    // ------------------------------------------------------------ exchange files (OrografViewFiles.cpp)
    // The readers: a new collection (the caller owns it) of new features in
    // the current map's projection. A file that cannot be read or parsed
    // shows one "Error" alert naming it and gives null: there is nothing to
    // review.
    CDatabaseObjectCollection* ImportUserFeaturesFromGPXFile(const char* p_szPath, bool p_bCmtBug);
    CDatabaseObjectCollection* ImportUserFeaturesFromTCXFile(const char* p_szPath);
    CDatabaseObjectCollection* ImportUserFeaturesFromFITFile(const char* p_szPath);
    CDatabaseObjectCollection* ImportUserFeaturesFromXMLFile(const char* p_szPath);
    // Append to the collection, unprojected; the GPS unit import skips
    // features already in it. False when the file was refused (its error
    // shown, nothing added).
    bool AddUserFeaturesFromGPXFile(const char* p_szPath, bool p_bCmtBug, CDatabaseObjectCollection* p_pCollection,
                                    bool p_bSkipDuplicates);
    bool AddUserFeaturesFromTCXFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                    bool p_bSkipDuplicates);
    bool AddUserFeaturesFromFITFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                    bool p_bSkipDuplicates);
    bool FeatureExists(CDatabaseObjectCollection* p_pCollection, CUserFeature* p_pFeature);
    // "Export failed", the system's reason when there is one (p_nError, an
    // errno), and the file: "Export failed: No space left on device\nFile: x".
    static std::string ExportFailedMessage(const std::string& p_strPath, int p_nError);
    // The writers report to the progress window when there is one. True when
    // the file was written; a failed write shows the message above (followed
    // by p_strWhere, which names the place when the caller chose it), a
    // cancel nothing.
    bool ExportUserFeaturesToGpxFile(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures,
                                     const char* p_szPath, void* p_pUnused, bool p_bCmtBug,
                                     const std::string& p_strWhere = {});
    bool ExportUserFeaturesToXmlFile(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures,
                                     const char* p_szPath);
    // The progress window the exchange files report to; null for none.
    void SetProgressDialog(ProgressDialog* p_pDialog) { m_dlgProgress = p_pDialog; }
    // ------------------------------------------------------------ help, options and option toggles
    // The Help menu's command: the help start page.
    void OnHelp();
    // The options dialog; on OK the options are saved and the view restarts.
    void OnEditOptions();
    // The View menu's toggles; each saves the options. The dubious-spacing
    // one asks for no redisplay of the map.
    void OnViewDescriptionOnPopups();
    void OnViewDubiousTrackSpacing();
    // The track-profile window (modeless, freeing itself when closed) for
    // the lines of the collection, which the caller keeps; and for the
    // closest feature, when it is a line.
    void ShowTrackProfileDialog(CDatabaseObjectCollection* p_pFeatures, platform::IWindow* p_pParent);
    // The open profile windows, oldest first.
    const std::vector<ITrackProfileDialog*>& TrackProfileWindows() const { return m_apdlgTrackProfiles; }
    // Closes them: their series name features of the store open now.
    void CloseTrackProfileWindows();
    void OnOneFeatureShowTrackProfile();

    // ------------------------------------------------------------ accessors
    CBaseOrografViewPort* ViewPort() const { return m_pmvp; }
    COrografObjectManager* ObjectManager() const { return m_pom; }
    COrografOptions* Options() const { return m_popt; }
    CMemoryTable* UserFeatureMemoryTable() const { return m_pmtUserFeatures; }
    bool ViewHiddenFeatures() const { return m_bViewHiddenFeatures; }
    CMemoryTable* SheetsMemoryTable() const { return m_pmtSheets; }
    CMemoryTable* SeriesMemoryTable() const { return m_pmtSeries; }
    CSourceMaps* MapSeries() const { return m_pasmap; }
    CSourceMaps* LegendSeries() const { return m_pasmapLegends; }
    CIntegerArray* ConversionNumbers() const { return m_panConversionNumbers; }
    bool HasRunBefore() const { return m_bHasRunBefore; }
    bool InitSucceeded() const { return m_bInitSucceeded; }
    bool UserFeaturesLoaded() const { return m_bUserFeaturesLoaded; }
    int CurrentScaling() const { return m_scCurrent; }
    const char* CurrentMapName() const;
    CWorldPoint StartupCenter() const { return m_wpointStartupCenter; }
    platform::ITimer* GarbageTimer() const { return m_nstimerGarbageCollector.get(); }
    // The alert about map images that could not be read, waiting to show.
    platform::ITimer* UnreadableTilesTimer() const { return m_timerUnreadableTiles.get(); }
    ToolTipView* ToolTip() const { return m_ttv.get(); }
    ToolTipView* FeatureStatisticsToolTip() const { return m_ttvFeatureStatistics.get(); }
    CWorldPath* BackStack() const { return m_pwpathBackStack; }
    CWorldPath* ForwardStack() const { return m_pwpathForwardStack; }

    // Feature references (one reference each) and the overlay state, set by
    // the modes that own them.
    void SetClosestFeature(CUserFeature* p_pFeature);
    CUserFeature* ClosestFeature() const { return m_pufClosest; }
    void SetSpot(CProjectedPoint p_pt) { m_gpointSpot = p_pt; }
    CProjectedPoint Spot() const { return m_gpointSpot; }
    void SetLine(bool p_bOn, platform::CPoint2D p_ptStart, platform::CPoint2D p_ptEnd);
    void SetMoveRect(bool p_bOn, platform::CRect2D p_rect);
    void SetCapture(CWorldPoint p_pt, int p_nBearing);
    void SetMeasuredPath(CUserFeature* p_pFeature);
    void SetLiveCaptureFeature(CUserFeature* p_pFeature);
    platform::IViewHost* Host() const { return m_env.pHost; }
    // The state store the view and its windows keep their states in.
    CStateManager* StateStore() const { return States(); }
    // The main window as the parent of dialogs and alerts; null without one.
    platform::IWindow* ParentWindow() const { return m_env.pWindow ? m_env.pWindow->Window() : nullptr; }
    // Pages printed in this run, and pages laid out in the print navigator.
    CPreviewRectangles* PrintedRectangles() const { return m_prectsPrinted; }
    CPreviewRectangles* ToPrintRectangles() const { return m_prectsToPrint; }

private:
    class CGPSServices;
    class CExchange;
    // How many summary rows hold each group text, as of one table version.
    struct SGroupCounts {
        const CMemoryTable* pTable = nullptr;
        uint64_t nVersion = 0;
        std::map<std::string, int> amapCount[2];
    };
    SGroupCounts m_groupCounts;
    bool GroupCountsCurrent() const;
    // Adds p_nDelta for each group text of the rows; the table's lock held.
    void CountGroups(const std::vector<int>& p_aiRows, int p_nDelta);
    std::unique_ptr<CGarminGPS> FindSupportedGPS(platform::IWindow* p_pParent, bool* p_pbMass);
    // The options' defaults with the receiver's colour.
    void ApplyImportedOptions(CUserFeature* p_pFeature, TGPSColor p_nGPSColor);
    CUserFeature* ImportedPoint(const char* p_szName, CWorldPoint p_wpt, int p_nSymbol, TGPSColor p_nGPSColor);
    void AddImportedRoutes(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection);
    void AddImportedWayPoints(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection);
    void AddImportedTracks(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection);
    // Into the map's projection, thinned when the options say, then the
    // import review; nothing for an empty collection.
    // p_strPartialNote says why the list may lack features (empty: it does not).
    void ReviewImportedFeatures(CDatabaseObjectCollection* p_pCollection, const std::string& p_strPartialNote = {});
    void StartCapture(bool p_bTrack, bool p_bDontSave);
    // The capture's new feature, stored; null when the store refused it.
    CUserFeature* NewCaptureFeature();
    // Stores (or deletes, when empty) what the capture recorded.
    void EndCapture();
    void CenterOnCapture(CWorldPoint p_wpt);

    void ShowAlert(const char* p_szTitle, const std::string& p_strMessage);
    // One alert naming the saved states found damaged since the last one
    // (reset to their defaults, their files kept aside); none when none were.
    void ReportDamagedStates();
    // The "Error" alert of a refused write or delete, with the store's
    // reason. For a store another program holds, p_bCanRetry offers Retry:
    // true when the user chose it.
    bool ShowStoreError(const char* p_szVerb, CUserFeature* p_pFeature, bool p_bCanRetry = false);
    // The same for what p_strWhat names ("save 3 features", "undo").
    bool ShowStoreRefusal(const std::string& p_strWhat, bool p_bCanRetry = false);
    // Begins a transaction of the store; refused, says so with the store's
    // reason (and Retry, which tries again, while another program holds
    // the store). False when not begun.
    bool BeginStoreChange(const std::string& p_strWhat);
    // "save \"Hut\"": the verb and the feature's name (its type without one).
    static std::string StoreWhat(const char* p_szVerb, CUserFeature* p_pFeature);
    // Route points never stored get ids and are saved first; p_pGiven, when
    // given, gets each (index in the route, point) that was given an id.
    bool SaveNewRoutePoints(CUserFeature* p_pRoute, std::vector<std::pair<int, CUserFeature*>>* p_pGiven);
    // The store was opened read-only: its file or its folder cannot be
    // written, another copy of the program works on it, or its lock file
    // cannot be locked.
    bool StoreIsReadOnly() const;
    // Why the read-only store refuses each write, for its alerts ("the
    // database "…" cannot be written"). A store read-only for want of its
    // lock is looked at again first: free by now, the reason says how to
    // change it.
    std::string ReadOnlyStoreReason();
    // Opens the store of the options' database folder; while another
    // program holds it, asks to try again or to go on without it.
    void OpenStore();
    // Closes the store and drops what belongs to it (summary, undo, the
    // windows showing its features); the next InitialUpdate opens it again.
    void CloseStore();
    // Whether the lock a read-only store lacked could be had now, for its
    // messages and the title. p_bTry takes the lock and lets it go; without
    // it only a lock file gone (its holder removed it as it quit) counts.
    void NoticeFreedStore(bool p_bTry);
    // The window title's note of the store (in memory, read-only or none).
    void ShowStoreNote();
    // Saves the snapshots back under their ids, in one transaction, and
    // shows them; false after one "Error" alert when the store refused, and
    // then nothing has changed.
    bool ResaveSnapshots(CDatabaseObjectCollection* p_pSnapshots, bool p_bLastFirst);
    // Deletes the features, and takes the routes that keep living off their
    // points, in one store transaction. Once the store has it all,
    // p_record gives the item that records the routes' earlier states (or
    // null), before memory, summary and screen follow. False after one
    // "Error" alert when the store refused, and then nothing has changed.
    bool DeleteFeaturesAtOnce(const std::vector<CUserFeature*>& p_apFeatures,
                              const std::function<CUndoItem*()>& p_record);
    // Replays an item's changes, last to first, recording the live values;
    // false (after its alert) at the first write the store refuses.
    bool ReplayChanges(CUndoItem* p_pItem, CUndoItem* p_pMirror);
    // Saves again the added routes through a point among the changes, once
    // the changes are back: their extents follow the points' places.
    bool ResaveRoutesThroughChanges(CDatabaseObjectCollection* p_pAdditions, CDatabaseObjectCollection* p_pChanges);
    // Every snapshot of the item.
    static std::vector<CUserFeature*> FeaturesOfItem(CUndoItem* p_pItem);
    // After a store transaction was rolled back: the cached object of each
    // feature (and of each navigation route) takes its stored row back, a
    // feature without a row leaves the cache and the summary, and the view
    // reloads and redraws.
    void RestoreFromStore(const std::vector<CUserFeature*>& p_apTouched);
    // Ends the transaction of a command made of many writes: committed when
    // every write went through (p_bOk), else (or when the commit fails,
    // said with p_szCommand) rolled back and the features restored from
    // the store. True when committed.
    bool EndReplay(bool p_bOk, const char* p_szCommand, const std::vector<CUserFeature*>& p_apTouched);
    void SetModeFlag(bool& p_bFlag, bool p_b);
    // The ids of the summary's navigation routes.
    std::vector<uint32_t> NavigationRouteIds();
    // [manage features: open windows]
    std::vector<IManageUserFeaturesDialog*> m_apManageWindows;
    int m_nManageNewsHeld = 0;
    bool m_bManageNewsPending = false;
    // An exchange file's error: "Error", the text, "\nFile: " and the path.
    void ShowFileError(const char* p_szError, const char* p_szPath);
    // A reader's error text: empty gives true; else its alert, and false.
    bool Refused(const CAsciiString& p_strError, const char* p_szPath);
    // A new collection that p_fnRead fills, in the current map's projection;
    // null (and the collection gone) when p_fnRead says the file was refused.
    CDatabaseObjectCollection* ReadImportFile(const std::function<bool(CDatabaseObjectCollection*)>& p_fnRead);
    // The new collection's features in the current map's projection.
    void MatchProjection(CDatabaseObjectCollection* p_pCollection);
    // The Series table is loaded and has the Series columns.
    bool LoadResourceTables();
    // Draws a feature of the view (measured path, live capture) itself.
    void DrawViewFeature(platform::CGraphicsContext& p_context, CUserFeature* p_pFeature);
    void ReleaseFeature(CUserFeature*& p_pFeature);
    // The first stored feature, among the summary rows whose p_szField equals
    // p_szText, then the batch's new features, that p_match accepts (one
    // reference for the caller).
    CUserFeature* FindStoredFeature(const char* p_szField, const char* p_szText,
                                    const std::function<bool(CUserFeature*)>& p_match,
                                    CFeatureBatch* p_pBatch = nullptr);
    // The ids of the summary rows whose "Name" (p_iKey 0) or "Short name"
    // (1) equals the text, letter case aside, in the summary's order: a
    // binary search, the table walked once after each change of it.
    std::vector<uint32_t> SummaryIdsWith(int p_iKey, const char* p_szText);
    // The name limits and character set of the unit features were sent to:
    // the receiver of the import under review, else the options'.
    struct SGarminNaming {
        int nMaxPoint = 0;
        int nMaxTrack = 0;
        int nMaxRoute = 0;
        bool bExtended = false;
        bool operator==(const SGarminNaming&) const = default;
    };
    SGarminNaming GarminNaming() const;
    // The first stored feature p_match accepts among those a unit holds as
    // p_szName (their SentGarminName letter case aside; for an ident, the
    // nameless features sent as it, or with p_bAnyIdent sent as any ident).
    CUserFeature* FindSentFeature(const char* p_szName, bool p_bAnyIdent,
                                  const std::function<bool(CUserFeature*)>& p_match);
    void ShowReadout(const std::string& p_strText);
    // The proximity dialog, then p_act on the features within its distance
    // of the context point, or an "Information" alert when there are none.
    void ActOnNearbyFeatures(const char* p_szSaveDataName,
                             const std::function<void(CDatabaseObjectCollection*)>& p_act);
    void ReleaseFeatureReferences();
    void DeleteViewPort();
    // The viewport reloads the features of its visible area.
    void ReloadViewPortFeatures();
    void SaveViewState();
    // Whether a series folder may name a state: a relative path that stays
    // inside the settings folder.
    static bool SafeStateName(const char* p_szName);

    friend class CFeatureBatch;

    SEnvironment m_env;
    std::unique_ptr<CRuntimeClass> m_pUserFeatureClass;
    std::function<void(bool)> m_fnPainted;
    std::function<void()> m_fnQuit;
    bool m_bTerminated = false;
    // While the view starts, damaged states are told of together at its end.
    bool m_bHoldStateReports = false;
    // A refused save of the options is told once a run.
    bool m_bToldOptionsNotSaved = false;

    // Core objects.
    COrografOptions* m_popt = nullptr;
    COrografObjectManager* m_pom = nullptr;
    CMemoryTable* m_pmtSeries = nullptr;
    CMemoryTable* m_pmtSheets = nullptr;
    CMemoryTable* m_pmtUserFeatures = nullptr;
    CSourceMaps* m_pasmap = nullptr;
    CSourceMaps* m_pasmapLegends = nullptr;
    CBaseOrografViewPort* m_pmvp = nullptr;
    CIntegerArray* m_panConversionNumbers = nullptr;
    CAsciiString* m_pstrImportDirectory = nullptr;
    CAsciiString* m_pstrImportExtension = nullptr;
    CAsciiString* m_pstrJPEGDirectory = nullptr;
    CAsciiString* m_pstrCurrentMap = nullptr;
    CWorldPath* m_pwpathBackStack = nullptr;
    CWorldPath* m_pwpathForwardStack = nullptr;
    CPreviewRectangles* m_prectsPrinted = nullptr;
    CPreviewRectangles* m_prectsToPrint = nullptr;

    // Feature references.
    CUserFeature* m_pufDrawing = nullptr;
    CUserFeature* m_pufClosest = nullptr;
    CUserFeature* m_pufBuildingNavigationRoute = nullptr;
    CUserFeature* m_pufJoining = nullptr;
    CUserFeature* m_pufLiveCapture = nullptr;
    CUserFeature* m_pufPresentation = nullptr;
    CUserFeature* m_pufPhotoPresentation = nullptr;

    // Window-system objects.
    std::unique_ptr<platform::ITimer> m_nstimerGarbageCollector;
    std::unique_ptr<platform::ITimer> m_timerUnreadableTiles;
    bool m_bUnreadableTilesSaid = false;
    // The store, read-only for want of its lock, could be had now.
    bool m_bStoreFreed = false;
    // The command an undo or a redo under way names in its refusals ("undo").
    std::string m_strReplaying;
    std::unique_ptr<ToolTipView> m_ttv;
    std::unique_ptr<ToolTipView> m_ttvFeatureStatistics;
    DialogController* m_pdlgOverView = nullptr;
    // The overview was asked for while no map could be shown.
    bool m_bOverviewWanted = false;
    DialogController* m_pdlgLegend = nullptr;
    DialogController* m_pdlgObjectInfo = nullptr;
    // The photo window (owned).
    IPictureDialog* m_dlgPhotoPresentation = nullptr;
    std::vector<ITrackProfileDialog*> m_apdlgTrackProfiles;
    ProgressDialog* m_dlgProgress = nullptr;
    // The summary's rows by the hash of their name and of their short name
    // (SummaryTextHash), sorted, for matching; made again when the table's
    // version moves on.
    struct SSummaryNames {
        const CMemoryTable* pTable = nullptr;
        uint64_t nVersion = 0;
        std::vector<std::pair<uint64_t, int>> aRows[2];
        // By the name each row's feature is sent to a unit as, for naming.
        SGarminNaming naming;
        std::vector<std::pair<uint64_t, int>> aSent;
        std::vector<std::string> astrSent;
    } m_summaryNames;
    // Set while the features of a receiver are reviewed.
    std::optional<SGarminNaming> m_unitNaming;

    // Undo and redo (owned); the window's companions (not owned).
    CUndoStack* m_pauiUndoStack = nullptr;
    CUndoStack* m_pauiRedoStack = nullptr;
    SViewCompanions m_companions;
    // The print preview and navigator were open when the series went.
    bool m_bReopenPreview = false;
    bool m_bReopenNavigator = false;
    SFeatureDialogs m_featureDialogs;
    std::map<std::string, FImportReader> m_mapImportReaders;
    bool m_bLiveCaptureInProgress = false;
    bool m_bBuildNavigationRouteInProgress = false;
    // Receiver exchanges and live capture.
    bool m_bCapturingTrack = false;
    bool m_bDontSaveTrack = false;
    bool m_bCaptureSilent = false;
    CommunicatorDialog* m_pExchangeWindow = nullptr;
    bool m_bQuitAfterExchange = false;
    std::shared_ptr<IOptionsGPS> m_pGPSServices;

    // Scalars and geometry.
    int m_scCurrent = 0;
    int m_nBearing = 0;
    platform::CRect2D m_cgrectCurrentView;
    CWorldPoint m_wpointStartupCenter;
    CWorldPoint m_wpointCapture;
    CProjectedPoint m_gpointSpot;
    CProjectedPoint m_gpointContext;
    // A command chosen from the context menu runs: it acts where the menu
    // was opened (m_gpointContext), not where the map is.
    bool m_bContextCommand = false;
    platform::CRect2D m_cgrectMoving;
    platform::CPoint2D m_cgpointLineStart;
    platform::CPoint2D m_cgpointLineEnd;

    // Mode flags.
    bool m_bInitSucceeded = false;
    // Back as the toolbar last showed it.
    bool m_bBackShownEnabled = false;
    // The Series table was read and has its columns.
    bool m_bSeriesTableRead = false;
    bool m_bViewHiddenFeatures = false;
    bool m_bDrawing = false;
    bool m_bMoving = false;
    bool m_bMovingMap = false;
    bool m_bDrawingLine = false;
    bool m_b3DRunning = false;
    bool m_bCanDo3D = false;
    bool m_bMeasuringDistance = false;
    bool m_bUserFeaturesLoaded = false;
    bool m_bHasRunBefore = false;
    bool m_bPresentationMode = false;
    bool m_bPhotoPresentationMode = false;
    bool m_bJoining = false;
    bool m_bCommandKeyIsDown = false;
    CommandMap m_mapCommands;

    // [modes: fields]
    // Gives the tool tips the window's surfaces (start-up).
    void AttachToolTips();
    // A press in move mode: the square round the moved feature's root.
    void StartMoveDrag(platform::CPoint2D p_pt);
    void StartLine(unsigned p_nModifiers, platform::CPoint2D p_pt);
    // A drag step of the pen tools; false when the feature cannot be drawn.
    void PenDrag(unsigned p_nModifiers, platform::CPoint2D p_pt);
    void EndMoveDrag();
    void EndStroke(unsigned p_nModifiers, platform::CPoint2D p_pt);
    // The map point under a view point (the 3D view's picking while it runs).
    CProjectedPoint MapPointAt(platform::CPoint2D p_pt);
    bool ClientPointOf(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient);
    // Ends a pan and cancels a move drag or a line, as Escape does, without
    // leaving the mode.
    void CancelDrags();
    void SetTool(int p_nTool, const char* p_szCursor, double p_dHotX, double p_dHotY);
    void ShowStatusText(int p_nSegment, const std::string& p_strText, const std::vector<std::string>& p_astrFields = {});
    // The status-bar line of the position as fields shown whole or left out.
    std::vector<std::string> PositionFields(const CWorldPoint& p_wpt, int p_nAltitude);
    void MarkClientRect(const CProjectedRect& p_rect);
    void MoveFeatureTo(CProjectedPoint p_pt, bool p_bMapAltitude);

    int m_dtCurrent = edtPencil;
    bool m_bLineExtending = false;
    bool m_bLineEnd = false;
    double m_dLineAngle = 0;
    bool m_bMoveInProgress = false;
    platform::CRect2D m_cgrectStartMove;
    platform::CPoint2D m_cgptStartMove;
    platform::CPoint2D m_cgptMoving;
    bool m_bDragging = false;
    platform::CPoint2D m_cgptLastDrag;
    CProjectedPoint m_gpointLastMouse;
    // What the wheel turned below a whole point, carried to the next turn.
    double m_dWheelCarryX = 0;
    double m_dWheelCarryY = 0;
    std::string m_strCursorFile;
    platform::CPoint2D m_cgptCursorHotSpot;
    std::string m_strToolTipText;
    std::string m_strPopupFile;

    // [feature commands: fields]
    // An alert titled "Verify" with "Yes" (default) and "No"; true for "Yes".
    bool Verify(const std::string& p_strQuestion);
    // NewPointFeature at the context point (in the series' projection,
    // altitude 0, no time); 0 when nothing was stored or the projection
    // cannot convert the point.
    int NewFeatureAtContext(int p_nType);
    // A new feature of the type at the point, in the viewport's projection,
    // attached to the object manager; one reference for the caller.
    CUserFeature* NewFeatureAt(CWorldPoint p_wpt, int p_nType);
    // The series' altitude at the feature's root, when the series has them.
    void SetSeriesAltitude(CUserFeature* p_pFeature);
    // Groups (and the GPS symbol) last chosen in a property dialog.
    void ApplyFeatureDialogState(CUserFeature* p_pFeature, bool p_bSymbol);
    // The closest feature's property dialog over the view's window.
    void OnClosestFeatureProperties();

    // [routes, split and join: fields]
    // The route being built exists and the mode is on.
    bool BuildingRoute() const { return m_bBuildNavigationRouteInProgress && m_pufBuildingNavigationRoute; }
    // The context point in the series' grid, altitude 0, no time.
    CWorldPoint ContextWorldPoint();
    // A new place at the context point with its name hidden, stored; one
    // reference for the caller, null (alerted) when it could not be made.
    CUserFeature* NewNavRoutePoint();
    // Of a new point for the route being built: the route's old area, the
    // point stored at the context point and made the closest feature, and
    // the item with the route as it was; null when any is missing.
    CUndoItem* BeginNewNavPoint();
    // After a point joined the route: the 3D view and the readout.
    void NavPointAdded();
    // "Yes" (true) or "No" in a "Confirm" alert.
    bool Confirm(const std::string& p_strMessage);
    // Removes the top undo item of a command that then failed.
    void DropUndoItem(CUndoItem* p_pItem);
    // Deletes the rows of features just stored again, with their summary
    // rows when they were given some.
    void RemoveStoredFeatures(CDatabaseObjectCollection* p_pFeatures, bool p_bWithRows);
    bool m_bInBuildNavRouteStop = false;

    // [context menu and map objects: fields]
    // The normal menu's rows and the rows of the mode the view is in.
    std::vector<platform::SMenuItem> NormalContextMenu();
    bool ModeContextMenu(std::vector<platform::SMenuItem>& p_aItems);

    // [history and toolbar: fields]
    std::function<void(CProjectedPoint)> m_fnGoto;
    CMemoryTable* m_pmtPlaces = nullptr;
    CMemoryTable* m_pmtRoads = nullptr;
    CMemoryTable* m_pmtAddresses = nullptr;
    // Centres the view on a history entry: no spot, no record, no status.
    void CenterOnHistoryEntry(CWorldPoint p_wpt);
    // The entry is where the map is: within a quarter of the view's width.
    bool AtHistoryEntry(const CWorldPoint& p_wpt);
    // The open navigator follows the 2D centre; the print preview too when p_bPreview.
    void CenterPreviewWindows(bool p_bPreview);
    // The search table kept in the field, loaded on first use from the
    // resource file; null after an "Error" alert when the file is missing or
    // holds no such table (the field then stays empty, so the next search
    // tries again).
    CMemoryTable* SearchTable(CMemoryTable*& p_pmt, const char* p_szTitle, const char* p_szFile,
                              const char* p_szFields, const char* p_szWhat);
    // Runs the command's dialog on the table (loaded into the field on first
    // use; the feature summary for a command without a file) and goes to
    // the row confirmed.
    void RunSearch(const SSearchCommand& p_command, CMemoryTable*& p_pmt);

    // [presentation: fields]
    // Closes the photo window without telling the view (the caller decides
    // what the photo mode does) and frees it.
    void ClosePhotoWindow();
    // The photo feature's photo path p_i, backslashes as "/".
    std::string PhotoPath(int p_i) const;
    // Where a stop is centred: its feature's root in the map's grid; without
    // one, the track position, or route point p_iRoutePoint's path point.
    CProjectedPoint StopPosition(CUserFeature* p_pFeature, int p_iRoutePoint);
    // Owned; null for a navigation route and outside the presentation.
    CTrackPresentation* m_ppresent = nullptr;
    int m_iCurrentPresentationPoint = 0;
    int m_iPreviousPresentationPoint = 0;
    int m_iCurrentPhoto = 0;
};
