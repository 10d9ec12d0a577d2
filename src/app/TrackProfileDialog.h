#pragma once
// TrackProfileDialog: the modeless window of the altitude profiles of lines.
// It builds its profiles from copies of the features' paths at once, so the
// caller may free the features right after; the chart itself is drawn by the
// dialogs library. Closed, the window frees itself.

#include "app/DialogController.h"
#include "geodesy/WorldPath.h"

#include <string>
#include <vector>

class CDatabaseObjectCollection;

class TrackProfileDialog : public DialogController {
public:
    static constexpr const char* kLayout = "TrackProfileDialog";

    struct SProfile {
        std::string strName;
        CWorldPath path;
    };

    // Copies the path of every line in the collection; points are skipped.
    void CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures);
    const std::vector<SProfile>& Profiles() const { return m_aProfiles; }

    std::string AutoSaveName() override { return kLayout; }

private:
    std::vector<SProfile> m_aProfiles;
};
