// A receiver mounted as a disk: its device files as a table of small
// fixtures, hostile ones refused or skipped, finding it among the mounted
// volumes, and the export name, file lists and deletes on a volume in a
// temporary folder.

#include "TestSupport.h"
#include "foundation/DateTime.h"
#include "foundation/FilePrimitives.h"
#include "gps/MassStorage.h"
#include "gps/records/GarminGPS.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using testsupport::CTempFolder;
using testsupport::WriteWholeFile;

namespace {

namespace fs = std::filesystem;

// Builds a maker's device file: p_strTop goes inside Device ahead of MassStorageMode, and the data
// types go inside MassStorageMode.
std::string GarminFile(std::string const& p_strDataTypes, std::string const& p_strTop = "")
{
    return "<?xml version=\"1.0\"?>\n<Device xmlns=\"http://example.org/device\">" + p_strTop +
           "<MassStorageMode>" + p_strDataTypes + "</MassStorageMode></Device>\n";
}

// One data-type entry. p_strPathTag lets a case spell the path element differently, to show that
// element names are matched exactly.
std::string DataType(std::string const& p_strName, std::string const& p_strPath, std::string const& p_strBase,
                     std::string const& p_strDirection, std::string const& p_strPathTag = "Path")
{
    return "<DataType><Name>" + p_strName + "</Name><File><Location><" + p_strPathTag + ">" + p_strPath + "</" +
           p_strPathTag + "><BaseName>" + p_strBase + "</BaseName></Location><TransferDirection>" +
           p_strDirection + "</TransferDirection></File></DataType>";
}

// A volume in the temporary folder with its device files.
struct CVolume {
    // The volume folder is tmp/media/<name>, created at once.
    CVolume(CTempFolder const& p_tmp, std::string const& p_strName) : strPath(p_tmp.Path() + "/media/" + p_strName)
    {
        fs::create_directories(strPath);
    }
    // Parent folders are made first; a failed write aborts only this call, as ASSERT does in a
    // void function.
    void Write(std::string const& p_strRelative, std::string const& p_strText) const
    {
        fs::create_directories(fs::path(strPath + "/" + p_strRelative).parent_path());
        ASSERT_TRUE(WriteWholeFile(strPath + "/" + p_strRelative, p_strText));
    }
    // Ends with a slash, matching the form passed to SetBulkDeviceDrive and the prefix of absolute
    // paths expected back.
    std::string Drive() const { return strPath + "/"; }
    std::string strPath;
};

void SetAge(std::string const& p_strPath, double p_dDaysAgo)
{
    // Sets both access and modification times to now minus the given days; a negative count puts
    // them in the future, and 1.5 days is 129600 seconds back.
    const time_t t = time(nullptr) - static_cast<time_t>(p_dDaysAgo * 86400);
    timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(p_strPath.c_str(), tv), 0);
}

std::vector<std::string> Names(CAsciiStringVector const& p_list)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.GetAtConst(i));
    // Sorted, so comparisons do not depend on listing order.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// Each case rewrites the device file on the same volume and reads it with a fresh CGarminGPS, so
