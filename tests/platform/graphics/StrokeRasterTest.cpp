// Antialiased fills and strokes go straight into the image's pixels; each
// fill and each stroke wider than a pixel is drawn both ways, through the
// context and by the painter alone, and the pictures must agree but for edge
// shading. Lines of a pixel or less cover the area of their width.
#include "PixelTestSupport.h"

#include "platform/graphics/BitmapContext.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Default side of the square test images in pixels; the shape helpers centre their points at (80,
// 80), the middle of a 160-pixel image.
constexpr int kSide = 160;
constexpr double kPi = 3.14159265358979323846;

// One stroke case, filled positionally by the rows of the table below, so the field order is the
// order in which a row's values are read; fields a row leaves out keep these defaults.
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
    int nSide = kSide;
};

// Returns p_n + 1 points starting at x = 10, stepping right by p_dStep and alternating between y =
// 40 and y = 40 + p_dHeight; Zigzag(14, 50, 9) runs from (10, 40) to (136, 90) with eight sharp
// turns between.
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
    // Starts at the image centre; the fixed seed makes the same path on every run, since unsigned
    // arithmetic wraps mod 2^32 the same way everywhere.
    std::vector<CPoint2D> apt{{80, 80}};
    uint32_t n = 4711;
    double dAngle = 0;
    for (int i = 0; i < p_n; ++i) {
        n = n * 1103515245u + 12345u;
        // (n >> 8) % 1000 / 1000.0 lies in [0, 0.999], so each step turns by between -0.75 and
        // about +0.75 radians.
        dAngle += ((n >> 8) % 1000 / 1000.0 - 0.5) * 1.5;
        apt.push_back({apt.back().x + p_dStep * std::cos(dAngle), apt.back().y + p_dStep * std::sin(dAngle)});
    }
    return apt;
}

// p_n points evenly spaced counterclockwise (y up) around (80, 80), with no repeated first point;
// the caller closes the ring through bClosed or a closed subpath.
std::vector<CPoint2D> Circle(double p_dRadius, int p_n)
{
    std::vector<CPoint2D> apt;
    for (int i = 0; i < p_n; ++i)
        apt.push_back({80 + p_dRadius * std::cos(2 * kPi * i / p_n), 80 + p_dRadius * std::sin(2 * kPi * i / p_n)});
    return apt;
}

// Only kRGBX gets its own Qt format; every other pixel format is read as premultiplied ARGB32.
QImage::Format ToQFormat(EPixelFormat p_e)
{
    return p_e == EPixelFormat::kRGBX ? QImage::Format_RGBX8888 : QImage::Format_ARGB32_Premultiplied;
}

// The background: pale with a darker band, so blending shows.
void Background(QImage& p_image)
{
    // The band is placed in Qt's top-down rows 100 to 129, which in a 160-pixel image are rows 30
    // to 59 counted from the bottom.
    p_image.fill(QColor(250, 245, 230));
    // The painter ends when it goes out of scope, so the band is finished before the function
    // returns.
    QPainter p(&p_image);
    p.fillRect(QRect(0, 100, p_image.width(), 30), QColor(90, 140, 200));
}

