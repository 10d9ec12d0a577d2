// JPEG decoding against djpeg (libjpeg-turbo-progs), byte for byte, and the
// failures that must come back as failures rather than end the process; the
// picture budget every decoder of outside pictures checks a header against.
#include "PictureFiles.h"
#include "TestSupport.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PictureBudget.h"

#include <QProcess>
#include <algorithm>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Reads a file from the graphics fixtures whole into a string, so each test works on the file's
// bytes rather than on a path.
std::string JpegFixture(const char* p_szName)
{
    return testsupport::ReadWholeFile(testsupport::Fixture(std::string("graphics/") + p_szName));
}

// Views the string's characters as the unsigned bytes the decoders take; the pointer is valid only
// while the string lives and is not changed.
const uint8_t* Bytes(const std::string& p_str)
{
    return reinterpret_cast<const uint8_t*>(p_str.data());
}

// djpeg's reading of the file: a binary PPM (P6) or, for grey images, PGM (P5).
struct SPnm {
    // nChannels is 3 for a P6 header and 1 for anything else; all three stay zero when djpeg's
    // output holds fewer than four header fields.
    int nWidth = 0, nHeight = 0, nChannels = 0;
    std::string strPixels;
};

// Runs djpeg with PPM output at the given scale and parses its standard output; on any failure it
// still returns, and the zero sizes then fail the caller's size assertions.
SPnm Djpeg(const std::string& p_strPath, const char* p_szScale)
{
    QProcess process;
    process.start("djpeg", QStringList{"-ppm", "-scale", p_szScale, QString::fromStdString(p_strPath)});
    // ASSERT_* cannot return from a function that returns SPnm, so a run that does not finish is
    // only recorded, and parsing goes on with whatever output was read.
    EXPECT_TRUE(process.waitForFinished(30000)) << "djpeg did not run";
    const QByteArray out = process.readAllStandardOutput();
    SPnm pnm;
    // Header: magic, width, height, maxval, each followed by one blank.
    QList<QByteArray> fields;
    qsizetype i = 0;
    // Splits at single whitespace bytes, and i moves to one byte past each blank, so the header
    // must put exactly one blank between fields and carry no comment lines.
    while (fields.size() < 4 && i < out.size()) {
        qsizetype j = i;
        while (j < out.size() && !QChar(out[j]).isSpace())
            ++j;
        fields.append(out.mid(i, j - i));
        i = j + 1;
    }
    if (fields.size() < 4)
        return pnm;
    // maxval (fields[3]) is not read; the pixel bytes are compared as single bytes, which matches
    // a maxval of 255.
    pnm.nChannels = fields[0] == "P6" ? 3 : 1;
    pnm.nWidth = fields[1].toInt();
    pnm.nHeight = fields[2].toInt();
    // Everything after the fourth field's blank is pixel data, row by row, with nChannels bytes
    // per pixel.
    pnm.strPixels = out.mid(i).toStdString();
    return pnm;
}

}  // namespace

