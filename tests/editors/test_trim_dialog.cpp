// The trim editor's window on generated clips: what a showing shows, marks
// set from the playing position, what "Ok" stores in the record and the
// column, reopening, Cancel, the bar's drag guard, the end of the file, a
// file that cannot be opened and one without a duration.
#include "EditorFixture.h"

#include "editors/TrimRange.h"
#include "editors/WinTrim.h"
#include "engine/Player.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinTrackBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace fw::test {
namespace {

constexpr int64_t kSec = 1000000;

class TrimTest : public EditorTest {
  protected:
    TfrmTrim dlg;

    void TearDown() override {
        if (dlg.isVisible()) dlg.reject();
    }

    void Open(int row) {
        tasks.Select(row);
        dlg.FormShow(tasks);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    // Pauses, then seeks as a release on the bar at `value` does, and waits
    // for the picture there.
    void SeekBarTo(int value) {
        if (!dlg.Player().IsPlaybackPaused()) QTest::mouseClick(dlg.imgbtnpause, Qt::LeftButton);
        const int64_t shown = dlg.Player().Stats().SeeksShown;
        dlg.trcPreview->setValue(value);
        dlg.trcPreviewMouseUp();
        ASSERT_TRUE(WaitUntil([&] { return dlg.Player().Stats().SeeksShown > shown; }));
        QTest::qWait(50);  // the position report of the picture
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // play, pause enabled
    QString Buttons() const {
        return QString(dlg.imgbtnPlay->isEnabled() ? "1" : "0") +
               (dlg.imgbtnpause->isEnabled() ? "1" : "0");
    }
};

TEST_F(TrimTest, WholeRangeThenTenToTwentyFiveSecondsOfSixtyAndReopening) {
    const int row = AddRow(MakeCodedClip(env.dir.File("sixty.mp4"), 60.0, 10, {160, 120}));
    Open(row);
    EXPECT_EQ(dlg.size(), QSize(598, 460));
    EXPECT_EQ(dlg.windowTitle(), TrimTitle(Record(row).SourceFile));
    EXPECT_EQ(dlg.Duration, 60 * kSec);
    EXPECT_EQ(dlg.lblLength->text(), "Duration:    00:01:00.000");
    EXPECT_EQ(dlg.edtStart->text(), "00:00:00.000");
    EXPECT_EQ(dlg.edtTrimLength->text(), "00:01:00.000");
    EXPECT_EQ(dlg.trcPreview->maximum(), 568);
    EXPECT_EQ(dlg.trcPreview->SelStart(), 0);
    EXPECT_EQ(dlg.trcPreview->SelEnd(), 568);
    EXPECT_TRUE(dlg.trcPreview->ThumbVisible());
    EXPECT_EQ(Buttons(), "01");
    ASSERT_TRUE(WaitUntil([&] { return dlg.imgPreview->HasPicture(); }));

    // The whole file: no trim, the column the whole length.
    Click(dlg.btnOk);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Record(row).TrimStart, 0);
    EXPECT_EQ(Record(row).TrimLength, 0);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "60");

    // 10 to 25 s, marked at the pictures a release on the bar shows.
    Open(row);
    SeekBarTo(95);  // 10.03 s: the picture at 10 s
    EXPECT_EQ(dlg.Player().CurrentPosition(), 10 * kSec);
    const int startPlace = dlg.trcPreview->value();
    Click(dlg.btnSetStart);
    EXPECT_EQ(dlg.edtStart->text(), "00:00:10.000");
    SeekBarTo(237);
    const int endPlace = dlg.trcPreview->value();
    Click(dlg.btnSetEnd);
    EXPECT_EQ(dlg.edtTrimLength->text(), "00:00:25.000");
    // The marks on the bar are where its thumb was.
    EXPECT_EQ(dlg.trcPreview->SelStart(), startPlace);
    EXPECT_EQ(dlg.trcPreview->SelEnd(), endPlace);
    EXPECT_NEAR(startPlace, 94, 1);
    EXPECT_NEAR(endPlace, 236, 1);
    Click(dlg.btnOk);
    EXPECT_EQ(Record(row).TrimStart, 10 * kSec);
    EXPECT_EQ(Record(row).TrimLength, 15 * kSec);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "15");

