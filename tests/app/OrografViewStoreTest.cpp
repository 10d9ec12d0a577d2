// The view's feature store at start-up and at quit, with a real store file:
// a store another program holds for a while is waited for, or tried again
// on Retry; going on without it works in memory, says so in the window's
// title and asks before Quit drops what was made; a store that cannot be
// written (its file, its folder, or one another copy of the program works
// on) shows its features and refuses each edit, naming the file and why.

#include "AppTestSupport.h"
#include "FileSizeLimit.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OptionsDialog.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "foundation/SQLiteDatabase.h"
#include "platform/graphics/BitmapContext.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace apptest;

namespace {

constexpr char kBusyMessagePrefix[] = "The feature database \"";

// Another program's connection holding the store locked (BEGIN EXCLUSIVE)
// until Release.
class CLockHolder {
public:
    explicit CLockHolder(const std::string& p_strPath)
    {
        sqlite3_open(p_strPath.c_str(), &m_pDatabase);
        m_bHeld = sqlite3_exec(m_pDatabase, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CLockHolder()
    {
        Release();
        sqlite3_close(m_pDatabase);
    }
    bool Held() const { return m_bHeld; }
    void Release()
    {
        if (m_bHeld)
            sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
        m_bHeld = false;
    }

private:
    sqlite3* m_pDatabase = nullptr;
    bool m_bHeld = false;
};

// The store's file can grow no further while it lives: SQLite's own limit
// on the file's pages set to what it has gives the very result a full disk
// does.
class CFullStore {
public:
    explicit CFullStore(sqlite3* p_pConnection) : m_pConnection(p_pConnection)
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_pConnection, "PRAGMA page_count", -1, &pStatement, nullptr);
        const int nPages = pStatement && sqlite3_step(pStatement) == SQLITE_ROW ? sqlite3_column_int(pStatement, 0) : 0;
        sqlite3_finalize(pStatement);
        const std::string strFull = "PRAGMA max_page_count = " + std::to_string(nPages);
        m_bFull = nPages > 0 && sqlite3_exec(m_pConnection, strFull.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CFullStore() { sqlite3_exec(m_pConnection, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr); }
    CFullStore(const CFullStore&) = delete;
    CFullStore& operator=(const CFullStore&) = delete;
    bool Full() const { return m_bFull; }

private:
    sqlite3* m_pConnection;
    bool m_bFull = false;
};

class StoreStart : public ::testing::Test {
protected:
    StoreStart()
    {
        COrografObjectManager manager(UserFeatureClass());
        EXPECT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        TFeature pHut = NewPoint("Kept Hut", 200, 0);
        nKeptHut = SaveNewFeature(manager, pHut.get());
        EXPECT_NE(nKeptHut, 0u);
    }
    std::string StoreBytes() { return testsupport::ReadWholeFile(home.StoreFile()); }
    bool IsBusyAlert(const platform::SAlert& p_alert)
    {
        return p_alert.strMessage == kBusyMessagePrefix + home.StoreFile() + "\" is in use by another program.";
    }

    CAppHome home;
    uint32_t nKeptHut = 0;
};

}  // namespace

TEST_F(StoreStart, AStoreFreedWithinTheWaitIsUsedWithoutAQuestion)
{
    CLockHolder holder(home.StoreFile());
    ASSERT_TRUE(holder.Held());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        holder.Release();
    });
    CRun run(home);
    run.Start();
    release.join();
    EXPECT_TRUE(run.Alerts().empty());
    EXPECT_FALSE(run.pView->ObjectManager()->InMemory());
    EXPECT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
    EXPECT_EQ(run.window.strTitleNote, "");
}

TEST_F(StoreStart, RetryOpensTheStoreOnceTheOtherProgramLetItGo)
{
    CLockHolder holder(home.StoreFile());
    ASSERT_TRUE(holder.Held());
    CRun run(home);
    run.System().alerts.onShown = [&](const platform::SAlert&) { holder.Release(); };
    run.System().alerts.Expect(0);
    run.Start();
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
    EXPECT_TRUE(IsBusyAlert(run.Alerts()[0])) << run.Alerts()[0].strMessage;
    EXPECT_EQ(run.Alerts()[0].astrButtons, (std::vector<std::string>{"Retry", "Continue without it"}));
    EXPECT_FALSE(run.pView->ObjectManager()->InMemory());
    EXPECT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
    EXPECT_EQ(run.window.strTitleNote, "");
}

