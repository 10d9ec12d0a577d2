#pragma once
// JPEG decoding into an opaque RGBX image (row 0 at the top). Malformed,
// truncated and unsupported data are reported, never fatal; a picture over
// the picture budget (PictureBudget.h) is refused before it is decoded.

#include "platform/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Decodes the bytes; on failure returns false, leaves the image null and
// puts the reason in p_pstrError when given. Any decoder warning (truncated
// data, corrupt segments) counts as a failure. Pixels equal those of the
// reference decoder's defaults (accurate integer DCT, smooth upsampling).
// A caller that knows how large its pictures are gives the largest width
// and height it takes (p_nMaxSide; 0 for any the budget allows), so that a
// larger claim is refused before decoding as well. A picture wanted at no
// more than p_nMinWidth x p_nMinHeight pixels is decoded at the smallest of
// 1/2, 1/4 and 1/8 of its size that still gives them, each pixel the mean of
// those it stands for (as the reference decoder's -scale); 0 wants the whole
// size.
bool DecodeJpeg(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, std::string* p_pstrError = nullptr,
                int p_nMaxSide = 0, int p_nMinWidth = 0, int p_nMinHeight = 0);

}  // namespace platform
