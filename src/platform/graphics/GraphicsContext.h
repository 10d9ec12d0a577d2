#pragma once
// The drawing context every map, label, feature and printout draws through.
// Its coordinates have the origin at the bottom-left with y up; the current
// transform (CTM) maps user space to device pixels. Save/restore covers the
// graphics state (transform, clip, colours, line settings, dash,
// antialiasing, interpolation, alpha, shadow, font, text drawing mode) but
// not the current path, nor the text matrix and text position.
//
// The state lives here, so every backend has the same semantics; backends
// only render finished paths, images and gradients.

#include "platform/geometry/Path.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pattern.h"
#include "platform/text/Font.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EFillRule { kNonZero, kEvenOdd };
enum class EPathDrawingMode { kFill, kEvenOddFill, kStroke, kFillStroke, kEvenOddFillStroke };
enum class ELineCap { kButt, kRound, kSquare };
enum class ELineJoin { kMiter, kRound, kBevel };
enum class ETextDrawingMode { kFill, kStroke, kFillStroke, kInvisible };
enum class EInterpolation { kDefault, kNone, kLow, kHigh };

// Receives every call made on a context, one line each (recording backend).
class IGraphicsTrace {
public:
    virtual ~IGraphicsTrace() = default;
    virtual void Call(std::string_view p_strLine) = 0;
};

class CGraphicsContext {
public:
    // One clip area in device space (y up).
    struct SClip {
        CPath path;
        EFillRule eRule = EFillRule::kNonZero;
    };

    struct SShadow {
        CSize2D offset;       // device pixels, y up
        double dBlur = 0;     // device pixels
        CColor colour;
    };

    // The graphics state that SaveGState saves.
    struct SState {
        CAffineTransform ctm;
        std::vector<SClip> aClip;  // each intersects the others
        unsigned nClipGeneration = 0;
        CColor fill{0, 0, 0, 1};
        CColor stroke{0, 0, 0, 1};
        std::shared_ptr<const CPattern> pFillPattern;
        double dLineWidth = 1;
        ELineCap eCap = ELineCap::kButt;
        ELineJoin eJoin = ELineJoin::kMiter;
        double dMiterLimit = 10;
        std::vector<double> adDash;
        double dDashPhase = 0;
        bool bAntialias = true;
        EInterpolation eInterpolation = EInterpolation::kDefault;
        double dAlpha = 1;
        std::optional<SShadow> shadow;
        CFont font{"Verdana", 12};
        ETextDrawingMode eTextMode = ETextDrawingMode::kFill;
    };

    virtual ~CGraphicsContext();
    CGraphicsContext(const CGraphicsContext&) = delete;
    CGraphicsContext& operator=(const CGraphicsContext&) = delete;

    // Device size in pixels.
    CSize2D DeviceSize() const { return m_sizeDevice; }

    // --- Graphics state ---
    // Pushes a copy of the graphics state.
    void SaveGState();
    // Pops the state saved last; an unbalanced restore does nothing.
    void RestoreGState();
    const SState& State() const { return m_state; }

    // --- Transform (each new step applies before the current transform) ---
    // Moves user space's origin by (dx, dy) user units.
    void TranslateCTM(double p_dX, double p_dY);
    // Scales user space.
    void ScaleCTM(double p_dX, double p_dY);
    // Rotates user space counter-clockwise (y up) by radians.
    void RotateCTM(double p_dRadians);
    // Puts the transform before the current one.
    void ConcatCTM(const CAffineTransform& p_transform);
    // User space to device pixels (y up).
    const CAffineTransform& CTM() const { return m_state.ctm; }

    // --- Colours and line settings ---
    // Colour of fills and filled text; replaces a fill pattern.
    void SetFillColor(const CColor& p_colour);
    // Colour of strokes and stroked text.
    void SetStrokeColor(const CColor& p_colour);
    // Fills use the pattern's cells instead of a colour (null: back to the colour).
    void SetFillPattern(std::shared_ptr<const CPattern> p_pPattern);
    // Stroke width in user units (0: the thinnest line the device draws). Default 1.
    void SetLineWidth(double p_dWidth);
    // Ends of open subpaths and of every dash. Default butt.
    void SetLineCap(ELineCap p_eCap);
    // Corners of strokes. Default miter.
    void SetLineJoin(ELineJoin p_eJoin);
    // Miter length over line width beyond which a miter join becomes a bevel. Default 10.
    void SetMiterLimit(double p_dLimit);
    // Dash lengths in user units, alternately drawn and left out, starting
    // p_dPhase units into the pattern; an empty list draws solid lines.
    void SetLineDash(double p_dPhase, const std::vector<double>& p_adLengths);
    // Antialiasing of every drawing. Default on.
    void SetShouldAntialias(bool p_b);
    // Smoothing of scaled images (kNone: nearest pixel). Default smoothing.
    void SetInterpolationQuality(EInterpolation p_e);
    // Opacity multiplied into everything drawn. Default 1.
    void SetAlpha(double p_dAlpha);
    // Shadow under everything drawn: offset in device pixels (y up), blur
    // radius in device pixels, colour black at alpha 1/3.
    void SetShadow(CSize2D p_offset, double p_dBlur);
    // The same with a colour; no colour (or alpha 0) turns the shadow off.
    void SetShadowWithColor(CSize2D p_offset, double p_dBlur, std::optional<CColor> p_colour);

