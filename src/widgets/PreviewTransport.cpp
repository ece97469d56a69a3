/*
 * Implements the transport's free helpers (bar mapping, button sets, the refusal line) and the
 * state machine around the player. Each operation calls the player first and then stores the new
 * state in the atomic state_, which the picture thread may read through State(). Buttons reads the
 * state once and, for Unplayable, substitutes the look the window's rules name. StateReported
 * turns the player's end and pause reports into state changes, and its result tells the window
 * whether to refresh its buttons.
 */
#include "widgets/PreviewTransport.h"

#include "engine/Player.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace fw {

int BarPositionOf(int64_t time, int64_t duration, int barMaximum) {
    if (duration <= 0 || barMaximum <= 0) return 0;
    // Multiplying before dividing in 64 bits keeps precision: maximum 1000, time 2,500,000,
    // duration 10,000,000 gives 250, and a time past the duration clamps to 1000.
    const int64_t p = int64_t(barMaximum) * time / duration;
    return int(std::clamp<int64_t>(p, 0, barMaximum));
}

int64_t TimeOfBarPosition(int position, int barMaximum, int64_t duration) {
    if (barMaximum <= 0 || duration <= 0) return 0;
    // Computed in double and truncated toward zero: position 250 of 1000 with duration 10,000,000
    // gives 2,500,000.
    return int64_t(double(position) / barMaximum * double(duration));
}

int32_t NearestSecond(int64_t micros) {
    // Under the default rounding mode 2,500,000 gives 2 and 3,500,000 gives 4.
    return int32_t(std::nearbyint(double(micros) / 1e6));
}

TTransportButtons ButtonsOf(TTransportState state) {
    switch (state) {
        case TTransportState::Closed:
        case TTransportState::Ended:
            return {.Play = true, .Bar = false};
        case TTransportState::Unplayable:
            // Every button is off and the bar is switched off too.
            return {.Bar = false};
        case TTransportState::Playing:
            return {.Pause = true, .Stop = true, .Capture = true, .Bar = true};
        case TTransportState::Paused:
            return {.Play = true, .Stop = true, .Capture = true};
    }
    // Reached only for a value outside the enumerators: everything off, the bar left as it is.
    return {};
}

QString CannotPlayLine(const QString& fileName, const QString& reason) {
    // simplified() turns line breaks and runs of whitespace into single spaces, so the reason fits
    // one line.
    QString why = reason.simplified();
    // The engine names the file in front of its reason.
    for (const QString& name : {fileName, QFileInfo(fileName).fileName()})
        if (!name.isEmpty() && why.startsWith(name + ": ")) {
            // The full path is tried before the bare name, and the 2 skips ": ": name "a.mp4" with
            // reason "a.mp4: bad header" leaves "bad header".
            why = why.mid(name.size() + 2);
            break;
        }
    // A blank reason gives the sentence without a colon.
    return why.isEmpty() ? QString("This file cannot be played.")
                         : "This file cannot be played: " + why;
}

TPreviewTransport::TPreviewTransport(engine::TFFPlayer& player, TTransportRules rules)
    : player_(player), rules_(rules) {}

bool TPreviewTransport::IsStopped() const {
    const TTransportState s = State();
    return s == TTransportState::Closed || s == TTransportState::Ended;
}

TTransportButtons TPreviewTransport::Buttons() const {
    const TTransportState s = State();
    return ButtonsOf(s == TTransportState::Unplayable ? rules_.UnplayableLooksLike : s);
}

bool TPreviewTransport::Open(const QString& fileName, engine::TVideoSurface* surface) {
    const bool ok = player_.OpenMedia(fileName, surface, false);
    state_ = ok ? TTransportState::Playing : TTransportState::Unplayable;
    // The name is kept on refusal too, so FileName still names the refused file.
    fileName_ = fileName;
    return ok;
}

void TPreviewTransport::Pause() {
    // Keeps a second Pause from calling the player again.
    if (IsPaused()) return;
    player_.PausePlayback();
    state_ = TTransportState::Paused;
}

bool TPreviewTransport::Continue() {
    switch (State()) {
        case TTransportState::Paused:
        case TTransportState::Ended:
            // Ended waits paused at the start, so resuming it plays the file again from the
            // beginning.
            player_.ResumePlayback();
            state_ = TTransportState::Playing;
            return true;
        case TTransportState::Playing:
            return true;
        case TTransportState::Closed:
        case TTransportState::Unplayable:
            return false;
    }
    return false;
}

void TPreviewTransport::Close(bool release) {
    player_.ClosePlayback(release);
    state_ = TTransportState::Closed;
    fileName_.clear();
}

void TPreviewTransport::SeekTo(int64_t time) {
    player_.SeekPlayback(time, 0);
}

bool TPreviewTransport::StateReported(engine::TPlayState state) {
    if (state == engine::TPlayState::psEnd) {
        // The end rewinds to the start and pauses, so Continue can replay; flag 0, as SeekTo uses,
        // is passed only under EndSeeksKeyFrame, kSeekAny otherwise.
        player_.SeekPlayback(0, rules_.EndSeeksKeyFrame ? 0 : engine::TFFPlayer::kSeekAny);
        player_.PausePlayback();
        state_ = TTransportState::Ended;
        return true;
    }
    // After an end report the state is Ended, not Paused, so the pause report that follows still
    // changes it; a repeated report while Paused returns false and causes no refresh.
    if (state == engine::TPlayState::psPause && rules_.FollowPauseReports && !IsPaused()) {
        state_ = TTransportState::Paused;
        return true;
    }
    return false;
}

}  // namespace fw
