// The map-image dialog from its layout with Qt's widgets (offscreen), over
// the view's series table, the demo installation as the DVD and temporary
// folders as the hard drive: copying two series, refusing overlapping
// folders, deleting next to links that lead outside, a series deleted only
// in part, the saved paths, and closing the window while a deletion runs.
#include "QtDialogSupport.h"
#include "ViewRun.h"
#include "MapImagesTestSupport.h"

#include "dialogs/DialogsWiring.h"
#include "dialogs/ManageMapImagesDialog.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/system/WholeFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using apptest::Child;
using mapimagestest::CUndeletableTree;
using mapimagestest::Mode;
using mapimagestest::Tree;

namespace {

// Each test gets a started run, the registered layouts, the Qt window system swapped in, umask 022
// so the modes of copies can be compared with 0755 and 0644, and an empty hard-drive folder.
class ManageMapImagesTest : public testing::Test {
protected:
    // umask returns the mask it replaces, and the destructor puts that mask back. m_tmp and m_home
    // are declared before m_run, so both exist when the run and HardDrive are used.
    ManageMapImagesTest() : m_run(m_home), m_nOldMask(umask(022))
    {
        m_run.Start();
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_qt);
        fs::create_directories(HardDrive());
    }
    ~ManageMapImagesTest() override
    {
        // The dialog is destroyed before the previous window system is put back, so it is torn
        // down under the Qt system it was made with.
        m_pDialog.reset();
        platform::SetWindowSystem(m_pPrevious);
        umask(m_nOldMask);
    }

    static std::string DVD() { return OROGRAF_DEMO_MAPS; }
    std::string HardDrive() const { return m_tmp.Path() + "/hd"; }

    // The dialog as the view makes it, shown without a modal run.
    QWidget* Open()
    {
        // Each Open replaces and destroys any dialog opened before it.
        m_pDialog = std::make_unique<ManageMapImagesDialog>();
        m_pDialog->SetView(m_run.pView.get());
        m_pDialog->SetStateManager(&m_run.states);
        m_pDialog->SetDontAutoRelease(true);
        // The volume source reads a mountinfo file and a media root inside the temporary folder;
        // the paths test writes that file to make a volume appear.
        m_pDialog->SetVolumeSource({m_tmp.File("mountinfo"), {m_tmp.Path() + "/media"}});
        EXPECT_TRUE(m_pDialog->Create("ManageMapImagesDialog", nullptr));
        m_pDialog->Show(true);
        return platform::WidgetOf(m_pDialog->Window());
    }
    void SetPaths(QWidget* p_pWindow, const std::string& p_strDVD, const std::string& p_strHardDrive)
    {
        Child<QLineEdit>(p_pWindow, "m_tfDVDMapPath")->setText(QString::fromStdString(p_strDVD));
        Child<QLineEdit>(p_pWindow, "m_tfHardDriveMapPath")->setText(QString::fromStdString(p_strHardDrive));
    }
    static QStringList Names(QListWidget* p_pList)
    {
        QStringList astr;
        for (int i = 0; i < p_pList->count(); ++i)
            astr << p_pList->item(i)->text();
        return astr;
    }
    // Each row's selection is set to whether its text is among the names given, so any row not
    // named is deselected.
    static void Select(QListWidget* p_pList, const QStringList& p_astrNames)
    {
        for (int i = 0; i < p_pList->count(); ++i)
            p_pList->item(i)->setSelected(p_astrNames.contains(p_pList->item(i)->text()));
    }
    static std::string Status(QWidget* p_pWindow) { return Child<QLabel>(p_pWindow, "m_tfStatus")->text().toStdString(); }
    // The whole status line, which the label may show elided.
    static std::string WholeStatus(QWidget* p_pWindow)
    {
        return Child<QLabel>(p_pWindow, "m_tfStatus")->toolTip().toStdString();
    }
    // A series folder of the demo installation, by its name in the list.
    std::string SeriesFolder(const std::string& p_strName) const
    {
        // A name that is not in the DVD list fails the test and yields an empty folder.
        const CSourceMaps* pList = m_pDialog->DVDMaps();
        for (int i = 0; pList && i < pList->GetSize(); ++i)
            if (p_strName == pList->GetAt(i)->SeriesName())
                return pList->GetAt(i)->SeriesDirectory();
        ADD_FAILURE() << p_strName;
        return {};
    }

