// The user's features on the 3D view's tiles, from a real store and summary
// table over the demo Topo50: painted into a tile's picture where they lie,
// taken off and put back by the switches, read again after a change, and
// gathered once each for the labels.
#include "terrain3d/3DOrografViewPort.h"

#include "terrain3d/3DSegmentData.h"

#include "features/UserFeatureCollection.h"
#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "platform/graphics/BitmapContext.h"

#include "FeatureViewSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using featureview::kSouth;
using featureview::kWest;

namespace {

// The demo Topo50 tile around (kWest, kSouth) and its neighbour to the east.
constexpr int kTileLeft = 1688000, kTileTop = 5652000, kTileSide = 4000;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

struct SPixel {
    int r, g, b;
};

// The picture of a loaded tile: bytes B, G, R, A a pixel, row 0 north.
class CTilePicture {
public:
    explicit CTilePicture(C3DSegmentData* p_pData)
    {
        platform::CBitmapContext* pBitmap = p_pData->MapSegment()->BitmapContext();
        EXPECT_NE(pBitmap, nullptr);
        if (!pBitmap)
            return;
        m_nWidth = pBitmap->Width();
        m_nHeight = pBitmap->Height();
        m_nLeft = p_pData->Rect().Left();
        m_nTop = p_pData->Rect().Top();
        const uint8_t* p = pBitmap->Data();
        for (int y = 0; y < m_nHeight; ++y)
            m_aby.insert(m_aby.end(), p + y * pBitmap->BytesPerRow(), p + y * pBitmap->BytesPerRow() + m_nWidth * 4);
    }
    bool operator==(const CTilePicture& p_other) const { return m_aby == p_other.m_aby; }

    SPixel At(int p_nX, int p_nY) const
    {
        const uint8_t* p = &m_aby[(static_cast<size_t>(p_nY) * m_nWidth + p_nX) * 4];
        return {p[2], p[1], p[0]};
    }
    int X(int p_nEast) const { return (p_nEast - m_nLeft) * m_nWidth / kTileSide; }
    int Y(int p_nNorth) const { return (m_nTop - p_nNorth) * m_nHeight / kTileSide; }
    // A pixel of the colour (one channel full, the others low) within two
    // pixels of the ground point.
    bool HasNear(int p_nEast, int p_nNorth, uint32_t p_nColour) const
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = X(p_nEast) + dx, y = Y(p_nNorth) + dy;
                if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
                    continue;
                const SPixel c = At(x, y);
                const int anWant[3] = {static_cast<int>(p_nColour & 0xFF), static_cast<int>((p_nColour >> 8) & 0xFF),
                                       static_cast<int>((p_nColour >> 16) & 0xFF)};
                const int anHave[3] = {c.r, c.g, c.b};
                bool bMatch = true;
                for (int i = 0; i < 3; ++i)
                    bMatch = bMatch && (anWant[i] ? anHave[i] > 180 : anHave[i] < 90);
                if (bMatch)
                    return true;
            }
        return false;
    }
    // Every pixel that differs from the other picture satisfies the test
    // (given its ground point); how many differ.
    int Differences(const CTilePicture& p_other, const std::function<bool(int, int)>& p_inPlace,
                    int& p_nOutOfPlace) const
    {
        int n = 0;
        p_nOutOfPlace = 0;
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x) {
                const size_t i = (static_cast<size_t>(y) * m_nWidth + x) * 4;
                if (std::equal(&m_aby[i], &m_aby[i] + 4, &p_other.m_aby[i]))
                    continue;
                ++n;
                const int nEast = m_nLeft + (2 * x + 1) * kTileSide / (2 * m_nWidth);
                const int nNorth = m_nTop - (2 * y + 1) * kTileSide / (2 * m_nHeight);
                if (!p_inPlace(nEast, nNorth))
                    ++p_nOutOfPlace;
            }
        return n;
    }
    int Width() const { return m_nWidth; }
    // For a look: the picture as a PNG beside the build.
    void Save(const char* p_szName) const
    {
        std::filesystem::create_directories(OROGRAF_PICTURE_OUTPUT);
        QImage image(m_aby.data(), m_nWidth, m_nHeight, m_nWidth * 4, QImage::Format_ARGB32_Premultiplied);
        image.save(QString::fromStdString(std::string(OROGRAF_PICTURE_OUTPUT) + "/" + p_szName));
    }