TEST_F(StoreStart, WithoutTheStoreTheTitleSaysSoAndQuitAsksBeforeDroppingNewFeatures)
{
    const std::string strBefore = StoreBytes();
    {
        CLockHolder holder(home.StoreFile());
        ASSERT_TRUE(holder.Held());
        CRun run(home);
        bool bQuit = false;
        run.pView->SetQuitHandler([&] { bQuit = true; });
        run.System().alerts.Expect(1);
        run.Start();
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_TRUE(IsBusyAlert(run.Alerts()[0])) << run.Alerts()[0].strMessage;
        EXPECT_TRUE(run.pView->ObjectManager()->InMemory());
        EXPECT_FALSE(run.pView->FeatureNameExists("Kept Hut"));
        EXPECT_EQ(run.window.strTitleNote, OrografView::kMemoryStoreNote);

        platform::SMenuItem quit;
        quit.strSelector = "OnQuit:";
        // Nothing made yet: nothing to ask.
        run.pView->DoCommand(quit);
        EXPECT_TRUE(bQuit);
        EXPECT_EQ(run.Alerts().size(), 1u);

        bQuit = false;
        TFeature pNew = NewPoint("Made Meanwhile", 300, 0);
        ASSERT_TRUE(run.pView->MaintainUserFeature(pNew.get()));
        run.System().alerts.Expect(0);
        run.pView->DoCommand(quit);
        EXPECT_FALSE(bQuit);
        ASSERT_EQ(run.Alerts().size(), 2u);
        EXPECT_EQ(run.Alerts()[1].strTitle, "Warning");
        EXPECT_EQ(run.Alerts()[1].strMessage,
                  "The feature made in this session will be lost: the feature database \"" + home.StoreFile() +
                      "\" could not be opened, so it is kept in memory only. Quit anyway?");
        EXPECT_EQ(run.Alerts()[1].astrButtons, (std::vector<std::string>{"Cancel", "Quit"}));
        run.System().alerts.Expect(1);
        run.pView->DoCommand(quit);
        EXPECT_TRUE(bQuit);
    }
    // Locked through start and quit, the store is as it was.
    EXPECT_EQ(StoreBytes(), strBefore);
}

TEST_F(StoreStart, ASaveWaitingForTheStoreShowsTheBusyPointerAndAFailureIsSaidOnce)
{
    CRun run(home);
    run.Start();
    ASSERT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
    {
        // Freed while the save waits: it lands, under the busy pointer.
        CLockHolder holder(home.StoreFile());
        ASSERT_TRUE(holder.Held());
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            holder.Release();
        });
        TFeature pNew = NewPoint("Saved After A Wait", 300, 0);
        EXPECT_TRUE(run.pView->MaintainUserFeature(pNew.get()));
        release.join();
        EXPECT_GE(run.System().nBusyShown, 1);
        run.System().RunDeferred();
        EXPECT_EQ(run.System().nBusyShown, 0);
        EXPECT_TRUE(run.Alerts().empty());
    }
    const std::string strSaved = featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures");
    EXPECT_NE(strSaved.find("Saved After A Wait"), std::string::npos);
    const std::string strBusy = "\": the database \"" + home.StoreFile() +
                                "\" is in use by another program. Nothing was changed there.";
    {
        // Held throughout: one wait, one alert that says why and offers
        // Retry as at start; cancelled, the feature stays new.
        CLockHolder holder(home.StoreFile());
        ASSERT_TRUE(holder.Held());
        TFeature pNew = NewPoint("Never Saved", 400, 0);
        run.System().alerts.Expect(1);
        EXPECT_FALSE(run.pView->MaintainUserFeature(pNew.get()));
        EXPECT_EQ(pNew->Id(), 0u);
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
        EXPECT_EQ(run.Alerts()[0].strMessage, "Could not save \"Never Saved" + strBusy);
        EXPECT_EQ(run.Alerts()[0].astrButtons, (std::vector<std::string>{"Retry", "Cancel"}));
        run.System().RunDeferred();
    }
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures"), strSaved);
    {
        // Retry once the other program let go: saved after one question.
        CLockHolder holder(home.StoreFile());
        ASSERT_TRUE(holder.Held());
        run.System().alerts.onShown = [&](const platform::SAlert&) { holder.Release(); };
        TFeature pNew = NewPoint("Saved On Retry", 500, 0);
        run.System().alerts.Expect(0);
        EXPECT_TRUE(run.pView->MaintainUserFeature(pNew.get()));
        run.System().alerts.onShown = nullptr;
        ASSERT_EQ(run.Alerts().size(), 2u);
        EXPECT_EQ(run.Alerts()[1].strMessage, "Could not save \"Saved On Retry" + strBusy);
        run.System().RunDeferred();
    }
    EXPECT_NE(featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures").find("Saved On Retry"),
              std::string::npos);
}

