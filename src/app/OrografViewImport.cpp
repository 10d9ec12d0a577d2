// The main view's commands that move features between the store and files:
// the one import command for every file type, the export through the save
// panel, e-mailing features as GPX, and the menu actions on the closest
// feature and on the features near the context point.

#include "app/OrografView.h"

#include "app/ProgressDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/SystemUtilities.h"
#include "platform/system/Folders.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The types offered by the import panel; each has its own branch in ImportUserFeaturesFromFile,
// matched there in upper case.
const std::vector<std::string> kastrImportTypes = {"gpx", "tcx", "csv", "xmlf", "fit"};
// Only these can be chosen on save, since the panel allows no other types; each maps to one
// exporter by its upper-case extension.
const std::vector<std::string> kastrExportTypes = {"gpx", "xmlf", "csv"};
constexpr char kszNoFeaturesInRange[] = "No features within the specified range";

// The extension without its dot, upper case.
std::string UpperExtension(const std::string& p_strPath)
{
    // extension() keeps the leading dot and is empty for a name without one, so "trip.gpx" gives
    // ".gpx", then "GPX", while "trip" gives "".
    std::string str = std::filesystem::path(p_strPath).extension().string();
    if (!str.empty())
        str.erase(0, 1);
    // Only ASCII a to z are raised, so other bytes pass through unchanged and the result does not
    // depend on the locale.
    for (char& c : str)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return str;
}

}  // namespace

void OrografView::SetImportReader(const std::string& p_strType, FImportReader p_fn)
{
    // Lookups use the upper-case extension, so a reader is found only under a key such as "GPX".
    // Setting a key again replaces the earlier reader.
    m_mapImportReaders[p_strType] = std::move(p_fn);
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromFile(const std::string& p_strPath)
{
    const std::string strType = UpperExtension(p_strPath);
    const char* szPath = p_strPath.c_str();
    // A registered, non-empty reader takes precedence over the built-in one for its type; an empty
    // function falls through to the branches below.
    if (auto it = m_mapImportReaders.find(strType); it != m_mapImportReaders.end() && it->second)
        return it->second(szPath);
    if (strType == "GPX")
        return ImportUserFeaturesFromGPXFile(szPath, false);
    if (strType == "XMLF")
        return ImportUserFeaturesFromXMLFile(szPath);
    if (strType == "TCX")
        return ImportUserFeaturesFromTCXFile(szPath);
    if (strType == "CSV")
        return ImportUserFeaturesFromCSVFile(szPath);
    if (strType == "FIT")
        return ImportUserFeaturesFromFITFile(szPath);
    // An unknown extension, or none, gives null, which the import command takes as nothing to
    // import and reports nothing.
    return nullptr;
}

void OrografView::OnImportFromXMLFile()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pom)
        return;
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    platform::SFilePanel panel;
    panel.strTitle = kszImportPanelTitle;
    panel.astrTypes = kastrImportTypes;
    panel.bCanCreateFolders = true;
    const std::vector<std::string> astrChosen = pSystem->FilePanels().RunOpen(panel, pParent);
    // An empty result means the panel was cancelled; more than one chosen file is ignored as well.
    if (astrChosen.size() != 1)
        return;
    const std::string& strPath = astrChosen.front();

    // Owned here for the whole command: the import dialog gets only a raw pointer, and the
    // collection must outlive its DoModal.
    std::unique_ptr<CDatabaseObjectCollection> pCollection;
    {
        // The inner braces close the progress window before the import dialog opens, and also on
        // the early returns from the catch blocks.
        CScopedProgress progress(pParent, "Loading features", false, &m_dlgProgress);
        // The readers tell their own errors; anything thrown out of one
        // (a failed allocation, a reader fault) is told here, once, and
        // ends the command.
        try {
            pCollection.reset(ImportUserFeaturesFromFile(strPath));
        } catch (const std::exception& e) {
            ShowFileError(e.what(), strPath.c_str());
            return;
        } catch (...) {
            ShowFileError("Import failed", strPath.c_str());
            return;
        }
    }
    // A reader that returned null has already told its own error, so nothing more is shown here.
    if (!pCollection || !m_featureDialogs.newImport)
        return;
    std::unique_ptr<IImportUserFeaturesDialog> pDialog = m_featureDialogs.newImport();
    if (!pDialog)
        return;
    pDialog->SetUserFeatures(pCollection.get());
    pDialog->SetView(this);
    // With no viewport, a default-constructed point is passed as the reference point.
    pDialog->SetReferencePoint(m_pmvp ? m_pmvp->WorldCenter() : CWorldPoint());
    pDialog->DoModal("ImportUserFeaturesDialog", pParent);
}

bool OrografView::ExportUserFeaturesToFile(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !p_pFeatures)
        return false;
    platform::SFilePanel panel;
    panel.strTitle = kszExportPanelTitle;
    panel.astrTypes = kastrExportTypes;
    panel.bAllowOtherTypes = false;
    panel.bCanCreateFolders = true;
    panel.shouldShow = [](const std::string& p_str) { return PanelShouldShowFilename(kszExportPanelTitle, p_str); };
    // No path means the save panel was cancelled; nothing is written.
    const std::optional<std::string> strPath = pSystem->FilePanels().RunSave(panel, p_pParent);
    if (!strPath)
        return false;
    const std::string strType = UpperExtension(*strPath);
    // The progress window lasts through the export call it returns from and closes when the
    // function leaves.
    CScopedProgress progress(p_pParent, "Export features", true, &m_dlgProgress);
    if (strType == "GPX")
        return ExportUserFeaturesToGpxFile(p_pParent, p_pFeatures, strPath->c_str(), nullptr, false);
    if (strType == "XMLF")
        return ExportUserFeaturesToXmlFile(p_pParent, p_pFeatures, strPath->c_str());
    if (strType == "CSV")
        return ExportUserFeaturesToCsvFile(p_pParent, p_pFeatures, strPath->c_str());
    // A type with no exporter writes nothing and returns false.
    return false;
}

