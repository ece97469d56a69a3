// convert with several files at once (--jobs), its machine-readable progress
// (--progress json), a saved queue (--queue) and its exit codes, run as a
// script would run them.
#include "cli/CliTestSupport.h"
#include "common/AppTestEnv.h"
#include "common/TestSupport.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using fw::test::Cli;
using fw::test::Entries;
using fw::test::TempDir;

namespace {

// A private configuration and home, an output folder, and the MPEG-4 profile
// with its smallest frame as the current one.
struct Workspace {
    TempDir dir;
    QString out = dir.File("out");
    Workspace() {
        QDir().mkpath(dir.File("config"));
        QDir().mkpath(dir.File("home"));
        QDir().mkpath(out);
        QFile f(dir.File("config/orvextarnwellconverter.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("[settings]\nFormatCode=102\nOutPutDir=%1\n").arg(out).toUtf8());
    }
    QString Clip(const QString& name, double seconds, int width = 160, int height = 120) const {
        return fw::test::MakeClip(dir.File(name),
                                  {.width = width, .height = height, .seconds = seconds});
    }
    QStringList Env() const {
        return {"XDG_CONFIG_HOME=" + dir.File("config"), "HOME=" + dir.File("home")};
    }
    fw::test::ProgramResult Run(const QStringList& args) const {
        return fw::test::RunProgram(Cli(), args, 180000, Env());
    }
    void Start(QProcess& p, const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : Env()) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(env);
        p.start(Cli(), args);
    }
};

QList<QJsonObject> JsonLines(const QString& out) {
    QList<QJsonObject> lines;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &e);
        EXPECT_TRUE(doc.isObject()) << "not a JSON object: " << line.toStdString();
        lines << doc.object();
    }
    return lines;
}

double Duration(const QString& file) {
    return fw::test::Ffprobe(file).value("format.duration").toDouble();
}

}  // namespace

TEST(ConvertBatch, TwoAtATimeWithOneJsonObjectPerLine) {
    REQUIRE_CLI();
    Workspace w;
    const QString a = w.Clip("a.mp4", 12, 640, 480);
    const QString b = w.Clip("b.mp4", 12, 640, 480);
    const QString c = w.Clip("c.mp4", 1);
    const QString broken = w.dir.File("broken.mp4");
    QFile(broken).open(QIODevice::WriteOnly);  // empty: the engine cannot open it
    const auto r = w.Run({"convert", a, b, c, broken, "--jobs", "2", "--progress", "json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();  // one file failed
    EXPECT_TRUE(r.err.contains("converting 3 files, 2 at a time")) << r.err.toStdString();

    const QList<QJsonObject> lines = JsonLines(r.out);
    QMap<QString, QStringList> states;
    int firstDoneLine = -1, secondFileRunningLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject& o = lines[i];
        for (const char* key :
             {"file", "state", "percent", "outputTime", "speed", "timeLeft", "output", "error"})
            EXPECT_TRUE(o.contains(key)) << key;
        const QString file = o.value("file").toString();
        const QString state = o.value("state").toString();
        if (states[file].isEmpty() || states[file].last() != state) states[file] << state;
        if (state == "done" && firstDoneLine < 0) firstDoneLine = i;
        if (state == "running" && file == b && secondFileRunningLine < 0) secondFileRunningLine = i;
        if (state == "running") {
            EXPECT_GE(o.value("percent").toInt(-1), 0);
            EXPECT_TRUE(o.value("outputTime").isDouble());
        }
        if (state == "done") {
            EXPECT_EQ(o.value("percent").toInt(), 100);
            EXPECT_TRUE(QFileInfo(o.value("output").toString()).isFile());
            EXPECT_TRUE(o.value("error").isNull());
        }
    }
    for (const QString& f : {a, b, c})
        EXPECT_EQ(states[f], QStringList({"waiting", "running", "done"})) << f.toStdString();
    ASSERT_EQ(states[broken], QStringList{"failed"});
    // The second file was under way before the first was done.
    EXPECT_GE(secondFileRunningLine, 0);
    EXPECT_LT(secondFileRunningLine, firstDoneLine);
    EXPECT_EQ(QDir(w.out).entryList(QDir::Files).size(), 3);
    EXPECT_NEAR(Duration(w.out + "/a_(new).mp4"), 12.0, 0.1);
}

TEST(ConvertBatch, ExitCodesForUsageAndInterruption) {
    REQUIRE_CLI();
    Workspace w;
    const QString clip = w.Clip("clip.mp4", 1);
    for (const QStringList& args :
         QList<QStringList>{{"convert"},
                            {"convert", clip, "--queue", w.dir.File("q.json")},
                            {"convert", "--queue", w.dir.File("q.json"), "--trim-start", "1"},
                            {"convert", "--queue", w.dir.File("q.json"), "--brightness", "300"},
                            {"convert", clip, "--jobs", "0"},
                            {"convert", clip, "--jobs", "many"},
                            {"convert", clip, "--progress", "xml"},
                            {"convert", "--queue", w.dir.File("missing.json")}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = w.Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(Entries(w.out).isEmpty());
    }

    // Ctrl+C with two conversions under way: 130, and neither leaves a file.
    const QString long1 = w.Clip("long1.mp4", 30, 640, 480);
    const QString long2 = w.Clip("long2.mp4", 30, 640, 480);
    QProcess p;
    w.Start(p, {"convert", long1, long2, "--jobs", "2", "--progress", "json"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray seen;
    for (int i = 0; i < 600 && !seen.contains("\"state\":\"running\""); ++i) {
        p.waitForReadyRead(100);
        seen += p.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("\"state\":\"running\"")) << seen.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    seen += p.readAllStandardOutput();
    EXPECT_EQ(JsonLines(QString::fromUtf8(seen)).last().value("state").toString(), "stopped");
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();
}

// A queue carries its files, their edits and its own profile: the settings of
// the machine that runs it do not change the result. Rows already converted
// are left; a row whose source is gone fails and the rest goes on.
TEST(ConvertBatch, AQueueRunsWithItsOwnProfileAndEdits) {
    REQUIRE_CLI();
    Workspace w;
    const QString a = w.Clip("a.mp4", 4, 320, 240);
    const QString done = w.Clip("done.mp4", 1);
    // The shipped H.264 profile, writing ".mkv" names, with a stored frame size.
    const fw::IniFile shipped(FW_SOURCE_DIR "/data/orvextarnwellformat.ini");
    QJsonObject definition;
    for (const QString& key : shipped.ReadSection("formatInfo103"))
        definition[key] = shipped.ReadString("formatInfo103", key, "");
    definition["FileExt"] = "mkv";
    QJsonObject profile{
        {"code", 103},
        {"choices", QJsonObject{{"paraVideoSize", "176x144"}, {"iVideoSize", "-1"}}},
        {"definition", definition}};
    QJsonArray rows{
        QJsonObject{{"source", a}, {"trimStart", 1000000}, {"trimLength", 2000000}},
        QJsonObject{{"source", done}, {"state", "done"}},
        QJsonObject{{"source", w.dir.File("gone.mp4")}},
    };
    const QString queue = w.dir.File("queue.json");
    QFile f(queue);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"format", "framewright-queue"},
                                      {"version", 1},
                                      {"profile", profile},
                                      {"outputFolder", w.dir.File("queue out")},
                                      {"rows", rows}})
                .toJson());
    f.close();
    const QByteArray before = [&] {
        QFile q(queue);
        q.open(QIODevice::ReadOnly);
        return q.readAll();
    }();

    const auto r = w.Run({"convert", "--queue", queue});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("failed: " + w.dir.File("gone.mp4"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(done));
    const QString output = w.dir.File("queue out/a_(new).mkv");
    ASSERT_TRUE(r.out.contains(a + " -> " + output)) << r.out.toStdString();
    const auto probe = fw::test::Ffprobe(output);
    EXPECT_EQ(probe.value("stream.0.codec_name"), "h264");
    EXPECT_EQ(probe.value("stream.0.width"), "176");
    EXPECT_NEAR(Duration(output), 2.0, 0.1);
    EXPECT_TRUE(Entries(w.out).isEmpty());  // the settings' folder is not the queue's

    // --output-dir moves it; the queue file itself is never written.
    const auto moved = w.Run({"convert", "--queue", queue, "--output-dir", w.out});
    EXPECT_TRUE(QFileInfo(w.out + "/a_(new).mkv").isFile()) << moved.out.toStdString();
    QFile q(queue);
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_EQ(q.readAll(), before);

    // A damaged queue: refused with the reason, left as it is.
    QFile damaged(queue);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(before.left(before.size() / 2));
    damaged.close();
    const auto refused = w.Run({"convert", "--queue", queue});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("The queue " + queue + " cannot be read: it is not JSON"))
        << refused.err.toStdString();
}

