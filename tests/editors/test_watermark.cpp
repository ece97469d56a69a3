// The effects and watermark editor: opening on a clip, the preview and its
// adjustments, the player controls, OK, Cancel and Reset, and the item list
// (adding, placing, re-rendering, ordering, deleting, restoring and saving).
#include "WaterMarkFixture.h"

#include "effects/Adjustments.h"
#include "effects/FrameHook.h"
#include "jobs/TimeTexts.h"
#include "settings/HelpPages.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinPlayerView.h"

#include <QLabel>

namespace fw::test {
namespace {

TEST_F(WaterMarkTest, OpensOnTheSourceAndPlays) {
    rec.SourceFile = LosslessClip(3.5);
    Open();
    EXPECT_EQ(dlg->windowTitle().toStdString(),
              effects::WaterMarkCaption(rec.SourceFile).toStdString());
    EXPECT_EQ(dlg->size(), QSize(786, 605));
    EXPECT_EQ(dlg->pgc->currentIndex(), 0);
    EXPECT_TRUE(dlg->ImgView->isVisible());
    EXPECT_EQ(dlg->lblLength->text().toStdString(), "Duration:    00:00:03.520");
    EXPECT_EQ(dlg->trcRange->Maximum(), 3);
    EXPECT_EQ(dlg->trcTextHoriz->maximum(), 320);
    EXPECT_EQ(dlg->trcTextVert->maximum(), 240);
    EXPECT_FALSE(dlg->spdBtnPlay->isEnabled());
    EXPECT_TRUE(dlg->spdBtnPause->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return dlg->ShownPictureTime() > 500000; }))
        << dlg->ShownPictureTime();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A source the player cannot open keeps its items: they are shown over an
// empty picture and OK writes them back as they were.
TEST_F(WaterMarkTest, AnUnplayableSourceKeepsItsItemsOnOk) {
    rec.SourceFile = dir.Path() + "/" + QString(70 - dir.Path().size() - 5, 'x') + ".flv";
    ASSERT_EQ(rec.SourceFile.size(), 70);
    effects::TWmRec text;
    text.Text = "Kept";
    text.TextLeft = 12;
    text.TextTop = 30;
    text.TextWidth = 60;
    text.TextHeight = 20;
    effects::TWmRec picture;
    picture.Kind = effects::kImageItem;
    picture.ImageFile = dir.File("gone.bmp");
    picture.ImageLeft = 40;
    picture.ImageWidth = 30;
    picture.ImageHeight = 20;
    effects::TWmRec blank = text;
    blank.Text = "";
    effects::TWmRec far = text;  // beyond any picture the editor would guess
    far.TextLeft = 900;
    far.TextTop = 600;
    far.EndSecond = 20;
    rec.WaterMarks = {text, picture, blank, far};
    const auto before = rec.WaterMarks;
    Open(false);
    EXPECT_EQ(dlg->windowTitle().toStdString(),
              ("Water Mark  " + rec.SourceFile.left(50) + "...flv  ").toStdString());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains(rec.SourceFile));
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(dlg->lsbox->currentRow(), 3);
    EXPECT_EQ(dlg->ImgView->Layer(1)->IsEmpty(), true);  // the missing picture: an empty frame
    // Every item is shown inside the view, and the controls reach as far.
    const QRect view = dlg->ImgView->contentsRect();
    for (const auto& row : dlg->Rows())
        EXPECT_TRUE(QRectF(view).contains(dlg->ImgView->PictureToView(row.Location)))
            << row.Text.toStdString();
    EXPECT_EQ(dlg->trcTextHoriz->value(), 900);
    EXPECT_EQ(dlg->trcTextVert->value(), 600);
    EXPECT_TRUE(dlg->trcTextHoriz->isEnabled());
    // Without a length no range can be chosen, and nothing plays.
    EXPECT_EQ(dlg->trcRange->Maximum(), 20);
    EXPECT_FALSE(dlg->trcRange->isEnabled());
    EXPECT_FALSE(dlg->spdBtnPlay->isEnabled());
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(rec.WaterMarks, before);
}

