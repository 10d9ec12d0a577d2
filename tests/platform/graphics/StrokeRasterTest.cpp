// Antialiased strokes wider than a pixel go straight into the image's pixels;
// each case is drawn both ways, through the context and by the painter alone,
// and the pictures must agree but for edge shading.
#include "PixelTestSupport.h"

#include "platform/graphics/BitmapContext.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kSide = 160;
constexpr double kPi = 3.14159265358979323846;

struct SCase {
    const char* szName;
    std::vector<CPoint2D> apt;
    bool bClosed = false;
    double dWidth = 2;
    ELineCap eCap = ELineCap::kButt;
    ELineJoin eJoin = ELineJoin::kMiter;
    CColor colour{0, 0, 0, 1};
    double dAlpha = 1;
    double dScale = 1, dRotate = 0;          // user space to device
    CRect2D clip{};                          // device pixels, y up; empty: none
    EPixelFormat eFormat = EPixelFormat::kPremultipliedARGB;
};

std::vector<CPoint2D> Zigzag(double p_dStep, double p_dHeight, int p_n)
{
    std::vector<CPoint2D> apt;
    for (int i = 0; i <= p_n; ++i)
        apt.push_back({10 + i * p_dStep, 40 + (i % 2) * p_dHeight});
    return apt;
}

// A wandering line of short steps, like a contour, with the same seed each time.
std::vector<CPoint2D> Wander(double p_dStep, int p_n)
{
    std::vector<CPoint2D> apt{{80, 80}};
    uint32_t n = 4711;
    double dAngle = 0;
    for (int i = 0; i < p_n; ++i) {
        n = n * 1103515245u + 12345u;
        dAngle += ((n >> 8) % 1000 / 1000.0 - 0.5) * 1.5;
        apt.push_back({apt.back().x + p_dStep * std::cos(dAngle), apt.back().y + p_dStep * std::sin(dAngle)});
    }
    return apt;
}

std::vector<CPoint2D> Circle(double p_dRadius, int p_n)
{
    std::vector<CPoint2D> apt;
    for (int i = 0; i < p_n; ++i)
        apt.push_back({80 + p_dRadius * std::cos(2 * kPi * i / p_n), 80 + p_dRadius * std::sin(2 * kPi * i / p_n)});
    return apt;
}

QImage::Format ToQFormat(EPixelFormat p_e)
{
    return p_e == EPixelFormat::kRGBX ? QImage::Format_RGBX8888 : QImage::Format_ARGB32_Premultiplied;
}

// The background: pale with a darker band, so blending shows.
void Background(QImage& p_image)
{
    p_image.fill(QColor(250, 245, 230));
    QPainter p(&p_image);
    p.fillRect(QRect(0, 100, kSide, 30), QColor(90, 140, 200));
}

QImage ThroughContext(const SCase& c)
{
    CBitmapContext context(kSide, kSide, c.eFormat);
    {
        QImage image(const_cast<uint8_t*>(context.Data()), kSide, kSide, context.BytesPerRow(), ToQFormat(c.eFormat));
        Background(image);
    }
    if (c.clip.size.width > 0)
        context.ClipToRect(c.clip);
    context.ScaleCTM(c.dScale, c.dScale);
    context.RotateCTM(c.dRotate);
    context.SetLineWidth(c.dWidth);
    context.SetLineCap(c.eCap);
    context.SetLineJoin(c.eJoin);
    context.SetStrokeColor(c.colour);
    context.SetAlpha(c.dAlpha);
    context.MoveToPoint(c.apt[0].x, c.apt[0].y);
    for (size_t i = 1; i < c.apt.size(); ++i)
        context.AddLineToPoint(c.apt[i].x, c.apt[i].y);
    if (c.bClosed)
        context.ClosePath();
    context.StrokePath();
    return context.Image().Qt().convertToFormat(QImage::Format_ARGB32);
}

