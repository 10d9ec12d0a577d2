/*
 * Holds the system-level helpers: the user, settings, map, database and resource folders, file
 * reading and listing, a debug log, timing, and path and number text utilities. InstalledMapPath
 * looks for a text file next to the default maps folder. It follows the folder that file names
 * when that folder exists, and otherwise falls back to the default, reporting each distinct
 * problem once on stderr. The other helpers are mostly independent. The path helpers split paths
 * at backslashes, and XmlText and ScrollBitmap prepare text and pixels for output.
 */
#include "foundation/SystemUtilities.h"

#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/FilePrimitives.h"
#include "foundation/StringLists.h"
#include "platform/system/Folders.h"
#include "platform/system/NumberText.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <string_view>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const kSettingsFolderName = "Orograf";
const char* const kMapFileName = "DefaultMapPath.txt";

namespace {

// Below Application Support and Documents, the maker's folder holds the maps
// and the database.
constexpr char kMapsFolder[] = "/Tarnwick/Maps";
constexpr char kDatabaseFolder[] = "/Tarnwick/Database";
// The longest path DefaultMapPath.txt may name: the system's own limit.
constexpr size_t kMaxMapFilePath = PATH_MAX - 1;

// The caller owns the returned string.
CAsciiString* NewPath(std::string const& p_str)
{
    return new CAsciiString(p_str.c_str(), static_cast<int>(p_str.size()));
}

std::string Home()
{
    return platform::FolderPath(platform::EFolder::Home);
}

}  // namespace

CAsciiString* CurrentUserPath()
{
    return NewPath(Home());
}

CAsciiString* SettingsPath()
{
    return NewPath(platform::FolderPath(platform::EFolder::Preferences) + "/" + kSettingsFolderName);
}

CAsciiString* DefaultMapPath()
{
    return NewPath(platform::FolderPath(platform::EFolder::ApplicationSupport) + kMapsFolder);
}

namespace {

// The path a map-folder file names: its first line without the blanks and
// line end around it (editors and echo end a file with a line end).
std::string MapFolderNamed(char const* p_sz, size_t p_nLength)
{
    // strnlen stops at the first NUL or at the mapped length, so the mapped bytes need no
    // terminator.
    const std::string strText(p_sz, strnlen(p_sz, p_nLength));
    // strchr also finds the string's terminator when searching for '\0', so NUL is excluded
    // explicitly.
    auto isBlank = [](char p_ch) { return std::strchr(" \t\r\n\v\f", p_ch) != nullptr && p_ch != '\0'; };
    size_t iStart = 0;
    while (iStart < strText.size() && isBlank(strText[iStart]))
        ++iStart;
    // Only the first line counts, and anything after its line end is ignored.
    size_t iEnd = strText.find_first_of("\r\n", iStart);
    if (iEnd == std::string::npos)
        iEnd = strText.size();
    while (iEnd > iStart && isBlank(strText[iEnd - 1]))
        --iEnd;
    return strText.substr(iStart, iEnd - iStart);
}

// A map-folder file that cannot be followed is said once on stderr (the
// options read the map folder more than once), not at every look.
void ReportMapFolderFile(std::string const& p_strMessage)
{
    // Only the last message is remembered, and the mutex guards it between threads. A different
    // message followed by the first one again reports it twice.
    static std::mutex s_mutex;
    static std::string s_strReported;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (p_strMessage == s_strReported)
        return;
    s_strReported = p_strMessage;
    std::fprintf(stderr, "orograf: %s\n", p_strMessage.c_str());
}

}  // namespace

CAsciiString* InstalledMapPath()
{
    std::unique_ptr<CAsciiString> pstrDefault(DefaultMapPath());
    // This drops the trailing "Maps" from ".../Tarnwick/Maps", giving
    // ".../Tarnwick/DefaultMapPath.txt".
    const CAsciiString strFile = pstrDefault->Left(pstrDefault->GetLength() - 4) + kMapFileName;
    if (!FileExists(strFile))
        return pstrDefault.release();
    CFileMapper mapper(strFile);
    // An empty or unmapped file quietly keeps the default folder.
    if (!mapper.Memory() || mapper.Length() <= 0)
        return pstrDefault.release();
    // Read whole: a path cut short could name another folder that exists.
    const std::string strPath =
        MapFolderNamed(reinterpret_cast<char const*>(mapper.Memory()), static_cast<size_t>(mapper.Length()));
    const std::string strFallback = "; the maps are looked for in \"" + std::string(*pstrDefault) + "\"";
    if (strPath.size() > kMaxMapFilePath) {
        ReportMapFolderFile("the map folder named in \"" + std::string(strFile) + "\" is longer than " +
                            std::to_string(kMaxMapFilePath) + " bytes" + strFallback);
    } else if (!strPath.empty()) {
        // Only a folder that exists is followed. The returned string belongs to the caller, like
        // the default does.
        if (FileExists(strPath.c_str()))
            return new CAsciiString(strPath.c_str(), static_cast<int>(strPath.size()));
        ReportMapFolderFile("the map folder \"" + strPath + "\" named in \"" + std::string(strFile) +
                            "\" does not exist" + strFallback);
    }
    // A file whose first line is blank also ends here, without any report.
    return pstrDefault.release();
}

