/*
 * Locates the shipped format file beside the executable or in the share folder and copies it to
 * the target only when nothing is there yet. EnsureFormatFileInstalled wraps that copy for the
 * global object's path. When the copy fails, it points the global object at the shipped file and
 * reports why.
 */
#include "settings/FormatFileInstall.h"

#include "platform/Platform.h"
#include "settings/GlobalUnit.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fw {

QStringList ShippedFormatFileCandidates() {
    const QString exe = platform::ExecutableFolder();
    const QString name = QLatin1String(kFormatFileName);
    return {exe + name, exe + QStringLiteral("../share/framewright/") + name};
}

QString ShippedFormatFile() {
    for (const QString& candidate : ShippedFormatFileCandidates())
        if (QFileInfo(candidate).isFile()) return candidate;
    return {};
}

bool InstallFormatFile(const QString& targetPath, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFileInfo target(targetPath);
    // A dangling symbolic link also counts as present: exists() follows it and fails, isSymLink()
    // does not, so nothing is written through it.
    if (target.exists() || target.isSymLink()) return true;
    const QString source = ShippedFormatFile();
    if (source.isEmpty())
        return fail(QStringLiteral("The shipped format file was not found (looked in %1).")
                        .arg(ShippedFormatFileCandidates().join(QStringLiteral(", "))));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    const QByteArray data = in.readAll();
    // Exclusive create: when two instances start at once, one copies and the
    // other finds the file in place; an existing file is never replaced. The
    // content goes to a temporary name first and is linked into place, so no
    // reader ever sees half a file.
    QByteArray tempName = QFile::encodeName(targetPath + QStringLiteral(".XXXXXX"));
    // mkstemp writes the created name back into tempName, which the unlink calls below use, and
    // creates the file owner-only; fchmod widens it to 0644.
    int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return fail(QStringLiteral("Cannot create a file beside %1: %2")
                        .arg(targetPath, QString::fromLocal8Bit(strerror(errno))));
    ::fchmod(fd, 0644);
    qint64 written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        // A write interrupted by a signal is retried; an error or a zero-byte write leaves written
        // short, which fails the check below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    const bool ok = written == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(tempName.constData());
        return fail(QStringLiteral("Cannot write %1.").arg(QFile::decodeName(tempName)));
    }
    const int linked = ::link(tempName.constData(), QFile::encodeName(targetPath).constData());
    // errno is saved before unlink can overwrite it. EEXIST means another process installed the
    // file first, which still leaves a file in place and so counts as success.
    const int linkErrno = errno;
    ::unlink(tempName.constData());
    if (linked != 0 && linkErrno != EEXIST)
        return fail(QStringLiteral("Cannot install the format file as %1: %2")
                        .arg(targetPath, QString::fromLocal8Bit(strerror(linkErrno))));
    return true;
}

bool EnsureFormatFileInstalled(QString* notice) {
    TGlobalObject& global = GlobalObject();
    const QString target = global.FormatFileName();
    QString why;
    if (platform::AppDataFolder().isEmpty())
        why = QStringLiteral("The application-data folder is unknown (no home folder).");
    else if (InstallFormatFile(target, &why))
        return true;
    // Reached only on failure, with why already holding the reason; the sentence naming the
    // shipped file is appended to it.
    const QString shipped = ShippedFormatFile();
    if (!shipped.isEmpty()) {
        global.SetFormatFileName(shipped);
        why += QStringLiteral(" The shipped format file %1 is used.").arg(shipped);
    }
    if (notice) *notice = why;
    return !shipped.isEmpty();
}

}  // namespace fw
