// The crop editor's window on generated clips: the 1280x720 example, the
// spins and the rectangle kept in step, the 10-pixel minimum, drags that
// snap back, zeros, the zoom box, Cancel, reopening, a file without video,
// a file that cannot be opened, the preview following playback and the bar.
#include "EditorFixture.h"
#include "common/Corners.h"

#include "editors/WinCrop.h"
#include "editors/WinRectTracker.h"
#include "engine/Player.h"
#include "settings/FitRect.h"
#include "widgets/WinTrackBar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

namespace fw::test {
namespace {

class CropTest : public EditorTest {
  protected:
    std::unique_ptr<TfrmCrop> dlg;

    void TearDown() override {
        if (dlg && dlg->isVisible()) dlg->reject();
        dlg.reset();
    }
    // A new dialog for every showing, as the main window makes it.
    void Open(int row) {
        if (dlg && dlg->isVisible()) dlg->reject();
        dlg = std::make_unique<TfrmCrop>();
        tasks.Select(row);
        dlg->FormShow(tasks);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void Arrow(QSpinBox* spin, Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(spin, key);
    }
    // up, down, left, right as the boxes show them
    std::vector<int> Spins() const {
        return {dlg->spedUp->value(), dlg->spedDown->value(), dlg->spedLeft->value(),
                dlg->spedRight->value()};
    }
    // A drag of the rectangle given in dialog pixels; the events go to the
    // tracker at the place the pointer has on it at that moment.
    void Drag(QPoint from, QPoint to, int steps = 4) {
        TRectTracker* t = dlg->RectTracker;
        QTest::mousePress(t, Qt::LeftButton, {}, from - t->pos());
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(t, from + (to - from) * i / steps - t->pos());
        QTest::mouseRelease(t, Qt::LeftButton, {}, to - t->pos());
    }
    QRgb CanvasPixel(int x, int y) const { return dlg->imgPreview->Canvas().pixel(x, y); }
};

TEST_F(CropTest, The1280x720ExampleAndReopening) {
    TlvFilesRecord rec;
    rec.ZoomMode = "lbox";
    const int row = AddRow(MakeGridClip(env.dir.File("hd.mp4"), {1280, 720}, 1.0), rec);
    Open(row);
    EXPECT_EQ(dlg->size(), QSize(615, 435));
    EXPECT_EQ(dlg->windowTitle(), "Crop");
    EXPECT_EQ(dlg->Area().Rect(), QRect(13, 35, 368, 207));
    // The picture fills rows 22 to 230 of the light blue image.
    EXPECT_EQ(CanvasPixel(100, 21), TfrmCrop::kPreviewColour);
    EXPECT_NE(CanvasPixel(100, 22), TfrmCrop::kPreviewColour);
    EXPECT_NE(CanvasPixel(100, 230), TfrmCrop::kPreviewColour);
    EXPECT_EQ(CanvasPixel(100, 231), TfrmCrop::kPreviewColour);
    EXPECT_TRUE(dlg->RectTracker->isVisible());
    EXPECT_EQ(dlg->RectTracker->geometry(), QRect(13, 35, 368, 207));
    EXPECT_EQ(Spins(), std::vector<int>({0, 0, 0, 0}));
    EXPECT_TRUE(dlg->spedUp->isEnabled());
    EXPECT_EQ(dlg->lblSourceName->text().toStdString(), Record(row).SourceFile.toStdString());
    EXPECT_EQ(dlg->lblLength->text().toStdString(), "1.000 Second");
    EXPECT_FALSE(dlg->imgbtnPlay->isEnabled());
    EXPECT_TRUE(dlg->imgbtnpause->isEnabled());
    EXPECT_FALSE(dlg->lblNote->isVisible());

    // Up 10 and Left 3 by the arrows move the rectangle's sides.
    Arrow(dlg->spedUp, Qt::Key_Up, 10);
    Arrow(dlg->spedLeft, Qt::Key_Up, 3);
    EXPECT_EQ(dlg->RectTracker->geometry(), QRect(16, 45, 365, 197));
    Click(dlg->btnOk);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Record(row).CropTop, 34);   // 10 x 720 / 207 = 34.78: 35, made even
    EXPECT_EQ(Record(row).CropLeft, 10);  // 3 x 1280 / 368 = 10.43
    EXPECT_EQ(Record(row).CropBottom, 0);
    EXPECT_EQ(Record(row).CropRight, 0);
    EXPECT_EQ(Record(row).CropSpinUp, 10);
    EXPECT_EQ(Record(row).CropSpinLeft, 3);
    EXPECT_EQ(Record(row).ZoomMode, "lbox");