private:
    std::vector<uint8_t> m_aby;
    int m_nWidth = 0, m_nHeight = 0, m_nLeft = 0, m_nTop = 0;
};

class CTileFeaturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Power-of-two textures: tiles are asked for at 256 pixels, yet the
        // demo pictures decode at 400.
        m_pView = std::make_unique<C3DOrografViewPort>(m_features.Map(), true);
        m_pView->SetCGViewPort(platform::CRect2D(0, 0, 600, 400));
        m_pView->SetOptions(&m_options);
        m_pView->SetUserFeatures(&m_features.Table());
        m_pView->SetObjectManager(&m_features.Manager());
    }

    CUserFeature* Track(uint32_t p_nColour, std::vector<std::pair<int, int>> const& p_vPoints, bool p_bHidden = false)
    {
        auto* p = new CUserFeature();
        p->SetType(eFeatureTrack);
        p->SetTrackColor(p_nColour);
        p->SetLineStyle(eLineStyleExtraThick);
        p->SetHideOnScreen(p_bHidden);
        for (auto const& pt : p_vPoints)
            p->AddPathPoint(featureview::At(pt.first, pt.second));
        p->SetRoot(featureview::At(p_vPoints.front().first, p_vPoints.front().second));
        return m_features.Store(p);
    }

    // A scene that holds the tiles at the ground points (east and north from
    // (kWest, kSouth)), in that order, with the view's switches.
    std::unique_ptr<C3DScene> Scene(std::vector<std::pair<int, int>> const& p_vPoints)
    {
        auto pScene = std::make_unique<C3DScene>(&m_features.Manager());
        CProjectedPoint ptLookAt(kWest, kSouth);
        C3DVector direction(0, 400, -500, 1);
        pScene->SetViewParams(ptLookAt, 0, 3000, 1.0, &direction, 1.5);
        for (auto const& pt : p_vPoints) {
            CProjectedPoint ptGround(kWest + pt.first, kSouth + pt.second);
            m_pView->CheckPoint(ptGround, pScene.get(), 256, 256);
        }
        return pScene;
    }

    static void Load(C3DScene& p_scene)
    {
        p_scene.StartSegmentLoading();
        for (int i = 0; i < p_scene.Count(); ++i)
            ASSERT_TRUE(p_scene.FetchLoadedSegment(i)->Loaded());
    }

    featureview::CFeatureView m_features;
    COrografOptions m_options;
    std::unique_ptr<C3DOrografViewPort> m_pView;
};

std::vector<uint32_t> Ids(CUserFeatureCollection& p_collection)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < p_collection.Count(); ++i)
        v.push_back(p_collection.ItemId(i));
    return v;
}

}  // namespace

