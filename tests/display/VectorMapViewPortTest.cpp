// The vector map view on the demo database series: where the names of a
// block of tiles go at every detail level (a checked-in golden), names
// crossing tile edges, paints that render nothing new, drags that render
// only strips yet match a fresh render, names readable at every zoom step
// and never smaller zooming in, and bitmaps that cannot be had.

#include "display/NameManager.h"
#include "display/VectorMapViewPort.h"

#include "DemoMaps.h"
#include "foundation/ByteStream.h"
#include "foundation/StringLists.h"
#include "mapdata/MapSegment.h"
#include "mapdata/MapSegmentManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextMeasurer.h"

#include "DisplayTestSupport.h"
#include "PictureGolden.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::CRect2D;

const platform::CFixedTextMeasurer g_measurer(0.55);
constexpr const char* kszSeries = "Demo Vector50 Database";

CProjectedPoint Tile(int p_nColumn, int p_nRow)
{
    return displaytest::Topo50Tile(p_nColumn, p_nRow);
}

// ------------------------------------------------------------------ placement

std::string Describe(int p_nLayer, const char* p_szKey, CScreenText* p_pLabel, int p_nStyle)
{
    const auto fixed = [](double p_d, int p_nDecimals) {
        char ach[64];
        const auto result = std::to_chars(ach, ach + sizeof ach, p_d, std::chars_format::fixed, p_nDecimals);
        return std::string(ach, result.ptr);
    };
    char sz[512];
    std::string strQuad;
    for (int i = 0; i < 4; ++i)
        strQuad += " " + std::to_string(p_pLabel->Path()->East(i)) + "," + std::to_string(p_pLabel->Path()->North(i));
    std::string strName = p_pLabel->Name();
    for (char& c : strName)
        if (c == '\t')
            c = '|';
    snprintf(sz, sizeof sz, "%d %s %d %s \"%s\" style %d:%s fh %s w %s", p_nLayer, p_szKey, p_pLabel->ObjectId(),
             *p_pLabel->OriginatingKey() ? p_pLabel->OriginatingKey() : "-", strName.c_str(), p_nStyle,
             strQuad.c_str(), fixed(p_pLabel->FontHeight(), 3).c_str(), fixed(p_pLabel->TextWidth(), 0).c_str());
    return sz;
}

TEST(VectorLabels, NamesOfABlockOfDemoTilesAtEveryLayer)
{
    std::unique_ptr<CSourceMap> pMap = displaytest::DemoSeries(kszSeries);
    pMap->OpenDatabase();
    std::string strAll;
    int nSecondary = 0;
    for (int nLayer = 0; nLayer <= 4; ++nLayer) {
        SCOPED_TRACE(nLayer);
        CBaseOrografViewPort view(pMap.get());
        view.SetDrawLayer(static_cast<EDrawLayer>(nLayer));
        CNameManager names(&view);
        names.SetTextMeasurer(&g_measurer);
        std::vector<std::unique_ptr<CMapSegment>> apTiles;
        std::map<int, int> mapClassOfId;
        // West to east, north to south, as a paint hands them over.
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c) {
                apTiles.emplace_back(
                    pMap->MapSegment(Tile(c, r), CSize(400, 400), false, false, false, static_cast<EDrawLayer>(nLayer)));
                apTiles.back()->Load(false, false);
                for (CDigitalMapFeature* pFeature : apTiles.back()->FeatureList())
                    mapClassOfId[pFeature->Id()] = pFeature->Class();
                names.LoadSegmentText(apTiles.back().get());
            }
        }
        const int nMade = names.LabelsMade();
        EXPECT_GT(nMade, 0);
        // A tile loaded again adds nothing.
        names.LoadSegmentText(apTiles[4].get());
        EXPECT_EQ(names.LabelsMade(), nMade);

        for (auto it = names.LabelMap().Begin(); it != names.LabelMap().End(); ++it) {
            CScreenTextList* pList = CScreenTextMap::Item(it);
            std::set<int> setIds;
            for (int i = 0; i < pList->Size(); ++i) {
                CScreenText* pLabel = pList->Item(i);
                EXPECT_TRUE(setIds.insert(pLabel->ObjectId()).second) << "twice in one list";
                const SLabelStyle* pStyle =
                    CNameManager::StyleFor(static_cast<EDrawLayer>(nLayer), mapClassOfId[pLabel->ObjectId()]);
                strAll += Describe(nLayer, it->first, pLabel, pStyle ? pStyle->nStyle : 0) + "\n";
                if (*pLabel->OriginatingKey()) {
                    ++nSecondary;
                    // The copy's own tile lists it as its own.
                    CScreenTextList* pOwn = names.LabelMap().GetList(pLabel->OriginatingKey());
                    ASSERT_NE(pOwn, nullptr);
                    EXPECT_TRUE(pOwn->ObjectIdExists(pLabel->ObjectId()));
                }
            }
        }
    }
    // Names cross tile edges on the demo map.
    EXPECT_GT(nSecondary, 0);
    const std::string strPath = testsupport::Fixture("display/vector-labels.txt");
    if (std::getenv("OROGRAF_UPDATE_GOLDENS") != nullptr) {
        ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strAll));
    }
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), strAll);
}

