/*
 * Copies map series folders and deletes them, working by descriptors and lstat types rather than
 * by names. MergePaths walks a source tree in sorted name order and hands each regular file to
 * CopyOneFile, which retries CopyFileWithProgress for as long as the virtual CopyError answers
 * "retry". Each copy is written to a hidden partial file beside its target and is renamed onto the
 * target only once its byte count matches the source size. DeletePath removes a tree through
 * DeleteEntries, which recurses with openat and unlinkat and records in an SDeletion what stayed;
 * LeftText turns that record into a short message. The atomic cancel flag is checked between
 * entries and between blocks, and once it is set, both walks stop where they are.
 */
#include "dialogs/MapImageFiles.h"

#include "foundation/FilePrimitives.h"
#include "foundation/Progress.h"
#include "platform/system/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {

// Trailing slashes are stripped first, so "a/b/" gives "b". A lone "/" stays "/", and a name with
// no slash comes back whole.
std::string LastComponent(const std::string& p_strPath)
{
    std::string str = p_strPath;
    while (str.size() > 1 && str.back() == '/')
        str.pop_back();
    const size_t n = str.find_last_of('/');
    return n == std::string::npos ? str : str.substr(n + 1);
}

// "a/b" gives "a", "/a" gives "/", and a bare name gives ".", so joining the result with "/"
// always yields a usable folder path.
std::string ParentPath(const std::string& p_strPath)
{
    std::string str = p_strPath;
    while (str.size() > 1 && str.back() == '/')
        str.pop_back();
    const size_t n = str.find_last_of('/');
    if (n == std::string::npos)
        return ".";
    return n == 0 ? "/" : str.substr(0, n);
}

// The places a deletion left that its text names.
constexpr size_t kLeftPlacesNamed = 3;