TEST_F(CTileFeaturesTest, FeaturesArePaintedWhereTheyLieAndTheSwitchesTakeThemOffAndBack)
{
    // A red track across the tile 500 m north of its centre, a hut 1 km
    // south-west of the centre, and a green track hidden on screen.
    Track(kRed, {{-1500, 500}, {1500, 500}});
    m_features.Point(eFeatureHut, -1000, -1000);
    Track(kGreen, {{1200, -1800}, {1200, -200}}, true);
    auto inPlace = [](int p_nEast, int p_nNorth) {
        const int e = p_nEast - kWest, n = p_nNorth - kSouth;
        const bool bTrack = e >= -1560 && e <= 1560 && std::abs(n - 500) <= 60;
        const bool bHut = std::abs(e + 1000) <= 300 && std::abs(n + 1000) <= 300;
        return bTrack || bHut;
    };

    std::unique_ptr<C3DScene> pScene = Scene({{100, 100}});
    ASSERT_EQ(pScene->Count(), 1);
    C3DSegmentData* pTile = pScene->Item(0);
    ASSERT_EQ(pTile->Rect().Left(), kTileLeft);
    ASSERT_NE(pTile->ViewPort(), nullptr);
    Load(*pScene);
    const CTilePicture painted(pTile);
    ASSERT_EQ(painted.Width(), 400);
    for (int e = -1400; e <= 1400; e += 200)
        EXPECT_TRUE(painted.HasNear(kWest + e, kSouth + 500, kRed)) << e;
    for (int n = -1700; n <= -300; n += 200)
        EXPECT_FALSE(painted.HasNear(kWest + 1200, kSouth + n, kGreen)) << n;

    // Switched off: the tile is loaded again, plain; everything that
    // differed lay on the track or around the hut.
    pScene->SetViewFeatures(false);
    EXPECT_FALSE(pTile->Loaded());
    Load(*pScene);
    const CTilePicture plain(pTile);
    int nOutOfPlace = 0;
    EXPECT_GT(painted.Differences(plain, inPlace, nOutOfPlace), 1000);
    EXPECT_EQ(nOutOfPlace, 0);
    EXPECT_FALSE(plain.HasNear(kWest, kSouth + 500, kRed));

    // Switched on over the loaded picture: painted at once, as before.
    pScene->SetViewFeatures(true);
    EXPECT_TRUE(pTile->Loaded());
    EXPECT_TRUE(CTilePicture(pTile) == painted);

    // Hidden features viewed: the tile holds one, so it is loaded again
    // with the green track too.
    pScene->SetViewHiddenFeatures(true);
    EXPECT_FALSE(pTile->Loaded());
    Load(*pScene);
    const CTilePicture withHidden(pTile);
    withHidden.Save("tile-features.png");
    for (int n = -1700; n <= -300; n += 200)
        EXPECT_TRUE(withHidden.HasNear(kWest + 1200, kSouth + n, kGreen)) << n;
    EXPECT_TRUE(withHidden.HasNear(kWest, kSouth + 500, kRed));
}

TEST_F(CTileFeaturesTest, AReloadPicksUpChangedFeaturesAndTheSceneGathersEachIdOnce)
{
    // A red track from the tile into its eastern neighbour, a hut there.
    CUserFeature* pTrack = Track(kRed, {{-1500, 500}, {3500, 500}});
    CUserFeature* pHut = m_features.Point(eFeatureHut, 3000, -1000);
    std::unique_ptr<C3DScene> pScene = Scene({{100, 100}, {3000, 100}});
    ASSERT_EQ(pScene->Count(), 2);
    ASSERT_EQ(pScene->Item(1)->Rect().Left(), kTileLeft + kTileSide);
    {
        std::unique_ptr<CUserFeatureCollection> pIds(pScene->SceneUserFeatures());
        EXPECT_EQ(Ids(*pIds), (std::vector<uint32_t>{pTrack->Id(), pHut->Id()}));
        EXPECT_EQ(pIds->ObjectManager(), &m_features.Manager());
    }
    Load(*pScene);
    EXPECT_TRUE(CTilePicture(pScene->Item(1)).HasNear(kWest + 3400, kSouth + 500, kRed));

    // The track turns blue and a new hut is stored with its summary row:
    // nothing changes on the tiles until they are reloaded.
    pTrack->SetTrackColor(kBlue);
    ASSERT_TRUE(pTrack->Commit(eMaintainSave));
    CUserFeature* pNewHut = m_features.Point(eFeatureHut, -1200, -1200);
    const CTilePicture before(pScene->Item(0));
    pScene->ReloadUserFeatures();
    EXPECT_FALSE(pScene->Item(0)->Loaded());
    EXPECT_FALSE(pScene->Item(1)->Loaded());
    Load(*pScene);
    const CTilePicture after(pScene->Item(0));
    for (int e = -1400; e <= 1400; e += 400) {
        EXPECT_TRUE(after.HasNear(kWest + e, kSouth + 500, kBlue)) << e;
        EXPECT_FALSE(after.HasNear(kWest + e, kSouth + 500, kRed)) << e;
    }
    int nOutOfPlace = 0;
    const int nNewHut = after.Differences(before, [](int p_nEast, int p_nNorth) {
        const int e = p_nEast - kWest, n = p_nNorth - kSouth;
        return std::abs(n - 500) <= 60 || (std::abs(e + 1200) <= 300 && std::abs(n + 1200) <= 300);
    }, nOutOfPlace);
    EXPECT_GT(nNewHut, 0);
    EXPECT_EQ(nOutOfPlace, 0);
    std::unique_ptr<CUserFeatureCollection> pIds(pScene->SceneUserFeatures());
    EXPECT_EQ(Ids(*pIds), (std::vector<uint32_t>{pTrack->Id(), pHut->Id(), pNewHut->Id()}));
}