// A label feature of the given quadrilateral, read back from its record.
std::unique_ptr<CDigitalMapFeature> LabelFeature(int p_nId, int p_nClass, const char* p_szName,
                                                 std::vector<demo::SDemoPoint> p_vQuad)
{
    demo::SDemoFeature f;
    f.nId = p_nId;
    f.nClass = static_cast<unsigned short>(p_nClass);
    f.vText.emplace_back(1123, p_szName);
    f.vPaths.push_back(std::move(p_vQuad));
    CByteStream stream;
    demo::WriteFeatureRecord(stream, f);
    stream.SetPosition(0);
    auto pFeature = std::make_unique<CDigitalMapFeature>();
    EXPECT_TRUE(pFeature->LoadFromStream(&stream, 1));
    return pFeature;
}

TEST(VectorLabels, LongNamesGoIntoNeighboursOnlyUpToTenTilesEachWay)
{
    std::unique_ptr<CSourceMap> pMap = displaytest::DemoSeries(kszSeries);
    struct SCase {
        const char* szWhat;
        int nColumns, nRows;
        int nNeighbours;
    };
    // From a point inside the tile of column 1, row 1.
    const SCase aCases[] = {
        {"within its tile", 0, 0, 0},  {"into the next tile east", 1, 0, 1}, {"three by two", 2, 1, 5},
        {"ten columns", 9, 0, 9},     {"twelve columns", 11, 0, 0},         {"a hundred and fifty by two", 149, 1, 0},
        {"twelve rows", 0, 11, 0},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CBaseOrografViewPort view(pMap.get());
        CNameManager names(&view);
        names.SetTextMeasurer(&g_measurer);
        const int e0 = Tile(1, 1).East() - 1500, n0 = Tile(1, 1).North() + 1500;
        const int e1 = e0 + 1000 + c.nColumns * 4000, n1 = n0 - 300 - c.nRows * 4000;
        auto pFeature = LabelFeature(77, 4002, "Long", {{e0, n0}, {e1, n0}, {e1, n1}, {e0, n1}});
        const CAsciiString strOwn = pMap->RecordKey(Tile(1, 1));
        names.AddSecondaryNamePaths(strOwn, pFeature.get());
        EXPECT_EQ(names.LabelMap().Count(), c.nNeighbours);
        for (auto it = names.LabelMap().Begin(); it != names.LabelMap().End(); ++it) {
            ASSERT_EQ(CScreenTextMap::Item(it)->Count(), 1);
            EXPECT_STREQ(CScreenTextMap::Item(it)->Item(0)->OriginatingKey(), static_cast<const char*>(strOwn));
        }
    }
}

TEST(VectorLabels, StyleAndAlphaFollowLayerAndTransparency)
{
    std::unique_ptr<CSourceMap> pMap = displaytest::DemoSeries(kszSeries);
    struct SCase {
        int nLayer, nClass;
        float fTransparency;
        int nAlpha;  // -1: no label
    };
    const SCase aCases[] = {
        {2, 4002, 60.7f, 195}, {0, 5401, 60, 195}, {2, 5001, 60, 255}, {1, 5320, 60, 255},
        {0, 5320, 0, -1},      {2, 2002, 0, -1},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nLayer << " " << c.nClass);
        CBaseOrografViewPort view(pMap.get());
        view.SetDrawLayer(static_cast<EDrawLayer>(c.nLayer));
        CNameManager names(&view);
        names.SetTextMeasurer(&g_measurer);
        demo::SDemoFeature f;
        f.nId = 5;
        f.nClass = static_cast<unsigned short>(c.nClass);
        f.vText.emplace_back(1123, "Name");
        f.vNumeric.emplace_back(4005, c.fTransparency);
        f.vPaths.push_back({{1690000, 5650100}, {1691000, 5650100}, {1691000, 5650000}, {1690000, 5650000}});
        CByteStream stream;
        demo::WriteFeatureRecord(stream, f);
        stream.SetPosition(0);
        CDigitalMapFeature feature;
        ASSERT_TRUE(feature.LoadFromStream(&stream, 1));
        CScreenTextList list;
        names.AddNamePath(&list, nullptr, &feature);
        ASSERT_EQ(list.Count(), c.nAlpha < 0 ? 0 : 1);
        if (c.nAlpha >= 0) {
            EXPECT_EQ(list.Item(0)->Alpha(), c.nAlpha);
            EXPECT_STREQ(list.Item(0)->FontName(), "Verdana");
            EXPECT_EQ(list.Item(0)->ObjectId(), 5);
        }
    }
}

