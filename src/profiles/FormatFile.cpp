#include "profiles/FormatFile.h"

#include "settings/IniFile.h"

namespace fw {

namespace {

const QString kNoList = QStringLiteral("null");

}  // namespace

QString FormatSection(int code) {
    return QStringLiteral("formatInfo") + QString::number(code);
}

std::optional<QStringList> CutValueList(const QString& text) {
    if (text == kNoList) return std::nullopt;
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

const QStringList& FormatListKeys() {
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
    if (!field) return std::nullopt;
    return CutValueList(lists[size_t(field->box)]);
}

int TFormatProfile::DefaultRow(const QString& listKey) const {
    const TProfileField* field = FieldOfListKey(listKey);
    return field ? DefaultRow(field->box) : 0;
}

std::optional<QStringList> TFormatProfile::Rows(TParamBox box) const {
    const QString& raw = lists[size_t(box)];
    if (raw.isEmpty())
        return FieldOf(box).emptyIsNoList ? std::nullopt : std::optional(QStringList());
    return CutValueList(raw);
}

std::optional<QString> TFormatProfile::DefaultRowText(TParamBox box) const {
    const QString& raw = lists[size_t(box)];
    if (raw.isEmpty() && FieldOf(box).emptyIsNoList) return std::nullopt;
    const std::optional<QStringList> items = CutValueList(raw);
    const int row = DefaultRow(box);
    if (!items || row < 0 || row >= items->size()) return std::nullopt;
    return items->at(row);
}

QString ProfileFileExt(const IniFile& format, int code) {
    return format.ReadString(FormatSection(code), QStringLiteral("FileExt"), QStringLiteral("mp4"));
}

TFormatProfile ReadFormatProfile(const IniFile& format, int code) {
    TFormatProfile p;
    p.code = code;
    p.lists.fill(kNoList);
    const QString s = FormatSection(code);
    p.defined = format.SectionExists(s);
    if (!p.defined) return p;
    p.format = format.ReadString(s, QStringLiteral("Format"), kNoList);
    p.fileExt = ProfileFileExt(format, code);
    for (const TProfileField& f : ProfileFields()) {
        if (!f.HasList()) continue;
        p.lists[size_t(f.box)] = format.ReadString(s, QLatin1String(f.listKey), kNoList);
        p.defaultRows[size_t(f.box)] = format.ReadInteger(s, QLatin1String(f.rowKey), 0);
    }
    p.paraBitExact = format.ReadString(s, QStringLiteral("paraBitExact"), QString());
    p.paraMaxBitrate = format.ReadString(s, QStringLiteral("paraMaxBitrate"), QString());
    p.paraBufferSize = format.ReadString(s, QStringLiteral("paraBufferSize"), QString());
    p.paraLevel = format.ReadString(s, QStringLiteral("paraLevel"), QString());
    p.paraQscale = format.ReadString(s, QStringLiteral("paraQscale"), QString());
    p.paraGop = format.ReadString(s, QStringLiteral("paraGop"), QString());
    p.paraCoder = format.ReadString(s, QStringLiteral("paraCoder"), QString());
    return p;
}

}  // namespace fw
