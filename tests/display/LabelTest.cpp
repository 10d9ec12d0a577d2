// Labels: a screen text's geometry and the font height that lets it fit
// (fixed widths), the label containers, the style table, candidate
// quadrilaterals and their scores, and how the label manager draws labels
// (on the recording backend, and a name's ink in pixels).

#include "display/BaseOrografViewPort.h"
#include "display/CoreTextLabel.h"
#include "display/NameManager.h"
#include "display/ScreenText.h"

#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextMeasurer.h"

#include "QuadOracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Every character measures half the font height wide: "Abc" at font height 100 is 150 wide.
const platform::CFixedTextMeasurer g_measurer(0.5);

// Corners in reading order: top left, top right, bottom right, bottom left.
CDigitalMapPath Quad(std::initializer_list<std::pair<int, int>> p_corners)
{
    // The bounds are calculated once all corners are set, so ProjectedBounds answers for the whole
    // quadrilateral.
    CDigitalMapPath path(static_cast<int>(p_corners.size()));
    int i = 0;
    for (auto [e, n] : p_corners)
        path.SetPoint(i++, e, n);
    path.CalculateBounds();
    return path;
}

// A quadrilateral of that length and height whose baseline turns by the angle.
CDigitalMapPath Turned(int p_nEast, int p_nNorth, double p_dLength, double p_dHeight, double p_dAngle)
{
    // u runs along the first edge at the angle, and v runs to the right of that direction. At
    // angle 0, at(0, h) lies h south, which gives top left, top right, bottom right, bottom left.
    // Corners are rounded to the nearest metre.
    const double c = std::cos(p_dAngle), s = std::sin(p_dAngle);
    const auto at = [&](double u, double v) {
        return std::pair<int, int>{static_cast<int>(std::lround(p_nEast + u * c + v * s)),
                                   static_cast<int>(std::lround(p_nNorth + u * s - v * c))};
    };
    return Quad({at(0, 0), at(p_dLength, 0), at(p_dLength, p_dHeight), at(0, p_dHeight)});
}

std::unique_ptr<CScreenText> Label(const char* p_szName, CDigitalMapPath p_path, int p_nHalo = 0,
                                   const char* p_szKey = nullptr)
{
    // Colour 0, alpha 255, neither bold nor italic, measured by the fixed measurer; the path is
    // passed as the address of the by-value parameter.
    return std::make_unique<CScreenText>(p_szName, "Verdana", &p_path, 0, 255, false, false, p_nHalo, p_szKey,
                                         &g_measurer);
}

std::vector<std::pair<int, int>> Corners(CDigitalMapPath* p_pPath)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < p_pPath->Count(); ++i)
        v.emplace_back(p_pPath->East(i), p_pPath->North(i));
    return v;
}

// ------------------------------------------------------------------ screen texts

TEST(ScreenText, InitGrowsTheQuadrilateralAndShrinksTheFontUntilEachLineFits)
{
    // Each case gives a quadrilateral and the resulting font height and text width. In every case
    // the height starts at the quadrilateral's height divided by its number of tab-separated
    // lines, and each reduction multiplies it by 0.95.
    struct SCase {
        const char* szWhat;
        const char* szName;
        CDigitalMapPath path;
        double dFontHeight;
        double dTextWidth;
    };
    // The height after ten reductions is about 59.87; the expected width in that case, 400 times
    // 0.95 to the ninth, is about 252.
    const double d95_10 = 100 * std::pow(0.95, 10);
    // In the short-first-line case, 200 by 200 with two lines starts at height 100. ABCDEF is then
    // 300 wide; after 7 reductions it is still about 209, after 8 about 199, which fits in 200.
    const SCase aCases[] = {
        {"fits at once", "Abc", Quad({{1000, 2100}, {2000, 2100}, {2000, 2000}, {1000, 2000}}), 100, 150},
        // 8 characters of half an em: 400 at 100 m; the tenth reduction
        // is not measured, so the width of the ninth stays.
        {"ten reductions at most", "ABCDEFGH", Quad({{0, 100}, {100, 100}, {100, 0}, {0, 0}}), d95_10,
         static_cast<int>(4 * 100 * std::pow(0.95, 9))},
        {"the reduced height carries to the next line", "ABCDEFGH\tB",
         Quad({{0, 200}, {100, 200}, {100, 0}, {0, 0}}), d95_10, static_cast<int>(4 * 100 * std::pow(0.95, 9))},
        {"a short first line", "AB\tABCDEF", Quad({{0, 200}, {200, 200}, {200, 0}, {0, 0}}),
         100 * std::pow(0.95, 8), static_cast<int>(3 * 100 * std::pow(0.95, 8))},
        // Mac Roman é (0x8E) measures as a character, as it is drawn.
        {"a byte above 127", "Caf\x8E", Quad({{0, 100}, {1000, 100}, {1000, 0}, {0, 0}}), 100, 200},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CDigitalMapPath path(c.path);
        auto pLabel = Label(c.szName, CDigitalMapPath(path));
        ASSERT_TRUE(pLabel->Valid());
        EXPECT_NEAR(pLabel->FontHeight(), c.dFontHeight, 1e-9);
        // TextWidth is compared exactly, so the expected widths above are truncated to whole
        // metres.
        EXPECT_EQ(pLabel->TextWidth(), c.dTextWidth);
    }
}

