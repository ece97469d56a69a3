// Pictures as they are shown: a display matrix turns (and mirrors) the stored
// picture, non-square pixels stretch it. The prober, the frame grab, the
// player and the conversion all hand over the same upright picture, checked
// by where a clip's coloured corners land, and a converted file keeps no
// matrix.
#include "EngineTestUtil.h"
#include "common/Corners.h"

#include "engine/AVProbe.h"
#include "engine/FrameGrab.h"
#include "engine/PictureShape.h"
#include "engine/Player.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

namespace fw::test {
namespace {

// Each case builds a display matrix with av_display_rotation_set, flips it horizontally when hflip
// is set, and expects TurnOfDisplayMatrix to return a quarter turn and a mirror flag. The table
// shows that -90 comes back as 270, and that 89.6 rounds to the nearest quarter, 90. A flip
// changes only the mirror flag, never the turn.
TEST(PictureShape, DisplayMatrixGivesAQuarterTurnAndAMirror) {
    struct Case {
        double clockwise;  // as av_display_rotation_set takes it
        bool hflip;
        int rotation;
        bool mirrored;
    };
    const Case cases[] = {
        {0, false, 0, false},     {90, false, 90, false}, {180, false, 180, false},
        {-90, false, 270, false}, {0, true, 0, true},     {90, true, 90, true},
        {180, true, 180, true},   {-90, true, 270, true}, {89.6, false, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise);
        SCOPED_TRACE(c.hflip);
        int32_t m[9];
        av_display_rotation_set(m, c.clockwise);
        av_display_matrix_flip(m, c.hflip, 0);
        // The outputs start at values that no case expects (-1 and true), so a call that left them
        // unwritten fails instead of passing by chance.
        int rotation = -1;
        bool mirrored = true;
        engine::TurnOfDisplayMatrix(m, &rotation, &mirrored);
        EXPECT_EQ(rotation, c.rotation);
        EXPECT_EQ(mirrored, c.mirrored);
    }
    // Only the last entry is nonzero, so the matrix has no turn to read; the expected fallback is
    // upright and not mirrored.
    const int32_t singular[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1 << 30};
    int rotation = -1;
    bool mirrored = true;
    engine::TurnOfDisplayMatrix(singular, &rotation, &mirrored);
    EXPECT_EQ(rotation, 0);
    EXPECT_FALSE(mirrored);
}

TEST(PictureShape, SizesAsShown) {
    // Width is scaled by the pixel aspect and height is kept: 720 * 64 / 45 = 1024, and 720 * 32 /
    // 27 = 853.33, which gives 853.
    EXPECT_EQ(engine::DisplaySizeOf(720, 576, {64, 45}), QSize(1024, 576));
    EXPECT_EQ(engine::DisplaySizeOf(720, 480, {32, 27}), QSize(853, 480));
    EXPECT_EQ(engine::DisplaySizeOf(720, 576, {0, 1}), QSize(720, 576));  // unknown: square
    EXPECT_EQ(engine::DisplaySizeOf(0, 576, {1, 1}), QSize());
    // With Rotation 90, Width and Height swap to 576 x 720. The aspect is given as 45/64, the
    // inverse of 64/45, and applies to the turned width: 576 * 45 / 64 = 405.
    engine::TPictureShape turned;
    turned.StoredWidth = 720;
    turned.StoredHeight = 576;
    turned.Rotation = 90;
    turned.AspectNum = 45;  // the pixels turn with the picture
    turned.AspectDen = 64;
    EXPECT_EQ(turned.Width(), 576);
    EXPECT_EQ(turned.Height(), 720);
    EXPECT_EQ(turned.DisplaySize(), QSize(405, 720));
}

// One stream tag and what every reader must report for it. The corners string is compared with
// CornerColours of each picture.
struct TurnedCase {
    const char* name;
    int rotate;  // the tag written on the stream (90: shown a quarter counterclockwise)
    bool mirrored;
    int rotation;  // clockwise turn that makes the picture upright
    QSize upright;
    const char* corners;  // of the upright picture
};

// A tag of 90 is undone by a clockwise turn of 270, and a tag of 270 by a turn of 90. The mirrored
// case swaps the left and right letters of the plain case.
const TurnedCase kTurned[] = {
    {"plain", 0, false, 0, {320, 240}, "RG/BB"},
    {"rotate90", 90, false, 270, {240, 320}, "GB/RB"},
    {"rotate180", 180, false, 180, {320, 240}, "BB/GR"},
    {"rotate270", 270, false, 90, {240, 320}, "BR/BG"},
    {"mirrored", 0, true, 0, {320, 240}, "GR/BB"},
    {"rotate90mirrored", 90, true, 270, {240, 320}, "BG/BR"},
};

// Each case gets its own TempDir, so the clip and its conversion never collide with another case's
// files.
class TurnedClip : public ::testing::TestWithParam<TurnedCase> {
  protected:
    void SetUp() override { EnsureApp(); }
    TempDir dir;
};

// The same clip goes through the prober, the frame grab, the paused player and a conversion. Each
// stage must give the upright size and corners.
TEST_P(TurnedClip, EveryReaderSeesTheUprightPictureAndTheOutputKeepsNoMatrix) {
    const TurnedCase& c = GetParam();
    const QString clip = MakeMarkedClip(
        dir.File("clip.mp4"),
        {.seconds = 1.0, .rotate = c.rotate, .mirrored = c.mirrored, .audio = false});
    engine::TAVProbe prober;
    ASSERT_TRUE(prober.ProbeOpen(clip)) << prober.LastError().toStdString();
    const engine::TVideoStreamInfo v = prober.ReadVideoInfo(-1);
    // Width and Height are already the upright size. The display size equals it because the clip's
    // pixels are square.
    EXPECT_EQ(QSize(v.Width, v.Height), c.upright);
    EXPECT_EQ(QSize(v.DisplayWidth, v.DisplayHeight), c.upright);
    EXPECT_EQ(v.Rotation, c.rotation);
    EXPECT_EQ(v.Mirrored, c.mirrored);
    prober.ProbeDetach();

    QImage grabbed;
    QString error;
    QSize shown;
    ASSERT_TRUE(engine::GrabFrameAt(clip, 0, &grabbed, &error, nullptr, &shown))
        << error.toStdString();
    EXPECT_EQ(grabbed.size(), c.upright);
    EXPECT_EQ(shown, c.upright);
    EXPECT_EQ(CornerColours(grabbed), c.corners);

    engine::TFFPlayer player;
    // With the third argument true the player opens paused, so GrabCurrentFrame returns the first
    // picture.
    ASSERT_TRUE(player.OpenMedia(clip, nullptr, true)) << player.LastError().toStdString();
    const QImage played = player.GrabCurrentFrame();
    EXPECT_EQ(played.size(), c.upright);
    EXPECT_EQ(player.DisplaySize(), c.upright);
    EXPECT_EQ(CornerColours(played), c.corners);
    player.ClosePlayback(true);

    engine::TOutputOptions out;
    out.VideoCodec = "mpeg4";
    out.DisableAudio = true;
    const QString output = dir.File("out.mp4");
    const engine::TTerminateInfo t = Convert(clip, output, out);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
    const QMap<QString, QString> probe = Ffprobe(output);
    EXPECT_EQ(QSize(probe.value("stream.0.width").toInt(), probe.value("stream.0.height").toInt()),
              c.upright);
    // No key in the output's probe may mention side_data or end with rotate. The turn must have
    // gone into the pixels, not into a tag carried over.
    for (auto it = probe.begin(); it != probe.end(); ++it)
        EXPECT_FALSE(it.key().contains("side_data") || it.key().endsWith("rotate"))
            << it.key().toStdString() << "=" << it.value().toStdString();
    QImage converted;
    // The converted file must show the same corners with no matrix, which proves the pixels
    // themselves were turned.
    ASSERT_TRUE(engine::GrabFrameAt(output, 0, &converted, &error)) << error.toStdString();
    EXPECT_EQ(CornerColours(converted), c.corners);
}

INSTANTIATE_TEST_SUITE_P(Engine, TurnedClip, ::testing::ValuesIn(kTurned),
                         [](const auto& info) { return std::string(info.param.name); });

// A DVD-style picture of non-square pixels: the file's size is kept, its
// shape on screen is reported, and letterboxing it into 4:3 gives 16:9
// content between bars with square pixels.
TEST(AnamorphicClip, ShownInItsProportionsAndLetterboxedByThem) {
    EnsureApp();
    TempDir dir;
    // A 720x576 stream with a 64/45 sample aspect is shown as 1024x576, and 1024 / 576 is about
    // 16:9.
    const QString clip = MakeMarkedClip(dir.File("dvd.mpg"), {.width = 720,
                                                              .height = 576,
                                                              .seconds = 1.0,
                                                              .sar = "64/45",
                                                              .audio = false,
                                                              .videoCodec = "mpeg2video"});
    engine::TAVProbe prober;
    ASSERT_TRUE(prober.ProbeOpen(clip)) << prober.LastError().toStdString();
    const engine::TVideoStreamInfo v = prober.ReadVideoInfo(-1);
    EXPECT_EQ(QSize(v.Width, v.Height), QSize(720, 576));
    EXPECT_EQ(QSize(v.DisplayWidth, v.DisplayHeight), QSize(1024, 576));
    EXPECT_NEAR(v.DisplayAspect, 16.0 / 9.0, 0.01);
    prober.ProbeDetach();

    QImage grabbed;
    QString error;
    QSize shown;
    ASSERT_TRUE(engine::GrabFrameAt(clip, 0, &grabbed, &error, nullptr, &shown))
        << error.toStdString();
    EXPECT_EQ(grabbed.size(), QSize(720, 576));  // the pixels, which crops and items count
    // The shown size is reported separately from the image, which keeps the stored pixels.
    EXPECT_EQ(shown, QSize(1024, 576));
    EXPECT_EQ(CornerColours(grabbed), "RG/BB");
    engine::TFFPlayer player;
    ASSERT_TRUE(player.OpenMedia(clip, nullptr, true)) << player.LastError().toStdString();
    EXPECT_EQ(player.GrabCurrentFrame().size(), QSize(720, 576));
    EXPECT_EQ(player.DisplaySize(), QSize(1024, 576));
    player.ClosePlayback(true);

    // The letterbox the option rules make for a 320x240 frame.
    engine::TOutputOptions out;
    out.VideoCodec = "mpeg4";
    out.DisableAudio = true;
    // The content is scaled to 320x180, square 16:9, then padded to 320x240. The offset of 30 is
    // (240 - 180) / 2, so the bars above and below are equal.
    out.FrameSize = "320x180";
    out.AspectRatio = "320:180";
    out.VideoFilters = "pad=320:240:0:30";
    const QString output = dir.File("out.mp4");
    const engine::TTerminateInfo t = Convert(clip, output, out);
    ASSERT_TRUE(t.Finished && !t.Failed) << t.ErrorText.toStdString();
    const QMap<QString, QString> probe = Ffprobe(output);
    EXPECT_EQ(probe.value("stream.0.width"), "320");
    EXPECT_EQ(probe.value("stream.0.height"), "240");
    // The padded output must carry square pixels, not the source's 64/45.
    EXPECT_EQ(probe.value("stream.0.sample_aspect_ratio"), "1:1");
    QImage converted;
    ASSERT_TRUE(engine::GrabFrameAt(output, 0, &converted, &error)) << error.toStdString();
    // Corners are read only inside the 180-row content band. Rows 10 and 230 fall in the top and
    // bottom bars and must read 'K'.
    EXPECT_EQ(CornerColours(converted, QRect(0, 30, 320, 180)), "RG/BB");
    EXPECT_EQ(ColourLetter(converted.pixel(160, 10)), 'K');
    EXPECT_EQ(ColourLetter(converted.pixel(160, 230)), 'K');
}

}  // namespace
}  // namespace fw::test
