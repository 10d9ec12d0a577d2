#pragma once
// A decoded picture: 4 bytes a pixel, row 0 at the top, shared cheaply on
// copy. Whether drawing it scaled may smooth it is a property of the image
// as well as of the context it is drawn into.

#include <QImage>
#include <array>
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
    //
    // With a border, the outer p_nBorder pixels on each side are the
    // neighbouring pictures' (WithBorder) and only the picture inside them
    // is resampled; made larger, a pixel near an edge is interpolated with
    // the neighbour's pixel across it, so that pictures enlarged side by
    // side meet as if they had been joined first and enlarged as one.
    CImage Resampled(int p_nWidth, int p_nHeight, int p_nBorder = 0) const;

    // Where each neighbour of a picture lies for WithBorder.
    enum EAround : int {
        kAboveLeft, kAbove, kAboveRight, kLeft, kRight, kBelowLeft, kBelow, kBelowRight,
    };
    // The picture with a border of one pixel taken from the pictures around
    // it (indexed by EAround): their row or column next to it, and their
    // corner pixel at its corners. A neighbour may be given whole, or as only
    // what is taken of it: for those above and below, the corners included,
    // its row next to this picture; for those to the left and right, its
    // column next to it. Where a neighbour is null, or not of this picture's
    // size (its row: width; its column: height) and format, the picture's
    // own edge is repeated.
    CImage WithBorder(const std::array<CImage, 8>& p_aAround) const;

    // The picture at the top of a transparent picture of the size given
    // (premultiplied ARGB), cut where it does not fit; null for a size below
    // 1 pixel.
    CImage AtTopOfClear(int p_nWidth, int p_nHeight) const;

    // Writes the image as a PNG file; false when the file cannot be written.
    bool WritePng(const std::string& p_strPath) const;

    QImage& Qt() { return m_image; }
    const QImage& Qt() const { return m_image; }

private:
    QImage m_image;
    bool m_bInterpolate = true;
};

}  // namespace platform
