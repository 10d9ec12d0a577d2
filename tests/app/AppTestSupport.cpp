/*
 * Gives the main-window tests their shared fixtures. CAppHome builds a temporary root with home,
 * config, data, state, map and resource folders, and points the environment variables at them for
 * its own lifetime. It fills the resources with the built .dat tables and legend links, and the
 * map folder with demo series links. State files are written and read as a 4-byte little-endian
 * length followed by NUL-terminated key and value strings. CStateWriteOrder uses inotify to report
 * which state files were renamed into place. Small helpers measure distances, fake a failing
 * rename, list folders and locate red pixels.
 */
#include "AppTestSupport.h"

#include <QImage>
#include <QPointF>

#include "TableFileWriter.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace apptest {

uint32_t SaveNewFeature(COrografObjectManager& p_manager, CUserFeature* p_pFeature)
{
    // Projection and bounds are set before the save. The id is read before the save so that it can
    // be answered, and the feature holds one extra reference for the length of the save.
    p_pFeature->SetProjection(eProjNZTM);
    p_pFeature->CalcFeatureBounds();
    p_pFeature->SetId(static_cast<uint32_t>(p_manager.GetNextId(1)));
    const uint32_t nId = p_pFeature->Id();
    p_pFeature->AddRef();
    const bool bSaved = p_manager.MaintainDatabaseObject(p_pFeature, eMaintainSave);
    p_pFeature->Release();
    return bSaved ? nId : 0;
}

const std::vector<std::string>& AllDemoSeries()
{
    static const std::vector<std::string> s_astr = {"Topo50",   "Topo50Enc",       "Topo50Overlay",
                                                    "Vector50", "Vector50.sqlite", "Topo250"};
    return s_astr;
}

CAppHome::CAppHome()
{
    // These folders must exist before the environment points at them and before DefaultMapPath.txt
    // is written below them.
    for (const char* sz : {"home/.config", "home/.local/share/Tarnwick", "home/.local/state", "maps/Demo",
                           "resources"})
        fs::create_directories(Root() + "/" + sz);
    const std::pair<const char*, std::string> aEnv[] = {
        {"HOME", Root() + "/home"},
        {"XDG_CONFIG_HOME", Root() + "/home/.config"},
        {"XDG_DATA_HOME", Root() + "/home/.local/share"},
        {"XDG_STATE_HOME", Root() + "/home/.local/state"},
        {"OROGRAF_RESOURCES", ResourceFolder()},
    };
    for (const auto& [szName, strValue] : aEnv)
        m_aEnv.push_back(std::make_unique<testsupport::CScopedEnv>(szName, strValue.c_str()));
    m_aEnv.push_back(std::make_unique<testsupport::CScopedEnv>("XDG_DOCUMENTS_DIR", nullptr));
    // The map folder by default: named as a build-time installation is.
    testsupport::WriteWholeFile(Root() + "/home/.local/share/Tarnwick/DefaultMapPath.txt", MapRoot());
    const std::string strBuilt = std::string(OROGRAF_BUILD_RESOURCES);
    // Only the .dat tables are copied; the legend folders are linked, not copied.
    for (const auto& entry : fs::directory_iterator(strBuilt))
        if (entry.path().extension() == ".dat")
            fs::copy_file(entry.path(), ResourceFolder() + "/" + entry.path().filename().string());
    // The demo legends' tiles, as the build made them.
    for (const char* szLegend : {"Legend50", "VectorLegend50"})
        fs::create_directory_symlink(strBuilt + "/" + szLegend, ResourceFolder() + "/" + szLegend);
    InstallSeries(AllDemoSeries());
}

CAppHome::~CAppHome() = default;

std::vector<std::pair<std::string, std::string>> CAppHome::Environment() const
{
    // These are the same values the constructor sets for this process, so a child process started
    // with them sees the same home.
    return {{"HOME", Root() + "/home"},
            {"XDG_CONFIG_HOME", Root() + "/home/.config"},
            {"XDG_DATA_HOME", Root() + "/home/.local/share"},
            {"XDG_STATE_HOME", Root() + "/home/.local/state"},
            {"OROGRAF_RESOURCES", ResourceFolder()}};
}

