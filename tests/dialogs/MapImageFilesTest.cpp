// Copying and deleting map series folders on real temporary folders: what
// is copied (bytes, modes, links left out), the block sizes, the copy-error
// answers on an injected read failure, nothing partial after a cancel, the
// overlap rule, and deletions that never reach outside their folder.
#include "dialogs/MapImageFiles.h"
#include "foundation/Progress.h"
#include "platform/system/WholeFile.h"

#include "MapImagesTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using mapimagestest::Mode;
using mapimagestest::Tree;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

namespace {

// The file work with scripted answers and an injectable read failure.
class CScriptedFiles : public CMapImageFiles {
public:
    // The names passed to ShowProgress, in order.
    std::vector<std::string> astrProgress;
    std::vector<double> adPercents;
    // The size asked for by each read, recorded before any injected failure, so failed reads are
    // counted too.
    std::vector<size_t> anReads;
    // One answer is taken from the front for each copy error.
    std::deque<ECopyError> answers;
    std::vector<std::string> astrErrors;
    // Reads of files with this name fail so many times.
    std::string strFailing;
    int nFailures = 0;
    // Cancels at the n-th progress report (0: never).
    int nCancelAt = 0;

protected:
    void ShowProgress(const std::string& p_str) override { astrProgress.push_back(p_str); }
    // Reports are counted from 1, so a nCancelAt of 2 cancels at the second report.
    void ReportProgress(double p_d) override
    {
        adPercents.push_back(p_d);
        if (nCancelAt > 0 && static_cast<int>(adPercents.size()) == nCancelAt)
            Cancel();
    }
    ECopyError CopyError(const std::string& p_strFile) override
    {
        astrErrors.push_back(p_strFile);
        EXPECT_FALSE(answers.empty()) << "unexpected copy error for " << p_strFile;
        // Running out of answers fails the test and cancels, so the copy ends instead of looping
        // on retries.
        if (answers.empty())
            return eCancelCopying;
        const ECopyError e = answers.front();
        answers.pop_front();
        return e;
    }
    ssize_t ReadBlock(int p_fd, void* p_p, size_t p_n) override
    {
        anReads.push_back(p_n);
        const std::string strLink = "/proc/self/fd/" + std::to_string(p_fd);
        // The descriptor is resolved through /proc/self/fd to find the name of the file being
        // read. Only reads of strFailing fail, with errno EIO and -1, until nFailures reaches
        // zero.
        if (nFailures > 0 && fs::read_symlink(strLink).filename() == strFailing) {
            --nFailures;
            errno = EIO;
            return -1;
        }
        return CMapImageFiles::ReadBlock(p_fd, p_p, p_n);
    }
};

class MapImageFilesTest : public testing::Test {
protected:
    // The umask is set to 022 so that the default modes of copied files and folders are 0644 and
    // 0755. The destructor restores the old mask.
    MapImageFilesTest() : m_nOldMask(umask(022))
    {
        fs::create_directories(Source() + "/Topo50/Sheets");
        WriteWholeFile(Source() + "/Topo50/Sheets/BQ31.jpg", testsupport::RandomBytes(70000, 1));
        WriteWholeFile(Source() + "/Topo50/Sheets/BQ32.jpg", testsupport::RandomBytes(300000, 2));
        WriteWholeFile(Source() + "/Topo50/Index", "no extension");
        WriteWholeFile(m_tmp.File("outside.txt"), "not the series'");
        // One link points at a file outside the series, and linkdir points at the temporary root,
        // which holds the series itself. Following either would copy or delete outside the series.
        fs::create_symlink(m_tmp.File("outside.txt"), Source() + "/Topo50/link.jpg");
        fs::create_directory_symlink(m_tmp.Path(), Source() + "/Topo50/linkdir");
    }
    ~MapImageFilesTest() override { umask(m_nOldMask); }
    std::string Source() const { return m_tmp.Path() + "/dvd/Demo"; }
    std::string Target() const { return m_tmp.Path() + "/hd/Demo"; }

