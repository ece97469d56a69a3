/*
 * Generates a bash completion script from a CLI11 command tree and checks it in a real bash
 * process. Complete sources the script, fills COMP_WORDS and COMP_CWORD as bash would while
 * typing, calls _fwtool and returns the sorted COMPREPLY. The working folder holds one file and
 * one folder, so file and folder completion have something to find.
 */
#include "settings/BashCompletion.h"
#include "settings/CommandLineStyle.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <QDir>
#include <QFile>

namespace fw {
namespace {

using test::TempDir;

// What bash offers for the words (the last one is the one being typed),
// with the script sourced and the working folder holding the file
// "clip.mp4" and the folder "outdir".
QStringList Complete(const QString& script, const QStringList& words) {
    // The folder and script arrive as $1 and $2 and are shifted off, leaving only the words.
    // COMP_CWORD becomes the index of the last word, so the words fwtool run "" give COMP_CWORD 2.
    // Errors from _fwtool are discarded, so stdout holds only the replies.
    const QString driver = QStringLiteral(
        "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") && "
        "COMP_CWORD=$(($# - 1)) && _fwtool 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"");
    TempDir dir;
    QFile(dir.File("clip.mp4")).open(QIODevice::WriteOnly);
    QDir(dir.Path()).mkdir("outdir");
    const test::ProgramResult r =
        test::RunProgram("bash", QStringList{"-c", driver, "bash", dir.Path(), script} + words);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList offered = r.out.split('\n', Qt::SkipEmptyParts);
    // The replies are sorted, so cases compare regardless of the order the script produces them
    // in.
    offered.sort();
    return offered;
}

TEST(BashCompletion, OffersCommandsOptionsAndWhatFitsAValue) {
    auto app = MakeCommandLine("fwtool", "Does things.", {{0, "done"}}, true);
    CLI::App* run = app->add_subcommand("run", "Run");
    run->add_option("FILE", "Files")->required();
    // Option texts steer completion. A "|"-separated text offers those words, and "DIR" offers
    // folders. "FILE.bmp" offers files without filtering by extension, as the clip.mp4 case shows,
    // and "N" offers nothing.
    run->add_option("--mode")->option_text("fast|slow|exact");
    run->add_option("--out")->option_text("DIR");
    run->add_option("--image")->option_text("FILE.bmp");
    run->add_option("--count")->option_text("N");
    run->add_flag("--quiet");
    app->add_subcommand("rest", "Rest");

    TempDir dir;
    const QString script = dir.File("fwtool");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(BashCompletionScript(*app)));
    file.close();

    struct Case {
        QStringList words;
        QStringList offered;  // sorted
    };
    const Case cases[] = {
        {{"fwtool", ""}, {"rest", "run"}},
        {{"fwtool", "ru"}, {"run"}},
        {{"fwtool", "--"}, {"--help", "--help-all", "--version"}},  // not the hidden one
        {{"fwtool", "run", "--"}, {"--count", "--help", "--image", "--mode", "--out", "--quiet"}},
        {{"fwtool", "run", "--mode", ""}, {"exact", "fast", "slow"}},
        {{"fwtool", "run", "--mode", "s"}, {"slow"}},
        {{"fwtool", "run", "--out", ""}, {"outdir"}},
        {{"fwtool", "run", "--image", "c"}, {"clip.mp4"}},
        {{"fwtool", "run", "--count", ""}, {}},
        {{"fwtool", "run", "--quiet", "c"}, {"clip.mp4"}},  // a flag takes no value
        {{"fwtool", "run", "a.mp4", "c"}, {"clip.mp4"}},
        {{"fwtool", "run", "--", "--"}, {}},  // after "--" only files
        {{"fwtool", "rest", "r"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Complete(script, c.words), c.offered) << c.words.join(' ').toStdString();
}
}  // namespace
}  // namespace fw
