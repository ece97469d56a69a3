/*
 * Draws the tracker and turns left-button drags into new geometry, leaving the arithmetic to the
 * TrackerGeometry helpers. A press records which part was hit, the bounds and the global pointer.
 * Each move recomputes the bounds from those saved values plus the total screen offset since the
 * press, so every step starts from the press rather than from the previous move. mouseDown,
 * mouseMove and mouseUp report the pointer relative to the widget.
 */
#include "editors/WinRectTracker.h"

#include <QMouseEvent>
#include <QPainter>

namespace fw {

TRectTracker::TRectTracker(QWidget* parent) : QWidget(parent) {
    setObjectName("RectTracker");
    setMouseTracking(true);  // the cursor shows what a press would take
    // No background is filled before paintEvent, which draws only the outline and the handles.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TRectTracker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outline runs along the inner rectangle: white under black dots, so
    // it shows on dark and light pictures alike.
    const QRect outline = TrackerInnerRect(rect()).adjusted(0, 0, -1, -1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(outline);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(outline);
    QRect handles[8];
    // Each handle is a black square with a white centre one pixel in.
    TrackerHandles(size(), handles);
    for (const QRect& h : handles) {
        p.fillRect(h, Qt::black);
        p.fillRect(h.adjusted(1, 1, -1, -1), Qt::white);
    }
}

void TRectTracker::ShowCursorFor(TTrackerHit hit) {
    switch (hit) {
        case thLeft:
        case thRight:
            setCursor(Qt::SizeHorCursor);
            break;
        case thTop:
        case thBottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case thTopLeft:
        case thBottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case thTopRight:
        case thBottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case thMove:
            setCursor(Qt::SizeAllCursor);
            break;
        default:
            unsetCursor();
            break;
    }
}

void TRectTracker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    hit_ = TrackerHitTest(size(), pos);
    pressBounds_ = geometry();
    pressGlobal_ = event->globalPosition().toPoint();
    emit mouseDown(pos);
}

void TRectTracker::mouseMoveEvent(QMouseEvent* event) {
    // With no part taken or no left button held, only the cursor changes, showing what a press at
    // that point would take.
    if (hit_ == thNone || !(event->buttons() & Qt::LeftButton)) {
        ShowCursorFor(TrackerHitTest(size(), event->position().toPoint()));
        return;
    }
    // The drag is measured on the screen: the widget moves under the pointer.
    const QPoint global = event->globalPosition().toPoint();
    const QRect bounds = TrackerDragRect(pressBounds_, hit_, global - pressGlobal_, limits_);
    if (bounds != geometry()) setGeometry(bounds);
    emit mouseMove(mapFromGlobal(global));
}

void TRectTracker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // mouseUp is emitted only when the press took a part of the tracker.
    const bool held = hit_ != thNone;
    hit_ = thNone;
    if (held) emit mouseUp(event->position().toPoint());
}

}  // namespace fw
