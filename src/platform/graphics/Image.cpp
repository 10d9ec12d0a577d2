#include "platform/graphics/Image.h"

#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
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
// each target pixel's centre, each byte on its own. Done across first: each
// source row a target row samples is interpolated across once, as 16-bit
// sums (two bytes at a time in a 32-bit word, which cannot carry over), and
// kept while target rows still sample it; each target row is then the
// weighed sum of its two such rows, a plain loop the compiler vectorises.
// The sums are exact, so the order of the two passes changes no pixel.
QImage Enlarged(const QImage& p_source, int p_nWidth, int p_nHeight, int p_nBorder)
{
    static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
    QImage target(p_nWidth, p_nHeight, p_source.format());
    if (target.isNull())
        return target;
    const std::vector<STap> aColumns = LinearTaps(p_source.width() - 2 * p_nBorder, p_nWidth, p_nBorder);
    const std::vector<STap> aRows = LinearTaps(p_source.height() - 2 * p_nBorder, p_nHeight, p_nBorder);
    const size_t nLanes = static_cast<size_t>(p_nWidth) * 4;
    // The two source rows last interpolated across, and their sums.
    std::array<int, 2> anRowOf = {-1, -1};
    std::array<std::vector<uint16_t>, 2> aSums = {std::vector<uint16_t>(nLanes), std::vector<uint16_t>(nLanes)};
    const auto across = [&](int p_nRow, int p_nKeep) -> const uint16_t* {
        for (size_t i = 0; i < 2; ++i)
            if (anRowOf[i] == p_nRow)
                return aSums[i].data();
        const size_t iSlot = anRowOf[0] == p_nKeep ? 1 : 0;
        anRowOf[iSlot] = p_nRow;
        uint16_t* pOut = aSums[iSlot].data();
        const uchar* pSource = p_source.constScanLine(p_nRow);
        for (const STap& c : aColumns) {
            uint32_t a, b;
            std::memcpy(&a, pSource + static_cast<size_t>(c.n0) * 4, 4);
            std::memcpy(&b, pSource + static_cast<size_t>(c.n1) * 4, 4);
            const uint32_t nLeft = 256 - static_cast<uint32_t>(c.nWeight), nRight = static_cast<uint32_t>(c.nWeight);
            const uint32_t nEven = (a & 0x00FF00FFu) * nLeft + (b & 0x00FF00FFu) * nRight;
            const uint32_t nOdd = ((a >> 8) & 0x00FF00FFu) * nLeft + ((b >> 8) & 0x00FF00FFu) * nRight;
            pOut[0] = static_cast<uint16_t>(nEven);
            pOut[1] = static_cast<uint16_t>(nOdd);
            pOut[2] = static_cast<uint16_t>(nEven >> 16);
            pOut[3] = static_cast<uint16_t>(nOdd >> 16);
            pOut += 4;
        }
        return aSums[iSlot].data();
    };
    for (int y = 0; y < p_nHeight; ++y) {
        const STap& r = aRows[static_cast<size_t>(y)];
        const uint16_t* p0 = across(r.n0, r.n1);
        const uint16_t* p1 = across(r.n1, r.n0);
        const uint32_t nUpper = 256 - static_cast<uint32_t>(r.nWeight), nLower = static_cast<uint32_t>(r.nWeight);
        uchar* pOut = target.scanLine(y);
        for (size_t i = 0; i < nLanes; ++i)
            pOut[i] = static_cast<uchar>((p0[i] * nUpper + p1[i] * nLower + (1u << 15)) >> 16);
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

CImage CImage::AtTopOfClear(int p_nWidth, int p_nHeight) const
{
    if (p_nWidth < 1 || p_nHeight < 1)
        return CImage();
    QImage target(p_nWidth, p_nHeight, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return CImage();
    target.fill(Qt::transparent);
    if (!m_image.isNull()) {
        // Opaque 32-bit words are the same in premultiplied ARGB.
        const QImage source = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int nWidth = std::min(p_nWidth, source.width()), nHeight = std::min(p_nHeight, source.height());
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(target.scanLine(y), source.constScanLine(y), static_cast<size_t>(nWidth) * 4);
    }
    CImage image(std::move(target));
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
    // Then the neighbours' pixels next to it, where they are of its kind:
    // each given whole, or only its row (p_bRow) or column next to it, of
    // which p_n is the row (column) of the whole picture.
    const auto around = [&](int p_i, bool p_bRow, int p_n) -> std::pair<const QImage*, int> {
        const QImage& image = p_aAround[static_cast<size_t>(p_i)].m_image;
        if (image.format() != source.format())
            return {nullptr, 0};
        if (image.width() == w && image.height() == h)
            return {&image, p_n};
        if (p_bRow ? image.width() == w && image.height() == 1 : image.width() == 1 && image.height() == h)
            return {&image, 0};
        return {nullptr, 0};
    };
    if (const auto [p, y] = around(kAbove, true, h - 1); p)
        std::memcpy(target.scanLine(0) + 4, p->constScanLine(y), static_cast<size_t>(w) * 4);
    if (const auto [p, y] = around(kBelow, true, 0); p)
        std::memcpy(target.scanLine(h + 1) + 4, p->constScanLine(y), static_cast<size_t>(w) * 4);
    if (const auto [p, x] = around(kLeft, false, w - 1); p)
        for (int y = 0; y < h; ++y)
            SetPixelAt(target, 0, y + 1, PixelAt(*p, x, y));
    if (const auto [p, x] = around(kRight, false, 0); p)
        for (int y = 0; y < h; ++y)
            SetPixelAt(target, w + 1, y + 1, PixelAt(*p, x, y));
    if (const auto [p, y] = around(kAboveLeft, true, h - 1); p)
        SetPixelAt(target, 0, 0, PixelAt(*p, w - 1, y));
    if (const auto [p, y] = around(kAboveRight, true, h - 1); p)
        SetPixelAt(target, w + 1, 0, PixelAt(*p, 0, y));
    if (const auto [p, y] = around(kBelowLeft, true, 0); p)
        SetPixelAt(target, 0, h + 1, PixelAt(*p, w - 1, y));
    if (const auto [p, y] = around(kBelowRight, true, 0); p)
        SetPixelAt(target, w + 1, h + 1, PixelAt(*p, 0, y));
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
