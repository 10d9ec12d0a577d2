#pragma once
// TrackFeatureDialog: the property dialog of a track or a route. Besides what
// every feature has it edits the GPS colour, the line style and the three
// fly-through settings, shows the start, finish and statistics, and reverses
// the line's direction; a reversal waits for OK (two cancel each other).

#include "dialogs/UserFeatureDialog.h"
#include "geodesy/WorldPoint.h"

class TrackFeatureDialog : public UserFeatureDialog {
public:
    std::string AutoSaveName() override { return "TrackFeatureProperties"; }
    std::string HelpPage() override { return "UserFeatureProperties"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    // What tracks and routes share: the GPS colour, the line style and the
    // three fly-through fields. A value no item has selects none and is kept.
    static void LoadLineProperties(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf);
    static bool ValidateLineProperties(DialogController& p_dialog, platform::IDialogWindow* p_pWindow);
    static void SaveLineProperties(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf);
    // The start and finish text (empty without both ends) and the statistics.
    static void ShowEnds(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf, const CWorldPoint* p_pStart,
                         const CWorldPoint* p_pFinish, COrografOptions* p_popt);

    void ShowPosition();
    void OnReverse();
    bool Reversed() const { return m_bReversed; }

protected:
    void GetTypeNames(CAsciiStringVector* p_plist) override;

private:
    CWorldPoint m_wpointStart;
    CWorldPoint m_wpointFinish;
    // A path without points has no ends to show or swap.
    bool m_bHasEnds = false;
    bool m_bReversed = false;
};
