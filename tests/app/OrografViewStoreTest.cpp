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
#include "app/UserFeatureClass.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "foundation/SQLiteDatabase.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
        sqlite3_stmt* pStatement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(pConnection, "PRAGMA page_count", -1, &pStatement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(pStatement), SQLITE_ROW);
        const std::string strFull = "PRAGMA max_page_count = " + std::to_string(sqlite3_column_int(pStatement, 0));
        sqlite3_finalize(pStatement);
        ASSERT_EQ(sqlite3_exec(pConnection, strFull.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // More than the free room of the file's pages.
        TFeature pBig = NewPoint("Big Hut", 300, 0);
        pBig->SetDescription(std::string(20000, 'x').c_str());
        run.System().alerts.Expect(0);
        EXPECT_FALSE(run.pView->MaintainUserFeature(pBig.get()));
        sqlite3_exec(pConnection, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr);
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
