#include "engine/Player.h"

#include "engine/EngineLoader.h"
#include "engine/MediaInput.h"
#include "engine/PacketQueue.h"
#include "engine/PlayClock.h"
#include "engine/VideoSurface.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QThread>

#include <cmath>
#include <cstring>
#include <thread>

namespace fw::engine {
namespace {

constexpr int64_t kPositionStep = 10000;  // report a position that moved by more than 10 ms
constexpr int64_t kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr int kWaitMs = 10;            // longest sleep while something is about to happen
constexpr int kIdleWaitMs = 50;        // longest sleep while waiting for the user (paused, ended)
constexpr int kPrimeReadLimit = 2000;  // packets read at most for the first picture
constexpr int kReadErrorLimit = 100;   // consecutive read errors before the file counts as ended

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

void FreeFrame(void* frame) {
    auto* f = static_cast<AVFrame*>(frame);
    av_frame_free(&f);
}

// A picture that owns a (padded) frame buffer: the converters may read and
// write past row ends, which the frame's padding absorbs.
QImage WrapFrame(FramePtr frame, QImage::Format format) {
    AVFrame* f = frame.release();
    return QImage(f->data[0], f->width, f->height, f->linesize[0], format, &FreeFrame, f);
}

FramePtr AllocPicture(AVPixelFormat format, int w, int h) {
    FramePtr f(av_frame_alloc());
    if (!f) return nullptr;
    f->format = format;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

// The decoded picture as the hook sees it: BGR at its own size.
QImage ToBgr(const AVFrame* src, SwsPtr& sws) {
    FramePtr bgr = AllocPicture(AV_PIX_FMT_BGR24, src->width, src->height);
    if (!bgr) return {};
    sws.reset(sws_getCachedContext(sws.release(), src->width, src->height,
                                   AVPixelFormat(src->format), src->width, src->height,
                                   AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws || sws_scale(sws.get(), src->data, src->linesize, 0, src->height, bgr->data,
                          bgr->linesize) <= 0)
        return {};
    return WrapFrame(std::move(bgr), QImage::Format_BGR888);
}

// A picture of `size` for the screen, scaled from planes of any format. The
// fast bilinear filter costs a seventh of the full one for a 1080p picture
// in a small panel, and looks no worse than the screen's own stretching.
QImage ToScreen(const uint8_t* const planes[], const int strides[], int w, int h,
                AVPixelFormat format, QSize size, SwsPtr& sws) {
    FramePtr out = AllocPicture(AV_PIX_FMT_RGB32, size.width(), size.height());
    if (!out) return {};
    sws.reset(sws_getCachedContext(sws.release(), w, h, format, size.width(), size.height(),
                                   AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws || sws_scale(sws.get(), planes, strides, 0, h, out->data, out->linesize) <= 0)
        return {};
    return WrapFrame(std::move(out), QImage::Format_RGB32);
}

QImage PaddedBgrCopy(const QImage& picture) {
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    FramePtr f = AllocPicture(AV_PIX_FMT_BGR24, bgr.width(), bgr.height());
    if (!f) return {};
    for (int y = 0; y < bgr.height(); ++y)
        memcpy(f->data[0] + ptrdiff_t(y) * f->linesize[0], bgr.constScanLine(y),
               size_t(bgr.width()) * 3);
    return WrapFrame(std::move(f), QImage::Format_BGR888);
}

// The largest size of the picture's display proportions inside `box`.
QSize FitSize(int w, int h, AVRational sar, QSize box) {
    const double dispW = w * (sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0);
    const double scale = std::min(box.width() / dispW, box.height() / double(h));
    return QSize(std::max(1, int(std::lround(dispW * scale))),
                 std::max(1, int(std::lround(h * scale))));
}

}  // namespace

// Everything of one open file, shared by its threads.
struct TFFPlayer::Session {
    int id = 0;
    QString fileName;
    TMediaInput input;
    std::atomic<bool> abort{false};
    int64_t startTime = 0;  // microseconds
    int64_t duration = 0;   // microseconds, 0 when unknown

    int videoIndex = -1;
    AVStream* videoStream = nullptr;
    TStreamDecoder videoDecoder;
    std::unique_ptr<TPacketQueue> videoq;
    TFrameQueue pictq{3};
    int64_t frameDuration = 40000;
    AVRational sar{1, 1};
    std::atomic<int> videoDoneSerial{-1};  // the decoder gave its last picture

    int audioIndex = -1;
    AVStream* audioStream = nullptr;
    TStreamDecoder audioDecoder;
    std::unique_ptr<TPacketQueue> audioq;
    TFrameQueue sampq{9};
    TAudioOutput audio;
    std::atomic<int> audioDoneSerial{-1};     // the decoder gave its last sound
    std::atomic<int> audioDrainedSerial{-1};  // the device took all of it
    // Used by the sound callback only.
    FramePtr chunk;
    int chunkOffset = 0;
    int chunkBytes = 0;
    int64_t chunkEnd = 0;
    int chunkSerial = -1;

    TPlayClock audioClock;    // fed by the sound callback
    TPlayClock pictureClock;  // anchored at the pictures; the master without sound

    // Seeking: requested on the interface thread, done by the demux thread.
    std::mutex demuxMutex;
    std::condition_variable demuxCond;
    bool seekPending = false;
    int64_t seekTarget = 0;
    int seekFlags = 0;
    int serial = 0;    // demux thread only
    bool eof = false;  // demux thread only (and OpenMedia before it starts)
    std::mutex exactMutex;
    int exactSerial = -1;
    int64_t exactTarget = kNoValue;  // decode and drop up to this time (file time)

    std::atomic<bool> paused{false};
    // Picture thread only.
    int shownSerial = -1;
    int endSerial = -1;
    int64_t lastShownEnd = kNoValue;
    int64_t lastReported = kNoValue;
    SwsPtr screenSws, bgrSws, hookedSws;
    QSize screenSize;  // set by the OnFileOpen handler; empty: the surface's size
    std::shared_ptr<TVideoSurface::Link> surface;

    std::thread demux, videoDecode, audioDecode, picture;

    int CurrentSerial() const { return videoq ? videoq->Serial() : audioq->Serial(); }
    int64_t ExactTarget(int forSerial) {
        std::lock_guard lock(exactMutex);
        return exactSerial == forSerial ? exactTarget : kNoValue;
    }
    void EndStreams() {
        if (videoq) videoq->PutEnd();
        if (audioq) audioq->PutEnd();
    }
    TFrameQueue::Entry VideoEntry(AVFrame* f, int forSerial) const {
        TFrameQueue::Entry e;
        e.serial = forSerial;
        e.pts = ToMicros(f->pts, videoStream->time_base);
        e.duration =
            f->pkt_duration > 0 ? ToMicros(f->pkt_duration, videoStream->time_base) : frameDuration;
        if (e.duration <= 0) e.duration = frameDuration;
        return e;
    }
    // The master clock: the sound while it plays, otherwise the pictures'.
    int64_t MasterClock(int forSerial) const {
        if (audioq && audioClock.Serial() == forSerial && audioDrainedSerial.load() != forSerial) {
            const int64_t t = audioClock.Get();
            if (t != kNoValue) return t;
        }
        return pictureClock.Serial() == forSerial ? pictureClock.Get() : kNoValue;
    }
};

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
    if (QThread::currentThread() == thread()) {
        OnLog.Invoke(message);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message] { OnLog.Invoke(message); }, Qt::QueuedConnection);
}

void TFFPlayer::Raise(int sessionId, std::function<void()> call) {
    if (!TriggerEventInMainThread) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, sessionId, call = std::move(call)] {
            if (sessionId == sessionId_ && session_) call();
        },
        Qt::QueuedConnection);
}