    testsupport::CTempFolder m_tmp;
    apptest::CAppHome m_home;
    apptest::CRun m_run;
    platform::CQtWindowSystem m_qt;
    platform::IWindowSystem* m_pPrevious = nullptr;
    mode_t m_nOldMask;
    std::unique_ptr<ManageMapImagesDialog> m_pDialog;
};

}  // namespace

TEST_F(ManageMapImagesTest, TwoSeriesAreCopiedWholeWithDefaultModesAndListed)
{
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    auto* pCopy = Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive");
    ASSERT_GE(pDVD->count(), 3);
    EXPECT_EQ(pHardDrive->count(), 0);
    // Copy stays disabled until a DVD row is selected.
    EXPECT_FALSE(pCopy->isEnabled()) << "nothing chosen yet";

    const QStringList astrChosen = {pDVD->item(0)->text(), pDVD->item(1)->text()};
    Select(pDVD, astrChosen);
    EXPECT_TRUE(pCopy->isEnabled());
    QTest::mouseClick(pCopy, Qt::LeftButton);

    // The status is read straight after the click, so copying has ended by the time the click
    // returns.
    EXPECT_EQ(Status(pWindow), "Map copying completed");
    EXPECT_EQ(Names(pHardDrive), astrChosen) << "listed under their series folders (\"Demo/...\")";
    for (const QString& str : astrChosen) {
        const std::string strFolder = SeriesFolder(str.toStdString());
        SCOPED_TRACE(strFolder);
        EXPECT_EQ(Tree(HardDrive() + "/" + strFolder), Tree(DVD() + "/" + strFolder));
        // Under umask 022, copied folders are expected to be 0755 and copied files 0644.
        EXPECT_EQ(Mode(HardDrive() + "/" + strFolder), fs::is_directory(DVD() + "/" + strFolder) ? 0755 : 0644);
    }
    // The "Demo" parent folder, made along the way, gets 0755 as well.
    EXPECT_EQ(Mode(HardDrive() + "/Demo"), 0755);
    // Selected rows stay selected after the refresh.
    EXPECT_EQ(pDVD->selectedItems().size(), 2);
}

