// One test per way the painter's defaults differ from the drawing semantics
// the map code is written for, each checked on pixels.
#include "PixelTestSupport.h"

#include "platform/graphics/PainterContext.h"

#include <QtGlobal>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using graphicstest::Clear;
using graphicstest::InkOf;
using graphicstest::IsDark;
using graphicstest::IsWhite;
using graphicstest::PixelAt;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A white canvas with antialiasing off, so edges land on whole pixels.
std::unique_ptr<CBitmapContext> Canvas(int p_nWidth, int p_nHeight, bool p_bAntialias = false)
{
    auto p = std::make_unique<CBitmapContext>(p_nWidth, p_nHeight, EPixelFormat::kPremultipliedARGB);
    Clear(*p);
    p->SetShouldAntialias(p_bAntialias);
    p->SetFillColor({0, 0, 0, 1});
    p->SetStrokeColor({0, 0, 0, 1});
    return p;
}

// Square cells of the given side repeated without gaps.
std::shared_ptr<CPattern> CellPattern(double p_dSide, std::function<void(CGraphicsContext&)> p_draw)
{
    auto pattern = std::make_shared<CPattern>();
    pattern->bounds = {0, 0, p_dSide, p_dSide};
    pattern->dXStep = pattern->dYStep = p_dSide;
    pattern->draw = std::move(p_draw);
    return pattern;
}

}  // namespace

TEST(GraphicsConformance, YUpRectangleLandsInTheBottomRows)
{
    auto c = Canvas(100, 100);
    c->FillRect({0, 0, 100, 10});
    const QImage image = c->Image().Qt();
    // Row 0 of the image is the top; the rectangle is in rows 90 to 99.
    EXPECT_TRUE(IsDark(image.pixelColor(50, 99)));
    EXPECT_TRUE(IsDark(image.pixelColor(50, 90)));
    EXPECT_TRUE(IsWhite(image.pixelColor(50, 89)));
    EXPECT_TRUE(IsWhite(image.pixelColor(50, 0)));
}

TEST(GraphicsConformance, DashLengthsAreUserUnitsNotLineWidths)
{
    auto c = Canvas(300, 40);
    c->SetLineWidth(6);
    c->SetLineDash(0, {30, 24});
    c->MoveToPoint(10, 20);
    c->AddLineToPoint(290, 20);
    c->StrokePath();
    const QImage image = c->Image().Qt();
    std::vector<int> anRuns;  // lengths of dark runs along the line
    int nRun = 0;
    for (int x = 0; x < 300; ++x) {
        if (IsDark(PixelAt(image, x, 20))) {
            ++nRun;
        } else if (nRun > 0) {
            anRuns.push_back(nRun);
            nRun = 0;
        }
    }
    ASSERT_GE(anRuns.size(), 4u);
    for (size_t i = 0; i + 1 < anRuns.size(); ++i)
        EXPECT_EQ(anRuns[i], 30) << "dash " << i;
    EXPECT_TRUE(IsDark(PixelAt(image, 10, 20)));   // the first dash starts at the line's start
    EXPECT_TRUE(IsWhite(PixelAt(image, 40, 20)));  // and the first gap right after 30 units
    EXPECT_TRUE(IsDark(PixelAt(image, 64, 20)));   // then 24 units of gap
    // The width is 6 across the line: rows 17 to 22.
    EXPECT_TRUE(IsDark(PixelAt(image, 15, 17)));
    EXPECT_TRUE(IsDark(PixelAt(image, 15, 22)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 15, 23)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 15, 16)));
}

TEST(GraphicsConformance, DashPhaseSkipsIntoThePattern)
{
    auto c = Canvas(200, 20);
    c->SetLineWidth(4);
    c->SetLineDash(10, {30, 20});
    c->MoveToPoint(0, 10);
    c->AddLineToPoint(200, 10);
    c->StrokePath();
    const QImage image = c->Image().Qt();
    EXPECT_TRUE(IsDark(PixelAt(image, 19, 10)));  // 20 units of the first dash remain
    EXPECT_TRUE(IsWhite(PixelAt(image, 20, 10)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 39, 10)));
    EXPECT_TRUE(IsDark(PixelAt(image, 40, 10)));
}

