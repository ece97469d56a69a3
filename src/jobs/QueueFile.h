// The task list as a file (a "queue"): every row with its edits, check mark
// and outcome, the profile it converts to and the output folder. The window
// keeps its list in one (QueueKeeper.h) and saves and opens others; the
// command line converts one with exactly the window's results, also on
// another machine, since the queue carries the profile's stored choices and
// its definition from the format file.
//
// JSON, versioned ("format": "framewright-queue", "version": 1); the manual
// describes every field. A file of another version, or one that is damaged
// in any way (not JSON, a field of the wrong type or out of range), is
// refused as a whole with a message that says what is wrong and where.
#pragma once

#include "jobs/ConversionRun.h"
#include "jobs/TaskList.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace fw {

inline constexpr int kQueueVersion = 1;
// The most rows a queue holds. The reader refuses a file with more, and the
// writer refuses to write more, so every queue written can be read back.
inline constexpr int kMaxQueueRows = 100'000;

// A profile as the two files hold it: its code and the key/value lines of its
// section ("formatInfo" + code) in the settings file and in the format file.
struct TQueueProfile {
    int Code = 1;
    QList<QPair<QString, QString>> Choices;     // the settings file's section
    QList<QPair<QString, QString>> Definition;  // the format file's section
};

struct TQueue {
    // What the files hold where a queue written by hand leaves these out.
    std::optional<TQueueProfile> Profile;
    QString OutputFolder;  // as "OutPutDir" holds it; empty: "OutPutDir"
    QList<TTaskRow> Rows;
};

// The list with the current profile ("FormatCode") and output folder, as
// the settings and format files hold them now.
TQueue QueueOf(const TaskListModel& list);

QByteArray QueueToJson(const TQueue& queue);
// False, with the reason in *error, for anything but a queue of this version.
bool QueueFromJson(const QByteArray& json, TQueue* queue, QString* error);

// Written atomically (a temporary file renamed over the old one): a crash
// leaves the old file or the new one, never a mix. False with the reason,
// also for a queue the reader would refuse as too large.
bool WriteQueueFile(const QString& path, const TQueue& queue, QString* error);
// False with a message that names the file and says what is wrong.
bool ReadQueueFile(const QString& path, TQueue* queue, QString* error);

// Rows as a reopened queue shows them: rows already converted are
// unchecked, so the next start converts only what is left; rows still to
// convert whose source is gone stay, marked "Missing" with the reason.
// Returns how many are missing.
int PrepareReopenedRows(QList<TTaskRow>& rows);

// A run of the queue as the window that saved it would run it: its profile
// (the two sections are written into INI files in `folder`, which must last
// as long as the run) and its output folder, where the queue has them.
// *error says why when the profile could not be written.
TRunOverrides QueueRunOverrides(const TQueue& queue, const QString& folder, QString* error);

// Replaces the list's rows with the queue's (the first one selected).
void ReplaceRows(TaskListModel& list, const QList<TTaskRow>& rows);

}  // namespace fw
