/*
 * Builds the shared fixture clips, runs encoder batches and makes a clip whose pictures start
 * late. SharedClips makes its four clips with MakeClip the first time it is called, in one
 * temporary folder kept until the program exits. RunBatch attaches callbacks to an encoder, spins
 * the event loop until the end-of-batch event and detaches them again. Convert wraps one task
 * around RunBatch.
 */
#include "EngineTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fw::test {

const Clips& SharedClips() {
    // A static local built by a lambda, so the clips are made once per test program and later
    // calls return the same paths.
    static const Clips clips = [] {
        // Lives until the program ends; removed by the destructor then.
        static QTemporaryDir dir(QDir::tempPath() + "/fwengine-clips-XXXXXX");
        Clips c;
        c.dir = dir.path();
        // av keeps ClipSpec's defaults; the three smaller clips copy small's 160 x 120, 1 s
        // settings and drop one stream.
        ClipSpec av;
        c.av = MakeClip(c.dir + "/av.mp4", av);
        ClipSpec small;
        small.width = 160;
        small.height = 120;
        small.seconds = 1.0;
        c.small = MakeClip(c.dir + "/small.mp4", small);
        ClipSpec vo = small;
        vo.audio = false;
        c.videoOnly = MakeClip(c.dir + "/video_only.mp4", vo);
        ClipSpec ao = small;
        ao.video = false;
        c.audioOnly = MakeClip(c.dir + "/audio_only.m4a", ao);
        return c;
    }();
    return clips;
}

BatchResult RunBatch(engine::TFFmpegEncoder& enc, int timeoutMs) {
    EnsureApp();
    BatchResult r;
    bool ended = false;
    // A terminate event with TaskIndex -1 marks the end of the whole batch, not of one task.
    enc.OnTerminate = [&](const engine::TTerminateInfo& t) {
        r.terminates.push_back(t);
        if (t.TaskIndex == -1) ended = true;
    };
    enc.OnProgress = [&](const engine::TProgressInfo& p) { r.progress.push_back(p); };
    enc.OnLog = [&](const QString& m) { r.log << m; };
    enc.StartTask(1);
    r.timedOut = !SpinUntil([&] { return ended; }, timeoutMs);
    if (r.timedOut) enc.StopTasks(true);
    // The callbacks capture r and ended by reference, so they are cleared before those locals go
    // out of scope.
    enc.OnTerminate = nullptr;
    enc.OnProgress = nullptr;
    enc.OnLog = nullptr;
    return r;
}

engine::TTerminateInfo Convert(const QString& input, const QString& output,
                               const engine::TOutputOptions& out, const engine::TInputOptions& in,
                               QStringList* log) {
    engine::TFFmpegEncoder enc;
    const int task = enc.AddTask(input, in);
    EXPECT_GE(task, 0) << enc.LastError().toStdString();
    if (task < 0) return {};
    enc.SetOutputFile(task, output, out);
    BatchResult r = RunBatch(enc);
    EXPECT_FALSE(r.timedOut);
    if (log) *log = r.log;
    // Two events are expected, the task's own and the batch end; the first is returned, and a
    // default value after a failed expectation.
    EXPECT_EQ(r.terminates.size(), 2u);
    if (r.terminates.empty()) return {};
    return r.terminates.front();
}

QStringList FilesIn(const QString& dir) {
    // Sorted by name, so lists from two calls can be compared directly.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// setpts=PTS+1/TB moves every video timestamp one second later, so the tone plays alone for its
// first second.
QString MakeLatePictureClip(const QString& path, double soundSeconds) {
    const ProgramResult made =
        RunProgram("ffmpeg", {"-v",
                              "error",
                              "-y",
                              "-f",
                              "lavfi",
                              "-i",
                              CountingPictureSource("160x120", 25, 4),
                              "-f",
                              "lavfi",
                              "-i",
                              QString("sine=frequency=440:duration=%1").arg(soundSeconds),
                              "-filter_complex",
                              "[0:v]setpts=PTS+1/TB,format=yuv420p[v]",
                              "-map",
                              "[v]",
                              "-map",
                              "1:a",
                              "-c:v",
                              "libx264",
                              "-c:a",
                              "aac",
                              path});
    // A failed run fails the test but still returns the path.
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return path;
}

}  // namespace fw::test
