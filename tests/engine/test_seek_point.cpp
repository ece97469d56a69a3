// Times on sources whose clock does not start at zero: MPEG transport and
// program streams (about 1.4 s and 0.5 s in) with B-frames, against the same
// pictures in MP4. A conversion's start and length, a still picture's time
// and the player's exact seek land on the same frame in all three, which the
// pictures themselves tell (they show their own frame number).
#include "EngineTestUtil.h"

#include "engine/FrameGrab.h"
#include "engine/Player.h"

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using engine::TFFPlayer;

// The frame number a grabbed or shown picture (BGR) carries.
int NumberOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return -1;
    return CountedNumber(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine());
}

struct Source {
    const char* name;
    QStringList codecArgs;  // video and sound coding, container
};

// 10 s at 25 fps with sound, key frames 2 s apart (0.6 s for MPEG-2), B-frames.
const Source kSources[] = {
    {"clip.mp4", {"-c:v", "libx264", "-bf", "2", "-g", "50", "-c:a", "aac"}},
    {"clip.ts", {"-c:v", "libx264", "-bf", "2", "-g", "50", "-c:a", "mp2"}},
    {"clip.mpg",
     {"-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", "15", "-c:a", "mp2", "-f", "vob"}},
};

class LateStart : public ::testing::TestWithParam<Source> {
  protected:
    static void SetUpTestSuite() {
        EnsureApp();
        dir_ = new TempDir;
        for (const Source& s : kSources) {
            QStringList args{
                "-hide_banner", "-loglevel", "error", "-y",
                "-f",           "lavfi",     "-i",    CountingPictureSource("160x120", 25, 10),
                "-f",           "lavfi",     "-i",    "sine=frequency=440:duration=10",
                "-pix_fmt",     "yuv420p"};
            args << s.codecArgs << dir_->File(s.name);
            const ProgramResult r = RunProgram("ffmpeg", args);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString File(const char* name) { return dir_->File(name); }
    static inline TempDir* dir_ = nullptr;
};

TEST_P(LateStart, TrimmedConversionHasEveryFrameFromTheStart) {
    const QString source = File(GetParam().name);
    // Frame 100 shows from 4.000 to 4.040 s: the first frame at or after the
    // start is 101, and 5 s hold 125 frames.
    engine::TInputOptions in;
    in.StartTime = 4023000;
    engine::TOutputOptions out;
    out.VideoCodec = "ffv1";
    out.AudioCodec = "pcm_s16le";
    out.RecordingTime = 5000000;
    const QString target = dir_->File(QString("trimmed_%1.mkv").arg(GetParam().name));
    const engine::TTerminateInfo t = Convert(source, target, out, in);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
    EXPECT_EQ(CountedFrameOf(target, 0), 101);
    EXPECT_EQ(DecodedFrameCount(target), 125);
    EXPECT_EQ(CountedFrameOf(target, 124), 225);
    // The sound is cut at the same places: the file lasts what was asked.
    EXPECT_NEAR(Ffprobe(target).value("format.duration").toDouble(), 5.0, 0.041);
}

TEST_P(LateStart, StillPicturesAndPlayerSeeksShowTheFrameAtTheTime) {
    const QString source = File(GetParam().name);
    TFFPlayer player;
    ASSERT_TRUE(player.OpenMedia(source, nullptr, true)) << player.LastError().toStdString();
    // Times from the start of the file (in the streams the pictures start
    // 11 ms after the sound), each early inside a frame's span, where the
    // frame showing and the nearest frame are the same.
    for (const int64_t micros : {495000LL, 4015000LL, 7295000LL, 1975000LL}) {
        SCOPED_TRACE(micros);
        const int want = int(micros / 40000);
        QImage grabbed;
        QString error;
        ASSERT_TRUE(engine::GrabFrameAt(source, micros, &grabbed, &error)) << error.toStdString();
        EXPECT_EQ(NumberOf(grabbed), want);

        const int64_t shown = player.Stats().SeeksShown;
        player.SeekPlayback(micros, TFFPlayer::kSeekAny);
        ASSERT_TRUE(SpinUntil([&] { return player.Stats().SeeksShown > shown; }, 10000));
        EXPECT_EQ(NumberOf(player.GrabCurrentFrame()), want);
        EXPECT_NEAR(double(player.CurrentPosition()), want * 40000.0, 12000);
    }
    player.ClosePlayback(true);
}

INSTANTIATE_TEST_SUITE_P(Engine, LateStart, ::testing::ValuesIn(kSources), [](const auto& info) {
    return QString(info.param.name).replace('.', '_').toStdString();
});

// A picture that starts 1 s after its sound, and a start at 0.5 s: before
// the picture's first frame. The sound from 0.5 s on is all there, and the
// picture starts where it starts in the source (0.5 s into the output).
TEST(LatePicture, AStartBeforeTheFirstPictureKeepsTheSoundFromTheStart) {
    EnsureApp();
    TempDir dir;
    MakeLatePictureClip(dir.File("late.mkv"), 5);
    // The same streams in MP4, where the picture's late start is an edit.
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-i", dir.File("late.mkv"), "-c", "copy",
                                    dir.File("late.mp4")})
                  .exitCode,
              0);
    for (const char* name : {"late.mkv", "late.mp4"}) {
        SCOPED_TRACE(name);
        const QString source = dir.File(name);
        engine::TInputOptions in;
        in.StartTime = 500000;
        engine::TOutputOptions out;
        out.VideoCodec = "ffv1";
        out.AudioCodec = "pcm_s16le";
        out.RecordingTime = 3000000;
        const QString target = dir.File(QString(name) + ".out.mkv");
        const engine::TTerminateInfo t = Convert(source, target, out, in);
        ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
        const auto probe = Ffprobe(target);
        const QString audio = probe.value("stream.0.codec_type") == "audio" ? "0" : "1";
        const QString video = audio == "0" ? "1" : "0";
        EXPECT_NEAR(probe.value("stream." + audio + ".start_time").toDouble(), 0.0, 0.03);
        EXPECT_NEAR(probe.value("stream." + video + ".start_time").toDouble(), 0.5, 0.05);
        EXPECT_NEAR(probe.value("format.duration").toDouble(), 3.0, 0.05);
        EXPECT_EQ(CountedFrameOf(target, 0), 0);
    }
}

}  // namespace
}  // namespace fw::test
