#pragma once
// SelectUserFeaturesDialog: the criteria by which the manage window chooses
// stored features (texts, a type, a GPS colour and symbol, a distance from
// the map centre, seven check boxes), remembered in the state
// "SelectUserFeatures", and the query over the summary table "User
// features" that they give.

#include "app/DialogController.h"
#include "geodesy/WorldPoint.h"

#include <optional>
#include <string>

class CQuery;
class OrografView;

// What the dialog's controls hold.
struct SFeatureCriteria {
    std::string strName;
    std::string strDescription;
    std::string strGroup1;
    std::string strGroup2;
    int nProximity = 0;  // km; below 1 no test
    std::string strType;
    std::string strGPSColor;
    std::string strGPSSymbol;
    bool bShowHidden = false;
    bool bOnlyShowHidden = false;
    bool bNonDefaultShortName = false;
    bool bDuplicatesOnly = false;
    bool bOnlyGPSProximitySet = false;
    bool b3DParametersSet = false;
    bool bPresentationPoint = false;

    bool operator==(const SFeatureCriteria&) const = default;
};

// Positions closer than 50 semicircles, in 64 bits: longitudes either side
// of 180 degrees differ by nearly 2^32.
bool NearSemicircles(int p_a, int p_b);

// A new query (the caller's) of the summary rows that meet the criteria,
// the distance from p_optCentre (none: the map centre of the moment).
CQuery* FilterUserFeatures(OrografView& p_view, const SFeatureCriteria& p_criteria,
                           std::optional<CWorldPoint> p_optCentre = std::nullopt);

class SelectUserFeaturesDialog : public DialogController {
public:
    static constexpr const char* kLayout = "SelectUserFeaturesDialog";
    static constexpr const char* kState = "SelectUserFeatures";

    void SetView(OrografView* p_pView);

    std::string HelpPage() override { return "ManageUserFeatures"; }
    std::string AutoSaveName() override { return "SelectUserFeatures"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

    // The choices offered from the summary table: group combos and the
    // type, colour and symbol pop-ups (each behind an empty first item).
    void LoadCombos();
    void LoadData();
    void SaveData();
    SFeatureCriteria Criteria() const;
    void SetCriteria(const SFeatureCriteria& p_criteria);
    // A new query for the criteria, the caller's; null without a view.
    CQuery* GetFilteredFeatures();

private:
    OrografView* m_pmvw = nullptr;
};
