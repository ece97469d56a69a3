// framewright-cli probe FILE [--json]: what the engine sees in a file.
#include "cli/CliCommands.h"
#include "cli/ConsoleText.h"

#include "engine/AVProbe.h"
#include "engine/EngineLoader.h"
#include "engine/RecordFields.h"

#include <CLI/CLI.hpp>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace fw::cli {
namespace {

// Parsed arguments of the probe subcommand.
struct ProbeArgs {
    std::string file;
    bool json = false;
};

// Loads the engine libraries, opens the file and prints either text or JSON. Exit code 1 means the
// libraries failed to load or the file failed to open.
int RunProbe(const ProbeArgs& args) {
    if (!engine::LoadEngineLibraries({})) {
        std::fprintf(stderr, "%s\n", qPrintable(engine::EngineLoadError()));
        return 1;
    }
    engine::TAVProbe probe;
    // The name is decoded from the system's bytes, so a name that is not UTF-8 still opens.
    if (!probe.ProbeOpen(platform::DecodeFileName(QByteArray::fromStdString(args.file)))) {
        std::fprintf(stderr, "%s\n", Shown(probe.LastError()).constData());
        return 1;
    }
    if (args.json) {
        // Each record is serialised by its own field table under the keys File, Video and Audio.
        const QJsonObject doc{{"File", engine::FileInfoFields().Json(probe.ReadFileInfo())},
                              {"Video", engine::VideoInfoFields().Json(probe.ReadVideoInfo())},
                              {"Audio", engine::AudioInfoFields().Json(probe.ReadAudioInfo())}};
        std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::printf("%s\n", Shown(probe.ProbeInfoText()).constData());
    }
    return 0;
}

}  // namespace

void RegisterProbeCommand(CLI::App& app, int* exitCode) {
    // Shared so the arguments outlive this function and remain reachable from the callback.
    auto args = std::make_shared<ProbeArgs>();
    auto* cmd = app.add_subcommand("probe", "Describe a media file as the engine sees it");
    cmd->add_option("FILE", args->file, "The media file")->required();
    cmd->add_flag("--json", args->json,
                  "Print the file record and the first video and audio records as JSON");
    cmd->callback([args, exitCode] { *exitCode = RunProbe(*args); });
}

}  // namespace fw::cli
