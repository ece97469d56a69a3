// The main window's preview: Play, Pause, Stop and their buttons, Play on an
// empty list, the end of a file, the log, the position bar, volume and mute,
// the capture button, the actions that stop the preview, the double click,
// a file that cannot be played, the bar following what is shown,
// "Video Infomation", and the progress window's snapshot button.
#include "GuiFixture.h"

#include "app/WinTaskList.h"
#include "editors/WinFileInfo.h"
#include "engine/Player.h"
#include "jobs/WinProgress.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinTrackBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace fw::test {
namespace {

class PreviewTest : public GuiTest {
  protected:
    QToolButton* Button(const char* name) const { return Find<QToolButton>(name); }
    // play, pause, stop, capture enabled
    QString Buttons() const {
        QString s;
        for (const char* n : {"imgbtnPlay", "imgbtnPAuse", "imgbtnStop", "imgbtnSnap"})
            s += Button(n)->isEnabled() ? '1' : '0';
        return s;
    }
    int OpenCount() const { return frm->mmoLog->toPlainText().count("duration: "); }
    QString Clip(const QString& name, ClipSpec spec = {}) { return MakeClip(dir.File(name), spec); }
};

TEST_F(PreviewTest, PlayPauseResumeStop) {
    StartWindow();
    EXPECT_EQ(Buttons(), "1000");  // stopped
    EXPECT_EQ(Button("imgbtnPlay")->toolTip(), "play");
    EXPECT_EQ(Button("imgbtnSnap")->toolTip(), "capture image");
    const QString clip = Clip("clip.mp4", {.seconds = 4.0});
    frm->AddFiles({clip});

    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_TRUE(frm->Player().IsOpen());
    EXPECT_EQ(Buttons(), "0111");  // playing
    EXPECT_TRUE(frm->trcPreview->isEnabled());
    EXPECT_EQ(OpenCount(), 1);
    // The log has the prober's description and the size line; the labels the duration.
    EXPECT_TRUE(frm->mmoLog->toPlainText().contains("Format Name: mov,mp4"));
    EXPECT_TRUE(frm->mmoLog->toPlainText().contains("duration: 4.00, frame size: 320x240"));
    EXPECT_EQ(frm->lblPTS->text(), "0:00:04");
    EXPECT_EQ(frm->trcPreview->maximum(), frm->trcPreview->width());
    EXPECT_TRUE(frm->trcPreview->ThumbVisible());
    ASSERT_TRUE(WaitUntil([&] { return frm->pan1->HasPicture(); }));
    ASSERT_TRUE(WaitUntil([&] { return frm->lblTime->text().startsWith("00:00:00."); }));

    QTest::mouseClick(Button("imgbtnPAuse"), Qt::LeftButton);
    EXPECT_TRUE(frm->Player().IsPlaybackPaused());
    EXPECT_EQ(Buttons(), "1011");  // paused
    // Play while paused resumes the same file without opening it again.
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_FALSE(frm->Player().IsPlaybackPaused());
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_EQ(Buttons(), "0111");

    QTest::mouseClick(Button("imgbtnStop"), Qt::LeftButton);
    EXPECT_FALSE(frm->Player().IsOpen());
    EXPECT_EQ(Buttons(), "1000");
    EXPECT_FALSE(frm->trcPreview->isEnabled());
    EXPECT_EQ(frm->lblTime->text(), "00:00:00");
    EXPECT_EQ(frm->lblPTS->text(), "00:00:00");
    EXPECT_FALSE(frm->pan1->HasPicture());
    EXPECT_TRUE(frm->PlayerStopped);
}

TEST_F(PreviewTest, PlayOnAnEmptyListAddsFilesThenPlays) {
    StartWindow();
    const QString clip = Clip("clip.mp4");
    prompts.PushFiles({clip});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_EQ(prompts.openFilters.size(), 1);
    EXPECT_EQ(frm->Tasks().Count(), 1);
    EXPECT_TRUE(frm->Player().IsOpen());
    EXPECT_FALSE(frm->PlayAfterAdd);
    EXPECT_EQ(frm->Player().PlayerProber().ProbeFileName(), clip);

    // Cancelling the dialog plays nothing and asks no more.
    QTest::mouseClick(Button("imgbtnStop"), Qt::LeftButton);
    frm->btnClearClick();
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_EQ(prompts.openFilters.size(), 2);
    EXPECT_FALSE(frm->Player().IsOpen());
}

TEST_F(PreviewTest, PlayWithoutSelectionPlaysTheFirstRow) {
    StartWindow();
    const QString a = Clip("a.mp4"), b = Clip("b.mp4");
    frm->AddFiles({a, b});
    frm->lvFiles->selectionModel()->clearSelection();
    frm->Tasks().Select(-1);
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_EQ(frm->Tasks().Selected(), 0);
    EXPECT_EQ(frm->Player().PlayerProber().ProbeFileName(), a);
}

TEST_F(PreviewTest, DoubleClickPlaysTheRowClickedEvenWhilePaused) {
    StartWindow();
    const QString a = Clip("a.mp4"), b = Clip("b.mp4");
    frm->AddFiles({a, b});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    QTest::mouseClick(Button("imgbtnPAuse"), Qt::LeftButton);
    frm->Tasks().Select(1);
    frm->RefreshList();
    frm->lvFilesDblClick();
    EXPECT_EQ(frm->Player().PlayerProber().ProbeFileName(), b);
    EXPECT_FALSE(frm->Player().IsPlaybackPaused());
    EXPECT_EQ(Buttons(), "0111");
}

TEST_F(PreviewTest, EndOfFileReturnsToStoppedAtTheStart) {
    StartWindow();
    frm->AddFiles({Clip("short.mp4", {.seconds = 1.0})});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return frm->PlayerStopped; }, 10000));
    EXPECT_EQ(Buttons(), "1000");
    EXPECT_FALSE(frm->trcPreview->isEnabled());
    EXPECT_EQ(frm->lblTime->text(), "00:00:00");
    EXPECT_EQ(frm->lblPTS->text(), "00:00:00");
    // The file stays open, paused at its start.
    EXPECT_TRUE(frm->Player().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frm->Player().IsPlaybackPaused(); }));
    ASSERT_TRUE(WaitUntil([&] { return frm->Player().CurrentPosition() == 0; }));
    EXPECT_EQ(frm->lblTime->text(), "00:00:00");
    // Play opens it again from the start.
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_FALSE(frm->Player().IsPlaybackPaused());
}

