// Names of the user's features placed among the map's names (fixed widths):
// the candidates of a point and its fallback, labels along tracks, removal
// and the id sets, hit tests and redraw bounds, sizes that cannot make a
// label, checked-in placements, and a brute-force check that no placed name
// covers one placed before it over the demo database view.

#include "display/BaseOrografViewPort.h"
#include "display/NameManager.h"
#include "display/ViewportFeatures.h"

#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"

#include "DisplayTestSupport.h"
#include "FeatureNames.h"
#include "QuadOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Half an em a character: "Hut" at 100 m is 150 m wide.
const platform::CFixedTextMeasurer g_measurer(0.5);
constexpr const char* kszSeries = "Demo Vector50 Database";
// In the middle of the demo tile of column 2, row 2 (1688000..1692000 east,
// 5648000..5652000 north).
constexpr int kE = 1690000, kN = 5650000;

CWorldPoint Grid(int p_nEast, int p_nNorth)
{
    CWorldPoint pt;
    EXPECT_TRUE(pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZTM));
    return pt;
}

// A user feature as the label manager sees it.
class CFakeFeature : public IViewportFeature {
public:
    CFakeFeature(unsigned p_nId, std::string p_strName) : m_nId(p_nId), m_strName(std::move(p_strName)) {}

    unsigned Id() const override { return m_nId; }
    bool IsTrackOrNavRoute() const override { return m_bLine; }
    bool HideOnScreen() const override { return m_bHide; }
    bool HideOnPrintout() const override { return false; }
    bool DontShowNameOnMap() const override { return m_bNoName; }
    void MatchProjection(EProjection) override {}
    void GetDrawingBounds(CProjectedRect& p_rect, CBaseOrografViewPort*) override
    {
        const CWorldPoint root = Root();
        p_rect.Set(root.East() - 10, root.North() + 10, root.East() + 10, root.North() - 10, eProjNZTM);
    }
    CProjectedRect GetNameProjectedRect(CBaseOrografViewPort*) override { return CProjectedRect(); }
    // Far from everything: hits come from names alone.
    int64_t ProjectedDistanceSqrd(CProjectedPoint) override { return INT64_MAX; }
    void Draw(CBaseOrografViewPort*, platform::CGraphicsContext*) override {}
    char const* Name() override { return m_strName.c_str(); }
    int FontSize() const override { return m_nFontSize; }
    uint32_t FontColor() const override { return m_nColour; }
    int Alpha() const override { return m_nAlpha; }
    int LabelLayout() const override { return m_nLayout; }
    CWorldPoint Root() const override { return m_bLine && m_path.Count() > 0 ? m_path.First() : m_root; }
    CWorldPath* Path() override { return &m_path; }
    int GetMargin(EDrawLayer) const override { return m_nMargin; }

    unsigned m_nId;
    std::string m_strName;
    bool m_bLine = false;
    bool m_bHide = false;
    bool m_bNoName = false;
    int m_nFontSize = 100;
    uint32_t m_nColour = 0x000000FF;
    int m_nAlpha = 255;
    int m_nLayout = 0;
    int m_nMargin = 40;
    CWorldPoint m_root;
    CWorldPath m_path;
};

class CFakeCollection : public IViewportFeatureCollection {
public:
    int Count() const override { return static_cast<int>(m_apFeatures.size()); }
    IViewportFeature* Feature(int p_i) override { return m_apFeatures[static_cast<size_t>(p_i)].get(); }
    void Clear() override { m_apFeatures.clear(); }
    void AddDefinition(uint32_t) override {}
    int IndexOf(uint32_t p_nId) const override
    {
        for (size_t i = 0; i < m_apFeatures.size(); ++i)
            if (m_apFeatures[i]->Id() == p_nId)
                return static_cast<int>(i);
        return -1;
    }
    void LoadAll() override {}

    CFakeFeature* AddPoint(unsigned p_nId, const char* p_szName, int p_nEast, int p_nNorth, int p_nLayout = 0)
    {
        auto pFeature = std::make_unique<CFakeFeature>(p_nId, p_szName);
        pFeature->m_root = Grid(p_nEast, p_nNorth);
        pFeature->m_nLayout = p_nLayout;
        m_apFeatures.push_back(std::move(pFeature));
        return m_apFeatures.back().get();
    }
    CFakeFeature* AddTrack(unsigned p_nId, const char* p_szName, std::vector<std::pair<int, int>> p_apt)
    {
        auto pFeature = std::make_unique<CFakeFeature>(p_nId, p_szName);
        pFeature->m_bLine = true;
        pFeature->m_path.SetProjection(eProjNZTM);
        // As given: a point converted on the way in may move a metre.
        for (auto [e, n] : p_apt)
            pFeature->m_path.Insert(pFeature->m_path.Count(), Grid(e, n));
        m_apFeatures.push_back(std::move(pFeature));
        return m_apFeatures.back().get();
    }

    std::vector<std::unique_ptr<CFakeFeature>> m_apFeatures;
};

