// The time line repair on its own: sound time stamps pass unchanged, a jump
// far beyond the limit is re-based so the stream goes on where it was, a
// stream that only pauses is left alone, and a damaged first stamp does not
// move the file away from where reading began.
#include "engine/TimeLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace fw::engine {
namespace {

constexpr AVRational kMs{1, 1000};  // the packets' time base: milliseconds
constexpr int64_t kNone = AV_NOPTS_VALUE;
constexpr int64_t kLimit = 10'000'000;  // 10 s, in microseconds

struct Packet {
    int stream;
    int64_t dts, pts;  // milliseconds
    int64_t duration = 0;
};

struct TimeLineCase {
    const char* name;
    std::vector<Packet> in;
    std::vector<Packet> out;  // the same packets after Correct
    int discontinuities;
    bool reanchored = false;
};

void PrintTo(const TimeLineCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeLineTable : public ::testing::TestWithParam<TimeLineCase> {};

TEST_P(TimeLineTable, CorrectsOnlyWhatIsBroken) {
    const TimeLineCase& c = GetParam();
    TTimeLine line;
    line.Reset(2, kLimit, 0, 0);
    PacketPtr pkt(av_packet_alloc());
    ASSERT_TRUE(pkt);
    ASSERT_EQ(c.in.size(), c.out.size());
    for (size_t i = 0; i < c.in.size(); ++i) {
        SCOPED_TRACE(i);
        pkt->stream_index = c.in[i].stream;
        pkt->dts = c.in[i].dts;
        pkt->pts = c.in[i].pts;
        pkt->duration = c.in[i].duration;
        line.Correct(pkt.get(), kMs);
        EXPECT_EQ(pkt->dts, c.out[i].dts);
        EXPECT_EQ(pkt->pts, c.out[i].pts);
    }
    EXPECT_EQ(line.Discontinuities(), c.discontinuities);
    EXPECT_EQ(line.Reanchored(), c.reanchored);
    EXPECT_EQ(line.Packets(), int64_t(c.in.size()));
}

constexpr int64_t kHour = 3'600'000;  // milliseconds

// Stream 1 pauses for half a minute while stream 0 goes on.
const std::vector<Packet> kPausing = {
    {1, 0, 0, 20},        {0, 0, 0, 0},         {0, 5000, 5000, 0},
    {0, 10000, 10000, 0}, {0, 15000, 15000, 0}, {0, 20000, 20000, 0},
    {0, 25000, 25000, 0}, {0, 30000, 30000, 0}, {1, 30010, 30010, 20},
};

const TimeLineCase kCases[] = {
    {"SoundStampsPassUnchanged",
     {{0, 0, 40, 40}, {1, 0, 0, 23}, {0, 40, 80, 40}, {1, 23, 23, 23}, {0, 80, 120, 40}},
     {{0, 0, 40, 40}, {1, 0, 0, 23}, {0, 40, 80, 40}, {1, 23, 23, 23}, {0, 80, 120, 40}},
     0},
    // A clock restart an hour ahead: the stream goes on from where its last
    // packet ended, and the other stream follows by the same shift.
    {"ForwardJumpIsRebased",
     {{0, 0, 0, 40},
      {0, 40, 40, 40},
      {0, kHour + 1000, kHour + 1000, 40},
      {1, kHour + 1010, kHour + 1010, 20},
      {0, kHour + 1040, kHour + 1040, 40}},
     {{0, 0, 0, 40}, {0, 40, 40, 40}, {0, 80, 80, 40}, {1, 90, 90, 20}, {0, 120, 120, 40}},
     1},
    {"BackwardJumpIsRebased",
     {{0, 0, 0, 40}, {0, 40, 40, 40}, {0, -kHour, -kHour, 40}, {0, 40 - kHour, 40 - kHour, 40}},
     {{0, 0, 0, 40}, {0, 40, 40, 40}, {0, 80, 80, 40}, {0, 120, 120, 40}},
     1},
    // One stream pauses for half a minute while the other goes on: nothing moves.
    {"APausingStreamIsLeftAlone", kPausing, kPausing, 0},
    // A presentation time a day from its decode time is dropped.
    {"AFarPresentationTimeIsDropped",
     {{0, 0, 0, 40}, {0, 40, 24 * kHour, 40}, {0, 80, 80, 40}},
     {{0, 0, 0, 40}, {0, 40, kNone, 40}, {0, 80, 80, 40}},
     0},
    // The damaged first stamp of the day-long file: the first packet lies far
    // before where reading began; the data after it stays where it was.
    {"ADamagedFirstStampDoesNotMoveTheFile",
     {{0, -23 * kHour, -23 * kHour, 40}, {1, 0, 0, 20}, {0, 40, 40, 40}, {1, 20, 20, 20}},
     {{0, 0, 0, 40}, {1, 0, 0, 20}, {0, 40, 40, 40}, {1, 20, 20, 20}},
     1,
     true},
};

INSTANTIATE_TEST_SUITE_P(Engine, TimeLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw::engine
