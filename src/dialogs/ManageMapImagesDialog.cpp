/*
 * Runs the window that copies map series from a DVD folder into a hard-drive folder and deletes
 * series from the hard-drive folder. Each folder's series are loaded into a CSourceMaps list and
 * mirrored row for row in a list widget, so a selected row index finds its list entry. Copying
 * runs on the main thread under a progress dialog. Deleting runs on m_worker, which sends table
 * refreshes and its final status back through OnMainThread. m_bRunning, the cancel flag of
 * m_pFiles and m_nsaSelectedMaps serve both. Saving, closing and destroying the dialog each call
 * StopWorker first. Both paths persist through the state manager.
 */
#include "dialogs/ManageMapImagesDialog.h"

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace {

// These are the object names of the window's widgets, looked up by name, followed by the progress
// caption and the refusal messages.
constexpr const char* kszDVDField = "m_tfDVDMapPath";
constexpr const char* kszHardDriveField = "m_tfHardDriveMapPath";
constexpr const char* kszDVDTable = "m_tvDVD";
constexpr const char* kszHardDriveTable = "m_tvHardDrive";
constexpr const char* kszCopyCaption = "Copying map images";
constexpr const char* kszOverlap = "Cannot copy maps: the two folders overlap";
constexpr const char* kszNoHardDrive = "Cannot copy maps: choose the hard drive map path first";

// The password database is tried first, then the USER variable. If neither gives a name, the
// result is empty.
std::string UserName()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    const char* sz = std::getenv("USER");
    return sz ? sz : "";
}

// "/media/u/Vol" gives "Vol", and a path without a slash comes back whole. A trailing slash gives
// an empty result.
std::string LastComponent(const std::string& p_str)
{
    const size_t n = p_str.find_last_of('/');
    return n == std::string::npos ? p_str : p_str.substr(n + 1);
}

}  // namespace

// The file work with the dialog's window: status, progress, the copy-error
// alert. ShowProgress may run on the deletion worker; the others run only
// on the main thread during a copy.
class ManageMapImagesDialog::CFiles : public CMapImageFiles {
public:
    // The dialog creates and owns this object through m_pFiles, so the pointer lives as long as
    // the object does.
    explicit CFiles(ManageMapImagesDialog* p_pDialog) : m_pDialog(p_pDialog) {}

protected:
    // The text is captured by value because on the worker the call is queued and runs after this
    // function has returned.
    void ShowProgress(const std::string& p_strText) override
    {
        ManageMapImagesDialog* pDialog = m_pDialog;
        pDialog->OnMainThread([pDialog, p_strText] { pDialog->SetStatus(p_strText); });
    }
    // m_dlgProgress is set only while DoCopyMaps holds its progress dialog, so outside a copy this
    // does nothing. A cancel in the progress dialog becomes a cancel of the file work, which the
    // copy then sees.
    void ReportProgress(double p_dPercent) override
    {
        ProgressDialog* pProgress = m_pDialog->m_dlgProgress;
        if (!pProgress)
            return;
        pProgress->Progress(kszCopyCaption, p_dPercent);
        if (pProgress->Canceled())
            Cancel();
    }
    // Button 0 skips the file, 1 retries it and 2 cancels the copy. Any other answer, and a
    // missing window system, skip the file.
    ECopyError CopyError(const std::string& p_strFile) override
    {
        platform::IWindowSystem* pSystem = platform::WindowSystem();
        if (!pSystem)
            return eSkipFile;
        const int n = pSystem->Alerts().Run(
            {"Error copying " + p_strFile, "Choose action", {"Skip file", "Retry file", "Cancel copying"}},
            m_pDialog->Window());
        return n == 1 ? eRetryFile : n == 2 ? eCancelCopying : eSkipFile;
    }

private:
    ManageMapImagesDialog* m_pDialog;
};

// The main thread's id is recorded here for OnMainThread. m_pReceiver is created on that same
// thread, so calls queued onto it run there.
ManageMapImagesDialog::ManageMapImagesDialog()
    : m_pasmapDVD(std::make_unique<CSourceMaps>()),
      m_pasmapHardDrive(std::make_unique<CSourceMaps>()),
      m_pFiles(std::make_unique<CFiles>(this)),
      m_idMain(std::this_thread::get_id()),
      m_pReceiver(std::make_unique<QObject>())
{
}

