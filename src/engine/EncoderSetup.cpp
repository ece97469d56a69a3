/*
 * Sets up the encoder side of each output stream. ChooseMuxer and ChooseEncoder turn names into a
 * container and an encoder, and EncoderFormatFilter builds the pixel-format filter text for video.
 * ChooseVideoRate and SetAudioParameters work out timing and sound parameters, and
 * SetAudioParameters writes its values onto the codec context. OpenEncoderStream must come last:
 * it opens that context and copies its parameters and time base into a new output stream. Failures
 * come back as false or null, with the message in *error.
 */
#include "engine/EncoderSetup.h"

#include <QStringList>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace fw::engine {
namespace {

// Whether an encoder can really use a pixel format it lists: JPEG encoders
// take limited-range YUV only in a non-standard mode.
bool PixelFormatServes(AVCodecID id, AVPixelFormat fmt) {
    // Only MJPEG and LJPEG are filtered: they lose the three limited-range planar YUV formats,
    // while every format of every other encoder passes.
    if (id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_LJPEG)
        return fmt != AV_PIX_FMT_YUV420P && fmt != AV_PIX_FMT_YUV422P && fmt != AV_PIX_FMT_YUV444P;
    return true;
}

// The allowed value nearest to `value`; `value` itself when it is allowed.
int Nearest(const TAllowedValues& allowed, int value) {
    // Example: Values {32000, 44100, 48000} and value 22050 give 32000, the closest; on a tie the
    // earlier, lower value stays because the comparison is strict.
    if (allowed.Allows(value)) return value;
    // Without a list, Allows can only fail by exceeding Max, so Max is the nearest value.
    if (allowed.Values.isEmpty()) return allowed.Max;  // above the ceiling
    int best = allowed.Values.first();
    for (int v : allowed.Values)
        if (std::abs(v - value) < std::abs(best - value)) best = v;
    return best;
}

// Lets callers write "return Fail(...)"; error must not be null.
bool Fail(QString* error, const QString& message) {
    *error = message;
    return false;
}

}  // namespace

const AVOutputFormat* ChooseMuxer(const QString& format, const QString& fileName) {
    // A named format decides alone, even when FFmpeg knows no such format and null comes back; the
    // file name is then not consulted.
    if (!format.isEmpty()) return av_guess_format(format.toUtf8().constData(), nullptr, nullptr);
    if (fileName.isEmpty()) return nullptr;
    return av_guess_format(nullptr, fileName.toUtf8().constData(), nullptr);
}

