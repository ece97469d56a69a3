/*
 * Converts the task list to and from a versioned JSON queue, and reads and writes it as a file.
 * Saving goes QueueOf (the list plus the profile's two INI sections and the output folder), then
 * QueueToJson, then WriteQueueFile. Opening goes ReadQueueFile, then QueueFromJson, which walks
 * the document with one TReader per JSON object through ReadRow and ReadItem. The row and item
 * fields are listed once in tables (RowIntFields, RowTextFields, ItemIntFields), each integer with
 * its allowed range, and both the writer and the reader iterate them. All readers of one document
 * share a single error string: the first fault recorded is kept, it stops the loops over rows and
 * items, and the caller's queue is assigned only when no fault was found.
 */
#include "jobs/QueueFile.h"

#include "jobs/OutputPath.h"
#include "platform/Platform.h"
#include "profiles/FormatFile.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

namespace fw {

namespace {

// The "format" value written into every queue. QueueFromJson refuses a document with any other
// value before it looks at the other fields.
const QString kFormatName = QStringLiteral("framewright-queue");
// A queue is a list of file names and numbers: kMaxQueueRows rows, each
// with a few watermark items, fit well below this size; anything near it
// is not a queue.
constexpr qint64 kMaxQueueBytes = qint64(128) << 20;
// Integers travel as JSON numbers, exact up to 2^53.
constexpr int64_t kMaxExact = int64_t(1) << 53;

// Why a queue of `rows` rows written in `bytes` is too large to read; empty
// when it is not. The reader and the writer both ask.
QString TooLargeText(qint64 rows, qint64 bytes) {
    // Rows are checked before bytes, so a call with both over the limit reports the row count.
    // Callers pass 0 for the measure they do not know yet: ReadQueueFile passes (0, file size),
    // and the writer passes (rows, 0) before encoding.
    if (rows > kMaxQueueRows)
        return QString("it has %1 rows; a queue holds at most %2").arg(rows).arg(kMaxQueueRows);
    if (bytes > kMaxQueueBytes) return "it is far too large for a queue";
    return {};
}

// Gives the "state" word that ReadRow maps back to an outcome. None, and any value the switch does
// not return for, falls through to "waiting".
const char* StateName(TRowOutcome outcome) {
    switch (outcome) {
        case TRowOutcome::Converted:
            return "done";
        case TRowOutcome::Failed:
            return "failed";
        case TRowOutcome::None:
            break;
    }
    return "waiting";
}

// Drops the alpha byte and writes six zero-padded lowercase hex digits, the form TReader::Color
// accepts: 0xff00ff80 becomes "00ff80".
QString ColorText(QRgb c) {
    return QString("%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

// QJsonObject keeps its keys sorted, and a repeated key keeps its last value, so the pairs come
// back from a read in key order rather than in the order they were written.
QJsonObject SectionObject(const QList<QPair<QString, QString>>& pairs) {
    QJsonObject o;
    for (const auto& [key, value] : pairs) o.insert(key, value);
    return o;
}

// Each key of one INI section, paired with its value as text and kept in the order ReadSection
// lists them.
QList<QPair<QString, QString>> ReadSectionPairs(const IniFile& ini, const QString& section) {
    QList<QPair<QString, QString>> pairs;
    for (const QString& key : ini.ReadSection(section))
        pairs.append({key, ini.ReadString(section, key, QString())});
    return pairs;
}

// ---------------------------------------------------------------- the fields of a row
// One table per record, used both ways, so a field cannot be written and
// then forgotten when read.

struct TIntField {
    // The JSON key, also used in the fault messages.
    const char* Name;
    // The inclusive range that the reader enforces on this field.
    int64_t Min, Max;
    std::function<int64_t(const TTaskRow&)> Get;
    std::function<void(TTaskRow&, int64_t)> Set;
};

// Builds a TIntField from one member expression over a row r. The getter widens the member to
// int64_t, and the setter converts back with decltype(member), so the table's range must fit the
// member's own type.
#define FW_INT_FIELD(name, min, max, member)                               \
    TIntField {                                                            \
        name, min, max, [](const TTaskRow& r) { return int64_t(member); }, \
            [](TTaskRow& r, int64_t v) { member = decltype(member)(v); }   \
    }

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Built once on first use. The JSON keys are written in this order, and a read accepts them in any
// order.
const QList<TIntField>& RowIntFields() {
    // Adjustments within the effects editor's ranges; pixels and seconds 0 or more.
    static const QList<TIntField> k{
        FW_INT_FIELD("batchIndex", 0, kInt32Max, r.Record.BatchIndex),
        FW_INT_FIELD("sourceSeconds", 0, kInt32Max, r.Record.SourceSeconds),
        FW_INT_FIELD("trimStart", 0, kMaxExact, r.Record.TrimStart),
        FW_INT_FIELD("trimLength", 0, kMaxExact, r.Record.TrimLength),
        FW_INT_FIELD("cropTop", 0, kInt32Max, r.Record.CropTop),
        FW_INT_FIELD("cropLeft", 0, kInt32Max, r.Record.CropLeft),
        FW_INT_FIELD("cropBottom", 0, kInt32Max, r.Record.CropBottom),
        FW_INT_FIELD("cropRight", 0, kInt32Max, r.Record.CropRight),
        FW_INT_FIELD("cropSpinUp", 0, kInt32Max, r.Record.CropSpinUp),
        FW_INT_FIELD("cropSpinLeft", 0, kInt32Max, r.Record.CropSpinLeft),
        FW_INT_FIELD("cropSpinDown", 0, kInt32Max, r.Record.CropSpinDown),
        FW_INT_FIELD("cropSpinRight", 0, kInt32Max, r.Record.CropSpinRight),
        FW_INT_FIELD("brightness", 0, 512, r.Record.Brightness),
        FW_INT_FIELD("contrast", -100, 100, r.Record.Contrast),
        FW_INT_FIELD("saturation", 0, 512, r.Record.Saturation),
        FW_INT_FIELD("exposure", -255, 512, r.Record.Exposure),
    };
    return k;
}

// The text counterpart of TIntField. Text has no range; TReader::Text only checks the type and for
// NUL.
struct TTextField {
    const char* Name;
    std::function<QString(const TTaskRow&)> Get;
    std::function<void(TTaskRow&, const QString&)> Set;
};

// Builds a TTextField whose getter copies the member and whose setter assigns to it.
#define FW_TEXT_FIELD(name, member)                           \
    TTextField {                                              \
        name, [](const TTaskRow& r) { return member; },       \
            [](TTaskRow& r, const QString& v) { member = v; } \
    }

// When ReadRow reads these, a key that is absent leaves the row's current value, because the
// getter's value is passed in as the default.
const QList<TTextField>& RowTextFields() {
    static const QList<TTextField> k{
        FW_TEXT_FIELD("error", r.FailReason),
        FW_TEXT_FIELD("output", r.OutputFile),
        FW_TEXT_FIELD("length", r.Length),
        FW_TEXT_FIELD("trimmedLength", r.TrimmedLength),
        FW_TEXT_FIELD("destination", r.Destination),
        FW_TEXT_FIELD("addedDestination", r.Record.AddedDestination),
        FW_TEXT_FIELD("zoom", r.Record.ZoomMode),
    };
    return k;
}

// Every item field has the same type, so a pointer to an int32_t member of TWmRec serves both
// directions instead of a pair of lambdas.
struct TItemIntField {
    const char* Name;
    int64_t Min, Max;
    int32_t effects::TWmRec::*Member;
};

// Positions may go down to the int32_t minimum. Sizes and seconds start at 0, and both opacities
// stop at 255.
const QList<TItemIntField>& ItemIntFields() {
    using R = effects::TWmRec;
    constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
    static const QList<TItemIntField> k{
        {"textLeft", kMin32, kInt32Max, &R::TextLeft},
        {"textTop", kMin32, kInt32Max, &R::TextTop},
        {"textWidth", 0, kInt32Max, &R::TextWidth},
        {"textHeight", 0, kInt32Max, &R::TextHeight},
        {"textOpacity", 0, 255, &R::TextOpacity},
        {"imageLeft", kMin32, kInt32Max, &R::ImageLeft},
        {"imageTop", kMin32, kInt32Max, &R::ImageTop},
        {"imageWidth", 0, kInt32Max, &R::ImageWidth},
        {"imageHeight", 0, kInt32Max, &R::ImageHeight},
        {"imageOpacity", 0, 255, &R::ImageOpacity},
        {"startSecond", 0, kInt32Max, &R::StartSecond},
        {"endSecond", 0, kInt32Max, &R::EndSecond},
    };
    return k;
}

// Any Kind other than kImageItem is written as "text". The font style is written as a number and
// both colours through ColorText.
QJsonObject ItemToJson(const effects::TWmRec& item) {
    QJsonObject o;
    o.insert("kind", item.Kind == effects::kImageItem ? "image" : "text");
    o.insert("text", item.Text);
    o.insert("fontName", item.Font.Name);
    o.insert("fontSize", item.Font.Size);
    o.insert("fontStyle", int(item.Font.Style));
    o.insert("fontColor", ColorText(item.Font.Color));
    o.insert("backColor", ColorText(item.BackColor));
    o.insert("hasBackground", item.HasBackground);
    o.insert("imageFile", item.ImageFile);
    for (const TItemIntField& f : ItemIntFields()) o.insert(f.Name, item.*f.Member);
    return o;
}

// "source" carries the caption, which ReadRow also takes as the row's source file. The field
// tables cover the text and integer members, then come the process flags and the watermark list.
QJsonObject RowToJson(const TTaskRow& row) {
    QJsonObject o;
    o.insert("source", row.Caption);
    o.insert("checked", row.Checked);
    o.insert("state", StateName(row.Outcome));
    for (const TTextField& f : RowTextFields()) o.insert(f.Name, f.Get(row));
    for (const TIntField& f : RowIntFields()) o.insert(f.Name, qint64(f.Get(row)));
    o.insert("processText", row.Record.ProcessText);
    o.insert("processImage", row.Record.ProcessImage);
    QJsonArray items;
    for (const effects::TWmRec& item : row.Record.WaterMarks) items.append(ItemToJson(item));
    o.insert("watermarks", items);
    return o;
}

// ---------------------------------------------------------------- reading

// No file name, key or text of a queue holds a NUL: the system would read a
// name only up to it ("clip.mp4\u0000/etc/passwd" opens clip.mp4), so a text
// with one is damage, not a value.
bool HasNul(const QString& text) {
    return text.contains(QChar(0));
}
const char* const kNulText = "holds a NUL character";

// Reads one JSON object's members by type and range; the first fault is kept
// with the place it was found ("rows[2].cropTop").
class TReader {
  public:
    // error points at the string shared by every reader of the document, so a fault found by a
    // nested reader also makes the outer reader's Ok() false.
    TReader(const QJsonObject& o, QString where, QString* error)
        : o_(o), where_(std::move(where)), error_(error) {}

    // After any fault in a reader sharing the string, the read methods still run, but Fail records
    // nothing further.
    bool Ok() const { return error_->isEmpty(); }

    // Members this reader does not know make the file a damaged one: a typo
    // would otherwise pass unnoticed.
    void NoOthers() {
        for (const QString& key : o_.keys())
            if (!known_.contains(key)) Fail(key, "is not a field of this version");
    }

    // Marks the key as known even when it is absent, so that NoOthers accepts it.
    bool Has(const QString& key) {
        known_.insert(key);
        return o_.contains(key);
    }

    // A missing optional key, a wrong type or a NUL leaves *out unchanged, so the value the caller
    // sets beforehand acts as the default.
    void Text(const QString& key, QString* out, bool required = false) {
        if (!Has(key)) {
            if (required) Fail(key, "is missing");
            return;
        }
        if (!o_.value(key).isString()) return Fail(key, "is not a text");
        const QString text = o_.value(key).toString();
        if (HasNul(text)) return Fail(key, kNulText);
        *out = text;
    }
    void Bool(const QString& key, bool* out) {
        if (!Has(key)) return;
        if (!o_.value(key).isBool()) return Fail(key, "is not true or false");
        *out = o_.value(key).toBool();
    }
    // JSON numbers arrive as doubles. A value is accepted only when it is whole and within [min,
    // max]: 3.0 gives 3, while 3.5 and "3" are refused. A missing key gives nullopt without a
    // fault.
    std::optional<int64_t> Int(const QString& key, int64_t min, int64_t max) {
        if (!Has(key)) return std::nullopt;
        const QJsonValue v = o_.value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || std::trunc(d) != d || d < double(min) || d > double(max)) {
            Fail(key, QString("is not a whole number from %1 to %2").arg(min).arg(max));
            return std::nullopt;
        }
        return int64_t(d);
    }
    // Exactly six hex digits in either case, alpha set to 255: "FF8000" gives qRgb(255, 128, 0). A
    // character outside Latin-1 turns into 0 under toLatin1, which is not a hex digit.
    void Color(const QString& key, QRgb* out) {
        if (!Has(key)) return;
        const QString text = o_.value(key).toString();
        bool ok = o_.value(key).isString() && text.size() == 6;
        for (const QChar c : text) ok = ok && isxdigit(c.toLatin1());
        if (!ok) return Fail(key, "is not a colour RRGGBB");
        *out = qRgb(text.left(2).toInt(nullptr, 16), text.mid(2, 2).toInt(nullptr, 16),
                    text.mid(4, 2).toInt(nullptr, 16));
    }
    // On a wrong type the fault is recorded, and toObject() still returns an empty object, so the
    // caller simply finds no members.
    QJsonObject Object(const QString& key) {
        if (!Has(key)) return {};
        if (!o_.value(key).isObject()) Fail(key, "is not an object");
        return o_.value(key).toObject();
    }
    // As Object: a non-list records the fault and yields an empty array.
    QJsonArray Array(const QString& key) {
        if (!Has(key)) return {};
        if (!o_.value(key).isArray()) Fail(key, "is not a list");
        return o_.value(key).toArray();
    }
    // The top-level reader has an empty place, so its keys stand alone, while nested keys read
    // "rows[2].cropTop".
    QString Where(const QString& key) const { return where_.isEmpty() ? key : where_ + "." + key; }
    void Fail(const QString& key, const QString& what) {
        if (Ok()) *error_ = QString("\"%1\" %2").arg(Where(key), what);
    }

  private:
    QJsonObject o_;
    QString where_;
    QString* error_;
    // The keys asked for through Has, whether or not they were present.
    QSet<QString> known_;
};

// The item starts with TWmRec's defaults, and every member the object leaves out keeps its
// default.
void ReadItem(const QJsonValue& value, const QString& where, effects::TWmRec* item,
              QString* error) {
    if (!value.isObject()) {
        *error = QString("\"%1\" is not an object").arg(where);
        return;
    }
    TReader r(value.toObject(), where, error);
    QString kind = "text";
    r.Text("kind", &kind);
    // Checked only while no fault is pending, since a failed Text leaves kind at "text".
    if (r.Ok() && kind != "text" && kind != "image") r.Fail("kind", "is not \"text\" or \"image\"");
    item->Kind = kind == "image" ? effects::kImageItem : effects::kTextItem;
    r.Text("text", &item->Text);
    r.Text("fontName", &item->Font.Name);
    if (const auto size = r.Int("fontSize", 1, 1000)) item->Font.Size = int(*size);
    if (const auto style = r.Int("fontStyle", 0, 15)) item->Font.Style = quint8(*style);
    r.Color("fontColor", &item->Font.Color);
    r.Color("backColor", &item->BackColor);
    r.Bool("hasBackground", &item->HasBackground);
    r.Text("imageFile", &item->ImageFile);
    for (const TItemIntField& f : ItemIntFields())
        if (const auto v = r.Int(f.Name, f.Min, f.Max)) item->*f.Member = int32_t(*v);
    // Compared only when every value read so far is valid, so a value that failed its range check
    // cannot add a second message. When only one bound is given, the other keeps its default for
    // the comparison.
    if (r.Ok() && item->StartSecond > item->EndSecond)
        r.Fail("startSecond", "is after \"endSecond\"");
    r.NoOthers();
}

// "source" is required and must not be empty. It fills both the caption and Record.SourceFile.
void ReadRow(const QJsonValue& value, const QString& where, TTaskRow* row, QString* error) {
    if (!value.isObject()) {
        *error = QString("\"%1\" is not an object").arg(where);
        return;
    }
    TReader r(value.toObject(), where, error);
    r.Text("source", &row->Caption, true);
    if (r.Ok() && row->Caption.isEmpty()) r.Fail("source", "is empty");
    row->Record.SourceFile = row->Caption;
    r.Bool("checked", &row->Checked);
    QString state = "waiting";
    r.Text("state", &state);
    if (state == "done")
        row->Outcome = TRowOutcome::Converted;
    else if (state == "failed")
        row->Outcome = TRowOutcome::Failed;
    else if (state != "waiting")
        r.Fail("state", "is not \"waiting\", \"done\" or \"failed\"");
    // Each text field round-trips through its getter, so an absent key leaves what the row already
    // holds.
    for (const TTextField& f : RowTextFields()) {
        QString text = f.Get(*row);
        r.Text(f.Name, &text);
        f.Set(*row, text);
    }
    for (const TIntField& f : RowIntFields())
        if (const auto v = r.Int(f.Name, f.Min, f.Max)) f.Set(*row, *v);
    r.Bool("processText", &row->Record.ProcessText);
    r.Bool("processImage", &row->Record.ProcessImage);
    const QJsonArray items = r.Array("watermarks");
    // The loop stops at the first fault in this row or in an earlier item. The item that failed is
    // still appended, but the whole read is refused in that case.
    for (int i = 0; r.Ok() && i < items.size(); ++i) {
        effects::TWmRec item;
        // Item places nest under the row's place, for example "rows[2].watermarks[0].kind".
        ReadItem(items[i], r.Where(QString("watermarks[%1]").arg(i)), &item, error);
        row->Record.WaterMarks.append(item);
    }
    r.NoOthers();
    // Progress is not stored in the file; it is derived from the outcome. Waiting rows keep their
    // default Progress.
    if (row->Outcome == TRowOutcome::Converted)
        row->Progress = "100%";
    else if (row->Outcome == TRowOutcome::Failed)
        row->Progress = "Failed";
}

// Every value must be text without NUL. The first fault ends the section, and the pairs come in
// the sorted key order of QJsonObject.
void ReadSection(TReader& r, const QString& key, QList<QPair<QString, QString>>* pairs) {
    const QJsonObject section = r.Object(key);
    for (auto it = section.begin(); r.Ok() && it != section.end(); ++it) {
        if (!it.value().isString()) return r.Fail(key + "." + it.key(), "is not a text");
        if (HasNul(it.key()) || HasNul(it.value().toString()))
            return r.Fail(key + "." + it.key(), kNulText);
        pairs->append({it.key(), it.value().toString()});
    }
}

}  // namespace

// The profile is always filled here. Its code falls back to 1 when the settings lack "FormatCode",
// and the same section name is read from both the settings file and the format file.
TQueue QueueOf(const TaskListModel& list) {
    TQueue queue;
    const IniFile settings = SettingsIni();
    TQueueProfile& profile = queue.Profile.emplace();
    profile.Code = settings.ReadInteger("settings", "FormatCode", 1);
    const QString section = FormatSection(profile.Code);
    profile.Choices = ReadSectionPairs(settings, section);
    profile.Definition = ReadSectionPairs(FormatIni(), section);
    queue.OutputFolder = StoredOutputFolder();
    for (int i = 0; i < list.Count(); ++i) queue.Rows.append(list.Row(i));
    return queue;
}

// The "profile" member is written only when the queue has a Profile, so a queue built from rows
// alone (as in QueueKeeper) has none.
QByteArray QueueToJson(const TQueue& queue) {
    QJsonArray rows;
    for (const TTaskRow& row : queue.Rows) rows.append(RowToJson(row));
    QJsonObject root;
    root.insert("format", kFormatName);
    root.insert("version", kQueueVersion);
    if (queue.Profile) {
        QJsonObject profile;
        profile.insert("code", queue.Profile->Code);
        profile.insert("choices", SectionObject(queue.Profile->Choices));
        profile.insert("definition", SectionObject(queue.Profile->Definition));
        root.insert("profile", profile);
    }
    root.insert("outputFolder", queue.OutputFolder);
    root.insert("rows", rows);
    // Compact: indented, a long list would be several times the size.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool QueueFromJson(const QByteArray& json, TQueue* queue, QString* error) {
    // Cleared first because every TReader takes an empty string to mean no fault.
    error->clear();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (doc.isNull()) {
        *error =
            QString("it is not JSON (%1 at byte %2)").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    // Tested through value() before any TReader exists, so JSON that is not a queue gets this
    // single message instead of a list of field faults.
    if (!doc.isObject() || doc.object().value("format").toString() != kFormatName) {
        *error = "it is not a queue file";
        return false;
    }
    TQueue q;
    TReader r(doc.object(), QString(), error);
    QString format;
    // Read only so that "format" counts as known for NoOthers.
    r.Text("format", &format);
    const auto version = r.Int("version", 0, kMaxExact);
    // A missing version gives nullopt and the "no version number" message. A version that is not a
    // whole number fails inside Int instead, skips this test, and the read still ends false with
    // that fault.
    if (r.Ok() && version != kQueueVersion) {
        *error = version ? QString("it is of version %1; this program reads version %2")
                               .arg(*version)
                               .arg(kQueueVersion)
                         : QString("it has no version number");
        return false;
    }
    if (r.Has("profile")) {
        TQueueProfile& p = q.Profile.emplace();
        // A nested reader placed at "profile" writes its faults as "profile.code", and it shares
        // error with the outer reader. A profile without "code" keeps Code 1.
        TReader profile(r.Object("profile"), "profile", error);
        if (const auto code = profile.Int("code", 0, kInt32Max)) p.Code = int(*code);
        ReadSection(profile, "choices", &p.Choices);
        ReadSection(profile, "definition", &p.Definition);
        profile.NoOthers();
    }
    r.Text("outputFolder", &q.OutputFolder);
    const QJsonArray rows = r.Array("rows");
    // The row limit is checked before any row is read. The byte limit was already applied to the
    // file's size by ReadQueueFile, so 0 is passed here.
    if (const QString tooLarge = TooLargeText(rows.size(), 0); !tooLarge.isEmpty()) {
        *error = tooLarge;
        return false;
    }
    for (int i = 0; r.Ok() && i < rows.size(); ++i) {
        TTaskRow row;
        ReadRow(rows[i], QString("rows[%1]").arg(i), &row, error);
        q.Rows.append(row);
    }
    // Runs last at the top level, after every member has been asked for.
    r.NoOthers();
    // On any fault *queue is left untouched.
    if (!r.Ok()) return false;
    *queue = std::move(q);
    return true;
}

// Rows are checked before encoding, so a list of 100001 rows is refused without building its JSON.
// The encoded size is checked next, and only then is the QSaveFile opened, written and committed.
// The temporary is renamed over the old file only on commit.
bool WriteQueueFile(const QString& path, const TQueue& queue, QString* error) {
    QString why = TooLargeText(queue.Rows.size(), 0);
    const QByteArray json = why.isEmpty() ? QueueToJson(queue) : QByteArray();
    if (why.isEmpty()) why = TooLargeText(queue.Rows.size(), json.size());
    QSaveFile file(path);
    if (why.isEmpty() &&
        (!file.open(QIODevice::WriteOnly) || file.write(json) < 0 || !file.commit()))
        why = file.errorString();
    if (why.isEmpty()) return true;
    *error = QString("The queue could not be written to %1: %2").arg(path, why);
    return false;
}

// The checks run in order: the file exists, it is a regular file, and its size is within the limit
// before readAll loads it into memory. Only then is it opened and parsed. QueueFromJson writes its
// reason straight into why, which is why its branch is empty.
bool ReadQueueFile(const QString& path, TQueue* queue, QString* error) {
    const QFileInfo info(path);
    QString why;
    QFile file(path);
    if (!info.exists())
        why = "it does not exist";
    else if (!info.isFile())
        why = "it is not a regular file";  // a pipe could keep the read waiting for ever
    else if (!TooLargeText(0, info.size()).isEmpty())
        why = TooLargeText(0, info.size());
    else if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    else if (!QueueFromJson(file.readAll(), queue, &why)) {
    }
    if (why.isEmpty()) return true;
    *error = QString("The queue %1 cannot be read: %2.").arg(path, why);
    return false;
}

// Converted rows are unchecked and skipped whether or not their source still exists. Any other row
// whose caption is not a regular file gets the "Missing" progress and a reason, and keeps its
// check mark.
int PrepareReopenedRows(QList<TTaskRow>& rows) {
    int missing = 0;
    for (TTaskRow& row : rows) {
        if (row.Outcome == TRowOutcome::Converted) {
            row.Checked = false;
            continue;
        }
        if (!QFileInfo(row.Caption).isFile()) {
            row.Progress = "Missing";
            row.FailReason = "The source file is gone: " + row.Caption;
            ++missing;
        }
    }
    return missing;
}

TRunOverrides QueueRunOverrides(const TQueue& queue, const QString& folder, QString* error) {
    TRunOverrides o;
    if (queue.Profile) {
        const QString section = FormatSection(queue.Profile->Code);
        o.FormatCode = queue.Profile->Code;
        o.ProfileSettingsFile = folder + "/choices.ini";
        o.ProfileFormatFile = folder + "/profile.ini";
        IniFile choices(*o.ProfileSettingsFile), definition(*o.ProfileFormatFile);
        if (!choices.WriteValues(section, queue.Profile->Choices) ||
            !definition.WriteValues(section, queue.Profile->Definition))
            *error = "The queue's profile could not be written to " + folder + ".";
    }
    if (!queue.OutputFolder.isEmpty()) o.OutputDir = platform::ResolveFolder(queue.OutputFolder);
    return o;
}

// Select(-1) leaves nothing selected when the queue has no rows.
void ReplaceRows(TaskListModel& list, const QList<TTaskRow>& rows) {
    list.Clear();
    for (const TTaskRow& row : rows) list.AppendRow(row);
    list.Select(rows.isEmpty() ? -1 : 0);
}

}  // namespace fw
