// One input's time line as the conversion reads it: packet time stamps made
// continuous where the file's own are broken, so that one damaged time stamp
// cannot make a conversion fill a day of duplicated frames.
//
// A packet whose decode time lies farther than the jump limit from where the
// file has got to (the latest packet read) and, when its stream has had one,
// from where that stream's last packet ended, is a discontinuity: the time
// line is re-based so the packet lands where its stream (or the file) had got
// to, and the packets after it keep their distances to it. A stream that only
// pauses while the others go on is left alone, since its packets stay near
// the others'. A presentation time farther than the limit from the packet's
// own decode time is dropped (the decoder then takes the decode time). The
// first packet must land near where reading began (the file's start time, or
// anywhere up to the start position after a seek); when it does not, the
// file's start time came from a damaged stamp and the first packet anchors
// the time line there instead.
//
// Files made of pieces that may restart their clocks (MPEG program and
// transport streams) get a limit of 10 seconds; others one that no real gap
// of the file can reach. A file whose stamps are sound passes unchanged, bit
// for bit.
#pragma once

#include "engine/FFmpegPtr.h"

#include <cstdint>
#include <vector>

namespace fw::engine {

class TTimeLine {
  public:
    // The limit for a file: 10 s where the format allows clock restarts,
    // otherwise larger than any gap the file's known length can hold.
    static int64_t JumpLimitFor(const AVFormatContext* input);

    // `streams`: the input's stream count. `firstFrom`..`firstTo`
    // (microseconds of the file's clock): where the first packet may lie.
    void Reset(int streams, int64_t jumpLimit, int64_t firstFrom, int64_t firstTo);

    // Moves the packet's time stamps into the time line (`tb`: its stream's
    // time base). True when the packet was moved or its presentation time
    // dropped.
    bool Correct(AVPacket* pkt, AVRational tb);

    // Packets with a time stamp seen since Reset.
    int64_t Packets() const { return packets_; }
    int Discontinuities() const { return discontinuities_; }
    // Whether the first packet re-anchored the time line (the file's start
    // time and length are then not to be trusted).
    bool Reanchored() const { return reanchored_; }

  private:
    struct Stream {
        int64_t last = AV_NOPTS_VALUE;  // its last packet's time, microseconds
        int64_t next = AV_NOPTS_VALUE;  // where that packet ended
        int64_t step = 0;               // its packets' duration, or distance
    };
    std::vector<Stream> streams_;
    int64_t limit_ = 0;
    int64_t firstFrom_ = AV_NOPTS_VALUE, firstTo_ = AV_NOPTS_VALUE;
    int64_t shift_ = 0;  // added to every time stamp, microseconds
    int64_t last_ = AV_NOPTS_VALUE;
    int64_t packets_ = 0;
    int discontinuities_ = 0;
    bool reanchored_ = false;
};

}  // namespace fw::engine