TEST(ScreenText, ExpandedCornersLieAnEighthOfTheHeightOutsideEverySide)
{
    auto pFlat = Label("A", Quad({{1000, 2100}, {2000, 2100}, {2000, 2000}, {1000, 2000}}));
    // Length and height come from the quadrilateral, and a baseline running east gives the
    // direction (1, 0).
    EXPECT_EQ(pFlat->Length(), 1000);
    EXPECT_EQ(pFlat->Height(), 100);
    EXPECT_EQ(pFlat->DirectionEast(), 1);
    EXPECT_EQ(pFlat->DirectionNorth(), 0);
    // 12.5 m out, truncated toward zero.
    EXPECT_EQ(Corners(pFlat->ExpandedPath()),
              (std::vector<std::pair<int, int>>{{987, 2112}, {2012, 2112}, {2012, 1987}, {987, 1987}}));
    // Turned a quarter: the baseline runs north, "up" is west.
    auto pUp = Label("A", Quad({{1000, 1000}, {1000, 1800}, {1080, 1800}, {1080, 1000}}));
    // This quadrilateral is 80 m high, so it grows by exactly 10 m on every side.
    EXPECT_EQ(Corners(pUp->ExpandedPath()),
              (std::vector<std::pair<int, int>>{{990, 990}, {990, 1810}, {1090, 1810}, {1090, 990}}));
    EXPECT_EQ(pUp->ExpandedPath()->ProjectedBounds()->Left(), 990);
}

TEST(ScreenText, QuadrilateralsFromTileBytesThatCannotHoldTextGiveNoLabel)
{
    const int nMax = INT_MAX;
    struct SCase {
        const char* szWhat;
        CDigitalMapPath path;
    };
    // The first three cases have no usable shape. In the last two, an eighth of the 1000 m height,
    // 125 m, would carry a corner past INT_MAX or below INT_MIN.
    const SCase aCases[] = {
        {"no length", Quad({{0, 100}, {0, 100}, {0, 0}, {0, 0}})},
        {"no height", Quad({{0, 0}, {100, 0}, {100, 0}, {0, 0}})},
        {"three corners", Quad({{0, 100}, {100, 100}, {100, 0}})},
        {"grown past the int range", Quad({{nMax - 1000, 1000}, {nMax - 10, 1000}, {nMax - 10, 0}, {nMax - 1000, 0}})},
        {"grown below it", Quad({{INT_MIN + 10, 1000}, {INT_MIN + 900, 1000}, {INT_MIN + 900, 0}, {INT_MIN + 10, 0}})},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        EXPECT_FALSE(Label("Name", CDigitalMapPath(c.path))->Valid());
    }
    // The same height with its right edge 200 below INT_MAX leaves room for the 125 m growth.
    EXPECT_TRUE(Label("Name", Quad({{nMax - 1000, 1000}, {nMax - 200, 1000}, {nMax - 200, 0}, {nMax - 1000, 0}}))
                    ->Valid());
}

