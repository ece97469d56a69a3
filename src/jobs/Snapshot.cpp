/*
 * Writes snapshot pictures. SaveSnapshot picks up to four files (full or small size, as BMP or
 * JPG) from the switches that ReadSnapshotSwitches reads from the settings, and writes each
 * through WritePicture. WritePicture encodes in memory, writes a temporary created with mkstemp
 * beside the target, and renames it over the target, removing the temporary on any failure.
 * SnapshotFolder, DisplayedPicture and StretchedPicture supply the folder and the sized pictures.
 */
#include "jobs/Snapshot.h"

#include "engine/MemoryNeeds.h"
#include "engine/OutputFile.h"
#include "jobs/OutputPath.h"
#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "platform/Prompts.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fw {

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kSnapOutPutDir = QStringLiteral("SnapOutPutDir");

// Turns a false from WritePicture into std::runtime_error naming the path, so SaveSnapshot stops
// at the first file that fails.
void Write(const QImage& picture, const QString& path, const char* format, int quality) {
    QString error;
    if (!WritePicture(picture, path, format, quality, &error))
        throw std::runtime_error(
            QString("Cannot create file \"%1\". %2").arg(path, error).toStdString());
}

// strerror's text is in the local 8-bit encoding, so it is decoded with fromLocal8Bit.
QString SystemErrorText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// write may take fewer bytes than offered, so the loop resumes at done. EINTR is retried, and a
// zero return is reported as EIO so the loop cannot spin.
bool WriteAll(int fd, const QByteArray& data, QString* error) {
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = SystemErrorText(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

bool WritePicture(const QImage& picture, const QString& path, const char* format, int quality,
                  QString* error) {
    // Encoded in memory first, then written with the system's calls, so a
    // failed write is named by its own error ("No space left on device"):
    // through a buffered QFile it became "Unknown error".
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        // Nothing has touched the disk yet, so an encoding failure leaves no file behind.
        if (!writer.write(picture)) {
            *error = writer.errorString();
            return false;
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Named like the conversions' temporaries, so a killed write's leftover
    // goes with the next one.
    engine::RemoveStrandedTemporaries(folder);
    QByteArray temp = platform::EncodeFileName(engine::TemporaryOutputPrefix(path) + "XXXXXX");
    // mkstemp replaces the six X's, creates the file exclusively and returns an open descriptor;
    // temp now holds the real name.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = SystemErrorText(errno);
        return false;
    }
    // mkstemp creates the file readable by its owner only, so permissions are adjusted before the
    // file is renamed into place.
    platform::GiveUsualPermissions(fd);
    bool ok = WriteAll(fd, encoded, error);
    // A delayed write error can surface only at close. It is reported only when the write itself
    // succeeded, so the first error is the one kept.
    if (::close(fd) != 0 && ok) {
        *error = SystemErrorText(errno);
        ok = false;
    }
    // rename replaces whatever has the name, a link itself rather than the
    // file it points to.
    if (ok && ::rename(temp.constData(), platform::EncodeFileName(path).constData()) != 0) {
        *error = SystemErrorText(errno);
        ok = false;
    }
    // Also runs when the rename failed, so no temporary is left behind.
    if (!ok) ::unlink(temp.constData());
    return ok;
}

// A switch is on only when its stored value is exactly 1, and all four default to on. The quality
// is clamped: a stored 0 gives 1, 150 gives 100, and a missing value gives 30.
TSnapshotSwitches ReadSnapshotSwitches() {
    const IniFile settings = SettingsIni();
    TSnapshotSwitches s;
    s.FullSize = settings.ReadInteger(kSettings, "snapFullSize", 1) == 1;
    s.SmallSize = settings.ReadInteger(kSettings, "snapSmallSize", 1) == 1;
    s.Bmp = settings.ReadInteger(kSettings, "snapBmp", 1) == 1;
    s.Jpg = settings.ReadInteger(kSettings, "snapJpg", 1) == 1;
    s.JpgQuality = std::clamp(settings.ReadInteger(kSettings, "jpgCmp", 30), 1, 100);
    return s;
}

// Ends with a slash so that SaveSnapshot can append file names directly.
QString SnapshotFolder(IPrompts& prompts) {
    QString folder = PrepareStoredFolder(kSnapOutPutDir, prompts);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Gives an empty picture for a null source or an empty size. Otherwise the source is stretched to
// the exact size, ignoring the aspect, and converted to 24-bit BGR.
QImage StretchedPicture(const QImage& full, QSize size) {
    if (full.isNull() || size.isEmpty()) return {};
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_BGR888);
}

// The upright picture is returned as it is when the computed size is empty or already matches it.
QImage DisplayedPicture(const QImage& upright, QSize displaySize) {
    const QSize size = engine::SnapshotPictureSize(upright.size(), displaySize);
    if (size.isEmpty() || size == upright.size()) return upright;
    return StretchedPicture(upright, size);
}

// Files go in the order full BMP, small BMP, full JPG, small JPG. A failure throws after the
// earlier files of the call have been written, so the list returned names only complete runs.
QStringList SaveSnapshot(const QImage& full, const QImage& small, const QString& folderIn,
                         const TSnapshotSwitches& s) {
    QString folder = folderIn;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    struct Item {
        bool on;
        const QImage& picture;
        const char* name;
        const char* format;
    };
    const Item items[] = {
        {s.FullSize && s.Bmp, full, kSnapshotFullBmp, "BMP"},
        {s.SmallSize && s.Bmp, small, kSnapshotSmallBmp, "BMP"},
        {s.FullSize && s.Jpg, full, kSnapshotFullJpg, "JPG"},
        {s.SmallSize && s.Jpg, small, kSnapshotSmallJpg, "JPG"},
    };
    QStringList written;
    for (const Item& item : items) {
        if (!item.on) continue;
        const QString path = folder + item.name;
        Write(item.picture, path, item.format, s.JpgQuality);
        written << path;
    }
    return written;
}

}  // namespace fw
