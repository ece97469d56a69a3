// Watermark items over a frame that shows the source picture scaled (the
// conversion's hook when the output picture is smaller than the source). An
// item is drawn once at the source's scale over the part of the source the
// frame shows, scaled once to the frame's scale and kept; each frame then
// only blends it in. So a text or a picture lands where, and looks as, it
// would had it been drawn into the source picture before the scale.
#pragma once

#include "effects/WaterMark.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace fw::effects {

// How a frame's pixels stand to the source picture's: the frame shows the
// part Source of the source picture (source pixels) stretched to its size.
struct TFrameMapping {
    QRect Source;  // empty: the frame is the source picture itself
    QSize Frame;

    bool operator==(const TFrameMapping&) const = default;
    // Whether the frame is anything but the source picture at its own size.
    bool Moves() const { return !Source.isEmpty() && Source != QRect(QPoint(0, 0), Frame); }
    // Every frame pixel a box (source pixels) covers any part of, the box
    // clipped to Source first.
    QRect ToFrame(const QRect& sourceBox) const;
    // The source pixels a box of frame pixels shows, edges rounded.
    QRect ToSource(const QRect& frameBox) const;
};

// An item as it goes into the frames of one mapping. Frame pixels its edges
// cross only in part are covered in part (their alpha), as they are when the
// frame is scaled with the item drawn into it.
struct TItemSprite {
    QRect Box;      // frame pixels, inside the frame; empty: the item does not show
    QImage Pixels;  // Box's size, premultiplied ARGB (see TWmKindRules::Cover)
    int Opacity = 0;
};

// The sprite of an item for frames of `map`; `picture` is the item's loaded
// picture for kinds that draw one.
TItemSprite MakeItemSprite(const TWmRec& item, const QImage& picture, const TFrameMapping& map);

// Blends the sprite into a 24-bit frame (BGR888 or RGB888), each pixel by its
// alpha times the opacity: frame + a * (colour - frame * alpha) / 256, so an
// opaque sprite gives what BlendBitmap gives and a pixel of alpha 0 stays.
void BlendSprite(QImage& frame, const TItemSprite& sprite);

}  // namespace fw::effects
