#pragma once
// What one picture from outside the program (a photo, a map tile) may cost.
// Its header is read alone and checked before any decoder sees the picture:
// a decoder allocates what the header claims before it finds the data
// missing (a progressive JPEG holds every coefficient of the whole picture),
// so a small file that lies, or an honest but vast picture, is refused here
// at once instead of taking gigabytes and minutes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Pixels a picture may claim: 16384 × 16384, well above the largest camera
// pictures (about 200 megapixels).
constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// Memory one decoding may take: the picture it makes plus what the decoder
// holds beside it.
constexpr int64_t kMaxPictureBytes = int64_t{512} << 20;
// Scans a JPEG may have. The decoder passes over the picture once a scan;
// encoders write at most a dozen or so (libjpeg's progression has 10).
constexpr int kMaxJpegScans = 64;

// What a picture's header says about it.
struct SPictureHeader {
    int nWidth = 0;
    int nHeight = 0;
    // Bytes a pixel of the picture takes as decoded at full size.
    int nBytesPerPixel = 4;
    // Bytes the decoder holds beside the picture it makes: the coefficients
    // of a JPEG that is read in several scans.
    int64_t nDecoderBytes = 0;
    // Scans of a JPEG (1 for a PNG).
    int nScans = 1;
};

// The header of JPEG data as the JPEG library reads it (up to the first
// scan), its scans counted; false, with the reason, when it cannot be read.
bool ReadJpegHeader(const uint8_t* p_pData, size_t p_nSize, SPictureHeader& p_header, std::string* p_pstrError);

// The header of PNG data: its signature and first chunk (IHDR).
bool ReadPngHeader(const uint8_t* p_pData, size_t p_nSize, SPictureHeader& p_header, std::string* p_pstrError);

// Empty when a picture of that header may be decoded into a picture of
// p_nOutputBytes; otherwise why not, in words for the user ("it claims ...").
// A caller that knows how large its pictures are gives the largest width and
// height it takes (p_nMaxSide; 0 for any the budget allows).
std::string PictureOverBudget(const SPictureHeader& p_header, int64_t p_nOutputBytes, int p_nMaxSide = 0);

}  // namespace platform