// ------------------------------------------------------------------ the view

class VectorView : public testing::Test {
protected:
    static void SetUpTestSuite() { srand48(0); }

    std::unique_ptr<CVectorMapViewPort> MakeView(CSourceMap* p_pMap, EScaling p_eScaling, CProjectedPoint p_ptCentre,
                                                 int p_nWidth = 400, int p_nHeight = 300)
    {
        auto pView = std::make_unique<CVectorMapViewPort>(p_pMap);
        pView->SetTextMeasurer(&g_measurer);
        pView->SetCGViewPort(CRect2D(0, 0, p_nWidth, p_nHeight));
        pView->SetScale(p_eScaling, true);
        pView->SetCenter(p_ptCentre);
        return pView;
    }
    // A view at exactly the edges of the other, its basic bitmap drawn.
    std::unique_ptr<CVectorMapViewPort> FreshAt(CVectorMapViewPort& p_view, EScaling p_eScaling)
    {
        auto pFresh = MakeView(m_pMap.get(), p_eScaling, p_view.Center(), p_view.BitmapWidth(), p_view.BitmapHeight());
        pFresh->SetLeft(p_view.Left());
        pFresh->SetTop(p_view.Top());
        pFresh->SetBottom(p_view.Bottom());
        pFresh->DrawToBasicBitmap(CRect2D());
        return pFresh;
    }
    void Paint(CVectorMapViewPort& p_view)
    {
        platform::CBitmapContext context(p_view.BitmapWidth(), p_view.BitmapHeight(), platform::EPixelFormat::kRGBX);
        p_view.Draw(&context, false, p_view.CGViewPort());
    }

    std::unique_ptr<CSourceMap> m_pMap = displaytest::DemoSeries(kszSeries);
    // Around the mountain, clear of the dotted fills (their dots differ
    // every time a tile is drawn).
    const CProjectedPoint m_ptCentre{1697500, 5649000};
};

TEST_F(VectorView, ASecondPaintRendersNothingAndAFeatureChangeOnlyTheFullBitmap)
{
    auto pView = MakeView(m_pMap.get(), eScaling100, m_ptCentre);
    Paint(*pView);
    const int nTiles = pView->SegmentsRequested(), nLabels = pView->NameManager()->LabelsMade();
    EXPECT_GT(nTiles, 0);
    EXPECT_GT(nLabels, 0);
    EXPECT_EQ(pView->BasicRebuilds(), 1);
    EXPECT_EQ(pView->FullRebuilds(), 1);
    Paint(*pView);
    EXPECT_EQ(pView->SegmentsRequested(), nTiles);
    EXPECT_EQ(pView->NameManager()->LabelsMade(), nLabels);
    EXPECT_EQ(pView->BasicRebuilds(), 1);
    EXPECT_EQ(pView->FullRebuilds(), 1);
    pView->InvalidateFeature(nullptr);
    Paint(*pView);
    EXPECT_EQ(pView->SegmentsRequested(), nTiles);
    EXPECT_EQ(pView->BasicRebuilds(), 1);
    EXPECT_EQ(pView->FullRebuilds(), 2);
    // A new draw layer marks nothing dirty.
    pView->SetDrawLayer(kDrawLayer3);
    EXPECT_FALSE(pView->FullDirty() || pView->BasicDirty());
}

TEST_F(VectorView, SameSizeKeepsEvenTheOriginAndViewsWithoutPositionOrNamesDrawNothing)
{
    auto pView = MakeView(m_pMap.get(), eScaling100, m_ptCentre);
    Paint(*pView);
    const double dLeft = pView->Left();
    pView->SetCGViewPort(CRect2D(50, 60, 400, 300));
    EXPECT_EQ(pView->CGViewPort().origin.x, 0);
    EXPECT_EQ(pView->Left(), dLeft);
    EXPECT_FALSE(pView->FullDirty());

    platform::CRecordingContext log;
    CVectorMapViewPort unplaced(m_pMap.get());
    unplaced.SetCGViewPort(CRect2D(0, 0, 100, 100));
    unplaced.SetLeft(0);
    unplaced.Draw(&log, false, CRect2D(0, 0, 100, 100));
    EXPECT_TRUE(log.Log().empty());
    EXPECT_EQ(unplaced.SegmentsRequested(), 0);
    // A series outside a tile database gets no label manager.
    std::unique_ptr<CSourceMap> pFolder = displaytest::DemoSeries("Demo Vector50");
    auto pFolderView = MakeView(pFolder.get(), eScaling100, m_ptCentre, 100, 100);
    EXPECT_EQ(pFolderView->NameManager(), nullptr);
    pFolderView->Draw(&log, false, CRect2D(0, 0, 100, 100));
    EXPECT_TRUE(log.Log().empty());
}