bool OrografView::SendUserFeaturesByEmail(CDatabaseObjectCollection* p_pFeatures)
{
    if (!p_pFeatures)
        return false;
    // The tick count is reduced modulo 10000, so 1234567 gives 4567, which keeps the number handed
    // to NewAttachmentPath below 10000.
    const int nTicks = static_cast<int>(static_cast<int64_t>(GetTickCount()) % 10000);
    const std::string strPath = NewAttachmentPath(platform::TemporaryFolder(), nTicks);
    // An empty path means no attachment file could be set up, so the export is not tried.
    if (strPath.empty()) {
        ShowAlert("Error", "Export failed");
        return false;
    }
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    if (!ExportUserFeaturesToGpxFile(pParent, p_pFeatures, strPath.c_str(), nullptr, false)) {
        // Nothing to send: the private folder goes too.
        std::remove(strPath.c_str());
        // rmdir removes the folder only once it is empty, which is why the file is removed first.
        rmdir(std::filesystem::path(strPath).parent_path().c_str());
        return false;
    }
    // On success the file is left in place for the mail to attach.
    return SendFileByEmail(strPath.c_str());
}

void OrografView::OnManageUserFeatures()
{
    if (!m_featureDialogs.newManage)
        return;
    // The manage dialog arrives as a raw pointer and is not deleted here, unlike the dialogs held
    // in unique_ptr elsewhere in this file.
    if (IManageUserFeaturesDialog* pDialog = m_featureDialogs.newManage()) {
        pDialog->SetView(this);
        pDialog->Show();
    }
}

void OrografView::OnOneFeatureExportToFile()
{
    if (!m_pufClosest)
        return;
    // A collection of just the closest feature lets the single-feature commands use the same
    // export and mail paths as the nearby ones.
    CDatabaseObjectCollection collection(m_pufClosest);
    ExportUserFeaturesToFile(m_env.pWindow ? m_env.pWindow->Window() : nullptr, &collection);
}

void OrografView::OnOneFeatureEmailGpx()
{
    if (!m_pufClosest)
        return;
    CDatabaseObjectCollection collection(m_pufClosest);
    SendUserFeaturesByEmail(&collection);
}

namespace {

// The proximity dialog run with the saved-data name; the distance on OK.
std::optional<int> AskProximity(const SFeatureDialogs& p_dialogs, const char* p_szSaveDataName,
                                platform::IWindow* p_pParent)
{
    // nullopt covers three cases: no factory, a factory that made no dialog, or a cancelled
    // dialog. Callers then do nothing and show no message.
    if (!p_dialogs.newProximity)
        return std::nullopt;
    std::unique_ptr<IProximityDialog> pDialog = p_dialogs.newProximity();
    if (!pDialog)
        return std::nullopt;
    // The saved-data name lets each command keep its own remembered distance, since the three
    // callers pass different names.
    pDialog->SetSaveDataName(p_szSaveDataName);
    if (!pDialog->DoModal("ProximityDialog", p_pParent))
        return std::nullopt;
    return pDialog->Proximity();
}

}  // namespace

void OrografView::ActOnNearbyFeatures(const char* p_szSaveDataName,
                                      const std::function<void(CDatabaseObjectCollection*)>& p_act)
{
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    const std::optional<int> nKm = AskProximity(m_featureDialogs, p_szSaveDataName, pParent);
    if (!nKm)
        return;
    // A null collection and an empty one both lead to the same information alert; p_act only ever
    // sees at least one feature.
    std::unique_ptr<CDatabaseObjectCollection> pCollection(GetNearbyFeatures(*nKm));
    if (pCollection && pCollection->Count() > 0)
        p_act(pCollection.get());
    else
        ShowAlert("Information", kszNoFeaturesInRange);
}

void OrografView::OnNearbyFeaturesEmailGpx()
{
    ActOnNearbyFeatures("NearbyFeaturesToEmail",
                        [this](CDatabaseObjectCollection* p_pFeatures) { SendUserFeaturesByEmail(p_pFeatures); });
}

void OrografView::OnNearbyFeaturesExportToFile()
{
    ActOnNearbyFeatures("NearbyFeaturesToFile", [this](CDatabaseObjectCollection* p_pFeatures) {
        ExportUserFeaturesToFile(m_env.pWindow ? m_env.pWindow->Window() : nullptr, p_pFeatures);
    });
}

void OrografView::OnNearbyFeaturesManage()
{
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    const std::optional<int> nKm = AskProximity(m_featureDialogs, "ManageNearbyFeatures", pParent);
    // Unlike ActOnNearbyFeatures, no features are gathered here, so there is no alert for an empty
    // range; the dialog gets the centre and the distance.
    if (!nKm || !m_featureDialogs.newManage)
        return;
    // The centre is taken before the dialog is created, so it is the context point as it stood
    // when the distance was chosen.
    const CWorldPoint wptCenter = NearbyCentre();
    if (IManageUserFeaturesDialog* pDialog = m_featureDialogs.newManage()) {
        pDialog->SetView(this);
        pDialog->ShowNearby(wptCenter, *nKm);
    }
}
