// The conversion session draws each task's watermark items at seconds of the
// source: a trimmed row's frames are moved by its trim start, and a file's own
// start time does not move them. Where the output picture is smaller than the
// source, the effects are drawn after the scale and look as drawn before it.
#include "common/AppTestEnv.h"
#include "engine/Encoder.h"
#include "jobs/ConversionRun.h"
#include "jobs/ConversionSession.h"
#include "jobs/TaskList.h"
#include "platform/Prompts.h"
#include "settings/IniFile.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>

using namespace fw;

namespace {

constexpr int kW = 160, kH = 120;

effects::TWmRec WhiteSquare(const QString& file, int left, int from, int to) {
    effects::TWmRec item;
    item.Kind = effects::kImageItem;
    item.ImageFile = file;
    item.ImageLeft = left;
    item.ImageTop = 40;
    item.ImageOpacity = 255;
    item.StartSecond = from;
    item.EndSecond = to;
    return item;
}

// The luma of every frame of a file, one QByteArray of w * h per frame.
QList<QByteArray> LumaFrames(const QString& file, int w = kW, int h = kH) {
    const QString raw = file + ".gray";
    const auto r = test::RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt", "gray", raw});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray all = test::ReadText(raw);
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + w * h <= all.size(); at += w * h) frames << all.mid(at, w * h);
    return frames;
}

bool SquareAt(const QByteArray& frame, int left) {
    return uchar(frame[(40 + 10) * kW + left + 10]) > 200;
}

// Makes profile 0 the current one: its format-file section with FileExt
// `ext`, its settings `values`, and the output folder `out`.
void UseProfileZero(const test::AppEnv& env, const QString& out, const char* ext,
                    std::initializer_list<std::pair<const char*, const char*>> values) {
    IniFile settings(env.Settings());
    settings.WriteString("settings", "OutPutDir", out);
    settings.WriteInteger("settings", "FormatCode", 0);
    for (const auto& [key, value] : values) settings.WriteString("formatInfo0", key, value);
    test::WriteText(GlobalObject().FormatFileName(),
                    QByteArray("[formatInfo0]\nFileExt=") + ext + "\n");
}

// Runs `run` with a conversion session attached to the encoder, the effects
// drawn after a shrinking scale or, as before, at the source's size; task
// 0's end (Finished false when the run did not end in two minutes).
engine::TTerminateInfo RunSession(const TaskListModel& list, const TRunStart& run,
                                  engine::TFFmpegEncoder& encoder, bool afterScale = true) {
    TConversionSession session(list, run);
    session.Attach(encoder);
    encoder.HookScaled = afterScale;
    std::atomic<bool> ended{false};
    engine::TTerminateInfo result;
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex == 0) result = t;
        if (t.TaskIndex == -1) ended = true;
    };
    encoder.StartTask(1);
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 120000) QThread::msleep(10);
    if (!ended) {
        result.Finished = false;
        result.ErrorText = "the run did not end";
    }
    return result;
}

}  // namespace

