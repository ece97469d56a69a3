#include "engine/HookStage.h"

#include "engine/MediaInput.h"

#include <QImage>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <optional>
#include <system_error>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace fw::engine {
namespace {

// How many rows of the picture's height plane p of `d` holds, as a right shift.
int PlaneShift(const AVPixFmtDescriptor* d, int p) {
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB)) return 0;
    for (int c = 1; c < std::min<int>(d->nb_components, 3); ++c)
        if (d->comp[c].plane == p && d->comp[0].plane != p) return d->log2_chroma_h;
    return 0;
}

// Whether rows of this format can be converted and copied band by band.
bool RowsWork(const AVPixFmtDescriptor* d) {
    return d && !(d->flags &
                  (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
}

// The frame's plane pointers moved down to picture row y.
template <typename T>
void RowPointers(const AVFrame* f, int y, T* out[4]) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    for (int p = 0; p < 4; ++p)
        out[p] =
            f->data[p] ? f->data[p] + ptrdiff_t(y >> PlaneShift(d, p)) * f->linesize[p] : nullptr;
}

// Copies rows [y0, y1) of src into dst (same format and size); y0 on a whole
// chroma row.
bool CopyRows(const AVFrame* src, AVFrame* dst, int y0, int y1) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(src->format));
    int bytes[4] = {};
    if (av_image_fill_linesizes(bytes, AVPixelFormat(src->format), src->width) < 0) return false;
    for (int p = 0; p < 4 && src->data[p]; ++p) {
        const int shift = PlaneShift(d, p);
        const int rows = AV_CEIL_RSHIFT(src->height, shift);
        const int top = y0 >> shift, bottom = std::min(rows, AV_CEIL_RSHIFT(y1, shift));
        if (bottom > top)
            av_image_copy_plane(dst->data[p] + ptrdiff_t(top) * dst->linesize[p], dst->linesize[p],
                                src->data[p] + ptrdiff_t(top) * src->linesize[p], src->linesize[p],
                                bytes[p], bottom - top);
    }
    return true;
}

// Copies every row of src outside [y0, y1) into dst.
bool CopyRowsOutside(const AVFrame* src, AVFrame* dst, int y0, int y1) {
    return CopyRows(src, dst, 0, y0) && CopyRows(src, dst, y1, src->height);
}

// The vector converters of libyuv for the one pair of formats hooked
// conversions nearly always have. Rows [y0, y1) with y0 even; false when the
// pair is not theirs.
bool ConvertRowsYuv(const AVFrame* src, AVFrame* dst, int y0, int y1) {
    const int w = src->width, rows = y1 - y0;
    if ((y0 & 1) || w != dst->width || src->height != dst->height) return false;
    const uint8_t* in[4];
    uint8_t* out[4];
    RowPointers(src, y0, in);
    RowPointers(dst, y0, out);
    if (src->format == AV_PIX_FMT_YUV420P && dst->format == AV_PIX_FMT_BGR24)
        return libyuv::I420ToRGB24(in[0], src->linesize[0], in[1], src->linesize[1], in[2],
                                   src->linesize[2], out[0], dst->linesize[0], w, rows) == 0;
    if (src->format == AV_PIX_FMT_BGR24 && dst->format == AV_PIX_FMT_YUV420P)
        return libyuv::RGB24ToI420(in[0], src->linesize[0], out[0], dst->linesize[0], out[1],
                                   dst->linesize[1], out[2], dst->linesize[2], w, rows) == 0;
    return false;
}

bool IsYuvPair(int src, int dst) {
    return (src == AV_PIX_FMT_YUV420P && dst == AV_PIX_FMT_BGR24) ||
           (src == AV_PIX_FMT_BGR24 && dst == AV_PIX_FMT_YUV420P);
}

}  // namespace

// ------------------------------------------------------------ converters

bool TPictureConverter::Convert(const AVFrame* src, AVFrame* dst) {
    return ConvertRows(src, dst, 0, src->height);
}

