#pragma once
// The feature dialogs the main view's commands open: the import dialog (which
// features of a file to save), the proximity dialog (a distance around the
// context point) and the feature manager. Each is a small interface the
// window's dialog set fills in; without one the command opens nothing.

#include "app/UndoStack.h"
#include "geodesy/WorldPoint.h"

#include <functional>
#include <memory>
#include <string>

class CDatabaseObjectCollection;
class CUserFeature;
class CMemoryTable;
class OrografView;

namespace platform {
class IWindow;
}

class IImportUserFeaturesDialog {
public:
    virtual ~IImportUserFeaturesDialog() = default;
    // The features read from a file; the dialog does not own them.
    virtual void SetUserFeatures(CDatabaseObjectCollection* p_pFeatures) = 0;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual void SetReferencePoint(CWorldPoint p_wpt) = 0;
    // A line above the list saying why it may lack features (empty: none).
    virtual void SetPartialNote(const std::string& p_strNote) { (void)p_strNote; }
    // Runs modally; the dialog saves what the user keeps.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
};

class IProximityDialog {
public:
    virtual ~IProximityDialog() = default;
    // Where the last distance is kept.
    virtual void SetSaveDataName(const std::string& p_strName) = 0;
    // True on OK.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // The chosen distance, km.
    virtual int Proximity() const = 0;
};

// A window of its own that frees itself when closed.
class IManageUserFeaturesDialog {
public:
    virtual ~IManageUserFeaturesDialog() = default;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual void Show() = 0;
    // Shows the features within p_nKm of the point.
    virtual void ShowNearby(CWorldPoint p_wptCenter, int p_nKm) = 0;
    // [manage features: closing]
    // Closes the window now and lets go of the view (its query and store go
    // away next); the window frees itself later.
    virtual void CloseForView() {}
    // Stored features were added, changed or deleted (by an undo, on the
    // map, in another window): the list shows the store again.
    virtual void FeaturesChanged() {}
};

// Typed coordinates.
class ICoordSearchDialog {
public:
    virtual ~ICoordSearchDialog() = default;
    virtual void SetView(OrografView* p_pView) = 0;
    // True: the typed coordinates are neither stored nor preset.
    virtual void SetDontRemember(bool p_b) = 0;
    virtual void SetWorldPoint(CWorldPoint p_wpt) = 0;
    // True on OK.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // What was typed, in the map's projection.
    virtual CWorldPoint WorldPoint() const = 0;
};

// [feature commands: dialog interfaces]
// A feature's property dialog (points, lines and navigation routes each have
// their own). It edits the feature in place; for a stored feature it keeps
// an "edit" undo item with the feature as it was, which the opener pushes
// once the store has the edit (TakeEdit). On OK it keeps the groups chosen
// in the state "UserFeatureDialog" ("Group1", "Group2").
class IUserFeatureDialog {
public:
    virtual ~IUserFeatureDialog() = default;
    virtual void SetUserFeature(CUserFeature* p_pFeature) = 0;
    virtual void SetView(OrografView* p_pView) = 0;
    // True on OK.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // After an OK that changed a stored feature: the undo item of the edit,
    // whose one change is the feature as it was. Null otherwise.
    virtual std::unique_ptr<CUndoItem> TakeEdit() { return nullptr; }
};

// [routes, split and join: dialog interfaces]

// The gap in a track's times at which it is split.
class ITimeGapDialog {
public:
    virtual ~ITimeGapDialog() = default;
    // The state that remembers the gap typed last; the empty name unless set.
    virtual void SetSaveDataName(const std::string& /*p_strName*/) {}
    // True on OK.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // The decimal number entered, hours (what CUserFeature::TimeSplit takes).
    virtual double TimeGap() const = 0;
};

// How a track becomes a navigation route: at most so many waypoints, each
// leg within a deviation of the track.
class IConvertTrackToNavRouteDialog {
public:
    virtual ~IConvertTrackToNavRouteDialog() = default;
    virtual void SetTrackConvertMaxPoints(int p_n) = 0;
    virtual void SetTrackConvertTargetDeviation(int p_n) = 0;
    // True on OK.
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // 2 to 1000.
    virtual int TrackConvertMaxPoints() const = 0;
    // Metres, 1 to 1000.
    virtual int TrackConvertTargetDeviation() const = 0;
    // The check box, unchecked at first.
    virtual bool ShowPointNames() const = 0;
};

// [history and searches: dialog interfaces]

// A search of one memory table (places, roads, addresses, the feature
// summary): the user types, picks a row and confirms. The table's "East" and
// "North" are longitude and latitude in semicircles.
class ISearchDialog {
public:
    virtual ~ISearchDialog() = default;
    virtual void SetView(OrografView* p_pView) = 0;
    // The table searched; the dialog does not own it.
    virtual void SetMemoryTable(CMemoryTable* p_pTable) = 0;
    virtual void SetTitle(const std::string& p_strTitle) = 0;
    // The help page's anchor (the address search has none).
    virtual void SetHelp(const std::string& p_strAnchor) = 0;
    // Leaves out the features hidden on screen.
    virtual void SetHideInvisibles(bool p_b) = 0;
    // True when the user confirmed a row.
    virtual bool DoModal(const std::string& p_strAutosaveName, platform::IWindow* p_pParent) = 0;
    // The chosen row's position in the current series' projection.
    virtual CProjectedPoint ProjectedPoint() const = 0;
};

