#pragma once
// An advisory lock held on a lock file for as long as its holder wants it:
// one process at a time, whatever path names the file (two spellings, a link
// to its folder, another user's view of a shared folder meet the same lock).
// Within the process that holds it, every taker shares the lock. The lock,
// not the file, is what counts: a file left behind by a process that was
// killed is taken over by the next one, and the last holder that lets go
// removes the file.

#include <string>
#include <sys/types.h>
#include <utility>

namespace platform {

class CFileLock {
public:
    enum class ETake {
        Held,           // this process has the lock now (maybe through another taker here too)
        HeldElsewhere,  // another process has it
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
    // Lets go of the lock; the last holder of this process removes the file,
    // then lets the lock go. Nothing when none is held.
    void Release();
    bool Held() const { return m_bHeld; }
    // The system's error number of the last Take that failed.
    int Error() const { return m_nError; }

private:
    // The locked file (device, inode).
    std::pair<dev_t, ino_t> m_key{};
    bool m_bHeld = false;
    int m_nError = 0;
};

}  // namespace platform
