// The backends beyond the conformance rules: bitmap layouts, the recording
// log, state save/restore, clipping, gradients, images and PDF pages.
#include "PixelTestSupport.h"

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "platform/graphics/PainterContext.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/system/WholeFile.h"

#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using namespace platform;
using graphicstest::Clear;
using graphicstest::IsDark;
using graphicstest::IsWhite;
using graphicstest::PixelAt;

TEST(RecordingContext, LogsASmallDrawingExactly)
{
    CRecordingContext c;
    c.SaveGState();
    c.TranslateCTM(10, 20.5);
    c.SetStrokeColor(CColor::FromBGR(0x0080FF));
    c.SetLineWidth(6);
    c.SetLineDash(0, {30, 24});
    c.MoveToPoint(0, 0);
    c.AddLineToPoint(100, 0.25);
    c.StrokePath();
    c.SetLineDash(0, {});
    c.SelectFont("Verdana Bold Italic", 42.5);
    c.SetTextDrawingMode(ETextDrawingMode::kFillStroke);
    c.ShowTextAtPoint(1, 2, "Ohau", ETextEncoding::kMapLettering);
    c.AddArc(5, 5, 3, 0, 6.28318530718, true);
    c.FillPath(EFillRule::kEvenOdd);
    c.RestoreGState();
    EXPECT_EQ(c.LogText(),
              "SaveGState\n"
              "TranslateCTM 10 20.5\n"
              "SetStrokeColor 1 0.501960813999176 0 1\n"
              "SetLineWidth 6\n"
              "SetLineDash 0 [30 24]\n"
              "MoveToPoint 0 0\n"
              "AddLineToPoint 100 0.25\n"
              "StrokePath\n"
              "SetLineDash 0 []\n"
              "SelectFont 42.5 Verdana Bold Italic\n"
              "SetTextDrawingMode fillstroke\n"
              "ShowTextAtPoint 1 2 \"Ohau\"\n"
              "AddArc 5 5 3 0 6.28318530718 1\n"
              "FillPath evenodd\n"
              "RestoreGState\n");
    // The state the calls left: the font was parsed, the text position advanced.
    EXPECT_EQ(c.State().font, CFont("Verdana", 12));  // restored
    EXPECT_EQ(c.TextPosition().x, 1 + 4 * 0.6 * 42.5);  // fixed advance: 0.6 em a character
}

TEST(GraphicsContext, SaveRestoreCoversTheGraphicsStateButNotThePath)
{
    CRecordingContext c;
    c.SaveGState();
    c.ScaleCTM(2, 3);
    c.SetLineWidth(5);
    c.SetLineCap(ELineCap::kRound);
    c.SetShouldAntialias(false);
    c.SetShadow({1, -1}, 2);
    c.ClipToRect({0, 0, 10, 10});
    c.MoveToPoint(1, 1);
    c.AddLineToPoint(2, 2);
    c.RestoreGState();
    const auto& s = c.State();
    EXPECT_TRUE(s.ctm.IsIdentity());
    EXPECT_EQ(s.dLineWidth, 1);
    EXPECT_EQ(s.eCap, ELineCap::kButt);
    EXPECT_EQ(s.eJoin, ELineJoin::kMiter);
    EXPECT_EQ(s.dMiterLimit, 10);
    EXPECT_TRUE(s.bAntialias);
    EXPECT_FALSE(s.shadow.has_value());
    EXPECT_TRUE(s.aClip.empty());
    EXPECT_EQ(c.ClipBoundingBox(), CRect2D(0, 0, 256, 256));
    // The path was built at scale (2, 3) and is seen from the restored space.
    const CRect2D b = c.CurrentPath().Bounds();
    EXPECT_EQ(b, CRect2D(2, 3, 2, 3));
    c.RestoreGState();  // unbalanced: no effect
}

TEST(BitmapContext, PixelLayoutsRowZeroAtTheTop)
{
    struct SCase {
        EPixelFormat eFormat;
        uint8_t ab[4];
    };
    for (const SCase& test : {SCase{EPixelFormat::kRGBX, {255, 128, 0, 255}},
                              SCase{EPixelFormat::kPremultipliedARGB, {0, 128, 255, 255}}}) {
        CBitmapContext c(4, 3, test.eFormat);
        c.SetShouldAntialias(false);
        c.SetFillColor({1, 128 / 255.0, 0, 1});
        c.FillRect({0, 2, 4, 1});  // the top row in y-up space
        const uint8_t* p = c.Data();
        EXPECT_EQ(0, std::memcmp(p, test.ab, 4));
        const uint8_t abZero[4] = {0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(p + 2 * c.BytesPerRow(), abZero, 4));  // owned memory starts zeroed
    }
}