TEST(CoreTextLabel, ColourAlphaAndTextThatIsNotUtf8)
{
    // The colour bytes run alpha, blue, green, red from the top: 0x80FF0000 is full blue at alpha
    // 128 / 255, while a zero value still comes out as opaque black.
    const platform::CColor black = CCoreTextLabel::ColourOf(0);
    EXPECT_EQ(black, (platform::CColor{0, 0, 0, 1}));
    const platform::CColor blue = CCoreTextLabel::ColourOf(0x80FF0000u);
    EXPECT_EQ(blue.b, 1);
    EXPECT_EQ(blue.r, 0);
    EXPECT_DOUBLE_EQ(blue.a, 128 / 255.0);
    // The UTF-8 bytes of "été" are three characters, 15 wide at font height 10.
    EXPECT_EQ(CCoreTextLabel("\xC3\xA9t\xC3\xA9", "Verdana", 0, false, false, 10, &g_measurer).GetTextBounds().size.width,
              15);
    // Not UTF-8: each byte a Windows-1252 character, never nothing.
    const CCoreTextLabel cafe("Caf\xE9", "Verdana", 0, false, false, 10, &g_measurer);
    EXPECT_EQ(cafe.Text(), u"Caf\u00E9");
    EXPECT_EQ(cafe.GetTextBounds().size.width, 20);
    EXPECT_EQ(CCoreTextLabel("Ab", "Verdana", 0, false, false, 10, &g_measurer).GetTextBounds().size.height, 8);
    const platform::CFont font = CCoreTextLabel::CreateFontRef("Verdana", true, true, 12);
    EXPECT_TRUE(font.Bold() && font.Italic());
}

// ------------------------------------------------------------------ containers

TEST(LabelContainers, ListsCountByKindAndKeepDuplicates)
{
    // Without a key a label counts as original, and with one as secondary; user, made by the other
    // constructor, counts as a user feature.
    CScreenTextList list;
    auto own = Label("Own", Quad({{0, 10}, {100, 10}, {100, 0}, {0, 0}}));
    auto copy = Label("Copy", Quad({{0, 10}, {100, 10}, {100, 0}, {0, 0}}), 0, "000400-000000");
    CDigitalMapPath path = Quad({{0, 10}, {100, 10}, {100, 0}, {0, 0}});
    auto user = std::make_unique<CScreenText>("User", "Verdana", &path, 0, false, false, 0, 17, 96, &g_measurer);
    EXPECT_EQ(user->Alpha(), 159);
    own->SetObjectId(5);
    // Both labels share object id 5, and the list keeps both.
    copy->SetObjectId(5);
    list.Add(own.release());
    EXPECT_TRUE(list.ObjectIdExists(5));
    EXPECT_FALSE(list.ObjectIdExists(78));
    list.Add(copy.release());
    list.Add(user.release());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.OriginalCount(), 1);
    EXPECT_EQ(list.SecondaryCount(), 1);
    EXPECT_EQ(list.UserFeatureCount(), 1);
    // DestroyItem frees the third label; Resize(2) then drops its slot.
    list.DestroyItem(list.Item(2));
    list.Resize(2);
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear also forgets the object ids.
    EXPECT_FALSE(list.ObjectIdExists(5));
}

TEST(LabelContainers, KeysIgnoreCaseAndANewListReplacesTheOld)
{
    CScreenTextMap map;
    auto* pFirst = new CScreenTextList;
    auto* pSecond = new CScreenTextList;
    map.Add("abc-000400", pFirst);
    map.Add("ABC-000400", pSecond);  // the first is deleted (ASan would tell)
    EXPECT_EQ(map.Count(), 1);
    // Lookups ignore case, and the second Add replaced the first list under the same key.
    EXPECT_EQ(map.GetList("Abc-000400"), pSecond);
    EXPECT_TRUE(map.Exists("ABC-000400"));
    EXPECT_EQ(map.GetList("abc-000800"), nullptr);
    map.Add("aaa", new CScreenTextList);
    std::vector<std::string> astrKeys;
    for (auto it = map.Begin(); it != map.End(); ++it)
        astrKeys.push_back(static_cast<const char*>(it->first));
    // Iteration runs in key order and yields the lower-case spelling.
    EXPECT_EQ(astrKeys, (std::vector<std::string>{"aaa", "abc-000400"}));
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
}

