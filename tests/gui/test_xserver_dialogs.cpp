// The settings and preferences dialogs on a real X server, with real mouse
// clicks and keys (xdotool through the XTEST extension): what a press and a
// release arriving together do to a typed value, and the keyboard's reach.
// CTest runs it as part of GuiXServer, under xvfb-run with the xcb platform;
// elsewhere it skips.
#include "SettingsFixture.h"

#include <QPushButton>

#include <algorithm>

namespace fw::test {
namespace {

class XServerDialogs : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a real X server: ctest runs it as GuiXServer under xvfb-run";
    }
    static void Xdotool(const QStringList& args) {
        const ProgramResult r = RunProgram("xdotool", args, 10000);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Gives the window the keyboard, then types the keys.
    static void TypeKeys(QWidget* window, const QString& keys) {
        window->activateWindow();
        Xdotool({"windowfocus", "--sync", QString::number(window->winId())});
        WaitUntil([window] { return QApplication::activeWindow() == window; }, 3000);
        Xdotool({"key", "--clearmodifiers", keys});
    }
    // A left click whose press and release reach the program together.
    static void QuickClick(const QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                 "1"});
    }
};

TEST_F(XServerDialogs, AQuickOkJudgesWhatWasTyped) {
    Set("FormatCode", "102");
    Set("FormatName", "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        Retype(d.cmbVideoBitRate, "999999");
        QuickClick(d.btnOk);
        ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.isEmpty(); }, 5000));
        QTest::qWait(200);  // whatever else the click set off
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(Stored(102, "paraVideoBitRate"), "<absent>");
    });
}

// Tab goes through the format box, its arrow, the boxes row by row and the
// buttons, and back; the keyboard opens the format list and closes it again.
TEST_F(XServerDialogs, TabReachesEverySettingInReadingOrder) {
    Set("FormatCode", "102");
    Set("FormatName", "MPEG-4 Video (*.mp4)");
    StartWindow();
    WithSettings([&](TfrmSettings& d) {
        // The boxes as they are read: line by line, left to right.
        QList<QComboBox*> boxes;
        for (QComboBox* box : d.findChildren<QComboBox*>())
            if (box->isEnabled()) boxes << box;
        std::sort(boxes.begin(), boxes.end(), [&](const QComboBox* a, const QComboBox* b) {
            const QPoint pa = a->mapTo(&d, QPoint()), pb = b->mapTo(&d, QPoint());
            return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
        });
        ASSERT_EQ(boxes.size(), 10);
        QList<QWidget*> want{d.formatDropDown->edt1, d.formatDropDown->imgbtn1};
        for (QComboBox* box : boxes) want << box;
        want << d.btnDefault << d.btnOk << d.btnCancel << d.formatDropDown->edt1;
        d.formatDropDown->edt1->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> got{QApplication::focusWidget()};
        for (int i = 1; i < want.size(); ++i) {
            TypeKeys(&d, "Tab");
            QWidget* before = got.last();
            WaitUntil([&] { return QApplication::focusWidget() != before; }, 2000);
            QWidget* w = QApplication::focusWidget();
            // An editable box's line edit stands for the box.
            got << (w && qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w);
        }
        auto names = [](const QList<QWidget*>& ws) {
            QStringList n;
            for (const QWidget* w : ws) n << (w ? w->objectName() : "<none>");
            return n.join(" ").toStdString();
        };
        EXPECT_EQ(names(got), names(want));

        // Space on the box opens the list with the keyboard in it; Escape
        // closes it and gives the keyboard back to the box.
        TypeKeys(&d, "space");
        ASSERT_TRUE(WaitUntil([&] { return d.formatDropDown->IsOpen(); }, 3000));
        EXPECT_TRUE(d.formatDropDown->lst1->hasFocus());
        Xdotool({"key", "Escape"});
        EXPECT_TRUE(WaitUntil([&] { return !d.formatDropDown->IsOpen(); }, 3000));
        EXPECT_TRUE(d.formatDropDown->edt1->hasFocus());
        EXPECT_TRUE(d.isVisible());
    });
}

// "O&pen" and "&Ok" no longer share a letter: each key presses its button.
TEST_F(XServerDialogs, PreferenceLettersPressTheirButtons) {
    StartWindow();
    WithPreference([&](TfrmPreference& d) {
        TypeKeys(&d, "alt+p");
        EXPECT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }, 3000)) << "Alt+P did not open";
        TypeKeys(&d, "alt+o");
        EXPECT_TRUE(WaitUntil([&] { return !d.isVisible(); }, 3000)) << "Alt+O did not close";
    });
}

}  // namespace
}  // namespace fw::test
