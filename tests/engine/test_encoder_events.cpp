// The encoder's task list, events, threads, pause/resume/stop and the rule
// that outputs are never overwritten or left half-written.
#include "EngineTestUtil.h"
#include "engine/FrameGrab.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace fw::engine;
using fw::test::EnsureApp;
using fw::test::FilesIn;
using fw::test::RunBatch;
using fw::test::SharedClips;
using fw::test::SpinUntil;
using fw::test::TempDir;

namespace {

// The output used by most tests here: mpeg4 video with aac sound, in the format that the output
// name's suffix gives.
TOutputOptions Mpeg4() {
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "aac";
    return o;
}

// A lossless output so that pixels drawn by the hook can be read back.
TOutputOptions Lossless() {
    TOutputOptions o;
    o.VideoCodec = "ffv1";
    o.DisableAudio = true;
    return o;
}

// 200000 is 0.2 s, in the same microsecond unit as the 1000000 TotalTime of the 1 s clip. If the
// grab fails, the EXPECT records it and 0 is returned, which IsWhite rejects.
QRgb CentrePixel(const QString& file, int64_t at = 200000) {
    QImage img;
    QString error;
    EXPECT_TRUE(GrabFrameAt(file, at, &img, &error)) << error.toStdString();
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2);
}

// A margin below 255 lets through the small drift that converting between colour formats can
// bring.
bool IsWhite(QRgb c) {
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

}  // namespace

// Indices are handed out in order, a refused file takes no index, out-of-range indices throw
// FFmpegException, and removing a task moves the later ones down.
TEST(EncoderTasks, ListOperations) {
    EnsureApp();
    TFFmpegEncoder enc;
    EXPECT_EQ(enc.AddTask(SharedClips().small), 0);
    EXPECT_EQ(enc.AddTask(SharedClips().audioOnly), 1);
    EXPECT_LT(enc.AddTask("/no/such/file.flv"), 0);
    EXPECT_FALSE(enc.LastError().isEmpty());
    EXPECT_EQ(enc.TaskCount(), 2);
    EXPECT_EQ(enc.TaskInputProber(1).ProbeFileName(), SharedClips().audioOnly);
    // The audio-only clip has no video stream, so the first video index is -1.
    EXPECT_EQ(enc.TaskInputProber(1).ProbeFirstVideo(), -1);
    EXPECT_THROW(enc.TaskInputProber(5), FFmpegException);
    EXPECT_THROW(enc.SetOutputFile(-1, "/tmp/x.mp4", {}), FFmpegException);
    enc.RemoveTask(0);
    // After task 0 is removed, the audio-only task that was index 1 is now index 0.
    EXPECT_EQ(enc.TaskCount(), 1);
    EXPECT_EQ(enc.TaskInputProber(0).ProbeFileName(), SharedClips().audioOnly);
    enc.ClearTasks();
    EXPECT_EQ(enc.TaskCount(), 0);
    // The encoder's own prober stays open until detached.
    ASSERT_TRUE(enc.EncoderProber().ProbeOpen(SharedClips().small));
    EXPECT_EQ(enc.EncoderProber().ProbeFileName(), SharedClips().small);
    enc.EncoderProber().ProbeDetach();
    EXPECT_EQ(enc.EncoderProber().ProbeFileName(), QString());
}

