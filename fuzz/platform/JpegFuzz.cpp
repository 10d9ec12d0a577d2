// Any bytes either decode into an image within the picture budget or fail
// with a reason; nothing ends the process, and the heap never grows past the
// budget while one input decodes (reported at once, whatever options the run
// is given).
//
// An input that starts with "PART" and nine bytes more decodes a part of the
// picture after them as well (DecodeJpegPart): a row or a column at an edge,
// a corner pixel, a block, or a part the bytes place anywhere, of a picture
// whose expected size is right or not. Where the whole picture decodes, a
// part within it gives exactly the same pixels, and one beyond it or of a
// picture of another size is refused; where it does not, a part may still
// decode (damage below it goes unseen), at the part's size.
#include "../FuzzOptions.h"
#include "../FuzzReach.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PictureBudget.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPartMagic[4] = {'P', 'A', 'R', 'T'};
constexpr size_t kPartHeader = sizeof kPartMagic + 9;

int Word(const uint8_t* p_p)
{
    return p_p[0] | p_p[1] << 8;
}

// The part the nine bytes choose within a picture of p_nWidth x p_nHeight
// (the size it claims; 0 x 0 when unknown), and whether it lies within it.
platform::SJpegPart ChoosePart(const uint8_t* p_p, int p_nWidth, int p_nHeight, bool& p_bInside)
{
    const int nKind = p_p[0] % 6;
    const int w = p_nWidth > 0 ? p_nWidth : 1, h = p_nHeight > 0 ? p_nHeight : 1;
    platform::SJpegPart part;
    switch (nKind) {
    case 0:  // the first or last row
        part = {0, p_p[1] & 1 ? h - 1 : 0, w, 1};
        break;
    case 1:  // the first or last column
        part = {p_p[1] & 1 ? w - 1 : 0, 0, 1, h};
        break;
    case 2:  // a corner pixel
        part = {p_p[1] & 1 ? w - 1 : 0, p_p[1] & 2 ? h - 1 : 0, 1, 1};
        break;
    case 3: {  // a block inside
        const int nLeft = Word(p_p + 1) % w, nTop = Word(p_p + 3) % h;
        part = {nLeft, nTop, 1 + Word(p_p + 5) % (w - nLeft), 1 + Word(p_p + 7) % (h - nTop)};
        break;
    }
    case 4:  // the whole picture
        part = {0, 0, w, h};
        break;
    default:  // anywhere, beyond the picture too
        part = {static_cast<int16_t>(Word(p_p + 1)), static_cast<int16_t>(Word(p_p + 3)),
                static_cast<int16_t>(Word(p_p + 5)), static_cast<int16_t>(Word(p_p + 7))};
        break;
    }
    p_bInside = part.nLeft >= 0 && part.nTop >= 0 && part.nWidth > 0 && part.nHeight > 0 &&
                int64_t{part.nLeft} + part.nWidth <= p_nWidth && int64_t{part.nTop} + part.nHeight <= p_nHeight;
    // The size the caller expects: the picture's, or (bit 7) one pixel wider.
    part.nPictureWidth = p_nWidth + (p_p[0] & 0x80 ? 1 : 0);
    part.nPictureHeight = p_nHeight;
    return part;
}

bool SamePixels(const platform::CImage& p_whole, const platform::SJpegPart& p_part, const platform::CImage& p_image)
{
    if (p_image.Width() != p_part.nWidth || p_image.Height() != p_part.nHeight)
        return false;
    for (int y = 0; y < p_part.nHeight; ++y) {
        const uchar* pWhole = p_whole.Qt().constScanLine(p_part.nTop + y) + 4 * p_part.nLeft;
        if (std::memcmp(pWhole, p_image.Qt().constScanLine(y), 4 * static_cast<size_t>(p_part.nWidth)) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    static fuzzsupport::CReachCounter s_decoded("fuzz_jpeg_decode", "a decoded picture");
    static fuzzsupport::CReachCounter s_parts("fuzz_jpeg_decode", "a decoded part");
    s_decoded.Input();
    s_parts.Input();
    const bool bPart = p_nSize >= kPartHeader && std::memcmp(p_data, kPartMagic, sizeof kPartMagic) == 0;
    const uint8_t* pChoice = p_data + sizeof kPartMagic;
    if (bPart) {
        p_data += kPartHeader;
        p_nSize -= kPartHeader;
    }

    platform::CImage image;
    std::string strError;
    fuzzsupport::CMemoryLimit::StartInput();
    const bool bDecoded = platform::DecodeJpeg(p_data, p_nSize, image, &strError);
    fuzzsupport::CMemoryLimit::EndInput();
    if (bDecoded) {
        s_decoded.Count();
        if (image.IsNull() || int64_t{image.Width()} * image.Height() > platform::kMaxPicturePixels)
            abort();
    } else if (strError.empty() || !image.IsNull()) {
        abort();
    }
    if (!bPart)
        return 0;

    // Of a picture that did not decode, the part is chosen within the size
    // its first bytes fail to give: anywhere.
    bool bInside = false;
    const platform::SJpegPart part =
        ChoosePart(pChoice, bDecoded ? image.Width() : 0, bDecoded ? image.Height() : 0, bInside);
    platform::CImage imagePart;
    std::string strPartError;
    fuzzsupport::CMemoryLimit::StartInput();
    const bool bPartDecoded = platform::DecodeJpegPart(p_data, p_nSize, part, imagePart, &strPartError);
    fuzzsupport::CMemoryLimit::EndInput();
    if (bPartDecoded) {
        s_parts.Count();
        if (imagePart.Width() != part.nWidth || imagePart.Height() != part.nHeight)
            abort();
    } else if (strPartError.empty() || !imagePart.IsNull()) {
        abort();
    }
    if (bDecoded) {
        const bool bRightSize = part.nPictureWidth == image.Width() && part.nPictureHeight == image.Height();
        // Within the picture and asked at its size: the same pixels as the
        // whole decode; anything else refused.
        if (bPartDecoded != (bInside && bRightSize))
            abort();
        if (bPartDecoded && !SamePixels(image, part, imagePart))
            abort();
    }
    return 0;
}