// no path carries over between cases.
TEST(DeviceFiles, TheMakersFileAsATableOfCases)
{
    struct SCase {
        char const* szName;
        std::string strFile;
        char const* szOutput;   // after the drive
        char const* szInput;
        char const* szUserData;
        char const* szFitness;
        char const* szActivities;
        long long nID;
    };
    // "values ignore case" puts a user-data folder under lower-case values. In "element names do
    // not", the lower-case path element is not read, so the user-data path is just "/". An
    // identifier keeps its leading digits: "12x" gives 12 and "x12" gives 0. Every hostile case
    // leaves all paths empty.
    const SCase kCases[] = {
        {"GPX output with backslashes", GarminFile(DataType("GPSData", "Garmin\\GPX", "Current", "OutputFromUnit")),
         "Garmin/GPX/Current.gpx", "", "", "", "", 0},
        {"input folder of any type", GarminFile(DataType("UserDataSync", "Garmin/NewFiles", "", "InputToUnit")), "",
         "Garmin/NewFiles/", "", "", "", 0},
        {"a data type not wanted", GarminFile(DataType("Other", "Garmin/GPX", "x", "InputOutput")), "", "", "", "",
         "", 0},
        {"values ignore case", GarminFile(DataType("userdatasync", "Garmin/GPX", "", "inputoutput")), "", "",
         "Garmin/GPX/", "", "", 0},
        {"element names do not", GarminFile(DataType("GPSData", "Garmin/GPX", "", "InputOutput", "path")), "", "",
         "/", "", "", 0},
        {"fitness and activities",
         GarminFile(DataType("FitnessHistory", "Garmin/History", "", "OutputFromUnit") +
                    DataType("FIT_TYPE_4", "Garmin/Activities", "", "OutputFromUnit")),
         "", "", "", "Garmin/History/", "Garmin/Activities/", 0},
        {"identifier", GarminFile("", "<Id>3060</Id><Model><Description>Walker 7</Description></Model>"), "", "", "",
         "", "", 3060},
        {"identifier not a number", GarminFile("", "<Id>x12</Id>"), "", "", "", "", "", 0},
        {"identifier with a tail", GarminFile("", "<Id>12x</Id>"), "", "", "", "", "", 12},
        // Hostile: each would leave the volume and is not taken.
        {"parent folder", GarminFile(DataType("GPSData", "..\\..\\etc", "passwd", "OutputFromUnit")), "", "", "", "",
         "", 0},
        {"parent in the middle", GarminFile(DataType("GPSData", "Garmin/../../x", "", "InputToUnit")), "", "", "", "",
         "", 0},
        {"absolute folder", GarminFile(DataType("GPSData", "/etc", "", "InputOutput")), "", "", "", "", "", 0},
        {"drive letter", GarminFile(DataType("GPSData", "C:\\Windows", "", "InputOutput")), "", "", "", "", "", 0},
        {"base name with a folder", GarminFile(DataType("GPSData", "Garmin", "../../x", "OutputFromUnit")), "", "",
         "", "", "", 0},
    };
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    for (SCase const& c : kCases) {
        SCOPED_TRACE(c.szName);
        volume.Write("Garmin/GarminDevice.xml", c.strFile);
        CGarminGPS gps;
        // Reading succeeds even when a path is refused, so a true return only says that the file
        // parsed.
        EXPECT_TRUE(gps.SetBulkDeviceDrive(volume.Drive().c_str()));
        EXPECT_STREQ(gps.BulkDeviceDrive(), volume.Drive().c_str());
        // The output path comes back absolute, with backslashes turned into slashes and ".gpx"
        // added to the base name: "Garmin\\GPX" and "Current" give drive +
        // "Garmin/GPX/Current.gpx". An empty expectation stays empty rather than becoming the
        // drive.
        EXPECT_EQ(std::string(gps.OutputFromUnitPath()), *c.szOutput ? volume.Drive() + c.szOutput : "");
        EXPECT_STREQ(gps.InputToUnitPath(), c.szInput);
        EXPECT_STREQ(gps.UserDataSyncPath(), c.szUserData);
        EXPECT_STREQ(gps.FitnessHistoryPath(), c.szFitness);
        EXPECT_STREQ(gps.ActivitiesHistoryPath(), c.szActivities);
        EXPECT_EQ(gps.ID(), c.nID);
    }
}

