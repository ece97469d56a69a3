#include "engine/EncoderLimits.h"

#include "engine/EncoderSetup.h"
#include "engine/OptionPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavutil/eval.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace fw::engine {
namespace {

AVMediaType MediaOf(TStreamKind kind) {
    return kind == TStreamKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
}

const AVOutputFormat* MuxerNamed(const QString& container) {
    if (container.isEmpty()) return nullptr;
    return av_guess_format(container.toUtf8().constData(), nullptr, nullptr);
}

// A container's default encoder for a kind; the file name matters for picture
// sequences, whose codec follows the extension.
const AVCodec* DefaultEncoder(const AVOutputFormat* muxer, const QString& fileName,
                              AVMediaType type) {
    if (!muxer) return nullptr;
    bool takesNone = false;
    QString ignored;
    return ChooseEncoder(muxer, fileName, type, QString(), &takesNone, &ignored);
}

// The encoder a name stands for (EncoderNamed): an encoder's own name, an
// older or a codec name, else a container's name for its default encoder.
const AVCodec* EncoderCodec(const QString& name, TStreamKind kind) {
    const QString n = name.trimmed().toLower();
    if (n.isEmpty()) return nullptr;
    QString ignored;
    if (const AVCodec* codec = FindEncoder(n, MediaOf(kind), &ignored)) return codec;
    return DefaultEncoder(MuxerNamed(n), QString(), MediaOf(kind));
}

QString NameOf(const AVCodec* codec) {
    return codec ? QString::fromLatin1(codec->name) : QString();
}

// The stream's encoder as the plan asks for it, else the container's default.
QString PlannedEncoder(const TOutputPlan& plan, const TStreamPlan& stream, AVMediaType type) {
    if (!stream.Codec.isEmpty()) return stream.Codec;
    return NameOf(DefaultEncoder(ChooseMuxer(plan.Format, plan.FileName), plan.FileName, type));
}

// ---------------------------------------------------------------- names users know

// Where the library's long name is not the one users know the format by.
struct KnownTitle {
    AVCodecID id;
    const char* title;
};
constexpr KnownTitle kKnownTitles[] = {
    {AV_CODEC_ID_AC3, "AC-3"},
    {AV_CODEC_ID_EAC3, "E-AC-3"},
};

// The first words of a long name: "MP3 (MPEG audio layer 3)" is MP3, "H.264 /
// AVC / ..." is H.264.
QString ShortTitle(const char* longName, const char* name) {
    QString title = QString::fromUtf8(longName ? longName : "");
    for (const char* cut : {" (", " / "}) {
        const int at = int(title.indexOf(QLatin1String(cut)));
        if (at > 0) title.truncate(at);
    }
    return title.isEmpty() ? QString::fromLatin1(name).toUpper() : title;
}

QString TitleOf(const AVCodec* codec) {
    for (const KnownTitle& k : kKnownTitles)
        if (codec->id == k.id) return QString::fromLatin1(k.title);
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    return ShortTitle(d ? d->long_name : codec->long_name, codec->name);
}

QString TitleOf(const AVOutputFormat* muxer) {
    return ShortTitle(muxer->long_name, muxer->name);
}

// ---------------------------------------------------------------- sound

QList<int> Sorted(QList<int> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

QList<int> EncoderSampleRates(const AVCodec* codec) {
    QList<int> rates;
    if (codec->supported_samplerates)
        for (const int* r = codec->supported_samplerates; *r; ++r) rates << *r;
    return Sorted(rates);
}

// The SWF muxer's sound header has codes for these rates only (its sound is MP3).
const QList<int> kSwfSampleRates{11025, 22050, 44100};
// The DV muxer packs 32000, 44100 or 48000 Hz sound with the 25 and 50 fps
// systems, 48000 Hz with the others, and two channels always.
const QList<int> kDvSampleRates{32000, 44100, 48000};
const QList<int> kDvNtscSampleRates{48000};
const QList<int> kDvChannelCounts{2};

// The DV systems a picture can be written as: several when the frame rate is
// not known and the size has more than one (960x720 at 50 or 59.94 fps).
QList<const AVDVProfile*> DvSystemsOf(int width, int height, double rate) {
    QList<const AVDVProfile*> systems;
    const AVCodec* dv = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    if (!dv || !dv->pix_fmts || width <= 0 || height <= 0) return systems;
    QList<AVRational> rates;
    if (rate > 0)
        rates << av_d2q(rate, 60000);
    else
        rates << AVRational{25, 1} << AVRational{50, 1} << AVRational{30000, 1001}
              << AVRational{60000, 1001};
    for (const AVPixelFormat* f = dv->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        for (const AVRational& r : rates)
            if (const AVDVProfile* p = av_dv_codec_profile2(width, height, *f, r))
                if (!systems.contains(p)) systems << p;
    return systems;
}

bool IsFiftyHertzSystem(const AVDVProfile* p) {
    return p->time_base.num == 1 && (p->time_base.den == 25 || p->time_base.den == 50);
}

TAllowedValues DvSampleRates(const AVOutputFormat* muxer, const TOutputShape& shape) {
    const QList<const AVDVProfile*> systems =
        DvSystemsOf(shape.Width, shape.Height, shape.FrameRate);
    // A picture DV has no system for is refused by its size; its sound takes
    // whatever some system takes.
    if (systems.isEmpty()) return {TitleOf(muxer), kDvSampleRates};
    const bool fifty = std::any_of(systems.begin(), systems.end(), IsFiftyHertzSystem);
    return {QStringLiteral("%1 at %2x%3").arg(TitleOf(muxer)).arg(shape.Width).arg(shape.Height),
            fifty ? kDvSampleRates : kDvNtscSampleRates};
}

// What encoders refuse more of when they open, without listing what they take.
struct Ceiling {
    AVCodecID id;
    int sampleRate;
    int channels;
};
constexpr Ceiling kCeilings[] = {
    {AV_CODEC_ID_WMAV1, 48000, 2},
    {AV_CODEC_ID_WMAV2, 48000, 2},
};

Ceiling CeilingOf(const AVCodec* codec) {
    for (const Ceiling& c : kCeilings)
        if (codec->id == c.id) return c;
    return {codec->id, 0, 0};
}

// The counts whose usual layout the encoder takes: a count that is asked for
// is given that layout.
QList<int> EncoderChannelCounts(const AVCodec* codec) {
    QList<int> counts;
    if (!codec->ch_layouts) return counts;
    int most = 0;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
        most = std::max(most, l->nb_channels);
    for (int n = 1; n <= most; ++n) {
        AVChannelLayout usual{};
        av_channel_layout_default(&usual, n);
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
            if (!av_channel_layout_compare(l, &usual)) {
                counts << n;
                break;
            }
        av_channel_layout_uninit(&usual);
    }
    return counts;
}

// The container's values where it has a rule, narrowed to the encoder's when
// both have one.
TAllowedValues Narrowed(const TAllowedValues& encoder, TAllowedValues container) {
    if (container.Values.isEmpty()) return encoder;
    QList<int> both;
    for (int v : container.Values)
        if (encoder.Allows(v)) both << v;
    if (!both.isEmpty()) container.Values = both;
    return container;
}

// The bit rates (kbit/s) of MPEG audio layer II: MPEG-1's at 32000 Hz and
// above, MPEG-2's at the half rates below. The encoders refuse any other at
// open (they take the bit rate in whole kbit/s, the fraction dropped).
const QList<int> kMpeg1Layer2Rates{32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
const QList<int> kMpeg2Layer2Rates{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// ---------------------------------------------------------------- pictures

// The picture sizes of the DV systems; those libavcodec has a system for are
// the ones DV takes.
const QList<QSize> kDvFrameSizes{{720, 480}, {720, 576}, {960, 720}, {1280, 1080}, {1440, 1080}};

// Picture sizes the encoders refuse at open (measured on this FFmpeg).
struct SizeRule {
    const char* encoder;
    TFrameSizeRule rule;
};
constexpr SizeRule kSizeRules[] = {
    {"mpeg1video", {2, 4095, 4095, 1}},
    // MPEG-2 refuses sides that are a multiple of 4096, and nothing larger
    // than 4095 is within its levels.
    {"mpeg2video", {2, 4095, 4095, 1}},
    {"svq1", {2, 4095, 4095, 1}},
    {"mpeg4", {2, 8191, 8191, 1}},
    {"h263", {2, 1408, 1152, 1}},
    {"h263p", {4, 2048, 1152, 4}},
    {"rv10", {16, 0, 0, 16}},
    {"rv20", {16, 0, 0, 16}},
};

// Bit rates (kbit/s) outside which the encoders fail or silently give
// something else.
struct RateRule {
    const char* encoder;
    TBitRateRange range;
};
constexpr RateRule kAudioRateRules[] = {
    {"libmp3lame", {8, 320}}, {"mp2", {8, 384}},    {"ac3", {32, 640}},   {"aac", {8, 1536}},
    {"libvorbis", {32, 500}}, {"wmav1", {24, 768}}, {"wmav2", {24, 768}},
};

}  // namespace

QString EncoderNamed(const QString& name, TStreamKind kind) {
    return NameOf(EncoderCodec(name, kind));
}

QString ContainerNamed(const QString& format, const QString& fileName) {
    const AVOutputFormat* muxer = ChooseMuxer(format.trimmed(), fileName);
    return muxer ? QString::fromLatin1(muxer->name) : QString();
}

QString StreamEncoder(const QString& asked, const QString& container, TStreamKind kind) {
    if (const AVCodec* codec = EncoderCodec(asked, kind)) return NameOf(codec);
    return NameOf(DefaultEncoder(MuxerNamed(container), QString(), MediaOf(kind)));
}

QString VideoEncoderOf(const TOutputOptions& out) {
    TOutputPlan plan;
    QString error;
    // A plan the engine refuses still names the codecs asked for; the
    // conversion reports the refusal itself.
    BuildOutputPlan(out, &plan, &error);
    return PlannedEncoder(plan, plan.Video, AVMEDIA_TYPE_VIDEO);
}

QString AudioEncoderOf(const TOutputOptions& out) {
    TOutputPlan plan;
    QString error;
    BuildOutputPlan(out, &plan, &error);
    return PlannedEncoder(plan, plan.Audio, AVMEDIA_TYPE_AUDIO);
}

bool ReadFrameSize(const QString& text, int* width, int* height) {
    return av_parse_video_size(width, height, text.trimmed().toUtf8().constData()) >= 0;
}

bool ReadFrameRate(const QString& text, double* framesPerSecond) {
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, text.trimmed().toUtf8().constData()) < 0) return false;
    *framesPerSecond = av_q2d(rate);
    return true;
}

bool ReadBitRate(const QString& text, double* bitsPerSecond) {
    const QByteArray bits = text.trimmed().toUtf8();
    char* end = nullptr;
    const double value = av_strtod(bits.constData(), &end);
    if (bits.isEmpty() || !end || *end != '\0') return false;
    *bitsPerSecond = value;
    return true;
}

TOutputShape OutputShapeOf(const TOutputOptions& out) {
    TOutputPlan plan;
    QString error;
    BuildOutputPlan(out, &plan, &error);
    TOutputShape shape;
    shape.Container = ContainerNamed(plan.Format, plan.FileName);
    if (!plan.Video.Disabled && plan.Video.Codec != "copy") {
        shape.VideoEncoder = PlannedEncoder(plan, plan.Video, AVMEDIA_TYPE_VIDEO);
        shape.Width = plan.Width;
        shape.Height = plan.Height;
        if (!plan.FrameRate.isEmpty()) ReadFrameRate(plan.FrameRate, &shape.FrameRate);
    }
    if (!plan.Audio.Disabled && plan.Audio.Codec != "copy") {
        shape.AudioEncoder = PlannedEncoder(plan, plan.Audio, AVMEDIA_TYPE_AUDIO);
        shape.SampleRate = plan.SampleRate;
        shape.Channels = plan.Channels;
        double bits = 0;
        if (ReadBitRate(plan.Audio.CodecOptions.Get("b"), &bits) && bits > 0 && bits < 9e18)
            shape.AudioBitRate = int64_t(bits);
    }
    return shape;
}

TAllowedValues SampleRatesOf(const TOutputShape& shape) {
    const AVCodec* codec = EncoderCodec(shape.AudioEncoder, TStreamKind::Audio);
    if (!codec) return {};
    return Narrowed({TitleOf(codec), EncoderSampleRates(codec), CeilingOf(codec).sampleRate},
                    ContainerSampleRatesOf(shape));
}

TAllowedValues ChannelCountsOf(const TOutputShape& shape) {
    const AVCodec* codec = EncoderCodec(shape.AudioEncoder, TStreamKind::Audio);
    if (!codec) return {};
    return Narrowed({TitleOf(codec), EncoderChannelCounts(codec), CeilingOf(codec).channels},
                    ContainerChannelCountsOf(shape));
}

TAllowedValues ContainerSampleRatesOf(const TOutputShape& shape) {
    const AVOutputFormat* muxer = MuxerNamed(shape.Container);
    if (!muxer) return {};
    if (!strcmp(muxer->name, "swf")) return {TitleOf(muxer), kSwfSampleRates};
    if (!strcmp(muxer->name, "dv")) return DvSampleRates(muxer, shape);
    return {};
}

TAllowedValues ContainerChannelCountsOf(const TOutputShape& shape) {
    const AVOutputFormat* muxer = MuxerNamed(shape.Container);
    if (muxer && !strcmp(muxer->name, "dv")) return {TitleOf(muxer), kDvChannelCounts};
    return {};
}

TAllowedValues AudioBitRatesOf(const TOutputShape& shape) {
    const AVCodec* codec = EncoderCodec(shape.AudioEncoder, TStreamKind::Audio);
    if (!codec || codec->id != AV_CODEC_ID_MP2) return {};
    const QString title = TitleOf(codec);
    if (shape.SampleRate <= 0) return {title, Sorted(kMpeg1Layer2Rates + kMpeg2Layer2Rates)};
    return {QStringLiteral("%1 at %2 Hz").arg(title).arg(shape.SampleRate),
            shape.SampleRate >= 32000 ? kMpeg1Layer2Rates : kMpeg2Layer2Rates};
}

bool TAllowedSizes::Allows(const QSize& size) const {
    return Sizes.isEmpty() || Sizes.contains(size);
}

TAllowedSizes FrameSizesOf(const QString& videoEncoder) {
    const AVCodec* codec = EncoderCodec(videoEncoder, TStreamKind::Video);
    if (!codec || codec->id != AV_CODEC_ID_DVVIDEO) return {};
    TAllowedSizes sizes{TitleOf(codec), {}};
    for (const QSize& s : kDvFrameSizes)
        if (!DvSystemsOf(s.width(), s.height(), 0).isEmpty()) sizes.Sizes << s;
    return sizes;
}

bool TAllowedRates::Allows(double framesPerSecond) const {
    if (Rates.isEmpty()) return true;
    return std::any_of(Rates.begin(), Rates.end(), [&](double rate) {
        return std::abs(framesPerSecond - rate) <= rate * 0.001;
    });
}

TAllowedRates FrameRatesOf(const QString& videoEncoder, const QSize& size) {
    const AVCodec* codec = EncoderCodec(videoEncoder, TStreamKind::Video);
    if (!codec || codec->id != AV_CODEC_ID_DVVIDEO) return {};
    TAllowedRates rates{
        QStringLiteral("%1 at %2x%3").arg(TitleOf(codec)).arg(size.width()).arg(size.height()), {}};
    // DV25 and DV50 systems share sizes and rates.
    for (const AVDVProfile* p : DvSystemsOf(size.width(), size.height(), 0))
        if (!rates.Rates.contains(av_q2d(av_inv_q(p->time_base))))
            rates.Rates << av_q2d(av_inv_q(p->time_base));
    std::sort(rates.Rates.begin(), rates.Rates.end());
    return rates;
}

QStringList PixelFormatsOf(const QString& videoEncoder) {
    QStringList names;
    const AVCodec* codec = EncoderCodec(videoEncoder, TStreamKind::Video);
    if (codec && codec->pix_fmts)
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            names << QString::fromLatin1(av_get_pix_fmt_name(*f));
    return names;
}

TFrameSizeRule FrameSizeRuleOf(const QString& videoEncoder) {
    const QString name = EncoderNamed(videoEncoder, TStreamKind::Video);
    for (const SizeRule& r : kSizeRules)
        if (name == QLatin1String(r.encoder)) return r.rule;
    return {};
}

TBitRateRange AudioBitRateRangeOf(const QString& audioEncoder) {
    const QString name = EncoderNamed(audioEncoder, TStreamKind::Audio);
    for (const RateRule& r : kAudioRateRules)
        if (name == QLatin1String(r.encoder)) return r.range;
    return {};
}

bool PlacesPicturesByOrder(const QString& muxer) {
    return muxer == QLatin1String("dv") || muxer == QLatin1String("avi") ||
           muxer == QLatin1String("swf");
}

bool CarriesSoundInPictures(const QString& muxer) {
    return muxer == QLatin1String("dv") || muxer == QLatin1String("swf");
}

}  // namespace fw::engine
