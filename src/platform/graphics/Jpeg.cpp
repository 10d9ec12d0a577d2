#include "platform/graphics/Jpeg.h"

#include "platform/graphics/JpegLibrary.h"
#include "platform/graphics/PictureBudget.h"

#include <jerror.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

namespace {

using jpeglib::JumpBack;
using jpeglib::SJpegErrors;

void NoteWarning(j_common_ptr p_pInfo, int p_nLevel)
{
    auto* pErrors = reinterpret_cast<SJpegErrors*>(p_pInfo->err);
    if (p_nLevel < 0 && !pErrors->bWarned) {
        pErrors->bWarned = true;
        if (p_pInfo->err->msg_code == JWRN_JPEG_EOF && p_pInfo->is_decompressor) {
            pErrors->bEndedEarly = true;
            pErrors->nEndedInRow = reinterpret_cast<j_decompress_ptr>(p_pInfo)->input_iMCU_row;
        }
        (*p_pInfo->err->format_message)(p_pInfo, pErrors->szMessage);
    }
}

// The decoder passes over the picture once a scan: a file of more scans
// than a picture may have is given up at the first one beyond.
struct SScanLimit {
    jpeg_progress_mgr pub;  // first: libjpeg hands back a pointer to it
    bool bOver;
};

void CheckScans(j_common_ptr p_pInfo)
{
    auto* pDecompress = reinterpret_cast<j_decompress_ptr>(p_pInfo);
    auto* pLimit = reinterpret_cast<SScanLimit*>(p_pInfo->progress);
    if (pDecompress->input_scan_number > kMaxJpegScans) {
        pLimit->bOver = true;
        std::longjmp(reinterpret_cast<SJpegErrors*>(p_pInfo->err)->jump, 1);
    }
}

// What the header read says about the picture and the decoder's memory.
SPictureHeader HeaderOf(const jpeg_decompress_struct& p_info)
{
    SPictureHeader header;
    header.nWidth = static_cast<int>(p_info.image_width);
    header.nHeight = static_cast<int>(p_info.image_height);
    header.nBytesPerPixel = 4;
    header.nDecoderBytes = jpeglib::DecoderBytes(p_info);
    return header;
}

// The reduction (1/1, 1/2, 1/4, 1/8) that still gives the pixels wanted.
int ReductionFor(int p_nWidth, int p_nHeight, int p_nMinWidth, int p_nMinHeight)
{
    for (int nDenominator : {8, 4, 2}) {
        const int nScaledWidth = (p_nWidth + nDenominator - 1) / nDenominator;
        const int nScaledHeight = (p_nHeight + nDenominator - 1) / nDenominator;
        if (p_nMinWidth > 0 && p_nMinHeight > 0 && nScaledWidth >= p_nMinWidth && nScaledHeight >= p_nMinHeight)
            return nDenominator;
    }
    return 1;
}

// Checks the header against the budget; the reason in p_szReason when over.
// Apart from the decoding frame: it makes and frees strings.
bool WithinBudget(const jpeg_decompress_struct& p_info, int p_nMaxSide, char (&p_szReason)[JMSG_LENGTH_MAX])
{
    const SPictureHeader header = HeaderOf(p_info);
    const std::string strOver =
        PictureOverBudget(header, int64_t{header.nWidth} * header.nHeight * 4, p_nMaxSide);
    std::snprintf(p_szReason, sizeof(p_szReason), "%s", strOver.c_str());
    return strOver.empty();
}

// Empty when the part lies within the picture and the picture is of the size
// asked for; otherwise why not.
std::string PartRefusal(const SJpegPart& p_part, const jpeg_decompress_struct& p_info)
{
    const auto w = static_cast<int64_t>(p_info.image_width), h = static_cast<int64_t>(p_info.image_height);
    if ((p_part.nPictureWidth > 0 || p_part.nPictureHeight > 0) &&
        (w != p_part.nPictureWidth || h != p_part.nPictureHeight))
        return "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, not " +
               std::to_string(p_part.nPictureWidth) + " x " + std::to_string(p_part.nPictureHeight);
    if (p_part.nLeft < 0 || p_part.nTop < 0 || p_part.nWidth <= 0 || p_part.nHeight <= 0 ||
        int64_t{p_part.nLeft} + p_part.nWidth > w || int64_t{p_part.nTop} + p_part.nHeight > h)
        return "the part asked for is not within the picture";
    return {};
}

// Checks the part against the header; the reason in p_szReason when it is
// refused. Apart from the decoding frame: it makes and frees strings.
bool PartWithin(const SJpegPart& p_part, const jpeg_decompress_struct& p_info, char (&p_szReason)[JMSG_LENGTH_MAX])
{
    const std::string strRefusal = PartRefusal(p_part, p_info);
    std::snprintf(p_szReason, sizeof(p_szReason), "%s", strRefusal.c_str());
    return strRefusal.empty();
}

// Makes the picture the decoder writes into; false when out of memory.
bool MakeImage(QImage& p_image, int p_nWidth, int p_nHeight)
{
    p_image = QImage(p_nWidth, p_nHeight, QImage::Format_RGB32);
    return !p_image.isNull();
}

// Every pixel into the image (the output's size). Started.
void DecodeWhole(jpeg_decompress_struct& p_info, QImage& p_image)
{
    uchar* pbyPixels = p_image.bits();
    const size_t nBytesPerLine = static_cast<size_t>(p_image.bytesPerLine());
    while (p_info.output_scanline < p_info.output_height) {
        JSAMPROW apRows[4];
        JDIMENSION nRows = 0;
        for (; nRows < 4 && p_info.output_scanline + nRows < p_info.output_height; ++nRows)
            apRows[nRows] = pbyPixels + (p_info.output_scanline + nRows) * nBytesPerLine;
        jpeg_read_scanlines(&p_info, apRows, nRows);
    }
}

// Columns and rows decoded beyond each side of a part: the smooth
// upsampling of colour takes its neighbours' samples, which the decoder
// has only for pixels it makes; an iMCU's width and height on either side
// give each pixel of the part its neighbours, as in the whole picture.
constexpr int kPartMargin = 16;

// The part's pixels into the image (its size). Started: the library makes
// only the columns around the part, and reads the rows above it without
// making their pixels.
void DecodePart(jpeg_decompress_struct& p_info, const SJpegPart& p_part, QImage& p_image)
{
    JDIMENSION nLeft = static_cast<JDIMENSION>(std::max(0, p_part.nLeft - kPartMargin));
    const int nRight = std::min(static_cast<int>(p_info.output_width), p_part.nLeft + p_part.nWidth + kPartMargin);
    JDIMENSION nWidth = static_cast<JDIMENSION>(nRight) - nLeft;
    // The library widens the columns to whole iMCUs, moving nLeft left.
    jpeg_crop_scanline(&p_info, &nLeft, &nWidth);
    const JDIMENSION nTop = static_cast<JDIMENSION>(std::max(0, p_part.nTop - kPartMargin));
    if (nTop > 0)
        jpeg_skip_scanlines(&p_info, nTop);
    // From the library's pool: an error jumps over this frame.
    JSAMPARRAY apRow = (*p_info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&p_info), JPOOL_IMAGE,
                                                   p_info.output_width * 4, 1);
    const size_t nSkip = static_cast<size_t>(p_part.nLeft - static_cast<int>(nLeft)) * 4;
    const size_t nBytes = static_cast<size_t>(p_part.nWidth) * 4;
    const JDIMENSION nEnd = static_cast<JDIMENSION>(p_part.nTop + p_part.nHeight);
    while (p_info.output_scanline < nEnd) {
        const int y = static_cast<int>(p_info.output_scanline) - p_part.nTop;
        jpeg_read_scanlines(&p_info, apRow, 1);
        if (y >= 0)
            std::memcpy(p_image.scanLine(y), apRow[0] + nSkip, nBytes);
    }
}