    testsupport::CTempFolder m_tmp;
    mode_t m_nOldMask;
};

}  // namespace

TEST_F(MapImageFilesTest, MergeCopiesFilesAndFoldersWithDefaultModesAndLeavesLinksOut)
{
    CScriptedFiles files;
    files.MergePaths(Target() + "/Topo50", Source() + "/Topo50");
    std::map<std::string, std::string> expected = Tree(Source() + "/Topo50");
    // The links are removed from the expected tree: the copy leaves them out instead of following
    // them.
    expected.erase("link.jpg");
    expected.erase("linkdir");
    EXPECT_EQ(Tree(Target() + "/Topo50"), expected);
    EXPECT_EQ(Mode(Target() + "/Topo50"), 0755);
    EXPECT_EQ(Mode(Target() + "/Topo50/Sheets"), 0755);
    EXPECT_EQ(Mode(Target() + "/Topo50/Sheets/BQ32.jpg"), 0644);
    EXPECT_EQ(Mode(Target() + "/Topo50/Index"), 0644);
    // A file inside a folder is shown as its series folder and name.
    EXPECT_EQ(files.astrProgress, (std::vector<std::string>{"Demo/Topo50/Index", "Topo50/Sheets/BQ31.jpg",
                                                            "Topo50/Sheets/BQ32.jpg"}));
    EXPECT_TRUE(files.astrErrors.empty());
}

TEST_F(MapImageFilesTest, AOneFileSeriesIsCopiedWithItsFullTargetPathAsProgress)
{
    WriteWholeFile(Source() + "/Vector50.sqlite", "SQLite format 3");
    CScriptedFiles files;
    files.MergePaths(Target() + "/Vector50.sqlite", Source() + "/Vector50.sqlite");
    EXPECT_EQ(ReadWholeFile(Target() + "/Vector50.sqlite"), "SQLite format 3");
    // A series that is a single file shows its whole target path, not the series-relative name.
    EXPECT_EQ(files.astrProgress, std::vector<std::string>{Target() + "/Vector50.sqlite"});
}

TEST_F(MapImageFilesTest, BlockSizeAndProgressFollowTheFileSize)
{
    struct SCase {
        size_t nSize;
        size_t nBlock;
        size_t nReads;       // the last read finds the end
        size_t nReports;     // every tenth block from the first
        bool bKnownPercent; // more than 20 blocks: a percentage, else a busy bar
    };
    // Files up to 100000 bytes are read in 0x8000 blocks and larger ones in 0x40000 blocks, with
    // one more read that finds the end. For 100000 bytes that is four data reads plus one; for
    // 0x40000 * 25 + 7 it is 26 plus one. Reports come after blocks 1, 11 and 21. Beyond 20 blocks
    // a report is a percentage, and otherwise a negative busy-bar value.
    const SCase aCases[] = {
        {0, 0x8000, 1, 0, false},
        {100000, 0x8000, 5, 1, false},
        {100001, 0x40000, 2, 1, false},
        {32768 * 25, 0x40000, 5, 1, false},
        {32768 * 3 * 0x10, 0x40000, 7, 1, false},
        {0x40000 * 25 + 7, 0x40000, 27, 3, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.nSize);
        WriteWholeFile(m_tmp.File("in.jpg"), testsupport::RandomBytes(c.nSize, 3));
        CScriptedFiles files;
        ASSERT_TRUE(files.CopyFileWithProgress(m_tmp.File("out.jpg"), m_tmp.File("in.jpg")));
        EXPECT_EQ(ReadWholeFile(m_tmp.File("out.jpg")), ReadWholeFile(m_tmp.File("in.jpg")));
        EXPECT_EQ(files.anReads, std::vector<size_t>(c.nReads, c.nBlock));
        ASSERT_EQ(files.adPercents.size(), c.nReports);
        if (c.nReports > 0) {
            EXPECT_EQ(files.adPercents.back() >= 0, c.bKnownPercent);
        }
    }
    // 26 blocks: reports after blocks 1, 11 and 21.
    CScriptedFiles files;
    // The copy reuses in.jpg from the last case, which has 26 blocks.
    ASSERT_TRUE(files.CopyFileWithProgress(m_tmp.File("out.jpg"), m_tmp.File("in.jpg")));
    EXPECT_EQ(files.adPercents, (std::vector<double>{ProgressPercent(1, 26), ProgressPercent(11, 26), ProgressPercent(21, 26)}));
}

