#pragma once
// A custom view inside a window, as the drawing and interaction code sees it:
// points with the origin at the bottom-left and y up, events already in that
// space, invalidation and scrolling in it too. The view's code implements
// IViewDelegate; the window system implements IViewHost.

#include "platform/geometry/Rect2D.h"
#include "platform/ui/UiTypes.h"

#include <optional>
#include <string>

namespace platform {

class CGraphicsContext;
class CImage;

enum class EMouseButton { kLeft, kRight, kOther };

struct SMouseEvent {
    CPoint2D point;            // view points, y up
    EMouseButton eButton = EMouseButton::kLeft;
    int nClickCount = 1;       // 2 for the second press of a double click
    unsigned nModifiers = 0;   // EModifier bits
};

struct SWheelEvent {
    CPoint2D point;
    double dDeltaX = 0;        // notches; positive up / left
    double dDeltaY = 0;
    unsigned nModifiers = 0;
};

enum class EKey {
    kOther,
    kEscape,
    kLeft,
    kRight,
    kUp,
    kDown,
    kDelete,
    kReturn,
    kTab,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
};

struct SKeyEvent {
    EKey eKey = EKey::kOther;
    std::string strText;       // UTF-8 characters typed, if any
    unsigned nModifiers = 0;
    bool bRepeat = false;
};

class IViewDelegate {
public:
    virtual ~IViewDelegate() = default;
    // Draws the dirty rectangle (view points, y up) into the context, whose
    // user space is the view's.
    virtual void Draw(CGraphicsContext& p_context, const CRect2D& p_rectDirty) = 0;
    virtual void MouseDown(const SMouseEvent&) {}
    virtual void MouseDragged(const SMouseEvent&) {}
    virtual void MouseUp(const SMouseEvent&) {}
    virtual void MouseMoved(const SMouseEvent&) {}
    virtual void RightMouseDown(const SMouseEvent&) {}
    virtual void RightMouseUp(const SMouseEvent&) {}
    virtual void ScrollWheel(const SWheelEvent&) {}
    virtual void MouseEntered(const SMouseEvent&) {}
    virtual void MouseExited(const SMouseEvent&) {}
    // A modifier key went down or up: the modifiers held now.
    virtual void FlagsChanged(unsigned /*p_nModifiers*/) {}
    // True when handled; otherwise the key goes on to the window.
    virtual bool KeyDown(const SKeyEvent&) { return false; }
    virtual void KeyUp(const SKeyEvent&) {}
    virtual void ViewResized() {}
};

class IViewHost {
public:
    virtual ~IViewHost() = default;
    virtual void SetDelegate(IViewDelegate* p_pDelegate) = 0;
    virtual CSize2D Size() const = 0;
    virtual void Invalidate(const CRect2D& p_rect) = 0;
    virtual void InvalidateAll() = 0;
    // Paints what is invalid now, before returning.
    virtual void DisplayNow() = 0;
    // Moves the pixels of the rectangle by (dx, dy) view points (y up) and
    // invalidates what is uncovered; child views stay where they are.
    virtual void Scroll(const CRect2D& p_rect, double p_dDx, double p_dDy) = 0;
    // A cursor from an image and its hot spot (pixels from the image's
    // top-left); a null image restores the arrow.
    virtual void SetCursor(const CImage& p_image, CPoint2D p_hotSpot) = 0;
    // Whether MouseMoved arrives while no button is down (on at first).
    virtual void SetMouseMovedEvents(bool p_b) = 0;
    // A view point (y up) on the screen.
    virtual SScreenPoint ToScreen(CPoint2D p_point) const = 0;
    // Where the pointer is now, in view points (y up), when it is over the
    // view and no other window of the program covers it there; nothing
    // otherwise. Asked of the pointer itself: enter and leave events lag
    // behind it (a menu that opened and closed over the view).
    virtual std::optional<CPoint2D> PointerLocation() const = 0;
};

}  // namespace platform
