/*
 * Measures what a conversion kept from its source and what it wrote, and turns the difference into
 * a reason for the user when the output falls short. TSpan grows to cover every time range added
 * to it. TSoundLevel sums squared samples, scaled so full scale is 1, and reports the mean power
 * in dBFS. CheckOutput walks the stream tallies in order and returns the first problem it finds: a
 * missing stream, a length beyond tolerance, or sound far quieter than a source that is not
 * silent. CheckSourceEnd separately compares where the source's data stopped with its declared
 * end.
 */
#include "engine/OutputCheck.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace fw::engine {
namespace {

// Two decimals, so 9850000 µs reads "9.85 s".
QString SecondsText(int64_t micros) {
    return QString::number(double(micros) / 1e6, 'f', 2) + " s";
}

// Sum of squares of n samples of one type, scaled to full scale 1. Four
// sums side by side, so the additions need not wait for each other.
template <typename T>
double SquaresOf(const uint8_t* data, int64_t n, double scale, double bias) {
    const T* s = reinterpret_cast<const T*>(data);
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) {
            const double v = double(s[i + k]) - bias;
            sum[k] += v * v;
        }
    for (; i < n; ++i) {
        const double v = double(s[i]) - bias;
        sum[0] += v * v;
    }
    return (sum[0] + sum[1] + sum[2] + sum[3]) * scale * scale;
}

double SquaresOf(AVSampleFormat packed, const uint8_t* data, int64_t n) {
    switch (packed) {
        case AV_SAMPLE_FMT_U8:
            // Unsigned 8-bit has its silence at 128, so the bias centres it and 1/128 maps 0..255
            // onto -1..0.99.
            return SquaresOf<uint8_t>(data, n, 1.0 / 128.0, 128.0);
        case AV_SAMPLE_FMT_S16:
            return SquaresOf<int16_t>(data, n, 1.0 / 32768.0, 0.0);
        case AV_SAMPLE_FMT_S32:
            return SquaresOf<int32_t>(data, n, 1.0 / 2147483648.0, 0.0);
        case AV_SAMPLE_FMT_S64:
            return SquaresOf<int64_t>(data, n, 1.0 / 9223372036854775808.0, 0.0);
        case AV_SAMPLE_FMT_FLT:
            return SquaresOf<float>(data, n, 1.0, 0.0);
        case AV_SAMPLE_FMT_DBL:
            return SquaresOf<double>(data, n, 1.0, 0.0);
        default:
            // Any other format adds nothing here, while Add still counts its samples, so they
            // weigh in the mean as silence.
            return 0.0;
    }
}

}  // namespace

void TSpan::Add(int64_t start, int64_t end) {
    Start = std::min(Start, start);
    // Taking the larger of start and end keeps a packet whose end is before its start from
    // shrinking the span; Add(0, 0) makes the span non-empty with Length 0.
    End = std::max(End, std::max(start, end));
}

void TSoundLevel::Add(const AVFrame& frame) {
    const auto format = AVSampleFormat(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    // Frames with no samples, no channels or no data add neither to the sum nor to Samples.
    if (frame.nb_samples <= 0 || channels <= 0 || !frame.extended_data) return;
    // Planar formats keep one buffer of nb_samples per channel; interleaved ones hold every
    // channel in extended_data[0], nb_samples times channels long.
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < channels; ++c)
            SumSquares += SquaresOf(packed, frame.extended_data[c], frame.nb_samples);
    } else {
        SumSquares +=
            SquaresOf(packed, frame.extended_data[0], int64_t(frame.nb_samples) * channels);
    }
    Samples += int64_t(frame.nb_samples) * channels;
}

double TSoundLevel::Dbfs() const {
    // No samples or an all-zero sum gives -inf rather than log10 of 0.
    if (Samples <= 0 || SumSquares <= 0.0) return -INFINITY;
    // Power decibels of the mean square: a mean of 1 is 0 dB, a mean of 0.001 is -30 dB.
    return 10.0 * std::log10(SumSquares / double(Samples));
}

QString CheckOutput(const std::vector<TStreamTally>& streams) {
    for (const TStreamTally& s : streams) {
        if (s.Kept.Empty()) continue;  // nothing of it to keep
        const QString what = s.Video ? QStringLiteral("picture") : QStringLiteral("sound");
        if (s.Written.Empty())
            return QString("The output has no %1, although the source has %1 to convert").arg(what);
        const int64_t kept = s.Kept.Length();
        // The encoder's priming is taken off and the result clamped at 0: 10.05 s written with a
        // 0.05 s lead-in counts as 10.00 s.
        const int64_t written = std::max<int64_t>(0, s.Written.Length() - s.LeadIn);
        if (std::llabs(written - kept) > s.Tolerance)
            return QString("The output's %1 lasts %2 where the source's lasts %3")
                .arg(what, SecondsText(written), SecondsText(kept));
        // The level test is for sound only, and only when both sides saw samples.
        if (s.Video || !s.SourceLevel.Measured() || !s.WrittenLevel.Measured()) continue;
        const double source = s.SourceLevel.Dbfs();
        const double output = s.WrittenLevel.Dbfs();
        // Source -20 dB and output -55 dB fails, since -55 is below -50; a source at -65 dB is
        // below kSilentDbfs and is not judged. An output of -inf is below any finite limit.
        if (!s.Muted && source >= kSilentDbfs && output < source - kLostSoundDb)
            return QString("The output's sound is nearly silent (%1 dB where the source has %2 dB)")
                .arg(std::isfinite(output) ? QString::number(output, 'f', 1) : QString("-inf"))
                .arg(source, 0, 'f', 1);
    }
    return {};
}

QString CheckSourceEnd(int64_t declaredEnd, int64_t reached, int64_t tolerance) {
    // Declared 20 s, reached 9.85 s, tolerance 0.1 s: 9.95 is short of 20, so the message follows.
    // A zero or negative declared end, or a negative reached time, gives no verdict.
    if (declaredEnd <= 0 || reached < 0 || reached + tolerance >= declaredEnd) return {};
    return QString(
               "The source ends early, at %1 of %2: the file is incomplete (cut short, or "
               "still being written)")
        .arg(SecondsText(reached), SecondsText(declaredEnd));
}

}  // namespace fw::engine
