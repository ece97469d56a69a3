// Conversions through the engine, checked with ffprobe.
#include "EngineTestUtil.h"

#include "engine/FrameGrab.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fw::engine;
using fw::test::Convert;
using fw::test::Ffprobe;
using fw::test::SharedClips;
using fw::test::TempDir;

namespace {

struct ConvertCase {
    const char* name;
    const char* output;  // file name in a fresh folder
    std::function<void(TOutputOptions&, TInputOptions&)> set;
    // Expected ffprobe entries ("video.codec_name" = "mpeg4"); a value
    // starting with '~' is a number compared within 5 %.
    std::vector<std::pair<const char*, const char*>> expect;
    const char* source = nullptr;  // nullptr: the 320x240 clip
};

// "video.x" and "audio.x" name the first stream of that kind, whatever its index.
QString Lookup(const QMap<QString, QString>& probe, const QString& key) {
    for (const char* kind : {"video", "audio"}) {
        const QString prefix = QString(kind) + ".";
        if (!key.startsWith(prefix)) continue;
        for (int i = 0; probe.contains(QString("stream.%1.index").arg(i)); ++i)
            if (probe.value(QString("stream.%1.codec_type").arg(i)) == kind)
                return probe.value(QString("stream.%1.").arg(i) + key.mid(prefix.size()));
        return {};
    }
    return probe.value(key);
}

bool Matches(const QString& actual, const QString& expected) {
    if (!expected.startsWith('~')) return actual == expected;
    const double want = expected.mid(1).toDouble();
    bool ok = false;
    const double got = actual.toDouble(&ok);
    return ok && std::abs(got - want) <= std::abs(want) * 0.05;
}

// Mean absolute difference of two pictures' bytes (0 to 255); 255 when their
// sizes differ.
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (double(x.width()) * 3 * x.height());
}

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTable, OutputHasTheAskedParameters) {
    const ConvertCase& c = GetParam();
    TempDir dir;
    TOutputOptions out;
    TInputOptions in;
    c.set(out, in);
    const QString source = c.source ? QString::fromLatin1(c.source) : SharedClips().av;
    const QString target = dir.File(c.output);
    QStringList log;
    const TTerminateInfo t = Convert(source, target, out, in, &log);
    ASSERT_TRUE(t.Finished) << t.ErrorText.toStdString() << "\n" << log.join('\n').toStdString();
    EXPECT_FALSE(t.Failed);
    EXPECT_EQ(fw::test::FilesIn(dir.Path()), QStringList{c.output});
    const auto probe = Ffprobe(target);
    ASSERT_FALSE(probe.isEmpty());
    for (const auto& [key, value] : c.expect)
        EXPECT_TRUE(Matches(Lookup(probe, key), value))
            << key << ": got '" << Lookup(probe, key).toStdString() << "', want '" << value << "'";
}

