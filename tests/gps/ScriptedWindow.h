/*
 * Stands in for the exchange's window: it counts shows, pumps and closes, and keeps every progress
 * text and alert. Each PumpOnce can press Cancel, either after a set number of pumps or once a
 * test's condition on the window holds. After that, every pump returns false.
 */
#pragma once
// The exchange's window for tests: records what is shown and presses Cancel
// after a number of pumps or once a condition holds.

#include "gps/CommunicatorWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace gpstest {

class CScriptedWindow : public ICommunicatorWindow {
public:
    void Show() override { ++m_nShown; }
    bool PumpOnce() override
    {
        ++m_nPumps;
        // With m_nCancelAfter at 400, the 400th pump sets the flag. Once set, m_bCancelled is
        // never cleared.
        if ((m_nCancelAfter >= 0 && m_nPumps >= m_nCancelAfter) || (m_fnCancelWhen && m_fnCancelWhen(*this)))
            m_bCancelled = true;
        return !m_bCancelled;
    }
    void SetProgressText(char const* p_sz) override
    {
        m_strText = p_sz;
        m_vstrTexts.push_back(m_strText);
        // The count of "GPS not responding" texts lets cancel conditions wait for a given number
        // of them.
        if (m_strText.find("GPS not responding") != std::string::npos)
            ++m_nNotResponding;
    }
    void Alert(char const* p_szTitle, char const* p_szMessage, char const*) override
    {
        m_vstrAlerts.push_back(std::string(p_szTitle) + ": " + p_szMessage);
    }
    void Close() override { ++m_nClosed; }

    // Any negative value turns off cancelling by pump count.
    int m_nCancelAfter = -1;
    std::function<bool(CScriptedWindow&)> m_fnCancelWhen;
    int m_nPumps = 0;
    int m_nShown = 0;
    int m_nClosed = 0;
    int m_nNotResponding = 0;
    bool m_bCancelled = false;
    std::string m_strText;
    std::vector<std::string> m_vstrTexts;
    std::vector<std::string> m_vstrAlerts;
};

}  // namespace gpstest