TEST_F(MapImageFilesTest, ReadFailureAnswersSkipRetryAndCancel)
{
    const std::string strSheets = Target() + "/Topo50/Sheets";
    {
        SCOPED_TRACE("skip leaves the file out and copies the rest");
        CScriptedFiles files;
        files.strFailing = "BQ31.jpg";
        files.nFailures = 1;
        files.answers = {CMapImageFiles::eSkipFile};
        // BQ31.jpg fails once and the answer skips it. BQ32.jpg is still copied, and nothing of
        // BQ31.jpg is left beside it.
        files.MergePaths(Target() + "/Topo50", Source() + "/Topo50");
        EXPECT_EQ(files.astrErrors, std::vector<std::string>{"BQ31.jpg"});
        EXPECT_FALSE(fs::exists(strSheets + "/BQ31.jpg"));
        EXPECT_EQ(ReadWholeFile(strSheets + "/BQ32.jpg"), ReadWholeFile(Source() + "/Topo50/Sheets/BQ32.jpg"));
        EXPECT_EQ(Tree(strSheets).size(), 1u) << "no partial file beside it";
    }
    fs::remove_all(m_tmp.Path() + "/hd");
    {
        SCOPED_TRACE("retry copies it on the second try");
        CScriptedFiles files;
        files.strFailing = "BQ32.jpg";
        files.nFailures = 2;
        files.answers = {CMapImageFiles::eRetryFile, CMapImageFiles::eRetryFile};
        // BQ32.jpg fails twice and each failure is answered with a retry, so the third read
        // succeeds.
        files.MergePaths(Target() + "/Topo50", Source() + "/Topo50");
        EXPECT_EQ(files.astrErrors.size(), 2u);
        EXPECT_EQ(ReadWholeFile(strSheets + "/BQ32.jpg"), ReadWholeFile(Source() + "/Topo50/Sheets/BQ32.jpg"));
    }
    fs::remove_all(m_tmp.Path() + "/hd");
    {
        SCOPED_TRACE("cancel ends the copying");
        CScriptedFiles files;
        files.strFailing = "BQ31.jpg";
        files.nFailures = 1;
        files.answers = {CMapImageFiles::eCancelCopying};
        files.MergePaths(Target() + "/Topo50", Source() + "/Topo50");
        EXPECT_TRUE(files.Canceled());
        // The cancel comes at the first failure, and no sheet reaches the target.
        EXPECT_EQ(Tree(strSheets), (std::map<std::string, std::string>{}));
    }
}

TEST_F(MapImageFilesTest, CancelDuringAFileLeavesNothingOfItAndKeepsAnOlderCopy)
{
    const std::string strBig = m_tmp.File("big.jpg");
    WriteWholeFile(strBig, testsupport::RandomBytes(0x40000 * 30, 4));
    fs::create_directories(Target());
    WriteWholeFile(Target() + "/big.jpg", "older copy");
    CScriptedFiles files;
    // With 30 blocks, the second report comes after block 11, so the copy stops after 11 reads.
    // The target keeps its older bytes.
    files.nCancelAt = 2;
    EXPECT_FALSE(files.CopyFileWithProgress(Target() + "/big.jpg", strBig));
    EXPECT_EQ(files.anReads.size(), 11u) << "stops after the current block";
    EXPECT_EQ(Tree(Target()), (std::map<std::string, std::string>{{"big.jpg", "older copy"}}));
}

