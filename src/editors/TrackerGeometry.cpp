/*
 * Computes the rectangle tracker's geometry for its widget. The hit test turns a point into a bit
 * mask of the sides it grabs, or the inside. The drag turns that mask and a pointer offset into a
 * new rectangle, held to a minimum size and to optional limits. The handle squares sit at the
 * corners and the side middles, and no state is kept between calls.
 */
#include "editors/TrackerGeometry.h"

#include <algorithm>
#include <climits>

namespace fw {

namespace {

constexpr int kGrip = 6;  // width of the band along a side that grabs it

}  // namespace

TTrackerHit TrackerHitTest(QSize size, QPoint pos) {
    const int w = size.width(), h = size.height();
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= w || pos.y() >= h) return thNone;
    // On a small rectangle the bands leave its middle third to the move.
    const int gx = std::clamp(w / 3, 1, kGrip);
    const int gy = std::clamp(h / 3, 1, kGrip);
    int hit = 0;
    if (pos.x() < gx)
        hit |= thLeft;
    else if (pos.x() >= w - gx)
        hit |= thRight;
    if (pos.y() < gy)
        hit |= thTop;
    else if (pos.y() >= h - gy)
        hit |= thBottom;
    // A point in no band sets no bit and moves the rectangle; a corner sets two bits, such as
    // thTop | thLeft.
    return hit ? TTrackerHit(hit) : thMove;
}

QRect TrackerDragRect(const QRect& start, TTrackerHit hit, QPoint delta, const QRect& limits,
                      int minSize) {
    if (hit == thNone) return start;
    // Sides as exclusive edges: right = left + width.
    const bool limited = !limits.isEmpty();
    // The halved extremes stand for no limit and leave room to add widths and deltas without
    // overflowing.
    const int minLeft = limited ? limits.left() : INT_MIN / 2;
    const int minTop = limited ? limits.top() : INT_MIN / 2;
    const int maxRight = limited ? limits.left() + limits.width() : INT_MAX / 2;
    const int maxBottom = limited ? limits.top() + limits.height() : INT_MAX / 2;
    if (hit == thMove) {
        // A rectangle larger than the limits keeps its size against their
        // top-left corner.
        const int left =
            std::max(minLeft, std::min(start.left() + delta.x(), maxRight - start.width()));
        const int top =
            std::max(minTop, std::min(start.top() + delta.y(), maxBottom - start.height()));
        return QRect(QPoint(left, top), start.size());
    }
    int left = start.left(), top = start.top();
    int right = left + start.width(), bottom = top + start.height();
    // Left and top stop minSize short of the opposite side. Example: start (10,10,40,40), minSize
    // 10 and delta.x 35 give min(45, 40) = 40, a width of 10.
    if (hit & thLeft) left = std::max(minLeft, std::min(left + delta.x(), right - minSize));
    if (hit & thRight) right = std::min(maxRight, std::max(right + delta.x(), left + minSize));
    if (hit & thTop) top = std::max(minTop, std::min(top + delta.y(), bottom - minSize));
    if (hit & thBottom) bottom = std::min(maxBottom, std::max(bottom + delta.y(), top + minSize));
    return QRect(left, top, right - left, bottom - top);
}

void TrackerHandles(QSize size, QRect (&handles)[8]) {
    const int s = kTrackerHandle;
    const int l = 0, r = size.width() - s, cx = (size.width() - s) / 2;
    const int t = 0, b = size.height() - s, cy = (size.height() - s) / 2;
    const QPoint at[8] = {{l, t}, {r, t}, {l, b}, {r, b}, {cx, t}, {cx, b}, {l, cy}, {r, cy}};
    for (int i = 0; i < 8; ++i) handles[i] = QRect(at[i], QSize(s, s));
}

}  // namespace fw
