// The import, export and e-mail commands of the main view on the demo
// installation with a real store, through the scripted panels, alerts and
// desktop and fake feature dialogs: the import routes by extension in any
// letter case, tells every failure once and always closes its progress
// window; a cancelled or failed export leaves an existing file as it was;
// every e-mail has its own intact attachment, and a message whose file could
// not be written is not sent.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/DialogController.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/FilePrimitives.h"
#include "foundation/XmlParser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::FailingRename;
using apptest::FolderListing;

namespace {

// One waypoint named HUT. It serves as valid GPX, and in the refused-file test as the text of a
// .Fit file that is not FIT.
const char kGpx[] =
    "<?xml version=\"1.0\"?><gpx><wpt lat=\"-41.2865\" lon=\"174.7762\"><name>HUT</name></wpt></gpx>";

// What the feature dialogs were asked.
struct SDialogLog {
    // Counts the import reviews that were shown. Zero means no file reached the review.
    int nImportRuns = 0;
    std::vector<std::string> astrImported;  // names of the last import's features
    // Whether the progress window still existed when the review opened. The first import test
    // expects that it did not.
    bool bProgressOpenAtImport = false;
    std::vector<std::string> astrProximityNames;
    // Null makes DoModal return false, as a cancel does. A value is what Proximity() returns, with
    // 0 when null.
    std::optional<int> nProximity;  // null: the proximity dialog is cancelled
    int nManagerShown = 0;
    // Each distance passed to ShowNearby, in call order.
    std::vector<int> anNearbyKm;
};

class CImportDialog : public IImportUserFeaturesDialog {
public:
    CImportDialog(SDialogLog& p_log, CRun& p_run) : m_log(p_log), m_run(p_run) {}
    void SetUserFeatures(CDatabaseObjectCollection* p) override { m_p = p; }
    void SetView(OrografView*) override {}
    void SetReferencePoint(CWorldPoint) override {}
    // Records instead of showing anything. It checks the nib name, notes whether a progress window
    // is open, copies the names of the collection's items, writing "?" for a null item and nothing
    // for a null collection, and always accepts.
    bool DoModal(const std::string& p_strNib, platform::IWindow*) override
    {
        EXPECT_EQ(p_strNib, "ImportUserFeaturesDialog");
        ++m_log.nImportRuns;
        m_log.bProgressOpenAtImport = m_run.System().Window("ProgressDialog") != nullptr;
        m_log.astrImported.clear();
        for (int i = 0; m_p && i < m_p->Count(); ++i)
            m_log.astrImported.push_back(m_p->Item(i) ? m_p->Item(i)->Name() : "?");
        return true;
    }

private:
    SDialogLog& m_log;
    CRun& m_run;
    CDatabaseObjectCollection* m_p = nullptr;
};

// Logs each save-data name it is given and accepts only when the log holds a distance.
class CProximityDialog : public IProximityDialog {
public:
    explicit CProximityDialog(SDialogLog& p_log) : m_log(p_log) {}
    void SetSaveDataName(const std::string& p_str) override { m_log.astrProximityNames.push_back(p_str); }
    bool DoModal(const std::string&, platform::IWindow*) override { return m_log.nProximity.has_value(); }
    int Proximity() const override { return m_log.nProximity.value_or(0); }

private:
    SDialogLog& m_log;
};

class CManager : public IManageUserFeaturesDialog {
public:
    explicit CManager(SDialogLog& p_log) : m_log(p_log) {}
    void SetView(OrografView*) override {}
    void Show() override { ++m_log.nManagerShown; }
    void ShowNearby(CWorldPoint, int p_nKm) override { m_log.anNearbyKm.push_back(p_nKm); }

private:
    SDialogLog& m_log;
};



// The view started on the demo installation (NZTM) with one stored point
// near the centre of the demo area.
class OrografViewCommands : public testing::Test {
protected:
    // Saves one hut at kEast, kNorth (NZTM) through its own object manager, with an ID from
    // GetNextId(1), before any view exists. The manager goes out of scope before CRun starts the
    // view on the same database folder. The view's first start then finds the hut in its store.
    OrografViewCommands()
    {
        {
            COrografObjectManager manager(UserFeatureClass());
            EXPECT_TRUE(manager.InitDatabase(m_home.DatabaseFolder().c_str()));
            auto* pFeature = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
            pFeature->SetType(eFeatureHut);
            pFeature->SetName("Stored hut");
            CWorldPoint wpt;
            EXPECT_TRUE(wpt.SetFromProjectedCoordinates(kEast, kNorth, 0, 0, eProjNZTM));
            pFeature->SetRoot(wpt);
            pFeature->SetProjection(eProjNZTM);
            pFeature->CalcFeatureBounds();
            pFeature->SetId(static_cast<uint32_t>(manager.GetNextId(1)));
            pFeature->AddRef();
            EXPECT_TRUE(manager.MaintainDatabaseObject(pFeature, eMaintainSave));
            pFeature->Release();
        }
        m_pRun = std::make_unique<CRun>(m_home);
        m_pRun->Start();
        SFeatureDialogs dialogs;
        // The factories capture this. The manage factory keeps ownership in m_apManagers and hands
        // the view a raw pointer, so each manager lives until the fixture ends.
        dialogs.newImport = [this] { return std::make_unique<CImportDialog>(m_log, *m_pRun); };
        dialogs.newProximity = [this] { return std::make_unique<CProximityDialog>(m_log); };
        dialogs.newManage = [this] {
            m_apManagers.push_back(std::make_unique<CManager>(m_log));
            return m_apManagers.back().get();
        };
        View().SetFeatureDialogs(dialogs);
    }
    // The run is reset explicitly, before the implicit destruction of the members. Members are
    // destroyed in reverse order, so without this m_apManagers and m_log would go before the view
    // that the factories gave them to.
    ~OrografViewCommands() override
    {
        SetFileRenameFunction(nullptr);
        m_pRun.reset();
    }