TEST_F(ManageMapImagesTest, OverlappingFoldersAreRefusedAndTheSourceStaysAsItWas)
{
    fs::create_directory_symlink(DVD(), m_tmp.File("sameDVD"));
    const auto before = Tree(DVD());
    // Each case uses a hard-drive path that overlaps the DVD: a link to the DVD itself, or a
    // folder inside it.
    for (const std::string& strHardDrive : {m_tmp.File("sameDVD"), DVD() + "/Demo"}) {
        SCOPED_TRACE(strHardDrive);
        QWidget* pWindow = Open();
        SetPaths(pWindow, DVD(), strHardDrive);
        auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
        ASSERT_GE(pDVD->count(), 1);
        pDVD->selectAll();
        QString strAlert;
        // The handler has to be set before the click, because the message box blocks. It records
        // the box's title and text, then closes it with its first button.
        apptest::WhenModal<QMessageBox>([&](QMessageBox* p) {
            strAlert = p->windowTitle() + " / " + p->text();
            p->buttons().front()->click();
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);
        EXPECT_EQ(strAlert, "Error / Cannot copy maps: the two folders overlap");
        EXPECT_FALSE(m_pDialog->Running());
    }
    // Neither refusal changed anything in the DVD tree.
    EXPECT_EQ(Tree(DVD()), before);
}

TEST_F(ManageMapImagesTest, DeletionStaysInsideTheHardDriveFolder)
{
    // A copied series with links to outside files and folders and a "v1.2"
    // folder; a second series that is a link to a series folder outside.
    const std::string strOutside = m_tmp.File("outside");
    fs::create_directories(strOutside + "/folder");
    testsupport::WriteWholeFile(strOutside + "/file.jpg", "outside file");
    testsupport::WriteWholeFile(strOutside + "/folder/tile.jpg", "outside tile");
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    const QString strCopied = pDVD->item(0)->text();
    const QString strLinked = pDVD->item(1)->text();
    const std::string strCopiedFolder = HardDrive() + "/" + SeriesFolder(strCopied.toStdString());
    const std::string strLinkedFolder = HardDrive() + "/" + SeriesFolder(strLinked.toStdString());
    // The outside folder gets the linked series' contents, so a link to it lists as that series.
    fs::copy(DVD() + "/" + SeriesFolder(strLinked.toStdString()), strOutside, fs::copy_options::recursive);
    Select(pDVD, {strCopied});
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);
    ASSERT_TRUE(fs::is_directory(strCopiedFolder));
    fs::create_directories(strCopiedFolder + "/v1.2");
    testsupport::WriteWholeFile(strCopiedFolder + "/v1.2/tile", "inside");
    // One link to an outside file and one to an outside folder sit inside the copied series, under
    // the "v1.2" folder.
    fs::create_symlink(strOutside + "/file.jpg", strCopiedFolder + "/file.jpg");
    fs::create_directory_symlink(strOutside + "/folder", strCopiedFolder + "/v1.2/folder");
    fs::create_symlink(strOutside, strLinkedFolder);
    const auto outsideBefore = Tree(strOutside);

    // Refreshing is what lists the hand-made linked series.
    m_pDialog->RefreshListBoxes();
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    ASSERT_EQ(Names(pHardDrive), (QStringList{strCopied, strLinked}));
    pHardDrive->selectAll();
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive"), Qt::LeftButton);
    // Deletion runs apart from the click, so its result is checked only after WaitForDeletion.
    m_pDialog->WaitForDeletion();

    // symlink_status makes even a leftover link count as existing, so this shows the copied folder
    // is gone entirely.
    EXPECT_FALSE(fs::exists(fs::symlink_status(strCopiedFolder)));
    EXPECT_TRUE(fs::is_symlink(strLinkedFolder)) << "a series leading outside is not deleted";
    // The outside files are untouched, although links inside the deleted series pointed at them.
    EXPECT_EQ(Tree(strOutside), outsideBefore);
    EXPECT_EQ(WholeStatus(pWindow), "Map deletion not completed; not deleted: " + strLinkedFolder + " (leads to " +
                                        strOutside + ", outside the hard drive map folder)");
    EXPECT_EQ(Names(pHardDrive), QStringList{strLinked});
    EXPECT_FALSE(m_pDialog->Running());
    // The Copy button is enabled again once the deletion has ended.
    EXPECT_TRUE(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive")->isEnabled());
}

// Every series chosen lies outside the hard drive folder: the status says
// that nothing was deleted; its long path is elided in the middle, whole in
// the tip, and the window keeps its width.
TEST_F(ManageMapImagesTest, ARefusedDeletionSaysNothingWasDeletedAndALongPathKeepsTheWindowsWidth)
{
    // Two 120-character folder names make the status path long enough that the label cannot show
    // it whole.
    const std::string strHardDrive = m_tmp.Path() + "/" + std::string(120, 'h') + "/" + std::string(120, 'd');
    fs::create_directories(strHardDrive);
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), strHardDrive);
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    const QString strLinked = pDVD->item(0)->text();
    const std::string strLinkedFolder = strHardDrive + "/" + SeriesFolder(strLinked.toStdString());
    fs::create_directories(fs::path(strLinkedFolder).parent_path());
    fs::create_directory_symlink(m_tmp.File("outside"), strLinkedFolder);
    fs::copy(DVD() + "/" + SeriesFolder(strLinked.toStdString()), m_tmp.File("outside"), fs::copy_options::recursive);
    m_pDialog->RefreshListBoxes();
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    ASSERT_EQ(Names(pHardDrive), QStringList{strLinked});
    // Pending events are handled first so the width measured is the settled one.
    QCoreApplication::processEvents();
    const int nWidth = pWindow->width();
    pHardDrive->selectAll();
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive"), Qt::LeftButton);
    m_pDialog->WaitForDeletion();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::is_symlink(strLinkedFolder));
    const std::string strWhole = "Nothing was deleted: " + strLinkedFolder + " (leads to " + m_tmp.File("outside") +
                                 ", outside the hard drive map folder)";
    EXPECT_EQ(WholeStatus(pWindow), strWhole);
    const std::string strShown = Status(pWindow);
    EXPECT_LT(strShown.size(), strWhole.size());
    // rfind with position 0 checks for a prefix: the eliding keeps the start of the text and cuts
    // the middle.
    EXPECT_EQ(strShown.rfind("Nothing was deleted", 0), 0u) << strShown;
    EXPECT_NE(strShown.find("\u2026"), std::string::npos) << strShown;
    EXPECT_EQ(pWindow->width(), nWidth);
    // The size hint is no wider than the window, so the long status does not ask the window to
    // grow.
    EXPECT_LE(pWindow->sizeHint().width(), nWidth);
}


