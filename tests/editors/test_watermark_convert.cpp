// What the editor shows is what the conversion draws: items placed in the
// dialog (a text, a picture stretched with the rubber band, a transparent
// text over the picture) come out of a lossless conversion at the same source
// pixels as the editor's picture of the same moment.
#include "WaterMarkFixture.h"

#include "engine/Encoder.h"
#include "engine/FrameGrab.h"
#include "jobs/ConversionRun.h"
#include "jobs/ConversionSession.h"
#include "jobs/TaskList.h"

namespace fw::test {
namespace {

// Converts the record's source as "&Start" does (the task's hook switch and
// the run's conversion session, band by band), into a lossless RGB file.
QString ConvertLossless(const TlvFilesRecord& rec, const QString& output, QString* error) {
    TaskListModel list;
    TTaskRow row;
    row.Caption = rec.SourceFile;
    row.Record = rec;
    list.AppendRow(row);
    engine::TFFmpegEncoder encoder;
    const int task = encoder.AddTask(rec.SourceFile);
    if (task < 0) {
        *error = encoder.LastError();
        return {};
    }
    engine::TOutputOptions out;
    out.VideoCodec = "ffv1";
    out.FileFormat = "matroska";
    out.DisableAudio = true;
    out.ExtOptions = "pix_fmt=bgr0";
    out.VideoHook = NeedsVideoHook(rec);
    encoder.SetOutputFile(task, output, out);
    TRunStart run;
    run.Started = true;
    run.TaskToRow = {0};
    run.OutputPaths = {output};
    run.SourceStarts = {0};
    TConversionSession session(list, run);
    session.Attach(encoder);
    bool ended = false;
    engine::TTerminateInfo result;
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex == task) result = t;
        if (t.TaskIndex == -1) ended = true;
    };
    encoder.StartTask();
    if (!WaitUntil([&] { return ended; }, 120000)) {
        encoder.StopTasks(true);
        *error = "the conversion did not end";
        return {};
    }
    if (!result.Finished || result.Failed) {
        *error = "the conversion failed: " + result.ErrorText;
        return {};
    }
    return output;
}

class WaterMarkConvertTest : public WaterMarkTest {
  protected:
    // Places three items, converts, and compares the editor's picture with
    // the converted one pixel for pixel. The dialog is open on rec.SourceFile.
    void ConversionDrawsWhatTheEditorShows();
};

TEST_F(WaterMarkConvertTest, TheConversionDrawsWhatTheEditorShows) {
    rec.SourceFile = LosslessClip(4.0);
    Open();
    ConversionDrawsWhatTheEditorShows();
}

// A picture of non-square pixels (64:45, 16:9 on screen) is shown in its
// proportions, and items are still placed in its stored pixels: what the
// conversion draws at the source's size is what the editor shows.
TEST_F(WaterMarkConvertTest, AnAnamorphicPictureToo) {
    rec.SourceFile =
        MakeClip(dir.File("wide.mkv"), {.width = 360,
                                        .height = 288,
                                        .seconds = 4.0,
                                        .audio = false,
                                        .videoCodec = "ffv1",
                                        .extraArgs = "-pix_fmt bgr0 -vf setsar=64/45"});
    Open();
    const QRectF shown = dlg->ImgView->PictureRect();
    EXPECT_NEAR(shown.width() / shown.height(), 16.0 / 9.0, 0.02);
    EXPECT_EQ(dlg->ImgView->PictureSize(), QSize(360, 288));
    ConversionDrawsWhatTheEditorShows();
}