TEST_F(VectorView, TilesUnderARectangleTwoAndAHalfTilesWide)
{
    auto pView = MakeView(m_pMap.get(), eScaling100, m_ptCentre, 1200, 400);
    // Tiles are 400 points; the rectangle is 1000 wide and one high, its
    // top well inside a row of tiles.
    struct SCase {
        int nInside, nColumns;
    };
    for (SCase c : {SCase{0, 3}, SCase{100, 3}, SCase{200, 3}, SCase{201, 4}, SCase{399, 4}}) {
        SCOPED_TRACE(c.nInside);
        const CProjectedRect t = m_pMap->SegmentRect(m_ptCentre);
        const double x = (t.Left() - pView->Left()) * pView->ScaleX() + c.nInside;
        const double y = (t.Top() - pView->Bottom()) * pView->ScaleY() - 150;
        CAsciiStringVector keys, exclude;
        pView->CalculateSegmentsRequired(CRect2D(x, y, 1000, 1), &keys, nullptr);
        std::set<std::string> setKeys;
        for (int i = 0; i < keys.Count(); ++i)
            setKeys.insert(keys.GetAtConst(i));
        EXPECT_EQ(keys.Count(), c.nColumns) << keys.AsCommaText();
        EXPECT_EQ(setKeys.size(), static_cast<size_t>(keys.Count()));
        exclude.AddString(keys.GetAtConst(0));
        pView->CalculateSegmentsRequired(CRect2D(x, y, 1000, 1), &keys, &exclude);
        EXPECT_EQ(keys.Count(), c.nColumns - 1);
    }
}

TEST_F(VectorView, DragsRenderStripsThatMatchAFreshRender)
{
    auto pView = MakeView(m_pMap.get(), eScaling100, m_ptCentre);
    Paint(*pView);
    const size_t nBytes = size_t(pView->BitmapWidth()) * pView->BitmapHeight() * 4;
    struct SDrag {
        int dx, dy;
    };
    for (SDrag drag : {SDrag{10, 0}, SDrag{0, -7}, SDrag{-33, 21}, SDrag{-900, 0}, SDrag{5, 400}}) {
        SCOPED_TRACE(testing::Message() << drag.dx << "," << drag.dy);
        const int nFull = pView->FullRebuilds(), nLists = pView->NameManager()->LabelMap().Count();
        pView->Move(drag.dx, drag.dy);
        EXPECT_FALSE(pView->FullDirty());
        // A drag keeps the placed names and moves the visible area.
        EXPECT_GE(pView->NameManager()->LabelMap().Count(), nLists);
        CProjectedRect rectView;
        pView->ClientToProjected(pView->CGViewPort(), rectView);
        EXPECT_EQ(pView->NameManager()->VisibleCentroid().East(), int((double(rectView.Left()) + rectView.Right()) / 2));
        EXPECT_EQ(pView->NameManager()->VisibleCentroid().North(), int((double(rectView.Top()) + rectView.Bottom()) / 2));
        EXPECT_EQ(pView->FullRebuilds(), nFull);
        auto pFresh = FreshAt(*pView, eScaling100);
        EXPECT_EQ(std::memcmp(pView->BasicBits(), pFresh->BasicBits(), nBytes), 0);
        if (std::getenv("DEBUG_DRAG")) {
            const int W0 = pView->BitmapWidth();
            int n = 0;
            for (size_t i = 0; i < nBytes; i += 4)
                if (std::memcmp(pView->BasicBits() + i, pFresh->BasicBits() + i, 3) && n++ % 200 == 0)
                    printf("diff at x %zu row %zu: %d %d\n", (i / 4) % W0, (i / 4) / W0, pView->BasicBits()[i], pFresh->BasicBits()[i]);
            printf("%d differ; left %.9f %.9f\n", n, pView->Left(), pView->Bottom());
        }
        // The strips of the full bitmap show the plain map.
        const uint8_t* pFull = pView->FullBits();
        const int W = pView->BitmapWidth(), H = pView->BitmapHeight();
        const int x0 = drag.dx >= 0 ? 0 : std::max(0, W + drag.dx), x1 = drag.dx >= 0 ? std::min(W, drag.dx) : W;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x < x1; ++x)
                ASSERT_EQ(std::memcmp(pFull + (size_t(y) * W + x) * 4, pView->BasicBits() + (size_t(y) * W + x) * 4, 4), 0);
        pView->FinishMovingMap();
        EXPECT_TRUE(pView->FullDirty());
        Paint(*pView);
        EXPECT_EQ(pView->FullRebuilds(), nFull + 1);
    }
    // A new scale starts the names afresh.
    pView->SetScale(eScaling50, false);
    EXPECT_TRUE(pView->NameManager()->LabelMap().IsEmpty());
    EXPECT_TRUE(pView->BasicDirty() && pView->FullDirty());
}