TEST(BitmapContext, ExternalBufferWithPaddedRows)
{
    std::vector<uint8_t> a(3 * 24, 0x11);  // rows of 5 pixels in 24 bytes
    {
        CBitmapContext c(a.data(), 5, 3, 24, EPixelFormat::kRGBX);
        c.SetShouldAntialias(false);
        c.SetFillColor({0, 0, 1, 1});
        c.FillRect({0, 0, 5, 1});  // bottom row: memory row 2
    }
    EXPECT_EQ(a[2 * 24 + 0], 0);
    EXPECT_EQ(a[2 * 24 + 2], 255);
    EXPECT_EQ(a[2 * 24 + 19], 255);
    EXPECT_EQ(a[2 * 24 + 20], 0x11);  // padding untouched
    EXPECT_EQ(a[0], 0x11);            // other rows untouched
}

// Images of a bitmap without a copy: a view reads the context's pixels as
// they are now and later; taken pixels leave with the image, which outlives
// the context, and the context draws nothing more. Over the caller's pixels
// taking copies and the context goes on drawing into them.
TEST(BitmapContext, ImagesWithoutACopy)
{
    const auto fill = [](CBitmapContext& p_c, CColor p_colour) {
        p_c.SetShouldAntialias(false);
        p_c.SetFillColor(p_colour);
        p_c.FillRect({0, 0, 4, 3});
    };
    CImage taken;
    {
        CBitmapContext c(4, 3, EPixelFormat::kRGBX);
        fill(c, {1, 0, 0, 1});
        const CImage view = c.ImageView();
        EXPECT_EQ(view.Qt().constBits(), c.Data());
        EXPECT_EQ(PixelAt(view.Qt(), 3, 2).red(), 255);
        fill(c, {0, 0, 1, 1});
        EXPECT_EQ(PixelAt(view.Qt(), 3, 2).blue(), 255);
        const uint8_t* pBits = c.Data();
        taken = c.TakeImage();
        EXPECT_EQ(taken.Qt().constBits(), pBits);
        fill(c, {0, 1, 0, 1});
        EXPECT_EQ(c.Data(), nullptr);
    }
    ASSERT_EQ(taken.Width(), 4);
    EXPECT_EQ(PixelAt(taken.Qt(), 0, 0).blue(), 255);
    EXPECT_EQ(PixelAt(taken.Qt(), 0, 0).green(), 0);

    std::vector<uint8_t> a(4 * 3 * 4, 0);
    CBitmapContext external(a.data(), 4, 3, 16, EPixelFormat::kRGBX);
    fill(external, {1, 0, 0, 1});
    const CImage copy = external.TakeImage();
    EXPECT_NE(copy.Qt().constBits(), a.data());
    fill(external, {0, 0, 1, 1});
    external.Flush();
    EXPECT_EQ(a[2], 255);
    EXPECT_EQ(PixelAt(copy.Qt(), 0, 0).red(), 255);
}

TEST(BitmapContext, NonsenseSizesDrawNothing)
{
    CBitmapContext c(0, 10, EPixelFormat::kRGBX);
    c.FillRect({0, 0, 10, 10});
    EXPECT_EQ(c.Data(), nullptr);
    CBitmapContext external(nullptr, 10, 10, 40, EPixelFormat::kRGBX);
    external.StrokeRect({0, 0, 5, 5});
}

TEST(GraphicsContext, ClipIntersectsAndRestoreWidens)
{
    CBitmapContext c(100, 100, EPixelFormat::kPremultipliedARGB);
    Clear(c);
    c.SetShouldAntialias(false);
    c.SetFillColor({0, 0, 0, 1});
    c.SaveGState();
    c.ClipToRect({0, 0, 50, 100});
    c.AddEllipseInRect({0, 0, 100, 100});
    c.Clip();
    EXPECT_EQ(c.ClipBoundingBox(), CRect2D(0, 0, 50, 100));
    c.FillRect({0, 0, 100, 100});
    c.RestoreGState();
    c.FillRect({90, 90, 10, 10});
    const QImage image = c.Image().Qt();
    EXPECT_TRUE(IsDark(PixelAt(image, 25, 50)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 75, 50)));  // outside the rectangle
    EXPECT_TRUE(IsWhite(PixelAt(image, 2, 2)));    // outside the ellipse
    EXPECT_TRUE(IsDark(PixelAt(image, 95, 95)));   // after restore
}

