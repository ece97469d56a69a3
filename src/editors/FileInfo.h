// What the file information dialog shows about a source file: its name and
// duration, the container format, the first video stream (size, bit rate,
// frame rate, number of pictures) and the first audio stream (codec, bit rate,
// sample rate, channels). Every text is worked out here; the dialog only
// puts them into its boxes.
#pragma once

#include <QString>

namespace fw {

namespace engine {
class TAVProbe;
}

struct TFileInfoText {
    QString SourceName;
    bool NameShortened = false;  // the label then gets its fixed width
    QString FileLength;          // "S.mmm Second"
    QString Format;              // container's short name
    QString Resolution;          // "WxH" upright, with " (shown WxH)" for non-square pixels
    QString BitRate;             // video, bit/s
    QString FrameRate;           // pictures per second, "30000/1001" for a fractional rate
    QString TotalFrame;          // pictures in the video stream
    QString AudioFormat;         // codec, as the description names it
    QString AudioBitRate;        // bit/s
    QString SampleRate;          // Hz
    QString Channel;
    QString Error;  // the engine's reason when the file could not be read
};

// Opens `path` with the prober and describes it. A file that cannot be read
// gets only its name and the reason; a file without video gets empty video
// texts, one without sound empty sound texts. Unknown numbers stay empty.
// The prober is left open on the file.
TFileInfoText ReadFileInformation(engine::TAVProbe& prober, const QString& path);

// The path itself up to 45 characters; longer ones as their first 40
// characters, "..", the extension (with its dot) and two blanks.
QString ShortSourceName(const QString& path, bool* shortened = nullptr);

// The codec name in a prober description: the text between the first
// "Audio: " and the comma after it; empty without such a comma.
QString AudioCodecName(const QString& infoText);

}  // namespace fw
