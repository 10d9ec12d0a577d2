/*
 * These tests check that FolderPath maps each EFolder onto its XDG location, with a temporary HOME
 * standing in for the user's. They cover the variable being unset, set with a trailing slash, and
 * set to a relative value, and whether a call creates the folder or only names it. Further tests
 * cover the documents entry in user-dirs.dirs, TemporaryFolder's single trailing slash, the
 * resource folder override and MakeFolders refusing a file in its path.
 */
#include "platform/system/Folders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::EFolder;
using platform::FolderPath;
using testsupport::CScopedEnv;
using testsupport::CTempFolder;

namespace {

// Uses stat, so a link to a folder also counts as a folder.
bool IsFolder(const std::string& p_str)
{
    struct stat st;
    return stat(p_str.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct FolderCase {
    EFolder eFolder;
    // The XDG variable that moves the folder, or null when none does.
    const char* szXdgVariable;  // the variable that moves it, or null
    // The path below HOME used when the variable is unset.
    const char* szDefault;      // below HOME when the variable is unset
};

const FolderCase kFolderCases[] = {
    {EFolder::Preferences, "XDG_CONFIG_HOME", "/.config"},
    {EFolder::ApplicationSupport, "XDG_DATA_HOME", "/.local/share"},
    {EFolder::Documents, "XDG_DOCUMENTS_DIR", "/Documents"},
    {EFolder::State, "XDG_STATE_HOME", "/.local/state"},
};

}  // namespace

TEST(Folders, MapOntoXdgFoldersWithAndWithoutVariables)
{
    CTempFolder tmp;
    const std::string strHome = tmp.File("home");
    // HOME points at a folder that does not exist yet, so any folder found later was made by
    // FolderPath.
    CScopedEnv home("HOME", strHome.c_str());
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.szXdgVariable);
        {
            CScopedEnv unset(c.szXdgVariable, nullptr);
            // For Preferences, XDG_CONFIG_HOME is the variable being tested and stays unset. For
            // the other folders it keeps its current value.
            CScopedEnv unsetConfig("XDG_CONFIG_HOME", c.eFolder == EFolder::Preferences ? nullptr : getenv("XDG_CONFIG_HOME"));
            const std::string strExpected = strHome + c.szDefault;
            EXPECT_FALSE(IsFolder(strExpected));
            // With create false, the path is only computed, and nothing is made.
            EXPECT_EQ(FolderPath(c.eFolder, false), strExpected);
            EXPECT_FALSE(IsFolder(strExpected)) << "asking without create must not make it";
            // The default call creates the folder, including HOME and any other missing parents.
            EXPECT_EQ(FolderPath(c.eFolder), strExpected);
            EXPECT_TRUE(IsFolder(strExpected)) << "made with its missing parents";
        }
        {
            const std::string strMoved = tmp.File(std::string("moved/") + c.szXdgVariable);
            CScopedEnv moved(c.szXdgVariable, (strMoved + "/").c_str());
            // The value was given with a trailing slash, and the returned path drops it.
            EXPECT_EQ(FolderPath(c.eFolder), strMoved) << "trailing slash dropped";
            EXPECT_TRUE(IsFolder(strMoved));
        }
        {
            // A relative value is not valid for the XDG variables: fall back.
            CScopedEnv relative(c.szXdgVariable, "relative/dir");
            CScopedEnv unsetConfig("XDG_CONFIG_HOME", c.eFolder == EFolder::Preferences ? "relative/dir" : getenv("XDG_CONFIG_HOME"));
            // A relative value is ignored, and the result falls back to the folder below HOME.
            EXPECT_EQ(FolderPath(c.eFolder, false), strHome + c.szDefault);
        }
    }
    // HOME exists by now, because the earlier calls created folders below it.
    EXPECT_EQ(FolderPath(EFolder::Home), strHome);
    EXPECT_TRUE(IsFolder(strHome));
}

TEST(Folders, DocumentsFromUserDirsFile)
{
    CTempFolder tmp;
    const std::string strHome = tmp.File("home");
    CScopedEnv home("HOME", strHome.c_str());
    CScopedEnv config("XDG_CONFIG_HOME", nullptr);
    CScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ASSERT_TRUE(platform::MakeFolders(strHome + "/.config"));
    ASSERT_TRUE(testsupport::WriteWholeFile(strHome + "/.config/user-dirs.dirs",
                                            "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    // The comment line is skipped, and $HOME inside the quoted value expands to HOME.
    EXPECT_EQ(FolderPath(EFolder::Documents, false), strHome + "/Dokumente");
    // A documents folder equal to home means "not set" by the XDG rules.
    ASSERT_TRUE(testsupport::WriteWholeFile(strHome + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"));
    // The value names HOME itself, so the default Documents below HOME is used.
    EXPECT_EQ(FolderPath(EFolder::Documents, false), strHome + "/Documents");
}

TEST(Folders, TemporaryFolderEndsInSlash)
{
    {
        CScopedEnv t("TMPDIR", "/var/tmp//");
        // The doubled slash collapses to one.
        EXPECT_EQ(platform::TemporaryFolder(), "/var/tmp/");
    }
    {
        CScopedEnv t("TMPDIR", nullptr);
        // Without TMPDIR, the result falls back to /tmp/.
        EXPECT_EQ(platform::TemporaryFolder(), "/tmp/");
    }
}

TEST(Folders, ResourceFolderOverrideAndExecutable)
{
    // This holds only while the test binary's name contains test_platform_system.
    EXPECT_NE(platform::ExecutablePath().find("test_platform_system"), std::string::npos);
    CScopedEnv r("OROGRAF_RESOURCES", "/some/where/");
    // The override's trailing slash is dropped.
    EXPECT_EQ(platform::ResourceFolder(), "/some/where");
}

TEST(Folders, MakeFoldersRefusesAFileInTheWay)
{
    CTempFolder tmp;
    ASSERT_TRUE(testsupport::WriteWholeFile(tmp.File("file"), "x"));
    // A regular file at the path itself, or anywhere along it, makes MakeFolders fail.
    EXPECT_FALSE(platform::MakeFolders(tmp.File("file")));
    EXPECT_FALSE(platform::MakeFolders(tmp.File("file/below")));
    // Missing parents are made in turn.
    EXPECT_TRUE(platform::MakeFolders(tmp.File("a/b/c")));
    EXPECT_TRUE(IsFolder(tmp.File("a/b/c")));
}
