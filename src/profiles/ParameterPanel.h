// The output parameter panel of the settings dialog without its window: ten
// boxes in a video and an audio group, filled from a profile's value lists in
// the format file, set to the choices stored in the settings file (or to the
// profile's default rows), checked where the user types, and written back per
// profile. The dialog shows this state in its combo boxes and reports the
// user's picks and typing back. What each box is (its lists, keys, mapping,
// defaults and check) is the table of profile fields (ProfileFields.h); how
// the boxes behave together lives here.
#pragma once

#include "profiles/ParameterChecks.h"
#include "profiles/ProfileFields.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace fw {

class IniFile;
struct TFormatProfile;

struct TParamBoxState {
    QStringList rows;
    int current = -1;  // the current row, -1 for none
    QString text;      // what the box shows: the current row's text, or a typed text
    bool enabled = true;
    bool greyText = false;

    // Makes a row current and shows its text; a row that does not exist
    // leaves the box with no row and an empty text.
    void SelectRow(int row);
    // Shows a text with no current row.
    void ShowText(const QString& shown);
    // The first row with exactly this text, or -1.
    int RowOfText(const QString& shown) const;
    QString CurrentRowText() const;
};

class TParameterPanel {
  public:
    TParameterPanel();

    static const std::array<TParamBox, kParamBoxCount>& Boxes();
    static bool IsEditable(TParamBox box);
    static bool IsVideo(TParamBox box);
    static QStringList ZoomRows();  // "Full screen", "Letterbox", "Pan and Scan"

    TParamBoxState& Box(TParamBox box) { return boxes_[size_t(box)]; }
    const TParamBoxState& Box(TParamBox box) const { return boxes_[size_t(box)]; }

    // Loads the profile's list of every field that has one; a "null" list
    // disables its box. An empty value counts as "null" where the field says
    // so, and otherwise leaves the box enabled with no rows. The zoom box
    // keeps its rows and its choice.
    void FillParameterBoxes(const TFormatProfile& profile);

    // Show mode: the stored rows, and the stored texts where a stored row is
    // below 0. Switch mode: the stored rows only (-1 leaves a box empty). A
    // stored row that the box does not have leaves it empty. A box that takes
    // no typed text (the frame rate) picks the row that reads like a stored
    // text; when none does it shows that text with no row, so that a save
    // keeps it unchanged.
    enum class RestoreMode { Show, Switch };
    void RestoreParameterChoices(const IniFile& settings, int code, RestoreMode mode);

    // Enables each group when its encoder box has rows, disables it (grey
    // text) otherwise; an audio bit rate box without rows is disabled too.
    void EnableGroups();

    // The profile's default rows (zoom row 0); lists and enabled states stay.
    void ApplyProfileDefaults(const TFormatProfile& profile);

    // A text typed into an editable box: the row with exactly that text
    // becomes current, otherwise none.
    void TypeText(TParamBox box, const QString& text);
    // The check of a box's value when the user leaves it; list-only boxes
    // are always accepted. See ParameterChecks.h.
    TValueCheck CheckBoxValue(TParamBox box) const;
    // After the user was told: a rejected value gives way to the second row
    // when the box has two rows or more; a corrected value is shown.
    void ApplyCheck(TParamBox box, const TValueCheck& check);
    // What becomes of a character typed into an editable box.
    TKeyVerdict FilterKey(TParamBox box, QChar key) const;

    // The keys a save writes into the profile's settings section, in order:
    // "Description", the rows, then each group's values (StoredForChoice).
    // A display name that no table maps leaves its key out (the stored value
    // stays). Video encoder "h264" adds the profile's H.264 settings that are
    // set and whole numbers; audio encoder "gsm" forces 8000 Hz and one
    // channel. A volume box without a row stores "256" (unchanged volume).
    QList<QPair<QString, QString>> ChoicesToStore(const TFormatProfile& profile,
                                                  const QString& displayName) const;
    // Writes them in one go; false when the settings file could not be written.
    bool SaveParameterChoices(IniFile& settings, const TFormatProfile& profile,
                              const QString& displayName) const;

  private:
    std::array<TParamBoxState, kParamBoxCount> boxes_;
    QString fileExt_;  // the filled profile's: it names the container the checks weigh
};

}  // namespace fw