TEST(LabelContainers, HashListBucketsByRemainderOf73)
{
    CIntegerHashList ids;
    // 5 and 78 share bucket 5, since 78 = 73 + 5; 151 would land there too but was never added.
    ids.Add(5);
    ids.Add(78);
    ids.Add(static_cast<unsigned>(-3));
    EXPECT_EQ(ids.Bucket(5)->size(), 2u);
    EXPECT_GE(ids.Bucket(5)->capacity(), 16u);
    EXPECT_TRUE(ids.Exists(78));
    EXPECT_FALSE(ids.Exists(151));
    EXPECT_TRUE(ids.Exists(static_cast<unsigned>(-3)));
    // As unsigned, -3 is 4294967293, whose remainder by 73 is 29.
    EXPECT_EQ(ids.Bucket((4294967293u) % 73)->size(), 1u);
    // A bucket that nothing was added to is null, not empty.
    EXPECT_EQ(ids.Bucket(6), nullptr);
    ids.Clear();
    EXPECT_FALSE(ids.Exists(5));
}

// ------------------------------------------------------------------ styles

TEST(LabelStyles, ClassCodeAndLayerChooseTheStyle)
{
    struct SCase {
        int nLayer, nClass, nStyle;
    };
    // Each case is a layer, a class code and the expected style number, with 0 where StyleFor
    // answers null.
    const SCase aCases[] = {
        {0, 4103, 1}, {1, 4003, 1}, {2, 4002, 1}, {3, 4001, 1}, {4, 4000, 1}, {2, 4006, 2},  {4, 4004, 2},
        {2, 4011, 3}, {0, 4112, 3}, {2, 4015, 4}, {1, 4016, 4}, {0, 5401, 5}, {2, 5001, 5},  {3, 5102, 6},
        {4, 5203, 7}, {2, 5005, 8}, {1, 5308, 9}, {3, 5114, 10}, {1, 5320, 11}, {4, 5220, 11},
        // Layer 0 has no style 11; other layers' codes and unknown codes
        // give nothing; so do layers outside 0..4.
        {0, 5320, 0}, {0, 5020, 0}, {2, 4003, 0}, {2, 4008, 0}, {2, 2002, 0}, {5, 4002, 0}, {-1, 4103, 0},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nLayer << " " << c.nClass);
        const SLabelStyle* pStyle = CNameManager::StyleFor(static_cast<EDrawLayer>(c.nLayer), c.nClass);
        EXPECT_EQ(pStyle ? pStyle->nStyle : 0, c.nStyle);
    }
    // Style 11 on layer 1 is dark green, bold, with a halo 8 wide.
    const SLabelStyle* pDarkGreen = CNameManager::StyleFor(kDrawLayer1, 5320);
    EXPECT_EQ(pDarkGreen->nColour, 0x004000);
    EXPECT_TRUE(pDarkGreen->bBold);
    EXPECT_EQ(pDarkGreen->nHaloWidth, 8);
    EXPECT_EQ(CNameManager::StyleFor(kDrawLayer2, 4011)->nColour, 0x96641E);
}

// ------------------------------------------------------------------ candidates

TEST(LabelCandidates, CreateNamePathTurnsAboutTheAnchor)
{
    struct SCase {
        double dAngle, dOffset;
        std::vector<std::pair<int, int>> corners;
    };
    const double kPi = 3.14159265358979323846;
    const SCase aCases[] = {
        {0, 10, {{1000, 2010}, {1100, 2010}, {1100, 1990}, {1000, 1990}}},
        {0, -15, {{1000, 1985}, {1100, 1985}, {1100, 1965}, {1000, 1965}}},
        // Reading north: the top-left corner lies west of the anchor.
        {kPi / 2, 10, {{990, 2000}, {990, 2100}, {1010, 2100}, {1010, 2000}}},
        // 30°: products truncated one by one before they are added (100
        // sin 30° is 49.99… in doubles, so 49).
        {kPi / 6, 10, {{995, 2008}, {1081, 2057}, {1090, 2040}, {1004, 1991}}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.dAngle);
        // The cases are written about (1000, 2000); the anchor lies in the grid.
        constexpr int kE = 1689000, kN = 5648000;
        CWorldPoint anchor;
        ASSERT_TRUE(anchor.SetFromProjectedCoordinates(kE + 1000, kN + 2000, 0, 0, eProjNZTM));
        ASSERT_EQ(anchor.East(), kE + 1000);
        CDigitalMapPath result(4);
        // The path is 100 long and 20 high. The offset sets the top edge's distance from the
        // anchor across the baseline: at angle 0, an offset of 10 puts the top edge at 2010 and
        // -15 puts it at 1985, with the bottom edge 20 below.
        CNameManager::CreateNamePath(anchor, result, c.dAngle, c.dOffset, 100, 20);
        std::vector<std::pair<int, int>> corners = Corners(&result);
        for (auto& [e, n] : corners) {
            e -= kE;
            n -= kN;
        }
        EXPECT_EQ(corners, c.corners);
        // The left of the bounds is the smaller east of the top-left and bottom-left corners.
        EXPECT_EQ(result.ProjectedBounds()->Left() - kE, std::min({c.corners[0].first, c.corners[3].first}));
    }
}

