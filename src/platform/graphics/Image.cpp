#include "platform/graphics/Image.h"

#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

CImage CImage::Copy() const
{
    CImage image(m_image.copy());
    image.m_bInterpolate = m_bInterpolate;
    return image;
}

namespace {

// Where each target column (or row) samples the source, pixel centres on
// pixel centres: the two source pixels and the weight of the second, in
// 256ths.
struct STap {
    int n0, n1, nWeight;
};

// p_nBorder pixels on each side of the source belong to its neighbours:
// the target covers the p_nInner pixels between them, and a target pixel
// near an edge is interpolated with the neighbour's pixel across it. Beyond
// the border the outermost pixel is repeated.
std::vector<STap> LinearTaps(int p_nInner, int p_nTarget, int p_nBorder)
{
    std::vector<STap> a(static_cast<size_t>(p_nTarget));
    const int nLast = p_nInner + 2 * p_nBorder - 1;
    const double dStep = static_cast<double>(p_nInner) / p_nTarget;
    for (int i = 0; i < p_nTarget; ++i) {
        const double d = std::clamp((i + 0.5) * dStep - 0.5 + p_nBorder, 0.0, static_cast<double>(nLast));
        const int n0 = static_cast<int>(d);
        a[static_cast<size_t>(i)] = {n0, std::min(n0 + 1, nLast), static_cast<int>(std::lround((d - n0) * 256))};
    }
    return a;
}

// Enlarged by interpolating linearly between the four source pixels around
// each target pixel's centre; 4 bytes a pixel, each byte on its own.
QImage Enlarged(const QImage& p_source, int p_nWidth, int p_nHeight, int p_nBorder)
{
    QImage target(p_nWidth, p_nHeight, p_source.format());
    if (target.isNull())
        return target;
    const std::vector<STap> aColumns = LinearTaps(p_source.width() - 2 * p_nBorder, p_nWidth, p_nBorder);
    const std::vector<STap> aRows = LinearTaps(p_source.height() - 2 * p_nBorder, p_nHeight, p_nBorder);
    std::vector<int> anRow(static_cast<size_t>(p_source.width()) * 4);
    for (int y = 0; y < p_nHeight; ++y) {
        const STap& r = aRows[static_cast<size_t>(y)];
        const uchar* p0 = p_source.constScanLine(r.n0);
        const uchar* p1 = p_source.constScanLine(r.n1);
        for (size_t i = 0; i < anRow.size(); ++i)
            anRow[i] = p0[i] * (256 - r.nWeight) + p1[i] * r.nWeight;
        uchar* pOut = target.scanLine(y);
        for (int x = 0; x < p_nWidth; ++x) {
            const STap& c = aColumns[static_cast<size_t>(x)];
            for (int k = 0; k < 4; ++k) {
                const int n = anRow[static_cast<size_t>(c.n0) * 4 + k] * (256 - c.nWeight) +
                              anRow[static_cast<size_t>(c.n1) * 4 + k] * c.nWeight;
                *pOut++ = static_cast<uchar>((n + (1 << 15)) >> 16);
            }
        }
    }
    return target;
}

uint32_t PixelAt(const QImage& p_image, int p_x, int p_y)
{
    uint32_t n;
    std::memcpy(&n, p_image.constScanLine(p_y) + static_cast<size_t>(p_x) * 4, 4);
    return n;
}

void SetPixelAt(QImage& p_image, int p_x, int p_y, uint32_t p_n)
{
    std::memcpy(p_image.scanLine(p_y) + static_cast<size_t>(p_x) * 4, &p_n, 4);
}

}  // namespace

CImage CImage::Resampled(int p_nWidth, int p_nHeight, int p_nBorder) const
{
    const int nInnerWidth = m_image.width() - 2 * p_nBorder, nInnerHeight = m_image.height() - 2 * p_nBorder;
    if (m_image.isNull() || p_nBorder < 0 || nInnerWidth < 1 || nInnerHeight < 1 || p_nWidth < 1 || p_nHeight < 1)
        return CImage();
    const bool bLarger = p_nWidth > nInnerWidth || p_nHeight > nInnerHeight;
    CImage image;
    if (bLarger && m_image.depth() == 32) {
        image = CImage(Enlarged(m_image, p_nWidth, p_nHeight, p_nBorder));
    } else {
        // Reducing: Qt's smooth scaling averages the covered pixels, weighed
        // by their parts; the border plays no part.
        const QImage inner = p_nBorder > 0 ? m_image.copy(p_nBorder, p_nBorder, nInnerWidth, nInnerHeight) : m_image;
        image = CImage(p_nWidth == nInnerWidth && p_nHeight == nInnerHeight
                           ? inner
                           : inner.scaled(p_nWidth, p_nHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    image.m_bInterpolate = m_bInterpolate;
    return image;
}

CImage CImage::WithBorder(const std::array<CImage, 8>& p_aAround) const
{
    if (m_image.isNull())
        return CImage();
    const QImage source = m_image.depth() == 32 ? m_image : m_image.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    QImage target(w + 2, h + 2, source.format());
    if (target.isNull())
        return CImage();
    // The picture in the middle, its edges repeated outward.
    for (int y = 0; y < h; ++y) {
        std::memcpy(target.scanLine(y + 1) + 4, source.constScanLine(y), static_cast<size_t>(w) * 4);
        SetPixelAt(target, 0, y + 1, PixelAt(source, 0, y));
        SetPixelAt(target, w + 1, y + 1, PixelAt(source, w - 1, y));
    }
    std::memcpy(target.scanLine(0), target.constScanLine(1), static_cast<size_t>(w + 2) * 4);
    std::memcpy(target.scanLine(h + 1), target.constScanLine(h), static_cast<size_t>(w + 2) * 4);
    // Then the neighbours' pixels next to it, where they are of its kind.
    const auto around = [&](int p_i) -> const QImage* {
        const QImage& image = p_aAround[static_cast<size_t>(p_i)].m_image;
        if (image.width() != w || image.height() != h || image.format() != source.format())
            return nullptr;
        return &image;
    };
    if (const QImage* p = around(kAbove))
        std::memcpy(target.scanLine(0) + 4, p->constScanLine(h - 1), static_cast<size_t>(w) * 4);
    if (const QImage* p = around(kBelow))
        std::memcpy(target.scanLine(h + 1) + 4, p->constScanLine(0), static_cast<size_t>(w) * 4);
    if (const QImage* p = around(kLeft))
        for (int y = 0; y < h; ++y)
            SetPixelAt(target, 0, y + 1, PixelAt(*p, w - 1, y));
    if (const QImage* p = around(kRight))
        for (int y = 0; y < h; ++y)
            SetPixelAt(target, w + 1, y + 1, PixelAt(*p, 0, y));
    if (const QImage* p = around(kAboveLeft))
        SetPixelAt(target, 0, 0, PixelAt(*p, w - 1, h - 1));
    if (const QImage* p = around(kAboveRight))
        SetPixelAt(target, w + 1, 0, PixelAt(*p, 0, h - 1));
    if (const QImage* p = around(kBelowLeft))
        SetPixelAt(target, 0, h + 1, PixelAt(*p, w - 1, 0));
    if (const QImage* p = around(kBelowRight))
        SetPixelAt(target, w + 1, h + 1, PixelAt(*p, 0, 0));
    CImage image(std::move(target));
    image.m_bInterpolate = m_bInterpolate;
    return image;
}

bool CImage::WritePng(const std::string& p_strPath) const
{
    if (m_image.isNull())
        return false;
    QImageWriter writer(QString::fromStdString(p_strPath), "png");
    return writer.write(m_image);
}

}  // namespace platform
