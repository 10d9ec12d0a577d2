#include "platform/graphics/PictureFile.h"

#include "platform/graphics/PictureBudget.h"
#include "platform/system/WholeFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kszUnreadable = "it is no JPEG or PNG picture that can be read";

SDecodedPicture Refused(std::string p_strWhy)
{
    SDecodedPicture picture;
    picture.strError = std::move(p_strWhy);
    return picture;
}

// The whole file, when it is a regular file no larger than the budget;
// opened without blocking, so that a FIFO named like a photo is refused
// rather than waited on. Otherwise why not: a missing file is named with its
// folder, so that the user sees where it was looked for.
bool ReadRegularFile(const std::string& p_strPath, QByteArray& p_bytes, std::string& p_strWhy)
{
    const int fd = open(p_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int nError = errno;
        p_strWhy = nError == ENOENT ? "there is no file \"" + p_strPath + "\""
                                    : "the file \"" + p_strPath + "\" cannot be read (" + ErrorReason(nError) + ")";
        return false;
    }
    struct stat st {};
    bool bRead = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!bRead)
        p_strWhy = "\"" + p_strPath + "\" is a folder, pipe or device, not a file";
    if (bRead && st.st_size > kMaxPictureBytes) {
        p_strWhy = "the file is larger than the " + std::to_string(kMaxPictureBytes >> 20) + " MB a picture may take";
        bRead = false;
    }
    if (bRead) {
        p_bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype nDone = 0;
        while (nDone < p_bytes.size()) {
            const ssize_t n = read(fd, p_bytes.data() + nDone, static_cast<size_t>(p_bytes.size() - nDone));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                p_strWhy = "the file \"" + p_strPath + "\" cannot be read (" + ErrorReason(errno) + ")";
                bRead = false;
            }
            if (n <= 0)
                break;
            nDone += n;
        }
        // A file cut meanwhile is read as far as it goes.
        p_bytes.resize(nDone);
    }
    close(fd);
    return bRead;
}

// Whether the file holds the end of its picture: a JPEG's end marker after
// its last scan, a PNG's closing chunk. A file cut short has neither; the
// decoders then give what they read and grey for the rest, without a word.
bool HoldsItsEnd(const QByteArray& p_bytes, bool p_bJpeg)
{
    if (!p_bJpeg)
        return p_bytes.lastIndexOf("IEND") >= 8;
    const qsizetype iLastScan = p_bytes.lastIndexOf("\xFF\xDA");
    return iLastScan >= 0 && p_bytes.indexOf("\xFF\xD9", iLastScan + 2) >= 0;
}

}  // namespace

SDecodedPicture DecodePictureFile(const std::string& p_strPath, EPictureFormat p_eFormat, QSize p_maxSize)
{
    if (p_maxSize.isEmpty())
        return Refused(kszUnreadable);
    QByteArray bytes;
    std::string strWhy;
    if (!ReadRegularFile(p_strPath, bytes, strWhy))
        return Refused(strWhy);
    const auto* pbyData = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t nSize = static_cast<size_t>(bytes.size());
    SPictureHeader header;
    const bool bJpeg = p_eFormat == EPictureFormat::kJpeg;
    if (!(bJpeg ? ReadJpegHeader(pbyData, nSize, header, nullptr) : ReadPngHeader(pbyData, nSize, header, nullptr)))
        return Refused(kszUnreadable);
    // A decoder that scales while it reads (PictureBudget.h) makes a picture
    // no smaller than the size asked for and less than twice it either way
    // (a JPEG decodes at an eighth, a quarter or a half of its size); any
    // other holds the whole picture and the copy it scales, as many bytes a
    // pixel as the header says. The picture shown and the file's bytes are
    // held meanwhile.
    const QSize raw(header.nWidth, header.nHeight);
    const bool bScaled = raw.width() > p_maxSize.width() || raw.height() > p_maxSize.height();
    const QSize scaled = bScaled ? raw.scaled(p_maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : raw;
    // (Held just past the pixel budget, which refuses such a picture first:
    // a PNG may claim 2^62 pixels.)
    const int64_t nDecodedBytes =
        header.bScalesWhileDecoding && bScaled
            ? int64_t{4} * 4 * scaled.width() * scaled.height()
            : std::min(int64_t{raw.width()} * raw.height(), kMaxPicturePixels + 1) * header.nBytesPerPixel;
    const int64_t nOutputBytes =
        nDecodedBytes + int64_t{4} * scaled.width() * scaled.height() + static_cast<int64_t>(nSize);
    strWhy = PictureOverBudget(header, nOutputBytes);
    if (!strWhy.empty())
        return Refused(strWhy);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, bJpeg ? "jpeg" : "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
    QSize size = reader.size();
    // The decoder's own reading of the header must be the one checked.
    if (size != raw)
        return Refused(kszUnreadable);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (bScaled)
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return Refused(kszUnreadable);
    // A turned picture may stand the other way round.
    if (image.width() > p_maxSize.width() || image.height() > p_maxSize.height())
        image = image.scaled(p_maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    SDecodedPicture picture;
    picture.image = std::move(image);
    picture.size = size;
    picture.bIncomplete = !HoldsItsEnd(bytes, bJpeg);
    return picture;
}

}  // namespace platform
