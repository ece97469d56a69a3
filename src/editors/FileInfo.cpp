/*
 * Builds the texts of the file information dialog from a prober. ReadFileInformation opens the
 * file, copies the container's duration and format, and then reads the first video and first audio
 * stream when they exist. Small helpers turn each number into a text, and a number that is unknown
 * gives an empty text instead of a value.
 */
#include "editors/FileInfo.h"

#include "engine/AVProbe.h"
#include "jobs/TimeTexts.h"

#include <QFileInfo>

#include <cmath>

namespace fw {

namespace {

QString Number(int64_t value) {
    // Negative means unknown and gives an empty text; 0 still shows as "0".
    return value >= 0 ? QString::number(value) : QString();
}

// Pictures in the stream: the container's count, else duration x rate.
QString TotalFrames(int64_t counted, const engine::TVideoStreamInfo& v,
                    const engine::TFileStreamInfo& file) {
    if (counted > 0) return QString::number(counted);
    // The stream's own duration is preferred to the file's. Both are microseconds, so 10 s at
    // 30000/1001 gives 10 x 30000 / 1001 = 299.7, which rounds to 300.
    const int64_t duration = v.Duration > 0 ? v.Duration : file.Duration;
    if (duration <= 0 || v.FrameRateNum <= 0 || v.FrameRateDen <= 0) return {};
    return QString::number(
        std::llround(double(duration) / 1e6 * v.FrameRateNum / double(v.FrameRateDen)));
}

// The upright picture's size, and the size it is shown at when its pixels
// are not square: "90x160", "720x576 (shown 1024x576)".
QString ResolutionText(const engine::TVideoStreamInfo& v) {
    if (v.Width <= 0 || v.Height <= 0) return {};
    QString text = QString("%1x%2").arg(v.Width).arg(v.Height);
    if (v.DisplayWidth > 0 && v.DisplayHeight > 0 &&
        (v.DisplayWidth != v.Width || v.DisplayHeight != v.Height))
        text += QString(" (shown %1x%2)").arg(v.DisplayWidth).arg(v.DisplayHeight);
    return text;
}

QString FrameRate(const engine::TVideoStreamInfo& v) {
    if (v.FrameRateNum <= 0 || v.FrameRateDen <= 0) return {};
    // A whole rate prints as "25"; otherwise the fraction stays as "30000/1001".
    if (v.FrameRateDen == 1) return QString::number(v.FrameRateNum);
    return QString("%1/%2").arg(v.FrameRateNum).arg(v.FrameRateDen);
}

}  // namespace

QString ShortSourceName(const QString& path, bool* shortened) {
    if (shortened) *shortened = path.size() > 45;
    if (path.size() <= 45) return path;
    const QString name = QFileInfo(path).fileName();
    // The dot is searched in the file name only, so a dot in a folder name never counts. A name
    // without a dot gets no extension.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // A 60-character path ending in ".mp4" becomes 40 characters, "..", ".mp4" and two blanks: 48
    // characters in all.
    return path.left(40) + QStringLiteral("..") + extension + QStringLiteral("  ");
}

QString AudioCodecName(const QString& infoText) {
    const int at = int(infoText.indexOf(QStringLiteral("Audio:")));
    if (at < 0) return {};
    const int comma = int(infoText.indexOf(QLatin1Char(','), at));
    // 7 is the length of "Audio: ". In "Stream #0:1: Audio: aac (LC), 48000 Hz" the result is "aac
    // (LC)".
    if (comma < 0 || comma < at + 7) return {};
    return infoText.mid(at + 7, comma - at - 7);
}

TFileInfoText ReadFileInformation(engine::TAVProbe& prober, const QString& path) {
    TFileInfoText t;
    t.SourceName = ShortSourceName(path, &t.NameShortened);
    // A file that cannot be opened keeps only its name and the prober's reason.
    if (!prober.ProbeOpen(path)) {
        t.Error = prober.LastError();
        return t;
    }
    const engine::TFileStreamInfo file = prober.ReadFileInfo();
    t.FileLength =
        file.Duration >= 0 ? MicrosToSeconds(file.Duration) + " Second" : QStringLiteral("N/A");
    t.Format = prober.ProbeFormatName();

    const int video = prober.ProbeFirstVideo();
    if (prober.ProbeIsVideo(video)) {
        const engine::TVideoStreamInfo v = prober.ReadVideoInfo(video);
        t.Resolution = ResolutionText(v);
        t.BitRate = Number(v.BitRate);
        t.FrameRate = FrameRate(v);
        // The stream's stored frame count is used when positive; otherwise TotalFrames works it
        // out from the duration and the rate.
        t.TotalFrame = TotalFrames(prober.Context()->streams[video]->nb_frames, v, file);
    }
    const int audio = prober.ProbeFirstAudio();
    if (prober.ProbeIsAudio(audio)) {
        const engine::TAudioStreamInfo a = prober.ReadAudioInfo(audio);
        t.AudioBitRate = Number(a.BitRate);
        t.SampleRate = Number(a.SampleRate);
        t.Channel = Number(a.Channels);
        // The codec name is cut from the prober's text description rather than taken from the
        // stream info.
        t.AudioFormat = AudioCodecName(prober.ProbeInfoText());
    }
    return t;
}

}  // namespace fw
