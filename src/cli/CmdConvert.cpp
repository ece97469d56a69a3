// framewright-cli convert: what "&Start" does for the given files, without a
// window; framewright-cli options: the records such a run would hand to the
// engine, without converting.
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "cli/ConsolePrompts.h"
#include "cli/EffectOptions.h"
#include "cli/FileEdits.h"
#include "cli/StopSignals.h"

#include "effects/FrameHook.h"
#include "engine/Encoder.h"
#include "jobs/BatchProgress.h"
#include "jobs/Concurrency.h"
#include "jobs/ConversionRun.h"
#include "jobs/ConversionSession.h"
#include "jobs/OptionsText.h"
#include "jobs/QueueFile.h"
#include "jobs/TaskList.h"
#include "jobs/TimeTexts.h"
#include "profiles/FormatFile.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fw::cli {

namespace {

struct ConvertArgs {
    std::vector<std::string> files;
    FileEdits edits;
    std::string queue;              // convert: a queue file in place of the files
    std::string jobs;               // convert: "auto" or 1..8; empty: the preference
    std::string progress = "text";  // convert: "text" or "json"
};

// convert's exit codes (the manual lists them).
constexpr int kExitConverted = 0;      // every file converted
constexpr int kExitFailed = 1;         // some file failed
constexpr int kExitUsage = 2;          // the command cannot be carried out as given
constexpr int kExitInterrupted = 130;  // Ctrl+C, SIGTERM or SIGHUP stopped it

QStringList ToPaths(const std::vector<std::string>& files) {
    QStringList paths;
    for (const auto& f : files) paths << QString::fromLocal8Bit(f.c_str());
    return paths;
}

TRunOverrides OverridesOf(const FileEdits& e) {
    TRunOverrides o;
    if (e.profile >= 0) {
        o.FormatCode = e.profile;
        if (!FormatIni().SectionExists(FormatSection(e.profile)))
            std::fprintf(stderr,
                         "warning: the format file defines no profile %d; its defaults apply\n",
                         e.profile);
    }
    if (!e.zoom.empty()) o.ZoomMode = QString::fromStdString(e.zoom);
    if (!e.outputDir.empty())
        o.OutputDir = QDir(QString::fromLocal8Bit(e.outputDir.c_str())).absolutePath();
    return o;
}

// Adds the files to a task list and applies the edits to every row. Files
// that cannot be added are reported on stderr and counted in *failures.
bool FillTaskList(const ConvertArgs& args, engine::TFFmpegEncoder& encoder, IPrompts& prompts,
                  TaskListModel& list, int* failures) {
    QStringList skipped;
    list.AddFiles(ToPaths(args.files), encoder, prompts, &skipped);
    for (const QString& line : skipped) std::fprintf(stderr, "skipped: %s\n", qPrintable(line));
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
        return FillTaskList(args, encoder, prompts, list, &failures) ? 0 : 2;
    }
};

// What convert prints on standard output: in text, one line per file
// ("SOURCE -> OUTPUT" or "failed: SOURCE: reason") and, on a terminal, a
// progress line; in JSON, one object per line and event (file, state,
// percent, outputTime, speed, timeLeft, output, error) for scripts and
// schedulers.
class ConvertReport {
  public:
    ConvertReport(bool json, bool tty, const TBatchProgress& batch, const QElapsedTimer& clock)
        : json_(json), tty_(tty), batch_(batch), clock_(clock) {}

    void Waiting(const QString& file, const QString& output) {
        if (json_) Json(file, "waiting", output);
    }
    // A progress line for the earliest running task.
    void Running(const engine::TProgressInfo& p, const QString& file, const QString& output) {
        if (json_) {
            QJsonObject o;
            const auto percent = ProgressPercent(p);
            o.insert("percent", percent ? QJsonValue(*percent) : QJsonValue());
            o.insert("outputTime", Rounded(double(std::max<int64_t>(0, p.CurrentTime)) / 1e6, 3));
            return Json(file, "running", output, {}, o);
        }
        if (!tty_ || p.TaskIndex != batch_.EarliestRunning()) return;
        std::printf("\r\033[K%s %5s  %s  %s  %s  %s",
                    qPrintable(BatchPositionText(p.TaskIndex, batch_.TaskCount())),
                    qPrintable(ProgressColumnText(p)), qPrintable(MicrosToClock(p.CurrentTime)),
                    qPrintable(SizeKbText(p.OutputSize)), qPrintable(QFileInfo(file).fileName()),
                    qPrintable(batch_.SpeedAndTimeLeftText(clock_.elapsed())));
        std::fflush(stdout);
    }
    void Done(const QString& file, const QString& output) {
        if (json_) {
            QJsonObject o;
            o.insert("percent", 100);
            return Json(file, "done", output, {}, o);
        }
        Line(QString("%1 -> %2").arg(file, output));
    }
    void Failed(const QString& file, const QString& reason, bool stopped = false) {
        if (json_) return Json(file, stopped ? "stopped" : "failed", {}, reason);
        Line(QString("failed: %1: %2").arg(file, reason));
    }