    OrografView& View() { return *m_pRun->pView; }
    platform::fake::CFakeWindowSystem& System() { return m_pRun->System(); }
    std::vector<platform::SAlert>& Alerts() { return m_pRun->Alerts(); }
    // Writes the bytes to a file of that name in the test folder and returns its path.
    std::string File(const std::string& p_strName, const std::string& p_strBytes)
    {
        const std::string strPath = m_folder.File(p_strName);
        testsupport::WriteWholeFile(strPath, p_strBytes);
        return strPath;
    }
    void Command(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        View().DoCommand(item);
    }
    // The command as the context menu opened at the point runs it.
    void ContextCommand(const char* p_szSelector, CProjectedPoint p_pt)
    {
        View().SetContextPoint(p_pt);
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        View().DoContextCommand(item);
    }
    // Queues the open panel's answer and runs the import command. An empty list, as in the cancel
    // test, means the panel was cancelled.
    void Import(const std::string& p_strPath)
    {
        System().panels.ExpectOpen({p_strPath});
        Command("OnImportFromXMLFile:");
    }
    // A collection of the stored features (the caller deletes it).
    CDatabaseObjectCollection* Stored()
    {
        CDatabaseObjectCollection* p = View().ObjectManager()->NewUserFeatureCollection();
        EXPECT_TRUE(View().ObjectManager()->GetAllDatabaseObjectIDs(p));
        return p;
    }

    static constexpr int kEast = 1691234;
    static constexpr int kNorth = 5651234;
    CAppHome m_home;
    testsupport::CTempFolder m_folder;
    std::unique_ptr<CRun> m_pRun;
    SDialogLog m_log;
    std::vector<std::unique_ptr<CManager>> m_apManagers;
};

}  // namespace

// The name is all upper case yet is read as GPX. The panel offers the five types in this order. By
// the time the review runs, the progress window is already gone.
TEST_F(OrografViewCommands, ImportRoutesByExtensionInAnyCaseAndAlwaysClosesItsProgressWindow)
{
    // Upper case GPX is read as GPX.
    Import(File("TRACK.GPX", kGpx));
    ASSERT_TRUE(System().panels.aShown.size() == 1);
    EXPECT_EQ(System().panels.aShown[0].strTitle, OrografView::kszImportPanelTitle);
    EXPECT_EQ(System().panels.aShown[0].astrTypes, (std::vector<std::string>{"gpx", "tcx", "csv", "xmlf", "fit"}));
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(m_log.nImportRuns, 1);
    EXPECT_EQ(m_log.astrImported, std::vector<std::string>{"HUT"});
    EXPECT_FALSE(m_log.bProgressOpenAtImport);
    EXPECT_EQ(System().Window("ProgressDialog"), nullptr);
}