// The view of the label tests: the demo database series (its tiles give the
// keys), layer 2, fixed widths.
class UserLabels : public testing::Test {
protected:
    UserLabels() : m_pMap(displaytest::DemoSeries(kszSeries)), m_view(m_pMap.get()), m_names(&m_view)
    {
        m_view.SetDrawLayer(kDrawLayer2);
        m_names.SetTextMeasurer(&g_measurer);
        SetVisible(kE - 6000, kN + 6000, kE + 6000, kN - 6000);
    }
    void SetVisible(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom)
    {
        CProjectedRect rect;
        rect.Set(p_nLeft, p_nTop, p_nRight, p_nBottom, eProjNZTM);
        m_names.Clear(&rect);
    }
    // A map label (black, id given) under the key of the tile at its corner.
    void PlaceMapLabel(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom, int p_nId)
    {
        CDigitalMapPath quad(4);
        quad.SetPoint(0, p_nLeft, p_nTop);
        quad.SetPoint(1, p_nRight, p_nTop);
        quad.SetPoint(2, p_nRight, p_nBottom);
        quad.SetPoint(3, p_nLeft, p_nBottom);
        const CAsciiString strKey = m_pMap->RecordKey(CProjectedPoint(p_nLeft, p_nTop));
        CScreenTextList* pList = m_names.LabelMap().GetList(strKey);
        if (!pList) {
            pList = new CScreenTextList;
            m_names.LabelMap().Add(strKey, pList);
        }
        auto* pLabel = new CScreenText("Map", "Verdana", &quad, 0, 255, false, false, 0, nullptr, &g_measurer);
        pLabel->SetObjectId(p_nId);
        pList->Add(pLabel);
    }
    // Every user-feature label, each id once, in the order placed.
    std::vector<CScreenText*> UserLabelsPlaced()
    {
        std::map<int, CScreenText*> byId;
        for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it)
            for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i)
                if (CScreenText* pLabel = CScreenTextMap::Item(it)->Item(i); pLabel->UserFeatureId() != 0)
                    byId.emplace(-pLabel->ObjectId(), pLabel);
        std::vector<CScreenText*> v;
        for (auto& [n, pLabel] : byId)
            v.push_back(pLabel);
        return v;
    }
    // How many labels (copies counted) a feature has.
    int CopiesOf(unsigned p_nId)
    {
        int n = 0;
        for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it)
            for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i)
                n += CScreenTextMap::Item(it)->Item(i)->UserFeatureId() == static_cast<int>(p_nId);
        return n;
    }
    // Top-left corner relative to (kE, kN).
    static std::pair<int, int> TopLeft(CScreenText* p_pLabel)
    {
        return {p_pLabel->Path()->East(0) - kE, p_pLabel->Path()->North(0) - kN};
    }

    std::unique_ptr<CSourceMap> m_pMap;
    CBaseOrografViewPort m_view;
    CNameManager m_names;
    CFakeCollection m_features;
};

// One line per user-feature label: key, ids, alpha, colour, corners.
std::string DescribeUserLabels(CNameManager& p_names)
{
    std::string str;
    for (auto it = p_names.LabelMap().Begin(); it != p_names.LabelMap().End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* p = pList->Item(i);
            if (p->UserFeatureId() == 0)
                continue;
            char sz[256];
            snprintf(sz, sizeof sz, "%s %d %d \"%s\" a %d c %08X h %.0f:", static_cast<const char*>(it->first),
                     p->ObjectId(), p->UserFeatureId(), p->Name(), p->Alpha(), static_cast<unsigned>(p->TextColor()),
                     p->Height());
            str += sz;
            for (int k = 0; k < 4; ++k)
                str += " " + std::to_string(p->Path()->East(k)) + "," + std::to_string(p->Path()->North(k));
            str += "\n";
        }
    }
    return str;
}

void CompareWithGolden(const std::string& p_strActual, const char* p_szFixture)
{
    const std::string strPath = testsupport::Fixture(p_szFixture);
    if (std::getenv("OROGRAF_UPDATE_GOLDENS") != nullptr) {
        ASSERT_TRUE(testsupport::WriteWholeFile(strPath, p_strActual));
    }
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), p_strActual);
}

// ------------------------------------------------------------------ points

