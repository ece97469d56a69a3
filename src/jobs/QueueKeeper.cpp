#include "jobs/QueueKeeper.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace fw {

namespace {

// The rows alone, to see whether anything worth keeping changed.
QByteArray RowsJson(const TaskListModel& list) {
    TQueue rows;
    for (int i = 0; i < list.Count(); ++i) rows.Rows.append(list.Row(i));
    return QueueToJson(rows);
}

// A free name beside the file: "queue.json.unreadable", then ".1", ".2", ...
QString FreeAsideName(const QString& path) {
    const QString base = path + ".unreadable";
    QString name = base;
    for (int i = 1; QFileInfo::exists(name); ++i) name = base + "." + QString::number(i);
    return name;
}

}  // namespace

TQueueKeeper::TQueueKeeper(const QString& folder)
    : path_(folder.isEmpty() ? QString() : folder + "/queue.json") {}

TQueueKeeper::~TQueueKeeper() = default;

bool TQueueKeeper::Acquire() {
    if (path_.isEmpty()) return false;
    if (Owned()) return true;
    auto lock = std::make_unique<QLockFile>(path_ + ".lock");
    // A lock whose process has ended is taken over; a live one is never.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    return true;
}

bool TQueueKeeper::Owned() const {
    return lock_ && lock_->isLocked();
}

TQueueKeeper::TLeft TQueueKeeper::TakeLeftOver(TQueue* queue, QString* message) {
    if (!Owned() || !QFileInfo::exists(path_)) return TLeft::Nothing;
    QString error;
    if (ReadQueueFile(path_, queue, &error))
        return queue->Rows.isEmpty() ? TLeft::Nothing : TLeft::Rows;
    const QString aside = FreeAsideName(path_);
    if (QFile::rename(path_, aside)) {
        *message = error + "\nIt is kept as " + aside + ".";
    } else {
        // It stays where it is, so this session must not write there.
        lock_.reset();
        *message = error + "\nIt is left as it is; the task list of this session is not kept.";
    }
    return TLeft::Unreadable;
}

bool TQueueKeeper::Keep(const TaskListModel& list, QString* error) {
    if (!Owned()) return true;
    QByteArray rows = RowsJson(list);
    if (written_ && rows == lastRows_) return true;
    if (!WriteQueueFile(path_, QueueOf(list), error)) return false;
    lastRows_ = std::move(rows);
    written_ = true;
    return true;
}

void TQueueKeeper::Close() {
    if (!Owned()) return;
    QFile::remove(path_);
    lock_.reset();
    written_ = false;
}

}  // namespace fw
