/*
 * Tests how map features are styled. The first group draws sample features onto a recording
 * context and checks the recorded calls: the per-layer scale functions, which class codes have a
 * style, and the strokes, widths, dashes, fills and shadows chosen by variant, layer, second code
 * and attributes. Feature builds the samples, Drawn captures one Draw call's log, StrokedVariants
 * lists the variants that stroke, and Widths pulls the line widths out of a log. The second group
 * renders sheets of style samples into a bitmap and compares them pixel by pixel with golden PNGs,
 * allowing a small difference per cell. Setting an environment variable rewrites the goldens
 * instead of comparing.
 */
#include "mapdata/Symbology.h"

#include "mapdata/DigitalMapFeature.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"
#include "DrawingTestSupport.h"
#include "GoldenImages.h"
#include "TestSupport.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using platform::CRecordingContext;

namespace {

using namespace drawingtest;

// One open path of three points, an L with legs of 100 units. It is the default shape, so logs
// show it as "MoveToPoint 0 0", "AddLineToPoint 100 0", "AddLineToPoint 100 100".
const std::vector<VPath> kLine = {{{0, 0}, {100, 0}, {100, 100}}};

std::unique_ptr<CDigitalMapFeature> Feature(int p_nClass, std::vector<SSampleAttribute> p_aAttributes = {},
                                            int p_nSecondCode = 0, std::vector<VPath> p_aPaths = kLine)
{
    auto pFeature = MakeSampleFeature(p_nClass, p_nSecondCode, p_aAttributes, p_aPaths);
    // A failed construction is recorded as a test failure without stopping the test, and the null
    // pointer is still returned.
    EXPECT_NE(nullptr, pFeature);
    return pFeature;
}

// What one Draw call asked of the context.
std::vector<std::string> Drawn(CDigitalMapFeature* p_pFeature, int p_nVariant, EDrawLayer p_eLayer = kDrawLayer2)
{
    // A fresh context per call means the log holds only this one Draw, and the drawing state
    // starts from its defaults.
    CRecordingContext context;
    Draw(p_pFeature, &context, p_nVariant, p_eLayer);
    return context.Log();
}

// The variants 0 … 17 in which the feature strokes anything.
std::vector<int> StrokedVariants(CDigitalMapFeature* p_pFeature, EDrawLayer p_eLayer = kDrawLayer2)
{
    std::vector<int> an;
    // Only variants 0 to 17 are probed, so an expected list can never name a variant outside that
    // range.
    for (int v = 0; v <= 17; ++v)
        if (Count(Drawn(p_pFeature, v, p_eLayer), "StrokePath") > 0)
            an.push_back(v);
    return an;
}

// Line widths set, in order.
std::vector<std::string> Widths(const std::vector<std::string>& p_astrLog)
{
    std::vector<std::string> astr;
    for (const std::string& str : p_astrLog)
        if (str.rfind("SetLineWidth ", 0) == 0)
            astr.push_back(str.substr(13));
    return astr;
}

TEST(Symbology, ScaleFunctionsByLayer)
{
    struct SCase {
        double (*pfn)(EDrawLayer, int);
        int nBase;
        double adExpected[5];
    };
    // The expected values imply these per-layer factors for layers 0 to 4: line widths 6, 3, 1,
    // 1/2 and 1/4; radii 5, 3, 1, 1/2 and 1/5, truncated (15 gives 7 and 3, and 24 gives 12 and
    // 4); dash lengths 5, 3, 1, 1/2 and 1/4.
    const SCase aCases[] = {
        {LineWidth, 18, {108, 54, 18, 9, 4.5}},
        {LineWidth, 15, {90, 45, 15, 7.5, 3.75}},
        {Radius, 15, {75, 45, 15, 7, 3}},
        {Radius, 24, {120, 72, 24, 12, 4}},
        {DashLength, 110, {550, 330, 110, 55, 27.5}},
    };
    for (const SCase& c : aCases)
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(c.adExpected[n], c.pfn(static_cast<EDrawLayer>(n), c.nBase)) << c.nBase << " layer " << n;
    // Layer values outside 0 to 4, such as 7 here and -1 below, return the base unchanged.
    EXPECT_EQ(18, LineWidth(static_cast<EDrawLayer>(7), 18)) << "unknown layers keep the base";
    EXPECT_EQ(15, Radius(static_cast<EDrawLayer>(-1), 15));
    // The picture scale follows the dash factors: 0.5 × 5 = 2.5 at layer 0 and 0.5 / 4 = 0.125 at
    // layer 4.
    EXPECT_EQ(2.5, PictureScale(kDrawLayer0, 0.5));
    EXPECT_EQ(0.125, PictureScale(kDrawLayer4, 0.5));
    // Widths and quotients in single precision, dash products in integers.
    EXPECT_EQ(100663296, LineWidth(kDrawLayer0, 16777217));
    EXPECT_EQ(83886085, DashLength(kDrawLayer0, 16777217));
    // The halved dash at layer 3 is 8388608, the same whether 16777217 is rounded to a float first
    // or divided as an integer.
    EXPECT_EQ(8388608, DashLength(kDrawLayer3, 16777217));
}

TEST(Symbology, KnowsExactlyTheStyledCodes)
{
    const std::vector<int> anCodes = SymbologyClassCodes();
    // The total count pins the style table, so adding or removing a styled class code must update
    // this number.
    EXPECT_EQ(351u, anCodes.size());
    for (int n : {5, 8, 26, 122, 340, 2014, 2999, 3027, 4207, 5004, 5338, 5429})
        EXPECT_TRUE(HasSymbology(n)) << n;
    // Asked for by the draw order, but without a style.
    for (int n : {15, 2151, 4204, 0, 65535})
        EXPECT_FALSE(HasSymbology(n)) << n;
    // Class 2151 has no style, so even a named feature of it records nothing at all.
    auto pUnknown = Feature(2151, {{1123, 0, "Name"}});
    EXPECT_TRUE(Drawn(pUnknown.get(), 0).empty());
}

TEST(Symbology, LayerScaledLineAndDisc)
{
    auto pLine = Feature(5);
    auto pDisc = Feature(12);
    // Class 5 uses line width base 18 and class 12 uses disc radius base 15, as in the scale table
    // above.
    const char* aszWidths[5] = {"108", "54", "18", "9", "4.5"};
    const char* aszRadii[5] = {"75", "45", "15", "7", "3"};
    for (int n = 0; n < 5; ++n) {
        const auto eLayer = static_cast<EDrawLayer>(n);
        EXPECT_EQ(std::vector<std::string>{aszWidths[n]}, Widths(Drawn(pLine.get(), 0, eLayer)));
        // The disc is a full circle around the origin, from 0 to 2π written as 6.28318530718,
        // drawn clockwise (flag 1).
        EXPECT_EQ(1, Count(Drawn(pDisc.get(), 0, eLayer), std::string("AddArc 0 0 ") + aszRadii[n] + " 0 6.28318530718 1"));
    }
    // At layer 2, variant 9 strokes with width 9, where variant 0 strokes with 18.
    EXPECT_EQ(std::vector<std::string>{"9"}, Widths(Drawn(pLine.get(), 9))) << "an unrequested variant still draws";
}

TEST(Symbology, ContourVariantsBySecondCode)
{
    struct SCase {
        int nSecondCode;
        const char* szStatus;
        std::vector<int> anVariants;
    };
    // Each case lists exactly the variants that stroke class 26 for that second code, some of them
    // with a status attribute.
    const SCase aCases[] = {
        {0, nullptr, {1, 4, 6, 8, 10, 12, 14}},
        {-200, nullptr, {1, 3, 5, 7, 9, 12, 14}},
        {250, nullptr, {0, 7, 9, 11, 15}},
        {100, "supplementary", {2, 3, 7, 9, 13, 14}},
    };
    for (const SCase& c : aCases) {
        std::vector<SSampleAttribute> aAttributes;
        if (c.szStatus)
            aAttributes.push_back({10009, 0, c.szStatus});  // the fall-back when 1023 is missing
        auto pFeature = Feature(26, aAttributes, c.nSecondCode);
        EXPECT_EQ(c.anVariants, StrokedVariants(pFeature.get())) << c.nSecondCode;
    }
    // Water contours draw every feature in variant 5 or 6 and nothing above 10.
    auto pWater = Feature(2009, {}, 250);
    // With no attributes, second code 250 on class 2009 strokes only variants 0, 5, 7 and 9.
    EXPECT_EQ((std::vector<int>{0, 5, 7, 9}), StrokedVariants(pWater.get()));
}

TEST(Symbology, TracksByTrafficWithFallBack)
{
    auto pNone = Feature(8);
    // With no traffic attribute the track strokes variants 1 to 5 and 8. Foot traffic, given only
    // through attribute 10038, moves it to variants 0, 6 and 8.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 8}), StrokedVariants(pNone.get()));
    auto pFoot = Feature(8, {{10038, 0, "foot traffic"}});
    EXPECT_EQ((std::vector<int>{0, 6, 8}), StrokedVariants(pFoot.get()));
    // When both attributes are present, attribute 1008 decides, and "vehicle" adds variant 7 to
    // the list for no attribute.
    auto pFirstWins = Feature(8, {{1008, 0, "vehicle"}, {10038, 0, "foot traffic"}});
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 7, 8}), StrokedVariants(pFirstWins.get()));
    // Layer 1 gives a foot track width 60.
    EXPECT_EQ(std::vector<std::string>{"60"}, Widths(Drawn(pFoot.get(), 0, kDrawLayer1)));
}

