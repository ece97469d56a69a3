/*
 * Keeps the state of the ten parameter boxes and moves it between a format profile, the settings
 * file and a save. FillParameterBoxes loads each listed box's rows and clears its choice.
 * RestoreParameterChoices or ApplyProfileDefaults then sets rows or texts, and EnableGroups
 * derives the enabled states from the two encoder boxes. While the user edits, TypeText,
 * CheckBoxValue, ApplyCheck and FilterKey act on one box through the field table's check and
 * filter. ChoicesToStore turns all boxes into ordered key and value pairs, which
 * SaveParameterChoices writes to the profile's section.
 */
#include "profiles/ParameterPanel.h"

#include "profiles/FormatFile.h"
#include "profiles/ParameterTables.h"
#include "settings/IniFile.h"

namespace fw {

namespace {

// The zoom box's choice as stored: "full", "lbox", "pan" and "center" name
// rows 0 to 3 (the box has no row 3); any other text names none.
std::optional<int> ZoomRowOfStored(const QString& stored) {
    for (int row = 0; row <= 3; ++row)
        if (ZoomValue(row) == stored) return row;
    return std::nullopt;
}

// The text a save stores or maps: the shown text of a box stored as shown,
// the current row's text of a box whose value a table maps.
QString ChoiceText(const TProfileField& field, const TParamBoxState& box) {
    // Mapped fields get the current row's text, so typed text never reaches a table; with no
    // current row they get an empty text.
    return field.StoredAsShown() ? box.text : box.CurrentRowText();
}

}  // namespace

// ---------------------------------------------------------------- one box

void TParamBoxState::SelectRow(int row) {
    // Checking bounds here lets callers pass a stored row straight from the settings file, or -1,
    // and get an empty box instead of an out-of-range access.
    if (row >= 0 && row < rows.size()) {
        current = row;
        text = rows[row];
    } else {
        current = -1;
        text.clear();
    }
}

void TParamBoxState::ShowText(const QString& shown) {
    current = -1;
    text = shown;
}

int TParamBoxState::RowOfText(const QString& shown) const {
    return int(rows.indexOf(shown));
}

QString TParamBoxState::CurrentRowText() const {
    return current >= 0 && current < rows.size() ? rows[current] : QString();
}

// ---------------------------------------------------------------- the panel

TParameterPanel::TParameterPanel() {
    TParamBoxState& zoom = Box(TParamBox::Zoom);
    // The zoom rows are set only here: FillParameterBoxes skips this field because it has no list,
    // so the rows survive every fill.
    zoom.rows = ZoomRows();
    zoom.SelectRow(0);
}

const std::array<TParamBox, kParamBoxCount>& TParameterPanel::Boxes() {
    static const std::array<TParamBox, kParamBoxCount> boxes = [] {
        std::array<TParamBox, kParamBoxCount> b{};
        for (int i = 0; i < kParamBoxCount; ++i) b[size_t(i)] = TParamBox(i);
        return b;
    }();
    return boxes;
}

bool TParameterPanel::IsEditable(TParamBox box) {
    return FieldOf(box).Editable();
}

bool TParameterPanel::IsVideo(TParamBox box) {
    return FieldOf(box).group == TFieldGroup::Video;
}

QStringList TParameterPanel::ZoomRows() {
    return {QStringLiteral("Full screen"), QStringLiteral("Letterbox"),
            QStringLiteral("Pan and Scan")};
}

void TParameterPanel::FillParameterBoxes(const TFormatProfile& profile) {
    fileExt_ = profile.fileExt;
    for (const TProfileField& f : ProfileFields()) {
        if (!f.HasList()) continue;
        TParamBoxState& b = Box(f.box);
        const std::optional<QStringList> rows = profile.Rows(f.box);
        b.rows = rows.value_or(QStringList());
        // Each fill drops the previous choice, so a restore or ApplyProfileDefaults must follow
        // before the box shows one.
        b.current = -1;
        b.text.clear();
        // No list from the profile disables the box; a list without rows keeps it enabled but
        // empty.
        b.enabled = rows.has_value();
        b.greyText = !b.enabled;
    }
}

void TParameterPanel::RestoreParameterChoices(const IniFile& settings, int code, RestoreMode mode) {
    const QString section = FormatSection(code);
    for (TParamBox box : Boxes()) {
        const TProfileField& f = FieldOf(box);
        TParamBoxState& b = Box(box);
        if (box == TParamBox::Zoom) {
            // Zoom is stored as its mode word, not as a row, with "lbox" (row 1) when absent; a
            // word that maps to no row leaves the box's current choice in place.
            const QString stored = settings.ReadString(section, QLatin1String(f.valueKey),
                                                       QLatin1String(f.defaultText));
            if (const auto row = ZoomRowOfStored(stored)) b.SelectRow(*row);
            continue;
        }
        // A missing row key reads as 0, so a profile that was never saved shows each box's first
        // row.
        const int row = settings.ReadInteger(section, QLatin1String(f.rowKey), 0);
        // The show mode brings back a stored text where no row was chosen; a
        // box that takes no typed text picks the row that reads like it, and
        // shows it with no row when none does, so that a save keeps it.
        if (mode == RestoreMode::Show && row < 0 && f.StoredAsShown()) {
            const QString text = settings.ReadString(section, QLatin1String(f.valueKey),
                                                     QLatin1String(f.defaultText));
            // Editable boxes always show the stored text; only a box without a check looks for a
            // matching row, e.g. stored "25" among rows "24", "25" selects row 1.
            const int same = f.Editable() ? -1 : b.RowOfText(text);
            if (same >= 0)
                b.SelectRow(same);
            else
                b.ShowText(text);
        } else {
            b.SelectRow(row);
        }
    }
}

void TParameterPanel::EnableGroups() {
    // A video encoder box without rows turns off all five video boxes, zoom included.
    const bool video = !Box(TParamBox::VideoEncoder).rows.isEmpty();
    const bool audio = !Box(TParamBox::AudioEncoder).rows.isEmpty();
    for (TParamBox box : Boxes()) {
        TParamBoxState& b = Box(box);
        // This replaces every state FillParameterBoxes set, so within a group only the encoder's
        // rows decide; the audio bit rate box below is the one exception.
        b.enabled = IsVideo(box) ? video : audio;
        b.greyText = !b.enabled;
    }
    TParamBoxState& audioBitRate = Box(TParamBox::AudioBitRate);
    if (audioBitRate.rows.isEmpty()) {
        audioBitRate.enabled = false;
        audioBitRate.greyText = true;
    }
}

void TParameterPanel::ApplyProfileDefaults(const TFormatProfile& profile) {
    // Zoom, the only field without a list, goes to row 0, "Full screen"; a default row outside a
    // box's rows leaves it empty through SelectRow.
    for (const TProfileField& f : ProfileFields())
        Box(f.box).SelectRow(f.HasList() ? profile.DefaultRow(f.box) : 0);
}

void TParameterPanel::TypeText(TParamBox box, const QString& text) {
    TParamBoxState& b = Box(box);
    // Keeping the row in step with the text means a typed "800" that equals a row saves that row's
    // index; any other text saves -1.
    b.current = b.RowOfText(text);
    b.text = text;
}

TValueCheck TParameterPanel::CheckBoxValue(TParamBox box) const {
    const auto check = FieldOf(box).check;
    if (!check) return {};
    // The encoders count by their current row texts, the size and rates by what they show, typed
    // or picked, and the container by the filled profile's extension.
    const TValueContext context{Box(TParamBox::VideoEncoder).CurrentRowText(),
                                Box(TParamBox::AudioEncoder).CurrentRowText(),
                                fileExt_,
                                Box(TParamBox::VideoSize).text,
                                Box(TParamBox::FrameRate).text,
                                Box(TParamBox::SampleRate).text};
    return check(Box(box).text, context);
}

void TParameterPanel::ApplyCheck(TParamBox box, const TValueCheck& check) {
    TParamBoxState& b = Box(box);
    switch (check.verdict) {
        case TValueCheck::Verdict::Accepted:
            break;
        case TValueCheck::Verdict::Rejected:
            // A box with fewer than two rows keeps the rejected text.
            if (b.rows.size() >= 2) b.SelectRow(1);
            break;
        case TValueCheck::Verdict::Corrected:
            TypeText(box, check.corrected);
            break;
    }
}

TKeyVerdict TParameterPanel::FilterKey(TParamBox box, QChar key) const {
    const auto filter = FieldOf(box).filterKey;
    return filter ? filter(Box(box).text, key) : TKeyVerdict::Pass;
}

QList<QPair<QString, QString>> TParameterPanel::ChoicesToStore(const TFormatProfile& profile,
                                                               const QString& displayName) const {
    TStoredPairs pairs;
    // A key already present, in any letter case, keeps its place and takes the newer value, so
    // later puts win: the "gsm" encoder's paraSampleRate "8000" replaces the sample rate text
    // stored earlier.
    auto put = [&](const QString& key, const QString& value) {
        for (auto& pair : pairs)
            if (pair.first.compare(key, Qt::CaseInsensitive) == 0) {
                pair.second = value;
                return;
            }
        pairs.append({key, value});
    };

    put(QStringLiteral("Description"), displayName);
    // Every field with a row key, which is all but zoom, stores its current row, -1 when it has
    // none.
    for (const TProfileField& f : ProfileFields())
        if (f.rowKey) put(QLatin1String(f.rowKey), QString::number(Box(f.box).current));
    // In each group the texts as shown come first, then the mapped values.
    for (const TFieldGroup group : {TFieldGroup::Video, TFieldGroup::Audio})
        for (const bool asShown : {true, false})
            for (const TProfileField& f : ProfileFields()) {
                // Video then audio, shown texts before mapped ones, so the audio encoder comes
                // after sample rate and channel, and its extra keys override theirs.
                if (f.group != group || f.StoredAsShown() != asShown) continue;
                const TParamBoxState& b = Box(f.box);
                for (const auto& [key, value] :
                     StoredForChoice(f, b.current, ChoiceText(f, b), profile))
                    put(key, value);
            }
    return pairs;
}

bool TParameterPanel::SaveParameterChoices(IniFile& settings, const TFormatProfile& profile,
                                           const QString& displayName) const {
    // One WriteValues call for the whole section; its result is passed on unchanged.
    return settings.WriteValues(FormatSection(profile.code), ChoicesToStore(profile, displayName));
}

}  // namespace fw
