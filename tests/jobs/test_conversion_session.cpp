// The conversion session draws each task's watermark items at seconds of the
// source: a trimmed row's frames are moved by its trim start, and a file's own
// start time does not move them.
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

#include <atomic>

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

// The luma of every frame of a file, one QByteArray of kW * kH per frame.
QList<QByteArray> LumaFrames(const QString& file) {
    const QString raw = file + ".gray";
    const auto r = test::RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt", "gray", raw});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray all = test::ReadText(raw);
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + kW * kH <= all.size(); at += kW * kH)
        frames << all.mid(at, kW * kH);
    return frames;
}

bool SquareAt(const QByteArray& frame, int left) {
    return uchar(frame[(40 + 10) * kW + left + 10]) > 200;
}

}  // namespace

TEST(ConversionSession, ItemSecondsAreSecondsOfTheSourceOnTrimmedRows) {
    test::AppEnv env;
    ScriptedPrompts prompts;
    const QString out = env.dir.File("out");
    {
        IniFile settings(env.Settings());
        settings.WriteString("settings", "OutPutDir", out);
        settings.WriteInteger("settings", "FormatCode", 0);
        settings.WriteString("formatInfo0", "paraVideoEncoder", "mpeg4");
        settings.WriteString("formatInfo0", "paraVideoSize", "as source");
        settings.WriteString("formatInfo0", "paraVideoBitRate", "4000");
        settings.WriteString("formatInfo0", "paraFrameRate", "as source");
        settings.WriteString("formatInfo0", "paraZoom", "full");
        test::WriteText(GlobalObject().FormatFileName(), "[formatInfo0]\nFileExt=avi\n");
    }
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
    TConversionSession session(list, run);
    session.Attach(encoder);
    std::atomic<bool> ended{false};
    engine::TTerminateInfo result;
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex == 0) result = t;
        if (t.TaskIndex == -1) ended = true;
    };
    encoder.StartTask(1);
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 60000) QThread::msleep(10);
    ASSERT_TRUE(ended);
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
