// Any file given to the datum-grid converter is refused or converted whole,
// and a converted grid serves look-ups anywhere without reading outside it.
#include "NTv2Grid.h"

#include "geodesy/DatumShift.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    const std::vector<unsigned char> ab(p_data, p_data + p_nSize);
    std::vector<float> asGrid;
    std::string strError;
    if (!gridconvert::ConvertNTv2(ab, asGrid, strError)) {
        if (strError.find("NTv2 field ") != 0)
            abort();
        return 0;
    }
    if (asGrid.size() != size_t(CDatumGrid::kFloatCount))
        abort();
    CDatumGrid grid;
    grid.Assign(std::move(asGrid));
    double dLatShift, dLonShift;
    for (double dLat = -48.2; dLat < -33.8; dLat += 0.37)
        grid.CalcOffset(dLat, 166.0 + (dLat + 48.2), dLatShift, dLonShift);
    return 0;
}