    // Reopening shows the stored marks; Reset and Cancel write nothing.
    Open(row);
    EXPECT_EQ(dlg.edtStart->text(), "00:00:10.000");
    EXPECT_EQ(dlg.edtTrimLength->text(), "00:00:25.000");
    EXPECT_EQ(dlg.trcPreview->SelStart(), TrimBarPosition(10 * kSec, 60 * kSec, 568));
    EXPECT_EQ(dlg.trcPreview->SelEnd(), TrimBarPosition(25 * kSec, 60 * kSec, 568));
    Click(dlg.btnDefault);
    EXPECT_EQ(dlg.edtStart->text(), "00:00:00");
    EXPECT_EQ(dlg.edtTrimLength->text(), "00:01:00.000");
    EXPECT_EQ(dlg.trcPreview->SelEnd(), 568);
    Click(dlg.btnCancel);
    EXPECT_EQ(Record(row).TrimStart, 10 * kSec);
    EXPECT_EQ(Record(row).TrimLength, 15 * kSec);
    Open(row);
    dlg.close();  // the title bar's close
    EXPECT_EQ(Record(row).TrimLength, 15 * kSec);
    EXPECT_FALSE(dlg.Player().IsOpen());

    // The range never turns over: End at 4 s, then Start at 15 s takes the
    // end along to the end of the file; an end before the start takes the
    // start back to the beginning.
    Open(row);
    SeekBarTo(38);  // 4.01 s: the picture at 4 s
    Click(dlg.btnSetEnd);
    SeekBarTo(142);  // 15 s
    Click(dlg.btnSetStart);
    EXPECT_EQ(dlg.edtStart->text(), "00:00:15.000");
    EXPECT_EQ(dlg.edtTrimLength->text(), "00:01:00.000");
    EXPECT_EQ(dlg.trcPreview->SelEnd(), 568);
    Click(dlg.btnOk);
    EXPECT_EQ(Record(row).TrimStart, 15 * kSec);
    EXPECT_EQ(Record(row).TrimLength, 45 * kSec);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "45");
    Open(row);
    SeekBarTo(95);  // 10 s
    Click(dlg.btnSetEnd);
    EXPECT_EQ(dlg.edtStart->text(), "00:00:00.000");
    EXPECT_EQ(dlg.trcPreview->SelStart(), 0);
    Click(dlg.btnOk);
    EXPECT_EQ(Record(row).TrimStart, 0);
    EXPECT_EQ(Record(row).TrimLength, 10 * kSec);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "10");

    // Less than a millisecond: short of the end, and as a whole range.
    Open(row);
    dlg.MarkStart = 0;
    dlg.MarkEnd = 60 * kSec - 500;
    Click(dlg.btnOk);
    EXPECT_EQ(Record(row).TrimStart, 0);
    EXPECT_EQ(Record(row).TrimLength, 0);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "59");
    Open(row);
    dlg.MarkStart = 7 * kSec;
    dlg.MarkEnd = 7 * kSec + 999;
    Click(dlg.btnOk);
    EXPECT_EQ(Record(row).TrimStart, 7 * kSec);
    EXPECT_EQ(Record(row).TrimLength, 0);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "0");
}

