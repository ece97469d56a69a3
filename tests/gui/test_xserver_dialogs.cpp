// The settings and preferences dialogs on a real X server, with real mouse
// clicks and keys (xdotool through the XTEST extension): what a press and a
// release arriving together do to a typed value, and the keyboard's reach.
// CTest runs it as part of GuiXServer, under xvfb-run with the xcb platform;
// elsewhere it skips.
#include "SettingsFixture.h"

#include <QPushButton>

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
