#include "engine/FrameGrab.h"

#include "engine/FrameImage.h"
#include "engine/MediaInput.h"
#include "engine/MemoryNeeds.h"
#include "engine/PictureShape.h"
#include "engine/SeekPoint.h"
#include "platform/Memory.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace fw::engine {

bool GrabFrameAt(const QString& file, int64_t micros, QImage* bgrFrame, QString* error,
                 int64_t* frameTime, QSize* displaySize) {
    QString localError;
    QString* err = error ? error : &localError;
    TMediaInput input;
    if (!input.Open(file, {}, nullptr, nullptr, err)) return false;
    const int index = input.BestStream(AVMEDIA_TYPE_VIDEO);
    if (index < 0) {
        *err = "no video stream.";
        return false;
    }
    AVFormatContext* ic = input.Context();
    const AVStream* st = ic->streams[index];
    TStreamDecoder dec;
    Dict opts;
    if (!dec.Open(st, &opts, err)) return false;
    // Refused before the picture is decoded when it cannot fit.
    const AVCodecContext* dc = dec.Context();
    // The upright picture, as the snapshot is saved from it.
    const TPictureShape shape = PictureShapeOf(st);
    const QSize saved =
        SnapshotPictureSize(QSize(shape.Width(), shape.Height()), shape.DisplaySize());
    if (const QString refusal = platform::MemoryRefusal(
            QString("A snapshot of a %1x%2 picture").arg(dc->width).arg(dc->height),
            SnapshotMemory(PictureBytes(dc->width, dc->height, dc->pix_fmt), shape.Width(),
                           shape.Height(), saved),
            platform::AvailableMemory());
        !refusal.isEmpty()) {
        *err = refusal;
        return false;
    }
    micros = std::max<int64_t>(0, micros);
    const int64_t target = micros + input.StartTime();
    if (micros > 0 && SeekForDecoding(ic, index, target) < 0) {
        // The file stays at its start: every frame up to the time is decoded,
        // which is slower but finds the same frame.
    }
    auto give = [&](const AVFrame* f) {
        if (frameTime) *frameTime = ToMicros(f->pts, st->time_base) - input.StartTime();
        if (displaySize) *displaySize = DisplaySizeOf(f->width, f->height, f->sample_aspect_ratio);
        if (FrameToBgrImage(f, bgrFrame)) return true;
        *err = "cannot convert the frame";
        return false;
    };
    const int64_t targetTs = av_rescale_q(target, AVRational{1, AV_TIME_BASE}, st->time_base);

    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr last(av_frame_alloc());
    if (!pkt || !frame || !last) {
        *err = AvError(AVERROR(ENOMEM));
        return false;
    }
    bool draining = false;
    int lastError = 0;
    for (;;) {
        if (!draining) {
            const int r = av_read_frame(ic, pkt.get());
            if (r < 0) {
                draining = true;
                dec.Send(nullptr);
            } else {
                if (pkt->stream_index == index) {
                    const int s = dec.Send(pkt.get());
                    if (s < 0 && s != AVERROR(EAGAIN)) lastError = s;
                }
                av_packet_unref(pkt.get());
            }
        }
        for (;;) {
            const int r = dec.Receive(frame.get());
            if (r == AVERROR(EAGAIN)) break;
            if (r < 0) {
                if (r != AVERROR_EOF) lastError = r;
                if (draining || r == AVERROR_EOF) {
                    if (last->buf[0]) return give(last.get());
                    *err = lastError ? AvError(lastError) : QString("no frame could be decoded.");
                    return false;
                }
                break;
            }
            if (frame->pts >= targetTs) {
                // The nearer of this frame and the one before (the earlier on
                // a tie): the frame at the time at a steady rate, and at a
                // variable one never a later frame than the one on screen
                // when that is the closer.
                if (last->buf[0] && last->pts != AV_NOPTS_VALUE &&
                    targetTs - last->pts <= frame->pts - targetTs)
                    return give(last.get());
                return give(frame.get());
            }
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
        }
    }
}

}  // namespace fw::engine
