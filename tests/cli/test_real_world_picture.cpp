// Pictures as people bring them, made for the test: phone clips with a
// display matrix (turned and mirrored), DVD-style pictures of non-square
// pixels, 10-bit HEVC and interlaced broadcast pictures. Each goes through
// probe, convert (the default profile and the H.264 one) and snapshot; the
// outputs must last as long as the source (within a frame), and their first
// picture must be upright and in proportion: the clip's red and green corner
// marks land where the upright picture has them, between bars where the
// frame's shape differs.
#include "cli/CliTestSupport.h"
#include "common/Corners.h"
#include "common/TestSupport.h"

#include "engine/EngineLoader.h"
#include "engine/FrameGrab.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace fw::test {
namespace {

struct PictureCase {
    const char* name;
    const char* file;  // the clip's file name
    MarkedClipSpec spec;
    QSize upright;        // in pixels
    QSize shown;          // with square pixels
    const char* corners;  // of the upright picture
};

const PictureCase kCases[] = {
    {"Rotated90", "phone90.mp4", {.rotate = 90}, {240, 320}, {240, 320}, "GB/RB"},
    {"Rotated180", "phone180.mp4", {.rotate = 180}, {320, 240}, {320, 240}, "BB/GR"},
    {"Rotated270", "phone270.mp4", {.rotate = 270}, {240, 320}, {240, 320}, "BR/BG"},
    {"Mirrored", "mirror.mp4", {.mirrored = true}, {320, 240}, {320, 240}, "GR/BB"},
    {"Rotated90Mirrored",
     "phone90m.mov",
     {.rotate = 90, .mirrored = true},
     {240, 320},
     {240, 320},
     "BG/BR"},
    {"Anamorphic64x45",
     "pal169.mpg",
     {.width = 720,
      .height = 576,
      .sar = "64/45",
      .videoCodec = "mpeg2video",
      .audioCodec = "mp2",
      .extraArgs = "-b:v 2M"},
     {720, 576},
     {1024, 576},
     "RG/BB"},
    {"Anamorphic32x27",
     "ntsc169.mpg",
     {.width = 720,
      .height = 480,
      .fps = 30,
      .sar = "32/27",
      .videoCodec = "mpeg2video",
      .audioCodec = "mp2",
      .extraArgs = "-b:v 2M"},
     {720, 480},
     {853, 480},
     "RG/BB"},
    {"Hevc10Bit",
     "hevc10.mkv",
     {.videoCodec = "libx265", .extraArgs = "-pix_fmt yuv420p10le -x265-params log-level=error"},
     {320, 240},
     {320, 240},
     "RG/BB"},
    {"Interlaced",
     "interlaced.mpg",
     {.width = 720,
      .height = 576,
      .sar = "16/15",
      .videoCodec = "mpeg2video",
      .audioCodec = "mp2",
      .extraArgs = "-b:v 2M -flags +ilme+ildct -top 1"},
     {720, 576},
     {768, 576},
     "RG/BB"},
};

double Rate(const QString& ratio) {
    const QStringList p = ratio.split('/');
    return p.size() == 2 && p[1].toDouble() > 0 ? p[0].toDouble() / p[1].toDouble() : 0;
}

// Where a picture of the given shape on screen lies in a frame of w x h
// pixels of the given aspect ratio when fitted with its proportions.
QRect FittedArea(QSize shown, int w, int h, double sar) {
    const double shape = double(shown.width()) / shown.height();
    const double frame = w * sar / h;
    if (shape > frame) {
        const int ch = int(std::lround(w * sar / shape));
        return QRect(0, (h - ch) / 2, w, ch);
    }
    const int cw = int(std::lround(h * shape / sar));
    return QRect((w - cw) / 2, 0, cw, h);
}

class RealWorldPicture : public ::testing::TestWithParam<PictureCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(Cli()).isExecutable()) << "framewright-cli is not built";
        engine::LoadEngineLibraries({});
        QDir().mkpath(dir.File("config"));
        clip = MakeMarkedClip(dir.File(GetParam().file), GetParam().spec);
    }
    ProgramResult Run(const QStringList& args) {
        return RunProgram(Cli(), args, 300000,
                          {"XDG_CONFIG_HOME=" + dir.File("config"), "HOME=" + dir.File("home")});
    }
    TempDir dir;
    QString clip;
};

