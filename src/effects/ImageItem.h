// The picture of an image item: loading it, and drawing it into a frame at
// the item's saved box. The conversion's per-frame handler and the effects
// editor's preview both draw pictures through DrawImageItem, so a picture
// comes out of a conversion exactly as the editor showed it.
#pragma once

#include "effects/WaterMark.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace fw::effects {

// Loads a watermark picture (a BMP file) as Format_BGR888; a null image with
// the reason when the file is missing or is not a BMP picture.
QImage LoadItemPicture(const QString& path, QString* error = nullptr);

// The size the picture is drawn at: the item's box (ImageWidth x ImageHeight)
// when the box was stretched away from the picture's own size, otherwise the
// picture's own size. A box without a size (0 or less) draws the picture
// unscaled, as items made before boxes were kept do.
QSize DrawnPictureSize(const TWmRec& item, const QImage& picture);

// Where the picture lands in frame pixels (before clipping to the frame).
QRect DrawnPictureBox(const TWmRec& item, const QImage& picture);

// The part `visible` (frame pixels, inside the drawn box) of the picture
// scaled smoothly to the item's box, as DrawImageItem blends it. It does not
// depend on the frame, so it can be kept while the item and its place stay.
QImage StretchedPicturePart(const TWmRec& item, const QImage& picture, const QRect& visible);

// The part `visible` (frame pixels, inside the drawn box) of the picture as
// drawn, as an opaque premultiplied ARGB picture (see RenderTextCover).
QImage PictureCover(const TWmRec& item, const QImage& picture, const QRect& visible);

// Blends the picture into the frame with its top-left corner at (ImageLeft,
// ImageTop) and ImageOpacity: at its own size exactly as BlendBitmap does,
// or, for a stretched box, scaled smoothly to the box. Only the part inside
// the frame is scaled and drawn, so a huge box costs no more than the frame.
void DrawImageItem(QImage& frame, const TWmRec& item, const QImage& picture);

}  // namespace fw::effects
