// What a conversion meant to make, held against what it made, before the
// output takes its name: a file that fails is a failed task, never a done one.
//
// The check reads only what passed through the conversion anyway: the part of
// each source stream that fell inside the kept range, and the packets the
// muxer was given. Nothing is decoded twice, so it costs a few additions per
// frame (and per sound sample, for the levels).
//
// Times are microseconds on the conversion's own time line (0 at the kept
// range's start). One conversion thread fills and asks a tally.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

struct AVFrame;

namespace fw::engine {

// The stretch of time some frames or packets cover.
struct TSpan {
    int64_t Start = std::numeric_limits<int64_t>::max();
    int64_t End = std::numeric_limits<int64_t>::min();
    void Add(int64_t start, int64_t end);
    bool Empty() const { return End < Start; }
    int64_t Length() const { return Empty() ? 0 : End - Start; }
};

// The mean power of some sound, any sample format.
struct TSoundLevel {
    double SumSquares = 0.0;
    int64_t Samples = 0;
    void Add(const AVFrame& frame);
    bool Measured() const { return Samples > 0; }
    // Mean power relative to full scale; -inf for digital silence.
    double Dbfs() const;
};

// One stream of the output as the conversion saw it.
struct TStreamTally {
    bool Video = false;
    TSpan Kept;          // the source's frames within the kept range
    TSpan Written;       // the packets handed to the muxer
    int64_t LeadIn = 0;  // sound: the encoder's priming at the start of Written
    // How far the two may differ: a frame of the source and one of the output.
    int64_t Tolerance = 0;
    TSoundLevel SourceLevel;   // sound: the source within the kept range
    TSoundLevel WrittenLevel;  // sound: what the encoder was given
    // Sound: the chosen volume is 0, so silence is what was asked for. Any
    // other volume the program offers changes the level by 12 dB at most.
    bool Muted = false;
};

// A source is taken as silent below this mean power.
inline constexpr double kSilentDbfs = -60.0;
// An output this much quieter than its source has lost its sound on the way.
inline constexpr double kLostSoundDb = 30.0;

// Empty when every stream is there, as long as the kept part of its source
// (within its tolerance), and sounds when its source does; otherwise the
// reason, in the user's terms.
QString CheckOutput(const std::vector<TStreamTally>& streams);

// Where the source's data ended against where its header says it ends:
// empty when it reached that end (within `tolerance`), otherwise the reason
// ("the source ends early, at 9.85 s of 20.00 s ..."). `declaredEnd` and
// `reached` count from the source's start; kNoValue-like negatives skip.
QString CheckSourceEnd(int64_t declaredEnd, int64_t reached, int64_t tolerance);

}  // namespace fw::engine
