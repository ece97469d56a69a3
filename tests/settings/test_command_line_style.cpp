/*
 * Checks the shared command-line style that MakeCommandLine builds and ParseCommandLine runs,
 * using a small CLI11 program. Parse captures stdout and stderr around one ParseCommandLine call.
 * An empty exit code means the command ran and the program goes on; a value is the code the
 * program should end with. The tests cover a good run, help, version and completion output, and
 * usage errors.
 */
#include "settings/CommandLineStyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace fw {
namespace {

using testing::HasSubstr;

// A small program in the common style: one command with a required
// argument, a value with a default, a required option and a flag.
struct Tool {
    // The code-to-text pairs are the exit statuses listed under "Exit status:" in top-level help.
    std::unique_ptr<CLI::App> app = MakeCommandLine(
        "fwtool", "Does things to files.", {{0, "done"}, {2, "the command line is wrong"}}, true);
    std::vector<std::string> files;
    int count = 3;
    std::string out;
    bool fast = false;
    bool ran = false;

    Tool() {
        // Exactly one command is required, so an empty command line is a usage error.
        app->require_subcommand(1);
        CLI::App* run = app->add_subcommand("run", "Run over the files");
        run->add_option("FILE", files, "Files to run over")->required();
        // capture_default_str records the initial 3, so help shows "(default: 3)".
        run->add_option("--count", count, "How many times")
            ->option_text("N")
            ->capture_default_str();
        // Because -o is required, "run a.mp4" alone fails with exit code 2 even though FILE is
        // given.
        run->add_option("-o,--out", out, "Where to write")->option_text("DIR")->required();
        run->add_flag("--fast", fast, "Hurry");
        // The callback sets ran only after a successful parse, so every help and error case
        // expects it false.
        run->callback([this] { ran = true; });
    }
};

struct Printed {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
};

// Capture starts before the call and ends after it, so everything ParseCommandLine prints, help
// and errors alike, is returned rather than shown in the test log.
Printed Parse(Tool& tool, const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Printed p;
    p.exitCode = ParseCommandLine(*tool.app, args);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(CommandLineStyle, AGoodLineRunsTheCommandAndGoesOn) {
    Tool tool;
    // The positional FILE collects both a.mp4 and b.mp4, even with --count and -o between them.
    const Printed p = Parse(tool, {"run", "a.mp4", "--count", "5", "-o", "out", "b.mp4"});
    EXPECT_FALSE(p.exitCode.has_value());
    EXPECT_TRUE(tool.ran);
    EXPECT_EQ(tool.files, (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_EQ(tool.count, 5);
    EXPECT_EQ(p.out + p.err, "");
}

TEST(CommandLineStyle, HelpNamesTheCommandAndShowsValuesDefaultsAndRequirements) {
    Tool tool;
    const Printed p = Parse(tool, {"run", "--help"});
    EXPECT_EQ(p.exitCode, 0);
    // rfind(text, 0) == 0 checks that the output begins with the usage line.
    EXPECT_EQ(p.out.rfind("Usage: fwtool run [OPTIONS] FILE...\n", 0), 0u) << p.out;
    EXPECT_THAT(p.out, HasSubstr("Run over the files"));
    EXPECT_THAT(p.out, HasSubstr("--count N"));
    EXPECT_THAT(p.out, HasSubstr("How many times (default: 3)"));
    EXPECT_THAT(p.out, HasSubstr("-o, --out DIR"));
    EXPECT_THAT(p.out, HasSubstr("Where to write (required)"));
    EXPECT_FALSE(tool.ran);

    const Printed top = Parse(tool, {"--help"});
    EXPECT_EQ(top.out.rfind("Usage: fwtool [OPTIONS] COMMAND\n", 0), 0u) << top.out;
    EXPECT_THAT(top.out, HasSubstr("Commands:\n  run"));
    EXPECT_THAT(top.out, HasSubstr("Exit status:\n  0  done\n  2  the command line is wrong"));
    EXPECT_THAT(top.out, testing::Not(HasSubstr("--bash-completion")));
    // No run of three newlines means no doubled blank lines between help sections.
    EXPECT_THAT(top.out, testing::Not(HasSubstr("\n\n\n")));
}

TEST(CommandLineStyle, VersionHelpAllAndTheCompletionScriptEndTheProgram) {
    struct Case {
        const char* arg;
        std::string printed;
    };
    // Each case builds a fresh Tool and expects exit code 0 and nothing on stderr.
    for (const Case& c : {Case{"--version", "fwtool " + ProgramVersion().toStdString() + "\n"},
                          Case{"--help-all", "Command run:\n  Usage: fwtool run [OPTIONS]"},
                          Case{"--bash-completion", "complete -F _fwtool fwtool\n"}}) {
        Tool tool;
        const Printed p = Parse(tool, {c.arg});
        EXPECT_EQ(p.exitCode, 0) << c.arg;
        EXPECT_THAT(p.out, HasSubstr(c.printed)) << c.arg;
        EXPECT_EQ(p.err, "") << c.arg;
    }
}

TEST(CommandLineStyle, UsageErrorsGoToStderrWithTheCommandsUsageAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;
    };
    // The cases are an unknown option, no command, a missing FILE, a non-integer count, a count
    // with no value, and a missing required -o.
    const Case cases[] = {
        {{"--no-such-option"}, "Usage: fwtool [OPTIONS] COMMAND\nTry 'fwtool --help'"},
        {{}, "Usage: fwtool [OPTIONS] COMMAND\n"},
        {{"run", "-o", "out"}, "Usage: fwtool run [OPTIONS] FILE...\nTry 'fwtool run --help'"},
        {{"run", "a.mp4", "-o", "out", "--count", "many"}, "Usage: fwtool run"},
        {{"run", "a.mp4", "-o", "out", "--count"}, "Usage: fwtool run"},
        {{"run", "a.mp4"}, "Usage: fwtool run"},
    };
    for (const Case& c : cases) {
        Tool tool;
        const Printed p = Parse(tool, c.args);
        const std::string line = testing::PrintToString(c.args);
        // Every usage error ends with code 2, prints nothing to stdout, and leaves the callback
        // unrun.
        EXPECT_EQ(p.exitCode, 2) << line;
        EXPECT_EQ(p.out, "") << line;
        EXPECT_THAT(p.err, HasSubstr(c.usage)) << line;
        EXPECT_FALSE(tool.ran) << line;
    }
}

}  // namespace
}  // namespace fw
