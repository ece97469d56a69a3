#include "engine/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fw::engine {
namespace {

// The process's file creation mask, read without changing it (umask() would
// briefly change it for every thread).
mode_t CurrentUmask() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask);
        }
    }
    return 022;
}

QString SystemError(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

}  // namespace

QString TemporaryOutputPrefix(const QString& finalName) {
    const QFileInfo fi(finalName);
    return fi.absolutePath() + "/." + fi.fileName() + ".part-";
}

bool TOutputFile::Taken(const QString& finalName) {
    const QFileInfo fi(finalName);
    return fi.exists() || fi.isSymLink();
}

bool TOutputFile::Create(const QString& finalName, QString* error) {
    Remove();
    finalName_ = finalName;
    tempName_ = QFile::encodeName(TemporaryOutputPrefix(finalName) + "XXXXXX");
    const int fd = mkstemp(tempName_.data());
    if (fd < 0) {
        const int err = errno;
        tempName_.clear();
        *error = QString("Cannot create the output file in %1: %2")
                     .arg(QFileInfo(finalName).absolutePath(), SystemError(err));
        return false;
    }
    exists_ = true;
    // mkstemp makes the file private; the output gets the usual permissions.
    const bool modeSet = ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    const int err = errno;
    ::close(fd);
    if (!modeSet) {
        *error = QString("Cannot set the permissions of the output file in %1: %2")
                     .arg(QFileInfo(finalName).absolutePath(), SystemError(err));
        Remove();
        return false;
    }
    return true;
}

bool TOutputFile::Commit(QString* error) {
    if (!exists_) {
        *error = QString("The output file of %1 was not created").arg(finalName_);
        return false;
    }
    const QByteArray finalPath = QFile::encodeName(finalName_);
    // Move into place without ever replacing a file that appeared meanwhile;
    // file systems without the flag get a link, which fails on an existing name.
    int rc = renameat2(AT_FDCWD, tempName_.constData(), AT_FDCWD, finalPath.constData(),
                       RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = link(tempName_.constData(), finalPath.constData());
        if (rc == 0) unlink(tempName_.constData());
    }
    if (rc != 0) {
        const int err = errno;
        if (err == EEXIST)
            *error = QString("Output file already exists: %1").arg(finalName_);
        else
            *error = QString("Cannot move the output into place at %1: %2")
                         .arg(finalName_, SystemError(err));
        return false;
    }
    exists_ = false;
    return true;
}

void TOutputFile::Remove() {
    if (!exists_) return;
    unlink(tempName_.constData());
    exists_ = false;
}

}  // namespace fw::engine
