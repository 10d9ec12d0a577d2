/*
 * A QWidget that hosts a drawing delegate. It turns Qt's paint, mouse, wheel, key, enter, leave
 * and resize events into the delegate's events, with y flipped so the origin is at the bottom
 * left, through FromWidget and ToWidget. It keeps a pending region of invalidated pixels:
 * Invalidate adds to it, Scroll moves it with the pixels, paintEvent removes what it paints, and
 * DisplayNow repaints the rest at once. Each press enters a run-loop tracking mode and each
 * release leaves it, counted in m_nPressed so the destructor can leave any still open. Without a
 * delegate, events are dropped, and keys fall through to QWidget.
 */
#include "platform/ui/QtViewHost.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PainterContext.h"
#include "platform/ui/RunLoopModes.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

EKey KeyOf(int p_nKey)
{
    // Backspace and Delete both map to kDelete, and Return and keypad Enter both map to kReturn;
    // any key not listed is kOther.
    switch (p_nKey) {
    case Qt::Key_Escape: return EKey::kEscape;
    case Qt::Key_Left: return EKey::kLeft;
    case Qt::Key_Right: return EKey::kRight;
    case Qt::Key_Up: return EKey::kUp;
    case Qt::Key_Down: return EKey::kDown;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return EKey::kDelete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return EKey::kReturn;
    case Qt::Key_Tab: return EKey::kTab;
    case Qt::Key_Home: return EKey::kHome;
    case Qt::Key_End: return EKey::kEnd;
    case Qt::Key_PageUp: return EKey::kPageUp;
    case Qt::Key_PageDown: return EKey::kPageDown;
    default: return EKey::kOther;
    }
}

SKeyEvent KeyEvent(QKeyEvent* p_pEvent)
{
    SKeyEvent event;
    event.eKey = KeyOf(p_pEvent->key());
    // The text is what the key types; it is empty for keys such as arrows.
    event.strText = p_pEvent->text().toStdString();
    event.nModifiers = CQtViewHost::Modifiers(p_pEvent->modifiers());
    event.bRepeat = p_pEvent->isAutoRepeat();
    return event;
}

}  // namespace