// Two 1 s tasks run one at a time with previews on; the handlers record each event and the thread
// it came on.
TEST(EncoderEvents, OrderThreadsAndRecords) {
    EnsureApp();
    TempDir dir;
    TFFmpegEncoder enc;
    enc.PreviewBitmap = true;
    enc.ProgressInterval = 20;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(enc.AddTask(SharedClips().small), i);
        TOutputOptions o = Mpeg4();
        // Only task 0 has the hook, so every hook call must carry TaskIndex 0 and there are 25 in
        // all.
        o.VideoHook = i == 0;
        enc.SetOutputFile(i, dir.File(QString("out%1.mp4").arg(i)), o);
    }
    QThread* const main = QThread::currentThread();
    // Atomics, because the hook runs on a thread other than the test's; the checks after the run
    // read them on this thread.
    std::atomic<int> hookCalls{0};
    std::atomic<bool> hookOnOtherThread{true};
    std::atomic<bool> hookSizeOk{true};
    enc.OnCustomHook = [&](THookInfo& h) {
        if (QThread::currentThread() == main) hookOnOtherThread = false;
        if (h.TaskIndex != 0 || h.FrameBitmap->size() != QSize(160, 120) ||
            h.FrameBitmap->format() != QImage::Format_BGR888 || !h.WriteBack || h.StopHooking)
            hookSizeOk = false;
        ++hookCalls;
    };
    std::vector<TPreviewInfo> previews;
    // Plain bools are enough for these because the checks below require these handlers to run on
    // the main thread.
    bool previewsOnMain = true, progressOnMain = true, terminateOnMain = true;
    bool workingAtEnd = true;
    enc.OnPreviewBitmap = [&](const TPreviewInfo& p) {
        previewsOnMain = previewsOnMain && QThread::currentThread() == main;
        previews.push_back(p);
    };
    std::vector<TTerminateInfo> ends;
    std::vector<TProgressInfo> progress;
    bool ended = false;
    enc.OnProgress = [&](const TProgressInfo& p) {
        progressOnMain = progressOnMain && QThread::currentThread() == main;
        progress.push_back(p);
    };
    enc.OnTerminate = [&](const TTerminateInfo& t) {
        terminateOnMain = terminateOnMain && QThread::currentThread() == main;
        ends.push_back(t);
        // TaskIndex -1 marks the end of the whole batch. By then IsWorking must already be false,
        // and ClearTasks is allowed from inside this handler.
        if (t.TaskIndex == -1) {
            workingAtEnd = enc.IsWorking();
            enc.ClearTasks();  // what the progress window does at the end
            ended = true;
        }
    };
    enc.StartTask(1);
    // IsWorking is already true right after StartTask returns, before any event has come.
    EXPECT_TRUE(enc.IsWorking());
    ASSERT_TRUE(SpinUntil([&] { return ended; }));

    // Three events: one for each task, then the batch's end.
    ASSERT_EQ(ends.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ends[i].TaskIndex, i);
        EXPECT_TRUE(ends[i].Finished) << ends[i].ErrorText.toStdString();
        EXPECT_FALSE(ends[i].Failed);
    }
    EXPECT_EQ(ends[2].TaskIndex, -1);
    EXPECT_TRUE(ends[2].Finished);
    EXPECT_TRUE(ends[2].ErrorText.isEmpty());
    EXPECT_FALSE(workingAtEnd);
    EXPECT_EQ(enc.TaskCount(), 0);
    EXPECT_TRUE(terminateOnMain);
    EXPECT_TRUE(progressOnMain);
    EXPECT_TRUE(previewsOnMain);

    EXPECT_EQ(hookCalls.load(), 25);  // 1 s at 25 fps, only task 0
    EXPECT_TRUE(hookOnOtherThread);
    EXPECT_TRUE(hookSizeOk);

    ASSERT_FALSE(previews.empty());
    EXPECT_EQ(previews.back().FrameBitmap.size(), QSize(160, 120));

    ASSERT_FALSE(progress.empty());
    // With one task at a time, task 1 runs last, so the last report is its own.
    const TProgressInfo& last = progress.back();
    EXPECT_EQ(last.TaskIndex, 1);
    // TotalTime is the 1 s clip in microseconds. CurrentTime may lie 60000 (60 ms, a frame and a
    // half at 25 fps) either side of it.
    EXPECT_EQ(last.TotalTime, 1000000);
    EXPECT_NEAR(double(last.CurrentTime), 1000000.0, 60000.0);
    EXPECT_EQ(last.FrameCounter, 25);
    // The last report gives the size of the output file as it stands after the run.
    EXPECT_EQ(last.OutputSize, QFile(dir.File("out1.mp4")).size());
    EXPECT_GT(last.BitrateKbps, 0.0f);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](const TProgressInfo& p) { return p.TaskIndex == 0; }));
    EXPECT_EQ(FilesIn(dir.Path()), (QStringList{"out0.mp4", "out1.mp4"}));
}

