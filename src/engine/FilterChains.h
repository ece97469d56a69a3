// The filter chains of a conversion as text, built by pure functions so the
// order can be read (and tested) in one place:
//
//   video: crop -> scale to the frame size -> aspect -> the caller's filters
//          -> frame rate -> the encoder's picture format
//   audio: cut to the start and end -> the caller's filters -> volume
//          -> resync -> the encoder's sample format, rate and channels
//
// Letterbox pads are among the caller's filters; they are computed for a
// picture that is already scaled, so they run after the scale. A per-frame
// hook either works on the frames before the chain or, when the chain
// shrinks the picture, between its scale and the rest (see ShrinksPicture).
#pragma once

#include <QRect>
#include <QString>

namespace fw::engine {

struct TVideoChainSpec {
    int SourceWidth = 0, SourceHeight = 0;  // the frames as they come in; 0: not known
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;  // source pixels
    int Width = 0, Height = 0;                                     // 0: keep the size
    QString Aspect;                                                // "16:9", "1.333"; empty: keep
    // The caller's chain, e.g. letterbox pads. A pad that adds no border
    // ("pad=W:H:0:0", optionally ":black", at the size the picture already
    // has) is left out: the pad filter copies every frame a decoder still
    // holds, for nothing.
    QString Filters;
    int RateNum = 0, RateDen = 0;  // constant frame rate; 0: frames keep their times
    // Once the encoder is open its picture is fixed: a source that changes
    // size or format mid-stream is scaled back to it.
    int EncoderWidth = 0, EncoderHeight = 0;
    QString EncoderPixelFormat;  // with the encoder's size
    QString FormatFilter;        // before the encoder is open: "format=pix_fmts=..."
};
QString VideoFilterChain(const TVideoChainSpec& spec);

// Whether the chain's scale makes the picture smaller than what the crop
// keeps, no side growing: a per-frame hook then costs less on the scaled
// picture, so the chain is split around it (VideoScaleChain, then the hook,
// then VideoFilterChain of AfterScale). Needs the source size.
bool ShrinksPicture(const TVideoChainSpec& spec);
// The part of the source the crop keeps, in source pixels (the whole
// source without a crop); empty when the source size is not known or the
// margins leave nothing.
QRect KeptRect(const TVideoChainSpec& spec);
// The crop and the scale alone.
QString VideoScaleChain(const TVideoChainSpec& spec);
// The rest of the chain after VideoScaleChain: its source is the scaled picture.
TVideoChainSpec AfterScale(const TVideoChainSpec& spec);

struct TAudioChainSpec {
    QString StartSeconds, EndSeconds;  // "3.000000"; empty: no cut at that side
    QString Filters;                   // the caller's chain
    int Volume = -1;                   // 256 = unchanged; < 0 not set
    int Resync = 0;                    // aresample's async; 0: none
    QString SampleFormat;              // the encoder's
    int SampleRate = 0;
    QString ChannelLayout;  // "stereo"
};
QString AudioFilterChain(const TAudioChainSpec& spec);

// The arguments of the buffer sources.
struct TVideoSourceSpec {
    int Width = 0, Height = 0, PixelFormat = -1;
    int TimeBaseNum = 1, TimeBaseDen = 1;
    int AspectNum = 0, AspectDen = 1;  // pixel aspect; 0/1 unknown
    int RateNum = 25, RateDen = 1;
};
QString VideoSourceArgs(const TVideoSourceSpec& spec);

struct TAudioSourceSpec {
    int TimeBaseNum = 1, TimeBaseDen = 1;
    int SampleRate = 0;
    QString SampleFormat;
    QString ChannelLayout;
};
QString AudioSourceArgs(const TAudioSourceSpec& spec);

}  // namespace fw::engine
