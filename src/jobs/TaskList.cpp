/*
 * Keeps the task list as a list of rows, a selection index and a flag for showing columns.
 * AddFiles screens each path and opens it as a short-lived encoder task to read its duration. It
 * then builds the row's texts and record and hands the row to AppendRow. The column flag follows
 * the row count: AppendRow sets it when the first row arrives, and RemoveSelected and Clear drop
 * it when the list empties.
 */
#include "jobs/TaskList.h"

#include "engine/AVProbe.h"
#include "engine/Encoder.h"
#include "engine/MediaInput.h"
#include "jobs/OutputPath.h"
#include "platform/FileNames.h"
#include "profiles/FormatFile.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QFileInfo>

namespace fw {

const QStringList& TaskListModel::ColumnCaptions() {
    static const QStringList k{"Source", "Length", "Trimmed Length", "Destination File",
                               "Progress"};
    return k;
}

const QList<int>& TaskListModel::ColumnWidths() {
    static const QList<int> k{140, 65, 90, 120, 60};
    return k;
}

// Whole strings are compared exactly, so the same file reached through a differently spelled path
// is not found.
int TaskListModel::IndexOfCaption(const QString& caption) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].Caption == caption) return i;
    return -1;
}

// Any index outside 0..Count()-1, such as 5 in a list of 3, clears the selection to -1.
void TaskListModel::Select(int row) {
    selected_ = (row >= 0 && row < rows_.size()) ? row : -1;
}

void TaskListModel::AppendRow(const TTaskRow& row) {
    rows_.append(row);
    if (rows_.size() == 1) hasColumns_ = true;
}

int TaskListModel::AddFiles(const QStringList& paths, engine::TFFmpegEncoder& encoder,
                            IPrompts& prompts, QStringList* skipped, const QString& outputFolder) {
    auto skip = [&](const QString& path, const QString& why) {
        if (skipped) skipped->append(path + ": " + why);
    };
    // Tasks left in the encoder are dropped first, so each AddTask below starts from an empty
    // encoder.
    encoder.ClearTasks();
    const IniFile settings = SettingsIni();
    const IniFile format = FormatIni();
    const int code = settings.ReadInteger("settings", "FormatCode", 1);
    const QString ext = ProfileFileExt(format, code);
    const QString zoom = StoredZoomMode(settings, code);

    int added = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // Folders, pipes and devices are refused before anything reads them:
        // a pipe would keep the probe waiting for ever.
        if (const QString problem = engine::SourceFileProblem(path);
            !problem.isEmpty() && platform::NameTaken(path)) {
            // A path is refused here only when the engine reports a problem and something exists
            // under that name. A name that does not exist goes on to AddTask, whose failure skips
            // it with the engine's reason.
            skip(path, problem);
            continue;
        }
        if (IndexOfCaption(path) >= 0) {
            skip(path, "already listed");
            continue;
        }
        // Only shown; a folder the caller chose is not created for it.
        const QString output = outputFolder.isEmpty()
                                   ? BuildOutputPath(path, "_ipod." + ext, prompts)
                                   : UniqueOutputPath(outputFolder, path, "_ipod." + ext);
        engine::TInputOptions in;
        in.FileName = path;
        const int task = encoder.AddTask(path, in);
        if (task < 0) {
            const QString why = encoder.LastError();
            skip(path, why.isEmpty() ? QString("cannot be opened") : "cannot be opened: " + why);
            continue;
        }
        const engine::TFileStreamInfo info = encoder.TaskInputProber(task, 0).ReadFileInfo();
        // The probed duration is divided by 1,000,000 and truncated: 90,500,000 gives 90. An
        // unknown or non-positive duration shows as 0.
        const int64_t seconds = info.Duration > 0 ? info.Duration / 1000000 : 0;

        TTaskRow row;
        row.Caption = path;
        row.Length = QString::number(seconds);
        row.TrimmedLength = row.Length;
        row.Destination = QFileInfo(output).fileName();
        row.Checked = true;
        // BatchIndex is the position in `paths`, skipped entries included, so indices can have
        // gaps.
        row.Record.BatchIndex = i;
        row.Record.SourceFile = path;
        row.Record.AddedDestination = output;
        row.Record.SourceSeconds = static_cast<int32_t>(seconds);
        row.Record.ZoomMode = zoom;
        AppendRow(row);
        ++added;

        // The probing task is removed and the encoder cleared before the next path is tried.
        encoder.RemoveTask(task);
        encoder.ClearTasks();
        Select(0);
    }
    return added;
}

void TaskListModel::RemoveSelected() {
    if (selected_ < 0 || selected_ >= rows_.size()) return;
    const int k = selected_;
    rows_.removeAt(k);
    if (rows_.isEmpty()) {
        selected_ = -1;
        hasColumns_ = false;
    } else {
        // The selection keeps its index, which now holds the next row, or moves to the new last
        // row: removing row 2 of 3 selects row 1.
        selected_ = std::min(k, int(rows_.size()) - 1);
    }
}

void TaskListModel::Clear() {
    rows_.clear();
    selected_ = -1;
    hasColumns_ = false;
}

int TaskListModel::CheckedCount() const {
    int n = 0;
    for (const auto& r : rows_) n += r.Checked ? 1 : 0;
    return n;
}

void TaskListModel::CheckAll() {
    for (auto& r : rows_) r.Checked = true;
}
void TaskListModel::UncheckAll() {
    for (auto& r : rows_) r.Checked = false;
}
void TaskListModel::ReverseCheck() {
    for (auto& r : rows_) r.Checked = !r.Checked;
}
void TaskListModel::CheckSelected() {
    SetChecked(selected_, true);
}
void TaskListModel::UncheckSelected() {
    SetChecked(selected_, false);
}
// Rows out of range are ignored, including -1 from CheckSelected or UncheckSelected when nothing
// is selected.
void TaskListModel::SetChecked(int row, bool checked) {
    if (row >= 0 && row < rows_.size()) rows_[row].Checked = checked;
}

}  // namespace fw