// PauseTasks before StartTask keeps the run held, so it is still working when ClearTasks is
// called. The StopTasks(true) at the end ends the run before the encoder goes out of scope.
TEST(EncoderEvents, ClearTasksIsRefusedDuringARun) {
    EnsureApp();
    TempDir dir;
    TFFmpegEncoder enc;
    enc.AddTask(SharedClips().av);
    enc.SetOutputFile(0, dir.File("out.mp4"), Mpeg4());
    enc.PauseTasks();
    enc.StartTask(1);
    try {
        enc.ClearTasks();
        FAIL() << "ClearTasks during a run must throw";
    } catch (const FFmpegException& e) {
        EXPECT_STREQ(e.what(), "Cannot ClearTasks while working.");
    }
    EXPECT_EQ(enc.TaskCount(), 1);
    enc.StopTasks(true);
}

// Four hook behaviours, each on a fresh encoder with a lossless output; the centre pixel is white
// only when the drawing was written back into the frame.
TEST(EncoderHook, DrawingWriteBackErrorsAndStopHooking) {
    EnsureApp();
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(THookInfo&)> hook;
        bool expectWhite;
        int expectCalls;  // -1: every frame
        bool expectLoggedError;
    };
    const Case cases[] = {
        {"draws", [](THookInfo& h) { h.FrameBitmap->fill(Qt::white); }, true, 25, false},
        {"no write back",
         [](THookInfo& h) {
             h.FrameBitmap->fill(Qt::white);
             // The hook still draws, but with WriteBack false the drawn picture must not reach the
             // output.
             h.WriteBack = false;
         },
         false, 25, false},
        {"throws",
         [](THookInfo& h) {
             h.FrameBitmap->fill(Qt::white);
             // The exception does not end the task: it is logged as "Error occurs OnCustomHook:
             // boom", and the frame is not written back.
             throw std::runtime_error("boom");
         },
         false, 25, true},
        {"stops hooking",
         [](THookInfo& h) {
             // Setting StopHooking on frame 0 means no further calls, so the count is 1.
             if (h.FrameCounter == 0) h.StopHooking = true;
         },
         false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFFmpegEncoder enc;
        // The file name is the case name with its spaces made underscores, so each case writes its
        // own file.
        const QString out = dir.File(QString(c.name).replace(' ', '_') + ".mkv");
        enc.AddTask(SharedClips().small);
        TOutputOptions o = Lossless();
        o.VideoHook = true;
        enc.SetOutputFile(0, out, o);
        std::atomic<int> calls{0};
        enc.OnCustomHook = [&](THookInfo& h) {
            ++calls;
            c.hook(h);
        };
        const auto r = RunBatch(enc);
        ASSERT_EQ(r.terminates.size(), 2u);
        EXPECT_TRUE(r.terminates[0].Finished) << r.terminates[0].ErrorText.toStdString();
        EXPECT_EQ(calls.load(), c.expectCalls);
        EXPECT_EQ(IsWhite(CentrePixel(out)), c.expectWhite);
        EXPECT_EQ(r.log.contains("Error occurs OnCustomHook: boom"), c.expectLoggedError)
            << r.log.join('\n').toStdString();
    }
}

