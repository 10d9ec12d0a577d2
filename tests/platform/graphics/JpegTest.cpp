// JPEG decoding against djpeg (libjpeg-turbo-progs), byte for byte, and the
// failures that must come back as failures rather than end the process.
#include "TestSupport.h"
#include "platform/graphics/Jpeg.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;

namespace {

std::string JpegFixture(const char* p_szName)
{
    return testsupport::ReadWholeFile(testsupport::Fixture(std::string("graphics/") + p_szName));
}

const uint8_t* Bytes(const std::string& p_str)
{
    return reinterpret_cast<const uint8_t*>(p_str.data());
}

// djpeg's reading of the file: a binary PPM (P6) or, for grey images, PGM (P5).
struct SPnm {
    int nWidth = 0, nHeight = 0, nChannels = 0;
    std::string strPixels;
};

SPnm Djpeg(const std::string& p_strPath, const char* p_szScale)
{
    QProcess process;
    process.start("djpeg", QStringList{"-ppm", "-scale", p_szScale, QString::fromStdString(p_strPath)});
    EXPECT_TRUE(process.waitForFinished(30000)) << "djpeg did not run";
    const QByteArray out = process.readAllStandardOutput();
    SPnm pnm;
    // Header: magic, width, height, maxval, each followed by one blank.
    QList<QByteArray> fields;
    qsizetype i = 0;
    while (fields.size() < 4 && i < out.size()) {
        qsizetype j = i;
        while (j < out.size() && !QChar(out[j]).isSpace())
            ++j;
        fields.append(out.mid(i, j - i));
        i = j + 1;
    }
    if (fields.size() < 4)
        return pnm;
    pnm.nChannels = fields[0] == "P6" ? 3 : 1;
    pnm.nWidth = fields[1].toInt();
    pnm.nHeight = fields[2].toInt();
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
    const SScale aScales[] = {{0, "1/1"}, {0.75, "1/1"}, {0.5, "1/2"}, {0.3, "1/2"}, {0.25, "1/4"}, {0.01, "1/8"}};
    for (const char* szName :
         {"colour_420.jpg", "colour_444_odd.jpg", "colour_422_progressive.jpg", "gray.jpg"}) {
        for (const SScale& scale : aScales) {
            SCOPED_TRACE(std::string(szName) + " at least " + std::to_string(scale.dMinimum));
            const std::string strPath = testsupport::Fixture(std::string("graphics/") + szName);
            const std::string strJpeg = testsupport::ReadWholeFile(strPath);
            CImage whole;
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), whole));
            const int nMinWidth = static_cast<int>(std::ceil(whole.Width() * scale.dMinimum));
            const int nMinHeight = static_cast<int>(std::ceil(whole.Height() * scale.dMinimum));
            CImage image;
            std::string strError;
            ASSERT_TRUE(DecodeJpeg(Bytes(strJpeg), strJpeg.size(), image, &strError, nMinWidth, nMinHeight))
                << strError;
            EXPECT_GE(image.Width(), nMinWidth);
            EXPECT_GE(image.Height(), nMinHeight);
            const SPnm reference = Djpeg(strPath, scale.szDjpeg);
            ASSERT_EQ(image.Width(), reference.nWidth);
            ASSERT_EQ(image.Height(), reference.nHeight);
            ASSERT_EQ(reference.strPixels.size(),
                      static_cast<size_t>(reference.nWidth) * reference.nHeight * reference.nChannels);
            std::string strOurs;
            for (int y = 0; y < image.Height(); ++y) {
                const uchar* p = image.Qt().constScanLine(y);
                for (int x = 0; x < image.Width(); ++x, p += 4) {
                    if (reference.nChannels == 3) {
                        strOurs.append(reinterpret_cast<const char*>(p), 3);
                    } else {
                        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
                        strOurs.push_back(static_cast<char>(p[0]));
                    }
                    EXPECT_EQ(p[3], 255);
                }
            }
            EXPECT_TRUE(strOurs == reference.strPixels);
        }
    }
}

TEST(Jpeg, BadDataFailsWithAReason)
{
    const std::string strGood = JpegFixture("colour_420.jpg");
    std::string strHuge = strGood;
    const size_t nSof = strHuge.find("\xFF\xC0");
    ASSERT_NE(nSof, std::string::npos);
    strHuge[nSof + 5] = strHuge[nSof + 6] = '\x7F';  // height 32639
    strHuge[nSof + 7] = strHuge[nSof + 8] = '\x7F';  // width 32639
    std::string strCorrupt = strGood;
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
        CImage image(QImage(1, 1, QImage::Format_RGBX8888));
        std::string strError;
        EXPECT_FALSE(DecodeJpeg(Bytes(test.strBytes), test.strBytes.size(), image, &strError)) << test.szWhat;
        EXPECT_TRUE(image.IsNull()) << test.szWhat;
        EXPECT_FALSE(strError.empty()) << test.szWhat;
    }
    CImage image;
    EXPECT_FALSE(DecodeJpeg(nullptr, 10, image));
    EXPECT_TRUE(DecodeJpeg(Bytes(strGood), strGood.size(), image));  // the decoder is still usable
}