void CAppHome::InstallSeries(const std::vector<std::string>& p_astrSeries)
{
    const std::string strDemo = MapRoot() + "/Demo";
    // The folder is emptied first, so series from an earlier call do not remain. Each name becomes
    // a symlink into the build's demo maps, whether it is a folder or a database file.
    fs::remove_all(strDemo);
    fs::create_directories(strDemo);
    for (const std::string& str : p_astrSeries)
        fs::create_symlink(std::string(OROGRAF_DEMO_MAPS) + "/Demo/" + str, strDemo + "/" + str);
}

void CAppHome::WriteSeriesTable(const std::function<void(std::vector<std::string>&)>& p_edit)
{
    // Every line, the last included, gets a "\n" when the lines are joined again. An ASSERT
    // failure here returns only from this function, so callers must check HasFatalFailure
    // themselves.
    std::istringstream in(testsupport::ReadWholeFile(std::string(OROGRAF_SOURCE_DIR) + "/resources/data/src/Series.csv"));
    std::vector<std::string> astrLines;
    for (std::string str; std::getline(in, str);)
        astrLines.push_back(str);
    p_edit(astrLines);
    std::string strCsv;
    for (const std::string& str : astrLines)
        strCsv += str + "\n";
    CTableFileWriter writer;
    std::string strError;
    ASSERT_TRUE(ReadTypedCsv(strCsv, writer, strError)) << strError;
    ASSERT_TRUE(writer.SaveToFile((ResourceFolder() + "/Series.dat").c_str(), strError)) << strError;
}

void CAppHome::WriteSeriesBytes(const std::string& p_strBytes)
{
    testsupport::WriteWholeFile(ResourceFolder() + "/Series.dat", p_strBytes);
}