TEST(GraphicsConformance, ButtCapsEndAtTheEndPoints)
{
    auto c = Canvas(100, 40);
    c->SetLineWidth(10);
    c->MoveToPoint(20, 20);
    c->AddLineToPoint(80, 20);
    c->StrokePath();
    const QImage image = c->Image().Qt();
    EXPECT_TRUE(IsDark(PixelAt(image, 20, 20)));
    EXPECT_TRUE(IsDark(PixelAt(image, 79, 20)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 19, 20)));  // a square cap would reach x = 15
    EXPECT_TRUE(IsWhite(PixelAt(image, 80, 20)));
}

TEST(GraphicsConformance, MiterJoinsUpToLimitTenThenBevel)
{
    // Two legs meeting at an apex; the miter tip lies (w / 2) / sin(h) above
    // it, h being half the angle between the legs. Ratio 1 / sin(h) of 8 is
    // under the default limit of 10 (miter); 12 is over it (bevel).
    struct SCase {
        double dRatio;
        bool bMiter;
    };
    for (const SCase& test : {SCase{2.236, true}, SCase{8, true}, SCase{9.5, true}, SCase{10.5, false}, SCase{12, false}}) {
        auto c = Canvas(200, 200);
        const double w = 4, h = std::asin(1 / test.dRatio);
        const double dTip = w / 2 * test.dRatio;
        const CPoint2D apex{100, 120};
        c->SetLineWidth(w);
        c->MoveToPoint(apex.x - 100 * std::sin(h), apex.y - 100 * std::cos(h));
        c->AddLineToPoint(apex.x, apex.y);
        c->AddLineToPoint(apex.x + 100 * std::sin(h), apex.y - 100 * std::cos(h));
        c->StrokePath();
        const QImage image = c->Image().Qt();
        const int y = static_cast<int>(std::floor(apex.y + dTip * 0.6));
        EXPECT_EQ(IsDark(PixelAt(image, 100, y)) || IsDark(PixelAt(image, 99, y)), test.bMiter)
            << "ratio " << test.dRatio;
    }
}

TEST(GraphicsConformance, NonZeroWindingVersusEvenOdd)
{
    for (EFillRule eRule : {EFillRule::kNonZero, EFillRule::kEvenOdd}) {
        auto c = Canvas(100, 100);
        c->AddRect({10, 10, 80, 80});
        c->AddRect({30, 30, 40, 40});  // same direction as the outer ring
        c->FillPath(eRule);
        const QImage image = c->Image().Qt();
        EXPECT_TRUE(IsDark(PixelAt(image, 20, 20)));
        EXPECT_EQ(IsDark(PixelAt(image, 50, 50)), eRule == EFillRule::kNonZero);
    }
}

TEST(GraphicsConformance, ClockwiseArcInYUpSpaceBulgesUp)
{
    // From the left (π) to the right (0): clockwise passes over the top in y-up space.
    for (bool bClockwise : {true, false}) {
        auto c = Canvas(100, 100);
        c->MoveToPoint(50, 50);
        c->AddArc(50, 50, 40, kPi, 0, bClockwise);
        c->ClosePath();
        c->FillPath();
        const QImage image = c->Image().Qt();
        EXPECT_EQ(IsDark(PixelAt(image, 50, 80)), bClockwise);
        EXPECT_EQ(IsDark(PixelAt(image, 50, 20)), !bClockwise);
    }
}

TEST(GraphicsConformance, FullCircleWithTheSymbologysAngles)
{
    auto c = Canvas(100, 100);
    c->AddArc(50, 50, 30, 0, 6.28318530718, true);
    c->FillPath();
    const QImage image = c->Image().Qt();
    for (auto [x, y] : {std::pair{50, 75}, {50, 25}, {25, 50}, {75, 50}})
        EXPECT_TRUE(IsDark(PixelAt(image, x, y)));
}

TEST(GraphicsConformance, AntialiasingIsOnByDefault)
{
    CBitmapContext c(100, 100, EPixelFormat::kPremultipliedARGB);
    Clear(c);
    c.SetFillColor({0, 0, 0, 1});
    c.FillEllipseInRect({10.3, 10.3, 70, 70});
    const QImage image = c.Image().Qt();
    int nPartial = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int v = image.pixelColor(x, y).red();
            nPartial += (v > 20 && v < 235) ? 1 : 0;
        }
    EXPECT_GT(nPartial, 50);
}