  private:
    static double Rounded(double value, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::round(value * scale) / scale;
    }
    void Line(const QString& text) {
        if (tty_) std::printf("\r\033[K");
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    }
    // Every object has every key; what does not apply is null. Speed and time
    // left are the batch's, as the progress line shows them.
    void Json(const QString& file, const char* state, const QString& output,
              const QString& error = {}, QJsonObject o = {}) {
        o.insert("file", file);
        o.insert("state", state);
        for (const char* key : {"percent", "outputTime"})
            if (!o.contains(key)) o.insert(key, QJsonValue());
        const auto speed = batch_.Speed(clock_.elapsed());
        o.insert("speed", speed ? QJsonValue(Rounded(*speed, 2)) : QJsonValue());
        const auto left = batch_.TimeLeft(clock_.elapsed());
        o.insert("timeLeft", left ? QJsonValue(Rounded(double(*left) / 1e6, 1)) : QJsonValue());
        o.insert("output", output.isEmpty() ? QJsonValue() : QJsonValue(output));
        o.insert("error", error.isEmpty() ? QJsonValue() : QJsonValue(error));
        std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }

    bool json_;
    bool tty_;
    const TBatchProgress& batch_;
    const QElapsedTimer& clock_;
};

// The reason AddFiles gave for a file it skipped ("path: reason" lines).
QString SkipReason(const QStringList& skipped, const QString& path) {
    for (const QString& line : skipped)
        if (line.startsWith(path + ": ")) return line.mid(path.size() + 2);
    return "cannot be added";
}

int RunConvert(const ConvertArgs& args) {
    FileCommand c;
    auto& [session, prompts, encoder, list, failures] = c;
    if (!session.Ready()) return kExitFailed;
    TBatchProgress batch;
    QElapsedTimer clock;
    ConvertReport report(args.progress == "json", ::isatty(STDOUT_FILENO), batch, clock);

    TRunOverrides overrides;
    QTemporaryDir profileFolder;  // the queue's profile, for the length of the run
    if (!args.queue.empty()) {
        TQueue queue;
        QString error;
        if (!ReadQueueFile(QString::fromLocal8Bit(args.queue.c_str()), &queue, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return kExitUsage;
        }
        PrepareReopenedRows(queue.Rows);
        ReplaceRows(list, queue.Rows);
        overrides = QueueRunOverrides(queue, profileFolder.path(), &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return kExitFailed;
        }
        if (!args.edits.outputDir.empty()) overrides.OutputDir = OverridesOf(args.edits).OutputDir;
        if (list.CheckedCount() == 0) {
            std::fprintf(stderr, "the queue has no file left to convert\n");
            return kExitConverted;
        }
    } else {
        QStringList skipped;
        list.AddFiles(ToPaths(args.files), encoder, prompts, &skipped);
        for (const QString& line : skipped) std::fprintf(stderr, "skipped: %s\n", qPrintable(line));
        for (const QString& path : ToPaths(args.files))
            if (list.IndexOfCaption(path) < 0 && args.progress == "json")
                report.Failed(path, SkipReason(skipped, path));
        failures += skipped.size();
        for (int i = 0; i < list.Count(); ++i) {
            QString error;
            if (!args.edits.ApplyTo(list.Row(i).Record, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return kExitUsage;
            }
        }
        if (list.IsEmpty()) {
            std::fprintf(stderr, "no file to convert\n");
            return kExitFailed;
        }
        overrides = OverridesOf(args.edits);
    }

    const TRunStart run = StartRun(list, encoder, prompts, overrides);
    for (const auto& [row, reason] : run.RefusedRows) report.Failed(list.Row(row).Caption, reason);
    failures += run.RefusedRows.size();
    if (!run.Started) return kExitFailed;
    const int simultaneous =
        ChooseSimultaneous(args.jobs.empty()     ? SimultaneousSetting(SettingsIni())
                           : args.jobs == "auto" ? kSimultaneousAutomatic
                                                 : std::stoi(args.jobs),
                           run.Loads, ThisMachine());
    if (simultaneous > 1)
        std::fprintf(stderr, "converting %lld files, %d at a time\n",
                     static_cast<long long>(run.TaskToRow.size()), simultaneous);

    // What the per-frame hook draws, per task; nothing changes during the run.
    TConversionSession effects(list, run);
    effects.Attach(encoder);
    encoder.OnLog = [](const QString& line) {
        if (line.startsWith("Error")) std::fprintf(stderr, "%s\n", qPrintable(line));
    };

    auto caption = [&](int task) { return list.Row(run.TaskToRow.at(task)).Caption; };
    clock.start();
    batch = TBatchProgress(run.Durations, simultaneous, 0);
    for (int i = 0; i < run.TaskToRow.size(); ++i)
        report.Waiting(caption(i), run.OutputPaths.at(i));
    encoder.OnProgress = [&](const engine::TProgressInfo& p) {
        batch.Progress(p);
        report.Running(p, caption(p.TaskIndex), run.OutputPaths.at(p.TaskIndex));
    };
    bool stopped = false;
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex < 0) {
            QCoreApplication::exit(0);
            return;
        }
        batch.Ended(t);
        if (t.Finished && !t.Failed) {
            // Another name when the planned one was taken meanwhile.
            report.Done(caption(t.TaskIndex), t.OutputFileName.isEmpty()
                                                  ? run.OutputPaths.at(t.TaskIndex)
                                                  : t.OutputFileName);
            return;
        }
        ++failures;
        report.Failed(caption(t.TaskIndex),
                      t.ErrorText.isEmpty() ? QString("stopped") : t.ErrorText,
                      !t.Failed && stopped);
    };

    // Ctrl+C, a kill or a closed terminal stop the batch; the engine removes
    // the partial output of every task it was on.
    StopSignals stopSignals([&] {
        stopped = true;
        encoder.StopTasks(false);
    });
    encoder.StartTask(simultaneous);
    QCoreApplication::exec();
    if (stopSignals.Requested()) return kExitInterrupted;
    return failures == 0 ? kExitConverted : kExitFailed;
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
            if (list.Count() > 1) std::printf("# %s\n", qPrintable(list.Row(row).Caption));
            std::printf("[input]\n");
            for (const QString& line : DescribeInputOptions(task.Input))
                std::printf("%s\n", qPrintable(line));
            std::printf("[output]\n");
            for (const QString& line : DescribeOutputOptions(task.Output))
                std::printf("%s\n", qPrintable(line));
            const effects::TFrameEffects fx = FrameEffectsOf(list.Row(row).Record);
            const QString effectsText = effects::DescribeEffects(fx);
            if (!effectsText.isEmpty())
                std::printf("[effects]\n%s\n", qPrintable(effectsText.trimmed()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s: %s\n", qPrintable(list.Row(row).Caption), e.what());
            ++failures;
        }
        encoder.EncoderProber().ProbeDetach();
    }
    return failures == 0 && !list.IsEmpty() ? 0 : 1;
}

}  // namespace