// Pausing at once must hold the run before it gets anywhere; resuming must then convert all 25
// frames.
TEST(EncoderControl, PauseRightAfterStartHoldsTheRun) {
    EnsureApp();
    TempDir dir;
    TFFmpegEncoder enc;
    enc.AddTask(SharedClips().small);
    TOutputOptions o = Mpeg4();
    o.VideoHook = true;
    enc.SetOutputFile(0, dir.File("out.mp4"), o);
    std::atomic<int> frames{0};
    enc.OnCustomHook = [&](THookInfo&) { ++frames; };
    bool ended = false;
    enc.OnTerminate = [&](const TTerminateInfo& t) { ended = ended || t.TaskIndex == -1; };
    enc.StartTask(1);
    enc.PauseTasks();
    // With a predicate that never holds, SpinUntil just waits the given time; the count is sampled
    // after 100 and checked again 300 later, so any growth would show frames still coming.
    SpinUntil([] { return false; }, 100);
    const int held = frames.load();
    SpinUntil([] { return false; }, 300);
    EXPECT_LE(held, 1);  // at most the frame that was on its way
    EXPECT_EQ(frames.load(), held);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(enc.IsPaused());
    enc.ResumeTasks();
    ASSERT_TRUE(SpinUntil([&] { return ended; }));
    EXPECT_EQ(frames.load(), 25);
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"out.mp4"});
}

// Every way of stopping ends every task unfinished, sends the extra event,
// and leaves no file behind.
TEST(EncoderControl, StopAtAnyMoment) {
    // Four places to stop, each with one task at a time and with two at once: eight runs, each on
    // a fresh encoder and folder.
    EnsureApp();
    struct Case {
        const char* name;
        // `stopped` is set where the stop is asked for (the hook's case on the
        // hook stage's thread), so the check below shows that it was.
        std::function<void(TFFmpegEncoder&, std::atomic<bool>& stopped)> arm;    // before StartTask
        std::function<void(TFFmpegEncoder&, std::atomic<bool>& stopped)> after;  // after StartTask
    };
    const Case cases[] = {
        {"before the first frame", nullptr,
         [](TFFmpegEncoder& e, std::atomic<bool>& s) {
             // The stop comes straight after StartTask returns, from the test's own thread.
             e.StopTasks(false);
             s = true;
         }},
        {"waiting, from the progress handler",
         [](TFFmpegEncoder& e, std::atomic<bool>& s) {
             e.OnProgress = [&e, &s](const TProgressInfo&) {
                 // The handler stops only on its first call, because reports may keep coming until
                 // the stop takes effect.
                 if (!s) {
                     s = true;
                     e.StopTasks(true);  // must not dead-lock with the waiting thread
                 }
             };
         },
         nullptr},
        {"while paused", [](TFFmpegEncoder& e, std::atomic<bool>&) { e.PauseTasks(); },
         [](TFFmpegEncoder& e, std::atomic<bool>& s) {
             SpinUntil([] { return false; }, 100);
             e.StopTasks(true);
             s = true;
         }},
        {"from the hook, during a frame",
         [](TFFmpegEncoder& e, std::atomic<bool>& s) {
             e.OnCustomHook = [&e, &s](THookInfo& h) {
                 // Frame 10 puts the stop in the middle of the run, asked for from the hook's own
                 // thread.
                 if (h.FrameCounter == 10) {
                     s = true;
                     e.StopTasks(false);
                 }
             };
         },
         nullptr},
    };
    // One task at a time, and both at once: every running task is stopped.
    for (const int concurrent : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(concurrent) + " at a time");
            TempDir dir;
            TFFmpegEncoder enc;
            // A short interval makes a progress report, and so the progress handler's stop, come
            // early.
            enc.ProgressInterval = 1;
            for (int i = 0; i < 2; ++i) {
                enc.AddTask(SharedClips().av);
                TOutputOptions o = Mpeg4();
                o.VideoHook = true;
                enc.SetOutputFile(i, dir.File(QString("out%1.mp4").arg(i)), o);
            }
            std::atomic<bool> stopped{false};
            // arm sets handlers before the run starts; after acts on the running encoder.
            if (c.arm) c.arm(enc, stopped);
            std::vector<TTerminateInfo> ends;
            bool ended = false;
            enc.OnTerminate = [&](const TTerminateInfo& t) {
                ends.push_back(t);
                ended = ended || t.TaskIndex == -1;
            };
            enc.StartTask(concurrent);
            if (c.after) c.after(enc, stopped);
            ASSERT_TRUE(SpinUntil([&] { return ended; }, 30000));
            // stopped being set shows the stop really was asked for, so the tasks' unfinished
            // state comes from it.
            EXPECT_TRUE(stopped.load());
            ASSERT_EQ(ends.size(), 3u);
            // With both at once either may end first; the extra event comes last.
            std::sort(ends.begin(), ends.end() - 1,
                      [](const TTerminateInfo& a, const TTerminateInfo& b) {
                          return a.TaskIndex < b.TaskIndex;
                      });
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(ends[i].TaskIndex, i);
                // A stopped task is neither finished nor failed.
                EXPECT_FALSE(ends[i].Finished);
                EXPECT_FALSE(ends[i].Failed);
            }
            EXPECT_EQ(ends[2].TaskIndex, -1);
            // A final StopTasks(true) once the batch has ended, before the folder is checked for
            // leftover files.
            enc.StopTasks(true);
            EXPECT_TRUE(FilesIn(dir.Path()).isEmpty())
                << FilesIn(dir.Path()).join(' ').toStdString();
        }
}