TEST_F(UserLabels, PointNamesTakeTheFirstBestCandidateOrFallBackToTheUsersLayout)
{
    // "Hut" at layer 2: 100 m high, 150 m wide; gap 40.
    struct SCase {
        const char* szWhat;
        int nLayout;
        std::vector<std::vector<int>> aBlockers;  // left, top, right, bottom from (kE, kN)
        std::pair<int, int> topLeft;
        int nAlpha;
    };
    const std::vector<int> everything = {-3000, 3000, 3000, -3000};
    const SCase aCases[] = {
        // Centre up (tried first) and Right level both free: the user's side wins.
        {"right level beats an equally free centre up", 0, {}, {40, 50}, 255},
        {"left down with its bonus", 7, {}, {-190, -50}, 255},
        // No bonus anywhere: the first of the equal scores stays.
        {"a layout outside the table keeps the first", 99, {}, {-75, 140}, 255},
        {"the user's side taken: the first free one", 0, {{100, 60, 400, -60}}, {-75, 140}, 255},
        // Centre up, centre down and right level blocked (the blockers'
        // grown edges: 63 above, -74 below, 15 on the right): left level.
        {"around a blocked right", 99, {{-90, 400, 300, 100}, {-90, -110, 300, -400}, {30, 60, 400, -60}},
         {-190, 50}, 255},
        {"every candidate blocked: the user's layout, paler", 0, {everything}, {40, 50}, 159},
        {"fallback left up", 6, {everything}, {-190, 100}, 159},
        {"fallback centre down", 4, {everything}, {-75, -65}, 159},
        {"fallback outside the table: the corner on the point", 12, {everything}, {0, 0}, 159},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        SetVisible(kE - 6000, kN + 6000, kE + 6000, kN - 6000);
        m_names.RemoveUserFeatureNames(nullptr);
        m_features.Clear();
        int nId = 100;
        for (const std::vector<int>& b : c.aBlockers)
            PlaceMapLabel(kE + b[0], kN + b[1], kE + b[2], kN + b[3], ++nId);
        CFakeFeature* pHut = m_features.AddPoint(7, "Hut", kE, kN, c.nLayout);
        pHut->m_nColour = 0x12345678;
        pHut->m_nAlpha = 200;
        m_names.LoadUserFeatures(&m_features);
        const std::vector<CScreenText*> apLabels = UserLabelsPlaced();
        ASSERT_EQ(apLabels.size(), 1u);
        CScreenText* pLabel = apLabels[0];
        EXPECT_EQ(TopLeft(pLabel), c.topLeft);
        EXPECT_EQ(pLabel->Alpha(), c.nAlpha);
        EXPECT_EQ(pLabel->Length(), 150);
        EXPECT_EQ(pLabel->Height(), 100);
        EXPECT_EQ(pLabel->UserFeatureId(), 7);
        EXPECT_EQ(pLabel->ObjectId(), -1);
        // The opacity replaces the top byte: 255 - 200.
        EXPECT_EQ(static_cast<unsigned>(pLabel->TextColor()), 0x37345678u);
        EXPECT_STREQ(pLabel->FontName(), "Verdana");
        EXPECT_FALSE(pLabel->Bold() || pLabel->Italic());
        EXPECT_EQ(pLabel->HaloWidth(), 0);
        EXPECT_EQ(m_names.NextUserLabelId(), 2);
    }
}

TEST_F(UserLabels, NamesArePlacedMeasuredAndDrawnInTheirOwnLetters)
{
    // 100 m high at layer 2: each UTF-16 unit 50 m wide.
    const platform::CFont font("Verdana", 100);
    for (const testsupport::SFeatureName& c : testsupport::FeatureNames()) {
        SCOPED_TRACE(c.szStored);
        m_names.RemoveUserFeatureNames(nullptr);
        m_features.Clear();
        m_features.AddPoint(7, c.szStored, kE, kN, 0);
        m_names.LoadUserFeatures(&m_features);
        const std::vector<CScreenText*> apLabels = UserLabelsPlaced();
        ASSERT_EQ(apLabels.size(), 1u);
        CScreenText* pLabel = apLabels[0];
        const double dWidth = g_measurer.Advance(font, c.str);
        EXPECT_EQ(pLabel->TextWidth(), dWidth);
        EXPECT_EQ(pLabel->Length(), dWidth);
        // Right level, 40 m from the point: a hit just inside the name's far
        // end, none just beyond it.
        const int nEnd = kE + 40 + static_cast<int>(dWidth);
        CProjectedPoint ptIn(nEnd - 5, kN), ptOut(nEnd + 5, kN);
        EXPECT_EQ(m_names.UserFeatureHitTest(ptIn), 7);
        EXPECT_EQ(m_names.UserFeatureHitTest(ptOut), 0);

        platform::CRecordingContext context;
        m_names.DrawFeatureText(&context, pLabel, 0, false, &m_view);
        std::vector<std::string> astrShown;
        for (const std::string& str : context.Log())
            if (str.rfind("ShowTextAtPoint ", 0) == 0)
                astrShown.push_back(str.substr(str.find('"')));
        EXPECT_EQ(astrShown, std::vector<std::string>{"\"" + platform::UnicodeToUtf8(c.str) + "\""});
    }
}

TEST_F(UserLabels, SmallerSizesAndWiderGapsAreTriedBeforeGivingUp)
{
    // Map names above and below leave -41..41 free (their grown edges);
    // a block reaching x = 62 sits where the left and the nearer right
    // places would go. Sizes 100 and 90 find nothing; at 80 the gaps grow
    // by 20 from 40 until the right-level place is free.
    PlaceMapLabel(kE - 2000, kN + 1000, kE + 2000, kN + 148, 1);
    PlaceMapLabel(kE - 2000, kN - 148, kE + 2000, kN - 1000, 2);
    PlaceMapLabel(kE - 300, kN + 30, kE + 55, kN - 30, 3);
    m_features.AddPoint(7, "Hut", kE, kN, 0);
    m_names.LoadUserFeatures(&m_features);
    const std::vector<CScreenText*> apLabels = UserLabelsPlaced();
    ASSERT_EQ(apLabels.size(), 1u);
    EXPECT_EQ(apLabels[0]->Height(), 80);
    EXPECT_EQ(apLabels[0]->Length(), 120);
    EXPECT_EQ(TopLeft(apLabels[0]), (std::pair<int, int>{80, 40}));
    EXPECT_EQ(apLabels[0]->Alpha(), 255);
}

