#pragma once
// Two pseudo-terminals joined by socat, as a receiver's serial line: what a
// player (GPSBabel) writes to one, the program reads from the other. The
// links live in the given folder; socat ends with the object.

#include "TestSupport.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>

namespace testsupport {

class CPtyPair {
public:
    explicit CPtyPair(const std::string& p_strFolder)
        : m_strA(p_strFolder + "/pty-a"), m_strB(p_strFolder + "/pty-b")
    {
        m_socat.start("socat", {"pty,raw,echo=0,link=" + QString::fromStdString(m_strA),
                                "pty,raw,echo=0,link=" + QString::fromStdString(m_strB)});
        if (m_socat.waitForStarted())
            WaitUntil([this] { return Ready(); });
    }
    ~CPtyPair()
    {
        m_socat.kill();
        m_socat.waitForFinished();
    }
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    // Both ends are there.
    bool Ready() const { return std::filesystem::exists(m_strA) && std::filesystem::exists(m_strB); }
    // The end the program reads.
    const std::string& A() const { return m_strA; }
    // The end the player writes.
    const std::string& B() const { return m_strB; }

private:
    std::string m_strA;
    std::string m_strB;
    QProcess m_socat;
};

}  // namespace testsupport