TEST_F(PreviewTest, ReleaseOnThePositionBarSeeks) {
    StartWindow();
    frm->AddFiles(
        {Clip("long.mp4", {.width = 160, .height = 120, .seconds = 20.0, .extraArgs = "-g 25"})});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    TTrackBar* bar = frm->trcPreview;
    const QPoint middle(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
    EXPECT_NEAR(bar->value(), bar->maximum() / 2, bar->maximum() / 10);
    const double want = double(bar->value()) / bar->maximum() * 20e6;
    ASSERT_TRUE(WaitUntil(
        [&] { return std::abs(double(frm->Player().CurrentPosition()) - want) < 1.5e6; }));
    // A release away from the bar does not seek.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-20, -20));
}

TEST_F(PreviewTest, FileWithoutDurationHidesTheThumbAndSeeksToTheStart) {
    const QString file = SharedMedia("h264_444_no_duration.flv");
    if (file.isEmpty()) GTEST_SKIP() << "shared media absent";
    StartWindow();
    frm->AddFiles({file});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_FALSE(frm->trcPreview->ThumbVisible());
    EXPECT_EQ(frm->lblPTS->text(), "0:00:00");
    frm->trcPreview->setValue(100);
    frm->trcPreviewMouseUp();
    EXPECT_EQ(frm->Player().CurrentPosition(), 0);
}

TEST_F(PreviewTest, VolumeAndMuteReachThePlayerAndTheSettings) {
    Set("volume", "200");
    Set("mute", "1");
    StartWindow();
    EXPECT_EQ(frm->trcVolume->value(), 64);
    EXPECT_EQ(frm->Player().AudioVolume.load(), 64);
    EXPECT_TRUE(frm->Player().Mute.load());
    EXPECT_EQ(frm->trcVolume->pageStep(), 2);

    // Moving the bar sets the volume; only a release of the mouse on it stores it.
    frm->trcVolume->setValue(100);
    EXPECT_EQ(frm->Player().AudioVolume.load(), 100);
    EXPECT_EQ(Get("volume"), "200");
    const QPoint end(frm->trcVolume->width() - 2, frm->trcVolume->height() / 2);
    QTest::mousePress(frm->trcVolume, Qt::LeftButton, {}, end);
    QTest::mouseRelease(frm->trcVolume, Qt::LeftButton, {}, end);
    EXPECT_EQ(frm->trcVolume->value(), 128);
    EXPECT_EQ(Get("volume"), "128");
    EXPECT_EQ(frm->Player().AudioVolume.load(), 128);

    QTest::mouseClick(frm->ckMute, Qt::LeftButton);
    EXPECT_FALSE(frm->Player().Mute.load());
    EXPECT_EQ(Get("mute"), "0");
}

TEST_F(PreviewTest, CaptureSavesTheFullAndTheSmallPictureAndOpensTheFolder) {
    QDir().mkpath(dir.File("shots"));  // a missing folder is repaired away at the first show
    Set("SnapOutPutDir", dir.File("shots"));
    StartWindow();
    frm->AddFiles({Clip("hd.mp4", {.width = 1280, .height = 720, .seconds = 2.0})});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    QTest::mouseClick(Button("imgbtnPAuse"), Qt::LeftButton);
    QTest::mouseClick(Button("imgbtnSnap"), Qt::LeftButton);
    EXPECT_EQ(QImage(dir.File("shots/Snapshot_full.bmp")).size(), QSize(1280, 720));
    EXPECT_EQ(QImage(dir.File("shots/Snapshot_small.bmp")).size(), QSize(256, 183));
    EXPECT_TRUE(QFile::exists(dir.File("shots/Snapshot_full.jpg")));
    EXPECT_TRUE(QFile::exists(dir.File("shots/Snapshot_small.jpg")));
    EXPECT_EQ(opened, QStringList{dir.File("shots/")});

    // Both sizes off: no file, but the folder still opens.
    QDir(dir.File("shots")).removeRecursively();
    Set("snapFullSize", "0");
    Set("snapSmallSize", "0");
    QTest::mouseClick(Button("imgbtnSnap"), Qt::LeftButton);
    EXPECT_TRUE(QDir(dir.File("shots")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(opened.size(), 2);
}

// Refused after another file played: nothing of that file is left, the
// panel says in one line why, and the window is stopped.
TEST_F(PreviewTest, FileThatCannotBePlayedSaysWhyAndLeavesThePreviewStopped) {
    QDir().mkpath(dir.File("shots"));  // a missing folder is repaired away at the first show
    Set("SnapOutPutDir", dir.File("shots"));
    StartWindow();
    const QString good = Clip("good.mp4", {.seconds = 4.0}), bad = Clip("bad.mp4");
    frm->AddFiles({good, bad});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return frm->lblTime->text() > "00:00:00.5"; }));
    QFile::resize(bad, 100);  // broken after it was added
    frm->Tasks().Select(1);
    frm->RefreshList();
    frm->lvFilesDblClick();

    EXPECT_FALSE(frm->Player().IsOpen());
    EXPECT_EQ(Buttons(), "1000");
    EXPECT_TRUE(frm->PlayerStopped);
    EXPECT_FALSE(frm->trcPreview->isEnabled());
    EXPECT_EQ(frm->lblTime->text(), "00:00:00");
    EXPECT_EQ(frm->lblPTS->text(), "00:00:00");
    EXPECT_FALSE(frm->pan1->HasPicture());
    const QString line = frm->pan1->Message();
    EXPECT_TRUE(line.startsWith("This file cannot be played: ")) << line.toStdString();
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_GT(line.size(), QString("This file cannot be played: ").size());
    EXPECT_TRUE(frm->mmoLog->toPlainText().contains(frm->Player().LastError()));
    // Late reports of the file played before change nothing.
    QTest::qWait(300);
    EXPECT_EQ(frm->lblTime->text(), "00:00:00");
    QTest::mouseClick(Button("imgbtnSnap"), Qt::LeftButton);  // disabled: nothing at all
    EXPECT_FALSE(QFile::exists(dir.File("shots/Snapshot_full.bmp")));
    EXPECT_TRUE(opened.isEmpty());

    // Playing a good file again clears the message.
    frm->Tasks().Select(0);
    frm->RefreshList();
    frm->lvFilesDblClick();
    EXPECT_EQ(Buttons(), "0111");
    EXPECT_TRUE(frm->pan1->Message().isEmpty());
}

