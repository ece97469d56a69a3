/*
 * Loads BMP watermark pictures into Format_BGR888, works out the box each picture is drawn at, and
 * blends pictures into frames. A picture drawn at its own size goes straight to BlendBitmap, which
 * does its own clipping. A stretched box is scaled smoothly, but only over its part inside the
 * frame, and that part is cut from the whole picture mapped onto the whole box. PictureCover
 * returns those same pixels as an opaque premultiplied image for building sprites.
 */
#include "effects/ImageItem.h"

#include "platform/FileNames.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace fw::effects {

QImage LoadItemPicture(const QString& path, QString* error) {
    // Read by the system's bytes of the name (it need not be UTF-8), and
    // only from a regular file.
    QByteArray data;
    QString why;
    if (!platform::ReadRegularFile(path, &data, &why)) {
        if (error)
            *error = QStringLiteral("Cannot open the picture file \"%1\": %2").arg(path, why);
        return {};
    }
    QBuffer buffer(&data);
    // Watermark pictures are BMP files; anything else is refused.
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (!reader.read(&image)) {
        if (error)
            *error = QStringLiteral("Cannot load the picture \"%1\": %2")
                         .arg(path, reader.errorString());
        return {};
    }
    // Every loaded picture leaves here as BGR888, so blending into a BGR888 frame needs no
    // per-draw conversion of the source.
    return image.convertToFormat(QImage::Format_BGR888);
}

QSize DrawnPictureSize(const TWmRec& item, const QImage& picture) {
    // A width or height of 0 or less falls back to the picture's size, e.g. box 0x50 with a 120x40
    // picture gives 120x40.
    if (item.ImageWidth <= 0 || item.ImageHeight <= 0) return picture.size();
    return QSize(item.ImageWidth, item.ImageHeight);
}

QRect DrawnPictureBox(const TWmRec& item, const QImage& picture) {
    const QSize size = DrawnPictureSize(item, picture);
    if (size.isEmpty()) return {};
    // Sums that would overflow are held in range; such a box lies far outside any frame.
    auto near = [](int64_t v) {
        // With ImageLeft near INT_MAX, left + width would wrap in int; in 64 bits it is clamped to
        // INT_MAX/2, so a box wholly past the limit has both edges clamped and comes out empty.
        const int64_t far = std::numeric_limits<int>::max() / 2;
        return int(std::clamp(v, -far, far));
    };
    const int64_t left = item.ImageLeft, top = item.ImageTop;
    return QRect(QPoint(near(left), near(top)),
                 QPoint(near(left + size.width()) - 1, near(top + size.height()) - 1));
}

QImage StretchedPicturePart(const TWmRec& item, const QImage& picture, const QRect& visible) {
    if (picture.isNull() || visible.isEmpty()) return {};
    const QSize size = DrawnPictureSize(item, picture);
    // Scaled from the whole picture, so that every part samples the same places.
    QImage part(visible.size(), QImage::Format_RGB32);
    if (part.isNull()) return {};
    // Filled before painting so no pixel of the part is left undefined where the scaled edge does
    // not fully cover it.
    part.fill(Qt::black);
    {
        QPainter painter(&part);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The target is the whole drawn box, offset by the visible corner, e.g. ImageLeft 100 with
        // visible.left 250 puts the picture at x = -150 in the part.
        const QRectF target(double(int64_t(item.ImageLeft) - visible.left()),
                            double(int64_t(item.ImageTop) - visible.top()), size.width(),
                            size.height());
        painter.drawImage(target, picture);
    }
    return part.convertToFormat(QImage::Format_BGR888);
}

QImage PictureCover(const TWmRec& item, const QImage& picture, const QRect& visible) {
    if (picture.isNull() || visible.isEmpty()) return {};
    const QImage part = DrawnPictureSize(item, picture) == picture.size()
                            ? picture.copy(visible.translated(-item.ImageLeft, -item.ImageTop))
                            : StretchedPicturePart(item, picture, visible);
    return part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DrawImageItem(QImage& frame, const TWmRec& item, const QImage& picture) {
    if (frame.isNull() || picture.isNull()) return;
    if (DrawnPictureSize(item, picture) == picture.size()) {
        BlendBitmap(frame, picture, item.ImageLeft, item.ImageTop, item.ImageOpacity);
        return;
    }
    const QRect visible = DrawnPictureBox(item, picture) & frame.rect();
    // Opacity 0 or less would leave the frame unchanged, so the scaling is skipped.
    if (visible.isEmpty() || item.ImageOpacity <= 0) return;
    BlendBitmap(frame, StretchedPicturePart(item, picture, visible), visible.left(), visible.top(),
                item.ImageOpacity);
}

}  // namespace fw::effects
