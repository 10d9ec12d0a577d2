#pragma once
// A custom view over a QWidget: y flipped once here, so the view's code sees
// points with the origin at the bottom-left; Ctrl is the command key
// (kModCommand) and Meta (Super) the control key (kModControl); wheel deltas
// in notches, positive up and left; Qt's double-click event (sent in place
// of the second press) counts as a press with a click count of 2. A press
// starts a mouse drag, which holds default-mode timers until the release.

#include "platform/ui/ViewHost.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QWidget>

namespace platform {

class CQtViewHost : public QWidget, public IViewHost {
public:
    explicit CQtViewHost(QWidget* p_pParent = nullptr);
    ~CQtViewHost() override;

    void SetDelegate(IViewDelegate* p_pDelegate) override { m_pDelegate = p_pDelegate; }
    CSize2D Size() const override;
    void Invalidate(const CRect2D& p_rect) override;
    void InvalidateAll() override;
    void DisplayNow() override;
    void Scroll(const CRect2D& p_rect, double p_dDx, double p_dDy) override;
    void SetCursor(const CImage& p_image, CPoint2D p_hotSpot) override;
    SScreenPoint ToScreen(CPoint2D p_point) const override;
    std::optional<CPoint2D> PointerLocation() const override;
    void SetMouseMovedEvents(bool p_b) override { setMouseTracking(p_b); }

    // A rectangle of the view (y up) in widget pixels (y down), grown to
    // whole pixels.
    QRect ToWidget(const CRect2D& p_rect) const;
    CPoint2D FromWidget(QPointF p_point) const;
    static unsigned Modifiers(Qt::KeyboardModifiers p_modifiers);

protected:
    void paintEvent(QPaintEvent* p_pEvent) override;
    void mousePressEvent(QMouseEvent* p_pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* p_pEvent) override;
    void mouseMoveEvent(QMouseEvent* p_pEvent) override;
    void mouseReleaseEvent(QMouseEvent* p_pEvent) override;
    void wheelEvent(QWheelEvent* p_pEvent) override;
    void keyPressEvent(QKeyEvent* p_pEvent) override;
    void keyReleaseEvent(QKeyEvent* p_pEvent) override;
    void resizeEvent(QResizeEvent* p_pEvent) override;
    void enterEvent(QEnterEvent* p_pEvent) override;
    void leaveEvent(QEvent* p_pEvent) override;

private:
    void Press(QMouseEvent* p_pEvent, int p_nClickCount);
    SMouseEvent MouseEvent(QMouseEvent* p_pEvent, int p_nClickCount) const;

    IViewDelegate* m_pDelegate = nullptr;
    int m_nPressed = 0;   // buttons down, each holding the drag mode
    int m_nLastClickCount = 0;
    QElapsedTimer m_sinceDoubleClick;
    QPointF m_pointDoubleClick;
    Qt::MouseButton m_eDoubleClickButton = Qt::NoButton;
    // Invalidated and not yet painted (widget pixels).
    QRegion m_regionPending;
};

}  // namespace platform