class LabelScores : public testing::Test {
protected:
    // The visible area runs from 0 to 10000 east and north, so its centre is (5000, 5000).
    LabelScores() : m_view(nullptr), m_names(&m_view)
    {
        CProjectedRect visible;
        visible.Set(0, 10000, 10000, 0, eProjNZTM);
        // Clear takes the visible rectangle that Score measures against.
        m_names.Clear(&visible);
        m_names.SetTextMeasurer(&g_measurer);
    }
    void Place(const char* p_szKey, CDigitalMapPath p_path, int p_nId)
    {
        CScreenTextList* pList = m_names.LabelMap().GetList(p_szKey);
        if (!pList) {
            pList = new CScreenTextList;
            m_names.LabelMap().Add(p_szKey, pList);
        }
        auto pLabel = Label("Placed", std::move(p_path));
        pLabel->SetObjectId(p_nId);
        pList->Add(pLabel.release());
    }
    CBaseOrografViewPort m_view;
    CNameManager m_names;
};

TEST_F(LabelScores, FreeVisibleCandidatesScoreLowest)
{
    CDigitalMapPath inside = Quad({{1000, 1200}, {2000, 1200}, {2000, 1000}, {1000, 1000}});
    // A quadrilateral fully inside and touching nothing scores 0; one wholly outside gets
    // kNoPlace.
    EXPECT_EQ(m_names.Score(&inside), 0);
    CDigitalMapPath outside = Quad({{-3000, 1200}, {-2000, 1200}, {-2000, 1000}, {-3000, 1000}});
    EXPECT_EQ(m_names.Score(&outside), CNameManager::kNoPlace);
    // Two corners visible: 90000 / 2 plus the centroid's distance from (5000, 5000).
    CDigitalMapPath half = Quad({{-500, 5100}, {500, 5100}, {500, 4900}, {-500, 4900}});
    EXPECT_EQ(m_names.Score(&half), 45000 + 5000);
    m_names.UserPointPositions().AddPoint(1500, 1100);
    m_names.UserPointPositions().AddPoint(1600, 1100);
    // Two user points inside the quadrilateral raise its score from 0 to 400.
    EXPECT_EQ(m_names.Score(&inside), 400);
    // Touching a placed label's grown quadrilateral (12 m out) is a conflict.
    Place("k", Quad({{2012, 1300}, {3000, 1300}, {3000, 1200}, {2012, 1200}}), 9);
    EXPECT_EQ(m_names.Score(&inside), CNameManager::kNoPlace);
}

TEST_F(LabelScores, ConflictingAgreesWithASeparatingAxisWalk)
{
    // A fixed seed makes the 40 placed labels, spread over seven keys, and the 2000 candidates the
    // same on every run.
    std::mt19937 random(26);
    std::uniform_real_distribution<double> where(0, 10000), size(50, 1500), angle(-3.1, 3.1);
    std::vector<std::unique_ptr<CDigitalMapPath>> apExpanded;
    for (int i = 0; i < 40; ++i) {
        Place(("k" + std::to_string(i % 7)).c_str(),
              Turned(int(where(random)), int(where(random)), size(random), size(random) / 4, angle(random)), i + 1);
    }
    std::vector<CScreenText*> apLabels;
    for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it)
        for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i)
            apLabels.push_back(CScreenTextMap::Item(it)->Item(i));
    int nConflicts = 0;
    for (int n = 0; n < 2000; ++n) {
        CDigitalMapPath candidate =
            Turned(int(where(random)), int(where(random)), size(random), size(random) / 4, angle(random));
        bool bBrute = false;
        for (CScreenText* pLabel : apLabels)
            bBrute = bBrute || !displaytest::Separated(pLabel->ExpandedPath(), &candidate);
        // Conflicting must match the brute answer for every candidate; n names the first one that
        // does not.
        ASSERT_EQ(m_names.Conflicting(&candidate), bBrute) << n;
        nConflicts += bBrute;
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(nConflicts, 200);
    EXPECT_LT(nConflicts, 1800);
}

