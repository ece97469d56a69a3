#include "settings/IniFile.h"

// The data is handled as UTF-8 bytes; no wide-character conversion is needed.
// Debian's SimpleIni keeps its template bodies behind SI_IMPLEMENTATION (its
// shared library only instantiates the ICU-converting classes), so this unit
// instantiates the plain byte class itself and links neither the library nor ICU.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "platform/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace fw {

namespace {

// Settings and format files are a few kilobytes; anything far larger is not
// one of ours and is not loaded into memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

enum class LoadState { Missing, Loaded, Unreadable, Binary };

LoadState LoadRaw(const QString& path, QByteArray* raw) {
    raw->clear();
    QFileInfo info(path);
    if (!info.exists()) return info.isSymLink() ? LoadState::Unreadable : LoadState::Missing;
    if (!info.isFile()) return LoadState::Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return LoadState::Unreadable;
    if (f.size() > kMaxFileSize) return LoadState::Unreadable;
    // In pieces of about the file's size: a read of the largest size allowed
    // would set aside that much memory at every read of a few kilobytes.
    const qint64 pieceSize = std::clamp<qint64>(f.size() + 1, 4096, qint64(1) << 20);
    while (raw->size() <= kMaxFileSize) {
        const QByteArray piece = f.read(pieceSize);
        if (piece.isEmpty()) break;
        raw->append(piece);
    }
    if (raw->size() > kMaxFileSize || f.error() != QFileDevice::NoError) {
        raw->clear();
        return LoadState::Unreadable;
    }
    // SimpleIni stops at a zero byte; a file holding one is not text at all.
    if (raw->contains('\0')) {
        raw->clear();
        return LoadState::Binary;
    }
    return LoadState::Loaded;
}

// Whether every line is one that a rewrite keeps: blank, a comment, a
// section header or name=value. Anything else (text that is no INI file, a
// line cut in half) would be dropped by the first rewrite.
bool IsCleanIni(const QByteArray& raw) {
    QByteArray text = raw;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (line.endsWith(']') && line.size() > 2) continue;
            return false;
        }
        const int eq = int(line.indexOf('='));
        if (eq <= 0 || line.left(eq).trimmed().isEmpty()) return false;
    }
    return true;
}

struct Ini {
    Ini() : ini(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false) { ini.SetSpaces(false); }
    CSimpleIniA ini;
};

// `damaged` (optional) tells whether a file that loaded is not clean INI text.
LoadState Load(const QString& path, Ini& ini, bool* damaged = nullptr) {
    QByteArray raw;
    LoadState state = LoadRaw(path, &raw);
    if (state == LoadState::Loaded && ini.ini.LoadData(raw.constData(), size_t(raw.size())) < 0) {
        ini.ini.Reset();
        return LoadState::Unreadable;
    }
    if (damaged) *damaged = state == LoadState::Loaded && !IsCleanIni(raw);
    return state;
}

// Whether two looks at a file found it the same: the same inode, size,
// modification and status-change times.
bool SameStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// What readers parsed of a file, kept while the file's stamp stays the same.
// A file whose times are within two seconds of when it was read is read again
// every time, since a change in the same clock tick could leave its stamp as
// it was; our own writes replace the file, which gives it another inode. So a
// value written by anyone is still seen by the very next read.
class ReadCache {
  public:
    // The parse kept for this stamp of the file, or null.
    std::shared_ptr<const Ini> Find(const QString& path, const struct stat& st) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path != path) continue;
            if (SameStamp(it->stamp, st)) return it->ini;
            entries_.erase(it);
            return nullptr;
        }
        return nullptr;
    }

    void Keep(const QString& path, const struct stat& st, std::shared_ptr<const Ini> ini) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) < 2) return;
        std::lock_guard lock(mutex_);
        entries_.remove_if([&](const Entry& e) { return e.path == path; });
        if (entries_.size() >= 8) entries_.pop_back();
        entries_.push_front({path, st, std::move(ini)});
    }

  private:
    struct Entry {
        QString path;
        struct stat stamp;
        std::shared_ptr<const Ini> ini;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recent first
};

ReadCache& Cache() {
    static ReadCache cache;
    return cache;
}

// The parsed file for reading, null when it does not read as loaded.
std::shared_ptr<const Ini> LoadForReading(const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    const bool regular =
        !path.isEmpty() && ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular)
        if (auto kept = Cache().Find(path, st)) return kept;
    auto ini = std::make_shared<Ini>();
    if (Load(path, *ini) != LoadState::Loaded) return nullptr;
    // Kept only when the file did not change while it was read.
    struct stat after {};
    if (regular && ::stat(name.constData(), &after) == 0 && SameStamp(after, st))
        Cache().Keep(path, st, ini);
    return ini;
}

