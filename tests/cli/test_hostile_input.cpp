// The command line under hostile input, run as a user would: sources that are
// not files, settings and record values far out of range, a format file whose
// extension names folders, and the signals that end a run. Nothing hangs,
// nothing is written outside the output folder, nothing is left behind.
#include "common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

using fw::test::RunProgram;
using fw::test::TempDir;

namespace {

QString Cli() {
    return fw::test::BuiltProgram("framewright-cli");
}

#define REQUIRE_CLI() \
    if (!QFileInfo(Cli()).isExecutable()) GTEST_SKIP() << "framewright-cli is not built"

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// A private configuration and home folder, an output folder and a source clip.
struct Workspace {
    TempDir dir;
    QString config = dir.File("config");
    QString out = dir.File("out");
    QString clip;

    explicit Workspace(const fw::test::ClipSpec& spec = Small()) {
        QDir().mkpath(config);
        QDir().mkpath(dir.File("home"));
        QDir().mkpath(out);
        clip = fw::test::MakeClip(dir.File("clip.mp4"), spec);
    }
    static fw::test::ClipSpec Small() {
        fw::test::ClipSpec s;
        s.width = 160;
        s.height = 120;
        s.seconds = 1;
        return s;
    }
    QStringList Env() const { return {"XDG_CONFIG_HOME=" + config, "HOME=" + dir.File("home")}; }
    void Write(const QString& name, const QString& text) const {
        QFile f(config + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    void Settings(const QString& text) const { Write("orvextarnwellconverter.ini", text); }
    void Format(const QString& text) const { Write("orvextarnwellformat.ini", text); }
    fw::test::ProgramResult Run(const QStringList& args, int timeoutMs = 60000) const {
        return RunProgram(Cli(), args, timeoutMs, Env());
    }
    QProcess* Start(QProcess& p, const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : Env()) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(env);
        p.start(Cli(), args);
        return &p;
    }
};

// The MPEG-4 + AAC profile with a small frame and one stored key changed.
QString Mpeg4Settings(const QString& key, const QString& value) {
    QMap<QString, QString> keys{
        {"paraVideoEncoder", "mpeg4"}, {"paraAudioEncoder", "aac"}, {"paraVideoSize", "160x120"}};
    keys[key] = value;
    QString text = "[settings]\nFormatCode=102\n[formatInfo102]\n";
    for (auto it = keys.begin(); it != keys.end(); ++it) text += it.key() + "=" + it.value() + "\n";
    return text;
}

// Three frames 50 minutes apart, real gaps of the file: at 240 frames a
// second (Mpeg4Settings("paraFrameRate", "240")) the frame-rate stage fills
// each with 720000 copies of one frame, about a minute of work that one input
// frame sets off.
QString MakeGapClip(const Workspace& w) {
    const QString clip = w.dir.File("gaps.mkv");
    const auto made =
        RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=160x120:rate=1:duration=3", "-vf", "setpts=N*3000/TB",
                              "-fps_mode", "passthrough", "-c:v", "mpeg4", clip});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return clip;
}

// Starts `convert` of the gap clip at 240 frames a second (one frame becomes
// hundreds of thousands) and waits until it writes its output.
void StartGapConversion(Workspace& w, QProcess& p) {
    const QString clip = MakeGapClip(w);
    w.Settings(Mpeg4Settings("paraFrameRate", "240"));
    w.Start(p, {"convert", clip, "--output-dir", w.out});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(fw::test::WaitUntilWritingInto(p.processId(), w.out)) << "nothing was written";
}

}  // namespace

TEST(HostileInput, PipesAndDevicesAreRefusedAtOnce) {
    REQUIRE_CLI();
    Workspace w;
    const QString pipe = w.dir.File("pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::pair<QString, const char*> sources[] = {{pipe, "is a named pipe"},
                                                       {"/dev/zero", "is a character device"}};
    for (const auto& [source, why] : sources) {
        const QStringList commands[] = {
            {"probe", source},
            {"encode", source, w.out + "/x.mp4"},
            {"snapshot", source, "--time", "0", "-o", w.out + "/x.bmp"},
            {"convert", source, "--output-dir", w.out},
        };
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(' ').toStdString());
            // Reading either would never end: a time-out here is the failure.
            const auto r = w.Run(args, 30000);
            EXPECT_FALSE(r.crashed) << r.err.toStdString();
            EXPECT_NE(r.exitCode, 0);
            EXPECT_TRUE((r.out + r.err).contains(why)) << (r.out + r.err).toStdString();
        }
    }
    // A watermark picture is a source too.
    const auto r =
        w.Run({"snapshot", w.clip, "--time", "0", "-o", w.out + "/x.bmp", "--image", pipe}, 30000);
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("cannot be read as a BMP picture")) << r.err.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();
}

