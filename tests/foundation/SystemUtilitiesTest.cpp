/*
 * Exercises the platform helpers: folder layout taken from environment variables, the map-folder
 * file, file listing and dates, the debug log and user files, the tick clock, path text, number
 * and text helpers, and bitmap scrolling. Several tests read HOME and the XDG variables and write
 * files below them. Paths returned as CAsciiString pointers are freed through Take.
 */
#include "foundation/SystemUtilities.h"

#include "foundation/StringLists.h"
#include "platform/system/Folders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// Takes ownership of a CAsciiString returned by a path getter, copies it into a std::string, and
// deletes the original when the function returns.
std::string Take(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return std::string(*pstr);
}

// An unset variable gives an empty string, so the result can be built without reading from a null
// pointer.
std::string Env(const char* p_szName)
{
    const char* sz = getenv(p_szName);
    return sz ? sz : "";
}

// The sorted copy makes the checks independent of the order in which entries are read from the
// folder.
std::vector<std::string> Sorted(CAsciiStringVector const& p_list)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.GetAtConst(i));
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(FoldersTest, LayoutBelowTheSystemFolders)
{
    const std::string strHome = Env("HOME");
    ASSERT_FALSE(strHome.empty());
    EXPECT_EQ(Take(CurrentUserPath()), strHome);
    // The settings and map folders follow the XDG variables, while the database folder is built
    // from HOME.
    EXPECT_EQ(Take(SettingsPath()), Env("XDG_CONFIG_HOME") + "/Orograf");
    EXPECT_EQ(Take(DefaultMapPath()), Env("XDG_DATA_HOME") + "/Tarnwick/Maps");
    EXPECT_EQ(Take(DefaultDatabasePath()), strHome + "/Documents/Tarnwick/Database");
    {
        // The block confines the temporary resource folder and the variable override to these
        // checks.
        testsupport::CTempFolder resources;
        testsupport::CScopedEnv env("OROGRAF_RESOURCES", resources.Path().c_str());
        ASSERT_TRUE(testsupport::WriteWholeFile(resources.File("Series.dat"), "x"));
        EXPECT_EQ(Take(GetResourcePath()), resources.Path());
        EXPECT_EQ(Take(GetDemoMapPath()), resources.Path() + "/Maps");
        // Only the file written into the resource folder is reported as existing.
        EXPECT_TRUE(ResourceFileExists("Series.dat"));
        EXPECT_FALSE(ResourceFileExists("Sheets.dat"));
    }
    EXPECT_FALSE(GetExePath().IsEmpty());
}

