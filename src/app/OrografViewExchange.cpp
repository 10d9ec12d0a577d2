// Spreadsheet files from the main view: the points import with its alerts,
// the export with its optional track-points file, the save panels' file
// filter, and the private folders of e-mail attachments.

#include "app/OrografView.h"

#include "app/ProgressDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/ImportCsvFile.h"
#include "features/OrografObjectManager.h"
#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "mapdata/SourceMap.h"
#include "platform/system/NumberText.h"
#include "platform/system/WholeFile.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<std::string> kastrExportTypes = {"csv", "gpx", "xmlf"};
const std::vector<std::string> kastrTrackPointsTypes = {"csv"};

// Folders, and files without an extension.
bool HasNoExtension(const std::string& p_strName)
{
    return std::filesystem::path(p_strName).extension().empty();
}

}  // namespace

bool OrografView::PanelShouldShowFilename(const std::string& p_strTitle, const std::string& p_strName)
{
    if (p_strTitle == kszExportPanelTitle)
        return HasNoExtension(p_strName) || platform::HasOneOfTypes(p_strName, kastrExportTypes);
    if (p_strTitle == kszTrackPointsPanelTitle)
        return HasNoExtension(p_strName) || platform::HasOneOfTypes(p_strName, kastrTrackPointsTypes);
    return true;
}

bool OrografView::PanelIsValidFilename(const std::string& p_strTitle, const std::string& p_strName)
{
    if (p_strTitle == kszExportPanelTitle)
        return platform::HasOneOfTypes(p_strName, kastrExportTypes);
    if (p_strTitle == kszTrackPointsPanelTitle)
        return platform::HasOneOfTypes(p_strName, kastrTrackPointsTypes);
    return true;
}

bool OrografView::AddUserFeaturesFromCSVFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection, bool)
{
    CSourceMap* pSeries = m_pmvp ? m_pmvp->SourceMap() : nullptr;
    CWorldPoint wptReference;
    if (m_pmvp)
        wptReference = m_pmvp->WorldCenter();
    const SCsvImportResult result = ImportCsvFeatures(p_szPath, p_pCollection, pSeries, m_popt, wptReference);
    if (!result.bUsable) {
        std::string strMessage = "Invalid import file";
        if (!result.strColumnsRead.empty())
            strMessage += "\n\nIts header names no coordinate columns of the map series shown. The import reads " +
                          result.strColumnsRead + ".";
        ShowAlert("Error", strMessage);
        return false;
    }
    if (result.nInvalid != 0)
        ShowAlert("Warning", platform::FormatNumber("Invalid %d; Valid %d", result.nInvalid, result.nValid));
    return true;
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromCSVFile(const char* p_szPath)
{
    if (!m_pom)
        return nullptr;
    std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
    if (!AddUserFeaturesFromCSVFile(p_szPath, pCollection.get(), false))
        return nullptr;
    return pCollection.release();
}

bool OrografView::ExportUserFeaturesToCsvFile(platform::IWindow*, CDatabaseObjectCollection* p_pCollection,
                                              const char* p_szPath)
{
    if (!p_pCollection || !p_szPath)
        return false;
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    std::string strTracksPath;
    if (pSystem && CsvHasTracks(p_pCollection)) {
        platform::SFilePanel panel;
        panel.strTitle = kszTrackPointsPanelTitle;
        panel.astrTypes = kastrTrackPointsTypes;
        panel.bAllowOtherTypes = false;
        panel.bCanCreateFolders = true;
        panel.shouldShow = [](const std::string& p_str) {
            return PanelShouldShowFilename(kszTrackPointsPanelTitle, p_str);
        };
        // The points file itself would lose the points to the track points:
        // asked again until another file or Cancel.
        while (std::optional<std::string> str =
                   pSystem->FilePanels().RunSave(panel, m_env.pWindow ? m_env.pWindow->Window() : nullptr)) {
            if (!SameFile(str->c_str(), p_szPath)) {
                strTracksPath = *str;
                break;
            }
            ShowFileError("The track points cannot be written to the points file itself: choose another file.",
                          str->c_str());
        }
    }
    CByteStream points;
    CByteStream tracks;
    CSourceMap* pSeries = m_pmvp ? m_pmvp->SourceMap() : nullptr;
    const bool bDone = WriteCsvExport(p_pCollection, pSeries, m_popt, &points,
                                      strTracksPath.empty() ? nullptr : &tracks,
                                      [this](const char* p_szText, double p_dPercent) {
                                          if (!m_dlgProgress)
                                              return true;
                                          m_dlgProgress->Progress(p_szText, p_dPercent);
                                          return !m_dlgProgress->Canceled();
                                      });
    if (!bDone)
        return false;
    // Each file replaces its old one whole, or not at all, and the two go
    // together: when the track points cannot be written, the points file
    // gets its old content back (or goes, when there was none).
    CByteStream oldPoints;
    struct stat st {};
    const bool bHadPoints = !strTracksPath.empty() && stat(p_szPath, &st) == 0 && S_ISREG(st.st_mode);
    if (bHadPoints)
        oldPoints.LoadFromFile(p_szPath);
    if (!points.SaveToFile(p_szPath)) {
        ShowAlert("Error", ExportFailedMessage(p_szPath, platform::LastWriteError()));
        return false;
    }
    if (!strTracksPath.empty() && !tracks.SaveToFile(strTracksPath.c_str())) {
        const int nError = platform::LastWriteError();
        if (!bHadPoints)
            unlink(p_szPath);
        else if (oldPoints.GetSize() == st.st_size)
            oldPoints.SaveToFile(p_szPath);
        ShowAlert("Error", ExportFailedMessage(strTracksPath, nError));
        return false;
    }
    return true;
}

std::string OrografView::NewAttachmentPath(const std::string& p_strTemporaryFolder, int p_nTicks,
                                           const char* p_szExtension)
{
    // A folder of its own per message (mode 0700): another message cannot
    // overwrite the attachment, and nobody else can plant one there.
    std::string strTemplate = p_strTemporaryFolder;
    if (strTemplate.empty() || strTemplate.back() != '/')
        strTemplate += '/';
    strTemplate += "OrografMail.XXXXXX";
    if (!mkdtemp(strTemplate.data()))
        return {};
    return strTemplate + platform::FormatNumber("/Tarnwick%d.", p_nTicks % 10000) + p_szExtension;
}

bool OrografView::SendFileByEmail(const char* p_szPath)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !p_szPath)
        return false;
    // Only an existing regular file, named by its absolute path, is handed on.
    struct stat st;
    if (p_szPath[0] != '/' || stat(p_szPath, &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowAlert("Error", std::string(kszMailFailed) + "\nFile: " + p_szPath);
        return false;
    }
    // The mail program is not waited for: its failure may be heard after
    // the command has returned, and is told on its own.
    return pSystem->Desktop().SendMail(p_szPath, [](const std::string& p_strWhat) {
        if (platform::IWindowSystem* pNow = platform::WindowSystem())
            pNow->Alerts().Run({"Error", std::string(kszMailFailed) + "\n" + p_strWhat, {"OK"}}, nullptr);
    });
}
