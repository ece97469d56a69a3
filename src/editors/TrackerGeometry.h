// The rectangle tracker's geometry without its widget: which part of the
// rectangle a point grabs (one of eight handles, an edge or the inside) and
// the rectangle a drag makes of it. Rectangles are in the parent's pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace fw {

// What a press takes hold of. The corner and edge values combine the sides
// that move.
enum TTrackerHit : int {
    thNone = 0,
    thLeft = 1,
    thTop = 2,
    thRight = 4,
    thBottom = 8,
    thTopLeft = thTop | thLeft,
    thTopRight = thTop | thRight,
    thBottomLeft = thBottom | thLeft,
    thBottomRight = thBottom | thRight,
    thMove = 16,  // the inside: the whole rectangle moves
};

constexpr int kTrackerMinSize = 10;  // the rectangle never gets narrower or lower
constexpr int kTrackerInset = 2;     // the inner rectangle lies this far inside the bounds
constexpr int kTrackerHandle = 5;    // the side of a grab handle

// The part of a rectangle of `size` under `pos` (relative to the rectangle):
// a band along each side grabs that side (its corners both sides), the rest
// moves the rectangle; outside the rectangle nothing. The band narrows on
// small rectangles so that their inside can still be taken.
TTrackerHit TrackerHitTest(QSize size, QPoint pos);

// The rectangle after dragging `hit` of `start` by `delta`. Only the sides
// taken move: each follows the pointer but stops where the rectangle would
// get narrower or lower than `minSize` and, when `limits` is not empty, at
// the limits' edge; the other sides stay put. A move keeps the size and stops
// at the limits' edges.
QRect TrackerDragRect(const QRect& start, TTrackerHit hit, QPoint delta, const QRect& limits = {},
                      int minSize = kTrackerMinSize);

// The inner rectangle of tracker bounds (the bounds inset on every side).
inline QRect TrackerInnerRect(const QRect& bounds) {
    return bounds.adjusted(kTrackerInset, kTrackerInset, -kTrackerInset, -kTrackerInset);
}

// The eight handles' squares for tracker bounds of `size`, relative to the
// tracker: corners, then the middles of the sides.
void TrackerHandles(QSize size, QRect (&handles)[8]);

}  // namespace fw
