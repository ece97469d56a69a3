/*
 * Checks an encoder output record against parameter bounds and encoder limits, returning the first
 * refusal message or an empty text. CheckOutputBounds tests the record's own fields in a fixed
 * order, then the name=value pairs of its extra options, then what the encoders and container
 * take. Each step runs only while no message has been found. Values that cannot be read are
 * skipped rather than refused.
 */
#include "jobs/OutputBounds.h"

#include "engine/EncoderLimits.h"
#include "engine/OptionPlan.h"
#include "profiles/ParameterBounds.h"

#include <QStringList>

namespace fw {
namespace {

// Trims first, so " 25 " reads as 25; false for text that is not a number, and that value is then
// not checked.
bool ParseNumber(const QString& text, double* value) {
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// A picture format the encoder does not list would fail it when it opens.
QString CheckPixelFormat(const QString& format, const QString& videoEncoder) {
    const QStringList taken = engine::PixelFormatsOf(videoEncoder);
    // An encoder whose list is empty sets no limit here, so every format passes it.
    if (taken.isEmpty() || taken.contains(format)) return {};
    return QStringLiteral("pix_fmt=%1 is not taken by %2: it takes %3.")
        .arg(format, engine::EncoderNamed(videoEncoder, engine::TStreamKind::Video),
             taken.join(", "));
}

// The extra options that set a bounded parameter.
QString CheckExtraOptions(const engine::TOutputOptions& out) {
    const QString video = engine::VideoEncoderOf(out);
    const QString audio = engine::AudioEncoderOf(out);
    const auto bits = TRateUnit::BitPerSecond;
    for (const auto& [rawName, value] : engine::SplitExtOptions(out.ExtOptions)) {
        // One leading dash is dropped, so "-vol" and "vol" are checked alike; "--vol" stays "-vol"
        // and matches nothing.
        const QString name = rawName.startsWith('-') ? rawName.mid(1) : rawName;
        int w = 0, h = 0;
        double v = 0;
        QString error;
        if (name == "s" && engine::ReadFrameSize(value, &w, &h))
            error = CheckFrameSize(name, w, h, video);
        else if (name == "r" && engine::ReadFrameRate(value, &v))
            error = CheckFrameRate(name, v);
        else if (name == "vol" && ParseNumber(value, &v))
            error = CheckVolume(name, v);
        else if (name == "ar" && ParseNumber(value, &v))
            error = CheckSampleRate(name, v);
        else if (name == "ac" && ParseNumber(value, &v))
            error = CheckChannels(name, v);
        else if ((name == "b" || name == "vb" || name == "b:v") && engine::ReadBitRate(value, &v))
            error = CheckVideoBitRate(name, v, bits, video);
        else if ((name == "ab" || name == "b:a") && engine::ReadBitRate(value, &v))
            error = CheckAudioBitRate(name, v, bits, audio);
        else if (name == "pix_fmt")
            error = CheckPixelFormat(value.trimmed(), video);
        // Stops at the first refused option; options after it are not checked.
        if (!error.isEmpty()) return error;
    }
    return {};
}

}  // namespace

QString CheckOutputBounds(const engine::TOutputOptions& out) {
    const auto bits = TRateUnit::BitPerSecond;
    int w = 0, h = 0;
    double fps = 0;
    QString error;
    if (!out.FrameSize.trimmed().isEmpty() && engine::ReadFrameSize(out.FrameSize, &w, &h))
        error = CheckFrameSize("FrameSize", w, h, engine::VideoEncoderOf(out));
    if (error.isEmpty() && !out.FrameRate.trimmed().isEmpty() &&
        engine::ReadFrameRate(out.FrameRate, &fps))
        error = CheckFrameRate("FrameRate", fps);
    // Volume 0 is checked too, unlike the bit rates and counts below, which count as set only
    // above 0.
    if (error.isEmpty() && out.AudioVolume >= 0)
        error = CheckVolume("AudioVolume", out.AudioVolume);
    if (error.isEmpty() && out.VideoBitrate > 0)
        error =
            CheckVideoBitRate("VideoBitrate", out.VideoBitrate, bits, engine::VideoEncoderOf(out));
    if (error.isEmpty() && out.AudioBitrate > 0)
        error =
            CheckAudioBitRate("AudioBitrate", out.AudioBitrate, bits, engine::AudioEncoderOf(out));
    if (error.isEmpty() && out.AudioSampleRate > 0)
        error = CheckSampleRate("AudioSampleRate", out.AudioSampleRate);
    if (error.isEmpty() && out.AudioChannels > 0)
        error = CheckChannels("AudioChannels", out.AudioChannels);
    // The extra options come after the fields, so a field's message wins when both are out of
    // bounds.
    if (error.isEmpty()) error = CheckExtraOptions(out);
    if (error.isEmpty()) error = CheckEncoderLimits(out);
    return error;
}

QString CheckEncoderLimits(const engine::TOutputOptions& out, const QSize& picture) {
    engine::TOutputShape shape = engine::OutputShapeOf(out);
    // The picture replaces the record's size only when it is given and the record has a video
    // encoder; otherwise the record's own shape is checked.
    if (!picture.isEmpty() && !shape.VideoEncoder.isEmpty()) {
        shape.Width = picture.width();
        shape.Height = picture.height();
    }
    return CheckOutputTaken(shape);
}

}  // namespace fw
