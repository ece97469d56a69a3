/*
 * Prepares each checked row of the task list as an encoder task, and turns the encoder's progress
 * and end events into the texts and outcomes the progress window shows. StartRun walks the checked
 * rows and calls PrepareTask for each. PrepareTask probes the source, reads the profile and fills
 * the option records through BuildEncoderOptions. StartRun then registers the task with the
 * encoder and appends to parallel lists in TRunStart, indexed by encoder task. ShowTaskEnd and
 * CompletesBatch later read those lists by task index, so they need the TRunStart returned for the
 * same encoder.
 */
#include "jobs/ConversionRun.h"

#include "effects/FrameHook.h"
#include "engine/AVProbe.h"
#include "engine/Encoder.h"
#include "engine/FFmpegException.h"
#include "jobs/EncoderOptions.h"
#include "jobs/OutputPath.h"
#include "jobs/TaskList.h"
#include "platform/FileNames.h"
#include "platform/Prompts.h"
#include "profiles/FormatFile.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QFileInfo>

namespace fw {

// 0 is Idle, 1 Normal, 2 Lower and 3 Lowest. Any other stored number gives nullopt, and StartRun
// then leaves the encoder's priority unchanged.
std::optional<engine::TThreadPriority> PriorityFromSetting(int value) {
    switch (value) {
        case 0:
            return engine::TThreadPriority::Idle;
        case 1:
            return engine::TThreadPriority::Normal;
        case 2:
            return engine::TThreadPriority::Lower;
        case 3:
            return engine::TThreadPriority::Lowest;
        default:
            return std::nullopt;
    }
}

namespace {

// What a task's output will last: the source from the trim start, cut to the
// trimmed length.
int64_t OutputDuration(int64_t sourceDuration, const TlvFilesRecord& rec) {
    // Example: a source of 60 s with TrimStart 10 s and TrimLength 30 s gives min(50, 30) = 30 s,
    // and with TrimLength 0 it gives 50 s. A negative TrimStart counts as 0. An unknown source
    // duration falls back to the trim length, or 0.
    if (sourceDuration <= 0) return rec.TrimLength > 0 ? rec.TrimLength : 0;
    const int64_t rest = std::max<int64_t>(0, sourceDuration - std::max<int64_t>(0, rec.TrimStart));
    return rec.TrimLength > 0 ? std::min(rest, rec.TrimLength) : rest;
}

}  // namespace

// Every refusal throws OptionsError, and the caller turns it into the row's failure. On success
// the prober stays open on the source for StartRun's AddTask. The row's record is changed: its
// ZoomMode is written.
TPreparedTask PrepareTask(TaskListModel& list, int row, engine::TAVProbe& prober, IPrompts& prompts,
                          const TRunOverrides& overrides, const QStringList& taken) {
    TTaskRow& r = list.Row(row);
    TlvFilesRecord& rec = r.Record;
    TPreparedTask task;
    task.Row = row;
    task.Input.FileName = r.Caption;
    if (!prober.ProbeOpen(r.Caption))
        throw OptionsError(
            QString("Cannot open the source file: %1").arg(prober.LastError()).toStdString());
    // A negative TrimStart means no trim, so StartTime keeps its default. StartRun reads kNoValue
    // there as 0.
    if (rec.TrimStart >= 0) task.Input.StartTime = rec.TrimStart;

    const IniFile settings = SettingsIni();
    const IniFile format = FormatIni();
    // The override files replace only the profile's sections. "FormatCode" below is still read
    // from the settings file.
    const IniFile profileSettings =
        overrides.ProfileSettingsFile ? IniFile(*overrides.ProfileSettingsFile) : settings;
    const IniFile profileFormat =
        overrides.ProfileFormatFile ? IniFile(*overrides.ProfileFormatFile) : format;
    const int code =
        overrides.FormatCode.value_or(settings.ReadInteger("settings", "FormatCode", 1));
    const QString section = FormatSection(code);
    // Without its section every choice would fall back to a default that
    // suits no profile (an audio-only file at a whisper of a volume).
    if (!profileFormat.SectionExists(section))
        throw OptionsError(
            QString("The format file defines no profile %1").arg(code).toStdString());
    const TFormatProfile profile = ReadFormatProfile(profileFormat, code);
    if (const QString error = IncompleteProfileError(profile); !error.isEmpty())
        throw OptionsError(error.toStdString());
    task.Warnings = CompletionWarnings(profile);
    const QString& ext = profile.fileExt;
    // An extension is a plain name; one that names folders would write the
    // output somewhere else.
    if (!IsPlainFileExt(ext))
        throw OptionsError(QString("The format file's \"FileExt\" of profile %1 is not a plain "
                                   "file extension: %2")
                               .arg(code)
                               .arg(ext)
                               .toStdString());
    // Without an output folder the path comes from BuildOutputPath, which may prompt. A dry run
    // only computes a unique name in the folder. A real run builds the path in the folder. Every
    // branch avoids `taken`, and an empty result carries its reason in `error`.
    QString error;
    task.OutputPath =
        !overrides.OutputDir ? BuildOutputPath(r.Caption, "." + ext, prompts, taken, &error)
        : overrides.DryRun
            ? UniqueOutputPath(*overrides.OutputDir, r.Caption, "." + ext, taken, &error)
            : BuildOutputPathIn(*overrides.OutputDir, r.Caption, "." + ext, &error, taken);
    if (task.OutputPath.isEmpty()) throw OptionsError(error.toStdString());
    task.OutputSuffix = "." + ext;

    // Written into the record because BuildEncoderOptions reads the zoom from rec, and the row
    // keeps it after the run.
    rec.ZoomMode = overrides.ZoomMode.value_or(StoredZoomMode(profileSettings, code));

    const TSourceFacts source = SourceFactsOf(prober);
    // Margins are summed wide: two large ones would wrap around in an int.
    if (rec.HasCrop() && source.Width > 0 && source.Height > 0 &&
        (int64_t(rec.CropLeft) + rec.CropRight >= source.Width ||
         int64_t(rec.CropTop) + rec.CropBottom >= source.Height))
        throw OptionsError("The crop margins leave no picture.");

    // A picture that cannot be loaded fails the row now, not as a conversion
    // that leaves the watermark out.
    if (QString why; !effects::ItemPicturesLoad(FrameEffectsOf(rec), &why))
        throw OptionsError(why.toStdString());

    task.Output.FileName = task.OutputPath;
    // Copied before BuildEncoderOptions. That step sets crop fields still at -1 to 0, and pan and
    // scan adds its cut to the row's margins, so copying afterwards would undo that cut.
    if (rec.HasCrop()) {
        task.Output.TopCrop = rec.CropTop;
        task.Output.BottomCrop = rec.CropBottom;
        task.Output.LeftCrop = rec.CropLeft;
        task.Output.RightCrop = rec.CropRight;
    }
    BuildEncoderOptions(rec, code, task.Output, source, task.Input, prompts, profileSettings,
                        profileFormat);
    // A trimmed row converts only its trimmed part.
    if (rec.TrimLength > 0) task.Output.RecordingTime = rec.TrimLength;
    task.Output.VideoHook = NeedsVideoHook(rec);
    // Taken from the trimmed output, not the whole source, so the progress total matches what is
    // written.
    task.Duration = OutputDuration(prober.ReadFileInfo().Duration, rec);
    // Estimated only after BuildEncoderOptions, because the load depends on the final frame size
    // and codec.
    task.Load = EstimateTaskLoad(source, task.Output);
    return task;
}

TRunStart StartRun(TaskListModel& list, engine::TFFmpegEncoder& encoder, IPrompts& prompts,
                   const TRunOverrides& overrides) {
    TRunStart run;
    // Applied before the checked-row test, so even a start with nothing checked changes the
    // priority.
    if (const auto priority =
            PriorityFromSetting(SettingsIni().ReadInteger("settings", "priority", 1)))
        encoder.ThreadPriority = *priority;

    run.CheckedRows = list.CheckedCount();
    // Returns with Started false, before the encoder's task list is cleared.
    if (run.CheckedRows == 0) {
        prompts.MessageBox("Warning", "Please select a file by clicking the check box!",
                           MsgIcon::Warning, MsgButtons::Ok);
        return run;
    }
    // Cleared first so the encoder's task indices start at 0 and line up with the positions in
    // TaskToRow and the other per-task lists.
    encoder.ClearTasks();
    QStringList sources, suffixes;  // per encoder task, for the naming rule
    for (int row = 0; row < list.Count(); ++row) {
        TTaskRow& r = list.Row(row);
        if (!r.Checked) continue;
        // Clears the last run's result so a row that converts now shows nothing stale.
        r.FailReason.clear();
        r.Progress.clear();
        r.Outcome = TRowOutcome::None;
        r.OutputFile.clear();
        try {
            // The paths already handed out in this run are passed in, so two rows with the same
            // source name get distinct outputs.
            const TPreparedTask task = PrepareTask(list, row, encoder.EncoderProber(), prompts,
                                                   overrides, run.OutputPaths);
            // The task takes over the file its preparation just opened.
            const int index =
                encoder.AddTask(task.Input.FileName, task.Input, &encoder.EncoderProber());
            if (index < 0)
                throw OptionsError(QString("Cannot open the source file: %1")
                                       .arg(encoder.LastError())
                                       .toStdString());
            encoder.SetOutputFile(index, task.OutputPath, task.Output);
            // All per-task lists grow together and only after registration succeeds, so element i
            // of each belongs to encoder task i. A refused row adds nothing, so a task index can
            // differ from its row.
            run.TaskToRow.append(row);
            run.OutputPaths.append(task.OutputPath);
            sources.append(task.Input.FileName);
            suffixes.append(task.OutputSuffix);
            run.SourceStarts.append(task.Input.StartTime != engine::kNoValue ? task.Input.StartTime
                                                                             : 0);
            run.Durations.append(task.Duration);
            run.Loads.append(task.Load);
            // A warning shared by several profiles is listed once.
            for (const QString& line : task.Warnings)
                if (!run.Warnings.contains(line)) run.Warnings.append(line);
        } catch (const std::exception& e) {
            r.FailReason = QString::fromUtf8(e.what());
            r.Progress = "Failed";
            r.Outcome = TRowOutcome::Failed;
            run.RefusedRows.append({row, r.FailReason});
        }
        // Reached after both success and failure, so no row's probe is left attached when the next
        // row is prepared.
        encoder.EncoderProber().ProbeDetach();
    }
    run.Started = !run.TaskToRow.isEmpty();
    // Called on the conversion thread: it works on its own copies.
    encoder.OutputNameWhenTaken = [sources, suffixes, planned = run.OutputPaths](
                                      int task, const QString& taken) -> QString {
        if (task < 0 || task >= sources.size()) return {};
        return UniqueOutputPath(QFileInfo(taken).absolutePath(), sources[task], suffixes[task],
                                planned);
    };
    return run;
}

std::optional<int> ProgressPercent(const engine::TProgressInfo& info) {
    // An unknown or zero total gives nullopt instead of dividing by zero.
    if (info.TotalTime <= 0) return std::nullopt;
    const int64_t p = info.CurrentTime * 100 / info.TotalTime;
    // Example: 37 s of 100 s gives 37. An overshoot past the total shows as 100, and a negative
    // time as 0.
    return static_cast<int>(std::clamp<int64_t>(p, 0, 100));
}

QString ProgressColumnText(const engine::TProgressInfo& info) {
    if (const auto p = ProgressPercent(info)) return QString::number(*p) + "%";
    // Example: 61,500,000 µs with no known total gives "61 s". A negative time shows as 0.
    return QString::number(std::max<int64_t>(0, info.CurrentTime) / 1000000) + " s";
}

QString SecondsText(int64_t micros) {
    // Whole seconds, truncated: 61.9 s gives "61 Second".
    return QString::number(micros / 1000000) + " Second";
}

QString SizeKbText(int64_t bytes) {
    // Decimal kilobytes, truncated: 1,536,000 bytes gives "1536 kb".
    return QString::number(bytes / 1000) + " kb";
}

QString BatchPositionText(int taskIndex, int taskCount) {
    // The task index is zero-based: task 1 of 3 shows as "[2/3]".
    return QString("[%1/%2]").arg(taskIndex + 1).arg(taskCount);
}

QString ShortenedFileName(const QString& source) {
    const QString caption = platform::DisplayFileName(source);
    if (caption.size() <= 50) return caption;
    const QString name = QFileInfo(caption).fileName();
    const int dot = name.lastIndexOf('.');
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    // Keeps the first 44 characters, then "..", then the extension with its dot: ".mkv" makes 50
    // characters, and a name with no dot makes 46.
    return caption.left(44) + ".." + ext;
}

void ShowTaskEnd(const engine::TTerminateInfo& info, const TRunStart& run, TaskListModel& list) {
    // A task index outside TaskToRow, or a row no longer in the list, is ignored.
    const int row = run.TaskToRow.value(info.TaskIndex, -1);
    if (row < 0 || row >= list.Count()) return;
    TTaskRow& r = list.Row(row);
    if (info.Failed) {
        // A failed file must not pass for a stopped one: the row says so and
        // tells why.
        r.Progress = "Failed";
        r.FailReason =
            info.ErrorText.isEmpty() ? QString("The conversion failed.") : info.ErrorText;
        r.Outcome = TRowOutcome::Failed;
        return;
    }
    // A task that neither failed nor finished was stopped.
    if (!info.Finished) return;  // stopped: the row keeps its last percentage
    r.Progress = "100%";
    r.FailReason.clear();
    r.Outcome = TRowOutcome::Converted;
    // Another name when the planned one was taken meanwhile.
    r.OutputFile =
        info.OutputFileName.isEmpty() ? run.OutputPaths.value(info.TaskIndex) : info.OutputFileName;
}

bool CompletesBatch(bool ranToItsEnd, const TRunStart& run) {
    // Refused rows do not count; only registered tasks do.
    return ranToItsEnd && !run.TaskToRow.isEmpty();
}

}  // namespace fw
