#include "jobs/OutputBounds.h"

#include "engine/OptionPlan.h"
#include "profiles/ParameterBounds.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
}

namespace fw {
namespace {

const AVOutputFormat* ContainerOf(const engine::TOutputOptions& out) {
    const QByteArray format = out.FileFormat.trimmed().toUtf8();
    const QByteArray file = out.FileName.toUtf8();
    return av_guess_format(format.isEmpty() ? nullptr : format.constData(),
                           file.isEmpty() ? nullptr : file.constData(), nullptr);
}

QString DefaultEncoder(AVCodecID id) {
    if (id == AV_CODEC_ID_NONE) return {};
    const AVCodec* codec = avcodec_find_encoder(id);
    return codec ? QString::fromLatin1(codec->name) : QString();
}

bool ParseFrameSize(const QString& text, int* w, int* h) {
    return av_parse_video_size(w, h, text.trimmed().toUtf8().constData()) >= 0;
}

bool ParseFrameRate(const QString& text, double* fps) {
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, text.trimmed().toUtf8().constData()) < 0) return false;
    *fps = av_q2d(rate);
    return true;
}

bool ParseNumber(const QString& text, double* value) {
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// A bit rate as the extra options write it: a number with an optional k or M.
bool ParseBitRate(const QString& text, double* bits) {
    QString t = text.trimmed();
    double scale = 1;
    if (t.endsWith('k', Qt::CaseInsensitive)) scale = 1e3;
    if (t.endsWith('M')) scale = 1e6;
    if (scale != 1) t.chop(1);
    if (!ParseNumber(t, bits)) return false;
    *bits *= scale;
    return true;
}

// The extra options that set a bounded parameter.
QString CheckExtraOptions(const engine::TOutputOptions& out) {
    const QString video = VideoEncoderOf(out);
    const QString audio = AudioEncoderOf(out);
    const auto bits = TRateUnit::BitPerSecond;
    for (const auto& [rawName, value] : engine::SplitExtOptions(out.ExtOptions)) {
        const QString name = rawName.startsWith('-') ? rawName.mid(1) : rawName;
        int w = 0, h = 0;
        double v = 0;
        QString error;
        if (name == "s" && ParseFrameSize(value, &w, &h))
            error = CheckFrameSize(name, w, h, video);
        else if (name == "r" && ParseFrameRate(value, &v))
            error = CheckFrameRate(name, v);
        else if (name == "vol" && ParseNumber(value, &v))
            error = CheckVolume(name, v);
        else if (name == "ar" && ParseNumber(value, &v))
            error = CheckSampleRate(name, v);
        else if (name == "ac" && ParseNumber(value, &v))
            error = CheckChannels(name, v);
        else if ((name == "b" || name == "vb" || name == "b:v") && ParseBitRate(value, &v))
            error = CheckVideoBitRate(name, v, bits, video);
        else if ((name == "ab" || name == "b:a") && ParseBitRate(value, &v))
            error = CheckAudioBitRate(name, v, bits, audio);
        if (!error.isEmpty()) return error;
    }
    return {};
}

}  // namespace

QString VideoEncoderOf(const engine::TOutputOptions& out) {
    if (!out.VideoCodec.trimmed().isEmpty()) return out.VideoCodec.trimmed();
    if (out.TargetType == 1) return QStringLiteral("mpeg1video");
    if (out.TargetType == 2 || out.TargetType == 3) return QStringLiteral("mpeg2video");
    const AVOutputFormat* f = ContainerOf(out);
    return f ? DefaultEncoder(f->video_codec) : QString();
}

QString AudioEncoderOf(const engine::TOutputOptions& out) {
    if (!out.AudioCodec.trimmed().isEmpty()) return out.AudioCodec.trimmed();
    if (out.TargetType == 1 || out.TargetType == 2) return QStringLiteral("mp2");
    if (out.TargetType == 3) return QStringLiteral("ac3");
    const AVOutputFormat* f = ContainerOf(out);
    return f ? DefaultEncoder(f->audio_codec) : QString();
}

QString CheckOutputBounds(const engine::TOutputOptions& out) {
    const auto bits = TRateUnit::BitPerSecond;
    int w = 0, h = 0;
    double fps = 0;
    QString error;
    if (!out.FrameSize.trimmed().isEmpty() && ParseFrameSize(out.FrameSize, &w, &h))
        error = CheckFrameSize("FrameSize", w, h, VideoEncoderOf(out));
    if (error.isEmpty() && !out.FrameRate.trimmed().isEmpty() &&
        ParseFrameRate(out.FrameRate, &fps))
        error = CheckFrameRate("FrameRate", fps);
    if (error.isEmpty() && out.AudioVolume >= 0)
        error = CheckVolume("AudioVolume", out.AudioVolume);
    if (error.isEmpty() && out.VideoBitrate > 0)
        error = CheckVideoBitRate("VideoBitrate", out.VideoBitrate, bits, VideoEncoderOf(out));
    if (error.isEmpty() && out.AudioBitrate > 0)
        error = CheckAudioBitRate("AudioBitrate", out.AudioBitrate, bits, AudioEncoderOf(out));
    if (error.isEmpty() && out.AudioSampleRate > 0)
        error = CheckSampleRate("AudioSampleRate", out.AudioSampleRate);
    if (error.isEmpty() && out.AudioChannels > 0)
        error = CheckChannels("AudioChannels", out.AudioChannels);
    if (error.isEmpty()) error = CheckExtraOptions(out);
    return error;
}

}  // namespace fw