// A series folder whose files may not be removed: the status names the
// folder with the system's reason and never says the deletion completed;
// the series stays listed and whole, and another chosen with it goes.
TEST_F(ManageMapImagesTest, AFolderThatCannotBeDeletedIsNamedWithTheReason)
{
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    const QString strKept = pDVD->item(0)->text();
    const QString strGone = pDVD->item(1)->text();
    Select(pDVD, {strKept, strGone});
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);
    const std::string strKeptFolder = HardDrive() + "/" + SeriesFolder(strKept.toStdString());
    const std::string strGoneFolder = HardDrive() + "/" + SeriesFolder(strGone.toStdString());
    ASSERT_TRUE(fs::is_directory(strKeptFolder));
    ASSERT_TRUE(fs::is_directory(strGoneFolder));
    const auto keptBefore = Tree(strKeptFolder);
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    ASSERT_EQ(Names(pHardDrive), (QStringList{strKept, strGone}));

    {
        // For its scope, the tree cannot be deleted. The block closes before the tree comparison
        // below.
        const CUndeletableTree closed(strKeptFolder);
        if (!closed.Closed())
            GTEST_SKIP() << "file modes do not stop root, and this file system has no immutable attribute";
        // The expected status ends with the system's text for the errno that CUndeletableTree
        // reports.
        const std::string strWhy = platform::ErrorReason(CUndeletableTree::Errno());
        // The one that cannot go alone, then with one that can.
        const std::vector<std::pair<QStringList, std::string>> aCases = {
            {{strKept}, "Nothing was deleted: " + strKeptFolder + " (" + strWhy + ")"},
            {{strKept, strGone}, "Map deletion not completed; not deleted: " + strKeptFolder + " (" + strWhy + ")"},
        };
        // In the second case the other series is deleted while the one that cannot be deleted
        // stays.
        for (const auto& [astrChosen, strStatus] : aCases) {
            Select(pHardDrive, astrChosen);
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive"), Qt::LeftButton);
            m_pDialog->WaitForDeletion();
            EXPECT_EQ(WholeStatus(pWindow), strStatus);
        }
    }
    EXPECT_EQ(Tree(strKeptFolder), keptBefore);
    EXPECT_FALSE(fs::exists(strGoneFolder));
    EXPECT_EQ(Names(pHardDrive), QStringList{strKept});
}