TEST(HostileInput, OutOfRangeSettingsFailTheRowWithTheKeyAndRange) {
    REQUIRE_CLI();
    Workspace w;
    struct Case {
        const char* key;
        const char* value;
        const char* range;
    };
    const Case cases[] = {
        {"paraVideoSize", "16000x16000", "2x2 to 8191x8191 for mpeg4"},
        {"paraVideoSize", "-320x240", "2x2 to 8191x8191"},
        {"paraVolume", "2147483647", "0 to 2560"},
        {"paraVolume", "-1", "0 to 2560"},
        {"paraFrameRate", "100000", "1 to 240"},
        {"paraFrameRate", "-25", "1 to 240"},
        {"paraVideoBitRate", "99999999999", "1 to 100000 kbit/s"},
        {"paraAudioBitRate", "100000", "8 to 1536 kbit/s for aac"},
        {"paraSampleRate", "2147483647", "8000 to 192000 Hz"},
        {"paraChannel", "100000", "1 to 8"},
    };
    for (const Case& c : cases) {
        const QString setting = QString("%1=%2").arg(c.key, c.value);
        SCOPED_TRACE(setting.toStdString());
        w.Settings(Mpeg4Settings(c.key, c.value));
        const auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
        EXPECT_FALSE(r.crashed) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        const QString line = "failed: " + w.clip + ": " + setting + " is out of range: ";
        EXPECT_TRUE(r.out.contains(line)) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.range)) << r.out.toStdString();
        EXPECT_TRUE(Entries(w.out).isEmpty());
    }
}

TEST(HostileInput, OutOfRangeRecordFieldsAreRefusedByEncode) {
    REQUIRE_CLI();
    Workspace w;
    const std::pair<const char*, const char*> cases[] = {
        {"FrameSize=16000x16000", "FrameSize=16000x16000 is out of range"},
        {"FrameRate=100000", "FrameRate=100000 is out of range"},
        {"AudioVolume=2147483647", "AudioVolume=2147483647 is out of range"},
        {"VideoBitrate=2000000000", "VideoBitrate=2000000000 is out of range"},
        {"AudioBitrate=100000000", "AudioBitrate=100000000 is out of range"},
        {"AudioSampleRate=2147483647", "AudioSampleRate=2147483647 is out of range"},
        {"AudioChannels=1000", "AudioChannels=1000 is out of range"},
        {"ExtOptions=r=100000", "r=100000 is out of range"},
        {"ExtOptions=s=9000x100", "s=9000x100 is out of range"},
    };
    for (const auto& [field, message] : cases) {
        SCOPED_TRACE(field);
        const auto r = w.Run(
            {"encode", w.clip, w.out + "/x.mp4", "--out", "VideoCodec=mpeg4", "--out", field});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    }
    EXPECT_TRUE(Entries(w.out).isEmpty());
}

TEST(HostileInput, AnExtensionThatNamesFoldersIsRefused) {
    REQUIRE_CLI();
    for (const char* ext : {"mp4/../../escape", "../escape", "mp4/x", "..\\escape"}) {
        SCOPED_TRACE(ext);
        Workspace w;
        w.Format(QString("[formatInfo102]\nFormat=mp4\nFileExt=%1\n").arg(ext));
        w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
        const QStringList before = Entries(w.dir.Path());
        const auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("failed: " + w.clip + ": ")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("is not a plain file extension")) << r.out.toStdString();
        EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();
        EXPECT_EQ(Entries(w.dir.Path()), before);
    }
}