bool TPictureConverter::ConvertRows(const AVFrame* src, AVFrame* dst, int y0, int y1) {
    const int rows = y1 - y0;
    if (rows <= 0 || src->width <= 0) return false;
    if (!generalOnly_ && IsYuvPair(src->format, dst->format))
        return ConvertRowsYuv(src, dst, y0, y1);
    const Key want{src->width, rows, src->format, dst->format};
    // A few contexts are kept, as bands of a picture come in a few heights.
    auto hit =
        std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == want; });
    if (hit == cache_.end()) {
        SwsPtr ctx(sws_alloc_context());
        if (!ctx) return false;
        av_opt_set_int(ctx.get(), "srcw", want.w, 0);
        av_opt_set_int(ctx.get(), "srch", rows, 0);
        av_opt_set_int(ctx.get(), "src_format", want.src, 0);
        av_opt_set_int(ctx.get(), "dstw", want.w, 0);
        av_opt_set_int(ctx.get(), "dsth", rows, 0);
        av_opt_set_int(ctx.get(), "dst_format", want.dst, 0);
        av_opt_set_int(ctx.get(), "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(ctx.get(), "threads", 1, 0);
        if (sws_init_context(ctx.get(), nullptr, nullptr) < 0) return false;
        if (cache_.size() >= 4) cache_.pop_back();
        cache_.emplace(cache_.begin(), want, std::move(ctx));
        hit = cache_.begin();
    }
    SwsContext* ctx = hit->second.get();
    const uint8_t* in[4];
    uint8_t* out[4];
    RowPointers(src, y0, in);
    RowPointers(dst, y0, out);
    return sws_scale(ctx, in, src->linesize, 0, rows, out, dst->linesize) > 0;
}

bool TFramePool::Get(AVFrame* out, int format, int w, int h) {
    av_frame_unref(out);
    const AVPixelFormat fmt = AVPixelFormat(format);
    if (w <= 0 || h <= 0) return false;
    if (!pool_ || w != w_ || h != h_ || format != format_) {
        // Room around the picture as decoders leave it (widths to 64 pixels,
        // heights to 32 rows): the converters' vector code writes whole
        // vectors and whole row pairs past odd right and bottom edges.
        int lines[4] = {};
        if (av_image_fill_linesizes(lines, fmt, FFALIGN(w, 64)) < 0) return false;
        size_t sizes[4] = {};
        ptrdiff_t strides[4] = {};
        for (int p = 0; p < 4; ++p) strides[p] = lines_[p] = FFALIGN(lines[p], 64);
        if (av_image_fill_plane_sizes(sizes, fmt, FFALIGN(h, 32), strides) < 0) return false;
        size_t total = 64;
        for (int p = 0; p < 4; ++p) total += (planeSizes_[p] = FFALIGN(sizes[p], 64));
        pool_.reset(av_buffer_pool_init(total, av_buffer_allocz));
        w_ = w;
        h_ = h;
        format_ = format;
    }
    if (!pool_) return false;
    out->buf[0] = av_buffer_pool_get(pool_.get());
    if (!out->buf[0]) return false;
    uint8_t* at = out->buf[0]->data;
    for (int p = 0; p < 4 && planeSizes_[p]; ++p) {
        out->data[p] = at;
        out->linesize[p] = lines_[p];
        at += planeSizes_[p];
    }
    out->width = w;
    out->height = h;
    out->format = format;
    return true;
}

void ChangedRows(const QRect& changed, int w, int h, int format, int* y0, int* y1) {
    const QRect r = changed.intersected(QRect(0, 0, w, h));
    *y0 = *y1 = 0;
    if (r.isEmpty()) return;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    const int step = d ? 1 << d->log2_chroma_h : 1;
    *y0 = r.top() / step * step;
    *y1 = std::min(h, (r.bottom() + step) / step * step);
}

// ------------------------------------------------------------ the stage

THookStage::THookStage(ITranscodeHost& host, int task) : host_(host), task_(task) {}

THookStage::~THookStage() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool THookStage::Submit(const AVFrame* frame, const QRect& shows) {
    TSlot& slot = slots_[(head_ + count_) % kDepth];
    if (Full() || !slot.in || !slot.feed || !slot.picture || !bgr_ || !back_) return false;
    if (av_frame_ref(slot.in.get(), frame) < 0) return false;
    slot.shows = shows;
    ++count_;
    if (!worker_.joinable() && !inline_) {
        try {
            worker_ = std::thread(&THookStage::WorkerLoop, this);
        } catch (const std::system_error&) {
            inline_ = true;  // no thread to be had: the work is done right here
        }
    }
    if (inline_) {
        in_ = slot.in.get(), feed_ = slot.feed.get(), picture_ = slot.picture.get();
        shows_ = slot.shows;
        Process();
        slot.done = true;
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        slot.done = false;
        ++queued_;
    }
    cv_.notify_all();
    return true;
}

void THookStage::Take(AVFrame* feed, AVFrame* picture) {
    TSlot& slot = slots_[head_];
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return slot.done; });
        slot.done = false;
    }
    head_ = (head_ + 1) % kDepth;
    --count_;
    av_frame_move_ref(feed, slot.feed.get());
    av_frame_move_ref(picture, slot.picture.get());
}

