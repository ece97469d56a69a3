/*
 * Extends a horizontal QSlider with a selection band on the groove, a thumb that can be hidden,
 * and click-to-jump. Painting draws the groove, then the band, then the thumb, each through the
 * current style, so the band lies under the thumb. The leftPressed and leftReleased signals frame
 * a user's press for the owner; the release signal fires only inside the bar.
 */
#include "editors/WinTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace fw {

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
}

void TTrackBar::SetThumbVisible(bool visible) {
    thumbVisible_ = visible;
    update();
}

// Any pair is stored; paintEvent draws the band only when end exceeds start.
void TTrackBar::SetSelection(int start, int end) {
    selStart_ = start;
    selEnd_ = end;
    update();
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // leftPressed fires before the slider moves, so a listener can note that the drag began
        // first.
        emit leftPressed();
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            // Jump to the click, then let the slider take the thumb from there.
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
            // span is the travel of the handle's left edge, and x centres the handle on the click.
            // For example, a groove at 0 that is 200 wide with a 20-wide handle: a click at 110
            // gives x 100 of span 180, a little past the middle value.
            const int span = groove.width() - handle.width();
            const int x = int(event->position().x()) - groove.left() - handle.width() / 2;
            setSliderPosition(
                QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, opt.upsideDown));
        }
    }
    // The base class then sees the press on the moved handle and starts its normal drag.
    QSlider::mousePressEvent(event);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit leftReleased();
}

void TTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    // An empty or reversed selection, or a bar with no range, draws no band.
    if (selEnd_ > selStart_ && maximum() > minimum()) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const int span = groove.width() - handle.width();
        auto x = [&](int v) {
            // The half-handle offset puts each end of the band under the handle's centre at that
            // value.
            return groove.left() + handle.width() / 2 +
                   QStyle::sliderPositionFromValue(minimum(), maximum(), v, span);
        };
        const QRect band(QPoint(x(selStart_), groove.center().y() - 2),
                         QPoint(x(selEnd_), groove.center().y() + 2));
        p.fillRect(band, palette().color(QPalette::Highlight));
    }
    if (thumbVisible_) {
        opt.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
}

}  // namespace fw