// ------------------------------------------------------------------ drawing

class LabelDrawing : public testing::Test {
protected:
    LabelDrawing() : m_view(nullptr), m_names(&m_view)
    {
        // At scale 0.1 a pixel is 10 m; the view spans 2560 m north of its bottom at 5000000,
        // which is 256 pixels.
        m_view.SetScaleX(0.1);
        m_view.SetScaleY(0.1);
        m_view.SetLeft(1000000);
        m_view.SetBottom(5000000);
        m_view.SetTop(5000000 + 2560);
        m_names.SetTextMeasurer(&g_measurer);
    }
    CScreenText* Add(const char* p_szKey, std::unique_ptr<CScreenText> p_pLabel, int p_nId)
    {
        CScreenTextList* pList = m_names.LabelMap().GetList(p_szKey);
        if (!pList) {
            pList = new CScreenTextList;
            m_names.LabelMap().Add(p_szKey, pList);
        }
        p_pLabel->SetObjectId(p_nId);
        pList->Add(p_pLabel.get());
        return p_pLabel.release();
    }
    std::vector<std::string> Lines(const char* p_szOp)
    {
        std::vector<std::string> v;
        for (const std::string& s : m_context.Log())
            if (s.rfind(p_szOp, 0) == 0)
                v.push_back(s);
        return v;
    }
    // The log is cleared first so that Lines sees this paint alone.
    void Draw(std::vector<const char*> p_aszKeys)
    {
        CAsciiStringVector keys;
        for (const char* sz : p_aszKeys)
            keys.AddString(sz);
        m_context.ClearLog();
        m_names.DrawDigital(&m_context, &keys);
    }
    CBaseOrografViewPort m_view;
    CNameManager m_names;
    platform::CRecordingContext m_context;
};

TEST_F(LabelDrawing, BaselinesWithinOneHundredthOfARadianAreNotTurned)
{
    // 10 km long: 90 m up is 0.009 rad, 110 m up 0.011 rad.
    Add("a", Label("Flat", Quad({{1001000, 5001000}, {1011000, 5001090}, {1011000, 5000990}, {1001000, 5000900}})),
        1);
    // Within the limit, the text matrix stays the identity.
    Draw({"a"});
    ASSERT_EQ(Lines("SetTextMatrix").size(), 1u);
    EXPECT_EQ(Lines("SetTextMatrix")[0], "SetTextMatrix 1 0 0 1 0 0");
    m_names.LabelMap().Clear();
    Add("a", Label("Turned", Quad({{1001000, 5001000}, {1011000, 5001110}, {1011000, 5001010}, {1001000, 5000900}})),
        2);
    Draw({"a"});
    ASSERT_EQ(Lines("SetTextMatrix").size(), 1u);
    EXPECT_NE(Lines("SetTextMatrix")[0], "SetTextMatrix 1 0 0 1 0 0");
    // Turned about point 0, at (100, 100) in the bitmap.
    const double a = std::atan2(110.0, 10000.0);
    const platform::CAffineTransform t =
        platform::CAffineTransform::Identity().Translated(100, 100).Rotated(a).Translated(-100, -100);
    const platform::CPoint2D pt = t.Apply(platform::CPoint2D{100, 100});
    EXPECT_NEAR(pt.x, 100, 1e-9);
    EXPECT_NEAR(pt.y, 100, 1e-9);
}