// Two tasks at once: both report while they run, a pause holds both, and
// each ends with its own index before the extra event.
TEST(EncoderControl, TwoAtOnceReportEachTaskAndPauseHoldsBoth) {
    // Three 2 s tasks with at most two running together; the third can only start once one of the
    // first two is done.
    EnsureApp();
    TempDir dir;
    TFFmpegEncoder enc;
    enc.ProgressInterval = 20;
    for (int i = 0; i < 3; ++i) {
        enc.AddTask(SharedClips().av);
        TOutputOptions o = Mpeg4();
        o.VideoHook = true;
        enc.SetOutputFile(i, dir.File(QString("out%1.mp4").arg(i)), o);
    }
    std::atomic<int> frames[3] = {0, 0, 0};
    enc.OnCustomHook = [&](THookInfo& h) { ++frames[h.TaskIndex]; };
    std::vector<int> order;  // task indices of progress reports and ends, as they came
    std::vector<TTerminateInfo> ends;
    enc.OnProgress = [&](const TProgressInfo& p) { order.push_back(p.TaskIndex); };
    enc.OnTerminate = [&](const TTerminateInfo& t) {
        ends.push_back(t);
        // Ends are stored as 100 plus the index, so they share one list with progress indices: 100
        // is task 0's end and 99 the batch's end (index -1).
        order.push_back(100 + t.TaskIndex);
    };
    enc.StartTask(2);
    // Waiting until both tasks are past frame 2 makes sure both are running before the pause.
    ASSERT_TRUE(SpinUntil([&] { return frames[0] > 2 && frames[1] > 2; }, 30000));
    enc.PauseTasks();
    SpinUntil([] { return false; }, 100);
    const int held0 = frames[0], held1 = frames[1];
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(frames[0].load(), held0);
    EXPECT_EQ(frames[1].load(), held1);
    // Task 2 has not started, because both running places are held by the paused tasks.
    EXPECT_EQ(frames[2].load(), 0);
    enc.ResumeTasks();
    ASSERT_TRUE(SpinUntil([&] { return !ends.empty() && ends.back().TaskIndex == -1; }));

    // Three task events and the batch's end.
    ASSERT_EQ(ends.size(), 4u);
    for (const TTerminateInfo& t : ends) EXPECT_TRUE(t.Finished) << t.ErrorText.toStdString();
    // Task 1 reported before task 0 ended: they ran side by side.
    const auto end0 = std::find(order.begin(), order.end(), 100);
    // Looks for a report from task 1 in the part of the list before task 0's end.
    EXPECT_NE(std::find(order.begin(), end0, 1), end0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[i].load(), 50);  // 2 s at 25 fps each
    EXPECT_EQ(FilesIn(dir.Path()), (QStringList{"out0.mp4", "out1.mp4", "out2.mp4"}));
}

