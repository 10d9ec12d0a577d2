// NMEA lines as a receiver (or noise on the line) sends them: each input is
// cut into lines at LF; every fix that comes out must be finite and in range.
#include "gps/NmeaCapture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 14))
        return 0;
    CNmeaCapture capture;
    const double dNow = 46369.5;
    capture.Start(dNow);
    size_t iStart = 0;
    for (size_t i = 0; i <= p_nSize; ++i) {
        if (i < p_nSize && p_pData[i] != '\n')
            continue;
        const int nLength = static_cast<int>(i - iStart + (i < p_nSize ? 1 : 0));
        CaptureData fix(CWorldPoint(), 0, 0);
        if (capture.TakeLine(reinterpret_cast<char const*>(p_pData + iStart), nLength, dNow + i / 86400.0, &fix)) {
            if (!std::isfinite(fix.Velocity()) || fix.Velocity() < 0 || fix.Bearing() < 0 || fix.Bearing() > 359 ||
                !std::isfinite(fix.WorldPoint().Time()))
                abort();
        }
        iStart = i + 1;
    }
    return 0;
}