// A file its reader refuses shows that reader's one error, naming the file,
// and no review: there is nothing in it to review. x.Fit goes to the FIT
// reader whatever its letter case, and GPX text is no FIT file.
TEST_F(OrografViewCommands, ARefusedFileShowsItsErrorAndNoReview)
{
    // One 10,000-character entity used in 1,000 waypoint names would expand to about 10 MB. The
    // expected outcome is the XML reader's refusal, not an import.
    std::string strBomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY e \"" + std::string(10000, 'x') + "\">]><gpx>";
    for (int i = 0; i < 1000; ++i)
        strBomb += "<wpt lat=\"-41\" lon=\"174\"><name>&e;</name></wpt>";
    strBomb += "</gpx>";
    struct SCase {
        const char* szFile;
        std::string strText;
        const char* szError;
    };
    const SCase aCases[] = {
        {"bomb.gpx", strBomb, "Invalid xml document - "},
        {"empty.gpx", "", "Invalid xml document - "},
        {"broken.gpx", "<gpx><wpt lat=\"-41\" lon=\"174\"><name>A</gpx", "Invalid xml document - "},
        {"x.Fit", kGpx, "Corrupt file."},
        {"plain.tcx", "Lap 1, 10 km\n", "Invalid xml document - "},
        {"cut.xmlf", "<Orograf><UserFeatures><UserFeature><Name>x", "Invalid xml document - "},
        {"nopositions.csv", "Name,Height\r\nHut,812\r\n", "Invalid import file"},
    };
    // Each case needs exactly one "Error" alert whose message starts with the expected text; rfind
    // with position 0 is a prefix test. No review and no open progress window may remain.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szFile);
        Alerts().clear();
        // Queues the answer for the one expected alert: its first button.
        System().alerts.Expect(0);
        const std::string strPath = File(c.szFile, c.strText);
        Import(strPath);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].strTitle, "Error");
        EXPECT_EQ(Alerts()[0].strMessage.rfind(c.szError, 0), 0u) << Alerts()[0].strMessage;
        // The CSV error names no file.
        if (!std::string(c.szFile).ends_with(".csv"))
            EXPECT_NE(Alerts()[0].strMessage.find("\nFile: " + strPath), std::string::npos);
        EXPECT_EQ(m_log.nImportRuns, 0);
        EXPECT_EQ(System().Window("ProgressDialog"), nullptr);
    }
}

// The replaced XMLF reader throws three ways. A runtime_error's text and a CXmlParseError's text
// are shown as they are. Anything else becomes "Import failed". Each message gets the file line,
// and "b.XMLF" shows that upper case reaches the same reader.
TEST_F(OrografViewCommands, AReaderThatThrowsIsToldOnceAndEndsTheImport)
{
    struct SCase {
        const char* szName;
        std::function<void()> fnThrow;
        const char* szText;
    };
    const SCase aCases[] = {
        {"a.xmlf", [] { throw std::runtime_error("reader fault"); }, "reader fault"},
        {"b.XMLF", [] { throw CXmlParseError("Invalid xml document - Bad object"); },
         "Invalid xml document - Bad object"},
        {"c.xmlf", [] { throw 7; }, "Import failed"},
    };
    for (const SCase& c : aCases) {
        Alerts().clear();
        System().alerts.Expect(0);
        // The reader captures the case by reference. That is valid because the array outlives the
        // loop, and each pass replaces the previous reader.
        View().SetImportReader("XMLF", [&c](const char*) -> CDatabaseObjectCollection* {
            c.fnThrow();
            return nullptr;
        });
        Import(File(c.szName, "<x/>"));
        ASSERT_EQ(Alerts().size(), 1u) << c.szName;
        EXPECT_EQ(Alerts()[0].strTitle, "Error");
        EXPECT_EQ(Alerts()[0].strMessage, std::string(c.szText) + "\nFile: " + m_folder.File(c.szName));
        EXPECT_EQ(System().Window("ProgressDialog"), nullptr) << c.szName;
    }
    EXPECT_EQ(m_log.nImportRuns, 0);
}

