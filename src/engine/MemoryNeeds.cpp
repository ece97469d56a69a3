#include "engine/MemoryNeeds.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace fw::engine {

namespace {

// The libraries, the program and the streams' buffers before any picture.
constexpr int64_t kBase = int64_t(100) << 20;
constexpr int64_t kDecoderPictures = 10;
constexpr int64_t kHookPictures = 4;

int64_t EncoderPictures(const QString& encoder) {
    if (encoder.startsWith(QLatin1String("libx264"))) return 72;
    if (encoder == QLatin1String("libxvid")) return 24;
    return 16;
}

}  // namespace

int64_t PictureBytes(int width, int height, int pixelFormat) {
    if (width <= 0 || height <= 0) return 0;
    const int bytes = av_image_get_buffer_size(AVPixelFormat(pixelFormat), width, height, 1);
    return bytes > 0 ? bytes : int64_t(width) * height * 4;
}

int64_t ConversionMemory(const TConversionPictures& p) {
    return kBase + p.Source * kDecoderPictures + p.Output * EncoderPictures(p.Encoder) +
           p.HookedPixels * 3 * kHookPictures;
}

int64_t SnapshotMemory(int64_t decodedPicture, int width, int height) {
    return kBase + decodedPicture * 2 + int64_t(std::max(0, width)) * std::max(0, height) * 3;
}

}  // namespace fw::engine
