#pragma once
// The help pages: one file per anchor in the resources' help/ folder
// ("<anchor>.html"), the start page "index.html". Every anchor the program
// opens is named here, and each has its page (a test checks both).

#include <string>

namespace help {

constexpr const char* kStartPage = "index";

constexpr const char* kOptions = "Options";
constexpr const char* kUserFeatureProperties = "UserFeatureProperties";
constexpr const char* kNewNavigationRoute = "NewNavigationRoute";
constexpr const char* kChoosePhotos = "ChoosePhotosDialog";
constexpr const char* kChangePhotoPath = "ChangePhotoPath";
constexpr const char* kNearbyFeatures = "NearbyFeatures";
constexpr const char* kSplitTrackAtTimeGaps = "SplitTrackAtTimeGaps";
constexpr const char* kConvertToNavRoute = "ConvertToNavRoute";
constexpr const char* kImportFromXML = "ImportFromXML";
constexpr const char* kManageUserFeatures = "ManageUserFeatures";
constexpr const char* kSearchPlace = "SearchPlace";
constexpr const char* kSearchUserFeature = "SearchUserFeature";
constexpr const char* kSearchRoad = "SearchRoad";
constexpr const char* kSearchStreetAddress = "SearchStreetAddress";
constexpr const char* kFindCoordinates = "FindCoordinates";
constexpr const char* kManageMapImages = "ManageMapImages";

constexpr const char* kAnchors[] = {
    kStartPage,          kOptions,           kUserFeatureProperties, kNewNavigationRoute,
    kChoosePhotos,       kChangePhotoPath,   kNearbyFeatures,        kSplitTrackAtTimeGaps,
    kConvertToNavRoute,  kImportFromXML,     kManageUserFeatures,    kSearchPlace,
    kSearchUserFeature,  kSearchRoad,        kSearchStreetAddress,   kFindCoordinates,
    kManageMapImages,
};

// The alert's text when a page could not be shown.
constexpr const char* kCannotOpen = "Could not open the help page.";

}  // namespace help

// Opens the anchor's page (the start page when the anchor is empty or has
// no page) through the desktop, without waiting. When the desktop's opener
// cannot start or fails, an alert titled "Error" says so (on its own: the
// window that asked may be gone by the time a failure is heard).
// A failure to open it is reported in an "Error" alert only when
// p_bReport (the user asked for the page).
void OpenHelpPage(const std::string& p_strAnchor, bool p_bReport = true);