const ConvertCase kCases[] = {
    {"Mp4H264Aac",
     "out.mp4",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "libx264";
         o.AudioCodec = "aac";
         o.FrameSize = "160x120";
         o.AudioBitrate = 64000;
     },
     {{"format.format_name", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"video.codec_name", "h264"},
      {"video.width", "160"},
      {"video.height", "120"},
      {"audio.codec_name", "aac"},
      {"audio.sample_rate", "44100"},
      {"audio.channels", "2"},
      {"format.duration", "~2.0"}}},
    {"AviMpeg4Mp3MonoResampled",
     "out.avi",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "mpeg4";
         o.AudioCodec = "libmp3lame";
         o.AudioChannels = 1;
         o.AudioSampleRate = 22050;
         o.VideoBitrate = 300000;
     },
     {{"format.format_name", "avi"},
      {"video.codec_name", "mpeg4"},
      {"video.width", "320"},
      {"audio.codec_name", "mp3"},
      {"audio.channels", "1"},
      {"audio.sample_rate", "22050"},
      {"format.duration", "~2.0"}}},
    {"FlvDefaultsOfTheFormat",
     "out.flv",
     [](TOutputOptions&, TInputOptions&) {},
     {{"format.format_name", "flv"}, {"video.codec_name", "flv1"}, {"audio.codec_name", "mp3"}}},
    {"LegacyNamesMapped",
     "out.mkv",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "mpeg4";
         o.AudioCodec = "vorbis";
     },
     {{"format.format_name", "matroska,webm"}, {"audio.codec_name", "vorbis"}}},
    {"AudioOnlyFromVideoWithLegacyAac",
     "out.m4a",
     [](TOutputOptions& o, TInputOptions& i) {
         o.AudioCodec = "libfaac";
         o.DisableVideo = true;
         o.DisableSubtitles = true;
         o.AudioBitrate = 96000;
         i.ExtOptions = "vn=1";
     },
     {{"audio.codec_name", "aac"}, {"video.codec_name", ""}}},
    {"VcdPal",
     "out.mpg",
     [](TOutputOptions& o, TInputOptions&) {
         o.TargetType = 1;
         o.TargetNorm = 1;
     },
     {{"format.format_name", "mpeg"},
      {"video.codec_name", "mpeg1video"},
      {"video.width", "352"},
      {"video.height", "288"},
      {"video.r_frame_rate", "25/1"},
      {"audio.codec_name", "mp2"},
      {"audio.sample_rate", "44100"}}},
    {"DvdAutoNormTakesTheDefaultNtsc",
     "out.vob",
     [](TOutputOptions& o, TInputOptions&) {
         o.TargetType = 3;
         o.TargetNorm = 0;
         o.DefaultNorm = 2;
         o.AspectRatio = "16:9";
     },
     {{"video.codec_name", "mpeg2video"},
      {"video.width", "720"},
      {"video.height", "480"},
      {"video.r_frame_rate", "30000/1001"},
      {"video.display_aspect_ratio", "16:9"},
      {"audio.codec_name", "ac3"},
      {"audio.sample_rate", "48000"}}},
    {"ExplicitFieldOverridesTargetPreset",
     "out.mpg",
     [](TOutputOptions& o, TInputOptions&) {
         o.TargetType = 2;
         o.TargetNorm = 1;
         o.FrameSize = "352x288";
     },
     {{"video.codec_name", "mpeg2video"}, {"video.width", "352"}, {"video.height", "288"}}},
    {"CropThenScaleThenPad",
     "out.mp4",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "mpeg4";
         o.LeftCrop = 40;
         o.RightCrop = 40;
         o.TopCrop = 0;
         o.BottomCrop = 0;
         o.FrameSize = "120x120";
         o.VideoFilters = "pad=160:120:20:0";
         o.AspectRatio = "1:1";  // of the scaled picture; the pad keeps its pixel shape
     },
     {{"video.width", "160"}, {"video.height", "120"}, {"video.display_aspect_ratio", "4:3"}}},
    {"FrameRateAndGop",
     "out.mkv",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "mpeg4";
         o.FrameRate = "10";
         o.GopSize = 5;
         o.DisableAudio = true;
     },
     {{"video.r_frame_rate", "10/1"}, {"audio.codec_name", ""}, {"format.duration", "~2.0"}}},
    {"RecordingTimeLimitsAndStartTimeSkips",
     "out.mkv",
     [](TOutputOptions& o, TInputOptions& i) {
         o.VideoCodec = "mpeg4";
         o.AudioCodec = "aac";
         o.RecordingTime = 800000;
         i.StartTime = 1000000;
     },
     {{"format.duration", "~0.8"}}},
    {"MetadataAndX264DevicePreset",
     "out.mp4",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "libx264";
         o.VideoPreset = "libx264-ipod";
         o.Metadata.Title = "Clip title";
         o.Metadata.Comment = "made in a test";
         o.ExtOptions = "g=12<CRLF>b:a=96000\r\nmetadata=album=Tests";
     },
     {{"video.profile", "Constrained Baseline"},
      {"video.pix_fmt", "yuv420p"},
      {"format.tags.title", "Clip title"},
      {"format.tags.comment", "made in a test"},
      {"format.tags.album", "Tests"}}},
    // Sound left to the source (44.1 kHz) is moved to what the container
    // takes: NTSC DV packs 48 kHz only.
    {"DvSoundLeftToTheSourceTakesDvsRate",
     "out.dv",
     [](TOutputOptions& o, TInputOptions&) {
         o.VideoCodec = "dvvideo";
         o.FrameSize = "720x480";
         o.FrameRate = "29.97";
         o.AudioCodec = "pcm_s16le";
     },
     {{"video.codec_name", "dvvideo"}, {"audio.sample_rate", "48000"}, {"audio.channels", "2"}}},
};

