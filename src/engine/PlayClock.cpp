/*
 * Each clock keeps a media time and the monotonic time it held. Get adds the time elapsed since
 * then. Pausing folds the elapsed time into the stored value so that it stands still. The master
 * asks the sound clock under the given serial until that sound drains, then the picture clock.
 */
#include "engine/PlayClock.h"

#include <chrono>

namespace fw::engine {

int64_t TPlayClock::Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TPlayClock::Get() const {
    std::lock_guard lock(mutex_);
    if (pts_ == kNoValue) return kNoValue;
    return paused_ ? pts_ : pts_ + (Now() - at_);
}

void TPlayClock::Set(int64_t pts, int64_t at, int serial) {
    std::lock_guard lock(mutex_);
    pts_ = pts;
    // While paused, the anchor moves to now so that continuing counts forward from pts.
    at_ = paused_ ? Now() : at;
    serial_ = serial;
}

void TPlayClock::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    if (paused == paused_) return;
    const int64_t now = Now();
    if (paused && pts_ != kNoValue) pts_ += now - at_;
    at_ = now;
    paused_ = paused;
}

int TPlayClock::Serial() const {
    std::lock_guard lock(mutex_);
    return serial_;
}

int64_t TMasterClock::SoundTime(int serial) const {
    if (sound.Serial() != serial || SoundDrained(serial)) return kNoValue;
    return sound.Get();
}

int64_t TMasterClock::Get(int serial) const {
    const int64_t t = SoundTime(serial);
    if (t != kNoValue) return t;
    return picture.Serial() == serial ? picture.Get() : kNoValue;
}

void TMasterClock::SetPaused(bool paused) {
    sound.SetPaused(paused);
    picture.SetPaused(paused);
}

}  // namespace fw::engine