TEST(GraphicsContext, LinearGradientStopsAtItsEndsUnlessExtended)
{
    for (bool bExtend : {false, true}) {
        CBitmapContext c(100, 10, EPixelFormat::kPremultipliedARGB);
        Clear(c);
        CGradient g;
        g.aStops = {{0, {0, 0, 1, 1}}, {1, {1, 0, 0, 1}}};
        c.DrawLinearGradient(g, {20, 5}, {80, 5}, bExtend, bExtend);
        const QImage image = c.Image().Qt();
        EXPECT_LT(PixelAt(image, 22, 5).red(), 30);
        EXPECT_GT(PixelAt(image, 22, 5).blue(), 220);
        EXPECT_GT(PixelAt(image, 78, 5).red(), 220);
        const QColor left = PixelAt(image, 5, 5), right = PixelAt(image, 95, 5);
        EXPECT_EQ(IsWhite(left), !bExtend);
        EXPECT_EQ(IsWhite(right), !bExtend);
        if (bExtend) {
            EXPECT_EQ(left, QColor(0, 0, 255));
            EXPECT_EQ(right, QColor(255, 0, 0));
        }
    }
}

TEST(GraphicsContext, ImagesDrawUprightWithOrWithoutInterpolation)
{
    QImage source(2, 2, QImage::Format_RGBX8888);
    source.setPixelColor(0, 0, Qt::black);  // top-left
    source.setPixelColor(1, 0, Qt::white);
    source.setPixelColor(0, 1, Qt::white);
    source.setPixelColor(1, 1, Qt::white);
    CImage image(source);
    for (bool bInterpolate : {false, true}) {
        CBitmapContext c(100, 100, EPixelFormat::kPremultipliedARGB);
        Clear(c);
        c.SetInterpolationQuality(bInterpolate ? EInterpolation::kHigh : EInterpolation::kNone);
        c.DrawImage({0, 0, 100, 100}, image);
        const QImage out = c.Image().Qt();
        EXPECT_TRUE(IsDark(PixelAt(out, 5, 95)));  // the image's top-left lands at the top-left
        EXPECT_TRUE(IsWhite(PixelAt(out, 95, 5)));
        const int nMid = PixelAt(out, 49, 75).red();
        if (bInterpolate)
            EXPECT_GT(nMid, 40);  // smoothed towards the white neighbour
        else
            EXPECT_EQ(nMid, 0);
    }
    // The image's own flag can forbid smoothing too.
    CBitmapContext c(100, 100, EPixelFormat::kPremultipliedARGB);
    image.SetShouldInterpolate(false);
    c.DrawImage({0, 0, 100, 100}, image);
    EXPECT_EQ(PixelAt(c.Image().Qt(), 49, 75).red(), 0);
}

TEST(GraphicsContext, AnImageClippedToAStripDrawsTheSamePixelsAsUnclipped)
{
    // An opaque image in another format than the target, drawn pixel for
    // pixel: a small clip copies only its part, which must match the whole
    // picture drawn unclipped, and leave everything outside untouched.
    QImage source(60, 40, QImage::Format_RGBX8888);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y) % 256));
    const CImage image(source);
    const CRect2D rectAt(7, 5, 60, 40);
    CBitmapContext whole(80, 60, EPixelFormat::kPremultipliedARGB);
    Clear(whole);
    whole.DrawImage(rectAt, image);
    const QImage reference = whole.Image().Qt();
    // A strip at each side, a corner reaching past the image, one inside,
    // one outside it; a clip of most of the image goes the usual way.
    for (const CRect2D& rectClip : {CRect2D(7, 0, 10, 60), CRect2D(57, 0, 10, 60), CRect2D(0, 40, 20, 20),
                                    CRect2D(20, 20, 3, 4), CRect2D(70, 50, 10, 10), CRect2D(5, 0, 60, 50)}) {
        CBitmapContext c(80, 60, EPixelFormat::kPremultipliedARGB);
        Clear(c);
        const QImage background = c.Image().Qt().copy();
        c.SaveGState();
        c.ClipToRect(rectClip);
        c.DrawImage(rectAt, image);
        c.RestoreGState();
        const QImage out = c.Image().Qt();
        // Rows of the picture count from the top; the clip's from the bottom.
        const QRect rectInside(static_cast<int>(rectClip.origin.x), 60 - static_cast<int>(rectClip.MaxY()),
                               static_cast<int>(rectClip.size.width), static_cast<int>(rectClip.size.height));
        int nWrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                nWrong += out.pixel(x, y) != (rectInside.contains(x, y) ? reference : background).pixel(x, y);
        EXPECT_EQ(nWrong, 0) << rectClip.origin.x << "," << rectClip.origin.y;
    }
}