CAsciiString* DefaultDatabasePath()
{
    return NewPath(platform::FolderPath(platform::EFolder::Documents) + kDatabaseFolder);
}

CAsciiString* GetResourcePath()
{
    return NewPath(platform::ResourceFolder());
}

bool ResourceFileExists(char const* p_szName)
{
    // A null name checks the resource folder itself.
    return FileExists((platform::ResourceFolder() + "/" + (p_szName ? p_szName : "")).c_str());
}

CAsciiString* GetDemoMapPath()
{
    return NewPath(platform::ResourceFolder() + "/Maps");
}

CAsciiString GetExePath()
{
    const std::string str = platform::ExecutablePath();
    return CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

int CreateCurrentUserFile(char const* p_szName)
{
    return CreateFile((Home() + "/" + (p_szName ? p_szName : "")).c_str());
}

void GetFileNames(char const* p_szFolder, CAsciiStringVector* p_plist, bool)
{
    if (!p_szFolder || !p_plist)
        return;
    // The list is appended to, not cleared. Entries come in readdir order, and a folder that
    // cannot be opened adds nothing.
    DIR* pDir = opendir(p_szFolder);
    if (!pDir)
        return;
    while (dirent* pEntry = readdir(pDir)) {
        // The entries for the folder itself and its parent are skipped.
        if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
            continue;
        p_plist->Add(new CAsciiString(CAsciiString(p_szFolder) + pEntry->d_name));
    }
    closedir(pDir);
}

COleDateTime GetFileModifiedDate(char const* p_szPath)
{
    struct stat st;
    // A path that cannot be examined gives the current time.
    if (!p_szPath || stat(p_szPath, &st) != 0)
        return COleDateTime::Now();
    // Whole seconds are moved to the absolute-time reference, and the nanoseconds are added as a
    // fraction.
    const double dSeconds = static_cast<double>(st.st_mtim.tv_sec) - platform::kAbsoluteTimeEpochOffset
                          + st.st_mtim.tv_nsec * 1e-9;
    // The seconds are turned into days and added to the day count at that reference.
    return COleDateTime(kDaysAtAbsoluteTimeZero + dSeconds / 86400.0);
}

CByteStream* ReadCurrentUserFile(char const* p_szName)
{
    return ReadFile((Home() + "/" + (p_szName ? p_szName : "")).c_str());
}

void Debug(char const* p_sz)
{
    const std::string strFolder = Home() + "/Debug";
    if (!platform::MakeFolders(strFolder))
        return;
    // O_APPEND adds every message at the end of the log, and the file is created with mode 0644 if
    // missing.
    const int fd = open((strFolder + "/Log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* p = p_sz ? p_sz : "";
    size_t n = strlen(p);
    // A write may take fewer bytes than asked, so the loop continues from where it stopped. It
    // retries after EINTR and gives up on any other error.
    while (n > 0) {
        const ssize_t nWritten = write(fd, p, n);
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        p += nWritten;
        n -= static_cast<size_t>(nWritten);
    }
    close(fd);
}

double GetTickCount()
{
    return platform::AbsoluteTimeNow();
}

double Elapsed(double p_dFrom, double p_dTo)
{
    // The result is 0 when the end is not later than the start, so it is never negative.
    return p_dFrom < p_dTo ? p_dTo - p_dFrom : 0;
}

double ElapsedSince(double p_dStamp)
{
    return Elapsed(p_dStamp, GetTickCount());
}

CAsciiString Extension(CAsciiString p_strPath)
{
    // "a.b.txt" gives "txt". A path with no dot gives an empty string.
    const int i = p_strPath.ReverseFind('.');
    return i < 0 ? CAsciiString() : p_strPath.Mid(i + 1);
}

bool HasCompressedExtension(CAsciiString p_strPath)
{
    CAsciiString strExtension = Extension(p_strPath);
    // Upper-casing makes the comparison ignore case, so "x.zip" matches as well.
    strExtension.MakeUpper();
    for (char const* sz : {"ZIP", "TAR", "Z", "XXE"})
        if (strExtension.Compare(sz) == 0)
            return true;
    return false;
}

void SplitPath(CAsciiString& p_strPath, CAsciiString& p_strFolder, CAsciiString& p_strFile)
{
    // The path is copied first because the caller may pass the same string as the folder or the
    // file.
    const CAsciiString strPath(p_strPath);
    // "C:\a\b.txt" gives "C:\a" and "b.txt". "C:" gives "C:" and "". "b.txt" gives "" and "b.txt".
    const int i = strPath.ReverseFind('\\');
    if (i >= 0) {
        p_strFolder = strPath.Left(i);
        p_strFile = strPath.Mid(i + 1);
    } else if (strPath.Find(':') >= 0) {
        p_strFolder = strPath;
        p_strFile = "";
    } else {
        p_strFolder = "";
        p_strFile = strPath;
    }
}

CAsciiString ShortPath(CAsciiString p_strPath)
{
    CAsciiString strFolder, strFile;
    SplitPath(p_strPath, strFolder, strFile);
    // The two leading backslashes of a "\\server" folder are skipped when looking for the first
    // separator.
    const int iStart = (strFolder.GetLength() > 2 && strFolder[0] == '\\' && strFolder[1] == '\\') ? 2 : 0;
    const int iFirst = strFolder.Find('\\', iStart);
    // A path of 50 characters or fewer, or one with no separator past its root, is returned whole.
    if (p_strPath.GetLength() <= 50 || iFirst < 0)
        return strFolder + "\\" + strFile;

    // The root up to and including the first backslash is always kept.
    CAsciiString strResult = strFolder.Left(iFirst + 1);
    std::vector<CAsciiString> vComponents;
    for (int i = iFirst + 1;;) {
        const int iNext = strFolder.Find('\\', i);
        if (iNext < 0) {
            vComponents.push_back(strFolder.Mid(i));
            break;
        }
        vComponents.push_back(strFolder.Mid(i, iNext - i));
        i = iNext + 1;
    }
    const int nFile = strFile.GetLength();
    for (size_t i = 0; i + 1 < vComponents.size(); ++i) {
        // The first component after the root is always kept. Each later middle component becomes
        // "..\" once adding it would bring the text and file name to 40 characters.
        if (i > 0 && strResult.GetLength() + vComponents[i].GetLength() + 1 + nFile >= 40)
            strResult += "..\\";
        else
            strResult += vComponents[i] + "\\";
    }
    // The last folder is kept only if the result with the file name stays under 50 characters.
    if (strResult.GetLength() + nFile >= 50)
        strResult += "..\\";
    else
        strResult += vComponents.back() + "\\";
    return strResult + strFile;
}

unsigned int ExtractUINT(CAsciiString& p_str)
{
    // "12,34" returns 12 and leaves "34". Text without a comma is read whole and emptied.
    const int i = p_str.Find(',');
    if (i < 0) {
        const int n = p_str.AsInteger();
        p_str = "";
        return static_cast<unsigned int>(n);
    }
    const int n = p_str.Left(i).AsInteger();
    p_str = p_str.Mid(i + 1);
    return static_cast<unsigned int>(n);
}

char const* stristr(char const* p_szText, char const* p_szFind)
{
    if (!p_szText || !p_szFind)
        return nullptr;
    const size_t nFind = strlen(p_szFind);
    // An empty search text matches at the end of the text, not at its start.
    if (nFind == 0)
        return p_szText + strlen(p_szText);
    for (char const* p = p_szText; *p; ++p)
        if (strncasecmp(p, p_szFind, nFind) == 0)
            return p;
    return nullptr;
}

int CompareNumeric(char const* p_sz1, char const* p_sz2)
{
    // The subtraction is done in 64 bits and then clamped, so "2147483647" against "-1" gives
    // INT_MAX rather than wrapping.
    const long long n = static_cast<long long>(platform::ParseIntPrefix(p_sz1 ? p_sz1 : ""))
                      - platform::ParseIntPrefix(p_sz2 ? p_sz2 : "");
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

bool Equal(double p_d1, double p_d2)
{
    if (p_d1 == p_d2)
        return true;
    // Values within 0.1% of the larger one count as equal: 1000 and 1000.5 are equal. A zero
    // against any non-zero value is not, and NaN never equals anything.
    return std::fabs(p_d1 - p_d2) / std::max(std::fabs(p_d1), std::fabs(p_d2)) < 0.001;
}

std::string XmlText(char const* p_szText)
{
    std::string str;
    if (!p_szText)
        return str;
    // A text stored before imports converted it may still be Windows-1252:
    // it is written as the map shows it.
    const std::string strUtf8 = platform::Utf8OrWindows1252(p_szText);
    std::string_view strRest(strUtf8);
    while (!strRest.empty()) {
        char32_t ch = 0;
        // A length of 0 marks a byte that does not start a valid character. It is replaced with
        // U+FFFD, and the scan moves on one byte.
        const size_t n = platform::Utf8CharacterAt(strRest, ch);
        // U+FFFE and U+FFFF are no XML characters either.
        if (n == 0 || ch == 0xFFFE || ch == 0xFFFF) {
            str += "\xEF\xBF\xBD";
            strRest.remove_prefix(n == 0 ? 1 : n);
            continue;
        }
        if (n == 1) {
            const auto c = static_cast<unsigned char>(strRest.front());
            strRest.remove_prefix(1);
            // Control characters other than TAB, LF and CR are dropped, since XML does not allow
            // them.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                continue;
            switch (c) {
            case '&': str += "&amp;"; break;
            case '<': str += "&lt;"; break;
            case '>': str += "&gt;"; break;
            case '\'': str += "&apos;"; break;
            case '"': str += "&quot;"; break;
            default: str += static_cast<char>(c); break;
            }
            continue;
        }
        // Multi-byte characters are copied unchanged.
        str.append(strRest.substr(0, n));
        strRest.remove_prefix(n);
    }
    return str;
}

CAsciiString FriendlyFileLength(unsigned long p_nLength)
{
    // 4095 is written as "4095" and 4096 as "4 KB". Kilobytes are rounded down.
    const std::string str = p_nLength > 4095 ? platform::FormatNumber("%lu KB", p_nLength / 1024)
                                             : platform::FormatNumber("%lu", p_nLength);
    return CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

void ScrollBitmap(void* p_pBits, int p_nWidth, int p_nHeight, platform::CRect2D& p_rectTo,
                  platform::CRect2D& p_rectFrom)
{
    if (!p_pBits || p_nWidth <= 0 || p_nHeight <= 0)
        return;
    // Non-finite values become -1, which fails the checks below, and large ones are clamped before
    // conversion.
    const auto Whole = [](double p_d) {
        return std::isfinite(p_d) ? static_cast<long long>(std::clamp(p_d, -1e12, 1e12)) : -1LL;
    };
    const long long nWidth = Whole(p_rectFrom.size.width);
    const long long nHeight = Whole(p_rectFrom.size.height);
    const long long xFrom = Whole(p_rectFrom.origin.x), yFrom = Whole(p_rectFrom.origin.y);
    const long long xTo = Whole(p_rectTo.origin.x), yTo = Whole(p_rectTo.origin.y);
    const auto Inside = [&](long long p_x, long long p_y) {
        // Both rectangles must lie wholly inside the bitmap, or nothing is copied.
        return p_x >= 0 && p_y >= 0 && p_x + nWidth <= p_nWidth && p_y + nHeight <= p_nHeight;
    };
    if (nWidth <= 0 || nHeight <= 0 || !Inside(xFrom, yFrom) || !Inside(xTo, yTo))
        return;
    uint32_t* pPixels = static_cast<uint32_t*>(p_pBits);
    // Copying through a scratch buffer keeps overlapping source and destination rectangles intact.
    std::vector<uint32_t> vScratch(static_cast<size_t>(nWidth * nHeight));
    for (long long r = 0; r < nHeight; ++r) {
        // Rows are stored bottom-up: with a height of 100, y = 0 is stored row 99. Pixels are 4
        // bytes each.
        const long long nRow = p_nHeight - (yFrom + r) - 1;
        memcpy(vScratch.data() + r * nWidth, pPixels + nRow * p_nWidth + xFrom, static_cast<size_t>(nWidth) * 4);
    }
    for (long long r = 0; r < nHeight; ++r) {
        const long long nRow = p_nHeight - (yTo + r) - 1;
        memcpy(pPixels + nRow * p_nWidth + xTo, vScratch.data() + r * nWidth, static_cast<size_t>(nWidth) * 4);
    }
}

bool IsWin9XOS() { return false; }
bool IsWin2000OrLater() { return true; }
bool FileTimeStoredAsUTC(CAsciiString) { return true; }
CAsciiString GetFullExePath() { return CAsciiString(); }
CAsciiString GetAppDataPath() { return CAsciiString(); }
CAsciiString BrowsePath(char const*) { return CAsciiString(); }
CAsciiString GetFileVersion(char const*) { return CAsciiString(); }
unsigned long FileSize(char const*) { return 0; }
CByteStream* ReadFile(char const*) { return nullptr; }
void GetDirectoryNames(CAsciiString, CStringVector*) {}
void GetFileNames(CAsciiString, CAsciiString, bool, CStringDoublePairVector*) {}
void Debug(CByteStream*) {}
bool CreatePath(CAsciiString, CAsciiString) { return true; }

bool CreatePath(char const* p_szPath)
{
    if (!p_szPath)
        return false;
    // Returns true only for a path that begins with two backslashes or contains a colon.
    return (p_szPath[0] == '\\' && p_szPath[1] == '\\') || strchr(p_szPath, ':') != nullptr;
}
