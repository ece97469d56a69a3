#include "profiles/ProfileChoices.h"

#include "settings/IniFile.h"

namespace fw {

ProfileChoices::ProfileChoices(const IniFile& settings, const IniFile& format, int formatCode)
    : settings_(settings),
      profile_(ReadFormatProfile(format, formatCode)),
      section_(FormatSection(formatCode)) {}

QString ProfileChoices::Value(const QString& paraKey, const QString& fixedDefault) const {
    if (settings_.ValueExists(section_, paraKey))
        return settings_.ReadString(section_, paraKey, fixedDefault);
    return DefaultFromFormatFile(paraKey).value_or(fixedDefault);
}

std::optional<QString> ProfileChoices::DefaultFromFormatFile(const QString& paraKey) const {
    // Every field at its default row, as a save stores it. The encoders come
    // last in the table, so the keys a choice brings along (the "gsm"
    // encoder's 8000 Hz mono) replace the fields' own values as in a save.
    std::optional<QString> value;
    for (const TProfileField& f : ProfileFields()) {
        const std::optional<QString> text = profile_.DefaultRowText(f.box);
        if (!text) continue;
        const int row = profile_.DefaultRow(f.box);
        for (const auto& [key, stored] : StoredForChoice(f, row, *text, profile_))
            if (key.compare(paraKey, Qt::CaseInsensitive) == 0) value = stored;
    }
    return value;
}

}  // namespace fw
