/*
 * Reads one output profile from an INI-style format file and answers questions about its value
 * lists. ReadFormatProfile builds the section name from the code and reads each key through
 * TSectionReader. The reader takes a key from the format file first and from the shipped file
 * second, and records in the profile being built which keys were completed and which are missing.
 * Lists are kept as raw text and cut at commas only when List, Rows or DefaultRowText is asked.
 * CompletionWarnings and IncompleteProfileError turn the recorded key names into messages.
 */
#include "profiles/FormatFile.h"

#include "settings/FormatFileInstall.h"
#include "settings/IniFile.h"

#include <QFileInfo>

namespace fw {

namespace {

// Both the default for an absent list or Format and the one text CutValueList reads as no list.
// The comparison is exact, so "Null" or " null" is a one-item list.
const QString kNoList = QStringLiteral("null");

}  // namespace

QString FormatSection(int code) {
    return QStringLiteral("formatInfo") + QString::number(code);
}

// KeepEmptyParts keeps every item, so "a,,b" gives ["a", "", "b"] and "" gives [""], not an empty
// list.
std::optional<QStringList> CutValueList(const QString& text) {
    if (text == kNoList) return std::nullopt;
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

const QStringList& FormatListKeys() {
    // Built once, on first call, from the field table; fields without a list add nothing.
    static const QStringList keys = [] {
        QStringList k;
        for (const TProfileField& f : ProfileFields())
            if (f.HasList()) k << QLatin1String(f.listKey);
        return k;
    }();
    return keys;
}

std::optional<QStringList> TFormatProfile::List(const QString& listKey) const {
    const TProfileField* field = FieldOfListKey(listKey);
    // An unknown key gives no list, the same answer as a stored "null".
    if (!field) return std::nullopt;
    return CutValueList(lists[size_t(field->box)]);
}

int TFormatProfile::DefaultRow(const QString& listKey) const {
    const TProfileField* field = FieldOfListKey(listKey);
    return field ? DefaultRow(field->box) : 0;
}

std::optional<QStringList> TFormatProfile::Rows(TParamBox box) const {
    const QString& raw = lists[size_t(box)];
    // Unlike CutValueList, an empty text here gives a box with no rows instead of one empty row,
    // unless the field treats empty as no list.
    if (raw.isEmpty())
        return FieldOf(box).emptyIsNoList ? std::nullopt : std::optional(QStringList());
    return CutValueList(raw);
}

std::optional<QString> TFormatProfile::DefaultRowText(TParamBox box) const {
    const QString& raw = lists[size_t(box)];
    // For other fields an empty text goes on to CutValueList as [""], so row 0 reads as "".
    if (raw.isEmpty() && FieldOf(box).emptyIsNoList) return std::nullopt;
    const std::optional<QStringList> items = CutValueList(raw);
    const int row = DefaultRow(box);
    // A stored row outside the list, for example row 2 of "a,b" or any negative row, gives nothing
    // rather than clamping.
    if (!items || row < 0 || row >= items->size()) return std::nullopt;
    return items->at(row);
}

QString ProfileFileExt(const IniFile& format, int code) {
    const QString section = FormatSection(code);
    // A FileExt in the format file is answered without reading the whole profile. Otherwise the
    // full read supplies the shipped value, or "mp4" when neither file has the key or the section
    // is absent.
    if (format.ValueExists(section, QStringLiteral("FileExt")))
        return format.ReadString(section, QStringLiteral("FileExt"), QStringLiteral("mp4"));
    return ReadFormatProfile(format, code).fileExt;
}

namespace {

// Reads the keys of one section, taking those it lacks from the shipped
// profile and noting which.
class TSectionReader {
  public:
    // Keeps references only; the section string and the profile must outlive the reader, as the
    // locals of ReadFormatProfile do.
    TSectionReader(const IniFile& format, const IniFile* shipped, const QString& section,
                   TFormatProfile& p)
        : format_(format), shipped_(shipped), section_(section), p_(p) {}

    // `required`: a definition without the key cannot be used.
    QString String(const QString& key, const QString& def, bool required) {
        // A key the format file has wins even when its value is empty; the shipped file is not
        // consulted.
        if (format_.ValueExists(section_, key)) return format_.ReadString(section_, key, def);
        if (shipped_ && shipped_->ValueExists(section_, key)) {
            p_.completedKeys << key;
            return shipped_->ReadString(section_, key, def);
        }
        // Only a key found in neither file counts as missing, and only when the caller marks it
        // required.
        if (required) p_.missingKeys << key;
        return def;
    }
    int Integer(const QString& key, int def) {
        int value = def;
        // Text that does not parse, such as "abc", gives the default. A key taken from the shipped
        // file is still noted as completed.
        return IniFile::ParseInteger(String(key, QString::number(def), false), &value) ? value
                                                                                       : def;
    }

  private:
    const IniFile& format_;
    const IniFile* shipped_;
    const QString& section_;
    TFormatProfile& p_;
};

}  // namespace

TFormatProfile ReadFormatProfile(const IniFile& format, int code) {
    const QString shippedPath = ShippedFormatFile();
    // Comparing canonical paths keeps the shipped file from completing itself. canonicalFilePath
    // is empty for a file that does not exist, so two such paths compare equal and nothing
    // completes.
    if (shippedPath.isEmpty() ||
        QFileInfo(shippedPath).canonicalFilePath() == QFileInfo(format.Path()).canonicalFilePath())
        return ReadFormatProfile(format, code, nullptr);
    const IniFile shipped(shippedPath);
    return ReadFormatProfile(format, code, &shipped);
}

TFormatProfile ReadFormatProfile(const IniFile& format, int code, const IniFile* shipped) {
    TFormatProfile p;
    p.code = code;
    // Every box starts as no list, so a box no field fills (the zoom box) and an undefined profile
    // both read as no list.
    p.lists.fill(kNoList);
    const QString s = FormatSection(code);
    p.defined = format.SectionExists(s);
    // An undefined profile records no missing keys, so IncompleteProfileError is empty for it;
    // callers must test `defined` separately.
    if (!p.defined) return p;
    TSectionReader read(format, shipped, s, p);
    p.format = read.String(QStringLiteral("Format"), kNoList, true);
    p.fileExt = read.String(QStringLiteral("FileExt"), QStringLiteral("mp4"), true);
    for (const TProfileField& f : ProfileFields()) {
        if (!f.HasList()) continue;
        p.lists[size_t(f.box)] = read.String(QLatin1String(f.listKey), kNoList, true);
        // Row keys are never required; a missing row reads as 0 and does not make the profile
        // unusable.
        p.defaultRows[size_t(f.box)] = read.Integer(QLatin1String(f.rowKey), 0);
    }
    // The H.264 keys are optional and empty when absent, but are still taken from the shipped
    // profile when it has them, and are then listed as completed.
    p.paraBitExact = read.String(QStringLiteral("paraBitExact"), QString(), false);
    p.paraMaxBitrate = read.String(QStringLiteral("paraMaxBitrate"), QString(), false);
    p.paraBufferSize = read.String(QStringLiteral("paraBufferSize"), QString(), false);
    p.paraLevel = read.String(QStringLiteral("paraLevel"), QString(), false);
    p.paraQscale = read.String(QStringLiteral("paraQscale"), QString(), false);
    p.paraGop = read.String(QStringLiteral("paraGop"), QString(), false);
    p.paraCoder = read.String(QStringLiteral("paraCoder"), QString(), false);
    return p;
}

QStringList CompletionWarnings(const TFormatProfile& profile) {
    QStringList lines;
    // One line per completed key, in the order the keys were read.
    for (const QString& key : profile.completedKeys)
        lines << QString(
                     "The definition of profile %1 lacks the key \"%2\"; the shipped "
                     "profile's value is used")
                     .arg(profile.code)
                     .arg(key);
    return lines;
}

QString IncompleteProfileError(const TFormatProfile& profile) {
    // With Format and FileExt missing, the message reads: keys "Format", "FileExt". The "s" is
    // added only for more than one key.
    if (profile.missingKeys.isEmpty()) return {};
    return QString(
               "The definition of profile %1 lacks the key%2 \"%3\", and the shipped "
               "profiles have no profile %1 to complete it")
        .arg(profile.code)
        .arg(profile.missingKeys.size() > 1 ? "s" : "")
        .arg(profile.missingKeys.join("\", \""));
}

}  // namespace fw
