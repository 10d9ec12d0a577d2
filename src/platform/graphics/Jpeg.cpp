#include "platform/graphics/Jpeg.h"

#include "platform/graphics/JpegLibrary.h"
#include "platform/graphics/PictureBudget.h"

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

// Makes the picture the decoder writes into; false when out of memory.
bool MakeImage(QImage& p_image, int p_nWidth, int p_nHeight)
{
    p_image = QImage(p_nWidth, p_nHeight, QImage::Format_RGBX8888);
    return !p_image.isNull();
}

enum class EDecode { kDone, kHeader, kOverBudget, kNoMemory, kData };

// The header read once, checked, then the picture decoded by the same
// reading. Only plain data lives in this frame: the error handler jumps
// over it. The picture is the caller's.
EDecode DecodeWithLibrary(const uint8_t* p_pData, size_t p_nSize, int p_nMaxSide, int p_nMinWidth,
                          int p_nMinHeight, QImage& p_image, char (&p_szError)[JMSG_LENGTH_MAX])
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
    info.out_color_space = JCS_EXT_RGBX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(ReductionFor(static_cast<int>(info.image_width),
                                                          static_cast<int>(info.image_height), p_nMinWidth,
                                                          p_nMinHeight));
    jpeg_calc_output_dimensions(&info);
    if (!MakeImage(p_image, static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return EDecode::kNoMemory;
    }
    uchar* pbyPixels = p_image.bits();
    const size_t nBytesPerLine = static_cast<size_t>(p_image.bytesPerLine());
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW apRows[4];
        JDIMENSION nRows = 0;
        for (; nRows < 4 && info.output_scanline + nRows < info.output_height; ++nRows)
            apRows[nRows] = pbyPixels + (info.output_scanline + nRows) * nBytesPerLine;
        jpeg_read_scanlines(&info, apRows, nRows);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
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

}  // namespace

bool DecodeJpeg(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, std::string* p_pstrError, int p_nMaxSide,
                int p_nMinWidth, int p_nMinHeight)
{
    if (!p_pData || p_nSize == 0)
        return Fail(p_image, p_pstrError, "no JPEG data");
    if (p_nSize > 0xFFFFFFFFu)
        return Fail(p_image, p_pstrError, "JPEG data too large");
    QImage image;
    char szError[JMSG_LENGTH_MAX] = "";
    switch (DecodeWithLibrary(p_pData, p_nSize, p_nMaxSide, p_nMinWidth, p_nMinHeight, image, szError)) {
    case EDecode::kDone: p_image = CImage(std::move(image)); return true;
    case EDecode::kHeader: return Fail(p_image, p_pstrError, std::string("JPEG header: ") + szError);
    case EDecode::kOverBudget: return Fail(p_image, p_pstrError, szError);
    case EDecode::kNoMemory: return Fail(p_image, p_pstrError, "out of memory for the JPEG image");
    case EDecode::kData: break;
    }
    return Fail(p_image, p_pstrError, std::string("JPEG data: ") + szError);
}

}  // namespace platform