TEST_F(MapImageFilesTest, CopyingAFileOntoItselfKeepsItsBytes)
{
    const std::string strSheet = Source() + "/Topo50/Sheets/BQ32.jpg";
    const std::string strBefore = ReadWholeFile(strSheet);
    CScriptedFiles files;
    // The result is not checked; only the file's bytes must be unchanged.
    files.CopyFileWithProgress(strSheet, strSheet);
    EXPECT_EQ(ReadWholeFile(strSheet), strBefore);
}

TEST_F(MapImageFilesTest, FoldersOverlapAfterResolvingLinks)
{
    fs::create_directories(m_tmp.Path() + "/a/b");
    fs::create_directories(m_tmp.Path() + "/abc");
    fs::create_directory_symlink(m_tmp.Path() + "/a/b", m_tmp.Path() + "/toB");
    const std::string t = m_tmp.Path();
    struct SCase {
        std::string strA, strB;
        bool bOverlap;
    };
    const SCase aCases[] = {
        {t + "/a", t + "/a", true},
        {t + "/a", t + "/a/", true},
        {t + "/a", t + "/a/b", true},
        {t + "/a/b/new", t + "/a", true},
        {t + "/a/./b", t + "/a/b", true},
        {t + "/toB", t + "/a/b", true},
        {t + "/toB/x", t + "/a", true},
        {t + "/a/b/../b", t + "/a", true},
        {t + "/a", t + "/abc", false},
        {t + "/a/b", t + "/abc", false},
        {"", t + "/a", false},
        {"relative", t + "/a", false},
    };
    for (const SCase& c : aCases) {
        // Each pair is checked in both orders, since overlap does not depend on argument order.
        // Links, "." and ".." are resolved first, and a name prefix without a folder boundary, as
        // with a and abc, does not overlap. Empty and relative paths never overlap.
        EXPECT_EQ(CMapImageFiles::FoldersOverlap(c.strA, c.strB), c.bOverlap) << c.strA << " / " << c.strB;
        EXPECT_EQ(CMapImageFiles::FoldersOverlap(c.strB, c.strA), c.bOverlap) << c.strB << " / " << c.strA;
    }
    EXPECT_TRUE(CMapImageFiles::LiesInside(t + "/a/b", t + "/a"));
    // LiesInside is strict: a folder does not lie inside itself. toB resolves to a/b, which is not
    // inside abc.
    EXPECT_FALSE(CMapImageFiles::LiesInside(t + "/a", t + "/a"));
    EXPECT_FALSE(CMapImageFiles::LiesInside(t + "/toB", t + "/abc"));
}

TEST_F(MapImageFilesTest, DeletingNeverFollowsLinksAndRemovesFoldersWithDotsInTheirNames)
{
    fs::create_directories(Source() + "/Topo50/v1.2/x");
    WriteWholeFile(Source() + "/Topo50/v1.2/x/tile", "t");
    fs::create_directories(m_tmp.Path() + "/other");
    WriteWholeFile(m_tmp.Path() + "/other/keep.jpg", "keep");
    // A link inside the series points at a folder outside it, whose contents must survive the
    // deletion.
    fs::create_directory_symlink(m_tmp.Path() + "/other", Source() + "/Topo50/v1.2/other");
    const auto outsideBefore = Tree(m_tmp.Path() + "/other");
    const std::string strOutside = ReadWholeFile(m_tmp.File("outside.txt"));

    CScriptedFiles files;
    files.DeletePath(Source() + "/Topo50");
    // symlink_status is used so that a link left behind would also count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Source() + "/Topo50")));
    EXPECT_EQ(Tree(m_tmp.Path() + "/other"), outsideBefore);
    EXPECT_EQ(ReadWholeFile(m_tmp.File("outside.txt")), strOutside);
    EXPECT_TRUE(fs::exists(m_tmp.Path() + "/dvd/Demo")) << "only the folder given";
}

