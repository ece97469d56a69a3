/*
 * Defines the fixed format catalogue and the list model drawn over it. A format code is category
 * index x 100 + position, so 103 names the fourth entry of category 1, and FormatEntryName splits
 * a code back with / 100 and % 100. Build fills rows_ with one header per category, plus entry
 * rows for expanded categories. entryNames_ keeps every category's names so ToggleCategory can
 * insert them later. currentRow_ indexes rows_ and is shifted whenever rows are inserted or
 * removed.
 */
#include "profiles/FormatCatalogue.h"

#include "profiles/FormatFile.h"
#include "settings/IniFile.h"

namespace fw {

const QList<TFormatCategory>& FormatCatalogue() {
    // Built on the first call and const afterwards; the order of categories and entries fixes
    // every format code.
    static const QList<TFormatCategory> catalogue = {
        {QStringLiteral("Flash Format"), {QStringLiteral("Flash SWF Format (*.swf)")}},
        {QStringLiteral("General Video formates"),
         {QStringLiteral("MPEG-1 Video (*.mpg)"), QStringLiteral("MPEG-2 Video (*.mpg)"),
          QStringLiteral("MPEG-4 Video (*.mp4)"), QStringLiteral("H.264/MPEG-4 AVC Video (*.mp4)"),
          QStringLiteral("AVI Video (*.avi)"), QStringLiteral("WMV Video (*.wmv)"),
          QStringLiteral("Divx Video (*.avi)"), QStringLiteral("Xvid Video (*.avi)"),
          QStringLiteral("DV - NTSC -Digital Video Format (*.dv)"),
          QStringLiteral("DV - PAL -Digital Video Format (*.dv)")}},
        {QStringLiteral("General Audio formates"),
         {QStringLiteral("MP3 MPEG Layer-3 Audio (*.mp3)"),
          QStringLiteral("AAC Advenced Audio Codec (*.aac)"),
          QStringLiteral("M4A MPEG-4 Audio (*.m4a)"),
          QStringLiteral("WMA - Windows Meida Audio (*.wma)"),
          QStringLiteral("WAV - Waveform Audio (*.wav)"),
          QStringLiteral("OGG Vorbis Audio Codec (*.ogg)"),
          QStringLiteral("AC-3 Audio Codec (*.ac3)")}},
    };
    return catalogue;
}

QList<int> FormatCatalogueCodes() {
    QList<int> codes;
    const auto& cat = FormatCatalogue();
    for (int i = 0; i < cat.size(); ++i)
        for (int p = 0; p < cat[i].entries.size(); ++p) codes.append(i * 100 + p);
    return codes;
}

QString FormatEntryName(int code) {
    if (code < 0) return {};
    const auto& cat = FormatCatalogue();
    const int index = code / 100;
    const int position = code % 100;
    // Example: code 250 splits into category 2, position 50. Category 2 has seven entries, so the
    // result is empty.
    if (index >= cat.size() || position >= cat[index].entries.size()) return {};
    return cat[index].entries[position];
}

QString FormatListModel::DefaultFormatName() {
    return QStringLiteral("Apple iPod Video MPEG-4 Movie (*.mp4)");
}

namespace {

FormatListModel::Row EntryRow(int category, int position, const QString& name) {
    FormatListModel::Row entry;
    entry.text = name;
    entry.info.IsEntry = true;
    entry.info.Code = category * 100 + position;
    return entry;
}

}  // namespace

void FormatListModel::Build(const IniFile& settings, const IniFile* format) {
    rows_.clear();
    entryNames_.clear();
    undefined_.clear();
    currentRow_ = -1;
    // Without a format file, undefined_ stays empty and every entry can be chosen. With one, each
    // catalogue code whose FormatSection the file lacks is barred.
    if (format)
        for (const int code : FormatCatalogueCodes())
            if (!format->SectionExists(FormatSection(code))) undefined_.insert(code);
    const auto& cat = FormatCatalogue();
    for (int index = 0; index < cat.size(); ++index) {
        Row header;
        header.text = cat[index].name;
        header.info.IsCategory = true;
        header.info.Code = index;
        // A category with no stored flag starts collapsed, since the default passed is true.
        header.info.Collapsed =
            settings.ReadBool(QStringLiteral("lstformat"), QString::number(index), true);
        rows_.append(header);
        // Names are kept for collapsed categories too, so a later expansion reads them from here.
        entryNames_.append(cat[index].entries);
        if (!header.info.Collapsed) {
            for (int p = 0; p < cat[index].entries.size(); ++p)
                rows_.append(EntryRow(index, p, cat[index].entries[p]));
        }
    }
    boxText_ = settings.ReadString(QStringLiteral("settings"), QStringLiteral("FormatName"),
                                   DefaultFormatName());
    // The selection is made by text among the built rows, so the current row is -1 when the stored
    // name lies in a collapsed category or is in no row.
    SelectText(boxText_);
}

bool FormatListModel::ToggleCategory(int row) {
    if (row < 0 || row >= rows_.size() || !rows_[row].info.IsCategory) return false;
    Row& header = rows_[row];
    const int index = header.info.Code;
    if (header.info.Collapsed) {
        const QStringList names =
            index >= 0 && index < entryNames_.size() ? entryNames_[index] : QStringList();
        for (int p = 0; p < names.size(); ++p)
            rows_.insert(row + p + 1, EntryRow(index, p, names[p]));
        rows_[row].info.Collapsed = false;
        // Rows below the header move down by the inserted count. Expanding header 0 with 10
        // entries turns a current row 1 into 11.
        if (currentRow_ > row) currentRow_ += int(names.size());
    } else {
        // Example: header 2 with entries in rows 3..9 removes 7 rows. A current row 12 becomes 5,
        // and a current row 5 becomes -1.
        int removed = 0;
        while (row + 1 < rows_.size() && rows_[row + 1].info.IsEntry) {
            rows_.removeAt(row + 1);
            ++removed;
        }
        rows_[row].info.Collapsed = true;
        // Keep the same row current, or none when it was one of those removed.
        if (currentRow_ > row + removed)
            currentRow_ -= removed;
        else if (currentRow_ > row)
            currentRow_ = -1;
    }
    return true;
}

bool FormatListModel::SaveFormatListState(IniFile& settings) const {
    QList<QPair<QString, QString>> pairs;
    for (const Row& r : rows_) {
        if (r.info.IsCategory)
            pairs.append({QString::number(r.info.Code),
                          r.info.Collapsed ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // A list that was never built has no headers, so nothing is written and the call reports
    // success.
    if (pairs.isEmpty()) return true;
    return settings.WriteValues(QStringLiteral("lstformat"), pairs);
}

bool FormatListModel::EntryDefined(int row) const {
    return row >= 0 && row < rows_.size() && rows_[row].info.IsEntry &&
           !undefined_.contains(rows_[row].info.Code);
}

bool FormatListModel::ChooseEntryInMainWindow(int row, IniFile& settings) {
    if (!EntryDefined(row)) return false;
    const Row& r = rows_[row];
    // The code is stored as decimal text, e.g. "103".
    settings.WriteValues(QStringLiteral("settings"),
                         {{QStringLiteral("FormatName"), r.text},
                          {QStringLiteral("FormatCode"), QString::number(r.info.Code)}});
    boxText_ = r.text;
    return true;
}

std::optional<FormatListModel::Choice> FormatListModel::ChooseEntryInDialog(int row) {
    if (!EntryDefined(row)) return std::nullopt;
    const Row& r = rows_[row];
    boxText_ = r.text;
    // Unlike the main window's choice, nothing is written to settings; the caller applies the name
    // and code text.
    return Choice{r.text, QString::number(r.info.Code)};
}

int FormatListModel::RowOfText(const QString& text) const {
    // Only the searched text is trimmed, and the match is exact and case-sensitive.
    const QString t = text.trimmed();
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].text == t) return i;
    return -1;
}

void FormatListModel::SetCurrentRow(int row) {
    currentRow_ = row >= 0 && row < rows_.size() ? row : -1;
}

int FormatListModel::SelectText(const QString& text) {
    currentRow_ = RowOfText(text);
    return currentRow_;
}

QString FormatListModel::EntryName(int category, int position) const {
    if (category < 0 || category >= entryNames_.size()) return {};
    const QStringList& names = entryNames_[category];
    if (position < 0 || position >= names.size()) return {};
    return names[position];
}

int FormatListModel::ListHeight(int limit) const {
    const int h = int(rows_.size()) * kRowHeight;
    // Example: 5 rows give 100, within 358, so the height is 120. 20 rows give 400, over the
    // limit, so it is 358.
    return h > limit ? limit : h + kRowHeight;
}

int FormatListModel::BuildHeightMain() const {
    const int n = int(rows_.size());
    // Example: 18 rows give 360 < 363, so the height is 380. 19 rows give 380, so it is 362.
    return n * kRowHeight < 363 ? (n + 1) * kRowHeight : 362;
}

}  // namespace fw