TEST(GraphicsContext, ImagesSideBySideMeetWithoutASeamAtAnyScale)
{
    // Four uniform tiles of 100 x 100 units at a fractional offset, drawn
    // scaled as the print preview and the navigator draw a map: wherever the
    // scale puts a shared edge, no pixel between them may show the white
    // canvas, whether the tiles may be smoothed or not.
    QImage source(40, 40, QImage::Format_RGBX8888);
    source.fill(QColor(20, 90, 40));
    for (bool bInterpolate : {false, true}) {
        CImage tile(source);
        tile.SetShouldInterpolate(bInterpolate);
        for (double dScale : {0.23, 0.3, 0.37, 0.5, 0.61, 0.7071, 0.75, 0.9, 1.3, 2.41}) {
            const int nSide = static_cast<int>(std::ceil(230 * dScale)) + 2;
            CBitmapContext c(nSide, nSide, EPixelFormat::kPremultipliedARGB);
            Clear(c);
            c.SetInterpolationQuality(EInterpolation::kHigh);
            c.ScaleCTM(dScale, dScale);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    c.DrawImage({10.3 + 100 * i, 10.6 + 100 * j, 100, 100}, tile);
            const QImage out = c.Image().Qt();
            // Every pixel wholly inside the tiles' union is tile colour.
            const int nFirst = static_cast<int>(std::ceil(10.6 * dScale)) + 1;
            const int nLast = static_cast<int>(std::floor(210.3 * dScale)) - 2;
            int nLight = 0;
            for (int y = nFirst; y <= nLast; ++y)
                for (int x = nFirst; x <= nLast; ++x)
                    nLight += PixelAt(out, x, y) != QColor(20, 90, 40);
            EXPECT_EQ(nLight, 0) << "scale " << dScale << (bInterpolate ? " smoothed" : "");
        }
    }
}

TEST(GraphicsContext, ClearRectMakesPixelsTransparent)
{
    CBitmapContext c(10, 10, EPixelFormat::kPremultipliedARGB);
    c.SetFillColor({1, 0, 0, 1});
    c.FillRect({0, 0, 10, 10});
    c.SetAlpha(0.5);
    c.ClearRect({0, 0, 5, 10});
    const QImage image = c.Image().Qt();
    EXPECT_EQ(PixelAt(image, 2, 5).alpha(), 0);
    EXPECT_EQ(PixelAt(image, 7, 5).alpha(), 255);
}

TEST(GraphicsContext, InvisibleTextOnlyAdvances)
{
    CBitmapContext c(200, 50, EPixelFormat::kPremultipliedARGB);
    Clear(c);
    CFixedTextMeasurer measurer(0.5);
    c.SetTextMeasurer(&measurer);
    c.SelectFont("Verdana", 20);
    c.SetTextDrawingMode(ETextDrawingMode::kInvisible);
    c.SetTextMatrix(CAffineTransform::MakeScale(2, 1));
    c.ShowTextAtPoint(0, 0, "abcd", ETextEncoding::kMapLettering);
    EXPECT_EQ(c.TextPosition().x, 80);  // 4 × 0.5 × 20, doubled by the matrix
    EXPECT_EQ(graphicstest::InkOf(c.Image().Qt()).nCount, 0);
}

TEST(GraphicsContext, StrokedTextHaloUsesTheStrokeSettings)
{
    auto inkOf = [](ETextDrawingMode p_eMode) {
        CBitmapContext c(300, 80, EPixelFormat::kPremultipliedARGB);
        Clear(c);
        c.SelectFont("Verdana Bold", 40);
        c.SetLineWidth(6);
        c.SetTextDrawingMode(p_eMode);
        c.ShowTextAtPoint(20, 20, "Ruapehu", ETextEncoding::kMapLettering);
        return graphicstest::InkOf(c.Image().Qt()).nCount;
    };
    EXPECT_GT(inkOf(ETextDrawingMode::kFillStroke), inkOf(ETextDrawingMode::kFill) * 5 / 4);
}

