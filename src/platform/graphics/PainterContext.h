#pragma once
// The drawing context over a Qt paint device: an image, or a PDF page. Y is
// flipped once, in the transform handed to the painter. Only one painter may
// work on a device at a time, so contexts sharing an image hand the device
// over between them; such contexts must be used from one thread.

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StrokeRaster.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <functional>

namespace platform {

class CPdfTextLayer;

class CPainterContext : public CGraphicsContext {
public:
    // Draws into the image, which must outlive the context and keep its size.
    explicit CPainterContext(CImage& p_image);
    explicit CPainterContext(QImage& p_image);
    // Draws on a paint device whose size in device units is given (PDF pages).
    CPainterContext(QPaintDevice* p_pDevice, CSize2D p_size);
    ~CPainterContext() override;

    // Ends the painter so that everything drawn is in the device; the next
    // drawing starts it again with the same state.
    void Flush();
    // Starts the painter now (a PDF file exists only once painting began).
    bool Activate() { return Begin() != nullptr; }
    // On a paged device (PDF): ends the page, starts the next, and resets the
    // graphics state, the text matrix and the path. False on other devices.
    bool NewPage();
    // Where the characters that the PDF writer would leave out of the text
    // layer go, as they are drawn (null: nowhere); not owned.
    void SetTextLayer(CPdfTextLayer* p_pLayer) { m_pTextLayer = p_pLayer; }

protected:
    void RenderPath(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke) override;
    void RenderImage(const CRect2D& p_rect, const CImage& p_image) override;
    void RenderGradient(const CPath& p_area, const CGradient& p_gradient, CPoint2D p_start, CPoint2D p_end) override;
    void RenderClear(const CRect2D& p_rect) override;
    // In an image, one cell of the pattern is drawn at the device's
    // resolution (a wrapping cell folded from a picture of it and the places
    // around it) and the area filled with it repeated at the pattern's
    // spacing, as a constant-spacing pattern may be (the cell may stretch by
    // less than a pixel); elsewhere each cell is drawn where it falls.
    void RenderPatternFill(const CPath& p_path, EFillRule p_eRule) override;
    // On a PDF page or a printer, without a shadow: the text as text.
    bool RenderText(const CFont& p_font, std::u16string_view p_str, const CAffineTransform& p_textMatrix) override;

private:
    // Draws the clipped part of an opaque image placed pixel for pixel;
    // false when the image is drawn the usual way.
    static bool DrawClippedPart(QPainter& p_painter, const CRect2D& r, const QImage& p_image);
    friend class CPainterRegistry;

    QPainter* Begin();
    void Sync();
    void Suspend();
    const void* DeviceKey() const;
    // Draws through draw() with the shadow first, when one is set.
    void DrawShadowed(const CRect2D& p_rectUser, double p_dOutset, const std::function<void(QPainter&)>& p_draw);
    // The pixels (y down) of the layer a shadow of the shape is drawn in:
    // the shape's box, p_dOutset and the blur's reach further out, where its
    // shadow lands on the device.
    QRect ShadowLayer(const CRect2D& p_rectUser, double p_dOutset) const;
    QTransform FlipTransform() const;
    // User space to device pixels, y down.
    CAffineTransform ToDevice() const;
    // Whether fills and strokes go straight into the image's pixels
    // (Coverage.h, StrokeRaster.h) rather than through the painter, as far
    // as the state tells (p_bShadowToo: a shadow does not stop them).
    bool DrawsDirectly(bool p_bShadowToo = false) const;
    // Gives the text layer the characters of the text just drawn that the
    // PDF writer leaves out of the file's text (p_toPage: the text space,
    // the font's size to a unit, to the page).
    void AddLostCharacters(const QFont& p_font, const QString& p_str, const CAffineTransform& p_toPage);
    // Draw the fill or the stroke into the image's pixels; false, having
    // drawn nothing, when the painter must draw it.
    bool FillDirectly(const CPath& p_path, EFillRule p_eRule);
    bool StrokeDirectly(const CPath& p_path);
    // The state's line in device pixels; false for a line of no width.
    bool DeviceStrokeStyle(detail::SStrokeStyle& p_style) const;
    // Draws the shape's shadow, then the shape, into the image's pixels;
    // false, having drawn nothing, when the painter must draw them.
    bool ShadowedDirectly(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke, const CRect2D& p_rectUser,
                          double p_dOutset);

    QPaintDevice* m_pDevice;
    CPdfTextLayer* m_pTextLayer = nullptr;
    int m_nPage = 0;
    QImage* m_pImage;  // the device when it is an image
    QPainter m_painter;
    QPen m_pen;
    QBrush m_brush;
    QPainterPath m_qpathFill;
    QPainterPath m_qpathStroke;
};

}  // namespace platform
