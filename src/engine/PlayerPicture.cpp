// The picture thread: shows each decoded picture when the master clock
// reaches it (dropping late ones), raises OnHook, presents the picture to the
// surface, reports positions and notices the end of the file. It shares the
// shown picture and the statistics with the interface thread under the
// player's stateMutex_; GrabCurrentFrame reads them there.
#include "engine/Player.h"

#include "engine/PlayerSession.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace fw::engine {
namespace {

constexpr int64_t kPositionStep = 10000;  // report a position that moved by more than 10 ms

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

void TFFPlayer::PictureLoop(Session& s) {
    const bool video = s.videoq != nullptr;
    // Positions count from the start of the file; those of a place a newer
    // seek has left are not reported.
    auto report = [&](int64_t time, int serial) {
        if (serial != s.requestedSerial.load()) return;
        time = std::max<int64_t>(0, time);
        if (s.duration > 0) time = std::min(time, s.duration);
        position_ = time;
        if (s.lastReported == kNoValue || std::llabs(time - s.lastReported) > kPositionStep) {
            s.lastReported = time;
            RaisePosition(s.id, serial, time);
        }
    };
    // Where there is no picture to show (a file of sound only, or the sound
    // going on after the last picture), the position follows the sound.
    auto followSound = [&](int serial) {
        if (s.paused || s.endSerial == serial) return;
        if (const int64_t t = s.clock.SoundTime(serial); t != kNoValue)
            report(t - s.startTime, serial);
    };
    auto picturesEnded = [&](int serial) {
        return s.videoDoneSerial.load() == serial && s.pictq.Count() == 0;
    };
    auto checkEnd = [&](int serial) {
        if (s.endSerial == serial || s.paused) return;
        if (video) {
            if (s.videoDoneSerial.load() != serial || s.pictq.Count() > 0) return;
            if (s.shownSerial == serial && s.lastShownEnd != kNoValue) {
                const int64_t clock = s.clock.Get(serial);
                if (clock != kNoValue && clock < s.lastShownEnd) return;
            }
        }
        if (s.audioq && !s.clock.SoundDrained(serial)) return;
        s.endSerial = serial;
        RaiseState(s.id, TPlayState::psEnd);
    };
    while (!s.abort) {
        const int serial = s.CurrentSerial();
        if (!video) {
            followSound(serial);
            checkEnd(serial);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPlayerWaitMs));
            continue;
        }
        s.pictq.DropStale(serial);
        TFrameQueue::Entry* e = s.pictq.Peek();
        if (!e) {
            // The last picture stays on screen while the sound plays on.
            if (picturesEnded(serial)) followSound(serial);
            checkEnd(serial);
            s.pictq.WaitForEntry(kPlayerWaitMs);
            continue;
        }
        const bool first = e->serial != s.shownSerial;
        if (!first) {
            if (s.paused) {
                s.pictq.WaitForChange(kPlayerIdleWaitMs);  // a seek's picture or Resume wakes it
                continue;
            }
            const int64_t clock = s.clock.Get(serial);
            if (clock != kNoValue) {
                const int64_t delay = e->pts - clock;
                if (delay > 0) {
                    s.pictq.WaitForChange(
                        int(std::min<int64_t>(delay / 1000 + 1, kPlayerIdleWaitMs)));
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
            s.clock.picture.Set(e->pts, now, e->serial);
        } else if (const int64_t sound = s.clock.SoundTime(serial); sound != kNoValue) {
            // Measure against the sound, and keep the picture clock with it so
            // that it can take over seamlessly when the sound ends.
            s.clock.picture.Set(sound, now, serial);
            std::lock_guard lock(stateMutex_);
            stats_.MaxAvDrift = std::max<int64_t>(stats_.MaxAvDrift, std::llabs(e->pts - sound));
            stats_.SumAvDrift += e->pts - sound;
            ++stats_.DriftSamples;
        }
        ShowPicture(s, e->frame.get(), e->pts);
        s.lastShownEnd = e->pts + e->duration;
        {
            std::lock_guard lock(stateMutex_);
            if (first && e->serial > 0) ++stats_.SeeksShown;  // serial 0: the opening
        }
        // A seek past the last picture shows that picture for the place
        // asked, from which the sound plays on.
        int64_t shownAt = e->pts;
        if (const int64_t target = s.ExactTarget(e->serial);
            first && s.audioq && target != kNoValue && target > e->pts + e->duration)
            shownAt = target;
        report(shownAt - s.startTime, e->serial);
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

// On the interface thread: the picture the picture thread showed last.
QImage TFFPlayer::GrabCurrentFrame() const {
    std::lock_guard lock(stateMutex_);
    if (!currentImage_.isNull()) return currentImage_;
    if (!currentFrame_) return {};
    SwsPtr sws;
    return ToBgr(currentFrame_.get(), sws);
}

}  // namespace fw::engine