void THookStage::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return queued_ > 0 || quit_; });
        if (quit_) return;  // frames not yet started are dropped with the conversion
        TSlot& slot = slots_[next_];
        lock.unlock();
        in_ = slot.in.get(), feed_ = slot.feed.get(), picture_ = slot.picture.get();
        shows_ = slot.shows;
        Process();
        lock.lock();
        slot.done = true;
        next_ = (next_ + 1) % kDepth;
        --queued_;
        cv_.notify_all();
    }
}

// Rows of in_ for a handler that works band by band: rows are converted to
// BGR when it fills them and back as soon as it returns them, while they are
// still in the cache.
class THookStage::TRows : public IHookRows {
  public:
    TRows(THookStage& stage, const AVFrame* frame, AVFrame* bgr, AVFrame* back)
        : stage_(stage), frame_(frame), bgr_(bgr), back_(back), h_(frame->height) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        step_ = RowsWork(d) ? 1 << d->log2_chroma_h : std::max(1, h_);
        backUsable_ = sws_isSupportedOutput(AVPixelFormat(frame->format));
        stage_.filled_.assign(size_t(h_), 0);
        stage_.returned_.assign(size_t(h_), 0);
    }
    int RowStep() const override { return step_; }
    void Fill(int y0, int y1) override {
        if (!Widen(&y0, &y1)) return;
        if (!stage_.toBgr_.ConvertRows(frame_, bgr_, y0, y1)) {
            failed_ = true;
            return;
        }
        std::fill(stage_.filled_.begin() + y0, stage_.filled_.begin() + y1, 1);
    }
    void Return(int y0, int y1) override {
        if (!Widen(&y0, &y1)) return;
        std::fill(stage_.returned_.begin() + y0, stage_.returned_.begin() + y1, 1);
        returned_ = true;
        if (!backUsable_) return;  // the BGR picture itself goes on
        if (!back_->buf[0]) {
            if (!stage_.backPool_.Get(back_, frame_->format, frame_->width, h_) ||
                av_frame_copy_props(back_, frame_) < 0) {
                failed_ = true;
                return;
            }
        }
        if (!stage_.fromBgrRows_.ConvertRows(bgr_, back_, y0, y1)) failed_ = true;
    }

    bool Failed() const { return failed_; }
    bool AnyReturned() const { return returned_; }
    bool BackUsable() const { return backUsable_; }
    // Fills every row the handler did not (for a preview, or for the BGR
    // picture going on as it is).
    bool FillTheRest() {
        return ForRuns(stage_.filled_,
                       [&](int a, int b) { return stage_.toBgr_.ConvertRows(frame_, bgr_, a, b); });
    }
    // Copies every row the handler did not return from the decoded frame.
    bool CopyTheRest() {
        return ForRuns(stage_.returned_,
                       [&](int a, int b) { return CopyRows(frame_, back_, a, b); });
    }

  private:
    bool Widen(int* y0, int* y1) const {
        const int a = std::max(0, *y0) / step_ * step_;
        const int b = std::min(h_, *y1 <= 0 ? 0 : (*y1 + step_ - 1) / step_ * step_);
        *y0 = a;
        *y1 = b;
        return b > a;
    }
    // Calls f(a, b) for each run [a, b) of rows not marked in `done`.
    template <typename F>
    bool ForRuns(const std::vector<uint8_t>& done, F&& f) {
        for (int y = 0; y < h_;) {
            if (done[size_t(y)]) {
                ++y;
                continue;
            }
            int end = y;
            while (end < h_ && !done[size_t(end)]) ++end;
            if (!f(y, end)) return false;
            y = end;
        }
        return true;
    }

    THookStage& stage_;
    const AVFrame* frame_;
    AVFrame* bgr_;
    AVFrame* back_;
    const int h_;
    int step_ = 1;
    bool backUsable_ = true;
    bool failed_ = false;
    bool returned_ = false;
};

void THookStage::PassOn() {
    const AVFrame* frame = in_;
    av_frame_unref(feed_);
    av_frame_unref(picture_);
    if (av_frame_ref(feed_, frame) < 0 || av_frame_ref(picture_, frame) < 0) {
        // Without a reference the frame cannot go on; it is left out as a
        // decoder would leave out a damaged one.
        av_frame_unref(feed_);
        av_frame_unref(picture_);
    }
    av_frame_unref(in_);
}

