// The queue file: every row's edits, check mark and outcome survive the trip
// through the file; anything but a queue of this version is refused whole,
// with the place of the fault; reopened rows; the window's kept copy with its
// lock, its writes only on change and the unreadable file set aside.
#include "common/AppTestEnv.h"
#include "jobs/QueueFile.h"
#include "jobs/QueueKeeper.h"
#include "profiles/FormatFile.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fw;
using test::ReadText;
using test::WriteText;

namespace {

// Sets every editable field to a value other than its default, so a round trip that drops any
// field shows up. Checked is false and the outcome is Failed because a row read without them comes
// back checked and unconverted.
TTaskRow EditedRow(const QString& source) {
    TTaskRow row;
    row.Caption = source;
    row.Length = "20";
    row.TrimmedLength = "5";
    row.Destination = "clip_(new)_ipod.mp4";
    row.Checked = false;
    row.Outcome = TRowOutcome::Failed;
    row.FailReason = "Cannot write the output file";
    TlvFilesRecord& r = row.Record;
    r.SourceFile = source;
    r.BatchIndex = 2;
    r.AddedDestination = "/out/clip_(new)_ipod.mp4";
    r.SourceSeconds = 20;
    // TrimLength 5'000'000 goes with the "5" in TrimmedLength, a million units per second.
    r.TrimStart = 3'250'000;
    r.TrimLength = 5'000'000;
    r.ZoomMode = "pan";
    // The crop edges are all distinct, so two swapped fields would not compare equal.
    r.CropTop = 8, r.CropLeft = 10, r.CropBottom = 12, r.CropRight = 14;
    r.CropSpinUp = 1, r.CropSpinLeft = 2, r.CropSpinDown = 3, r.CropSpinRight = 4;
    // Brightness 300 lies inside the 0 to 512 range the reader enforces and differs from the 255
    // default.
    r.Brightness = 300, r.Contrast = -20, r.Saturation = 100, r.Exposure = 60;
    r.ProcessText = true;
    effects::TWmRec text;
    // The quotes and newline check that text items are escaped and restored exactly.
    text.Text = "Hello \"world\"\n";
    // The fields are family, size, style flags OR'd together, and colour.
    text.Font = {"DejaVu Serif", 30, effects::kBold | effects::kUnderline, qRgb(0x12, 0x34, 0x56)};
    // A negative left edge is a value the format must carry.
    text.TextLeft = -5, text.TextTop = 7, text.TextWidth = 200, text.TextHeight = 40;
    text.TextOpacity = 200;
    text.BackColor = qRgb(0xfe, 0xdc, 0xba);
    text.HasBackground = true;
    // Start comes before end, which the reader requires.
    text.StartSecond = 2;
    text.EndSecond = 9;
    effects::TWmRec image;
    // A second item of the picture kind, so both item kinds go through the file.
    image.Kind = effects::kImageItem;
    image.ImageFile = "/pictures/logo.bmp";
    image.ImageLeft = 100, image.ImageTop = 50, image.ImageWidth = 64, image.ImageHeight = 32;
    image.ImageOpacity = 90;
    r.WaterMarks = {text, image};
    return row;
}

// An unparsable input gives an empty object, since QJsonDocument::fromJson returns a null document
// on error.
QJsonObject Parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(QueueFile, EveryEditCheckMarkAndOutcomeSurvivesTheFile) {
    test::AppEnv env;
    IniFile settings(env.Settings());
    // FormatCode selects the profile. Its choices are taken from the settings section, and its
    // definition from the format file written next.
    settings.WriteValues("settings", {{"FormatCode", "103"}, {"OutPutDir", "/videos/out"}});
    settings.WriteValues(FormatSection(103), {{"paraVideoSize", "1280x720"}, {"iVideoSize", "-1"}});
    IniFile(GlobalObject().FormatFileName())
        .WriteValues(FormatSection(103), {{"Format", "mp4"}, {"FileExt", "mp4"}});

    TaskListModel list;
    list.AppendRow(EditedRow("/media/clip one.mp4"));
    TTaskRow done;
    done.Caption = "/media/done.mkv";
    done.Outcome = TRowOutcome::Converted;
    done.OutputFile = "/videos/out/done_(new).mp4";
    list.AppendRow(done);

    // QueueOf snapshots the rows together with the current profile and output folder from
    // settings.
    const TQueue saved = QueueOf(list);
    ASSERT_TRUE(saved.Profile);
    EXPECT_EQ(saved.Profile->Code, 103);
    EXPECT_TRUE(saved.Profile->Choices.contains({"paraVideoSize", "1280x720"}));
    EXPECT_TRUE(saved.Profile->Definition.contains({"FileExt", "mp4"}));
    EXPECT_EQ(saved.OutputFolder, "/videos/out");

    const QByteArray json = QueueToJson(saved);
    EXPECT_EQ(Parse(json).value("version").toInt(), kQueueVersion);
    TQueue read;
    QString error;
    ASSERT_TRUE(QueueFromJson(json, &read, &error)) << error.toStdString();
    // Serialising the read-back queue gives the same bytes, so the reader keeps every field and
    // invents none.
    EXPECT_EQ(QueueToJson(read), json);  // nothing lost, nothing added
    ASSERT_EQ(read.Rows.size(), 2);
    const TTaskRow& r = read.Rows[0];
    const TTaskRow e = EditedRow("/media/clip one.mp4");
    EXPECT_EQ(r.Caption, e.Caption);
    EXPECT_EQ(r.Record.SourceFile, e.Caption);
    EXPECT_FALSE(r.Checked);
    EXPECT_EQ(r.Outcome, TRowOutcome::Failed);
    // Progress is rebuilt from the outcome: Failed gives "Failed", and Converted gives "100%" (see
    // the second row).
    EXPECT_EQ(r.Progress, "Failed");
    EXPECT_EQ(r.FailReason, e.FailReason);
    EXPECT_EQ(r.Record.TrimStart, 3'250'000);
    EXPECT_EQ(r.Record.CropRight, 14);
    EXPECT_EQ(r.Record.CropSpinDown, 3);
    EXPECT_EQ(r.Record.ZoomMode, "pan");
    // Compares the effects through FrameEffectsOf, which covers the adjustments and all items at
    // once.
    EXPECT_EQ(FrameEffectsOf(r.Record), FrameEffectsOf(e.Record));  // adjustments and items
    EXPECT_TRUE(r.Record.ProcessText);
    EXPECT_EQ(read.Rows[1].Outcome, TRowOutcome::Converted);
    EXPECT_EQ(read.Rows[1].Progress, "100%");
    EXPECT_EQ(read.Rows[1].OutputFile, done.OutputFile);
    EXPECT_EQ(read.Profile->Code, 103);
}

TEST(QueueFile, AnythingButAQueueOfThisVersionIsRefusedWithThePlace) {
    // The fields are an empty profile, the folder, then the rows.
    const QByteArray good = QueueToJson(TQueue{{}, "/out", {EditedRow("/m/a.mp4")}});
    // Parses the good file, applies one change, and serialises it again. Each case thus differs
    // from a valid queue in only one place.
    auto edited = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject root = Parse(good);
        change(root);
        return QJsonDocument(root).toJson();
    };
    // QJsonArray and QJsonObject hand back copies, so each level is written back after the change.
    auto row = [](QJsonObject& root, const char* key, const QJsonValue& value) {
        QJsonArray rows = root["rows"].toArray();
        QJsonObject r = rows[0].toObject();
        r[key] = value;
        rows[0] = r;
        root["rows"] = rows;
    };
    // Like row, but one level deeper, in the first watermark of the first row.
    auto item = [](QJsonObject& root, const char* key, const QJsonValue& value) {
        QJsonArray rows = root["rows"].toArray();
        QJsonObject r = rows[0].toObject();
        QJsonArray items = r["watermarks"].toArray();
        QJsonObject i = items[0].toObject();
        i[key] = value;
        items[0] = i;
        r["watermarks"] = items;
        rows[0] = r;
        root["rows"] = rows;
    };
    struct Case {
        const char* name;
        QByteArray json;
        const char* message;
    };
    // Messages are matched by contains, so only the quoted part is fixed. For example, the state
    // case checks just the field path and "is not".
    const Case cases[] = {
        {"not JSON", good.left(good.size() / 2), "it is not JSON"},
        {"another JSON file", "{\"rows\": []}", "it is not a queue file"},
        {"a newer version", edited([](QJsonObject& o) { o["version"] = 2; }),
         "it is of version 2; this program reads version 1"},
        {"no version", edited([](QJsonObject& o) { o.remove("version"); }),
         "it has no version number"},
        {"a text for a number", edited([&](QJsonObject& o) { row(o, "cropTop", "8"); }),
         "\"rows[0].cropTop\" is not a whole number from 0 to 2147483647"},
        {"out of range", edited([&](QJsonObject& o) { row(o, "brightness", 9999); }),
         "\"rows[0].brightness\" is not a whole number from 0 to 512"},
        {"a fraction", edited([&](QJsonObject& o) { row(o, "trimStart", 1.5); }),
         "\"rows[0].trimStart\" is not a whole number"},
        {"a misspelt field", edited([&](QJsonObject& o) { row(o, "cropTopp", 8); }),
         "\"rows[0].cropTopp\" is not a field of this version"},
        {"no source", edited([&](QJsonObject& o) { row(o, "source", ""); }),
         "\"rows[0].source\" is empty"},
        {"an unknown state", edited([&](QJsonObject& o) { row(o, "state", "running"); }),
         "\"rows[0].state\" is not"},
        {"a bad colour", edited([&](QJsonObject& o) { item(o, "fontColor", "12345g"); }),
         "\"rows[0].watermarks[0].fontColor\" is not a colour RRGGBB"},
        {"seconds the wrong way round",
         edited([&](QJsonObject& o) { item(o, "startSecond", 100); }),
         "\"rows[0].watermarks[0].startSecond\" is after \"endSecond\""},
        {"rows not a list", edited([](QJsonObject& o) { o["rows"] = 3; }),
         "\"rows\" is not a list"},
        // A name with a NUL would be read by the system only up to it.
        {"a NUL in a source", edited([&](QJsonObject& o) {
             row(o, "source", QString("/m/a.mp4") + QChar(0) + "/etc/passwd");
         }),
         "\"rows[0].source\" holds a NUL character"},
        {"a NUL in a picture file",
         edited([&](QJsonObject& o) { item(o, "imageFile", QString("/p/logo.bmp") + QChar(0)); }),
         "\"rows[0].watermarks[0].imageFile\" holds a NUL character"},
        {"a NUL in the output folder",
         edited([](QJsonObject& o) { o["outputFolder"] = QString("/out") + QChar(0) + "x"; }),
         "\"outputFolder\" holds a NUL character"},
        {"a NUL in a stored choice", edited([](QJsonObject& o) {
             // A profile with code 102 whose one choice holds a NUL. The fault is reported by its
             // dotted path through profile and choices.
             o["profile"] = QJsonObject{
                 {"code", 102},
                 {"choices", QJsonObject{{"paraVideoSize", QString("1x1") + QChar(0)}}}};
         }),
         "\"profile.choices.paraVideoSize\" holds a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQueue q;
        // The preset value shows that a refused file leaves the target untouched, so the reader
        // must finish checking before it assigns anything.
        q.OutputFolder = "untouched";
        QString error;
        EXPECT_FALSE(QueueFromJson(c.json, &q, &error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(q.OutputFolder, "untouched");
    }
    // A queue written by hand may leave out everything but the sources.
    TQueue q;
    QString error;
    // The minimal form is the format marker, version 1, and rows carrying only a source.
    ASSERT_TRUE(QueueFromJson(R"({"format": "framewright-queue", "version": 1,
                                  "rows": [{"source": "/m/a.mp4"}]})",
                              &q, &error))
        << error.toStdString();
    // The defaults are no profile, checked, and brightness 255.
    EXPECT_FALSE(q.Profile);
    ASSERT_EQ(q.Rows.size(), 1);
    EXPECT_TRUE(q.Rows[0].Checked);
    EXPECT_EQ(q.Rows[0].Record.Brightness, 255);
}

TEST(QueueFile, FilesThatCannotBeReadAndReopenedRows) {
    test::TempDir dir;
    const QString fifo = dir.File("pipe.json");
    // Opening a FIFO for reading blocks until a writer appears. The case passes only if the file
    // type is checked before any open.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const auto& [path, why] :
         std::vector<std::pair<QString, QString>>{{dir.File("none.json"), "it does not exist"},
                                                  {dir.Path(), "it is not a regular file"},
                                                  {fifo, "it is not a regular file"}}) {
        TQueue q;
        QString error;
        EXPECT_FALSE(ReadQueueFile(path, &q, &error));
        // The error joins the path and the reason in one sentence ending with a full stop.
        EXPECT_EQ(error, "The queue " + path + " cannot be read: " + why + ".");
    }