void TFFPlayer::RaiseState(int sessionId, TPlayState state) {
    Raise(sessionId, [this, state] { OnState.Invoke(state); });
}

void TFFPlayer::RaisePosition(int sessionId, int64_t position) {
    Raise(sessionId, [this, position] { OnPosition.Invoke(position); });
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
    if (video >= 0 && (ic->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    if (video >= 0) {
        Dict opts;
        if (s->videoDecoder.Open(ic->streams[video], &opts, &error)) {
            s->videoIndex = video;
            s->videoStream = ic->streams[video];
            s->videoq = std::make_unique<TPacketQueue>(s->videoStream->time_base);
            const AVRational rate = av_guess_frame_rate(ic, s->videoStream, nullptr);
            if (rate.num > 0 && rate.den > 0)
                s->frameDuration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
            s->sar = av_guess_sample_aspect_ratio(ic, s->videoStream, nullptr);
        } else {
            Log(error);
        }
    }
    const int audio = s->input.BestStream(AVMEDIA_TYPE_AUDIO);
    if (audio >= 0) {
        Dict opts;
        const AVCodecParameters* par = ic->streams[audio]->codecpar;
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
    if (s->videoIndex < 0 && s->audioIndex < 0) {
        prober_.ProbeDetach();
        if (LastError().isEmpty()) Log(fileName + ": no stream that can be played.");
        return false;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (int(i) != s->videoIndex && int(i) != s->audioIndex)
            ic->streams[i]->discard = AVDISCARD_ALL;

    int screenW = 0, screenH = 0;
    try {
        OnFileOpen.Invoke(s->duration, s->videoIndex >= 0 ? s->videoStream->codecpar->width : -1,
                          s->videoIndex >= 0 ? s->videoStream->codecpar->height : -1, screenW,
                          screenH);
    } catch (...) {
        prober_.ProbeDetach();
        throw;
    }
    if (screenW > 0 && screenH > 0) s->screenSize = QSize(screenW, screenH);
    if (screen) s->surface = screen->SurfaceLink();
    if (startPaused) {
        s->paused = true;
        s->audioClock.SetPaused(true);
        s->pictureClock.SetPaused(true);
    }
    if (s->videoIndex >= 0) PrimeFirstPicture(*s);

    s->id = ++sessionId_;
    session_ = std::move(s);
    Session& ses = *session_;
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
    s.paused = true;
    s.audio.SetPaused(true);
    s.audioClock.SetPaused(true);
    s.pictureClock.SetPaused(true);
    s.pictq.Wake();
    RaiseState(s.id, TPlayState::psPause);
}

void TFFPlayer::ResumePlayback() {
    if (!session_ || !session_->paused) return;
    Session& s = *session_;
    s.audioClock.SetPaused(false);
    s.pictureClock.SetPaused(false);
    s.paused = false;
    s.audio.SetPaused(false);
    s.pictq.Wake();
    RaiseState(s.id, TPlayState::psResume);
}

void TFFPlayer::ClosePlayback(bool release) {
    const bool wasOpen = session_ != nullptr;
    Shutdown();
    if (release) sdl_.Release();
    if (wasOpen) OnState.Invoke(TPlayState::psStop);
}

void TFFPlayer::Shutdown() {
    if (!session_) return;
    Session& s = *session_;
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
    s.audio.Close();
    session_.reset();
    ++sessionId_;  // whatever the closed file still had queued is dropped
    prober_.ProbeDetach();
    std::lock_guard lock(stateMutex_);
    currentFrame_.reset();
    currentImage_ = QImage();
}

void TFFPlayer::SeekPlayback(int64_t target, int flags) {
    if (!session_) return;
    Session& s = *session_;
    target = std::max<int64_t>(0, target);
    if (s.duration > 0) target = std::min(target, s.duration);
    position_ = target;
    std::lock_guard lock(s.demuxMutex);
    s.seekPending = true;
    s.seekTarget = target;
    s.seekFlags = flags;
    s.demuxCond.notify_all();
}

bool TFFPlayer::IsPlaybackPaused() const {
    return !session_ || session_->paused;
}

QImage TFFPlayer::GrabCurrentFrame() const {
    std::lock_guard lock(stateMutex_);
    if (!currentImage_.isNull()) return currentImage_;
    if (!currentFrame_) return {};
    SwsPtr sws;
    return ToBgr(currentFrame_.get(), sws);
}

// ---------------------------------------------------------------- threads

bool TFFPlayer::PrimeFirstPicture(Session& s) {
    AVFormatContext* ic = s.input.Context();
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) return false;
    for (int reads = 0; reads < kPrimeReadLimit; ++reads) {
        const int r = av_read_frame(ic, pkt.get());
        if (r == AVERROR(EAGAIN)) continue;
        if (r < 0) {
            s.EndStreams();
            s.eof = true;
            return false;
        }
        if (pkt->stream_index == s.audioIndex) {
            s.audioq->Put(pkt.get());
            continue;
        }
        if (pkt->stream_index != s.videoIndex) {
            av_packet_unref(pkt.get());
            continue;
        }
        int sent = s.videoDecoder.Send(pkt.get());
        bool got = false;
        while (sent == AVERROR(EAGAIN) && !got) {
            got = s.videoDecoder.Receive(frame.get()) == 0;
            if (!got) break;
            sent = s.videoDecoder.Send(pkt.get());  // the packet is still ours
        }
        av_packet_unref(pkt.get());
        if (!got) got = s.videoDecoder.Receive(frame.get()) == 0;
        if (got) {
            TFrameQueue::Entry e = s.VideoEntry(frame.get(), 0);
            e.frame.reset(av_frame_alloc());
            av_frame_ref(e.frame.get(), frame.get());
            {
                std::lock_guard lock(stateMutex_);
                currentFrame_ = std::move(frame);
            }
            s.pictq.Push(std::move(e), [](int) { return false; });
            return true;
        }
    }
    return false;
}

void TFFPlayer::DemuxLoop(Session& s) {
    AVFormatContext* ic = s.input.Context();
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) return;
    int errors = 0;
    while (!s.abort) {
        {
            std::unique_lock lock(s.demuxMutex);
            if (s.seekPending) {
                s.seekPending = false;
                const int64_t target = s.seekTarget + s.startTime;
                const int flags = s.seekFlags;
                lock.unlock();
                int r = avformat_seek_file(ic, -1, INT64_MIN, target, target, 0);
                if (r < 0)  // nothing at or before the target: the first thing after it
                    r = avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0);
                if (r < 0) Log(QString("%1: seek failed: %2").arg(s.fileName, AvError(r)));
                const int serial = ++s.serial;
                {
                    std::lock_guard exact(s.exactMutex);
                    s.exactSerial = serial;
                    s.exactTarget = (flags & kSeekAny) ? target : kNoValue;
                }
                if (s.videoq) s.videoq->Flush(serial);
                if (s.audioq) s.audioq->Flush(serial);
                s.pictq.Wake();  // stale pictures go at once, even while paused
                s.sampq.Wake();
                s.eof = false;
                errors = 0;
                continue;
            }
            int64_t bytes = 0;
            bool enough = true;
            for (TPacketQueue* q : {s.videoq.get(), s.audioq.get()})
                if (q) {
                    bytes += q->Bytes();
                    enough = enough && q->HasEnough();
                }
            if (s.eof || bytes > kMaxQueuedBytes || enough) {
                s.demuxCond.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                                     [&] { return s.abort.load() || s.seekPending; });
                continue;
            }
        }
        const int r = av_read_frame(ic, pkt.get());
        if (r < 0) {
            if (s.abort) break;
            if (r == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
                continue;
            }
            const bool atEnd =
                r == AVERROR_EOF || (ic->pb && (ic->pb->eof_reached || ic->pb->error));
            if (!atEnd && ++errors < kReadErrorLimit) continue;
            if (!atEnd || (ic->pb && ic->pb->error))
                Log(QString("%1: %2").arg(s.fileName,
                                          AvError(ic->pb && ic->pb->error ? ic->pb->error : r)));
            s.EndStreams();
            s.eof = true;
            continue;
        }
        errors = 0;
        if (pkt->stream_index == s.videoIndex)
            s.videoq->Put(pkt.get());
        else if (pkt->stream_index == s.audioIndex)
            s.audioq->Put(pkt.get());
        else
            av_packet_unref(pkt.get());
    }
}