TEST(PdfDocument, WritesPagesAndReportsUnwritablePaths)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("map.pdf");
    {
        CPdfDocument pdf;
        ASSERT_TRUE(pdf.Open(strPath, {595, 842}, "Map"));
        pdf.Page()->SetFillColor({1, 0, 0, 1});
        pdf.Page()->FillRect({72, 72, 100, 100});
        pdf.NewPage();
        pdf.Page()->SelectFont("Verdana", 24);
        pdf.Page()->ShowTextAtPoint(72, 700, "Page two", ETextEncoding::kMapLettering);
        EXPECT_TRUE(pdf.Close());
    }
    const std::string strPdf = testsupport::ReadWholeFile(strPath);
    EXPECT_EQ(strPdf.rfind("%PDF-", 0), 0u);
    size_t nPages = 0;
    for (size_t i = strPdf.find("/Type /Page\n"); i != std::string::npos; i = strPdf.find("/Type /Page\n", i + 1))
        ++nPages;
    EXPECT_EQ(nPages, 2u);
    EXPECT_NE(strPdf.find("/MediaBox [0 0 595.000000 842.000000]"), std::string::npos);

    CPdfDocument bad;
    EXPECT_FALSE(bad.Open(folder.File("missing/folder/map.pdf"), {595, 842}));
    EXPECT_EQ(bad.Page(), nullptr);
}

// What a poppler tool prints about a file.
std::string PopplerOutput(const QString& p_strTool, QStringList p_astrArguments)
{
    QProcess process;
    process.start(p_strTool, p_astrArguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// Filled text is text a reader finds, where it was drawn, upright or turned;
// stroked text stays outlines; pictures are not re-encoded as JPEG.
TEST(PdfDocument, KeepsFilledTextAsTextAndPicturesLossless)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("text.pdf");
    {
        CPdfDocument pdf;
        ASSERT_TRUE(pdf.Open(strPath, {400, 300}));
        CGraphicsContext& c = *pdf.Page();
        CBitmapContext picture(16, 16, EPixelFormat::kPremultipliedARGB);
        picture.SetFillColor({0.2, 0.6, 0.3, 1});
        picture.FillRect({0, 0, 8, 16});
        c.DrawImage({300, 200, 64, 64}, picture.Image());
        c.SelectFont("Verdana", 20);
        c.SetFillColor({0, 0, 0, 1});
        c.ShowTextAtPoint(50, 100, "Printed by Tarnwick", ETextEncoding::kMapLettering);
        c.SaveGState();
        c.TranslateCTM(30, 150);
        c.ScaleCTM(2, 2);
        c.ShowTextAtPoint(0, 0, "Scaled", ETextEncoding::kMapLettering);
        c.RestoreGState();
        c.SetTextDrawingMode(ETextDrawingMode::kStroke);
        c.ShowTextAtPoint(50, 250, "Outline", ETextEncoding::kMapLettering);
        ASSERT_TRUE(pdf.Close());
    }
    const std::string strText = PopplerOutput("pdftotext", {QString::fromStdString(strPath), "-"});
    EXPECT_NE(strText.find("Printed by Tarnwick"), std::string::npos) << strText;
    EXPECT_NE(strText.find("Scaled"), std::string::npos) << strText;
    EXPECT_EQ(strText.find("Outline"), std::string::npos) << strText;
    // Where the words are (pdftotext's y runs down from the top): the
    // baseline 100 points up, so the box ends a little below y = 200.
    const std::string strBoxes = PopplerOutput("pdftotext", {"-bbox", QString::fromStdString(strPath), "-"});
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Printed)re");
    const QRegularExpressionMatch m = word.match(QString::fromStdString(strBoxes));
    ASSERT_TRUE(m.hasMatch()) << strBoxes;
    EXPECT_NEAR(m.captured(1).toDouble(), 50, 1.5);
    EXPECT_GT(m.captured(4).toDouble(), 200);
    EXPECT_LT(m.captured(4).toDouble(), 208);
    EXPECT_NEAR(m.captured(4).toDouble() - m.captured(2).toDouble(), 24, 4);
    // The picture: one image, encoded losslessly.
    const std::string strImages = PopplerOutput("pdfimages", {"-list", QString::fromStdString(strPath)});
    EXPECT_NE(strImages.find("image"), std::string::npos) << strImages;
    EXPECT_EQ(strImages.find("jpeg"), std::string::npos) << strImages;
}

