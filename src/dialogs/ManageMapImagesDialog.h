#pragma once
// ManageMapImagesDialog: copies map series from an installation volume (the
// "DVD" folder) to the hard-drive map folder, and deletes series from the
// hard drive. Copying runs on the main thread under a progress window;
// deleting runs on a worker thread whose window changes are queued to the
// main thread. Two folders that overlap are never copied between, and a
// deletion never touches anything outside the hard-drive folder.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "dialogs/MapImageFiles.h"
#include "platform/system/Volumes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CSourceMaps;
class ProgressDialog;
class QListWidget;
class QObject;

class ManageMapImagesDialog : public DialogController, public IManageMapImagesDialog {
public:
    // Fills a list with the series found under a folder.
    using FLoadSeries = std::function<void(const char* p_szRoot, CSourceMaps* p_pList)>;

    static constexpr const char* kState = "ManageMapImages";
    static constexpr const char* kDefaultVolume = "TarnwickInstall";

    ManageMapImagesDialog();
    ~ManageMapImagesDialog() override;

    void SetView(OrografView* p_pView) override;
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    // Where the series of a folder come from (default: the view's).
    void SetSeriesLoader(FLoadSeries p_load) { m_loadSeries = std::move(p_load); }
    // Where the installation volume is looked for (default: this machine's).
    void SetVolumeSource(const platform::SVolumeSource& p_source) { m_volumes = p_source; }

    std::string AutoSaveName() override { return kState; }
    std::string HelpPage() override { return kState; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;
    void WindowWillClose() override;

    // The installation volume's map folder: "Maps" on a mounted volume
    // named "TarnwickInstall", else where the desktop would mount it.
    std::string DefaultDVDMapPath() const;

    void OnChooseDVDMapPath();
    void OnChooseHardDriveMapPath();
    void OnCopyMapsToHardDrive();
    void OnDeleteMapsFromHardDrive();
    void CancelMapCopying();
    void RefreshListBoxes();
    void DoEnableDisable();

    bool Running() const { return m_bRunning; }
    // Waits for a running deletion to end (tests; closing cancels first).
    void WaitForDeletion();
    const CSourceMaps* DVDMaps() const { return m_pasmapDVD.get(); }
    const CSourceMaps* HardDriveMaps() const { return m_pasmapHardDrive.get(); }

private:
    class CFiles;

    std::string BrowseForPath(const std::string& p_strTitle);
    // A chosen folder replaces the field's text.
    void ChoosePath(const char* p_szTitle, const char* p_szField);
    void LoadData();
    void SaveData();
    void SetStatus(const std::string& p_str);
    void DoCopyMaps();
    // Deletes the chosen folders on the worker; the status then says
    // "Map deletion completed" only when every one went, and otherwise names
    // each folder left whole with the reason and each left in part with
    // what stayed of it and why.
    void DoDeleteMaps(const std::string& p_strHardDrive);
    // Runs on the main thread: at once there, queued from the worker.
    void OnMainThread(std::function<void()> p_do);
    void StopWorker();
    void RefreshList(const std::string& p_strFolder, std::unique_ptr<CSourceMaps>& p_pList, QListWidget* p_pTable);
    std::vector<std::string> SelectedFolders(const CSourceMaps* p_pList, QListWidget* p_pTable) const;
    QListWidget* Table(const char* p_szName) const;
    std::string FieldText(const char* p_szName) const;

    OrografView* m_pmvw = nullptr;
    FLoadSeries m_loadSeries;
    platform::SVolumeSource m_volumes;
    std::vector<std::string> m_nsaSelectedMaps;
    std::unique_ptr<CSourceMaps> m_pasmapDVD;
    std::unique_ptr<CSourceMaps> m_pasmapHardDrive;
    std::atomic<bool> m_bRunning{false};
    ProgressDialog* m_dlgProgress = nullptr;
    std::unique_ptr<CFiles> m_pFiles;
    std::thread m_worker;
    std::thread::id m_idMain;
    // The queued window changes of the worker; deleting it drops those not run.
    std::unique_ptr<QObject> m_pReceiver;
    bool m_bRefreshing = false;
};