// The worker is stopped first so that it can queue nothing more. Destroying the receiver then
// drops the queued calls and connections that capture this.
ManageMapImagesDialog::~ManageMapImagesDialog()
{
    StopWorker();
    m_pReceiver.reset();
}

// A default loader is installed only if none is set yet, so a loader set earlier is kept. The view
// pointer is captured by value.
void ManageMapImagesDialog::SetView(OrografView* p_pView)
{
    m_pmvw = p_pView;
    if (p_pView && !m_loadSeries)
        m_loadSeries = [p_pView](const char* p_szRoot, CSourceMaps* p_pList) {
            p_pView->LoadMapSeriesAt(p_szRoot, p_pList);
        };
}

// A mounted volume whose last path component equals kDefaultVolume wins. Otherwise the path is
// built under /media for the current user, even when that volume is not mounted.
std::string ManageMapImagesDialog::DefaultDVDMapPath() const
{
    for (const std::string& strVolume : platform::MountedVolumes(m_volumes))
        if (LastComponent(strVolume) == kDefaultVolume)
            return strVolume + "/Maps";
    return "/media/" + UserName() + "/" + kDefaultVolume + "/Maps";
}

// The result is null when there is no window or no widget with that name.
QListWidget* ManageMapImagesDialog::Table(const char* p_szName) const
{
    QWidget* pWidget = m_pWindow ? platform::WidgetOf(m_pWindow.get()) : nullptr;
    return pWidget ? pWidget->findChild<QListWidget*>(p_szName) : nullptr;
}

// The result is empty when the field is missing.
std::string ManageMapImagesDialog::FieldText(const char* p_szName) const
{
    platform::ITextField* pField = m_pWindow ? m_pWindow->TextField(p_szName) : nullptr;
    return pField ? pField->Text() : std::string();
}

void ManageMapImagesDialog::SetStatus(const std::string& p_str)
{
    // A long path would widen the window to its length: the line keeps the
    // window's width, elided in the middle, and shows the whole as its tip.
    QWidget* pWidget = m_pWindow ? platform::WidgetOf(m_pWindow.get()) : nullptr;
    if (auto* pQLabel = pWidget ? pWidget->findChild<QLabel*>("m_tfStatus") : nullptr) {
        pQLabel->setSizePolicy(QSizePolicy::Ignored, pQLabel->sizePolicy().verticalPolicy());
        const QString strWhole = QString::fromStdString(p_str);
        pQLabel->setToolTip(strWhole);
        pQLabel->setText(pQLabel->fontMetrics().elidedText(strWhole, Qt::ElideMiddle, pQLabel->contentsRect().width()));
        return;
    }
    // This is used only when no Qt label is found, and it shows the text whole, without eliding.
    if (platform::ILabel* pLabel = m_pWindow ? m_pWindow->Label("m_tfStatus") : nullptr)
        pLabel->SetText(p_str);
}

// The running and cancel state of an earlier session is reset. LoadData fills the fields before
// textChanged is connected, so that filling triggers no refresh; one explicit refresh follows at
// the end.
void ManageMapImagesDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    m_bRunning = false;
    m_pFiles->ClearCanceled();
    LoadData();
    // Typing in either field shows what the folder holds.
    QWidget* pWidget = platform::WidgetOf(m_pWindow.get());
    for (const char* szField : {kszDVDField, kszHardDriveField})
        if (auto* pEdit = pWidget ? pWidget->findChild<QLineEdit*>(szField) : nullptr)
            QObject::connect(pEdit, &QLineEdit::textChanged, m_pReceiver.get(), [this] { RefreshListBoxes(); });
    for (const char* szTable : {kszDVDTable, kszHardDriveTable})
        if (QListWidget* pTable = Table(szTable)) {
            pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
            pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
            // RefreshList clears the table and adds its items again, which fires this signal
            // repeatedly. m_bRefreshing mutes those signals, and RefreshListBoxes calls
            // DoEnableDisable once when it is done.
            QObject::connect(pTable, &QListWidget::itemSelectionChanged, m_pReceiver.get(), [this] {
                if (!m_bRefreshing)
                    DoEnableDisable();
            });
        }
    RefreshListBoxes();
}