// While the button is held playback leaves the thumb alone; the release
// seeks, and from then on the thumb shows where the picture really is.
TEST_F(TrimTest, ThePressOnTheBarHoldsTheThumbAndTheReleaseSeeks) {
    const int row = AddRow(MakeCodedClip(env.dir.File("twenty.mp4"), 20.0, 10, {160, 120}));
    Open(row);
    ASSERT_TRUE(WaitUntil([&] { return dlg.Player().CurrentPosition() > 0; }));
    TTrackBar* bar = dlg.trcPreview;
    const QPoint at(bar->width() * 3 / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    EXPECT_TRUE(dlg.Dragging);
    const int held = bar->value();
    EXPECT_NEAR(held, bar->maximum() * 3 / 4, bar->maximum() / 20);
    QTest::qWait(300);  // playback reports positions; the thumb stays
    EXPECT_EQ(bar->value(), held);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    EXPECT_FALSE(dlg.Dragging);
    const int64_t want = TrimSeekTarget(held, bar->maximum(), 20 * kSec);
    ASSERT_TRUE(
        WaitUntil([&] { return std::llabs(dlg.Player().CurrentPosition() - want) < 1500000; }));
    ASSERT_TRUE(WaitUntil([&] {
        return std::abs(bar->value() - TrimBarPosition(dlg.Player().CurrentPosition(), 20 * kSec,
                                                       bar->maximum())) <= 2;
    }));

    // A release off the bar ends the drag without a seek.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-40, -40));
    EXPECT_TRUE(WaitUntil([&] { return !dlg.Dragging; }, 2000));
    EXPECT_GT(dlg.Player().CurrentPosition(), want - 1500000);
}

TEST_F(TrimTest, TheEndOfTheFileRewindsAndKeepsTheMarks) {
    const int row = AddRow(MakeCodedClip(env.dir.File("short.mp4"), 1.0));
    Open(row);
    dlg.MarkStart = 300000;
    ASSERT_TRUE(WaitUntil([&] { return dlg.imgbtnPlay->isEnabled(); }, 15000));
    EXPECT_EQ(Buttons(), "10");
    EXPECT_FALSE(dlg.trcPreview->isEnabled());
    EXPECT_EQ(dlg.lblLength->text(), "00:00:00");
    EXPECT_EQ(dlg.MarkStart, 300000);
    EXPECT_TRUE(WaitUntil([&] { return dlg.Player().CurrentPosition() == 0; }));
    Click(dlg.imgbtnPlay);
    EXPECT_EQ(Buttons(), "01");
    EXPECT_TRUE(dlg.trcPreview->isEnabled());
    EXPECT_FALSE(dlg.Player().IsPlaybackPaused());
}

TEST_F(TrimTest, OkAfterAFileThatDidNotOpenWritesNothing) {
    const int good = AddRow(MakeCodedClip(env.dir.File("good.mp4"), 4.0));
    TlvFilesRecord trimmed;
    trimmed.TrimStart = 3 * kSec;
    trimmed.TrimLength = 4 * kSec;
    const int bad = AddRow(MakeGarbageFile(env.dir.File("bad.mp4")), trimmed);
    tasks.Row(bad).TrimmedLength = "4";

    // A showing of the good file leaves marks behind in the dialog ...
    Open(good);
    SeekBarTo(300);
    Click(dlg.btnSetStart);
    Click(dlg.btnCancel);
    // ... which never reach the other row.
    Open(bad);
    EXPECT_FALSE(dlg.FileOpened());
    EXPECT_EQ(Buttons(), "00");
    EXPECT_EQ(dlg.lblPTS->text(), "Cannot play the file.");
    EXPECT_FALSE(dlg.lblPTS->toolTip().isEmpty());
    EXPECT_TRUE(dlg.edtStart->text().isEmpty());
    EXPECT_EQ(dlg.windowTitle(), "Trim");
    Click(dlg.btnDefault);
    Click(dlg.btnOk);
    EXPECT_EQ(Record(bad).TrimStart, 3 * kSec);
    EXPECT_EQ(Record(bad).TrimLength, 4 * kSec);
    EXPECT_EQ(tasks.Row(bad).TrimmedLength, "4");
}

TEST_F(TrimTest, AFileWithoutADurationOpensAndKeepsItsRecordSound) {
    // A raw MPEG-4 stream carries no duration.
    const QString file =
        MakeCodedClip(env.dir.File("raw.m4v"), 3.0, 10, {320, 240}, 1, {"-f", "m4v"});
    const int row = AddRow(file);
    tasks.Row(row).TrimmedLength = "0";
    Open(row);
    ASSERT_TRUE(dlg.FileOpened());
    if (dlg.Duration > 0) GTEST_SKIP() << "this engine finds a duration in a raw stream";
    EXPECT_FALSE(dlg.trcPreview->ThumbVisible());
    EXPECT_EQ(dlg.trcPreview->SelEnd(), 0);
    ASSERT_TRUE(WaitUntil([&] { return dlg.imgPreview->HasPicture(); }));
    // Playback reports positions without moving the hidden thumb anywhere.
    ASSERT_TRUE(WaitUntil([&] { return dlg.Player().CurrentPosition() > 1 * kSec; }));
    EXPECT_EQ(dlg.trcPreview->value(), 0);
    Click(dlg.btnSetStart);
    const int64_t start = dlg.MarkStart;
    EXPECT_GT(start, 0);
    Click(dlg.btnOk);
    // The start is kept; no length is made up and the column stays.
    EXPECT_EQ(Record(row).TrimStart, start);
    EXPECT_EQ(Record(row).TrimLength, 0);
    EXPECT_EQ(tasks.Row(row).TrimmedLength, "0");
}

TEST_F(TrimTest, ALongPathIsShortenedInTheTitle) {
    const QString folder = env.dir.File(QString(60, 'f'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int row = AddRow(MakeCodedClip(folder + "/clip.mp4", 1.0));
    Open(row);
    EXPECT_EQ(dlg.windowTitle().toStdString(),
              ("Trim   " + Record(row).SourceFile.left(50) + "...mp4  ").toStdString());
}

}  // namespace
}  // namespace fw::test