TEST(Symbology, StreamsByLayerAndName)
{
    auto pPlain = Feature(122);
    // Attribute 1001 counts by being present: it has no text here, yet it turns on the layer 0 and
    // 1 strokes that the plain stream lacks.
    auto pNamed = Feature(122, {{1001, 0, nullptr}});
    EXPECT_TRUE(Drawn(pPlain.get(), 0, kDrawLayer0).empty());
    EXPECT_TRUE(Drawn(pPlain.get(), 0, kDrawLayer1).empty());
    EXPECT_EQ(std::vector<std::string>{"10"}, Widths(Drawn(pPlain.get(), 0, kDrawLayer2)));
    EXPECT_EQ(std::vector<std::string>{"60"}, Widths(Drawn(pNamed.get(), 0, kDrawLayer0)));
    EXPECT_EQ(std::vector<std::string>{"45"}, Widths(Drawn(pNamed.get(), 0, kDrawLayer1)));
    // Variant 2 at layer 3 keeps the named stream at width 45.
    EXPECT_EQ(std::vector<std::string>{"45"}, Widths(Drawn(pNamed.get(), 2, kDrawLayer3)));
}

TEST(Symbology, MetalledRoad)
{
    // Attribute 4000 carries the road width as a number (40), and 1080 "metalled" adds the dashed
    // centre line.
    auto pRoad = Feature(2014, {{4000, 40, nullptr}, {1080, 0, "metalled"}});
    const std::vector<std::string> astrCasing = Drawn(pRoad.get(), 3);
    EXPECT_EQ(1, Count(astrCasing, "SetLineCap round"));
    EXPECT_EQ(1, Count(astrCasing, "SetStrokeColor 0.250980406999588 0.250980406999588 0.250980406999588 1"));
    // The casing in variant 3 takes the attribute width of 40 directly.
    EXPECT_EQ(std::vector<std::string>{"40"}, Widths(astrCasing));

    const std::vector<std::string> astr = Drawn(pRoad.get(), 0);
    // Variant 0 strokes a white centre 25 wide, then the same path with an orange dash of 110 on
    // and 90 off and a square cap. It then resets the dash but not the cap. The width of 25 is 40
    // less 15, which fits the next test, where widths of 15 or less draw no centre.
    const std::vector<std::string> astrExpected = {
        "SetLineCap round",
        "SetStrokeColor 1 1 1 1",
        "SetLineWidth 25",
        "BeginPath",
        "MoveToPoint 0 0",
        "AddLineToPoint 100 0",
        "AddLineToPoint 100 100",
        "StrokePath",
        "SetStrokeColor 0.9019607901573181 0.3137255012989044 0.03921568766236305 1",
        "SetLineWidth 25",
        "SetLineDash 0 [110 90]",
        "SetLineCap square",
        "BeginPath",
        "MoveToPoint 0 0",
        "AddLineToPoint 100 0",
        "AddLineToPoint 100 100",
        "StrokePath",
        "SetLineDash 0 []",
    };
    EXPECT_EQ(astrExpected, astr);
    // Without attribute 1083, variant 1 strokes nothing for this class.
    EXPECT_EQ(0, Count(Drawn(pRoad.get(), 1), "StrokePath")) << "no attribute 1083: variant 0 only";

    // The square cap stays for the class's next feature, which sets its own.
    CRecordingContext context;
    Draw(pRoad.get(), &context, 0, kDrawLayer2);
    // The square cap of the dashed centre is still in the context after the draw.
    EXPECT_EQ(platform::ELineCap::kSquare, context.State().eCap);
    auto pGravel = Feature(2014, {{4000, 40, nullptr}});
    context.ClearLog();
    Draw(pGravel.get(), &context, 0, kDrawLayer2);
    // The gravel road sets its own round cap, uses no dash, and also gets width 25 from the same
    // attribute width.
    EXPECT_EQ(platform::ELineCap::kRound, context.State().eCap);
    EXPECT_EQ(0, Count(context.Log(), "SetLineDash"));
    EXPECT_EQ(std::vector<std::string>{"25"}, Widths(context.Log()));
}

