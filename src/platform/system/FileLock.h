#pragma once
// An advisory lock held on a lock file for as long as its holder wants it:
// one holder at a time, whatever path names the file (two spellings, a link
// to its folder, another user's view of a shared folder meet the same lock).
// The lock, not the file, is what counts: a file left behind by a holder
// that was killed is taken over by the next one, and a holder that lets go
// removes the file.

#include <string>
#include <sys/types.h>

namespace platform {

class CFileLock {
public:
    enum class ETake {
        Held,           // this holder has the lock now
        HeldElsewhere,  // another holder has it (another process, or another CFileLock of this one)
        Failed,         // the file cannot be made, opened or locked: Error() says why
    };

    CFileLock() = default;
    // Lets go of the lock, as Release.
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock without waiting; a lock already held here is let go
    // first. A missing file is made with mode p_nMode (not narrowed by the
    // umask: whoever may read what it guards must be able to open it). A
    // link in the file's place is not followed.
    ETake Take(const std::string& p_strPath, mode_t p_nMode = 0644);
    // Removes the file, then lets go of the lock; nothing when none is held.
    void Release();
    bool Held() const { return m_nFd >= 0; }
    // The system's error number of the last Take that failed.
    int Error() const { return m_nError; }

private:
    std::string m_strPath;
    int m_nFd = -1;
    int m_nError = 0;
};

}  // namespace platform
