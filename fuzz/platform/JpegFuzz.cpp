// Any bytes either decode into an image within the size limits or fail with
// a reason; nothing ends the process.
#include "platform/graphics/Jpeg.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    platform::CImage image;
    std::string strError;
    if (platform::DecodeJpeg(p_data, p_nSize, image, &strError)) {
        if (image.IsNull() || image.Width() > platform::kJpegMaxSide || image.Height() > platform::kJpegMaxSide)
            abort();
    } else if (strError.empty() || !image.IsNull()) {
        abort();
    }
    return 0;
}