// A series folder that keeps a sub-folder the user may not empty (as one
// owned by another account): the status says the series was partly
// deleted and names what stayed and why, the rest is gone, and the series
// is listed in the window and in the Map menu as what stayed makes it:
// shown from the row of tiles that stayed, gone when no tile stayed.
TEST_F(ManageMapImagesTest, APartlyDeletedSeriesIsSaidSoWithWhatStayedAndListedAsWhatItIsNow)
{
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    // Series by their folders: the one deleted, and one beside it that stays.
    const auto nameOf = [this](const std::string& p_strFolder) {
        const CSourceMaps* pList = m_pDialog->DVDMaps();
        for (int i = 0; pList && i < pList->GetSize(); ++i)
            if (p_strFolder == pList->GetAt(i)->SeriesDirectory())
                return QString(pList->GetAt(i)->SeriesName());
        ADD_FAILURE() << p_strFolder;
        return QString();
    };
    // nameOf finds a series' list name from its folder, the reverse of SeriesFolder.
    const QString strDeleted = nameOf("Demo/Vector50");
    const QString strBeside = nameOf("Demo/Topo250");
    const std::string strSeries = HardDrive() + "/Demo/Vector50";
    struct SCase {
        const char* szWhat;
        const char* szKept;  // the sub-folder that may not be emptied
        const char* szNote;  // a file put there first, or none
        int nFiles;          // the files it keeps
        bool bShown;         // what stayed still makes the series
    } const aCases[] = {
        {"a row of tiles stays", "000800", nullptr, 6, true},
        {"no tile stays", "notes", "readme.txt", 1, false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        Select(pDVD, {strDeleted, strBeside});
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);
        ASSERT_EQ(Status(pWindow), "Map copying completed");
        const std::string strKept = strSeries + "/" + c.szKept;
        // The tile row already exists from the copy; the "notes" folder and its file are made
        // here.
        if (c.szNote) {
            fs::create_directories(strKept);
            testsupport::WriteWholeFile(strKept + "/" + c.szNote, "made by another account");
        }
        // The paths are made relative to the series. The kept folder's own entry, "<name>/" with
        // an empty digest, is the form Tree(strSeries) is expected to give it at the end.
        std::map<std::string, std::string> keptBefore;
        for (const auto& [strPath, strDigest] : Tree(strKept))
            keptBefore[std::string(c.szKept) + "/" + strPath] = strDigest;
        keptBefore[std::string(c.szKept) + "/"] = "";
        // The count is the folder's files plus the folder itself: 6 + 1, or 1 + 1.
        ASSERT_EQ(keptBefore.size(), static_cast<size_t>(c.nFiles) + 1);
        m_pDialog->RefreshListBoxes();
        ASSERT_EQ(Names(pHardDrive), (QStringList{strDeleted, strBeside}));
        {
            const CUndeletableTree closed(strKept);
            if (!closed.Closed())
                GTEST_SKIP() << "file modes do not stop root, and this file system has no immutable attribute";
            Select(pHardDrive, {strDeleted});
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive"), Qt::LeftButton);
            m_pDialog->WaitForDeletion();
            // The file count is followed by "file" for 1 and "files" otherwise.
            EXPECT_EQ(WholeStatus(pWindow), "Map deletion not completed; partly deleted: " + strSeries + ", left: " +
                                                std::to_string(c.nFiles) + (c.nFiles == 1 ? " file in " : " files in ") +
                                                c.szKept + " (" + platform::ErrorReason(CUndeletableTree::Errno()) +
                                                ")");
        }
        EXPECT_EQ(Tree(strSeries), keptBefore) << "the rest is gone";
        const QStringList astrListed = c.bShown ? QStringList{strDeleted, strBeside} : QStringList{strBeside};
        EXPECT_EQ(Names(pHardDrive), astrListed);

        // The Map menu as the view builds it again once the window closes,
        // and the series chosen there shows the map that stayed.
        platform::SetWindowSystem(m_pPrevious);
        OrografView* pView = m_run.pView.get();
        // The options point at the hard drive alone and are saved, and the view restarts, so the
        // Map menu is built from what is on disk.
        pView->Options()->SetMapPath(HardDrive().c_str());
        pView->Options()->SetSecondaryMapPath("");
        pView->SaveOptions();
        pView->Restart();
        std::vector<std::string> astrMenu;
        for (const QString& str : astrListed)
            astrMenu.push_back(str.toStdString());
        EXPECT_EQ(m_run.MapMenu(), astrMenu);
        int iDeleted = -1;
        for (int i = 0; i < pView->MapSeries()->GetSize(); ++i)
            if (strDeleted == pView->MapSeries()->GetAt(i)->SeriesName())
                iDeleted = i;
        // A map is chosen and painted only when what stayed still makes the series; more than 20
        // colours means a drawn map.
        if (c.bShown && iDeleted >= 0) {
            pView->OnMap(iDeleted);
            EXPECT_STREQ(pView->CurrentMapName(), strDeleted.toStdString().c_str());
            EXPECT_GT(m_run.PaintColours(), 20u) << "a map, not a blank";
        }
        platform::SetWindowSystem(&m_qt);
    }
}

