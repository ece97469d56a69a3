// The picture as displayed. A video stream may store its pictures turned or
// mirrored, with a display matrix saying how to show them (a phone clip
// stores landscape pixels and a quarter turn), and its pixels may not be
// square (the sample aspect ratio: a 720x576 picture of 64:45 pixels is
// 16:9 on screen). This is the one place that reads both from a stream.
//
// Everything the user sees or sets works on the upright picture: the sizes
// the profile rules and the zoom modes use, the editors' pictures and crop
// frames, the per-frame hook, snapshots and file information. The stream
// decoders hand out pictures already turned upright (TStreamDecoder uses
// TUprightFilter), so the prober's records, the player, the frame grab and
// the conversion all see the same picture, and a converted file needs no
// matrix of its own. The sample aspect ratio then gives the upright
// picture's shape on screen (its display size).
#pragma once

#include "engine/FilterGraph.h"

#include <QSize>
#include <QString>

#include <cstdint>

namespace fw::engine {

struct TPictureShape {
    int StoredWidth = 0, StoredHeight = 0;  // the pictures as decoded
    // How the stored picture is made upright: turned clockwise by Rotation
    // degrees (0, 90, 180 or 270), then, when Mirrored, mirrored left to right.
    int Rotation = 0;
    bool Mirrored = false;
    int AspectNum = 1, AspectDen = 1;  // sample aspect ratio of the upright picture

    bool IsUpright() const { return Rotation == 0 && !Mirrored; }
    bool Sideways() const { return Rotation == 90 || Rotation == 270; }
    // The upright picture in pixels.
    int Width() const { return Sideways() ? StoredHeight : StoredWidth; }
    int Height() const { return Sideways() ? StoredWidth : StoredHeight; }
    // The upright picture with square pixels: what the screen shows.
    QSize DisplaySize() const;
};

// The size a w x h picture of the given sample aspect ratio is shown at:
// its width stretched (or narrowed) by the ratio, its height kept. An
// unknown ratio (0 or negative) counts as square pixels.
QSize DisplaySizeOf(int w, int h, AVRational sampleAspect);

// Reads the turn from a display matrix (FFmpeg's layout): *rotation in
// clockwise degrees, rounded to a quarter turn, and whether the picture is
// mirrored after it. A singular matrix turns nothing.
void TurnOfDisplayMatrix(const int32_t matrix[9], int* rotation, bool* mirrored);

// The stream's picture as displayed: its display matrix and its sample
// aspect ratio (the container's, else the codec's).
TPictureShape PictureShapeOf(const AVStream* stream);

// The filters that turn a stored picture upright (transpose, hflip, vflip);
// empty when it is upright already.
QString UprightFilters(const TPictureShape& shape);

// Turns decoded pictures upright, in place of the frame it is given; frames
// of an upright shape pass untouched. A frame keeps its times and other
// properties, and its rows always run top to bottom in memory (the
// converters after it expect that). One thread at a time.
class TUprightFilter {
  public:
    void SetShape(const TPictureShape& shape) {
        filters_ = UprightFilters(shape);
        graph_ = TFilterGraph();
        w_ = h_ = 0;
        format_ = -1;
    }
    bool TurnsPictures() const { return !filters_.isEmpty(); }
    // Replaces *frame by its upright picture. A negative FFmpeg error when
    // the filters fail (the frame is then empty).
    int Apply(AVFrame* frame, AVRational timeBase);

  private:
    QString filters_;
    TFilterGraph graph_;
    int w_ = 0, h_ = 0, format_ = -1;
};

}  // namespace fw::engine