TEST(Symbology, RoadWidthsFromAttributesStayDrawable)
{
    // No wider than the casing: the centre has nothing to draw.
    for (float f : {15.0f, 10.0f, 0.0f, -1e30f}) {
        // A width of at most 15, down to a huge negative value, leaves the centre with nothing to
        // stroke.
        auto pRoad = Feature(2014, {{4000, f, nullptr}, {1080, 0, "metalled"}});
        EXPECT_EQ(0, Count(Drawn(pRoad.get(), 0), "StrokePath")) << f;
    }
    // Non-finite and near-maximal float widths must still yield widths between 0 and 20000 for the
    // casing at layer 0, where widths are multiplied by 6, and at most 2000 for class 2090.
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
        auto pRoad = Feature(2014, {{4000, f, nullptr}});
        for (const std::string& str : Widths(Drawn(pRoad.get(), 3, kDrawLayer0))) {
            const double d = std::stod(str);
            EXPECT_TRUE(d >= 0 && d <= 20000) << f << ": " << str;
        }
        auto pFixed = Feature(2090, {{4000, f, nullptr}});
        for (const std::string& str : Widths(Drawn(pFixed.get(), 0)))
            EXPECT_TRUE(std::stod(str) <= 2000) << f << ": " << str;
    }
}

TEST(Symbology, FixedRoadsAndRoutes)
{
    // A width of 12.7 with metalled and 1083 present gives nothing in variant 0 and two strokes in
    // variant 1.
    auto p2070 = Feature(2070, {{4000, 12.7f, nullptr}, {1080, 0, "metalled"}, {1083, 0, nullptr}});
    EXPECT_EQ(0, Count(Drawn(p2070.get(), 0), "StrokePath"));
    const std::vector<std::string> astr = Drawn(p2070.get(), 1);
    // Both variant 1 strokes have width 12, the 12.7 cut down, and one has a dash of 73.333… on
    // and 60 off.
    EXPECT_EQ((std::vector<std::string>{"12", "12"}), Widths(astr));
    EXPECT_EQ(1, Count(astr, "SetLineDash 0 [73.33333333333333 60]"));
    // The variant 3 casing of this class is 28 wide.
    EXPECT_EQ(std::vector<std::string>{"28"}, Widths(Drawn(p2070.get(), 3)));

    // Vehicle tracks are plain unless their category names a road, in any case.
    struct SCase {
        const char* szCategory;
        const char* szDash;
    };
    // A category containing "road", in any letter case, and a missing category both give the
    // 100/40 dash, while "Forestry track" gets the four-part dash.
    const SCase aCases[] = {
        {"Forestry track", "SetLineDash 0 [80 20 30 20]"},
        {"Forest Road", "SetLineDash 0 [100 40]"},
        {"old roadway", "SetLineDash 0 [100 40]"},
        {nullptr, "SetLineDash 0 [100 40]"},
    };
    for (const SCase& c : aCases) {
        std::vector<SSampleAttribute> a = {{1101, 0, "vehicle"}};
        if (c.szCategory)
            a.push_back({1001, 0, c.szCategory});
        auto pRoute = Feature(171, a);
        EXPECT_EQ(1, Count(Drawn(pRoute.get(), 0), c.szDash)) << (c.szCategory ? c.szCategory : "none");
    }
    // A poled route at layer 3 variant 1 uses the 15/50 dash and width 22.5.
    auto pPoled = Feature(171, {{1102, 0, "poled route"}});
    const std::vector<std::string> astrPoled = Drawn(pPoled.get(), 1, kDrawLayer3);
    EXPECT_EQ(1, Count(astrPoled, "SetLineDash 0 [15 50]"));
    EXPECT_EQ(std::vector<std::string>{"22.5"}, Widths(astrPoled));
}

