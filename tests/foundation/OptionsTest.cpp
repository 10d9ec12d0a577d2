/*
 * Tests how the program options are saved to and loaded from a block of name/value text pairs: a
 * byte count followed by zero-terminated names and values. StoredPairs walks that block directly,
 * so tests can check which keys are written and in what order, while SaveAndLoad round-trips the
 * options through a byte stream. Loading gives absent keys zero or fixed defaults and clamps
 * stored numbers into ranges, a block that cannot be read whole leaves the options unchanged, and
 * the tile cipher pair is written only when set.
 */
#include "foundation/Options.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/SystemUtilities.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs of the block at the stream's start, in stored order.
Pairs StoredPairs(CByteStream& p_stream)
{
    Pairs pairs;
    p_stream.SetPosition(0);
    // The leading integer is the byte length of the pairs, which start 4 bytes in; "GPS", a 0
    // byte, "Garmin", a 0 byte is read as one pair and moves p on by 11.
    const int nCount = p_stream.ReadInteger();
    const char* p = reinterpret_cast<const char*>(p_stream.GetData()) + 4;
    const char* pEnd = p + nCount;
    while (p < pEnd) {
        std::string strName(p);
        p += strName.size() + 1;
        std::string strValue(p);
        p += strValue.size() + 1;
        pairs.emplace_back(strName, strValue);
    }
    return pairs;
}

void SaveAndLoad(COrografOptions& p_options, COrografOptions& p_loaded)
{
    CByteStream stream;
    p_options.SaveToByteStream(&stream);
    // Saving leaves the position at the end, so the stream is rewound before loading.
    stream.SetPosition(0);
    p_loaded.LoadFromByteStream(&stream);
}

}  // namespace

TEST(COrografOptionsTest, FreshInstanceSavesItsNonZeroDefaultsInKeyOrder)
{
    COrografOptions options;
    CByteStream stream;
    options.SaveToByteStream(&stream);
    // Only keys with a non-zero or non-empty value are written, so the default colours and empty
    // paths are left out; the order is the fixed key order, not the order values were set.
    const Pairs expected = {
        {"FeatureFontHeight", "90"}, {"DubiousSpacing", "80"}, {"MaxPointName", "30"},
        {"MaxTrackName", "36"}, {"MaxRouteName", "36"}, {"TrackConvertMaxPoints", "50"},
        {"TrackConvertTargetDeviation", "20"}, {"FeatureFontName", "Arial"},
        {"ShowUserFeaturesOnScreen", "1"}, {"ShowUserFeaturesOnPrintout", "1"},
        {"GPSComPortSettings", "9600,N,8,1"}, {"GPS", "Garmin"}, {"GPSPort", "AUTO"},
        {"AutoRemoveExcessPoints", "1"}, {"UserScale", "3"}, {"FlyPitchAngle", "38"},
        {"FlyClearance", "2000"}, {"FlySpeed", "1000"}, {"PresentMargin", "50"},
    };
    EXPECT_EQ(StoredPairs(stream), expected);
}

