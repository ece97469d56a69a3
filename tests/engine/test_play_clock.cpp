// The player's clocks without a player: a clock stands still while paused and
// runs from where it was set otherwise, and the master clock follows the sound
// only while the sound of the asked serial plays. Paused clocks make the
// master's answers exact.
#include "engine/PlayClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fw::engine {
namespace {

using namespace std::chrono_literals;

TEST(PlayClock, StandsStillWhilePausedAndRunsFromWhereItWasSet) {
    TPlayClock clock;
    EXPECT_EQ(clock.Get(), kNoValue);
    EXPECT_EQ(clock.Serial(), -1);

    clock.SetPaused(true);
    clock.Set(5000, 0, 3);  // a paused clock holds the time, whenever it was read
    EXPECT_EQ(clock.Get(), 5000);
    EXPECT_EQ(clock.Serial(), 3);
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(clock.Get(), 5000);

    clock.SetPaused(false);
    const int64_t resumed = clock.Get();
    EXPECT_GE(resumed, 5000);
    std::this_thread::sleep_for(2ms);
    EXPECT_GT(clock.Get(), resumed);

    // A running clock counts from the moment its time was read.
    clock.Set(1000, TPlayClock::Now() - 1'000'000, 4);
    EXPECT_GE(clock.Get(), 1'001'000);

    clock.SetPaused(true);
    const int64_t held = clock.Get();
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(clock.Get(), held);
}

constexpr int64_t kSound = 1000;
constexpr int64_t kPicture = 2000;
constexpr int kUnset = -1;

struct MasterCase {
    const char* name;
    int soundSerial;    // serial the sound clock was set under
    int pictureSerial;  // serial the picture clock was set under
    int drainedSerial;  // serial whose sound the device has played out
    int asked;
    int64_t master;
    int64_t soundTime;
};

void PrintTo(const MasterCase& c, std::ostream* os) {
    *os << c.name;
}

class MasterClockTable : public ::testing::TestWithParam<MasterCase> {};

TEST_P(MasterClockTable, FollowsTheSoundOnlyWhileItPlays) {
    const MasterCase& c = GetParam();
    TMasterClock clock;
    clock.SetPaused(true);
    if (c.soundSerial != kUnset) clock.sound.Set(kSound, 0, c.soundSerial);
    if (c.pictureSerial != kUnset) clock.picture.Set(kPicture, 0, c.pictureSerial);
    if (c.drainedSerial != kUnset) clock.SetSoundDrained(c.drainedSerial);
    EXPECT_EQ(clock.Get(c.asked), c.master);
    EXPECT_EQ(clock.SoundTime(c.asked), c.soundTime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterClockTable,
    ::testing::Values(
        MasterCase{"NothingSet", kUnset, kUnset, kUnset, 0, kNoValue, kNoValue},
        MasterCase{"NoSound", kUnset, 0, kUnset, 0, kPicture, kNoValue},
        MasterCase{"SoundLeads", 0, 0, kUnset, 0, kSound, kSound},
        MasterCase{"SoundBeforeTheFirstPicture", 0, kUnset, kUnset, 0, kSound, kSound},
        MasterCase{"SoundPlayedOut", 0, 0, 0, 0, kPicture, kNoValue},
        MasterCase{"SeekWhoseSoundHasNotStarted", 0, 1, kUnset, 1, kPicture, kNoValue},
        MasterCase{"PicturesOfTheOldPlaceOnly", 0, 0, kUnset, 1, kNoValue, kNoValue},
        MasterCase{"OlderSoundPlayedOut", 1, 1, 0, 1, kSound, kSound}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw::engine
