#pragma once
// One running copy of the program per settings folder. The first start holds
// a lock file and listens on a local socket beside it, in the runtime folder
// ($XDG_RUNTIME_DIR, else a folder of the user's own in the temporary
// folder), both named after the settings folder's canonical path; a later
// start on the same settings asks the first, through the socket, to bring
// its window to the front, and ends. (The feature store has a lock of its
// own, which every copy meets whatever its settings and runtime folders.)

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

class CSingleInstance {
public:
    enum class EClaim {
        First,        // this is the one copy (or the guard could not be set up: it runs unguarded)
        Raised,       // another copy runs and brought its window to the front
        Unreachable,  // another copy holds the lock but did not answer
    };

    // p_strSettingsFolder: the folder whose states (and so whose store) the
    // copy works on; the guard's files are named after it.
    explicit CSingleInstance(const std::string& p_strSettingsFolder);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Waits at most about p_nWaitMs for another copy to answer.
    EClaim Claim(int p_nWaitMs = 3000);
    // What the first copy does when a later start asks it to come forward.
    void SetRaiseHandler(std::function<void()> p_raise) { m_raise = std::move(p_raise); }

    // The guard's files without their extension (".lock", ".socket").
    const std::string& BasePath() const { return m_strBase; }

private:
    void OnConnection();

    std::string m_strBase;
    int m_nLock = -1;
    std::unique_ptr<QLocalServer> m_pServer;
    std::function<void()> m_raise;
};
