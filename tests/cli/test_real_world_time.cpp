// Sources as people bring them, for time: broadcast and DVD streams whose
// clock starts late, with B-frames, trimmed; picture and sound of different
// lengths; a variable frame rate; two sound streams; 5.1 sound. Each made
// clip goes through probe, convert (the default profile and an H.264 one),
// snapshot and the player. The pictures show their own frame number, so the
// checks read which frame came out, not only how long the file is.
#include "engine/EngineTestUtil.h"

#include "engine/Player.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace fw::test {
namespace {

constexpr double kFrame = 0.04;  // the sources' and the outputs' frame time, 25 fps
constexpr double kWithinAFrame = kFrame + 0.001;

struct Row {
    const char* name;
    const char* file;
    // ffmpeg's arguments after its first input (the counting picture).
    QStringList make;
    double pictureSeconds;
    double length;                                  // of the source: its longer stream
    std::optional<std::pair<double, double>> trim;  // start, length in seconds
    // Early in a frame's span (the MPEG streams' pictures start 11 ms after
    // their sound, Matroska's 23 ms), where the frame showing and the nearest
    // one are the same.
    double snapshotAt;
    int snapshotFrame;
};

QStringList Sine(double seconds, int frequency = 440) {
    return {"-f", "lavfi", "-i",
            QString("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds)};
}

QStringList Plus(QStringList a, const QStringList& b) {
    return a << b;
}

const Row kRows[] = {
    {"TransportStreamLateStartTrimmed", "late.ts",
     Plus(Sine(10), {"-c:v", "libx264", "-bf", "2", "-g", "50", "-c:a", "mp2"}), 10, 10,
     std::pair{4.023, 5.0}, 4.015, 100},
    {"ProgramStreamLateStartTrimmed", "late.mpg",
     Plus(Sine(10),
          {"-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", "15", "-c:a", "mp2", "-f", "vob"}),
     10, 10, std::pair{4.023, 5.0}, 7.295, 182},
    {"PictureShorterThanSound", "short_picture.mp4",
     Plus(Sine(8), {"-c:v", "libx264", "-c:a", "aac"}), 3, 8, std::nullopt, 2.495, 62},
    {"SoundShorterThanPicture", "short_sound.mp4",
     Plus(Sine(3), {"-c:v", "libx264", "-c:a", "aac"}), 8, 8, std::nullopt, 6.495, 162},
    // 50 frames at 25 fps, then 50 at 12.5 fps: 6 s, frame 62 shows from 2.96 s.
    {"VariableFrameRate", "vfr.mkv",
     Plus(Sine(6), {"-vf", "setpts='if(lt(N,50),N/25,2+(N-50)/12.5)/TB'", "-fps_mode", "vfr",
                    "-c:v", "libx264", "-c:a", "aac"}),
     4, 6, std::nullopt, 2.975, 62},
    {"TwoSoundStreams", "two_sounds.mkv",
     Plus(Plus(Sine(4), Sine(4, 880)),
          {"-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "libx264", "-c:a", "aac"}),
     4, 4, std::pair{1.0, 2.0}, 1.035, 25},
    {"SurroundSound", "surround.mp4",
     Plus(Sine(4),
          {"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:v", "libx264", "-c:a", "aac"}),
     4, 4, std::nullopt, 3.935, 98},
};

class RealWorldTime : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        EnsureApp();
        QDir().mkpath(dir.File("config"));
        env = {"XDG_CONFIG_HOME=" + dir.File("config"), "HOME=" + dir.File("home")};
        const Row& row = GetParam();
        source = dir.File(row.file);
        QStringList args{"-hide_banner", "-loglevel",
                         "error",        "-y",
                         "-f",           "lavfi",
                         "-i",           CountingPictureSource("160x120", 25, row.pictureSeconds)};
        args << row.make << "-pix_fmt"
             << "yuv420p" << source;
        const ProgramResult r = RunProgram("ffmpeg", args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    ProgramResult Cli(const QStringList& args) {
        return RunProgram(BuiltProgram("framewright-cli"), args, 300000, env);
    }
    TempDir dir;
    QStringList env;
    QString source;
};

TEST_P(RealWorldTime, ProbeConvertSnapshotAndPlayerAgreeOnTime) {
    const Row& row = GetParam();

    // Probe: the length of the longer stream.
    const ProgramResult probe = Cli({"probe", source, "--json"});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    const QJsonObject facts = QJsonDocument::fromJson(probe.out.toUtf8()).object();
    EXPECT_NEAR(facts["File"].toObject()["Duration"].toDouble() / 1e6, row.length, kWithinAFrame);

    // Convert, default profile and an H.264 one (MP4, 640x360): as long as
    // asked, starting with the frame at the start.
    const double start = row.trim ? row.trim->first : 0;
    const double asked = row.trim ? row.trim->second : row.length;
    const int firstFrame = int(std::ceil(start / kFrame - 1e-9));
    for (const QString& profile : {QString(), QString("103")}) {
        SCOPED_TRACE("profile " + profile.toStdString());
        const QString out = dir.File("out" + profile);
        QStringList args{"convert", source, "--output-dir", out};
        if (!profile.isEmpty()) args << "--profile" << profile;
        if (row.trim)
            args << "--trim-start" << QString::number(row.trim->first) << "--trim-length"
                 << QString::number(row.trim->second);
        const ProgramResult r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        const QStringList made = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(made.size(), 1);
        const QString output = out + "/" + made[0];
        EXPECT_NEAR(Ffprobe(output).value("format.duration").toDouble(), asked, kWithinAFrame);
        EXPECT_EQ(CountedFrameOf(output, 0), firstFrame);
        if (row.pictureSeconds >= row.length)  // every picture of the part asked for
            EXPECT_NEAR(DecodedFrameCount(output), asked / kFrame, 1);
    }

    // Snapshot: the frame showing at the time.
    const QString shot = dir.File("shot.bmp");
    const ProgramResult snap =
        Cli({"snapshot", source, "--time", QString::number(row.snapshotAt), "-o", shot});
    ASSERT_EQ(snap.exitCode, 0) << snap.err.toStdString();
    EXPECT_EQ(CountedFrameOf(shot), row.snapshotFrame);

    // The player: its length, and an exact seek shows the same frame.
    engine::TFFPlayer player;
    int64_t duration = -1;
    player.OnFileOpen = [&](int64_t d, int, int, int&, int&) { duration = d; };
    ASSERT_TRUE(player.OpenMedia(source, nullptr, true)) << player.LastError().toStdString();
    EXPECT_NEAR(duration / 1e6, row.length, kWithinAFrame);
    const int64_t shown = player.Stats().SeeksShown;
    player.SeekPlayback(int64_t(row.snapshotAt * 1e6), engine::TFFPlayer::kSeekAny);
    ASSERT_TRUE(SpinUntil([&] { return player.Stats().SeeksShown > shown; }, 10000));
    const QImage grey = player.GrabCurrentFrame().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(CountedNumber(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine()),
              row.snapshotFrame);
    player.ClosePlayback(true);
}

INSTANTIATE_TEST_SUITE_P(Cli, RealWorldTime, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw::test