// The encoder goes out of scope about 50 ms into a run; neither the output nor its hidden
// temporary may stay behind.
TEST(EncoderControl, DestroyingARunningEncoderStopsIt) {
    EnsureApp();
    TempDir dir;
    {
        TFFmpegEncoder enc;
        enc.AddTask(SharedClips().av);
        enc.SetOutputFile(0, dir.File("out.mp4"), Mpeg4());
        enc.OnProgress = [](const TProgressInfo&) {};
        enc.StartTask(1);
        QThread::msleep(50);
    }
    // Lets any events still queued from the destroyed encoder be handled before the folder is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FilesIn(dir.Path()).isEmpty());
}

// A task's file is opened and analysed once: AddTask takes over the file its
// preparation opened, and the conversion the task's. A source that changed in
// between is opened afresh, so what converts is the file as it is now.
TEST(EncoderTasks, TheOpenFileGoesOnUnlessTheSourceChanged) {
    EnsureApp();
    TempDir dir;
    const QString kept = dir.File("kept.mp4"), changed = dir.File("changed.mp4");
    ASSERT_TRUE(QFile::copy(SharedClips().av, kept));  // 320x240
    ASSERT_TRUE(QFile::copy(SharedClips().av, changed));
    TFFmpegEncoder enc;
    // The encoder's prober is opened on "kept", as a preparation step would be.
    ASSERT_TRUE(enc.EncoderProber().ProbeOpen(kept));
    // Another file: opened on its own, the prepared one left as it is.
    ASSERT_EQ(enc.AddTask(changed, {}, &enc.EncoderProber()), 0);
    EXPECT_EQ(enc.EncoderProber().ProbeFileName(), kept);
    // For the same file, AddTask takes the prober's open file over, which leaves the prober with
    // no file name.
    ASSERT_EQ(enc.AddTask(kept, {}, &enc.EncoderProber()), 1);
    EXPECT_EQ(enc.EncoderProber().ProbeFileName(), QString());  // taken over
    EXPECT_EQ(enc.TaskInputProber(1).ProbeFileName(), kept);
    EXPECT_EQ(enc.TaskInputProber(1).ReadVideoInfo().Width, 320);

    // Replaced in place by another clip (160x120) after the task was added.
    {
        // The new contents go in after the task was added; the files close at the end of the
        // block, before the run starts.
        QFile src(SharedClips().small), dst(changed);
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        ASSERT_TRUE(dst.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(dst.write(src.readAll()), 0);
    }
    enc.SetOutputFile(0, dir.File("out0.mp4"), Mpeg4());
    enc.SetOutputFile(1, dir.File("out1.mp4"), Mpeg4());
    const auto r = RunBatch(enc);
    ASSERT_EQ(r.terminates.size(), 3u);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(r.terminates[size_t(i)].Finished)
            << r.terminates[size_t(i)].ErrorText.toStdString();
    TAVProbe out;
    ASSERT_TRUE(out.ProbeOpen(dir.File("out0.mp4")));
    // Task 0 converts the 160x120 clip now in its place, so its file was opened again; task 1
    // keeps the 320x240 clip and its 2 s length.
    EXPECT_EQ(out.ReadVideoInfo().Width, 160);
    ASSERT_TRUE(out.ProbeOpen(dir.File("out1.mp4")));
    EXPECT_EQ(out.ReadVideoInfo().Width, 320);
    EXPECT_NEAR(out.ReadFileInfo().Duration / 1e6, 2.0, 0.1);
}

// An existing output name makes its task fail without touching that file's contents, and the next
// task still runs.
TEST(EncoderOutput, NeverOverwritesAndTheBatchGoesOn) {
    EnsureApp();
    TempDir dir;
    const QString taken = dir.File("taken.mp4");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    TFFmpegEncoder enc;
    enc.AddTask(SharedClips().small);
    enc.SetOutputFile(0, taken, Mpeg4());
    enc.AddTask(SharedClips().small);
    enc.SetOutputFile(1, dir.File("fresh.mp4"), Mpeg4());
    const auto r = RunBatch(enc);
    ASSERT_EQ(r.terminates.size(), 3u);
    EXPECT_TRUE(r.terminates[0].Failed);
    EXPECT_FALSE(r.terminates[0].Finished);
    EXPECT_TRUE(r.terminates[0].ErrorText.contains("already exists"));
    EXPECT_TRUE(r.terminates[1].Finished);
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_EQ(FilesIn(dir.Path()), (QStringList{"fresh.mp4", "taken.mp4"}));
}

// Each refused option fails only its own task, with an error text that names the word given in
// inMessage (compared without case); a good task at the end shows the batch went on.
TEST(EncoderOutput, RefusedOptionsFailWithAMessageAndLeaveNothing) {
    EnsureApp();
    struct Case {
        const char* name;
        std::function<void(TOutputOptions&)> set;
        const char* inMessage;
    };
    const Case cases[] = {
        {"unknown audio codec", [](TOutputOptions& o) { o.AudioCodec = "nosuchcodec"; },
         "nosuchcodec"},
        {"codec that is not served", [](TOutputOptions& o) { o.AudioCodec = "libamr_nb"; },
         "libamr_nb"},
        {"audio codec as video", [](TOutputOptions& o) { o.VideoCodec = "aac"; }, "aac"},
        {"channels the encoder refuses",
         [](TOutputOptions& o) {
             o.AudioCodec = "mp2";
             o.AudioChannels = 7;
         },
         "mp2"},
        {"unknown extra option", [](TOutputOptions& o) { o.ExtOptions = "nonsense=1"; },
         "nonsense"},
        {"unknown filter", [](TOutputOptions& o) { o.VideoFilters = "nosuchfilter=3"; },
         "nosuchfilter"},
        {"unknown format", [](TOutputOptions& o) { o.FileFormat = "nosuchformat"; },
         "nosuchformat"},
        {"crop larger than the picture", [](TOutputOptions& o) { o.LeftCrop = 400; }, "filter"},
        {"bad frame size", [](TOutputOptions& o) { o.FrameSize = "axb"; }, "axb"},
        {"unknown preset", [](TOutputOptions& o) { o.VideoPreset = "nosuchpreset"; },
         "nosuchpreset"},
    };
    TempDir dir;
    TFFmpegEncoder enc;
    int n = 0;
    for (const Case& c : cases) {
        enc.AddTask(SharedClips().small);
        TOutputOptions o = Mpeg4();
        c.set(o);
        enc.SetOutputFile(n, dir.File(QString("bad%1.mp4").arg(n)), o);
        ++n;
    }
    enc.AddTask(SharedClips().small);
    enc.SetOutputFile(n, dir.File("good.mp4"), Mpeg4());
    const auto r = RunBatch(enc);
    // n failed tasks, the good task, and the batch's end.
    ASSERT_EQ(r.terminates.size(), size_t(n + 2));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(r.terminates[i].Failed);
        EXPECT_FALSE(r.terminates[i].Finished);
        EXPECT_TRUE(r.terminates[i].ErrorText.contains(cases[i].inMessage, Qt::CaseInsensitive))
            << r.terminates[i].ErrorText.toStdString();
    }
    EXPECT_TRUE(r.terminates[n].Finished);
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"good.mp4"});
}