// feed_ gets `back` (the frame that goes on), picture_ the drawn picture when
// a preview is shown (its buffer otherwise goes straight back to the pool).
void THookStage::Finish(AVFrame* bgr, AVFrame* back) {
    av_frame_move_ref(feed_, back);
    if (host_.WantsPreview())
        av_frame_move_ref(picture_, bgr);
    else if (av_frame_ref(picture_, feed_) < 0)
        av_frame_unref(picture_);
    av_frame_unref(bgr);
    av_frame_unref(in_);
}

// Hands in_ to the handler as a BGR picture. feed_ becomes what the filters
// get: the decoded frame itself when the handler changed nothing (so it is not
// worn by a colour round trip), else the frame with the changed rows converted
// back from the drawn picture. picture_ is what the preview shows.
void THookStage::Process() {
    // Frames in hand when the handler asked to stop go on as they are.
    if (!active_) return PassOn();
    const AVFrame* frame = in_;
    const int w = frame->width, h = frame->height;
    AVFrame* bgr = bgr_.get();
    AVFrame* back = back_.get();
    if (!bgrPool_.Get(bgr, AV_PIX_FMT_BGR24, w, h) || av_frame_copy_props(bgr, frame) < 0) {
        av_frame_unref(bgr);
        return PassOn();
    }
    const bool bands = host_.HookInBands();
    if (!bands && !toBgr_.Convert(frame, bgr)) {
        av_frame_unref(bgr);
        return PassOn();
    }
    QImage image(bgr->data[0], w, h, bgr->linesize[0], QImage::Format_BGR888);
    THookInfo info;
    info.TaskIndex = task_;
    info.FrameBitmap = &image;
    info.FrameCounter = counter_++;
    info.FrameTime =
        ToMicros(frame->pts, frame->time_base.num ? frame->time_base : AVRational{1, 1});
    info.ChangedRect = QRect(0, 0, w, h);
    info.SourceRect = shows_;
    std::optional<TRows> rows;
    if (bands) info.Rows = &rows.emplace(*this, frame, bgr, back);
    QString error;
    if (!host_.CallHook(info, &error)) {
        active_ = false;
        av_frame_unref(bgr);
        av_frame_unref(back);
        return PassOn();
    }
    if (!error.isEmpty()) {
        host_.Log("Error occurs OnCustomHook: " + error);
        info.WriteBack = false;
    }
    if (info.StopHooking) active_ = false;
    // A handler that swapped the picture for one of another size or format
    // cannot be used; the frame then goes on unchanged.
    if (image.constBits() != bgr->data[0] || image.width() != w || image.height() != h ||
        image.format() != QImage::Format_BGR888)
        info.WriteBack = false;
    if (bands) {
        bool ok = info.WriteBack && !rows->Failed() && rows->AnyReturned();
        if (ok && !rows->BackUsable()) {
            // The filters take the BGR picture as it is.
            av_frame_unref(back);
            ok = rows->FillTheRest() && av_frame_ref(back, bgr) >= 0;
        } else if (ok) {
            ok = rows->CopyTheRest();
        }
        if (ok && host_.WantsPreview()) ok = rows->FillTheRest();
        if (!ok) {
            av_frame_unref(bgr);
            av_frame_unref(back);
            return PassOn();
        }
        return Finish(bgr, back);
    }
    ProcessWholeFrame(bgr, info, image);
}

// The handler had the whole picture: the rows of its ChangedRect go back.
void THookStage::ProcessWholeFrame(AVFrame* bgr, THookInfo& info, QImage&) {
    const AVFrame* frame = in_;
    const int w = frame->width, h = frame->height;
    int y0 = 0, y1 = 0;
    if (info.WriteBack) ChangedRows(info.ChangedRect, w, h, frame->format, &y0, &y1);
    if (y0 == y1) {
        av_frame_unref(bgr);
        return PassOn();
    }
    AVFrame* back = back_.get();
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    bool ok = sws_isSupportedOutput(AVPixelFormat(frame->format)) &&
              backPool_.Get(back, frame->format, w, h) && av_frame_copy_props(back, frame) >= 0;
    if (ok) {
        ok = (y0 == 0 && y1 == h) || !RowsWork(d) ? fromBgr_.Convert(bgr, back)
                                                  : CopyRowsOutside(frame, back, y0, y1) &&
                                                        fromBgrRows_.ConvertRows(bgr, back, y0, y1);
    }
    if (!ok) {
        av_frame_unref(back);
        // The filters take the BGR picture as it is.
        if (av_frame_ref(back, bgr) < 0) {
            av_frame_unref(bgr);
            return PassOn();
        }
    }
    Finish(bgr, back);
}

}  // namespace fw::engine
