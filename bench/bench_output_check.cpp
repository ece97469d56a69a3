// What the check before an output counts costs per frame: the sound level of
// one frame of 1024 stereo samples (measured twice per frame, source and
// output) and one span update per packet. A minute of 44.1 kHz stereo is
// about 2,600 such frames; the note compares that with a conversion's time.
#include "engine/OutputCheck.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cmath>

namespace {

void BM_SoundLevelOfAFrame(benchmark::State& state) {
    AVFrame* f = av_frame_alloc();
    f->format = int(state.range(0));
    f->nb_samples = 1024;
    av_channel_layout_default(&f->ch_layout, 2);
    av_frame_get_buffer(f, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i) {
            if (f->format == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(f->extended_data[c])[i] = float(std::sin(i * 0.06));
            else
                reinterpret_cast<int16_t*>(f->extended_data[0])[2 * i + c] =
                    int16_t(12000 * std::sin(i * 0.06));
        }
    fw::engine::TSoundLevel level;
    for (auto _ : state) {
        level.Add(*f);
        benchmark::DoNotOptimize(level.SumSquares);
    }
    av_frame_free(&f);
}
BENCHMARK(BM_SoundLevelOfAFrame)->Arg(AV_SAMPLE_FMT_FLTP)->Arg(AV_SAMPLE_FMT_S16);

void BM_SpanOfAPacket(benchmark::State& state) {
    fw::engine::TSpan span;
    int64_t t = 0;
    for (auto _ : state) {
        span.Add(t, t + 40000);
        t += 40000;
        benchmark::DoNotOptimize(span.End);
    }
}
BENCHMARK(BM_SpanOfAPacket);

}  // namespace

BENCHMARK_MAIN();
