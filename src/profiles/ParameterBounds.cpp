#include "profiles/ParameterBounds.h"

#include <algorithm>
#include <iterator>

namespace fw {
namespace {

// Stored names and older names of encoders, and the encoder they stand for.
struct Alias {
    const char* name;
    const char* encoder;
};
constexpr Alias kAliases[] = {
    {"libfaac", "aac"},
    {"faac", "aac"},
    {"libvo_aacenc", "aac"},
    {"vorbis", "libvorbis"},
    {"mp3", "libmp3lame"},
    {"h264", "libx264"},
    {"x264", "libx264"},
    {"xvid", "libxvid"},
    {"libxvidcore", "libxvid"},
    {"msmpeg4v3", "msmpeg4"},
    {"wma1", "wmav1"},
    {"wma2", "wmav2"},
    {"ac-3", "ac3"},
    // Stored video names that are containers: the container's own encoder.
    {"3gp", "h263"},
    {"3g2", "h263"},
    {"swf", "flv"},
};

QString EncoderOf(const QString& name) {
    const QString n = name.trimmed().toLower();
    for (const Alias& a : kAliases)
        if (n == QLatin1String(a.name)) return QString::fromLatin1(a.encoder);
    return n;
}

// Picture sizes the encoders refuse at open (measured on this FFmpeg).
struct SizeRule {
    const char* encoder;
    TFrameSizeLimits limits;
};
const SizeRule kSizeRules[] = {
    {"mpeg1video", {2, 4095, 4095, 1}},
    // MPEG-2 refuses sides that are a multiple of 4096, and nothing larger
    // than 4095 is within its levels.
    {"mpeg2video", {2, 4095, 4095, 1}},
    {"svq1", {2, 4095, 4095, 1}},
    {"mpeg4", {2, 8191, 8191, 1}},
    {"h263", {2, 1408, 1152, 1}},
    {"h263p", {4, 2048, 1152, 4}},
    {"rv10", {16, kMaxFrameSide, kMaxFrameSide, 16}},
    {"rv20", {16, kMaxFrameSide, kMaxFrameSide, 16}},
};

// Bit rates (kbit/s) outside which the encoders fail or silently give
// something else.
struct RateRule {
    const char* encoder;
    TValueRange range;
};
constexpr TValueRange kGeneralVideoRate{1, 100000};
constexpr TValueRange kGeneralAudioRate{1, 10000};
const RateRule kAudioRates[] = {
    {"libmp3lame", {8, 320}}, {"mp2", {8, 384}},    {"ac3", {32, 640}},   {"aac", {8, 1536}},
    {"libvorbis", {32, 500}}, {"wmav1", {24, 768}}, {"wmav2", {24, 768}},
};

QString Number(double v) {
    return QString::number(v, 'g', 15);
}

QString RangeText(const TValueRange& r) {
    return Number(r.Min) + " to " + Number(r.Max);
}

QString OutOfRange(const QString& key, const QString& value, const QString& rule) {
    return QStringLiteral("%1=%2 is out of range: %3.").arg(key, value, rule);
}

QString ForEncoder(const QString& encoder, bool specific) {
    return specific ? " for " + encoder : QString();
}

// `after` follows the range: a unit or a note.
QString CheckRange(const QString& key, double value, const TValueRange& range, const QString& what,
                   const QString& after = {}) {
    if (range.Contains(value)) return {};
    return OutOfRange(key, Number(value), what + " must be " + RangeText(range) + after);
}

QString CheckBitRate(const QString& key, double rate, TRateUnit unit, const TValueRange& kbps,
                     const QString& what, const QString& encoder, bool specific) {
    const bool bits = unit == TRateUnit::BitPerSecond;
    const double scale = bits ? 1000.0 : 1.0;
    const TValueRange range{kbps.Min * scale, kbps.Max * scale};
    if (range.Contains(rate)) return {};
    return OutOfRange(key, Number(rate),
                      what + " must be " + RangeText(range) + (bits ? " bit/s" : " kbit/s") +
                          ForEncoder(encoder, specific));
}

}  // namespace

TFrameSizeLimits FrameSizeLimits(const QString& videoEncoder) {
    const QString e = EncoderOf(videoEncoder);
    for (const SizeRule& r : kSizeRules)
        if (e == QLatin1String(r.encoder)) return r.limits;
    return {};
}

TValueRange FrameRateRange() {
    return {1, kMaxFrameRate};
}
TValueRange VolumeRange() {
    return {0, kMaxVolume};
}
TValueRange SampleRateRange() {
    return {8000, 192000};
}
TValueRange ChannelRange() {
    return {1, 8};
}

TValueRange VideoBitRateRange(const QString&) {
    return kGeneralVideoRate;
}

TValueRange AudioBitRateRange(const QString& audioEncoder) {
    const QString e = EncoderOf(audioEncoder);
    for (const RateRule& r : kAudioRates)
        if (e == QLatin1String(r.encoder)) return r.range;
    return kGeneralAudioRate;
}

QString CheckFrameSize(const QString& key, int width, int height, const QString& videoEncoder) {
    const TFrameSizeLimits l = FrameSizeLimits(videoEncoder);
    const bool fits = width >= l.MinSide && height >= l.MinSide && width <= l.MaxWidth &&
                      height <= l.MaxHeight && width % l.Multiple == 0 && height % l.Multiple == 0;
    if (fits) return {};
    QString rule = QStringLiteral("the frame size must be %1x%1 to %2x%3")
                       .arg(l.MinSide)
                       .arg(l.MaxWidth)
                       .arg(l.MaxHeight);
    const bool specific = l.MaxWidth != kMaxFrameSide || l.MaxHeight != kMaxFrameSide ||
                          l.Multiple > 1 || l.MinSide != TFrameSizeLimits{}.MinSide;
    rule += ForEncoder(EncoderOf(videoEncoder), specific);
    if (l.Multiple > 1) rule += QStringLiteral(", both sides a multiple of %1").arg(l.Multiple);
    return OutOfRange(key, QStringLiteral("%1x%2").arg(width).arg(height), rule);
}

QString CheckFrameRate(const QString& key, double framesPerSecond) {
    return CheckRange(key, framesPerSecond, FrameRateRange(), "the frame rate");
}

QString CheckVolume(const QString& key, double volume) {
    return CheckRange(key, volume, VolumeRange(), "the volume", " (256 is unchanged)");
}

QString CheckVideoBitRate(const QString& key, double rate, TRateUnit unit,
                          const QString& videoEncoder) {
    return CheckBitRate(key, rate, unit, VideoBitRateRange(videoEncoder), "the video bit rate",
                        EncoderOf(videoEncoder), false);
}

QString CheckAudioBitRate(const QString& key, double rate, TRateUnit unit,
                          const QString& audioEncoder) {
    const QString e = EncoderOf(audioEncoder);
    const bool specific =
        std::any_of(std::begin(kAudioRates), std::end(kAudioRates),
                    [&](const RateRule& r) { return e == QLatin1String(r.encoder); });
    return CheckBitRate(key, rate, unit, AudioBitRateRange(audioEncoder), "the audio bit rate", e,
                        specific);
}

QString CheckSampleRate(const QString& key, double hertz) {
    return CheckRange(key, hertz, SampleRateRange(), "the sample rate", " Hz");
}

QString CheckChannels(const QString& key, double channels) {
    return CheckRange(key, channels, ChannelRange(), "the channel count");
}

}  // namespace fw
