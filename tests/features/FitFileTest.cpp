// The FIT import over hand-made files: byte orders, header forms, compressed
// timestamps, developer fields, chained files, enhanced altitude, invalid
// values, and every way a file can be corrupt or malformed.
#include "ExchangeTestSupport.h"
#include "FitFileBuilder.h"

#include "features/FitDecoder.h"
#include "features/FitFileParser.h"
#include "foundation/Options.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace exchangetest;
using namespace fittest;

namespace {

constexpr uint32_t kT0 = 631238400;  // 2010-01-01 00:00:00 UTC
constexpr int32_t kLat = -492083000, kLon = 2085000000;
constexpr uint64_t kNoLatitude = 0x7FFFFFFF, kNoAltitude = 0xFFFF;

// Holds the parser's error text, empty on success, and what the import added. Track returns null
// unless exactly one feature was made, so the non-null asserts below also check that no extra
// features appeared.
struct SRead {
    std::string strError;
    std::unique_ptr<CDatabaseObjectCollection> pCollection;
    CUserFeature* Track() { return pCollection->Count() == 1 ? FeatureAt(*pCollection, 0) : nullptr; }
};

// Parses straight from memory, with no file on disk; p_pOptions may be null, as most tests here
// pass it.
SRead Read(std::string const& p_strFile, COrografOptions const* p_pOptions = nullptr)
{
    SRead read;
    read.pCollection = NewCollection();
    CFitFileParser parser;
    read.strError = parser.ParseMemory(read.pCollection.get(), reinterpret_cast<unsigned char const*>(p_strFile.data()),
                                       p_strFile.size(), p_pOptions);
    return read;
}

// Records: one without a position, then three with altitudes 100 m,
// invalid and -3.7 m, the last half a day later.
std::string BasicFile(bool p_bBigEndian)
{
    // The first record carries the invalid latitude, so only three points reach the path and the
    // root comes from the second record.
    CFitBuilder fit(p_bBigEndian);
    fit.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
    fit.Data(0, {kT0 - 10, kNoLatitude, Sint32(kLon), Altitude(5)});
    fit.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(100)});
    fit.Data(0, {kT0 + 1, Sint32(kLat + 1000), Sint32(kLon + 1000), kNoAltitude});
    fit.Data(0, {kT0 + 43200, Sint32(kLat + 2000), Sint32(-kLon), Altitude(-3.7)});
    return fit.File();
}

}  // namespace

// "123456789" is the usual check input for a CRC; its result pins the polynomial, initial value
// and bit order that the builder's File relies on as well.
TEST(FitFile, CrcHasTheCheckValueOfItsKind)
{
    const std::string str = "123456789";
    EXPECT_EQ(CFitDecoder::Crc(0, reinterpret_cast<unsigned char const*>(str.data()), str.size()), 0xBB3D);
}

TEST(FitFile, ReadsRecordsInEitherByteOrder)
{
    // The expected track name is written in UTC, so the zone is pinned to make it hold on any
    // machine.
    testsupport::CScopedEnv tz("TZ", "UTC0");
    for (bool bBigEndian : {false, true}) {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        SRead read = Read(BasicFile(bBigEndian));
        EXPECT_EQ(read.strError, "");
        CUserFeature* pTrack = read.Track();
        ASSERT_NE(pTrack, nullptr);
        EXPECT_EQ(pTrack->Type(), eFeatureRoute);
        CWorldPath* pPath = pTrack->Path();
        ASSERT_EQ(pPath->Count(), 3);
        EXPECT_EQ(pTrack->Root().Latitude(), kLat);
        EXPECT_EQ(pTrack->Root().Longitude(), kLon);
        // Times are day numbers: kT0 is 7306 whole days of 86400 seconds, and 32873 + 7306 =
        // 40179. The last record, 43200 seconds later, lands half a day on at 40179.5.
        EXPECT_EQ(pPath->Item(0).Time(), 40179.0);
        // Altitude(100) stores (100 + 500) × 5 + 0.5 = 3000.5, cut to 3000, which decodes back to
        // exactly 100. The invalid marker and the small negative altitude are both expected to
        // come back as 0.
        EXPECT_EQ(pPath->Item(0).Altitude(), 100);
        EXPECT_EQ(pPath->Item(1).Altitude(), 0);
        EXPECT_EQ(pPath->Item(2).Altitude(), 0);
        EXPECT_EQ(pPath->Item(2).Time(), 40179.5);
        EXPECT_EQ(pPath->Item(2).Longitude(), -kLon);
        EXPECT_STREQ(pTrack->Name(), "01/01/10 00:00:00");
        // The short name is expected to be exactly what MakeShortName derives from the long name
        // under default options.
        EXPECT_STREQ(pTrack->ShortName(), std::unique_ptr<CAsciiString>(CUserFeature::MakeShortName(
                                                  "01/01/10 00:00:00", COrografOptions().MaxPointName(),
                                                  COrografOptions().GPSExtendedCharSet()))
                                                  ->operator char const*());
    }
}

