// What a conversion or a snapshot holds in memory at its peak, worked out from
// the picture sizes before any picture is made, so that work that cannot fit
// is refused with a figure instead of driving the machine into swap or the
// out-of-memory killer.
//
// The counts come from measured peaks (FFmpeg 5.1 on two cores) with a little
// room: x264 holds some seventy pictures (its look-ahead and the frames it
// works on), xvid some twenty-four, the other encoders and the filters
// sixteen, a decoder ten; a snapshot holds the decoded picture twice and its
// 24-bit copy once, a stretched copy of 24 bits and the 32-bit one it is
// scaled through when its pixels are not square, and the saved file in
// memory.
//
// Pure functions of the sizes; any thread.
#pragma once

#include <QSize>
#include <QString>

#include <cstdint>

namespace fw::engine {

// One picture of that size and FFmpeg pixel format, in bytes (4 bytes a pixel
// when the format is unknown).
int64_t PictureBytes(int width, int height, int pixelFormat);

struct TConversionPictures {
    int64_t Source = 0;  // one decoded source picture, bytes
    int64_t Output = 0;  // one picture as the encoder takes it, bytes
    QString Encoder;     // the encoder's name, e.g. "libx264"
    // The per-frame hook works on 24-bit copies of the source picture.
    int64_t HookedPixels = 0;
};
int64_t ConversionMemory(const TConversionPictures& pictures);

// The size a snapshot saves a width x height picture at when it is shown at
// `display` (its pixels not square): the display size, its long side held to
// kMaxSnapshotStretch times the picture's long side with its shape kept, so
// that a hostile pixel aspect (255:1) cannot make a picture hundreds of
// thousands of pixels wide. The picture's own size when `display` is empty.
inline constexpr int kMaxSnapshotStretch = 4;
QSize SnapshotPictureSize(QSize picture, QSize display);

// A snapshot of a width x height picture decoded into `decodedPicture` bytes
// and saved at `saved` (SnapshotPictureSize; empty: its own size).
int64_t SnapshotMemory(int64_t decodedPicture, int width, int height, QSize saved = {});

}  // namespace fw::engine
