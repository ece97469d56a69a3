// framewright-cli convert: what "&Start" does for the given files, without a
// window; framewright-cli options: the records such a run would hand to the
// engine, without converting.
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "cli/ConsolePrompts.h"
#include "cli/ConsoleText.h"
#include "cli/EffectOptions.h"
#include "cli/FileEdits.h"
#include "cli/StopSignals.h"

#include "effects/FrameHook.h"
#include "engine/Encoder.h"
#include "jobs/ConversionRun.h"
#include "jobs/ConversionSession.h"
#include "jobs/OptionsText.h"
#include "jobs/TaskList.h"
#include "jobs/TimeTexts.h"
#include "platform/FileNames.h"
#include "profiles/FormatFile.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fw::cli {

namespace {

struct ConvertArgs {
    std::vector<std::string> files;
    FileEdits edits;
};

// Names as the system gave them, bytes kept (they need not be UTF-8).
QString FileNameArg(const std::string& arg) {
    return platform::DecodeFileName(QByteArray::fromStdString(arg));
}

QStringList ToPaths(const std::vector<std::string>& files) {
    QStringList paths;
    for (const auto& f : files) paths << FileNameArg(f);
    return paths;
}

QString OutputFolderOf(const FileEdits& e) {
    if (e.outputDir.empty()) return {};
    return QDir::cleanPath(QDir::current().absoluteFilePath(FileNameArg(e.outputDir)));
}

TRunOverrides OverridesOf(const FileEdits& e) {
    TRunOverrides o;
    if (e.profile >= 0) o.FormatCode = e.profile;
    if (!e.zoom.empty()) o.ZoomMode = QString::fromStdString(e.zoom);
    if (!e.outputDir.empty()) o.OutputDir = OutputFolderOf(e);
    return o;
}

// Adds the files to a task list and applies the edits to every row. Files
// that cannot be added are reported on stderr and counted in *failures.
bool FillTaskList(const ConvertArgs& args, engine::TFFmpegEncoder& encoder, IPrompts& prompts,
                  TaskListModel& list, int* failures) {
    QStringList skipped;
    list.AddFiles(ToPaths(args.files), encoder, prompts, &skipped, OutputFolderOf(args.edits));
    for (const QString& line : skipped)
        std::fprintf(stderr, "skipped: %s\n", Shown(line).constData());
    *failures += skipped.size();
    for (int i = 0; i < list.Count(); ++i) {
        QString error;
        if (!args.edits.ApplyTo(list.Row(i).Record, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

// What convert and options share: the session, the engine and the task list
// filled with the command's files and edits.
struct FileCommand {
    CliSession session;
    ConsolePrompts prompts;
    engine::TFFmpegEncoder encoder;
    TaskListModel list;
    int failures = 0;

    // 0 when the files are listed, otherwise the exit code.
    int Start(const ConvertArgs& args) {
        if (!session.Ready()) return 1;
        // A profile that no format file defines would convert with defaults
        // that suit no profile.
        if (args.edits.profile >= 0 &&
            !FormatIni().SectionExists(FormatSection(args.edits.profile))) {
            std::fprintf(stderr,
                         "--profile %d: the format file defines no such profile (framewright-cli "
                         "profiles lists them)\n",
                         args.edits.profile);
            return 2;
        }
        return FillTaskList(args, encoder, prompts, list, &failures) ? 0 : 2;
    }
};

int RunConvert(const ConvertArgs& args) {
    FileCommand c;
    if (const int code = c.Start(args)) return code;
    auto& [session, prompts, encoder, list, failures] = c;
    if (list.IsEmpty()) {
        std::fprintf(stderr, "no file to convert\n");
        return 1;
    }

    const TRunStart run = StartRun(list, encoder, prompts, OverridesOf(args.edits));
    for (const auto& [row, reason] : run.RefusedRows)
        std::printf("failed: %s: %s\n", Shown(list.Row(row).Caption).constData(),
                    Shown(reason).constData());
    failures += run.RefusedRows.size();
    if (!run.Started) return 1;

    // What the per-frame hook draws, per task; nothing changes during the run.
    TConversionSession effects(list, run);
    effects.Attach(encoder);
    encoder.OnLog = [](const QString& line) {
        if (line.startsWith("Error")) std::fprintf(stderr, "%s\n", Shown(line).constData());
    };

    const bool tty = ::isatty(STDOUT_FILENO);
    encoder.OnProgress = [&](const engine::TProgressInfo& p) {
        if (!tty) return;
        const QString caption = list.Row(run.TaskToRow.at(p.TaskIndex)).Caption;
        std::printf("\r\033[K%s %5s  %s  %s  %s",
                    qPrintable(BatchPositionText(p.TaskIndex, encoder.TaskCount())),
                    qPrintable(ProgressColumnText(p)), qPrintable(MicrosToClock(p.CurrentTime)),
                    qPrintable(SizeKbText(p.OutputSize)),
                    Shown(QFileInfo(caption).fileName()).constData());
        std::fflush(stdout);
    };
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex < 0) {
            QCoreApplication::exit(0);
            return;
        }
        if (tty) std::printf("\r\033[K");
        const QString caption = list.Row(run.TaskToRow.at(t.TaskIndex)).Caption;
        if (t.Finished && !t.Failed) {
            // Another name when the planned one was taken meanwhile.
            const QString output =
                t.OutputFileName.isEmpty() ? run.OutputPaths.at(t.TaskIndex) : t.OutputFileName;
            std::printf("%s -> %s\n", Shown(caption).constData(), Shown(output).constData());
        } else {
            ++failures;
            std::printf(
                "failed: %s: %s\n", Shown(caption).constData(),
                Shown(t.ErrorText.isEmpty() ? QString("stopped") : t.ErrorText).constData());
        }
        std::fflush(stdout);
    };

    // Ctrl+C, a kill or a closed terminal stop the batch; the engine removes
    // the partial output of the task it was on.
    StopSignals stopSignals([&] { encoder.StopTasks(false); });
    encoder.StartTask(1);
    QCoreApplication::exec();
    return failures == 0 && !stopSignals.Requested() ? 0 : 1;
}

int RunOptions(const ConvertArgs& args) {
    FileCommand c;
    if (const int code = c.Start(args)) return code;
    auto& [session, prompts, encoder, list, failures] = c;
    const TRunOverrides overrides = OverridesOf(args.edits);
    QStringList outputs;  // the names a convert of the same files would write
    for (int row = 0; row < list.Count(); ++row) {
        try {
            const TPreparedTask task =
                PrepareTask(list, row, encoder.EncoderProber(), prompts, overrides, outputs);
            outputs << task.OutputPath;
            if (list.Count() > 1) std::printf("# %s\n", Shown(list.Row(row).Caption).constData());
            std::printf("[input]\n");
            for (const QString& line : DescribeInputOptions(task.Input))
                std::printf("%s\n", Shown(line).constData());
            std::printf("[output]\n");
            for (const QString& line : DescribeOutputOptions(task.Output))
                std::printf("%s\n", Shown(line).constData());
            const effects::TFrameEffects fx = FrameEffectsOf(list.Row(row).Record);
            const QString effectsText = effects::DescribeEffects(fx);
            if (!effectsText.isEmpty())
                std::printf("[effects]\n%s\n", Shown(effectsText.trimmed()).constData());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s: %s\n", Shown(list.Row(row).Caption).constData(),
                         e.what());
            ++failures;
        }
        encoder.EncoderProber().ProbeDetach();
    }
    return failures == 0 && !list.IsEmpty() ? 0 : 1;
}

}  // namespace

namespace {

void RegisterFileCommand(CLI::App& app, const char* name, const char* description, int* exitCode,
                         FileEdits* sharedEdits, int (*run)(const ConvertArgs&)) {
    auto args = std::make_shared<ConvertArgs>();
    auto* cmd = app.add_subcommand(name, description);
    cmd->add_option("FILE", args->files, "Source files")->required();
    args->edits.AddOptions(cmd, true);
    AddEffectOptions(cmd);
    cmd->callback([args, exitCode, sharedEdits, run] {
        args->edits.effects = sharedEdits->effects;
        args->edits.effectsGiven = sharedEdits->effectsGiven;
        *exitCode = run(*args);
    });
}

}  // namespace

void RegisterConvertCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    RegisterFileCommand(app, "convert",
                        "Convert files with the current profile and settings, as Start does",
                        exitCode, sharedEdits, RunConvert);
}

void RegisterOptionsCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    RegisterFileCommand(app, "options",
                        "Print the option records a conversion would use, without converting",
                        exitCode, sharedEdits, RunOptions);
}

}  // namespace fw::cli
