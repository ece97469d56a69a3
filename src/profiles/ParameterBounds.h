// The bounds of the output parameters a conversion may ask for. The stored
// choices of a profile, the command line's record fields and the settings
// dialog's typed values are all checked here, so that no value can make a
// conversion grow without limit (a 16000x16000 picture, a 100000 fps rate)
// or drive an encoder into overflow (a volume of 2147483647).
//
// Each Check function returns an empty text when the value is allowed and
// otherwise the message that refuses it, naming the key as the caller gives
// it and the allowed range:
//   paraFrameRate=100000 is out of range: the frame rate must be 1 to 240.
//
// Encoder names may be stored names ("libfaac", "vorbis", "h264") or the
// media engine's ("aac", "libvorbis", "libx264"); an empty or unknown name
// gets the general bounds. Limits known per encoder are those the encoder
// itself would refuse at open, so nothing an encoder takes is refused here
// (except what exceeds the general bounds).
#pragma once

#include <QString>

namespace fw {

// Largest picture side of any output, whatever the encoder could do.
inline constexpr int kMaxFrameSide = 8192;
// Highest output frame rate.
inline constexpr double kMaxFrameRate = 240.0;
// Highest volume: ten times the unchanged volume of 256.
inline constexpr int kMaxVolume = 2560;

struct TFrameSizeLimits {
    int MinSide = 2;
    int MaxWidth = kMaxFrameSide;
    int MaxHeight = kMaxFrameSide;
    int Multiple = 1;  // both sides a multiple of this
};

// A closed range of numbers.
struct TValueRange {
    double Min = 0;
    double Max = 0;
    bool Contains(double v) const { return v >= Min && v <= Max; }
};

// Bit rates are stored in kbit/s; the encoder's records hold bit/s.
enum class TRateUnit { KbitPerSecond, BitPerSecond };

TFrameSizeLimits FrameSizeLimits(const QString& videoEncoder);
TValueRange FrameRateRange();                                // frames per second
TValueRange VolumeRange();                                   // 256 = unchanged
TValueRange VideoBitRateRange(const QString& videoEncoder);  // kbit/s
TValueRange AudioBitRateRange(const QString& audioEncoder);  // kbit/s
TValueRange SampleRateRange();                               // Hz
TValueRange ChannelRange();

QString CheckFrameSize(const QString& key, int width, int height, const QString& videoEncoder);
QString CheckFrameRate(const QString& key, double framesPerSecond);
QString CheckVolume(const QString& key, double volume);
QString CheckVideoBitRate(const QString& key, double rate, TRateUnit unit,
                          const QString& videoEncoder);
QString CheckAudioBitRate(const QString& key, double rate, TRateUnit unit,
                          const QString& audioEncoder);
QString CheckSampleRate(const QString& key, double hertz);
QString CheckChannels(const QString& key, double channels);

}  // namespace fw
