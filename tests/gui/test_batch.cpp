// Whole batches converted from the window: "&Start" with generated clips, the
// modal progress window with its labels and preview, Pause, Resume, Cancel,
// the after-batch actions, a file that fails in the middle of a batch and
// several files converting at once.
#include "BatchFixture.h"

#include "app/WinTaskList.h"
#include "engine/Encoder.h"
#include "jobs/WinProgress.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace fw::test {
namespace {

// A batch of four, two at a time: two rows show their own percentage at the
// same moment while the other two wait; Cancel stops both and leaves no file,
// finished or not, in the output folder.
TEST_F(BatchTest, XServerFourRowsTwoAtATimeThenCancel) {
    if (!OnXServer()) GTEST_SKIP() << "ctest runs it as GuiXServer under xvfb-run with xcb";
    Set("simultaneous", "2");
    QStringList clips;
    for (const char* name : {"one.mp4", "two.mkv", "three.mp4", "four.mkv"})
        clips << Clip(name, 30.0, 1280, 720);  // long enough that two overlap on any machine
    StartWindow();
    frm->AddFiles(clips);
    ASSERT_EQ(frm->Tasks().Count(), 4);

    static const QRegularExpression partial("^([0-9]|[1-9][0-9])%$");  // 0% to 99%
    QStringList seen;  // the four rows' Progress column when two ran side by side
    QString counts;
    bool cancelled = false;
    PressStart([&](TfrmProgress& w) {
        if (cancelled) return;
        QStringList column;
        int running = 0;
        for (int r = 0; r < 4; ++r) {
            column << frm->lvFiles->model()->index(r, 4).data().toString();
            running += partial.match(column.last()).hasMatch() ? 1 : 0;
        }
        if (running < 2) return;
        seen = column;
        counts = w.lblProgress->text();
        cancelled = true;
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    });
    ASSERT_TRUE(cancelled) << "two rows never progressed at once";
    EXPECT_TRUE(partial.match(seen[0]).hasMatch() && partial.match(seen[1]).hasMatch())
        << seen.join(' ').toStdString();
    EXPECT_EQ(seen[2], "");
    EXPECT_EQ(seen[3], "");
    EXPECT_EQ(counts, "0 done, 2 running, 2 waiting");

    EXPECT_FALSE(frm->ProgressWindow()->isVisible());
    EXPECT_EQ(frm->Encoder().TaskCount(), 0);
    EXPECT_TRUE(QDir(dir.File("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    for (int r = 0; r < 4; ++r) EXPECT_NE(frm->Tasks().Row(r).Progress, "100%") << r;
    EXPECT_TRUE(opened.isEmpty());  // the after-batch actions wait for a whole batch
    EXPECT_EQ(power.calls, 0);
}

TEST_F(BatchTest, TwoClipsFromStartToTheClosedProgressWindow) {
    Set("simultaneous", "1");  // one after the other: the labels end on the second
    const QString a = Clip("first.mp4", 2.0);
    const QString b = Clip("second.mkv", 2.0);
    StartWindow();
    frm->AddFiles({a, b});
    ASSERT_EQ(frm->Tasks().Count(), 2);

    bool wasModal = false;
    PressStart([&](TfrmProgress& w) {
        wasModal = wasModal || (w.isModal() && QApplication::activeModalWidget() == &w);
    });

    TfrmProgress* w = frm->ProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(w->size(), QSize(420, 460));
    EXPECT_EQ(w->windowTitle(), "Progress");
    // The labels keep what the last report of the run showed.
    EXPECT_EQ(w->lblProgress->text(), "2 done, 0 running, 0 waiting");
    EXPECT_EQ(w->lblOutput->text(), b);
    EXPECT_FALSE(frm->PreviewPicture().isNull());
    EXPECT_TRUE(w->lblSize->text().endsWith(" kb"));
    EXPECT_TRUE(w->lblLength->text().endsWith(" Second"));
    EXPECT_EQ(w->progbarFile->value(), 100);

    EXPECT_EQ(Outputs(), QStringList({"first_(new).mp4", "second_(new).mp4"}));
    for (const QString& f : Outputs()) {
        const auto probe = Ffprobe(dir.File("out/" + f));
        EXPECT_EQ(probe.value("stream.0.codec_type"), "video") << f.toStdString();
    }
    EXPECT_EQ(frm->Tasks().Row(0).Progress, "100%");
    EXPECT_EQ(frm->Tasks().Row(1).Progress, "100%");
    EXPECT_EQ(frm->lvFiles->model()->index(1, 4).data().toString(), "100%");
    // The output folder is opened (the box is checked at every show); the
    // machine is not switched off.
    EXPECT_EQ(opened, QStringList({dir.File("out")}));
    EXPECT_EQ(power.calls, 0);
    for (const char* b : {"btnAdd", "btnRemove", "btnClear", "btnStart"})
        EXPECT_TRUE(Find<QToolButton>(b)->isEnabled()) << b;
    EXPECT_EQ(frm->Encoder().TaskCount(), 0);
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A second batch never overwrites the first one's files; the power-off
    // box is honoured through the platform service.
    PressStart([&](TfrmProgress& w) {
        w.ckShutDown->setChecked(true);
        w.ckOpen->setChecked(false);
    });
    EXPECT_EQ(Outputs().size(), 4);
    EXPECT_TRUE(Outputs().contains("first_(new_1).mp4"));
    EXPECT_EQ(power.calls, 1);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(BatchTest, OnlyCheckedRowsAndAWarningWithoutAny) {
    const QString a = Clip("a.mp4", 1.0);
    const QString b = Clip("b.mp4", 1.0);
    const QString c = Clip("c.mp4", 1.0);
    StartWindow();
    frm->AddFiles({a, b, c});
    Action("UncheckAll1")->trigger();
    PressStart();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, "Warning");
    EXPECT_EQ(prompts.messages[0].text, "Please select a file by clicking the check box!");
    EXPECT_EQ(frm->ProgressWindow(), nullptr);

    frm->Tasks().SetChecked(0, true);
    frm->Tasks().SetChecked(2, true);
    PressStart();
    EXPECT_EQ(frm->CurrentRun().TaskToRow, QList<int>({0, 2}));
    EXPECT_EQ(Outputs(), QStringList({"a_(new).mp4", "c_(new).mp4"}));
    EXPECT_EQ(frm->Tasks().Row(1).Progress, "");
}

TEST_F(BatchTest, PauseResumeAndCancel) {
    const QString a = Clip("long1.mp4", 20.0, 640, 480);
    const QString b = Clip("long2.mp4", 20.0, 640, 480);
    StartWindow();
    frm->AddFiles({a, b});

    enum { Running, Paused, Resumed, Done } state = Running;
    bool pausedOk = false, resumedOk = false;
    QString timeWhenPaused;
    QElapsedTimer since;
    PressStart([&](TfrmProgress& w) {
        switch (state) {
            case Running:
                if (w.lblTime->text().isEmpty()) return;
                QTest::mouseClick(w.btnPause, Qt::LeftButton);
                pausedOk = frm->Encoder().IsPaused() && !w.btnPause->isEnabled() &&
                           w.btnResume->isEnabled();
                since.start();
                state = Paused;
                return;
            case Paused:
                if (since.elapsed() < 150) {
                    timeWhenPaused = w.lblTime->text();
                    return;
                }
                if (since.elapsed() < 700) {
                    pausedOk = pausedOk && w.lblTime->text() == timeWhenPaused;
                    return;
                }
                QTest::mouseClick(w.btnResume, Qt::LeftButton);
                resumedOk = !frm->Encoder().IsPaused() && w.btnPause->isEnabled() &&
                            !w.btnResume->isEnabled();
                state = Resumed;
                return;
            case Resumed:
                QTest::mouseClick(w.btnCancel, Qt::LeftButton);
                state = Done;
                return;
            case Done:
                return;
        }
    });
    EXPECT_EQ(state, Done);
    EXPECT_TRUE(pausedOk);
    EXPECT_TRUE(resumedOk);
    EXPECT_FALSE(frm->ProgressWindow()->isVisible());
    // Nothing reached its end: no "100%", no file left behind, no after-batch action.
    EXPECT_NE(frm->Tasks().Row(0).Progress, "100%");
    EXPECT_NE(frm->Tasks().Row(1).Progress, "100%");
    EXPECT_NE(frm->Tasks().Row(0).Progress, "Failed");
    EXPECT_TRUE(QDir(dir.File("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(power.calls, 0);
    EXPECT_TRUE(Find<QToolButton>("btnStart")->isEnabled());

    // Closing the window by its title bar (or Escape) cancels as well.
    PressStart([&](TfrmProgress& w) {
        if (!w.lblTime->text().isEmpty()) QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_FALSE(frm->ProgressWindow()->isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BatchTest, AFailingFileInTheMiddleIsMarkedAndTheBatchGoesOn) {
    const QString a = Clip("a.mp4", 1.0);
    const QString broken = Clip("broken.mp4", 1.0);
    const QString c = Clip("c.mp4", 1.0);
    StartWindow();
    frm->AddFiles({a, broken, c});
    ASSERT_EQ(frm->Tasks().Count(), 3);
    // The middle file is damaged after it was added.
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, '\x5a'));
    }
    PressStart();

    EXPECT_EQ(frm->Tasks().Row(0).Progress, "100%");
    EXPECT_EQ(frm->Tasks().Row(2).Progress, "100%");
    EXPECT_EQ(frm->Tasks().Row(1).Progress, "Failed");
    const QString tip = frm->lvFiles->model()->index(1, 4).data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(tip.isEmpty());
    // The log names the file and the reason.
    EXPECT_TRUE(
        frm->mmoLog->toPlainText().contains(frm->Tasks().Row(1).Caption + ": failed: " + tip))
        << frm->mmoLog->toPlainText().toStdString();
    EXPECT_EQ(Outputs(), QStringList({"a_(new).mp4", "c_(new).mp4"}));
    EXPECT_EQ(opened.size(), 1);  // the after-batch actions ran once

    // A task that fails while converting is shown the same way.
    engine::TTerminateInfo failed;
    failed.TaskIndex = 0;
    failed.Finished = false;
    failed.Failed = true;
    failed.ErrorText = "Cannot write the output file";
    frm->CCAVCTerminate(failed);
    EXPECT_EQ(frm->lvFiles->model()->index(0, 4).data().toString(), "Failed");
    EXPECT_EQ(frm->lvFiles->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
              "Cannot write the output file");
    EXPECT_TRUE(frm->mmoLog->toPlainText().endsWith(frm->Tasks().Row(0).Caption +
                                                    ": failed: Cannot write the output file"));
}

// Where a failure sits does not decide the after-batch actions: with the
// last row failing they run once, as with a failure in the middle.
TEST_F(BatchTest, AFailingLastFileStillRunsTheAfterBatchActionsOnce) {
    const QString a = Clip("a.mp4", 1.0);
    const QString broken = Clip("broken.mp4", 1.0);
    StartWindow();
    frm->AddFiles({a, broken});
    ASSERT_EQ(frm->Tasks().Count(), 2);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, '\x5a'));
    }
    PressStart([](TfrmProgress& w) { w.ckShutDown->setChecked(true); });
    EXPECT_EQ(frm->Tasks().Row(1).Progress, "Failed");
    EXPECT_EQ(Outputs(), QStringList{"a_(new).mp4"});
    EXPECT_EQ(opened, QStringList({dir.File("out")}));
    EXPECT_EQ(power.calls, 1);
}

TEST_F(BatchTest, WhenNoRowCanBeRegisteredTheUserIsTold) {
    const QString a = Clip("gone.mp4", 1.0);
    StartWindow();
    frm->AddFiles({a});
    QFile::remove(a);
    PressStart();
    EXPECT_EQ(frm->ProgressWindow(), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.startsWith("No file could be converted:"));
    EXPECT_EQ(frm->Tasks().Row(0).Progress, "Failed");
}

}  // namespace
}  // namespace fw::test
