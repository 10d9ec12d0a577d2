// The user's features over the demo maps, as the raster view paints them:
// a hut, a dashed route, a track with a run of dubious spacing and a
// navigation route over three places, 640 × 480 points, compared with
// checked-in pictures (OROGRAF_UPDATE_GOLDENS=1 writes them) pixel by pixel
// with the symbology goldens' tolerance for font and edge shading.
#include "display/OrografViewPort.h"
#include "foundation/Options.h"
#include "platform/graphics/BitmapContext.h"

#include "FeatureViewSupport.h"
#include "GoldenImages.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Also sets the tolerance below: 640 × 480 / 200 = 1536 pixels may differ.
constexpr int kWidth = 640, kHeight = 480;

// The ground point at client point (x, y) of the view.
CWorldPoint Ground(CBaseOrografViewPort& p_view, double p_dX, double p_dY)
{
    // Client point to projected point, then to a world point with altitude 0 in the map's own
    // projection.
    CProjectedPoint pt;
    p_view.ClientToProjected(platform::CPoint2D{p_dX, p_dY}, pt);
    CWorldPoint ptWorld;
    ptWorld.SetFromProjectedCoordinates(pt, 0, 0, p_view.SourceMap()->Projection());
    return ptWorld;
}

// Builds one view of a demo series at the given scale and centre, stores four features in it,
// draws them and compares the picture with the named golden or rewrites it.
void Paint(char const* p_szSeries, EScaling p_eStep, CProjectedPoint p_ptCentre, std::string const& p_strName)
{
    featureview::CFeatureView store;
    std::unique_ptr<CSourceMap> pMap = displaytest::DemoSeries(p_szSeries);
    COrografViewPort view(pMap.get());
    view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    view.SetScale(p_eStep, true);
    view.SetCenter(p_ptCentre);
    COrografOptions options;
    options.SetShowDubiousSpacing(true);
    // Dubious beyond 40 points of this view.
    options.SetDubiousTrackSpacing(static_cast<int>(40 / view.ScaleX()));
    view.SetOptions(&options);
    view.SetObjectManager(&store.Manager());
    view.SetUserFeatures(&store.Table());

    auto add = [&](CUserFeature* p_p, char const* p_szName, uint32_t p_nColour, ELineStyle p_eStyle) {
        p_p->SetName(p_szName);
        p_p->SetTrackColor(p_nColour);
        p_p->SetFontColor(0x000000);
        // About 14 points high whatever the series scale.
        p_p->SetFontSize(static_cast<int>(14 / view.ScaleY() * 50000 / pMap->RealScale()));
        p_p->SetLineStyle(p_eStyle);
        return store.Store(p_p);
    };
    auto* pHut = new CUserFeature();
    pHut->SetType(eFeatureHut);
    pHut->SetRoot(Ground(view, 120, 380));
    add(pHut, "Tarn Hut", 0x0000C0, eLineStyleNormal);

    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureRoute);
    for (int i = 0; i <= 10; ++i)
        pRoute->AddPathPoint(Ground(view, 60 + 50 * i, 300 + (i % 2) * 30));
    pRoute->SetRoot(pRoute->First());
    add(pRoute, "Ridge route", 0xC00000, eLineStyleNormalDashed);

    auto* pTrack = new CUserFeature();
    pTrack->SetType(eFeatureTrack);
    for (int i = 0; i <= 20; ++i)
        pTrack->AddPathPoint(Ground(view, 60 + 25 * i + (i > 8 ? 60 : 0), 200 + (i % 3) * 8));
    pTrack->SetRoot(pTrack->First());
    add(pTrack, "GPS track", 0x00A000, eLineStyleThick);

    auto* pNavigation = new CUserFeature();
    pNavigation->SetType(eFeatureNavigationRoute);
    for (auto [x, y] : {std::pair{100, 80}, {320, 140}, {560, 60}}) {
        auto* pPlace = new CUserFeature();
        pPlace->SetType(eFeaturePlace);
        pPlace->SetRoot(Ground(view, x, y));
        add(pPlace, "Stop", 0x800080, eLineStyleNormal);
        pNavigation->AddNavigationPoint(pPlace);
    }
    // The root is the first of the three places.
    pNavigation->SetRoot(Ground(view, 100, 80));
    add(pNavigation, "To the pass", 0x0080FF, eLineStyleThin);

    // Run after every feature is stored, so the view loads all of them.
    view.LoadUserFeatures();
    platform::CBitmapContext context(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    // White background, so the picture holds nothing from before the draw.
    context.SetFillColor(platform::CColor{1, 1, 1, 1});
    context.FillRect(platform::CRect2D(0, 0, kWidth, kHeight));
    view.Draw(&context, false, platform::CRect2D(0, 0, kWidth, kHeight));
    const platform::CImage actual = context.Image();

    const std::string strGolden = testsupport::Fixture("features/" + p_strName + ".png");
    // With the variable set, the picture becomes the new golden and nothing is compared.
    if (std::getenv("OROGRAF_UPDATE_GOLDENS")) {
        std::filesystem::create_directories(std::filesystem::path(strGolden).parent_path());
        ASSERT_TRUE(actual.WritePng(strGolden));
        return;
    }
    // Both pictures are converted to the same pixel format before the pixel-by-pixel count.
    const QImage expected = QImage(QString::fromStdString(strGolden)).convertToFormat(QImage::Format_RGBX8888);
    const QImage image = actual.Qt().convertToFormat(QImage::Format_RGBX8888);
    ASSERT_FALSE(expected.isNull()) << "missing " << strGolden << " (OROGRAF_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected.size(), image.size());
    const int nDiffering = testsupport::CompareGolden(image, expected, [](int, int) {});
    // Up to 0.5 % of the picture may move with the installed fonts.
    if (nDiffering > kWidth * kHeight / 200) {
        // The failing picture goes to the working directory, named after its golden, for
        // inspection.
        const std::string strActual = std::filesystem::current_path().string() + "/" + p_strName + "-actual.png";
        actual.WritePng(strActual);
        ADD_FAILURE() << p_strName << ": " << nDiffering << " pixels differ; written to " << strActual;
    }
}

}  // namespace

TEST(UserFeatureGolden, FeaturesOverTheDemoMaps)
{
    // Topo50 at three scales and Vector50 share one centre; Topo250 uses its own.
    const CProjectedPoint ptTopo50(1691237, 5650411);
    Paint("Demo Topo50", eScaling33, ptTopo50, "topo50-33");
    Paint("Demo Topo50", eScaling100, ptTopo50, "topo50-100");
    Paint("Demo Topo50", eScaling400, ptTopo50, "topo50-400");
    Paint("Demo Topo250", eScaling10, CProjectedPoint(1692111, 5649999), "topo250-10");
    Paint("Demo Vector50", eScaling100, ptTopo50, "vector50-100");
}