// Copies or deletes map images; the view restarts after it, whatever it did.
class IManageMapImagesDialog {
public:
    virtual ~IManageMapImagesDialog() = default;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual bool DoModal(const std::string& p_strAutosaveName, platform::IWindow* p_pParent) = 0;
};

// [receivers: dialog interfaces]

class CAsciiStringVector;

// The receiver models of the supported-receiver file, in four columns
// filled top to bottom, then left to right.
class ISupportedGPSDialog {
public:
    virtual ~ISupportedGPSDialog() = default;
    // The model names, sorted; the dialog keeps them.
    virtual void SetSupportedGPS(std::unique_ptr<CAsciiStringVector> p_psvNames) = 0;
    virtual bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
};

// [presentation: dialog interfaces]

class DialogController;

// The photo window: one picture, modeless. Its window closing tells the view
// through NotifyClosing with Controller(); the view owns it (the window does
// not free itself).
class IPictureDialog {
public:
    virtual ~IPictureDialog() = default;
    virtual void SetPicturePath(const std::string& p_strPath) = 0;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual void SetDontAutoRelease(bool p_b) = 0;
    // Makes the window (not shown); false when it cannot be made.
    virtual bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // False closes the window.
    virtual void Show(bool p_bShow) = 0;
    // The controller the window's closing names.
    virtual DialogController* Controller() = 0;
};

// [track profile: dialog interfaces]

// The profile window of lines: one chart a tab. Modeless; its closing tells
// the view through NotifyClosing with Controller(); the view owns it (the
// window does not free itself) and closes it before the features it names
// go (a new database, the view's end).
class ITrackProfileDialog {
public:
    virtual ~ITrackProfileDialog() = default;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual void SetDontAutoRelease(bool p_b) = 0;
    // Makes the window (not shown); false when it cannot be made.
    virtual bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // The charts of the features; the collection is not kept.
    virtual void CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures) = 0;
    // False closes the window.
    virtual void Show(bool p_bShow) = 0;
    virtual DialogController* Controller() = 0;
};

// [legend: dialog interfaces]

class COrografOptions;
class CSourceMap;

// The legend window: a legend series drawn to the width of the window's
// content, the window keeping the legend's shape. It keeps the series it is
// given (the view's list of legends goes when the view restarts). Modeless;
// its closing tells the view through NotifyClosing with Controller(); the
// view owns it (the window does not free itself).
class ILegendDialog {
public:
    virtual ~ILegendDialog() = default;
    virtual void SetTitle(const std::string& p_strTitle) = 0;
    virtual void SetView(OrografView* p_pView) = 0;
    virtual void SetDontAutoRelease(bool p_b) = 0;
    // Makes the window (not shown); false when it cannot be made.
    virtual bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) = 0;
    // False closes the window.
    virtual void Show(bool p_bShow) = 0;
    // The legend to draw, with the options of the view; called again, the
    // window shows the new legend in place of the old.
    virtual void SetupViewPort(std::unique_ptr<CSourceMap> p_psmapLegend, COrografOptions* p_popt) = 0;
    // The series name of the legend drawn; empty before SetupViewPort.
    virtual std::string LegendName() const = 0;
    virtual DialogController* Controller() = 0;
};

// Prints a legend series on one portrait page of the options' map printer
// and paper, after the print panel over the parent.
using FPrintLegend = std::function<void(CSourceMap* p_psmapLegend, COrografOptions* p_popt,
                                        platform::IWindow* p_pParent)>;

struct SFeatureDialogs {
    std::function<std::unique_ptr<IImportUserFeaturesDialog>()> newImport;
    std::function<std::unique_ptr<IProximityDialog>()> newProximity;
    // The manager owns itself; null when none could be made.
    std::function<IManageUserFeaturesDialog*()> newManage;
    std::function<std::unique_ptr<ICoordSearchDialog>()> newCoordSearch;

    // [feature commands: dialogs]
    std::function<std::unique_ptr<IUserFeatureDialog>()> newPointFeature;
    std::function<std::unique_ptr<IUserFeatureDialog>()> newTrackFeature;
    std::function<std::unique_ptr<IUserFeatureDialog>()> newNavRouteFeature;

    // [routes, split and join: dialogs]
    std::function<std::unique_ptr<ITimeGapDialog>()> newTimeGap;
    std::function<std::unique_ptr<IConvertTrackToNavRouteDialog>()> newConvertTrackToNavRoute;

    // [history and searches: dialogs]
    std::function<std::unique_ptr<ISearchDialog>()> newSearch;
    // The street-address search: the same calls; it knows its own help page.
    std::function<std::unique_ptr<ISearchDialog>()> newAddressSearch;
    std::function<std::unique_ptr<IManageMapImagesDialog>()> newManageMapImages;

    // [receivers: dialogs]
    std::function<std::unique_ptr<ISupportedGPSDialog>()> newSupportedGPS;

    // [presentation: dialogs]
    std::function<std::unique_ptr<IPictureDialog>()> newPicture;

    // [track profile: dialogs]
    std::function<std::unique_ptr<ITrackProfileDialog>()> newTrackProfile;

    // [legend: dialogs]
    std::function<std::unique_ptr<ILegendDialog>()> newLegend;
    FPrintLegend printLegend;
};
