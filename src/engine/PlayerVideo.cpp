// The video decode thread: decodes the packets the demux thread queues into
// pictures for the picture thread (at most three waiting). After a seek it
// starts over under the new serial; for an exact seek it drops the pictures
// before the target, decoding only those later pictures refer to.
#include "engine/Player.h"

#include "engine/PlayerSession.h"

namespace fw::engine {

void TFFPlayer::VideoDecodeLoop(Session& s) {
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr last(av_frame_alloc());  // the latest picture an exact seek dropped
    if (!pkt || !frame || !last) return;
    AVCodecContext* ctx = s.videoDecoder.Context();
    const AVRational tb = s.videoStream->time_base;
    int serial = 0;  // OpenMedia decoded the first picture under serial 0
    int64_t target = kNoValue;
    bool queued = true;
    bool errorLogged = false;
    auto stale = [&](int entrySerial) { return s.abort || entrySerial != s.videoq->Serial(); };
    auto take = [&](AVFrame* f) {
        TFrameQueue::Entry e = s.VideoEntry(f, serial);
        if (target != kNoValue && e.pts + e.duration <= target) {
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), f);
            return;
        }
        target = kNoValue;
        e.frame.reset(av_frame_alloc());
        if (!e.frame) return;
        av_frame_move_ref(e.frame.get(), f);
        queued = true;
        s.pictq.Push(std::move(e), stale);
    };
    auto receiveAll = [&] {
        while (!s.abort && s.videoDecoder.Receive(frame.get()) == 0) take(frame.get());
    };
    while (!s.abort) {
        bool end = false;
        int packetSerial = 0;
        if (!s.videoq->Get(pkt.get(), &end, &packetSerial)) break;
        if (packetSerial != serial) {
            s.videoDecoder.Flush();
            serial = packetSerial;
            target = s.ExactTarget(serial);
            queued = false;
            av_frame_unref(last.get());
        }
        if (end) {
            s.videoDecoder.Send(nullptr);
            receiveAll();
            // Asked for a time past the last picture: show the last one.
            if (!queued && last->buf[0]) {
                target = kNoValue;
                take(last.get());
            }
            s.videoDoneSerial = serial;
            s.videoDecoder.Flush();
            continue;
        }
        // Pictures nothing refers to are not even decoded while an exact seek
        // drops them anyway.
        const bool dropped = target != kNoValue && pkt->pts != AV_NOPTS_VALUE &&
                             ToMicros(pkt->pts, tb) + s.frameDuration <= target;
        ctx->skip_frame = dropped ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        int r = s.videoDecoder.Send(pkt.get());
        while (r == AVERROR(EAGAIN) && !s.abort) {
            if (s.videoDecoder.Receive(frame.get()) != 0) break;
            take(frame.get());
            r = s.videoDecoder.Send(pkt.get());
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF && !errorLogged) {
            errorLogged = true;
            Log(QString("%1: error while decoding the video: %2").arg(s.fileName, AvError(r)));
        }
        av_packet_unref(pkt.get());
        receiveAll();
    }
}

}  // namespace fw::engine
