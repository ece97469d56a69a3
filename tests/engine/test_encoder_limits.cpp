// The engine's codec and container answers: which encoder and container an
// output record gets, and what they take. Where the answer is a list of
// values, the encoders themselves are the oracle: each value is opened with
// the real encoder and must open exactly when the answer allows it.
#include "engine/EncoderLimits.h"
#include "engine/EngineLoader.h"

#include <gtest/gtest.h>

#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace fw::engine;

namespace {

// One row of the table: a label for the trace, a setter applied to a default TOutputOptions, and
// the encoder names expected, where an empty name means no encoder could be chosen.
struct EncoderCase {
    const char* what;
    std::function<void(TOutputOptions&)> set;
    const char* video;
    const char* audio;
};

// Each row tries one source of an encoder name: codec fields, a TargetType preset, a codec field
// over the preset, the file extension, FileFormat over the extension, and a vcodec entry in
// ExtOptions. The "a codec beats the target" row keeps the DVD preset's mpeg2video but takes mp2
// over its ac3.
TEST(EncoderLimits, TheEncodersOfARecord) {
    LoadEngineLibraries({});
    const EncoderCase cases[] = {
        {"codecs as asked",
         [](TOutputOptions& o) { o.VideoCodec = "mpeg4", o.AudioCodec = "libfaac"; }, "mpeg4",
         "libfaac"},
        {"vcd", [](TOutputOptions& o) { o.TargetType = 1; }, "mpeg1video", "mp2"},
        {"svcd", [](TOutputOptions& o) { o.TargetType = 2; }, "mpeg2video", "mp2"},
        {"dvd", [](TOutputOptions& o) { o.TargetType = 3; }, "mpeg2video", "ac3"},
        {"a codec beats the target",
         [](TOutputOptions& o) { o.TargetType = 3, o.AudioCodec = "mp2"; }, "mpeg2video", "mp2"},
        {"the extension's container", [](TOutputOptions& o) { o.FileName = "/tmp/a.swf"; }, "flv",
         "libmp3lame"},
        {"the named container",
         [](TOutputOptions& o) { o.FileFormat = "dv", o.FileName = "a.bin"; }, "dvvideo",
         "pcm_s16le"},
        {"an extra option's codec",
         [](TOutputOptions& o) { o.FileName = "a.avi", o.ExtOptions = "vcodec=mjpeg"; }, "mjpeg",
         "libmp3lame"},
        {"nothing names one", [](TOutputOptions& o) { o.FileName = "a.unknownext"; }, "", ""},
    };
    // Every row starts from a fresh default record, so no setting from an earlier row carries
    // over.
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TOutputOptions out;
        c.set(out);
        EXPECT_EQ(VideoEncoderOf(out).toStdString(), c.video);
        EXPECT_EQ(AudioEncoderOf(out).toStdString(), c.audio);
    }
}

// The kind matters: "mp2" asked for as Video gives no encoder, just as an unknown name does.
TEST(EncoderLimits, NamesStandForTheEncodersTheEngineUses) {
    const std::tuple<const char*, TStreamKind, const char*> cases[] = {
        {"H264", TStreamKind::Video, "libx264"},   {"libfaac", TStreamKind::Audio, "aac"},
        {"mp3", TStreamKind::Audio, "libmp3lame"}, {"3gp", TStreamKind::Video, "h263"},
        {"swf", TStreamKind::Video, "flv"},        {"nonsense", TStreamKind::Video, ""},
        {"mp2", TStreamKind::Video, ""},
    };
    for (const auto& [name, kind, encoder] : cases)
        EXPECT_EQ(EncoderNamed(name, kind).toStdString(), encoder) << name;
    // ContainerNamed takes the named format first and falls back to the file's extension; with
    // neither it gives an empty name.
    EXPECT_EQ(ContainerNamed("", "a.mpg"), "mpeg");
    EXPECT_EQ(ContainerNamed("ipod", "a.mp4"), "ipod");
    EXPECT_EQ(ContainerNamed("", ""), "");
}

