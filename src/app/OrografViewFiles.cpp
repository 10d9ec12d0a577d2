// The main view's side of the exchange files: it adds the alerts, the
// progress window and the conversion to the current map's projection to the
// readers and writers of src/features.

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/ExchangeFile.h"
#include "features/FitFileParser.h"
#include "features/GPXFileParser.h"
#include "features/GPXFileWriter.h"
#include "features/OrografObjectManager.h"
#include "features/TCXFileParser.h"
#include "features/XmlfFile.h"

#include "platform/system/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The progress window as the readers and writers see it.
class CProgressReport : public IExchangeProgress {
public:
    // Holds the dialog without owning it. The adapter is built on every call, but the readers and
    // writers receive it only when m_dlgProgress is set, so neither method runs on a null dialog.
    explicit CProgressReport(ProgressDialog* p_pDialog) : m_pDialog(p_pDialog) {}
    void Progress(char const* p_szCaption, double p_dPercent) override { m_pDialog->Progress(p_szCaption, p_dPercent); }
    bool Canceled() override { return m_pDialog->Canceled(); }

private:
    ProgressDialog* m_pDialog;
};

}  // namespace

// An error of 0 gives "Export failed\nFile: <path>"; any other error adds ": " and the platform's
// text for it before the file line.
std::string OrografView::ExportFailedMessage(const std::string& p_strPath, int p_nError)
{
    std::string str = "Export failed";
    if (p_nError != 0)
        str += ": " + platform::ErrorReason(p_nError);
    return str + "\nFile: " + p_strPath;
}

void OrografView::ShowFileError(const char* p_szError, const char* p_szPath)
{
    // A null path still shows the file line, left empty.
    ShowAlert("Error", std::string(p_szError) + "\nFile: " + (p_szPath ? p_szPath : ""));
}

// Returns true when the reader's error text is empty. Otherwise the text is shown with the path
// and false is returned, so each importer below yields true only for a clean read.
bool OrografView::Refused(const CAsciiString& p_strError, const char* p_szPath)
{
    if (p_strError.IsEmpty())
        return true;
    ShowFileError(p_strError, p_szPath);
    return false;
}

// The collection stays owned here until the read succeeds. A failed read drops it and returns
// null; a good one is brought to the view's projection and handed to the caller, who then owns it.
CDatabaseObjectCollection* OrografView::ReadImportFile(const std::function<bool(CDatabaseObjectCollection*)>& p_fnRead)
{
    std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
    if (!p_fnRead(pCollection.get()))
        return nullptr;
    MatchProjection(pCollection.get());
    return pCollection.release();
}

void OrografView::MatchProjection(CDatabaseObjectCollection* p_pCollection)
{
    if (!m_pmvp)
        return;
    // Items that are not user features are passed over; with no view port nothing is converted.
    for (int i = 0; i < p_pCollection->Count(); ++i)
        if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pCollection->Item(i)))
            m_pmvp->MatchProjection(pFeature);
}

bool OrografView::FeatureExists(CDatabaseObjectCollection* p_pCollection, CUserFeature* p_pFeature)
{
    return ::FeatureExists(p_pCollection, p_pFeature);
}

bool OrografView::AddUserFeaturesFromGPXFile(const char* p_szPath, bool p_bCmtBug,
                                             CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates)
{
    // The file imports below pass false for skipping duplicates; the mass-storage import passes
    // true, because it merges many files from one unit into one collection.
    const CAsciiString strError = CGPXFileParser::ReadFile(p_szPath, p_bCmtBug, p_pCollection, p_bSkipDuplicates);
    return Refused(strError, p_szPath);
}

bool OrografView::AddUserFeaturesFromTCXFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                             bool p_bSkipDuplicates)
{
    const CAsciiString strError = CTCXFileParser::ReadFile(p_szPath, m_popt, p_pCollection, p_bSkipDuplicates);
    return Refused(strError, p_szPath);
}

bool OrografView::AddUserFeaturesFromFITFile(const char* p_szPath, CDatabaseObjectCollection* p_pCollection,
                                             bool p_bSkipDuplicates)
{
    CFitFileParser parser;
    const CAsciiString strError = parser.Parse(p_pCollection, p_szPath, m_popt, p_bSkipDuplicates);
    return Refused(strError, p_szPath);
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromGPXFile(const char* p_szPath, bool p_bCmtBug)
{
    // Each import wraps its reader in ReadImportFile, so the read, its error alert and the
    // projection step always happen in that order.
    return ReadImportFile([&](CDatabaseObjectCollection* p_pCollection) {
        return AddUserFeaturesFromGPXFile(p_szPath, p_bCmtBug, p_pCollection, false);
    });
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromTCXFile(const char* p_szPath)
{
    return ReadImportFile([&](CDatabaseObjectCollection* p_pCollection) {
        return AddUserFeaturesFromTCXFile(p_szPath, p_pCollection, false);
    });
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromFITFile(const char* p_szPath)
{
    return ReadImportFile([&](CDatabaseObjectCollection* p_pCollection) {
        return AddUserFeaturesFromFITFile(p_szPath, p_pCollection, false);
    });
}

CDatabaseObjectCollection* OrografView::ImportUserFeaturesFromXMLFile(const char* p_szPath)
{
    return ReadImportFile([&](CDatabaseObjectCollection* p_pCollection) {
        CProgressReport progress(m_dlgProgress);
        // The XML reader gets a progress report only while a progress dialog exists.
        return Refused(CXmlfFile::Read(p_szPath, p_pCollection, m_dlgProgress ? &progress : nullptr), p_szPath);
    });
}

// The window and the void pointer are not used. Only eExportFailed brings an alert, built from the
// last write error with p_strWhere appended. Any result other than eExportWritten returns false.
bool OrografView::ExportUserFeaturesToGpxFile(platform::IWindow*, CDatabaseObjectCollection* p_pFeatures,
                                              const char* p_szPath, void*, bool p_bCmtBug,
                                              const std::string& p_strWhere)
{
    CProgressReport progress(m_dlgProgress);
    const EExportResult eResult =
        CGPXFileWriter::Write(p_pFeatures, p_szPath, p_bCmtBug, m_dlgProgress ? &progress : nullptr);
    if (eResult == eExportFailed)
        ShowAlert("Error", ExportFailedMessage(p_szPath, platform::LastWriteError()) + p_strWhere);
    return eResult == eExportWritten;
}

bool OrografView::ExportUserFeaturesToXmlFile(platform::IWindow*, CDatabaseObjectCollection* p_pFeatures,
                                              const char* p_szPath)
{
    CProgressReport progress(m_dlgProgress);
    // Same rule as the GPX export, without device text.
    const EExportResult eResult = CXmlfFile::Write(p_pFeatures, p_szPath, m_dlgProgress ? &progress : nullptr);
    if (eResult == eExportFailed)
        ShowAlert("Error", ExportFailedMessage(p_szPath, platform::LastWriteError()));
    return eResult == eExportWritten;
}