// Reads the program's own file. Only the InputToDevice directly under UserData is taken, not the
// one inside Unknown. Backslashes become slashes, and the output path is the drive, folder and
// FileName joined.
TEST(DeviceFiles, TheProgramsOwnFile)
{
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    volume.Write("Orograf/Orograf.xml",
                 "<Unit><Description>eTrex Vista Software Version 3.70</Description><Version>3.70</Version>"
                 "<UserData><Unknown><InputToDevice><Path>Wrong</Path></InputToDevice></Unknown>"
                 "<InputToDevice><Path>Orograf\\In</Path><Type>GPX</Type></InputToDevice>"
                 "<OutputFromDevice><Path>Orograf/Out</Path><FileName>Track.gpx</FileName></OutputFromDevice>"
                 "</UserData></Unit>");
    CGarminGPS gps;
    EXPECT_TRUE(gps.SetOrografBulkDeviceDrive(volume.Drive().c_str()));
    EXPECT_STREQ(gps.Description(), "eTrex Vista Software Version 3.70");
    EXPECT_STREQ(gps.SoftwareVersion(), "3.70");
    EXPECT_STREQ(gps.InputToUnitPath(), "Orograf/In/");
    EXPECT_EQ(std::string(gps.OutputFromUnitPath()), volume.Drive() + "Orograf/Out/Track.gpx");
    // Found in the supported-receiver file by its description.
    EXPECT_TRUE(gps.Supported());

    // A ".." in a folder or a file name empties both paths.
    volume.Write("Orograf/Orograf.xml",
                 "<Unit><UserData><InputToDevice><Path>../../home</Path></InputToDevice>"
                 "<OutputFromDevice><Path>Out</Path><FileName>../../x.gpx</FileName></OutputFromDevice>"
                 "</UserData></Unit>");
    CGarminGPS hostile;
    hostile.SetOrografBulkDeviceDrive(volume.Drive().c_str());
    EXPECT_STREQ(hostile.InputToUnitPath(), "");
    EXPECT_STREQ(hostile.OutputFromUnitPath(), "");
}

TEST(DeviceFiles, MalformedOrMissingFilesReadAsFailures)
{
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    // An unclosed element, a mismatched end tag, non-XML text and an empty file each make reading
    // fail.
    for (char const* sz : {"<Device><Id>3</Id>", "<Device><Id>3</Ix></Device>", "not xml at all", ""}) {
        SCOPED_TRACE(sz);
        volume.Write("Garmin/GarminDevice.xml", sz);
        CGarminGPS gps;
        EXPECT_FALSE(gps.SetBulkDeviceDrive(volume.Drive().c_str()));
    }
    CGarminGPS gps;
    // No program file exists on this volume, so this read fails too.
    EXPECT_FALSE(gps.SetOrografBulkDeviceDrive(volume.Drive().c_str()));
}

TEST(MassStorage, VolumesComeFromTheMountTableBelowTheRoots)
{
    CTempFolder tmp;
    const std::string strTable = tmp.File("mountinfo");
    // Lines follow the Linux mountinfo layout, with the mount point in the fifth field and a blank
    // written as \040.
    WriteWholeFile(strTable,
                   "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                   "40 22 8:17 / " + tmp.Path() + "/media/me/GARMIN rw - vfat /dev/sdb1 rw\n"
                   "41 22 8:33 / " + tmp.Path() + "/run/media/me/MY\\040UNIT rw - vfat /dev/sdc1 rw\n"
                   "42 22 8:49 / " + tmp.Path() + "/media rw - tmpfs tmpfs rw\n"
                   "43 22 8:49 / " + tmp.Path() + "/mediaX/y rw - tmpfs tmpfs rw\n");
    // Only mount points strictly below a root are taken: "/" and the root "/media" itself are left
    // out, and "/mediaX/y" is too because the match needs a folder boundary. A trailing slash on a
    // root changes nothing.
    platform::SVolumeSource source{strTable, {tmp.Path() + "/media", tmp.Path() + "/run/media/"}};
    // Results come in table order, with \040 decoded to a blank.
    EXPECT_EQ(platform::MountedVolumes(source),
              (std::vector<std::string>{tmp.Path() + "/media/me/GARMIN", tmp.Path() + "/run/media/me/MY UNIT"}));
    source.strMountTable = tmp.File("none");
    // A missing table gives no volumes.
    EXPECT_TRUE(platform::MountedVolumes(source).empty());
}