// Characters the PDF writer would leave out of the text (one no font has,
// one beyond the Basic Multilingual Plane that a font has) are in the text a
// reader finds, in their places on their pages, upright or turned, while the
// pages look as they did.
TEST(PdfDocument, TextKeepsCharactersTheFontsLack)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("names.pdf");
    auto draw = [](CGraphicsContext& c, bool p_bTurned) {
        c.SelectFont("Verdana Bold", 20);
        c.SetFillColor({0, 0, 0, 1});
        c.SetTextPosition(40, 200);
        c.ShowUnicode(u"\u014Cpunake \u2013 \U0001F642 camp");
        c.SetTextPosition(40, 120);
        c.ShowUnicode(u"Hut \U0001D400 \uA000");
        if (p_bTurned) {
            c.SaveGState();
            c.TranslateCTM(300, 40);
            c.RotateCTM(1.5707963267948966);
            c.SetTextPosition(0, 0);
            c.ShowUnicode(u"Up \U0001F642");
            c.RestoreGState();
        }
    };
    {
        CPdfDocument pdf;
        ASSERT_TRUE(pdf.Open(strPath, {400, 300}));
        draw(*pdf.Page(), false);
        pdf.NewPage();
        draw(*pdf.Page(), true);
        ASSERT_TRUE(pdf.Close());
    }
    for (const char* szPage : {"1", "2"}) {
        SCOPED_TRACE(szPage);
        const std::string strText =
            PopplerOutput("pdftotext", {"-f", szPage, "-l", szPage, QString::fromStdString(strPath), "-"});
        EXPECT_NE(strText.find("\u014Cpunake \u2013 \U0001F642 camp"), std::string::npos) << strText;
        EXPECT_NE(strText.find("Hut \U0001D400 \uA000"), std::string::npos) << strText;
        EXPECT_EQ(strText.find("Up \U0001F642") != std::string::npos, szPage[0] == '2') << strText;
    }
    // The invisible text adds no ink: the page looks as the writer drew it.
    const std::string strBare = folder.File("bare.pdf");
    {
        QPdfWriter writer(QString::fromStdString(strBare));
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        CPainterContext bare(&writer, {400, 300});
        draw(bare, true);
    }
    PopplerOutput("pdftoppm", {"-f", "2", "-l", "2", "-r", "72", "-png", "-singlefile",
                               QString::fromStdString(strPath), QString::fromStdString(folder.File("page"))});
    PopplerOutput("pdftoppm", {"-r", "72", "-png", "-singlefile", QString::fromStdString(strBare),
                               QString::fromStdString(folder.File("bare"))});
    const QImage imagePage(QString::fromStdString(folder.File("page.png")));
    EXPECT_EQ(imagePage, QImage(QString::fromStdString(folder.File("bare.png"))));
    EXPECT_GT(graphicstest::InkOf(imagePage).nCount, 500);
}

// The update holding the text layer: what follows Qt's own file.
std::string AddedUpdate(const std::string& p_strPdf)
{
    const size_t n = p_strPdf.find("%%EOF");
    return n == std::string::npos ? std::string() : p_strPdf.substr(n + 5);
}

// Each code of the text layer's fonts advances as far as its glyph says:
// the glyph's declared width is the font's table's width for the code.
TEST(PdfDocument, TextLayerGlyphsDeclareTheirFontsWidths)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("widths.pdf");
    {
        CPdfDocument pdf;
        ASSERT_TRUE(pdf.Open(strPath, {400, 300}));
        CGraphicsContext& c = *pdf.Page();
        c.SelectFont("Verdana", 20);
        c.SetTextPosition(40, 200);
        c.ShowUnicode(u"Hut \U0001D400\U0001F642 \uA000");
        c.SelectFont("Verdana", 11);
        c.SetTextPosition(40, 100);
        c.ShowUnicode(u"\U0001D400\U0001F642");
        ASSERT_TRUE(pdf.Close());
    }
    const std::string strUpdate = AddedUpdate(testsupport::ReadWholeFile(strPath));
    auto numbers = [](const std::string& p_str) {
        std::vector<std::string> astr;
        std::istringstream in(p_str);
        for (std::string str; in >> str;)
            astr.push_back(str);
        return astr;
    };
    auto object = [&](const std::string& p_strNumber) {
        const size_t n = strUpdate.find("\n" + p_strNumber + " 0 obj");
        return n == std::string::npos ? std::string() : strUpdate.substr(n + 1, strUpdate.find("endobj", n) - n);
    };
    const QRegularExpression font(R"re(/CharProcs << ([^>]*)>>\n/Encoding << /Type /Encoding /Differences \[1 ([^\]]*)\] >>\n/FirstChar 1 /LastChar (\d+)\n/Widths \[([^\]]*)\])re");
    int nFonts = 0, nNonZero = 0;
    for (auto it = font.globalMatch(QString::fromStdString(strUpdate)); it.hasNext(); ++nFonts) {
        const QRegularExpressionMatch m = it.next();
        // "/g600 12 0 R /g0 13 0 R": each glyph's name and its object.
        std::map<std::string, std::string> mapProcs;
        const std::vector<std::string> astrProcs = numbers(m.captured(1).toStdString());
        for (size_t i = 0; i + 3 < astrProcs.size(); i += 4)
            mapProcs[astrProcs[i]] = astrProcs[i + 1];
        const QStringList astrNames = m.captured(2).split('/', Qt::SkipEmptyParts);
        const std::vector<std::string> astrWidths = numbers(m.captured(4).toStdString());
        ASSERT_EQ(static_cast<size_t>(astrNames.size()), astrWidths.size());
        ASSERT_EQ(astrWidths.size(), m.captured(3).toULongLong());
        for (qsizetype i = 0; i < astrNames.size(); ++i) {
            const std::string strName = "/" + astrNames[i].trimmed().toStdString();
            SCOPED_TRACE(strName);
            ASSERT_EQ(mapProcs.count(strName), 1u) << m.captured(1).toStdString();
            const std::string strGlyph = object(mapProcs[strName]);
            EXPECT_NE(strGlyph.find("stream\n" + astrWidths[static_cast<size_t>(i)] + " 0 d0\n"), std::string::npos)
                << strGlyph << " for width " << astrWidths[static_cast<size_t>(i)];
            nNonZero += astrWidths[static_cast<size_t>(i)] != "0";
        }
    }
    EXPECT_EQ(nFonts, 1) << strUpdate;
    EXPECT_GE(nNonZero, 3);
}

