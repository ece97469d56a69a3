// The parameter choices a conversion uses for one profile. A choice stored in
// the profile's settings section always wins; a choice never stored (every
// profile of a fresh installation) is taken from the profile's default row in
// the format file, mapped exactly as the settings dialog would store it, and
// only where the format file has no such list does the fixed default apply.
//
// Reads the format profile once when made; the settings file is read at each
// question. Not shared between threads.
#pragma once

#include "profiles/FormatFile.h"

#include <QString>

#include <optional>

namespace fw {

class IniFile;

class ProfileChoices {
  public:
    ProfileChoices(const IniFile& settings, const IniFile& format, int formatCode);

    // The choice for a "para..." key of the profile's settings section, or
    // fixedDefault when neither the settings nor the format file gives one.
    QString Value(const QString& paraKey, const QString& fixedDefault) const;

    // The profile's "Format" from the format file.
    QString FormatWord() const { return profile_.format; }

  private:
    // What the settings dialog would store for paraKey after its Default
    // button; none where no default row gives the key a value.
    std::optional<QString> DefaultFromFormatFile(const QString& paraKey) const;

    const IniFile& settings_;
    const TFormatProfile profile_;
    const QString section_;
};

}  // namespace fw
