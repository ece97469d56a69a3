// The task list as a queue: File > Save Queue, then the command line's
// convert --queue gives exactly the window's files; a list left by a session
// that did not end is offered back at the next start, and only its rows not
// yet converted convert, also after the program was killed mid-batch; an
// unreadable one is set aside, never overwritten.
#include "BatchFixture.h"

#include "app/WinTaskList.h"
#include "jobs/QueueFile.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QProcessEnvironment>

namespace fw::test {
namespace {

QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

class QueueTest : public BatchTest {
  protected:
    QString StateFile() const { return dir.File("state/framewright/queue.json"); }

    // The rows of the kept list marked converted; -1 while it cannot be read.
    int ConvertedInStateFile(int* rows = nullptr) const {
        TQueue queue;
        QString error;
        if (!ReadQueueFile(StateFile(), &queue, &error)) return -1;
        if (rows) *rows = queue.Rows.size();
        int converted = 0;
        for (const TTaskRow& r : queue.Rows) converted += r.Outcome == TRowOutcome::Converted;
        return converted;
    }
};

// The program itself, on the same X server, with the test's folders.
class ProgramOnServer {
  public:
    ProgramOnServer(const TempDir& dir, const QStringList& files) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.File("config"));
        env.insert("HOME", dir.File("home"));
        env.insert("XDG_STATE_HOME", dir.File("state"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("SDL_AUDIODRIVER", "dummy");
        process.setProcessEnvironment(env);
        process.start(BuiltProgram("framewright"), files);
    }
    ~ProgramOnServer() {
        process.kill();
        process.waitForFinished(5000);
    }
    // Types keys into the program's visible window.
    bool TypeKeys(const QString& keys) {
        const auto found = RunProgram(
            "xdotool", {"search", "--onlyvisible", "--pid", QString::number(process.processId())},
            10000);
        const QStringList windows = found.out.split('\n', Qt::SkipEmptyParts);
        if (windows.isEmpty()) return false;
        return RunProgram(
                   "xdotool",
                   {"windowfocus", "--sync", windows.last(), "key", "--clearmodifiers", keys},
                   10000)
                   .exitCode == 0;
    }
    QProcess process;
};

TEST_F(QueueTest, ConvertOfASavedQueueGivesTheWindowsFiles) {
    IniFile ini = Settings();
    ini.WriteValues("formatInfo102", {{"paraVideoSize", "176x144"}, {"iVideoSize", "-1"}});
    const QString a = Clip("a.mp4", 3.0, 320, 240);
    const QString b = Clip("b.mkv", 2.0);
    StartWindow();
    frm->AddFiles({a, b});
    ASSERT_EQ(frm->Tasks().Count(), 2);
    TlvFilesRecord& rec = frm->Tasks().Row(0).Record;
    rec.TrimStart = 500'000;
    rec.TrimLength = 1'500'000;
    rec.CropTop = rec.CropBottom = 16;
    rec.CropLeft = rec.CropRight = 8;
    rec.Brightness = 320;
    effects::TWmRec item;
    item.Text = "queue";
    item.TextLeft = 10, item.TextTop = 10, item.TextWidth = 120, item.TextHeight = 40;
    rec.WaterMarks = {item};
    frm->RefreshList();

    prompts.PushSaveFile(dir.File("saved.json"));
    Action("SaveQueue1")->trigger();
    ASSERT_TRUE(QFileInfo(dir.File("saved.json")).isFile());
    EXPECT_TRUE(prompts.messages.isEmpty());
    PressStart();
    ASSERT_EQ(Outputs(), QStringList({"a_(new).mp4", "b_(new).mp4"}));

    // Another configuration altogether: the queue brings its own profile.
    QDir().mkpath(dir.File("elsewhere"));
    const auto r = RunProgram(
        BuiltProgram("framewright-cli"),
        {"convert", "--queue", dir.File("saved.json"), "--output-dir", dir.File("cli")}, 180000,
        {"XDG_CONFIG_HOME=" + dir.File("elsewhere"), "HOME=" + dir.File("home")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(QDir(dir.File("cli")).entryList(QDir::Files, QDir::Name), Outputs());
    for (const QString& name : Outputs()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Digest(dir.File("cli/" + name)), Digest(dir.File("out/" + name)));
    }
    const auto probe = Ffprobe(dir.File("cli/a_(new).mp4"));
    EXPECT_EQ(probe.value("stream.0.width"), "176");
    EXPECT_NEAR(probe.value("format.duration").toDouble(), 1.5, 0.1);
}

TEST_F(QueueTest, AListLeftByASessionThatDidNotEndIsOfferedBack) {
    const QString a = Clip("a.mp4", 1.0);
    const QString b = Clip("b.mp4", 1.0);
    TQueue left;
    for (const QString& source : {a, b, dir.File("gone.mp4")}) {
        TTaskRow row;
        row.Caption = source;
        row.Record.SourceFile = source;
        row.Record.ZoomMode = "lbox";
        left.Rows << row;
    }
    left.Rows[0].Outcome = TRowOutcome::Converted;
    QDir().mkpath(dir.File("state/framewright"));
    QString error;
    ASSERT_TRUE(WriteQueueFile(StateFile(), left, &error)) << error.toStdString();

    StartWindow();
    ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages[0].text,
              "The last session ended without closing its task list (3 files, 2 not converted "
              "yet).\nRestore it?");
    ASSERT_EQ(frm->Tasks().Count(), 3);
    EXPECT_FALSE(frm->Tasks().Row(0).Checked);
    EXPECT_EQ(frm->lvFiles->model()->index(0, 4).data().toString(), "100%");
    EXPECT_EQ(frm->lvFiles->model()->index(2, 4).data().toString(), "Missing");
    EXPECT_TRUE(Find<QToolButton>("btnStart")->isEnabled());

    PressStart();
    EXPECT_EQ(Outputs(), QStringList{"b_(new).mp4"});  // only what was not converted yet
    EXPECT_EQ(frm->Tasks().Row(2).Progress, "Failed");
    TQueue kept;
    ASSERT_TRUE(ReadQueueFile(StateFile(), &kept, &error)) << error.toStdString();
    EXPECT_EQ(kept.Rows[1].Outcome, TRowOutcome::Converted);
    EXPECT_EQ(kept.Rows[1].OutputFile, dir.File("out/b_(new).mp4"));

    // A normal end leaves nothing to offer.
    frm->close();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(QFileInfo::exists(StateFile()));
}

// The program is killed (SIGKILL) while a batch converts, one file at a
// time; the next start offers the list back and converts only the rows the
// killed run had not finished, leaving their finished files alone.
TEST_F(QueueTest, XServerAfterAKillMidBatchOnlyTheRowsNotDoneConvert) {
    if (!OnXServer()) GTEST_SKIP() << "ctest runs it as GuiXServer under xvfb-run with xcb";
    Set("simultaneous", "1");
    const QStringList clips = {Clip("a.mp4", 1.0), Clip("b.mkv", 10.0, 640, 480),
                               Clip("c.mp4", 10.0, 640, 480), Clip("d.mkv", 10.0, 640, 480)};
    QList<QDateTime> finishedAt;
    {
        ProgramOnServer program(dir, clips);
        int rows = 0;
        ASSERT_TRUE(WaitUntil([&] { return ConvertedInStateFile(&rows) >= 0 && rows == 4; }, 30000))
            << "the program did not keep its list";
        ASSERT_TRUE(WaitUntil([&] { return program.TypeKeys("alt+s"); }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return ConvertedInStateFile() >= 1; }, 60000))
            << "the batch did not start";
        program.process.kill();
        ASSERT_TRUE(program.process.waitForFinished(10000));
    }
    const int converted = ConvertedInStateFile();
    ASSERT_GE(converted, 1);
    ASSERT_LT(converted, 4) << "the batch ended before the kill";
    // Only finished files have a name; the one being written had none.
    ASSERT_EQ(Outputs().size(), converted);
    for (const QString& name : Outputs())
        finishedAt << QFileInfo(dir.File("out/" + name)).lastModified();