void ManageMapImagesDialog::SaveDialogData(bool p_bOk)
{
    // A running deletion is canceled and waited for before anything is saved.
    StopWorker();
    DialogController::SaveDialogData(p_bOk);
    SaveData();
}

// Saved state takes precedence. An empty saved DVD path falls back to the default, and an empty
// saved hard-drive path leaves that field as it was. Without saved state, the hard-drive field
// takes the options' MapPath, or SecondaryMapPath when MapPath is empty. If either field is
// missing, nothing is loaded.
void ManageMapImagesDialog::LoadData()
{
    platform::ITextField* pDVD = m_pWindow->TextField(kszDVDField);
    platform::ITextField* pHardDrive = m_pWindow->TextField(kszHardDriveField);
    if (!pDVD || !pHardDrive)
        return;
    CByteStream* pStream = StateManager()->GetState(kState);
    if (pStream->GetSize() > 0) {
        CParameterStreamer block(pStream, eParameterRead);
        const char* szDVD = block.AsString("DVDMapPath");
        pDVD->SetText(szDVD && *szDVD ? szDVD : DefaultDVDMapPath());
        if (const char* sz = block.AsString("HardDriveMapPath"); sz && *sz)
            pHardDrive->SetText(sz);
        return;
    }
    if (COrografOptions* pOptions = m_pmvw ? m_pmvw->Options() : nullptr)
        pHardDrive->SetText(*pOptions->MapPath() ? pOptions->MapPath() : pOptions->SecondaryMapPath());
    pDVD->SetText(DefaultDVDMapPath());
}

void ManageMapImagesDialog::SaveData()
{
    if (!m_pWindow)
        return;
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(kState);
    // The stream is cleared so that only the two current paths are stored. The inner scope ends
    // the streamer's life before SaveState runs.
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString("DVDMapPath", FieldText(kszDVDField).c_str());
        block.WriteAsString("HardDriveMapPath", FieldText(kszHardDriveField).c_str());
    }
    psm->SaveState(kState);
}

void ManageMapImagesDialog::OnAction(const std::string& p_strAction)
{
    // Actions not named here go to the base controller.
    if (p_strAction == "OnChooseDVDMapPath")
        OnChooseDVDMapPath();
    else if (p_strAction == "OnChooseHardDriveMapPath")
        OnChooseHardDriveMapPath();
    else if (p_strAction == "OnCopyMapsToHardDrive")
        OnCopyMapsToHardDrive();
    else if (p_strAction == "OnDeleteMapsFromHardDrive")
        OnDeleteMapsFromHardDrive();
    else if (p_strAction == "CancelMapCopying")
        CancelMapCopying();
    else
        DialogController::OnAction(p_strAction);
}

void ManageMapImagesDialog::WindowWillClose()
{
    // A deletion does not outlive its window.
    StopWorker();
    DialogController::WindowWillClose();
}

// The panel picks a single folder and can create new ones. Cancelling it, or having no window
// system, gives an empty path.
std::string ManageMapImagesDialog::BrowseForPath(const std::string& p_strTitle)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return {};
    platform::SFilePanel panel;
    panel.strTitle = p_strTitle;
    panel.bFolders = true;
    panel.bMultiple = false;
    panel.bCanCreateFolders = true;
    const std::vector<std::string> astr = pSystem->FilePanels().RunOpen(panel, Window());
    return astr.empty() ? std::string() : astr.front();
}

// An empty choice leaves the field and the lists unchanged.
void ManageMapImagesDialog::ChoosePath(const char* p_szTitle, const char* p_szField)
{
    const std::string str = BrowseForPath(p_szTitle);
    if (str.empty())
        return;
    if (platform::ITextField* pField = m_pWindow->TextField(p_szField))
        pField->SetText(str);
    RefreshListBoxes();
}