void TFFPlayer::VideoDecodeLoop(Session& s) {
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr last(av_frame_alloc());  // the latest picture an exact seek dropped
    if (!pkt || !frame || !last) return;
    AVCodecContext* ctx = s.videoDecoder.Context();
    const AVRational tb = s.videoStream->time_base;
    int serial = 0;  // OpenMedia decoded the first picture under serial 0
    int64_t target = kNoValue;
    bool queued = true;
    bool errorLogged = false;
    auto stale = [&](int entrySerial) { return s.abort || entrySerial != s.videoq->Serial(); };
    auto take = [&](AVFrame* f) {
        TFrameQueue::Entry e = s.VideoEntry(f, serial);
        if (target != kNoValue && e.pts + e.duration <= target) {
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), f);
            return;
        }
        target = kNoValue;
        e.frame.reset(av_frame_alloc());
        if (!e.frame) return;
        av_frame_move_ref(e.frame.get(), f);
        queued = true;
        s.pictq.Push(std::move(e), stale);
    };
    auto receiveAll = [&] {
        while (!s.abort && s.videoDecoder.Receive(frame.get()) == 0) take(frame.get());
    };
    while (!s.abort) {
        bool end = false;
        int packetSerial = 0;
        if (!s.videoq->Get(pkt.get(), &end, &packetSerial)) break;
        if (packetSerial != serial) {
            s.videoDecoder.Flush();
            serial = packetSerial;
            target = s.ExactTarget(serial);
            queued = false;
            av_frame_unref(last.get());
        }
        if (end) {
            s.videoDecoder.Send(nullptr);
            receiveAll();
            // Asked for a time past the last picture: show the last one.
            if (!queued && last->buf[0]) {
                target = kNoValue;
                take(last.get());
            }
            s.videoDoneSerial = serial;
            s.videoDecoder.Flush();
            continue;
        }
        // Pictures nothing refers to are not even decoded while an exact seek
        // drops them anyway.
        const bool dropped = target != kNoValue && pkt->pts != AV_NOPTS_VALUE &&
                             ToMicros(pkt->pts, tb) + s.frameDuration <= target;
        ctx->skip_frame = dropped ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        int r = s.videoDecoder.Send(pkt.get());
        while (r == AVERROR(EAGAIN) && !s.abort) {
            if (s.videoDecoder.Receive(frame.get()) != 0) break;
            take(frame.get());
            r = s.videoDecoder.Send(pkt.get());
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF && !errorLogged) {
            errorLogged = true;
            Log(QString("%1: error while decoding the video: %2").arg(s.fileName, AvError(r)));
        }
        av_packet_unref(pkt.get());
        receiveAll();
    }
}

