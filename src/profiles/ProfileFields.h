// The one table of profile fields: every parameter a profile offers, with the
// format file's list and default row, the settings file's chosen row and
// stored value, how a box's text becomes the stored value, the text shown
// when nothing is stored, the check of typed values and the box's place in
// the settings dialog. The format file reader, the parameter panel, the
// dialog and the conversion's choices all work from this table; a new field
// is a new row here (and its list in the shipped format file). The table is
// constant data, read from any thread.
#pragma once

#include "profiles/ParameterChecks.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

namespace fw {

class IniFile;

struct TFormatProfile;

// The ten boxes of the parameter panel, one per field, in the order the
// panel's operations treat them.
enum class TParamBox {
    VideoSize,
    VideoBitRate,
    FrameRate,
    VideoEncoder,
    Zoom,  // three fixed rows, no list in the format file
    SampleRate,
    AudioBitRate,
    AudioEncoder,
    Channel,
    Volume,
};
inline constexpr int kParamBoxCount = 10;

enum class TFieldGroup { Video, Audio };

// The settings dialog places the boxes of a group on a grid of this many
// lines and two columns.
inline constexpr int kDialogLines = 3;

using TStoredPairs = QList<QPair<QString, QString>>;

struct TProfileField {
    TParamBox box;
    TFieldGroup group;

    // The format file's value list of the field and the key of its default
    // row; the row key also names the row chosen in the settings file. Both
    // null for the zoom box.
    const char* listKey = nullptr;
    const char* rowKey = nullptr;
    // An empty list text counts as "null" (no list); otherwise it is a list
    // without rows.
    bool emptyIsNoList = false;

    // The key of the chosen value in the settings file.
    const char* valueKey = nullptr;
    // How a choice is stored: from the current row (-1 for none) and its
    // text; no value leaves the key as it is. Null: the box's text is stored
    // as it is shown.
    std::optional<QString> (*stored)(int row, const QString& rowText) = nullptr;
    // Further keys a stored choice brings with it, from the row's text.
    TStoredPairs (*alsoStores)(const QString& rowText, const TFormatProfile& profile) = nullptr;
    // What the dialog shows when the settings file has no value (the fields
    // stored as shown, and the zoom box).
    const char* defaultText = nullptr;

    // The check of a typed value when the user leaves the box, and the filter
    // of each typed character: set exactly for the boxes the user can type into.
    TValueCheck (*check)(const QString& text, const TValueContext& context) = nullptr;
    TKeyVerdict (*filterKey)(const QString& text, QChar key) = nullptr;

    // The box in the settings dialog: its name, its label and its place on
    // the group's grid (line from the top, column 0 left or 1 right).
    const char* widgetName = nullptr;
    const char* label = nullptr;
    int line = 0;
    int column = 0;

    bool Editable() const { return check != nullptr; }
    bool StoredAsShown() const { return stored == nullptr; }
    bool HasList() const { return listKey != nullptr; }
};

// Every field, in the order a save writes their keys (see StoredForChoice).
const std::array<TProfileField, kParamBoxCount>& ProfileFields();
const TProfileField& FieldOf(TParamBox box);
// The field of a list key or a value key, in any letter case; null when none.
const TProfileField* FieldOfListKey(const QString& listKey);
const TProfileField* FieldOfValueKey(const QString& valueKey);

// The zoom mode stored for a profile ("paraZoom"), or the one default that
// both the settings dialog shows and a conversion uses when none is stored.
QString StoredZoomMode(const IniFile& settings, int code);

// What a save stores for one field: its value key with the stored value (none
// when the choice stores nothing), then the keys the choice brings with it.
// `text` is the box's shown text for a field stored as shown, otherwise the
// text of its current row.
TStoredPairs StoredForChoice(const TProfileField& field, int row, const QString& text,
                             const TFormatProfile& profile);

}  // namespace fw
