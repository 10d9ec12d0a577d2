#pragma once
// The file work behind copying map series folders from an installation
// volume and deleting them from the hard drive. Types come from lstat, never
// from names: links are neither followed nor copied, and a deletion never
// leaves the folder it was given. A copied file is written under a temporary
// name beside its target and renamed once whole, so a cancelled or failed
// copy leaves nothing behind. New folders and files get the default modes
// under the process's umask.

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

class CMapImageFiles {
public:
    // What the copy-error alert answered.
    enum ECopyError { eSkipFile, eRetryFile, eCancelCopying };

    // Blocks of 32 768 bytes up to this size, of 262 144 bytes above it.
    static constexpr long long kSmallFileLimit = 100000;
    static constexpr size_t kSmallBlock = 0x8000;
    static constexpr size_t kLargeBlock = 0x40000;

    CMapImageFiles() = default;
    virtual ~CMapImageFiles() = default;
    CMapImageFiles(const CMapImageFiles&) = delete;
    CMapImageFiles& operator=(const CMapImageFiles&) = delete;

    // Copies the tree at p_strSource (a folder or one file) to p_strTarget,
    // adding to what is there. Stops once Canceled().
    void MergePaths(const std::string& p_strTarget, const std::string& p_strSource);
    // Copies one regular file; true when every byte was copied and the
    // target holds them. Nothing is left at the target otherwise (an older
    // file of that name stays as it was).
    bool CopyFileWithProgress(const std::string& p_strTarget, const std::string& p_strSource);
    // What a deletion removed and what it left.
    struct SDeletion {
        // A place where something stayed: a folder that kept nFiles files it
        // holds, or (nFiles 0) an entry that could not be removed or read
        // itself. The folders above it stay with it and are not named.
        struct SLeft {
            std::string strPath;
            int nFiles = 0;
            int nError = 0;
        };
        std::string strPath;  // what was to go
        int nRemoved = 0;     // files, links and folders
        std::vector<SLeft> aLeft;

        bool Failed() const { return !aLeft.empty(); }
        // The system's reason of the first place left, empty when none.
        std::string Reason() const;
        // The places left with their reasons, the first few of them, named
        // from strPath: "6 files in 000800 (Permission denied)".
        std::string LeftText() const;
    };

    // Removes the tree at p_strPath (a link or file is removed itself, never
    // what it points to), going on past what cannot be removed. Stops once
    // Canceled(); a folder whose entries were not all gone stays. Each
    // failure is also logged.
    SDeletion DeletePath(const std::string& p_strPath);

    // The path with every link and "." or ".." resolved (a link to a name
    // not there yet too), the missing tail kept as written; empty for an
    // empty or relative path.
    static std::string ResolvedPath(const std::string& p_strPath);
    // One of the two resolved folders is the other or lies inside it.
    static bool FoldersOverlap(const std::string& p_strA, const std::string& p_strB);
    // The resolved p_strPath lies strictly inside the resolved p_strFolder.
    static bool LiesInside(const std::string& p_strPath, const std::string& p_strFolder);
    // The block size and count of a file of that size.
    static size_t BlockSize(long long p_nSize) { return p_nSize > kSmallFileLimit ? kLargeBlock : kSmallBlock; }
    static long long BlockCount(long long p_nSize)
    {
        return p_nSize / static_cast<long long>(BlockSize(p_nSize)) + 1;
    }

    void Cancel() { m_bCanceled = true; }
    void ClearCanceled() { m_bCanceled = false; }
    bool Canceled() const { return m_bCanceled; }

protected:
    // Status text: the file being copied or deleted.
    virtual void ShowProgress(const std::string& /*p_strText*/) {}
    // The copy's progress: the percentage of blocks done, or
    // kProgressUnknown for a file of a few blocks (foundation/Progress.h).
    // The caller's progress window may set Canceled() here.
    virtual void ReportProgress(double /*p_dPercent*/) {}
    // A file could not be copied (nothing of it is left at the target).
    virtual ECopyError CopyError(const std::string& /*p_strFile*/) { return eSkipFile; }
    // A removal failed: the message for the system log.
    virtual void LogFailure(const std::string& p_strMessage);
    // The one read of the copy (tests inject failures here).
    virtual ssize_t ReadBlock(int p_fd, void* p_pBuffer, size_t p_nBytes);

private:
    // Copies one file, asking the copy-error alert until it is copied,
    // skipped or the copying is cancelled.
    void CopyOneFile(const std::string& p_strTarget, const std::string& p_strSource);
    // Removes what the folder holds; adds to p_result what went and what
    // stayed. False when anything stayed.
    bool DeleteEntries(int p_fdFolder, const std::string& p_strPath, SDeletion& p_result);

    std::atomic<bool> m_bCanceled{false};
};