// Whole, and reduced where a smaller picture is wanted: the smallest of a
// half, a quarter and an eighth that still gives the pixels asked for.
TEST(Jpeg, DecodesExactlyAsDjpeg)
{
    struct SScale {
        double dMinimum;  // of the picture's width and height; 0 asks for the whole
        const char* szDjpeg;
    };
    // Each minimum is a fraction of the whole picture's size, paired with the djpeg scale it
    // should lead to. For example, 0.3 of a width of 100 asks for 30 pixels, which a quarter (25)
    // cannot give, so the half is expected; 0.75 rules out the half, so the whole picture is
    // expected.
    const SScale aScales[] = {{0, "1/1"}, {0.75, "1/1"}, {0.5, "1/2"}, {0.3, "1/2"}, {0.25, "1/4"}, {0.01, "1/8"}};
    for (const char* szName :
         {"colour_420.jpg", "colour_444_odd.jpg", "colour_422_progressive.jpg", "gray.jpg"}) {
        for (const SScale& scale : aScales) {
            SCOPED_TRACE(std::string(szName) + " at least " + std::to_string(scale.dMinimum));
            const std::string strPath = testsupport::Fixture(std::string("graphics/") + szName);
            const std::string strJpeg = testsupport::ReadWholeFile(strPath);
            CImage whole;
            // The first decode has no minimum, and its full size is what each scale's minimum
            // width and height are taken from.
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), whole));
            // Rounding up keeps the minimum a whole pixel count that the reduced picture must
            // reach: 0.25 of 45 gives 12, not 11.
            const int nMinWidth = static_cast<int>(std::ceil(whole.Width() * scale.dMinimum));
            const int nMinHeight = static_cast<int>(std::ceil(whole.Height() * scale.dMinimum));
            CImage image;
            std::string strError;
            // The minimum width and height come after the error string and a 0, in the place that
            // the tile-decoder test below uses as a limit on the picture's side.
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), image, &strError, 0, nMinWidth, nMinHeight))
                << strError;
            EXPECT_GE(image.Width(), nMinWidth);
            EXPECT_GE(image.Height(), nMinHeight);
            const SPnm reference = Djpeg(strPath, scale.szDjpeg);
            // Matching djpeg's size confirms the decoder picked the same reduction that the table
            // names.
            ASSERT_EQ(image.Width(), reference.nWidth);
            ASSERT_EQ(image.Height(), reference.nHeight);
            // Checks djpeg's pixel byte count first, so short or padded output fails here instead
            // of turning up only as a pixel mismatch.
            ASSERT_EQ(reference.strPixels.size(),
                      static_cast<size_t>(reference.nWidth) * reference.nHeight * reference.nChannels);
            std::string strOurs;
            // The packed QRgb reading below depends on this format, and its alpha must read 255 in
            // every pixel.
            ASSERT_EQ(image.Qt().format(), QImage::Format_RGB32);
            for (int y = 0; y < image.Height(); ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(image.Qt().constScanLine(y));
                for (int x = 0; x < image.Width(); ++x, ++p) {
                    // Our pixels are written out in djpeg's layout: three bytes R, G, B for PPM,
                    // or one byte for PGM once the three channels are checked to be equal. One
                    // string comparison then covers every byte.
                    if (reference.nChannels == 3) {
                        for (int nChannel : {qRed(*p), qGreen(*p), qBlue(*p)})
                            strOurs.push_back(static_cast<char>(nChannel));
                    } else {
                        EXPECT_TRUE(qRed(*p) == qGreen(*p) && qGreen(*p) == qBlue(*p));
                        strOurs.push_back(static_cast<char>(qRed(*p)));
                    }
                    EXPECT_EQ(qAlpha(*p), 255);
                }
            }
            EXPECT_TRUE(strOurs == reference.strPixels);
        }
    }
}

// Every bad input must return false, clear an output image that held a pixel, and give a reason. A
// good decode at the end must still succeed after all those failures.
TEST(Jpeg, BadDataFailsWithAReason)
{
    const std::string strGood = JpegFixture("colour_420.jpg");
    std::string strHuge = strGood;
    // This is the baseline start-of-frame marker. A two-byte length and a one-byte precision
    // follow it, so bytes 5 to 8 after the marker hold the big-endian height and width.
    const size_t nSof = strHuge.find("\xFF\xC0");
    ASSERT_NE(nSof, std::string::npos);
    // 0x7F7F is 32639 each way, over a billion pixels, which the decoder must refuse.
    strHuge[nSof + 5] = strHuge[nSof + 6] = '\x7F';  // height 32639
    strHuge[nSof + 7] = strHuge[nSof + 8] = '\x7F';  // width 32639
    std::string strCorrupt = strGood;
    // Overwrites every seventh byte with 0xFF, from the middle up to the last two bytes, damaging
    // the entropy data while keeping the headers and the final two bytes.
    for (size_t i = strCorrupt.size() / 2; i < strCorrupt.size() - 2; i += 7)
        strCorrupt[i] = static_cast<char>(0xFF);
    const struct {
        const char* szWhat;
        std::string strBytes;
    } aCases[] = {
        {"empty", ""},
        {"not a JPEG", "this is not a picture at all"},
        {"header only", strGood.substr(0, 200)},
        {"truncated", strGood.substr(0, strGood.size() / 2)},
        {"end marker missing", strGood.substr(0, strGood.size() - 2)},
        {"corrupt entropy data", strCorrupt},
        {"huge dimensions", strHuge},
    };
    for (const auto& test : aCases) {
        // Each case starts from a non-null image, so the IsNull check shows that a failure clears
        // the output rather than leaving its old contents.
        CImage image(QImage(1, 1, QImage::Format_RGBX8888));
        std::string strError;
        EXPECT_FALSE(DecodeJpeg(Bytes(test.strBytes), test.strBytes.size(), image, &strError)) << test.szWhat;
        EXPECT_TRUE(image.IsNull()) << test.szWhat;
        EXPECT_FALSE(strError.empty()) << test.szWhat;
    }
    CImage image;
    // A null pointer with a non-zero length must fail, here with no error string passed.
    EXPECT_FALSE(DecodeJpeg(nullptr, 10, image));
    EXPECT_TRUE(DecodeJpeg(Bytes(strGood), strGood.size(), image));  // the decoder is still usable
}

