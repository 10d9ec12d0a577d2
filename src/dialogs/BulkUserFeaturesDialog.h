#pragma once
// BulkUserFeaturesDialog: changes chosen properties of many stored features
// in one step. Each control starts at the marker "**Don't change**" (a mixed
// check box, a clear colour well) unless every feature shares the value; on
// OK every control the user moved off the marker (a well: picked a colour in)
// is applied to every feature, as one undo step that lands only when the
// store takes them all and something changed.

#include "app/DialogController.h"

#include <string>

class CDatabaseObjectCollection;
class CUserFeature;
class OrografView;

class BulkUserFeaturesDialog : public DialogController {
public:
    static constexpr const char* kLayout = "BulkUserFeaturesDialog";
    static constexpr const char* kDontChange = "**Don't change**";

    void SetView(OrografView* p_pView);
    // Not owned: the opener keeps and deletes the collection.
    void SetUserFeatures(CDatabaseObjectCollection* p_pFeatures) { m_pdboclUserFeatures = p_pFeatures; }

    std::string HelpPage() override { return "UserFeatureProperties"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

    // Every loadable feature a track or route (true for none).
    bool AllCanDraw() const;
    // No loadable feature drawable or a navigation route (true for none).
    bool AllCantDraw() const;

private:
    void LoadGroupCombos();
    void LoadGPSSymbols();
    void LoadGPSColors();
    void LoadTypes();
    void LoadLineStyles();
    void SetupCommonProperties();
    void Apply(CUserFeature* p_pFeature);

    CDatabaseObjectCollection* m_pdboclUserFeatures = nullptr;
    OrografView* m_pmvw = nullptr;
    // What the group combos showed on load: a group the user left as it was
    // is not written, so its stored bytes stay (a group stored as
    // Windows-1252 shows, and comes back, as UTF-8).
    std::string m_strLoadedGroup1;
    std::string m_strLoadedGroup2;
};