TEST_F(UserLabels, LabelsStraddlingTileEdgesShareOneIdAndStayWithinTheVisibleTiles)
{
    // Its name (500 m by 100 m, right level) crosses the corner of four tiles.
    m_features.AddPoint(7, "Corner hut", 1692000 - 100, 5652000 - 25, 0);
    m_features.AddPoint(8, "Inside", kE, kN, 0);
    m_names.LoadUserFeatures(&m_features);
    std::set<std::string> setKeys;
    std::set<int> setIds;
    for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it)
        for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i)
            if (CScreenTextMap::Item(it)->Item(i)->UserFeatureId() == 7) {
                setKeys.insert(static_cast<const char*>(it->first));
                setIds.insert(CScreenTextMap::Item(it)->Item(i)->ObjectId());
            }
    EXPECT_EQ(setKeys.size(), 4u);
    EXPECT_EQ(setIds, std::set<int>{-1});
    EXPECT_EQ(CopiesOf(8), 1);
    EXPECT_EQ(m_names.NextUserLabelId(), 3);

    // The same place with only its south-west tile in view registers there alone.
    CDigitalMapPath quad(*UserLabelsPlaced()[0]->Path());
    SetVisible(kE - 3000, 5651900, 1691900, kN - 3000);
    m_names.AddUserFeatureNamePath(m_features.Feature(0), &quad, 0);
    EXPECT_EQ(CopiesOf(7), 1);
    EXPECT_EQ(m_names.NextUserLabelId(), 4);
}

TEST_F(UserLabels, WhatGetsNoLabel)
{
    COrografOptions options;
    m_view.SetOptions(&options);
    m_features.AddPoint(1, "Hidden", kE, kN)->m_bHide = true;
    m_features.AddPoint(2, "Name off", kE + 1000, kN)->m_bNoName = true;
    m_features.AddPoint(3, "", kE + 2000, kN);
    // Never stored: its labels could not be told from the map's.
    m_features.AddPoint(0, "Unstored", kE - 2000, kN);
    m_names.LoadUserFeatures(&m_features);
    EXPECT_TRUE(UserLabelsPlaced().empty());
    EXPECT_EQ(m_names.LabelMap().Count(), 0);
    m_features.AddPoint(4, "Shown", kE - 1000, kN);
    options.SetShowUserFeaturesOnScreen(false);
    m_names.LoadUserFeatures(&m_features);
    EXPECT_TRUE(UserLabelsPlaced().empty());
    options.SetShowUserFeaturesOnScreen(true);
    options.SetFeatureFontName("Liberation Serif");
    m_names.LoadUserFeatures(&m_features);
    ASSERT_EQ(UserLabelsPlaced().size(), 1u);
    EXPECT_STREQ(UserLabelsPlaced()[0]->FontName(), "Liberation Serif");
    // The user points are the collection's points, whatever their labels.
    EXPECT_EQ(m_names.UserPointPositions().Count(), 5);
}

// ------------------------------------------------------------------ lines