// Who limits the sound, and to what: the encoder, or the container where it
// takes less.
TEST(EncoderLimits, SampleRatesOfEncoderAndContainer) {
    // Builds a shape with only a container, an audio encoder and an optional frame size; a width
    // and height of 0 mean the size is not known.
    auto shape = [](const char* container, const char* audio, int w = 0, int h = 0) {
        TOutputShape s;
        s.Container = container;
        s.AudioEncoder = audio;
        s.Width = w;
        s.Height = h;
        return s;
    };
    // Owner names what imposes the limit and Values lists what it allows. The wav row has an owner
    // but an empty list, and the row with no audio encoder has neither. For DV the list depends on
    // the height: 480 lines give only 48000, while 576 lines or no size give three rates.
    struct Case {
        TOutputShape shape;
        const char* owner;
        QList<int> rates;
    } cases[] = {
        {shape("mp3", "libmp3lame"),
         "MP3",
         {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
        {shape("ac3", "ac3"), "AC-3", {32000, 44100, 48000}},
        {shape("swf", "libmp3lame"), "SWF", {11025, 22050, 44100}},
        {shape("dv", "pcm_s16le", 720, 480), "DV at 720x480", {48000}},
        {shape("dv", "pcm_s16le", 720, 576), "DV at 720x576", {32000, 44100, 48000}},
        {shape("dv", "pcm_s16le"), "DV", {32000, 44100, 48000}},
        {shape("wav", "pcm_s16le"), "PCM signed 16-bit little-endian", {}},
        {shape("mp3", ""), "", {}},  // no sound written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.Container.toStdString() + " " + c.shape.AudioEncoder.toStdString());
        const TAllowedValues allowed = SampleRatesOf(c.shape);
        EXPECT_EQ(allowed.Owner, c.owner);
        EXPECT_EQ(allowed.Values, c.rates);
    }
    // DV sound is always stereo, so two is the only channel count allowed.
    TOutputShape dv = shape("dv", "pcm_s16le");
    EXPECT_EQ(ChannelCountsOf(dv).Values, QList<int>{2});
    dv.Width = 640;
    dv.Height = 480;
    // FrameSizesOf is asked by encoder name alone: DV refuses 640x480 and names itself as the
    // owner, while mpeg4 accepts that size.
    EXPECT_EQ(FrameSizesOf("dvvideo").Owner, "DV");
    EXPECT_FALSE(FrameSizesOf("dvvideo").Allows(QSize(640, 480)));
    EXPECT_TRUE(FrameSizesOf("mpeg4").Allows(QSize(640, 480)));
}

// Opens an audio encoder the way a conversion does: the rate, the usual
// layout of the count, the encoder's first sample format.
bool AudioEncoderOpens(const char* name, int rate, int channels, int64_t bitRate = 0) {
    // An encoder missing from the build never opens, so the list must refuse every value for it
    // too.
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return false;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->sample_rate = rate;
    av_channel_layout_default(&enc->ch_layout, channels);
    // Encoders that list no sample formats get S16.
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // One time-base tick per sample at the chosen rate.
    enc->time_base = AVRational{1, rate};
    // A bit rate of 0 leaves the encoder's own default.
    if (bitRate > 0) enc->bit_rate = bitRate;
    // The context is freed whether or not the open succeeded, so the probe loops leak nothing.
    const bool opened = avcodec_open2(enc, codec, nullptr) >= 0;
    avcodec_free_context(&enc);
    return opened;
}

// Each probe must agree in both directions: an allowed rate must open and a refused one must fail.
// 12345 and 96000 are there to be refused where a list exists.
TEST(EncoderLimits, SampleRatesAndChannelsAreWhatTheEncodersOpenWith) {
    LoadEngineLibraries({});
    for (const char* name : {"libmp3lame", "mp2", "ac3", "aac", "wmav2", "adpcm_ms", "alac"}) {
        SCOPED_TRACE(name);
        TOutputShape shape;
        shape.AudioEncoder = name;
        const TAllowedValues rates = SampleRatesOf(shape);
        for (int rate : {7350, 8000, 11025, 12345, 16000, 22050, 32000, 44100, 48000, 96000})
            EXPECT_EQ(rates.Allows(rate), AudioEncoderOpens(name, rate, 2)) << rate;
        const TAllowedValues channels = ChannelCountsOf(shape);
        // Channel counts are probed at the last allowed rate, or at 44100 when no list exists, so
        // a refusal comes from the channel count and not from the rate.
        const int rate = rates.Values.isEmpty() ? 44100 : rates.Values.last();
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(channels.Allows(n), AudioEncoderOpens(name, rate, n)) << n << " channels";
    }
}

// MP2 bit rates depend on the sample rate, so each allowed rate gets its own list and its own
// owner text. The sweep goes from 8 to 416 kbit/s in steps of 8, times 1000 for the encoder.
TEST(EncoderLimits, Mp2BitRatesAreWhatTheEncoderOpensWithAtEachRate) {
    LoadEngineLibraries({});
    TOutputShape shape;
    shape.AudioEncoder = "mp2";
    for (int rate : SampleRatesOf(shape).Values) {
        SCOPED_TRACE(rate);
        shape.SampleRate = rate;
        const TAllowedValues allowed = AudioBitRatesOf(shape);
        EXPECT_EQ(allowed.Owner, QString("MP2 at %1 Hz").arg(rate));
        for (int kbps = 8; kbps <= 416; kbps += 8)
            EXPECT_EQ(allowed.Allows(kbps), AudioEncoderOpens("mp2", rate, 2, kbps * 1000))
                << kbps << " kbit/s";
    }
    // With no known rate, the answer is the union of every rate's list: 8 and 384 are each
    // allowed, while 100 is in no list.
    shape.SampleRate = 0;  // not known: every rate's
    EXPECT_TRUE(AudioBitRatesOf(shape).Allows(8));
    EXPECT_TRUE(AudioBitRatesOf(shape).Allows(384));
    EXPECT_FALSE(AudioBitRatesOf(shape).Allows(100));
    shape.AudioEncoder = "libmp3lame";
    // An empty list means this function puts no bit-rate limit on libmp3lame.
    EXPECT_TRUE(AudioBitRatesOf(shape).Values.isEmpty());
}

TEST(EncoderLimits, DvSizesAreTheOnesTheEncoderOpensWith) {
    LoadEngineLibraries({});
    const AVCodec* dv = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    ASSERT_NE(dv, nullptr);
    // A size counts as openable when any of the encoder's pixel formats opens with it. The list
    // ends at AV_PIX_FMT_NONE.
    auto opens = [&](const QSize& size) {
        for (const AVPixelFormat* f = dv->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
            AVCodecContext* enc = avcodec_alloc_context3(dv);
            enc->width = size.width();
            enc->height = size.height();
            enc->pix_fmt = *f;
            enc->time_base = AVRational{1, 25};
            const bool opened = avcodec_open2(enc, dv, nullptr) >= 0;
            avcodec_free_context(&enc);
            if (opened) return true;
        }
        return false;
    };
    const TAllowedSizes sizes = FrameSizesOf("dvvideo");
    // Exactly five sizes are listed, and every one of them must open.
    EXPECT_EQ(sizes.Sizes.size(), 5);
    for (const QSize& s : sizes.Sizes) EXPECT_TRUE(opens(s)) << s.width() << "x" << s.height();
    for (const QSize& s : {QSize(640, 480), QSize(720, 486), QSize(1920, 1080)})
        EXPECT_FALSE(opens(s) || sizes.Allows(s)) << s.width() << "x" << s.height();
    EXPECT_TRUE(PixelFormatsOf("dvvideo").contains("yuv411p"));

    // Each size is written at its systems' rates; the asked rate may be
    // rounded ("29.97").
    struct RateCase {
        QSize size;
        QList<double> rates;
        double allowed, refused;
    } rates[] = {
        {QSize(720, 480), {30000.0 / 1001}, 29.97, 25},
        {QSize(720, 576), {25}, 25, 29.97},
        {QSize(960, 720), {50, 60000.0 / 1001}, 59.94, 25},
    };
    for (const RateCase& c : rates) {
        SCOPED_TRACE(c.size.width());
        const TAllowedRates allowed = FrameRatesOf("dvvideo", c.size);
        EXPECT_EQ(allowed.Rates, c.rates);
        EXPECT_TRUE(allowed.Allows(c.allowed));
        EXPECT_FALSE(allowed.Allows(c.refused));
    }
    // An encoder without DV's table puts no limit on the rate.
    EXPECT_TRUE(FrameRatesOf("mpeg4", QSize(720, 480)).Allows(25));
}

// A record's shape is what the conversion will write: target presets, fields
// and extra options, and nothing of a stream that is switched off.
TEST(EncoderLimits, TheShapeOfARecord) {
    // The VCD preset fixes the container, 352x288 at 25 fps, and mp2 at 44100 Hz, while "ab=192k"
    // in ExtOptions still sets the bit rate, with k counting as 1000.
    TOutputOptions out;
    out.FileName = "a.mpg";
    out.TargetType = 1;
    out.ExtOptions = "ab=192k";
    TOutputShape s = OutputShapeOf(out);
    EXPECT_EQ(s.Container, "vcd");
    EXPECT_EQ(s.VideoEncoder, "mpeg1video");
    EXPECT_EQ(QSize(s.Width, s.Height), QSize(352, 288));
    EXPECT_DOUBLE_EQ(s.FrameRate, 25);
    EXPECT_EQ(s.AudioEncoder, "mp2");
    EXPECT_EQ(s.SampleRate, 44100);
    EXPECT_EQ(s.AudioBitRate, 192000);

    // Back to defaults: DisableVideo empties the video encoder, the mp4 extension gives aac, and
    // the asked rate and channel count are carried over.
    out = {};
    out.FileName = "a.mp4";
    out.DisableVideo = true;
    out.AudioSampleRate = 22050;
    out.AudioChannels = 1;
    s = OutputShapeOf(out);
    EXPECT_EQ(s.VideoEncoder, "");
    EXPECT_EQ(s.AudioEncoder, "aac");
    EXPECT_EQ(s.SampleRate, 22050);
    EXPECT_EQ(s.Channels, 1);
}

}  // namespace