// A cancelled open panel imports nothing. A cancelled save panel makes the export return false,
// shows no alert, leaves the old file and adds no file.
TEST_F(OrografViewCommands, CancelledPanelsDoNothingElse)
{
    System().panels.ExpectOpen({});
    Command("OnImportFromXMLFile:");
    const std::string strOld = File("old.gpx", "old backup");
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    System().panels.ExpectSave(std::nullopt);
    EXPECT_FALSE(View().ExportUserFeaturesToFile(nullptr, pStored.get()));
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(m_log.nImportRuns, 0);
    EXPECT_EQ(System().Window("ProgressDialog"), nullptr);
    EXPECT_EQ(testsupport::ReadWholeFile(strOld), "old backup");
    EXPECT_EQ(FolderListing(m_folder.Path()), std::vector<std::string>{"old.gpx"});
}

// With every rename failing, each format gives one alert naming the file. The folder still holds
// exactly the three old files, so no temporary copy remains.
TEST_F(OrografViewCommands, AnExportThatCannotBeWrittenAlertsAndLeavesTheOldFile)
{
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    SetFileRenameFunction(FailingRename);
    for (const char* sz : {"old.gpx", "old.XMLF", "old.csv"}) {
        Alerts().clear();
        const std::string strOld = File(sz, "old backup");
        System().panels.ExpectSave(strOld);
        System().alerts.Expect(0);
        EXPECT_FALSE(View().ExportUserFeaturesToFile(nullptr, pStored.get())) << sz;
        ASSERT_EQ(Alerts().size(), 1u) << sz;
        EXPECT_EQ(Alerts()[0].strMessage, "Export failed: No space left on device\nFile: " + strOld);
        EXPECT_EQ(testsupport::ReadWholeFile(strOld), "old backup") << sz;
        EXPECT_EQ(System().Window("ProgressDialog"), nullptr);
    }
    EXPECT_EQ(FolderListing(m_folder.Path()).size(), 3u);
}

// A name with none of the export types gets ".gpx" added. The panel shows folders, does not offer
// other types and hides a .txt file.
TEST_F(OrografViewCommands, AnExportNameWithoutOneOfTheTypesBecomesGpx)
{
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    System().panels.ExpectSave(m_folder.File("trip"));
    EXPECT_TRUE(View().ExportUserFeaturesToFile(nullptr, pStored.get()));
    EXPECT_NE(testsupport::ReadWholeFile(m_folder.File("trip.gpx")).find("Stored hut"), std::string::npos);
    ASSERT_EQ(System().panels.aShown.size(), 1u);
    const platform::SFilePanel& panel = System().panels.aShown[0];
    EXPECT_EQ(panel.strTitle, OrografView::kszExportPanelTitle);
    EXPECT_FALSE(panel.bAllowOtherTypes);
    EXPECT_TRUE(panel.shouldShow("folder"));
    EXPECT_FALSE(panel.shouldShow("notes.txt"));
}

// TMPDIR points the attachments into this test's folder. Two sends within one second must still
// give two distinct paths. Both files must be complete, as the closing </gpx> shows.
TEST_F(OrografViewCommands, EveryMailHasItsOwnIntactAttachment)
{
    testsupport::CTempFolder temporary;
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    // Two messages within the same second.
    EXPECT_TRUE(View().SendUserFeaturesByEmail(pStored.get()));
    EXPECT_TRUE(View().SendUserFeaturesByEmail(pStored.get()));
    unsetenv("TMPDIR");
    const std::vector<std::string>& astrMail = System().desktop.astrMail;
    ASSERT_EQ(astrMail.size(), 2u);
    EXPECT_NE(astrMail[0], astrMail[1]);
    for (const std::string& strPath : astrMail) {
        EXPECT_EQ(strPath.rfind(temporary.Path() + "/", 0), 0u) << strPath;
        EXPECT_EQ(std::filesystem::path(strPath).filename().string().rfind("Tarnwick", 0), 0u);
        const std::string strBytes = testsupport::ReadWholeFile(strPath);
        EXPECT_NE(strBytes.find("Stored hut"), std::string::npos);
        EXPECT_NE(strBytes.find("</gpx>"), std::string::npos);
    }
    EXPECT_TRUE(Alerts().empty());
}