TEST(MassStorage, TheLastVolumeWithAGoodDeviceFileIsFound)
{
    CTempFolder tmp;
    // The table lists A to E in order, and the search settles on the last volume in that order
    // whose device file reads well.
    CVolume first(tmp, "A"), both(tmp, "B"), bad(tmp, "C"), link(tmp, "D"), empty(tmp, "E");
    first.Write("Orograf/Orograf.xml", "<Unit><Description>eTrex Software Version 3.20</Description></Unit>");
    both.Write("Garmin/GarminDevice.xml",
               GarminFile(DataType("UserDataSync", "Garmin/NewFiles", "", "InputToUnit"),
                          "<Id>169</Id><Model><Description>eTrex Vista Software Version 3.70</Description></Model>"));
    both.Write("Orograf/Orograf.xml", "<Unit><Description>Not this one</Description></Unit>");
    bad.Write("Garmin/GarminDevice.xml", "<Device><Id>77</Id><Model>");
    WriteWholeFile(tmp.File("outside.xml"), GarminFile("", "<Id>73</Id>"));
    fs::create_directories(link.strPath + "/Garmin");
    // The device file is a link leading out of the volume, so it is not read.
    fs::create_symlink(tmp.File("outside.xml"), link.strPath + "/Garmin/GarminDevice.xml");
    std::string strTable;
    for (CVolume const* p : {&first, &both, &bad, &link, &empty})
        strTable += "40 22 8:17 / " + p->strPath + " rw - vfat /dev/sdb1 rw\n";
    WriteWholeFile(tmp.File("mountinfo"), strTable);
    platform::SVolumeSource source{tmp.File("mountinfo"), {tmp.Path() + "/media"}};

    // E has nothing, D's file is a link out, C's is malformed: B, through
    // the maker's file.
    CGarminGPS gps;
    // On B, the maker's file wins over the program's own file.
    ASSERT_TRUE(FindBulkModeGPS(&gps, source));
    EXPECT_EQ(gps.ID(), 169);
    EXPECT_STREQ(gps.BulkDeviceDrive(), both.Drive().c_str());
    EXPECT_STREQ(gps.InputToUnitPath(), "Garmin/NewFiles/");
    EXPECT_TRUE(gps.Supported());

    // Without B's maker's file, B's program file is still later than A's.
    fs::remove_all(both.strPath + "/Garmin");
    CGarminGPS second;
    ASSERT_TRUE(FindBulkModeGPS(&second, source));
    EXPECT_STREQ(second.Description(), "Not this one");
    fs::remove_all(both.strPath + "/Orograf");
    CGarminGPS third;
    ASSERT_TRUE(FindBulkModeGPS(&third, source));
    EXPECT_STREQ(third.BulkDeviceDrive(), first.Drive().c_str());
    // The program's file has no identifier, so ID stays 0.
    EXPECT_EQ(third.ID(), 0);
    fs::remove_all(first.strPath + "/Orograf");
    CGarminGPS none;
    // With no readable file left, nothing is found.
    EXPECT_FALSE(FindBulkModeGPS(&none, source));
}