// Each priority is read from inside the conversion, in the hook on frame 0. On Linux, getpriority
// with a thread id gives that thread's nice value, and sched_getscheduler(0) the calling thread's
// policy. The skip is needed because the expected nice values assume the tests start at 0.
TEST(EncoderControl, ThreadPriorityAppliesToTheConversionThread) {
    EnsureApp();
    if (getpriority(PRIO_PROCESS, 0) != 0) GTEST_SKIP() << "the tests already run niced";
    struct Case {
        TThreadPriority priority;
        int nice;
        int policy;
    };
    for (const Case& c : {Case{TThreadPriority::Lower, 5, SCHED_OTHER},
                          Case{TThreadPriority::Lowest, 10, SCHED_OTHER},
                          Case{TThreadPriority::Idle, 0, SCHED_IDLE}}) {
        TempDir dir;
        TFFmpegEncoder enc;
        enc.ThreadPriority = c.priority;
        enc.AddTask(SharedClips().small);
        TOutputOptions o = Mpeg4();
        o.VideoHook = true;
        enc.SetOutputFile(0, dir.File("out.mp4"), o);
        // Neither start value is expected by any case, so a hook that never ran fails the checks.
        std::atomic<int> nice{-100}, policy{-1};
        enc.OnCustomHook = [&](THookInfo& h) {
            if (h.FrameCounter) return;
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            policy = sched_getscheduler(0);
        };
        RunBatch(enc);
        EXPECT_EQ(nice.load(), c.nice);
        EXPECT_EQ(policy.load(), c.policy);
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);  // the caller's thread is left alone
}

