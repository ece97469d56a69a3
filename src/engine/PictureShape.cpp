#include "engine/PictureShape.h"

#include "engine/FilterChains.h"

#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
}

namespace fw::engine {

QSize TPictureShape::DisplaySize() const {
    return DisplaySizeOf(Width(), Height(), AVRational{AspectNum, AspectDen});
}

QSize DisplaySizeOf(int w, int h, AVRational sar) {
    if (w <= 0 || h <= 0) return {};
    if (sar.num <= 0 || sar.den <= 0) return QSize(w, h);
    return QSize(std::max(1, int(std::lround(double(w) * sar.num / sar.den))), h);
}

void TurnOfDisplayMatrix(const int32_t matrix[9], int* rotation, bool* mirrored) {
    *rotation = 0;
    *mirrored = false;
    // The upper 2x2 part (16.16 fixed point) says where the picture's axes go.
    const double a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    const double det = a * d - b * c;
    if (det == 0) return;
    // A mirrored matrix is a turn followed by a mirror of the displayed
    // picture's x axis (av_display_matrix_flip's hflip negates that column);
    // undoing the mirror leaves the turn for av_display_rotation_get.
    int32_t turn[9];
    std::copy(matrix, matrix + 9, turn);
    if (det < 0) {
        *mirrored = true;
        turn[0] = -turn[0];
        turn[3] = -turn[3];
        turn[6] = -turn[6];
    }
    const double counterclockwise = av_display_rotation_get(turn);
    if (std::isnan(counterclockwise)) return;
    const int quarters = int(std::lround(-counterclockwise / 90.0));
    *rotation = ((quarters % 4) + 4) % 4 * 90;
}

TPictureShape PictureShapeOf(const AVStream* st) {
    TPictureShape shape;
    if (!st || !st->codecpar) return shape;
    shape.StoredWidth = std::max(0, st->codecpar->width);
    shape.StoredHeight = std::max(0, st->codecpar->height);
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data && size >= 9 * sizeof(int32_t))
        TurnOfDisplayMatrix(reinterpret_cast<const int32_t*>(data), &shape.Rotation,
                            &shape.Mirrored);
    AVRational sar = av_guess_sample_aspect_ratio(nullptr, const_cast<AVStream*>(st), nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
    // A quarter turn turns the pixels' shape as well.
    if (shape.Sideways()) std::swap(sar.num, sar.den);
    shape.AspectNum = sar.num;
    shape.AspectDen = sar.den;
    return shape;
}

QString UprightFilters(const TPictureShape& shape) {
    // Indexed by quarter turns; transpose and hflip write new pictures, vflip
    // only reverses the rows' order (see TUprightFilter::Apply).
    static const char* const kTurned[4] = {"", "transpose=clock", "vflip,hflip",
                                           "transpose=cclock"};
    static const char* const kTurnedAndMirrored[4] = {"hflip", "transpose=cclock_flip", "vflip",
                                                      "transpose=clock_flip"};
    const int quarter = (shape.Rotation / 90) & 3;
    return QString::fromLatin1(shape.Mirrored ? kTurnedAndMirrored[quarter] : kTurned[quarter]);
}

int TUprightFilter::Apply(AVFrame* frame, AVRational timeBase) {
    if (filters_.isEmpty()) return 0;
    if (frame->width != w_ || frame->height != h_ || frame->format != format_) {
        TVideoSourceSpec source;
        source.Width = frame->width;
        source.Height = frame->height;
        source.PixelFormat = frame->format;
        source.TimeBaseNum = timeBase.num;
        source.TimeBaseDen = timeBase.den;
        source.AspectNum = frame->sample_aspect_ratio.num;
        source.AspectDen = frame->sample_aspect_ratio.den;
        w_ = h_ = 0;
        format_ = -1;
        QString unused;  // the caller leaves out a picture the filters do not take
        if (!graph_.Configure(filters_, "buffer", VideoSourceArgs(source), "buffersink", &unused)) {
            av_frame_unref(frame);
            return AVERROR(EINVAL);
        }
        w_ = frame->width;
        h_ = frame->height;
        format_ = frame->format;
    }
    int ret = av_buffersrc_add_frame_flags(graph_.Source(), frame, 0);
    if (ret >= 0) ret = av_buffersink_get_frame(graph_.Sink(), frame);
    if (ret < 0) {
        av_frame_unref(frame);
        return ret;
    }
    if (frame->linesize[0] < 0) {
        // vflip's rows run bottom to top in memory: copy them the right way round.
        FramePtr copy(av_frame_alloc());
        if (!copy) {
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        copy->format = frame->format;
        copy->width = frame->width;
        copy->height = frame->height;
        ret = av_frame_get_buffer(copy.get(), 0);
        if (ret >= 0) ret = av_frame_copy(copy.get(), frame);
        if (ret >= 0) ret = av_frame_copy_props(copy.get(), frame);
        av_frame_unref(frame);
        if (ret < 0) return ret;
        av_frame_move_ref(frame, copy.get());
    }
    return 0;
}

}  // namespace fw::engine
