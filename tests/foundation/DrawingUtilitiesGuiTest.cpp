/*
 * Tests the drawing helpers: a colour from a packed integer, a rectangle from two corners, writing
 * an image as PNG, and DrawParagraph measuring and drawing multi-line text into a bitmap context.
 * InkOf scans a rendered image for pixels that are not fully transparent. It records their bounds
 * with y flipped to count up from the bottom, which matches the context's y-up coordinates, and
 * notes whether every inked pixel had no green or blue. Lines builds numbered, newline-separated
 * text so the paragraph tests can vary the line count.
 */
#include "foundation/DrawingUtilities.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/text/TextMeasurer.h"

#include "TestSupport.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::CBitmapContext;
using platform::CColor;
using platform::CPoint2D;
using platform::CRect2D;
using platform::EPixelFormat;

namespace {

// Bounds of the drawn pixels, y counted up from the bottom row.
struct SInk {
    // The start values lie outside any image, so the first inked pixel replaces them. If nMaxX
    // stays -1, nothing was drawn, which is what Any tests.
    int nMinX = 1 << 20, nMinY = 1 << 20, nMaxX = -1, nMaxY = -1;
    bool bAllRed = true;
    bool Any() const { return nMaxX >= 0; }
};

SInk InkOf(const QImage& p_image)
{
    SInk ink;
    for (int nRow = 0; nRow < p_image.height(); ++nRow)
        for (int x = 0; x < p_image.width(); ++x) {
            const QColor colour = p_image.pixelColor(x, nRow);
            // Fully transparent pixels are the untouched background of a fresh context.
            if (colour.alpha() == 0)
                continue;
            // Flips the row index so that y grows upward, like the drawing coordinates.
            const int y = p_image.height() - 1 - nRow;
            ink.nMinX = std::min(ink.nMinX, x);
            ink.nMaxX = std::max(ink.nMaxX, x);
            ink.nMinY = std::min(ink.nMinY, y);
            ink.nMaxY = std::max(ink.nMaxY, y);
            // Only green and blue are checked, so anti-aliased edges of red text with partial
            // alpha still count as red.
            ink.bAllRed &= colour.green() == 0 && colour.blue() == 0;
        }
    return ink;
}

// Lines "line 1" to "line n", one per line end.
std::string Lines(int p_nCount)
{
    std::string str;
    for (int i = 1; i <= p_nCount; ++i)
        str += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    return str;
}

}  // namespace

TEST(DrawingUtilitiesTest, ColourComesFromBlueGreenRedBytes)
{
    struct SCase {
        unsigned int nValue;
        double dRed, dGreen, dBlue;
    };
    // The lowest byte becomes red, the next green and the third blue, each scaled to 0 to 1, and
    // alpha is 1 in every case.
    const std::vector<SCase> cases = {
        {0x0000FFu, 1, 0, 0},
        {0xFF0000u, 0, 0, 1},
        {0x00FF00u, 0, 1, 0},
        {0xFF000000u, 0, 0, 0},  // the top byte is ignored
        {0x7F804020u, 0x20 / 255.0, 0x40 / 255.0, 0x80 / 255.0},
        {0xFFFFFFFFu, 1, 1, 1},
    };
    for (auto const& c : cases) {
        const CColor colour = CGCreateColorRefFromRGB(c.nValue);
        EXPECT_NEAR(colour.r, c.dRed, 1e-6) << std::hex << c.nValue;
        EXPECT_NEAR(colour.g, c.dGreen, 1e-6) << std::hex << c.nValue;
        EXPECT_NEAR(colour.b, c.dBlue, 1e-6) << std::hex << c.nValue;
        EXPECT_EQ(colour.a, 1.0) << std::hex << c.nValue;
    }
}