// Steps painted one after another, as a drag paints them, leave the basic
// bitmap to follow once: it then equals a fresh render, whether the steps
// keep some of it, return to the start, or together move it out of view.
TEST_F(VectorView, SeveralDragStepsInARowLeaveTheBasicBitmapAsAFreshRender)
{
    struct SCase {
        const char* szName;
        std::vector<std::pair<int, int>> aSteps;
    };
    const SCase aCases[] = {
        {"kept", {{10, 0}, {0, -7}, {-33, 21}}},
        {"back to the start", {{40, 0}, {-40, 0}}},
        {"out of view, then back part of the way", {{300, 0}, {200, 5}, {-450, 10}}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        auto pView = MakeView(m_pMap.get(), eScaling100, m_ptCentre);
        Paint(*pView);
        const int nFull = pView->FullRebuilds();
        for (const auto& [dx, dy] : c.aSteps) {
            pView->Move(dx, dy);
            Paint(*pView);
        }
        EXPECT_EQ(pView->FullRebuilds(), nFull);
        pView->FinishMovingMap();
        Paint(*pView);
        EXPECT_EQ(pView->FullRebuilds(), nFull + 1);
        auto pFresh = FreshAt(*pView, eScaling100);
        const size_t nBytes = size_t(pView->BitmapWidth()) * pView->BitmapHeight() * 4;
        EXPECT_EQ(std::memcmp(pView->BasicBits(), pFresh->BasicBits(), nBytes), 0);
    }
}

TEST_F(VectorView, AtAThirdTilesHaveFractionalSizesAndDragsDifferOnlyOnSeams)
{
    auto pView = MakeView(m_pMap.get(), eScaling33, m_ptCentre, 150, 100);
    // Without the preloaded ring: ring tiles are made at the size rounded
    // up, the tiles a paint queues at the size cut down, and the two
    // resample differently everywhere, not only on seams.
    pView->SetCacheSegments(false);
    Paint(*pView);
    const int W = pView->BitmapWidth(), H = pView->BitmapHeight();
    for (std::pair<int, int> drag : {std::pair{10, 0}, std::pair{0, -7}, std::pair{-33, 21}}) {
        SCOPED_TRACE(testing::Message() << drag.first << "," << drag.second);
        pView->Move(drag.first, drag.second);
        auto pFresh = FreshAt(*pView, eScaling33);
        // Seams: where tile edges fall, in bitmap columns and rows (from the bottom).
        std::set<int> setSeamX, setSeamY;
        const double dTile = 4000 * pView->ScaleX();
        const CProjectedRect t = m_pMap->SegmentRect(CProjectedPoint(int(pView->Left()), int(pView->Bottom())));
        for (double x = (t.Left() - pView->Left()) * pView->ScaleX(); x < W + dTile; x += dTile)
            for (int d = -2; d <= 2; ++d)
                setSeamX.insert(int(std::floor(x)) + d);
        for (double y = (t.Bottom() - pView->Bottom()) * pView->ScaleY(); y < H + dTile; y += dTile)
            for (int d = -2; d <= 2; ++d)
                setSeamY.insert(int(std::floor(y)) + d);
        int nDifferent = 0, nOffSeam = 0;
        for (int row = 0; row < H; ++row) {
            for (int x = 0; x < W; ++x) {
                const size_t n = (size_t(row) * W + x) * 4;
                if (std::memcmp(pView->BasicBits() + n, pFresh->BasicBits() + n, 3) == 0)
                    continue;
                ++nDifferent;
                const int yUp = H - 1 - row;
                if (!setSeamX.count(x) && !setSeamY.count(yUp)) {
                    ++nOffSeam;
                    if (std::getenv("DEBUG_DRAG"))
                        printf("off seam %d %d\n", x, yUp);
                }
            }
        }
        EXPECT_EQ(nOffSeam, 0) << nDifferent << " pixels differ";
    }
}

TEST_F(VectorView, ZoomedFarOutTilesKeepSmallPicturesAndAWayBackReadsNothing)
{
    // 2 %: the demo's 6 x 5 tiles are 8 points each, all of them in view.
    m_pMap->SetMinScale(eScaling2);
    auto pView = MakeView(m_pMap.get(), eScaling2, m_ptCentre);
    Paint(*pView);
    CMapSegmentManager* pManager = pView->SegmentManager();
    const int nRead = pManager->TilesLoaded();
    EXPECT_EQ(nRead, 30);
    // Each keeps its 8 x 8 pixels and its names, not the 128 x 128 bitmap
    // it was drawn in nor its other features.
    pManager->WaitForPreloader();
    const int nTiles = pManager->PinnedCount() + pManager->CacheCount();
    EXPECT_LE(pManager->HeldBytes(), uint64_t(nTiles) * 8192);
    const size_t nBytes = size_t(pView->BitmapWidth()) * pView->BitmapHeight() * 4;
    const std::vector<uint8_t> resting(pView->BasicBits(), pView->BasicBits() + nBytes);

    // Away and back as two drags: the map where it was, nothing read again.
    for (int dx : {150, -150}) {
        pView->Move(dx, 0);
        pView->FinishMovingMap();
        Paint(*pView);
        pManager->WaitForPreloader();
    }
    EXPECT_EQ(std::memcmp(pView->BasicBits(), resting.data(), nBytes), 0);
    EXPECT_EQ(pManager->TilesLoaded() + pManager->TilesPreloaded(), nRead);
}

TEST_F(VectorView, APaintDrawsEveryLabelOnce)
{
    auto pView = MakeView(m_pMap.get(), eScaling33, CProjectedPoint(1692000, 5650000), 700, 600);
    Paint(*pView);
    platform::CRecordingContext log(platform::CSize2D{700, 600});
    pView->DrawNames(&log);
    std::set<std::string> setShown;
    int nShown = 0;
    for (const std::string& s : log.Log()) {
        if (s.rfind("ShowTextAtPoint", 0) != 0)
            continue;
        ++nShown;
        EXPECT_TRUE(setShown.insert(s).second) << s;
    }
    // As many lines as the labels of the visible tiles hold, each label once.
    CAsciiStringVector keys;
    pView->CalculateSegmentsRequired(pView->CGViewPort(), &keys, nullptr);
    std::map<int, int> mapLines;
    for (int i = 0; i < keys.Count(); ++i) {
        CScreenTextList* pList = pView->NameManager()->LabelMap().GetList(keys.GetAtConst(i));
        for (int j = 0; pList && j < pList->Size(); ++j)
            mapLines[pList->Item(j)->ObjectId()] = pList->Item(j)->Lines()->Count();
    }
    int nExpected = 0;
    for (auto [id, n] : mapLines)
        nExpected += n;
    EXPECT_GT(nShown, 5);
    EXPECT_EQ(nShown, nExpected);
}

// The centres of the labels on the level (the named features it gives a
// label style), from the demo block of tiles, by their first lines.
std::map<std::string, CProjectedPoint> LabelCentres(CSourceMap& p_map, EDrawLayer p_eLayer)
{
    std::map<std::string, CProjectedPoint> map;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            std::unique_ptr<CMapSegment> pTile(
                p_map.MapSegment(Tile(c, r), CSize(400, 400), false, false, false, p_eLayer));
            pTile->Load(false, false);
            for (CDigitalMapFeature* pFeature : pTile->FeatureList())
                if (pFeature->Name() && pFeature->PathCount() > 0 && CNameManager::StyleFor(p_eLayer, pFeature->Class())) {
                    const std::string strName = pFeature->Name();
                    map.emplace(strName.substr(0, strName.find('\t')), pFeature->Path(0)->ProjectedBounds()->Center());
                }
        }
    return map;
}

