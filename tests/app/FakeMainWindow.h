#pragma once
// The main window as the view sees it, for tests that drive the view through
// the scripted window system: it records what the view asks of it.

#include "app/OrografView.h"
#include "platform/ui/DialogWindow.h"

#include <string>
#include <vector>

namespace apptest {

class CFakeWindow : public platform::IWindow {
public:
    platform::SFrame Frame() const override { return frame; }
    std::string Title() const override { return "Orograf"; }
    void SetTitle(const std::string&) override {}

    platform::SFrame frame{0, 0, 1000, 700};
};

class CFakeMainWindow : public IOrografWindow {
public:
    platform::IWindow* Window() override { return &window; }
    void SetFrameAutosaveName(const std::string& p_str) override { strAutosave = p_str; }
    void MakeViewFirstResponder() override { bFirstResponder = true; }
    void SetStatusSegmentWidths(double p_d0, double p_d1) override { adWidths = {p_d0, p_d1}; }
    void StopEventLoop() override { ++nStops; }
    void SetTitleNote(const std::string& p_str) override { strTitleNote = p_str; }
    void SetStatusText(int p_nSegment, const std::string& p_str, const std::vector<std::string>& p_astrFields) override
    {
        if (p_nSegment >= 0 && p_nSegment < 2) {
            astrStatus[p_nSegment] = p_str;
            for (const std::string& strField : p_astrFields)
                astrStatus[p_nSegment] += strField;
            aastrFields[p_nSegment] = p_astrFields;
        }
        // Only a whole status-bar update writes the map text.
        if (p_nSegment == 1)
            ++nStatusUpdates;
    }

    CFakeWindow window;
    std::string strAutosave;
    bool bFirstResponder = false;
    std::vector<double> adWidths;
    int nStops = 0;
    std::string strTitleNote;
    // Each segment's whole text, and its fields (kept whole or left out).
    std::string astrStatus[2];
    std::vector<std::string> aastrFields[2];
    int nStatusUpdates = 0;
};

}  // namespace apptest