TEST(FitFile, TakesTheOptionsDefaults)
{
    COrografOptions options;
    options.SetFeatureFontColor(0x112233);
    options.SetFeatureFontHeight(170);
    options.SetTrackColor(0x445566);
    options.SetFlySpeed(11);
    options.SetFlyClearance(22);
    options.SetFlyPitchAngle(33);
    options.SetLineStyle(eLineStyleThick);
    options.SetGPSColor(eGPSColorMagenta);
    SRead read = Read(BasicFile(false), &options);
    CUserFeature* pTrack = read.Track();
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->FontColor(), 0x112233u);
    EXPECT_EQ(pTrack->FontSize(), 170);
    EXPECT_EQ(pTrack->TrackColor(), 0x445566u);
    EXPECT_EQ(pTrack->FlySpeed(), 11);
    EXPECT_EQ(pTrack->FlyClearance(), 22);
    EXPECT_EQ(pTrack->FlyPitchAngle(), 33);
    EXPECT_EQ(pTrack->LineStyle(), eLineStyleThick);
    // Layout is not among the options set above; the test expects centre down for the imported
    // track.
    EXPECT_EQ(pTrack->Layout(), eLayoutCentreDown);
    EXPECT_EQ(pTrack->GPSColor(), eGPSColorMagenta);
}