// The truncated-picture mode: a file cut off gives the rows decoded whole
// from what it holds, each exactly the whole picture's row there, whole or
// reduced; damage that is not an early end, a cut before the first row and
// a picture of several scans cut off give nothing.
TEST(Jpeg, ACutOffPictureGivesTheWholeRowsItHolds)
{
    // Grey and two colour subsamplings, each decoded whole and with minimums of half its size.
    for (const char* szName : {"colour_420.jpg", "colour_444_odd.jpg", "gray.jpg"}) {
        const std::string strJpeg = JpegFixture(szName);
        for (const int nDenominator : {1, 2}) {
            CImage whole;
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), whole));
            // With nDenominator 2 the minimums are half the full size (for example, a width of 64
            // asks for at least 32), so the decoder may reduce. The whole picture is decoded again
            // with the same minimums so that the row comparison uses the same reduction.
            const int nMinWidth = whole.Width() / nDenominator, nMinHeight = whole.Height() / nDenominator;
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), whole, nullptr, 0, nMinWidth, nMinHeight));
            // Keeps the previous cut's row count, so a longer cut must never give fewer rows.
            int nRowsBefore = 0;
            // Cut at a part of the entropy data after the scan's header.
            const size_t nData = strJpeg.find("\xFF\xDA");
            ASSERT_NE(nData, std::string::npos);
            for (const int nPercent : {40, 60, 90}) {
                SCOPED_TRACE(std::string(szName) + " 1/" + std::to_string(nDenominator) + " cut at " +
                             std::to_string(nPercent) + "%");
                // Cuts the data after the scan marker at 40, 60 and 90 percent of the remaining
                // bytes. With the marker at byte 600 of 10600, the 60% cut keeps 600 + 10000 * 60
                // / 100 = 6600 bytes.
                const std::string strCut = strJpeg.substr(0, nData + (strJpeg.size() - nData) * nPercent / 100);
                CImage image;
                SJpegRows rows;
                std::string strError;
                // Unlike DecodeJpeg, this call succeeds on a cut-off file: nHeight gives the
                // picture's full height and nRows the number of complete rows decoded.
                ASSERT_TRUE(DecodeJpegRows(Bytes(strCut), strCut.size(), image, rows, &strError, 0, nMinWidth,
                                           nMinHeight))
                    << strError;
                EXPECT_EQ(rows.nHeight, whole.Height());
                EXPECT_GT(rows.nRows, 0);
                EXPECT_GE(rows.nRows, nRowsBefore);
                // At least one row and fewer than all: a cut inside the entropy data must not
                // yield the whole picture.
                EXPECT_LT(rows.nRows, whole.Height());
                nRowsBefore = rows.nRows;
                ASSERT_EQ(image.Width(), whole.Width());
                // The image is only as tall as the rows decoded, and QImage equality compares
                // every pixel against the same rows of the complete decode.
                ASSERT_EQ(image.Height(), rows.nRows);
                EXPECT_TRUE(image.Qt() == whole.Qt().copy(0, 0, whole.Width(), rows.nRows));
                // The plain decoder still refuses it.
                EXPECT_FALSE(DecodeJpeg(Bytes(strCut), strCut.size(), image));
            }
            CImage image;
            SJpegRows rows;
            // The uncut file through the same call gives every row, identical to the plain decode.
            ASSERT_TRUE(DecodeJpegRows(Bytes(strJpeg), strJpeg.size(), image, rows, nullptr, 0, nMinWidth,
                                       nMinHeight));
            EXPECT_EQ(rows.nRows, whole.Height());
            EXPECT_TRUE(image.Qt() == whole.Qt());
        }
    }
    const std::string strGood = JpegFixture("colour_420.jpg");
    std::string strCorrupt = strGood;
    // The same damage as in the bad-data test; corrupt entropy data is not an early end and must
    // give no rows.
    for (size_t i = strCorrupt.size() / 2; i < strCorrupt.size() - 2; i += 7)
        strCorrupt[i] = static_cast<char>(0xFF);
    // A progressive file spreads each row's data over several scans, so a cut-off copy is expected
    // to give nothing.
    const std::string strProgressive = JpegFixture("colour_422_progressive.jpg");
    const struct {
        const char* szWhat;
        std::string strBytes;
    } aFailures[] = {
        {"header only", strGood.substr(0, 200)},
        {"corrupt entropy data", strCorrupt},
        {"several scans cut off", strProgressive.substr(0, strProgressive.size() / 2)},
        {"not a JPEG", "this is not a picture at all"},
    };
    for (const auto& test : aFailures) {
        // A non-null image and rows set to ones at the start show that a failure resets both, with
        // nRows back to 0.
        CImage image(QImage(1, 1, QImage::Format_RGB32));
        SJpegRows rows{1, 1};
        std::string strError;
        EXPECT_FALSE(DecodeJpegRows(Bytes(test.strBytes), test.strBytes.size(), image, rows, &strError))
            << test.szWhat;
        EXPECT_TRUE(image.IsNull()) << test.szWhat;
        EXPECT_EQ(rows.nRows, 0) << test.szWhat;
        EXPECT_FALSE(strError.empty()) << test.szWhat;
    }
}