// The font size each line of text is shown at when the view draws its
// names (the font selected last before it), by the line.
std::map<std::string, double> DrawnNameSizes(CVectorMapViewPort& p_view)
{
    platform::CRecordingContext log(platform::CSize2D{p_view.CGViewPort().size.width, p_view.CGViewPort().size.height});
    p_view.DrawNames(&log);
    std::map<std::string, double> map;
    double dFont = 0;
    for (const std::string& s : log.Log()) {
        if (s.rfind("SelectFont ", 0) == 0)
            dFont = std::strtod(s.c_str() + 11, nullptr);
        else if (const size_t nQuote = s.find('"'); s.rfind("ShowTextAtPoint", 0) == 0 && nQuote != std::string::npos)
            map[s.substr(nQuote + 1, s.rfind('"') - nQuote - 1)] = dFont;
    }
    return map;
}

// How many rows of the view's bitmap the ink of the label's first letters
// covers when its names are drawn on white with the fonts of this machine:
// the height of a line of its capitals and lower-case letters.
int InkRowsOfLabelStart(CVectorMapViewPort& p_view, CProjectedPoint p_ptLabel)
{
    const int W = p_view.BitmapWidth(), H = p_view.BitmapHeight();
    platform::CBitmapContext context(W, H, platform::EPixelFormat::kRGBX);
    context.SetFillColor(platform::CColor{1, 1, 1, 1});
    context.FillRect(CRect2D(0, 0, W, H));
    p_view.DrawNames(&context);
    // The label drawn on its own tile's list: its quadrilateral.
    CScreenText* pLabel = nullptr;
    for (auto it = p_view.NameManager()->LabelMap().Begin(); it != p_view.NameManager()->LabelMap().End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        for (int i = 0; i < pList->Size(); ++i)
            if (pList->Item(i) && pList->Item(i)->Path()->ProjectedBounds()->Center() == p_ptLabel)
                pLabel = pList->Item(i);
    }
    if (!pLabel)
        return 0;
    const CProjectedRect* pBounds = pLabel->Path()->ProjectedBounds();
    const auto column = [&](double e) { return int((e - p_view.Left()) * p_view.ScaleX()); };
    const auto row = [&](double n) { return H - 1 - int((n - p_view.Bottom()) * p_view.ScaleY()); };
    // The first fifth of the label (its first letters, none of the next
    // line's); the rows from a little above its top to its bottom.
    const int x0 = std::max(0, column(pBounds->Left())),
              x1 = std::min(W, column(pBounds->Left() + (pBounds->Right() - pBounds->Left()) / 5));
    const int y0 = std::max(0, row(pBounds->Top()) - 4), y1 = std::min(H, row(pBounds->Top() - pLabel->FontHeight()) + 2);
    const uint8_t* pData = context.Data();
    int nFirst = -1, nLast = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* px = pData + size_t(y) * context.BytesPerRow() + size_t(x) * 4;
            if (std::min({px[0], px[1], px[2]}) < 160) {
                if (nFirst < 0)
                    nFirst = y;
                nLast = y;
                break;
            }
        }
    return nFirst < 0 ? 0 : nLast - nFirst + 1;
}