TEST_F(UserLabels, TrackNamesRunAlongTheLineOncePerWindow)
{
    // "Track" at layer 2: 100 m high, 250 m wide; window 3000, gaps 50 and 40.
    struct SCase {
        const char* szWhat;
        std::vector<std::pair<int, int>> apt;  // from (kE, kN)
        std::vector<std::pair<int, int>> aTopLeft;
        std::vector<std::pair<int, int>> aTopRight;
    };
    const SCase aCases[] = {
        // Below first: (-3 x 50) / 4 = -37.
        {"a straight 10 km track, one label per 3000 m window",
         {{-5000, 0}, {5000, 0}},
         {{-5000, -37}, {-2000, -37}, {1000, -37}, {4000, -37}},
         {{-4750, -37}, {-1750, -37}, {1250, -37}, {4250, -37}}},
        {"east to west reads west to east",
         {{5000, 0}, {-5000, 0}},
         {{4750, -37}, {1750, -37}, {-1250, -37}, {-4250, -37}},
         {{5000, -37}, {2000, -37}, {-1000, -37}, {-4000, -37}}},
        // Vertices 30 m either side of the chord: gap b, below = -30 - (3 x 40) / 4.
        {"bends to both sides use gap b",
         {{0, 0}, {80, 30}, {160, -30}, {240, 0}, {2000, 0}},
         {{0, -60}},
         {{250, -60}}},
        // 30 m to the right only: below = -30 - 37.
        {"a bend to the right alone", {{0, 0}, {125, -30}, {250, 0}, {2000, 0}}, {{0, -67}}, {{250, -67}}},
        // 30 m to the left only: below stays at -37.
        {"a bend to the left alone", {{0, 0}, {125, 30}, {250, 0}, {2000, 0}}, {{0, -37}}, {{250, -37}}},
        // Shorter than its name: named like a point at its first point.
        {"a track shorter than its label", {{0, 0}, {100, 0}, {200, 10}}, {{40, 50}}, {{290, 50}}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        m_features.Clear();
        m_names.RemoveUserFeatureNames(nullptr);
        std::vector<std::pair<int, int>> apt;
        for (auto [e, n] : c.apt)
            apt.emplace_back(kE + e, kN + n);
        m_features.AddTrack(9, "Track", apt);
        m_names.LoadUserFeatures(&m_features);
        // Points found along the line pass through the grid's conversions,
        // which may move them a metre.
        const auto near = [](std::pair<int, int> a, std::pair<int, int> b) {
            return std::abs(a.first - b.first) <= 2 && std::abs(a.second - b.second) <= 2;
        };
        const std::vector<CScreenText*> apLabels = UserLabelsPlaced();
        ASSERT_EQ(apLabels.size(), c.aTopLeft.size());
        for (size_t i = 0; i < apLabels.size(); ++i) {
            CScreenText* pLabel = apLabels[i];
            const std::pair<int, int> topRight{pLabel->Path()->East(1) - kE, pLabel->Path()->North(1) - kN};
            EXPECT_TRUE(near(TopLeft(pLabel), c.aTopLeft[i]))
                << i << ": " << TopLeft(pLabel).first << "," << TopLeft(pLabel).second;
            EXPECT_TRUE(near(topRight, c.aTopRight[i])) << i << ": " << topRight.first << "," << topRight.second;
            EXPECT_EQ(pLabel->Alpha(), 255);
            EXPECT_NEAR(pLabel->Height(), 100, 1);
        }
    }
}

TEST_F(UserLabels, ATrackWithNoFreePlaceAlongItHasNoFallback)
{
    PlaceMapLabel(kE - 4000, kN + 4000, kE + 4000, kN - 4000, 1);
    m_features.AddTrack(9, "Track", {{kE - 3000, kN}, {kE + 3000, kN}});
    m_names.LoadUserFeatures(&m_features);
    EXPECT_TRUE(UserLabelsPlaced().empty());
    // Outside the view: nothing either.
    m_features.Clear();
    m_features.AddTrack(9, "Track", {{kE - 30000, kN + 30000}, {kE + 30000, kN + 30000}});
    m_names.LoadUserFeatures(&m_features);
    EXPECT_TRUE(UserLabelsPlaced().empty());
}

// ------------------------------------------------------------------ removal, hits and bounds

TEST_F(UserLabels, RemovingOneFeatureKeepsTheOrderOfTheRest)
{
    // One tile's list: a map label, six user labels, a map label.
    PlaceMapLabel(kE - 1900, kN - 3000, kE - 1800, kN - 3100, 11);
    for (unsigned i = 0; i < 6; ++i)
        m_features.AddPoint(20 + i, "Hut", kE - 1500 + 500 * static_cast<int>(i), kN - 2800);
    m_names.LoadUserFeatures(&m_features);
    PlaceMapLabel(kE - 1900, kN - 3500, kE - 1800, kN - 3600, 12);
    CScreenTextList* pList = m_names.LabelMap().GetList(m_pMap->RecordKey(CProjectedPoint(kE, kN - 2800)));
    ASSERT_NE(pList, nullptr);
    std::vector<int> anBefore;
    for (int i = 0; i < pList->Size(); ++i)
        if (pList->Item(i)->UserFeatureId() != 22)
            anBefore.push_back(pList->Item(i)->ObjectId());
    m_names.RemoveUserFeatureName(m_features.Feature(2));
    std::vector<int> anAfter;
    for (int i = 0; i < pList->Size(); ++i)
        anAfter.push_back(pList->Item(i)->ObjectId());
    EXPECT_EQ(anAfter, anBefore);
    EXPECT_EQ(CopiesOf(22), 0);
    EXPECT_FALSE(pList->ObjectIdExists(-3));

    // By collection: only the features in it.
    CFakeCollection some;
    some.AddPoint(21, "x", kE, kN);
    some.AddPoint(25, "x", kE, kN);
    m_names.RemoveUserFeatureNames(&some);
    EXPECT_EQ(CopiesOf(21) + CopiesOf(25), 0);
    EXPECT_EQ(CopiesOf(20) + CopiesOf(23) + CopiesOf(24), 3);
    EXPECT_EQ(pList->OriginalCount(), 2);
    EXPECT_EQ(pList->UserFeatureCount(), 3);
    EXPECT_EQ(pList->Item(0)->ObjectId(), 11);
    EXPECT_EQ(pList->Item(4)->ObjectId(), 12);
    EXPECT_EQ(m_names.NextUserLabelId(), 7);
}

TEST_F(UserLabels, FullRepaintsLeaveTheIdSetsAsAfterOne)
{
    PlaceMapLabel(kE - 300, kN + 300, kE + 300, kN + 200, 5);
    m_features.AddPoint(1, "One", kE, kN);
    m_features.AddPoint(2, "Two", kE + 1990, kN + 1990);  // its name crosses into other tiles
    m_features.AddTrack(3, "Line", {{kE - 3000, kN - 1000}, {kE + 3000, kN - 1000}});
    const auto snapshot = [this]() {
        std::vector<std::vector<unsigned>> v;
        for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it) {
            const CIntegerHashList& ids = CScreenTextMap::Item(it)->Ids();
            for (unsigned b = 0; b < CIntegerHashList::kBuckets; ++b)
                v.push_back(ids.Bucket(b) ? *ids.Bucket(b) : std::vector<unsigned>{});
        }
        return v;
    };
    m_names.RemoveUserFeatureNames(nullptr);
    m_names.LoadUserFeatures(&m_features);
    const auto after1 = snapshot();
    const std::string strAfter1 = DescribeUserLabels(m_names);
    for (int i = 0; i < 1000; ++i) {
        m_names.RemoveUserFeatureNames(nullptr);
        m_names.LoadUserFeatures(&m_features);
    }
    EXPECT_EQ(snapshot(), after1);
    EXPECT_EQ(DescribeUserLabels(m_names), strAfter1);
    // The map label's id stays.
    EXPECT_TRUE(m_names.LabelMap().GetList(m_pMap->RecordKey(CProjectedPoint(kE - 300, kN + 300)))->ObjectIdExists(5));
}