TEST(COrografOptionsTest, EveryKeyIsWrittenInItsOrderWhenSet)
{
    COrografOptions options;
    options.SetFeatureFontColor(1);
    options.SetTrackColor(2);
    options.SetRouteColor(3);
    options.SetPointColor(4);
    options.SetCapturePointerColor(5);
    options.SetShowDescriptionOnPopups(true);
    options.SetMapPath("/m");
    options.SetSecondaryMapPath("/s");
    options.SetDatabasePath("/d");
    options.SetGPSExtendedCharSet(true);
    options.SetTicksOnPrintout(true);
    options.SetShowDubiousSpacing(true);
    options.SetDontAlignPrintoutOnGrid(true);
    options.SetGPSColor(eGPSColorLightGrey);
    options.SetAddGrid(true);
    options.SetAddOverlay(true);
    options.SetScaleMethod(eScaleUserScaling);
    options.SetGamma(-2);
    options.SetAltitudeUnits(eAltitudeFeet);
    options.SetDistanceUnits(eDistanceStatuteMiles);
    options.SetRestoreStateAfterFly(true);
    options.SetLineStyle(eLineStyleThickDashed);
    options.SetMapPrinterOrientation(eOrientationLandscape);
    options.SetMapPrinterName("P");
    options.SetMapPrinterPaperSize("A4");
    options.SetAgeMargin(1.5);
    options.SetLatLonFormat(eLatLonDecimalDegrees);

    // DontShowGettingStartedDialog has no setter: it only travels from a
    // stored block to the next save.
    CByteStream stored;
    {
        CParameterStreamer ps(&stored, eParameterWrite);
        // The inner scope ends the streamer before the stream is rewound and read.
        ps.WriteAsBool("DontShowGettingStartedDialog", true);
    }
    stored.SetPosition(0);
    COrografOptions carried;
    carried.LoadFromByteStream(&stored);
    CByteStream resaved;
    carried.SaveToByteStream(&resaved);
    bool bCarried = false;
    for (auto const& pair : StoredPairs(resaved))
        bCarried |= pair.first == "DontShowGettingStartedDialog" && pair.second == "1";
    EXPECT_TRUE(bCarried);

    // With a non-zero value given to every setter, every key is written in the fixed order;
    // DontShowGettingStartedDialog is absent because this instance never loaded it.
    CByteStream stream;
    options.SaveToByteStream(&stream);
    std::vector<std::string> names;
    for (auto const& pair : StoredPairs(stream))
        names.push_back(pair.first);
    const std::vector<std::string> expected = {
        "FeatureFontColor", "TrackColor", "RouteColor", "PointColor", "CapturePointerColor",
        "FeatureFontHeight", "DubiousSpacing", "MaxPointName", "MaxTrackName", "MaxRouteName",
        "TrackConvertMaxPoints", "TrackConvertTargetDeviation", "FeatureFontName",
        "ShowUserFeaturesOnScreen", "ShowUserFeaturesOnPrintout", "ShowDescriptionOnPopups", "MapPath",
        "SecondaryMapPath", "DatabasePath", "GPSComPortSettings", "GPS", "GPSExtendedCharSet", "GPSPort",
        "TicksOnPrintout", "ShowDubiousSpacing", "DontAlignPrintoutOnGrid", "AutoRemoveExcessPoints",
        "GPSColor", "AddGrid", "AddOverlay", "ScaleMethod", "UserScale", "Gamma", "FlyPitchAngle",
        "FlyClearance", "FlySpeed", "AltitudeUnits", "DistanceUnits", "RestoreStateAfterFly", "LineStyle",
        "PresentMargin", "MapPrinterOrientation", "MapPrinterName", "MapPrinterPaperSize", "AgeMargin",
        "LatLonFormat",
    };
    EXPECT_EQ(names, expected);

    COrografOptions loaded;
    SaveAndLoad(options, loaded);
    EXPECT_EQ(loaded.FeatureFontColor(), 1u);
    EXPECT_EQ(loaded.CapturePointerColor(), 5u);
    EXPECT_TRUE(loaded.ShowDescriptionOnPopups());
    EXPECT_STREQ(loaded.SecondaryMapPath(), "/s");
    EXPECT_STREQ(loaded.DatabasePath(), "/d");
    // The GPS colour is stored as its integer and comes back as 7.
    EXPECT_EQ(loaded.GPSColor(), 7);
    EXPECT_EQ(loaded.ScaleMethod(), eScaleUserScaling);
    EXPECT_EQ(loaded.Gamma(), -2);
    EXPECT_EQ(loaded.AltitudeUnits(), eAltitudeFeet);
    EXPECT_EQ(loaded.DistanceUnits(), eDistanceStatuteMiles);
    EXPECT_EQ(loaded.LineStyle(), eLineStyleThickDashed);
    EXPECT_EQ(loaded.MapPrinterOrientation(), eOrientationLandscape);
    EXPECT_STREQ(loaded.MapPrinterPaperSize(), "A4");
    EXPECT_EQ(loaded.AgeMargin(), 1.5);
    EXPECT_EQ(loaded.LatLonFormat(), eLatLonDecimalDegrees);
}

TEST(COrografOptionsTest, EmptyBlockLoadsZerosAndTheFixUps)
{
    CByteStream stream;
    // A block whose byte count is 0: every key is absent, so values are zero apart from the
    // fix-ups, and loading reads exactly the 4-byte count.
    stream.WriteInteger(0);
    stream.SetPosition(0);
    COrografOptions options;
    options.LoadFromByteStream(&stream);
    EXPECT_EQ(options.MaxPointName(), 30);
    EXPECT_EQ(options.MaxTrackName(), 36);
    EXPECT_EQ(options.MaxRouteName(), 36);
    EXPECT_EQ(options.FlyPitchAngle(), 25);
    EXPECT_EQ(options.FlyClearance(), 700);
    EXPECT_EQ(options.FlySpeed(), 100);
    EXPECT_EQ(options.PresentMargin(), 40);
    EXPECT_STREQ(options.GPS(), "Garmin");
    // Absent numbers whose range starts above 0 take their defaults.
    EXPECT_EQ(options.FeatureFontHeight(), 90);
    EXPECT_EQ(options.TrackConvertMaxPoints(), 50);
    EXPECT_EQ(options.TrackConvertTargetDeviation(), 20);
    EXPECT_EQ(options.DubiousTrackSpacing(), 0);
    EXPECT_EQ(options.Gamma(), 0);
    EXPECT_FALSE(options.ShowUserFeaturesOnScreen());
    EXPECT_FALSE(options.AutoRemoveExcessPoints());
    EXPECT_STREQ(options.FeatureFontName(), "");
    EXPECT_STREQ(options.GPSPort(), "");
    EXPECT_EQ(options.UserScaling(), 0);
    EXPECT_EQ(options.AgeMargin(), 0.0);
    EXPECT_EQ(stream.Position(), 4);
}

