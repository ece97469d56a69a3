// The bounds of the output parameters: what is refused, with which message,
// and that nothing the shipped format file offers is refused.
#include "common/TestSupport.h"
#include "engine/EncoderLimits.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "profiles/ParameterBounds.h"
#include "profiles/ParameterTables.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fw {
namespace {

// The rate unit tells each check whether the same number is read as kbit/s or as bit/s.
constexpr auto kKbit = TRateUnit::KbitPerSecond;
constexpr auto kBit = TRateUnit::BitPerSecond;

// Each check returns an empty text when the value is allowed. Otherwise it returns "key=value is
// out of range: …", using the key it was passed. The bounds depend on the encoder: 2x2 to
// 8192x8192 in general, 8191 for mpeg4, and 4x4 to 2048x1152 in multiples of 4 for h263p. The
// video bit rate bound is stated in the unit passed, so 1 to 100000 kbit/s reads as 1000 to
// 100000000 bit/s. The value 2e9 prints as 2000000000, without an exponent.
TEST(ParameterBounds, RefusalsNameTheKeyAndTheRange) {
    struct Case {
        QString message;  // what the check returned
        const char* expected;
    };
    const Case cases[] = {
        {CheckFrameSize("paraVideoSize", 16000, 16000, "libx264"),
         "paraVideoSize=16000x16000 is out of range: the frame size must be 2x2 to 8192x8192."},
        {CheckFrameSize("FrameSize", 8192, 100, "mpeg4"),
         "FrameSize=8192x100 is out of range: the frame size must be 2x2 to 8191x8191 for mpeg4."},
        {CheckFrameSize("paraVideoSize", 322, 240, "h263p"),
         "paraVideoSize=322x240 is out of range: the frame size must be 4x4 to 2048x1152 for "
         "h263p, both sides a multiple of 4."},
        {CheckFrameRate("paraFrameRate", 100000),
         "paraFrameRate=100000 is out of range: the frame rate must be 1 to 240."},
        {CheckVolume("paraVolume", 2147483647),
         "paraVolume=2147483647 is out of range: the volume must be 0 to 2560 (256 is "
         "unchanged)."},
        {CheckVideoBitRate("paraVideoBitRate", 200000, kKbit, "mpeg4"),
         "paraVideoBitRate=200000 is out of range: the video bit rate must be 1 to 100000 "
         "kbit/s."},
        {CheckVideoBitRate("VideoBitrate", 2e9, kBit, "mpeg4"),
         "VideoBitrate=2000000000 is out of range: the video bit rate must be 1000 to 100000000 "
         "bit/s."},
        {CheckAudioBitRate("paraAudioBitRate", 384, kKbit, "libmp3lame"),
         "paraAudioBitRate=384 is out of range: the audio bit rate must be 8 to 320 kbit/s for "
         "libmp3lame."},
        {CheckSampleRate("paraSampleRate", 2147483647),
         "paraSampleRate=2147483647 is out of range: the sample rate must be 8000 to 192000 Hz."},
        {CheckChannels("paraChannel", -2),
         "paraChannel=-2 is out of range: the channel count must be 1 to 8."},
    };
    // The texts are compared as std::string so that a failure prints both of them.
    for (const Case& c : cases) EXPECT_EQ(c.message.toStdString(), c.expected);
}

// Each check runs inside the loop, and an empty result means allowed. Stored names map to
// encoders: "H264" gets the x264 limit, so 8192x8192 passes, "libfaac" is treated as aac and takes
// 640, and "3gp" is treated as h263, so 1920x1080 is refused. For rv10, 360 is refused because
// 360/16 = 22.5. Frame rates from 1 to 240 inclusive pass, while 240.5, 0.5 and NaN fail. For
// pcm_s16le, 1411 passes, but 1e12 still exceeds a general ceiling. 96500 in bit/s is 96.5 kbit/s,
// which aac takes.
TEST(ParameterBounds, EdgesAndEncoderNames) {
    struct Case {
        const char* what;
        std::function<QString()> check;
        bool allowed;
    };
    const Case cases[] = {
        {"8192x8192 general", [] { return CheckFrameSize("k", 8192, 8192, ""); }, true},
        {"8193 wide", [] { return CheckFrameSize("k", 8193, 2, "libx264"); }, false},
        {"1x1", [] { return CheckFrameSize("k", 1, 1, ""); }, false},
        {"4096 tall mpeg-1", [] { return CheckFrameSize("k", 320, 4096, "mpeg1video"); }, false},
        {"stored h264 is x264", [] { return CheckFrameSize("k", 8192, 8192, "H264"); }, true},
        {"3gp writes h263", [] { return CheckFrameSize("k", 1920, 1080, "3gp"); }, false},
        {"rv10 multiple of 16", [] { return CheckFrameSize("k", 480, 360, "rv10"); }, false},
        {"240 fps", [] { return CheckFrameRate("k", 240); }, true},
        {"240.5 fps", [] { return CheckFrameRate("k", 240.5); }, false},
        {"0.5 fps", [] { return CheckFrameRate("k", 0.5); }, false},
        {"NaN fps", [] { return CheckFrameRate("k", std::nan("")); }, false},
        {"volume 0", [] { return CheckVolume("k", 0); }, true},
        {"volume 2560", [] { return CheckVolume("k", 2560); }, true},
        {"volume 2561", [] { return CheckVolume("k", 2561); }, false},
        {"stored libfaac is aac", [] { return CheckAudioBitRate("k", 640, kKbit, "libfaac"); },
         true},
        {"ac-3 at 640", [] { return CheckAudioBitRate("k", 640, kKbit, "ac3"); }, true},
        {"ac-3 at 20", [] { return CheckAudioBitRate("k", 20, kKbit, "ac3"); }, false},
        {"pcm ignores rates", [] { return CheckAudioBitRate("k", 1411, kKbit, "pcm_s16le"); },
         true},
        {"huge audio rate", [] { return CheckAudioBitRate("k", 1e12, kKbit, "pcm_s16le"); }, false},
        {"96.5 kbit/s", [] { return CheckAudioBitRate("k", 96500, kBit, "aac"); }, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.check().isEmpty(), c.allowed) << c.what;
}

// The phrasing of what an output takes: a list, two alternatives, one value,
// a ceiling; the first refusal of a whole shape; values not chosen pass.
TEST(ParameterBounds, WhatTheOutputTakesIsNamedAsUsersKnowTheFormat) {
    // The helper sets only the container and the audio encoder, so each case adds just the fields
    // it tests.
    auto shape = [](const char* container, const char* audio) {
        engine::TOutputShape s;
        s.Container = container;
        s.AudioEncoder = audio;
        return s;
    };
    engine::TOutputShape mp2 = shape("mpeg", "mp2");
    mp2.Channels = 6;
    // Refusals name the format as users know it and phrase what it takes as a choice ("1 or 2"), a
    // single value ("2") or a ceiling ("at most 48000").
    EXPECT_EQ(CheckChannelsTaken(mp2), "MP2 takes 1 or 2 channels.");
    engine::TOutputShape dv = shape("dv", "pcm_s16le");
    dv.Channels = 1;
    EXPECT_EQ(CheckChannelsTaken(dv), "DV takes 2 channels.");
    engine::TOutputShape wma = shape("asf", "wmav2");
    wma.SampleRate = 96000;
    EXPECT_EQ(CheckSampleRateTaken(wma), "Windows Media Audio 2 takes at most 48000 Hz.");
    wma.SampleRate = 44100;
    // CheckOutputTaken returns an empty text once every part of the shape is taken.
    EXPECT_EQ(CheckOutputTaken(wma), "");

    engine::TOutputShape mpeg1 = shape("mpeg", "mp2");
    mpeg1.VideoEncoder = "dvvideo";  // the picture is checked first
    mpeg1.Width = 640;
    mpeg1.Height = 480;
    mpeg1.SampleRate = 11025;
    // Both the DV picture and the 11025 Hz rate are wrong, but only the DV refusal appears. Once
    // the video encoder is mpeg1video, the sample-rate refusal comes through.
    EXPECT_TRUE(CheckOutputTaken(mpeg1).startsWith("DV takes 720x480"));
    mpeg1.VideoEncoder = "mpeg1video";
    EXPECT_TRUE(CheckOutputTaken(mpeg1).startsWith("MP2 takes 16000-48000 Hz"));
    mpeg1.SampleRate = 0;        // as the source: the encoder moves it to one it takes
    mpeg1.AudioBitRate = 96500;  // taken in whole kbit/s
    EXPECT_EQ(CheckOutputTaken(mpeg1), "");
}

// Every choice the shipped profiles offer passes, with every encoder of the profile.
TEST(ParameterBounds, ShippedChoicesAreAllWithinBounds) {
    // FW_SOURCE_DIR locates the shipped format file in the source tree, and each catalogue code is
    // checked under its own trace.
    const IniFile format(QStringLiteral(FW_SOURCE_DIR) + "/data/orvextarnwellformat.ini");
    for (int code : FormatCatalogueCodes()) {
        SCOPED_TRACE(code);
        const TFormatProfile p = ReadFormatProfile(format, code);
        // Treating an absent list as empty makes the loops skip keys the profile does not define.
        const auto list = [&](const char* key) { return p.List(key).value_or(QStringList()); };
        QStringList video, audio;
        // Rows are mapped to encoder identifiers where a mapping exists; otherwise the row text
        // itself is checked.
        for (const QString& e : list("VideoEncoder"))
            video << VideoEncoderIdentifier(e).value_or(e);
        for (const QString& e : list("AudioEncoder"))
            audio << AudioEncoderIdentifier(e).value_or(e);
        for (const QString& encoder : video) {
            for (const QString& size : list("VideoSize")) {
                if (size == "as source") continue;
                // A size such as "320x240" splits at its first 'x' into width 320 and height 240.
                EXPECT_EQ(CheckFrameSize("s", size.section('x', 0, 0).toInt(),
                                         size.section('x', 1).toInt(), encoder),
                          "");
            }
            for (const QString& rate : list("VideoBitRate")) {
                if (rate == "as source") continue;
                EXPECT_EQ(CheckVideoBitRate("b", rate.toDouble(), kKbit, encoder), "");
            }
        }
        // Frame and sample rates take no encoder, so they are checked once per profile rather than
        // once per encoder.
        for (const QString& rate : list("FrameRate"))
            EXPECT_EQ(CheckFrameRate("r", rate.toDouble()), "");
        for (const QString& encoder : audio)
            for (const QString& rate : list("AudioBitRate"))
                EXPECT_EQ(CheckAudioBitRate("ab", rate.toDouble(), kKbit, encoder), "");
        for (const QString& rate : list("SampleRate")) {
            if (rate == "as source") continue;
            EXPECT_EQ(CheckSampleRate("ar", rate.toDouble()), "");
        }
        for (const QString& volume : list("Volume"))
            EXPECT_EQ(CheckVolume("vol", VolumeValue(volume).value_or("0").toDouble()), "");
    }
}

}  // namespace
}  // namespace fw