// The map-folder file as users write it (echo, an editor): its first line
// without the blanks around it. A folder that is not there is said once on
// stderr; a long path is read whole, never cut to another folder.
TEST(FoldersTest, InstalledMapPathFollowsTheMapFile)
{
    // The default is read before any map file exists, so every case can be compared against it.
    const std::string strDefault = Take(DefaultMapPath());
    const std::string strMapFile = Env("XDG_DATA_HOME") + "/Tarnwick/DefaultMapPath.txt";
    testsupport::CTempFolder maps;
    // A folder of exactly 63 bytes, and one below it.
    std::string strCut = maps.Path() + "/";
    // Pads with L so the folder path is exactly 63 bytes long; for example, a 20-byte temp path
    // plus the slash needs 42 L characters.
    strCut += std::string(63 - strCut.size(), 'L');
    const std::string strLong = strCut + "/below";
    ASSERT_TRUE(platform::MakeFolders(strLong));
    ASSERT_TRUE(platform::MakeFolders(Env("XDG_DATA_HOME") + "/Tarnwick"));
    const std::string strMissing = maps.Path() + "/missing";

    struct SCase {
        std::string strContent;
        std::string strExpected;
        std::string strSaid;  // a part of the line on stderr; empty: nothing said
    };
    const std::vector<SCase> cases = {
        {maps.Path(), maps.Path(), ""},
        {maps.Path() + "\n", maps.Path(), ""},
        {maps.Path() + "\r\n", maps.Path(), ""},
        {"  \t" + maps.Path() + " \t\n\n", maps.Path(), ""},
        {"\n" + maps.Path() + "\nsecond line\n", maps.Path(), ""},
        {strLong + "\n", strLong, ""},
        {"", strDefault, ""},
        {" \n", strDefault, ""},
        {strMissing + "\n", strDefault, "\"" + strMissing + "\" named in \"" + strMapFile + "\" does not exist"},
        // Its first 63 bytes name a folder that exists: not taken.
        {strCut + "/beyond", strDefault, "\"" + strCut + "/beyond\" named in"},
        {"/" + std::string(PATH_MAX, 'x'), strDefault, "is longer than 4095 bytes"},
    };
    // With no map file present, the default folder is returned.
    EXPECT_EQ(Take(InstalledMapPath()), strDefault);  // no map file
    for (auto const& c : cases) {
        SCOPED_TRACE(c.strContent.substr(0, 100));
        ASSERT_TRUE(testsupport::WriteWholeFile(strMapFile, c.strContent));
        // Each case is read twice under one capture, so a message printed on both calls shows as
        // two lines and fails the count of one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Take(InstalledMapPath()), c.strExpected);
        EXPECT_EQ(Take(InstalledMapPath()), c.strExpected);
        const std::string strSaid = testing::internal::GetCapturedStderr();
        if (c.strSaid.empty()) {
            EXPECT_EQ(strSaid, "");
        } else {
            EXPECT_NE(strSaid.find(c.strSaid), std::string::npos) << strSaid;
            EXPECT_NE(strSaid.find("the maps are looked for in \"" + strDefault + "\""), std::string::npos) << strSaid;
            EXPECT_EQ(std::count(strSaid.begin(), strSaid.end(), '\n'), 1) << "said once: " << strSaid;
        }
    }
    // Removing the map file lets later tests see the default again.
    unlink(strMapFile.c_str());
}

TEST(FilesTest, ListsEntriesWithoutAddingASeparator)
{
    testsupport::CTempFolder folder;
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("a"), "1"));
    ASSERT_TRUE(platform::MakeFolders(folder.File("b")));
    CAsciiStringVector list;
    list.AddString("kept");
    // For a path ending in a slash, each name is that path plus the entry, appended after what the
    // list already held.
    GetFileNames((folder.Path() + "/").c_str(), &list, true);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{folder.File("a"), folder.File("b"), "kept"}));

    CAsciiStringVector bare;
    // Without a trailing slash, entry names are joined straight onto the path with no separator.
    GetFileNames(folder.Path().c_str(), &bare, false);
    EXPECT_EQ(Sorted(bare), (std::vector<std::string>{folder.Path() + "a", folder.Path() + "b"}));

    // A missing folder adds nothing, so the list keeps its two entries.
    GetFileNames(folder.File("missing").c_str(), &bare, false);
    EXPECT_EQ(bare.Count(), 2);
}

TEST(FilesTest, ModifiedDateDebugLogAndUserFiles)
{
    testsupport::CTempFolder folder;
    const std::string strFile = folder.File("f.txt");
    ASSERT_TRUE(testsupport::WriteWholeFile(strFile, "x"));
    // 2009-05-01 12:30:00.5 GMT
    const timeval times[2] = {{1241181000, 500000}, {1241181000, 500000}};
    // Both the access and modification times are set to the same second plus half a second.
    ASSERT_EQ(utimes(strFile.c_str(), times), 0);
    // The result counts days, with the time as a fraction: 12.5 hours plus 0.5 seconds, divided by
    // 24. The 1e-9 day tolerance is under a tenth of a millisecond.
    EXPECT_NEAR(GetFileModifiedDate(strFile.c_str()), 39934.0 + (12.5 + 0.5 / 3600) / 24, 1e-9);
    // For a missing file the current time is returned, checked to within two seconds expressed in
    // days.
    EXPECT_NEAR(GetFileModifiedDate(folder.File("missing").c_str()), COleDateTime::Now(), 2.0 / 86400);

    // The log file sits below HOME and no line ends are added, so two calls read back as one line
    // when the log started empty.
    Debug("one ");
    Debug("two");
    EXPECT_EQ(testsupport::ReadWholeFile(Env("HOME") + "/Debug/Log.txt"), "one two");

    // Missing folders below HOME are created and a file descriptor is returned; a positive one is
    // closed so it does not stay open.
    const int fd = CreateCurrentUserFile("sub/new.txt");
    EXPECT_GT(fd, 0);
    if (fd > 0)
        close(fd);
    struct stat st;
    EXPECT_EQ(stat((Env("HOME") + "/sub/new.txt").c_str(), &st), 0);
    // The new file holds nothing, and reading it gives a null pointer, not an empty buffer.
    EXPECT_EQ(ReadCurrentUserFile("sub/new.txt"), nullptr);
}