CQtViewHost::CQtViewHost(QWidget* p_pParent) : QWidget(p_pParent)
{
    // Mouse tracking makes moves without a pressed button arrive, so MouseMoved is called.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // With an opaque paint event, Qt does not erase the background first, so the delegate must
    // paint every pixel of the region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view's own menu opens on the right button's release; the
    // context-menu event (sent on the press under X11) must not reach the
    // window, which would open its toolbar menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

CQtViewHost::~CQtViewHost()
{
    // Tracking is left once for each press that had no release, for example when the widget is
    // destroyed during a drag.
    while (m_nPressed > 0) {
        --m_nPressed;
        CRunLoopModes::LeaveTracking();
    }
}

unsigned CQtViewHost::Modifiers(Qt::KeyboardModifiers p_modifiers)
{
    unsigned n = 0;
    // Qt's Control maps to kModCommand and Qt's Meta maps to kModControl; Shift and Alt map to
    // kModShift and kModOption.
    if (p_modifiers & Qt::ShiftModifier)
        n |= kModShift;
    if (p_modifiers & Qt::ControlModifier)
        n |= kModCommand;
    if (p_modifiers & Qt::MetaModifier)
        n |= kModControl;
    if (p_modifiers & Qt::AltModifier)
        n |= kModOption;
    return n;
}

CSize2D CQtViewHost::Size() const
{
    return {static_cast<double>(width()), static_cast<double>(height())};
}

QRect CQtViewHost::ToWidget(const CRect2D& p_rect) const
{
    // Edges are kept within 2^24 pixels of the view: a rectangle far off it
    // (a feature still without a position lies at the projection's origin)
    // would not fit QRect's int corners. Nearer points map exactly.
    static constexpr double kdReach = 1 << 24;
    const auto edge = [](double p_d, int p_nSize) { return std::clamp(p_d, -kdReach, p_nSize + kdReach); };
    const double dX = p_rect.origin.x;
    const double dY = p_rect.origin.y;
    if (std::isnan(dX) || std::isnan(dY) || std::isnan(p_rect.size.width) || std::isnan(p_rect.size.height))
        return {};
    // Floor and ceil round the edges outward, so fractional edges stay covered. In a 100 px high
    // view, origin (10,20) with size 30×40 gives left 10, right 40, top 40 and bottom 80, so
    // QRect(10,40,30,40). Any NaN gives an empty rect.
    const double dLeft = edge(std::floor(dX), width());
    const double dRight = edge(std::ceil(dX + p_rect.size.width), width());
    const double dTop = edge(std::floor(height() - (dY + p_rect.size.height)), height());
    const double dBottom = edge(std::ceil(height() - dY), height());
    return QRect(static_cast<int>(dLeft), static_cast<int>(dTop), static_cast<int>(dRight - dLeft),
                 static_cast<int>(dBottom - dTop));
}

CPoint2D CQtViewHost::FromWidget(QPointF p_point) const
{
    return {p_point.x(), height() - p_point.y()};
}

void CQtViewHost::Invalidate(const CRect2D& p_rect)
{
    // The rectangle is clipped to the widget; the pending region collects it for DisplayNow, while
    // update() lets Qt paint it later anyway.
    const QRect rect = ToWidget(p_rect) & QWidget::rect();
    m_regionPending += rect;
    update(rect);
}

void CQtViewHost::InvalidateAll()
{
    m_regionPending = QWidget::rect();
    update();
}

void CQtViewHost::DisplayNow()
{
    // Only what is pending: after a scroll, the uncovered strips.
    if (m_regionPending.isEmpty())
        return;
    const QRegion region = m_regionPending;
    m_regionPending = QRegion();
    repaint(region);
}

void CQtViewHost::Scroll(const CRect2D& p_rect, double p_dDx, double p_dDy)
{
    const int nDx = static_cast<int>(std::lround(p_dDx));
    // The delegate's y points up, so its dy is negated for the widget.
    const int nDy = static_cast<int>(std::lround(-p_dDy));
    const QRect rect = ToWidget(p_rect) & QWidget::rect();
    // Pending areas move with the pixels; what the scroll uncovers is new.
    const QRegion regionInside = m_regionPending & rect;
    // For example, a 10 px scroll down of a 100 px high rect moves a pending area inside it 10 px
    // down, and the 10 px strip at the rect's top becomes pending. Pending parts outside the rect
    // are unchanged.
    m_regionPending = (m_regionPending - rect) + (regionInside.translated(nDx, nDy) & rect) +
                      (QRegion(rect) - rect.translated(nDx, nDy));
    // With a rectangle, QWidget::scroll leaves child widgets (the tool tips)
    // in place.
    scroll(nDx, nDy, rect);
}

void CQtViewHost::SetCursor(const CImage& p_image, CPoint2D p_hotSpot)
{
    // A null image returns the widget to its inherited cursor; the hot spot is truncated to whole
    // pixels.
    if (p_image.IsNull()) {
        unsetCursor();
        return;
    }
    setCursor(QCursor(QPixmap::fromImage(p_image.Qt()), static_cast<int>(p_hotSpot.x),
                      static_cast<int>(p_hotSpot.y)));
}

SScreenPoint CQtViewHost::ToScreen(CPoint2D p_point) const
{
    // The point is rounded and its y flipped back to widget coordinates before it is mapped to the
    // screen.
    const QPoint point = mapToGlobal(QPoint(static_cast<int>(std::lround(p_point.x)),
                                            static_cast<int>(std::lround(height() - p_point.y))));
    return {point.x(), point.y()};
}

std::optional<CPoint2D> CQtViewHost::PointerLocation() const
{
    // There is no location when the view is hidden or the pointer is outside its rect.
    if (!isVisible())
        return std::nullopt;
    const QPoint pointGlobal = QCursor::pos();
    const QPoint point = mapFromGlobal(pointGlobal);
    if (!rect().contains(point))
        return std::nullopt;
    // A window of ours over the view there (a dialog, the overview) has the
    // pointer; a menu that was just chosen from has already gone.
    const QWidget* pUnder = QApplication::widgetAt(pointGlobal);
    if (pUnder && pUnder != this && !isAncestorOf(pUnder))
        return std::nullopt;
    return FromWidget(point);
}

void CQtViewHost::paintEvent(QPaintEvent* p_pEvent)
{
    if (!m_pDelegate)
        return;
    const QRegion& region = p_pEvent->region();
    // Whatever is painted now is no longer pending, so a later DisplayNow does not repaint it.
    m_regionPending -= region;
    CPainterContext context(this, Size());
    // The strips of a diagonal pan one by one: their bounding rectangle is
    // the whole view.
    // Each drawn within its own rectangle: the view draws the map over all
    // the painter lets it and the features only where they meet the
    // rectangle given, so a later rectangle's map would cover the features
    // drawn for an earlier one.
    const bool bEach = region.rectCount() > 1 && region.rectCount() <= 4;
    // A region of 2 to 4 rects is drawn rect by rect and clipped; a region of 1 rect or more than
    // 4 is drawn once as its bounding rect, without a clip. Each dirty rect is flipped, so in a
    // 100 px high view y 0 with height 10 becomes y 90.
    for (const QRect& rect : bEach ? region : QRegion(region.boundingRect())) {
        const CRect2D rectDirty(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
        // Saving and restoring around each draw keeps one rect's clip and state from carrying into
        // the next.
        context.SaveGState();
        if (bEach)
            context.ClipToRect(rectDirty);
        m_pDelegate->Draw(context, rectDirty);
        context.RestoreGState();
    }
}

SMouseEvent CQtViewHost::MouseEvent(QMouseEvent* p_pEvent, int p_nClickCount) const
{
    SMouseEvent event;
    event.point = FromWidget(p_pEvent->position());
    // On a press or release, button() names the button. On a move it is NoButton, so the held
    // buttons decide, with right taking precedence over left.
    event.eButton = p_pEvent->button() == Qt::RightButton  ? EMouseButton::kRight
                    : p_pEvent->button() == Qt::LeftButton ? EMouseButton::kLeft
                    : p_pEvent->buttons() & Qt::RightButton ? EMouseButton::kRight
                    : p_pEvent->buttons() & Qt::LeftButton  ? EMouseButton::kLeft
                                                            : EMouseButton::kOther;
    event.nClickCount = p_nClickCount;
    event.nModifiers = Modifiers(p_pEvent->modifiers());
    return event;
}

void CQtViewHost::Press(QMouseEvent* p_pEvent, int p_nClickCount)
{
    // The press is counted and tracking entered even without a delegate, so the release always has
    // a press to balance.
    ++m_nPressed;
    CRunLoopModes::EnterTracking();
    m_nLastClickCount = p_nClickCount;
    if (!m_pDelegate)
        return;
    const SMouseEvent event = MouseEvent(p_pEvent, p_nClickCount);
    if (event.eButton == EMouseButton::kRight)
        m_pDelegate->RightMouseDown(event);
    else
        m_pDelegate->MouseDown(event);
}

void CQtViewHost::mousePressEvent(QMouseEvent* p_pEvent)
{
    // A press of the same button near the place soon after a double click
    // is the third click.
    const QPointF distance = p_pEvent->position() - m_pointDoubleClick;
    const bool bTriple = m_nLastClickCount >= 2 && m_sinceDoubleClick.isValid() &&
                         p_pEvent->button() == m_eDoubleClickButton &&
                         distance.manhattanLength() <= QGuiApplication::styleHints()->startDragDistance() &&
                         m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // For example, a press within the interval after a double click gets count 3. Since the
    // interval runs from the double click, a fourth quick press would get 4.
    Press(p_pEvent, bTriple ? m_nLastClickCount + 1 : 1);
}

void CQtViewHost::mouseDoubleClickEvent(QMouseEvent* p_pEvent)
{
    // Qt sends this in place of the second press; the time, place and button recorded here are
    // what the third-click test compares.
    m_sinceDoubleClick.start();
    m_pointDoubleClick = p_pEvent->position();
    m_eDoubleClickButton = p_pEvent->button();
    Press(p_pEvent, 2);
}

void CQtViewHost::mouseMoveEvent(QMouseEvent* p_pEvent)
{
    if (!m_pDelegate)
        return;
    // A drag carries the click count of its press; a plain move carries 0.
    if (p_pEvent->buttons() != Qt::NoButton)
        m_pDelegate->MouseDragged(MouseEvent(p_pEvent, m_nLastClickCount));
    else
        m_pDelegate->MouseMoved(MouseEvent(p_pEvent, 0));
}

void CQtViewHost::mouseReleaseEvent(QMouseEvent* p_pEvent)
{
    if (m_pDelegate) {
        // A release carries the click count of the press it ends.
        const SMouseEvent event = MouseEvent(p_pEvent, m_nLastClickCount);
        if (event.eButton == EMouseButton::kRight)
            m_pDelegate->RightMouseUp(event);
        else
            m_pDelegate->MouseUp(event);
    }
    // Tracking is left only if a press was counted, so a release whose press went elsewhere leaves
    // the count at zero.
    if (m_nPressed > 0) {
        --m_nPressed;
        CRunLoopModes::LeaveTracking();
    }
}

void CQtViewHost::wheelEvent(QWheelEvent* p_pEvent)
{
    if (!m_pDelegate)
        return;
    SWheelEvent event;
    event.point = FromWidget(p_pEvent->position());
    // Qt's angleDelta gives 120 per standard wheel notch, so one notch gives 1.0 and finer devices
    // give fractions.
    event.dDeltaX = p_pEvent->angleDelta().x() / 120.0;
    event.dDeltaY = p_pEvent->angleDelta().y() / 120.0;
    event.nModifiers = Modifiers(p_pEvent->modifiers());
    m_pDelegate->ScrollWheel(event);
}

bool IsModifierKey(int p_nKey)
{
    return p_nKey == Qt::Key_Shift || p_nKey == Qt::Key_Control || p_nKey == Qt::Key_Meta || p_nKey == Qt::Key_Alt;
}

void CQtViewHost::keyPressEvent(QKeyEvent* p_pEvent)
{
    // A modifier key alone reports only the new modifier state, never KeyDown.
    if (m_pDelegate && IsModifierKey(p_pEvent->key())) {
        m_pDelegate->FlagsChanged(Modifiers(p_pEvent->modifiers()));
        return;
    }
    // A key the delegate does not handle goes to QWidget, which passes it on to the parent.
    if (!m_pDelegate || !m_pDelegate->KeyDown(KeyEvent(p_pEvent)))
        QWidget::keyPressEvent(p_pEvent);
}

void CQtViewHost::keyReleaseEvent(QKeyEvent* p_pEvent)
{
    if (m_pDelegate && IsModifierKey(p_pEvent->key())) {
        m_pDelegate->FlagsChanged(Modifiers(p_pEvent->modifiers()));
        return;
    }
    if (m_pDelegate)
        m_pDelegate->KeyUp(KeyEvent(p_pEvent));
    // Unlike a press, a release goes on to QWidget even when the delegate has seen it.
    QWidget::keyReleaseEvent(p_pEvent);
}

void CQtViewHost::enterEvent(QEnterEvent* p_pEvent)
{
    if (!m_pDelegate)
        return;
    SMouseEvent event;
    event.point = FromWidget(p_pEvent->position());
    event.nModifiers = Modifiers(QGuiApplication::keyboardModifiers());
    m_pDelegate->MouseEntered(event);
}

void CQtViewHost::leaveEvent(QEvent*)
{
    if (!m_pDelegate)
        return;
    SMouseEvent event;
    // A leave event carries no position, so the cursor's current position is used; it may lie
    // outside the view.
    event.point = FromWidget(mapFromGlobal(QCursor::pos()));
    event.nModifiers = Modifiers(QGuiApplication::keyboardModifiers());
    m_pDelegate->MouseExited(event);
}

void CQtViewHost::resizeEvent(QResizeEvent* p_pEvent)
{
    // The base class handles the resize first, so the delegate sees the new size through Size().
    QWidget::resizeEvent(p_pEvent);
    if (m_pDelegate)
        m_pDelegate->ViewResized();
}

}  // namespace platform
