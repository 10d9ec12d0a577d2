#include "platform/graphics/Jpeg.h"

#include "platform/graphics/PictureBudget.h"

#include <turbojpeg.h>

namespace platform {

namespace {

// One decompressor per thread: tiles decode on several loader threads at once.
class CDecompressor {
public:
    CDecompressor() : m_handle(tjInitDecompress()) {}
    ~CDecompressor()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    CDecompressor(const CDecompressor&) = delete;
    CDecompressor& operator=(const CDecompressor&) = delete;
    tjhandle Handle() const { return m_handle; }

private:
    tjhandle m_handle;
};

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
    SPictureHeader header;
    std::string strError;
    if (!ReadJpegHeader(p_pData, p_nSize, header, &strError))
        return Fail(p_image, p_pstrError, strError);
    strError = PictureOverBudget(header, int64_t{header.nWidth} * header.nHeight * 4, p_nMaxSide);
    if (!strError.empty())
        return Fail(p_image, p_pstrError, strError);
    thread_local CDecompressor t_decompressor;
    tjhandle handle = t_decompressor.Handle();
    if (!handle)
        return Fail(p_image, p_pstrError, "JPEG decoder could not be created");
    int nWidth = 0, nHeight = 0, nSubsampling = 0, nColourspace = 0;
    const auto nSize = static_cast<unsigned long>(p_nSize);
    if (tjDecompressHeader3(handle, p_pData, nSize, &nWidth, &nHeight, &nSubsampling, &nColourspace) != 0)
        return Fail(p_image, p_pstrError, std::string("JPEG header: ") + tjGetErrorStr2(handle));
    // The same library read the header above; a disagreement is damage.
    if (nWidth != header.nWidth || nHeight != header.nHeight)
        return Fail(p_image, p_pstrError, "JPEG header read two ways");
    for (const tjscalingfactor factor : {tjscalingfactor{1, 8}, tjscalingfactor{1, 4}, tjscalingfactor{1, 2}}) {
        const int nScaledWidth = TJSCALED(nWidth, factor), nScaledHeight = TJSCALED(nHeight, factor);
        if (p_nMinWidth > 0 && p_nMinHeight > 0 && nScaledWidth >= p_nMinWidth && nScaledHeight >= p_nMinHeight) {
            nWidth = nScaledWidth;
            nHeight = nScaledHeight;
            break;
        }
    }
    QImage image(nWidth, nHeight, QImage::Format_RGBX8888);
    if (image.isNull())
        return Fail(p_image, p_pstrError, "out of memory for the JPEG image");
    // Asked for a smaller width and height, the decoder scales as it decodes.
    if (tjDecompress2(handle, p_pData, nSize, image.bits(), nWidth, static_cast<int>(image.bytesPerLine()), nHeight,
                      TJPF_RGBX, TJFLAG_LIMITSCANS) != 0)
        return Fail(p_image, p_pstrError, std::string("JPEG data: ") + tjGetErrorStr2(handle));
    p_image = CImage(std::move(image));
    return true;
}

}  // namespace platform