// Pages whose content reference is spelt with other spacing than Qt's
// (another writer's habit, a later Qt) get their text all the same; a file
// cut short, without its trailer, is refused and left as it is.
TEST(PdfDocument, TextLayerReadsOddlySpacedPagesAndRefusesFilesCutShort)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("odd.pdf");
    CPdfTextLayer layer;
    {
        QPdfWriter writer(QString::fromStdString(strPath));
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        CPainterContext c(&writer, {400, 300});
        c.SetTextLayer(&layer);
        c.SelectFont("Verdana", 20);
        c.SetTextPosition(40, 200);
        c.ShowUnicode(u"Peak \U0001F642");
    }
    ASSERT_FALSE(layer.IsEmpty());
    const std::string strQt = testsupport::ReadWholeFile(strPath);
    const std::string strOriginal = strQt;
    // The page's reference to its content, spelt "/Contents\n6 0\nR" in the
    // same number of bytes, so that the offsets stay.
    const QRegularExpression contents(R"re(/Contents (\d+) 0 R)re");
    const QRegularExpressionMatch m = contents.match(QString::fromStdString(strQt));
    ASSERT_TRUE(m.hasMatch());
    const std::string strOdd = "/Contents\n" + m.captured(1).toStdString() + " 0\nR";
    std::string strEdited = strQt;
    strEdited.replace(static_cast<size_t>(m.capturedStart()), strOdd.size(), strOdd);
    ASSERT_EQ(strEdited.size(), strQt.size());
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strEdited));
    EXPECT_TRUE(layer.AppendTo(strPath));
    EXPECT_NE(PopplerOutput("pdftotext", {QString::fromStdString(strPath), "-"}).find("Peak \U0001F642"),
              std::string::npos);
    const std::string strInfo = PopplerOutput("pdfinfo", {QString::fromStdString(strPath)});
    EXPECT_TRUE(QString::fromStdString(strInfo).contains(QRegularExpression("\nPages: +1\n"))) << strInfo;

    // Cut anywhere in its last bytes, or halfway: no trailer, no update.
    for (const size_t nKept : {strQt.size() / 2, strQt.size() - 30, strQt.size() - 2}) {
        SCOPED_TRACE(nKept);
        const std::string strCut = strOriginal.substr(0, nKept);
        ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strCut));
        EXPECT_FALSE(layer.AppendTo(strPath));
        EXPECT_TRUE(testsupport::ReadWholeFile(strPath) == strCut);
    }
}