// The ink (darkening over the background) of both pictures must agree
// within 5 %, and they may lie apart only by edge shading.
void ExpectSameInk(const QImage& p_actual, const QImage& p_expected, EPixelFormat p_eFormat, const char* p_szName)
{
    // The background is rebuilt in the case's pixel format and then converted, so its rounding
    // matches that of both pictures.
    const QImage background = [&] {
        QImage image(p_actual.width(), p_actual.height(), ToQFormat(p_eFormat));
        Background(image);
        return image.convertToFormat(QImage::Format_ARGB32);
    }();
    // Distances are the largest channel difference, 0 to 255; the ink sums measure darkening
    // against the background, dDiff sums disagreement, and nFar counts pixels that differ by more
    // than 100.
    double dInkActual = 0, dInkExpected = 0, dDiff = 0;
    int nFar = 0;
    for (int y = 0; y < p_actual.height(); ++y) {
        for (int x = 0; x < p_actual.width(); ++x) {
            const QRgb a = p_actual.pixel(x, y), e = p_expected.pixel(x, y), b = background.pixel(x, y);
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
    // A case that draws nothing stops here instead of dividing by zero in the checks below.
    ASSERT_GT(dInkExpected, 0);
    EXPECT_NEAR(dInkActual / dInkExpected, 1.0, 0.05);
    // Summed disagreement may reach 15 % of the expected ink; this room is for antialiased edges
    // that shade differently.
    EXPECT_LT(dDiff / dInkExpected, 0.15);
    // dInkExpected / 255 counts fully inked pixels, and one per hundred of them may differ
    // strongly, but never fewer than 3: 51000 of ink is 200 full pixels, so the limit is max(3, 2)
    // = 3.
    EXPECT_LT(nFar, std::max(3.0, dInkExpected / 255 / 100)) << "pixels far apart";
    // HasFailure reports any failure so far in the whole test, so once one case fails, every later
    // case of that test saves its pictures too.
    if (testing::Test::HasFailure()) {
        // Beside the test's other files, never in a folder shared with other runs.
        const QString strStem =
            QString::fromStdString((std::filesystem::temp_directory_path() / "direct-").string()) + p_szName;
        // Files are named after the case, so a rerun of the same case overwrites its earlier pair.
        p_actual.save(strStem + "-actual.png");
        p_expected.save(strStem + "-expected.png");
    }
}

// A picture of the case drawn by p_draw through a context set up as the
// case asks: background, clip, scale and rotation, alpha.
template <class Case>
QImage ThroughContext(const Case& c, const std::function<void(CBitmapContext&)>& p_draw)
{
    // Shared by both case types: any Case with nSide, eFormat, clip, dScale, dRotate and dAlpha
    // fits.
    CBitmapContext context(c.nSide, c.nSide, c.eFormat);
    {
        // The QImage uses the context's own pixel memory rather than a copy, so painting the
        // background here changes the context; the block ends the wrapper before the context
        // draws.
        QImage image(const_cast<uint8_t*>(context.Data()), c.nSide, c.nSide, context.BytesPerRow(),
                     ToQFormat(c.eFormat));
        Background(image);
    }
    // A clip of zero width means none; it is set before the scale and rotation so that it stays in
    // device pixels.
    if (c.clip.size.width > 0)
        context.ClipToRect(c.clip);
    // Scaling and then rotating the CTM rotates points first and scales them after, the same order
    // as the painter's transform in ByThePainter.
    context.ScaleCTM(c.dScale, c.dScale);
    context.RotateCTM(c.dRotate);
    // The alpha applies to everything p_draw draws afterwards, matching the painter's opacity.
    context.SetAlpha(c.dAlpha);
    p_draw(context);
    // Both pictures end in ARGB32 so that ExpectSameInk compares pixels of one format.
    return context.Image().Qt().convertToFormat(QImage::Format_ARGB32);
}

// The same by the painter alone, p_draw given the painter and the path.
template <class Case>
QImage ByThePainter(const Case& c, const std::function<void(QPainter&)>& p_draw)
{
    QImage image(c.nSide, c.nSide, ToQFormat(c.eFormat));
    Background(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps y up to Qt's top-down rows: y' = nSide - y, so y = 0 lands on the image's bottom edge.
    const QTransform flip(1, 0, 0, -1, 0, c.nSide);
    if (c.clip.size.width > 0) {
        // The clip is given under the flip alone, and Qt keeps it in device space when the
        // transform is replaced on the next line, so the clip is not scaled or rotated.
        p.setTransform(flip);
        p.setClipRect(QRectF(c.clip.origin.x, c.clip.origin.y, c.clip.size.width, c.clip.size.height));
    }
    // With Qt's row-vector order, a point is rotated, then scaled, then flipped.
    p.setTransform(QTransform().rotateRadians(c.dRotate) * QTransform::fromScale(c.dScale, c.dScale) * flip);
    p.setOpacity(c.dAlpha);
    p_draw(p);
    // Painting must end before the image is converted, or the conversion could miss drawing still
    // in progress.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Expects at least one point: the first becomes the subpath's start and the others its line
// segments.
void AddSubpath(CBitmapContext& p_context, const std::vector<CPoint2D>& p_apt, bool p_bClosed)
{
    p_context.MoveToPoint(p_apt[0].x, p_apt[0].y);
    for (size_t i = 1; i < p_apt.size(); ++i)
        p_context.AddLineToPoint(p_apt[i].x, p_apt[i].y);
    if (p_bClosed)
        p_context.ClosePath();
}

// The painter's twin of the function above, building the same subpath into a QPainterPath.
void AddSubpath(QPainterPath& p_path, const std::vector<CPoint2D>& p_apt, bool p_bClosed)
{
    p_path.moveTo(p_apt[0].x, p_apt[0].y);
    for (size_t i = 1; i < p_apt.size(); ++i)
        p_path.lineTo(p_apt[i].x, p_apt[i].y);
    if (p_bClosed)
        p_path.closeSubpath();
}

// The context's line set as the case asks.
void SetLine(CBitmapContext& p_context, const SCase& c)
{
    // Only stroke settings are set; the fill colour stays at the context's default.
    p_context.SetLineWidth(c.dWidth);
    p_context.SetLineCap(c.eCap);
    p_context.SetLineJoin(c.eJoin);
    p_context.SetStrokeColor(c.colour);
}

// Sets the line and strokes the case's single subpath through the context.
QImage ThroughContext(const SCase& c)
{
    return ThroughContext(c, [&](CBitmapContext& context) {
        SetLine(context, c);
        AddSubpath(context, c.apt, c.bClosed);
        context.StrokePath();
    });
}

// The painter's pen for the case's line.
QPen PainterPen(const SCase& c)
{
    // Butt, round and square caps map to Qt's flat, round and square caps; the miter join maps to
    // SvgMiterJoin, which bevels a corner whose miter passes the limit instead of cutting it off.
    QPen pen(QColor::fromRgbF(c.colour.r, c.colour.g, c.colour.b, c.colour.a), c.dWidth, Qt::SolidLine,
             c.eCap == ELineCap::kButt ? Qt::FlatCap : c.eCap == ELineCap::kRound ? Qt::RoundCap : Qt::SquareCap,
             c.eJoin == ELineJoin::kMiter   ? Qt::SvgMiterJoin
             : c.eJoin == ELineJoin::kRound ? Qt::RoundJoin
                                            : Qt::BevelJoin);
    // Qt's pen defaults to a limit of 2, so 10 is set here for the "sharp miters past the limit"
    // case.
    pen.setMiterLimit(10);
    return pen;
}

QImage ByThePainter(const SCase& c)
{
    return ByThePainter(c, [&](QPainter& p) {
        QPainterPath path;
        AddSubpath(path, c.apt, c.bClosed);
        p.strokePath(path, PainterPen(c));
    });
}

// Ellipses in the rectangles and a shape of two cubic curves, closed when
// asked, both ways.
void AddCurves(CBitmapContext& p_context, const std::vector<CRect2D>& p_aEllipses, bool p_bClose)
{
    // Each ellipse is its own closed subpath; MoveToPoint then starts the curve shape as a
    // separate subpath.
    for (const CRect2D& r : p_aEllipses)
        p_context.AddEllipseInRect(r);
    p_context.MoveToPoint(20, 20);
    // The control point (60, -10) lies below the image, but the curve stays within it only where
    // the shown points pull it.
    p_context.AddCurveToPoint(60, -10, 100, 70, 140, 30);
    p_context.AddCurveToPoint(150, 60, 60, 90, 30, 40);
    if (p_bClose)
        p_context.ClosePath();
}

// addEllipse starts and closes its own subpath, so the curve shape that follows is separate, as in
// the context version.
void AddCurves(QPainterPath& p_path, const std::vector<CRect2D>& p_aEllipses, bool p_bClose)
{
    for (const CRect2D& r : p_aEllipses)
        p_path.addEllipse(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    p_path.moveTo(20, 20);
    p_path.cubicTo(60, -10, 100, 70, 140, 30);
    p_path.cubicTo(150, 60, 60, 90, 30, 40);
    if (p_bClose)
        p_path.closeSubpath();
}

TEST(DirectStrokes, AgreeWithThePainterButForEdgeShading)
{
    const CColor red{0.8, 0.1, 0.1, 1};
    // Rows fill SCase in field order: name, points, closed, width, cap, join, colour, alpha,
    // scale, rotation, clip, format.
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
    // Scale 9 moves the path around (80, 80) to about (720, 720) in a 1600-pixel image, so a
    // single stroke covers many rows of the image.
    SCase big{"larger than a band", Wander(2, 300), false, 2, ELineCap::kButt, ELineJoin::kMiter, red, 1, 9};
    big.nSide = 1600;
    // Run outside the loop, so no SCOPED_TRACE; only the saved files carry its name.
    ExpectSameInk(ThroughContext(big), ByThePainter(big), big.eFormat, big.szName);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        ExpectSameInk(ThroughContext(c), ByThePainter(c), c.eFormat, c.szName);
    }
}

// A fill case whose inner vectors are each drawn as a closed subpath of one path, so the fill rule
// acts across all of them.
struct SFillCase {
    const char* szName;
    std::vector<std::vector<CPoint2D>> aapt;
    EFillRule eRule = EFillRule::kNonZero;
    CColor colour{0, 0, 0, 1};
    double dAlpha = 1;
    double dScale = 1, dRotate = 0;  // user space to device
    CRect2D clip{};                  // device pixels, y up; empty: none
    EPixelFormat eFormat = EPixelFormat::kPremultipliedARGB;
    int nSide = kSide;
};

// All subpaths are added before one FillPath, so overlaps and holes are decided by c.eRule.
QImage ThroughContext(const SFillCase& c)
{
    return ThroughContext(c, [&](CBitmapContext& context) {
        context.SetFillColor(c.colour);
        for (const std::vector<CPoint2D>& apt : c.aapt)
            AddSubpath(context, apt, true);
        context.FillPath(c.eRule);
    });
}

QImage ByThePainter(const SFillCase& c)
{
    return ByThePainter(c, [&](QPainter& p) {
        QPainterPath path;
        for (const std::vector<CPoint2D>& apt : c.aapt)
            AddSubpath(path, apt, true);
        // Even-odd maps to Qt's OddEvenFill, and every other rule to WindingFill.
        path.setFillRule(c.eRule == EFillRule::kEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        p.fillPath(path, QColor::fromRgbF(c.colour.r, c.colour.g, c.colour.b, c.colour.a));
    });
}

// Counterclockwise with y up; reversing makes it clockwise, so under non-zero an inner reversed
// square has winding 1 - 1 = 0 and is left as a hole.
std::vector<CPoint2D> Square(double x, double y, double p_dSide, bool p_bReversed = false)
{
    std::vector<CPoint2D> apt = {{x, y}, {x + p_dSide, y}, {x + p_dSide, y + p_dSide}, {x, y + p_dSide}};
    if (p_bReversed)
        std::reverse(apt.begin(), apt.end());
    return apt;
}

// Each step turns by 4π/5 (144°) from the top point, so the five edges cross into a pentagram
// whose centre pentagon has winding 2: filled under non-zero, a hole under even-odd.
std::vector<CPoint2D> Star(double p_dRadius)
{
    std::vector<CPoint2D> apt;
    for (int i = 0; i < 5; ++i)
        apt.push_back({80 + p_dRadius * std::cos(kPi / 2 + i * 4 * kPi / 5), 80 + p_dRadius * std::sin(kPi / 2 + i * 4 * kPi / 5)});
    return apt;
}

TEST(DirectFills, AgreeWithThePainterButForEdgeShading)
{
    const CColor green{0.1, 0.6, 0.2, 1};
    const EFillRule kEvenOdd = EFillRule::kEvenOdd;
    // Fractional origins such as 20.3 and 60.5 put edges inside pixels, where antialiased coverage
    // has to be shaded.
    const std::vector<SFillCase> aCases = {
        {"hole by even-odd", {Square(20.3, 20.6, 120), Square(60.5, 60.2, 40)}, kEvenOdd},
        {"hole by non-zero, reversed", {Square(20.3, 20.6, 120), Square(60.5, 60.2, 40, true)}},
        {"overlap by non-zero", {Square(20.3, 20.6, 80), Square(60.5, 60.2, 80)}},
        {"overlap by even-odd", {Square(20.3, 20.6, 80), Square(60.5, 60.2, 80)}, kEvenOdd},
        {"star by non-zero", {Star(70)}},
        {"star by even-odd", {Star(70)}, kEvenOdd},
        {"ring of short steps", {Circle(60.3, 200), Circle(30.7, 150)}, kEvenOdd},
        {"sliver", {{{10, 10}, {150, 14}, {150, 15.5}}}},
        {"translucent", {Star(70), Square(10, 10, 60)}, EFillRule::kNonZero, {0.1, 0.2, 0.7, 0.5}, 0.7},
        {"scaled and rotated", {Circle(40, 90)}, EFillRule::kNonZero, green, 1, 0.9, 0.4},
        {"clipped", {Star(75)}, kEvenOdd, green, 1, 1, 0, CRect2D(40, 30, 70, 90)},
        {"red green blue bytes", {Star(70)}, EFillRule::kNonZero, green, 1, 1, 0, {}, EPixelFormat::kRGBX},
        {"reaching past the image", {{{-500, -40}, {900, 70}, {-300, 300}}}, EFillRule::kNonZero, green},
    };
    // Shapes over more rows than one band of cells holds, drawn band by band.
    SFillCase big{"larger than a band", {Star(70), Circle(60, 120)}, kEvenOdd, green, 1, 10};
    // Scale 10 puts the star's centre at (800, 800) with radius 700, far more rows than a
    // 160-pixel image.
    big.nSide = 1600;
    ExpectSameInk(ThroughContext(big), ByThePainter(big), big.eFormat, big.szName);
    for (const SFillCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        ExpectSameInk(ThroughContext(c), ByThePainter(c), c.eFormat, c.szName);
    }
}

TEST(DirectFills, CurvesAgreeWithThePainter)
{
    // Discs from tiny to large, and a closed shape of cubic curves both ways
    // round, under a scale and rotation too.
    struct SCurved {
        const char* szName;
        double dScale, dRotate;
    };
    // Each disc of radius r sits in a square of side 2r centred at (40 + 3r, 120); r = 30 gives
    // the rect (100, 90, 60, 60).
    std::vector<CRect2D> aDiscs;
    for (double r : {0.75, 2.0, 5.5, 30.0})
        aDiscs.push_back({40 + 2 * r, 120 - r, 2 * r, 2 * r});
    for (const SCurved& t : {SCurved{"curves", 1, 0}, SCurved{"curves scaled and rotated", 0.8, 0.6}}) {
        SCOPED_TRACE(t.szName);
        // The point list stays empty because both lambdas below draw the shapes themselves; only
        // the colour, scale and rotation of the case are used.
        SFillCase c{t.szName, {}};
        c.colour = {0.2, 0.3, 0.6, 1};
        c.dScale = t.dScale;
        c.dRotate = t.dRotate;
        const QImage actual = ThroughContext(c, [&](CBitmapContext& context) {
            context.SetFillColor(c.colour);
            AddCurves(context, aDiscs, false);
            // FillPath is called without a rule, and the painter's side uses WindingFill, so the
            // default is expected to be non-zero.
            context.FillPath();
        });
        const QImage expected = ByThePainter(c, [&](QPainter& p) {
            QPainterPath path;
            AddCurves(path, aDiscs, false);
            path.setFillRule(Qt::WindingFill);
            p.fillPath(path, QColor::fromRgbF(c.colour.r, c.colour.g, c.colour.b, c.colour.a));
        });
        ExpectSameInk(actual, expected, c.eFormat, t.szName);
    }
}

TEST(DirectStrokes, ClosedCurvesAndRoundEndsAgreeWithThePainter)
{
    // Curves in closed subpaths (no ends) and in an open one with round ends.
    struct SCurved {
        const char* szName;
        double dWidth;
        ELineJoin eJoin;
        ELineCap eCap;
    };
    for (const SCurved& t : {SCurved{"closed curves, miter", 3, ELineJoin::kMiter, ELineCap::kButt},
                             SCurved{"closed curves, round", 6, ELineJoin::kRound, ELineCap::kButt},
                             SCurved{"open curve, round ends", 4, ELineJoin::kMiter, ELineCap::kRound}}) {
        SCOPED_TRACE(t.szName);
        // Only the round-cap case leaves the curve open; the others close it, so they have no ends
        // and show only joins.
        const bool bOpen = t.eCap == ELineCap::kRound;
        // The point list is empty and bClosed unused, since the lambdas draw the curves; the case
        // supplies the line settings and colour.
        SCase c{t.szName, {}, false, t.dWidth, t.eCap, t.eJoin, {0.6, 0.1, 0.3, 1}};
        const QImage actual = ThroughContext(c, [&](CBitmapContext& context) {
            SetLine(context, c);
            AddCurves(context, {{20, 90, 60, 40}}, !bOpen);
            context.StrokePath();
        });
        const QImage expected = ByThePainter(c, [&](QPainter& p) {
            QPainterPath path;
            AddCurves(path, {{20, 90, 60, 40}}, !bOpen);
            p.strokePath(path, PainterPen(c));
        });
        ExpectSameInk(actual, expected, c.eFormat, t.szName);
    }
}

// Both pictures go through the context; only picture(true) clips first.
TEST(DirectShadows, AgreeWithThePaintersShadows)
{
    // The same shadowed fill and stroke drawn straight into the pixels and,
    // behind a clip of five corners that covers everything (a clip only the
    // painter takes), by the painter.
    struct SShadowCase {
        const char* szName;
        double dBlur;
        CSize2D offset;
        CColor shadow;
    };
    for (const SShadowCase& t : {SShadowCase{"sharp", 0, {3, -4}, {0, 0, 0, 1}},
                                 SShadowCase{"blurred", 4, {2, -3}, {0.1, 0.1, 0.3, 0.6}},
                                 SShadowCase{"wide blur, no offset", 9, {0, 0}, {0, 0, 0, 0.8}}}) {
        SCOPED_TRACE(t.szName);
        auto picture = [&](bool p_bPainter) {
            SFillCase c{t.szName, {}};
            return ThroughContext(c, [&](CBitmapContext& context) {
                if (p_bPainter) {
                    // The fifth point (0, 80) lies on the left edge, so the five-corner polygon
                    // covers exactly the whole image.
                    const CPoint2D apt[5] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}, {0, kSide / 2.0}};
                    context.AddLines(apt, 5);
                    context.ClosePath();
                    context.Clip();
                }
                context.SetShadowWithColor(t.offset, t.dBlur, t.shadow);
                context.SetFillColor({0.9, 0.6, 0.2, 1});
                context.SetStrokeColor({0.2, 0.2, 0.2, 1});
                context.SetLineWidth(3);
                for (const std::vector<CPoint2D>& apt : {Star(50), Square(20, 110, 30)})
                    AddSubpath(context, apt, true);
                // Fill and stroke are drawn in one call, so both cast the shadow.
                context.DrawPath(EPathDrawingMode::kFillStroke);
            });
        };
        // The clipped picture is the expected one.
        ExpectSameInk(picture(false), picture(true), EPixelFormat::kPremultipliedARGB, t.szName);
    }
}

TEST(DirectStrokes, LinesOfAPixelOrLessCoverTheAreaOfTheirWidth)
{
    // Black on white: the darkening summed over the image is the area the
    // line covers, whatever its direction (the painter's one-pixel pen would
    // give a half-pixel line twice that, and a diagonal one less).
    struct SThin {
        double dWidth, dAngle;
    };
    // Widths of a quarter pixel to one pixel at several angles, including 45°.
    for (const SThin& t : {SThin{0.5, 0}, SThin{0.5, 0.3}, SThin{0.5, kPi / 4}, SThin{1, kPi / 4}, SThin{0.25, 1.2}}) {
        SCOPED_TRACE(testing::Message() << t.dWidth << " at " << t.dAngle);
        CBitmapContext context(kSide, kSide, EPixelFormat::kPremultipliedARGB);
        // Opaque white leaves any darkening in the red channel as 255 - red.
        graphicstest::Clear(context);
        context.SetLineWidth(t.dWidth);
        // The line is 100 long and centred at (80, 80), so its covered area is 100 × width; a
        // half-pixel line should give 50 in darkening.
        const double dLength = 100, c = std::cos(t.dAngle), s = std::sin(t.dAngle);
        context.MoveToPoint(80 - c * dLength / 2, 80 - s * dLength / 2);
        context.AddLineToPoint(80 + c * dLength / 2, 80 + s * dLength / 2);
        context.StrokePath();
        const QImage image = context.Image().Qt();
        double dInk = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                dInk += (255 - qRed(image.pixel(x, y))) / 255.0;
        // The summed darkening must be within 3 % of length times width.
        EXPECT_NEAR(dInk / (dLength * t.dWidth), 1.0, 0.03);
    }
}

TEST(DirectStrokes, LeaveWhatTheyCannotDrawToThePainter)
{
    // A curve and a shadow are still drawn; a subpath of no length with
    // round caps is left to the painter.
    auto ink = [](const std::function<void(CBitmapContext&)>& p_draw) {
        // Each drawing gets its own white 60-pixel context with a 4-pixel line.
        CBitmapContext context(60, 60, EPixelFormat::kPremultipliedARGB);
        graphicstest::Clear(context);
        context.SetLineWidth(4);
        p_draw(context);
        // Counts pixels that are no longer white, not their darkness.
        return graphicstest::InkOf(context.Image().Qt()).nCount;
    };
    // A stroked curve must change more than 100 pixels.
    EXPECT_GT(ink([](CBitmapContext& c) {
                  c.MoveToPoint(10, 10);
                  c.AddCurveToPoint(20, 50, 40, 50, 50, 10);
                  c.StrokePath();
              }),
              100);
    // A subpath of zero length must leave every pixel white.
    EXPECT_EQ(ink([](CBitmapContext& c) {
                  c.MoveToPoint(30, 30);
                  c.AddLineToPoint(30, 30);
                  c.StrokePath();
              }),
              0);
    // The line alone covers about 4 × 40 pixels, so more than 200 shows that the offset shadow
    // adds pixels of its own.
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
    // The paths are: a horizontal line through y = 30 with huge ends, a near-vertical one through
    // x = 30, a path wholly outside the image, one with a NaN point, one with an infinite point,
    // and one with tiny coordinates.
    const std::vector<std::vector<CPoint2D>> aapt = {
        {{-dHuge, 30}, {dHuge, 30}},
        {{30, -dHuge}, {30.5, dHuge}},
        {{-500, -500}, {-400, -450}, {-300, -500}},
        {{10, 10}, {dNaN, 20}, {50, 50}},
        {{10, 10}, {std::numeric_limits<double>::infinity(), 20}},
        {{1e-300, 1e-300}, {2e-300, 1e-300}, {50, 50}},
    };
    // Each also filled and stroked with a shadow, and once more with a
    // miter limit that would have the shadow's layer reach to the horizon.
    for (size_t i = 0; i < aapt.size(); ++i) {
        // Case 0 only strokes; case 1 adds a shadow and fills and strokes; case 2 also raises the
        // miter limit to 1e12.
        for (int nShadow = 0; nShadow < 3; ++nShadow) {
            SCOPED_TRACE(testing::Message() << i << (nShadow ? " with a shadow" : ""));
            CBitmapContext context(60, 60, EPixelFormat::kPremultipliedARGB);
            graphicstest::Clear(context);
            context.SetLineWidth(3);
            if (nShadow > 0)
                context.SetShadowWithColor({2, -2}, 3, CColor{0, 0, 0, 0.5});
            if (nShadow == 2)
                context.SetMiterLimit(1e12);
            context.MoveToPoint(aapt[i][0].x, aapt[i][0].y);
            for (size_t k = 1; k < aapt[i].size(); ++k)
                context.AddLineToPoint(aapt[i][k].x, aapt[i][k].y);
            context.DrawPath(nShadow > 0 ? EPathDrawingMode::kFillStroke : EPathDrawingMode::kStroke);
            const graphicstest::SInk ink = graphicstest::InkOf(context.Image().Qt());
            // A horizontal line through the image must ink every one of its 60 columns.
            if (i == 0) {
                EXPECT_EQ(ink.Width(), 60);
            } else if (i == 1) {
                // A near-vertical line must ink every one of the 60 rows.
                EXPECT_EQ(ink.Height(), 60);
            } else if (i == 2 && nShadow == 0) {
                // The path outside the image, stroked without a shadow, must change no pixel; the
                // remaining paths are only required to draw without failing.
                EXPECT_EQ(ink.nCount, 0);
            }
        }
    }
}

}  // namespace