TEST(COrografOptionsTest, LoadClampsStoredValues)
{
    struct SCase {
        const char* szKey;
        int nStored;
        int (COrografOptions::*pfnGet)() const;
        int nLoaded;
    };
    // Out-of-range values are clamped, e.g. FlyPitchAngle 120 gives 90 and 24 gives 25, but for
    // several keys a non-positive value takes the default instead (FeatureFontHeight -5 gives 90,
    // not the low bound 20); PresentMargin is stored as given, even negative.
    const std::vector<SCase> cases = {
        {"FlyPitchAngle", 120, &COrografOptions::FlyPitchAngle, 90},
        {"FlyPitchAngle", 24, &COrografOptions::FlyPitchAngle, 25},
        {"FlyPitchAngle", 60, &COrografOptions::FlyPitchAngle, 60},
        {"FlySpeed", 50, &COrografOptions::FlySpeed, 100},
        {"FlySpeed", 10001, &COrografOptions::FlySpeed, 10000},
        {"FlyClearance", 20000, &COrografOptions::FlyClearance, 10000},
        {"FlyClearance", -5, &COrografOptions::FlyClearance, 700},
        {"MaxPointName", -3, &COrografOptions::MaxPointName, 30},
        {"MaxPointName", 1, &COrografOptions::MaxPointName, 6},
        {"MaxTrackName", -1, &COrografOptions::MaxTrackName, 36},
        {"MaxTrackName", 300, &COrografOptions::MaxTrackName, 255},
        {"MaxRouteName", 12, &COrografOptions::MaxRouteName, 12},
        {"FeatureFontHeight", 5, &COrografOptions::FeatureFontHeight, 20},
        {"FeatureFontHeight", 5000, &COrografOptions::FeatureFontHeight, 1000},
        {"FeatureFontHeight", -5, &COrografOptions::FeatureFontHeight, 90},
        {"DubiousSpacing", 2000, &COrografOptions::DubiousTrackSpacing, 1000},
        {"DubiousSpacing", -1, &COrografOptions::DubiousTrackSpacing, 0},
        {"Gamma", 300, &COrografOptions::Gamma, 255},
        {"Gamma", -300, &COrografOptions::Gamma, -255},
        {"TrackConvertMaxPoints", 1000, &COrografOptions::TrackConvertMaxPoints, 512},
        {"TrackConvertMaxPoints", -4, &COrografOptions::TrackConvertMaxPoints, 50},
        {"TrackConvertTargetDeviation", 2, &COrografOptions::TrackConvertTargetDeviation, 5},
        {"PresentMargin", 7, &COrografOptions::PresentMargin, 7},
        {"PresentMargin", -7, &COrografOptions::PresentMargin, -7},
    };
    for (auto const& c : cases) {
        CByteStream stream;
        {
            CParameterStreamer ps(&stream, eParameterWrite);
            // WriteAsInt takes an unsigned value; a negative number passes through the cast and
            // loads back as the same negative int.
            ps.WriteAsInt(c.szKey, static_cast<unsigned int>(c.nStored));
        }
        stream.SetPosition(0);
        COrografOptions options;
        options.LoadFromByteStream(&stream);
        EXPECT_EQ((options.*c.pfnGet)(), c.nLoaded) << c.szKey << " " << c.nStored;
    }
}

TEST(COrografOptionsTest, ABlockNotReadWholeChangesNothing)
{
    COrografOptions fresh;
    CByteStream expected;
    fresh.SaveToByteStream(&expected);
    CByteStream damaged;
    // A byte count of 0x7FFFFFFF promises far more bytes than follow, so the block cannot be read
    // whole: loading returns false and the options still save exactly as a fresh instance does.
    damaged.WriteInteger(0x7FFFFFFF);
    damaged.Write(expected.GetData() + 4, expected.GetSize() - 4);
    damaged.SetPosition(0);
    COrografOptions options;
    EXPECT_FALSE(options.LoadFromByteStream(&damaged));
    CByteStream after;
    options.SaveToByteStream(&after);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.GetData()), after.GetSize()),
              std::string(reinterpret_cast<const char*>(expected.GetData()), expected.GetSize()));
}