// A stored output folder that cannot be made (its disk is not mounted, here
// a file stands where a parent folder should be): options shows the default
// folder and makes nothing; convert writes there for this run and says so.
// Neither stores the default folder in place of the user's.
TEST(ConvertBatch, AnUnusableStoredFolderFallsBackForTheRunOnly) {
    REQUIRE_CLI();
    Workspace w;
    const QString clip = w.Clip("clip.mp4", 1);
    fw::test::WriteText(w.dir.File("unmounted"), "a file, not a folder");
    const QString settings = w.dir.File("config/orvextarnwellconverter.ini");
    fw::test::WriteText(settings, "[settings]\nFormatCode=102\nOutPutDir=" +
                                      w.dir.File("unmounted/videos").toUtf8() + "\n");
    const QByteArray before = fw::test::ReadText(settings);
    const QString fallback = w.dir.File("home/framewright");

    auto r = w.Run({"options", clip});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("FileName=" + fallback + "/clip_(new).mp4")) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fallback));
    EXPECT_EQ(fw::test::ReadText(settings), before);

    r = w.Run({"convert", clip});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the files go to " + fallback + " for this run only"))
        << r.err.toStdString();
    EXPECT_EQ(Entries(fallback), QStringList{"clip_(new).mp4"});
    EXPECT_EQ(fw::test::ReadText(settings), before);
}

// In text, every file gets its line on standard output, one that cannot be
// read too.
TEST(ConvertBatch, TextModeGivesEveryFileALineOnStandardOutput) {
    REQUIRE_CLI();
    Workspace w;
    const QString clip = w.Clip("clip.mp4", 1);
    const QString junk = w.dir.File("junk.mp4");
    fw::test::WriteText(junk, QByteArray(4096, 'x'));
    const auto r = w.Run({"convert", junk, clip});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("skipped: " + junk + ": ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], clip + " -> " + w.out + "/clip_(new).mp4");
}
