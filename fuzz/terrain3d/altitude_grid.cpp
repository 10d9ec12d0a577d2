// Damaged altitude grid files: read whole, then asked for heights and
// averages around the points their own headers name. Nothing is kept beyond
// what the bytes can hold, whatever the header promises.
#include "terrain3d/AltitudeGrid.h"

#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

// Points around the header's numbers, wrapping as the file's int32 would.
int Wrap(int64_t p_n)
{
    return static_cast<int>(static_cast<uint32_t>(p_n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 14))
        return 0;
    // The file in a block of exactly its size behind the stream's length, so
    // that any read beyond it leaves the allocation.
    std::unique_ptr<unsigned char[]> ab(new unsigned char[p_nSize + 4]);
    const uint32_t nLength = static_cast<uint32_t>(p_nSize);
    for (int i = 0; i < 4; ++i)
        ab[i] = static_cast<unsigned char>(nLength >> (8 * i));
    for (size_t i = 0; i < p_nSize; ++i)
        ab[i + 4] = p_pData[i];
    CByteStream stream;
    stream.Attach(ab.get());

    CAltitudeGrid grid;
    grid.Load(&stream);
    Check(static_cast<size_t>(grid.Size()) <= p_nSize / 12 + 1);
    size_t nSamples = 0;
    for (int r = 0; r < grid.Size(); ++r)
        nSamples += static_cast<size_t>(grid.Row(r).Size());
    Check(nSamples <= p_nSize / 2);

    const int64_t nStart = grid.NorthStart(), nEnd = grid.NorthEnd(), nStep = grid.NorthStep();
    const int aLatitudes[] = {Wrap(nStart), Wrap(nEnd), Wrap(nEnd - 1), Wrap(nStart + nStep / 2), Wrap(nStart + nStep),
                              Wrap(-nStart), 0};
    for (int r = 0; r < grid.Size() && r < 4; ++r) {
        const CAltitudeRow& row = grid.Row(r);
        const int64_t nEastStart = row.EastStart(), nEastEnd = row.EastEnd();
        const int aLongitudes[] = {Wrap(nEastStart), Wrap(nEastEnd), Wrap(nEastStart + row.EastStep() / 2),
                                   Wrap(nEastEnd - 1), 0};
        for (int nLat : aLatitudes)
            for (int nLon : aLongitudes) {
                (void)grid.Altitude(nLon, nLat);
                (void)row.Altitude(nLon);
                for (int nSize : {0, 1, Wrap(nStep), Wrap(2 * nStep), Wrap(-nStep), 1 << 30})
                    (void)grid.AvgAltitude(nLon, nLat, nSize);
            }
    }
    (void)grid.Altitude(0, 0);
    (void)grid.AvgAltitude(0, 0, 1000);
    return 0;
}