TEST_F(CTileFeaturesTest, WithoutATableOrWithFeaturesOffNothingIsPainted)
{
    Track(kRed, {{-1500, 500}, {1500, 500}});
    m_options.SetShowUserFeaturesOnScreen(false);
    std::unique_ptr<C3DScene> pScene = Scene({{100, 100}});
    Load(*pScene);
    EXPECT_FALSE(pScene->Item(0)->MapSegment()->HasUserFeatures());
    EXPECT_FALSE(CTilePicture(pScene->Item(0)).HasNear(kWest, kSouth + 500, kRed));

    // A view without a summary table: tiles get viewports with nothing to
    // paint, and the scene gathers no id.
    C3DOrografViewPort bare(m_features.Map(), false);
    bare.SetCGViewPort(platform::CRect2D(0, 0, 600, 400));
    bare.SetObjectManager(&m_features.Manager());
    auto pBare = std::make_unique<C3DScene>(&m_features.Manager());
    CProjectedPoint ptLookAt(kWest, kSouth);
    C3DVector direction(0, 400, -500, 1);
    pBare->SetViewParams(ptLookAt, 0, 3000, 1.0, &direction, 1.5);
    bare.CheckPoint(ptLookAt, pBare.get(), 400, 400);
    Load(*pBare);
    EXPECT_FALSE(CTilePicture(pBare->Item(0)).HasNear(kWest, kSouth + 500, kRed));
    std::unique_ptr<CUserFeatureCollection> pIds(pBare->SceneUserFeatures());
    EXPECT_EQ(pIds->Count(), 0);
}

TEST_F(CTileFeaturesTest, AClickFindsTheFeatureUnderItUntilTheFeatureIsDeleted)
{
    // A track across the middle of the view, seen from above.
    CUserFeature* pTrack = Track(kRed, {{-1500, 0}, {1500, 0}});
    Track(kGreen, {{-1500, 1500}, {1500, 1500}});
    C3DVector direction(0, 1, -0.05, 1);
    m_pView->SetInitialScene(CProjectedPoint(kWest, kSouth), 3000, &direction, nullptr);
    ASSERT_TRUE(m_pView->Render3D());
    C3DScene* pScene = m_pView->CurrentScene();
    for (int i = 0; i < pScene->Count(); ++i)
        pScene->FetchLoadedSegment(i);

    platform::CPoint2D pt;
    m_pView->ProjectedToClient(CProjectedPoint(kWest + 200, kSouth), pt);
    EXPECT_EQ(m_pView->HitTest(pt), pTrack->Id());
    // Within 3 points of a hit the same feature, without picking again.
    platform::CPoint2D ptNear{pt.x + 2, pt.y - 2};
    EXPECT_EQ(m_pView->HitTest(ptNear), pTrack->Id());

    // The track is deleted: its summary row goes and the view hears of its
    // area. The same click finds nothing (the tiles read their features
    // again, and no id of it is kept).
    {
        CLocker lock(m_features.Table().TableLock());
        m_features.Table().DeleteRecord(0);
    }
    CProjectedRect rect;
    rect.Set(kWest - 1500, kSouth + 10, kWest + 1500, kSouth - 10, eProjNZTM);
    m_pView->InvalidateFeatureRect(rect);
    EXPECT_TRUE(m_pView->NamesDirty());
    ASSERT_TRUE(m_pView->Render3D());
    for (int i = 0; i < pScene->Count(); ++i)
        pScene->FetchLoadedSegment(i);
    EXPECT_EQ(m_pView->HitTest(pt), 0u);
    EXPECT_EQ(m_pView->HitTest(ptNear), 0u);
}