    // --- Current path (not part of the graphics state; painting empties it) ---
    // Empties the current path.
    void BeginPath();
    // Starts a subpath.
    void MoveToPoint(double p_dX, double p_dY);
    // A straight segment from the current point.
    void AddLineToPoint(double p_dX, double p_dY);
    // A cubic Bézier segment from the current point.
    void AddCurveToPoint(double p_dC1x, double p_dC1y, double p_dC2x, double p_dC2y, double p_dX, double p_dY);
    // A polyline: move to the first point, lines to the others.
    void AddLines(const CPoint2D* p_pPoints, int p_nCount);
    // A closed rectangle subpath.
    void AddRect(const CRect2D& p_rect);
    // A circular arc, angles in radians counter-clockwise from +x in y-up user
    // space; clockwise is meant in that space. A difference of 2π or more is
    // a whole circle. Joined to the current point by a line when there is one.
    void AddArc(double p_dX, double p_dY, double p_dRadius, double p_dStart, double p_dEnd, bool p_bClockwise);
    // A closed ellipse inscribed in the rectangle.
    void AddEllipseInRect(const CRect2D& p_rect);
    // Appends a path given in user space.
    void AddPath(const CPath& p_path);
    // Closes the current subpath.
    void ClosePath();
    bool IsPathEmpty() const { return m_path.IsEmpty(); }
    // The current path in current user space.
    CPath CurrentPath() const;

    // --- Painting (each empties the current path) ---
    // Fills the current path by the rule.
    void FillPath(EFillRule p_eRule = EFillRule::kNonZero);
    // Strokes the current path with the line settings.
    void StrokePath();
    // Fills, strokes or both, in that order.
    void DrawPath(EPathDrawingMode p_eMode);
    // Fills or strokes a rectangle (leaves the current path alone).
    void FillRect(const CRect2D& p_rect);
    void StrokeRect(const CRect2D& p_rect);
    // Fills or strokes an ellipse (leaves the current path alone).
    void FillEllipseInRect(const CRect2D& p_rect);
    void StrokeEllipseInRect(const CRect2D& p_rect);
    // Makes the rectangle fully transparent (ignores colours, alpha and shadow).
    void ClearRect(const CRect2D& p_rect);

    // --- Clipping (part of the graphics state; only restore widens it) ---
    // Intersects the clip with the current path, then empties the path.
    void Clip(EFillRule p_eRule = EFillRule::kNonZero);
    // Intersects the clip with a rectangle.
    void ClipToRect(const CRect2D& p_rect);
    // Bounds of the clip in user space (the device when nothing clips).
    CRect2D ClipBoundingBox() const;

    // --- Patterns ---
    // Draws the pattern's cell with the current transform mapping pattern
    // space, clipped to its bounds and wrapped around them: what the cell
    // draws past one edge (up to a cell's width) shows at the opposite
    // edge, over what it drew there itself. The cell's drawing is asked
    // for once (nine times when it draws more than paths).
    void DrawWrappedPatternCell(const CPattern& p_pattern);

    // --- Gradients and images ---
    // Paints the gradient across the clip along start to end; beyond each end
    // only when that end is extended.
    void DrawLinearGradient(const CGradient& p_gradient, CPoint2D p_start, CPoint2D p_end, bool p_bExtendStart,
                            bool p_bExtendEnd);
    // Draws the image scaled into the rectangle, its top row along the
    // rectangle's top (maximum y) edge.
    void DrawImage(const CRect2D& p_rect, const CImage& p_image);