TEST(FitFile, DecodesTheFormsAFileMayTake)
{
    struct SCase {
        char const* szName;
        std::string strFile;
        std::vector<double> adTimes;  // seconds after kT0, -1 for none
        std::vector<int> anAltitudes;
    };
    std::vector<SCase> aCases;
    {
        // Compressed timestamps after a full one, across a 32-second rollover.
        CFitBuilder fit;
        fit.Define(0, 0, {{253, 4, kUint32}, {0, 1, kEnum}});  // a file_id-like message carrying a time
        fit.Data(0, {kT0 + 30, 4});
        fit.Define(1, CFitBuilder::kRecordMessage, {{0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}});
        // kT0 is a multiple of 32, so nBase is 30 and offset 31 gives time 31. The next offset,
        // (30 + 5) & 31 = 3, is below 31, so the decoder must add 32 and reach 35 rather than go
        // back in time.
        const int nBase = (kT0 + 30) & 0x1F;
        fit.Compressed(1, nBase + 1, {Sint32(kLat), Sint32(kLon), Altitude(10)});
        fit.Compressed(1, (nBase + 5) & 0x1F, {Sint32(kLat), Sint32(kLon), Altitude(11)});
        aCases.push_back({"compressed timestamps", fit.File(), {31, 35}, {10, 11}});
    }
    {
        // Developer fields are skipped; a 12-byte header has no CRC.
        CFitBuilder fit;
        // Two developer fields of 3 and 1 bytes, so each data message below carries 4 developer
        // bytes to skip. Altitude(812.8) stores 6564, which is 812.8 m, and the expected 812 shows
        // the fraction is dropped.
        fit.Define(2, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields(), {3, 1});
        fit.Data(2, {kT0, Sint32(kLat), Sint32(kLon), Altitude(812.8)}, std::string("\x01\x02\x03\x04", 4));
        fit.Data(2, {kT0 + 2, Sint32(kLat), Sint32(kLon), Altitude(20)}, std::string("\xFF\xFF\xFF\xFF", 4));
        aCases.push_back({"developer fields, short header", fit.File(12), {0, 2}, {812, 20}});
    }
    {
        // A header CRC of 0 is not checked.
        CFitBuilder fit;
        fit.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
        fit.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(1)});
        // File(14, false) still writes a 14-byte header, but with 0 in its CRC slot.
        aCases.push_back({"header CRC 0", fit.File(14, false), {0}, {1}});
    }
    {
        // Two chained files give one track; the second file defines afresh.
        CFitBuilder first, second(true);
        // The second part is big-endian, and each part keeps its own header and file CRC.
        first.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
        first.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(1)});
        second.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
        second.Data(0, {kT0 + 60, Sint32(kLat), Sint32(kLon), Altitude(2)});
        aCases.push_back({"chained files", first.File() + second.File(), {0, 60}, {1, 2}});
    }
    {
        // Enhanced altitude alone, and under an invalid altitude.
        CFitBuilder fit;
        fit.Define(0, CFitBuilder::kRecordMessage, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32},
                                                    {78, 4, kUint32}});
        // (1500 + 500) × 5 = 10000 decodes to 1500 m. In the second definition both fields are
        // present and valid, and the expected 7 shows the uint16 altitude is taken over the
        // enhanced 9000 m.
        fit.Data(0, {kT0, Sint32(kLat), Sint32(kLon), (1500 + 500) * 5});
        fit.Define(1, CFitBuilder::kRecordMessage, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32},
                                                    {2, 2, kUint16}, {78, 4, kUint32}});
        fit.Data(1, {kT0 + 1, Sint32(kLat), Sint32(kLon), Altitude(7), (9000 + 500) * 5});
        aCases.push_back({"enhanced altitude", fit.File(), {0, 1}, {1500, 7}});
    }
    {
        // No time, an invalid time, latitudes beyond the poles, missing longitude.
        CFitBuilder fit;
        fit.Define(0, CFitBuilder::kRecordMessage, {{0, 4, kSint32}, {1, 4, kSint32}});
        fit.Data(0, {Sint32(kLat), Sint32(kLon)});
        fit.Define(1, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
        fit.Data(1, {0xFFFFFFFF, Sint32(kLat), Sint32(kLon), Altitude(3)});
        fit.Data(1, {kT0, Sint32((1 << 30) + 1), Sint32(kLon), Altitude(3)});
        fit.Data(1, {kT0, Sint32(-(1 << 30) - 1), Sint32(kLon), Altitude(3)});
        fit.Data(1, {kT0, Sint32(kLat), 0x7FFFFFFF, Altitude(3)});
        fit.Data(1, {kT0 + 5, Sint32(1 << 30), Sint32(kLon), Altitude(4)});
        // Records with a latitude past ±(1 << 30), or with the invalid longitude, are dropped,
        // leaving three points; exactly 1 << 30 is kept. A missing or invalid time gives 0, and a
        // record with no altitude field gives altitude 0.
        aCases.push_back({"invalid values", fit.File(), {-1, -1, 5}, {0, 3, 4}});
    }
    int nSeed = 0;
    // Each case is parsed the same way. With OROGRAF_WRITE_FUZZ_SEEDS set, each is also written to
    // the fuzz corpus, numbered from 1 in case order, so reordering the cases renames the seeds.
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szName);
        // These files are the fuzz target's seeds.
        if (std::getenv("OROGRAF_WRITE_FUZZ_SEEDS"))
            testsupport::WriteWholeFile(
                testsupport::Fixture("../../fuzz/corpus/fit_file/hand-made-" + std::to_string(++nSeed) + ".fit"),
                c.strFile);
        SRead read = Read(c.strFile);
        EXPECT_EQ(read.strError, "");
        ASSERT_NE(read.Track(), nullptr);
        CWorldPath* pPath = read.Track()->Path();
        ASSERT_EQ(pPath->Count(), static_cast<int>(c.adTimes.size()));
        for (int i = 0; i < pPath->Count(); ++i) {
            // A time of -1 stands for no time and expects 0. Other times convert as in the
            // byte-order test: seconds since kT0, over 86400, added to kT0's day number.
            const double dExpected = c.adTimes[static_cast<size_t>(i)] < 0
                                         ? 0
                                         : 32873 + (kT0 + c.adTimes[static_cast<size_t>(i)]) / 86400.0;
            EXPECT_EQ(pPath->Item(i).Time(), dExpected) << i;
            EXPECT_EQ(pPath->Item(i).Altitude(), c.anAltitudes[static_cast<size_t>(i)]) << i;
        }
    }
}

