// The bounds of the output parameters a conversion may ask for. The stored
// choices of a profile, the command line's record fields and the settings
// dialog's typed values are all checked here, so that no value can make a
// conversion grow without limit (a 16000x16000 picture, a 100000 fps rate),
// drive an encoder into overflow (a volume of 2147483647), or be one the
// output's encoder or container refuses (12345 Hz for MP3).
//
// Each Check function returns an empty text when the value is allowed and
// otherwise the message that refuses it. The general bounds name the key as
// the caller gives it and the allowed range:
//   paraFrameRate=100000 is out of range: the frame rate must be 1 to 240.
// What an encoder or container takes is named as users know the format:
//   MP3 takes 8000-48000 Hz: 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000.
//
// Encoder names may be stored names ("libfaac", "vorbis", "h264") or the
// media engine's ("aac", "libvorbis", "libx264"); an empty or unknown name
// gets the general bounds. What each encoder and container takes is the
// engine's answer (engine/EncoderLimits.h), so nothing an encoder takes is
// refused here (except what exceeds the general bounds).
#pragma once

#include <QString>

namespace fw {

namespace engine {
struct TOutputShape;
}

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

// What the output's own encoders and container take, for the values `shape`
// holds (0: not chosen, not checked): DV's picture sizes, the sample rates,
// channel counts and, at the shape's sample rate, MPEG audio's bit rates.
QString CheckFrameSizeTaken(const engine::TOutputShape& shape);
QString CheckSampleRateTaken(const engine::TOutputShape& shape);
QString CheckChannelsTaken(const engine::TOutputShape& shape);
QString CheckAudioBitRateTaken(const engine::TOutputShape& shape);
// The four in that order: the first refusal.
QString CheckOutputTaken(const engine::TOutputShape& shape);

}  // namespace fw
