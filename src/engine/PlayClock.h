// The player's clocks. A TPlayClock is one media time that advances with the
// monotonic clock while running and stands still while paused. A TMasterClock
// holds the two clocks of an open file and the rule that picks the one the
// pictures are timed against.
//
// Threading: every member of both classes may be called from any thread. The
// sound device's callback sets the sound clock, the picture thread sets the
// picture clock and reads the master, the interface thread pauses and
// continues them.
#pragma once

#include "engine/EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace fw::engine {

class TPlayClock {
  public:
    // Monotonic microseconds.
    static int64_t Now();

    // The media time now; kNoValue until Set.
    int64_t Get() const;
    // The media time was `pts` at monotonic time `at`, read under `serial`.
    // A paused clock holds `pts` until it continues.
    void Set(int64_t pts, int64_t at, int serial);
    void SetPaused(bool paused);
    // The serial of the last Set; -1 before the first.
    int Serial() const;

  private:
    mutable std::mutex mutex_;
    int64_t pts_ = kNoValue;
    int64_t at_ = 0;
    int serial_ = -1;
    bool paused_ = false;
};

// The sound leads while the sound of the asked serial plays: from the first
// samples the device takes under that serial until it has played the last
// ones. Otherwise (no sound, a seek whose sound has not started yet, sound
// that ended before the pictures) the picture clock leads. A file without
// sound never sets the sound clock.
class TMasterClock {
  public:
    TPlayClock sound;    // the time of the sound leaving the device
    TPlayClock picture;  // anchored at the shown pictures

    // The time pictures of `serial` are due against; kNoValue when no clock
    // runs under that serial yet.
    int64_t Get(int serial) const;
    // The sound clock's time while the sound leads under `serial`; otherwise kNoValue.
    int64_t SoundTime(int serial) const;
    // The device has played all the sound of `serial`.
    void SetSoundDrained(int serial) { soundDrainedSerial_ = serial; }
    bool SoundDrained(int serial) const { return soundDrainedSerial_.load() == serial; }
    // Pauses or continues both clocks.
    void SetPaused(bool paused);

  private:
    std::atomic<int> soundDrainedSerial_{-1};
};

}  // namespace fw::engine
