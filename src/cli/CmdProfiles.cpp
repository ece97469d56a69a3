// framewright-cli profiles: the format catalogue, one line per entry with its
// format code, its display name and whether the format file defines it.
#include "cli/CliCommands.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "settings/FormatFileInstall.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <CLI/CLI.hpp>

#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

namespace fw::cli {

// Lists every catalogue code with whether the format file has its section. The exit code is 0 only
// when none is missing, so scripts can test it.
void RegisterProfilesCommand(CLI::App& app, int* exitCode) {
    auto* cmd = app.add_subcommand(
        "profiles", "List the output profiles and whether the format file defines each");
    auto file = std::make_shared<std::string>();
    cmd->add_option("--file", *file, "Check this format file")
        ->option_text("FILE")
        ->default_str("the installed one");
    cmd->callback([exitCode, file] {
        // The global object is kept alive for the whole callback, since the installed format
        // file's name comes from it.
        GlobalObjectScope global;
        QString notice;
        EnsureFormatFileInstalled(&notice);
        if (!notice.isEmpty()) std::fprintf(stderr, "warning: %s\n", qPrintable(notice));
        const QString path =
            file->empty() ? GlobalObject().FormatFileName() : QString::fromStdString(*file);
        // A missing file only warns; every code is still listed and checked against it.
        if (!QFileInfo(path).isFile())
            std::fprintf(stderr, "warning: no format file at %s\n", qPrintable(path));
        const IniFile format(path);
        int missing = 0;
        for (int code : FormatCatalogueCodes()) {
            const bool defined = format.SectionExists(FormatSection(code));
            if (!defined) ++missing;
            // The code is padded to three columns and the name left-aligned in 42, so the status
            // words line up.
            std::printf("%3d  %-42s  %s\n", code, qPrintable(FormatEntryName(code)),
                        defined ? "defined" : "missing");
        }
        *exitCode = missing == 0 ? 0 : 1;
    });
}

}  // namespace fw::cli
