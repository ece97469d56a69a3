// Choosing and opening the encoders of a conversion's output streams: which
// encoder, the parameters it is given (picture formats and frame rate for
// video; sample rate, channels and format for sound) and the one set-up tail
// both kinds share (open it, add its stream to the output).
#pragma once

#include "engine/EncoderLimits.h"
#include "engine/FFmpegPtr.h"
#include "engine/OptionPlan.h"

#include <QString>

namespace fw::engine {

// The muxer an output is written with: the named format, else the one the
// file name's extension names. Null when neither names one.
const AVOutputFormat* ChooseMuxer(const QString& format, const QString& fileName);

// The encoder for a stream kind: the one named (through the table of older
// names), or the output format's own default for that kind. Null with
// *formatTakesNone set when the format has no codec of that kind (the stream
// is then left out); null with *error when the named encoder cannot serve.
const AVCodec* ChooseEncoder(const AVOutputFormat* format, const QString& fileName,
                             AVMediaType type, const QString& codecName, bool* formatTakesNone,
                             QString* error);

// The picture formats offered to a video encoder as a filter
// ("format=pix_fmts=yuv420p|..."): the asked one, else those the encoder
// lists and can really use; empty when it names none.
QString EncoderFormatFilter(const AVCodec* codec, const QString& pixelFormat);

// The frame rate of a video output and whether frames are duplicated or
// dropped to hold it (constant), from the asked rate (empty: the source's),
// the rates the codec takes, the asked sync method (-1 auto) and the format.
struct TVideoRate {
    AVRational Rate{25, 1};
    bool Constant = false;
};
bool ChooseVideoRate(AVFormatContext* input, const AVStream* in, const AVOutputFormat* output,
                     const AVCodec* codec, const QString& askedRate, int askedSync, TVideoRate* out,
                     QString* error);

// Sample rate, channel layout, sample format and time base of a sound
// encoder: as asked (values <= 0: not asked), else the source's moved to what
// the encoder takes, and to what the container takes (`containerRates`,
// `containerChannels`: the output's allowed values, EncoderLimits.h).
bool SetAudioParameters(AVCodecContext* enc, const AVCodec* codec, int askedRate, int askedChannels,
                        const AVCodecContext* decoder, const TAllowedValues& containerRates,
                        const TAllowedValues& containerChannels, QString* error);

// The tail both kinds share: opens `enc` (its parameters set) with the
// stream's options, adds its stream to the output with the parameters, time
// base, tag and language, and the source stream's metadata. `kind` and `hint`
// go into the message when the encoder refuses its parameters.
bool OpenEncoderStream(AVFormatContext* output, AVCodecContext* enc, const TStreamPlan& plan,
                       Dict options, const AVStream* in, const char* kind, const char* hint,
                       AVStream** stream, QString* error);

}  // namespace fw::engine