const AVCodec* ChooseEncoder(const AVOutputFormat* format, const QString& fileName,
                             AVMediaType type, const QString& codecName, bool* formatTakesNone,
                             QString* error) {
    *formatTakesNone = false;
    // A named codec bypasses the format's default, so formatTakesNone stays false.
    if (!codecName.isEmpty()) return FindEncoder(codecName, type, error);
    const AVCodecID id =
        av_guess_codec(format, nullptr, fileName.toUtf8().constData(), nullptr, type);
    if (id == AV_CODEC_ID_NONE) {
        *formatTakesNone = true;
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder(id);
    // Reaching this message needs a non-null format, whose name it quotes.
    if (!codec)
        *error = QString("No encoder for the %1 codec %2 of the %3 format")
                     .arg(type == AVMEDIA_TYPE_VIDEO ? "video" : "audio", avcodec_get_name(id),
                          format->name);
    return codec;
}

QString EncoderFormatFilter(const AVCodec* codec, const QString& pixelFormat) {
    // An asked pixel format is passed on without checking it against the encoder's list.
    if (!pixelFormat.isEmpty()) return "format=pix_fmts=" + pixelFormat;
    if (!codec->pix_fmts) return QString();
    QStringList names;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (PixelFormatServes(codec->id, *f)) names << av_get_pix_fmt_name(*f);
    // If filtering removed every listed format, the full list is offered, so the filter never ends
    // empty.
    if (names.isEmpty())
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            names << av_get_pix_fmt_name(*f);
    return "format=pix_fmts=" + names.join('|');
}

bool ChooseVideoRate(AVFormatContext* input, const AVStream* in, const AVOutputFormat* output,
                     const AVCodec* codec, const QString& askedRate, int askedSync, TVideoRate* out,
                     QString* error) {
    AVRational rate{0, 1};
    bool rateChanged = false;
    if (!askedRate.isEmpty()) {
        if (av_parse_video_rate(&rate, askedRate.toUtf8().constData()) < 0 || rate.num <= 0 ||
            rate.den <= 0)
            return Fail(error, QString("Invalid frame rate value: %1").arg(askedRate));
        rateChanged = true;
    } else {
        rate = av_guess_frame_rate(input, const_cast<AVStream*>(in), nullptr);
        // A source without a usable rate falls back to 25 fps.
        if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    }
    // Some codecs take only standard rates (MPEG-1/2): the nearest one is used.
    if (codec->supported_framerates) {
        const AVRational* list = codec->supported_framerates;
        // Example: asking 26 fps of an MPEG-2 encoder gives 25, and the change is recorded so
        // automatic sync becomes constant.
        const AVRational nearest = list[av_find_nearest_q_idx(rate, list)];
        if (av_cmp_q(nearest, rate) != 0) {
            rate = nearest;
            rateChanged = true;
        }
    }
    // Keep time bases within what MPEG-4 part 2 and similar codecs can signal.
    if (rate.den > 65535 || rate.num > 65535) {
        // av_reduce picks the closest fraction whose numerator and denominator both stay within
        // 65535.
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
        rateChanged = true;
    }
    int sync = askedSync;
    // Automatic sync gives AVI 2, a variable-rate format 0 when it keeps no timestamps and 2
    // otherwise, and any other format 1; only 1 makes the output constant.
    if (sync < 0) {
        const int flags = output->flags;
        if (!strcmp(output->name, "avi"))
            sync = 2;
        else if (flags & AVFMT_VARIABLE_FPS)
            sync = (flags & AVFMT_NOTIMESTAMPS) ? 0 : 2;
        else
            sync = 1;
        // A rate that differs from the source's needs frames duplicated or dropped, so automatic
        // sync is forced to constant; an explicit sync is left as asked.
        if (rateChanged) sync = 1;
    }
    out->Rate = rate;
    out->Constant = sync == 1;
    return true;
}

bool SetAudioParameters(AVCodecContext* enc, const AVCodec* codec, int askedRate, int askedChannels,
                        const AVCodecContext* dc, const TAllowedValues& containerRates,
                        const TAllowedValues& containerChannels, QString* error) {
    // Sample rate: as asked, else the source's, moved to the nearest the
    // encoder takes, and then to the nearest the container takes.
    int rate = askedRate > 0 ? askedRate : dc->sample_rate;
    if (rate <= 0) rate = 44100;
    // Only a rate that was not asked is moved to the encoder's list and then to the container's;
    // an asked rate is kept as it is.
    if (askedRate <= 0 && codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
        rate = best;
    }
    if (askedRate <= 0) rate = Nearest(containerRates, rate);
    enc->sample_rate = rate;
    int channels = askedChannels > 0 ? askedChannels : dc->ch_layout.nb_channels;
    if (channels <= 0) channels = 2;
    if (askedChannels <= 0) channels = Nearest(containerChannels, channels);
    av_channel_layout_uninit(&enc->ch_layout);
    av_channel_layout_default(&enc->ch_layout, channels);
    // The layout is picked in order: an exact match of the default layout for the count, else the
    // first listed layout with that count, else the encoder's first layout, which may change the
    // count.
    if (askedChannels <= 0 && codec->ch_layouts) {
        const AVChannelLayout* pick = nullptr;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (!av_channel_layout_compare(l, &enc->ch_layout)) {
                pick = l;
                break;
            }
            if (!pick && l->nb_channels == channels) pick = l;
        }
        if (!pick) pick = codec->ch_layouts;
        av_channel_layout_uninit(&enc->ch_layout);
        if (av_channel_layout_copy(&enc->ch_layout, pick) < 0)
            return Fail(error, AvError(AVERROR(ENOMEM)));
    }
    // The encoder's first sample format is used unless it also lists the source's; an encoder
    // without a list takes the source's, and S16 is the last fallback.
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : dc->sample_fmt;
    if (codec->sample_fmts)
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == dc->sample_fmt) enc->sample_fmt = *f;
    if (enc->sample_fmt == AV_SAMPLE_FMT_NONE) enc->sample_fmt = AV_SAMPLE_FMT_S16;
    // The audio time base is one tick per sample.
    enc->time_base = AVRational{1, rate};
    return true;
}

bool OpenEncoderStream(AVFormatContext* output, AVCodecContext* enc, const TStreamPlan& plan,
                       Dict options, const AVStream* in, const char* kind, const char* hint,
                       AVStream** stream, QString* error) {
    // The global-header flag must be set before avcodec_open2, which reads it.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!plan.Tag.isEmpty()) {
        // A tag shorter than four characters is padded with spaces, so "mp4" becomes "mp4 ".
        const QByteArray t = plan.Tag.toLatin1().leftJustified(4, ' ');
        enc->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
    }
    if (!options.Has("threads")) options.Set("threads", "auto");
    // The codec is saved first because a failed open clears enc->codec, and the message still
    // needs its name.
    const AVCodec* codec = enc->codec;  // a failed open forgets it
    const int ret = avcodec_open2(enc, codec, options.Ptr());
    if (ret < 0)
        return Fail(error, QString("Error while opening encoder %1 for the %2 (%3): %4")
                               .arg(codec->name, kind, hint, AvError(ret)));
    AVStream* st = avformat_new_stream(output, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, enc) < 0 ||
        av_dict_copy(&st->metadata, in->metadata, 0) < 0)
        return Fail(error, AvError(AVERROR(ENOMEM)));
    // The stream starts with the encoder's time base, so packet times need no rescaling between
    // the two.
    st->time_base = enc->time_base;
    // The pictures are encoded upright: an old-style rotation tag copied
    // from the source would make a muxer that reads it turn them again.
    av_dict_set(&st->metadata, "rotate", nullptr, 0);
    if (!plan.Language.isEmpty() &&
        av_dict_set(&st->metadata, "language", plan.Language.toUtf8().constData(), 0) < 0)
        return Fail(error, AvError(AVERROR(ENOMEM)));
    *stream = st;
    return true;
}

}  // namespace fw::engine
