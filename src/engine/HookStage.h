// The per-frame hook as a stage of its own. A frame is converted to the
// handler's 24-bit BGR picture, handed to the handler and converted back on a
// worker thread, while the conversion thread filters and encodes the frame
// before it. Frames come out in the order they went in, one in hand at a time.
//
// Threads: the stage is owned and driven by the conversion thread (Submit,
// Take, Busy, Active, the destructor). The handler runs on the stage's
// worker thread, which calls the host's CallHook, Log, WantsPreview and
// HookInBands from there (see TranscodeHost.h); where no thread can be
// started, the work is done on the conversion thread inside Submit. The
// worker touches only the frame it was given and the stage's own converters
// and pools until Take hands the result over.
#pragma once

#include "engine/FFmpegPtr.h"
#include "engine/TranscodeHost.h"

#include <QRect>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fw::engine {

// A picture-format converter at one size, kept while the size and formats
// stay. One thread at a time: the codecs already keep the cores busy.
// 4:2:0 pictures and 24-bit BGR go both ways through libyuv's vector code
// (the same BT.601 limited-range matrix as libswscale, within a level of it,
// and bands of whole chroma rows give exactly the whole picture's bytes);
// everything else, and everything when `generalOnly`, through libswscale.
class TPictureConverter {
  public:
    explicit TPictureConverter(bool generalOnly = false) : generalOnly_(generalOnly) {}
    // Converts all of src into dst (same size).
    bool Convert(const AVFrame* src, AVFrame* dst);
    // Converts rows [y0, y1) of src into the same rows of dst. y0 and y1 must
    // fall on whole chroma rows of both formats.
    bool ConvertRows(const AVFrame* src, AVFrame* dst, int y0, int y1);

  private:
    struct Key {
        int w = 0, h = 0, src = -1, dst = -1;
        bool operator==(const Key&) const = default;
    };
    bool generalOnly_ = false;
    std::vector<std::pair<Key, SwsPtr>> cache_;  // most recent first
};

// Frames of one format and size whose buffers come from a pool, so the hot
// loop does not allocate. A frame handed out stays valid while referenced.
class TFramePool {
  public:
    bool Get(AVFrame* out, int format, int w, int h);

  private:
    BufferPoolPtr pool_;
    int w_ = 0, h_ = 0, format_ = -1;
    int lines_[4] = {};
    size_t planeSizes_[4] = {};
};

// The rows [y0, y1) that hold `changed` (clipped to a picture of height h),
// widened to whole chroma rows of `format`. y0 == y1 when nothing changed.
void ChangedRows(const QRect& changed, int w, int h, int format, int* y0, int* y1);

class THookStage {
  public:
    THookStage(ITranscodeHost& host, int task);
    ~THookStage();  // waits for the frame in hand
    THookStage(const THookStage&) = delete;
    THookStage& operator=(const THookStage&) = delete;

    // How many frames may be in hand at once: one more than the one being
    // drawn lets the conversion thread go on while the worker waits for a
    // processor (the machine is shared), at the memory of a frame or two.
    static constexpr int kDepth = 2;

    // False once the handler asked to stop or none is attached; frames after
    // that pass by the stage (also those already in hand: the handler is not
    // called again).
    bool Active() const { return active_; }
    // Frames were submitted and not yet taken.
    bool Busy() const { return count_ > 0; }
    // kDepth frames are in hand: take one before submitting the next.
    bool Full() const { return count_ >= kDepth; }
    // Starts the handler's work on a frame (the stage takes its own reference).
    // `shows` is the part of the source picture the frame holds, scaled to
    // the frame's size (THookInfo::SourceRect); empty: the whole source.
    // Only when not Full(). False when the frame could not be taken.
    bool Submit(const AVFrame* frame, const QRect& shows = QRect());
    // Waits for the oldest frame submitted. *feed gets what the filters take,
    // *picture what the preview shows; both are new references.
    void Take(AVFrame* feed, AVFrame* picture);

  private:
    class TRows;
    // One frame in hand: what came in, and what goes on once it is done.
    struct TSlot {
        FramePtr in{av_frame_alloc()};
        FramePtr feed{av_frame_alloc()};
        FramePtr picture{av_frame_alloc()};
        QRect shows;
        bool done = false;  // under mutex_
    };
    void WorkerLoop();
    void Process();  // slot in_ -> its feed_, picture_
    void PassOn();   // in_ goes on unchanged
    void Finish(AVFrame* bgr, AVFrame* back);
    void ProcessWholeFrame(AVFrame* bgr, THookInfo& info, QImage& image);

    ITranscodeHost& host_;
    const int task_;
    int counter_ = 0;
    int head_ = 0, count_ = 0;  // oldest slot in hand, slots in hand; conversion thread only
    bool inline_ = false;       // no worker thread could be started
    std::atomic<bool> active_{true};
    TPictureConverter toBgr_, fromBgr_, fromBgrRows_;
    TFramePool bgrPool_, backPool_;
    FramePtr bgr_{av_frame_alloc()};
    FramePtr back_{av_frame_alloc()};
    TSlot slots_[kDepth];
    // The slot the worker is on; in_, feed_ and picture_ are its frames.
    AVFrame* in_ = nullptr;
    AVFrame* feed_ = nullptr;
    AVFrame* picture_ = nullptr;
    QRect shows_;
    std::vector<uint8_t> filled_, returned_;  // per row, band mode

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int queued_ = 0;  // submitted and not yet started by the worker
    int next_ = 0;    // the slot the worker starts next
    bool quit_ = false;
};

}  // namespace fw::engine
