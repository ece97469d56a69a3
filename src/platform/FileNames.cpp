/*
 * Converts between raw byte file names and QString without losing bytes. Valid UTF-8 decodes
 * normally, and each byte outside a well-formed sequence becomes one code unit in U+DC80..U+DCFF,
 * which EncodeFileName turns back into that byte. DisplayFileName makes such names printable. Each
 * function here that takes a path as QString hands it to POSIX calls through EncodeFileName, so
 * names that are not valid UTF-8 still reach their file.
 */
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fw::platform {

namespace {

// Bytes below 0x80 are always valid UTF-8, so only 0x80..0xFF are escaped, giving U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;  // + the byte (0x80..0xFF)

bool IsEscape(QStringView s, qsizetype i) {
    const char16_t c = s[i].unicode();
    if (c < 0xDC80 || c > 0xDCFF) return false;
    // The low half of a real surrogate pair is a character, not an escape.
    return i == 0 || !QChar::isHighSurrogate(s[i - 1].unicode());
}

bool Continuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p (n bytes left) and its
// code point; 0 when the bytes there are not well-formed UTF-8 (overlong
// forms, encoded surrogates and code points past U+10FFFF are not).
int Utf8Sequence(const uchar* p, qsizetype n, char32_t* cp) {
    // Worked example: C3 A9 gives len 2 and code point (0x03 << 6) | 0x29 = U+00E9.
    const uchar b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int len = 0;
    uchar lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        *cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        *cp = b & 0x0F;
        // The narrowed second-byte range rejects bad forms. E0 needs A0..BF to block overlong
        // forms, and ED stops at 9F to block U+D800..DFFF. F0 needs 90..BF to block overlong
        // forms, and F4 stops at 8F to block anything past U+10FFFF.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        *cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the data is not well formed. Its lead byte alone is
    // escaped, and the bytes after it are tried again.
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (int k = 1; k < len; ++k) {
        if (!Continuation(p[k])) return 0;
        *cp = (*cp << 6) | (p[k] & 0x3F);
    }
    return len;
}

// Calls plain(run) for every stretch of ordinary characters and escape(byte)
// for every escaped byte, in order.
template <typename Plain, typename Escape>
void ForEachPart(QStringView s, Plain plain, Escape escape) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (IsEscape(s, i)) {
            escape(uchar(s[i].unicode() - kEscapeBase));
            ++i;
            continue;
        }
        // A plain run ends only at the next escape, so a real surrogate pair stays in one run and
        // encodes as one four-byte character.
        qsizetype j = i + 1;
        while (j < s.size() && !IsEscape(s, j)) ++j;
        plain(s.mid(i, j - i));
        i = j;
    }
}

QString CurrentFolder() {
    QByteArray buffer(4096, Qt::Uninitialized);
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        // Only a too-small buffer is retried, doubling from 4096 bytes until a 2 MiB buffer has
        // failed. Any other error gives "/".
        if (errno != ERANGE || buffer.size() > (1 << 20)) return QStringLiteral("/");
        buffer.resize(buffer.size() * 2);
    }
    return DecodeFileName(QByteArray(buffer.constData()));
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, n - i, &cp);
        if (len == 0) {
            // An invalid byte becomes one escape unit: a lone 0xE9 gives U+DCE9, which
            // EncodeFileName turns back into 0xE9.
            out += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    ForEachPart(
        name, [&](QStringView run) { out += run.toUtf8(); },
        [&](uchar byte) { out += char(byte); });
    return out;
}

QString DisplayFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    ForEachPart(
        name, [&](QStringView run) { out += run; },
        [&](uchar byte) {
            // Escaped bytes from 0xA0 up show as the Latin-1 character of that value, so 0xE9
            // shows as é. Lower ones become U+FFFD. The result is for display only and no longer
            // encodes back to the original bytes.
            out += byte >= 0xA0 ? QChar(byte) : QChar(QChar::ReplacementCharacter);
        });
    return out;
}

QString FileNameOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // The encoded path keeps bytes that are not UTF-8 as %XX.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return path.isEmpty() ? QString() : DecodeFileName(path);
}

QString AbsoluteFileName(const QByteArray& bytes) {
    QString name = DecodeFileName(bytes);
    // Relative names are joined to the working folder. cleanPath then resolves . and .. by text
    // alone, without following links.
    if (!name.startsWith(QLatin1Char('/'))) name = CurrentFolder() + QLatin1Char('/') + name;
    return QDir::cleanPath(name);
}

bool NameTaken(const QString& path) {
    struct stat st {};
    // lstat looks at the name itself, so a link whose target is missing still counts as taken.
    return !path.isEmpty() && ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

bool IsFolder(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

bool MakeFolders(const QString& path) {
    if (path.isEmpty()) return false;
    if (IsFolder(path)) return true;
    const QByteArray bytes = EncodeFileName(QDir::cleanPath(path));
    // Every parent first, then the folder itself.
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // A prefix is created at each '/' and at the end: for "/a/b" it tries "/", "/a" and
        // "/a/b".
        if (end < bytes.size() && bytes[end] != '/') continue;
        const QByteArray part = bytes.left(end);
        // EEXIST is accepted even when a file has that name; the IsFolder check afterwards reports
        // that case as failure.
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) return false;
    }
    return IsFolder(path);
}

int MaxNameBytes(const QString& folder) {
    const long max = ::pathconf(EncodeFileName(folder).constData(), _PC_NAME_MAX);
    // pathconf's -1 (no limit or an error) and answers of 65536 or more fall back to 255 bytes.
    return max > 0 && max < 65536 ? int(max) : 255;
}

bool FitNameStem(QString* stem, const QString& tail, int maxBytes) {
    const qsizetype tailBytes = EncodeFileName(tail).size();
    if (tailBytes > maxBytes) return false;
    // With a 9-byte tail and 255 bytes allowed, the stem is cut from the end to at most 246
    // encoded bytes, possibly to nothing.
    while (!stem->isEmpty() && EncodeFileName(*stem).size() + tailBytes > maxBytes) {
        qsizetype cut = stem->size() - 1;
        // A surrogate pair goes whole.
        if (cut > 0 && stem->at(cut).isLowSurrogate() && stem->at(cut - 1).isHighSurrogate()) --cut;
        stem->truncate(cut);
    }
    return true;
}

bool ReadRegularFile(const QString& path, QByteArray* data, QString* error) {
    auto fail = [&](int err) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    // The type is checked on the opened descriptor, so the file checked is the one read.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = QStringLiteral("not a regular file");
        return false;
    }
    data->clear();
    // The size is only a reservation: reading goes on until end of file, however long the file is
    // by then.
    data->reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        if (n == 0) break;
        data->append(buffer, qsizetype(n));
    }
    ::close(fd);
    return true;
}

bool GiveUsualPermissions(int fd) {
    // The mask is read without changing it: umask() would briefly change it
    // for every thread.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: Umask 0027 gives 0666 & ~027 = 0640. Without that line the
                // mask stays 022, giving 0644.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) mask = mode_t(value);
            }
    return ::fchmod(fd, 0666 & ~mask) == 0;
}

bool RegularFileStamp(const QString& path, qint64* size, qint64* modifiedNs) {
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = st.st_size;
    *modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace fw::platform