TEST_F(MapImageFilesTest, DeletingALinkRemovesOnlyTheLinkAndCancelKeepsTheFolder)
{
    CScriptedFiles files;
    files.DeletePath(Source() + "/Topo50/linkdir");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Source() + "/Topo50/linkdir")));
    EXPECT_TRUE(fs::exists(m_tmp.File("outside.txt")));

    // The cancel is set before the call and still holds when the deletion starts, so the series
    // stays whole.
    files.Cancel();
    files.DeletePath(Source() + "/Topo50");
    EXPECT_TRUE(fs::exists(Source() + "/Topo50/Sheets/BQ31.jpg"));
}

// A deletion goes on past what cannot be removed and tells what stayed and
// why, named from the folder deleted: a folder emptied that may not itself
// go (its parent closed), the files kept by closed folders, three places at
// the most and how many more.
TEST_F(MapImageFilesTest, ADeletionThatCannotFinishTellsWhatStayedAndWhy)
{
    const std::string strSeries = m_tmp.Path() + "/hd/Demo/Vector50";
    const auto make = [&strSeries](const std::vector<std::string>& p_astrRows) {
        for (const std::string& strRow : p_astrRows) {
            fs::create_directories(strSeries + "/" + strRow);
            WriteWholeFile(strSeries + "/" + strRow + "/000000.dig", "tile");
        }
    };
    const std::string strWhy = platform::ErrorReason(mapimagestest::CUndeletableTree::Errno());

    // Everything below goes, the folder stays.
    make({"000000", "000400"});
    {
        // The parent folder is closed, so the series folder cannot be removed. The guard lives
        // only in this block, and the next part runs without it.
        const mapimagestest::CUndeletableTree closed(m_tmp.Path() + "/hd/Demo", false);
        if (!closed.Closed())
            GTEST_SKIP() << "file modes do not stop root, and this file system has no immutable attribute";
        CScriptedFiles files;
        const CMapImageFiles::SDeletion deletion = files.DeletePath(strSeries);
        // The four removed entries are the two row folders and their two tiles. The series folder
        // is reported under its full path with the reason.
        EXPECT_EQ(deletion.nRemoved, 4);
        EXPECT_EQ(deletion.LeftText(), strSeries + " (" + strWhy + ")");
        EXPECT_EQ(deletion.Reason(), strWhy);
    }
    EXPECT_TRUE(fs::is_directory(strSeries));
    EXPECT_EQ(Tree(strSeries), (std::map<std::string, std::string>{}));

    // Five rows closed, one free: the free one goes.
    const std::vector<std::string> astrClosed = {"000400", "000800", "001200", "001600", "002000"};
    make(astrClosed);
    make({"000000"});
    std::vector<std::unique_ptr<mapimagestest::CUndeletableTree>> apClosed;
    for (const std::string& strRow : astrClosed)
        apClosed.push_back(std::make_unique<mapimagestest::CUndeletableTree>(strSeries + "/" + strRow));
    CScriptedFiles files;
    const CMapImageFiles::SDeletion deletion = files.DeletePath(strSeries);
    // Only the free row goes, its tile and its folder. LeftText names three of the five closed
    // rows relative to the series, then "and 2 more".
    EXPECT_EQ(deletion.nRemoved, 2);
    EXPECT_EQ(deletion.aLeft.size(), 5u);
    EXPECT_EQ(deletion.LeftText(), "1 file in 000400 (" + strWhy + "), 1 file in 000800 (" + strWhy +
                                       "), 1 file in 001200 (" + strWhy + ") and 2 more");
    apClosed.clear();
    EXPECT_FALSE(fs::exists(strSeries + "/000000"));
    // The tiles of the closed rows survived the deletion.
    EXPECT_TRUE(fs::exists(strSeries + "/002000/000000.dig"));
}