// A part of a picture decodes to exactly the pixels the whole picture has
// there: the rows and columns at its edges (which a neighbouring map tile
// borrows), its corners, and a block inside, for each kind of JPEG, small
// and large enough for the decoder to pass over rows and columns.
TEST(Jpeg, APartIsThoseOfTheWholePicturesPixels)
{
    // Pairs each label with its bytes. The two generated camera pictures have sides that are not
    // multiples of 8 or 16; per their labels, the first is baseline and the second progressive.
    std::vector<std::pair<std::string, std::string>> vPictures;
    for (const char* szName : {"colour_420.jpg", "colour_444_odd.jpg", "colour_422_progressive.jpg", "gray.jpg"})
        vPictures.emplace_back(szName, JpegFixture(szName));
    vPictures.emplace_back("camera 401 x 397", testsupport::CameraJpeg(401, 397, false));
    vPictures.emplace_back("camera 300 x 250 progressive", testsupport::CameraJpeg(300, 250, true));
    for (const auto& [strName, strJpeg] : vPictures) {
        CImage whole;
        ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), whole)) << strName;
        const int w = whole.Width(), h = whole.Height();
        // The parts, given as left, top, width and height: the top and bottom rows, the left and
        // right columns, the two bottom corners, a 7 x 5 block right of centre, and the whole
        // picture.
        const SJpegPart aParts[] = {{0, 0, w, 1},         {0, h - 1, w, 1},     {0, 0, 1, h},
                                    {w - 1, 0, 1, h},     {w - 1, h - 1, 1, 1}, {0, h - 1, 1, 1},
                                    {w / 2 + 1, h / 3, 7, 5}, {0, 0, w, h}};
        for (const SJpegPart& part : aParts) {
            SCOPED_TRACE(testing::Message() << strName << ": " << part.nWidth << " x " << part.nHeight << " at "
                                            << part.nLeft << "," << part.nTop);
            CImage image;
            std::string strError;
            // The part is passed together with the whole picture's width and height, and a size
            // the file does not have is refused below.
            ASSERT_TRUE(DecodeJpegPart(Bytes(strJpeg), strJpeg.size(), {part.nLeft, part.nTop, part.nWidth,
                                                                        part.nHeight, w, h}, image, &strError))
                << strError;
            ASSERT_EQ(image.Width(), part.nWidth);
            ASSERT_EQ(image.Height(), part.nHeight);
            // Each output row must equal the whole decode's row from nLeft on, at 4 bytes a pixel,
            // so edges and corners match the full decode byte for byte.
            for (int y = 0; y < part.nHeight; ++y)
                EXPECT_EQ(0, std::memcmp(image.Qt().constScanLine(y),
                                         whole.Qt().constScanLine(part.nTop + y) + part.nLeft * 4,
                                         static_cast<size_t>(part.nWidth) * 4))
                    << "row " << y;
        }
    }
    // A part beyond the picture, a picture of another size than asked for,
    // and a picture over the budget, are refused.
    const std::string strJpeg = JpegFixture("colour_420.jpg");
    // A left of 64 and two rows from row 47 must fall outside this picture, and a negative left
    // and a zero width are refused too. The last part names a 64 x 47 picture, which this file
    // must not be.
    for (const SJpegPart& part : {SJpegPart{64, 0, 1, 1}, SJpegPart{0, 47, 1, 2}, SJpegPart{-1, 0, 1, 1},
                                  SJpegPart{0, 0, 0, 1}, SJpegPart{0, 0, 1, 1, 64, 47}}) {
        CImage image(QImage(1, 1, QImage::Format_RGBX8888));
        std::string strError;
        EXPECT_FALSE(DecodeJpegPart(Bytes(strJpeg), strJpeg.size(), part, image, &strError));
        EXPECT_TRUE(image.IsNull());
        EXPECT_FALSE(strError.empty());
    }
    CImage image;
    // With 32 as the sixth argument, this picture is over the budget, so even a 1 x 1 part of it
    // is refused.
    EXPECT_FALSE(DecodeJpegPart(Bytes(strJpeg), strJpeg.size(), {0, 0, 1, 1}, image, nullptr, 32));
}