// A save the store refuses says why, as the export and the options do: a
// disk that is full (SQLite's own limit on the file's pages gives the very
// result a full disk does) and a file the system lets grow no further.
TEST_F(StoreStart, ARefusedSaveSaysWhy)
{
    CRun run(home);
    run.Start();
    sqlite3* pConnection = run.pView->ObjectManager()->Store()->Database()->Handle();
    const std::string strRows = featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures");
    const std::string strRefused = "\" in the database \"" + home.StoreFile() + "\": ";
    {
        {
            const CFullStore full(pConnection);
            ASSERT_TRUE(full.Full());
            // More than the free room of the file's pages.
            TFeature pBig = NewPoint("Big Hut", 300, 0);
            pBig->SetDescription(std::string(20000, 'x').c_str());
            run.System().alerts.Expect(0);
            EXPECT_FALSE(run.pView->MaintainUserFeature(pBig.get()));
        }
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_EQ(run.Alerts()[0].strMessage,
                  "Could not save \"Big Hut" + strRefused + "No space left on device. Nothing was changed there.");
        EXPECT_EQ(run.Alerts()[0].astrButtons, (std::vector<std::string>{"OK"}));
    }
    {
        TFeature pSmall = NewPoint("Small Hut", 400, 0);
        run.System().alerts.Expect(0);
        {
            testsupport::CFileSizeLimit limit(1);
            EXPECT_FALSE(run.pView->MaintainUserFeature(pSmall.get()));
        }
        ASSERT_EQ(run.Alerts().size(), 2u);
        EXPECT_EQ(run.Alerts()[1].strMessage,
                  "Could not save \"Small Hut" + strRefused + "File too large. Nothing was changed there.");
    }
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures"), strRows);
}

// A store the program may read but not write (its file, or its folder,
// where SQLite writes its journal): opened for reading, its features show
// and each edit is refused, naming the file and what cannot be written.
TEST_F(StoreStart, AStoreThatCannotBeWrittenShowsItsFeaturesAndRefusesEdits)
{
    const std::string strBefore = StoreBytes();
    struct SCase {
        std::string strProtected;
        mode_t nMode, nModeAfter;
        std::string strReason;
    };
    const SCase aCases[] = {
        {home.StoreFile(), 0444, 0644, "the database \"" + home.StoreFile() + "\" cannot be written"},
        {home.DatabaseFolder(), 0555, 0755,
         "the database \"" + home.StoreFile() + "\" cannot be changed: its folder \"" + home.DatabaseFolder() +
             "\" cannot be written"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.strProtected);
        ASSERT_EQ(chmod(c.strProtected.c_str(), c.nMode), 0);
        // Modes do not bind root; the immutable attribute does, where the
        // file system has it.
        const QString strProtected = QString::fromStdString(c.strProtected);
        if (geteuid() == 0 && QProcess::execute("chattr", {"+i", strProtected}) != 0) {
            chmod(c.strProtected.c_str(), c.nModeAfter);
            GTEST_SKIP() << "file modes do not bind root, and this file system has no immutable attribute";
        }
        {
            CRun run(home);
            run.Start();
            EXPECT_TRUE(run.Alerts().empty());
            EXPECT_FALSE(run.pView->ObjectManager()->InMemory());
            EXPECT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
            EXPECT_EQ(run.window.strTitleNote, OrografView::kReadOnlyStoreNote);
            TFeature pNew = NewPoint("Not Saved", 300, 0);
            run.System().alerts.Expect(0);
            EXPECT_FALSE(run.pView->MaintainUserFeature(pNew.get()));
            EXPECT_EQ(pNew->Id(), 0u);
            ASSERT_EQ(run.Alerts().size(), 1u);
            EXPECT_EQ(run.Alerts()[0].strMessage,
                      "Could not save \"Not Saved\": " + c.strReason + ". Nothing was changed there.");
        }
        if (geteuid() == 0)
            QProcess::execute("chattr", {"-i", strProtected});
        chmod(c.strProtected.c_str(), c.nModeAfter);
        EXPECT_EQ(StoreBytes(), strBefore);
    }
}