TEST_F(ManageMapImagesTest, ClosingDuringALongDeletionCancelsAndWaitsForIt)
{
    // 5 000 tiles in the first series' folder on the hard drive.
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    const std::string strFolder =
        HardDrive() + "/" + SeriesFolder(Child<QListWidget>(pWindow, "m_tvDVD")->item(0)->text().toStdString());
    // The first series is known to be Demo/Topo50, so its tiles are written in that folder.
    ASSERT_EQ(std::string(m_pDialog->DVDMaps()->GetAt(0)->SeriesDirectory()), "Demo/Topo50");
    fs::create_directories(strFolder + "/000000");
    // 5000 files keep the deletion running long enough to still be going when the window closes.
    for (int i = 0; i < 5000; ++i)
        testsupport::WriteWholeFile(strFolder + "/000000/" + std::string(PaddedOffset(i)) + ".jpg", "x");
    m_pDialog->RefreshListBoxes();
    auto* pHardDrive = Child<QListWidget>(pWindow, "m_tvHardDrive");
    ASSERT_EQ(pHardDrive->count(), 1);
    pHardDrive->selectAll();
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive"), Qt::LeftButton);
    // The Delete button is disabled while the deletion runs.
    EXPECT_FALSE(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive")->isEnabled());
    // Closing cancels the deletion and waits for it, so Running is already false on the next line.
    pWindow->close();
    EXPECT_FALSE(m_pDialog->Running()) << "the worker has ended with the window";
    // Whatever it reached, the folder holding the series is still there.
    EXPECT_TRUE(fs::is_directory(HardDrive() + "/Demo"));
    // Events queued during the close are handled before the fixture tears down.
    QCoreApplication::processEvents();
}

TEST_F(ManageMapImagesTest, PathsComeFromTheStateOrTheOptionsAndAreSaved)
{
    // No state: the options' map folder, and the volume's default.
    QWidget* pWindow = Open();
    // With no saved state, the hard-drive field comes from the options' map path, and the DVD
    // field from a default under /media/.
    EXPECT_EQ(Child<QLineEdit>(pWindow, "m_tfHardDriveMapPath")->text().toStdString(),
              std::string(m_run.pView->Options()->MapPath()));
    const std::string strUser = Child<QLineEdit>(pWindow, "m_tfDVDMapPath")->text().toStdString();
    EXPECT_TRUE(strUser.starts_with("/media/") && strUser.ends_with("/TarnwickInstall/Maps")) << strUser;
    SetPaths(pWindow, DVD(), HardDrive());
    pWindow->close();
    // Closing the window saves both fields under "ManageMapImages".
    EXPECT_EQ(m_home.StateValue("ManageMapImages", "DVDMapPath"), DVD());
    EXPECT_EQ(m_home.StateValue("ManageMapImages", "HardDriveMapPath"), HardDrive());

    // A mounted volume of that name gives its "Maps"; an empty saved DVD
    // path the default, an empty hard-drive path leaves the field alone.
    fs::create_directories(m_tmp.Path() + "/media/u/TarnwickInstall");
    // A read-only mount entry for a volume of that name; the saved DVD path from the first window
    // still takes precedence.
    testsupport::WriteWholeFile(m_tmp.File("mountinfo"),
                                "40 22 8:17 / " + m_tmp.Path() + "/media/u/TarnwickInstall ro - iso9660 x ro\n");
    pWindow = Open();
    EXPECT_EQ(Child<QLineEdit>(pWindow, "m_tfDVDMapPath")->text().toStdString(), DVD());
    // Empty fields are saved. On reopening, the empty DVD path gives the mounted volume's "Maps",
    // while the hard-drive field stays empty.
    SetPaths(pWindow, "", "");
    pWindow->close();
    pWindow = Open();
    EXPECT_EQ(Child<QLineEdit>(pWindow, "m_tfDVDMapPath")->text().toStdString(),
              m_tmp.Path() + "/media/u/TarnwickInstall/Maps");
    EXPECT_EQ(Child<QLineEdit>(pWindow, "m_tfHardDriveMapPath")->text().toStdString(), "");
}

TEST_F(ManageMapImagesTest, AFileThatCannotBeWrittenAsksWhatToDo)
{
    QWidget* pWindow = Open();
    SetPaths(pWindow, DVD(), HardDrive());
    auto* pDVD = Child<QListWidget>(pWindow, "m_tvDVD");
    const std::string strSeries = SeriesFolder(pDVD->item(0)->text().toStdString());
    std::string strFile;
    // The first regular file of the series is the one blocked below.
    for (const auto& entry : fs::recursive_directory_iterator(DVD() + "/" + strSeries))
        if (entry.is_regular_file()) {
            strFile = entry.path().lexically_relative(DVD()).string();
            break;
        }
    ASSERT_FALSE(strFile.empty());
    // A folder stands where the file goes.
    fs::create_directories(HardDrive() + "/" + strFile + "/in-the-way");
    Select(pDVD, {pDVD->item(0)->text()});

    std::vector<std::string> astrSeen;
    const std::function<void(QMessageBox*)> answer = [&](QMessageBox* p) {
        std::string str = p->windowTitle().toStdString() + " / " + p->text().toStdString() + " /";
        for (QAbstractButton* pButton : p->buttons())
            str += " " + pButton->text().toStdString();
        astrSeen.push_back(str);
        // The first box is answered with "Retry file", which fails again; the second is answered
        // with "Cancel copying".
        const QString strChoice = astrSeen.size() == 1 ? "Retry file" : "Cancel copying";
        for (QAbstractButton* pButton : p->buttons())
            if (pButton->text() == strChoice) {
                // The handler is set again before the click, so the box that Retry brings up is
                // answered too.
                if (astrSeen.size() == 1)
                    apptest::WhenModal<QMessageBox>(answer);
                pButton->click();
                return;
            }
    };
    apptest::WhenModal<QMessageBox>(answer);
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);

    const std::string strAlert =
        "Error copying " + fs::path(strFile).filename().string() + " / Choose action / Skip file Retry file Cancel copying";
    // Both boxes name the same file and offer the same three buttons.
    EXPECT_EQ(astrSeen, (std::vector<std::string>{strAlert, strAlert}));
    EXPECT_EQ(Status(pWindow), "User canceled");
    EXPECT_TRUE(fs::is_directory(HardDrive() + "/" + strFile + "/in-the-way"));
    // After the cancel, no path under the hard drive has ".copying" in its name.
    for (const auto& entry : fs::recursive_directory_iterator(HardDrive()))
        EXPECT_EQ(entry.path().filename().string().find(".copying"), std::string::npos) << entry.path();
}