// Gives the hit test a collection without an object manager.
class CLabelledView : public CBaseOrografViewPort {
public:
    using CBaseOrografViewPort::CBaseOrografViewPort;
    void SetCollection(IViewportFeatureCollection* p_p) { m_pUserFeatureCollection = p_p; }
    ~CLabelledView() override { m_pUserFeatureCollection = nullptr; }
};

TEST_F(UserLabels, HitsOnNamesAndBoundsThatCoverThem)
{
    CLabelledView view(m_pMap.get());
    view.SetDrawLayer(kDrawLayer2);
    view.SetScaleX(0.1);
    view.SetScaleY(0.1);
    view.SetCGViewPort(platform::CRect2D(0, 0, 1200, 1200));
    view.SetCenter(CProjectedPoint(kE, kN));
    CNameManager names(&view);
    names.SetTextMeasurer(&g_measurer);
    CProjectedRect visible;
    visible.Set(kE - 6000, kN + 6000, kE + 6000, kN - 6000, eProjNZTM);
    names.Clear(&visible);
    view.SetNameManager(&names);
    view.SetCollection(&m_features);
    m_features.AddPoint(7, "Hut", kE, kN, 0);  // label (40..190, -50..50)
    names.LoadUserFeatures(&m_features);
    // A map label elsewhere in the tile.
    CDigitalMapPath quad(4);
    quad.SetPoint(0, kE - 1000, kN + 1000);
    quad.SetPoint(1, kE - 500, kN + 1000);
    quad.SetPoint(2, kE - 500, kN + 900);
    quad.SetPoint(3, kE - 1000, kN + 900);
    names.LabelMap().GetList(m_pMap->RecordKey(CProjectedPoint(kE, kN)))
        ->Add(new CScreenText("Map", "Verdana", &quad, 0, 255, false, false, 0, nullptr, &g_measurer));

    CProjectedPoint ptOnName(kE + 100, kN), ptOnMapLabel(kE - 700, kN + 950), ptBeside(kE + 300, kN);
    EXPECT_EQ(names.UserFeatureHitTest(ptOnName), 7);
    EXPECT_EQ(names.UserFeatureHitTest(ptOnMapLabel), 0);
    EXPECT_EQ(names.UserFeatureHitTest(ptBeside), 0);
    EXPECT_EQ(view.HitTest(ptOnName), m_features.Feature(0));
    EXPECT_EQ(view.HitTest(ptOnMapLabel), nullptr);

    // The redraw area covers the symbol and the name placed again.
    platform::CRect2D rect;
    view.GetFeatureDrawingBounds(m_features.Feature(0), rect);
    platform::CRect2D rectName;
    view.ProjectedToClient(names.GetNameBounds(m_features.Feature(0)), rectName);
    EXPECT_EQ(rect.Union(rectName), rect);
    EXPECT_GT(rect.size.width, 18);
    EXPECT_EQ(names.NextUserLabelId(), 4);  // placed three times
    // A feature without labels: an empty rectangle.
    CFakeFeature unnamed(8, "");
    const CProjectedRect none = names.GetNameBounds(&unnamed);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
}

// ------------------------------------------------------------------ sizes from outside