TEST(COrografOptionsTest, ValuesRoundTripAsStored)
{
    COrografOptions options;
    // Colours with the top bit set must survive as full unsigned 32-bit values.
    options.SetTrackColor(0x80FF0000u);
    options.SetPointColor(0xFFFFFFFFu);
    options.SetAgeMargin(123456789.0);
    options.SetFeatureFontName("DejaVu Sans");
    options.SetMapPath("/maps/Topo 50");
    options.SetGPS("");
    options.SetUserScaling(eScaling2);
    COrografOptions loaded;
    SaveAndLoad(options, loaded);
    EXPECT_EQ(loaded.TrackColor(), 0x80FF0000u);
    EXPECT_EQ(loaded.PointColor(), 0xFFFFFFFFu);
    // AgeMargin comes back as 123457000.0, so it is stored with six significant digits.
    EXPECT_EQ(loaded.AgeMargin(), 123457000.0);
    EXPECT_STREQ(loaded.FeatureFontName(), "DejaVu Sans");
    EXPECT_STREQ(loaded.MapPath(), "/maps/Topo 50");
    // An empty GPS name is not saved, and loading fills in "Garmin".
    EXPECT_STREQ(loaded.GPS(), "Garmin");
    EXPECT_EQ(loaded.UserScaling(), eScaling2);
    EXPECT_EQ(loaded.FeatureFontHeight(), 90);
}

TEST(COrografOptionsTest, TileCipherPairTravelsOnlyWhenSet)
{
    COrografOptions options;
    options.SetMapPath("/m");
    options.SetAgeMargin(2.5);
    options.SetLatLonFormat(eLatLonDecimalDegrees);
    CByteStream before;
    options.SaveToByteStream(&before);
    // Without the cipher pair, LatLonFormat is the last key written.
    EXPECT_EQ(StoredPairs(before).back().first, "LatLonFormat");

    // A block without the pair clears a pair held before and saves the same bytes.
    COrografOptions loaded;
    loaded.SetTileCipherKey("0011223344556677");
    loaded.SetTileCipherIV("8899AABBCCDDEEFF");
    before.SetPosition(0);
    // Loading a block without the pair clears the key and IV set before, and the next save gives
    // the same bytes.
    loaded.LoadFromByteStream(&before);
    EXPECT_STREQ(loaded.TileCipherKey(), "");
    EXPECT_STREQ(loaded.TileCipherIV(), "");
    CByteStream after;
    loaded.SaveToByteStream(&after);
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.GetData()), after.GetSize()),
              std::string(reinterpret_cast<const char*>(before.GetData()), before.GetSize()));

    // Set, the pair follows every other key and comes back as written.
    options.SetTileCipherKey("0011223344556677");
    // The IV keeps its spaces and lower case exactly as written.
    options.SetTileCipherIV(" 8899aabbccddeeff ");
    CByteStream stream;
    options.SaveToByteStream(&stream);
    const Pairs pairs = StoredPairs(stream);
    ASSERT_GE(pairs.size(), 3u);
    EXPECT_EQ(pairs[pairs.size() - 3].first, "LatLonFormat");
    EXPECT_EQ(pairs[pairs.size() - 2], (std::pair<std::string, std::string>("TileCipherKey", "0011223344556677")));
    EXPECT_EQ(pairs.back(), (std::pair<std::string, std::string>("TileCipherIV", " 8899aabbccddeeff ")));
    COrografOptions reloaded;
    stream.SetPosition(0);
    reloaded.LoadFromByteStream(&stream);
    EXPECT_STREQ(reloaded.TileCipherKey(), "0011223344556677");
    EXPECT_STREQ(reloaded.TileCipherIV(), " 8899aabbccddeeff ");
    EXPECT_STREQ(reloaded.MapPath(), "/m");

    // Only one of the two set: only that one is written.
    options.SetTileCipherKey("");
    CByteStream half;
    options.SaveToByteStream(&half);
    const Pairs halfPairs = StoredPairs(half);
    EXPECT_EQ(halfPairs.back().first, "TileCipherIV");
    EXPECT_EQ(halfPairs[halfPairs.size() - 2].first, "LatLonFormat");
}

TEST(COrografOptionsTest, DefaultFoldersComeFromTheSystemFolders)
{
    COrografOptions options;
    // The defaults come from InstalledMapPath and DefaultDatabasePath; the caller owns the strings
    // those two return.
    options.SetMapPathToDefault();
    options.SetDatabasePathToDefault();
    std::unique_ptr<CAsciiString> pstrMaps(InstalledMapPath());
    std::unique_ptr<CAsciiString> pstrDatabase(DefaultDatabasePath());
    EXPECT_STREQ(options.MapPath(), *pstrMaps);
    EXPECT_STREQ(options.DatabasePath(), *pstrDatabase);
}