// Another copy of the program works on the store (its own settings, the same
// database folder): this one shows the features as it loaded them, says once
// that the store is in use, and never writes what it loaded back over the
// other copy's changes. Choosing such a folder in the options does the same.
TEST_F(StoreStart, AStoreAnotherCopyWorksOnIsReadOnlyAndNeverGetsAStaleFeatureBack)
{
    // The other copy: its session's lock in another process, its writes
    // through a store of its own here.
    testsupport::CLockHoldingProcess otherSession(home.DatabaseFolder() + "/UserFeatures.sqlite.lock");
    ASSERT_TRUE(otherSession.Holds());
    COrografObjectManager otherCopy(UserFeatureClass());
    ASSERT_TRUE(otherCopy.InitDatabase(home.DatabaseFolder().c_str()));
    const std::string strInUse = "The feature database \"" + home.StoreFile() +
                                 "\" is in use by another copy of Orograf. This copy shows its features but cannot "
                                 "change them: close the other copy, then start this one again to make changes.";
    CRun run(home);
    run.Start(1);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Warning");
    EXPECT_EQ(run.Alerts()[0].strMessage, strInUse);
    EXPECT_EQ(run.window.strTitleNote, OrografView::kOtherCopyStoreNote);
    ASSERT_TRUE(run.pView->FeatureNameExists("Kept Hut"));

    // The other copy deletes the hut; this one, still showing it, renames it.
    {
        TReleased<CUserFeature> pTheirs(otherCopy.UserFeatureFactory(nKeptHut));
        ASSERT_TRUE(pTheirs);
        ASSERT_TRUE(otherCopy.MaintainDatabaseObject(pTheirs.get(), eMaintainDelete));
    }
    TReleased<CUserFeature> pOurs(run.pView->ObjectManager()->UserFeatureFactory(nKeptHut));
    ASSERT_TRUE(pOurs);
    pOurs->SetName("Renamed Hut");
    run.System().alerts.Expect(0);
    EXPECT_FALSE(run.pView->MaintainUserFeature(pOurs.get()));
    ASSERT_EQ(run.Alerts().size(), 2u);
    EXPECT_EQ(run.Alerts()[1].strMessage, "Could not save \"Renamed Hut\": the database \"" + home.StoreFile() +
                                              "\" is in use by another copy of Orograf. Nothing was changed there.");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT COUNT(*) FROM UserFeatures"), "0\n");
    run.System().alerts.Expect(0);
    run.pView->OnCompactDatabase();
    ASSERT_EQ(run.Alerts().size(), 3u);
    EXPECT_EQ(run.Alerts()[2].strMessage, "Could not compact the database: the database \"" + home.StoreFile() +
                                              "\" is in use by another copy of Orograf.");

    // The options' database folder moved to a store another copy works on:
    // the same, once more.
    testsupport::CTempFolder elsewhere;
    {
        COrografObjectManager made(UserFeatureClass());
        ASSERT_TRUE(made.InitDatabase(elsewhere.Path().c_str()));
    }
    testsupport::CLockHoldingProcess elsewhereSession(elsewhere.File("UserFeatures.sqlite.lock"));
    ASSERT_TRUE(elsewhereSession.Holds());
    otherSession.Kill();
    run.System().alerts.Expect(0);
    run.System().ExpectModal(OptionsDialog::kLayout, [&](platform::fake::CDialogWindow& p_window) {
        p_window.Text("m_tfDatabasePath").strText = elsewhere.Path();
        p_window.Press("OnOk");
        return 0;
    });
    run.pView->OnEditOptions();
    ASSERT_EQ(run.Alerts().size(), 4u);
    EXPECT_EQ(run.Alerts()[3].strMessage, "The feature database \"" + elsewhere.File("UserFeatures.sqlite") +
                                              "\" is in use by another copy of Orograf. This copy shows its "
                                              "features but cannot change them: close the other copy, then start "
                                              "this one again to make changes.");
    EXPECT_EQ(run.window.strTitleNote, OrografView::kOtherCopyStoreNote);
}

