#pragma once
// What the JPEG decoder (Jpeg.cpp) and the picture budget (PictureBudget.cpp)
// share of the JPEG library: an error handler that jumps back instead of
// ending the process, and what the decoder keeps of a picture beside the
// picture it makes. Only those two include it: it brings in jpeglib.h.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

namespace platform::jpeglib {

// libjpeg's default error handler ends the process; JumpBack jumps back with
// the library's message. Warnings (cut-off data, corrupt segments) are noted
// in bWarned by a reader that counts them as failures.
struct SJpegErrors {
    jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    bool bWarned;
    char szMessage[JMSG_LENGTH_MAX];
    // The data ended before the picture did (the first warning said so);
    // the decoder was then in this iMCU row, the rows above it whole.
    bool bEndedEarly = false;
    unsigned nEndedInRow = 0;
};

[[noreturn]] inline void JumpBack(j_common_ptr p_pInfo)
{
    auto* pErrors = reinterpret_cast<SJpegErrors*>(p_pInfo->err);
    (*p_pInfo->err->format_message)(p_pInfo, pErrors->szMessage);
    std::longjmp(pErrors->jump, 1);
}

inline int64_t RoundedUp(int64_t p_n, int p_nMultiple)
{
    return p_nMultiple > 1 ? (p_n + p_nMultiple - 1) / p_nMultiple * p_nMultiple : p_n;
}

// The picture's blocks of coefficients once its header is read: per
// component, its blocks rounded up to whole MCUs.
inline int64_t CoefficientBlocks(const jpeg_decompress_struct& p_info)
{
    int64_t nBlocks = 0;
    for (int i = 0; i < p_info.num_components; ++i) {
        const jpeg_component_info& component = p_info.comp_info[i];
        nBlocks += RoundedUp(component.width_in_blocks, component.h_samp_factor) *
                   RoundedUp(component.height_in_blocks, component.v_samp_factor);
    }
    return nBlocks;
}

// Bytes the decoder holds beside the picture it makes: read in several
// scans, every coefficient of the picture is kept until the last one; read
// in one, the picture is decoded row by row and none is kept.
inline int64_t DecoderBytes(const jpeg_decompress_struct& p_info)
{
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&p_info)))
        return 0;
    return CoefficientBlocks(p_info) * static_cast<int64_t>(sizeof(JBLOCK));
}

}  // namespace platform::jpeglib
