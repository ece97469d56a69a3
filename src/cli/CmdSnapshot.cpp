// framewright-cli snapshot FILE --time SECONDS -o OUT.bmp|OUT.jpg [edits]: one
// frame of a file with the picture adjustments and watermark items drawn by
// the same per-frame handler a conversion runs, so edits can be checked on a
// single frame before a long batch.
#include "cli/CliCommands.h"
#include "cli/ConsoleText.h"
#include "cli/EffectOptions.h"
#include "cli/FileEdits.h"

#include "effects/FrameHook.h"
#include "engine/EngineLoader.h"
#include "engine/FrameGrab.h"
#include "jobs/Snapshot.h"

#include "settings/CommandLineStyle.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

namespace fw::cli {
namespace {

struct SnapshotArgs {
    std::string file;
    double seconds = 0;
    std::string output;
    int quality = 90;
};

// The edits come from the whole command line: they are order-dependent and
// are taken out before CLI11 sees the arguments.
bool EffectsFromCommandLine(effects::TFrameEffects* fx, QString* error) {
    std::vector<std::string> args;
    for (const QString& a : QCoreApplication::arguments())
        args.push_back(a.toLocal8Bit().toStdString());
    return TakeEffectOptions(args, fx, error);
}

int RunSnapshot(const SnapshotArgs& args) {
    // Names as the system gave them: they need not be UTF-8.
    const QString output = platform::DecodeFileName(QByteArray::fromStdString(args.output));
    const QString input = platform::DecodeFileName(QByteArray::fromStdString(args.file));
    const QString ext = QFileInfo(output).suffix().toLower();
    const char* format = ext == "bmp" ? "BMP" : (ext == "jpg" || ext == "jpeg") ? "JPG" : nullptr;
    if (!format) {
        std::fprintf(stderr, "-o: the picture must end in .bmp, .jpg or .jpeg\n");
        return 2;
    }
    effects::TFrameEffects fx;
    QString error;
    if (!EffectsFromCommandLine(&fx, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!engine::LoadEngineLibraries({})) {
        std::fprintf(stderr, "%s\n", qPrintable(engine::EngineLoadError()));
        return 1;
    }
    const int64_t micros = std::llround(args.seconds * 1e6);
    QImage frame;
    int64_t frameTime = 0;  // from the file's own start, as the items' seconds
    QSize shown;
    if (!engine::GrabFrameAt(input, micros, &frame, &error, &frameTime, &shown)) {
        std::fprintf(stderr, "%s: %s\n", Shown(input).constData(), Shown(error).constData());
        return 1;
    }
    effects::TFrameHookProcessor hook;
    if (!hook.Process(frame, effects::SourceTimeOf(frameTime, 0), fx, &error)) {
        // What the conversion logs for such a frame; no picture is written.
        std::fprintf(stderr, "Error occurs OnCustomHook: %s\n", qPrintable(error));
        return 1;
    }
    // The items are drawn at the source's pixels, as a conversion draws them;
    // the picture is then saved in its proportions.
    frame = DisplayedPicture(frame, shown);
    // Written under a temporary name and moved into place, so a failed write
    // leaves no broken picture, and a link of that name is replaced, never
    // written through.
    if (!WritePicture(frame, output, format, std::string_view(format) == "JPG" ? args.quality : -1,
                      &error)) {
        std::fprintf(stderr, "%s: %s\n", Shown(output).constData(), qPrintable(error));
        return 1;
    }
    std::printf("%s (%dx%d)\n", Shown(output).constData(), frame.width(), frame.height());
    return 0;
}

}  // namespace

void RegisterSnapshotCommand(CLI::App& app, int* exitCode) {
    auto args = std::make_shared<SnapshotArgs>();
    auto* cmd = app.add_subcommand(
        "snapshot", "Write one frame with the picture adjustments and watermark items drawn on it");
    cmd->add_option("FILE", args->file, "The source file")->required();
    cmd->add_option("--time", args->seconds, "Time of the frame in seconds")
        ->required()
        ->check(SecondsValidator())
        ->option_text("SECONDS");
    cmd->add_option("-o,--output", args->output, "The picture to write, .bmp or .jpg")
        ->required()
        ->option_text("FILE");
    cmd->add_option("--quality", args->quality, "JPEG quality, 1 to 100")
        ->check(CLI::Range(1, 100))
        ->option_text("N")
        ->capture_default_str();
    AddEffectOptions(cmd);
    cmd->callback([args, exitCode] { *exitCode = RunSnapshot(*args); });
}

}  // namespace fw::cli
