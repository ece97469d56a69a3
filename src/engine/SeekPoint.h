// Seeking an input to a place from which decoding gives the picture at a
// time. The conversion's start time, the snapshot's time and the player's
// seeks all go through here, so they agree on where a time is.
//
// Files with an index of their key frames (MP4, Matroska, FLV, AVI ...) seek
// to the key frame at or before the time. MPEG program and transport streams
// have no index: their seek searches the time stamps of whatever packets lie
// there and lands near the time, mostly after the key frame that time's
// picture needs, so the decoder's first picture would come late. For them the
// landing is checked: the packets are read on to the video's first key frame;
// when it lies after the time, the seek tries again from further back (1, 2,
// 4 ... seconds), at last from the beginning of the file. The input is then
// put at that key frame (a byte seek, which these formats take), so reading
// goes on from there.
//
// Threading: whoever reads the input calls it; it reads the input itself.
#pragma once

#include <cstdint>

struct AVFormatContext;

namespace fw::engine {

// How far ahead of its pictures a multiplexed file may carry the sound of the
// same time: the lead a seek that wants the sound from the time on gives.
inline constexpr int64_t kSoundLead = 1000000;

// `target`: microseconds on the file's clock (its start time included).
// `videoIndex`: the stream whose picture at the target must be decodable (-1:
// none, every packet of the others is a key frame). `lead`: how much earlier
// than the target that key frame must lie, for the sound that a multiplexed
// file carries ahead of its pictures (a conversion cuts its sound at the
// start too). Returns FFmpeg's result: 0 or more when the input is placed.
int SeekForDecoding(AVFormatContext* ic, int videoIndex, int64_t target, int64_t lead = 0);

// Whether a time (microseconds, the file's clock) lies before the first
// packet of one of the file's pictures or sounds. The input's own seek goes
// by one stream's index (the picture's, mostly) and from such a time lands at
// that stream's first key frame, and MP4 puts the other streams there too:
// the sound before a picture that starts late would be lost. A reader that
// has just opened the file reads it from the beginning instead.
bool BeforeAStreamStarts(const AVFormatContext* ic, int64_t at);

// Whether the input's own seek can land after the key frame a time needs
// (the case above), so SeekForDecoding checks where it lands.
bool SeeksByTimeStamps(const AVFormatContext* ic);

}  // namespace fw::engine
