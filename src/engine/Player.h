// The preview player: plays one media file with its pictures drawn into a
// window's surface and its sound through an SDL audio device. The main window
// and every editor each own one; several may play at the same time.
//
// Threads of an open file: a demux thread feeds two bounded packet queues; a
// video decode thread feeds a picture queue of three frames; an audio decode
// thread feeds resampled sound to the device's callback; the picture thread
// shows each picture when the clock reaches it, raises OnHook, reports
// positions and notices the end. The sound clock is the master while there is
// sound; files without sound run on a monotonic clock held during pauses.
// Pictures more than a frame late are dropped when a newer one is ready.
// Each thread has its own unit (PlayerDemux, PlayerVideo, PlayerAudio,
// PlayerPicture; the clocks in PlayClock); PlayerSession.h says which thread
// owns which part of an open file.
//
// Threading and ownership contract:
// - The player is a QObject; every operation below is called on the thread it
//   lives in (the interface thread), never from its own handlers' threads.
// - OnFileOpen runs inside OpenMedia on the calling thread. OnPosition and
//   OnState are queued to the player's thread (TriggerEventInMainThread true,
//   the default) and arrive in the order they were raised; events of a file
//   that has since been closed are dropped, so a handler never sees a late
//   event of the previous file. psStop is raised inside ClosePlayback, after
//   the threads have ended. With TriggerEventInMainThread false they run on
//   the thread that raises them.
// - OnHook runs on the picture thread for every picture about to be shown
//   while Hook is true. The image is 24-bit BGR (QImage::Format_BGR888),
//   upright at the decoded size (PictureShape.h); what the handler draws into
//   it is what is shown and what GrabCurrentFrame returns. The handler must
//   not call the player and must not wait for the interface thread:
//   ClosePlayback waits for a running hook call to return. An exception
//   thrown by the handler is logged.
// - OnLog receives the engine's messages on the player's thread.
// - The surface handed to OpenMedia is drawn into until ClosePlayback (or the
//   surface detaches itself, see TVideoSurface). It may be null: the file
//   then plays without pictures (hooks and grabs still work).
// - Destroying the player closes the file without raising events.
// - SDL's sound subsystem is held from the first OpenMedia until
//   ClosePlayback(true) or destruction, one reference per player. Without a
//   usable sound device a file with pictures plays silently on the monotonic
//   clock (the reason goes to the log); a file with sound only is refused.
//
// How a window uses it: own a TFFPlayer and a TPlayerView (the panel it draws
// into); set the handlers (and Hook with OnHook where pictures are drawn on);
// OpenMedia(file, view) when shown; PausePlayback, ResumePlayback and
// SeekPlayback from its buttons and position bar; CurrentPosition for marks;
// GrabCurrentFrame and PlayerProber for the picture and the file's facts;
// ClosePlayback when it closes.
#pragma once

#include "engine/AVProbe.h"
#include "engine/AudioOutput.h"
#include "engine/Encoder.h"  // TEventHandler
#include "engine/EngineTypes.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace fw::engine {

class TVideoSurface;

// Ordinal values matter: callers compare them as numbers.
enum class TPlayState : int {
    psPlay = 0,  // playback threads started
    psPause = 1,
    psResume = 2,
    psStep = 3,
    psStop = 4,  // playback threads ended
    psEnd = 5,   // the end of the file was reached
};

// What the player has done so far, for benchmarks and diagnostics.
struct TPlayerStats {
    int64_t FramesShown = 0;
    int64_t FramesDropped = 0;   // late pictures skipped
    int64_t SeeksShown = 0;      // seeks whose first picture is on screen
    int64_t LastShownTime = -1;  // microseconds from the start of the file
    int64_t MaxAvDrift = 0;      // largest |picture time - sound clock| at a shown picture
    int64_t SumAvDrift = 0;      // sum of (picture time - sound clock), for the mean
    int64_t DriftSamples = 0;    // pictures measured against the sound clock
};

class TFFPlayer : public QObject {
    Q_OBJECT

  public:
    // Seek flags (FFmpeg's values). Flag 4 shows the picture at the asked
    // time; every other combination shows the key frame at or before it.
    static constexpr int kSeekBackward = 1;
    static constexpr int kSeekByte = 2;
    static constexpr int kSeekAny = 4;
    static constexpr int kSeekFrame = 8;

