// framewright-cli snapshot: the grabbed frame goes through exactly the
// conversion's per-frame handler.
#include "effects/FrameHook.h"

#include "EffectsTestUtil.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace fw::effects {
namespace {

// Each test gets the path of the built command-line program and a 3-second 160x120 ffv1 clip
// without audio; a missing program fails the setup.
class Snapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        cli = fw::test::BuiltProgram("framewright-cli");
        ASSERT_TRUE(QFileInfo(cli).isExecutable()) << "framewright-cli is not built";
        fw::test::ClipSpec spec;
        spec.width = 160, spec.height = 120, spec.seconds = 3, spec.audio = false;
        spec.videoCodec = "ffv1";  // lossless: the grabbed frame is exactly the source
        clip = fw::test::MakeClip(dir.File("clip.mkv"), spec);
    }
    fw::test::ProgramResult Run(QStringList args) {
        // Every run grabs the frame at 2 s; the offscreen Qt platform needs no display, and
        // XDG_CONFIG_HOME points into the temporary folder so no user settings are read.
        return fw::test::RunProgram(cli, QStringList{"snapshot", clip, "--time", "2"} + args, 60000,
                                    {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir.Path()});
    }
    fw::test::TempDir dir;
    QString cli, clip;
};

TEST_F(Snapshot, FrameShowsTheEditsPixelForPixel) {
    const QString logo = dir.File("logo.bmp");
    ASSERT_TRUE(test::Filled(30, 10, {255, 0, 0}).save(logo, "BMP"));
    const auto plain = Run({"-o", dir.File("plain.bmp")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // The picture at -5,100 lies partly off the left edge, and the text is limited to second 2,
    // the one the snapshot shows.
    const auto edited = Run({"-o",           dir.File("fx.bmp"),
                             "--brightness", "300",
                             "--contrast",   "20",
                             "--saturation", "350",
                             "--exposure",   "40",
                             "--image",      logo,
                             "--pos",        "-5,100",
                             "--opacity",    "200",
                             "--text",       "Hi",
                             "--pos",        "20,20",
                             "--background", "FFFF00",
                             "--seconds",    "2,2"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err.toStdString();

    TFrameEffects fx;
    fx.Brightness = 300, fx.Contrast = 20, fx.Saturation = 350, fx.Exposure = 40;
    TWmRec image;
    image.Kind = kImageItem, image.ImageFile = logo, image.ImageLeft = -5, image.ImageTop = 100;
    image.ImageOpacity = 200;
    TWmRec text;
    text.Text = "Hi", text.TextLeft = text.TextTop = 20, text.HasBackground = true;
    text.BackColor = qRgb(255, 255, 0), text.StartSecond = text.EndSecond = 2;
    // The text box is measured here as the parser measures it, so both sides draw the same box.
    const QSize size = MeasureText(text);
    text.TextWidth = size.width(), text.TextHeight = size.height();
    fx.WaterMarks << image << text;
    // The unedited snapshot is the starting point, and the in-process hook at 2'000'000
    // microseconds gives what the edited snapshot must equal.
    QImage expected = QImage(dir.File("plain.bmp")).convertToFormat(QImage::Format_BGR888);
    TFrameHookProcessor hook;
    QString error;
    ASSERT_TRUE(hook.Process(expected, 2'000'000, fx, &error));
    const QImage got(dir.File("fx.bmp"));
    EXPECT_TRUE(test::SamePixels(got, expected));
    // Guards against the edits being silently dropped, which would also make the two pictures
    // equal.
    EXPECT_FALSE(test::SamePixels(got, QImage(dir.File("plain.bmp"))));
}

// Item seconds count from the file's own start (here 2.5 s into its time
// line), at the frame the snapshot shows: a time past the end shows the last
// frame, of source second 2.
TEST_F(Snapshot, ItemSecondsAreThoseOfTheFrameShown) {
    const QString late = dir.File("late.mkv");
    const auto made =
        fw::test::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "color=c=black:size=64x48:rate=10:duration=3", "-c:v",
                                        "ffv1", "-output_ts_offset", "2.5", late});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    struct Case {
        const char* time;
        const char* seconds;
        bool drawn;
    };
    // --time 1.5 shows the frame 1.5 s into the file, source second 1, so "1,1" is drawn and "2,3"
    // is not; --time 100 lies past the end and shows the last frame, of source second 2, so "2,2"
    // is drawn and "99,200" is not.
    const Case cases[] = {{"1.5", "1,1", true},
                          {"1.5", "2,3", false},
                          {"100", "2,2", true},
                          {"100", "99,200", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + c.seconds);
        const QString out = dir.File(QString("s%1.bmp").arg(n++));
        const auto r = fw::test::RunProgram(
            cli,
            {"snapshot", late, "--time", c.time, "-o", out, "--text", "X", "--pos", "0,0",
             "--background", "FFFFFF", "--opacity", "255", "--seconds", c.seconds},
            60000, {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QImage got(out);
        ASSERT_FALSE(got.isNull());
        // A white box corner holds no glyph: 254 when drawn, black otherwise.
        EXPECT_EQ(test::At(got, 0, 0), (c.drawn ? test::Rgb{254, 254, 254} : test::Rgb{0, 0, 0}));
    }
}

TEST_F(Snapshot, UsageErrorsAndFailures) {
    // Usage errors end with exit code 2: here an output name that is not .bmp and a brightness
    // above 512.
    EXPECT_EQ(Run({"-o", dir.File("x.png")}).exitCode, 2);
    EXPECT_EQ(Run({"-o", dir.File("x.bmp"), "--brightness", "999"}).exitCode, 2);
    const auto missing = fw::test::RunProgram(
        cli, {"snapshot", dir.File("none.mkv"), "--time", "1", "-o", dir.File("x.bmp")}, 60000,
        {"QT_QPA_PLATFORM=offscreen"});
    // A run that fails on a missing input ends with exit code 1, writes a message to standard
    // error and leaves no output file.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.File("x.bmp")));
}

}  // namespace
}  // namespace fw::effects