    StartWindow();
    ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages[0].text,
              QString("The last session ended without closing its task list (4 files, %1 not "
                      "converted yet).\nRestore it?")
                  .arg(4 - converted));
    ASSERT_EQ(frm->Tasks().Count(), 4);
    PressStart();

    // Each source once: a row converted again would have taken the next free name.
    EXPECT_EQ(QDir(dir.File("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a_(new).mp4", "b_(new).mp4", "c_(new).mp4", "d_(new).mp4"}));
    for (int i = 0; i < converted; ++i)
        EXPECT_EQ(QFileInfo(dir.File("out/" + Outputs()[i])).lastModified(), finishedAt[i]);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(frm->Tasks().Row(r).Progress, "100%") << r;
    EXPECT_EQ(ConvertedInStateFile(), 4);
}

TEST_F(QueueTest, AnUnreadableListIsSetAsideAndAQueueThatCannotBeOpenedChangesNothing) {
    QDir().mkpath(dir.File("state/framewright"));
    const QByteArray damaged = "{\"format\": \"framewright-queue\", \"version\": 1, \"rows\": [";
    WriteText(StateFile(), damaged);
    StartWindow();
    ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.isEmpty(); }));
    const QString aside = StateFile() + ".unreadable";
    EXPECT_TRUE(prompts.messages[0].text.startsWith("The queue " + StateFile() + " cannot be read"))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.endsWith("It is kept as " + aside + "."));
    EXPECT_EQ(ReadText(aside), damaged);
    EXPECT_EQ(frm->Tasks().Count(), 0);

    AppendRows({dir.File("x.mp4")});
    WriteText(dir.File("other.json"), "not json");
    prompts.PushFiles({dir.File("other.json")});
    Action("OpenQueue1")->trigger();
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].text.contains("it is not JSON"));
    EXPECT_EQ(frm->Tasks().Count(), 1);
    EXPECT_EQ(ReadText(dir.File("other.json")), "not json");
}

}  // namespace
}  // namespace fw::test
