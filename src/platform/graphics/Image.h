#pragma once
// A decoded picture: 4 bytes a pixel, row 0 at the top, shared cheaply on
// copy. Whether drawing it scaled may smooth it is a property of the image
// as well as of the context it is drawn into.

#include <QImage>
#include <string>

namespace platform {

class CImage {
public:
    CImage() = default;
    explicit CImage(QImage p_image) : m_image(std::move(p_image)) {}

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // Drawing scaled smooths the image only when this and the context's
    // interpolation allow it. On by default.
    bool ShouldInterpolate() const { return m_bInterpolate; }
    void SetShouldInterpolate(bool p_b) { m_bInterpolate = p_b; }

    // A copy with pixels of its own.
    CImage Copy() const;

    // The picture at another size, smoothly: made smaller, each pixel is the
    // mean of the pixels it covers (parts of pixels weighed by their part);
    // made larger, pixels are interpolated linearly between their
    // neighbours. The same size gives the same pixels. A null image for a
    // size below 1 pixel.
    CImage Resampled(int p_nWidth, int p_nHeight) const;

    // Writes the image as a PNG file; false when the file cannot be written.
    bool WritePng(const std::string& p_strPath) const;

    QImage& Qt() { return m_image; }
    const QImage& Qt() const { return m_image; }

private:
    QImage m_image;
    bool m_bInterpolate = true;
};

}  // namespace platform
