#pragma once
// Antialiased shapes drawn straight into 32-bit pixels. The edges of a
// shape's polygons add signed area to the cells they cross; one pass along
// each row sums the cells into coverage and blends the colour by it. The
// sum inside a shape is its winding number, so both fill rules come from the
// same sums: non-zero covers by the sum's size (at most one), even-odd by its
// distance from the nearest even number.

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Path.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::detail {

struct SPoint {
    double x, y;
};

inline SPoint operator+(SPoint p, SPoint q) { return {p.x + q.x, p.y + q.y}; }
inline SPoint operator-(SPoint p, SPoint q) { return {p.x - q.x, p.y - q.y}; }
inline SPoint operator*(SPoint p, double d) { return {p.x * d, p.y * d}; }

// Signed area accumulated cell by cell, for a box of W x H pixels; each row
// has cells to spare past the right border (for edges on or past it) and is
// a whole number of groups of four. Cells are zero between shapes: the pass
// that reads a row clears what it read.
class CCoverage {
public:
    void Begin(int p_nWidth, int p_nHeight);

    // An edge of a polygon (box pixels). Parts left of the box move onto its
    // left border (they still cover what lies to their right), parts right
    // of it onto the right border; non-finite edges add nothing.
    void Edge(SPoint p, SPoint q)
    {
        const double W = m_nWidth;
        // (Comparisons with NaN fail: such an edge ends up in neither branch.)
        if (p.x >= 0 && p.x <= W && q.x >= 0 && q.x <= W)
            Line(p, q);
        else
            SplitEdge(p, q);
    }

    // Src-over of the colour (premultiplied, alpha in the top byte) by each
    // pixel's coverage into the pixels (the box's top-left pixel first),
    // clearing the cells on the way.
    void Composite(uint32_t* p_pPixels, int p_nPixelsPerRow, uint32_t p_nColour, EFillRule p_eRule);

private:
    template <bool EvenOdd>
    void CompositeRow(float* p_pCells, uint32_t* p_pRow, int x0, int p_nLast, uint32_t p_nColour) const;
    void SplitEdge(SPoint p, SPoint q);
    void Line(SPoint p, SPoint q);
    void Row(float* p_pCells, int y, double x0, double x1, float d, float p_fSlope);

    int m_nWidth = 0, m_nHeight = 0, m_nStride = 0;
    std::vector<float> m_afArea;
    // The first and last cell of each row that may hold area.
    std::vector<int> m_anFirst, m_anLast;
};

// A path's subpaths in device pixels, curves made straight pieces within a
// twentieth of a pixel of them, consecutive points closer than a millionth
// of a pixel made one.
struct SDevicePath {
    std::vector<std::vector<SPoint>> aapt;
    std::vector<bool> abClosed;
    double xMin = 0, yMin = 0, xMax = -1, yMax = -1;  // the points' bounds
};

// False for what is not drawn here: points further than ten million pixels
// (or not finite), and curves that would take more than 4096 pieces (or
// more than four million all together).
bool ToDevicePath(const CPath& p_path, const CAffineTransform& p_toDevice, SDevicePath& p_device);

// The pixels the shape may touch: its bounds p_dReach further out and a
// pixel more, inside the clip and the image. False when none.
bool ShapeBox(const SDevicePath& p_device, double p_dReach, const QRect& p_rectClip, const QImage& p_image,
              QRect& p_box);

// What may be drawn here: 32-bit images with alpha in the top byte or the
// last, whose colour channels run red to blue or the other way.
bool DrawableFormat(const QImage& p_image);

// Draws a shape into the pixels of the box: p_edges gives its edges to the
// coverage, less the offset (the top-left corner of the part of the box
// drawn; edges outside that part add nothing), and the coverage is
// composited in the premultiplied colour (alpha in the top byte, then red,
// green, blue). A box of many cells is drawn in bands of rows, p_edges
// called once a band, so that the cells stay a few megabytes.
void DrawShape(QImage& p_image, const QRect& p_box, uint32_t p_nColour, EFillRule p_eRule,
               const std::function<void(CCoverage&, SPoint p_ptOffset)>& p_edges);

// Fills the path, mapped to y-down device pixels by p_toDevice, by the rule
// in the premultiplied colour, inside p_rectClip (device pixels, y down).
// Each subpath is closed. Returns false, having drawn nothing, for what
// ToDevicePath leaves and images of another pixel layout.
bool FillIntoImage(QImage& p_image, const QRect& p_rectClip, const CPath& p_path, const CAffineTransform& p_toDevice,
                   EFillRule p_eRule, uint32_t p_nColour);

// Every pixel of a premultiplied ARGB layer becomes the premultiplied
// colour (alpha in the top byte) times the pixel's alpha: the layer's shape
// in that colour.
void TintByAlpha(QImage& p_layer, uint32_t p_nColour);

// Src-over of a premultiplied ARGB layer into the image (of a drawable
// format), its top-left pixel at p_ptAt, only inside p_rectClip (y down).
void CompositeLayer(QImage& p_image, const QImage& p_layer, QPoint p_ptAt, const QRect& p_rectClip);

}  // namespace platform::detail
