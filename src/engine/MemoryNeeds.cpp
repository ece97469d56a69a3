/*
 * Estimates the peak memory of a conversion or a snapshot from picture byte sizes alone. A
 * conversion costs a fixed base plus each picture size times the number of such pictures its
 * decoder, encoder and hook hold at once. A snapshot costs the base plus its decoded, 24-bit,
 * stretched and saved copies.
 */
#include "engine/MemoryNeeds.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace fw::engine {

namespace {

// The libraries, the program and the streams' buffers before any picture.
constexpr int64_t kBase = int64_t(100) << 20;
constexpr int64_t kDecoderPictures = 10;
constexpr int64_t kHookPictures = 4;

// A prefix match, so every encoder name starting with "libx264" gets 72 pictures; "libxvid" must
// match exactly, and any other name gets 16.
int64_t EncoderPictures(const QString& encoder) {
    if (encoder.startsWith(QLatin1String("libx264"))) return 72;
    if (encoder == QLatin1String("libxvid")) return 24;
    return 16;
}

}  // namespace

int64_t PictureBytes(int width, int height, int pixelFormat) {
    if (width <= 0 || height <= 0) return 0;
    const int bytes = av_image_get_buffer_size(AVPixelFormat(pixelFormat), width, height, 1);
    // av_image_get_buffer_size gives a negative error for an unknown format, so the size falls
    // back to 4 bytes a pixel: 1920x1080 gives 8294400.
    return bytes > 0 ? bytes : int64_t(width) * height * 4;
}

int64_t ConversionMemory(const TConversionPictures& p) {
    // Example with no hook, libx264, and 1920x1080 yuv420p pictures of 3110400 bytes in and out:
    // 104857600 + 31104000 + 223948800 = 359910400 bytes.
    return kBase + p.Source * kDecoderPictures + p.Output * EncoderPictures(p.Encoder) +
           p.HookedPixels * 3 * kHookPictures;
}

QSize SnapshotPictureSize(QSize picture, QSize display) {
    if (display.isEmpty() || picture.isEmpty()) return picture;
    const double longest = std::max(display.width(), display.height());
    const double bound = double(kMaxSnapshotStretch) * std::max(picture.width(), picture.height());
    // Example: a 100x100 picture shown at 1000x100 has longest 1000 and bound 400, so it is scaled
    // by 0.4 to 400x40.
    if (longest <= bound) return display;
    const double scale = bound / longest;
    // The std::max keeps a very thin side from rounding to 0 pixels.
    return QSize(std::max(1, int(std::lround(display.width() * scale))),
                 std::max(1, int(std::lround(display.height() * scale))));
}

int64_t SnapshotMemory(int64_t decodedPicture, int width, int height, QSize saved) {
    const QSize picture(std::max(0, width), std::max(0, height));
    if (saved.isEmpty()) saved = picture;
    const int64_t pixels = int64_t(picture.width()) * picture.height();
    const int64_t savedPixels = int64_t(saved.width()) * saved.height();
    // Only a stretched save pays for the 32-bit and 24-bit stretched copies.
    const int64_t stretched = saved != picture ? savedPixels * (4 + 3) : 0;
    return kBase + decodedPicture * 2 + pixels * 3 + stretched + savedPixels * 3;
}

}  // namespace fw::engine
