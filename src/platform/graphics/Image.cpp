#include "platform/graphics/Image.h"

#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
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

std::vector<STap> LinearTaps(int p_nSource, int p_nTarget)
{
    std::vector<STap> a(static_cast<size_t>(p_nTarget));
    const double dStep = static_cast<double>(p_nSource) / p_nTarget;
    for (int i = 0; i < p_nTarget; ++i) {
        const double d = std::clamp((i + 0.5) * dStep - 0.5, 0.0, static_cast<double>(p_nSource - 1));
        const int n0 = static_cast<int>(d);
        a[static_cast<size_t>(i)] = {n0, std::min(n0 + 1, p_nSource - 1),
                                     static_cast<int>(std::lround((d - n0) * 256))};
    }
    return a;
}

// Enlarged by interpolating linearly between the four source pixels around
// each target pixel's centre; 4 bytes a pixel, each byte on its own.
QImage Enlarged(const QImage& p_source, int p_nWidth, int p_nHeight)
{
    QImage target(p_nWidth, p_nHeight, p_source.format());
    if (target.isNull())
        return target;
    const std::vector<STap> aColumns = LinearTaps(p_source.width(), p_nWidth);
    const std::vector<STap> aRows = LinearTaps(p_source.height(), p_nHeight);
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

}  // namespace

CImage CImage::Resampled(int p_nWidth, int p_nHeight) const
{
    if (m_image.isNull() || p_nWidth < 1 || p_nHeight < 1)
        return CImage();
    if (p_nWidth == m_image.width() && p_nHeight == m_image.height())
        return *this;
    // Reducing: Qt's smooth scaling averages the covered pixels, weighed by
    // their parts.
    const bool bLarger = p_nWidth > m_image.width() || p_nHeight > m_image.height();
    CImage image(bLarger && m_image.depth() == 32 ? Enlarged(m_image, p_nWidth, p_nHeight)
                                                 : m_image.scaled(p_nWidth, p_nHeight, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation));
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