// A run ended by a signal stops cleanly: no output and no temporary file.
TEST(HostileInput, HangUpAndTerminateCancelAndLeaveNothing) {
    REQUIRE_CLI();
    fw::test::ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 60;
    Workspace w(spec);
    struct Case {
        const char* command;
        int signal;
    };
    for (const Case c :
         {Case{"encode", SIGHUP}, Case{"encode", SIGTERM}, Case{"convert", SIGHUP}}) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.signal));
        QStringList args{c.command, w.clip};
        if (QString(c.command) == "encode")
            args << w.out + "/out.mp4"
                 << "--out"
                 << "VideoCodec=libx264";
        else
            args << "--profile"
                 << "103"
                 << "--output-dir" << w.out;
        QProcess p;
        w.Start(p, args);
        ASSERT_TRUE(p.waitForStarted());
        // Signal once the conversion is writing.
        ASSERT_TRUE(fw::test::WaitUntilWritingInto(p.processId(), w.out)) << "nothing was written";
        QThread::msleep(300);
        ::kill(pid_t(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), QString(c.command) == "convert" ? 130 : 1);  // convert: interrupted
        EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();
    }
}

// A conversion killed outright leaves nothing that the next run into the same
// folder would keep: after it, only the finished outputs are there.
TEST(HostileInput, AKilledConversionLeavesTheFolderCleanForTheNextRun) {
    REQUIRE_CLI();
    Workspace w;
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(StartGapConversion(w, p));
    QThread::msleep(300);
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(10000));

    const auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList left = Entries(w.out);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith("clip_(new).")) << left[0].toStdString();
}

// A full disk is named as such, with the file that could not be written, and
// nothing is left on it. The disk is a small memory file system mounted in a
// namespace of the run's own, which needs no privilege where the system
// allows user namespaces.
TEST(HostileInput, AFullDiskSaysSoAndLeavesNothing) {
    REQUIRE_CLI();
    Workspace w;
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    const QString script =
        "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 99\n"
        "\"$2\" convert \"$3\" --output-dir \"$1\"\n"
        "echo \"exit=$?\"\n"
        "ls -A \"$1\"\n";
    const auto r = RunProgram(
        "unshare", {"--map-root-user", "--mount", "sh", "-c", script, "sh", w.out, Cli(), w.clip},
        60000, w.Env());
    if (r.exitCode == 99 || r.exitCode == 1 || r.exitCode == -1)
        GTEST_SKIP() << "cannot mount a small file system in a namespace of its own here: "
                     << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(
        lines[0].contains("No space left on device while writing " + w.out + "/clip_(new)."))
        << r.out.toStdString();
    EXPECT_EQ(lines.mid(1), QStringList{"exit=1"}) << r.out.toStdString();
}

// The file a corrupted time stamp makes look a day long.
TEST(RunawayFixture, LooksADayLong) {
    TempDir dir;
    const QString clip = fw::test::MakeTimeStampJumpClip(dir.File("jump.mpg"));
    const double seconds = fw::test::Ffprobe(clip).value("format.duration").toDouble();
    EXPECT_GT(seconds, 23 * 3600.0);
    EXPECT_LT(seconds, 24 * 3600.0);
}

// A corrupted time stamp no longer makes the conversion fill the day it
// seems to span.
TEST(RunawayFixture, ConversionEndsInSecondsWithASaneDuration) {
    REQUIRE_CLI();
    Workspace w;
    const QString clip = fw::test::MakeTimeStampJumpClip(w.dir.File("jump.mpg"));
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    const auto r = w.Run({"convert", clip, "--output-dir", w.out}, 60000);
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList files = QDir(w.out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const auto probe = fw::test::Ffprobe(w.out + "/" + files[0]);
    const double seconds = probe.value("format.duration").toDouble();
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
    // Its picture too: the damaged first frame must not cost the video stream.
    QStringList types;
    for (const QString i : {"0", "1"}) types << probe.value("stream." + i + ".codec_type");
    types.sort();
    EXPECT_EQ(types, (QStringList{"audio", "video"}));
    for (const QString i : {"0", "1"}) {
        if (probe.value("stream." + i + ".codec_type") == "video") {
            EXPECT_GT(probe.value("stream." + i + ".nb_frames").toInt(), 50);
        }
    }
}

// Ctrl+C stops a conversion in the middle of a gap that one frame fills with
// copies (the loops that make them read the stop flag).
TEST(RunawayFixture, InterruptStopsTheConversion) {
    REQUIRE_CLI();
    Workspace w;
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(StartGapConversion(w, p));
    QThread::msleep(500);
    ::kill(pid_t(p.processId()), SIGINT);
    // Filling one gap takes far longer.
    const bool ended = p.waitForFinished(10000);
    if (!ended) p.kill(), p.waitForFinished(5000);
    ASSERT_TRUE(ended) << "the conversion ignored Ctrl+C";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();
}
