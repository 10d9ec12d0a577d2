/*
 * Tests the POSIX file helpers. They cover creating a file along with its missing parent folders,
 * checking existence, deleting files and empty folders, and replacing a file's content through a
 * rename step that a test can swap. IsFolder and IsFile use stat to check what actually ended up
 * on disk. The rename function is swapped only around the failing case and then restored, so later
 * calls rename for real.
 */
#include "foundation/FilePrimitives.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(std::string const& p_strPath)
{
    struct stat st;
    return stat(p_strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(std::string const& p_strPath)
{
    struct stat st;
    return stat(p_strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(FilePrimitives, CreateFileMakesMissingFoldersThenTheFile)
{
    testsupport::CTempFolder temp;
    const std::string strFile = temp.File("a/b/c.txt");
    // CreateFile returns an open descriptor above 0 on success and 0 on failure.
    const int fd = CreateFile(strFile.c_str());
    ASSERT_GT(fd, 0);
    ASSERT_EQ(write(fd, "xy", 2), 2);
    close(fd);
    EXPECT_TRUE(IsFolder(temp.File("a")));
    EXPECT_TRUE(IsFolder(temp.File("a/b")));
    EXPECT_EQ(testsupport::ReadWholeFile(strFile), "xy");

    EXPECT_EQ(CreateFile(strFile.c_str()), 0);  // exists already
    EXPECT_EQ(testsupport::ReadWholeFile(strFile), "xy");
    EXPECT_EQ(CreateFile(temp.File("a/d").c_str()), 0);  // no "." in the name: a folder
    EXPECT_TRUE(IsFolder(temp.File("a/d")));
    EXPECT_EQ(CreateFile("relative.txt"), 0);  // no "/"
    EXPECT_EQ(CreateFile(""), 0);

    // A missing parent with a "." in its name is made a folder too.
    const int fdDotted = CreateFile(temp.File("v1.2/file.bs").c_str());
    ASSERT_GT(fdDotted, 0);
    close(fdDotted);
    EXPECT_TRUE(IsFolder(temp.File("v1.2")));
    EXPECT_TRUE(IsFile(temp.File("v1.2/file.bs")));

    // A parent that is a file cannot hold anything.
    EXPECT_EQ(CreateFile(temp.File("a/b/c.txt/x.txt").c_str()), 0);
}

TEST(FilePrimitives, ExistsAndDelete)
{
    testsupport::CTempFolder temp;
    // FileExists is true for a folder as well as for a file.
    EXPECT_TRUE(FileExists(temp.Path().c_str()));
    EXPECT_FALSE(FileExists(temp.File("none").c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DeleteFile(temp.File("none").c_str()));

    ASSERT_TRUE(testsupport::WriteWholeFile(temp.File("f.txt"), "1"));
    EXPECT_TRUE(FileExists(temp.File("f.txt").c_str()));
    EXPECT_TRUE(DeleteFile(temp.File("f.txt").c_str()));
    EXPECT_FALSE(FileExists(temp.File("f.txt").c_str()));

    ASSERT_TRUE(CreateFolders(temp.File("d/e").c_str()));
    EXPECT_FALSE(DeleteFile(temp.File("d").c_str()));  // not empty
    EXPECT_TRUE(DeleteFile(temp.File("d/e").c_str()));
    EXPECT_TRUE(DeleteFile(temp.File("d").c_str()));
}

// Reports failure for every rename, so ReplaceFileContent must keep the old file and report false.
int FailingRename(char const*, char const*)
{
    return -1;
}

TEST(FilePrimitives, ReplaceFileContentKeepsTheOldFileWhenTheRenameFails)
{
    testsupport::CTempFolder temp;
    const std::string strPath = temp.File("Options.bs");
    ASSERT_TRUE(ReplaceFileContent(strPath.c_str(), "old content", 11));
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "old content");

    // Setting a new function returns the previous one, so it can be put back straight after the
    // failing call.
    const FileRenameFunction pfnOld = SetFileRenameFunction(&FailingRename);
    EXPECT_FALSE(ReplaceFileContent(strPath.c_str(), "new", 3));
    SetFileRenameFunction(pfnOld);
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "old content");
    // No temporary file is left behind.
    EXPECT_EQ(system(("test $(ls -A '" + temp.Path() + "' | wc -l) -eq 1").c_str()), 0);

    ASSERT_TRUE(ReplaceFileContent(strPath.c_str(), "new", 3));
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "new");  // no stale tail

    // A path without an extension is still a file; its folders are made.
    ASSERT_TRUE(ReplaceFileContent(temp.File("home/u/tracks").c_str(), "t", 1));
    // The missing folders home and u are created on the way to the file.
    EXPECT_TRUE(IsFile(temp.File("home/u/tracks")));
    // A folder in the way is not replaced.
    EXPECT_FALSE(ReplaceFileContent(temp.File("home/u").c_str(), "t", 1));
    EXPECT_TRUE(IsFolder(temp.File("home/u")));
    // A relative path is refused here, just as CreateFile refuses one without a slash.
    EXPECT_FALSE(ReplaceFileContent("relative.bs", "t", 1));
}

}  // namespace