// First TMPDIR names a plain file, so there is no folder: a bare "Export failed". Then the folder
// exists but the rename fails, and the message names a file inside it. In both cases nothing is
// mailed and no file stays in the folder.
TEST_F(OrografViewCommands, AMailWhoseAttachmentCannotBeWrittenIsNotSent)
{
    // The temporary folder is a plain file; then the folder exists but the
    // file cannot be put in place.
    const std::string strNotAFolder = File("plain", "x");
    testsupport::CTempFolder temporary;
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    for (const std::string& strTemporary : {strNotAFolder, temporary.Path()}) {
        Alerts().clear();
        setenv("TMPDIR", strTemporary.c_str(), 1);
        System().alerts.Expect(0);
        SetFileRenameFunction(strTemporary == strNotAFolder ? nullptr : FailingRename);
        EXPECT_FALSE(View().SendUserFeaturesByEmail(pStored.get()));
        unsetenv("TMPDIR");
        ASSERT_EQ(Alerts().size(), 1u) << strTemporary;
        // No folder for the file; the file that could not be put in place, named.
        if (strTemporary == strNotAFolder)
            EXPECT_EQ(Alerts()[0].strMessage, "Export failed");
        else
            EXPECT_EQ(Alerts()[0].strMessage.rfind("Export failed: No space left on device\nFile: " + strTemporary, 0),
                      0u);
    }
    EXPECT_TRUE(System().desktop.astrMail.empty());
    EXPECT_TRUE(FolderListing(temporary.Path()).empty());
}

// With no distance set, the proximity dialog cancels and nothing is sent. At 1 km, the point 500 m
// east of the hut finds it: one mail. The point 50 km away finds nothing, which gives two
// "Information" alerts, no mail and no save panel.
TEST_F(OrografViewCommands, NearbyAndOneFeatureCommandsReachTheirDialogsAndTargets)
{
    testsupport::CTempFolder temporary;
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    const CProjectedPoint ptNear(kEast + 500, kNorth), ptFar(kEast + 50000, kNorth);

    // Cancel stops at the dialog.
    ContextCommand("OnNearbyFeaturesEmailGpx:", ptNear);
    EXPECT_TRUE(System().desktop.astrMail.empty());

    // In range: one message; out of range: the alert and nothing sent or written.
    m_log.nProximity = 1;
    ContextCommand("OnNearbyFeaturesEmailGpx:", ptNear);
    EXPECT_EQ(System().desktop.astrMail.size(), 1u);
    System().alerts.Expect(0);
    System().alerts.Expect(0);
    ContextCommand("OnNearbyFeaturesEmailGpx:", ptFar);
    ContextCommand("OnNearbyFeaturesExportToFile:", ptFar);
    EXPECT_EQ(System().desktop.astrMail.size(), 1u);
    EXPECT_TRUE(System().panels.aShown.empty());
    ASSERT_EQ(Alerts().size(), 2u);
    for (const platform::SAlert& alert : Alerts()) {
        EXPECT_EQ(alert.strTitle, "Information");
        EXPECT_EQ(alert.strMessage, "No features within the specified range");
    }
    // From the menu bar the map's centre counts, not where a context menu
    // was last opened (or never was).
    View().SetContextPoint(ptFar);
    View().Goto(ptNear);
    Command("OnNearbyFeaturesEmailGpx:");
    EXPECT_EQ(System().desktop.astrMail.size(), 2u);
    EXPECT_EQ(Alerts().size(), 2u);
    ContextCommand("OnNearbyFeaturesManage:", ptNear);
    Command("OnManageUserFeatures:");
    // Every run of a nearby command names its own save-data entry in the proximity dialog,
    // including the cancelled first one. The manage-nearby run passes its 1 km to ShowNearby, and
    // the plain manage command calls Show once.
    EXPECT_EQ(m_log.astrProximityNames,
              (std::vector<std::string>{"NearbyFeaturesToEmail", "NearbyFeaturesToEmail", "NearbyFeaturesToEmail",
                                        "NearbyFeaturesToFile", "NearbyFeaturesToEmail", "ManageNearbyFeatures"}));
    EXPECT_EQ(m_log.anNearbyKm, std::vector<int>{1});
    EXPECT_EQ(m_log.nManagerShown, 1);

    // The closest feature alone.
    std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
    // The closest feature alone is mailed, as the third attachment, and exported to a file.
    View().SetClosestFeature(dynamic_cast<CUserFeature*>(pStored->Item(0)));
    Command("OnOneFeatureEmailGpx:");
    unsetenv("TMPDIR");
    ASSERT_EQ(System().desktop.astrMail.size(), 3u);
    EXPECT_NE(testsupport::ReadWholeFile(System().desktop.astrMail[2]).find("Stored hut"), std::string::npos);
    System().panels.ExpectSave(m_folder.File("one.xmlf"));
    Command("OnOneFeatureExportToFile:");
    EXPECT_NE(testsupport::ReadWholeFile(m_folder.File("one.xmlf")).find("Stored hut"), std::string::npos);
}