TEST_F(WaterMarkTest, CancelLeavesTheRecordExactlyAsItWas) {
    rec.SourceFile = LosslessClip();
    rec.Brightness = 300;
    rec.ProcessImage = true;
    effects::TWmRec text;
    text.Text = "Before";
    text.TextWidth = 50;
    text.TextHeight = 20;
    rec.WaterMarks = {text, text};
    const TlvFilesRecord before = rec;
    for (bool titleBar : {false, true}) {
        Open();
        dlg->trcBrightness->setValue(20);
        dlg->trcExposure->setValue(-30);
        QTest::mouseClick(dlg->btnReset, Qt::LeftButton);
        AddText("New");
        Place(100, 100);
        SelectRow(0);
        QTest::mouseClick(dlg->btnDelete, Qt::LeftButton);
        ASSERT_EQ(Rows(), 2);
        if (titleBar)
            dlg->close();
        else
            QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->Player().IsOpen());
        EXPECT_EQ(effects::DescribeEffects(FrameEffectsOf(rec)).toStdString(),
                  effects::DescribeEffects(FrameEffectsOf(before)).toStdString());
        EXPECT_EQ(rec.WaterMarks, before.WaterMarks);
        EXPECT_EQ(rec.ProcessImage, true);
        dlg.reset();
    }
}

TEST_F(WaterMarkTest, ResetThenOkStoresNeutralValues) {
    rec.SourceFile = LosslessClip(2.0);
    rec.Brightness = 300;
    rec.Contrast = 50;
    rec.Saturation = 100;
    rec.Exposure = 20;
    rec.ProcessText = rec.ProcessImage = true;
    Open();
    EXPECT_EQ(dlg->spedtBrightness->value(), 300);
    EXPECT_EQ(dlg->spedtContrast->value(), 50);
    EXPECT_TRUE(dlg->chkProcessText->isChecked());
    EXPECT_FALSE(dlg->chkProcessText->isVisible());
    QTest::mouseClick(dlg->btnReset, Qt::LeftButton);
    EXPECT_EQ(dlg->spedtBrightness->text().toStdString(), "255");
    EXPECT_EQ(dlg->spedtContrast->text().toStdString(), "0");
    EXPECT_EQ(dlg->spedtSaturation->text().toStdString(), "255");
    EXPECT_EQ(dlg->spedtExposure->text().toStdString(), "0");
    // A spin box moves its slider.
    dlg->spedtContrast->stepUp();
    EXPECT_EQ(dlg->trcContrast->value(), 1);
    dlg->spedtContrast->stepDown();
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(rec.Brightness, 255);
    EXPECT_EQ(rec.Contrast, 0);
    EXPECT_EQ(rec.Saturation, 255);
    EXPECT_EQ(rec.Exposure, 0);
    EXPECT_FALSE(rec.ProcessText);
    EXPECT_FALSE(rec.ProcessImage);
    EXPECT_FALSE(dlg->Player().IsOpen());
}

// The playing picture carries the crop frame and the preview's adjustments;
// a slider moved while paused draws the still picture again at once, from
// the raw picture and without the crop frame. With only exposure set, the
// preview runs both passes (so levels are one lower than the conversion's).
TEST_F(WaterMarkTest, PausedRerenderRunsBothPassesWithoutTheCropFrame) {
    rec.SourceFile = LosslessClip();
    rec.CropLeft = 20;
    rec.CropTop = 10;
    rec.CropRight = 30;
    rec.CropBottom = 40;
    Open();
    const QImage playing = dlg->ImgView->Picture();
    EXPECT_EQ(playing.pixelColor(20, 100), QColor(0, 128, 0));
    EXPECT_EQ(playing.pixelColor(21, 100), QColor(0, 128, 0));
    EXPECT_EQ(playing.pixelColor(320 - 30 - 1, 100), QColor(0, 128, 0));
    EXPECT_EQ(playing.pixelColor(100, 240 - 40 - 2), QColor(0, 128, 0));

    PauseAt(1000000);
    const QImage raw = dlg->RawFrame();
    ASSERT_FALSE(raw.isNull());
    dlg->trcExposure->setValue(100);
    QImage both = raw.copy();
    effects::AdjustColors(both, 255, 0, 255);
    effects::AdjustExposure(both, 100.0f);
    QImage conversion = raw.copy();
    effects::ApplyConversionAdjustments(conversion, 255, 0, 255, 100);
    const QImage shown = dlg->ImgView->Picture();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_BGR888), both);
    EXPECT_NE(shown.convertToFormat(QImage::Format_BGR888), conversion);
    EXPECT_EQ(dlg->spedtExposure->value(), 100);
    // While paused the raw picture stays as it was; on the Effect page the
    // re-render goes to the player's panel, and the items, which are placed
    // only on the Watermark page, stay out of reach.
    dlg->pgc->setCurrentIndex(1);
    EXPECT_FALSE(dlg->ImgView->isVisible());
    dlg->trcExposure->setValue(0);
    EXPECT_FALSE(dlg->ImgView->isVisible());
    EXPECT_TRUE(dlg->imgPreview->isVisible());
    EXPECT_EQ(dlg->imgPreview->Picture().convertToFormat(QImage::Format_BGR888), raw);
    dlg->pgc->setCurrentIndex(0);
    EXPECT_TRUE(dlg->ImgView->isVisible());
}