TEST(ConversionSession, ItemSecondsAreSecondsOfTheSourceOnTrimmedRows) {
    test::AppEnv env;
    ScriptedPrompts prompts;
    UseProfileZero(env, env.dir.File("out"), "avi",
                   {{"paraVideoEncoder", "mpeg4"},
                    {"paraVideoSize", "as source"},
                    {"paraVideoBitRate", "4000"},
                    {"paraFrameRate", "as source"},
                    {"paraZoom", "full"}});
    // A dark clip whose own time line starts at 2.5 s.
    const QString clip = env.dir.File("dark.mkv");
    const auto made = test::RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QString("color=c=0x202020:size=%1x%2:rate=10:duration=6").arg(kW).arg(kH),
                   "-c:v", "mpeg4", "-q:v", "2", "-output_ts_offset", "2.5", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QImage white(20, 20, QImage::Format_RGB888);
    white.fill(Qt::white);
    const QString picture = env.dir.File("white.bmp");
    ASSERT_TRUE(white.save(picture, "BMP"));

    engine::TFFmpegEncoder encoder;
    encoder.TriggerEventInMainThread = false;  // no event loop here
    TaskListModel list;
    ASSERT_EQ(list.AddFiles({clip}, encoder, prompts), 1);
    TlvFilesRecord& rec = list.Row(0).Record;
    rec.TrimStart = 3'000'000;
    rec.TrimLength = 2'000'000;                         // source seconds 3 and 4
    rec.WaterMarks << WhiteSquare(picture, 20, 2, 10)   // the whole output
                   << WhiteSquare(picture, 100, 0, 3);  // source second 3 only

    const TRunStart run = StartRun(list, encoder, prompts);
    ASSERT_TRUE(run.Started);
    ASSERT_EQ(run.SourceStarts, (QList<int64_t>{3'000'000}));
    const engine::TTerminateInfo result = RunSession(list, run, encoder);
    ASSERT_TRUE(result.Finished) << result.ErrorText.toStdString();

    const QList<QByteArray> frames = LumaFrames(run.OutputPaths[0]);
    ASSERT_EQ(frames.size(), 20);
    for (int i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SquareAt(frames[i], 20));            // seconds 2..10 cover 3 and 4
        EXPECT_EQ(SquareAt(frames[i], 100), i < 10);     // seconds 0..3 end with source second 3
        EXPECT_LT(uchar(frames[i][10 * kW + 70]), 100);  // the rest stays dark
    }
}