// A profile window behind the seam: what it was given, and its closing
// told to the view.
class CProfileWindow : public DialogController, public ITrackProfileDialog {
public:
    explicit CProfileWindow(std::vector<std::string>& p_astrLog) : m_astrLog(p_astrLog) {}
    void SetView(OrografView* p_pView) override { m_pView = p_pView; }
    void SetDontAutoRelease(bool p_b) override { DialogController::SetDontAutoRelease(p_b); }
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::Create(p_strNib, p_pParent);
    }
    void CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures) override
    {
        for (int i = 0; i < p_pFeatures->Count(); ++i) {
            auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
            m_astrLog.push_back(std::string(pFeature->Name()) + ": " + std::to_string(pFeature->Path()->Count()) +
                                " points");
        }
    }
    void Show(bool p_bShow) override { DialogController::Show(p_bShow); }
    DialogController* Controller() override { return this; }
    void SaveDialogData(bool) override
    {
        if (m_pView)
            m_pView->NotifyClosing(this);
    }

private:
    std::vector<std::string>& m_astrLog;
    OrografView* m_pView = nullptr;
};

TEST_F(OrografViewCommands, TheTrackProfileOpensForTheClosestLineAndCloses)
{
    std::vector<std::string> astrLog;
    SFeatureDialogs dialogs;
    dialogs.newTrackProfile = [&astrLog] { return std::make_unique<CProfileWindow>(astrLog); };
    View().SetFeatureDialogs(dialogs);
    auto* pTrack = new CUserFeature;
    pTrack->AddRef();
    pTrack->SetType(eFeatureTrack);
    pTrack->SetName("Ridge walk");
    // Three points 100 m apart with rising heights 400, 550 and 700. The log shows a count of
    // three.
    for (int i = 0; i < 3; ++i) {
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(kEast + 100 * i, kNorth, 400 + 150 * i, 0, static_cast<EProjection>(2));
        pTrack->AddPathPoint(wpt);
    }
    View().SetClosestFeature(pTrack);
    Command("OnOneFeatureShowTrackProfile:");
    platform::fake::CDialogWindow* pWindow = System().Window("TrackProfileDialog");
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(pWindow->IsVisible());
    EXPECT_EQ(astrLog, std::vector<std::string>{"Ridge walk: 3 points"});
    ASSERT_EQ(View().TrackProfileWindows().size(), 1u);
    // The view hears of the closing and lets the window go.
    pWindow->Close();
    System().RunDeferred();
    EXPECT_EQ(System().Window("TrackProfileDialog"), nullptr);
    EXPECT_TRUE(View().TrackProfileWindows().empty());

    // A point has no profile.
    {
        std::unique_ptr<CDatabaseObjectCollection> pStored(Stored());
        View().SetClosestFeature(dynamic_cast<CUserFeature*>(pStored->Item(0)));
        // The stored hut is a point, so no profile window opens.
        Command("OnOneFeatureShowTrackProfile:");
        EXPECT_EQ(System().Window("TrackProfileDialog"), nullptr);
    }

    // Another database folder closes the windows, whose series name
    // features of the old store.
    View().SetClosestFeature(pTrack);
    Command("OnOneFeatureShowTrackProfile:");
    ASSERT_EQ(View().TrackProfileWindows().size(), 1u);
    // The view's closest feature is cleared before the test drops its own reference to the track.
    View().SetClosestFeature(nullptr);
    pTrack->Release();
    const std::string strOther = m_home.DatabaseFolder() + "-other";
    std::filesystem::create_directories(strOther);
    // Changing the database folder, saving the options and running InitialUpdate closes the open
    // profile window once the deferred work has run.
    View().Options()->SetDatabasePath(strOther.c_str());
    View().SaveOptions();
    View().InitialUpdate();
    System().RunDeferred();
    EXPECT_TRUE(View().TrackProfileWindows().empty());
    EXPECT_EQ(System().Window("TrackProfileDialog"), nullptr);

}
