// The start of a conversion run and the rules the progress window applies to
// the encoder's events, as logic that the window, the command line and the
// tests share.
#pragma once

#include "engine/EngineTypes.h"
#include "jobs/Concurrency.h"

#include <QList>
#include <QString>

#include <optional>

namespace fw {

class IniFile;
class IPrompts;
class TaskListModel;

namespace engine {
class TAVProbe;
class TFFmpegEncoder;
}  // namespace engine

// What a caller may change for one run (the command line's flags).
struct TRunOverrides {
    std::optional<int> FormatCode;     // in place of "FormatCode"
    std::optional<QString> ZoomMode;   // in place of the profile's stored zoom
    std::optional<QString> OutputDir;  // in place of "OutPutDir"
    // INI files that hold the profile's sections in place of the settings
    // file's (stored choices) and the format file's (its definition): the
    // profile a saved queue carries.
    std::optional<QString> ProfileSettingsFile;
    std::optional<QString> ProfileFormatFile;
    // A run that only shows its records (framewright-cli options): the
    // OutputDir is not made, the names are those a run would take there.
    bool DryRun = false;
};

struct TPreparedTask {
    int Row = -1;
    QString OutputPath;
    // What the naming rule puts after the name: "." + the profile's extension.
    QString OutputSuffix;
    engine::TInputOptions Input;
    engine::TOutputOptions Output;
    int64_t Duration = 0;  // what the output will last (us); 0 when the source does not say
    TTaskLoad Load;
    QStringList Warnings;  // keys the profile's definition lacked, completed
};

struct TRunStart {
    bool Started = false;         // false: nothing was registered
    QList<int> TaskToRow;         // element i: the row of encoder task i
    QStringList OutputPaths;      // element i: the file encoder task i writes
    QList<int64_t> SourceStarts;  // element i: where task i's output starts in its source (us)
    QList<int64_t> Durations;     // element i: what task i's output will last (us), 0 unknown
    QList<TTaskLoad> Loads;       // element i: what task i takes of the machine
    QList<QPair<int, QString>> RefusedRows;  // checked rows that could not be registered
    QStringList Warnings;  // once each: what the run had to make up for (a profile's missing keys)
    int CheckedRows = 0;
};

// Builds the two option records of one row as a run would (profile, stored
// choices, trim, crop, zoom, hook switch). `taken`: output paths handed out
// earlier in the same batch, which the new name avoids as it avoids existing
// files. Throws OptionsError.
TPreparedTask PrepareTask(TaskListModel& list, int row, engine::TAVProbe& prober, IPrompts& prompts,
                          const TRunOverrides& overrides = {}, const QStringList& taken = {});

// "&Start": applies "priority", registers one encoder task per checked row
// (rows whose source cannot be opened or whose options cannot be built are
// refused with a reason instead of ending the whole start) and returns the
// task-to-row map. With no checked row it shows the warning and registers
// nothing. Does not start the encoder. Sets the encoder's
// OutputNameWhenTaken: a task whose name another program takes before the
// task is done gets the next free name by the same rule, avoiding the names
// of the run's other tasks as well.
TRunStart StartRun(TaskListModel& list, engine::TFFmpegEncoder& encoder, IPrompts& prompts,
                   const TRunOverrides& overrides = {});

// Conversion thread priority from the "priority" setting; nullopt leaves the
// current one.
std::optional<engine::TThreadPriority> PriorityFromSetting(int value);

// ---- texts of the progress window
// Percentage of the current task, or nullopt when the total time is unknown.
std::optional<int> ProgressPercent(const engine::TProgressInfo& info);
// The row's "Progress" column: "37%", or the seconds reached when the total
// is unknown ("61 s").
QString ProgressColumnText(const engine::TProgressInfo& info);
QString SecondsText(int64_t micros);                      // "61 Second"
QString SizeKbText(int64_t bytes);                        // "1536 kb"
QString BatchPositionText(int taskIndex, int taskCount);  // "[2/3]"
QString ShortenedFileName(const QString& caption);        // 50 characters at most

// A task's end shown in its row: "100%" and the output's name when it
// converted, "Failed" with the reason when it failed; a stopped task's row
// keeps its last percentage.
void ShowTaskEnd(const engine::TTerminateInfo& info, const TRunStart& run, TaskListModel& list);

// At the end of the batch: true when the after-batch actions run, once:
// tasks were registered and the batch ran to its end
// (TBatchProgress::RanToItsEnd), whatever their results and whatever rows
// were refused at the start.
bool CompletesBatch(bool ranToItsEnd, const TRunStart& run);

}  // namespace fw
