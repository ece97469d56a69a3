// The main window opens the effects and watermark editor from the Edit menu
// and the list's menu: the preview stops first, OK writes the selected row's
// record, Cancel nothing, and the editor's Help goes through the window's
// opener.
#include "GuiFixture.h"

#include "editors/WinWaterMark.h"
#include "engine/Player.h"
#include "settings/HelpPages.h"

#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace fw::test {
namespace {

// Runs `act` on the editor once it is up (modal), with its first picture.
void OnEditor(const std::function<void(TfrmWaterMark&)>& act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* editor = qobject_cast<TfrmWaterMark*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*editor);
        if (editor->isVisible()) editor->reject();
    });
    timer->start();
}

TEST_F(GuiTest, TheEditorEditsTheSelectedRowAfterStoppingThePreview) {
    StartWindow();
    const QString a = MakeClip(dir.File("a.mp4"), {.seconds = 3.0});
    const QString b = MakeClip(dir.File("b.mp4"), {.seconds = 3.0});
    frm->AddFiles({a, b});
    ASSERT_EQ(frm->Tasks().Count(), 2);
    frm->Tasks().Select(1);
    frm->RefreshList();
    QTest::mouseClick(Find<QToolButton>("imgbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(frm->Player().IsOpen());

    bool stoppedFirst = false;
    QString title;
    OnEditor([&](TfrmWaterMark& editor) {
        stoppedFirst = frm->PlayerStopped && !frm->Player().IsOpen();
        title = editor.windowTitle();
        WaitUntil([&] { return editor.ShownPictureTime() >= 0; });
        editor.trcBrightness->setValue(310);
        QTest::mouseClick(editor.btnAddText, Qt::LeftButton);
        QTest::mouseClick(editor.btnHelp, Qt::LeftButton);
        QTest::mouseClick(editor.btnOk, Qt::LeftButton);
    });
    emit frm->Edit1->aboutToShow();
    ASSERT_TRUE(Action("WaterMark1")->isEnabled());
    Action("WaterMark1")->trigger();
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(title.toStdString(), ("Water Mark  " + b).toStdString());
    const TlvFilesRecord& edited = frm->Tasks().Row(1).Record;
    EXPECT_EQ(edited.Brightness, 310);
    ASSERT_EQ(edited.WaterMarks.size(), 1);
    EXPECT_EQ(edited.WaterMarks[0].Text, "Add Text");
    EXPECT_EQ(frm->Tasks().Row(0).Record.Brightness, 255);  // only the selected row
    EXPECT_EQ(frm->Tasks().Selected(), 1);
    // The manual's section, or the word that the manual is missing.
    const QString manual = ManualAddress(kManualWatermarkSection);
    if (manual.isEmpty()) {
        ASSERT_FALSE(prompts.messages.isEmpty());
        EXPECT_TRUE(prompts.messages.last().text.contains("manual"));
    } else {
        EXPECT_TRUE(opened.contains(manual)) << opened.join(", ").toStdString();
        EXPECT_TRUE(manual.endsWith("#effects-and-watermarks")) << manual.toStdString();
    }

    // The list's menu opens it too; Cancel writes nothing.
    OnEditor([&](TfrmWaterMark& editor) {
        editor.trcBrightness->setValue(20);
        QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    });
    emit frm->suiPopupMenu1->aboutToShow();
    ASSERT_TRUE(Action("WaterMark2")->isEnabled());
    Action("WaterMark2")->trigger();
    EXPECT_EQ(frm->Tasks().Row(1).Record.Brightness, 310);
}

}  // namespace
}  // namespace fw::test
