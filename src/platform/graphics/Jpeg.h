#pragma once
// JPEG decoding into an opaque RGBX image (row 0 at the top). Malformed,
// truncated and unsupported data are reported, never fatal.

#include "platform/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Largest width or height accepted, and largest pixel count: a tile is a few
// hundred pixels, and a hostile header must not make us allocate gigabytes.
constexpr int kJpegMaxSide = 16384;
constexpr int64_t kJpegMaxPixels = int64_t{64} * 1024 * 1024;

// Decodes the bytes; on failure returns false, leaves the image null and
// puts the reason in p_pstrError when given. Any decoder warning (truncated
// data, corrupt segments) counts as a failure. Pixels equal those of the
// reference decoder's defaults (accurate integer DCT, smooth upsampling).
bool DecodeJpeg(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, std::string* p_pstrError = nullptr);

}  // namespace platform