void CAppHome::WriteState(const std::string& p_strName, const std::vector<std::pair<std::string, std::string>>& p_aValues)
{
    std::string strBlock;
    for (const auto& [strKey, strValue] : p_aValues)
        strBlock += strKey + '\0' + strValue + '\0';
    // The block length is written low byte first. For example, {"a", "bc"} gives the block
    // "a\0bc\0" of 5 bytes and the header 05 00 00 00.
    const uint32_t n = static_cast<uint32_t>(strBlock.size());
    std::string strFile(4, '\0');
    for (int i = 0; i < 4; ++i)
        strFile[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    const std::string strPath = SettingsFile(p_strName);
    fs::create_directories(fs::path(strPath).parent_path());
    testsupport::WriteWholeFile(strPath, strFile + strBlock);
}

std::vector<std::pair<std::string, std::string>> CAppHome::ReadState(const std::string& p_strName) const
{
    std::vector<std::pair<std::string, std::string>> aValues;
    const std::string strFile = testsupport::ReadWholeFile(SettingsFile(p_strName));
    // The length header is skipped, not checked. Text after the last NUL is dropped, and so is a
    // key left without a value.
    if (strFile.size() < 4)
        return aValues;
    std::vector<std::string> astrParts;
    std::string strPart;
    for (size_t i = 4; i < strFile.size(); ++i) {
        if (strFile[i] == '\0') {
            astrParts.push_back(strPart);
            strPart.clear();
        } else {
            strPart += strFile[i];
        }
    }
    for (size_t i = 0; i + 1 < astrParts.size(); i += 2)
        aValues.emplace_back(astrParts[i], astrParts[i + 1]);
    return aValues;
}

std::string CAppHome::StateValue(const std::string& p_strName, const std::string& p_strKey) const
{
    // The first pair with a matching key wins. A missing key and an empty value both answer an
    // empty string.
    for (const auto& [strKey, strValue] : ReadState(p_strName))
        if (strKey == p_strKey)
            return strValue;
    return {};
}

double SemicircleDistance(int p_nLat1, int p_nLon1, int p_nLat2, int p_nLon2)
{
    // 2^31 semicircles make 180 degrees. Longitude differences are scaled by the cosine of the
    // first latitude, a flat approximation. For example, a latitude difference of about 11930465
    // semicircles is one degree, or 111195 m.
    constexpr double kDegrees = 180.0 / 2147483648.0;
    constexpr double kMetresPerDegree = 111195.0;
    const double dLat = (static_cast<double>(p_nLat1) - p_nLat2) * kDegrees * kMetresPerDegree;
    const double dLon = (static_cast<double>(p_nLon1) - p_nLon2) * kDegrees * kMetresPerDegree *
                        std::cos(p_nLat1 * kDegrees * M_PI / 180);
    return std::hypot(dLat, dLon);
}

// The descriptor is non-blocking, so Names returns once the queue is drained. Only the folder and
// the subfolders present at this moment are watched.
CStateWriteOrder::CStateWriteOrder(const std::string& p_strFolder) : m_nFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    fs::create_directories(p_strFolder);
    std::vector<std::string> astrFolders = {p_strFolder};
    for (const auto& entry : fs::directory_iterator(p_strFolder))
        if (entry.is_directory())
            astrFolders.push_back(entry.path().string());
    for (const std::string& str : astrFolders) {
        const int nWatch = inotify_add_watch(m_nFd, str.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        // Events from a subfolder are reported as "sub/name", and those from the folder itself
        // without a prefix.
        const std::string strPrefix = str == p_strFolder ? "" : fs::path(str).filename().string() + "/";
        m_aWatches.emplace_back(nWatch, strPrefix);
    }
}

CStateWriteOrder::~CStateWriteOrder()
{
    close(m_nFd);
}

std::vector<std::string> CStateWriteOrder::Names()
{
    std::vector<std::string> astr;
    alignas(inotify_event) char ach[65536];
    for (;;) {
        // The read loop ends when nothing is queued, because a non-blocking read then returns -1.
        const ssize_t n = read(m_nFd, ach, sizeof ach);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(ach + i);
            std::string strName = pEvent->len ? pEvent->name : "";
            // Each state file is replaced through a temporary file: the
            // rename is the moment it is written.
            if (strName.size() > 3 && strName.ends_with(".bs") && (pEvent->mask & IN_MOVED_TO)) {
                for (const auto& [nWatch, strPrefix] : m_aWatches)
                    if (nWatch == pEvent->wd)
                        astr.push_back(strPrefix + strName.substr(0, strName.size() - 3));
            }
            // Each record is the fixed header followed by len bytes of name, so the next record
            // starts after both.
            i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
    }
    return astr;
}

int FailingRename(const char*, const char*)
{
    // The failure is reported the way rename reports one: -1 with errno set.
    errno = ENOSPC;
    return -1;
}

std::vector<std::string> FolderListing(const std::string& p_strFolder)
{
    std::vector<std::string> astr;
    for (const auto& entry : std::filesystem::directory_iterator(p_strFolder))
        astr.push_back(entry.path().filename().string());
    // Sorting makes the result independent of directory iteration order.
    std::sort(astr.begin(), astr.end());
    return astr;
}

std::optional<QPointF> PureRedCentre(const QImage& p_image)
{
    // Converting to RGB32 makes pixel() answer 0xAARRGGBB, so the mask drops the alpha. Only exact
    // 0xFF0000 counts as red.
    const QImage image = p_image.convertToFormat(QImage::Format_RGB32);
    double dX = 0;
    double dY = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) {
                // Each pixel counts at its centre, so a lone red pixel at (3, 4) gives (3.5, 4.5).
                dX += x + 0.5;
                dY += y + 0.5;
                ++n;
            }
    if (n == 0)
        return std::nullopt;
    return QPointF(dX / n, dY / n);
}

}  // namespace apptest
