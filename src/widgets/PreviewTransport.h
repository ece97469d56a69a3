// The preview transport: what every window with a player does alike (the
// main window's preview and the trim, crop and effects editors), without a
// widget. It keeps the play state, drives the player's operations that
// change it (open, pause, continue, close, the return to the start at the
// end of the file), says which of the play, pause, stop and capture buttons
// and the position bar are enabled in that state, and maps the position
// bar's places to times and back.
//
// A window's handlers call it and show Buttons(); the window keeps its own
// time labels and whatever else it does beside. Where the windows still
// differ, TTransportRules names the difference.
//
// Threading: the interface thread only (the player's OnState arrives there),
// except the state queries, which a hook on the player's picture thread may
// make. The player must outlive the transport.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace fw {

namespace engine {
class TFFPlayer;
class TVideoSurface;
enum class TPlayState : int;
}  // namespace engine

// The bar's place for a time: maximum x time div duration (64-bit integers),
// within 0..maximum; 0 when the duration or the bar is empty.
int BarPositionOf(int64_t time, int64_t duration, int barMaximum);
// The time of a bar place: position / maximum x duration, truncated; 0 when
// the bar or the duration is empty.
int64_t TimeOfBarPosition(int position, int barMaximum, int64_t duration);
// A time in whole seconds, to the nearest (halves to even), for the labels
// that show whole seconds.
int32_t NearestSecond(int64_t micros);

enum class TTransportState {
    Closed,      // no file open (before the first, or after a stop)
    Unplayable,  // the player refused the file
    Playing,
    Paused,
    Ended,  // the file played to its end and waits, paused, at its start
};

// What is enabled; an empty Bar leaves the bar as it is.
struct TTransportButtons {
    bool Play = false;
    bool Pause = false;
    bool Stop = false;
    bool Capture = false;
    std::optional<bool> Bar;

    bool operator==(const TTransportButtons&) const = default;
};

// Closed and Ended: play only, the bar off. Playing: all but play, the bar
// on. Paused: all but pause, the bar as it was. Unplayable: nothing.
TTransportButtons ButtonsOf(TTransportState state);

// The one line a panel shows for a file the player refused: that it cannot
// be played and the player's reason, without the file's name (the window
// shows which file) and without line breaks.
QString CannotPlayLine(const QString& fileName, const QString& reason);

// Where one window's transport differs from the others'.
struct TTransportRules {
    // The end of the file takes the player back to the key frame at the
    // start (the crop editor) rather than to the first picture.
    bool EndSeeksKeyFrame = false;
    // The player's own pause reports pause the transport, the one that
    // follows the end included, so the end leaves it paused (the crop editor).
    bool FollowPauseReports = false;
    // The buttons a file that cannot be played shows: its own (nothing
    // enabled: the trim and crop editors, which have nothing else to play) or
    // the closed ones (the main window, whose Play tries the selected row
    // again, and the effects editor).
    TTransportState UnplayableLooksLike = TTransportState::Unplayable;
};

class TPreviewTransport {
  public:
    explicit TPreviewTransport(engine::TFFPlayer& player, TTransportRules rules = {});
    TPreviewTransport(const TPreviewTransport&) = delete;
    TPreviewTransport& operator=(const TPreviewTransport&) = delete;

    TTransportState State() const { return state_.load(); }
    bool IsPlaying() const { return State() == TTransportState::Playing; }
    bool IsPaused() const { return State() == TTransportState::Paused; }
    // Nothing plays and nothing is paused: closed, or back at the start after the end.
    bool IsStopped() const;
    TTransportButtons Buttons() const;
    // The file of the last Open, played or refused; empty after Close.
    const QString& FileName() const { return fileName_; }

    // Opens the file and starts playing it (Playing), or Unplayable when the
    // player refuses it (its LastError says why). OnFileOpen runs inside.
    bool Open(const QString& fileName, engine::TVideoSurface* surface);
    // Pauses (Paused); nothing when paused already.
    void Pause();
    // Continues a paused file, or one waiting at its start after the end
    // (Playing); true while playing. False when nothing is open to continue.
    bool Continue();
    // Closes the file (Closed); with `release` the player lets go of SDL.
    void Close(bool release);
    // Playback goes on from the key frame at or before `time` (microseconds).
    void SeekTo(int64_t time);
    // A state the player reported. The end of the file takes it back to the
    // start, paused (Ended); with FollowPauseReports a pause report pauses.
    // True when the transport's state changed.
    bool StateReported(engine::TPlayState state);

  private:
    engine::TFFPlayer& player_;
    const TTransportRules rules_;
    std::atomic<TTransportState> state_{TTransportState::Closed};
    QString fileName_;
};

// One fact of a transport's state read as a bool, under the name a window
// has for it (the main window's PlayerStopped, the crop editor's Paused).
class TTransportFlag {
  public:
    using TFact = bool (TPreviewTransport::*)() const;
    TTransportFlag(const TPreviewTransport& transport, TFact fact)
        : transport_(transport), fact_(fact) {}
    operator bool() const { return (transport_.*fact_)(); }

  private:
    const TPreviewTransport& transport_;
    TFact fact_;
};

}  // namespace fw
