// Placing the names of the user's features on the vector view of the demo
// database series at 1920 x 1080: 300 points and 10 tracks of 20 000 points,
// at layers 2 (100 %) and 4 (400 %), each beside its reference in the same
// run, the warm full repaint of that view without user features (tiles
// pinned, both bitmaps and every map label done again). Goal: the placement
// takes at most half the repaint.
#include "display/NameManager.h"
#include "display/VectorMapViewPort.h"
#include "display/ViewportFeatures.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include "BenchSupport.h"
#include "DemoBench.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks share one demo installation, made by Demo() on first use, and read their zoom
// from the argument through ScalingOf. BM_PlaceUserFeatureNames builds a view with Place and
// paints it once, so the map's names are already placed. It then generates the user features over
// the ground that view covers and, on each iteration, clears the user names and places them all
// again through the view's label manager. BM_VectorRepaint_Warm paints the same view setup once
// and then times full repaints at the same centre, as the reference.
constexpr int kWidth = 1920, kHeight = 1080;
const CProjectedPoint kCentre(1692000, 5650000);

bench::SDemoInstallation& Demo()
{
    static bench::SDemoInstallation s_demo;
    // The lambda runs once, when the static is first initialised. If the installation fails,
    // strError stays set and every benchmark skips through bench::DemoOrSkip; the database is
    // opened only when the installation succeeds.
    static const bool s_bMade = [] {
        if (!bench::MakeDemoInstallation(s_demo, "bench_user_labels", "Demo Vector50 Database"))
            return false;
        s_demo.series.OpenDatabase();
        return true;
    }();
    (void)s_bMade;
    return s_demo;
}

// A user feature as the label manager sees it.
class CFeature : public IViewportFeature {
public:
    unsigned Id() const override { return m_nId; }
    bool IsTrackOrNavRoute() const override { return m_bLine; }
    bool HideOnScreen() const override { return false; }
    bool HideOnPrintout() const override { return false; }
    bool DontShowNameOnMap() const override { return false; }
    void MatchProjection(EProjection) override {}
    void GetDrawingBounds(CProjectedRect&, CBaseOrografViewPort*) override {}
    CProjectedRect GetNameProjectedRect(CBaseOrografViewPort*) override { return CProjectedRect(); }
    int64_t ProjectedDistanceSqrd(CProjectedPoint) override { return INT64_MAX; }
    void Draw(CBaseOrografViewPort*, platform::CGraphicsContext*) override {}
    char const* Name() override { return m_strName.c_str(); }
    int FontSize() const override { return 120; }
    // The layout cycles through eight values by id: for example, id 1003 gives 3.
    int LabelLayout() const override { return static_cast<int>(m_nId % 8); }
    // A track is rooted at the first point of its path, and a point at m_root.
    CWorldPoint Root() const override { return m_bLine ? m_path.First() : m_root; }
    CWorldPath* Path() override { return &m_path; }
    int GetMargin(EDrawLayer) const override { return 40; }

    unsigned m_nId = 0;
    bool m_bLine = false;
    std::string m_strName;
    CWorldPoint m_root;
    CWorldPath m_path;
};

// Owns its features through unique_ptr. IndexOf always answers -1, and AddDefinition and LoadAll
// do nothing, so the collection holds only what MakeFeatures pushed.
class CFeatures : public IViewportFeatureCollection {
public:
    int Count() const override { return static_cast<int>(m_apFeatures.size()); }
    IViewportFeature* Feature(int p_i) override { return m_apFeatures[static_cast<size_t>(p_i)].get(); }
    void Clear() override { m_apFeatures.clear(); }
    void AddDefinition(uint32_t) override {}
    int IndexOf(uint32_t) const override { return -1; }
    void LoadAll() override {}

    std::vector<std::unique_ptr<CFeature>> m_apFeatures;
};