TEST_F(ManageMapImagesTest, WithoutAMapFolderTheHardDriveListStaysEmpty)
{
    // With both map paths cleared, the dialog has no hard-drive folder.
    m_run.pView->Options()->SetMapPath("");
    m_run.pView->Options()->SetSecondaryMapPath("");
    QWidget* pWindow = Open();
    EXPECT_EQ(Child<QLineEdit>(pWindow, "m_tfHardDriveMapPath")->text(), "");
    EXPECT_EQ(Child<QListWidget>(pWindow, "m_tvHardDrive")->count(), 0);
    // Delete is disabled because the list is empty.
    EXPECT_FALSE(Child<QPushButton>(pWindow, "m_btnDeleteMapsFromHardDrive")->isEnabled());
    // Copying has nowhere to go: it is refused rather than written below "/".
    Child<QLineEdit>(pWindow, "m_tfDVDMapPath")->setText(QString::fromStdString(DVD()));
    Child<QListWidget>(pWindow, "m_tvDVD")->selectAll();
    QString strAlert;
    apptest::WhenModal<QMessageBox>([&](QMessageBox* p) {
        strAlert = p->text();
        p->buttons().front()->click();
    });
    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCopyMapsToHardDrive"), Qt::LeftButton);
    EXPECT_EQ(strAlert, "Cannot copy maps: choose the hard drive map path first");
}
