// The sound path. The audio decode thread decodes the packets the demux thread
// queues and resamples them to the device's format; SDL's audio thread pulls
// them through the device's callback, applies volume and mute, and sets the
// sound clock, which the picture thread reads. The callback never waits: what
// is not decoded yet is played as silence.
#include "engine/Player.h"

#include "engine/PlayerSession.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace fw::engine {
namespace {

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

}  // namespace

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

// SDL's audio thread: hands the device the next samples and sets the sound clock to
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
        s.clock.sound.Set(s.chunkEnd - av_rescale(pending, AV_TIME_BASE, s.audio.BytesPerSecond()),
                          now, s.chunkSerial);
    } else if (s.audioDoneSerial.load() == serial && s.sampq.Count() == 0) {
        s.clock.SetSoundDrained(serial);
    }
}

}  // namespace fw::engine