TEST(Symbology, ShadowedAreasAndBand)
{
    auto pArea = Feature(2025, {}, 0, {{{0, 0}, {100, 0}, {100, 100}}});
    const std::vector<std::string> astr = Drawn(pArea.get(), 2);
    // The shadow is the first call: offset (0, -10), blur 4, opaque black. It is cleared by the
    // last call, so it applies only to this area's fill.
    EXPECT_EQ("SetShadowWithColor 0 -10 4 0 0 0 1", astr.front());
    // The fill is translucent black, and the band below uses a translucent green with nonzero
    // winding.
    EXPECT_EQ(1, Count(astr, "SetFillColor 0 0 0 0.17647058823529413"));
    EXPECT_EQ("SetShadowWithColor 0 0 0 none", astr.back());

    auto pBand = Feature(2999);
    const std::vector<std::string> astrBand = Drawn(pBand.get(), 0);
    EXPECT_EQ(1, Count(astrBand, "SetFillColor 0 0.250980406999588 0 0.3764705882352941"));
    EXPECT_EQ(1, Count(astrBand, "FillPath nonzero"));
}

TEST(Symbology, EveryCodeVariantAndLayerDrawsSafely)
{
    // Extreme numeric attributes and every text attribute the styles test for are set together, so
    // every code takes its attribute-driven branches.
    const std::vector<SSampleAttribute> aAttributes = {
        {1123, 0, "Tarn\tHut"}, {4000, 1e9f, nullptr}, {4005, -4e9f, nullptr}, {2004, 1e30f, nullptr},
        {1080, 0, "metalled"}, {1083, 0, nullptr},     {1001, 0, "Road"},       {1101, 0, "vehicle"},
    };
    // The shapes are two paths with a square and a triangle, a single point, and two identical
    // points.
    const std::vector<std::vector<VPath>> aaShapes = {
        {{{0, 0}, {500, 0}, {500, 500}, {0, 500}}, {{100, 100}, {200, 100}, {200, 200}}},
        {{{7, 7}}},
        {{{7, 7}, {7, 7}}},
    };
    for (int nCode : SymbologyClassCodes()) {
        for (const std::vector<VPath>& aShape : aaShapes) {
            for (int nSecond : {-32768, 250}) {
                auto pFeature = Feature(nCode, aAttributes, nSecond, aShape);
                for (int n = -1; n <= 5; ++n) {
                    CRecordingContext context;
                    // The half scale makes the draws run under a CTM other than identity.
                    context.ScaleCTM(0.5, 0.5);
                    for (int v = -1; v <= 17; ++v)
                        Draw(pFeature.get(), &context, v, static_cast<EDrawLayer>(n));
                    // One context takes all variants -1 to 17 at a layer. Because no dash or
                    // shadow remains afterwards, each draw must reset every dash and shadow it
                    // set.
                    EXPECT_TRUE(context.State().adDash.empty()) << nCode;
                    EXPECT_FALSE(context.State().shadow.has_value()) << nCode;
                }
            }
        }
        // Features without points are skipped whatever their class.
        auto pNoPaths = Feature(nCode, aAttributes, 0, {});
        auto pEmptyPaths = Feature(nCode, aAttributes, 0, {{}, {}});
        // A feature with no paths, or with only empty paths, records nothing, even on a variant
        // and layer that would otherwise draw.
        EXPECT_TRUE(Drawn(pNoPaths.get(), 0).empty()) << nCode;
        EXPECT_TRUE(Drawn(pEmptyPaths.get(), 1, kDrawLayer0).empty()) << nCode;
    }
}

}  // namespace

