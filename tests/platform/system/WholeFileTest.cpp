// Writing a user's file whole: the mode a new file gets under the umask, the
// mode of the file it replaces, links followed to their file, and nothing
// but the target touched, whatever the writer does with its new file.

#include "platform/system/WholeFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Listing(const std::string& p_strFolder)
{
    std::vector<std::string> astr;
    for (const auto& entry : fs::directory_iterator(p_strFolder))
        astr.push_back(entry.path().filename().string());
    std::sort(astr.begin(), astr.end());
    return astr;
}

}  // namespace

// New files take the umask's mode, however the writer made its file (a
// private temporary file renamed into place gave 0600); replaced files keep
// theirs.
TEST(WholeFile, ANewFileHasTheUmasksModeAReplacedOneKeepsItsOwn)
{
    struct SWriter {
        const char* szName;
        std::function<bool(const std::string&)> write;
    };
    const SWriter aWriters[] = {
        {"bytes", {}},
        {"a writer that makes its file afresh, private",
         [](const std::string& p_strNew) {
             unlink(p_strNew.c_str());
             const int fd = open(p_strNew.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             const bool bOk = fd >= 0 && write(fd, "made", 4) == 4;
             return close(fd) == 0 && bOk;
         }},
    };
    for (const SWriter& w : aWriters) {
        for (const mode_t nMask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
            SCOPED_TRACE(std::string(w.szName) + ", umask " + std::to_string(nMask));
            testsupport::CScopedUmask mask(nMask);
            testsupport::CTempFolder folder;
            const std::string strPath = folder.File("sub/trip.gpx");
            auto Write = [&] {
                return w.write ? platform::WriteFileWhole(strPath, w.write)
                               : platform::WriteFileWhole(strPath, "<gpx/>", 6);
            };
            ASSERT_TRUE(Write());
            EXPECT_EQ(testsupport::FileMode(strPath), 0666u & ~nMask);
            EXPECT_EQ(testsupport::FileMode(folder.File("sub")), 0777u & ~nMask) << "a new folder";
            for (const unsigned nKept : {0600u, 0664u, 0444u}) {
                ASSERT_EQ(chmod(strPath.c_str(), nKept), 0);
                ASSERT_TRUE(Write());
                EXPECT_EQ(testsupport::FileMode(strPath), nKept);
            }
            EXPECT_EQ(Listing(folder.File("sub")), std::vector<std::string>{"trip.gpx"});
        }
    }
}

// The new file has its final mode for group and others before the writer
// puts a byte in it: over a private file under umask 022, the bytes written
// are never readable by others, whether they go in at once or slowly.
TEST(WholeFile, APrivateFileIsNeverReadableByOthersWhileWritten)
{
    testsupport::CScopedUmask mask(022);
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("backup.sqlite");
    struct SCase {
        unsigned nOld;       // 0: no file there yet
        unsigned nDuring;    // what the writer sees
    };
    for (const SCase& c : {SCase{0600, 0600}, SCase{0640, 0640}, SCase{0400, 0600}, SCase{0, 0644}}) {
        SCOPED_TRACE(c.nOld);
        unlink(strPath.c_str());
        if (c.nOld != 0) {
            ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "old"));
            ASSERT_EQ(chmod(strPath.c_str(), c.nOld), 0);
        }
        std::vector<unsigned> anSeen;
        ASSERT_TRUE(platform::WriteFileWhole(strPath, [&](const std::string& p_strNew) {
            anSeen.push_back(testsupport::FileMode(p_strNew));
            const int fd = open(p_strNew.c_str(), O_WRONLY | O_TRUNC);
            bool bOk = fd >= 0;
            for (int i = 0; bOk && i < 4; ++i) {
                bOk = write(fd, "page", 4) == 4;
                anSeen.push_back(testsupport::FileMode(p_strNew));
            }
            return close(fd) == 0 && bOk;
        }));
        EXPECT_EQ(anSeen, std::vector<unsigned>(5, c.nDuring));
        EXPECT_EQ(testsupport::FileMode(strPath), c.nOld != 0 ? c.nOld : 0644u);
        EXPECT_EQ(testsupport::ReadWholeFile(strPath), "pagepagepagepage");
    }
}

// What the path holds decides what is replaced: a link's file (the link
// stays), never a folder or a link to nothing; a writer that fails leaves
// everything as it was.
TEST(WholeFile, WhatIsReplacedAndWhatIsLeft)
{
    testsupport::CTempFolder folder;
    const std::string strReal = folder.File("real.pdf");
    ASSERT_TRUE(testsupport::WriteWholeFile(strReal, "old"));
    ASSERT_EQ(chmod(strReal.c_str(), 0640), 0);
    const std::string strLink = folder.File("link.pdf");
    fs::create_symlink(strReal, strLink);
    ASSERT_TRUE(platform::WriteFileWhole(strLink, "new", 3));
    EXPECT_EQ(platform::LastWriteError(), 0);
    EXPECT_TRUE(fs::is_symlink(strLink));
    EXPECT_EQ(testsupport::ReadWholeFile(strReal), "new");
    EXPECT_EQ(testsupport::FileMode(strReal), 0640u);

    fs::create_directories(folder.File("folder.pdf/inside"));
    // Each failure leaves its reason, for the user's message.
    EXPECT_FALSE(platform::WriteFileWhole(folder.File("folder.pdf"), "x", 1));
    EXPECT_EQ(platform::LastWriteError(), EISDIR);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(platform::WriteFileWhole(strReal + "/under.pdf", "x", 1));
    EXPECT_EQ(platform::LastWriteError(), ENOTDIR);
    EXPECT_TRUE(fs::is_directory(folder.File("folder.pdf/inside")));
    fs::create_symlink(folder.File("nowhere"), folder.File("dangling.pdf"));
    EXPECT_FALSE(platform::WriteFileWhole(folder.File("dangling.pdf"), "x", 1));
    EXPECT_EQ(platform::LastWriteError(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.File("nowhere")));

    EXPECT_FALSE(platform::WriteFileWhole(strReal, [](const std::string& p_strNew) {
        testsupport::WriteWholeFile(p_strNew, "half");
        return false;
    }));
    EXPECT_EQ(testsupport::ReadWholeFile(strReal), "new");
    EXPECT_EQ(Listing(folder.Path()),
              (std::vector<std::string>{"dangling.pdf", "folder.pdf", "link.pdf", "real.pdf"}));
    EXPECT_FALSE(platform::WriteFileWhole("relative.pdf", "x", 1));
    EXPECT_FALSE(platform::WriteFileWhole(folder.Path() + "/", "x", 1));
}