// Seeded points over the view and random-walk tracks that wander through it.
void MakeFeatures(CFeatures& p_features, const CProjectedRect& p_rect)
{
    std::mt19937 random(31);
    std::uniform_int_distribution<int> east(p_rect.Left(), p_rect.Right()), north(p_rect.Bottom(), p_rect.Top());
    std::uniform_int_distribution<int> step(-25, 25);
    // Track ids run from 1000 to 1009, and point ids from 1 to 300, so no id is shared. Each track
    // starts at a random spot in the rectangle and drifts by de, dn (from -5 to 5, since the step
    // divides by 5) plus a jitter of -25 to 25 per point. With de = 3, that is roughly 60 000
    // units east over 20 000 points, so a track can leave the rectangle.
    for (unsigned i = 0; i < 10; ++i) {
        auto p = std::make_unique<CFeature>();
        p->m_nId = 1000 + i;
        p->m_bLine = true;
        p->m_strName = "Track number " + std::to_string(i);
        p->m_path.SetProjection(eProjNZTM);
        int e = east(random), n = north(random);
        const int de = step(random) / 5, dn = step(random) / 5;
        for (int k = 0; k < 20000; ++k) {
            CWorldPoint pt;
            pt.SetFromProjectedCoordinates(e, n, 0, 0, eProjNZTM);
            p->m_path.Add(pt);
            e += de + step(random);
            n += dn + step(random);
        }
        p_features.m_apFeatures.push_back(std::move(p));
    }
    for (unsigned i = 0; i < 300; ++i) {
        auto p = std::make_unique<CFeature>();
        p->m_nId = 1 + i;
        p->m_strName = "Point " + std::to_string(i);
        p->m_root.SetFromProjectedCoordinates(east(random), north(random), 0, 0, eProjNZTM);
        p_features.m_apFeatures.push_back(std::move(p));
    }
}

std::unique_ptr<CVectorMapViewPort> Place(CSourceMap& p_series, EScaling p_eScaling)
{
    auto pView = std::make_unique<CVectorMapViewPort>(&p_series);
    pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    pView->SetScale(p_eScaling, true);
    pView->SetCenter(kCentre);
    return pView;
}

EScaling ScalingOf(benchmark::State& p_state)
{
    // Any argument other than 4 gives 100 %.
    return p_state.range(0) == 4 ? eScaling400 : eScaling100;
}

void BM_PlaceUserFeatureNames(benchmark::State& p_state)
{
    if (!bench::DemoOrSkip(Demo(), p_state))
        return;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    auto pView = Place(Demo().series, ScalingOf(p_state));
    // The map's names of the view are placed by the paint.
    pView->Draw(&picture, false, pView->CGViewPort());
    CNameManager* pNames = pView->NameManager();
    CProjectedRect rect;
    // The features are spread over the projected rectangle that the viewport covers at this zoom,
    // so they start out in view.
    pView->ClientToProjected(pView->CGViewPort(), rect);
    CFeatures features;
    MakeFeatures(features, rect);
    int nLabels = 0;
    for (auto _ : p_state) {
        // Removing first makes every iteration place the whole set starting from no user names.
        pNames->RemoveUserFeatureNames(nullptr);
        pNames->LoadUserFeatures(&features);
        nLabels = pNames->NextUserLabelId() - 1;
    }
    pNames->RemoveUserFeatureNames(nullptr);
    p_state.counters["layer"] = static_cast<double>(pView->DrawLayer());
    p_state.counters["labels"] = nLabels;
}

void BM_VectorRepaintWarm_Reference(benchmark::State& p_state)
{
    if (!bench::DemoOrSkip(Demo(), p_state))
        return;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    auto pView = Place(Demo().series, ScalingOf(p_state));
    // The first paint loads and pins the tiles, so the loop times only warm repaints.
    pView->Draw(&picture, false, pView->CGViewPort());
    for (auto _ : p_state) {
        // Setting the same centre again makes the next Draw rebuild both bitmaps and every label
        // instead of reusing them.
        pView->SetCenter(kCentre);
        pView->Draw(&picture, false, pView->CGViewPort());
    }
    p_state.counters["layer"] = static_cast<double>(pView->DrawLayer());
}

}  // namespace

// The argument is the zoom: 1 for 100 % (layer 2), 4 for 400 % (layer 4).
BENCHMARK(BM_PlaceUserFeatureNames)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorRepaintWarm_Reference)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