void WaterMarkConvertTest::ConversionDrawsWhatTheEditorShows() {
    const int64_t at = 2000000;
    PauseAt(at);

    AddText("Same pixels");
    dlg->suiChkBold->click();
    dlg->suiColorBoxcmb->setCurrentIndex(11);  // yellow
    dlg->trcTextTran->setValue(200);
    Place(12, 18);

    AddImage(MakeBmp(dir.File("quarters.bmp"), QSize(40, 30), Qt::black, true));
    dlg->trcTextTran->setValue(230);
    Place(150, 120);
    // Stretched with the rubber band's corner.
    const QPoint corner = dlg->ImgView->PictureToView(Row(1).Location.bottomRight()).toPoint();
    QTest::mousePress(dlg->ImgView, Qt::LeftButton, {}, corner);
    QTest::mouseMove(dlg->ImgView, corner + QPoint(50, 30));
    QTest::mouseRelease(dlg->ImgView, Qt::LeftButton, {}, corner + QPoint(50, 30));
    ASSERT_GT(Row(1).Location.width(), 70);

    AddText("over it");
    dlg->rb2->click();                         // transparent: only the glyphs
    dlg->suiColorBoxcmb->setCurrentIndex(15);  // white
    Place(160, 140);
    // Shown from second 1 to the end; the picture from 0.
    QTest::mouseClick(dlg->btnStartUp1, Qt::LeftButton);

    const QImage editor = dlg->EditorPicture();
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(rec.WaterMarks.size(), 3);
    ASSERT_NE(rec.WaterMarks[1].ImageWidth, 40);  // the stretched box was saved

    QString error;
    const QString output = ConvertLossless(rec, dir.File("out.mkv"), &error);
    ASSERT_FALSE(output.isEmpty()) << error.toStdString();
    QImage converted, source;
    ASSERT_TRUE(engine::GrabFrameAt(output, at, &converted, &error)) << error.toStdString();
    ASSERT_TRUE(engine::GrabFrameAt(rec.SourceFile, at, &source, &error)) << error.toStdString();
    ASSERT_EQ(converted.size(), editor.size());

    // The editor marks the crop frame (the whole picture here) on its edge.
    const QRect inner = editor.rect().adjusted(2, 2, -2, -2);
    int differing = 0, drawn = 0, worst = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb e = editor.pixel(x, y), c = converted.pixel(x, y);
            const int d = std::max({std::abs(qRed(e) - qRed(c)), std::abs(qGreen(e) - qGreen(c)),
                                    std::abs(qBlue(e) - qBlue(c))});
            worst = std::max(worst, d);
            if (d > 0) ++differing;
            if (c != source.pixel(x, y)) ++drawn;
        }
    EXPECT_EQ(differing, 0) << "largest difference " << worst;
    // The items are there: a fair part of the picture was drawn into.
    EXPECT_GT(drawn, 3000);
    const QRect box(rec.WaterMarks[1].ImageLeft, rec.WaterMarks[1].ImageTop,
                    rec.WaterMarks[1].ImageWidth, rec.WaterMarks[1].ImageHeight);
    EXPECT_NE(converted.pixel(box.bottomRight() - QPoint(2, 2)),
              source.pixel(box.bottomRight() - QPoint(2, 2)))
        << "the stretched picture reaches its box's corner";
}

// A text item whose text was cleared draws nothing, and the items after it
// are drawn all the same.
TEST_F(WaterMarkTest, ABlankTextItemDoesNotHideTheItemsAfterIt) {
    rec.SourceFile = LosslessClip(2.0);
    Open();
    QTest::mouseClick(dlg->btnAddText, Qt::LeftButton);
    QTest::keyClick(dlg->edt1, Qt::Key_Backspace);  // the whole "Add Text" is selected
    QTest::keyClick(dlg->edt1, Qt::Key_Return);
    ASSERT_EQ(Rows(), 1);
    ASSERT_TRUE(Row(0).Text.isEmpty());
    AddImage(MakeBmp(dir.File("white.bmp"), QSize(20, 10), Qt::white));
    Place(30, 40);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(rec.WaterMarks.size(), 2);

    QString error;
    const QString output = ConvertLossless(rec, dir.File("out.mkv"), &error);
    ASSERT_FALSE(output.isEmpty()) << error.toStdString();
    QImage converted, source;
    ASSERT_TRUE(engine::GrabFrameAt(output, 500000, &converted, &error)) << error.toStdString();
    ASSERT_TRUE(engine::GrabFrameAt(rec.SourceFile, 500000, &source, &error))
        << error.toStdString();
    // The white picture blended at the new items' opacity (125 of 256).
    const QRgb under = source.pixel(35, 45);
    auto blend = [](int v) { return ((256 - 125) * v + 125 * 255) >> 8; };
    EXPECT_EQ(converted.pixel(35, 45),
              qRgb(blend(qRed(under)), blend(qGreen(under)), blend(qBlue(under))))
        << "the picture was not drawn";
    EXPECT_EQ(converted.pixel(10, 10), source.pixel(10, 10));  // outside every item
}

}  // namespace
}  // namespace fw::test
