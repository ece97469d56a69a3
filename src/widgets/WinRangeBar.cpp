/*
 * A horizontal two-thumb slider that chooses lower..upper inside min..max, with lower strictly
 * below upper whenever the span allows. Every change from the setters, the mouse or the keys goes
 * through Apply, which enforces the rules and emits changed() only on a real move. XOf maps values
 * to groove pixels and ValueAt maps them back; a press picks a thumb, moves drag it, and arrow
 * keys step the thumb taken last.
 */
#include "widgets/WinRangeBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {
constexpr int kThumbWidth = 10;
constexpr int kThumbHeight = 16;
}  // namespace

TRangeBar::TRangeBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TRangeBar::sizeHint() const {
    return QSize(200, kThumbHeight + 8);
}

QSize TRangeBar::minimumSizeHint() const {
    return QSize(4 * kThumbWidth, kThumbHeight + 8);
}

// The rules of the two positions. `moved` says which one the caller asked
// for, so that the other one gives way only when both are set together.
void TRangeBar::Apply(int lower, int upper, TThumb moved) {
    int l = lower, u = upper;
    // An empty span (max not above min) pins both thumbs at min; only here may lower and upper be
    // equal.
    if (max_ <= min_) {
        l = u = min_;
    } else if (moved == TThumb::Lower) {
        // The lower thumb stays at or above min and stops one short of the upper: asking for 7
        // with upper at 5 gives 4.
        l = std::max(l, min_);
        if (l >= u) l = u - 1;
    } else if (moved == TThumb::Upper) {
        u = std::min(u, max_);
        if (u <= l) u = l + 1;
    } else {
        // Both at once: the upper first within the span, then the lower below it.
        u = std::clamp(u, min_ + 1, max_);
        // For example, with min 0 and max 10, asking for (12, 3) keeps upper at 3 and clamps lower
        // to 2; upper is clamped from min+1, so there is always room for lower.
        l = std::clamp(l, min_, u - 1);
    }
    // Calls that change nothing neither repaint nor emit.
    if (l == lower_ && u == upper_) return;
    lower_ = l;
    upper_ = u;
    update();
    emit changed();
}

void TRangeBar::SetMinimum(int minimum) {
    min_ = minimum;
    max_ = std::max(max_, min_);
    Apply(lower_, upper_, TThumb::None);
    update();
}

void TRangeBar::SetMaximum(int maximum) {
    max_ = std::max(maximum, min_);
    Apply(lower_, upper_, TThumb::None);
    update();
}

void TRangeBar::SetLower(int lower) {
    Apply(lower, upper_, TThumb::Lower);
}

void TRangeBar::SetUpper(int upper) {
    Apply(lower_, upper, TThumb::Upper);
}

void TRangeBar::SetPositions(int lower, int upper) {
    Apply(lower, upper, TThumb::None);
}

QRect TRangeBar::Groove() const {
    const int y = height() / 2;
    // The groove is inset by half a thumb on each side, so a thumb at either end stays inside the
    // widget; it is never narrower than 1 pixel.
    return QRect(kThumbWidth / 2, y - 2, std::max(1, width() - kThumbWidth), 4);
}

int TRangeBar::XOf(int value) const {
    const QRect g = Groove();
    if (max_ <= min_) return g.left();
    // A linear map onto the groove: with min 0, max 100, groove left 5 and width 191, value 50
    // lands at 5 + round(50*190/100) = 100.
    return g.left() +
           int(std::lround(double(value - min_) * (g.width() - 1) / double(max_ - min_)));
}

int TRangeBar::ValueAt(int x) const {
    const QRect g = Groove();
    // A zero span or a one-pixel groove maps every x to min, which avoids a division by zero.
    if (max_ <= min_ || g.width() <= 1) return min_;
    const double v = double(x - g.left()) * double(max_ - min_) / double(g.width() - 1);
    return std::clamp(min_ + int(std::lround(v)), min_, max_);
}

QRect TRangeBar::ThumbRect(int value) const {
    const int x = XOf(value);
    return QRect(x - kThumbWidth / 2, height() / 2 - kThumbHeight / 2, kThumbWidth, kThumbHeight);
}

void TRangeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool on = isEnabled();
    const QRect g = Groove();
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(pal.color(QPalette::Base));
    p.drawRoundedRect(g, 2, 2);
    // The chosen range on the groove.
    const QRect band(QPoint(XOf(lower_), g.top()), QPoint(XOf(upper_), g.bottom()));
    p.fillRect(band, on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
    // Two thumbs pointing at their positions: the lower one's point to the
    // right, the upper one's to the left, so they stay apart when close.
    auto thumb = [&](int value, bool isLower) {
        const QRect r = ThumbRect(value);
        QPainterPath path;
        if (isLower) {
            path.moveTo(r.left(), r.top());
            path.lineTo(r.center().x() + 1, r.top());
            path.lineTo(r.right(), r.center().y());
            path.lineTo(r.center().x() + 1, r.bottom());
            path.lineTo(r.left(), r.bottom());
        } else {
            path.moveTo(r.right(), r.top());
            path.lineTo(r.center().x(), r.top());
            path.lineTo(r.left(), r.center().y());
            path.lineTo(r.center().x(), r.bottom());
            path.lineTo(r.right(), r.bottom());
        }
        path.closeSubpath();
        // Only the thumb the keys would move gets the highlight outline, and only while the bar
        // has focus.
        const bool focused = hasFocus() && last_ == (isLower ? TThumb::Lower : TThumb::Upper);
        p.setPen(focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Dark));
        p.setBrush(on ? pal.color(QPalette::Button) : pal.color(QPalette::Window));
        p.drawPath(path);
    };
    thumb(lower_, true);
    thumb(upper_, false);
}

void TRangeBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const bool onLower = ThumbRect(lower_).contains(at);
    const bool onUpper = ThumbRect(upper_).contains(at);
    // A press away from both thumbs takes the nearer one (the lower one on a tie), which then
    // jumps to the pressed place.
    if (onLower && onUpper)  // on top of each other: the side of the press decides
        dragging_ = at.x() < XOf(lower_) ? TThumb::Lower : TThumb::Upper;
    else if (onLower)
        dragging_ = TThumb::Lower;
    else if (onUpper)
        dragging_ = TThumb::Upper;
    else
        dragging_ = std::abs(at.x() - XOf(lower_)) <= std::abs(at.x() - XOf(upper_))
                        ? TThumb::Lower
                        : TThumb::Upper;
    last_ = dragging_;
    // Handling the press as a move puts the taken thumb at the pressed place at once.
    mouseMoveEvent(event);
}

void TRangeBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ == TThumb::None) return;
    const int v = ValueAt(int(event->position().x()));
    if (dragging_ == TThumb::Lower)
        SetLower(v);
    else
        SetUpper(v);
}

void TRangeBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = TThumb::None;
    QWidget::mouseReleaseEvent(event);
}

void TRangeBar::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) step = -1;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) step = 1;
    if (step == 0) return QWidget::keyPressEvent(event);
    // Left and Down step back by one value, Right and Up step forward; the setters stop a thumb at
    // min, at max or one short of the other.
    if (last_ == TThumb::Lower)
        SetLower(lower_ + step);
    else
        SetUpper(upper_ + step);
}

}  // namespace fw
