// The demux thread: reads the file into the packet queues of the video and
// audio decode threads, keeps them filled to a bound, and carries out seeks
// the interface thread requests (a new serial for everything read after).
// PrimeFirstPicture runs before, inside OpenMedia on the interface thread,
// while it alone uses the input and the video decoder: it reads up to the
// first picture (queueing the sound on the way) and hands that picture to the
// picture queue and to GrabCurrentFrame.
#include "engine/Player.h"

#include "engine/PlayerSession.h"
#include "engine/SeekPoint.h"

#include <thread>

namespace fw::engine {
namespace {

// Reading pauses while the packet queues together hold more than this.
constexpr int64_t kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr int kPrimeReadLimit = 2000;  // packets read at most for the first picture
constexpr int kReadErrorLimit = 100;   // consecutive read errors before the file counts as ended

}  // namespace

bool TFFPlayer::PrimeFirstPicture(Session& s) {
    AVFormatContext* ic = s.input.Context();
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) return false;
    for (int reads = 0; reads < kPrimeReadLimit; ++reads) {
        const int r = av_read_frame(ic, pkt.get());
        if (r == AVERROR(EAGAIN)) continue;
        if (r < 0) {
            s.EndStreams();
            s.eof = true;
            return false;
        }
        if (pkt->stream_index == s.audioIndex) {
            s.audioq->Put(pkt.get());
            continue;
        }
        if (pkt->stream_index != s.videoIndex) {
            av_packet_unref(pkt.get());
            continue;
        }
        int sent = s.videoDecoder.Send(pkt.get());
        bool got = false;
        while (sent == AVERROR(EAGAIN) && !got) {
            got = s.videoDecoder.Receive(frame.get()) == 0;
            if (!got) break;
            sent = s.videoDecoder.Send(pkt.get());  // the packet is still ours
        }
        av_packet_unref(pkt.get());
        if (!got) got = s.videoDecoder.Receive(frame.get()) == 0;
        if (got) {
            TFrameQueue::Entry e = s.VideoEntry(frame.get(), 0);
            e.frame.reset(av_frame_alloc());
            av_frame_ref(e.frame.get(), frame.get());
            {
                std::lock_guard lock(stateMutex_);
                currentFrame_ = std::move(frame);
            }
            s.pictq.Push(std::move(e), [](int) { return false; });
            return true;
        }
    }
    return false;
}

void TFFPlayer::DemuxLoop(Session& s) {
    AVFormatContext* ic = s.input.Context();
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) return;
    int errors = 0;
    while (!s.abort) {
        {
            std::unique_lock lock(s.demuxMutex);
            if (s.seekPending) {
                s.seekPending = false;
                const int64_t target = s.seekTarget + s.startTime;
                const int flags = s.seekFlags;
                const int serial = s.requestedSerial.load();
                lock.unlock();
                // An exact seek plays the sound from the target on too.
                const int64_t lead = (flags & kSeekAny) && s.audioq ? kSoundLead : 0;
                int r = SeekForDecoding(ic, s.videoIndex, target, lead);
                if (r < 0)  // nothing at or before the target: the first thing after it
                    r = avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0);
                if (r < 0) Log(QString("%1: seek failed: %2").arg(s.fileName, AvError(r)));
                s.serial = serial;
                {
                    std::lock_guard exact(s.exactMutex);
                    s.exactSerial = serial;
                    s.exactTarget = (flags & kSeekAny) ? target : kNoValue;
                }
                if (s.videoq) s.videoq->Flush(serial);
                if (s.audioq) s.audioq->Flush(serial);
                s.pictq.Wake();  // stale pictures go at once, even while paused
                s.sampq.Wake();
                s.eof = false;
                errors = 0;
                continue;
            }
            int64_t bytes = 0;
            bool enough = true;
            for (TPacketQueue* q : {s.videoq.get(), s.audioq.get()})
                if (q) {
                    bytes += q->Bytes();
                    enough = enough && q->HasEnough();
                }
            if (s.eof || bytes > kMaxQueuedBytes || enough) {
                s.demuxCond.wait_for(lock, std::chrono::milliseconds(kPlayerIdleWaitMs),
                                     [&] { return s.abort.load() || s.seekPending; });
                continue;
            }
        }
        const int r = av_read_frame(ic, pkt.get());
        if (r < 0) {
            if (s.abort) break;
            if (r == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPlayerWaitMs));
                continue;
            }
            const bool atEnd =
                r == AVERROR_EOF || (ic->pb && (ic->pb->eof_reached || ic->pb->error));
            if (!atEnd && ++errors < kReadErrorLimit) continue;
            if (!atEnd || (ic->pb && ic->pb->error))
                Log(QString("%1: %2").arg(s.fileName,
                                          AvError(ic->pb && ic->pb->error ? ic->pb->error : r)));
            s.EndStreams();
            s.eof = true;
            continue;
        }
        errors = 0;
        if (pkt->stream_index == s.videoIndex)
            s.videoq->Put(pkt.get());
        else if (pkt->stream_index == s.audioIndex)
            s.audioq->Put(pkt.get());
        else
            av_packet_unref(pkt.get());
    }
}
}  // namespace fw::engine