QImage ByThePainter(const SCase& c)
{
    QImage image(kSide, kSide, ToQFormat(c.eFormat));
    Background(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform flip(1, 0, 0, -1, 0, kSide);
    if (c.clip.size.width > 0) {
        p.setTransform(flip);
        p.setClipRect(QRectF(c.clip.origin.x, c.clip.origin.y, c.clip.size.width, c.clip.size.height));
    }
    p.setTransform(QTransform().rotateRadians(c.dRotate) * QTransform::fromScale(c.dScale, c.dScale) * flip);
    QPainterPath path;
    path.moveTo(c.apt[0].x, c.apt[0].y);
    for (size_t i = 1; i < c.apt.size(); ++i)
        path.lineTo(c.apt[i].x, c.apt[i].y);
    if (c.bClosed)
        path.closeSubpath();
    QPen pen(QColor::fromRgbF(c.colour.r, c.colour.g, c.colour.b, c.colour.a), c.dWidth, Qt::SolidLine,
             c.eCap == ELineCap::kButt ? Qt::FlatCap : c.eCap == ELineCap::kRound ? Qt::RoundCap : Qt::SquareCap,
             c.eJoin == ELineJoin::kMiter ? Qt::SvgMiterJoin : c.eJoin == ELineJoin::kRound ? Qt::RoundJoin : Qt::BevelJoin);
    pen.setMiterLimit(10);
    p.setOpacity(c.dAlpha);
    p.strokePath(path, pen);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(DirectStrokes, AgreeWithThePainterButForEdgeShading)
{
    const CColor red{0.8, 0.1, 0.1, 1};
    const std::vector<SCase> aCases = {
        {"zigzag miter", Zigzag(14, 50, 9), false, 2},
        {"zigzag bevel", Zigzag(14, 50, 9), false, 2.5, ELineCap::kButt, ELineJoin::kBevel},
        {"zigzag round", Zigzag(14, 50, 9), false, 3, ELineCap::kRound, ELineJoin::kRound},
        {"sharp miters past the limit", Zigzag(3, 60, 40), false, 2},
        {"square caps", {{20, 20}, {140, 30}}, false, 4, ELineCap::kSquare},
        {"round caps", {{20, 20}, {140, 30}}, false, 6, ELineCap::kRound},
        {"turning back", {{20, 80}, {140, 80}, {30, 82}}, false, 3},
        {"wandering contour", Wander(2, 300), false, 1.5},
        {"wandering contour, short steps", Wander(0.4, 250), false, 2.2, ELineCap::kRound, ELineJoin::kRound},
        {"closed ring", Circle(50, 40), true, 3, ELineCap::kButt, ELineJoin::kBevel},
        {"closed square", {{30, 30}, {130, 30}, {130, 130}, {30, 130}}, true, 5},
        {"translucent over itself", Zigzag(4, 40, 30), false, 3, ELineCap::kButt, ELineJoin::kMiter, {0.1, 0.2, 0.7, 0.5}},
        {"group alpha", Wander(2, 300), false, 2, ELineCap::kButt, ELineJoin::kRound, red, 0.6},
        {"scaled and rotated", Wander(1, 300), false, 0.8, ELineCap::kButt, ELineJoin::kMiter, red, 1, 1.8, 0.5},
        {"clipped", Wander(2, 300), false, 2, ELineCap::kButt, ELineJoin::kMiter, red, 1, 1, 0, CRect2D(40, 30, 70, 90)},
        {"red green blue bytes", Zigzag(14, 50, 9), false, 2, ELineCap::kButt, ELineJoin::kMiter, red, 1, 1, 0, {},
         EPixelFormat::kRGBX},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        const QImage actual = ThroughContext(c), expected = ByThePainter(c);
        // The ink (darkening over the background) of both, and how far apart
        // they lie pixel by pixel.
        const QImage background = [&] {
            QImage image(kSide, kSide, ToQFormat(c.eFormat));
            Background(image);
            return image.convertToFormat(QImage::Format_ARGB32);
        }();
        double dInkActual = 0, dInkExpected = 0, dDiff = 0;
        int nFar = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y), b = background.pixel(x, y);
                auto distance = [](QRgb p, QRgb q) {
                    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q))});
                };
                dInkActual += distance(a, b);
                dInkExpected += distance(e, b);
                const int d = distance(a, e);
                dDiff += d;
                nFar += d > 100;
            }
        }
        ASSERT_GT(dInkExpected, 0);
        EXPECT_NEAR(dInkActual / dInkExpected, 1.0, 0.05);
        EXPECT_LT(dDiff / dInkExpected, 0.15);
        EXPECT_LT(nFar, std::max(3.0, dInkExpected / 255 / 100)) << "pixels far apart";
        if (HasFailure()) {
            actual.save(QString("/tmp/stroke-") + c.szName + "-actual.png");
            expected.save(QString("/tmp/stroke-") + c.szName + "-expected.png");
        }
    }
}