TEST(GraphicsConformance, TextMatrixSurvivesRestore)
{
    auto c = Canvas(200, 200, true);
    c->SelectFont("Verdana", 40);
    c->SaveGState();
    c->SetTextMatrix(CAffineTransform::MakeRotation(kPi / 2));
    c->RestoreGState();
    EXPECT_EQ(c->TextMatrix(), CAffineTransform::MakeRotation(kPi / 2));
    c->ShowTextAtPoint(100, 20, "MMMM", ETextEncoding::kMapLettering);
    const auto ink = InkOf(c->Image().Qt());
    EXPECT_GT(ink.Height(), 2 * ink.Width());  // drawn upwards, rotated
}

TEST(GraphicsConformance, ShowTextAtPointReplacesTheMatrixTranslation)
{
    // The text matrix is a rotation about (x0, y0); showing at p = T(x, y)
    // puts the text's origin at p, not at T(p).
    auto c = Canvas(300, 300, true);
    c->SelectFont("Verdana Bold", 20);
    const double x0 = 150, y0 = 150, dAngle = kPi / 2;
    const CAffineTransform t =
        CAffineTransform::MakeTranslation(-x0, -y0).Concat(CAffineTransform::MakeRotation(dAngle)).Concat(
            CAffineTransform::MakeTranslation(x0, y0));
    const CPoint2D p = t.Apply(CPoint2D{x0, y0 - 40});  // (190, 150)
    c->SetTextMatrix(t);
    c->ShowTextAtPoint(p.x, p.y, "Tane", ETextEncoding::kMapLettering);
    const auto ink = InkOf(c->Image().Qt());
    ASSERT_GT(ink.nCount, 0);
    // Rotated a quarter turn: the baseline runs up from p and the letters lie to its left.
    EXPECT_NEAR(ink.nMaxX, p.x, 2);
    EXPECT_NEAR(ink.nMinY, p.y, 3);
    EXPECT_GT(ink.Height(), ink.Width());
    // The text position advanced along the rotated baseline.
    EXPECT_NEAR(c->TextPosition().x, p.x, 1e-9);
    EXPECT_GT(c->TextPosition().y, p.y + 30);
}

TEST(GraphicsConformance, ComposedBoldNameDrawsBold)
{
    auto inkOf = [](const char* p_szFont) {
        auto c = Canvas(400, 80, true);
        c->SelectFont(p_szFont, 40);
        c->ShowTextAtPoint(10, 20, "Waikato", ETextEncoding::kMapLettering);
        return InkOf(c->Image().Qt()).nCount;
    };
    const int nRegular = inkOf("Verdana");
    const int nBold = inkOf("Verdana Bold");
    EXPECT_GT(nBold, nRegular * 5 / 4);
}

TEST(GraphicsConformance, TextSizeIsUserUnitsNotPoints)
{
    // A 12-unit font has an em of 12 pixels: its capital H is 0.73 em high
    // (8.75 pixels). Sized as 12 points at 96 dpi it would be 11.7.
    auto c = Canvas(100, 40, true);
    c->SelectFont("Verdana", 12);
    c->ShowTextAtPoint(10, 10, "HHH", ETextEncoding::kMapLettering);
    const auto ink = InkOf(c->Image().Qt());
    EXPECT_GE(ink.Height(), 8);
    EXPECT_LE(ink.Height(), 10);
    EXPECT_EQ(ink.nMinY, 10);  // sits on the baseline
}

TEST(GraphicsConformance, PatternCellsAnchorAtTheDeviceBottomLeft)
{
    const auto pattern = CellPattern(20, [](CGraphicsContext& p_c) { p_c.FillRect({0, 0, 10, 10}); });
    auto c = Canvas(100, 100);
    c->TranslateCTM(7, 3);
    c->ScaleCTM(2, 2);
    c->SetFillPattern(pattern);
    c->FillRect({-10, -10, 100, 100});
    const QImage image = c->Image().Qt();
    EXPECT_TRUE(IsDark(PixelAt(image, 5, 5)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 15, 5)));
    EXPECT_TRUE(IsDark(PixelAt(image, 25, 5)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 5, 15)));
    EXPECT_TRUE(IsDark(PixelAt(image, 45, 65)));
}

