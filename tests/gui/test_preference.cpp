// The preferences dialog driven through the main window's "&Preference": the
// snapshot folder with its repair, "&Brows" and "&Open", the size and format
// boxes that keep one of each ticked, the quality pair, the work priority,
// how many conversions run at once, and "&Default", "&Ok" and "&Cancel" with
// exactly their writes.
#include "SettingsFixture.h"

#include "platform/Platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <sys/stat.h>

namespace fw::test {
namespace {

class PreferenceTest : public DialogTest {
  protected:
    // Presses on the box itself, not on the empty space right of its text.
    static void Click(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QString DefaultFolder() const { return dir.File("home") + "/framewright"; }
};

TEST_F(PreferenceTest, ShowingRepairsTheFolderAndShowsWhatIsStored) {
    StartWindow();
    QDir().mkpath(DefaultFolder());
    Set("SnapOutPutDir", dir.File("missing"));  // not writable: replaced, silently
    Set("snapSmallSize", "0");
    Set("snapJpg", "0");
    Set("jpgCmp", "55");
    Set("Priority", "3");
    Set("simultaneous", "3");
    WithPreference([&](TfrmPreference& d) {
        EXPECT_EQ(d.windowTitle(), "Preference");
        EXPECT_EQ(d.size(), QSize(480, 424));
        EXPECT_EQ(d.edtSnapDirectory->text(), DefaultFolder());
        EXPECT_EQ(Get("SnapOutPutDir"), DefaultFolder());
        EXPECT_TRUE(d.ckFullSize->isChecked());
        EXPECT_FALSE(d.ckSmallSize->isChecked());
        EXPECT_TRUE(d.ckBmp->isChecked());
        EXPECT_FALSE(d.ckJpg->isChecked());
        EXPECT_FALSE(d.spedCmp->isEnabled());
        EXPECT_FALSE(d.trcCmp->isEnabled());
        EXPECT_EQ(d.spedCmp->value(), 55);
        EXPECT_EQ(d.trcCmp->value(), 55);
        EXPECT_EQ(d.rdGrpPriorityItems->checkedId(), 3);
        EXPECT_EQ(d.cmbSimultaneous->currentText(), "3");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A priority no run can use shows "Normal", a count of conversions outside
    // 1..8 Automatic; a damaged pair shows its first box.
    Set("Priority", "7");
    Set("simultaneous", "9");
    Set("snapFullSize", "0");
    Set("snapBmp", "0");
    WithPreference([&](TfrmPreference& d) {
        EXPECT_EQ(d.rdGrpPriorityItems->checkedId(), 1);
        EXPECT_EQ(d.cmbSimultaneous->currentText(), "Automatic");
        EXPECT_TRUE(d.ckFullSize->isChecked());
        EXPECT_TRUE(d.ckBmp->isChecked());
    });
}

TEST_F(PreferenceTest, OneSizeAndOneFormatStayTickedAndJpgSwitchesTheQuality) {
    StartWindow();
    WithPreference([&](TfrmPreference& d) {
        // A fresh file: everything ticked, quality 30, "Normal".
        for (QCheckBox* box : {d.ckFullSize, d.ckSmallSize, d.ckBmp, d.ckJpg})
            EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_EQ(d.spedCmp->value(), 30);
        EXPECT_EQ(d.rdGrpPriorityItems->checkedId(), 1);
        // An older file without the key: Automatic, then 1 to 8 at a time.
        ASSERT_EQ(d.cmbSimultaneous->count(), 9);
        EXPECT_EQ(d.cmbSimultaneous->currentText(), "Automatic");
        EXPECT_EQ(d.cmbSimultaneous->itemText(8), "8");

        struct Case {
            QCheckBox* clicked;
            QCheckBox* partner;
        } pairs[] = {{d.ckFullSize, d.ckSmallSize},
                     {d.ckSmallSize, d.ckFullSize},
                     {d.ckBmp, d.ckJpg},
                     {d.ckJpg, d.ckBmp}};
        for (const Case& c : pairs) {
            SCOPED_TRACE(c.clicked->objectName().toStdString());
            Click(c.partner);  // the partner is cleared
            ASSERT_FALSE(c.partner->isChecked());
            Click(c.clicked);  // and this one cannot be
            EXPECT_TRUE(c.clicked->isChecked());
            Click(c.partner);  // tick the partner again
        }
        Click(d.ckJpg);
        EXPECT_FALSE(d.ckJpg->isChecked());
        EXPECT_FALSE(d.spedCmp->isEnabled());
        EXPECT_FALSE(d.trcCmp->isEnabled());
        Click(d.ckJpg);
        EXPECT_TRUE(d.spedCmp->isEnabled());
        EXPECT_TRUE(d.trcCmp->isEnabled());

        d.trcCmp->setValue(75);
        EXPECT_EQ(d.spedCmp->value(), 75);
        d.spedCmp->stepDown();
        EXPECT_EQ(d.trcCmp->value(), 74);
        d.rdGrpPriorityItems->button(0)->click();
        d.cmbSimultaneous->setCurrentIndex(2);
        Click(d.ckSmallSize);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Get("jpgCmp"), "74");
    EXPECT_EQ(Get("priority"), "0");
    EXPECT_EQ(Get("simultaneous"), "2");
    EXPECT_EQ(Get("snapSmallSize"), "0");
    EXPECT_EQ(Get("snapFullSize"), "1");
    EXPECT_EQ(Get("snapBmp"), "1");
    EXPECT_EQ(Get("snapJpg"), "1");
}

TEST_F(PreferenceTest, DefaultThenOkAndCancel) {
    StartWindow();
    Set("SnapOutPutDir", dir.File("out"));
    QByteArray before;
    WithPreference([&](TfrmPreference& d) {
        before = SettingsBytes();
        Click(d.ckFullSize);  // Small Size alone
        d.cmbSimultaneous->setCurrentIndex(4);
        QTest::mouseClick(d.btnDefault, Qt::LeftButton);
        EXPECT_EQ(d.cmbSimultaneous->currentText(), "Automatic");
        EXPECT_EQ(d.edtSnapDirectory->text(), platform::DefaultFolderPath());
        EXPECT_TRUE(d.ckBmp->isChecked());
        EXPECT_FALSE(d.ckJpg->isChecked());
        EXPECT_FALSE(d.spedCmp->isEnabled());
        EXPECT_TRUE(d.ckFullSize->isChecked());
        EXPECT_FALSE(d.ckSmallSize->isChecked());
        EXPECT_EQ(d.spedCmp->value(), 20);
        EXPECT_EQ(d.rdGrpPriorityItems->checkedId(), 1);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(SettingsBytes(), before);  // Default and Cancel write nothing

    WithPreference([&](TfrmPreference& d) {
        // What was cancelled does not come back.
        EXPECT_EQ(d.edtSnapDirectory->text(), dir.File("out"));
        EXPECT_TRUE(d.ckSmallSize->isChecked());
        EXPECT_TRUE(d.ckJpg->isChecked());
        QTest::mouseClick(d.btnDefault, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Get("SnapOutPutDir"), "c:\\framewright");  // the default keeps its stored form
    EXPECT_EQ(Get("snapBmp"), "1");
    EXPECT_EQ(Get("snapJpg"), "0");
    EXPECT_EQ(Get("snapFullSize"), "1");
    EXPECT_EQ(Get("snapSmallSize"), "0");
    EXPECT_EQ(Get("jpgCmp"), "20");
    EXPECT_EQ(Get("priority"), "1");
    EXPECT_EQ(Get("simultaneous"), "0");

    // A typed folder is stored as typed; an empty box stores the default.
    WithPreference([&](TfrmPreference& d) {
        d.edtSnapDirectory->setText("");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Get("SnapOutPutDir"), "c:\\framewright");
}

TEST_F(PreferenceTest, BrowsAndOpen) {
    StartWindow();
    Set("SnapOutPutDir", dir.File("out"));
    QDir().mkpath(dir.File("shots"));
    WithPreference([&](TfrmPreference& d) {
        // A root-like path is refused and nothing changes.
        prompts.PushFolder("/");
        QTest::mouseClick(d.btnBrows, Qt::LeftButton);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].caption, "Warning");
        EXPECT_EQ(prompts.messages[0].text, "The path / is not a valid directory.");
        EXPECT_EQ(d.edtSnapDirectory->text(), dir.File("out"));
        EXPECT_EQ(Get("SnapOutPutDir"), dir.File("out"));
        // Cancelled chooser: nothing.
        QTest::mouseClick(d.btnBrows, Qt::LeftButton);
        EXPECT_EQ(d.edtSnapDirectory->text(), dir.File("out"));
        EXPECT_EQ(prompts.folderStarts.last(), dir.File("out"));
        // A writable folder is stored at once, even when the dialog is cancelled.
        prompts.PushFolder(dir.File("shots"));
        QTest::mouseClick(d.btnBrows, Qt::LeftButton);
        EXPECT_EQ(d.edtSnapDirectory->text(), dir.File("shots"));
        QTest::mouseClick(d.btnOpen, Qt::LeftButton);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(Get("SnapOutPutDir"), dir.File("shots"));
    EXPECT_EQ(opened, QStringList({dir.File("shots")}));
    EXPECT_EQ(Get("OutPutDir"),
              dir.File("home") + "/framewright");  // the output folder is not touched

    // A folder that cannot be written: the permission message, then the
    // default folder, stored at once.
    if (::geteuid() != 0) {
        QDir().mkpath(dir.File("locked"));
        ::chmod(QFile::encodeName(dir.File("locked")).constData(), 0555);
        WithPreference([&](TfrmPreference& d) {
            prompts.messages.clear();
            prompts.PushFolder(dir.File("locked"));
            QTest::mouseClick(d.btnBrows, Qt::LeftButton);
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_TRUE(prompts.messages[0].text.startsWith("You login as "));
            EXPECT_TRUE(prompts.messages[0].text.endsWith(
                " .You don't have permission to write to directory:" + dir.File("locked")));
            EXPECT_EQ(d.edtSnapDirectory->text(), DefaultFolder());
        });
        ::chmod(QFile::encodeName(dir.File("locked")).constData(), 0755);
        EXPECT_EQ(Get("SnapOutPutDir"), DefaultFolder());
    }
}

}  // namespace
}  // namespace fw::test
