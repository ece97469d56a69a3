// The time line's re-basing against packets whose time stamps, durations,
// streams and time bases come from the input. Beyond what the sanitizers
// catch (overflow on a damaged stamp), it checks the promise that a file
// whose stamps are sound passes unchanged, bit for bit: while every packet
// so far lay within the jump limit of where the file had got to, nothing may
// move.
#include "engine/TimeLine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

int64_t Micros(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, kMicros);
}

// Far enough from the ends of the 64-bit range that no sum the time line
// makes saturates: a stamp beyond it is damage in any file.
bool Fits(__int128 v) {
    return v > -(__int128(1) << 62) && v < (__int128(1) << 62);
}

// |a - b| <= limit without overflow.
bool Near(int64_t a, int64_t b, int64_t limit) {
    const __int128 d = __int128(a) - __int128(b);
    return (d < 0 ? -d : d) <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int streams = in.ConsumeIntegralInRange(1, 6);
    const int64_t limit = in.ConsumeBool() ? 10 * int64_t(AV_TIME_BASE)
                                           : in.ConsumeIntegralInRange<int64_t>(1, INT64_MAX);
    const int64_t firstFrom = in.ConsumeIntegral<int64_t>();
    const int64_t firstTo = in.ConsumeIntegral<int64_t>();
    std::vector<AVRational> bases(static_cast<size_t>(streams));
    for (AVRational& tb : bases)
        tb = in.ConsumeBool() ? AVRational{1, 90000}
                              : AVRational{in.ConsumeIntegralInRange(1, 1000000),
                                           in.ConsumeIntegralInRange(1, 1000000000)};

    fw::engine::TTimeLine line;
    line.Reset(streams, limit, firstFrom, firstTo);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return 0;
    int64_t latest = AV_NOPTS_VALUE;
    const int64_t lo = firstFrom, hi = std::max(firstFrom, firstTo);
    // Every packet so far within the rules of a sound file.
    bool sound = Fits(__int128(lo) - limit) && Fits(__int128(hi) + limit);
    while (in.remaining_bytes() > 0) {
        const int stream = in.ConsumeIntegralInRange(0, streams);  // one past the end, too
        const AVRational tb = bases[size_t(std::min(stream, streams - 1))];
        pkt->stream_index = stream;
        pkt->dts = in.ConsumeBool() ? AV_NOPTS_VALUE : in.ConsumeIntegral<int64_t>();
        pkt->pts = in.ConsumeBool() ? pkt->dts : in.ConsumeIntegral<int64_t>();
        pkt->duration = in.ConsumeIntegral<int32_t>();
        const int64_t dts = pkt->dts, pts = pkt->pts;
        const bool changed = line.Correct(pkt, tb);

        if (stream >= streams) {
            if (changed || pkt->dts != dts || pkt->pts != pts) std::abort();
            continue;
        }
        const int64_t ts = dts != AV_NOPTS_VALUE ? dts : pts;
        if (ts == AV_NOPTS_VALUE) continue;
        if (pts != AV_NOPTS_VALUE && (!Fits(Micros(pts, tb)) || !Fits(pts))) sound = false;
        if (pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE &&
            !Near(Micros(pts, tb), Micros(dts, tb), limit))
            sound = false;
        const int64_t t = Micros(ts, tb);
        if (!Fits(t) || !Fits(ts)) sound = false;
        if (latest == AV_NOPTS_VALUE) {
            if (__int128(t) < __int128(lo) - limit || __int128(t) > __int128(hi) + limit)
                sound = false;
        } else if (!Near(t, latest, limit)) {
            sound = false;
        }
        latest = t;
        if (sound && (changed || pkt->dts != dts || pkt->pts != pts)) std::abort();
    }
    av_packet_free(&pkt);
    return 0;
}