// A lock file that cannot be locked (here a folder in its place, which no
// copy can remove) guards nothing: the store opens read-only, the notice
// names the file and why, and each edit is refused with it. Once the file
// is gone the title, and the next refusal, say that the store is free and
// how to change it.
TEST_F(StoreStart, ALockFileThatCannotBeLockedIsNamedAndTheStoreOnlyRead)
{
    const std::string strLock = home.StoreFile() + ".lock";
    ASSERT_EQ(mkdir(strLock.c_str(), 0755), 0);
    testsupport::WriteWholeFile(strLock + "/kept", "");
    const std::string strBefore = StoreBytes();
    CRun run(home);
    run.Start(1);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Warning");
    EXPECT_EQ(run.Alerts()[0].strMessage,
              "The feature database \"" + home.StoreFile() + "\" is opened read-only: its lock file \"" + strLock +
                  "\" could not be locked (it is a folder). This copy shows its features but cannot change them: "
                  "remove that file, then start this copy again to make changes.");
    EXPECT_EQ(run.window.strTitleNote, OrografView::kLockFailedStoreNote);
    ASSERT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
    TFeature pNew = NewPoint("Not Saved", 300, 0);
    run.System().alerts.Expect(0);
    EXPECT_FALSE(run.pView->MaintainUserFeature(pNew.get()));
    ASSERT_EQ(run.Alerts().size(), 2u);
    EXPECT_EQ(run.Alerts()[1].strMessage, "Could not save \"Not Saved\": the database \"" + home.StoreFile() +
                                              "\" is opened read-only: its lock file \"" + strLock +
                                              "\" could not be locked (it is a folder). Nothing was changed there.");

    // Removed: the next tick of the window's timer sees it gone.
    ASSERT_EQ(unlink((strLock + "/kept").c_str()), 0);
    ASSERT_EQ(rmdir(strLock.c_str()), 0);
    ASSERT_EQ(run.System().apTimers.size(), 1u);
    run.System().apTimers[0]->Elapse();
    EXPECT_EQ(run.window.strTitleNote, OrografView::kFreedStoreNote);
    run.System().alerts.Expect(0);
    EXPECT_FALSE(run.pView->MaintainUserFeature(pNew.get()));
    ASSERT_EQ(run.Alerts().size(), 3u);
    EXPECT_EQ(run.Alerts()[2].strMessage,
              "Could not save \"Not Saved\": the database \"" + home.StoreFile() + "\" is opened read-only: its lock "
                  "file \"" + strLock + "\" could not be locked; it is free now: start this copy of Orograf again, or "
                  "choose its folder again in File > Options, to change it. Nothing was changed there.");
    EXPECT_EQ(StoreBytes(), strBefore);
}

// The copy that held the store has quit (killed: its lock file stays): the
// next refusal and the title say that the store is free and how to change
// it, and OK in the options opens it again for writing.
TEST_F(StoreStart, OnceTheOtherCopyHasQuitTheRefusalSaysSoAndTheOptionsOpenTheStoreAgain)
{
    testsupport::CLockHoldingProcess otherSession(home.StoreFile() + ".lock");
    ASSERT_TRUE(otherSession.Holds());
    CRun run(home);
    run.Start(1);
    EXPECT_EQ(run.window.strTitleNote, OrografView::kOtherCopyStoreNote);
    otherSession.Kill();
    TFeature pNew = NewPoint("Saved Later", 300, 0);
    run.System().alerts.Expect(0);
    EXPECT_FALSE(run.pView->MaintainUserFeature(pNew.get()));
    ASSERT_EQ(run.Alerts().size(), 2u);
    EXPECT_EQ(run.Alerts()[1].strMessage,
              "Could not save \"Saved Later\": the database \"" + home.StoreFile() + "\" was in use by another copy "
                  "of Orograf when this copy opened it; it is free now: start this copy of Orograf again, or choose "
                  "its folder again in File > Options, to change it. Nothing was changed there.");
    EXPECT_EQ(run.window.strTitleNote, OrografView::kFreedStoreNote);

    run.System().ExpectModal(OptionsDialog::kLayout, [&](platform::fake::CDialogWindow& p_window) {
        p_window.Press("OnOk");
        return 0;
    });
    run.pView->OnEditOptions();
    EXPECT_EQ(run.Alerts().size(), 2u);
    EXPECT_EQ(run.window.strTitleNote, "");
    EXPECT_FALSE(run.pView->ObjectManager()->Store()->IsReadOnly());
    EXPECT_TRUE(run.pView->FeatureNameExists("Kept Hut"));
    EXPECT_TRUE(run.pView->MaintainUserFeature(pNew.get()));
    EXPECT_NE(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures").find("Saved Later"),
              std::string::npos);
    EXPECT_FALSE(testsupport::CLockHoldingProcess(home.StoreFile() + ".lock").Holds());
}