TEST(FitFile, ANoPositionFileGivesNothingAndNoError)
{
    CFitBuilder fit;
    fit.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
    // Both latitude and longitude carry the invalid marker, so no point has a position and no
    // empty track is made.
    fit.Data(0, {kT0, kNoLatitude, kNoLatitude, Altitude(3)});
    SRead read = Read(fit.File());
    EXPECT_EQ(read.strError, "");
    EXPECT_EQ(read.pCollection->Count(), 0);
    // The track is counted as skipped for the review.
    EXPECT_EQ(read.pCollection->ImportNotes().nSkippedNoPosition, 1);
}

TEST(FitFile, BadFilesGiveTheirErrorAndNoTrack)
{
    const std::string strGood = BasicFile(false);
    // XOR with 0x40 changes one byte without changing the length, so only content checks can catch
    // it.
    auto Flip = [](std::string str, size_t i) {
        str[i] = static_cast<char>(str[i] ^ 0x40);
        return str;
    };
    std::string strLongSize = strGood;
    // Byte 4 is the low byte of the data size, so the header now claims one byte more than the
    // file holds.
    strLongSize[4] = static_cast<char>(strLongSize[4] + 1);
    CFitBuilder undefined;
    undefined.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
    undefined.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(1)});
    undefined.Raw(std::string("\x05", 1));  // data of local type 5, never defined
    CFitBuilder longDefinition;
    longDefinition.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
    longDefinition.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(1)});
    longDefinition.Raw(std::string("\x41\x00\x00\x14\x00\x09\x00\x04", 8));  // 9 fields promised, 1 given
    CFitBuilder longData;
    longData.Define(0, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields());
    longData.Data(0, {kT0, Sint32(kLat), Sint32(kLon), Altitude(1)});
    longData.Raw(std::string("\x00\x01\x02", 3));  // a record of 14 bytes cut after 2
    // Byte 12 is the header CRC's first byte and byte 9 lies inside ".FIT". Any flip also breaks
    // the file CRC, so those cases end at "Corrupt file.", as do the size and trailing-byte cases.
    // The last three have valid CRCs and fail only while messages are decoded.
    struct SCase {
        char const* szName;
        std::string strFile;
        std::string strError;
    } const aCases[] = {
        {"empty", "", "Corrupt file."},
        {"file CRC", Flip(strGood, strGood.size() - 1), "Corrupt file."},
        {"data byte", Flip(strGood, 20), "Corrupt file."},
        {"header CRC", Flip(strGood, 12), "Corrupt file."},
        {"no .FIT", Flip(strGood, 9), "Corrupt file."},
        {"data size beyond the file", strLongSize, "Corrupt file."},
        {"trailing bytes", strGood + "xyz", "Corrupt file."},
        {"undefined local type", undefined.File(), "Could not parse file"},
        {"definition beyond the data", longDefinition.File(), "Could not parse file"},
        {"data message beyond the data", longData.File(), "Could not parse file"},
    };
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szName);
        SRead read = Read(c.strFile);
        // Only the start of the message is compared, leaving room for detail after it.
        EXPECT_EQ(read.strError.substr(0, c.strError.size()), c.strError);
        EXPECT_GT(read.strError.size(), 0u);
        EXPECT_EQ(read.pCollection->Count(), 0);
    }
    // Every cut of a good file.
    for (size_t n = 0; n < strGood.size(); ++n) {
        // Every proper prefix, from empty up to one byte short, must give exactly "Corrupt file.",
        // so each cut is expected to be caught before any message is decoded.
        SRead read = Read(strGood.substr(0, n));
        EXPECT_EQ(read.strError, "Corrupt file.") << n;
        EXPECT_EQ(read.pCollection->Count(), 0) << n;
    }
}

TEST(FitFile, AnUnreadableFileCannotBeOpened)
{
    testsupport::CTempFolder folder;
    // A missing file and a folder path both fail at opening, before any parsing, and leave the
    // collection empty.
    for (std::string const& strPath : {folder.File("missing.fit"), folder.Path()}) {
        auto pCollection = NewCollection();
        CFitFileParser parser;
        EXPECT_STREQ(parser.Parse(pCollection.get(), strPath.c_str(), nullptr), "Could not open.");
        EXPECT_EQ(pCollection->Count(), 0);
    }
}
