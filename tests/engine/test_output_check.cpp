// The check an output passes before it counts: every stream there, as long
// as the kept part of its source, and sounding where its source sounds.
#include "engine/OutputCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

using fw::engine::CheckOutput;
using fw::engine::CheckSourceEnd;
using fw::engine::TSoundLevel;
using fw::engine::TStreamTally;

namespace {

// Times in the tallies are in microseconds.
constexpr int64_t kSecond = 1000000;

TSoundLevel Level(double dbfs) {
    TSoundLevel l;
    l.Samples = 1000;
    // The level in dB is 10·log10(SumSquares/Samples), so -20 dB gives 1000×0.01 = 10. Minus
    // infinity gives 0.
    l.SumSquares = std::isinf(dbfs) ? 0.0 : 1000.0 * std::pow(10.0, dbfs / 10.0);
    return l;
}

// A negative kept or written length leaves that range empty. Sound streams start with a 1 dB loss
// (-20 to -21 dB), which must pass.
TStreamTally Stream(bool video, int64_t kept, int64_t written, int64_t tolerance = 40000) {
    TStreamTally t;
    t.Video = video;
    if (kept >= 0) t.Kept.Add(0, kept);
    if (written >= 0) t.Written.Add(0, written);
    t.Tolerance = tolerance;
    if (!video) {
        t.SourceLevel = Level(-20.0);
        t.WrittenLevel = Level(-21.0);
    }
    return t;
}

struct OutputCase {
    const char* name;
    std::vector<TStreamTally> streams;
    const char* failsWith;  // nullptr: passes
};

std::vector<OutputCase> OutputCases() {
    std::vector<OutputCase> cases;
    // The written picture runs 30 ms over what was kept, within the default 40000 µs tolerance.
    cases.push_back(
        {"PictureAndSoundAsKept",
         {Stream(true, 5 * kSecond, 5 * kSecond + 30000), Stream(false, 5 * kSecond, 5 * kSecond)},
         nullptr});
    cases.push_back({"NoSoundWritten",
                     {Stream(true, 5 * kSecond, 5 * kSecond), Stream(false, 5 * kSecond, -1)},
                     "has no sound"});
    // With no source sound kept, no written sound is needed.
    cases.push_back({"SourceSoundOutsideTheRangeNeedsNone",
                     {Stream(true, 5 * kSecond, 5 * kSecond), Stream(false, -1, -1)},
                     nullptr});
    cases.push_back(
        {"PictureCutShort",
         {Stream(true, 8 * kSecond, 5 * kSecond), Stream(false, 8 * kSecond, 8 * kSecond)},
         "picture lasts 5.00 s where the source's lasts 8.00 s"});
    cases.push_back({"SoundLongerThanItsSource",
                     {Stream(false, 3 * kSecond, 4 * kSecond)},
                     "sound lasts 4.00 s"});
    // After the lead-in of 23220 µs is taken off, the written 3 s + 23220 µs matches the kept 3 s,
    // even with a tolerance of only 1 ms.
    TStreamTally primed = Stream(false, 3 * kSecond, 3 * kSecond + 23220);
    primed.LeadIn = 23220;
    primed.Tolerance = 1000;
    cases.push_back({"TheEncodersLeadInIsNotLength", {primed}, nullptr});
    TStreamTally whisper = Stream(false, kSecond, kSecond);
    // -62.7 dB against the source's -20 dB is a 42.7 dB drop, which fails. -32 dB is a 12 dB drop,
    // about 20·log10(0.25), and passes.
    whisper.WrittenLevel = Level(-62.7);
    cases.push_back(
        {"SoundLostOnTheWay", {whisper}, "nearly silent (-62.7 dB where the source has -20.0 dB)"});
    TStreamTally quieter = whisper;
    quieter.WrittenLevel = Level(-32.0);  // the smallest volume offered, 25%
    cases.push_back({"TheSmallestVolumeOffered", {quieter}, nullptr});
    TStreamTally muted = whisper;
    muted.WrittenLevel = Level(-INFINITY);
    // Silence passes when the stream is flagged as muted.
    muted.Muted = true;
    cases.push_back({"VolumeZeroMeansSilence", {muted}, nullptr});
    TStreamTally silentSource = whisper;
    // A source at -80 dB may come out silent.
    silentSource.SourceLevel = Level(-80.0);
    silentSource.WrittenLevel = Level(-INFINITY);
    cases.push_back({"ASilentSourceMayGiveSilence", {silentSource}, nullptr});
    return cases;
}

class OutputCheckCases : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputCheckCases, JudgesTheOutput) {
    const OutputCase& c = GetParam();
    const std::string problem = CheckOutput(c.streams).toStdString();
    // No expected failure means the problem text must be empty; otherwise the expected text need
    // only appear within it.
    if (!c.failsWith)
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(c.failsWith), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(OutputCheck, OutputCheckCases, testing::ValuesIn(OutputCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputCheck, SourceEndsWhereItsHeaderSays) {
    // Ending 30 ms short of a 20 s header passes the 0.5 s allowance; a header length of -1 skips
    // the check; ending at 9.85 s of 20 s fails with the full message.
    EXPECT_EQ(CheckSourceEnd(20 * kSecond, 20 * kSecond - 30000, kSecond / 2), "");
    EXPECT_EQ(CheckSourceEnd(-1, 3 * kSecond, kSecond / 2), "") << "length unknown: no judgement";
    EXPECT_EQ(CheckSourceEnd(20 * kSecond, 9850000, kSecond / 2).toStdString(),
              "The source ends early, at 9.85 s of 20.00 s: the file is incomplete (cut short, or "
              "still being written)");
}

TEST(OutputCheck, SoundLevelOfEverySampleLayout) {
    // A full-scale square wave is 0 dBFS, packed or planar, integer or float.
    for (const AVSampleFormat format : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP,
                                        AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_U8}) {
        AVFrame* f = av_frame_alloc();
        f->format = format;
        f->nb_samples = 64;
        // Two channels give two planes of 64 samples when planar, or one buffer of 128 interleaved
        // samples when packed.
        av_channel_layout_default(&f->ch_layout, 2);
        ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
        const bool planar = av_sample_fmt_is_planar(format);
        for (int c = 0; c < (planar ? 2 : 1); ++c) {
            const int n = planar ? 64 : 128;
            for (int i = 0; i < n; ++i) {
                // The sign flips every two samples (+,+,-,-), and every sample is at full scale,
                // so the mean square is 1, or 0 dBFS.
                const int sign = (i / 2) % 2 ? -1 : 1;
                uint8_t* d = f->extended_data[c];
                // Planar formats map to their packed forms here, so FLTP is written by the FLT
                // branch.
                switch (av_get_packed_sample_fmt(format)) {
                    case AV_SAMPLE_FMT_S16:
                        reinterpret_cast<int16_t*>(d)[i] = int16_t(sign * 32767);
                        break;
                    case AV_SAMPLE_FMT_S32:
                        reinterpret_cast<int32_t*>(d)[i] = sign * 2147483647;
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        reinterpret_cast<float*>(d)[i] = float(sign);
                        break;
                    case AV_SAMPLE_FMT_DBL:
                        reinterpret_cast<double*>(d)[i] = sign;
                        break;
                    case AV_SAMPLE_FMT_U8:
                        // Unsigned 8-bit is centred on 128: 255 is +127 and 1 is -127, full scale
                        // either way.
                        d[i] = sign > 0 ? 255 : 1;
                        break;
                    default:
                        break;
                }
            }
        }
        TSoundLevel level;
        level.Add(*f);
        EXPECT_NEAR(level.Dbfs(), 0.0, 0.1) << av_get_sample_fmt_name(format);
        av_frame_free(&f);
    }
}

}  // namespace
