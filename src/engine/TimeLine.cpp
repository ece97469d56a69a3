#include "engine/TimeLine.h"

#include <algorithm>
#include <limits>

namespace fw::engine {
namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};
constexpr int64_t kSecond = AV_TIME_BASE;
// Where a file's clock may restart, a jump this large is a restart (the
// threshold the ffmpeg program uses for the same files).
constexpr int64_t kRestartLimit = 10 * kSecond;
// No gap of a file is longer than the file; beyond an hour a gap is damage
// whatever the file claims.
constexpr int64_t kLongestGap = 3600 * kSecond;

// Sums and differences that stay in range whatever a damaged file holds.
int64_t Add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max()
                     : std::numeric_limits<int64_t>::min() + 1;
    return r;
}
int64_t Negate(int64_t a) {
    return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a;
}
int64_t Distance(int64_t a, int64_t b) {
    int64_t d = 0;
    if (__builtin_sub_overflow(a, b, &d) || d == std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::max();
    return d < 0 ? -d : d;
}

int64_t Micros(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, kMicros);
}

}  // namespace

int64_t TTimeLine::JumpLimitFor(const AVFormatContext* input) {
    if (input->iformat && (input->iformat->flags & AVFMT_TS_DISCONT)) return kRestartLimit;
    // A length taken from the time stamps themselves or guessed from the bit
    // rate says nothing about the gaps the file may hold.
    const bool lengthKnown =
        input->duration > 0 && input->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    if (!lengthKnown) return kLongestGap;
    return std::clamp(Add(input->duration, kRestartLimit), kRestartLimit, kLongestGap);
}

void TTimeLine::Reset(int streams, int64_t jumpLimit, int64_t firstFrom, int64_t firstTo) {
    streams_.assign(size_t(std::max(0, streams)), Stream{});
    limit_ = std::max<int64_t>(1, jumpLimit);
    firstFrom_ = firstFrom;
    firstTo_ = std::max(firstFrom, firstTo);
    shift_ = 0;
    last_ = AV_NOPTS_VALUE;
    packets_ = 0;
    discontinuities_ = 0;
    reanchored_ = false;
}

bool TTimeLine::Correct(AVPacket* pkt, AVRational tb) {
    if (pkt->stream_index < 0 || size_t(pkt->stream_index) >= streams_.size() || tb.num <= 0 ||
        tb.den <= 0)
        return false;
    bool changed = false;
    if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE &&
        Distance(Micros(pkt->pts, tb), Micros(pkt->dts, tb)) > limit_) {
        pkt->pts = AV_NOPTS_VALUE;
        changed = true;
    }
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE) return changed;
    ++packets_;

    Stream& s = streams_[size_t(pkt->stream_index)];
    int64_t t = Add(Micros(ts, tb), shift_);
    int64_t target = AV_NOPTS_VALUE;
    if (last_ == AV_NOPTS_VALUE) {
        if (firstFrom_ != AV_NOPTS_VALUE &&
            (t < Add(firstFrom_, -limit_) || t > Add(firstTo_, limit_))) {
            target = firstTo_;
            reanchored_ = true;
        }
    } else if (Distance(t, last_) > limit_ &&
               (s.next == AV_NOPTS_VALUE || Distance(t, s.next) > limit_)) {
        const bool streamInStep = s.next != AV_NOPTS_VALUE && Distance(s.next, last_) <= limit_;
        target = streamInStep ? s.next : last_;
        ++discontinuities_;
    }
    if (target != AV_NOPTS_VALUE) {
        shift_ = Add(shift_, Add(target, Negate(t)));
        t = target;
    }
    if (shift_ != 0) {
        const int64_t move = av_rescale_q(shift_, kMicros, tb);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = Add(pkt->pts, move);
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = Add(pkt->dts, move);
        changed = true;
    }

    // Without a duration the stream's last step stands in for it.
    const int64_t duration = pkt->duration > 0 ? Micros(pkt->duration, tb) : 0;
    const int64_t step = duration > 0               ? duration
                         : s.last != AV_NOPTS_VALUE ? Add(t, Negate(s.last))
                                                    : 0;
    if (step > 0 && step <= limit_) s.step = step;
    s.last = t;
    s.next = Add(t, s.step);
    last_ = t;
    return changed;
}

}  // namespace fw::engine
