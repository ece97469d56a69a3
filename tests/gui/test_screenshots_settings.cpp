// Not a check: with FW_SCREENSHOT_DIR set, opens the settings and preferences
// dialogs from the main window and saves pictures of them (run it under
// xvfb-run with QT_QPA_PLATFORM=xcb, as GuiTest.Screenshots).
#include "SettingsFixture.h"

#include "profiles/WinFormatList.h"

#include <QPushButton>

namespace fw::test {
namespace {

TEST_F(DialogTest, ScreenshotsOfTheSettingsDialogs) {
    const QString out = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "FW_SCREENSHOT_DIR not set";
    const QString suffix = qEnvironmentVariable("FW_SCREENSHOT_SUFFIX");
    QDir().mkpath(out);
    auto save = [&](const QPixmap& pm, const QString& name) {
        EXPECT_TRUE(pm.save(out + "/" + name + suffix + ".png")) << name.toStdString();
    };

    Set("FormatCode", "103");
    Set("FormatName", "H.264/MPEG-4 AVC Video (*.mp4)");
    IniFile ini = Settings();
    ini.WriteValues("formatInfo103", {{"iVideoSize", "-1"},
                                      {"paraVideoSize", "800x450"},
                                      {"iVideoBitRate", "5"},
                                      {"iChannel", "0"}});
    StartWindow();
    QDir().mkpath(dir.File("home") + "/framewright");

    WithSettings([&](TfrmSettings& d) {
        d.btnOk->setFocus();
        QTest::qWait(100);
        save(d.grab(), "settings");
    });
    WithPreference([&](TfrmPreference& d) {
        QTest::qWait(100);
        save(d.grab(), "preference");
    });
}

}  // namespace
}  // namespace fw::test