void ManageMapImagesDialog::OnChooseDVDMapPath()
{
    ChoosePath("Choose DVD map path", kszDVDField);
}

void ManageMapImagesDialog::OnChooseHardDriveMapPath()
{
    ChoosePath("Choose hard drive map path", kszHardDriveField);
}

// A missing or empty folder leaves both the list and the table as they were. Otherwise the list is
// replaced, and it stays empty when no loader is set. Rows selected before are selected again by
// series name if that name is still present.
void ManageMapImagesDialog::RefreshList(const std::string& p_strFolder, std::unique_ptr<CSourceMaps>& p_pList,
                                        QListWidget* p_pTable)
{
    std::error_code ec;
    if (p_strFolder.empty() || !std::filesystem::exists(p_strFolder, ec))
        return;
    std::set<std::string> setSelected;
    if (p_pTable)
        for (const QListWidgetItem* pItem : p_pTable->selectedItems())
            setSelected.insert(pItem->text().toStdString());
    p_pList = std::make_unique<CSourceMaps>();
    if (m_loadSeries)
        m_loadSeries(p_strFolder.c_str(), p_pList.get());
    if (!p_pTable)
        return;
    p_pTable->clear();
    for (int i = 0; i < p_pList->GetSize(); ++i) {
        // Passing the table as parent appends the item, so table row i always shows list entry i,
        // which SelectedFolders relies on.
        auto* pItem = new QListWidgetItem(QString::fromStdString(p_pList->GetAt(i)->SeriesName()), p_pTable);
        pItem->setSelected(setSelected.count(p_pList->GetAt(i)->SeriesName()) > 0);
    }
}

void ManageMapImagesDialog::RefreshListBoxes()
{
    if (!m_pWindow)
        return;
    m_bRefreshing = true;
    // The hard-drive side refreshes before the DVD side. The enable state is set once, after both.
    RefreshList(FieldText(kszHardDriveField), m_pasmapHardDrive, Table(kszHardDriveTable));
    RefreshList(FieldText(kszDVDField), m_pasmapDVD, Table(kszDVDTable));
    m_bRefreshing = false;
    DoEnableDisable();
}

void ManageMapImagesDialog::DoEnableDisable()
{
    if (!m_pWindow)
        return;
    // Copy needs a DVD selection and Delete a hard-drive selection, and neither works while a copy
    // or deletion runs.
    const auto hasSelection = [this](const char* p_szTable) {
        QListWidget* pTable = Table(p_szTable);
        return pTable && !pTable->selectedItems().isEmpty();
    };
    if (platform::IButton* pCopy = m_pWindow->Button("m_btnCopyMapsToHardDrive"))
        pCopy->SetEnabled(hasSelection(kszDVDTable) && !m_bRunning);
    if (platform::IButton* pDelete = m_pWindow->Button("m_btnDeleteMapsFromHardDrive"))
        pDelete->SetEnabled(hasSelection(kszHardDriveTable) && !m_bRunning);
    // Cancel stays usable: while a deletion runs it is the way to stop it.
    if (platform::IButton* pCancel = m_pWindow->Button("m_btnCancel"))
        pCancel->SetEnabled(true);
}

// Rows are matched to list entries by index. The scan stops at the shorter of the two, so a table
// that runs ahead of its list cannot read past the list.
std::vector<std::string> ManageMapImagesDialog::SelectedFolders(const CSourceMaps* p_pList,
                                                                QListWidget* p_pTable) const
{
    std::vector<std::string> astr;
    if (!p_pList || !p_pTable)
        return astr;
    for (int i = 0; i < p_pTable->count() && i < p_pList->GetSize(); ++i)
        if (p_pTable->item(i)->isSelected())
            astr.emplace_back(p_pList->GetAt(i)->SourcePath());
    return astr;
}