TEST(GraphicsConformance, PatternCellIsDrawnOnceAFillAndRepeatedAtItsSpacing)
{
    // A cell of 10 units at 0.75 pixels a unit: 7.5 pixels between cells,
    // its lower left quarter dark. The cell is drawn once for the whole fill
    // and its copies keep the spacing exactly, far from the origin too.
    int nDrawn = 0;
    auto pattern = CellPattern(10, [&](CGraphicsContext& p_c) {
        ++nDrawn;
        p_c.FillRect({0, 0, 5, 5});
    });
    pattern->matrix = CAffineTransform::MakeScale(0.75, 0.75);
    auto c = Canvas(160, 40);
    c->SetFillPattern(pattern);
    c->FillRect({0, 0, 160, 40});
    EXPECT_EQ(nDrawn, 1);
    const QImage image = c->Image().Qt();
    for (int k : {0, 1, 8, 20}) {
        SCOPED_TRACE(k);
        const double x = 7.5 * k;
        EXPECT_TRUE(IsDark(PixelAt(image, static_cast<int>(x + 1.5), 1)));   // inside the dark quarter
        EXPECT_TRUE(IsWhite(PixelAt(image, static_cast<int>(x + 5.5), 1)));  // in the light half beside it
        EXPECT_TRUE(IsWhite(PixelAt(image, static_cast<int>(x + 1.5), 5)));  // above the quarter
    }
}

TEST(GraphicsConformance, WrappingCellsReachIntoTheirNeighboursAtEverySize)
{
    // A grey cell with a dark disc on its lower left corner: wrapped, every
    // corner where four cells meet shows a whole disc, over the grey of all
    // four. Cells of 100 to 2048 pixels are kept as a picture, larger ones
    // drawn in each place, the cell drawn once a fill (its picture: once in
    // each place it takes around itself).
    for (const double dSide : {100.0, 700.0, 2048.0, 2600.0}) {
        SCOPED_TRACE(dSide);
        int nDrawn = 0;
        auto pattern = CellPattern(10, [&](CGraphicsContext& p_c) {
            ++nDrawn;
            p_c.SetFillColor({0.8, 0.8, 0.8, 1});
            p_c.FillRect({0, 0, 10, 10});
            p_c.SetFillColor({0, 0, 0, 1});
            p_c.FillEllipseInRect({-2, -2, 4, 4});
        });
        // A corner at (100, 100).
        pattern->matrix =
            CAffineTransform::MakeScale(dSide / 10, dSide / 10).Concat(CAffineTransform::MakeTranslation(100, 100));
        auto c = Canvas(200, 200);
        c->SetFillPattern(pattern);
        c->FillRect({0, 0, 200, 200});
        EXPECT_LE(nDrawn, 9);
        const QImage image = c->Image().Qt();
        // Rows from the top: the corner is at (100, 100); the disc reaches
        // 20 pixels or more from it.
        for (const auto& [x, y] : {std::pair{110, 90}, std::pair{90, 90}, std::pair{110, 110}, std::pair{90, 110}}) {
            EXPECT_TRUE(IsDark(PixelAt(image, x, y))) << x << ", " << y;
        }
        if (dSide == 100) {
            EXPECT_EQ(PixelAt(image, 150, 50), QColor(204, 204, 204));
        }
    }
}

TEST(GraphicsConformance, PatternFillLeavesEvenOddHolesAndStaysInsideThePath)
{
    const auto pattern = CellPattern(4, [](CGraphicsContext& p_c) { p_c.FillRect({0, 0, 4, 4}); });
    auto c = Canvas(100, 100);
    c->SetFillPattern(pattern);
    c->AddRect({10, 10, 80, 80});
    c->AddRect({30, 30, 40, 40});
    c->FillPath(EFillRule::kEvenOdd);
    const QImage image = c->Image().Qt();
    EXPECT_TRUE(IsDark(PixelAt(image, 20, 20)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 50, 50)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 5, 5)));
}