// One input frame that the frame-rate stage turns into hundreds of thousands
// (the frames of a file are 50 minutes apart, the output has 240 a second):
// progress keeps coming while those copies are encoded, and a stop ends the
// task in the middle of them.
TEST(EncoderControl, ProgressAndStopWhileOneFrameBecomesMany) {
    // The source's three frames are 3000 s apart (setpts N*3000/TB), and passthrough keeps those
    // stamps. At 240 frames a second each gap becomes 3000 * 240 = 720000 copies.
    EnsureApp();
    TempDir dir;
    const QString source = dir.File("gaps.mkv");
    const auto made = fw::test::RunProgram(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=1:duration=3", "-vf",
         "setpts=N*3000/TB", "-fps_mode", "passthrough", "-c:v", "mpeg4", source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    TFFmpegEncoder enc;
    enc.ProgressInterval = 50;
    ASSERT_EQ(enc.AddTask(source), 0) << enc.LastError().toStdString();
    TOutputOptions o = Mpeg4();
    o.FrameRate = "240";
    enc.SetOutputFile(0, dir.File("out.mp4"), o);
    std::vector<TProgressInfo> progress;
    std::vector<TTerminateInfo> ends;
    enc.OnProgress = [&](const TProgressInfo& p) { progress.push_back(p); };
    enc.OnTerminate = [&](const TTerminateInfo& t) { ends.push_back(t); };
    enc.StartTask(1);
    // A few reports, all from within the first gap (its 720000 copies take
    // far longer than these reports).
    ASSERT_TRUE(SpinUntil([&] { return progress.size() >= 5; }, 20000))
        << progress.size() << " progress reports";
    EXPECT_GT(progress.back().FrameCounter, progress.front().FrameCounter);
    // 3000 s in microseconds: every report so far still lies within the first gap.
    EXPECT_LT(progress.back().CurrentTime, 3000LL * 1000000);
    enc.StopTasks(false);
    // Two events: the stopped task's own, then the batch's end.
    ASSERT_TRUE(SpinUntil([&] { return ends.size() == 2; }, 10000)) << "the stop was not heard";
    EXPECT_FALSE(ends[0].Finished);
    EXPECT_FALSE(ends[0].Failed);
    // The output is gone and only the generated source remains.
    EXPECT_TRUE(FilesIn(dir.Path()) == QStringList{"gaps.mkv"})
        << FilesIn(dir.Path()).join(' ').toStdString();
}
