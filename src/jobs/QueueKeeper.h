// The window's task list kept in the state folder as "queue.json", so that a
// crash or a power cut loses none of it: written atomically whenever a row,
// an edit, a check mark or an outcome changes, and removed when the window
// closes normally, so that a file found at the next start was left by a
// session that did not end normally.
//
// One running copy of the program keeps the file: a lock beside it
// ("queue.json.lock", which names its process, so a crash frees it) is taken
// at the start; a second copy started meanwhile keeps nothing. A file that
// cannot be read (damaged, or of another version) is never overwritten: it
// is set aside under a free name of its own before anything is written.
//
// User-interface thread only.
#pragma once

#include "jobs/QueueFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QLockFile;

namespace fw {

class TQueueKeeper {
  public:
    // folder: where the file lives (platform::StateFolder()); empty keeps nothing.
    explicit TQueueKeeper(const QString& folder);
    ~TQueueKeeper();
    TQueueKeeper(const TQueueKeeper&) = delete;
    TQueueKeeper& operator=(const TQueueKeeper&) = delete;

    QString Path() const { return path_; }
    // Takes the file for this process; false when another running copy has
    // it or the folder cannot be used.
    bool Acquire();
    bool Owned() const;

    enum class TLeft { Nothing, Rows, Unreadable };
    // What an earlier session left. Rows: *queue holds them. Unreadable: the
    // file is set aside and *message says why and where it is now (or, when
    // it could not be moved, that nothing will be kept this session).
    TLeft TakeLeftOver(TQueue* queue, QString* message);

    // Writes the list when its rows differ from what was written last.
    // False with the reason when a needed write failed.
    bool Keep(const TaskListModel& list, QString* error);
    // The window closed normally: the file goes, the lock is released.
    void Close();

  private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QByteArray lastRows_;
    bool written_ = false;
};

}  // namespace fw