    WriteText(dir.File("here.mp4"), "x");
    QList<TTaskRow> rows(3);
    rows[0].Caption = dir.File("here.mp4");
    rows[1].Caption = dir.File("gone.mp4");
    rows[2].Caption = dir.File("gone too.mp4");
    rows[2].Outcome = TRowOutcome::Converted;
    rows[2].Progress = "100%";
    // The return counts missing sources that still need converting. "gone too.mp4" is missing too
    // but already converted, so the count is 1.
    EXPECT_EQ(PrepareReopenedRows(rows), 1);
    EXPECT_TRUE(rows[0].Checked);
    EXPECT_TRUE(rows[0].Progress.isEmpty());
    EXPECT_TRUE(rows[1].Checked);  // kept and marked, not dropped
    EXPECT_EQ(rows[1].Progress, "Missing");
    EXPECT_EQ(rows[1].FailReason, "The source file is gone: " + dir.File("gone.mp4"));
    EXPECT_FALSE(rows[2].Checked);  // converted already: the next start leaves it
    EXPECT_EQ(rows[2].Progress, "100%");
}

TEST(QueueFile, ARunOfTheQueueUsesItsOwnProfileAndFolder) {
    test::AppEnv env;
    test::TempDir folder;
    TQueue q;
    // The fields are code, stored choices, then definition.
    q.Profile = TQueueProfile{103, {{"paraVideoSize", "854x480"}}, {{"FileExt", "mkv"}}};
    q.OutputFolder = "c:\\framewright";
    QString error;
    // The profile is written to its own files so the run does not alter the user's settings.
    const TRunOverrides o = QueueRunOverrides(q, folder.Path(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(o.FormatCode, 103);
    // The stored Windows-style default resolves to the home default folder, as in the output-path
    // fallback.
    EXPECT_EQ(o.OutputDir, env.dir.File("home") + "/framewright");
    EXPECT_EQ(IniFile(*o.ProfileSettingsFile).ReadString("formatInfo103", "paraVideoSize", ""),
              "854x480");
    EXPECT_EQ(IniFile(*o.ProfileFormatFile).ReadString("formatInfo103", "FileExt", ""), "mkv");
    // Without a profile or folder the run uses the settings as they are.
    const TRunOverrides none = QueueRunOverrides(TQueue{}, folder.Path(), &error);
    // An empty queue leaves every override unset.
    EXPECT_FALSE(none.FormatCode || none.OutputDir || none.ProfileSettingsFile);
}

TEST(QueueKeeper, OneCopyKeepsTheListAndAnUnreadableFileIsSetAside) {
    test::AppEnv env;
    const QString folder = env.dir.File("state");
    QDir().mkpath(folder);
    TaskListModel list;
    list.AppendRow(EditedRow("/m/a.mp4"));
    QString error;
    {
        TQueueKeeper keeper(folder);
        // Keep before Acquire writes no file.
        keeper.Keep(list, &error);
        EXPECT_FALSE(QFileInfo::exists(keeper.Path()));  // nothing before the file is taken
        ASSERT_TRUE(keeper.Acquire());
        TQueueKeeper second(folder);
        // The first keeper holds the lock, so another one on the same folder cannot take it.
        EXPECT_FALSE(second.Acquire());  // a second running copy keeps nothing

        ASSERT_TRUE(keeper.Keep(list, &error)) << error.toStdString();
        TQueue read;
        ASSERT_TRUE(ReadQueueFile(keeper.Path(), &read, &error)) << error.toStdString();
        EXPECT_EQ(read.Rows.size(), 1);
        // Written only when a row changed.
        WriteText(keeper.Path(), "marker");
        // The rows are unchanged since the last Keep, so the file keeps the marker. The comparison
        // is against what was last kept, not against the file.
        ASSERT_TRUE(keeper.Keep(list, &error));
        EXPECT_EQ(ReadText(keeper.Path()), "marker");
        // One changed check mark is enough to rewrite the file.
        list.Row(0).Checked = true;
        ASSERT_TRUE(keeper.Keep(list, &error));
        EXPECT_NE(ReadText(keeper.Path()), "marker");
        // Ends without Close, as a crash would: the file stays for the next start.
    }
    {
        TQueueKeeper next(folder);
        // The earlier keeper went out of scope, so its lock is free again.
        ASSERT_TRUE(next.Acquire());
        TQueue left;
        QString message;
        ASSERT_EQ(next.TakeLeftOver(&left, &message), TQueueKeeper::TLeft::Rows);
        // The left-over rows carry the last change that was kept.
        EXPECT_TRUE(left.Rows[0].Checked);
        next.Close();  // a normal end: nothing is left
        EXPECT_FALSE(QFileInfo::exists(next.Path()));
    }
    // The same damaged file is set aside twice. The first copy takes ".unreadable", so the second
    // copy gets ".1" appended rather than overwriting it.
    for (const char* aside : {"/queue.json.unreadable", "/queue.json.unreadable.1"}) {
        // Version 7 is refused, so the left-over counts as unreadable.
        const QByteArray damaged = R"({"format": "framewright-queue", "version": 7})";
        WriteText(folder + "/queue.json", damaged);
        TQueueKeeper keeper(folder);
        ASSERT_TRUE(keeper.Acquire());
        TQueue left;
        QString message;
        ASSERT_EQ(keeper.TakeLeftOver(&left, &message), TQueueKeeper::TLeft::Unreadable);
        EXPECT_TRUE(message.contains("it is of version 7")) << message.toStdString();
        EXPECT_TRUE(message.contains(folder + aside)) << message.toStdString();
        EXPECT_EQ(ReadText(folder + aside), damaged);  // kept byte for byte
        // Keeping a new list afterwards writes queue.json and leaves the set-aside copy alone.
        ASSERT_TRUE(keeper.Keep(list, &error));
        EXPECT_EQ(ReadText(folder + aside), damaged);
    }
}

// The window keeps a list as long as a queue may be in a file it can read
// back at the next start; a list longer than that is not written (the file
// keeps the last list that fits), and a file with more rows is refused.
TEST(QueueKeeper, ListsUpToTheRowBoundAreKeptReadablyAndLongerOnesAreRefused) {
    test::AppEnv env;
    const QString folder = env.dir.File("state");
    QDir().mkpath(folder);
    TTaskRow row = EditedRow("/media/videos/holidays/2019/a rather long clip name.mp4");
    // Items are dropped so the size comes from the row count and the long caption.
    row.Record.WaterMarks.clear();
    TaskListModel list;
    // Exactly kMaxQueueRows rows, the largest list still written.
    for (int i = 0; i < kMaxQueueRows; ++i) list.AppendRow(row);
    TQueueKeeper keeper(folder);
    ASSERT_TRUE(keeper.Acquire());
    QString error;
    ASSERT_TRUE(keeper.Keep(list, &error)) << error.toStdString();
    TQueue read;
    ASSERT_TRUE(ReadQueueFile(keeper.Path(), &read, &error)) << error.toStdString();
    EXPECT_EQ(read.Rows.size(), kMaxQueueRows);

    list.AppendRow(row);
    // One row over the bound refuses the write, and the message gives both counts.
    EXPECT_FALSE(keeper.Keep(list, &error));
    EXPECT_EQ(error, "The queue could not be written to " + keeper.Path() +
                         ": it has 100001 rows; a queue holds at most 100000");
    // The file still holds the last list that fit, and it still reads back.
    ASSERT_TRUE(ReadQueueFile(keeper.Path(), &read, &error)) << error.toStdString();

    QByteArray json = R"({"format": "framewright-queue", "version": 1, "rows": [)";
    // Builds kMaxQueueRows + 1 minimal rows, with the comma left off before the first one.
    for (int i = 0; i <= kMaxQueueRows; ++i) json += i ? R"(,{"source":"a"})" : R"({"source":"a"})";
    json += "]}";
    EXPECT_FALSE(QueueFromJson(json, &read, &error));
    // The reader refuses with the same wording the writer uses after its path prefix.
    EXPECT_EQ(error, "it has 100001 rows; a queue holds at most 100000");
}