// --- Golden style sheets ---

namespace {

// One sample on a sheet: the feature class, the variant drawn, the second code and the attributes
// given to DrawStyleSample.
struct SSheetCell {
    int nClass;
    int nVariant;
    int nSecondCode;
    std::vector<SSampleAttribute> aAttributes;
};

// Side length of a sheet cell in pixels. It is also used when mapping differing pixels back to
// cells.
constexpr int kSheetCell = 96;

// Cells of kSheetCell pixels, four a row, each showing a square of 512 m
// drawn at layer 2 (patterns: at a = 96 / 512).
platform::CImage RenderSheet(const std::vector<SSheetCell>& p_aCells)
{
    unsigned short anSeed[3] = {0x330E, 0xABCD, 0x1234};
    // seed48 seeds the drand48 generators, so any drawing that uses them repeats exactly between
    // runs and against the goldens.
    seed48(anSeed);
    // Rows are rounded up, so 20 cells give 5 rows and a 384 × 480 sheet.
    const int nRows = (static_cast<int>(p_aCells.size()) + 3) / 4;
    platform::CBitmapContext context(4 * kSheetCell, nRows * kSheetCell, platform::EPixelFormat::kRGBX);
    context.SetFillColor({1, 1, 1, 1});
    // A white background makes empty cells and unpainted parts compare as white.
    context.FillRect({0, 0, 4.0 * kSheetCell, 1.0 * nRows * kSheetCell});
    for (size_t i = 0; i < p_aCells.size(); ++i) {
        const SSheetCell& cell = p_aCells[i];
        context.SaveGState();
        // Row offsets count down from nRows - 1, so in image coordinates, whose y runs downward,
        // cell i sits in row i / 4 from the top. The cell lookup in ExpectMatchesGolden relies on
        // this.
        context.TranslateCTM(static_cast<double>(i % 4) * kSheetCell, static_cast<double>(nRows - 1 - i / 4) * kSheetCell);
        context.ClipToRect({0, 0, kSheetCell, kSheetCell});
        // 96 / 512 = 0.1875 fits the 512 m sample square into one cell.
        context.ScaleCTM(kSheetCell / 512.0, kSheetCell / 512.0);
        DrawStyleSample(&context, cell.nClass, cell.nSecondCode, cell.nVariant, kDrawLayer2, 512, "Tarn Hut",
                        cell.aAttributes);
        // Restoring undoes this cell's translation, clip and scale before the next cell is placed.
        context.RestoreGState();
    }
    return context.Image();
}

void ExpectMatchesGolden(const std::vector<SSheetCell>& p_aCells, const std::string& p_strName)
{
    const platform::CImage actual = RenderSheet(p_aCells);
    const std::string strGolden = testsupport::Fixture("symbology/" + p_strName + ".png");
    // With the variable set, the rendered sheet becomes the golden and nothing is compared.
    if (std::getenv("OROGRAF_UPDATE_GOLDENS")) {
        ASSERT_TRUE(actual.WritePng(strGolden));
        return;
    }
    // Both images are converted to RGBX8888 so that pixels compare in the same format.
    const QImage expected = QImage(QString::fromStdString(strGolden)).convertToFormat(QImage::Format_RGBX8888);
    const QImage image = actual.Qt().convertToFormat(QImage::Format_RGBX8888);
    ASSERT_FALSE(expected.isNull()) << "missing " << strGolden << " (OROGRAF_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected.size(), image.size()) << p_strName;
    std::vector<int> anDiffering(p_aCells.size(), 0);
    const int nDiffering = testsupport::CompareGolden(image, expected, [&](int p_x, int p_y) {
        // Each differing pixel is charged to the cell it lies in. The index check skips blank
        // places in a partly filled last row.
        const size_t iCell = static_cast<size_t>(p_y / kSheetCell * 4 + p_x / kSheetCell);
        if (iCell < anDiffering.size())
            ++anDiffering[iCell];
    });
    // Up to 2 % of a cell may move with the installed fonts.
    const int nAllowed = kSheetCell * kSheetCell / 50;
    bool bFailed = false;
    for (size_t i = 0; i < p_aCells.size(); ++i) {
        if (anDiffering[i] > nAllowed) {
            bFailed = true;
            ADD_FAILURE() << p_strName << ": cell " << i << " (class " << p_aCells[i].nClass << ", variant "
                          << p_aCells[i].nVariant << ") differs in " << anDiffering[i] << " pixels";
        }
    }
    if (bFailed) {
        // Beside the test's working folder (the build tree), which outlives the test's home.
        const std::string strActual = std::filesystem::current_path().string() + "/" + p_strName + "-actual.png";
        actual.WritePng(strActual);
        ADD_FAILURE() << "rendered sheet written to " << strActual << "; " << nDiffering << " pixels differ in all";
    }
}

TEST(SymbologyGolden, LinesPointsAndAreas)
{
    // Twenty cells fill five full rows, each cell naming class, variant, second code and
    // attributes.
    ExpectMatchesGolden(
        {
            {5, 0, 0, {}},
            {6, 0, 0, {}},
            {22, 0, 0, {}},
            {26, 1, 100, {}},
            {48, 0, 0, {}},
            {93, 0, 0, {{1062, 0, "gas"}}},
            {104, 1, 0, {}},
            {106, 0, 0, {}},
            {122, 0, 0, {{1001, 0, "Tarn Stream"}}},
            {126, 0, 0, {}},
            {160, 0, 0, {{1094, 0, "hot"}}},
            {171, 0, 0, {{1101, 0, "vehicle"}, {1001, 0, "Track"}}},
            {309, 0, 0, {}},
            {317, 0, 0, {}},
            {333, 0, 0, {}},
            {2014, 0, 0, {{4000, 40, nullptr}, {1080, 0, "metalled"}}},
            {2024, 2, 0, {}},
            {2051, 0, 0, {{4000, 30, nullptr}, {1080, 0, "sealed"}, {1083, 0, nullptr}}},
            {2999, 0, 0, {}},
            {3004, 0, 0, {}},
        },
        "styles");
}

TEST(SymbologyGolden, PatternsAndTexts)
{
    // Twenty cells again, five rows of four.
    ExpectMatchesGolden(
        {
            {304, 0, 0, {}}, {308, 0, 0, {}}, {312, 0, 0, {}}, {318, 0, 0, {}}, {321, 0, 0, {}},
            {322, 0, 0, {}}, {323, 0, 0, {}}, {325, 0, 0, {}}, {336, 0, 0, {}}, {338, 0, 0, {}},
            {339, 0, 0, {}}, {340, 0, 0, {}}, {342, 0, 0, {}}, {348, 0, 0, {}}, {2003, 0, 0, {}},
            {2005, 0, 0, {{2004, 0.5f, nullptr}}}, {2027, 0, 0, {}}, {2040, 0, 0, {{4005, 128, nullptr}}},
            {2150, 0, 0, {}}, {3020, 0, 0, {}},
        },
        "patterns-texts");
}

}  // namespace