INSTANTIATE_TEST_SUITE_P(Engine, ConvertTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first frame written is the source's frame at the start time, not the
// first frame of the file (a lossless output keeps the pictures comparable).
TEST(ConvertStartTime, FirstFrameIsTheFrameAtTheStartTime) {
    TempDir dir;
    const QString target = dir.File("out.mkv");
    TOutputOptions out;
    out.VideoCodec = "ffv1";
    out.DisableAudio = true;
    TInputOptions in;
    in.StartTime = 1000000;
    const TTerminateInfo t = Convert(SharedClips().av, target, out, in);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();

    QImage first, atStart, fileStart;
    QString error;
    ASSERT_TRUE(GrabFrameAt(target, 0, &first, &error)) << error.toStdString();
    ASSERT_TRUE(GrabFrameAt(SharedClips().av, 1000000, &atStart, &error)) << error.toStdString();
    ASSERT_TRUE(GrabFrameAt(SharedClips().av, 0, &fileStart, &error)) << error.toStdString();
    ASSERT_NE(fileStart, atStart);  // the clip's pictures move
    EXPECT_EQ(first, atStart);
}

// Damaged data in the middle is left out and named in the log: the first five
// places with their time, then how many there were in all. The rest converts.
TEST(ConvertDamaged, DecodingErrorsAreLoggedAndTheFileConverts) {
    TempDir dir;
    // Sound packets 30 to 60 (0.7 s to 1.4 s) get random bytes changed.
    const QString source = dir.File("damaged.mkv");
    const auto made = fw::test::RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", SharedClips().av, "-c", "copy", "-bsf:a",
                   "noise=amount=if(between(n\\,30\\,60)\\,8\\,0)", source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    TOutputOptions out;
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "aac";
    QStringList log;
    const TTerminateInfo t = Convert(source, dir.File("out.mp4"), out, {}, &log);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
    const QRegularExpression place(
        "damaged\\.mkv: damaged data at (\\d+\\.\\d+) s of input stream #1");
    int places = 0;
    for (const QString& line : log) {
        const QRegularExpressionMatch m = place.match(line);
        if (!m.hasMatch()) continue;
        ++places;
        const double at = m.captured(1).toDouble();
        EXPECT_GT(at, 0.6) << line.toStdString();
        EXPECT_LT(at, 1.5) << line.toStdString();
    }
    EXPECT_EQ(places, 5) << log.join('\n').toStdString();
    const QStringList total =
        log.filter(QRegularExpression("damaged\\.mkv: \\d+ decoding errors in all"));
    EXPECT_EQ(total.size(), 1) << log.join('\n').toStdString();
    EXPECT_GT(Ffprobe(dir.File("out.mp4")).value("format.duration").toDouble(), 1.5);
}

// A start after the last picture but inside the sound converts what is left:
// the sound, with the last picture as the video. A start after everything
// fails and says why.
TEST(ConvertStartTime, AfterTheLastPictureConvertsWhatIsLeft) {
    TempDir dir;
    const QString source = dir.File("short_video.mp4");
    const auto made =
        fw::test::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi",
                                        "-i", "sine=frequency=440:sample_rate=44100:duration=4",
                                        "-c:v", "mpeg4", "-c:a", "aac", source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    TOutputOptions out;
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "aac";

    TInputOptions in;
    in.StartTime = 3000000;
    const QString target = dir.File("rest.mp4");
    const TTerminateInfo rest = Convert(source, target, out, in);
    ASSERT_TRUE(rest.Finished && !rest.Failed) << rest.ErrorText.toStdString();
    const auto probe = Ffprobe(target);
    EXPECT_EQ(Lookup(probe, "video.codec_name"), "mpeg4");
    EXPECT_EQ(Lookup(probe, "audio.codec_name"), "aac");
    const double seconds = probe.value("format.duration").toDouble();
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 1.3);
    EXPECT_GT(Lookup(probe, "video.duration").toDouble(), 0.8);  // held, not one frame
    // Its picture is the source's last one (coded again, so nearly equal).
    QImage shown, last, earlier;
    QString error;
    ASSERT_TRUE(GrabFrameAt(target, 0, &shown, &error)) << error.toStdString();
    ASSERT_TRUE(GrabFrameAt(source, 1960000, &last, &error)) << error.toStdString();
    ASSERT_TRUE(GrabFrameAt(source, 1000000, &earlier, &error)) << error.toStdString();
    EXPECT_LT(MeanDifference(shown, last), MeanDifference(shown, earlier) / 4);

    in.StartTime = 5000000;
    const TTerminateInfo none = Convert(source, dir.File("none.mp4"), out, in);
    EXPECT_TRUE(none.Failed);
    EXPECT_TRUE(
        none.ErrorText.startsWith("Nothing to convert: the source ends before the start time"))
        << none.ErrorText.toStdString();
    EXPECT_EQ(fw::test::FilesIn(dir.Path()), (QStringList{"rest.mp4", "short_video.mp4"}));
}

}  // namespace

// DV places its frames one after another whatever their time stamps and
// carries the sound inside the pictures' frames: a picture that starts late
// has black before it, and black follows one that ends early until the
// sound's end, so the sound stays in step and whole.
TEST(ConvertDv, PictureStartsWithTheOutputAndLastsAsLongAsTheSound) {
    fw::test::EnsureApp();
    TempDir dir;
    // Pictures 1 s after the sound and ending 3 s before it.
    const QString source = fw::test::MakeLatePictureClip(dir.File("late.mkv"), 8);
    TOutputOptions out;
    out.FileFormat = "dv";
    out.VideoCodec = "dvvideo";
    out.FrameSize = "720x576";
    out.FrameRate = "25";
    out.AudioCodec = "pcm_s16le";
    out.AudioSampleRate = 48000;
    out.AudioChannels = 2;
    const QString target = dir.File("out.dv");
    const TTerminateInfo t = Convert(source, target, out);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
    EXPECT_NEAR(Ffprobe(target).value("format.duration").toDouble(), 8.0, 0.05);
    // The pictures start at 1.023 s in the source (its container's rounding):
    // frame 27 (1.08 s) shows the second, frame 50 (2.0 s) the 25th.
    EXPECT_EQ(fw::test::CountedFrameOf(target, 24), 0);
    EXPECT_EQ(fw::test::CountedFrameOf(target, 27), 1);
    EXPECT_EQ(fw::test::CountedFrameOf(target, 50), 24);
}