namespace {

// Converts `clip` as row 0 of a run with `edit` applied to its record, the
// effects drawn after the scale or, as before, at the source's size.
QString ConvertEdited(const QString& clip, const std::function<void(TlvFilesRecord&)>& edit,
                      bool afterScale) {
    ScriptedPrompts prompts;
    engine::TFFmpegEncoder encoder;
    encoder.TriggerEventInMainThread = false;  // no event loop here
    TaskListModel list;
    if (list.AddFiles({clip}, encoder, prompts) != 1) return {};
    edit(list.Row(0).Record);
    const TRunStart run = StartRun(list, encoder, prompts);
    if (!run.Started) return {};
    const engine::TTerminateInfo result = RunSession(list, run, encoder, afterScale);
    EXPECT_TRUE(result.Finished) << result.ErrorText.toStdString();
    return result.Finished ? run.OutputPaths[0] : QString();
}

// The ffmpeg program's PSNR of b against a over all planes and frames, in dB.
double Psnr(const QString& a, const QString& b) {
    const auto r = test::RunProgram("ffmpeg", {"-v", "info", "-nostats", "-i", a, "-i", b, "-lavfi",
                                               "psnr", "-f", "null", "-"});
    const QRegularExpressionMatch m = QRegularExpression("average:([0-9.]+|inf)").match(r.err);
    if (!m.hasMatch()) return 0;
    return m.captured(1) == "inf" ? 99.0 : m.captured(1).toDouble();
}

// The box of the pixels in `area` where two luma frames differ clearly.
QRect ChangedBox(const QByteArray& a, const QByteArray& b, int w, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(uchar(a[y * w + x]) - uchar(b[y * w + x])) > 24) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// A 1080p clip like a camera's (smooth shading, fine detail, grain) with every
// edit into a 320x240 letterboxed picture: drawn after the scale it looks as
// drawn into the source before it, and each item's edges land within a pixel.
TEST(ConversionSession, EffectsDrawnAfterAShrinkingScaleLookAsDrawnBefore) {
    test::AppEnv env;
    constexpr int kOutW = 320, kOutH = 240;
    // An output close to lossless in the profiles' own 4:2:0 colour, so that
    // what is compared is the pictures.
    UseProfileZero(env, env.dir.File("out"), "mp4",
                   {{"paraVideoEncoder", "h264"},
                    {"paraVideoBitRate", "30000"},
                    {"paraVideoSize", "320x240"},
                    {"paraFrameRate", "as source"},
                    {"paraZoom", "lbox"}});
    const QString clip = env.dir.File("camera.mp4");
    const auto made = test::RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                   "mandelbrot=size=640x360:rate=25,scale=1920:1080:flags=bicubic,"
                   "noise=alls=4:allf=t,format=yuv420p",
                   "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "22", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QImage logo(400, 100, QImage::Format_RGB888);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixelColor(x, y, QColor(x * 255 / 400, 255 - y * 2, x < 200 ? 40 : 220));
    const QString picture = env.dir.File("logo.bmp");
    ASSERT_TRUE(logo.save(picture, "BMP"));

    // Left of the middle: a text over a green box (top) and a bare one
    // (bottom); right of it: the picture.
    auto items = [&](TlvFilesRecord& rec) {
        rec.CropTop = rec.CropBottom = 60;
        rec.CropLeft = rec.CropRight = 80;
        effects::TWmRec boxed;
        boxed.Text = "Boxed";
        boxed.Font.Size = 36;
        boxed.TextLeft = 200, boxed.TextTop = 150;
        boxed.TextWidth = 180, boxed.TextHeight = 60;
        boxed.HasBackground = true;
        boxed.BackColor = qRgb(0, 255, 0);
        boxed.TextOpacity = 255;
        effects::TWmRec bare = boxed;
        bare.Text = "Sample";
        bare.TextTop = 700;
        bare.HasBackground = false;
        bare.Font.Color = qRgb(255, 255, 255);
        rec.WaterMarks << boxed << bare << WhiteSquare(picture, 1200, 0, effects::kEndOfSource);
        rec.WaterMarks.last().ImageTop = 300;
    };
    auto everything = [&](TlvFilesRecord& rec) {
        items(rec);
        rec.WaterMarks.last().ImageOpacity = 200;
        rec.Brightness = 300, rec.Contrast = 20, rec.Saturation = 300, rec.Exposure = 30;
    };

    const QString before = ConvertEdited(clip, everything, false);
    const QString after = ConvertEdited(clip, everything, true);
    ASSERT_FALSE(before.isEmpty() || after.isEmpty());
    EXPECT_GE(Psnr(before, after), 40.0);

    const QString plain = ConvertEdited(
        clip, [](TlvFilesRecord&) {}, true);
    const QString itemsBefore = ConvertEdited(clip, items, false);
    const QString itemsAfter = ConvertEdited(clip, items, true);
    ASSERT_FALSE(plain.isEmpty() || itemsBefore.isEmpty() || itemsAfter.isEmpty());
    const QByteArray base = LumaFrames(plain, kOutW, kOutH).value(25);
    const QByteArray a = LumaFrames(itemsBefore, kOutW, kOutH).value(25);
    const QByteArray b = LumaFrames(itemsAfter, kOutW, kOutH).value(25);
    ASSERT_EQ(base.size(), kOutW * kOutH);
    ASSERT_EQ(a.size(), base.size());
    ASSERT_EQ(b.size(), base.size());
    const QRect areas[] = {{0, 0, 160, 120}, {0, 120, 160, 120}, {160, 0, 160, 240}};
    for (const QRect& area : areas) {
        SCOPED_TRACE(area.x() + area.y());
        const QRect was = ChangedBox(base, a, kOutW, area);
        const QRect is = ChangedBox(base, b, kOutW, area);
        ASSERT_FALSE(was.isEmpty());
        EXPECT_LE(std::abs(was.left() - is.left()), 1);
        EXPECT_LE(std::abs(was.top() - is.top()), 1);
        EXPECT_LE(std::abs(was.right() - is.right()), 1);
        EXPECT_LE(std::abs(was.bottom() - is.bottom()), 1);
    }
}