    explicit TFFPlayer(QObject* parent = nullptr);
    ~TFFPlayer() override;
    TFFPlayer(const TFFPlayer&) = delete;
    TFFPlayer& operator=(const TFFPlayer&) = delete;

    // Closes what is open (as ClosePlayback(true)), opens the file, raises
    // OnFileOpen and starts playing (paused at the first picture with
    // `startPaused`). The first picture is decoded before it returns, so
    // GrabCurrentFrame has it at once. False when the file cannot be played;
    // the reason is in LastError() and went to OnLog.
    bool OpenMedia(const QString& fileName, TVideoSurface* screen, bool startPaused = false);
    // Pauses (psPause) when a file is open and playing; otherwise nothing.
    void PausePlayback();
    // Continues (psResume) when paused; otherwise nothing.
    void ResumePlayback();
    // Stops playback and closes the file (psStop when one was open). With
    // `release` the player also lets go of SDL's audio subsystem.
    void ClosePlayback(bool release);
    // `target`: microseconds from the start of the file, clamped to the
    // duration. Nothing when no file is open. While paused, the picture at the
    // new place is shown.
    void SeekPlayback(int64_t target, int flags);
    // True when no file is open or playback is paused.
    bool IsPlaybackPaused() const;
    bool IsOpen() const { return session_ != nullptr; }
    // The last playing position in microseconds from the start; -1 before the first.
    int64_t CurrentPosition() const { return position_.load(); }
    // The picture on screen, upright at its decoded size (BGR888); null
    // before the first.
    QImage GrabCurrentFrame() const;
    // The size the open file's picture is shown at: upright, with square
    // pixels (a 720x576 picture of 16:9 shape: 1024x576). Empty without video.
    QSize DisplaySize() const { return displaySize_; }
    // A prober open on the playing file (ProbeDetach lets it go; playback goes on).
    TAVProbe& PlayerProber() { return prober_; }
    QString LastError() const;
    TPlayerStats Stats() const;

    // Properties; may be changed at any time.
    std::atomic<bool> Mute{false};
    std::atomic<int> AudioVolume{128};  // 0..128
    std::atomic<bool> Hook{false};
    bool TriggerEventInMainThread = true;

    // Events (see the contract above). OnFileOpen: duration in microseconds
    // (0 when unknown), the upright picture's width and height (-1 without
    // video; DisplaySize() is already set), and
    // the screen size the handler may set (left at 0: the surface's size).
    TEventHandler<int64_t, int, int, int&, int&> OnFileOpen;
    TEventHandler<int64_t> OnPosition;
    TEventHandler<TPlayState> OnState;
    TEventHandler<QImage&, int64_t> OnHook;
    TEventHandler<const QString&> OnLog;

  private:
    struct Session;  // PlayerSession.h

    // Any thread (Player.cpp): the log and events, queued to the player's thread.
    void Log(const QString& message);
    void Raise(int sessionId, std::function<void()> call);
    void RaiseState(int sessionId, TPlayState state);
    void RaisePosition(int sessionId, int serial, int64_t position);
    // Interface thread (Player.cpp): stops the threads and drops the session.
    void Shutdown();

    // Interface thread, inside OpenMedia (PlayerDemux.cpp).
    bool PrimeFirstPicture(Session& s);
    // One per thread of an open file.
    void DemuxLoop(Session& s);                              // PlayerDemux.cpp
    void VideoDecodeLoop(Session& s);                        // PlayerVideo.cpp
    void AudioDecodeLoop(Session& s);                        // PlayerAudio.cpp
    void PullAudio(Session& s, uint8_t* stream, int bytes);  // PlayerAudio.cpp, SDL's thread
    void PictureLoop(Session& s);                            // PlayerPicture.cpp
    void ShowPicture(Session& s, AVFrame* frame, int64_t pts);

    std::unique_ptr<Session> session_;
    int sessionId_ = 0;  // of the open file; events of older ones are dropped
    QSize displaySize_;  // of the open file's picture
    TAVProbe prober_;
    std::atomic<int64_t> position_{-1};
    mutable std::mutex stateMutex_;  // guards lastError_, stats_, current picture
    QString lastError_;
    TPlayerStats stats_;
    FramePtr currentFrame_;  // the shown picture when no hook drew into it
    QImage currentImage_;    // the shown picture as the hook left it
    TSdlAudio sdl_;          // this player's reference to SDL's audio subsystem
};

}  // namespace fw::engine
