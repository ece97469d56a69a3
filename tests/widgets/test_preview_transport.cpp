// The preview transport without a window: the position bar's places and
// times at the edges, the buttons of each state, and the state a window's
// player goes through (on a player that has no file, whose operations do
// nothing, so only the transport's own state is watched).
#include "widgets/PreviewTransport.h"

#include "engine/Player.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

constexpr int64_t kSec = 1000000;

TEST(PreviewTransport, BarPlacesAndTimesAtTheEdges) {
    struct Case {
        int64_t time, duration;
        int maximum, place;
    };
    const Case places[] = {
        {10 * kSec, 60 * kSec, 568, 94},  // 568 x 10 div 60, truncated
        {60 * kSec, 60 * kSec, 568, 568},
        {61 * kSec, 60 * kSec, 568, 568},  // past the end: the last place
        {-1, 60 * kSec, 568, 0},
        {5 * kSec, 0, 568, 0},  // no duration: no place but the first
        {5 * kSec, -1, 568, 0},
        {5 * kSec, 60 * kSec, 0, 0},                     // an empty bar
        {int64_t(1) << 50, int64_t(1) << 50, 256, 256},  // no overflow on long files
    };
    for (const Case& c : places)
        EXPECT_EQ(BarPositionOf(c.time, c.duration, c.maximum), c.place)
            << c.time << " of " << c.duration << " on " << c.maximum;

    struct Back {
        int place, maximum;
        int64_t duration, time;
    };
    const Back times[] = {
        {284, 568, 60 * kSec, 30 * kSec},
        {568, 568, 60 * kSec, 60 * kSec},
        {0, 568, 60 * kSec, 0},
        {1, 3, 1000, 333},  // truncated
        {100, 568, 0, 0},   // no duration: the start
        {100, 0, 60 * kSec, 0},
    };
    for (const Back& b : times)
        EXPECT_EQ(TimeOfBarPosition(b.place, b.maximum, b.duration), b.time)
            << b.place << " of " << b.maximum;

    // A place taken from a time leads back to that time, or just before it.
    for (const int64_t t : {int64_t(0), 7 * kSec, 59 * kSec}) {
        const int64_t back = TimeOfBarPosition(BarPositionOf(t, 60 * kSec, 568), 568, 60 * kSec);
        EXPECT_LE(back, t);
        EXPECT_GT(back, t - 60 * kSec / 568 - 1);
    }
}

TEST(PreviewTransport, NearestSecondsRoundHalvesToEven) {
    const std::pair<int64_t, int32_t> cases[] = {{0, 0},         {499999, 0},       {500000, 0},
                                                 {1500000, 2},   {2500000, 2},      {2500001, 3},
                                                 {-1500000, -2}, {3599600000, 3600}};
    for (const auto& [micros, seconds] : cases) EXPECT_EQ(NearestSecond(micros), seconds) << micros;
}

TEST(PreviewTransport, ButtonsOfEachState) {
    using S = TTransportState;
    // play, pause, stop, capture, bar (none: as it was)
    const std::pair<S, TTransportButtons> table[] = {
        {S::Closed, {true, false, false, false, false}},
        {S::Ended, {true, false, false, false, false}},
        {S::Unplayable, {false, false, false, false, false}},
        {S::Playing, {false, true, true, true, true}},
        {S::Paused, {true, false, true, true, std::nullopt}},
    };
    for (const auto& [state, buttons] : table) EXPECT_EQ(ButtonsOf(state), buttons) << int(state);
}

// A player without a file: every operation the transport calls does nothing.
class TransportStates : public ::testing::Test {
  protected:
    engine::TFFPlayer player;
    const QString missing = "/nonexistent/clip.mp4";
};

TEST_F(TransportStates, OpenPausePlayEndAndClose) {
    TPreviewTransport t(player);
    EXPECT_EQ(t.State(), TTransportState::Closed);
    EXPECT_TRUE(t.IsStopped());
    EXPECT_FALSE(t.Continue());  // nothing open to continue

    EXPECT_FALSE(t.Open(missing, nullptr));
    EXPECT_EQ(t.State(), TTransportState::Unplayable);
    EXPECT_EQ(t.Buttons(), ButtonsOf(TTransportState::Unplayable));
    EXPECT_FALSE(t.IsStopped());
    EXPECT_FALSE(t.Continue());
    EXPECT_EQ(t.State(), TTransportState::Unplayable);

    t.Pause();
    EXPECT_EQ(t.State(), TTransportState::Paused);
    EXPECT_TRUE(t.Continue());
    EXPECT_EQ(t.State(), TTransportState::Playing);
    EXPECT_TRUE(t.Continue());  // still playing

    // Only the end changes the state; the player's pause reports do not.
    EXPECT_FALSE(t.StateReported(engine::TPlayState::psPause));
    EXPECT_FALSE(t.StateReported(engine::TPlayState::psStop));
    EXPECT_EQ(t.State(), TTransportState::Playing);
    EXPECT_TRUE(t.StateReported(engine::TPlayState::psEnd));
    EXPECT_EQ(t.State(), TTransportState::Ended);
    EXPECT_TRUE(t.IsStopped());
    EXPECT_FALSE(t.StateReported(engine::TPlayState::psPause));  // the rewind's pause
    EXPECT_EQ(t.State(), TTransportState::Ended);
    // Play at the end goes on from the start.
    EXPECT_TRUE(t.Continue());
    EXPECT_EQ(t.State(), TTransportState::Playing);

    t.Close(true);
    EXPECT_EQ(t.State(), TTransportState::Closed);
    EXPECT_FALSE(t.Continue());
}

TEST_F(TransportStates, PauseReportsFollowedLeaveTheEndPaused) {
    TPreviewTransport t(player, {.EndSeeksKeyFrame = true, .FollowPauseReports = true});
    t.Pause();
    EXPECT_FALSE(t.StateReported(engine::TPlayState::psPause));  // paused already
    EXPECT_TRUE(t.Continue());
    EXPECT_TRUE(t.StateReported(engine::TPlayState::psEnd));
    EXPECT_EQ(t.State(), TTransportState::Ended);
    EXPECT_TRUE(t.StateReported(engine::TPlayState::psPause));
    EXPECT_EQ(t.State(), TTransportState::Paused);
    EXPECT_FALSE(t.IsStopped());
}

TEST_F(TransportStates, AnUnplayableFileLooksAsTheWindowWants) {
    for (const TTransportState looks :
         {TTransportState::Playing, TTransportState::Closed, TTransportState::Unplayable}) {
        TPreviewTransport t(player, {.UnplayableLooksLike = looks});
        t.Open(missing, nullptr);
        EXPECT_EQ(t.State(), TTransportState::Unplayable);
        EXPECT_EQ(t.Buttons(), ButtonsOf(looks)) << int(looks);
    }
}

TEST_F(TransportStates, FlagsReadTheStateAsItIsNow) {
    TPreviewTransport t(player);
    const TTransportFlag paused(t, &TPreviewTransport::IsPaused);
    const TTransportFlag stopped(t, &TPreviewTransport::IsStopped);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(paused);
    t.Pause();
    EXPECT_TRUE(paused);
    EXPECT_FALSE(stopped);
}

}  // namespace
}  // namespace fw
