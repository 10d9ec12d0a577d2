#pragma once
// What the main-window tests share: a private home for one start of the
// program (settings, data and documents folders, a resources folder with
// its own Series table, a map folder holding chosen demo series), the saved
// states read and written the way the program keeps them, and the order in
// which the program replaces state files.

#include "TestSupport.h"

#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class COrografObjectManager;
class CUserFeature;

class QImage;
class QPointF;

namespace apptest {

// Saves a feature made in the demo's grid (NZTM) into a store that no view
// holds yet, under the store's next id; answers the id, 0 when refused.
uint32_t SaveNewFeature(COrografObjectManager& p_manager, CUserFeature* p_pFeature);

// Every demo series folder (or database) below "Demo/".
const std::vector<std::string>& AllDemoSeries();

class CAppHome {
public:
    // A new home with the demo installation's tables and every demo series.
    CAppHome();
    ~CAppHome();

    const std::string& Root() const { return m_folder.Path(); }
    std::string SettingsFolder() const { return Root() + "/home/.config/Orograf"; }
    std::string SettingsFile(const std::string& p_strState) const
    {
        return SettingsFolder() + "/" + p_strState + ".bs";
    }
    std::string DatabaseFolder() const { return Root() + "/home/Documents/Tarnwick/Database"; }
    std::string StoreFile() const { return DatabaseFolder() + "/UserFeatures.sqlite"; }
    std::string MapRoot() const { return Root() + "/maps"; }
    std::string ResourceFolder() const { return Root() + "/resources"; }
    // The environment a program started for this home needs.
    std::vector<std::pair<std::string, std::string>> Environment() const;

    // The map folder holds only these demo series ("Topo50", "Vector50.sqlite").
    void InstallSeries(const std::vector<std::string>& p_astrSeries);
    // The Series table written from the demo CSV after p_edit changed its lines.
    void WriteSeriesTable(const std::function<void(std::vector<std::string>&)>& p_edit);
    void WriteSeriesBytes(const std::string& p_strBytes);

    // States as the program writes them (one parameter block).
    void WriteState(const std::string& p_strName, const std::vector<std::pair<std::string, std::string>>& p_aValues);
    // The values of a state file, or an empty list.
    std::vector<std::pair<std::string, std::string>> ReadState(const std::string& p_strName) const;
    std::string StateValue(const std::string& p_strName, const std::string& p_strKey) const;

private:
    testsupport::CTempFolder m_folder;
    std::vector<std::unique_ptr<testsupport::CScopedEnv>> m_aEnv;
};

// Holds one reference of a persistent object (a feature) and releases it.
struct SReleaser {
    template <typename T> void operator()(T* p_p) const
    {
        if (p_p)
            p_p->Release();
    }
};
template <typename T> using TReleased = std::unique_ptr<T, SReleaser>;

// Distance in metres between two semicircle positions (small distances).
double SemicircleDistance(int p_nLat1, int p_nLon1, int p_nLat2, int p_nLon2);

// The names of the state files replaced below a folder (and one subfolder
// level) while it watches, in order.
class CStateWriteOrder {
public:
    explicit CStateWriteOrder(const std::string& p_strFolder);
    ~CStateWriteOrder();
    std::vector<std::string> Names();

private:
    int m_nFd;
    std::vector<std::pair<int, std::string>> m_aWatches;
};

// A rename that always fails, as on a full disk (for SetFileRenameFunction).
int FailingRename(const char* p_szFrom, const char* p_szTo);
// The names in a folder, sorted.
std::vector<std::string> FolderListing(const std::string& p_strFolder);

// The centre of the picture's pure red pixels (from the top-left), the
// overview's spot; none: nullopt.
std::optional<QPointF> PureRedCentre(const QImage& p_image);

}  // namespace apptest
