/*
 * Checks output parameters against general bounds and against what the media engine says an
 * encoder or container takes. Each check returns an empty text when the value is allowed and
 * otherwise a refusal message. The general ranges are fixed here; the engine's rules for an
 * encoder can only narrow frame-size limits, and they replace the audio bit-rate range when the
 * engine knows it. The *Taken checks read an engine::TOutputShape and skip any value of 0 or
 * below. CheckOutputTaken runs them in order and stops at the first refusal.
 */
#include "profiles/ParameterBounds.h"

#include "engine/EncoderLimits.h"

#include <QSize>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace fw {
namespace {

// Both in kbit/s; CheckBitRate scales them to bit/s when the rate given is in bit/s.
constexpr TValueRange kGeneralVideoRate{1, 100000};
constexpr TValueRange kGeneralAudioRate{1, 10000};

// The engine's name for an encoder; the name as given when the engine has
// none (it then gets the general bounds).
QString EncoderOf(const QString& name, engine::TStreamKind kind) {
    const QString e = engine::EncoderNamed(name, kind);
    // The fallback only trims and lowercases, so " MyEnc " is named "myenc" in messages.
    return e.isEmpty() ? name.trimmed().toLower() : e;
}

QString Number(double v) {
    // Fifteen significant digits in 'g' form print whole values without a fraction or exponent
    // (1000, 192000) and keep a fraction such as 44.1.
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
    // For example, a frame rate of 300 gives "paraFrameRate=300 is out of range: the frame rate
    // must be 1 to 240."
    if (range.Contains(value)) return {};
    return OutOfRange(key, Number(value), what + " must be " + RangeText(range) + after);
}

QString CheckBitRate(const QString& key, double rate, TRateUnit unit, const TValueRange& kbps,
                     const QString& what, const QString& encoder, bool specific) {
    const bool bits = unit == TRateUnit::BitPerSecond;
    const double scale = bits ? 1000.0 : 1.0;
    // The kbit/s range becomes bit/s when needed. The general audio range 1 to 10000 becomes 1000
    // to 10000000, so 500 bit/s is refused, and the message names the same unit as the value.
    const TValueRange range{kbps.Min * scale, kbps.Max * scale};
    if (range.Contains(rate)) return {};
    return OutOfRange(key, Number(rate),
                      what + " must be " + RangeText(range) + (bits ? " bit/s" : " kbit/s") +
                          ForEncoder(encoder, specific));
}

}  // namespace