TEST(DirectStrokes, LeaveWhatTheyCannotDrawToThePainter)
{
    // A curve and a shadow are still drawn; a subpath of no length with
    // round caps is left to the painter.
    auto ink = [](const std::function<void(CBitmapContext&)>& p_draw) {
        CBitmapContext context(60, 60, EPixelFormat::kPremultipliedARGB);
        graphicstest::Clear(context);
        context.SetLineWidth(4);
        p_draw(context);
        return graphicstest::InkOf(context.Image().Qt()).nCount;
    };
    EXPECT_GT(ink([](CBitmapContext& c) {
                  c.MoveToPoint(10, 10);
                  c.AddCurveToPoint(20, 50, 40, 50, 50, 10);
                  c.StrokePath();
              }),
              100);
    EXPECT_EQ(ink([](CBitmapContext& c) {
                  c.MoveToPoint(30, 30);
                  c.AddLineToPoint(30, 30);
                  c.StrokePath();
              }),
              0);
    EXPECT_GT(ink([](CBitmapContext& c) {
                  c.SetShadow({3, -3}, 2);
                  c.MoveToPoint(10, 30);
                  c.AddLineToPoint(50, 30);
                  c.StrokePath();
              }),
              4 * 40 + 40);
}

}  // namespace

namespace {

TEST(DirectStrokes, WildCoordinatesDrawWhatLiesInsideAndNothingElse)
{
    // Far outside, huge, not finite, and a line that only passes through.
    const double dHuge = 1e15, dNaN = std::nan("");
    const std::vector<std::vector<CPoint2D>> aapt = {
        {{-dHuge, 30}, {dHuge, 30}},
        {{30, -dHuge}, {30.5, dHuge}},
        {{-500, -500}, {-400, -450}, {-300, -500}},
        {{10, 10}, {dNaN, 20}, {50, 50}},
        {{10, 10}, {std::numeric_limits<double>::infinity(), 20}},
        {{1e-300, 1e-300}, {2e-300, 1e-300}, {50, 50}},
    };
    for (size_t i = 0; i < aapt.size(); ++i) {
        SCOPED_TRACE(i);
        CBitmapContext context(60, 60, EPixelFormat::kPremultipliedARGB);
        graphicstest::Clear(context);
        context.SetLineWidth(3);
        context.MoveToPoint(aapt[i][0].x, aapt[i][0].y);
        for (size_t k = 1; k < aapt[i].size(); ++k)
            context.AddLineToPoint(aapt[i][k].x, aapt[i][k].y);
        context.StrokePath();
        const graphicstest::SInk ink = graphicstest::InkOf(context.Image().Qt());
        if (i == 0) {
            EXPECT_EQ(ink.Width(), 60);
        } else if (i == 1) {
            EXPECT_EQ(ink.Height(), 60);
        } else if (i == 2) {
            EXPECT_EQ(ink.nCount, 0);
        }
    }
}

}  // namespace
