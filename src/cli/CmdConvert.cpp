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
#include "jobs/BatchProgress.h"
#include "jobs/Concurrency.h"
#include "jobs/ConversionRun.h"
#include "jobs/ConversionSession.h"
#include "jobs/OptionsText.h"
#include "jobs/OutputPath.h"
#include "jobs/QueueFile.h"
#include "jobs/TaskList.h"
#include "jobs/TimeTexts.h"
#include "platform/FileNames.h"
#include "profiles/FormatFile.h"
#include "settings/CommandLineStyle.h"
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
#include <functional>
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

// convert's exit codes (the manual lists them; usage errors give kExitUsage).
constexpr int kExitConverted = kExitSuccess;  // every file converted
constexpr int kExitFailed = kExitFailure;     // some file failed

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

// The folder a run without --output-dir writes into: "OutPutDir", or, when
// that cannot be made, the default folder for this run only (said on
// stderr). The command line never stores a folder: `options` changes
// nothing, and a conversion leaves the setting to the window.
QString StoredRunFolder(bool dryRun) {
    QString notice;
    const QString folder = RunOutputFolder(!dryRun, &notice);
    if (!notice.isEmpty()) std::fprintf(stderr, "warning: %s\n", Shown(notice).constData());
    return folder;
}

// The folder the files of the command go to: --output-dir, else as above.
QString RunFolderOf(const FileEdits& e, bool dryRun) {
    return e.outputDir.empty() ? StoredRunFolder(dryRun) : OutputFolderOf(e);
}

TRunOverrides OverridesOf(const FileEdits& e, const QString& folder, bool dryRun) {
    TRunOverrides o;
    if (e.profile >= 0) o.FormatCode = e.profile;
    if (!e.zoom.empty()) o.ZoomMode = QString::fromStdString(e.zoom);
    o.OutputDir = folder;
    o.DryRun = dryRun;
    return o;
}

// Empty when the profile asked for (if any) is one the format file defines;
// otherwise the complaint: its defaults would suit no profile.
QString MissingProfileText(const FileEdits& e) {
    if (e.profile < 0 || FormatIni().SectionExists(FormatSection(e.profile))) return {};
    return QString(
               "--profile %1: the format file defines no such profile (framewright-cli "
               "profiles lists them)")
        .arg(e.profile);
}