TEST_F(UserLabels, SizesThatCannotMakeALabelGiveNoneOrABoundedOne)
{
    struct SCase {
        const char* szWhat;
        int nFontSize;
        size_t nNameLength;
        int nLayer;
        bool bNone;  // else none or a bounded one
    };
    const SCase aCases[] = {
        {"height 0", 0, 5, 2, true},
        {"negative height", -5, 5, 2, true},
        {"the largest int at layer 0 (no whole-metre quadrilateral)", INT_MAX, 5, 0, true},
        {"the largest int at layer 4", INT_MAX, 5, 4, false},
        {"a name of 100 000 characters", 100, 100000, 2, false},
        {"a name of 100 000 characters at a quarter of 1 m", 1, 100000, 4, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        m_view.SetDrawLayer(static_cast<EDrawLayer>(c.nLayer));
        for (bool bLine : {false, true}) {
            SCOPED_TRACE(bLine);
            m_features.Clear();
            m_names.RemoveUserFeatureNames(nullptr);
            CFakeFeature* pFeature = bLine ? m_features.AddTrack(5, "", {{kE - 5000, kN}, {kE + 5000, kN}})
                                           : m_features.AddPoint(5, "", kE, kN);
            pFeature->m_strName.assign(c.nNameLength, 'W');
            pFeature->m_nFontSize = c.nFontSize;
            m_names.LoadUserFeatures(&m_features);
            // No more copies than tiles meeting the 12 km view (4 x 4).
            EXPECT_LE(CopiesOf(5), 16);
            if (c.bNone) {
                EXPECT_EQ(CopiesOf(5), 0);
            }
            for (CScreenText* pLabel : UserLabelsPlaced())
                EXPECT_TRUE(pLabel->Valid());
        }
    }
    CFakeFeature huge(5, "Hut");
    huge.m_nFontSize = INT_MAX;
    EXPECT_EQ(m_names.GetUserFeatureTextWidth(&huge, int64_t{INT_MAX} * 6), INT_MAX);
    EXPECT_EQ(m_names.GetUserFeatureTextWidth(&huge, -5), 0);
}

// ------------------------------------------------------------------ placements kept

TEST_F(UserLabels, HandMadeFixtureGolden)
{
    // Map labels to avoid, a point of every layout (and one outside), close
    // neighbours, a crowded corner and tracks of every shape.
    PlaceMapLabel(kE - 800, kN + 600, kE + 700, kN + 450, 1);
    PlaceMapLabel(kE + 200, kN - 100, kE + 1500, kN - 250, 2);
    PlaceMapLabel(kE - 2600, kN - 1800, kE - 1200, kN - 2000, 3);
    for (int nLayout = 0; nLayout <= 8; ++nLayout)
        m_features.AddPoint(10 + nLayout, ("Point " + std::to_string(nLayout)).c_str(), kE - 2000 + 500 * nLayout,
                            kN + 500 - 120 * (nLayout % 3), nLayout);
    for (int i = 0; i < 6; ++i)
        m_features.AddPoint(30 + i, "Crowd", kE - 2000 + 60 * i, kN - 1900 + 40 * i, i % 8);
    m_features.AddTrack(40, "Straight walk", {{kE - 5000, kN - 3000}, {kE + 5000, kN - 2500}});
    m_features.AddTrack(41, "Zig zag", {{kE - 4000, kN + 2000}, {kE - 3800, kN + 2300}, {kE - 3600, kN + 1900},
                                        {kE - 3400, kN + 2300}, {kE - 3000, kN + 2000}, {kE + 4000, kN + 3500}});
    m_features.AddTrack(42, "Northward", {{kE + 4000, kN - 5000}, {kE + 4100, kN + 5000}});
    m_features.AddTrack(43, "Short", {{kE + 3000, kN}, {kE + 3100, kN}});
    std::string str;
    for (int nLayer = 0; nLayer <= 4; ++nLayer) {
        m_view.SetDrawLayer(static_cast<EDrawLayer>(nLayer));
        m_names.RemoveUserFeatureNames(nullptr);
        m_names.LoadUserFeatures(&m_features);
        str += "layer " + std::to_string(nLayer) + "\n" + DescribeUserLabels(m_names);
    }
    CompareWithGolden(str, "display/user-labels-fixture.txt");
}

// The map labels of the tiles meeting a view of the demo database series.
void LoadMapLabels(CSourceMap* p_pMap, CNameManager& p_names, const CProjectedRect& p_rect, EDrawLayer p_eLayer,
                   std::vector<std::unique_ptr<CMapSegment>>& p_apTiles)
{
    const int W = p_pMap->SourceSegmentSize().X(), H = p_pMap->SourceSegmentSize().Y();
    for (int n = p_rect.Top(); n > p_rect.Bottom() - H; n -= H) {
        for (int e = p_rect.Left(); e < p_rect.Right() + W; e += W) {
            const CProjectedPoint pt(std::min(e, p_rect.Right()), std::max(n, p_rect.Bottom()));
            p_apTiles.emplace_back(p_pMap->MapSegment(pt, CSize(400, 400), false, false, false, p_eLayer));
            p_apTiles.back()->Load(false, false);
            p_names.LoadSegmentText(p_apTiles.back().get());
        }
    }
}

// Seeded points and random-walk tracks over the view.
void AddRandomFeatures(CFakeCollection& p_features, const CProjectedRect& p_rect, int p_nPoints, int p_nTracks,
                       int p_nTrackPoints, uint32_t p_nSeed)
{
    std::mt19937 random(p_nSeed);
    std::uniform_int_distribution<int> east(p_rect.Left(), p_rect.Right()), north(p_rect.Bottom(), p_rect.Top());
    std::uniform_int_distribution<int> step(-150, 150), layout(0, 7), size(60, 160);
    for (int i = 0; i < p_nTracks; ++i) {
        std::vector<std::pair<int, int>> apt;
        int e = east(random), n = north(random);
        const int de = step(random) / 3, dn = step(random) / 3;
        for (int k = 0; k < p_nTrackPoints; ++k) {
            apt.emplace_back(e, n);
            e += de + step(random);
            n += dn + step(random);
        }
        p_features.AddTrack(1000 + i, ("Track " + std::to_string(i)).c_str(), apt)->m_nFontSize = size(random);
    }
    for (int i = 0; i < p_nPoints; ++i) {
        CFakeFeature* p = p_features.AddPoint(1 + i, ("P" + std::to_string(i)).c_str(), east(random), north(random),
                                              layout(random));
        p->m_nFontSize = size(random);
        p->m_nMargin = 30 + (i % 3) * 10;
    }
}

// The demo view of a 1920 x 1080 window at 1:50 000 and 100 % over the
// middle of the demo area, where its names are densest.
CProjectedRect DemoView()
{
    CProjectedRect rect;
    rect.Set(1692000 - 9600, 5650000 + 5400, 1692000 + 9600, 5650000 - 5400, eProjNZTM);
    return rect;
}

TEST_F(UserLabels, DemoDatabaseViewGolden)
{
    CProjectedRect rect = DemoView();
    m_names.Clear(&rect);
    std::vector<std::unique_ptr<CMapSegment>> apTiles;
    LoadMapLabels(m_pMap.get(), m_names, rect, kDrawLayer2, apTiles);
    AddRandomFeatures(m_features, rect, 40, 4, 60, 27);
    m_names.LoadUserFeatures(&m_features);
    CompareWithGolden(DescribeUserLabels(m_names), "display/user-labels-demo.txt");
}

TEST_F(UserLabels, NoPlacedNameCoversOneBeforeItOverTheDensestDemoView)
{
    CProjectedRect rect = DemoView();
    m_names.Clear(&rect);
    std::vector<std::unique_ptr<CMapSegment>> apTiles;
    LoadMapLabels(m_pMap.get(), m_names, rect, kDrawLayer2, apTiles);
    // The map's own names, each once.
    std::vector<CScreenText*> apMap;
    std::set<int> setMapIds;
    for (auto it = m_names.LabelMap().Begin(); it != m_names.LabelMap().End(); ++it)
        for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i)
            if (CScreenText* p = CScreenTextMap::Item(it)->Item(i); setMapIds.insert(p->ObjectId()).second)
                apMap.push_back(p);
    ASSERT_GT(apMap.size(), 10u);
    AddRandomFeatures(m_features, rect, 300, 20, 200, 4242);
    m_names.LoadUserFeatures(&m_features);
    const std::string strFirst = DescribeUserLabels(m_names);

    const std::vector<CScreenText*> apUser = UserLabelsPlaced();
    ASSERT_GT(apUser.size(), 250u);
    CDigitalMapPath visible(4);
    visible.Assign(rect);
    int nPlaced = 0, nFallback = 0;
    for (size_t i = 0; i < apUser.size(); ++i) {
        CScreenText* pLabel = apUser[i];
        if (pLabel->Alpha() != 255) {
            EXPECT_EQ(pLabel->Alpha(), 159);
            ++nFallback;
            continue;
        }
        ++nPlaced;
        EXPECT_GT(pLabel->Path()->PointCountIn(&visible), 0) << pLabel->Name();
        for (CScreenText* pBefore : apMap)
            EXPECT_TRUE(displaytest::Separated(pBefore->ExpandedPath(), pLabel->Path()))
                << pLabel->Name() << " over the map's " << pBefore->Name();
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(displaytest::Separated(apUser[j]->ExpandedPath(), pLabel->Path()))
                << pLabel->Name() << " over " << apUser[j]->Name();
    }
    EXPECT_GT(nPlaced, 250);
    // Every track is long enough for a label along it.
    std::set<int> setTracks;
    for (CScreenText* pLabel : apUser)
        if (pLabel->UserFeatureId() >= 1000)
            setTracks.insert(pLabel->UserFeatureId());
    EXPECT_GE(setTracks.size(), 15u);
    RecordProperty("fallbacks", nFallback);

    // Placed again from scratch: the same places.
    m_names.RemoveUserFeatureNames(nullptr);
    m_names.LoadUserFeatures(&m_features);
    EXPECT_EQ(DescribeUserLabels(m_names), strFirst);
}

}  // namespace