TEST(DrawingUtilitiesTest, RectangleSpansTwoPointsInAnyOrder)
{
    // CRect2D takes the origin x and y, then the width and height, so the corners (-2,3) and (5,8)
    // span 7 by 5 from the lower-left corner.
    const CRect2D expected(-2, 3, 7, 5);
    const CPoint2D aCorners[][2] = {
        {{-2, 3}, {5, 8}},
        {{5, 8}, {-2, 3}},
        {{-2, 8}, {5, 3}},
        {{5, 3}, {-2, 8}},
    };
    for (auto const& corners : aCorners) {
        const CRect2D rect = CGRectMakeFromPoints(corners[0], corners[1]);
        EXPECT_EQ(rect.origin, expected.origin) << corners[0].x << "," << corners[0].y;
        EXPECT_EQ(rect.size, expected.size) << corners[0].x << "," << corners[0].y;
    }
    // Equal corners give a zero-size rectangle rather than a failure.
    const CRect2D point = CGRectMakeFromPoints({4, 4}, {4, 4});
    EXPECT_EQ(point.origin, (CPoint2D{4, 4}));
    EXPECT_EQ(point.size, (platform::CSize2D{0, 0}));
}

TEST(DrawingUtilitiesTest, ImageIsWrittenAsPngAndReadsBack)
{
    CBitmapContext context(6, 4, EPixelFormat::kPremultipliedARGB);
    // In this byte order 0x0000FF is red and 0xFF0000 is blue. The image is therefore red, with a
    // blue 2-by-1 block at the top-left.
    context.SetFillColor(CGCreateColorRefFromRGB(0x0000FF));
    context.FillRect({0, 0, 6, 4});
    context.SetFillColor(CGCreateColorRefFromRGB(0xFF0000));
    context.FillRect({0, 3, 2, 1});  // top-left corner, y up
    const platform::CImage image = context.Image();

    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("picture.png");
    ASSERT_TRUE(CGImageWriteToFile(&image, strPath.c_str()));
    // The first eight bytes must be the standard PNG signature.
    EXPECT_EQ(testsupport::ReadWholeFile(strPath).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    QImage read(QString::fromStdString(strPath), "png");
    ASSERT_FALSE(read.isNull());
    ASSERT_EQ(read.size(), QSize(6, 4));
    // QImage counts rows from the top, so the block drawn at y 3 in the context appears in row 0.
    EXPECT_EQ(read.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(read.pixelColor(1, 0), QColor(0, 0, 255));
    EXPECT_EQ(read.pixelColor(2, 0), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(5, 3), QColor(255, 0, 0));
}

TEST(DrawingUtilitiesTest, ImageWriteFailsWhereNoFileCanBeWritten)
{
    testsupport::CTempFolder folder;
    CBitmapContext context(2, 2, EPixelFormat::kRGBX);
    const platform::CImage image = context.Image();
    const platform::CImage none;
    const std::string strMissingFolder = folder.File("missing/picture.png");
    const std::string strFolder = folder.Path();
    const std::string strGood = folder.File("good.png");
    // Each of these writes must fail: a missing parent folder, a path that is a folder, an empty
    // or null path, an empty image, and a null image.
    EXPECT_FALSE(CGImageWriteToFile(&image, strMissingFolder.c_str()));
    EXPECT_FALSE(CGImageWriteToFile(&image, strFolder.c_str()));
    EXPECT_FALSE(CGImageWriteToFile(&image, ""));
    EXPECT_FALSE(CGImageWriteToFile(&image, nullptr));
    EXPECT_FALSE(CGImageWriteToFile(&none, strGood.c_str()));
    EXPECT_FALSE(CGImageWriteToFile(nullptr, strGood.c_str()));
}

TEST(DrawingUtilitiesTest, ParagraphHeightGrowsByLinesAndStopsAtTen)
{
    // Fixed widths and metrics, so every line is exactly one line high.
    const platform::CFixedTextMeasurer measurer(0.5);
    CBitmapContext context(300, 400, EPixelFormat::kPremultipliedARGB);
    context.SetTextMeasurer(&measurer);
    const CRect2D rect(0, 0, 300, 400);
    constexpr auto kUtf8 = platform::ETextEncoding::kUtf8;
    // Returns the height DrawParagraph reports for that many numbered lines.
    auto Height = [&](int p_nLines) { return DrawParagraph(&context, rect, Lines(p_nLines).c_str(), kUtf8); };

    const double dOne = Height(1);
    const double dStep = Height(2) - dOne;
    EXPECT_GT(dOne, 0);
    EXPECT_GT(dStep, 0);
    // The height is the first line plus a constant step for each further line, up to ten lines.
    for (int n = 3; n <= 10; ++n)
        EXPECT_DOUBLE_EQ(Height(n), dOne + (n - 1) * dStep) << n;
    // Past ten lines the height stops growing, whatever the count.
    EXPECT_DOUBLE_EQ(Height(11), Height(10));
    EXPECT_DOUBLE_EQ(Height(40), Height(10));
    // Empty text and null text both measure 0.
    EXPECT_EQ(DrawParagraph(&context, rect, "", kUtf8), 0);
    EXPECT_EQ(DrawParagraph(&context, rect, nullptr, kUtf8), 0);

    // Wrapping at the rectangle's width counts as lines too.
    const char* szWords = "Ruapehu Tongariro Ngauruhoe";
    // At a width of 300 the three words fit on one line. At 80 each word wraps onto its own line,
    // giving three lines.
    EXPECT_DOUBLE_EQ(DrawParagraph(&context, rect, szWords, kUtf8), dOne);
    EXPECT_DOUBLE_EQ(DrawParagraph(&context, {0, 0, 80, 400}, szWords, kUtf8), dOne + 2 * dStep);
}

TEST(DrawingUtilitiesTest, ParagraphHangsFromTheTopEdgeInTheFillColour)
{
    // The rectangle's top edge is at y 220, which is 20 plus 200.
    const CRect2D rect(10, 20, 180, 200);
    CBitmapContext context(200, 240, EPixelFormat::kPremultipliedARGB);
    // 0x0000FF is red in this byte order, which the ink check below expects.
    context.SetFillColor(CGCreateColorRefFromRGB(0x0000FF));
    // A font set by the caller must still be in place after the call, and the text matrix must be
    // back to identity.
    const platform::CFont font("Caller Font", 30, true);
    context.SetFont(font);
    const double dHeight = DrawParagraph(&context, rect, Lines(3).c_str(), platform::ETextEncoding::kUtf8);
    const SInk ink = InkOf(context.Image().Qt());
    ASSERT_TRUE(ink.Any());
    EXPECT_TRUE(ink.bAllRed);
    EXPECT_LE(ink.nMaxY, 220);  // the first line hangs from the top edge
    EXPECT_GE(ink.nMaxY, 210);
    // The lowest ink should sit about one paragraph height below the top edge, within 6 pixels.
    EXPECT_NEAR(ink.nMinY, 220 - dHeight, 6);
    // Ink must start near the rectangle's left edge at x 10, within the range 9 to 13.
    EXPECT_GE(ink.nMinX, 9);
    EXPECT_LE(ink.nMinX, 13);
    EXPECT_EQ(context.State().font, font);
    EXPECT_EQ(context.TextMatrix(), platform::CAffineTransform());

    // Measuring alone, without a context, gives the height drawing gives.
    EXPECT_DOUBLE_EQ(DrawParagraph(nullptr, rect, Lines(3).c_str(), platform::ETextEncoding::kUtf8), dHeight);
}

TEST(DrawingUtilitiesTest, ParagraphDrawsNoMoreThanTenLines)
{
    const CRect2D rect(0, 0, 300, 400);
    // Each call draws into a fresh context, so ink from one line count never mixes with another.
    auto InkBottom = [&](int p_nLines) {
        CBitmapContext context(300, 400, EPixelFormat::kPremultipliedARGB);
        DrawParagraph(&context, rect, Lines(p_nLines).c_str(), platform::ETextEncoding::kUtf8);
        return InkOf(context.Image().Qt()).nMinY;
    };
    const int nTen = InkBottom(10);
    // Nine lines end higher than ten, so the tenth line is drawn. Fourteen lines end where ten do,
    // so lines past ten are not drawn.
    EXPECT_LT(nTen, InkBottom(9));
    EXPECT_EQ(InkBottom(14), nTen);
}
