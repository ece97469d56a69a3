// Both programs' command lines as a user meets them: --version, --help and
// usage errors without a display, every command's options (their names are
// an interface scripts rely on), and errors carrying the program's name.
#include "common/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using fw::test::BuiltProgram;
using fw::test::ProgramResult;
using fw::test::RunProgram;

namespace {

// No display of any kind: what a terminal over ssh or a build machine has.
const QStringList kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

// Every run gets up to 60 s and has all three display variables emptied.
ProgramResult RunWithoutDisplay(const QString& program, const QStringList& args) {
    return RunProgram(BuiltProgram(program), args, 60000, kNoDisplay);
}

// Every line of text starts with prefix.
bool EveryLineStartsWith(const QString& text, const QString& prefix) {
    // Empty parts are skipped, so a trailing newline does not give an empty line that would fail
    // the check; empty text passes.
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith(prefix)) return false;
    return true;
}

TEST(CommandLine, VersionHelpAndUsageErrorsNeedNoDisplay) {
    // Both programs must pass the same three runs.
    for (const QString program : {"framewright", "framewright-cli"}) {
        SCOPED_TRACE(program.toStdString());
        ASSERT_TRUE(QFileInfo(BuiltProgram(program)).isExecutable()) << "not built";

        ProgramResult r = RunWithoutDisplay(program, {"--version"});
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The whole of stdout is compared: the program's name, the build's version and one
        // newline, nothing more.
        EXPECT_EQ(r.out, program + " " + FW_PROJECT_VERSION + "\n");

        r = RunWithoutDisplay(program, {"--help"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: " + program + " [OPTIONS]")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Exit status:")) << r.out.toStdString();

        r = RunWithoutDisplay(program, {"--no-such-option"});
        EXPECT_FALSE(r.crashed);
        // A usage error exits with 2, writes nothing to stdout, and puts the name-prefixed message
        // followed by the usage line on stderr.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.startsWith(program + ": ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: " + program + " [OPTIONS]")) << r.err.toStdString();
    }
}

TEST(CommandLine, TheWindowedProgramWithoutADisplaySaysSo) {
    // Given a file but no display, the windowed program must exit with 1 and explain, not crash.
    const ProgramResult r = RunWithoutDisplay("framewright", {"some.mp4"});
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("framewright: no display")) << r.err.toStdString();
}

TEST(CommandLine, EveryCommandListsItsOptions) {
    struct Command {
        const char* name;
        QStringList options;
    };
    const QStringList edits{
        "--profile",    "--output-dir", "--trim-start", "--trim-length", "--crop",      "--zoom",
        "--brightness", "--contrast",   "--saturation", "--exposure",    "--text",      "--image",
        "--pos",        "--opacity",    "--seconds",    "--font",        "--font-size", "--bold",
        "--italic",     "--underline",  "--strikeout",  "--color",       "--background"};
    // convert and options must list the same edit options.
    const Command commands[] = {
        {"profiles", {"--file"}},
        {"probe", {"--json"}},
        {"encode", {"--in", "--out", "--verbose", "--empty-hook", "--whole-frame-hook"}},
        {"snapshot", {"--time", "--output", "--quality", "--brightness", "--text", "--color"}},
        {"convert", edits},
        {"options", edits},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = RunWithoutDisplay("framewright-cli", {c.name, "--help"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: framewright-cli %1 ").arg(c.name)))
            << r.out.toStdString();
        // An option counts as listed only when it is preceded by two spaces or by ", " after a
        // short alias, and followed by a space; so "--font-size" on its own does not satisfy
        // "--font".
        for (const QString& option : c.options)
            EXPECT_TRUE(r.out.contains("  " + option + " ") || r.out.contains(", " + option + " "))
                << option.toStdString();
    }
    const ProgramResult quality = RunWithoutDisplay("framewright-cli", {"snapshot", "--help"});
    // The snapshot help is fetched again to check that the quality option shows its default.
    EXPECT_TRUE(quality.out.contains("(default: 90)")) << quality.out.toStdString();
}

TEST(CommandLine, ErrorsCarryTheProgramsName) {
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Exit 1 is expected for a file that cannot be read, and 2 for usage errors such as --bold
    // with no --text, or a negative --time.
    const Case cases[] = {
        {{"probe", "/no/such/file.flv"}, 1},
        {{"convert", "/no/such/file.flv", "--bold"}, 2},  // --bold without a --text item
        {{"snapshot", "x.flv", "--time", "-1", "-o", "x.bmp"}, 2},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunWithoutDisplay("framewright-cli", c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // Usage errors carry the usage text after the first line, so only that line must start
        // with the name; for exit 1, every non-empty line must.
        const QString firstLine = r.err.section('\n', 0, 0);
        EXPECT_TRUE(firstLine.startsWith("framewright-cli: ")) << r.err.toStdString();
        if (c.exitCode == 1) {
            EXPECT_TRUE(EveryLineStartsWith(r.err, "framewright-cli: ")) << r.err.toStdString();
        }
    }
}

}  // namespace
