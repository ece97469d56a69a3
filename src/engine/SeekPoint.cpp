#include "engine/SeekPoint.h"

#include "engine/FFmpegPtr.h"
#include "engine/MediaInput.h"

#include <algorithm>
#include <cstring>

namespace fw::engine {
namespace {

constexpr int64_t kFirstStepBack = AV_TIME_BASE;  // the second try lands a second earlier
constexpr int kLookAheadPackets = 50000;          // read at most, looking for a key frame

// Where the first key frame after a landing lies.
struct TKeyFrame {
    int result = 0;      // < 0: reading failed (other than at the end)
    bool found = false;  // at or before the time asked
    int64_t pos = -1;    // its byte position
};

// Reads on from where a seek landed to the first key frame of the stream;
// found when it lies at or before `latest` (microseconds).
TKeyFrame FirstKeyFrame(AVFormatContext* ic, int index, int64_t latest) {
    TKeyFrame key;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) {
        key.result = AVERROR(ENOMEM);
        return key;
    }
    const AVRational tb = ic->streams[index]->time_base;
    for (int reads = 0; reads < kLookAheadPackets; ++reads) {
        const int r = av_read_frame(ic, pkt.get());
        if (r == AVERROR(EAGAIN)) continue;
        if (r < 0) {
            if (r != AVERROR_EOF && !(ic->pb && ic->pb->eof_reached)) key.result = r;
            return key;
        }
        const bool video = pkt->stream_index == index;
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        const bool isKey = pkt->flags & AV_PKT_FLAG_KEY;
        const int64_t pos = pkt->pos;
        av_packet_unref(pkt.get());
        if (!video || ts == AV_NOPTS_VALUE) continue;
        const int64_t t = ToMicros(ts, tb);
        if (isKey) {
            key.found = t <= latest && pos >= 0;
            key.pos = pos;
            return key;
        }
        if (t > latest) return key;  // the first decodable picture comes too late
    }
    return key;
}

int SeekToBeginning(AVFormatContext* ic) {
    return av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE);
}

}  // namespace

bool BeforeAStreamStarts(const AVFormatContext* ic, int64_t at) {
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC) || st->start_time == AV_NOPTS_VALUE)
            continue;
        if (ToMicros(st->start_time, st->time_base) > at) return true;
    }
    return false;
}

bool SeeksByTimeStamps(const AVFormatContext* ic) {
    const AVInputFormat* f = ic ? ic->iformat : nullptr;
    // Ogg restarts its clock too, but its granule positions lead its seek to
    // the right page.
    return f && (f->flags & AVFMT_TS_DISCONT) && !(f->flags & AVFMT_NO_BYTE_SEEK) &&
           std::strcmp(f->name, "ogg") != 0 && ic->pb && (ic->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

int SeekForDecoding(AVFormatContext* ic, int videoIndex, int64_t target, int64_t lead) {
    if (videoIndex < 0 || videoIndex >= int(ic->nb_streams) || !SeeksByTimeStamps(ic))
        return avformat_seek_file(ic, -1, INT64_MIN, target, target, 0);
    const int64_t latest = target - std::max<int64_t>(0, lead);
    const int64_t first = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    for (int64_t back = 0;; back = back ? 2 * back : kFirstStepBack) {
        const int64_t at = latest - back;
        if (at <= first) return SeekToBeginning(ic);
        if (avformat_seek_file(ic, -1, INT64_MIN, at, at, 0) < 0) continue;
        const TKeyFrame key = FirstKeyFrame(ic, videoIndex, latest);
        if (key.result < 0) return key.result;
        if (key.found) return av_seek_frame(ic, -1, key.pos, AVSEEK_FLAG_BYTE);
    }
}

}  // namespace fw::engine
