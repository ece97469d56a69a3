// Still pictures from a file: the decoded frame nearest a time,
// upright at the source size (PictureShape.h), as bytes blue, green, red.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace fw::engine {

// `micros` counts from the start of the file. A time past the last frame
// gives the last frame. *frameTime (when given) receives the time of the
// frame it gives, also counted from the start of the file. *displaySize
// (when given) receives the size the picture is shown at (square pixels;
// the frame's own size unless its pixels are not square). False with *error
// set when the file has no decodable video, or when the picture (with the
// copies the caller makes to draw on it and write it) would not fit in the
// free memory (engine/MemoryNeeds.h).
bool GrabFrameAt(const QString& file, int64_t micros, QImage* bgrFrame, QString* error,
                 int64_t* frameTime = nullptr, QSize* displaySize = nullptr);

}  // namespace fw::engine
