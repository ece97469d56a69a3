// The filter-chain builder against specs whose numbers and texts come from
// the input. Beyond what the sanitizers catch (a sum of crop margins that
// overflows), it checks that the chain split at its scale is the whole
// chain, and that a chain built from sound texts is one the
// filter library parses: every number lands in its own place, nothing ends
// a filter early or starts another.
#include "engine/FilterChains.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace {

QString Text(FuzzedDataProvider& in) {
    return QString::fromStdString(in.ConsumeRandomLengthString(24));
}

// Whether the library parses the chain (inputs and outputs left open).
bool Parses(const QString& chain) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    if (!graph) return true;
    AVFilterInOut *ins = nullptr, *outs = nullptr;
    const int ret = avfilter_graph_parse2(graph, chain.toUtf8().constData(), &ins, &outs);
    avfilter_inout_free(&ins);
    avfilter_inout_free(&outs);
    avfilter_graph_free(&graph);
    return ret >= 0;
}

const char* const kPixelFormats[] = {"yuv420p", "yuvj420p", "yuv422p", "bgr24", "nv12"};
const char* const kSampleFormats[] = {"s16", "fltp", "s16p", "u8"};
const char* const kLayouts[] = {"mono", "stereo", "5.1"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fw::engine;
    FuzzedDataProvider in(data, size);
    const bool soundTexts = in.ConsumeBool();

    TVideoChainSpec v;
    v.SourceWidth = in.ConsumeIntegral<int>();
    v.SourceHeight = in.ConsumeIntegral<int>();
    v.CropTop = in.ConsumeIntegral<int>();
    v.CropBottom = in.ConsumeIntegral<int>();
    v.CropLeft = in.ConsumeIntegral<int>();
    v.CropRight = in.ConsumeIntegral<int>();
    v.Width = in.ConsumeIntegral<int>();
    v.Height = in.ConsumeIntegral<int>();
    v.RateNum = in.ConsumeIntegral<int>();
    v.RateDen = in.ConsumeIntegral<int>();
    v.EncoderWidth = in.ConsumeIntegral<int>();
    v.EncoderHeight = in.ConsumeIntegral<int>();
    TAudioChainSpec a;
    a.Volume = in.ConsumeIntegral<int>();
    a.Resync = in.ConsumeIntegral<int>();
    a.SampleRate = in.ConsumeIntegral<int>();
    if (soundTexts) {
        // Texts as the engine makes them: an aspect of two whole numbers, a
        // letterbox pad, library names.
        v.Aspect = in.ConsumeBool() ? QString()
                                    : QString("%1:%2")
                                          .arg(in.ConsumeIntegralInRange(1, 65535))
                                          .arg(in.ConsumeIntegralInRange(1, 65535));
        if (in.ConsumeBool())
            v.Filters = QString("pad=%1:%2:%3:%4:black")
                            .arg(in.ConsumeIntegralInRange(1, 16384))
                            .arg(in.ConsumeIntegralInRange(1, 16384))
                            .arg(in.ConsumeIntegralInRange(0, 8192))
                            .arg(in.ConsumeIntegralInRange(0, 8192));
        v.EncoderPixelFormat = in.PickValueInArray(kPixelFormats);
        a.SampleFormat = in.PickValueInArray(kSampleFormats);
        a.ChannelLayout = in.PickValueInArray(kLayouts);
        a.SampleRate = in.ConsumeIntegralInRange(1, 1000000);  // the encoder's, always known
        auto seconds = [&] {
            return QString::number(in.ConsumeFloatingPointInRange(0.0, 1e9), 'f', 6);
        };
        if (in.ConsumeBool()) a.StartSeconds = seconds();
        if (in.ConsumeBool()) a.EndSeconds = seconds();
    } else {
        v.Aspect = Text(in);
        v.Filters = Text(in);
        v.EncoderPixelFormat = Text(in);
        v.FormatFilter = Text(in);
        a.StartSeconds = Text(in);
        a.EndSeconds = Text(in);
        a.Filters = Text(in);
        a.SampleFormat = Text(in);
        a.ChannelLayout = Text(in);
    }

    const QString video = VideoFilterChain(v);
    // Split at the scale (where a hook goes when the picture shrinks), the
    // two parts are the whole chain.
    const QString head = VideoScaleChain(v);
    const QString rest = VideoFilterChain(AfterScale(v));
    const QString joined = head.isEmpty() ? rest : rest.isEmpty() ? head : head + ',' + rest;
    if (joined != video) std::abort();
    (void)ShrinksPicture(v);
    const QString audio = AudioFilterChain(a);
    TVideoSourceSpec vs{
        in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
        in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
        in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()};
    (void)VideoSourceArgs(vs);
    (void)AudioSourceArgs(TAudioSourceSpec{in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
                                           in.ConsumeIntegral<int>(), Text(in), Text(in)});
    if (soundTexts) {
        if (!video.isEmpty() && !Parses(video)) std::abort();
        if (!Parses(audio)) std::abort();
    }
    return 0;
}