// Measuring changes nothing of the user's: in a copy that only reads the
// store the measured route lives in memory, drawn by the view, and leaves
// neither a row nor an alert.
TEST_F(StoreStart, MeasuringInACopyThatOnlyReadsTheStoreWorksInMemory)
{
    testsupport::CLockHoldingProcess otherSession(home.StoreFile() + ".lock");
    ASSERT_TRUE(otherSession.Holds());
    const std::string strBefore = StoreBytes();
    CRun run(home);
    run.Start(1);
    OrografView& view = *run.pView;
    const std::vector<std::string> astrSummary = SummaryRows(view.UserFeatureMemoryTable());
    auto MapAt = [&](double p_dX, double p_dY) {
        CProjectedPoint pt;
        view.ViewPort()->ClientToProjected(platform::CPoint2D(p_dX, p_dY), pt);
        return pt;
    };
    auto Painted = [&] {
        platform::CBitmapContext context(480, 320, platform::EPixelFormat::kRGBX);
        view.Draw(context, platform::CRect2D(0, 0, 480, 320));
        const uint8_t* p = context.Data();
        return std::vector<uint8_t>(p, p + context.BytesPerRow() * context.Height());
    };
    auto Mouse = [](double p_dX, double p_dY) {
        platform::SMouseEvent event;
        event.point = {p_dX, p_dY};
        event.nClickCount = 1;
        return event;
    };
    const std::vector<uint8_t> abBefore = Painted();
    view.SetContextPoint(MapAt(100, 100));
    view.OnMeasureDistance();
    ASSERT_TRUE(view.MeasuringDistance());
    ASSERT_TRUE(view.DrawingFeature());
    EXPECT_EQ(view.DrawingFeature()->Id(), 0u);
    view.MouseDown(Mouse(100, 100));
    for (int x = 102; x <= 300; x += 2)
        view.MouseDragged(Mouse(x, 100));
    view.MouseUp(Mouse(300, 100));
    EXPECT_GT(view.DrawingFeature()->Length(), 0);
    EXPECT_EQ(run.Alerts().size(), 1u) << run.Alerts().back().strMessage;
    // Drawn along the stroke (row 220 from the top is y 100).
    const std::vector<uint8_t> abMeasuring = Painted();
    int nChanged = 0;
    for (int x = 150; x < 250; ++x)
        for (int y = 215; y <= 225; ++y)
            nChanged += std::memcmp(&abBefore[(y * 480 + x) * 4], &abMeasuring[(y * 480 + x) * 4], 3) != 0;
    EXPECT_GT(nChanged, 50);

    view.OnStopDrawing();
    EXPECT_FALSE(view.MeasuringDistance());
    EXPECT_EQ(run.Alerts().size(), 1u) << run.Alerts().back().strMessage;
    EXPECT_EQ(SummaryRows(view.UserFeatureMemoryTable()), astrSummary);
    EXPECT_EQ(StoreBytes(), strBefore);
}

// Undo refused by a full disk says what was refused: the undo, not a save.
TEST_F(StoreStart, AnUndoRefusedByAFullDiskSaysCouldNotUndo)
{
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    TFeature pBig = NewPoint("Big Hut", 300, 0);
    pBig->SetDescription(std::string(20000, 'x').c_str());
    CUndoItem* pItem = view.PushFeatureUndoItem(pBig.get(), emrNew);
    ASSERT_TRUE(view.MaintainUserFeature(pBig.get()));
    pItem->AddAddition(pBig.get());
    CUndoItem* pDeletion = view.PushFeatureUndoItem(pBig.get(), emrDelete);
    pDeletion->AddDeletion(pBig.get());
    ASSERT_TRUE(view.DeleteUserFeature(pBig.get(), false, pDeletion));
    ASSERT_FALSE(view.FeatureNameExists("Big Hut"));
    // The deleted pages given back, then no room to grow.
    ASSERT_TRUE(view.ObjectManager()->CompactDatabase());
    sqlite3* pConnection = view.ObjectManager()->Store()->Database()->Handle();
    const std::string strRows = featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures");
    {
        const CFullStore full(pConnection);
        ASSERT_TRUE(full.Full());
        run.System().alerts.Expect(0);
        view.OnEditUndo();
    }
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strMessage, "Could not undo: the database \"" + home.StoreFile() +
                                              "\" could not be written: No space left on device. Nothing was "
                                              "changed there.");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures"), strRows);
    // Room again: the undo goes through.
    view.OnEditUndo();
    EXPECT_EQ(run.Alerts().size(), 1u);
    EXPECT_TRUE(view.FeatureNameExists("Big Hut"));
}
