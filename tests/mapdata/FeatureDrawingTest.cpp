/*
 * Draws sample features through the feature-drawing routines and checks the result in one of two
 * ways: as the call strings a recording context logs, or as the pixels of a bitmap context read
 * back with Pixel. The text tests trace one tab-split, rotated, haloed, faded or centred label
 * from DrawFeatureText into font sizes and baseline coordinates. The remaining tests cover filled
 * rings with and without voids, outlined discs, and dashed and alpha-weighted lines. In the logs,
 * the colour 0x0000FF shows up as fill 1 0 0 1, so the lowest byte of a colour is red.
 */
#include "mapdata/FeatureDrawing.h"

#include "mapdata/DigitalMapFeature.h"
#include "mapdata/Symbology.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/system/NumberText.h"

#include "DrawingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::CBitmapContext;
using platform::CRecordingContext;
using platform::EPixelFormat;

namespace {

using namespace drawingtest;

// A text feature: its path runs 100 m down from (1000, 2000), with a
// second point 60 m east of the first for centring.
std::unique_ptr<CDigitalMapFeature> TextFeature(std::vector<SSampleAttribute> p_aAttributes = {})
{
    return MakeSampleFeature(2003, 0, p_aAttributes, {{{1000, 2000}, {1060, 2000}, {1000, 1900}}});
}

// Draws into a fresh recording context each time, so the returned log holds only this one call's
// drawing, in the order it was made.
std::vector<std::string> TextLog(CDigitalMapFeature* p_pFeature, char const* p_szText, int p_nHalo = 0,
                                 bool p_bCentred = false, bool p_bDark = false, bool p_bItalic = false)
{
    CRecordingContext context;
    DrawFeatureText(p_pFeature, &context, p_szText, 0x0000FF, p_bItalic, p_nHalo, p_bCentred, p_bDark);
    return context.Log();
}

TEST(FeatureDrawing, TwoLineTextHangsBelowItsFirstPoint)
{
    auto pFeature = TextFeature();
    const std::vector<std::string> astr = TextLog(pFeature.get(), "Tarn\tHut");
    // The two lines share the height of one line: 42.5 here, against 85 for the single italic line
    // further down.
    EXPECT_EQ(1, Count(astr, "SelectFont 42.500001192092896 Verdana Bold"));
    // Each baseline steps down by one font size from the first point: 2000 − 42.5 = 1957.5, then
    // 1957.5 − 42.5 = 1915. The trailing digits come from single-precision rounding.
    EXPECT_EQ((std::vector<std::string>{"ShowTextAtPoint 1000 1957.499998807907 \"Tarn\"",
                                        "ShowTextAtPoint 1000 1914.9999976158142 \"Hut\""}),
              Matching(astr, "ShowTextAtPoint"));
    // One identity text matrix per line, because the feature has no angle attribute.
    EXPECT_EQ(2, Count(astr, "SetTextMatrix 1 0 0 1 0 0"));
    // Drawing leaves the split lines stored on the feature.
    EXPECT_EQ(2, pFeature->TextLines().Count());
    // A single line gets the full 85, and italic adds "Italic" to the font name.
    EXPECT_EQ(1, Count(TextLog(pFeature.get(), "Kea", 0, false, false, true), "SelectFont 85.00000238418579 Verdana Bold Italic"));
}

TEST(FeatureDrawing, TextTurnsCounterClockwiseAboutItsFirstPoint)
{
    // Attribute 2004 carries the angle in radians; here it is π/2.
    auto pFeature = TextFeature({{2004, 1.5707963f, nullptr}});
    const std::vector<std::string> astr = Matching(TextLog(pFeature.get(), "Tarn"), "ShowTextAtPoint");
    ASSERT_EQ(1u, astr.size());
    // The baseline 85 m below the point turns to 85 m east of it.
    double x = 0, y = 0;
    // ScanNumbers returns how many numbers it read, so 2 means both coordinates were found.
    ASSERT_EQ(2, platform::ScanNumbers(astr[0].c_str(), "ShowTextAtPoint %lf %lf", &x, &y));
    // The unrotated baseline offset (0, −85) turned 90° counter-clockwise becomes (+85, 0), which
    // gives x = 1000 + 85 and y = 2000.
    EXPECT_NEAR(1085, x, 1e-3);
    EXPECT_NEAR(2000, y, 1e-3);

    // In pixels: the letters run up the left of the point instead of along it.
    for (float fAngle : {0.0f, 1.5707963f}) {
        // The anchor is at (100, 150), and the path runs 40 units down from it.
        auto pText = MakeSampleFeature(2003, 0, {{2004, fAngle, nullptr}}, {{{100, 150}, {100, 110}}});
        CBitmapContext context(256, 256, EPixelFormat::kRGBX);
        DrawFeatureText(pText.get(), &context, "HHHH", 0xFFFFFF, false, 0, false, false);
        int nMinX = 256, nMaxX = -1, nMinY = 256, nMaxY = -1;
        for (int py = 0; py < 256; ++py)
            for (int px = 0; px < 256; ++px)
                if (Pixel(context, px, py)[0] > 128) {
                    nMinX = std::min(nMinX, px), nMaxX = std::max(nMaxX, px);
                    nMinY = std::min(nMinY, py), nMaxY = std::max(nMaxY, py);
                }
        ASSERT_GE(nMaxX, 0) << "letters drawn";
        if (fAngle == 0) {
            EXPECT_GT(nMaxX - nMinX, nMaxY - nMinY);
            EXPECT_GE(nMinX, 100);
            // Unrotated letters hang at or below the anchor and start at or right of it.
            EXPECT_LE(nMaxY, 150);
        } else {
            EXPECT_LT(nMaxX - nMinX, nMaxY - nMinY);
            // Turned letters rise from the anchor, allowing up to 2 pixels below it, and stay
            // within 36 pixels east of it.
            EXPECT_GE(nMinY, 148);
            EXPECT_GE(nMinX, 100);
            EXPECT_LE(nMaxX, 136);
        }
    }
}

TEST(FeatureDrawing, HaloOpacityAndCentring)
{
    auto pFeature = TextFeature();
    struct SCase {
        int nHalo;
        bool bDark;
        const char* szMode;
        const char* szStroke;  // null: no stroke colour set
    };
    // Halo 0 fills only and sets no stroke colour. Halo 3 adds a stroke that is 3 wide and white
    // at half opacity, or black and opaque when the dark flag is set.
    const SCase aCases[] = {
        {0, false, "SetTextDrawingMode fill", nullptr},
        {3, false, "SetTextDrawingMode fillstroke", "SetStrokeColor 1 1 1 0.5"},
        {3, true, "SetTextDrawingMode fillstroke", "SetStrokeColor 0 0 0 1"},
    };
    for (const SCase& c : aCases) {
        const std::vector<std::string> astr = TextLog(pFeature.get(), "Tarn", c.nHalo, false, c.bDark);
        EXPECT_EQ(1, Count(astr, c.szMode)) << c.nHalo;
        EXPECT_EQ(c.szStroke ? 1 : 0, Count(astr, "SetStrokeColor")) << c.nHalo;
        if (c.szStroke) {
            EXPECT_EQ(1, Count(astr, c.szStroke));
            EXPECT_EQ(1, Count(astr, "SetLineWidth 3"));
        }
        // The fill stays opaque red whatever the halo.
        EXPECT_EQ(1, Count(astr, "SetFillColor 1 0 0 1"));
    }
    // Attribute 4005 fades the letters; values beyond 0 … 255 stay within opacity 0 … 1.
    for (auto [f, sz] : {std::pair{255.0f, "SetFillColor 1 0 0 0"}, std::pair{300.0f, "SetFillColor 1 0 0 0"},
                         std::pair{-80.0f, "SetFillColor 1 0 0 1"}, std::pair{51.0f, "SetFillColor 1 0 0 0.800000011920929"}}) {
        auto pFaded = TextFeature({{4005, f, nullptr}});
        EXPECT_EQ(1, Count(TextLog(pFaded.get(), "Tarn"), sz)) << f;
    }
    // Centred on the 60 m to the second point; the recording context
    // measures 0.6 em a character.
    const std::vector<std::string> astr = TextLog(pFeature.get(), "Tarn", 3, true);
    // Centring sets the invisible drawing mode exactly once, alongside the visible text.
    EXPECT_EQ(1, Count(astr, "SetTextDrawingMode invisible"));
    // 4 characters at 85 m are 204 m wide: x = 1000 + (60 − 204) / 2.
    EXPECT_EQ(1, Count(astr, "ShowTextAtPoint 927.999997138977 1914.9999976158142 \"Tarn\""));
}

TEST(FeatureDrawing, TextNeedsATextAndExactlyOnePath)
{
    auto pFeature = TextFeature();
    // A null text logs nothing at all.
    EXPECT_TRUE(TextLog(pFeature.get(), nullptr).empty());
    // An empty text may still log state changes, but it shows no text.
    EXPECT_EQ(0, Count(TextLog(pFeature.get(), ""), "ShowText"));
    auto pTwoPaths = MakeSampleFeature(2003, 0, {}, {{{0, 0}, {0, 10}}, {{5, 5}, {5, 0}}});
    // Text is drawn only for a feature with exactly one path, and a path with no points also draws
    // nothing.
    EXPECT_TRUE(TextLog(pTwoPaths.get(), "Tarn").empty());
    auto pNoPoints = MakeSampleFeature(2003, 0, {}, {{}});
    EXPECT_TRUE(TextLog(pNoPoints.get(), "Tarn").empty());
}

TEST(FeatureDrawing, HaloPixels)
{
    // Black letters on mid grey: a white halo lightens round them, a dark one darkens.
    auto pText = MakeSampleFeature(2003, 0, {}, {{{20, 100}, {20, 40}}});
    // Case 0 draws without a halo, case 1 with a 3-wide white halo, and case 2 with a 3-wide dark
    // halo.
    for (int nCase = 0; nCase < 3; ++nCase) {
        CBitmapContext context(200, 120, EPixelFormat::kRGBX);
        context.SetFillColor({0.5, 0.5, 0.5, 1});
        context.FillRect({0, 0, 200, 120});
        DrawFeatureText(pText.get(), &context, "HI", 0x000000, false, nCase == 0 ? 0 : 3, false, nCase == 2);
        int nLighter = 0;
        for (int py = 0; py < 120; ++py)
            for (int px = 0; px < 200; ++px)
                nLighter += Pixel(context, px, py)[0] > 140;
        if (nCase == 1)
            EXPECT_GT(nLighter, 50) << "white halo";
        else
            EXPECT_EQ(0, nLighter) << nCase;
    }
}

TEST(FeatureDrawing, AreasLinesAndDiscs)
{
    // An outer square from 10 to 90 with an inner square from 40 to 60 inside it.
    const std::vector<VPath> aRings = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}};
    auto pArea = MakeSampleFeature(341, 0, {}, aRings);
    CBitmapContext covered(100, 100, EPixelFormat::kRGBX);
    // Each ring is filled on its own, so the centre at (50, 50) is red even though it lies inside
    // the inner ring.
    FillPolygons(pArea.get(), &covered, 0x0000FF);
    EXPECT_EQ((TRgb{255, 0, 0}), Pixel(covered, 50, 50)) << "each ring filled by itself covers the island";
    CBitmapContext holed(100, 100, EPixelFormat::kRGBX);
    // Here the inner ring cuts a hole, while the band between the two rings is still filled.
    FillPolygonWithVoids(pArea.get(), &holed, 0x0000FF, 1);
    EXPECT_EQ((TRgb{0, 0, 0}), Pixel(holed, 50, 50)) << "the island stays empty";
    EXPECT_EQ((TRgb{255, 0, 0}), Pixel(holed, 20, 20));

    // The outline straddles the circle, 2.5 either side.
    auto pPoint = MakeSampleFeature(12, 0, {}, {{{50, 50}}, {{0, 0}}});
    CBitmapContext disc(100, 100, EPixelFormat::kRGBX);
    // Radius 20 and outline width 5 put the fill out to 17.5 and the outline from 17.5 to 22.5.
    // Sampling at +15, +18, +21 and +23 therefore lands on fill, outline, outline and background.
    DrawCircularArea(pPoint.get(), &disc, 0x0000FF, 0x00FF00, 20, 5);
    EXPECT_EQ((TRgb{255, 0, 0}), Pixel(disc, 50 + 15, 50));
    EXPECT_EQ((TRgb{0, 255, 0}), Pixel(disc, 50 + 18, 50));
    EXPECT_EQ((TRgb{0, 255, 0}), Pixel(disc, 50 + 21, 50));
    EXPECT_EQ((TRgb{0, 0, 0}), Pixel(disc, 50 + 23, 50));
    CRecordingContext filled;
    DrawCircularArea(pPoint.get(), &filled, 0x0000FF, 0x00FF00, 20, 0);
    // With outline width 0 there are no stroke calls: one full-circle arc from 0 to 2π, filled.
    EXPECT_EQ((std::vector<std::string>{"BeginPath", "AddArc 50 50 20 0 6.28318530718 1", "SetFillColor 1 0 0 1",
                                        "DrawPath fill"}),
              filled.Log());

    // Dashes are cleared after use; paths without points are left out.
    auto pLine = MakeSampleFeature(6, 0, {}, {{}, {{0, 0}, {10, 0}}});
    CRecordingContext lines;
    const double adDash[2] = {4, 2};
    // The first path has no points, so only the second one is stroked, once.
    DrawLines(pLine.get(), &lines, 0xFF0000, 2, adDash, 2);
    EXPECT_EQ("SetLineDash 0 [4 2]", lines.Log().front());
    EXPECT_EQ("SetLineDash 0 []", lines.Log().back());
    EXPECT_EQ(1, Count(lines.Log(), "StrokePath"));
    // The context's own dash state is cleared as well, so later drawing on it is solid.
    EXPECT_TRUE(lines.State().adDash.empty());
    lines.ClearLog();
    DrawAlphaLines(pLine.get(), &lines, 0x80FF0000, 2);
    // The top byte is alpha: 0x80 / 255 = 0.50196. 0xFF sits in the third byte, so this stroke is
    // blue, with red 0.
    EXPECT_EQ("SetStrokeColor 0 0 1 0.501960813999176", lines.Log().front());
}

}  // namespace
