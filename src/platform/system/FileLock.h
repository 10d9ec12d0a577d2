#pragma once
// An advisory lock held on a lock file for as long as its holder wants it:
// one process at a time, whatever path names the file (two spellings, a link
// to its folder, another user's view of a shared folder meet the same lock).
// Within the process that holds it, every taker shares the lock. The lock,
// not the file, is what counts: a file left behind by a process that was
// killed is taken over by the next one, and the last holder that lets go
// removes the file. What stands in the file's place and is no file (a link,
// a named pipe) is removed and made anew when the folder lets us; another
// user's file that we may not open is held elsewhere when the kernel shows a
// lock on it, and stays otherwise: whether it is stale cannot be told. Where
// something stays, the take fails and says why.

#include <string>
#include <sys/types.h>
#include <utility>

namespace platform {

class CFileLock {
public:
    enum class ETake {
        Held,           // this process has the lock now (maybe through another taker here too)
        HeldElsewhere,  // another process has it
        NoLocks,        // the file system takes no locks: nobody can hold one there
        Failed,         // the file cannot be made, opened or locked: Reason() says why
    };

    CFileLock() = default;
    // Lets go of the lock, as Release.
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock without waiting; a lock already held here is let go
    // first. A missing file is made with mode p_nMode (not narrowed by the
    // umask: whoever may read what it guards must be able to open it). A
    // link in the file's place is not followed, and nothing but a regular
    // file is opened (a named pipe would block the open).
    ETake Take(const std::string& p_strPath, mode_t p_nMode = 0644);
    // Lets go of the lock; the last holder of this process removes the file,
    // then lets the lock go. Nothing when none is held.
    void Release();
    bool Held() const { return m_bHeld; }
    // The system's error number of the last Take that failed (0 when what
    // stands in the file's place is no regular file).
    int Error() const { return m_nError; }
    // Why the last Take failed, for a message: "Permission denied", "it is
    // a symbolic link".
    const std::string& Reason() const { return m_strReason; }

private:
    ETake Fail(int p_nError, const std::string& p_strReason = {});

    // The locked file (device, inode).
    std::pair<dev_t, ino_t> m_key{};
    bool m_bHeld = false;
    int m_nError = 0;
    std::string m_strReason;
};

}  // namespace platform