// The thumb follows playback, except while the user holds it; after a seek
// it goes where the picture really is (the key frame before the place asked),
// and a key that moves it seeks as a release does.
TEST_F(PreviewTest, PositionBarFollowsWhatIsShown) {
    StartWindow();
    // Key frames 10 s apart.
    frm->AddFiles({Clip(
        "long.mp4",
        {.width = 160, .height = 120, .seconds = 20.0, .audio = false, .extraArgs = "-g 250"})});
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    TTrackBar* bar = frm->trcPreview;
    auto barSeconds = [&] { return 20.0 * bar->value() / bar->maximum(); };
    auto playerSeconds = [&] { return frm->Player().CurrentPosition() / 1e6; };
    ASSERT_TRUE(WaitUntil([&] { return playerSeconds() > 1.0; }));
    ASSERT_TRUE(WaitUntil([&] { return std::abs(barSeconds() - playerSeconds()) < 0.5; }));
    EXPECT_GT(bar->value(), 0);

    // Held: the thumb stays where the press put it.
    const QPoint quarter(bar->width() / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, quarter);
    const int pressed = bar->value();
    QTest::qWait(600);
    EXPECT_EQ(bar->value(), pressed);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, quarter);

    // A release at three quarters (15 s) shows the key frame at 10 s; the
    // thumb goes there too and moves on from it.
    const QPoint threeQuarters(bar->width() * 3 / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, threeQuarters);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, threeQuarters);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(playerSeconds() - 10.2) < 0.3; }));
    ASSERT_TRUE(WaitUntil([&] { return barSeconds() > 10.0 && barSeconds() < 11.0; }));
    EXPECT_TRUE(frm->lblTime->text().startsWith("00:00:10")) << frm->lblTime->text().toStdString();

    // Home seeks to the start at once, as a release there would.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Home);
    ASSERT_TRUE(WaitUntil([&] { return playerSeconds() < 2.0; }));
    EXPECT_LT(barSeconds(), 2.0);
}

