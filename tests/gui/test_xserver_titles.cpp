// The titles of the settings and preferences dialogs as a real X server has
// them (the offscreen platform cannot show what the window system adds to a
// title). CTest runs it as part of GuiXServer, under xvfb-run with the xcb
// platform; elsewhere it skips.
#include "SettingsFixture.h"

#include <QPushButton>
#include <QToolButton>

namespace fw::test {
namespace {

class XServerTitles : public DialogTest {
  protected:
    // The title of a window as the server has it, by its window id.
    static QString ServerTitle(const QWidget& w) {
        const ProgramResult r =
            RunProgram("xdotool", {"getwindowname", QString::number(w.winId())}, 10000);
        return r.exitCode == 0 ? r.out.trimmed() : "<xdotool failed: " + r.err + ">";
    }
    // The windows the server finds by exactly this title.
    static QStringList WindowsTitled(const QString& title) {
        const ProgramResult r =
            RunProgram("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, 10000);
        return r.out.split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(XServerTitles, SettingsAndPreference) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs a real X server: ctest runs it as GuiXServer under xvfb-run";
    StartWindow();
    WithSettings(
        [&](TfrmSettings& d) {
            EXPECT_EQ(ServerTitle(d), "Settings");
            EXPECT_TRUE(WindowsTitled("Settings").contains(QString::number(d.winId())));
        },
        [&] { QTest::mouseClick(frm->btnSettings, Qt::LeftButton); });
    WithPreference([&](TfrmPreference& d) {
        EXPECT_EQ(ServerTitle(d), "Preference");
        EXPECT_TRUE(WindowsTitled("Preference").contains(QString::number(d.winId())));
    });
}

}  // namespace
}  // namespace fw::test