// "Demo/Topo50/entry": the folder holding p_strFolder, its name and the entry.
std::string EntryProgressText(const std::string& p_strFolder, const std::string& p_strEntry)
{
    // With p_strFolder "/Volumes/Demo/Topo50" and entry "x.img", this gives "Demo/Topo50/x.img".
    return LastComponent(ParentPath(p_strFolder)) + "/" + LastComponent(p_strFolder) + "/" + p_strEntry;
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> SortedEntries(DIR* p_pDir)
{
    std::vector<std::string> astr;
    // readdir returns null both at the end of the stream and on an error, so after an error only
    // the names read so far are returned.
    while (const dirent* pEntry = readdir(p_pDir)) {
        const char* sz = pEntry->d_name;
        if (std::strcmp(sz, ".") != 0 && std::strcmp(sz, "..") != 0)
            astr.emplace_back(sz);
    }
    // Sorting makes copying and deleting go in name order, whatever order the file system lists
    // the entries in.
    std::sort(astr.begin(), astr.end());
    return astr;
}

struct SDirCloser {
    void operator()(DIR* p) const { closedir(p); }
};
using DirPtr = std::unique_ptr<DIR, SDirCloser>;

// Owns one descriptor and closes it at destruction unless Release handed it on; -1 means there is
// none.
class CFd {
public:
    explicit CFd(int p_fd = -1) : m_fd(p_fd) {}
    ~CFd() { Close(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    bool Close()
    {
        // Close with no descriptor counts as success, and the descriptor is forgotten even when
        // close fails, so it is never closed twice.
        const bool bOk = m_fd < 0 || close(m_fd) == 0;
        m_fd = -1;
        return bOk;
    }

private:
    int m_fd;
};

bool WriteAll(int p_fd, const char* p_p, size_t p_n)
{
    // write may take fewer bytes than asked, so the loop resumes after the bytes written and
    // retries after a signal interruption; a write of 0 bytes counts as a failure, so the loop
    // cannot spin.
    while (p_n > 0) {
        const ssize_t n = write(p_fd, p_p, p_n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p_p += n;
        p_n -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string CMapImageFiles::ResolvedPath(const std::string& p_strPath)
{
    // An empty or relative path resolves to empty, which LiesInside and FoldersOverlap take as
    // "no".
    if (p_strPath.empty() || p_strPath[0] != '/')
        return {};
    return ::ResolvedPath(p_strPath.c_str());
}

bool CMapImageFiles::LiesInside(const std::string& p_strPath, const std::string& p_strFolder)
{
    const std::string strPath = ResolvedPath(p_strPath);
    std::string strFolder = ResolvedPath(p_strFolder);
    if (strPath.empty() || strFolder.empty())
        return false;
    // The added slash keeps "/maps/Topo50" from counting as inside "/maps/Topo". Requiring a
    // longer path keeps the folder itself from lying inside itself.
    if (strFolder.back() != '/')
        strFolder += '/';
    return strPath.size() > strFolder.size() && strPath.compare(0, strFolder.size(), strFolder) == 0;
}

bool CMapImageFiles::FoldersOverlap(const std::string& p_strA, const std::string& p_strB)
{
    const std::string strA = ResolvedPath(p_strA);
    const std::string strB = ResolvedPath(p_strB);
    if (strA.empty() || strB.empty())
        return false;
    return strA == strB || LiesInside(strA, strB) || LiesInside(strB, strA);
}

void CMapImageFiles::LogFailure(const std::string& p_strMessage)
{
    syslog(LOG_WARNING, "%s", p_strMessage.c_str());
}

ssize_t CMapImageFiles::ReadBlock(int p_fd, void* p_pBuffer, size_t p_nBytes)
{
    ssize_t n;
    // Retried after a signal interruption; the result is 0 at end of file and -1, with errno set,
    // on failure.
    do
        n = read(p_fd, p_pBuffer, p_nBytes);
    while (n < 0 && errno == EINTR);
    return n;
}

void CMapImageFiles::MergePaths(const std::string& p_strTarget, const std::string& p_strSource)
{
    struct stat st {};
    // A source that cannot be lstat'd, being gone or unreadable, is skipped without any notice.
    if (Canceled() || lstat(p_strSource.c_str(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        ShowProgress(p_strTarget);
        std::error_code ec;
        // A failure to create the folder is ignored here; the open of the partial file then fails
        // and goes to CopyError.
        std::filesystem::create_directories(ParentPath(p_strTarget), ec);
        CopyOneFile(p_strTarget, p_strSource);
        return;
    }
    // Links (and devices, sockets, pipes) are not copied.
    if (!S_ISDIR(st.st_mode))
        return;
    struct stat stTarget {};
    // A missing target folder is created. An existing folder is merged into, keeping the files
    // already there unless a copy replaces them.
    if (lstat(p_strTarget.c_str(), &stTarget) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(p_strTarget, ec);
    } else if (!S_ISDIR(stTarget.st_mode)) {
        // A link or a file where the folder goes: nothing is written through it.
        return;
    }
    const DirPtr pDir(opendir(p_strSource.c_str()));
    if (!pDir)
        return;
    for (const std::string& strEntry : SortedEntries(pDir.get())) {
        if (Canceled())
            return;
        const std::string strSource = p_strSource + "/" + strEntry;
        const std::string strTarget = p_strTarget + "/" + strEntry;
        struct stat stEntry {};
        if (lstat(strSource.c_str(), &stEntry) != 0)
            continue;
        if (S_ISDIR(stEntry.st_mode)) {
            // Subfolders recurse and regular files are copied; links and other entries are passed
            // over without notice.
            MergePaths(strTarget, strSource);
        } else if (S_ISREG(stEntry.st_mode)) {
            ShowProgress(EntryProgressText(p_strSource, strEntry));
            CopyOneFile(strTarget, strSource);
        }
    }
}

void CMapImageFiles::CopyOneFile(const std::string& p_strTarget, const std::string& p_strSource)
{
    // The alert is asked only after a failure that was not a cancellation, so a cancelled copy
    // ends the loop without asking.
    while (!CopyFileWithProgress(p_strTarget, p_strSource) && !Canceled()) {
        switch (CopyError(LastComponent(p_strSource))) {
        case eRetryFile:
            continue;
        case eCancelCopying:
            Cancel();
            return;
        case eSkipFile:
            return;
        }
    }
}

bool CMapImageFiles::CopyFileWithProgress(const std::string& p_strTarget, const std::string& p_strSource)
{
    // O_NOFOLLOW makes the open fail when a link stands at the source path, and fstat on the open
    // descriptor confirms that it is a regular file.
    CFd fdSource(open(p_strSource.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fdSource.Get() < 0 || fstat(fdSource.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const long long nSize = st.st_size;
    // Written beside the target under a name of its own, renamed when whole:
    // the target is never truncated, even when it is the source itself.
    const std::string strPartial =
        ParentPath(p_strTarget) + "/." + LastComponent(p_strTarget) + ".copying" + std::to_string(getpid());
    // Clears a leftover partial of the same name, so that the O_EXCL open can succeed.
    unlink(strPartial.c_str());
    CFd fdTarget(open(strPartial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fdTarget.Get() < 0)
        return false;
    // For a file of 1 000 000 bytes, which is above 100 000, blocks are 262 144 bytes, and the
    // count is 1000000 / 262144 + 1 = 4.
    const size_t nBlock = BlockSize(nSize);
    const long long nBlocks = BlockCount(nSize);
    std::vector<char> buffer(nBlock);
    long long nRead = 0;
    long long nDone = 0;
    bool bFailed = false;
    while (!Canceled()) {
        const ssize_t n = ReadBlock(fdSource.Get(), buffer.data(), nBlock);
        if (n < 0)
            bFailed = true;
        if (n <= 0)
            break;
        nRead += n;
        if (!WriteAll(fdTarget.Get(), buffer.data(), static_cast<size_t>(n))) {
            bFailed = true;
            break;
        }
        // The test uses the count before the increment, so progress is reported on the 1st, 11th,
        // 21st block and so on, the first time as ProgressPercent(1, nBlocks). Files of at most 20
        // blocks report kProgressUnknown.
        if (nDone++ % 10 == 0)
            ReportProgress(nBlocks <= 20 ? kProgressUnknown : ProgressPercent(nDone, nBlocks));
    }
    // The order matters: the rename happens only after the close succeeds. A file that grew or
    // shrank while it was read fails the size test. rename replaces an existing target in one
    // step.
    const bool bWhole = !bFailed && !Canceled() && nRead == nSize && fdTarget.Close() &&
                        rename(strPartial.c_str(), p_strTarget.c_str()) == 0;
    if (!bWhole) {
        // Closing again is harmless after a successful close, and the partial file is removed so
        // nothing is left behind.
        fdTarget.Close();
        unlink(strPartial.c_str());
    }
    return bWhole;
}

std::string CMapImageFiles::SDeletion::Reason() const
{
    // DeleteEntries inserts a folder's file count ahead of its other places, so for a folder where
    // files stayed, this is the error of its first such file.
    return aLeft.empty() ? std::string() : platform::ErrorReason(aLeft.front().nError);
}

std::string CMapImageFiles::SDeletion::LeftText() const
{
    std::string str;
    // Example: strPath "/maps/Topo" with one place {"/maps/Topo/000800", 6, EACCES} gives "6 files
    // in 000800 (Permission denied)". Past three places, " and N more" is added.
    const size_t nNamed = std::min(aLeft.size(), kLeftPlacesNamed);
    for (size_t i = 0; i < nNamed; ++i) {
        const SLeft& left = aLeft[i];
        str += i == 0 ? "" : ", ";
        if (left.nFiles > 0)
            str += std::to_string(left.nFiles) + (left.nFiles == 1 ? " file in " : " files in ");
        // What lies below the folder deleted by its path from there, the folder by its own.
        const bool bBelow = left.strPath.size() > strPath.size() + 1 && left.strPath.starts_with(strPath + "/");
        str += (bBelow ? left.strPath.substr(strPath.size() + 1) : left.strPath) + " (" +
               platform::ErrorReason(left.nError) + ")";
    }
    if (aLeft.size() > nNamed)
        str += " and " + std::to_string(aLeft.size() - nNamed) + " more";
    return str;
}

CMapImageFiles::SDeletion CMapImageFiles::DeletePath(const std::string& p_strPath)
{
    SDeletion result;
    result.strPath = p_strPath;
    const auto left = [&result, &p_strPath](int p_nError) { result.aLeft.push_back({p_strPath, 0, p_nError}); };
    struct stat st {};
    if (lstat(p_strPath.c_str(), &st) != 0) {
        // A path that is already missing is neither removed nor left: the result is empty and does
        // not fail.
        if (errno != ENOENT)
            left(errno);
        return result;
    }
    if (!S_ISDIR(st.st_mode)) {
        // A file or link is unlinked itself, so the target of a link is untouched.
        if (unlink(p_strPath.c_str()) == 0) {
            ++result.nRemoved;
        } else if (const int nError = errno; nError != ENOENT) {
            left(nError);
            LogFailure(platform::ErrorReason(nError) + ": " + p_strPath);
        }
        return result;
    }
    // The folder is opened without following a link put in its place since.
    CFd fd(open(p_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        left(errno);
        return result;
    }
    // Release hands the descriptor to DeleteEntries, whose directory stream closes it; the CFd
    // would otherwise close it a second time.
    const bool bEmptied = DeleteEntries(fd.Release(), p_strPath, result);
    // A cancelled deletion returns at once, leaving the folder and whatever it still holds without
    // any record of them.
    if (Canceled())
        return result;
    if (rmdir(p_strPath.c_str()) == 0) {
        ++result.nRemoved;
        return result;
    }
    const int nError = errno;
    // ENOENT means the folder was removed by someone else: it is not a failure, but it is not
    // counted in nRemoved either.
    if (nError == ENOENT)
        return result;
    // A folder that kept some of its entries stays with them, which are
    // named already.
    if (bEmptied)
        left(nError);
    LogFailure("File " + p_strPath + " not deleted");
    return result;
}

bool CMapImageFiles::DeleteEntries(int p_fdFolder, const std::string& p_strPath, SDeletion& p_result)
{
    // The stream owns the descriptor from here.
    const DirPtr pDir(fdopendir(p_fdFolder));
    if (!pDir) {
        // When fdopendir fails, the descriptor is still this function's to close.
        const int nError = errno;
        close(p_fdFolder);
        p_result.aLeft.push_back({p_strPath, 0, nError});
        return false;
    }
    // The files this folder keeps come first among its places left.
    const size_t iFolderPlace = p_result.aLeft.size();
    SDeletion::SLeft files{p_strPath, 0, 0};
    bool bEmptied = true;
    const auto entryLeft = [&p_result, &bEmptied](const std::string& p_strEntry, int p_nError) {
        p_result.aLeft.push_back({p_strEntry, 0, p_nError});
        bEmptied = false;
    };
    // Entries are addressed relative to this descriptor, so a folder that is renamed or replaced
    // by a link during the walk does not redirect the deletions.
    const int fdFolder = dirfd(pDir.get());
    for (const std::string& strEntry : SortedEntries(pDir.get())) {
        if (Canceled())
            break;
        const std::string strPath = p_strPath + "/" + strEntry;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a folder goes to the unlink
        // branch below.
        if (fstatat(fdFolder, strEntry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                entryLeft(strPath, errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int fdChild = openat(fdFolder, strEntry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fdChild < 0) {
                entryLeft(strPath, errno);
                continue;
            }
            // The recursive call owns fdChild from here on.
            const bool bChildEmptied = DeleteEntries(fdChild, strPath, p_result);
            if (Canceled())
                break;
            if (unlinkat(fdFolder, strEntry.c_str(), AT_REMOVEDIR) == 0) {
                ++p_result.nRemoved;
                continue;
            }
            const int nError = errno;
            if (nError == ENOENT)
                continue;
            LogFailure("File " + strPath + " not deleted");
            // A child that kept entries has named them already, so only a child that was emptied
            // but could not be removed is named here.
            if (bChildEmptied)
                entryLeft(strPath, nError);
            bEmptied = false;
        } else {
            ShowProgress(EntryProgressText(p_strPath, strEntry));
            if (unlinkat(fdFolder, strEntry.c_str(), 0) == 0) {
                ++p_result.nRemoved;
                continue;
            }
            const int nError = errno;
            if (nError == ENOENT)
                continue;
            LogFailure(platform::ErrorReason(nError) + ": " + strPath);
            // Files that stay are gathered into one place per folder, keeping the first error: six
            // failures give one SLeft with nFiles 6.
            if (files.nFiles++ == 0)
                files.nError = nError;
            bEmptied = false;
        }
    }
    if (files.nFiles > 0)
        p_result.aLeft.insert(p_result.aLeft.begin() + static_cast<std::ptrdiff_t>(iFolderPlace), files);
    return bEmptied;
}
