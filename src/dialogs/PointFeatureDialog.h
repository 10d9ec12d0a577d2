#pragma once
// PointFeatureDialog: the property dialog of a point feature (a hut, a camp
// site, a place, a route point). Besides what every feature has it shows the
// position, moves it through the coordinate search, and edits the altitude,
// the GPS proximity radius, the GPS symbol and the presentation-point flag.
// The new position and altitude reach the feature only on OK.

#include "dialogs/UserFeatureDialog.h"
#include "geodesy/WorldPoint.h"

class PointFeatureDialog : public UserFeatureDialog {
public:
    std::string AutoSaveName() override { return "PointFeatureProperties"; }
    std::string HelpPage() override { return "UserFeatureProperties"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    void LoadGPSSymbols();
    void ShowPosition();
    // Asks for the position in the coordinate search; on OK the map goes there.
    void OnPosition();

    // The symbol code of what the combo shows: a name of the table, a symbol
    // number, or else the value of the text's leading digits (0 without).
    static int SymbolFromText(const std::string& p_strText);
    // The working position (the feature's until OnPosition changes it).
    CWorldPoint WorldPoint() const { return m_wpoint; }

protected:
    void GetTypeNames(CAsciiStringVector* p_plist) override;

private:
    CWorldPoint m_wpoint;
    std::string m_strLoadedSymbol;
};
