// Everything of one file a TFFPlayer has open, shared by the player's threads.
// Only the player's own units include this.
//
// Threading: OpenMedia fills the session on the interface thread before any
// thread starts; what it sets there (streams, decoders, queues, sizes, the
// surface) is read-only afterwards. From then on:
// - the demux thread (PlayerDemux.cpp) owns the input and the seek serial; it
//   takes seek requests from the interface thread under demuxMutex and
//   publishes the exact-seek target under exactMutex;
// - the video decode thread (PlayerVideo.cpp) owns the video decoder and
//   fills pictq; the audio decode thread (PlayerAudio.cpp) owns the audio
//   decoder and fills sampq; each reports the end of its stream through its
//   done serial;
// - the sound device's callback (PlayerAudio.cpp) owns the chunk fields,
//   drains sampq and sets the sound clock;
// - the picture thread (PlayerPicture.cpp) owns its fields below, drains
//   pictq and sets the picture clock;
// - the interface thread (Player.cpp) sets `paused`, pauses the clocks and
//   the device, and ends everything by setting `abort` and aborting the queues.
// The queues and clocks lock themselves.
#pragma once

#include "engine/AudioOutput.h"
#include "engine/EngineTypes.h"
#include "engine/MediaInput.h"
#include "engine/PacketQueue.h"
#include "engine/PlayClock.h"
#include "engine/Player.h"
#include "engine/VideoSurface.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace fw::engine {

inline constexpr int kPlayerWaitMs = 10;      // longest sleep while something is about to happen
inline constexpr int kPlayerIdleWaitMs = 50;  // longest sleep while waiting for the user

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
    std::atomic<int> audioDoneSerial{-1};  // the decoder gave its last sound
    // Used by the sound callback only.
    FramePtr chunk;
    int chunkOffset = 0;
    int chunkBytes = 0;
    int64_t chunkEnd = 0;
    int chunkSerial = -1;

    TMasterClock clock;

    // Seeking: requested on the interface thread, done by the demux thread.
    // Every request gets the serial that what is read after it carries (a
    // request that replaces one still pending skips that one's serial), so
    // a position of a picture from before the latest request can be told and
    // dropped: positions tell where the picture really is.
    std::mutex demuxMutex;
    std::condition_variable demuxCond;
    bool seekPending = false;
    int64_t seekTarget = 0;
    int seekFlags = 0;
    std::atomic<int> requestedSerial{0};  // of the latest request; set under demuxMutex
    int serial = 0;                       // demux thread only
    bool eof = false;                     // demux thread only (and OpenMedia before it starts)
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
};

}  // namespace fw::engine