TEST(ClockTest, SecondsSinceTheAbsoluteEpoch)
{
    // The tick count is in seconds, offset from time() by a fixed amount, and must agree with it
    // to within two seconds.
    EXPECT_NEAR(GetTickCount(), static_cast<double>(time(nullptr)) - 978307200.0, 2.0);
    // A start in the future gives 0, never a negative elapsed time.
    EXPECT_EQ(ElapsedSince(GetTickCount() + 5), 0);
    EXPECT_EQ(Elapsed(10, 12.5), 2.5);
    // Elapsed clamps the same way when the end comes before the start.
    EXPECT_EQ(Elapsed(12.5, 10), 0);
    EXPECT_GE(ElapsedSince(GetTickCount() - 3), 3.0);
}

TEST(PathTextTest, ExtensionsAndSplitting)
{
    struct SExtension {
        const char* szPath;
        const char* szExtension;
        bool bCompressed;
    };
    // The extension is everything after the last dot, even across a slash as in /a.b/c, and its
    // case is kept. Z, zip, Tar and xxe count as compressed; gz does not.
    const std::vector<SExtension> extensions = {
        {"map.tar.Z", "Z", true}, {"README", "", false}, {"/a.b/c", "b/c", false}, {"x.zip", "zip", true},
        {"x.Tar", "Tar", true}, {"x.xxe", "xxe", true}, {"x.gz", "gz", false}, {"x.", "", false},
    };
    for (auto const& c : extensions) {
        EXPECT_STREQ(Extension(c.szPath), c.szExtension) << c.szPath;
        EXPECT_EQ(HasCompressedExtension(c.szPath), c.bCompressed) << c.szPath;
    }

    struct SSplit {
        const char* szPath;
        const char* szFolder;
        const char* szFile;
    };
    // Only backslashes split the path, so forward-slash paths stay whole as the file name. A bare
    // drive becomes the folder.
    const std::vector<SSplit> splits = {
        {"C:\\maps\\a.dat", "C:\\maps", "a.dat"},
        {"/Users/x/a.csv", "", "/Users/x/a.csv"},
        {"C:", "C:", ""},
        {"\\a.dat", "", "a.dat"},
    };
    for (auto const& c : splits) {
        // Both outputs start as 'old' to show that SplitPath overwrites them, even with an empty
        // result.
        CAsciiString strPath(c.szPath), strFolder("old"), strFile("old");
        SplitPath(strPath, strFolder, strFile);
        EXPECT_STREQ(strFolder, c.szFolder) << c.szPath;
        EXPECT_STREQ(strFile, c.szFile) << c.szPath;
    }

    struct SShort {
        const char* szPath;
        const char* szShort;
    };
    // Long paths lose middle folders to '..' while the root, the last folder and the file stay. A
    // path with no drive or server root gains a leading backslash.
    const std::vector<SShort> shorts = {
        {"C:\\maps\\a.dat", "C:\\maps\\a.dat"},
        {"/Users/x/a.csv", "\\/Users/x/a.csv"},
        {"C:\\Program Files\\Tarnwick\\Maps\\Topo50\\Sheets\\BX24.jpg",
         "C:\\Program Files\\Tarnwick\\Maps\\..\\Sheets\\BX24.jpg"},
        {"\\\\server\\share\\a long folder name\\another long one\\third\\file.txt",
         "\\\\server\\share\\..\\..\\third\\file.txt"},
        {"C:\\folder\\deeper\\still deeper\\very long file name for the end.txt",
         "C:\\folder\\..\\still deeper\\very long file name for the end.txt"},
        {"C:\\folder\\deeper\\still deeper\\a very long file name for the end ok.txt",
         "C:\\folder\\..\\..\\a very long file name for the end ok.txt"},
    };
    for (auto const& c : shorts)
        EXPECT_STREQ(ShortPath(c.szPath), c.szShort) << c.szPath;
}

