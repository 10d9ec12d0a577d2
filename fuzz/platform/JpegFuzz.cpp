// Any bytes either decode into an image within the picture budget or fail
// with a reason; nothing ends the process, and the heap never grows past the
// budget while one input decodes (reported at once, whatever options the run
// is given).
#include "../FuzzOptions.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PictureBudget.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    platform::CImage image;
    std::string strError;
    fuzzsupport::CMemoryLimit::StartInput();
    const bool bDecoded = platform::DecodeJpeg(p_data, p_nSize, image, &strError);
    fuzzsupport::CMemoryLimit::EndInput();
    if (bDecoded) {
        if (image.IsNull() || int64_t{image.Width()} * image.Height() > platform::kMaxPicturePixels)
            abort();
    } else if (strError.empty() || !image.IsNull()) {
        abort();
    }
    return 0;
}