    // Reopened: the same spins and the rectangle at the same place.
    Open(row);
    EXPECT_EQ(Spins(), std::vector<int>({10, 0, 3, 0}));
    EXPECT_EQ(dlg->RectTracker->geometry(), QRect(16, 45, 365, 197));
}

// The rectangle frames the picture as it is shown (upright, in its shape on
// screen), and its margins count the upright picture's stored pixels.
TEST_F(CropTest, TurnedAndAnamorphicPicturesAreCroppedAsShown) {
    struct Case {
        const char* file;
        MarkedClipSpec spec;
        QRect area;           // of the rectangle, in dialog pixels
        const char* corners;  // of the picture in the preview
        int cropLeft;         // 3 spin steps, in stored pixels
    };
    const Case cases[] = {
        // 720x576 of 64:45 pixels is 16:9, like 1280x720: 3 steps are 3 x 720 / 368.
        {"wide.mpg",
         {.width = 720,
          .height = 576,
          .seconds = 1.0,
          .sar = "64/45",
          .audio = false,
          .videoCodec = "mpeg2video"},
         QRect(13, 35, 368, 207),
         "RG/BB",
         6},
        // A phone clip shown upright: 240x320, 3 steps are 3 x 240 / 188.
        {"phone.mp4",
         {.seconds = 1.0, .rotate = 90, .audio = false},
         QRect(103, 13, 188, 251),
         "GB/RB",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TlvFilesRecord rec;
        rec.ZoomMode = "lbox";
        const int row = AddRow(MakeMarkedClip(env.dir.File(c.file), c.spec), rec);
        Open(row);
        EXPECT_EQ(dlg->Area().Rect(), c.area);
        EXPECT_EQ(CornerColours(dlg->imgPreview->Canvas(),
                                dlg->Area().Rect().translated(-dlg->imgPreview->pos())),
                  c.corners);
        Arrow(dlg->spedLeft, Qt::Key_Up, 3);
        Click(dlg->btnOk);
        EXPECT_EQ(Record(row).CropLeft, c.cropLeft);
    }
}

TEST_F(CropTest, TheMinimumHeightZerosAndCancel) {
    TlvFilesRecord rec;
    rec.CropSpinUp = 5;
    rec.CropSpinRight = 7;
    rec.CropTop = 16;
    rec.CropRight = 24;
    const int row = AddRow(MakeGridClip(env.dir.File("hd.mp4"), {1280, 720}, 1.0), rec);
    Open(row);
    EXPECT_EQ(Spins(), std::vector<int>({5, 0, 0, 7}));
    dlg->spedUp->setValue(100);
    dlg->spedDown->setValue(97);
    EXPECT_EQ(dlg->RectTracker->height(), 10);
    Arrow(dlg->spedUp, Qt::Key_Up);
    Arrow(dlg->spedDown, Qt::Key_Up);
    EXPECT_EQ(Spins()[0], 100);
    EXPECT_EQ(Spins()[1], 97);
    EXPECT_EQ(dlg->RectTracker->height(), 10);
    Arrow(dlg->spedUp, Qt::Key_Down);
    EXPECT_EQ(Spins()[0], 99);
    EXPECT_EQ(dlg->RectTracker->height(), 11);
    // Below 0 is put back at 0; typing is not possible.
    Arrow(dlg->spedLeft, Qt::Key_Down);
    EXPECT_EQ(Spins()[2], 0);
    QTest::keyClicks(dlg->spedLeft, "42");
    EXPECT_EQ(Spins()[2], 0);

    Click(dlg->btnCancel);
    EXPECT_EQ(Record(row).CropSpinUp, 5);
    EXPECT_EQ(Record(row).CropTop, 16);
    Open(row);
    Arrow(dlg->spedUp, Qt::Key_Up, 4);
    dlg->close();  // the title bar's close
    EXPECT_EQ(Record(row).CropSpinUp, 5);
    EXPECT_FALSE(dlg->Player().IsOpen());

    // Reset ("&Default" does the same), then "Ok": zeros everywhere.
    Open(row);
    Click(dlg->btnDefault);
    EXPECT_EQ(Spins(), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(dlg->RectTracker->geometry(), dlg->Area().Rect());
    Click(dlg->btnOk);
    const TlvFilesRecord& r = Record(row);
    EXPECT_EQ(std::vector<int>({r.CropSpinUp, r.CropSpinDown, r.CropSpinLeft, r.CropSpinRight,
                                r.CropTop, r.CropBottom, r.CropLeft, r.CropRight}),
              std::vector<int>(8, 0));
}

TEST_F(CropTest, DragsStopAtThePictureAndMoveOnlyTheSidesTaken) {
    const int row = AddRow(MakeGridClip(env.dir.File("hd.mp4"), {1280, 720}, 1.0));
    Open(row);
    const TPictureArea a = dlg->Area();
    dlg->spedLeft->setValue(20);
    dlg->spedRight->setValue(30);
    QRect g = dlg->RectTracker->geometry();
    const int y = g.center().y();
    // The right side inside the picture, then in one jump past it: at the
    // picture's edge, the left side where it was.
    Drag({g.right() - 1, y}, {g.right() + 19, y});
    EXPECT_EQ(Spins()[3], 10);
    g = dlg->RectTracker->geometry();
    Drag({g.right() - 1, y}, {g.right() + 40, y}, 1);
    EXPECT_EQ(Spins()[3], 0);
    EXPECT_EQ(dlg->RectTracker->geometry().right() + 1, a.X0 + a.W);
    EXPECT_EQ(Spins()[2], 20);

    // The top side above the picture stops at its top.
    dlg->spedUp->setValue(20);
    dlg->spedDown->setValue(20);
    g = dlg->RectTracker->geometry();
    Drag({g.center().x(), g.top() + 1}, {g.center().x(), g.top() - 30});
    EXPECT_EQ(dlg->RectTracker->geometry().top(), a.Y0);
    EXPECT_EQ(Spins()[0], 0);

    // A move within the picture is kept and the spins follow it.
    dlg->btnReset->click();
    dlg->spedUp->setValue(50);
    dlg->spedDown->setValue(50);
    dlg->spedLeft->setValue(100);
    dlg->spedRight->setValue(100);
    g = dlg->RectTracker->geometry();
    Drag(g.center(), g.center() + QPoint(-40, 20));
    EXPECT_EQ(Spins(), std::vector<int>({70, 30, 60, 140}));
}

TEST_F(CropTest, TheZoomBoxAndALongSourceName) {
    const QString folder = env.dir.File(QString(60, 'f'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString clip = MakeGridClip(folder + "/clip.mp4", {320, 240}, 1.0);
    const std::pair<const char*, const char*> modes[] = {{"pan", "full"},  {"center", "full"},
                                                         {"full", "full"}, {"lbox", "lbox"},
                                                         {"orig", "orig"}, {"cent", "cent"}};
    for (const auto& [stored, after] : modes) {
        TlvFilesRecord rec;
        rec.ZoomMode = stored;
        const int row = AddRow(clip, rec);
        Open(row);
        Click(dlg->btnOk);
        EXPECT_EQ(Record(row).ZoomMode.toStdString(), after) << stored;
    }
    EXPECT_EQ(dlg->lblSourceName->text().toStdString(), (clip.left(44) + "...mp4  ").toStdString());
    EXPECT_EQ(dlg->lblSourceName->width(), 290);
}

TEST_F(CropTest, AFileWithoutVideoStoresNoCrop) {
    TlvFilesRecord rec;
    rec.CropSpinUp = 6;
    rec.CropTop = 20;
    rec.CropLeft = 8;
    const int row =
        AddRow(MakeClip(env.dir.File("sound.m4a"), {.seconds = 2.0, .video = false}), rec);
    Open(row);
    ASSERT_TRUE(dlg->FileOpened());
    EXPECT_FALSE(dlg->HasVideo());
    EXPECT_FALSE(dlg->RectTracker->isVisible());
    for (QSpinBox* s : {dlg->spedUp, dlg->spedDown, dlg->spedLeft, dlg->spedRight}) {
        EXPECT_FALSE(s->isEnabled());
        EXPECT_EQ(s->value(), 0);
    }
    EXPECT_TRUE(dlg->lblNote->isVisible());
    EXPECT_TRUE(dlg->lblNote->text().contains("no video"));
    EXPECT_TRUE(dlg->lblLength->text().endsWith(" Second"));
    Click(dlg->btnOk);
    EXPECT_EQ(Record(row).CropSpinUp, 0);
    EXPECT_EQ(Record(row).CropTop, 0);
    EXPECT_EQ(Record(row).CropLeft, 0);
    EXPECT_FALSE(Record(row).HasCrop());
}

TEST_F(CropTest, OkAfterAFileThatDidNotOpenWritesNothing) {
    TlvFilesRecord rec;
    rec.CropSpinUp = 6;
    rec.CropSpinLeft = 4;
    rec.CropTop = 20;
    rec.CropLeft = 14;
    rec.ZoomMode = "pan";
    const int row = AddRow(MakeGarbageFile(env.dir.File("bad.mp4")), rec);
    Open(row);
    EXPECT_FALSE(dlg->FileOpened());
    EXPECT_FALSE(dlg->imgbtnPlay->isEnabled());
    EXPECT_FALSE(dlg->imgbtnpause->isEnabled());
    EXPECT_FALSE(dlg->RectTracker->isVisible());
    EXPECT_TRUE(dlg->lblNote->isVisible());
    EXPECT_TRUE(dlg->lblNote->text().startsWith("Cannot play this file."));
    Click(dlg->btnDefault);
    Click(dlg->btnOk);
    EXPECT_EQ(Record(row).CropSpinUp, 6);
    EXPECT_EQ(Record(row).CropSpinLeft, 4);
    EXPECT_EQ(Record(row).CropTop, 20);
    EXPECT_EQ(Record(row).CropLeft, 14);
    EXPECT_EQ(Record(row).ZoomMode, "pan");
}

// The frame number the preview image shows.
int PreviewFrame(const TfrmCrop& d, QSize source) {
    const QImage& canvas = d.imgPreview->Canvas();
    return CodedFrameNumber(canvas.copy(FitRect(source, canvas.rect())));
}

TEST_F(CropTest, ThePreviewFollowsPlaybackPausesAndRewindsAtTheEnd) {
    const int row = AddRow(MakeCodedClip(env.dir.File("coded.mp4"), 2.0));
    Open(row);
    const int first = PreviewFrame(*dlg, {320, 240});
    ASSERT_TRUE(WaitUntil([&] { return PreviewFrame(*dlg, {320, 240}) > first + 2; }));
    Click(dlg->imgbtnpause);
    EXPECT_TRUE(dlg->Paused);
    QTest::qWait(250);
    const int held = PreviewFrame(*dlg, {320, 240});
    QTest::qWait(400);
    EXPECT_EQ(PreviewFrame(*dlg, {320, 240}), held);  // a paused preview keeps its picture
    Click(dlg->imgbtnPlay);
    EXPECT_FALSE(dlg->Paused);
    // At the end: sought to the start and paused; Play goes on from there.
    ASSERT_TRUE(WaitUntil([&] { return dlg->imgbtnPlay->isEnabled(); }, 15000));
    EXPECT_TRUE(WaitUntil([&] { return dlg->Paused && !dlg->Stopped; }));
    EXPECT_FALSE(dlg->imgbtnpause->isEnabled());
    Click(dlg->imgbtnPlay);
    EXPECT_FALSE(dlg->Player().IsPlaybackPaused());
    EXPECT_TRUE(dlg->imgbtnpause->isEnabled());
}

TEST_F(CropTest, TheBarSeeksOnReleaseAndByKeysButNotWithoutADuration) {
    const int row = AddRow(MakeCodedClip(env.dir.File("long.mp4"), 20.0, 10, {160, 120}));
    Open(row);
    Click(dlg->imgbtnpause);
    TTrackBar* bar = dlg->trcPreview;
    EXPECT_EQ(bar->maximum(), bar->width());
    const QPoint at(bar->width() * 3 / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::qWait(200);
    EXPECT_LT(dlg->Player().CurrentPosition(), 5000000);  // no seek while held
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    const int64_t want = int64_t(double(bar->value()) / bar->maximum() * 20e6);
    ASSERT_TRUE(
        WaitUntil([&] { return std::llabs(dlg->Player().CurrentPosition() - want) < 200000; }));
    // A key moves the thumb and seeks at once.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);  // position 0 does not seek
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return dlg->Player().CurrentPosition() < 200000; }));

    const int raw =
        AddRow(MakeCodedClip(env.dir.File("raw.m4v"), 3.0, 10, {160, 120}, 1, {"-f", "m4v"}));
    Open(raw);
    ASSERT_TRUE(dlg->FileOpened());
    EXPECT_EQ(dlg->Duration, 0);
    EXPECT_FALSE(dlg->trcPreview->ThumbVisible());
    EXPECT_TRUE(dlg->RectTracker->isVisible());  // the picture is there to crop
    EXPECT_EQ(dlg->lblLength->text().toStdString(), "0.000 Second");
    Click(dlg->imgbtnpause);
    const int64_t before = dlg->Player().Stats().SeeksShown;
    dlg->trcPreview->setValue(100);
    QTest::qWait(200);
    EXPECT_EQ(dlg->Player().Stats().SeeksShown, before);
}

}  // namespace
}  // namespace fw::test
