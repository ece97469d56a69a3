// The format file: one section per output profile ("formatInfo" + format
// code) with the container word, the extension, the value lists, the default
// rows and the H.264 settings. The program only reads it. The lists and
// their row keys are those of the table of profile fields (ProfileFields.h).
#pragma once

#include "profiles/ProfileFields.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace fw {

class IniFile;

// "formatInfo" followed by the code in decimal ("formatInfo0", "formatInfo102").
QString FormatSection(int code);

// A value list: the text cut at every comma, items kept character for
// character (blanks stay, empty items stay). Exactly "null" means no list;
// an empty text is one empty item.
std::optional<QStringList> CutValueList(const QString& text);

// One profile as the format file defines it. A key the section lacks (a
// file cut short, edited by hand, or carried in a queue from another
// version) is taken from the shipped profile of the same code, and named in
// `completedKeys`; a key that must be there and that nothing can complete is
// named in `missingKeys`, and such a profile cannot be used.
struct TFormatProfile {
    int code = 0;
    bool defined = false;  // the file has the profile's section
    QStringList completedKeys;
    QStringList missingKeys;

    QString format = QStringLiteral("null");  // "Format"
    QString fileExt = QStringLiteral("mp4");  // "FileExt"

    // The raw text of each field's list ("null" when absent) and its default
    // row (counted from 0), by box; the zoom box has none.
    std::array<QString, kParamBoxCount> lists;
    std::array<int, kParamBoxCount> defaultRows{};

    // H.264 settings as written (empty when absent).
    QString paraBitExact, paraMaxBitrate, paraBufferSize, paraLevel, paraQscale, paraGop, paraCoder;

    // The list of a list key ("VideoSize", ... any letter case) cut into items.
    std::optional<QStringList> List(const QString& listKey) const;
    // The default row of a list key (any letter case); 0 for a key no field has.
    int DefaultRow(const QString& listKey) const;
    int DefaultRow(TParamBox box) const { return defaultRows[size_t(box)]; }

    // The rows the box of a field offers: none when the profile has no such
    // list; an empty list text gives a box without rows (or none, for the
    // fields where empty means no list).
    std::optional<QStringList> Rows(TParamBox box) const;
    // The item at the field's default row, as the value list cut gives it
    // (so row 0 of an empty list text reads as the empty item, which is what
    // the box then shows); none when there is no list or no such row.
    std::optional<QString> DefaultRowText(TParamBox box) const;
};

// The list keys of the profile fields, in the order of the field table.
const QStringList& FormatListKeys();

// Reads the profile, completing it from the shipped format file
// (ShippedFormatFile) where the section lacks keys.
TFormatProfile ReadFormatProfile(const IniFile& format, int code);
// The same, completing from `shipped` (none: nothing completes).
TFormatProfile ReadFormatProfile(const IniFile& format, int code, const IniFile* shipped);

// What a run says of a completed profile: one line per key taken from the
// shipped profile, or why the profile cannot be used (empty when it can).
QStringList CompletionWarnings(const TFormatProfile& profile);
QString IncompleteProfileError(const TFormatProfile& profile);

// The extension of the profile's output files: "FileExt", "mp4" when absent.
QString ProfileFileExt(const IniFile& format, int code);

}  // namespace fw