// Names are written between brackets or before '='; characters that would
// end them early or break the line are removed. A name is matched by its
// bytes, which a hand-edited file need not have in UTF-8: names go to and
// come from the file through the same lossless codec as file names.
std::string CleanName(const QString& name, bool isSection) {
    QString n = name;
    n.remove(QLatin1Char('\r'));
    n.remove(QLatin1Char('\n'));
    n.remove(QLatin1Char('\0'));
    if (isSection)
        n.remove(QLatin1Char(']'));
    else
        n.remove(QLatin1Char('='));
    // Only the blanks the file's reader trims around a name: a name that
    // ends in another white-space character (a form feed) is read with it,
    // and must be looked up with it too.
    qsizetype first = 0, end = n.size();
    while (first < end && (n[first] == QLatin1Char(' ') || n[first] == QLatin1Char('\t'))) ++first;
    while (end > first && (n[end - 1] == QLatin1Char(' ') || n[end - 1] == QLatin1Char('\t')))
        --end;
    return platform::EncodeFileName(n.mid(first, end - first)).toStdString();
}

std::string CleanValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.remove(QLatin1Char('\0'));
    return v.toStdString();
}

// An exclusive lock on "<file>.lock", held for one read-modify-write. flock
// also excludes other open descriptions in the same process, so threads are
// serialised as well as processes, and a crashed holder never leaves a stale lock.
class WriteLock {
  public:
    explicit WriteLock(const QString& path) {
        const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
        // Never through a link: opening one with O_CREAT would create (or
        // lock) whatever file it points to. A link there is not ours, so it
        // makes way for a lock file of our own.
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
        fd_ = ::open(name.constData(), flags, 0644);
        if (fd_ < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
            fd_ = ::open(name.constData(), flags, 0644);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    int fd_ = -1;
};

template <typename Change>
bool Modify(const QString& path, Change change) {
    if (path.isEmpty()) return false;
    WriteLock lock(path);
    Ini ini;
    bool damaged = false;
    LoadState state = Load(path, ini, &damaged);
    if (state == LoadState::Unreadable) return false;  // never replace what we cannot read
    // What the rewrite would drop is kept aside first, exactly as it was.
    if (state == LoadState::Binary || damaged) {
        const QString kept = path + QStringLiteral(".damaged");
        QFile::remove(kept);
        if (!QFile::copy(path, kept)) return false;
    }
    change(ini.ini);
    std::string out;
    if (ini.ini.Save(out) < 0) return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {}

bool IniFile::ParseInteger(const QString& text, int* value) {
    QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$'))) {
        const QString digits = t.mid(1);
        if (digits.isEmpty() || digits.size() > 8 || digits.startsWith(QLatin1Char('+')) ||
            digits.startsWith(QLatin1Char('-')))
            return false;
        v = qint64(qint32(digits.toUInt(&ok, 16)));
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        if (digits.isEmpty() || digits.size() > 8 || digits.startsWith(QLatin1Char('+')) ||
            digits.startsWith(QLatin1Char('-')))
            return false;
        // Hexadecimal covers the whole 32-bit pattern, so $FFFFFFFF is -1.
        v = qint64(qint32(digits.toUInt(&ok, 16)));
    } else {
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+')))
                return false;
        }
        v = t.toLongLong(&ok, 10);
        if (ok && (v < INT32_MIN || v > INT32_MAX)) ok = false;
    }
    if (!ok) return false;
    *value = int(v);
    return true;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const auto ini = LoadForReading(path_);
    if (!ini) return def;
    const char* v =
        ini->ini.GetValue(CleanName(section, true).c_str(), CleanName(key, false).c_str(), nullptr);
    if (!v) return def;
    return QString::fromUtf8(v).left(kMaxValueLength);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int v = def;
    if (!ParseInteger(ReadString(section, key, QString()), &v)) return def;
    return v;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const auto ini = LoadForReading(path_);
    if (!ini) return false;
    return ini->ini.GetValue(CleanName(section, true).c_str(), CleanName(key, false).c_str(),
                             nullptr) != nullptr;
}

bool IniFile::SectionExists(const QString& section) const {
    const auto ini = LoadForReading(path_);
    if (!ini) return false;
    return ini->ini.GetSection(CleanName(section, true).c_str()) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const {
    const auto ini = LoadForReading(path_);
    if (!ini) return {};
    CSimpleIniA::TNamesDepend keys;
    ini->ini.GetAllKeys(CleanName(section, true).c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& k : keys) out.append(platform::DecodeFileName(QByteArray(k.pItem)));
    return out;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    return WriteValues(section, {{key, value}});
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::WriteValues(const QString& section, const QList<QPair<QString, QString>>& pairs) {
    const std::string sec = CleanName(section, true);
    return Modify(path_, [&](CSimpleIniA& ini) {
        for (const auto& [key, value] : pairs) {
            const std::string k = CleanName(key, false);
            if (k.empty()) continue;
            ini.SetValue(sec.c_str(), k.c_str(), CleanValue(value).c_str(), nullptr, true);
        }
    });
}

bool IniFile::EraseSection(const QString& section) {
    const std::string sec = CleanName(section, true);
    return Modify(path_, [&](CSimpleIniA& ini) { ini.Delete(sec.c_str(), nullptr); });
}

}  // namespace fw
