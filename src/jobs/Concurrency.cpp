#include "jobs/Concurrency.h"

#include "jobs/EncoderOptions.h"
#include "platform/Memory.h"
#include "platform/Platform.h"
#include "settings/IniFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

constexpr double k720p = 1280.0 * 720.0;
constexpr double k1080p = 1920.0 * 1080.0;

// Measured on a 2-core machine (20 s clips, the shipped profiles): a 720p
// source to the MPEG-4 320x240 profile keeps 0.99 cores busy, a 1080p one
// 1.59 (the decoder's frame threads find more to do in bigger pictures);
// the H.264 profile's encoder adds no parallel work of its own (1.27).
double CoresOf(double sourcePixels) {
    return std::clamp(1.0 + 0.6 * (sourcePixels - k720p) / (k1080p - k720p), 1.0, 4.0);
}

// Peak resident memory of one conversion beyond the program's own, measured
// the same way: about 22 MB of buffers and tables, 16 bytes per source pixel
// (the decoder's frames in flight), and per output pixel 40 bytes for most
// encoders, 280 for H.264 (its look-ahead keeps a few dozen pictures).
// 720p to MPEG-4 320x240 takes 39 MB, 1080p to the same 56 MB, 720p to H.264
// 640x360 99 MB, 1080p to the same 116 MB.
constexpr int64_t kTaskBaseBytes = 22 << 20;
constexpr int64_t kBytesPerSourcePixel = 16;
constexpr int64_t kBytesPerOutputPixel = 40;
constexpr int64_t kBytesPerH264OutputPixel = 280;

bool IsH264(const QString& codec) {
    return codec.contains("264") || codec.compare("h264", Qt::CaseInsensitive) == 0;
}

// "WxH" of the output record, or the source's size when the record keeps it.
double OutputPixels(const TSourceFacts& source, const engine::TOutputOptions& out) {
    static const QRegularExpression size("^(\\d+)x(\\d+)$");
    if (const auto m = size.match(out.FrameSize); m.hasMatch())
        return m.captured(1).toDouble() * m.captured(2).toDouble();
    return source.Width > 0 && source.Height > 0 ? double(source.Width) * source.Height : 0.0;
}

}  // namespace

int SimultaneousSetting(const IniFile& settings) {
    const int value = settings.ReadInteger("settings", kSimultaneousKey, kSimultaneousAutomatic);
    return value >= 1 && value <= kMaxSimultaneous ? value : kSimultaneousAutomatic;
}

TTaskLoad EstimateTaskLoad(const TSourceFacts& source, const engine::TOutputOptions& out) {
    TTaskLoad load;
    load.PeakBytes = kTaskBaseBytes;
    const bool video = !out.DisableVideo && source.VideoCount > 0;
    if (!video) return load;
    const double sourcePixels =
        source.Width > 0 && source.Height > 0 ? double(source.Width) * source.Height : 0.0;
    load.Cores = CoresOf(sourcePixels);
    const int64_t perOutputPixel =
        IsH264(out.VideoCodec) ? kBytesPerH264OutputPixel : kBytesPerOutputPixel;
    load.PeakBytes += int64_t(sourcePixels) * kBytesPerSourcePixel +
                      int64_t(OutputPixels(source, out)) * perOutputPixel;
    return load;
}

TMachine ThisMachine() {
    return {platform::ProcessorCount(), platform::AvailableMemory()};
}

int ChooseSimultaneous(int setting, const QList<TTaskLoad>& loads, const TMachine& machine) {
    const int tasks = std::max<int>(1, loads.size());
    if (setting >= 1) return std::min({setting, kMaxSimultaneous, tasks});
    double cores = 0;
    int64_t largestPeak = 0;
    for (const TTaskLoad& l : loads) {
        cores += std::max(1.0, l.Cores);
        largestPeak = std::max(largestPeak, l.PeakBytes);
    }
    const double average = loads.isEmpty() ? 1.0 : cores / loads.size();
    int count = int(std::ceil(std::max(1, machine.Cores) / average - 1e-9));
    if (machine.AvailableMemory >= 0 && largestPeak > 0)
        count = std::min<int64_t>(count, machine.AvailableMemory / 2 / largestPeak);
    return std::clamp(count, 1, tasks);
}

}  // namespace fw
