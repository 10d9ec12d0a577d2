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

// Pixels a picture may claim: 16384 × 16384 (268 megapixels), above the
// largest camera pictures. The memory budget below is the tighter bound for
// a picture decoded at full size: at 4 bytes a pixel it refuses one above
// about 134 megapixels, and less for the kinds that take more a pixel.
constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// Memory one decoding may take at its peak: the picture it makes, the copies
// made of it on the way, and what the decoder holds beside it.
constexpr int64_t kMaxPictureBytes = int64_t{512} << 20;
// Time one decoding may take, as estimated from the header and the file's
// size (the rates measured in a release build on this project's machines,
// on pictures of noise, the slowest kind): about two seconds, so that no
// picture opened from the window's thread freezes the window for longer.
constexpr int64_t kMaxDecodeNanoseconds = int64_t{2} * 1000 * 1000 * 1000;
// Scans a JPEG may have. The decoder passes over the picture once a scan;
// encoders write at most a dozen or so (libjpeg's progression has 10).
constexpr int kMaxJpegScans = 64;

// What a picture's header says about it.
struct SPictureHeader {
    int nWidth = 0;
    int nHeight = 0;
    // Bytes a pixel of the picture takes at the decoder's peak when it is
    // decoded at full size and then scaled: the image the decoder makes and
    // the copy it is converted into for scaling (a 16-bit PNG with alpha is
    // read into 8 bytes a pixel and converted into another 8).
    int nBytesPerPixel = 4;
    // The decoder scales while it reads and never holds the picture at full
    // size: a JPEG through its transform, an 8-bit colour PNG that is not
    // interlaced row by row.
    bool bScalesWhileDecoding = false;
    // The time decoding takes, estimated from the kind of picture, its
    // pixels and the file's size.
    int64_t nDecodeNanoseconds = 0;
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
