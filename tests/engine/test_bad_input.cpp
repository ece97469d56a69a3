// Damaged and unusual inputs end as a failed task or a negative AddTask, or
// convert what they hold; they never crash or hang, and leave no stray file.
#include "EngineTestUtil.h"

#include <QFile>
#include <QRandomGenerator>

#include <map>
#include <string>

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::engine;
using fw::test::EnsureApp;
using fw::test::FilesIn;
using fw::test::RunBatch;
using fw::test::SharedClips;
using fw::test::TempDir;

namespace {

// Returns an empty array when the file cannot be opened, so a missing source gives no bytes rather
// than stopping the test; the callers write or cut whatever comes back.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so a failed open skips the write
// but lets the calling test go on; an empty array makes a zero-length file, which is what
// "empty.flv" needs.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A fixed seed gives the same bytes on every run, so a failure repeats; bounded(256) yields each
// byte in 0 to 255.
QByteArray Noise(int size, quint32 seed) {
    QByteArray b(size, 0);
    QRandomGenerator rng(seed);
    for (char& c : b) c = char(rng.bounded(256));
    return b;
}

TOutputOptions Mpeg4Aac() {
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "aac";
    o.FrameSize = "160x120";
    return o;
}

}  // namespace

// Four unreadable cases: zero bytes, 100000 random bytes, the first half of the shared MP4, and a
// path that does not exist. Each must give a negative index and set LastError, and none may leave
// a task behind, so the count stays 0.
TEST(BadInput, UnreadableFilesAreRefusedByAddTask) {
    EnsureApp();
    TempDir dir;
    WriteAll(dir.File("empty.flv"), {});
    WriteAll(dir.File("noise.flv"), Noise(100000, 7));
    const QByteArray mp4 = ReadAll(SharedClips().av);
    WriteAll(dir.File("cut.mp4"), mp4.left(mp4.size() / 2));
    TFFmpegEncoder enc;
    for (const char* name : {"empty.flv", "noise.flv", "cut.mp4", "missing.flv"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(enc.AddTask(dir.File(name)), 0);
        EXPECT_FALSE(enc.LastError().isEmpty());
    }
    EXPECT_EQ(enc.TaskCount(), 0);
}

TEST(BadInput, DamagedOrUnusualSourcesConvertWhatTheyHold) {
    EnsureApp();
    TempDir src;
    // An FLV cut in the middle, one with a damaged middle, a stream whose
    // video time stamps are partly missing, and sources lacking a kind of stream.
    const QString flv = src.File("clip.flv");
    // The FLV copy is made by the ffmpeg program from the shared clip, with its format taken from
    // the ".flv" suffix.
    ASSERT_EQ(fw::test::RunProgram("ffmpeg", {"-v", "error", "-i", SharedClips().av, flv}).exitCode,
              0);
    const QByteArray flvBytes = ReadAll(flv);
    // The multiplication comes before the division so the fraction is not lost to integer division
    // (6 / 10 alone is 0); a 10000-byte file keeps its first 6000 bytes.
    WriteAll(src.File("cut.flv"), flvBytes.left(flvBytes.size() * 6 / 10));
    QByteArray damaged = flvBytes;
    const QByteArray noise = Noise(damaged.size() / 5, 3);
    // The noise is one fifth of the file and is written from two fifths in, replacing as many
    // bytes as it holds. For 10000 bytes, bytes 4000 to 5999 change, and the size, header and end
    // stay as they were.
    damaged.replace(damaged.size() * 2 / 5, noise.size(), noise);
    WriteAll(src.File("damaged.flv"), damaged);
    const QString nut = src.File("stamps.nut");
    // With stream copy the packets are not coded again. The setts expression sets the stamp of
    // each packet whose number N gives 1 modulo 4 (packets 1, 5, 9, ...) to NOPTS, and the
    // backslashes escape the commas inside the expression.
    ASSERT_EQ(fw::test::RunProgram("ffmpeg",
                                   {"-v", "error", "-i", SharedClips().av, "-c", "copy", "-bsf:v",
                                    "setts=ts=if(eq(mod(N\\,4)\\,1)\\,NOPTS\\,TS)", nut})
                  .exitCode,
              0);
    // Each converts what it holds: the task finishes, it does not fail. A
    // file cut short is the exception: its header promises more than it
    // holds, and half a file must not pass for the whole.
    struct Case {
        QString file;
        bool video, audio;
        bool cutShort = false;
    };
    // Only the first case is cut short; the other cases leave it at its default of false.
    const Case cases[] = {
        {src.File("cut.flv"), true, true, true},
        {src.File("damaged.flv"), true, true},
        {nut, true, true},
        {SharedClips().videoOnly, true, false},
        {SharedClips().audioOnly, false, true},
    };
    TempDir out;
    TFFmpegEncoder enc;
    int n = 0;
    for (const Case& c : cases) {
        // Each accepted task takes the next index, so task n is cases[n]. The ASSERT stops the
        // test if one is refused, because the loop below pairs terminates[i] with cases[i].
        ASSERT_EQ(enc.AddTask(c.file), n) << c.file.toStdString();
        enc.SetOutputFile(n, out.File(QString("out%1.mp4").arg(n)), Mpeg4Aac());
        ++n;
    }
    const auto r = RunBatch(enc);
    ASSERT_FALSE(r.timedOut);
    // One end event per task, plus one more for the end of the batch.
    ASSERT_EQ(r.terminates.size(), size_t(n + 1));
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file.toStdString());
        // Looking up the event by position assumes the events came in task order; the TaskIndex
        // check confirms that.
        const TTerminateInfo& t = r.terminates[i];
        EXPECT_EQ(t.TaskIndex, i);
        if (c.cutShort) {
            EXPECT_TRUE(t.Failed);
            EXPECT_TRUE(t.ErrorText.startsWith("The source ends early, at "))
                << t.ErrorText.toStdString();
            // A failed task must not leave its output file behind.
            EXPECT_FALSE(QFileInfo::exists(out.File(QString("out%1.mp4").arg(i))));
            continue;
        }
        EXPECT_TRUE(t.Finished) << t.ErrorText.toStdString();
        ASSERT_FALSE(t.Failed) << t.ErrorText.toStdString();
        const auto probe = fw::test::Ffprobe(out.File(QString("out%1.mp4").arg(i)));
        ASSERT_FALSE(probe.isEmpty());
        // QMap::value returns an empty string for a missing key, so an output with one stream
        // gives just "video" or "audio".
        const QString kinds =
            probe.value("stream.0.codec_type") + probe.value("stream.1.codec_type");
        EXPECT_EQ(kinds.contains("video"), c.video) << kinds.toStdString();
        EXPECT_EQ(kinds.contains("audio"), c.audio) << kinds.toStdString();
        EXPECT_GT(probe.value("format.duration").toDouble(), 0.5);
    }
    // Temporary outputs are hidden names starting with a dot, so a name like that here is a
    // leftover temporary.
    for (const QString& f : FilesIn(out.Path())) EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
}