TEST_F(LabelDrawing, TwoLinesShareTheCentringAndStepOneFontHeight)
{
    // 2000 m by 200 m, two lines of 100 m: 10 pixels a line; "Long" is 200 m
    // wide, so both lines start (2000 - 200) / 2 = 900 m in.
    Add("a", Label("Long\tAb", Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}})),
        1);
    Draw({"a"});
    const std::vector<std::string> shows = Lines("ShowTextAtPoint");
    ASSERT_EQ(shows.size(), 2u);
    // x = (1000 + 900) * 0.1 = 190; y = (1200 + 10 / 15 - 100 * (i + 1)) * 0.1, rounded.
    EXPECT_EQ(shows[0], "ShowTextAtPoint 190 110 \"Long\"");
    EXPECT_EQ(shows[1], "ShowTextAtPoint 190 100 \"Ab\"");
    // One font selection at 10 pixels serves both lines.
    EXPECT_EQ(Lines("SelectFont"), std::vector<std::string>{"SelectFont 10 Verdana"});
}

TEST_F(LabelDrawing, HaloIsAGradientUnderAWhiteShadowRestoredBeforeTheText)
{
    Add("a", Label("Plain", Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}}), 0),
        1);
    // Without a halo, neither a shadow nor a gradient is drawn.
    Draw({"a"});
    EXPECT_TRUE(Lines("DrawLinearGradient").empty());
    EXPECT_TRUE(Lines("SetShadowWithColor").empty());
    m_names.LabelMap().Clear();
    Add("a", Label("Halo", Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}}), 8),
        1);
    Draw({"a"});
    // A halo of 8 sets a white shadow blurred by 8 at alpha 0.25.
    EXPECT_EQ(Lines("SetShadowWithColor"), std::vector<std::string>{"SetShadowWithColor 0 0 8 1 1 1 0.25"});
    // From the middle of the top edge to the middle of the bottom edge.
    ASSERT_EQ(Lines("DrawLinearGradient").size(), 1u);
    // The middle of the top edge is (200, 120) and the middle of the bottom edge is (200, 100):
    // 2000 m east, and 1200 m or 1000 m north, times 0.1.
    EXPECT_EQ(Lines("DrawLinearGradient")[0].rfind("DrawLinearGradient 200 120 200 100 0 0", 0), 0u);
    const std::vector<std::string>& log = m_context.Log();
    const auto at = [&](const std::string& p_str) {
        return std::find_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(p_str, 0) == 0; })
               - log.begin();
    };
    // The gradient comes before the text, with the restore that ends the halo between them, so the
    // text is drawn after the shadow setting is undone.
    EXPECT_LT(at("DrawLinearGradient"), at("ShowTextAtPoint"));
    // The restore that ends the halo comes between them.
    const auto iRestore = std::find(log.begin() + at("DrawLinearGradient"), log.end(), "RestoreGState") - log.begin();
    EXPECT_LT(iRestore, at("ShowTextAtPoint"));
    // The gradient shared by every halo has three stops, the first at 0.05 and the middle one
    // white at half alpha.
    const platform::CGradient& g = m_names.HaloGradient();
    ASSERT_EQ(g.aStops.size(), 3u);
    EXPECT_EQ(g.aStops[0].dLocation, 0.05);
    EXPECT_EQ(g.aStops[1].colour, (platform::CColor{1, 1, 1, 0.5}));
}

TEST_F(LabelDrawing, ALabelUnderThreeKeysIsDrawnOncePerPaint)
{
    const CDigitalMapPath quad = Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}});
    Add("a", Label("Once", CDigitalMapPath(quad)), 7);
    Add("b", Label("Once", CDigitalMapPath(quad), 0, "a"), 7);
    Add("c", Label("Once", CDigitalMapPath(quad), 0, "a"), 7);
    // All three labels carry object id 7, so the paint shows the name once; key d has no list and
    // adds nothing.
    Draw({"c", "b", "a", "d"});
    EXPECT_EQ(Lines("ShowTextAtPoint").size(), 1u);
    m_context.ClearLog();
    // Ids drawn in that paint stay recorded, so drawing key b again shows nothing until ClearIds
    // forgets them.
    m_names.DrawMapNames(&m_context, "b", false, &m_view);
    EXPECT_TRUE(Lines("ShowTextAtPoint").empty());
    m_names.ClearIds();
    m_names.DrawMapNames(&m_context, "b", false, &m_view);
    EXPECT_EQ(Lines("ShowTextAtPoint").size(), 1u);
}

