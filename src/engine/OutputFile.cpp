#include "engine/OutputFile.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fw::engine {
namespace {

QString SystemError(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

// This host's name as it goes into a temporary's name: letters, digits, '.'
// and '_' only, so the name stays one plain file name.
QString HostTag() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return QStringLiteral("host");
    QString tag = QString::fromLatin1(host);
    for (QChar& c : tag)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '.' && c != '_') c = '_';
    return tag;
}

// The marker every named temporary of this host carries after the final name.
QString HostMarker() {
    return ".part-" + HostTag() + "-";
}

bool ProcessGone(long pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

QString TemporaryOutputPrefix(const QString& finalName) {
    const QFileInfo fi(finalName);
    const QString folder = fi.absolutePath();
    const QString tail = HostMarker() + QString::number(::getpid()) + "-";
    // The final name is shortened where the whole temporary name would not
    // fit the file system (the random part still follows).
    QString name = fi.fileName();
    platform::FitNameStem(&name, "." + tail + "XXXXXX", platform::MaxNameBytes(folder));
    return folder + "/." + name + tail;
}

int RemoveStrandedTemporaries(const QString& folder) {
    const QString marker = HostMarker();
    const QByteArray folderBytes = platform::EncodeFileName(folder);
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir) return 0;
    // Read by bytes: a name that is not UTF-8 is still one of ours to remove.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] == '.') names << QByteArray(entry->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray& bytes : names) {
        // ".NAME" + marker + "PID-XXXXXX"
        const QString name = platform::DecodeFileName(bytes);
        const int at = name.lastIndexOf(marker);
        if (at <= 0) continue;
        const QString tail = name.mid(at + marker.size());
        const int dash = tail.indexOf('-');
        if (dash <= 0 || tail.size() - dash - 1 != 6) continue;
        bool ok = false;
        const long pid = tail.left(dash).toLong(&ok);
        if (!ok || !ProcessGone(pid)) continue;
        struct stat st {};
        const QByteArray path = folderBytes + "/" + bytes;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.constData()) == 0) ++removed;
    }
    return removed;
}

bool TOutputFile::Create(const QString& finalName, QString* error, bool needsName) {
    Remove();
    finalName_ = finalName;
    const QString folder = QFileInfo(finalName).absolutePath();
    RemoveStrandedTemporaries(folder);
    if (!needsName && CreateUnnamed(platform::EncodeFileName(folder))) return true;
    return CreateNamed(finalName, error);
}

bool TOutputFile::CreateUnnamed(const QByteArray& folder) {
#ifdef O_TMPFILE
    // The kernel applies the user's mask to the mode, as for any new file.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    // The muxer reaches the file through /proc; without it the name is needed.
    if (::access(path.constData(), W_OK) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    tempName_ = path;
    kind_ = TKind::Unnamed;
    exists_ = true;
    return true;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

bool TOutputFile::CreateNamed(const QString& finalName, QString* error) {
    tempName_ = platform::EncodeFileName(TemporaryOutputPrefix(finalName) + "XXXXXX");
    const int fd = mkstemp(tempName_.data());
    if (fd < 0) {
        const int err = errno;
        tempName_.clear();
        *error = QString("Cannot create the output file in %1: %2")
                     .arg(QFileInfo(finalName).absolutePath(), SystemError(err));
        return false;
    }
    kind_ = TKind::Named;
    exists_ = true;
    // mkstemp makes the file private; the output gets the usual permissions.
    const bool modeSet = platform::GiveUsualPermissions(fd);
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

TOutputFile::TCommit TOutputFile::CommitAs(const QString& name, QString* error) {
    if (!exists_) {
        *error = QString("The output file of %1 was not created").arg(finalName_);
        return TCommit::Failed;
    }
    if (QFileInfo(name).absolutePath() != QFileInfo(finalName_).absolutePath()) {
        *error = QString("The output name %1 is not in the folder of %2").arg(name, finalName_);
        return TCommit::Failed;
    }
    const QByteArray path = platform::EncodeFileName(name);
    int rc = -1;
    if (kind_ == TKind::Unnamed) {
        // Linking through /proc needs no privilege (linking the descriptor
        // itself, AT_EMPTY_PATH, would); it never replaces an existing name.
        rc = ::linkat(AT_FDCWD, tempName_.constData(), AT_FDCWD, path.constData(),
                      AT_SYMLINK_FOLLOW);
    } else {
        // Move into place without ever replacing a file that appeared
        // meanwhile; file systems without the flag get a link, which fails on
        // an existing name.
        rc = ::renameat2(AT_FDCWD, tempName_.constData(), AT_FDCWD, path.constData(),
                         RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = ::link(tempName_.constData(), path.constData());
            if (rc == 0) ::unlink(tempName_.constData());
        }
    }
    if (rc != 0) {
        const int err = errno;
        if (err == EEXIST) return TCommit::Taken;
        *error = QString("Cannot move the output into place at %1: %2").arg(name, SystemError(err));
        return TCommit::Failed;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    exists_ = false;
    return TCommit::Done;
}

bool TOutputFile::Commit(QString* error) {
    switch (CommitAs(finalName_, error)) {
        case TCommit::Done:
            return true;
        case TCommit::Taken:
            *error = QString("Output file already exists: %1").arg(finalName_);
            return false;
        case TCommit::Failed:
            return false;
    }
    return false;
}

void TOutputFile::Remove() {
    if (!exists_) return;
    if (kind_ == TKind::Named) ::unlink(tempName_.constData());
    if (fd_ >= 0) ::close(fd_);  // an unnamed file goes with its last descriptor
    fd_ = -1;
    exists_ = false;
}

}  // namespace fw::engine