// Each case reads only a header and asks PictureOverBudget whether the claimed picture fits, given
// how many output bytes the caller would decode. An empty string means within the budget.
TEST(PictureBudget, HeadersAreCheckedForPixelsScansAndTheDecodersMemory)
{
    using testsupport::JpegClaiming;
    using testsupport::PngClaiming;
    // A file from the source tree's fuzz corpus whose header claims 60000 x 30000.
    const std::string strReported = testsupport::ReadWholeFile(
        std::string(OROGRAF_SOURCE_DIR) + "/fuzz/corpus/picture_file/progressive_claims_60000x30000.jpg");
    const std::string strCamera = testsupport::CameraJpeg(4000, 3000, true);
    // What the photo window decodes at most for a picture it scales to 1024.
    constexpr int64_t kShown = int64_t{4} * 2048 * 2048;
    const struct {
        const char* szWhat;
        std::string strBytes;
        bool bJpeg;
        int64_t nOutputBytes;  // -1: the whole picture at 4 bytes a pixel
        const char* szRefusal;  // nullptr: within the budget
    } aCases[] = {
        {"the reported photo", strReported, true, kShown, "it claims 60000 x 30000 pixels, more than the 268 million"},
        {"a colour JPEG claiming 60000 x 60000", JpegClaiming(60000, 60000, 3, false), true, kShown,
         "it claims 60000 x 60000 pixels"},
        {"a progressive 144 megapixels keeps 864 MB of coefficients", JpegClaiming(12000, 12000, 3, true), true,
         kShown, "decoding it would take"},
        {"a baseline 144 megapixels scaled while decoding", JpegClaiming(12000, 12000, 3, false), true, kShown,
         nullptr},
        {"the same decoded whole", JpegClaiming(12000, 12000, 3, false), true, -1, "decoding it would take"},
        {"a JPEG of a thousand scans", JpegClaiming(64, 64, 1, true, 1000), true, -1,
         "it is a JPEG of 1000 scans, more than the 64"},
        {"a JPEG of ten scans", JpegClaiming(64, 64, 1, true, 10), true, -1, nullptr},
        {"a 12-megapixel camera photo, progressive", strCamera, true, kShown, nullptr},
        {"a PNG claiming 60000 x 60000", PngClaiming(60000, 60000), false, -1, "it claims 60000 x 60000 pixels"},
        {"a 16-bit PNG of 100 megapixels", PngClaiming(10000, 10000, 16), false, -1,
         "decoding it would take"},
        {"an 8-bit PNG of 100 megapixels", PngClaiming(10000, 10000, 8), false, -1, nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        SPictureHeader header;
        std::string strError;
        const bool bRead = c.bJpeg ? ReadJpegHeader(Bytes(c.strBytes), c.strBytes.size(), header, &strError)
                                   : ReadPngHeader(Bytes(c.strBytes), c.strBytes.size(), header, &strError);
        ASSERT_TRUE(bRead) << strError;
        // A negative nOutputBytes takes the header's full size. For example, a baseline JPEG of
        // 12000 x 12000 at 4 bytes a pixel needs 576 million bytes and is refused, while the same
        // header given kShown passes.
        const int64_t nOutput =
            c.nOutputBytes >= 0 ? c.nOutputBytes : int64_t{header.nWidth} * header.nHeight * header.nBytesPerPixel;
        const std::string strRefusal = PictureOverBudget(header, nOutput);
        if (c.szRefusal)
            EXPECT_EQ(strRefusal.rfind(c.szRefusal, 0), 0u) << strRefusal;
        else
            EXPECT_EQ(strRefusal, "");
    }
}

TEST(PictureBudget, ScansAreCountedAsTheDecoderMeetsThem)
{
    // djpeg's trace lists every start of scan: the count must agree, and the
    // scans inside an embedded thumbnail (an APP segment) are not the file's.
    const std::string strPath = testsupport::Fixture("graphics/colour_422_progressive.jpg");
    QProcess process;
    process.start("djpeg", QStringList{"-verbose", "-verbose", QString::fromStdString(strPath)});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Counts djpeg's start-of-scan trace lines on standard error; the header reader must reach the
    // same count from the header alone.
    const int nTraced = static_cast<int>(process.readAllStandardError().count("Start Of Scan"));
    const std::string strJpeg = testsupport::ReadWholeFile(strPath);
    SPictureHeader header;
    ASSERT_TRUE(ReadJpegHeader(Bytes(strJpeg), strJpeg.size(), header, nullptr));
    EXPECT_GT(nTraced, 1);
    EXPECT_EQ(header.nScans, nTraced);
    EXPECT_GT(header.nDecoderBytes, 0) << "progressive: every coefficient is kept";

    const std::string strBaseline = JpegFixture("colour_420.jpg");
    // Builds a baseline file with a progressive JPEG in an APP1 segment right after the
    // start-of-image marker. The length is big-endian and counts its own two bytes, hence size +
    // 2, and so the preview must stay under 65534 bytes.
    std::string strThumbnailed = strBaseline.substr(0, 2);
    // An APP1 segment holding a whole progressive JPEG, as cameras embed previews.
    const std::string strPreview = strJpeg;
    strThumbnailed += "\xFF\xE1";
    strThumbnailed.push_back(static_cast<char>((strPreview.size() + 2) >> 8));
    strThumbnailed.push_back(static_cast<char>((strPreview.size() + 2) & 0xFF));
    strThumbnailed += strPreview + strBaseline.substr(2);
    // The scans inside the APP1 payload must not be counted: the result is the outer baseline's
    // single scan, needing no coefficient memory.
    ASSERT_TRUE(ReadJpegHeader(Bytes(strThumbnailed), strThumbnailed.size(), header, nullptr));
    EXPECT_EQ(header.nScans, 1);
    EXPECT_EQ(header.nDecoderBytes, 0) << "baseline: decoded row by row";
    CImage image;
    // The decoder, too, must pass over the embedded preview and decode the outer picture.
    EXPECT_TRUE(DecodeJpeg(Bytes(strThumbnailed), strThumbnailed.size(), image));
}

TEST(PictureBudget, ATileDecoderRefusesAPictureLargerThanItTakes)
{
    const std::string strJpeg = JpegFixture("colour_420.jpg");
    SPictureHeader header;
    ASSERT_TRUE(ReadJpegHeader(Bytes(strJpeg), strJpeg.size(), header, nullptr));
    // Takes the longer side from the header, so a limit one below it must be refused and a limit
    // equal to it must pass. For example, a 64 x 48 picture is refused at 63 and accepted at 64.
    const int nSide = std::max(header.nWidth, header.nHeight);
    CImage image;
    std::string strError;
    EXPECT_FALSE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), image, &strError, nSide - 1));
    // The refusal must name the limit it exceeded, in the form "more than the N either way".
    EXPECT_NE(strError.find("more than the " + std::to_string(nSide - 1) + " either way"), std::string::npos)
        << strError;
    EXPECT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), image, &strError, nSide)) << strError;
}