// Names are Z<n>.gpx with the lowest n that does not exist yet in the input folder; Z2 existing
// alone still gives Z1.
TEST(MassStorage, ExportNamesTakeTheFirstFreeNumber)
{
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    volume.Write("Garmin/GarminDevice.xml", GarminFile(DataType("GPSData", "Garmin/NewFiles", "", "InputToUnit")));
    CGarminGPS gps;
    gps.SetBulkDeviceDrive(volume.Drive().c_str());
    auto name = [&gps] {
        // The caller owns the returned string; null means no name and shows as "(none)".
        std::unique_ptr<CAsciiString> p(gps.GetAvailableBulkFileName());
        return p ? std::string(*p) : std::string("(none)");
    };
    // The folder need not exist yet.
    EXPECT_EQ(name(), volume.Drive() + "Garmin/NewFiles/Z1.gpx");
    volume.Write("Garmin/NewFiles/Z2.gpx", "");
    EXPECT_EQ(name(), volume.Drive() + "Garmin/NewFiles/Z1.gpx");
    volume.Write("Garmin/NewFiles/Z1.gpx", "");
    EXPECT_EQ(name(), volume.Drive() + "Garmin/NewFiles/Z3.gpx");
    // A dangling link is taken too.
    fs::create_symlink(tmp.File("nowhere.gpx"), volume.strPath + "/Garmin/NewFiles/Z3.gpx");
    // The dangling Z3 link counts as existing even though its target does not.
    EXPECT_EQ(name(), volume.Drive() + "Garmin/NewFiles/Z4.gpx");

    // No input folder: the drive's top.
    volume.Write("Garmin/GarminDevice.xml", GarminFile(""));
    CGarminGPS top;
    top.SetBulkDeviceDrive(volume.Drive().c_str());
    std::unique_ptr<CAsciiString> pTop(top.GetAvailableBulkFileName());
    ASSERT_NE(pTop, nullptr);
    // With no input folder, names go to the top of the drive.
    EXPECT_EQ(std::string(*pTop), volume.Drive() + "Z1.gpx");

    // An input folder that is a link out of the volume gives no name.
    fs::create_directories(tmp.Path() + "/elsewhere");
    fs::create_symlink(tmp.Path() + "/elsewhere", volume.strPath + "/Out");
    volume.Write("Garmin/GarminDevice.xml", GarminFile(DataType("GPSData", "Out", "", "InputToUnit")));
    CGarminGPS linked;
    linked.SetBulkDeviceDrive(volume.Drive().c_str());
    EXPECT_STREQ(linked.InputToUnitPath(), "Out/");
    // InputToUnitPath still reports "Out/", but no name is given because the folder leads out of
    // the volume.
    EXPECT_EQ(linked.GetAvailableBulkFileName(), nullptr);
}

// Deletion takes only files directly in the user-data folders that end in .gpx in any case and
// were modified at or before the cutoff. Subfolders, other extensions, links and their targets,
// and future files are kept.
TEST(MassStorage, OldGpxFilesAreFoundAndOnlyThoseDeleted)
{
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    volume.Write("Garmin/GarminDevice.xml",
                 GarminFile(DataType("UserDataSync", "Garmin/GPX", "", "InputOutput") +
                            DataType("UserDataSync", "Garmin/NewFiles", "", "InputToUnit")));
    volume.Write("Garmin/GPX/Old.GPX", "x");
    volume.Write("Garmin/NewFiles/Z1.gpx", "x");
    volume.Write("Garmin/NewFiles/notes.txt", "x");
    volume.Write("Garmin/NewFiles/Deeper/Z9.gpx", "x");
    volume.Write("Garmin/GPX/Future.gpx", "x");
    WriteWholeFile(tmp.File("precious.gpx"), "keep");
    fs::create_symlink(tmp.File("precious.gpx"), volume.strPath + "/Garmin/NewFiles/Link.gpx");
    SetAge(volume.strPath + "/Garmin/GPX/Old.GPX", 3);
    SetAge(volume.strPath + "/Garmin/NewFiles/Z1.gpx", 1);
    SetAge(tmp.File("precious.gpx"), 5);
    SetAge(volume.strPath + "/Garmin/GPX/Future.gpx", -2);
    CGarminGPS gps;
    gps.SetBulkDeviceDrive(volume.Drive().c_str());
    const double dNow = COleDateTime::Now();
    // A cutoff four days back finds nothing: Old is 3 days old and Z1 1 day, and the link's
    // 5-day-old target is not counted.
    EXPECT_FALSE(gps.HasBulkModeFeatures(dNow - 4));
    // Age margin 0: everything up to now.
    EXPECT_TRUE(gps.HasBulkModeFeatures(dNow));
    gps.DeleteBulkModeFeatures(dNow);
    EXPECT_FALSE(fs::exists(volume.strPath + "/Garmin/GPX/Old.GPX"));
    EXPECT_FALSE(fs::exists(volume.strPath + "/Garmin/NewFiles/Z1.gpx"));
    EXPECT_TRUE(fs::exists(volume.strPath + "/Garmin/NewFiles/notes.txt"));
    EXPECT_TRUE(fs::exists(volume.strPath + "/Garmin/NewFiles/Deeper/Z9.gpx"));
    EXPECT_TRUE(fs::exists(volume.strPath + "/Garmin/GPX/Future.gpx"));
    EXPECT_TRUE(fs::is_symlink(volume.strPath + "/Garmin/NewFiles/Link.gpx"));
    EXPECT_EQ(testsupport::ReadWholeFile(tmp.File("precious.gpx")), "keep");
    // After the delete, nothing eligible is left.
    EXPECT_FALSE(gps.HasBulkModeFeatures(dNow));
}