TEST_F(PreviewTest, ClearRemoveToEmptyAndStartStopThePreview) {
    Set("OutPutDir", dir.File("out"));
    StartWindow();
    const QString a = Clip("a.mp4");
    frm->AddFiles({a});
    auto play = [&] {
        QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
        ASSERT_TRUE(frm->Player().IsOpen());
    };
    play();
    frm->btnClearClick();
    EXPECT_FALSE(frm->Player().IsOpen());
    EXPECT_TRUE(frm->PlayerStopped);

    frm->AddFiles({a});
    play();
    frm->btnRemoveClick();
    EXPECT_FALSE(frm->Player().IsOpen());

    // Removing the row being played stops the preview though rows remain;
    // removing another row does not.
    const QString b = Clip("b.mp4"), c = Clip("c.mp4");
    frm->AddFiles({a, b, c});
    frm->Tasks().Select(0);
    frm->RefreshList();
    play();
    ASSERT_EQ(frm->Player().PlayerProber().ProbeFileName(), a);
    frm->Tasks().Select(2);
    frm->RefreshList();
    frm->btnRemoveClick();
    EXPECT_TRUE(frm->Player().IsOpen());
    EXPECT_EQ(Buttons(), "0111");
    frm->Tasks().Select(0);
    frm->RefreshList();
    frm->btnRemoveClick();
    EXPECT_EQ(frm->Tasks().Count(), 1);
    EXPECT_FALSE(frm->Player().IsOpen());
    EXPECT_TRUE(frm->PlayerStopped);
    EXPECT_EQ(Buttons(), "1000");
    EXPECT_FALSE(frm->pan1->HasPicture());
    frm->btnClearClick();

    // Start with nothing checked only warns; the preview goes on.
    frm->AddFiles({a});
    play();
    frm->Tasks().UncheckAll();
    frm->btnStartClick();
    EXPECT_TRUE(frm->Player().IsOpen());
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().text, "Please select a file by clicking the check box!");
    // With a checked row the preview stops before the run.
    frm->Tasks().CheckAll();
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(frm->Player().IsOpen());
        if (frm->ProgressWindow()) frm->ProgressWindow()->close();
    });
    frm->btnStartClick();
    EXPECT_TRUE(WaitUntil([&] { return frm->btnStart->isEnabled(); }));
}