void ManageMapImagesDialog::OnCopyMapsToHardDrive()
{
    // The copy is refused outright while work runs. A finished deletion worker is joined before
    // the copy starts.
    if (m_bRunning)
        return;
    if (m_worker.joinable())
        m_worker.join();
    const std::string strHardDrive = FieldText(kszHardDriveField);
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    const char* szRefusal = nullptr;
    // The hard-drive path must be set and must resolve. Overlap with the DVD folder is checked on
    // the whole folders here, and again for each series in DoCopyMaps.
    if (strHardDrive.empty() || CMapImageFiles::ResolvedPath(strHardDrive).empty())
        szRefusal = kszNoHardDrive;
    else if (CMapImageFiles::FoldersOverlap(FieldText(kszDVDField), strHardDrive))
        szRefusal = kszOverlap;
    if (szRefusal) {
        if (pSystem)
            pSystem->Alerts().Run({"Error", szRefusal, {"OK"}}, Window());
        return;
    }
    m_pFiles->ClearCanceled();
    m_bRunning = true;
    DoEnableDisable();
    m_nsaSelectedMaps = SelectedFolders(m_pasmapDVD.get(), Table(kszDVDTable));
    DoCopyMaps();
}

// Each chosen source folder is matched to its DVD list entry by path, and a folder with no match
// is dropped. For example, a series with directory "S" is copied to "<hard drive>/S".
void ManageMapImagesDialog::DoCopyMaps()
{
    const std::string strHardDrive = FieldText(kszHardDriveField);
    // The series directory of each chosen folder, taken before the lists change.
    std::vector<std::pair<std::string, std::string>> aJobs;
    for (const std::string& strFolder : m_nsaSelectedMaps)
        for (int i = 0; i < m_pasmapDVD->GetSize(); ++i)
            if (strFolder == m_pasmapDVD->GetAt(i)->SourcePath()) {
                aJobs.emplace_back(strHardDrive + "/" + m_pasmapDVD->GetAt(i)->SeriesDirectory(), strFolder);
                break;
            }
    // The progress object is given the address of m_dlgProgress, through which ReportProgress
    // reaches the dialog during the copy.
    CScopedProgress progress(Window(), kszCopyCaption, true, &m_dlgProgress);
    for (const auto& [strTarget, strSource] : aJobs) {
        // A link inside either folder may still bring the two together.
        if (CMapImageFiles::FoldersOverlap(strTarget, strSource)) {
            if (platform::IWindowSystem* pSystem = platform::WindowSystem())
                pSystem->Alerts().Run({"Error", kszOverlap, {"OK"}}, Window());
            continue;
        }
        m_pFiles->MergePaths(strTarget, strSource);
        // The tables are refreshed after every merge, so new series show up one by one; this
        // replaces m_pasmapDVD, which is why the jobs are taken first.
        RefreshListBoxes();
        // A cancel in the progress dialog and a cancel made during the merge both end the loop.
        if (progress.Canceled())
            m_pFiles->Cancel();
        if (m_pFiles->Canceled())
            break;
    }
    progress.Close();
    m_bRunning = false;
    DoEnableDisable();
    // The status says canceled only if the file work itself was canceled.
    SetStatus(m_pFiles->Canceled() ? "User canceled" : "Map copying completed");
}

void ManageMapImagesDialog::OnDeleteMapsFromHardDrive()
{
    if (m_bRunning)
        return;
    // A finished worker is gone before the next starts.
    if (m_worker.joinable())
        m_worker.join();
    m_pFiles->ClearCanceled();
    m_bRunning = true;
    DoEnableDisable();
    m_nsaSelectedMaps = SelectedFolders(m_pasmapHardDrive.get(), Table(kszHardDriveTable));
    // The hard-drive path is read here on the main thread and handed over by value, so the worker
    // reads no widget.
    m_worker = std::thread([this, strHardDrive = FieldText(kszHardDriveField)] { DoDeleteMaps(strHardDrive); });
}