// Adds the files to a task list and applies the edits to every row. Files
// that cannot be added are reported on stderr and counted in *failures.
bool FillTaskList(const ConvertArgs& args, engine::TFFmpegEncoder& encoder, IPrompts& prompts,
                  TaskListModel& list, const QString& folder, int* failures) {
    QStringList skipped;
    list.AddFiles(ToPaths(args.files), encoder, prompts, &skipped, folder);
    for (const QString& line : skipped)
        std::fprintf(stderr, "skipped: %s\n", Shown(line).constData());
    *failures += skipped.size();
    for (int i = 0; i < list.Count(); ++i) {
        QString error;
        if (!args.edits.ApplyTo(list.Row(i).Record, &error)) {
            std::fprintf(stderr, "%s\n", Shown(error).constData());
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

    // 0 when the files are listed, otherwise the exit code; *folder: where
    // the outputs go.
    int Start(const ConvertArgs& args, QString* folder) {
        if (!session.Ready()) return kExitFailure;
        if (const QString missing = MissingProfileText(args.edits); !missing.isEmpty()) {
            std::fprintf(stderr, "%s\n", Shown(missing).constData());
            return kExitUsage;
        }
        *folder = RunFolderOf(args.edits, true);
        return FillTaskList(args, encoder, prompts, list, *folder, &failures) ? 0 : 2;
    }
};

// What convert prints on standard output: in text, one line per file
// ("SOURCE -> OUTPUT", "failed: SOURCE: reason" or, for a file that could
// not be listed, "skipped: SOURCE: reason") and, on a terminal, a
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
                    qPrintable(SizeKbText(p.OutputSize)),
                    Shown(QFileInfo(file).fileName()).constData(),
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
    // A file the list could not take, as the list names it ("SOURCE: reason");
    // in JSON each such file is a failed object instead.
    void Skipped(const QString& line) {
        if (!json_) Line("skipped: " + line);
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
        std::printf("%s\n", Shown(text).constData());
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

// Lists the queue's rows with its profile and folder. 0 to go on, otherwise
// the exit code (-1: nothing left to convert).
int ListQueue(const ConvertArgs& args, TaskListModel& list, const QString& profileFolder,
              TRunOverrides* overrides) {
    TQueue queue;
    QString error;
    if (!ReadQueueFile(FileNameArg(args.queue), &queue, &error)) {
        std::fprintf(stderr, "%s\n", Shown(error).constData());
        return kExitUsage;
    }
    PrepareReopenedRows(queue.Rows);
    ReplaceRows(list, queue.Rows);
    *overrides = QueueRunOverrides(queue, profileFolder, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", Shown(error).constData());
        return kExitFailed;
    }
    if (!args.edits.outputDir.empty())
        overrides->OutputDir = OutputFolderOf(args.edits);
    else if (!overrides->OutputDir)
        overrides->OutputDir = StoredRunFolder(false);
    if (list.CheckedCount() == 0) {
        std::fprintf(stderr, "the queue has no file left to convert\n");
        return -1;
    }
    return 0;
}

// Lists the command's files with its edits. 0 to go on, otherwise the exit code.
int ListFiles(const ConvertArgs& args, FileCommand& c, ConvertReport& report, bool json,
              TRunOverrides* overrides) {
    if (const QString missing = MissingProfileText(args.edits); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", Shown(missing).constData());
        return kExitUsage;
    }
    const QString folder = RunFolderOf(args.edits, false);
    QStringList skipped;
    c.list.AddFiles(ToPaths(args.files), c.encoder, c.prompts, &skipped, folder);
    for (const QString& line : skipped) report.Skipped(line);
    for (const QString& path : ToPaths(args.files))
        if (c.list.IndexOfCaption(path) < 0 && json) report.Failed(path, SkipReason(skipped, path));
    c.failures += skipped.size();
    for (int i = 0; i < c.list.Count(); ++i) {
        QString error;
        if (!args.edits.ApplyTo(c.list.Row(i).Record, &error)) {
            std::fprintf(stderr, "%s\n", Shown(error).constData());
            return kExitUsage;
        }
    }
    if (c.list.IsEmpty()) {
        std::fprintf(stderr, "no file to convert\n");
        return kExitFailed;
    }
    *overrides = OverridesOf(args.edits, folder, false);
    return 0;
}

// Runs the registered tasks to their end, reporting each; returns how many failed.
int RunTasks(FileCommand& c, const TRunStart& run, int simultaneous, ConvertReport& report,
             TBatchProgress& batch, QElapsedTimer& clock, std::function<void()>* stopRun) {
    auto& [session, prompts, encoder, list, failures] = c;
    // What the per-frame hook draws, per task; nothing changes during the run.
    TConversionSession effects(list, run);
    effects.Attach(encoder);
    encoder.OnLog = [](const QString& line) {
        if (line.startsWith("Error")) std::fprintf(stderr, "%s\n", Shown(line).constData());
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
    // The engine removes the partial output of every task it was on.
    *stopRun = [&] {
        stopped = true;
        encoder.StopTasks(false);
    };
    encoder.StartTask(simultaneous);
    QCoreApplication::exec();
    *stopRun = nullptr;
    return failures;
}

int RunConvert(const ConvertArgs& args) {
    // Ctrl+C, a kill or a closed terminal stop the batch, also while its
    // files are still being read and probed.
    std::function<void()> stopRun;
    StopSignals stopSignals([&] {
        if (stopRun) stopRun();
    });
    FileCommand c;
    auto& [session, prompts, encoder, list, failures] = c;
    if (!session.Ready()) return kExitFailed;
    TBatchProgress batch;
    QElapsedTimer clock;
    const bool json = args.progress == "json";
    ConvertReport report(json, ::isatty(STDOUT_FILENO), batch, clock);

    TRunOverrides overrides;
    QTemporaryDir profileFolder;  // the queue's profile, for the length of the run
    const int listed = args.queue.empty() ? ListFiles(args, c, report, json, &overrides)
                                          : ListQueue(args, list, profileFolder.path(), &overrides);
    if (listed != 0) return listed < 0 ? kExitConverted : listed;
    if (stopSignals.Requested()) {
        for (int row = 0; row < list.Count(); ++row)
            if (list.Row(row).Checked) report.Failed(list.Row(row).Caption, "stopped", true);
        return kExitInterrupted;
    }

    const TRunStart run = StartRun(list, encoder, prompts, overrides);
    for (const QString& line : run.Warnings)
        std::fprintf(stderr, "warning: %s\n", Shown(line).constData());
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
    RunTasks(c, run, simultaneous, report, batch, clock, &stopRun);
    if (stopSignals.Requested()) return kExitInterrupted;
    return failures == 0 ? kExitConverted : kExitFailed;
}

int RunOptions(const ConvertArgs& args) {
    FileCommand c;
    QString folder;
    if (const int code = c.Start(args, &folder)) return code;
    auto& [session, prompts, encoder, list, failures] = c;
    const TRunOverrides overrides = OverridesOf(args.edits, folder, true);
    QStringList outputs;  // the names a convert of the same files would write
    QStringList warned;
    for (int row = 0; row < list.Count(); ++row) {
        try {
            const TPreparedTask task =
                PrepareTask(list, row, encoder.EncoderProber(), prompts, overrides, outputs);
            outputs << task.OutputPath;
            for (const QString& line : task.Warnings)
                if (!warned.contains(line)) {
                    warned << line;
                    std::fprintf(stderr, "warning: %s\n", Shown(line).constData());
                }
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

std::shared_ptr<ConvertArgs> RegisterFileCommand(CLI::App& app, const char* name,
                                                 const char* description, int* exitCode,
                                                 FileEdits* sharedEdits,
                                                 int (*run)(const ConvertArgs&)) {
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
    return args;
}

}  // namespace

void RegisterConvertCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    auto args = RegisterFileCommand(
        app, "convert", "Convert files with the current profile and settings, as Start does",
        exitCode, sharedEdits, RunConvert);
    CLI::App* cmd = app.get_subcommand("convert");
    CLI::Option* files = cmd->get_option("FILE");
    files->required(false);
    CLI::Option* queue =
        cmd->add_option("--queue", args->queue,
                        "Convert a saved queue (its files, edits and profile) in place of FILE")
            ->option_text("QUEUE");
    queue->excludes(files);
    for (const char* edit : {"--profile", "--trim-start", "--trim-length", "--crop", "--zoom"})
        queue->excludes(cmd->get_option(edit));
    cmd->add_option("--jobs", args->jobs, "Files converted at once, 1 to 8 or auto")
        ->check(CLI::Range(1, kMaxSimultaneous) | CLI::IsMember({"auto"}))
        ->option_text("N|auto")
        ->default_str("the \"Simultaneous conversions\" preference");
    cmd->add_option("--progress", args->progress,
                    "Lines for people (text) or one JSON object per line for scripts (json)")
        ->check(CLI::IsMember({"text", "json"}))
        ->option_text("text|json")
        ->capture_default_str();
    cmd->parse_complete_callback([args, files, queue, sharedEdits] {
        if (queue->count() == 0 && files->count() == 0) throw CLI::RequiredError("FILE or --queue");
        if (queue->count() > 0 && sharedEdits->effectsGiven)
            throw CLI::ValidationError("--queue",
                                       "a queue carries its own edits; only --output-dir, --jobs "
                                       "and --progress go with it");
    });
}

void RegisterOptionsCommand(CLI::App& app, int* exitCode, FileEdits* sharedEdits) {
    RegisterFileCommand(app, "options",
                        "Print the option records a conversion would use, without converting",
                        exitCode, sharedEdits, RunOptions);
}

}  // namespace fw::cli