TEST(PathTextTest, NumbersAndText)
{
    CAsciiString str("12,34,x");
    // The leading number is read and removed together with its comma. With no digits the result is
    // 0, and here the text is left empty.
    EXPECT_EQ(ExtractUINT(str), 12u);
    EXPECT_STREQ(str, "34,x");
    EXPECT_EQ(ExtractUINT(str), 34u);
    EXPECT_EQ(ExtractUINT(str), 0u);
    EXPECT_STREQ(str, "");

    const char* szText = "Hello World";
    EXPECT_EQ(stristr(szText, "WORLD"), szText + 6);
    EXPECT_EQ(stristr(szText, "worlds"), nullptr);
    // An empty search text matches at the terminating NUL, 11 bytes in, not at the start.
    EXPECT_EQ(stristr(szText, ""), szText + 11);

    EXPECT_EQ(CompareNumeric("10", "9"), 1);
    // Each side is read as its leading number, 'abc' as 0, and the result is their difference, 0 -
    // 3. A difference below the int range is expected to give INT32_MIN.
    EXPECT_EQ(CompareNumeric("abc", "3x"), -3);
    EXPECT_EQ(CompareNumeric("-2147483648", "2147483647"), INT32_MIN);

    struct SEqual {
        double d1, d2;
        bool b;
    };
    // The tolerance is relative: a 0.1% difference passes and 0.2% does not. Zero equals only
    // zero, so 1e-9 differs.
    for (auto const& c : std::vector<SEqual>{{1000, 1001, true}, {1000, 1002, false}, {0, 1e-9, false},
                                             {0, 0, true}, {-5, -5.004, true}, {5, -5, false}})
        EXPECT_EQ(Equal(c.d1, c.d2), c.b) << c.d1 << " " << c.d2;

    EXPECT_EQ(XmlText("a<b & \"c\" 'd' >"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;");

    // Lengths are shown as whole kilobytes only from 4096 bytes up; smaller lengths are plain byte
    // counts.
    EXPECT_STREQ(FriendlyFileLength(4096), "4 KB");
    EXPECT_STREQ(FriendlyFileLength(4095), "4095");
    EXPECT_STREQ(FriendlyFileLength(1048576), "1024 KB");
    EXPECT_STREQ(FriendlyFileLength(0), "0");

    EXPECT_TRUE(CreatePath("\\\\server\\x"));
    EXPECT_TRUE(CreatePath("C:x"));
    EXPECT_FALSE(CreatePath("/tmp/x"));
}

TEST(ScrollBitmapTest, MovesOverlappingBlocksRowsCountedFromTheBottom)
{
    // 4 x 3 bitmap; memory row 0 is the top row (y = 2).
    std::vector<uint32_t> bits(12);
    for (uint32_t i = 0; i < 12; ++i)
        bits[i] = i;
    platform::CRect2D from(0, 0, 3, 2);  // bottom two rows, first three columns
    platform::CRect2D to(1, 1, 3, 2);
    // The block moves up one row and right one column. Memory row 1 (4,5,6) lands in row 0 at
    // columns 1 to 3, and row 2 (8,9,10) lands in row 1. The overlap is read before it is
    // overwritten, and cells outside the destination keep their values.
    ScrollBitmap(bits.data(), 4, 3, to, from);
    EXPECT_EQ(bits, (std::vector<uint32_t>{0, 4, 5, 6, 4, 8, 9, 10, 8, 9, 10, 11}));

    std::vector<uint32_t> before = bits;
    // Moving to and then back from a rectangle that reaches past the bitmap's edges leaves the
    // bits as they were.
    platform::CRect2D outside(2, 2, 3, 2);
    ScrollBitmap(bits.data(), 4, 3, outside, from);
    ScrollBitmap(bits.data(), 4, 3, from, outside);
    EXPECT_EQ(bits, before);
}