// The output and fitness lists descend into subfolders and keep only .gpx or .tcx names in any
// case. The activities list covers one level with no extension filter. Neither the Escape folder
// link nor the C.fit file link is followed.
TEST(MassStorage, ListsStayOnTheVolumeAndFollowNoLinks)
{
    CTempFolder tmp;
    CVolume volume(tmp, "U");
    volume.Write("Garmin/GarminDevice.xml",
                 GarminFile(DataType("GPSData", "Garmin/GPX", "Current", "OutputFromUnit") +
                            DataType("FitnessHistory", "Garmin/History", "", "OutputFromUnit") +
                            DataType("FIT_TYPE_4", "Garmin/Activities", "", "OutputFromUnit")));
    volume.Write("Garmin/GPX/Current.gpx", "x");
    volume.Write("Garmin/GPX/Archive/Old.Gpx", "x");
    volume.Write("Garmin/GPX/readme.txt", "x");
    volume.Write("Garmin/History/Run.tcx", "x");
    volume.Write("Garmin/History/2026/Walk.TCX", "x");
    volume.Write("Garmin/Activities/A.fit", "x");
    volume.Write("Garmin/Activities/B.dat", "x");
    volume.Write("Elsewhere/Top.gpx", "x");
    fs::create_directories(tmp.Path() + "/secret");
    WriteWholeFile(tmp.Path() + "/secret/Home.gpx", "x");
    fs::create_directory_symlink(tmp.Path() + "/secret", volume.strPath + "/Garmin/GPX/Escape");
    fs::create_symlink(tmp.Path() + "/secret/Home.gpx", volume.strPath + "/Garmin/Activities/C.fit");
    CGarminGPS gps;
    gps.SetBulkDeviceDrive(volume.Drive().c_str());
    const std::string d = volume.Drive();

    CAsciiStringVector output, user, fitness, activities;
    GetOutputFromUnitFileNames(&output, &gps);
    EXPECT_EQ(Names(output), (std::vector<std::string>{d + "Garmin/GPX/Archive/Old.Gpx", d + "Garmin/GPX/Current.gpx"}));
    GetFitnessHistoryFileNames(&fitness, &gps);
    EXPECT_EQ(Names(fitness),
              (std::vector<std::string>{d + "Garmin/History/2026/Walk.TCX", d + "Garmin/History/Run.tcx"}));
    // One level, every entry but links.
    gps.GetActivitiesHistoryFileNames(&activities);
    EXPECT_EQ(Names(activities), (std::vector<std::string>{d + "Garmin/Activities/A.fit", d + "Garmin/Activities/B.dat"}));
    // No user-data or input folder: the whole drive.
    GetUserDataSyncFileNames(&user, &gps);
    // The expected list holds each .gpx file on the drive twice; readme.txt and the .tcx and .fit
    // files are left out.
    EXPECT_EQ(Names(user), (std::vector<std::string>{d + "Elsewhere/Top.gpx", d + "Elsewhere/Top.gpx",
                                                     d + "Garmin/GPX/Archive/Old.Gpx", d + "Garmin/GPX/Archive/Old.Gpx",
                                                     d + "Garmin/GPX/Current.gpx", d + "Garmin/GPX/Current.gpx"}));
}