// A page saved as the program saves its PDF files (beside the target,
// renamed once whole) on a disk that fills up (a file size limit): wherever
// the file is cut (halfway, in Qt's trailer, in the added text's update) the
// save fails and the earlier file stays byte for byte.
TEST(PdfDocument, ASaveCutShortFailsAndKeepsTheEarlierFile)
{
    testsupport::CTempFolder folder;
    auto save = [](const std::string& p_strPath, bool p_bAddedText) {
        return WriteFileWhole(p_strPath, [&](const std::string& p_strNew) {
            CPdfDocument pdf;
            if (!pdf.Open(p_strNew, {400, 300}, "Map"))
                return false;
            CGraphicsContext& c = *pdf.Page();
            c.SetFillColor({0.2, 0.5, 0.3, 1});
            c.FillRect({20, 20, 300, 200});
            c.SelectFont("Verdana", 20);
            c.SetFillColor({0, 0, 0, 1});
            c.SetTextPosition(40, 200);
            c.ShowUnicode(p_bAddedText ? u"Peak \U0001F642" : u"Peak");
            return pdf.Close();
        });
    };
    const std::string strEarlier = folder.File("Map.pdf");
    const std::string strEarlierBytes = "%PDF-1.4 the earlier map\n" + std::string(1000, 'x');
    for (const bool bAddedText : {false, true}) {
        SCOPED_TRACE(bAddedText ? "with added text" : "without");
        ASSERT_TRUE(save(folder.File("whole.pdf"), bAddedText));
        const std::string strPdf = testsupport::ReadWholeFile(folder.File("whole.pdf"));
        std::filesystem::remove(folder.File("whole.pdf"));
        // Where Qt's own file ends; with added text, its update follows.
        const size_t nQtEnd = strPdf.find("%%EOF") + 6;
        ASSERT_EQ(nQtEnd < strPdf.size(), bAddedText);
        std::vector<size_t> anLimits = {strPdf.size() / 2, nQtEnd - 8};
        if (bAddedText)
            anLimits.push_back(strPdf.size() - 8);
        for (const size_t nLimit : anLimits) {
            SCOPED_TRACE(nLimit);
            ASSERT_TRUE(testsupport::WriteWholeFile(strEarlier, strEarlierBytes));
            bool bSaved;
            {
                testsupport::CFileSizeLimit limit(nLimit);
                bSaved = save(strEarlier, bAddedText);
            }
            EXPECT_FALSE(bSaved);
            EXPECT_EQ(testsupport::ReadWholeFile(strEarlier), strEarlierBytes);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
        }
    }
}

TEST(Image, WritesPngThatReadsBack)
{
    testsupport::CTempFolder folder;
    CBitmapContext c(8, 4, EPixelFormat::kPremultipliedARGB);
    c.SetFillColor({0, 1, 0, 1});
    c.FillRect({0, 0, 4, 4});
    const CImage image = c.Image();
    ASSERT_TRUE(image.WritePng(folder.File("tile.png")));
    const QImage back(QString::fromStdString(folder.File("tile.png")));
    ASSERT_EQ(back.size(), QSize(8, 4));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(back.pixelColor(6, 1).alpha(), 0);
    EXPECT_FALSE(image.WritePng(folder.File("no/such/folder/tile.png")));
    EXPECT_FALSE(CImage().WritePng(folder.File("null.png")));
}

TEST(GraphicsContext, TextBoxStartsAtTheTopOfItsRectangle)
{
    CBitmapContext c(200, 100, EPixelFormat::kPremultipliedARGB);
    Clear(c);
    c.SelectFont("Verdana", 12);
    const double dHeight = c.ShowTextInBox({10, 10, 80, 80}, u"Tongariro Alpine Crossing, day walk", 10);
    const auto ink = graphicstest::InkOf(c.Image().Qt());
    EXPECT_LE(ink.nMaxY, 90);
    EXPECT_GE(ink.nMaxY, 85);  // the first line hangs from the top edge
    EXPECT_GE(ink.nMinX, 9);  // antialiasing may touch the pixel left of the edge
    EXPECT_LE(ink.nMaxX, 90);
    EXPECT_GT(dHeight, 2 * 12);  // wrapped onto several lines
    EXPECT_NEAR(ink.nMinY, 90 - dHeight, 6);
    EXPECT_EQ(c.TextMatrix(), CAffineTransform());
}

TEST(GraphicsContext, TilesDrawOnSeveralThreadsAtOnce)
{
    // Tiles are drawn by loader threads in parallel, text included.
    auto draw = [](QImage& p_image) {
        CBitmapContext c(128, 128, EPixelFormat::kPremultipliedARGB);
        for (int i = 0; i < 20; ++i) {
            c.SaveGState();
            c.TranslateCTM(i * 3, i * 2);
            c.SetFillColor(CColor::FromBGR(0x102030u * static_cast<uint32_t>(i)));
            c.AddArc(40, 40, 20, 0, 6.28318530718, true);
            c.FillPath();
            c.SetLineDash(0, {4, 3});
            c.StrokeRect({5, 5, 60, 30});
            c.SelectFont(i % 2 ? "Verdana Bold" : "Tahoma", 14);
            c.ShowTextAtPoint(5, 90, "Kaimanawa", ETextEncoding::kMapLettering);
            c.RestoreGState();
        }
        p_image = c.Image().Qt();
    };
    QImage expected;
    draw(expected);
    std::vector<QImage> aImages(4);
    std::vector<std::thread> aThreads;
    for (QImage& image : aImages)
        aThreads.emplace_back(draw, std::ref(image));
    for (std::thread& t : aThreads)
        t.join();
    for (const QImage& image : aImages)
        EXPECT_TRUE(image == expected);
}
