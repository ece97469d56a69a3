/*
 * Turns a Qt slider into the player's seek bar. A left press outside the thumb first sets the
 * slider position to the pressed point, using the style's own groove and handle rectangles, and
 * only then hands the event to QSlider, so the thumb is dragged on from there. held_ is true from
 * a left press until a left release. Key and wheel moves emit stepped only when the value changed
 * and the button is not held. Painting draws the groove, then the selection marks, then the thumb
 * if it is visible, so the marks lie under the thumb.
 */
#include "widgets/WinTrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

namespace fw {

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
}

void TTrackBar::SetThumbVisible(bool visible) {
    thumbVisible_ = visible;
    update();
}

void TTrackBar::SetSelection(int start, int end) {
    selStart_ = start;
    selEnd_ = end;
    update();
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        held_ = true;
        emit leftPressed();
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            // Jump to the click, then let the slider take the thumb from there.
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
            // The handle's centre travels from groove.left() + handle/2 to groove.right() -
            // handle/2, so the usable span is the groove width less one handle: a 200 px groove
            // with a 20 px handle gives 180, and a click 110 px into the groove gives x = 100,
            // which is 100/180 of the range.
            const int span = groove.width() - handle.width();
            const int x = int(event->position().x()) - groove.left() - handle.width() / 2;
            setSliderPosition(
                QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, opt.upsideDown));
        }
    }
    // Every press reaches the base class, other buttons included; after the jump the handle lies
    // under the pointer, so QSlider starts a drag.
    QSlider::mousePressEvent(event);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    held_ = false;
    // A release after the pointer has left the bar clears held_ but emits nothing.
    if (rect().contains(event->position().toPoint())) emit leftReleased();
}

void TTrackBar::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    QSlider::keyPressEvent(event);
    // While the left button is held, key steps are not reported.
    if (value() != before && !held_) emit stepped();
}

void TTrackBar::wheelEvent(QWheelEvent* event) {
    const int before = value();
    QSlider::wheelEvent(event);
    if (value() != before && !held_) emit stepped();
}

void TTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    // Nothing is marked for an empty or reversed selection, or when the slider has no range to map
    // onto.
    if (selEnd_ > selStart_ && maximum() > minimum()) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const int span = groove.width() - handle.width();
        // The same mapping as the press, run the other way: a value becomes the x of the handle's
        // centre.
        auto x = [&](int v) {
            return groove.left() + handle.width() / 2 +
                   QStyle::sliderPositionFromValue(minimum(), maximum(), v, span);
        };
        // The styles fill the groove up to the thumb in the highlight colour,
        // so the range is marked beside the groove: a band under it and a
        // line across it at either end.
        const QColor mark = palette().color(QPalette::Highlight).darker(160);
        const int top = std::max(0, groove.center().y() - 4);
        // Kept at most height() - 3 so that the band, which reaches bandTop + 2, stays inside the
        // widget; top is kept at 0 or below it for the same reason.
        const int bandTop = std::min(height() - 3, groove.center().y() + 4);
        p.fillRect(QRect(QPoint(x(selStart_), bandTop), QPoint(x(selEnd_), bandTop + 2)), mark);
        for (const int end : {x(selStart_), x(selEnd_)})
            p.fillRect(QRect(QPoint(end - 1, top), QPoint(end, bandTop + 2)), mark);
    }
    if (thumbVisible_) {
        opt.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
}

}  // namespace fw