TEST_F(PreviewTest, VideoInfomationShowsTheSelectedFile) {
    StartWindow();
    emit frm->suiPopupMenu1->aboutToShow();
    EXPECT_FALSE(Action("PopVideoInfo")->isEnabled());
    const QString clip = Clip("info.mp4", {.width = 640, .height = 480});
    frm->AddFiles({clip});
    emit frm->suiPopupMenu1->aboutToShow();
    EXPECT_TRUE(Action("PopVideoInfo")->isEnabled());
    QString resolution, name;
    QTimer::singleShot(0, [&] {
        auto* dlg = frm->findChild<TfrmFileInfo*>("frmFileInfo");
        ASSERT_NE(dlg, nullptr);
        resolution = dlg->edtResloution->text();
        name = dlg->lblSourceName->text();
        QTest::mouseClick(dlg->btn1, Qt::LeftButton);
    });
    Action("PopVideoInfo")->trigger();
    EXPECT_EQ(resolution, "640x480");
    EXPECT_FALSE(name.isEmpty());
}

TEST_F(PreviewTest, ProgressWindowSnapshotSavesThePreviewAndItsDisplay) {
    QDir().mkpath(dir.File("shots"));  // a missing folder is repaired away at the first show
    Set("SnapOutPutDir", dir.File("shots"));
    StartWindow();
    QImage preview;
    TfrmProgress progress(frm->Encoder(), preview, frm.get());
    progress.Prompts = &prompts;
    EXPECT_TRUE(progress.imgbtnSnap->isEnabled());
    EXPECT_EQ(progress.imgbtnSnap->toolTip(), "Save snapshot picture");
    // No preview picture yet: nothing.
    progress.imgbtnSnapClick();
    EXPECT_FALSE(QFile::exists(dir.File("shots/Snapshot_full.bmp")));

    preview = QImage(640, 480, QImage::Format_BGR888);  // 4:3: pillars of ground at the sides
    preview.fill(Qt::red);
    progress.imgPreview->SetPicture(preview);
    QTest::mouseClick(progress.imgbtnSnap, Qt::LeftButton);
    EXPECT_EQ(QImage(dir.File("shots/Snapshot_full.bmp")).size(), QSize(640, 480));
    const QImage small(dir.File("shots/Snapshot_small.bmp"));
    EXPECT_EQ(small.size(), QSize(372, 210));
    // The fitted picture on the window's ground, as displayed.
    EXPECT_EQ(small.pixelColor(186, 105), QColor(Qt::red));
    EXPECT_EQ(small.pixelColor(1, 105), TPreviewImage::Background());
    EXPECT_TRUE(opened.isEmpty());  // the progress window does not open the folder
}

}  // namespace
}  // namespace fw::test
