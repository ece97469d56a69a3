// The player's operations and events, on the interface thread: opening a file
// (which fills the session and starts its threads), pause and resume, seek
// requests handed to the demux thread, and closing, which stops the threads
// in order. Events raised by the other threads are queued back here and
// dropped once their file has been closed.
#include "engine/Player.h"

#include "engine/EngineLoader.h"
#include "engine/PlayerSession.h"

#include <QThread>

namespace fw::engine {

TFFPlayer::TFFPlayer(QObject* parent) : QObject(parent) {}

TFFPlayer::~TFFPlayer() {
    Shutdown();
}

// ---------------------------------------------------------------- events

void TFFPlayer::Log(const QString& message) {
    {
        std::lock_guard lock(stateMutex_);
        lastError_ = message;
    }
    // On the player's own thread the handler runs at once; from any other thread it is queued. In
    // both cases lastError_ is already set, so LastError sees the message straight away.
    if (QThread::currentThread() == thread()) {
        OnLog.Invoke(message);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message] { OnLog.Invoke(message); }, Qt::QueuedConnection);
}

void TFFPlayer::Raise(int sessionId, std::function<void()> call) {
    // Events then run on the raising thread and skip the session check below.
    if (!TriggerEventInMainThread) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, sessionId, call = std::move(call)] {
            // Checked when the queued call runs, not when it is raised: Shutdown increments
            // sessionId_ and drops session_, so anything a closed file queued fails here.
            if (sessionId == sessionId_ && session_) call();
        },
        Qt::QueuedConnection);
}

void TFFPlayer::RaiseState(int sessionId, TPlayState state) {
    Raise(sessionId, [this, state] { OnState.Invoke(state); });
}

void TFFPlayer::RaisePosition(int sessionId, int serial, int64_t position) {
    // A seek asked for after the picture was shown makes its position stale.
    Raise(sessionId, [this, serial, position] {
        if (serial == session_->requestedSerial.load()) OnPosition.Invoke(position);
    });
}

QString TFFPlayer::LastError() const {
    std::lock_guard lock(stateMutex_);
    return lastError_;
}

TPlayerStats TFFPlayer::Stats() const {
    std::lock_guard lock(stateMutex_);
    return stats_;
}

// ---------------------------------------------------------------- operations