// After the end the player waits at the start; Play goes on from there and
// the hook draws again.
TEST_F(WaterMarkTest, PlayAfterTheEnd) {
    rec.SourceFile = LosslessClip(1.0);
    Open();
    ASSERT_TRUE(WaitUntil([&] { return dlg->spdBtnPlay->isEnabled(); })) << "no end";
    EXPECT_FALSE(dlg->spdBtnPause->isEnabled());
    EXPECT_FALSE(dlg->trcPreview->isEnabled());
    EXPECT_TRUE(dlg->Player().IsPlaybackPaused());
    EXPECT_TRUE(WaitUntil([&] { return dlg->ShownPictureTime() < 100000; }));
    QTest::mouseClick(dlg->spdBtnPlay, Qt::LeftButton);
    EXPECT_FALSE(dlg->Player().IsPlaybackPaused());
    EXPECT_TRUE(dlg->trcPreview->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return dlg->ShownPictureTime() > 400000; }));
    EXPECT_FALSE(dlg->RawFrame().isNull());
}

// New items run over the source's whole seconds, take the chosen
// background, and their range never lets the start reach the end.
TEST_F(WaterMarkTest, NewItemsTheirBackgroundAndTheirRange) {
    rec.SourceFile = LosslessClip(3.5);
    Open();
    dlg->rb2->click();  // "Transparent" with no row: only the control changes
    AddText("Clear");
    EXPECT_FALSE(Row(0).Item.HasBackground);
    EXPECT_TRUE(dlg->rb2->isChecked());
    EXPECT_FALSE(dlg->suiColorBoxbackground->isEnabled());
    dlg->rb1->click();
    EXPECT_TRUE(Row(0).Item.HasBackground);  // a change goes to the selected item
    dlg->rb2->click();
    AddText("Filled");
    EXPECT_FALSE(Row(1).Item.HasBackground);
    dlg->rb1->click();
    AddText("Third");
    EXPECT_TRUE(Row(2).Item.HasBackground);
    EXPECT_TRUE(dlg->rb1->isChecked());
    // Blue text on green, 26 points, the transparency slider's opacity,
    // centred under the view's centre.
    const effects::TWmItemRow third = Row(2);
    EXPECT_EQ(third.Item.Font.Color, qRgb(0, 0, 255));
    EXPECT_EQ(third.Item.BackColor, qRgb(0, 128, 0));
    EXPECT_EQ(third.Item.Font.Size, 26);
    EXPECT_EQ(third.Opacity, 125);
    // The box was centred for "Add Text"; the typed text keeps its top-left corner.
    effects::TWmRec placeholder = effects::ItemOf(third);
    placeholder.Text = "Add Text";
    const QSize first = effects::MeasureText(placeholder);
    EXPECT_EQ(third.Location.topLeft(),
              QPointF(160 - first.width() / 2.0, 120 - first.height() / 2.0));
    EXPECT_EQ(third.Location.size(), QSizeF(effects::MeasureText(effects::ItemOf(third))));

    EXPECT_EQ(third.Item.StartSecond, 0);
    EXPECT_EQ(third.Item.EndSecond, 3);
    EXPECT_EQ(dlg->edtStart->text().toStdString(), "0:00:00");
    EXPECT_EQ(dlg->edtEnd->text().toStdString(), "0:00:03");
    for (int i = 0; i < 5; ++i) QTest::mouseClick(dlg->btnStartUp1, Qt::LeftButton);
    EXPECT_EQ(Row(2).Item.StartSecond, 2);
    EXPECT_EQ(dlg->edtStart->text().toStdString(), "0:00:02");
    QTest::mouseClick(dlg->btnStartUpEndDown, Qt::LeftButton);
    QTest::mouseClick(dlg->btnStartUpEndUp, Qt::LeftButton);
    EXPECT_EQ(Row(2).Item.EndSecond, 3);
    QTest::mouseClick(dlg->btnStartUpStartDown, Qt::LeftButton);
    QTest::mouseClick(dlg->btnStartUpEndDown, Qt::LeftButton);
    EXPECT_EQ(Row(2).Item.StartSecond, 1);
    EXPECT_EQ(Row(2).Item.EndSecond, 2);
    // Selecting another row shows its range and changes neither row.
    SelectRow(0);
    EXPECT_EQ(dlg->trcRange->Lower(), 0);
    EXPECT_EQ(dlg->trcRange->Upper(), 3);
    EXPECT_EQ(Row(2).Item.StartSecond, 1);

    // Add Image: cancelled, or a picture that cannot be loaded, adds nothing.
    ASSERT_TRUE(InstallApplicationErrorHandler(&prompts));
    QTest::mouseClick(dlg->btnAddImage, Qt::LeftButton);
    EXPECT_EQ(prompts.openFilters.last().toStdString(), "Bitmap files (*.bmp)");
    QFile junk(dir.File("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    AddImage(junk.fileName());
    EXPECT_EQ(Rows(), 3);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains("junk.bmp"));
    EXPECT_TRUE(dlg->Player().Hook.load());
    InstallApplicationErrorHandler(nullptr);
    AddImage(MakeBmp(dir.File("logo.bmp"), QSize(30, 20), Qt::red));
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Row(3).Text, dir.File("logo.bmp"));
    EXPECT_EQ(Row(3).Location, QRectF(145, 110, 30, 20));
    EXPECT_FALSE(dlg->suiFontCmb->isEnabled());  // no font for a picture
    EXPECT_FALSE(dlg->rb1->isEnabled());
}

