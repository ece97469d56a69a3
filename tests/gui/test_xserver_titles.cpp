// The titles of the settings and preferences dialogs as a real X server has
// them (the offscreen platform cannot show what the window system adds to a
// title). This test program runs itself under xvfb-run with the xcb platform;
// the inner run opens both dialogs and reads their titles with xdotool.
#include "SettingsFixture.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

namespace fw::test {
namespace {

constexpr const char* kInnerRun = "FW_XSERVER_INNER_RUN";

TEST(XServer, DialogTitlesAsTheServerHasThem) {
    if (qEnvironmentVariableIsSet(kInnerRun)) GTEST_SKIP() << "the inner run";
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/install-deps.sh installs "
                        "both); the titles under a real X server are not checked";
    const ProgramResult r =
        RunProgram(xvfb,
                   {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                    "--gtest_filter=XServerTitles.*"},
                   180000, {"QT_QPA_PLATFORM=xcb", QString(kInnerRun) + "=1"});
    const std::string output = (r.out + r.err).toStdString();
    ASSERT_EQ(r.exitCode, 0) << output;
    EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << output;
    EXPECT_FALSE(r.out.contains("[  SKIPPED ]")) << output;
}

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
    if (!qEnvironmentVariableIsSet(kInnerRun)) GTEST_SKIP() << "runs under xvfb-run only";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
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