bool TFFPlayer::OpenMedia(const QString& fileName, TVideoSurface* screen, bool startPaused) {
    // Closing first raises psStop for a previous file and releases SDL, which the sound path
    // acquires again below.
    ClosePlayback(true);
    {
        std::lock_guard lock(stateMutex_);
        lastError_.clear();
        stats_ = {};
    }
    position_ = -1;
    if (!EngineLibrariesLoaded()) {
        Log("libav or libsdl not loaded.");
        return false;
    }
    if (!prober_.ProbeOpen(fileName)) {
        Log(prober_.LastError());
        return false;
    }
    auto s = std::make_unique<Session>();
    s->fileName = fileName;
    QString error;
    if (!s->input.Open(fileName, {}, nullptr, &s->abort, &error)) {
        prober_.ProbeDetach();
        Log(error);
        return false;
    }
    AVFormatContext* ic = s->input.Context();
    s->startTime = s->input.StartTime();
    s->duration = ic->duration > 0 ? ic->duration : 0;

    int video = s->input.BestStream(AVMEDIA_TYPE_VIDEO);
    // A cover picture is not video: a music file with cover art opens as sound only.
    if (video >= 0 && (ic->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    if (video >= 0) {
        Dict opts;
        if (s->videoDecoder.Open(ic->streams[video], &opts, &error)) {
            s->videoIndex = video;
            s->videoStream = ic->streams[video];
            s->videoq = std::make_unique<TPacketQueue>(s->videoStream->time_base);
            const AVRational rate = av_guess_frame_rate(ic, s->videoStream, nullptr);
            // Microseconds per frame: 25/1 gives 1000000*1/25 = 40000; 30000/1001 gives 33366.67,
            // rounded to 33367.
            if (rate.num > 0 && rate.den > 0)
                s->frameDuration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
            // The decoder hands out the pictures upright.
            const TPictureShape& shape = s->videoDecoder.Shape();
            s->sar = AVRational{shape.AspectNum, shape.AspectDen};
        } else {
            Log(error);
        }
    }
    const int audio = s->input.BestStream(AVMEDIA_TYPE_AUDIO);
    if (audio >= 0) {
        Dict opts;
        const AVCodecParameters* par = ic->streams[audio]->codecpar;
        // The callback keeps this raw pointer. The Session stays at the same address when the
        // unique_ptr moves into session_, and Shutdown closes the device before freeing it.
        Session* raw = s.get();
        if (!s->audioDecoder.Open(ic->streams[audio], &opts, &error)) {
            Log(error);
        } else if (!sdl_.Acquire(&error) ||
                   !s->audio.Open(
                       par->sample_rate, par->ch_layout.nb_channels,
                       [this, raw](uint8_t* out, int n) { PullAudio(*raw, out, n); }, &error)) {
            // No sound device: the pictures still play, on their own clock.
            Log(error + (s->videoIndex >= 0 ? " The file plays without sound." : ""));
        } else {
            s->audioIndex = audio;
            s->audioStream = ic->streams[audio];
            s->audioq = std::make_unique<TPacketQueue>(s->audioStream->time_base);
        }
    }
    // LastError is empty here only when nothing above logged a reason, for example a file with no
    // video or sound stream at all.
    if (s->videoIndex < 0 && s->audioIndex < 0) {
        prober_.ProbeDetach();
        if (LastError().isEmpty()) Log(fileName + ": no stream that can be played.");
        return false;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (int(i) != s->videoIndex && int(i) != s->audioIndex)
            ic->streams[i]->discard = AVDISCARD_ALL;

    int screenW = 0, screenH = 0;
    const TPictureShape& shape = s->videoDecoder.Shape();
    displaySize_ = s->videoIndex >= 0 ? shape.DisplaySize() : QSize();
    // No thread runs yet, so a throwing handler only needs the prober let go; the session is freed
    // along with s.
    try {
        OnFileOpen.Invoke(s->duration, s->videoIndex >= 0 ? shape.Width() : -1,
                          s->videoIndex >= 0 ? shape.Height() : -1, screenW, screenH);
    } catch (...) {
        prober_.ProbeDetach();
        throw;
    }
    // The handler's size counts only when both sides are positive; otherwise screenSize stays
    // empty.
    if (screenW > 0 && screenH > 0) s->screenSize = QSize(screenW, screenH);
    if (screen) s->surface = screen->SurfaceLink();
    if (startPaused) {
        // The pause is set before the threads start, so the clock never runs for a file opened
        // paused.
        s->paused = true;
        s->clock.SetPaused(true);
    }
    if (s->videoIndex >= 0) PrimeFirstPicture(*s);

    s->id = ++sessionId_;
    session_ = std::move(s);
    Session& ses = *session_;
    // The threads hold a reference into session_, which stays valid because Shutdown joins them
    // all before resetting it.
    ses.demux = std::thread([this, &ses] { DemuxLoop(ses); });
    if (ses.videoq) ses.videoDecode = std::thread([this, &ses] { VideoDecodeLoop(ses); });
    if (ses.audioq) ses.audioDecode = std::thread([this, &ses] { AudioDecodeLoop(ses); });
    ses.picture = std::thread([this, &ses] { PictureLoop(ses); });
    if (!startPaused) ses.audio.SetPaused(false);
    RaiseState(ses.id, TPlayState::psPlay);
    if (startPaused) RaiseState(ses.id, TPlayState::psPause);
    return true;
}

void TFFPlayer::PausePlayback() {
    if (!session_ || session_->paused) return;
    Session& s = *session_;
    // The picture queue is woken last, so a picture thread waiting on it notices the pause and the
    // frozen clock.
    s.paused = true;
    s.audio.SetPaused(true);
    s.clock.SetPaused(true);
    s.pictq.Wake();
    RaiseState(s.id, TPlayState::psPause);
}

void TFFPlayer::ResumePlayback() {
    if (!session_ || !session_->paused) return;
    Session& s = *session_;
    // The clock runs again before paused is cleared, so a picture thread that sees playback
    // running reads a running clock.
    s.clock.SetPaused(false);
    s.paused = false;
    s.audio.SetPaused(false);
    s.pictq.Wake();
    RaiseState(s.id, TPlayState::psResume);
}

void TFFPlayer::ClosePlayback(bool release) {
    const bool wasOpen = session_ != nullptr;
    Shutdown();
    if (release) sdl_.Release();
    // Invoked directly, not through Raise: session_ is already null, so a queued event would be
    // dropped.
    if (wasOpen) OnState.Invoke(TPlayState::psStop);
}

void TFFPlayer::Shutdown() {
    if (!session_) return;
    Session& s = *session_;
    // First raise abort. Then wake the demux thread under its mutex, so the wake-up cannot slip
    // between its check and its wait. Then abort every queue so blocked reads and writes return,
    // and only then join.
    s.abort = true;
    {
        std::lock_guard lock(s.demuxMutex);
        s.demuxCond.notify_all();
    }
    if (s.videoq) s.videoq->Abort();
    if (s.audioq) s.audioq->Abort();
    s.pictq.Abort();
    s.sampq.Abort();
    for (std::thread* t : {&s.demux, &s.videoDecode, &s.audioDecode, &s.picture})
        if (t->joinable()) t->join();
    // Closed after the joins and before the session is freed, since the device's callback reads
    // the session.
    s.audio.Close();
    session_.reset();
    displaySize_ = QSize();
    ++sessionId_;  // whatever the closed file still had queued is dropped
    prober_.ProbeDetach();
    std::lock_guard lock(stateMutex_);
    currentFrame_.reset();
    currentImage_ = QImage();
}

void TFFPlayer::SeekPlayback(int64_t target, int flags) {
    if (!session_) return;
    Session& s = *session_;
    // Example: -5 becomes 0; with a 10 s duration a 12 s target becomes 10 s; an unknown duration
    // (0) sets no upper bound.
    target = std::max<int64_t>(0, target);
    if (s.duration > 0) target = std::min(target, s.duration);
    position_ = target;
    std::lock_guard lock(s.demuxMutex);
    // The new serial makes positions reported for earlier places stale (RaisePosition). A second
    // seek before the demux thread reads these fields just replaces the target and flags.
    ++s.requestedSerial;
    s.seekPending = true;
    s.seekTarget = target;
    s.seekFlags = flags;
    s.demuxCond.notify_all();
}

bool TFFPlayer::IsPlaybackPaused() const {
    return !session_ || session_->paused;
}

}  // namespace fw::engine
