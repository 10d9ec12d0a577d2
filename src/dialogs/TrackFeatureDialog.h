#pragma once
// TrackFeatureDialog: the property dialog of a track or a route. Besides what
// every feature has it edits the GPS colour, the line style and the three
// fly-through settings, shows the start, finish and statistics, and reverses
// the line's direction; a reversal waits for OK (two cancel each other).

#include "dialogs/UserFeatureDialog.h"
#include "geodesy/WorldPoint.h"

class TrackFeatureDialog : public UserFeatureDialog {
public:
    static constexpr int kMinPitch = 25;
    static constexpr int kMaxPitch = 90;
    static constexpr int kMinClearance = 700;
    static constexpr int kMaxClearance = 10000;
    static constexpr int kMinSpeed = 100;
    static constexpr int kMaxSpeed = 10000;

    std::string AutoSaveName() override { return "TrackFeatureProperties"; }
    std::string HelpPage() override { return "UserFeatureProperties"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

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