// This runs on the worker thread. It touches the window only through OnMainThread, and it reads
// only the selection that was fixed before the thread started.
void ManageMapImagesDialog::DoDeleteMaps(const std::string& p_strHardDrive)
{
    // Each folder of which nothing went, with the reason: "path (reason)";
    // each of which some went, with what stayed: "path, left: …".
    std::string strNotDeleted;
    std::string strPartlyDeleted;
    const auto add = [](std::string& p_strList, const std::string& p_strFolder) {
        p_strList += (p_strList.empty() ? "" : "; ") + p_strFolder;
    };
    // Only folders deleted completely, in a pass that was not canceled, are counted.
    int nDeleted = 0;
    for (const std::string& strFolder : m_nsaSelectedMaps) {
        // Only what lies inside the hard-drive folder, once links are resolved.
        if (!CMapImageFiles::LiesInside(strFolder, p_strHardDrive)) {
            // The target is named only when it is not empty and differs from the folder: "A (leads
            // to B, outside the hard drive map folder)".
            const std::string strTarget = CMapImageFiles::ResolvedPath(strFolder);
            add(strNotDeleted, strFolder + " (" +
                                   (strTarget.empty() || strTarget == strFolder ? "" : "leads to " + strTarget + ", ") +
                                   "outside the hard drive map folder)");
            continue;
        }
        const CMapImageFiles::SDeletion deletion = m_pFiles->DeletePath(strFolder);
        // A deletion that did not fail but ended under a cancel is not counted.
        if (!deletion.Failed()) {
            if (!m_pFiles->Canceled())
                ++nDeleted;
        } else if (deletion.nRemoved == 0) {
            // A failed deletion that removed nothing lists its reason; one that removed part of
            // the folder lists what is left instead.
            add(strNotDeleted, strFolder + " (" + deletion.Reason() + ")");
        } else {
            add(strPartlyDeleted, strFolder + ", left: " + deletion.LeftText());
        }
        // The lists show each series as what is left of it makes it.
        OnMainThread([this] { RefreshListBoxes(); });
        if (m_pFiles->Canceled())
            break;
    }
    const bool bCanceled = m_pFiles->Canceled();
    // The flag is cleared on the worker before the queued status update, so Copy or Delete can
    // start again as soon as this returns.
    m_bRunning = false;
    // For example, with three folders where one lies outside and two are deleted, nDeleted is 2
    // and the status reads "Map deletion not completed; not deleted: …". If every folder lies
    // outside, it reads "Nothing was deleted: …". After a cancel the status keeps "User canceled"
    // and adds the lists.
    OnMainThread([this, bCanceled, strNotDeleted, strPartlyDeleted, nDeleted] {
        DoEnableDisable();
        std::string str = bCanceled ? "User canceled" : "Map deletion completed";
        // Completed only when every folder chosen went; nothing deleted only
        // when nothing of any went.
        if (!bCanceled && nDeleted == 0 && strPartlyDeleted.empty() && !strNotDeleted.empty()) {
            str = "Nothing was deleted: " + strNotDeleted;
        } else if (!strNotDeleted.empty() || !strPartlyDeleted.empty()) {
            str = bCanceled ? str : "Map deletion not completed";
            if (!strNotDeleted.empty())
                str += "; not deleted: " + strNotDeleted;
            if (!strPartlyDeleted.empty())
                str += "; partly deleted: " + strPartlyDeleted;
        }
        SetStatus(str);
    });
}

// While work runs this only sets the cancel flag. Otherwise it closes the dialog as cancelled.
void ManageMapImagesDialog::CancelMapCopying()
{
    if (m_bRunning)
        m_pFiles->Cancel();
    else
        Exit(false);
}

// On the main thread the call runs at once. From another thread it is queued onto the receiver's
// thread, and after the receiver is gone it is dropped.
void ManageMapImagesDialog::OnMainThread(std::function<void()> p_do)
{
    if (std::this_thread::get_id() == m_idMain)
        p_do();
    else if (m_pReceiver)
        QMetaObject::invokeMethod(m_pReceiver.get(), std::move(p_do), Qt::QueuedConnection);
}

// Join waits until the worker notices the cancel and returns, so no worker thread is left running
// after this call.
void ManageMapImagesDialog::StopWorker()
{
    if (!m_worker.joinable())
        return;
    m_pFiles->Cancel();
    m_worker.join();
}

// After the join, the calls the worker queued onto the receiver are delivered at once, so the
// tables and status reflect the finished deletion.
void ManageMapImagesDialog::WaitForDeletion()
{
    if (m_worker.joinable())
        m_worker.join();
    QCoreApplication::sendPostedEvents(m_pReceiver.get());
}
