// A feature of arbitrary attributes (any type, style, layout, colours, font
// size and flags; 0, 1, 60, 61 or more points anywhere, far coordinates
// included) drawn on any scale and layer of a view, with its drawing and
// name rectangles and its distance: nothing reads past a table or overflows.
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"

#include <cstdint>
#include <cstring>

namespace {

// Reads the fuzzer's bytes as numbers; zeros once they run out.
class CBytes {
public:
    CBytes(uint8_t const* p_p, size_t p_n) : m_p(p_p), m_n(p_n) {}
    int32_t Int()
    {
        int32_t n = 0;
        const size_t nTake = m_n < 4 ? m_n : 4;
        memcpy(&n, m_p, nTake);
        m_p += nTake;
        m_n -= nTake;
        return n;
    }
    double Fraction() { return static_cast<uint32_t>(Int()) / 4294967296.0; }

private:
    uint8_t const* m_p;
    size_t m_n;
};

// A view that names its recording context as the current one, so the name
// is measured without the installed fonts.
class CFuzzView : public CBaseOrografViewPort {
public:
    CFuzzView(CSourceMap* p_pMap, platform::CGraphicsContext* p_pContext) : CBaseOrografViewPort(p_pMap)
    {
        m_pContext = p_pContext;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > 4096)
        return 0;
    CBytes bytes(p_data, p_nSize);
    CSourceMap map;
    map.SetRealScale(bytes.Int());
    platform::CRecordingContext context(platform::CSize2D{640, 480});
    CFuzzView view(&map, &context);
    COrografOptions options;
    options.SetShowDubiousSpacing(bytes.Int() & 1);
    options.SetDubiousTrackSpacing(bytes.Int());
    options.SetFeatureFontName("");
    view.SetOptions(&options);
    view.SetCGViewPort(platform::CRect2D(0, 0, 640, 480));
    view.SetScaleX(bytes.Fraction() * 50);
    view.SetScaleY(bytes.Fraction() * 50);
    view.SetScalePercent(bytes.Int() % 5000);
    view.SetLeft(bytes.Int());
    view.SetBottom(bytes.Int());
    view.SetTop(bytes.Int());
    view.SetBitmapScale(bytes.Fraction() * 4);
    view.SetDrawLayer(static_cast<EDrawLayer>(bytes.Int()));
    view.SetPrinterViewPort(bytes.Int() & 1);

    CUserFeature feature;
    feature.SetType(static_cast<TFeatureType>(bytes.Int() % 16));
    feature.SetLineStyle(static_cast<ELineStyle>(bytes.Int()));
    feature.SetLayout(static_cast<ELayout>(bytes.Int()));
    feature.SetFontSize(bytes.Int());
    feature.SetAlpha(bytes.Int());
    feature.SetTrackColor(static_cast<uint32_t>(bytes.Int()));
    feature.SetFontColor(static_cast<uint32_t>(bytes.Int()));
    const int nFlags = bytes.Int();
    feature.SetDrawing(nFlags & 1);
    feature.SetJoinEnd((nFlags >> 1) % 4);
    feature.SetDontShowNameOnMap(nFlags & 8);
    feature.SetName("Fuzzed name");
    static int const anCounts[] = {0, 1, 60, 61};
    const int nChoice = bytes.Int();
    const int nPoints = nChoice & 4 ? (nChoice >> 3) % 200 : anCounts[nChoice & 3];
    const EProjection proj = static_cast<EProjection>(static_cast<uint32_t>(bytes.Int()) % 5);
    CWorldPoint root;
    root.Set(bytes.Int(), bytes.Int(), bytes.Int(), 0);
    feature.SetRoot(root);
    for (int i = 0; i < nPoints; ++i) {
        CWorldPoint pt;
        pt.Set(bytes.Int(), bytes.Int(), bytes.Int(), 0);
        feature.AddPathPoint(pt);
    }
    feature.SetProjection(proj);

    feature.Draw(&view, &context);
    CProjectedRect rect;
    feature.GetDrawingBounds(rect, &view);
    CWorldBounds bounds;
    feature.GetWorldBounds(bounds, &view);
    feature.GetNameProjectedRect(&view);
    feature.ProjectedDistanceSqrd(CProjectedPoint(bytes.Int(), bytes.Int()));
    for (int nLayer = -1; nLayer <= 5; ++nLayer)
        feature.GetMargin(static_cast<EDrawLayer>(nLayer));
    return 0;
}
