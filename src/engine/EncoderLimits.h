// The codec and container questions, answered in one place: which encoder
// writes an output's video and sound, which container holds them, and what
// they take: sample rates, channel counts, bit rates, picture sizes and
// pixel formats.
//
// The lists come from the encoders themselves wherever FFmpeg publishes them
// (AVCodec's sample rates, channel layouts and pixel formats, libavcodec's DV
// profiles). What FFmpeg refuses only when an encoder or a muxer opens (MPEG
// audio layer II's bit rates at a sample rate, the SWF and DV muxers' sound,
// the largest pictures some encoders take) is in the tables of
// EncoderLimits.cpp, each measured on this FFmpeg; nothing an encoder takes
// is in them.
//
// Encoder names may be any the engine accepts in an output record: its own
// ("libmp3lame", "aac"), older ones through the table of older names
// ("libfaac", "vorbis", "h264"), codec names ("mp3"), in any letter case.
//
// Plain functions of their arguments, free of FFmpeg types; any thread.
#pragma once

#include "engine/EngineTypes.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace fw::engine {

enum class TStreamKind { Video, Audio };

// The encoder a name stands for: the encoder of that name, or for a
// container's name the container's own encoder ("3gp" writes H.263, "swf"
// Sorenson Spark). Empty when the name is neither.
QString EncoderNamed(const QString& name, TStreamKind kind);

// The container (the muxer's name) an output is written in: the named format,
// else the one the file name's extension names. Empty when neither names one.
QString ContainerNamed(const QString& format, const QString& fileName);

// Containers that place their frames one after another whatever their time
// stamps (DV, AVI, SWF): a picture that starts late must be preceded by
// pictures. FFmpeg's muxer flags do not say this, so the muxers are named.
bool PlacesPicturesByOrder(const QString& muxer);
// Containers whose sound travels inside the pictures' frames (DV, SWF):
// without pictures the sound is cut off.
bool CarriesSoundInPictures(const QString& muxer);

// The encoder a stream gets when `asked` is asked for in `container`: the
// encoder `asked` stands for, else the container's default for the kind.
// Empty when neither gives one.
QString StreamEncoder(const QString& asked, const QString& container, TStreamKind kind);

// The encoder that will write an output record's video (audio): the record's
// codec as asked ("libfaac"), else the vcd/svcd/dvd target's, else the
// default of the container named by the format or the file's extension.
// Empty when none is known.
QString VideoEncoderOf(const TOutputOptions& out);
QString AudioEncoderOf(const TOutputOptions& out);

// A frame size, frame rate or bit rate as the engine reads them ("640x480",
// "vga"; "25", "30000/1001", "ntsc"; "128000", "128k"). False when it cannot
// read the text.
bool ReadFrameSize(const QString& text, int* width, int* height);
bool ReadFrameRate(const QString& text, double* framesPerSecond);
bool ReadBitRate(const QString& text, double* bitsPerSecond);

// An output as far as what it may take goes: its container and encoders, and
// the values chosen for it. 0 or empty wherever not chosen or not known; a
// stream without an encoder is not written.
struct TOutputShape {
    QString Container;
    QString VideoEncoder;
    int Width = 0, Height = 0;  // the picture the encoder gets
    double FrameRate = 0;
    QString AudioEncoder;
    int SampleRate = 0;
    int Channels = 0;
    int64_t AudioBitRate = 0;  // bit/s
};

// The shape of an output record, as the conversion will write it: the
// target's presets, the record's fields and its extra options.
TOutputShape OutputShapeOf(const TOutputOptions& out);

// The values one rule allows, and whose rule it is, named as users know the
// format: "MP3", "SWF", "DV at 720x480", "MP2 at 22050 Hz".
struct TAllowedValues {
    QString Owner;
    QList<int> Values;  // ascending; empty: no list of its own
    int Max = 0;        // the highest value where the rule is a ceiling; 0: none
    bool Allows(int value) const {
        return (Max <= 0 || value <= Max) && (Values.isEmpty() || Values.contains(value));
    }
    bool Limits() const { return Max > 0 || !Values.isEmpty(); }
};

// Sample rates (Hz): the audio encoder's, narrowed by the container's (the
// SWF muxer's MP3 rates, DV's rates for its picture's norm).
TAllowedValues SampleRatesOf(const TOutputShape& shape);
// Channel counts the audio encoder and the container take.
TAllowedValues ChannelCountsOf(const TOutputShape& shape);
// The container's own rules on the sound, whatever its encoder takes.
TAllowedValues ContainerSampleRatesOf(const TOutputShape& shape);
TAllowedValues ContainerChannelCountsOf(const TOutputShape& shape);
// Bit rates (kbit/s) at the shape's sample rate (every rate when it is 0),
// for encoders that take only some: MPEG audio layer II.
TAllowedValues AudioBitRatesOf(const TOutputShape& shape);

// The picture sizes of an encoder that takes only some (DV), by its name.
struct TAllowedSizes {
    QString Owner;
    QList<QSize> Sizes;  // empty: no list of its own
    bool Allows(const QSize& size) const;
};
TAllowedSizes FrameSizesOf(const QString& videoEncoder);

// The frame rates such an encoder takes at one of its sizes (DV at 720x480:
// 29.97 fps); no rates: any.
struct TAllowedRates {
    QString Owner;        // "DV at 720x480"
    QList<double> Rates;  // frames per second, ascending
    // Within 0.1 %: 29.97 is 30000/1001.
    bool Allows(double framesPerSecond) const;
};
TAllowedRates FrameRatesOf(const QString& videoEncoder, const QSize& size);

// The pixel formats an encoder takes, by name ("yuv420p"); empty when it
// names none.
QStringList PixelFormatsOf(const QString& videoEncoder);

// Picture limits an encoder applies only when it opens. 0: no limit of its own.
struct TFrameSizeRule {
    int MinSide = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    int Multiple = 1;  // both sides a multiple of this
};
TFrameSizeRule FrameSizeRuleOf(const QString& videoEncoder);

// The bit rates (kbit/s) outside which an audio encoder fails or silently
// gives something else; Max 0 when there is no range of its own.
struct TBitRateRange {
    double Min = 0;
    double Max = 0;
    bool Known() const { return Max > 0; }
};
TBitRateRange AudioBitRateRangeOf(const QString& audioEncoder);

}  // namespace fw::engine
