/*
 * Turns a decoded frame into a QImage of 24-bit BGR rows, at the frame's own size or at a
 * requested one. A BGR24 frame already at the wanted size is copied straight from its own rows.
 * Anything else goes through a libswscale context into a padded frame, whose rows are then copied
 * out. That context is kept in `cache` when the caller passes one, or else is freed on return.
 */
#include "engine/FrameImage.h"

#include <cstring>

namespace fw::engine {

bool FrameToBgrImage(const AVFrame* f, QImage* out, SwsPtr* cache, QSize size) {
    if (!f || f->width <= 0 || f->height <= 0 || !out) return false;
    const int w = size.isEmpty() ? f->width : size.width();
    const int h = size.isEmpty() ? f->height : size.height();
    QImage image(w, h, QImage::Format_BGR888);
    if (image.isNull()) return false;
    const uint8_t* rows = f->data[0];
    int stride = f->linesize[0];
    FramePtr bgr;
    // Any change of format or size needs the converter; an empty `size` keeps the frame's own
    // width and height.
    if (f->format != AV_PIX_FMT_BGR24 || w != f->width || h != f->height) {
        SwsPtr local;
        SwsPtr& sws = cache ? *cache : local;
        sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, AVPixelFormat(f->format),
                                       w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                       nullptr));
        bgr.reset(av_frame_alloc());
        if (!sws || !bgr) return false;
        bgr->format = AV_PIX_FMT_BGR24;
        bgr->width = w;
        bgr->height = h;
        if (av_frame_get_buffer(bgr.get(), 0) < 0) return false;  // padded like decoder frames
        if (sws_scale(sws.get(), f->data, f->linesize, 0, f->height, bgr->data, bgr->linesize) <= 0)
            return false;
        rows = bgr->data[0];
        stride = bgr->linesize[0];
    }
    // Only w * 3 bytes of each row are copied, because the source stride may be wider than the
    // picture.
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), rows + ptrdiff_t(y) * stride, size_t(w) * 3);
    *out = std::move(image);
    return true;
}

}  // namespace fw::engine
