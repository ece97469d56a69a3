// The main window's preview: Play, Pause, Stop and their buttons, Play on an
// empty list, the end of a file, the log, the position bar, volume and mute,
// the capture button, the actions that stop the preview, the double click,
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

TEST_F(PreviewTest, FileThatCannotBePlayedLeavesTheReasonInTheLogAndNoPicture) {
    QDir().mkpath(dir.File("shots"));  // a missing folder is repaired away at the first show
    Set("SnapOutPutDir", dir.File("shots"));
    StartWindow();
    const QString clip = Clip("clip.mp4");
    frm->AddFiles({clip});
    QFile::resize(clip, 100);  // broken after it was added
    QTest::mouseClick(Button("imgbtnPlay"), Qt::LeftButton);
    EXPECT_FALSE(frm->Player().IsOpen());
    EXPECT_EQ(Buttons(), "0111");  // the buttons still say playing
    EXPECT_TRUE(frm->mmoLog->toPlainText().contains(frm->Player().LastError()));
    QTest::mouseClick(Button("imgbtnSnap"), Qt::LeftButton);  // no picture: nothing at all
    EXPECT_FALSE(QFile::exists(dir.File("shots/Snapshot_full.bmp")));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(Button("imgbtnStop"), Qt::LeftButton);
    EXPECT_EQ(Buttons(), "1000");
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
