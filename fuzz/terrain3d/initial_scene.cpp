// Any saved "3DState" through the first scene of a 3D start: the clearance
// it carries is taken only when a 16-bit height holds it, and the first
// scene built from it has a camera above the ground with finite matrices.
#include "terrain3d/3DOrografViewPort.h"

#include "foundation/ByteStream.h"
#include "mapdata/SourceMap.h"

#include "../FuzzTiles.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using fuzzsupport::Check;

// A 1:50000 series of 4000 m tiles of 400 pixels whose tiles are not
// installed (they read as blank): scenes are built, nothing is loaded.
CSourceMap& Series()
{
    static CSourceMap* s_pSeries = [] {
        auto* pSeries = new CSourceMap();
        CProjectedSize size;
        size.Set(4000, 4000);
        pSeries->SetSeriesDirectory("Tiles");
        pSeries->SetGridSize(size);
        pSeries->SetSourceSegmentSize(size);
        pSeries->SetSourceSegmentPixelSize(CSize(400, 400));
        pSeries->SetRealScale(50000);
        pSeries->SetPath(fuzzsupport::TemporaryRoot("fuzz_initial_scene").c_str());
        return pSeries;
    }();
    return *s_pSeries;
}

bool Finite(const C3DMatrix& p_m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(p_m.Item(i, j)))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 12))
        return 0;
    static C3DOrografViewPort* s_pView = [] {
        auto* pView = new C3DOrografViewPort(&Series(), false);
        pView->SetCGViewPort(platform::CRect2D(0, 0, 300, 200));
        return pView;
    }();
    CByteStream state;
    state.Write(p_pData, static_cast<int>(p_nSize));
    state.SetPosition(0);
    C3DVector direction(0, 400, -500, 1);
    s_pView->SetInitialScene(CProjectedPoint(1690000, 5650000), 3000, &direction, &state);
    Check(s_pView->WaitingSceneCount() == 1);
    Check(s_pView->ClearanceLast() >= 1);
    std::unique_ptr<C3DScene> pScene = s_pView->LastScene();
    Check(pScene != nullptr);
    Check(pScene->NearPlane() >= 1 && pScene->FarPlane() > pScene->NearPlane());
    Check(Finite(pScene->TotalTransform()) && Finite(pScene->InverseTotalTransform()));
    // The main thread takes it, as the first frame would.
    Check(s_pView->Render3D());
    s_pView->ManageSegmentData();
    return 0;
}