// The database series' names at every zoom step from 2 % (the smallest a
// series table may allow) to the series' largest: every name drawn can be
// read (7 pixels or more; the smaller ones are left out), zooming in step by
// step never draws a name smaller nor leaves one out, and a step reached by
// zooming in or out draws the names a view started at it draws.
TEST_F(VectorView, NamesAreReadableAndNeverSmallerZoomingIn)
{
    // A peak (two lines), a locality, a lake, a hut and a river (turned).
    const std::vector<std::string> astrNames = {"Taranaki / Mount Egmont", "Stratford Plateau", "Lake Dive",
                                                "Syme Hut", "Stony River"};
    // Up to the series' largest step; the larger ones draw its last level
    // larger still.
    std::vector<EScaling> aeSteps;
    for (int n = eScaling2; n <= m_pMap->MaxScale(); ++n)
        aeSteps.push_back(static_cast<EScaling>(n));
    std::map<EDrawLayer, std::map<std::string, CProjectedPoint>> mapCentres;

    std::map<std::string, double> mapLast;
    std::map<std::string, std::string> mapSizes;
    for (const EScaling eStep : aeSteps) {
        auto pProbe = MakeView(m_pMap.get(), eStep, m_ptCentre, 10, 10);
        const std::string strStep = std::to_string(static_cast<int>(pProbe->ScalePercent())) + "%";
        if (!mapCentres.count(pProbe->DrawLayer()))
            mapCentres[pProbe->DrawLayer()] = LabelCentres(*m_pMap, pProbe->DrawLayer());
        const std::map<std::string, CProjectedPoint>& mapLabels = mapCentres[pProbe->DrawLayer()];
        for (const std::string& strName : astrNames) {
            SCOPED_TRACE(strName + " at " + strStep);
            double dSize = 0;
            if (const auto it = mapLabels.find(strName); it != mapLabels.end()) {
                auto pView = MakeView(m_pMap.get(), eStep, it->second, 240, 160);
                // No ring of tiles preloaded around it: only its names count.
                pView->SetCacheSegments(false);
                Paint(*pView);
                for (const auto& [strLine, dFont] : DrawnNameSizes(*pView)) {
                    EXPECT_GE(dFont, CNameManager::kMinReadablePixels) << "\"" << strLine << "\" is too small to read";
                    if (strLine == strName)
                        dSize = dFont;
                }
            }
            mapSizes[strName] += " " + strStep + ":" + std::to_string(static_cast<int>(dSize));
            EXPECT_GE(dSize, mapLast[strName]) << "smaller or left out after zooming in:" << mapSizes[strName];
            mapLast[strName] = dSize;
        }
    }
    for (const auto& [strName, dSize] : mapLast) {
        EXPECT_GT(dSize, 0) << strName << " never drawn:" << mapSizes[strName];
        RecordProperty(strName, mapSizes[strName]);
    }

    // One view zoomed over every step in and back out again draws at each
    // step what a view started there draws.
    auto pZoomed = MakeView(m_pMap.get(), aeSteps.front(), m_ptCentre, 240, 160);
    std::vector<EScaling> aeRoad = aeSteps;
    aeRoad.insert(aeRoad.end(), aeSteps.rbegin() + 1, aeSteps.rend());
    int nStepsWithNames = 0;
    for (const EScaling eStep : aeRoad) {
        SCOPED_TRACE(eStep);
        pZoomed->SetScale(eStep, false);
        Paint(*pZoomed);
        auto pFresh = MakeView(m_pMap.get(), eStep, pZoomed->Center(), 240, 160);
        pFresh->SetCacheSegments(false);
        Paint(*pFresh);
        const std::map<std::string, double> mapFresh = DrawnNameSizes(*pFresh);
        EXPECT_EQ(DrawnNameSizes(*pZoomed), mapFresh);
        nStepsWithNames += !mapFresh.empty();
    }
    EXPECT_GT(nStepsWithNames, 15);
}