TEST_P(RealWorldPicture, ProbeConvertAndSnapshotSeeItUprightAndInProportion) {
    const PictureCase& c = GetParam();
    const auto probe = Run({"probe", clip, "--json"});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    const QJsonObject video = QJsonDocument::fromJson(probe.out.toUtf8())["Video"].toObject();
    EXPECT_EQ(QSize(video["Width"].toInt(), video["Height"].toInt()), c.upright);
    EXPECT_EQ(QSize(video["DisplayWidth"].toInt(), video["DisplayHeight"].toInt()), c.shown);
    const double seconds = c.spec.seconds;

    for (const QString profile : {"", "103"}) {
        SCOPED_TRACE(profile.isEmpty() ? "default profile" : "profile " + profile.toStdString());
        const QString outDir = dir.File("out" + profile);
        QStringList args{"convert", clip, "--output-dir", outDir};
        if (!profile.isEmpty()) args << "--profile" << profile;
        const auto r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        const QStringList files = QDir(outDir).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        const QString output = outDir + "/" + files[0];

        const auto out = Ffprobe(output);
        int v = 0;
        while (out.contains(QString("stream.%1.codec_type").arg(v)) &&
               out.value(QString("stream.%1.codec_type").arg(v)) != "video")
            ++v;
        const QString s = QString("stream.%1.").arg(v);
        ASSERT_EQ(out.value(s + "codec_type"), "video") << output.toStdString();
        EXPECT_FALSE(out.contains(s + "side_data_list.side_data.0.rotation")) << "a matrix is left";
        const double fps = Rate(out.value(s + "avg_frame_rate"));
        ASSERT_GT(fps, 0);
        EXPECT_NEAR(out.value("format.duration").toDouble(), seconds, 1.0 / fps + 1e-3);

        const int w = out.value(s + "width").toInt(), h = out.value(s + "height").toInt();
        double sar = Rate(out.value(s + "sample_aspect_ratio").replace(':', '/'));
        if (sar <= 0) sar = 1;
        // The output's pixels are what its size implies: square unless it
        // keeps the source's pixels at the source's size.
        const QRect area = FittedArea(c.shown, w, h, sar);
        QImage first;
        QString error;
        ASSERT_TRUE(engine::GrabFrameAt(output, 0, &first, &error)) << error.toStdString();
        EXPECT_EQ(CornerColours(first, area), c.corners)
            << w << "x" << h << " sar " << sar << ", picture at " << area.x() << "," << area.y()
            << " " << area.width() << "x" << area.height();
        // Bars, where there are any, are black.
        if (area.top() >= 4) {
            EXPECT_EQ(ColourLetter(first.pixel(w / 2, area.top() / 2)), 'K');
        }
        if (area.left() >= 4) {
            EXPECT_EQ(ColourLetter(first.pixel(area.left() / 2, h / 2)), 'K');
        }
    }

    const QString snap = dir.File("snap.bmp");
    const auto r = Run({"snapshot", clip, "--time", "0.5", "-o", snap});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage picture(snap);
    EXPECT_EQ(picture.size(), c.shown);
    EXPECT_EQ(CornerColours(picture), c.corners);
}

// A pixel aspect of 255:1 would make a snapshot of a small clip hundreds of
// times as wide as the clip: it keeps its shape on screen but is held to four
// times the picture's long side.
TEST(HostilePixelAspect, ASnapshotIsHeldToFourTimesThePicturesLongSide) {
    REQUIRE_CLI();
    TempDir dir;
    const QString clip = MakeMarkedClip(
        dir.File("wide.mp4"), {.width = 160, .height = 120, .sar = "255/1", .audio = false});
    const QString snap = dir.File("snap.bmp");
    QDir().mkpath(dir.File("config"));
    const auto r =
        RunProgram(Cli(), {"snapshot", clip, "--time", "0.5", "-o", snap}, 60000,
                   {"XDG_CONFIG_HOME=" + dir.File("config"), "HOME=" + dir.File("home")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Shown at least 100 times as wide as high (the encoder may lower the
    // ratio it stores), so a few rows high.
    const QImage picture(snap);
    EXPECT_EQ(picture.width(), 640);
    EXPECT_LE(picture.height(), 6);
}

INSTANTIATE_TEST_SUITE_P(Cli, RealWorldPicture, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw::test