    // --- Text (text matrix and position are not in the graphics state) ---
    // Font for text (part of the graphics state).
    void SetFont(const CFont& p_font);
    // Font by a composed name such as "Verdana Bold Italic", size in user units.
    void SelectFont(std::string_view p_strName, double p_dSize);
    // Fill, stroke, both, or nothing (measuring only). Default fill.
    void SetTextDrawingMode(ETextDrawingMode p_eMode);
    // Glyph space to user space; its translation is the text position.
    void SetTextMatrix(const CAffineTransform& p_matrix);
    CAffineTransform TextMatrix() const { return m_textMatrix; }
    // Sets the text matrix's translation.
    void SetTextPosition(double p_dX, double p_dY);
    CPoint2D TextPosition() const { return {m_textMatrix.tx, m_textMatrix.ty}; }
    // Shows the bytes, read in the encoding, at the text position through
    // the text matrix and advances the position by the text's width along
    // the matrix's x axis.
    void ShowText(std::string_view p_strBytes, ETextEncoding p_eEncoding);
    // Sets the text position to (x, y), replacing the matrix's translation, then ShowText.
    void ShowTextAtPoint(double p_dX, double p_dY, std::string_view p_strBytes, ETextEncoding p_eEncoding);
    // As ShowText for Unicode text.
    void ShowUnicode(std::u16string_view p_str);
    // Sets the text into the rectangle's width, first line at its top, left
    // aligned, at most p_nMaxLines lines (below 1: no limit), with the
    // current font and text settings; the text matrix is left as it was.
    // Returns the height the text needs.
    double ShowTextInBox(const CRect2D& p_rect, std::u16string_view p_str, int p_nMaxLines);
    // Measures text for advancing (default: the installed fonts). Not owned.
    void SetTextMeasurer(const ITextMeasurer* p_pMeasurer);
    const ITextMeasurer& TextMeasurer() const { return *m_pMeasurer; }

protected:
    explicit CGraphicsContext(CSize2D p_sizeDevice);

    enum EChange : unsigned {
        kChangeTransform = 1,
        kChangeClip = 2,
        kChangePaint = 4,  // colours, line settings, alpha
        kChangeHints = 8,  // antialiasing, interpolation
        kChangeAll = 15,
    };
    // What changed since the backend last asked.
    unsigned TakeChanges()
    {
        const unsigned n = m_nChanges;
        m_nChanges = 0;
        return n;
    }
    void MarkAllChanged() { m_nChanges = kChangeAll; }
    // Back to a fresh context: default state, nothing saved, no path, identity text matrix.
    void ResetGState();

    // Renders a finished user-space path: fill (may be null) by the rule, then
    // stroke (may be null, already dashed) with the line settings.
    virtual void RenderPath(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke) = 0;
    virtual void RenderImage(const CRect2D& p_rect, const CImage& p_image) = 0;
    // Fills the user-space polygon with the gradient laid from start to end.
    virtual void RenderGradient(const CPath& p_area, const CGradient& p_gradient, CPoint2D p_start,
                                CPoint2D p_end) = 0;
    virtual void RenderClear(const CRect2D& p_rect) = 0;
    // Fills a user-space path with the fill pattern; by default draws each
    // cell through this context, clipped to the path.
    virtual void RenderPatternFill(const CPath& p_path, EFillRule p_eRule);

    // Fills the text as text (glyph space y up, through the text matrix and
    // then the current transform) where the device keeps text, so that it
    // can be selected and searched; false to have its outlines filled.
    virtual bool RenderText(const CFont& /*p_font*/, std::u16string_view /*p_str*/,
                            const CAffineTransform& /*p_textMatrix*/)
    {
        return false;
    }

    // False for a backend that only records calls: text outlines and dashes
    // are then not worked out.
    virtual bool Draws() const { return true; }

    // Sends a line to the trace, when there is one.
    void SetTrace(IGraphicsTrace* p_pTrace) { m_pTrace = p_pTrace; }

private:
    class CCellGuard;

    void Trace(const char* p_szOp, std::initializer_list<double> p_adArgs, std::string_view p_strText = {});
    bool Tracing() const { return m_pTrace != nullptr && m_nTraceMute == 0; }
    void SyncPathSpace();
    void PaintPath(const CPath& p_path, bool p_bFill, EFillRule p_eRule, bool p_bStroke);
    void PaintShape(const char* p_szOp, const CRect2D& p_rect, bool p_bEllipse, bool p_bFill);
    void ShowGlyphs(std::u16string_view p_str);
    double FlattenTolerance() const;
    CRect2D ClipDeviceBounds() const;
    void AddClip(CPath p_devicePath, EFillRule p_eRule);

    CSize2D m_sizeDevice;
    SState m_state;
    std::vector<SState> m_aSaved;
    CPath m_path;                // in the user space of m_ctmPath
    CAffineTransform m_ctmPath;  // the transform the path's points were given under
    CAffineTransform m_textMatrix;
    const ITextMeasurer* m_pMeasurer;
    IGraphicsTrace* m_pTrace = nullptr;
    int m_nTraceMute = 0;
    unsigned m_nChanges = kChangeAll;
    unsigned m_nNextClipGeneration = 1;
};

}  // namespace platform