// At 10 % the localities' names (level 0) are 6 pixels high: the screen
// leaves them out, a printed page and its preview keep them.
TEST_F(VectorView, NamesTooSmallToReadAreLeftOutOnTheScreenOnly)
{
    auto pProbe = MakeView(m_pMap.get(), eScaling10, m_ptCentre, 10, 10);
    const std::map<std::string, CProjectedPoint> mapLabels = LabelCentres(*m_pMap, pProbe->DrawLayer());
    const auto it = mapLabels.find("Stratford Plateau");
    ASSERT_NE(it, mapLabels.end());
    for (const char* szFor : {"screen", "printer", "preview"}) {
        SCOPED_TRACE(szFor);
        auto pView = MakeView(m_pMap.get(), eScaling10, it->second, 300, 200);
        pView->SetPrinterViewPort(std::string(szFor) == "printer");
        pView->SetPrintPreviewPort(std::string(szFor) == "preview");
        Paint(*pView);
        const std::map<std::string, double> mapSizes = DrawnNameSizes(*pView);
        if (std::string(szFor) == "screen") {
            EXPECT_TRUE(mapSizes.empty());
        } else {
            ASSERT_EQ(mapSizes.count("Stratford Plateau"), 1u);
            EXPECT_EQ(mapSizes.at("Stratford Plateau"), 6);
        }
    }
}

// The peak's name at 33 %, the series' smallest step, measured on a real
// rendering: its capitals and lower-case letters cover 10 rows or more, as
// many as when the series' names were made at 400 m lines there.
TEST_F(VectorView, ThePeaksNameAtTheSmallestStepIsAsTallAsItWas)
{
    constexpr int kRowsAt400mLines = 10;
    ASSERT_EQ(m_pMap->MinScale(), eScaling33);
    auto pProbe = MakeView(m_pMap.get(), eScaling33, m_ptCentre, 10, 10);
    const std::map<std::string, CProjectedPoint> mapLabels = LabelCentres(*m_pMap, pProbe->DrawLayer());
    const auto it = mapLabels.find("Taranaki / Mount Egmont");
    ASSERT_NE(it, mapLabels.end());
    auto pView = MakeView(m_pMap.get(), eScaling33, it->second, 600, 400);
    pView->SetTextMeasurer(nullptr);
    Paint(*pView);
    const int nRows = InkRowsOfLabelStart(*pView, it->second);
    RecordProperty("PeakNameRows", nRows);
    EXPECT_GE(nRows, kRowsAt400mLines);
}

TEST_F(VectorView, BitmapsThatCannotBeHadLeaveNoneAndNothingIsDrawn)
{
    auto pView = std::make_unique<CVectorMapViewPort>(m_pMap.get());
    std::vector<uint64_t> anAsked;
    pView->SetBitmapAllocator([&](size_t p_n) -> void* {
        anAsked.push_back(p_n);
        return nullptr;
    });
    pView->SetCGViewPort(CRect2D(0, 0, 24000, 24000));
    pView->SetScale(eScaling100, true);
    pView->SetCenter(m_ptCentre);
    ASSERT_FALSE(anAsked.empty());
    // 2.3 GB: beyond the int range, asked for whole.
    EXPECT_EQ(anAsked[0], uint64_t{24000} * 24000 * 4);
    EXPECT_EQ(pView->BitmapWidth(), 0);
    EXPECT_EQ(pView->BasicBits(), nullptr);
    platform::CRecordingContext log;
    pView->Draw(&log, false, CRect2D(0, 0, 100, 100));
    pView->Move(10, 10);
    EXPECT_TRUE(log.Log().empty());
}

TEST_F(VectorView, ASmallLabelledViewLooksAsBefore)
{
    auto pView = std::make_unique<CVectorMapViewPort>(m_pMap.get());
    pView->SetCGViewPort(CRect2D(0, 0, 240, 160));
    pView->SetScale(eScaling100, true);
    // A locality with its halo, clear of the dotted fills.
    pView->SetCenter(CProjectedPoint(1696000, 5646300));
    platform::CBitmapContext context(240, 160, platform::EPixelFormat::kRGBX);
    pView->Draw(&context, false, CRect2D(0, 0, 240, 160));
    testsupport::ExpectLooksLikeGolden(context.Image().Qt(), testsupport::Fixture("display/vector-view-labelled.png"));
}

}  // namespace