TFrameSizeLimits FrameSizeLimits(const QString& videoEncoder) {
    const engine::TFrameSizeRule own = engine::FrameSizeRuleOf(videoEncoder);
    TFrameSizeLimits l;
    // The encoder's rule can only tighten the general limits. A maximum of 0 or below means the
    // encoder sets none. An encoder asking for multiples of 16 and widths up to 4096 gives 2 to
    // 4096 by 8192, both sides multiples of 16.
    l.MinSide = std::max(l.MinSide, own.MinSide);
    if (own.MaxWidth > 0) l.MaxWidth = std::min(l.MaxWidth, own.MaxWidth);
    if (own.MaxHeight > 0) l.MaxHeight = std::min(l.MaxHeight, own.MaxHeight);
    l.Multiple = std::max(l.Multiple, own.Multiple);
    return l;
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

// The encoder is not weighed; every video encoder gets the same range.
TValueRange VideoBitRateRange(const QString&) {
    return kGeneralVideoRate;
}

TValueRange AudioBitRateRange(const QString& audioEncoder) {
    const engine::TBitRateRange own = engine::AudioBitRateRangeOf(audioEncoder);
    // The engine's range replaces the general one entirely, so it may be wider or narrower.
    return own.Known() ? TValueRange{own.Min, own.Max} : kGeneralAudioRate;
}

QString CheckFrameSize(const QString& key, int width, int height, const QString& videoEncoder) {
    const TFrameSizeLimits l = FrameSizeLimits(videoEncoder);
    const bool fits = width >= l.MinSide && height >= l.MinSide && width <= l.MaxWidth &&
                      height <= l.MaxHeight && width % l.Multiple == 0 && height % l.Multiple == 0;
    if (fits) return {};
    // The smallest size repeats MinSide for both sides, for example "2x2 to 8192x8192".
    QString rule = QStringLiteral("the frame size must be %1x%1 to %2x%3")
                       .arg(l.MinSide)
                       .arg(l.MaxWidth)
                       .arg(l.MaxHeight);
    // The encoder is named only when its rule changed at least one general limit.
    const bool specific = l.MaxWidth != kMaxFrameSide || l.MaxHeight != kMaxFrameSide ||
                          l.Multiple > 1 || l.MinSide != TFrameSizeLimits{}.MinSide;
    rule += ForEncoder(EncoderOf(videoEncoder, engine::TStreamKind::Video), specific);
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
    // Passing false means no encoder is named, matching the video range being the same for every
    // encoder.
    return CheckBitRate(key, rate, unit, VideoBitRateRange(videoEncoder), "the video bit rate",
                        EncoderOf(videoEncoder, engine::TStreamKind::Video), false);
}

QString CheckAudioBitRate(const QString& key, double rate, TRateUnit unit,
                          const QString& audioEncoder) {
    // The encoder is named only when the engine knows its range, that is, when the range just
    // checked is the encoder's own.
    return CheckBitRate(key, rate, unit, AudioBitRateRange(audioEncoder), "the audio bit rate",
                        EncoderOf(audioEncoder, engine::TStreamKind::Audio),
                        engine::AudioBitRateRangeOf(audioEncoder).Known());
}

QString CheckSampleRate(const QString& key, double hertz) {
    return CheckRange(key, hertz, SampleRateRange(), "the sample rate", " Hz");
}

QString CheckChannels(const QString& key, double channels) {
    return CheckRange(key, channels, ChannelRange(), "the channel count");
}

namespace {

// "a", "a or b", "a, b or c".
QString Alternatives(const QStringList& items) {
    // An empty list gives an empty text through value(0).
    if (items.size() <= 1) return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(", ") + " or " + items.last();
}

// "MP3 takes 8000-48000 Hz: 8000, 11025, ...", "MP2 takes 1 or 2 channels.",
// "Windows Media Audio 2 takes at most 48000 Hz."
QString Takes(const engine::TAllowedValues& allowed, const QString& unit) {
    // With no listed values the encoder gives only a ceiling, for example "takes at most 48000
    // Hz".
    if (allowed.Values.isEmpty())
        return QStringLiteral("%1 takes at most %2 %3.")
            .arg(allowed.Owner)
            .arg(allowed.Max)
            .arg(unit);
    QStringList values;
    for (int v : allowed.Values) values << QString::number(v);
    if (values.size() <= 2)
        return QStringLiteral("%1 takes %2 %3.").arg(allowed.Owner, Alternatives(values), unit);
    // The range shows the first and last values as listed, followed by all of them.
    return QStringLiteral("%1 takes %2-%3 %4: %5.")
        .arg(allowed.Owner, values.first(), values.last(), unit, values.join(", "));
}

}  // namespace

QString CheckFrameSizeTaken(const engine::TOutputShape& shape) {
    // A size with a side of 0 or below is not chosen, so neither the size nor the frame rate is
    // checked.
    if (shape.Width <= 0 || shape.Height <= 0) return {};
    const QSize size(shape.Width, shape.Height);
    const engine::TAllowedSizes allowed = engine::FrameSizesOf(shape.VideoEncoder);
    if (!allowed.Allows(size)) {
        QStringList sizes;
        for (const QSize& s : allowed.Sizes)
            sizes << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        return QStringLiteral("%1 takes %2.").arg(allowed.Owner, Alternatives(sizes));
    }
    // A size of fixed systems is written at their rate, whatever is asked.
    const engine::TAllowedRates rates = engine::FrameRatesOf(shape.VideoEncoder, size);
    // The rate is checked only for a size the encoder takes, and a rate of 0 or below is never
    // checked.
    if (shape.FrameRate <= 0 || rates.Allows(shape.FrameRate)) return {};
    QStringList texts;
    // Four significant digits print 29.97002997 as 29.97.
    for (double fps : rates.Rates) texts << QString::number(fps, 'g', 4);  // 29.97, 25
    return QStringLiteral("%1 takes %2 fps.").arg(rates.Owner, Alternatives(texts));
}

QString CheckSampleRateTaken(const engine::TOutputShape& shape) {
    if (shape.SampleRate <= 0) return {};
    const engine::TAllowedValues allowed = engine::SampleRatesOf(shape);
    return allowed.Allows(shape.SampleRate) ? QString() : Takes(allowed, "Hz");
}

QString CheckChannelsTaken(const engine::TOutputShape& shape) {
    if (shape.Channels <= 0) return {};
    const engine::TAllowedValues allowed = engine::ChannelCountsOf(shape);
    return allowed.Allows(shape.Channels) ? QString() : Takes(allowed, "channels");
}

QString CheckAudioBitRateTaken(const engine::TOutputShape& shape) {
    if (shape.AudioBitRate <= 0) return {};
    const engine::TAllowedValues allowed = engine::AudioBitRatesOf(shape);
    // The encoders take whole kbit/s, the fraction dropped.
    const int64_t kbps = shape.AudioBitRate / 1000;
    // Integer division drops the fraction, so 128500 bit/s is judged as 128 kbit/s. With no limits
    // known, every rate passes. A value beyond int's range is refused whenever limits are known.
    if (!allowed.Limits() || (kbps <= std::numeric_limits<int>::max() && allowed.Allows(int(kbps))))
        return {};
    return Takes(allowed, "kbit/s");
}

QString CheckOutputTaken(const engine::TOutputShape& shape) {
    for (auto check :
         {CheckFrameSizeTaken, CheckSampleRateTaken, CheckChannelsTaken, CheckAudioBitRateTaken})
        if (QString refusal = check(shape); !refusal.isEmpty()) return refusal;
    return {};
}

}  // namespace fw