namespace {

std::shared_ptr<ConvertArgs> RegisterFileCommand(CLI::App& app, const char* name,
                                                 const char* description, int* exitCode,
                                                 FileEdits* sharedEdits,
                                                 int (*run)(const ConvertArgs&)) {
    auto args = std::make_shared<ConvertArgs>();
    auto* cmd = app.add_subcommand(name, description);
    cmd->add_option("files", args->files, "source files")->required();
    args->edits.AddOptions(cmd, true);
    cmd->footer(EffectOptionsHelp());
    cmd->callback([args, exitCode, sharedEdits, run] {
        args->edits.effects = sharedEdits->effects;
        args->edits.effectsGiven = sharedEdits->effectsGiven;
        *exitCode = run(*args);
    });
    return args;
}

}  // namespace

void RegisterConvertCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    auto args =
        RegisterFileCommand(app, "convert", "convert files with the current profile and settings",
                            exitCode, sharedEdits, RunConvert);
    CLI::App* cmd = app.get_subcommand("convert");
    CLI::Option* files = cmd->get_option("files");
    files->required(false);
    CLI::Option* queue =
        cmd->add_option("--queue", args->queue,
                        "convert a saved queue (its files, edits and profile) in place of FILES");
    queue->excludes(files);
    for (const char* edit : {"--profile", "--trim-start", "--trim-length", "--crop", "--zoom"})
        queue->excludes(cmd->get_option(edit));
    cmd->add_option("--jobs", args->jobs,
                    "files converted at once: 1 to 8, or auto (default: the preference)")
        ->check(CLI::Range(1, kMaxSimultaneous) | CLI::IsMember({"auto"}));
    cmd->add_option("--progress", args->progress,
                    "text (lines for people) or json (one object per line for scripts)")
        ->check(CLI::IsMember({"text", "json"}));
    cmd->parse_complete_callback([args, files, queue, sharedEdits] {
        if (queue->count() == 0 && files->count() == 0)
            throw CLI::RequiredError("FILES or --queue");
        if (queue->count() > 0 && sharedEdits->effectsGiven)
            throw CLI::ValidationError("--queue",
                                       "a queue carries its own edits; only --output-dir, --jobs "
                                       "and --progress go with it");
    });
}

void RegisterOptionsCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    RegisterFileCommand(app, "options", "print the option records a conversion would use", exitCode,
                        sharedEdits, RunOptions);
}

}  // namespace fw::cli
