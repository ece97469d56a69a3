/*
 * Checks that named files become absolute rows, even after "--" where they look like options, and
 * that a name's raw bytes survive. It also checks which environment variables count as a display
 * for the windowed program.
 */
#include "app/ProgramOptions.h"
#include "platform/FileNames.h"
#include "settings/CommandLineStyle.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <QDir>

namespace fw {
namespace {

using test::EnvScope;

TEST(ProgramOptions, FilesNamedBecomeAbsoluteRowsEvenWhenTheyLookLikeOptions) {
    TProgramOptions options;
    const auto app = MakeProgramCommandLine(&options);
    // Relative names are resolved against the current folder with ".." folded away ("dir/../d.mkv"
    // becomes cwd + "/d.mkv"), and everything after "--" is a file, "--version" included.
    EXPECT_FALSE(ParseCommandLine(
                     *app, {"a.mp4", "/media/b c.flv", "dir/../d.mkv", "--", "-e.mp4", "--version"})
                     .has_value());
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(RowFiles(options.files),
              (QStringList{cwd + "/a.mp4", "/media/b c.flv", cwd + "/d.mkv", cwd + "/-e.mp4",
                           cwd + "/--version"}));

    // A name that is not UTF-8 keeps its bytes, so the row still names its file.
    TProgramOptions latin;
    const auto latinApp = MakeProgramCommandLine(&latin);
    EXPECT_FALSE(ParseCommandLine(*latinApp, {"/old/lat\xe9.mp4"}).has_value());
    ASSERT_EQ(RowFiles(latin.files).size(), 1);
    EXPECT_EQ(platform::EncodeFileName(RowFiles(latin.files)[0]), QByteArray("/old/lat\xe9.mp4"));
}

TEST(ProgramOptions, AWindowNeedsADisplayOrAPlatform) {
    struct Case {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool missing;
    };
    // With nothing set a display is missing; any one of QT_QPA_PLATFORM, DISPLAY or
    // WAYLAND_DISPLAY being non-empty is enough.
    for (const Case& c : {Case{"", "", "", true}, Case{"", ":0", "", false},
                          Case{"", "", "wayland-0", false}, Case{"offscreen", "", "", false}}) {
        EnvScope platform("QT_QPA_PLATFORM", c.platform);
        EnvScope x11("DISPLAY", c.x11);
        EnvScope wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(MissingDisplayText().isEmpty(), !c.missing)
            << c.platform << "|" << c.x11 << "|" << c.wayland;
    }
}

}  // namespace
}  // namespace fw