// The position sliders place the selected item on whole pixels; an item
// dragged off the picture leaves the slider at its limit and stays put.
TEST_F(WaterMarkTest, PositionSliderLimits) {
    rec.SourceFile = LosslessClip();
    Open();
    Pause();
    AddText("Drag me");
    Place(100, 50);
    EXPECT_EQ(Row(0).Location.topLeft(), QPointF(100, 50));
    EXPECT_EQ(dlg->edtTextHoriz->text().toStdString(), "100");
    const QPointF inside = Row(0).Location.center();
    const QPoint from = dlg->ImgView->PictureToView(inside).toPoint();
    // 300 view pixels to the left: about 218 picture pixels.
    QTest::mousePress(dlg->ImgView, Qt::LeftButton, {}, from);
    QTest::mouseMove(dlg->ImgView, from - QPoint(300, 0));
    QTest::mouseRelease(dlg->ImgView, Qt::LeftButton, {}, from - QPoint(300, 0));
    const double left = Row(0).Location.left();
    EXPECT_LT(left, -100);
    EXPECT_EQ(dlg->trcTextHoriz->value(), 0);
    dlg->trcTextHoriz->setValue(30);
    EXPECT_EQ(Row(0).Location.left(), left);  // off the picture: the slider does not move it
    dlg->trcTextVert->setValue(200);
    EXPECT_EQ(Row(0).Location.top(), 200);
    // Without a selected item the sliders move nothing.
    QTest::mouseClick(dlg->ImgView, Qt::LeftButton, {}, QPoint(430, 20));
    EXPECT_EQ(dlg->ImgView->Selected(), nullptr);
    dlg->trcTextVert->setValue(20);
    EXPECT_EQ(Row(0).Location.top(), 200);
    // The transparency slider sets the selected item's opacity.
    SelectRow(0);
    dlg->trcTextTran->setValue(40);
    EXPECT_EQ(Row(0).Opacity, 40);
}

