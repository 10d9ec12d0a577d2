// The main view's saved states when their files are damaged: the view starts
// on the defaults, keeps the damaged file aside and says so once; a refused
// save of the options is said once; a new database folder without a store
// says where the user's features stay.

#include "AppTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OptionsDialog.h"
#include "app/OrografView.h"
#include "app/UserFeatureClass.h"
#include "features/OrografObjectManager.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "platform/system/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CRun;

namespace {

std::string Bytes(CByteStream& p_stream)
{
    return std::string(reinterpret_cast<const char*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

// The options a first start makes for this home: the defaults with both
// folders set.
std::string DefaultOptions(CAppHome& p_home)
{
    COrografOptions options;
    options.SetMapPath(p_home.MapRoot().c_str());
    options.SetDatabasePath(p_home.DatabaseFolder().c_str());
    CByteStream stream;
    options.SaveToByteStream(&stream);
    return Bytes(stream);
}

}  // namespace

// Each case damages state files its own way before the start.
TEST(OrografViewStates, DamagedStatesStartOnTheDefaultsAreKeptAsideAndToldOnce)
{
    struct SCase {
        const char* szName;
        // The damaged files' bytes, made from the good options' bytes.
        std::function<std::string(const std::string&)> damage;
        bool bViewDataToo;
    };
    const SCase aCases[] = {
        {"random bytes", [](const std::string& p_str) { return testsupport::RandomBytes(p_str.size(), 82); }, false},
        {"cut in half", [](const std::string& p_str) { return p_str.substr(0, p_str.size() / 2); }, false},
        {"count 0x7fffffff",
         [](const std::string& p_str) { return std::string("\xff\xff\xff\x7f", 4) + p_str.substr(4); }, false},
        {"a value without its end",
         [](const std::string& p_str) {
             // The last value's 0 byte gone, and the count one less.
             std::string str = p_str.substr(0, p_str.size() - 1);
             str[0] = static_cast<char>(str[0] - 1);
             return str;
         },
         false},
        {"options and view data", [](const std::string& p_str) { return p_str.substr(0, 9); }, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CAppHome home;
        const std::string strDefaults = DefaultOptions(home);
        const std::string strDamaged = c.damage(strDefaults);
        fs::create_directories(home.SettingsFolder());
        testsupport::WriteWholeFile(home.SettingsFile("Options"), strDamaged);
        if (c.bViewDataToo)
            testsupport::WriteWholeFile(home.SettingsFile("ViewData"), strDamaged);
        {
            CRun run(home);
            run.Start(1);
            ASSERT_EQ(run.Alerts().size(), 1u);
            const platform::SAlert& alert = run.Alerts()[0];
            EXPECT_EQ(alert.strTitle, OrografView::kSettingsResetTitle);
            EXPECT_NE(alert.strMessage.find("\"Options\""), std::string::npos) << alert.strMessage;
            EXPECT_NE(alert.strMessage.find(home.SettingsFile("Options") + ".damaged"), std::string::npos);
            EXPECT_EQ(alert.strMessage.find("\"ViewData\"") != std::string::npos, c.bViewDataToo);
            EXPECT_EQ(alert.astrButtons, std::vector<std::string>{"OK"});
            // The constructor's defaults: features shown, fonts and GPS set.
            CByteStream options;
            run.pView->Options()->SaveToByteStream(&options);
            EXPECT_EQ(Bytes(options), strDefaults);
            EXPECT_TRUE(run.pView->Options()->ShowUserFeaturesOnScreen());
            EXPECT_TRUE(run.pView->InitSucceeded());
            run.pView->ApplicationShouldTerminate();
        }
        EXPECT_EQ(testsupport::ReadWholeFile(home.SettingsFile("Options") + ".damaged"), strDamaged);
        if (c.bViewDataToo)
            EXPECT_EQ(testsupport::ReadWholeFile(home.SettingsFile("ViewData") + ".damaged"), strDamaged);
        // The state written since is whole, and the next start says nothing.
        EXPECT_EQ(testsupport::ReadWholeFile(home.SettingsFile("Options")).substr(0, strDefaults.size()), strDefaults);
        CRun again(home);
        again.Start();
        EXPECT_TRUE(again.Alerts().empty());
    }
}

// The options held the database folder: damaged, they leave the view on the
// default folder's store, and the alert says so, names the folder and how to
// choose the old one again. Other damaged states keep the folder and the
// alert's words.
TEST(OrografViewStates, DamagedOptionsSayTheDatabaseFolderIsBackToTheDefault)
{
    const std::string strNote = "The feature database folder is back to the default, \"";
    for (const char* szDamaged : {"Options", "ViewData"}) {
        SCOPED_TRACE(szDamaged);
        CAppHome home;
        testsupport::CTempFolder chosen;
        for (const auto& [strFolder, szName] : {std::pair{home.DatabaseFolder(), "Default Hut"},
                                                std::pair{chosen.Path(), "Chosen Hut"}}) {
            COrografObjectManager manager(UserFeatureClass());
            ASSERT_TRUE(manager.InitDatabase(strFolder.c_str()));
            apptest::TFeature pHut = apptest::NewPoint(szName);
            ASSERT_NE(apptest::SaveNewFeature(manager, pHut.get()), 0u);
        }
        COrografOptions options;
        options.SetMapPath(home.MapRoot().c_str());
        options.SetDatabasePath(chosen.Path().c_str());
        CByteStream stream;
        options.SaveToByteStream(&stream);
        fs::create_directories(home.SettingsFolder());
        testsupport::WriteWholeFile(home.SettingsFile("Options"), Bytes(stream));
        testsupport::WriteWholeFile(home.SettingsFile(szDamaged), testsupport::RandomBytes(200, 83));

        CRun run(home);
        run.Start(1);
        ASSERT_EQ(run.Alerts().size(), 1u);
        const std::string& strMessage = run.Alerts()[0].strMessage;
        EXPECT_EQ(run.Alerts()[0].strTitle, OrografView::kSettingsResetTitle);
        const bool bOptions = std::string(szDamaged) == "Options";
        const std::string strFolder = bOptions ? home.DatabaseFolder() : chosen.Path();
        EXPECT_STREQ(run.pView->Options()->DatabasePath(), strFolder.c_str());
        EXPECT_EQ(run.pView->FeatureNameExists("Default Hut"), bOptions);
        EXPECT_EQ(run.pView->FeatureNameExists("Chosen Hut"), !bOptions);
        if (bOptions)
            EXPECT_NE(strMessage.find(strNote + home.DatabaseFolder() +
                                      "\". If your features were kept in another folder, choose it again via "
                                      "File > Options (Folders, Database folder)."),
                      std::string::npos)
                << strMessage;
        else
            EXPECT_EQ(strMessage, "The saved settings \"ViewData\" could not be read and were reset to their "
                                  "defaults.\nThe damaged file was kept as:\n" +
                                      home.SettingsFile("ViewData") + ".damaged");
    }
}

TEST(OrografViewStates, AnEmptyOrMissingStateIsNoDamage)
{
    for (bool bEmptyFile : {true, false}) {
        SCOPED_TRACE(bEmptyFile ? "empty file" : "missing file");
        CAppHome home;
        fs::create_directories(home.SettingsFolder());
        if (bEmptyFile)
            testsupport::WriteWholeFile(home.SettingsFile("Options"), "");
        CRun run(home);
        run.Start();
        EXPECT_TRUE(run.Alerts().empty());
        CByteStream options;
        run.pView->Options()->SaveToByteStream(&options);
        EXPECT_EQ(Bytes(options), DefaultOptions(home));
        EXPECT_FALSE(fs::exists(home.SettingsFile("Options") + ".damaged"));
    }
}

// A state found damaged after the start (a dialog's) is told at once.
TEST(OrografViewStates, AStateDamagedLaterIsToldWhenFetched)
{
    CAppHome home;
    fs::create_directories(home.SettingsFolder());
    testsupport::WriteWholeFile(home.SettingsFile("Legend"), std::string("\x10\0\0\0Width\0", 10));
    CRun run(home);
    run.Start();
    ASSERT_TRUE(run.Alerts().empty());
    run.System().alerts.Expect(0);
    EXPECT_EQ(run.states.GetState("Legend")->GetSize(), 0);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_NE(run.Alerts()[0].strMessage.find("\"Legend\""), std::string::npos);
    EXPECT_TRUE(fs::exists(home.SettingsFile("Legend") + ".damaged"));
}

// A refused save of the options (a full disk) is said once a run, naming
// the file and the reason; the options stay in force.
TEST(OrografViewStates, ARefusedSaveOfTheOptionsIsToldOnce)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    const std::string strBefore = testsupport::ReadWholeFile(home.SettingsFile("Options"));
    platform::SetFileRenameFunction(apptest::FailingRename);
    run.System().alerts.Expect(0);
    run.pView->OnViewDescriptionOnPopups();
    run.pView->OnViewDescriptionOnPopups();
    run.pView->OnViewDescriptionOnPopups();
    platform::SetFileRenameFunction(nullptr);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
    EXPECT_EQ(run.Alerts()[0].strMessage,
              "Could not save the options in \"" + home.SettingsFile("Options") +
                  "\": No space left on device.\nThey stay in force until the program ends.");
    EXPECT_TRUE(run.pView->Options()->ShowDescriptionOnPopups());
    EXPECT_EQ(testsupport::ReadWholeFile(home.SettingsFile("Options")), strBefore);
}

// The view knows the features of its store: a new, empty database folder
// is taken only after saying that they stay in the old one.
TEST(OrografViewStates, ANewDatabaseFolderSaysWhereTheFeaturesStay)
{
    CAppHome home;
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        apptest::TFeature pHut = apptest::NewPoint("Kept Hut");
        ASSERT_NE(apptest::SaveNewFeature(manager, pHut.get()), 0u);
    }
    testsupport::CTempFolder other;
    CRun run(home);
    run.Start();
    ASSERT_EQ(run.pView->UserFeatureMemoryTable()->Count(), 1);
    for (int nAnswer : {1, 0}) {
        SCOPED_TRACE(nAnswer == 0 ? "OK" : "Cancel");
        run.Alerts().clear();
        run.System().alerts.Expect(nAnswer);
        run.System().ExpectModal(OptionsDialog::kLayout, [&](platform::fake::CDialogWindow& p_window) {
            p_window.Text("m_tfDatabasePath").strText = other.Path();
            p_window.Press("OnOk");
            if (p_window.IsVisible())
                p_window.Press("OnCancel");
            return 0;
        });
        run.pView->OnEditOptions();
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_EQ(run.Alerts()[0].strTitle, OptionsDialog::kDatabaseFolderTitle);
        EXPECT_NE(run.Alerts()[0].strMessage.find("Your features stay in the old folder \"" + home.DatabaseFolder() +
                                                  "\""),
                  std::string::npos)
            << run.Alerts()[0].strMessage;
        EXPECT_EQ(run.Alerts()[0].astrButtons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(run.pView->Options()->DatabasePath(), nAnswer == 0 ? other.Path() : home.DatabaseFolder());
    }
    // The old store is untouched and still holds the feature.
    EXPECT_TRUE(fs::exists(home.StoreFile()));
}
