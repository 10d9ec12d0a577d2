#pragma once
// JPEG decoding into an opaque image of Qt's 32-bit RGB format (row 0 at the
// top), the format windows on X11 and off screen are painted in: a map tile
// in it is drawn there as a plain copy, where any other format is converted
// at every draw. Malformed, truncated and unsupported data are reported,
// never fatal; a picture over the picture budget (PictureBudget.h) is refused
// before it is decoded.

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

// What DecodeJpegRows made of a picture: nRows of its nHeight rows (at the
// size decoded), from the top.
struct SJpegRows {
    int nRows = 0, nHeight = 0;
};

// The truncated-picture mode: as DecodeJpeg, but a picture whose data ends
// before its last row (a file cut off) gives the rows decoded whole from
// the data there is, as an image of that many rows; p_rows says how many of
// how many. A whole picture gives all its rows. Other damage, data ending
// before the first whole row, and a picture read in several scans that
// ends early are failures, as in DecodeJpeg.
bool DecodeJpegRows(const uint8_t* p_pData, size_t p_nSize, CImage& p_image, SJpegRows& p_rows,
                    std::string* p_pstrError = nullptr, int p_nMaxSide = 0, int p_nMinWidth = 0,
                    int p_nMinHeight = 0);

// A part of a picture: its columns from nLeft and its rows from nTop; and,
// when the caller knows it, the size the whole picture must have (0 x 0 for
// any).
struct SJpegPart {
    int nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
    int nPictureWidth = 0, nPictureHeight = 0;
};

// The pixels of a part of the picture only, as DecodeJpeg makes them at
// full size. The decoder makes no pixel far beside the part and only reads
// the data of the rows above it, and stops below it: a row or column at an
// edge of a picture costs a fraction of the whole, and damage in data it
// does not read goes unseen. A part not within the picture, or a picture
// not of the size asked for, is a failure.
bool DecodeJpegPart(const uint8_t* p_pData, size_t p_nSize, const SJpegPart& p_part, CImage& p_image,
                    std::string* p_pstrError = nullptr, int p_nMaxSide = 0);

}  // namespace platform
