// Any bytes either decode into an image within the picture budget or fail
// with a reason; nothing ends the process, and no allocation passes the
// budget (libFuzzer reports one at once).
#include "../FuzzOptions.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PictureBudget.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::DefaultOption(p_pArgc, p_pArgv, "malloc_limit_mb", std::to_string(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    platform::CImage image;
    std::string strError;
    if (platform::DecodeJpeg(p_data, p_nSize, image, &strError)) {
        if (image.IsNull() || int64_t{image.Width()} * image.Height() > platform::kMaxPicturePixels)
            abort();
    } else if (strError.empty() || !image.IsNull()) {
        abort();
    }
    return 0;
}