void TFFPlayer::AudioDecodeLoop(Session& s) {
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) return;
    const AVRational tb = s.audioStream->time_base;
    const int outRate = s.audio.SampleRate();
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, s.audio.Channels());
    SwrPtr swr;
    AVChannelLayout inLayout{};
    int inFormat = -1, inRate = 0;
    int serial = 0;
    int64_t target = kNoValue;
    bool errorLogged = false;
    auto stale = [&](int entrySerial) { return s.abort || entrySerial != s.audioq->Serial(); };
    auto take = [&](AVFrame* f) {
        if (f->sample_rate <= 0 || f->nb_samples <= 0) return;
        const int64_t pts = ToMicros(f->pts, tb);
        const int64_t duration = av_rescale(f->nb_samples, AV_TIME_BASE, f->sample_rate);
        if (target != kNoValue && pts + duration <= target) return;
        target = kNoValue;
        AVChannelLayout layout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&layout, std::max(1, f->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&layout, &f->ch_layout);
        if (!swr || f->format != inFormat || f->sample_rate != inRate ||
            av_channel_layout_compare(&layout, &inLayout) != 0) {
            SwrContext* raw = nullptr;
            swr.reset();
            if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, outRate, &layout,
                                    AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                av_channel_layout_uninit(&layout);
                if (!errorLogged) Log(s.fileName + ": the sound cannot be converted for output.");
                errorLogged = true;
                return;
            }
            swr.reset(raw);
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_copy(&inLayout, &layout);
            inFormat = f->format;
            inRate = f->sample_rate;
        }
        av_channel_layout_uninit(&layout);
        FramePtr out(av_frame_alloc());
        if (!out) return;
        av_channel_layout_copy(&out->ch_layout, &outLayout);
        out->format = AV_SAMPLE_FMT_S16;
        out->sample_rate = outRate;
        // The input's own layout may be unset; the resampler was told the real one.
        AVChannelLayout saved = f->ch_layout;
        f->ch_layout = inLayout;
        const int r = swr_convert_frame(swr.get(), out.get(), f);
        f->ch_layout = saved;
        if (r < 0 || out->nb_samples <= 0) return;
        TFrameQueue::Entry e;
        e.serial = serial;
        e.pts = pts;
        e.duration = av_rescale(out->nb_samples, AV_TIME_BASE, outRate);
        e.frame = std::move(out);
        s.sampq.Push(std::move(e), stale);
    };
    auto receiveAll = [&] {
        while (!s.abort && s.audioDecoder.Receive(frame.get()) == 0) {
            take(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (!s.abort) {
        bool end = false;
        int packetSerial = 0;
        if (!s.audioq->Get(pkt.get(), &end, &packetSerial)) break;
        if (packetSerial != serial) {
            s.audioDecoder.Flush();
            serial = packetSerial;
            target = s.ExactTarget(serial);
            swr.reset();  // no sound of the old place may leak into the new one
        }
        if (end) {
            s.audioDecoder.Send(nullptr);
            receiveAll();
            s.audioDoneSerial = serial;
            s.audioDecoder.Flush();
            continue;
        }
        int r = s.audioDecoder.Send(pkt.get());
        while (r == AVERROR(EAGAIN) && !s.abort) {
            if (s.audioDecoder.Receive(frame.get()) != 0) break;
            take(frame.get());
            av_frame_unref(frame.get());
            r = s.audioDecoder.Send(pkt.get());
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF && !errorLogged) {
            errorLogged = true;
            Log(QString("%1: error while decoding the sound: %2").arg(s.fileName, AvError(r)));
        }
        av_packet_unref(pkt.get());
        receiveAll();
    }
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
}

// SDL's audio thread: hands the device the next samples and sets the clock to
// the time of the sound now leaving the device.
void TFFPlayer::PullAudio(Session& s, uint8_t* stream, int bytes) {
    const int64_t now = TPlayClock::Now();
    const int serial = s.audioq->Serial();
    const int volume = AudioVolume.load();
    const bool mute = Mute.load();
    const int frameBytes = s.audio.Channels() * 2;
    bool gotData = false;
    while (bytes > 0 && !s.abort) {
        if (!s.chunk || s.chunkOffset >= s.chunkBytes || s.chunkSerial != serial) {
            s.chunk.reset();
            TFrameQueue::Entry* e = nullptr;
            while ((e = s.sampq.Peek()) && e->serial != serial) s.sampq.Pop();
            if (!e) break;
            s.chunk = std::move(e->frame);
            s.chunkSerial = e->serial;
            s.chunkEnd = e->pts + e->duration;
            s.chunkBytes = s.chunk->nb_samples * frameBytes;
            s.chunkOffset = 0;
            s.sampq.Pop();
        }
        const int n = std::min(bytes, s.chunkBytes - s.chunkOffset);
        MixSamples(reinterpret_cast<int16_t*>(stream),
                   reinterpret_cast<const int16_t*>(s.chunk->data[0] + s.chunkOffset), n / 2,
                   volume, mute);
        stream += n;
        bytes -= n;
        s.chunkOffset += n;
        gotData = true;
    }
    if (bytes > 0) memset(stream, 0, size_t(bytes));
    if (gotData) {
        // The device still holds about two buffers besides what is left of the chunk.
        const int64_t pending = int64_t(s.chunkBytes - s.chunkOffset) + 2 * s.audio.BufferBytes();
        s.audioClock.Set(s.chunkEnd - av_rescale(pending, AV_TIME_BASE, s.audio.BytesPerSecond()),
                         now, s.chunkSerial);
    } else if (s.audioDoneSerial.load() == serial && s.sampq.Count() == 0) {
        s.audioDrainedSerial = serial;
    }
}

void TFFPlayer::PictureLoop(Session& s) {
    const bool video = s.videoq != nullptr;
    auto report = [&](int64_t time) {
        position_ = time;
        if (s.lastReported == kNoValue || std::llabs(time - s.lastReported) > kPositionStep) {
            s.lastReported = time;
            RaisePosition(s.id, time);
        }
    };
    auto checkEnd = [&](int serial) {
        if (s.endSerial == serial || s.paused) return;
        if (video) {
            if (s.videoDoneSerial.load() != serial || s.pictq.Count() > 0) return;
            if (s.shownSerial == serial && s.lastShownEnd != kNoValue) {
                const int64_t clock = s.MasterClock(serial);
                if (clock != kNoValue && clock < s.lastShownEnd) return;
            }
        }
        if (s.audioq && s.audioDrainedSerial.load() != serial) return;
        s.endSerial = serial;
        RaiseState(s.id, TPlayState::psEnd);
    };
    while (!s.abort) {
        const int serial = s.CurrentSerial();
        if (!video) {
            // Sound only: the position follows the sound clock.
            if (!s.paused && s.endSerial != serial && s.audioClock.Serial() == serial) {
                int64_t t = s.audioClock.Get() - s.startTime;
                if (s.duration > 0) t = std::min(t, s.duration);
                report(std::max<int64_t>(0, t));
            }
            checkEnd(serial);
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            continue;
        }
        s.pictq.DropStale(serial);
        TFrameQueue::Entry* e = s.pictq.Peek();
        if (!e) {
            checkEnd(serial);
            s.pictq.WaitForEntry(kWaitMs);
            continue;
        }
        const bool first = e->serial != s.shownSerial;
        if (!first) {
            if (s.paused) {
                s.pictq.WaitForChange(kIdleWaitMs);  // a seek's picture or Resume wakes it
                continue;
            }
            const int64_t clock = s.MasterClock(serial);
            if (clock != kNoValue) {
                const int64_t delay = e->pts - clock;
                if (delay > 0) {
                    s.pictq.WaitForChange(int(std::min<int64_t>(delay / 1000 + 1, kIdleWaitMs)));
                    continue;
                }
                const TFrameQueue::Entry* next = s.pictq.PeekNext();
                if (-delay > e->duration && next && next->serial == e->serial) {
                    s.pictq.Pop();
                    std::lock_guard lock(stateMutex_);
                    ++stats_.FramesDropped;
                    continue;
                }
            }
        }
        const int64_t now = TPlayClock::Now();
        if (first) {
            s.shownSerial = e->serial;
            s.pictureClock.Set(e->pts, now, e->serial);
        } else if (s.audioq && s.audioClock.Serial() == serial &&
                   s.audioDrainedSerial.load() != serial) {
            // Measure against the sound, and keep the picture clock with it so
            // that it can take over seamlessly when the sound ends.
            const int64_t sound = s.audioClock.Get();
            if (sound != kNoValue) {
                s.pictureClock.Set(sound, now, serial);
                std::lock_guard lock(stateMutex_);
                stats_.MaxAvDrift =
                    std::max<int64_t>(stats_.MaxAvDrift, std::llabs(e->pts - sound));
                stats_.SumAvDrift += e->pts - sound;
                ++stats_.DriftSamples;
            }
        }
        ShowPicture(s, e->frame.get(), e->pts);
        s.lastShownEnd = e->pts + e->duration;
        {
            std::lock_guard lock(stateMutex_);
            if (first && e->serial > 0) ++stats_.SeeksShown;  // serial 0: the opening
        }
        report(std::max<int64_t>(0, e->pts - s.startTime));
        s.pictq.Pop();
    }
}

void TFFPlayer::ShowPicture(Session& s, AVFrame* frame, int64_t pts) {
    const int64_t time = pts - s.startTime;
    QImage hooked;
    if (Hook.load() && OnHook) {
        hooked = ToBgr(frame, s.bgrSws);
        const uchar* padded = hooked.constBits();
        if (!hooked.isNull()) {
            try {
                OnHook.Invoke(hooked, time);
            } catch (const std::exception& e) {
                Log(QString("Error occurs OnHook: %1").arg(QString::fromUtf8(e.what())));
            } catch (...) {
                Log("Error occurs OnHook: unknown error");
            }
        }
        // A handler that replaced the picture gets it copied into a padded
        // buffer, which the converter may read past.
        if (!hooked.isNull() &&
            (hooked.constBits() != padded || hooked.format() != QImage::Format_BGR888))
            hooked = PaddedBgrCopy(hooked);
    }
    if (s.surface) {
        QSize box = s.screenSize.isEmpty() ? s.surface->Size() : s.screenSize;
        if (!box.isEmpty()) {
            const bool fromHook = !hooked.isNull();
            const int w = fromHook ? hooked.width() : frame->width;
            const int h = fromHook ? hooked.height() : frame->height;
            const QSize size = s.surface->KeepAspect() ? FitSize(w, h, s.sar, box) : box;
            QImage screen;
            if (fromHook) {
                const uint8_t* planes[4] = {hooked.constBits(), nullptr, nullptr, nullptr};
                const int strides[4] = {int(hooked.bytesPerLine()), 0, 0, 0};
                screen = ToScreen(planes, strides, w, h, AV_PIX_FMT_BGR24, size, s.hookedSws);
            } else {
                screen = ToScreen(frame->data, frame->linesize, w, h, AVPixelFormat(frame->format),
                                  size, s.screenSws);
            }
            if (!screen.isNull()) s.surface->Present(screen);
        }
    }
    std::lock_guard lock(stateMutex_);
    if (!hooked.isNull()) {
        currentImage_ = hooked;
        currentFrame_.reset();
    } else {
        currentImage_ = QImage();
        if (!currentFrame_) currentFrame_.reset(av_frame_alloc());
        if (currentFrame_) {
            av_frame_unref(currentFrame_.get());
            av_frame_ref(currentFrame_.get(), frame);
        }
    }
    ++stats_.FramesShown;
    stats_.LastShownTime = time;
}

}  // namespace fw::engine
