// The settings and format file reader against whatever bytes a file may hold
// (the user edits both files by hand). Beyond what the sanitizers catch, it
// checks the promise of a write: a key written to one section leaves every
// key that could be read before reading the same afterwards, and reads back
// itself.
#include "platform/FileNames.h"
#include "profiles/FormatFile.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

QString Folder() {
    // Kept for the whole run; in memory where the system has a RAM disk.
    static const auto dir = std::make_unique<QTemporaryDir>(
        QDir("/dev/shm").exists() ? "/dev/shm/fw-fuzz-XXXXXX"
                                  : QDir::tempPath() + "/fw-fuzz-XXXXXX");
    return dir->path();
}

// The names between brackets at the start of a line: the sections the file
// may have.
QStringList SectionNames(const QByteArray& data) {
    QStringList names;
    for (const QByteArray& line : data.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('[') && t.indexOf(']') > 1)
            names << fw::platform::DecodeFileName(t.mid(1, t.indexOf(']') - 1)).trimmed();
    }
    names << "settings";
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Folder() + "/f.ini";
    QFile::remove(path + ".damaged");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Dated back, so that repeated reads go through the read cache (a file
    // changed in the last two seconds is parsed again at every read).
    const timespec past[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fw::IniFile ini(path);

    // Everything a reader may ask.
    const fw::TFormatProfile profile = fw::ReadFormatProfile(ini, 102);
    for (const QString& key : fw::FormatListKeys()) (void)profile.List(key);
    const QString absent = QStringLiteral("\x01absent");
    struct Read {
        QString section, key, value;  // as listed: names that are not UTF-8 match only so
    };
    QHash<QPair<QString, QString>, Read> before;
    for (const QString& section : SectionNames(bytes)) {
        for (const QString& key : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, key, absent);
            if (value == absent) std::abort();  // a key the section lists reads
            int number = 0;
            (void)fw::IniFile::ParseInteger(value, &number);
            before.insert({section.toLower(), key.toLower()}, {section, key, value});
        }
    }

    // A file that cannot be read is never replaced; otherwise the write keeps
    // everything else.
    if (!ini.WriteString("fuzz section", "added key", "a value")) return 0;
    if (ini.ReadString("fuzz section", "added key", absent) != "a value") std::abort();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == qMakePair(QString("fuzz section"), QString("added key"))) continue;
        if (ini.ReadString(it->section, it->key, absent) != it->value) std::abort();
    }
    return 0;
}