// A text box stretched with the rubber band keeps its size until the text is
// drawn again, which fits the box to the text.
TEST_F(WaterMarkTest, AResizedTextSnapsBackOnAColourChange) {
    rec.SourceFile = LosslessClip();
    Open();
    Pause();
    AddText("Stretch");
    Place(40, 40);
    const QSizeF natural = Row(0).Location.size();
    const QRectF band = dlg->ImgView->PictureToView(Row(0).Location);
    const QPoint corner = band.bottomRight().toPoint();
    QTest::mousePress(dlg->ImgView, Qt::LeftButton, {}, corner);
    QTest::mouseMove(dlg->ImgView, corner + QPoint(55, 27));
    QTest::mouseRelease(dlg->ImgView, Qt::LeftButton, {}, corner + QPoint(55, 27));
    EXPECT_NEAR(Row(0).Location.width(), natural.width() + 40, 1.0);
    EXPECT_NEAR(Row(0).Location.height(), natural.height() + 20, 1.0);
    EXPECT_EQ(Row(0).Location.topLeft(), QPointF(40, 40));
    dlg->suiColorBoxcmb->setCurrentIndex(9);  // red
    EXPECT_EQ(Row(0).Item.Font.Color, qRgb(255, 0, 0));
    EXPECT_EQ(Row(0).Location, QRectF(QPointF(40, 40), natural));
    // Bold widens the text, and the box with it.
    dlg->suiChkBold->click();
    EXPECT_GT(Row(0).Location.width(), natural.width());
    EXPECT_EQ(Row(0).Item.Font.Style, effects::kBold);
}

