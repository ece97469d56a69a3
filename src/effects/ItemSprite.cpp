#include "effects/ItemSprite.h"

#include "effects/WaterMarkKinds.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace fw::effects {

namespace {

// A position v on an axis of `from` pixels as a position on one of `to`
// pixels, rounded down or up.
int Floor(int64_t v, int64_t from, int64_t to) {
    return int(v * to / from);
}
int Ceil(int64_t v, int64_t from, int64_t to) {
    return int((v * to + from - 1) / from);
}
int Round(int64_t v, int64_t from, int64_t to) {
    return int((2 * v * to + from) / (2 * from));
}

}  // namespace

QRect TFrameMapping::ToFrame(const QRect& sourceBox) const {
    const QRect box = sourceBox & Source;
    if (box.isEmpty() || Frame.isEmpty()) return QRect();
    const int64_t left = int64_t(box.left()) - Source.left();
    const int64_t top = int64_t(box.top()) - Source.top();
    const int x0 = Floor(left, Source.width(), Frame.width());
    const int x1 = Ceil(left + box.width(), Source.width(), Frame.width());
    const int y0 = Floor(top, Source.height(), Frame.height());
    const int y1 = Ceil(top + box.height(), Source.height(), Frame.height());
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect TFrameMapping::ToSource(const QRect& frameBox) const {
    if (frameBox.isEmpty() || Frame.isEmpty()) return QRect();
    const int x0 = Round(frameBox.left(), Frame.width(), Source.width());
    const int x1 =
        Round(int64_t(frameBox.left()) + frameBox.width(), Frame.width(), Source.width());
    const int y0 = Round(frameBox.top(), Frame.height(), Source.height());
    const int y1 =
        Round(int64_t(frameBox.top()) + frameBox.height(), Frame.height(), Source.height());
    return QRect(Source.left() + x0, Source.top() + y0, x1 - x0, y1 - y0);
}

TItemSprite MakeItemSprite(const TWmRec& item, const QImage& picture, const TFrameMapping& map) {
    const TWmKindRules& kind = KindRules(item.Kind);
    const QRect visible = kind.Box(item, picture) & map.Source;
    TItemSprite sprite;
    sprite.Box = map.ToFrame(visible);
    if (sprite.Box.isEmpty()) return {};
    const QImage cover = kind.Cover(item, picture, visible);
    // The cover on a clear canvas of exactly the source pixels the sprite's
    // frame pixels show, so that scaling it averages the same places the
    // frame's own scale does and the edge pixels come out partly covered.
    const QRect canvasRect = map.ToSource(sprite.Box);
    QImage canvas(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
    if (cover.isNull() || canvas.isNull()) return {};
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(visible.topLeft() - canvasRect.topLeft(), cover);
    }
    // Smooth scaling averages every source pixel into the smaller picture.
    sprite.Pixels =
        canvas.size() == sprite.Box.size()
            ? canvas
            : canvas.scaled(sprite.Box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (sprite.Pixels.format() != QImage::Format_ARGB32_Premultiplied)
        sprite.Pixels = sprite.Pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sprite.Pixels.isNull()) return {};
    sprite.Opacity = std::clamp(item.*kind.Opacity, 0, 255);
    return sprite;
}

void BlendSprite(QImage& frame, const TItemSprite& sprite) {
    if (sprite.Pixels.isNull() || sprite.Opacity <= 0) return;
    const bool bgr = frame.format() == QImage::Format_BGR888;
    if (!bgr && frame.format() != QImage::Format_RGB888) return;
    const QRect box = sprite.Box & frame.rect();
    if (box.isEmpty()) return;
    // A premultiplied ARGB pixel is B, G, R, A in memory on little-endian
    // machines and A, R, G, B on big-endian ones: read it as a number.
    const int shift[3] = {bgr ? 0 : 16, 8, bgr ? 16 : 0};
    const uint32_t a = uint32_t(sprite.Opacity);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uint8_t* dst = frame.scanLine(y) + qsizetype(box.left()) * 3;
        const auto* src =
            reinterpret_cast<const uint32_t*>(sprite.Pixels.constScanLine(y - sprite.Box.top())) +
            (box.left() - sprite.Box.left());
        for (int x = 0; x < box.width(); ++x, dst += 3) {
            const uint32_t p = src[x];
            const uint32_t alpha = p >> 24;
            if (alpha == 0) continue;
            const uint32_t keep = 255u * 256u - a * alpha;
            for (int c = 0; c < 3; ++c)
                dst[c] =
                    uint8_t((dst[c] * keep + a * 255u * ((p >> shift[c]) & 0xffu)) / (255u * 256u));
        }
    }
}

}  // namespace fw::effects
