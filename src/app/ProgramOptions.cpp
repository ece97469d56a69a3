/*
 * Builds the windowed program's command-line parser, turns the file arguments into the paths the
 * task list adds, and tells from the environment whether a window can be shown.
 * MakeProgramCommandLine binds the FILE positional option to options->files, so parsing fills that
 * vector, which RowFiles later reads. MissingDisplayText stands apart from both and reads only the
 * environment.
 */
#include "app/ProgramOptions.h"

#include "platform/FileNames.h"
#include "settings/CommandLineStyle.h"

#include <CLI/CLI.hpp>
#include <QDir>
#include <QFileInfo>

namespace fw {

std::unique_ptr<CLI::App> MakeProgramCommandLine(TProgramOptions* options) {
    auto app = MakeCommandLine(
        "framewright",
        "Orvex Tarnwell, a video converter: convert video and audio files to other formats,\n"
        "with trim, crop, picture adjustments and watermarks per file. The files named are\n"
        "added to the task list as the Add button adds them.",
        {{kExitSuccess, "the main window was closed"},
         {kExitFailure, "the window could not be shown (no display)"},
         {kExitUsage, "the command line is wrong"}});
    app->add_option("FILE", options->files, "Files to add to the task list");
    return app;
}

QStringList RowFiles(const std::vector<std::string>& files) {
    // The names are taken as the bytes the system gave: a name that is not
    // UTF-8 still names its file.
    QStringList rows;
    // Empty arguments are skipped, so {"", "a.mp4"} gives one path; two equal arguments give two
    // entries.
    for (const std::string& file : files)
        if (!file.empty()) rows << platform::AbsoluteFileName(QByteArray::fromStdString(file));
    return rows;
}

QString MissingDisplayText() {
    // Any one of the three being non-empty is enough; a variable set to an empty string counts the
    // same as one not set.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return {};
    return QStringLiteral(
        "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
        "framewright-cli converts without one");
}

}  // namespace fw
