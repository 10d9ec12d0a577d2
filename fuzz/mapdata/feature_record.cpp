// Damaged vector tiles: the first byte picks the record format, the rest is
// read as a run of feature records, and each feature's paths go through the
// geometry that drawing, hit tests and map-feature tracing apply to them.
#include "foundation/ByteStream.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/LineList.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Paths beyond these sizes are only read: the quadratic geometry on them
// would measure the fuzzer's patience, not the code.
constexpr int kMaxGeometryPoints = 512;
constexpr int kMaxGeometryPaths = 8;

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

void ExerciseGeometry(CDigitalMapFeature& p_feature)
{
    CProjectedRect& bounds = p_feature.Bounds();
    for (int i = 0; i < p_feature.PathCount(); ++i) {
        CDigitalMapPath* pPath = p_feature.Path(i);
        for (int k = 0; k < pPath->Count(); ++k) {
            Check(pPath->East(k) >= bounds.Left() && pPath->East(k) <= bounds.Right());
            Check(pPath->North(k) >= bounds.Bottom() && pPath->North(k) <= bounds.Top());
        }
    }
    if (p_feature.PathCount() == 0 || p_feature.PathCount() > kMaxGeometryPaths)
        return;
    CProjectedPoint centre = bounds.Center();
    p_feature.HitTest(centre);
    CDigitalMapLineList list;
    for (int i = 0; i < p_feature.PathCount(); ++i) {
        CDigitalMapPath* pPath = p_feature.Path(i);
        if (pPath->Count() > kMaxGeometryPoints)
            return;
        std::unique_ptr<CDigitalMapPath> pOffset(pPath->CreateOffsetPath(25));
        Check(pOffset->Count() == pPath->Count());
        std::unique_ptr<CDigitalMapPath> pMidpoints(pPath->CreateMidpointOffsetPath(-7));
        std::unique_ptr<CDigitalMapPath> pTrimmed(pPath->TrimDetails(3));
        Check(pTrimmed->Count() <= pPath->Count());
        pPath->Centroid();
        pPath->MinDimension();
        if (i > 0)
            pPath->Intersects(p_feature.Path(0));
        if (p_feature.Polygon())
            list.AddDigitalMapPath(pPath);
        else
            list.AddDigitalMapLine(pPath);
    }
    CProjectedRect rect = bounds;
    // Halved before negating: a width of 2^31 m or more wraps, as the stored
    // layout does, and may be INT_MIN.
    rect.InflateRect(-(bounds.Width() / 2), -(bounds.Height() / 2));
    list.Clip(rect);
    list.Consolidate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize == 0 || p_nSize > (1u << 16))
        return 0;
    const int nFormat = p_pData[0] % 4;
    // The records in a block of exactly their size, so that any read beyond
    // them leaves the allocation.
    std::unique_ptr<unsigned char[]> ab(new unsigned char[p_nSize + 3]);
    const uint32_t nLength = static_cast<uint32_t>(p_nSize - 1);
    for (int i = 0; i < 4; ++i)
        ab[i] = static_cast<unsigned char>(nLength >> (8 * i));
    for (size_t i = 1; i < p_nSize; ++i)
        ab[i + 3] = p_pData[i];
    CByteStream stream;
    stream.Attach(ab.get());
    for (int nRecords = 0; stream.Position() < stream.Length() && nRecords < 256; ++nRecords) {
        const int nBefore = stream.Position();
        CDigitalMapFeature feature;
        Check(feature.LoadFromStream(&stream, nFormat));
        Check(stream.Position() > nBefore && stream.Position() <= stream.Length());
        feature.Name();
        feature.NumericAttribute(1000);
        feature.IsSQLiteTextFeature();
        ExerciseGeometry(feature);
    }
    return 0;
}
