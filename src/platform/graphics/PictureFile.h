#pragma once
// Picture files the user names (photos): a JPEG or PNG file decoded within
// the picture budget (PictureBudget.h) and scaled down to the size the
// caller shows, turned upright by its orientation. The file is read once,
// whole, and its header checked before the decoder sees it.

#include <QImage>
#include <QSize>
#include <string>

namespace platform {

enum class EPictureFormat { kJpeg, kPng };

struct SDecodedPicture {
    // No larger than the size asked for either way; null when the file
    // cannot be shown.
    QImage image;
    // The picture's own size, turned by its orientation; empty without one.
    QSize size;
    // Why there is no picture, in words for the user ("it claims ...").
    std::string strError;
    // The file ends before the picture does (cut short or damaged): the
    // image holds what could be decoded, the rest grey.
    bool bIncomplete = false;
};

// Only regular files are read (a FIFO or a device would block or never end).
SDecodedPicture DecodePictureFile(const std::string& p_strPath, EPictureFormat p_eFormat, QSize p_maxSize);

}  // namespace platform