TEST(GraphicsConformance, PatternCellsCannotDisturbTheFillingContext)
{
    const auto pattern = CellPattern(8, [](CGraphicsContext& p_c) {
        p_c.RestoreGState();  // unbalanced, on purpose
        p_c.SaveGState();
        p_c.SetTextMatrix(CAffineTransform::MakeScale(3, 3));
        p_c.MoveToPoint(0, 0);  // left unpainted
        p_c.FillRect({0, 0, 4, 4});
    });
    auto c = Canvas(64, 64);
    c->SaveGState();
    c->SetLineWidth(7);
    c->SetFillPattern(pattern);
    c->MoveToPoint(1, 2);
    c->AddLineToPoint(3, 4);
    c->FillRect({0, 0, 64, 64});
    EXPECT_EQ(c->State().dLineWidth, 7);
    EXPECT_EQ(c->TextMatrix(), CAffineTransform());
    EXPECT_EQ(c->CurrentPath().Points().size(), 2u);  // a rectangle fill keeps the current path
    c->RestoreGState();
    EXPECT_EQ(c->State().dLineWidth, 1);
    EXPECT_TRUE(IsDark(PixelAt(c->Image().Qt(), 1, 1)));
    EXPECT_TRUE(IsWhite(PixelAt(c->Image().Qt(), 5, 5)));
}

TEST(GraphicsConformance, ShadowFallsBelowTheShapeInYUpSpace)
{
    auto c = Canvas(100, 100);
    c->SetShadowWithColor({0, -10}, 0, CColor{0, 0, 0, 1});
    c->SetFillColor({1, 0, 0, 1});
    c->FillRect({40, 40, 20, 20});
    const QImage image = c->Image().Qt();
    EXPECT_EQ(PixelAt(image, 50, 50), QColor(255, 0, 0));
    EXPECT_TRUE(IsDark(PixelAt(image, 50, 35)));   // below the shape
    EXPECT_TRUE(IsWhite(PixelAt(image, 50, 65)));  // nothing above it
    // Switched off by a missing colour.
    c->SetShadowWithColor({0, 0}, 0, std::nullopt);
    c->FillRect({0, 80, 10, 10});
    EXPECT_TRUE(IsWhite(PixelAt(c->Image().Qt(), 5, 75)));
}

TEST(GraphicsConformance, BlurredShadowSpreadsAndFades)
{
    auto c = Canvas(100, 100);
    c->SetShadowWithColor({0, -5}, 4, CColor{0, 0, 0, 1});
    c->SetFillColor({1, 1, 1, 1});
    c->FillRect({30, 30, 40, 40});
    const QImage image = c->Image().Qt();
    const int nEdge = PixelAt(image, 50, 24).red();  // just below the shadow's edge at y = 25
    EXPECT_GT(nEdge, 20);
    EXPECT_LT(nEdge, 235);
    EXPECT_TRUE(IsWhite(PixelAt(image, 50, 10)));
}

namespace {
QStringList g_astrMessages;
void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& p_str)
{
    g_astrMessages.append(p_str);
}
}  // namespace

TEST(GraphicsConformance, TwoContextsOnOneImageNeverPaintAtOnce)
{
    CImage image(QImage(60, 20, QImage::Format_ARGB32_Premultiplied));
    image.Qt().fill(Qt::white);
    g_astrMessages.clear();
    const QtMessageHandler pOld = qInstallMessageHandler(CollectMessage);
    {
        CPainterContext first(image);
        CPainterContext second(image);
        first.SetFillColor({1, 0, 0, 1});
        second.SetFillColor({0, 0, 1, 1});
        first.FillRect({0, 0, 20, 20});
        second.FillRect({20, 0, 20, 20});
        first.FillRect({40, 0, 20, 20});  // the first context takes the image back
    }
    qInstallMessageHandler(pOld);
    EXPECT_TRUE(g_astrMessages.isEmpty()) << g_astrMessages.join("\n").toStdString();
    EXPECT_EQ(image.Qt().pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.Qt().pixelColor(30, 10), QColor(0, 0, 255));
    EXPECT_EQ(image.Qt().pixelColor(50, 10), QColor(255, 0, 0));
}