// The output rows decoded whole from data that ended early: those of the
// iMCU rows before the one the data ended in. The smooth upsampling of
// colour gives the last of them colour from the row below, which had no
// data: it is left out too. None for a picture read in several scans,
// whose every row waits for the last scan.
int WholeRowsBeforeTheEnd(const jpeg_decompress_struct& p_info, bool p_bOneScan, unsigned p_nEndedInRow)
{
    if (!p_bOneScan)
        return 0;
#if JPEG_LIB_VERSION >= 70
    const int64_t nRowsPerIMCU = int64_t{p_info.max_v_samp_factor} * p_info.min_DCT_v_scaled_size;
#else
    const int64_t nRowsPerIMCU = int64_t{p_info.max_v_samp_factor} * p_info.min_DCT_scaled_size;
#endif
    int64_t nRows = std::min<int64_t>(p_nEndedInRow * nRowsPerIMCU, p_info.output_height);
    if (nRows > 0 && p_info.do_fancy_upsampling && p_info.max_v_samp_factor > 1)
        --nRows;
    return static_cast<int>(nRows);
}

enum class EDecode { kDone, kHeader, kOverBudget, kNoMemory, kData };

// The header read once, checked, then the picture decoded by the same
// reading. Only plain data lives in this frame: the error handler jumps
// over it. The picture is the caller's. Given a part, only its pixels are
// made, at full size.
EDecode DecodeWithLibrary(const uint8_t* p_pData, size_t p_nSize, int p_nMaxSide, int p_nMinWidth,
                          int p_nMinHeight, const SJpegPart* p_pPart, SJpegRows* p_pRows, QImage& p_image,
                          char (&p_szError)[JMSG_LENGTH_MAX])
{
    jpeg_decompress_struct info;
    SJpegErrors errors;
    SScanLimit limit;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpBack;
    errors.pub.emit_message = NoteWarning;
    errors.bWarned = false;
    errors.szMessage[0] = '\0';
    limit.pub.progress_monitor = CheckScans;
    limit.bOver = false;
    volatile EDecode eStage = EDecode::kHeader;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        if (limit.bOver)
            std::snprintf(p_szError, sizeof(p_szError), "it is a JPEG of more than %d scans", kMaxJpegScans);
        else
            std::memcpy(p_szError, errors.szMessage, sizeof(p_szError));
        return eStage == EDecode::kHeader ? EDecode::kHeader : EDecode::kData;
    }
    jpeg_create_decompress(&info);
    info.progress = &limit.pub;
    jpeg_mem_src(&info, p_pData, static_cast<unsigned long>(p_nSize));
    jpeg_read_header(&info, TRUE);
    if (errors.bWarned) {
        jpeg_destroy_decompress(&info);
        std::memcpy(p_szError, errors.szMessage, sizeof(p_szError));
        return EDecode::kHeader;
    }
    if (!WithinBudget(info, p_nMaxSide, p_szError)) {
        jpeg_destroy_decompress(&info);
        return EDecode::kOverBudget;
    }
    eStage = EDecode::kData;
    // Qt's RGB32 words (0xffRRGGBB), byte by byte as the machine stores
    // them; the library sets the fourth byte to 0xff.
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    if (p_pPart && !PartWithin(*p_pPart, info, p_szError)) {
        jpeg_destroy_decompress(&info);
        return EDecode::kHeader;
    }
    if (!p_pPart) {
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned>(ReductionFor(static_cast<int>(info.image_width),
                                                              static_cast<int>(info.image_height), p_nMinWidth,
                                                              p_nMinHeight));
        jpeg_calc_output_dimensions(&info);
    }
    if (!MakeImage(p_image, p_pPart ? p_pPart->nWidth : static_cast<int>(info.output_width),
                   p_pPart ? p_pPart->nHeight : static_cast<int>(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return EDecode::kNoMemory;
    }
    const bool bOneScan = !jpeg_has_multiple_scans(&info);
    jpeg_start_decompress(&info);
    if (p_pPart) {
        // What lies below the part is left unread.
        DecodePart(info, *p_pPart, p_image);
    } else {
        DecodeWhole(info, p_image);
        jpeg_finish_decompress(&info);
    }
    if (p_pRows) {
        p_pRows->nHeight = static_cast<int>(info.output_height);
        p_pRows->nRows = !errors.bWarned      ? p_pRows->nHeight
                         : errors.bEndedEarly ? WholeRowsBeforeTheEnd(info, bOneScan, errors.nEndedInRow)
                                              : 0;
    }
    jpeg_destroy_decompress(&info);
    // Data that ended early still gives the rows above the end.
    if (p_pRows && errors.bWarned && errors.bEndedEarly && p_pRows->nRows > 0)
        return EDecode::kDone;
    if (errors.bWarned) {
        std::memcpy(p_szError, errors.szMessage, sizeof(p_szError));
        return EDecode::kData;
    }
    return EDecode::kDone;
}

bool Fail(CImage& p_image, std::string* p_pstrError, const std::string& p_strReason)
{
    p_image = CImage();
    if (p_pstrError)
        *p_pstrError = p_strReason;
    return false;
}

bool Decode(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, std::string* p_pstrError, int p_nMaxSide,
            int p_nMinWidth, int p_nMinHeight, const SJpegPart* p_pPart, SJpegRows* p_pRows = nullptr)
{
    if (!p_pData || p_nSize == 0)
        return Fail(p_image, p_pstrError, "no JPEG data");
    if (p_nSize > 0xFFFFFFFFu)
        return Fail(p_image, p_pstrError, "JPEG data too large");
    QImage image;
    char szError[JMSG_LENGTH_MAX] = "";
    switch (DecodeWithLibrary(p_pData, p_nSize, p_nMaxSide, p_nMinWidth, p_nMinHeight, p_pPart, p_pRows, image,
                              szError)) {
    case EDecode::kDone:
        if (p_pRows && p_pRows->nRows < image.height())
            image = image.copy(0, 0, image.width(), p_pRows->nRows);
        p_image = CImage(std::move(image));
        return true;
    case EDecode::kHeader: return Fail(p_image, p_pstrError, std::string("JPEG header: ") + szError);
    case EDecode::kOverBudget: return Fail(p_image, p_pstrError, szError);
    case EDecode::kNoMemory: return Fail(p_image, p_pstrError, "out of memory for the JPEG image");
    case EDecode::kData: break;
    }
    return Fail(p_image, p_pstrError, std::string("JPEG data: ") + szError);
}

}  // namespace

bool DecodeJpeg(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, std::string* p_pstrError, int p_nMaxSide,
                int p_nMinWidth, int p_nMinHeight)
{
    return Decode(p_pData, p_nSize, p_image, p_pstrError, p_nMaxSide, p_nMinWidth, p_nMinHeight, nullptr);
}

bool DecodeJpegRows(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, SJpegRows& p_rows,
                    std::string* p_pstrError, int p_nMaxSide, int p_nMinWidth, int p_nMinHeight)
{
    p_rows = SJpegRows{};
    const bool bDecoded =
        Decode(p_pData, p_nSize, p_image, p_pstrError, p_nMaxSide, p_nMinWidth, p_nMinHeight, nullptr, &p_rows);
    if (!bDecoded)
        p_rows = SJpegRows{};
    return bDecoded;
}

bool DecodeJpegPart(const uint8_t* p_pData, size_t p_nSize, const SJpegPart& p_part, CImage& p_image,
                    std::string* p_pstrError, int p_nMaxSide)
{
    return Decode(p_pData, p_nSize, p_image, p_pstrError, p_nMaxSide, 0, 0, &p_part);
}

}  // namespace platform