TEST(SharedMedia, EveryFileConverts) {
    // Without a shared media folder there is nothing to convert, and the test is skipped rather
    // than failed.
    if (fw::test::SharedMediaDir().isEmpty()) GTEST_SKIP() << "no shared media folder";
    EnsureApp();
    struct Case {
        const char* file;
        bool video;
        bool knownDuration;
    };
    const Case cases[] = {{"h264_aac_640x350_15s.flv", true, true},
                          {"h264_1080p_mono_3s.flv", true, true},
                          {"aac_only_33s.flv", false, true},
                          {"h264_444_no_duration.flv", true, false}};
    TempDir out;
    TFFmpegEncoder enc;
    // A short interval makes progress reports come often, so each task gets reports for the
    // TotalTime check below.
    enc.ProgressInterval = 1;
    // Each present file's task and output, by file name: a missing file must
    // not shift the expectations of the others.
    std::map<std::string, std::pair<int, QString>> tasks;
    for (const Case& c : cases) {
        const QString path = fw::test::SharedMedia(c.file);
        // An empty path means the file is not present; its case is left out and has no entry in
        // tasks.
        if (path.isEmpty()) continue;
        const int task = enc.AddTask(path);
        ASSERT_GE(task, 0) << enc.LastError().toStdString();
        TOutputOptions o = Mpeg4Aac();
        o.FrameSize = "320x240";
        const QString output = out.File(QString("out%1.mp4").arg(task));
        enc.SetOutputFile(task, output, o);
        tasks[c.file] = {task, output};
    }
    const auto r = RunBatch(enc);
    // One end event for each task that was added, plus the batch's end event.
    ASSERT_EQ(r.terminates.size(), tasks.size() + 1);
    for (const Case& c : cases) {
        if (!tasks.count(c.file)) continue;
        SCOPED_TRACE(c.file);
        const auto& [task, output] = tasks[c.file];
        EXPECT_EQ(r.terminates[size_t(task)].TaskIndex, task);
        EXPECT_TRUE(r.terminates[size_t(task)].Finished)
            << r.terminates[size_t(task)].ErrorText.toStdString();
        const auto probe = fw::test::Ffprobe(output);
        const QString kinds =
            probe.value("stream.0.codec_type") + probe.value("stream.1.codec_type");
        EXPECT_EQ(kinds.contains("video"), c.video) << kinds.toStdString();
        bool total = false;
        // True when any report for this task carried a TotalTime above 0. A source with no known
        // duration must never report one, so the result has to equal knownDuration.
        for (const TProgressInfo& p : r.progress)
            if (p.TaskIndex == task) total = total || p.TotalTime > 0;
        EXPECT_EQ(total, c.knownDuration);
        // The 1080p file starts at 0.06 s; the output starts at 0 and keeps its length.
        if (std::string(c.file) == "h264_1080p_mono_3s.flv") {
            // 3.3 s with 0.2 s either side: the length is kept even though the source does not
            // start at 0.
            EXPECT_NEAR(probe.value("format.duration").toDouble(), 3.3, 0.2);
        }
    }
}