TEST_F(LabelDrawing, ColourFromTheLowBytesAndAlphaFromTheLabel)
{
    CDigitalMapPath quad = Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}});
    // Top byte 0x7F is ignored; alpha 51 gives 0.2.
    Add("a", std::make_unique<CScreenText>("Blue", "Verdana", &quad, 0x7FFF0000, 51, true, true, 0, nullptr, &g_measurer),
        3);
    // The font is 20 pixels for the 200 m high quadrilateral at scale 0.1, selected bold and
    // italic.
    Draw({"a"});
    EXPECT_EQ(Lines("SetFillColor"), std::vector<std::string>{"SetFillColor 0 0 1 0.2"});
    EXPECT_EQ(Lines("SelectFont"), std::vector<std::string>{"SelectFont 20 Verdana Bold Italic"});
}

TEST_F(LabelDrawing, RemovingUserFeatureNamesKeepsTheOrderOfTheRest)
{
    CDigitalMapPath quad = Quad({{1001000, 5001200}, {1003000, 5001200}, {1003000, 5001000}, {1001000, 5001000}});
    Add("a", Label("Map 1", CDigitalMapPath(quad)), 1);
    Add("a", std::make_unique<CScreenText>("User", "Verdana", &quad, 0, false, false, 0, 40, 0, &g_measurer), -1);
    Add("a", Label("Map 2", CDigitalMapPath(quad)), 2);
    Add("a", std::make_unique<CScreenText>("User", "Verdana", &quad, 0, false, false, 0, 41, 0, &g_measurer), -2);
    m_names.RemoveUserFeatureNames(nullptr);
    CScreenTextList* pList = m_names.LabelMap().GetList("a");
    ASSERT_EQ(pList->Size(), 2);
    EXPECT_STREQ(pList->Item(0)->Name(), "Map 1");
    EXPECT_STREQ(pList->Item(1)->Name(), "Map 2");
    EXPECT_EQ(pList->UserFeatureCount(), 0);
    EXPECT_EQ(m_names.NextUserLabelId(), 1);
}

// The ink of a Mac Roman name lies inside its quadrilateral, in the
// installed fonts.
TEST(LabelInk, AMacRomanNameInksInsideItsQuadrilateral)
{
    // Scale 0.1 from the origin maps the quadrilateral to columns 20 to 280 and, counted from the
    // top of the 100-row bitmap, rows 30 to 70.
    CBaseOrografViewPort view(nullptr);
    view.SetScaleX(0.1);
    view.SetScaleY(0.1);
    view.SetLeft(0);
    view.SetBottom(0);
    CNameManager names(&view);
    CDigitalMapPath quad = Quad({{200, 700}, {2800, 700}, {2800, 300}, {200, 300}});
    // "Café Ère": é is 0x8E and È 0xE9 in Mac Roman.
    CScreenText label("Caf\x8E \xE9re", "Verdana", &quad, 0, 255, false, false, 0, nullptr);
    // Without the fixed measurer the width comes from the installed fonts, so only its range is
    // checked.
    ASSERT_TRUE(label.Valid());
    EXPECT_GT(label.TextWidth(), 100);
    EXPECT_LE(label.TextWidth(), label.Length());
    platform::CBitmapContext context(300, 100, platform::EPixelFormat::kRGBX);
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect(platform::CRect2D(0, 0, 300, 100));
    names.DrawFeatureText(&context, &label, 0, false, &view);
    const QImage image = context.Image().Qt();
    int nInk = 0, nOutside = 0, nLeft = 300, nRight = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Pixels lighter than mid grey count as background.
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            ++nInk;
            nLeft = std::min(nLeft, x);
            nRight = std::max(nRight, x);
            // Rows count from the top: the quadrilateral spans rows 30..70;
            // the baseline sits a third of a pixel above its bottom edge,
            // so smoothing may grey the row below.
            if (x < 20 || x >= 280 || y < 30 || y > 70)
                ++nOutside;
        }
    }
    EXPECT_GT(nInk, 100);
    EXPECT_EQ(nOutside, 0);
    // Centred: as much room on either side, within a pixel or two.
    EXPECT_NEAR(nLeft - 20, 279 - nRight, 4);
}

}  // namespace
