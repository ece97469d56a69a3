// The effects and watermark editor over a task record, with the prompts
// double answering its boxes; helpers to open it on a clip, wait for its
// pictures and drive its item list.
#pragma once

#include "common/EventWait.h"
#include "common/TestSupport.h"
#include "editors/WinWaterMark.h"
#include "engine/Player.h"
#include "jobs/TaskRecord.h"
#include "platform/Prompts.h"
#include "widgets/WinLayerView.h"
#include "widgets/WinRangeBar.h"
#include "widgets/WinTrackBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontComboBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fw::test {

// A BMP picture of one colour, or of four quarters when `quarters` is set.
inline QString MakeBmp(const QString& path, QSize size, QColor colour, bool quarters = false) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    if (quarters)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int q = (x * 2 / size.width()) + 2 * (y * 2 / size.height());
                const QColor c[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
                img.setPixelColor(x, y, c[q]);
            }
    EXPECT_TRUE(QImageWriter(path, "bmp").write(img)) << path.toStdString();
    return path;
}

class WaterMarkTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedPrompts prompts;
    TlvFilesRecord rec;
    std::unique_ptr<TfrmWaterMark> dlg;
    QStringList helpOpened;

    // A clip with pictures that are exact in RGB (lossless), so the editor's
    // picture and a converted frame can be compared pixel for pixel.
    QString LosslessClip(double seconds = 4.0, int width = 320, int height = 240) {
        return MakeClip(dir.File("clip.mkv"), {.width = width,
                                               .height = height,
                                               .seconds = seconds,
                                               .audio = false,
                                               .videoCodec = "ffv1",
                                               .extraArgs = "-pix_fmt bgr0"});
    }

    // Opens the dialog on the record and waits for its first picture (when
    // the source plays).
    void Open(bool expectPicture = true) {
        dlg = std::make_unique<TfrmWaterMark>(rec, prompts);
        dlg->OpenHelp = [this](const QString& a) { helpOpened << a; };
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        if (expectPicture) {
            ASSERT_TRUE(WaitUntil([&] { return dlg->ImgView->HasPicture(); }))
                << "no picture reached the view";
        }
    }

    void Pause() {
        QTest::mouseClick(dlg->spdBtnPause, Qt::LeftButton);
        ASSERT_TRUE(dlg->Player().IsPlaybackPaused());
    }

    // Pauses and shows the picture at `micros` in the view.
    void PauseAt(int64_t micros) {
        Pause();
        dlg->Player().SeekPlayback(micros, engine::TFFPlayer::kSeekAny);
        ASSERT_TRUE(WaitUntil([&] {
            return dlg->ShownPictureTime() >= micros - 1000 &&
                   dlg->ShownPictureTime() < micros + 40000;
        })) << "shown "
            << dlg->ShownPictureTime();
        QTest::qWait(50);
    }

    int Rows() const { return dlg->lsbox->count(); }
    effects::TWmItemRow Row(int i) const { return dlg->Rows().at(i); }

    void SelectRow(int i) {
        const QRect r = dlg->lsbox->visualItemRect(dlg->lsbox->item(i));
        QTest::mouseClick(dlg->lsbox->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Adds a text item and types its text into the inline editor.
    void AddText(const QString& text) {
        QTest::mouseClick(dlg->btnAddText, Qt::LeftButton);
        ASSERT_TRUE(dlg->edt1->isVisible());
        dlg->edt1->selectAll();
        QTest::keyClicks(dlg->edt1, text);
        QTest::keyClick(dlg->edt1, Qt::Key_Return);
    }

    void AddImage(const QString& bmp) {
        prompts.PushFiles({bmp});
        QTest::mouseClick(dlg->btnAddImage, Qt::LeftButton);
    }

    // The position sliders, as the user would set them.
    void Place(int left, int top) {
        dlg->trcTextHoriz->setValue(left);
        dlg->trcTextVert->setValue(top);
    }

    void TearDown() override { dlg.reset(); }
};

}  // namespace fw::test
