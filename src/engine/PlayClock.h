// A playing clock: a media time that advances with the monotonic clock while
// running and stands still while paused. Players keep one fed by the sound
// device (the master when there is sound) and one anchored at the pictures.
// Every member may be called from any thread.
#pragma once

#include "engine/EngineTypes.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace fw::engine {

class TPlayClock {
  public:
    // Monotonic microseconds.
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The media time now; kNoValue until Set.
    int64_t Get() const {
        std::lock_guard lock(mutex_);
        if (pts_ == kNoValue) return kNoValue;
        return paused_ ? pts_ : pts_ + (Now() - at_);
    }
    // The media time was `pts` at monotonic time `at`, read under `serial`.
    void Set(int64_t pts, int64_t at, int serial) {
        std::lock_guard lock(mutex_);
        pts_ = pts;
        at_ = paused_ ? Now() : at;  // a paused clock holds the value it was given
        serial_ = serial;
    }
    void SetPaused(bool paused) {
        std::lock_guard lock(mutex_);
        if (paused == paused_) return;
        const int64_t now = Now();
        if (paused && pts_ != kNoValue) pts_ += now - at_;
        at_ = now;
        paused_ = paused;
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        pts_ = kNoValue;
        serial_ = -1;
    }
    int Serial() const {
        std::lock_guard lock(mutex_);
        return serial_;
    }

  private:
    mutable std::mutex mutex_;
    int64_t pts_ = kNoValue;
    int64_t at_ = 0;
    int serial_ = -1;
    bool paused_ = false;
};

}  // namespace fw::engine