TEST_F(WaterMarkTest, UpDownAndDelete) {
    rec.SourceFile = LosslessClip();
    Open();
    for (const char* t : {"a", "b", "c"}) AddText(t);
    auto texts = [&] {
        QString s;
        for (const auto& r : dlg->Rows()) s += r.Text;
        for (int i = 0; i < Rows(); ++i) s += dlg->lsbox->item(i)->text();
        return s.toStdString();
    };
    SelectRow(0);
    QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
    EXPECT_EQ(texts(), "abcabc");
    SelectRow(2);
    QTest::mouseClick(dlg->btnDown, Qt::LeftButton);
    EXPECT_EQ(texts(), "abcabc");
    SelectRow(1);
    QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
    EXPECT_EQ(texts(), "bacbac");
    EXPECT_EQ(dlg->lsbox->currentRow(), 0);
    QTest::mouseClick(dlg->btnDown, Qt::LeftButton);
    QTest::mouseClick(dlg->btnDown, Qt::LeftButton);
    EXPECT_EQ(texts(), "acbacb");
    EXPECT_EQ(dlg->lsbox->currentRow(), 2);
    SelectRow(0);
    QTest::mouseClick(dlg->btnDelete, Qt::LeftButton);
    EXPECT_EQ(texts(), "cbcb");
    EXPECT_EQ(dlg->lsbox->currentRow(), 0);
    EXPECT_EQ(dlg->ImgView->Selected(), nullptr);
    // The controls of the deleted item wait for the next selection.
    const QList<QWidget*> itemControls{dlg->trcTextHoriz, dlg->trcTextVert, dlg->trcTextTran,
                                       dlg->trcRange,     dlg->suiFontCmb,  dlg->suiChkBold};
    EXPECT_TRUE(dlg->lsbox->selectedItems().isEmpty());
    for (const QWidget* w : itemControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Without a selected layer Up and Down do nothing.
    QTest::mouseClick(dlg->btnDown, Qt::LeftButton);
    EXPECT_EQ(texts(), "cbcb");
    SelectRow(1);
    for (const QWidget* w : itemControls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(rec.WaterMarks.size(), 2);
    EXPECT_EQ(rec.WaterMarks[0].Text, "c");
}

// What OK stores, the next opening shows again, item for item.
TEST_F(WaterMarkTest, SavedItemsComeBackTheSame) {
    rec.SourceFile = LosslessClip(3.5);
    const QString bmp = MakeBmp(dir.File("p.bmp"), QSize(16, 12), Qt::yellow);
    effects::TWmRec stretched;
    stretched.Kind = effects::kImageItem;
    stretched.ImageFile = bmp;
    stretched.ImageLeft = -3;
    stretched.ImageTop = 200;
    stretched.ImageWidth = 40;
    stretched.ImageHeight = 30;
    stretched.ImageOpacity = 250;
    stretched.StartSecond = 1;
    stretched.EndSecond = 2;
    rec.WaterMarks = {stretched};
    Open();
    AddText("Shown");
    dlg->suiFontSizeCmb->setCurrentText("40");
    dlg->suiChkItalic->click();
    dlg->suiColorBoxbackground->setCurrentIndex(4);
    Place(7, 9);
    AddText("Clear text");
    dlg->rb2->click();
    dlg->trcTextTran->setValue(255);
    // Dragged to a place between pixels: saved as whole pixels.
    const QPoint from = dlg->ImgView->PictureToView(Row(2).Location.center()).toPoint();
    QTest::mousePress(dlg->ImgView, Qt::LeftButton, {}, from);
    QTest::mouseMove(dlg->ImgView, from + QPoint(3, 5));
    QTest::mouseRelease(dlg->ImgView, Qt::LeftButton, {}, from + QPoint(3, 5));
    const QList<effects::TWmItemRow> shown = dlg->Rows();
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(rec.WaterMarks.size(), 3);
    EXPECT_EQ(rec.WaterMarks[0], stretched);
    EXPECT_EQ(rec.WaterMarks[1].Font.Size, 40);
    EXPECT_EQ(rec.WaterMarks[1].Font.Style, effects::kItalic);
    EXPECT_EQ(rec.WaterMarks[1].BackColor, qRgb(0, 0, 128));
    EXPECT_FALSE(rec.WaterMarks[2].HasBackground);
    dlg.reset();

    const auto saved = rec.WaterMarks;
    Open();
    const QList<effects::TWmItemRow> again = dlg->Rows();
    ASSERT_EQ(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].Text, shown[i].Text) << i;
        EXPECT_EQ(again[i].Item, shown[i].Item) << i;
        EXPECT_EQ(again[i].Opacity, shown[i].Opacity) << i;
        EXPECT_EQ(again[i].Location, QRectF(effects::ItemOf(shown[i]).Kind == effects::kImageItem
                                                ? QRect(saved[i].ImageLeft, saved[i].ImageTop,
                                                        saved[i].ImageWidth, saved[i].ImageHeight)
                                                : QRect(saved[i].TextLeft, saved[i].TextTop,
                                                        saved[i].TextWidth, saved[i].TextHeight)))
            << i;
        EXPECT_NEAR(again[i].Location.left(), shown[i].Location.left(), 0.5) << i;
    }
    // The last row is selected and its controls are loaded.
    EXPECT_EQ(dlg->lsbox->currentRow(), 2);
    EXPECT_TRUE(dlg->rb2->isChecked());
    EXPECT_EQ(dlg->trcTextTran->value(), 255);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(rec.WaterMarks, saved);
}

// A source without a known length: new items are shown to its end, and the
// range cannot be chosen.
TEST_F(WaterMarkTest, ASourceWithoutALengthShowsNewItemsToItsEnd) {
    rec.SourceFile = SharedMedia("h264_444_no_duration.flv");
    if (rec.SourceFile.isEmpty()) GTEST_SKIP() << "the shared media folder is absent";
    Open(false);
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(dlg->Duration(), 0);
    EXPECT_FALSE(dlg->trcRange->isEnabled());
    EXPECT_FALSE(dlg->btnStartUp1->isEnabled());
    AddText("To the end");
    EXPECT_EQ(Row(0).Item.StartSecond, 0);
    EXPECT_EQ(Row(0).Item.EndSecond, effects::kEndOfSource);
    EXPECT_EQ(dlg->edtEnd->text().toStdString(), "end");
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(rec.WaterMarks.size(), 1);
    EXPECT_EQ(rec.WaterMarks[0].EndSecond, effects::kEndOfSource);
}

TEST_F(WaterMarkTest, HelpOpensTheManualsSection) {
    rec.SourceFile = LosslessClip(1.0);
    Open();
    QTest::mouseClick(dlg->btnHelp, Qt::LeftButton);
    ASSERT_EQ(helpOpened.size(), 1);
    EXPECT_EQ(helpOpened[0], ManualAddress(kManualWatermarkSection));
}

}  // namespace
}  // namespace fw::test
