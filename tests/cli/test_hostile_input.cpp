// The command line under hostile input, run as a user would: sources that are
// not files, settings and record values far out of range, a format file whose
// extension names folders, and the signals that end a run. Nothing hangs,
// nothing is written outside the output folder, nothing is left behind.
#include "cli/CliTestSupport.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>

using fw::test::Cli;
using fw::test::Entries;
using fw::test::RunProgram;
using fw::test::TempDir;

namespace {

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

// Stored choices that the profile's encoder or container does not take fail
// the row with the message the settings dialog gives, and write nothing; the
// nearest value it takes converts.
TEST(HostileInput, ChoicesTheOutputDoesNotTakeFailTheRowAndAllowedOnesConvert) {
    REQUIRE_CLI();
    Workspace w;
    struct Case {
        int code;
        const char* keys;     // the profile's stored choices besides the refused one
        const char* refused;  // key=value
        const char* message;
        const char* allowed;  // key=value
        int rate;             // the sound's rate in the allowed one's output
    };
    const Case cases[] = {
        {200, "paraAudioEncoder=libmp3lame", "paraSampleRate=12345",
         "MP3 takes 8000-48000 Hz: ", "paraSampleRate=12000", 12000},
        {200, "paraAudioEncoder=libmp3lame", "paraSampleRate=96000",
         "MP3 takes 8000-48000 Hz: ", "paraSampleRate=48000", 48000},
        {206, "paraAudioEncoder=ac3", "paraSampleRate=22050",
         "AC-3 takes 32000-48000 Hz: 32000, 44100, 48000.", "paraSampleRate=32000", 32000},
        {100, "paraVideoEncoder=mpeg1video\nparaVideoSize=352x288\nparaAudioEncoder=mp2",
         "paraSampleRate=11025", "MP2 takes 16000-48000 Hz: ", "paraSampleRate=32000", 32000},
        {101,
         "paraVideoEncoder=mpeg2video\nparaVideoSize=720x576\nparaAudioEncoder=mp2\n"
         "paraSampleRate=22050",
         "paraAudioBitRate=192", "MP2 at 22050 Hz takes 8-160 kbit/s: ", "paraAudioBitRate=160",
         22050},
        {0, "paraVideoEncoder=swf\nparaVideoSize=320x240\nparaAudioEncoder=libmp3lame",
         "paraSampleRate=48000", "SWF takes 11025-44100 Hz: 11025, 22050, 44100.",
         "paraSampleRate=44100", 44100},
        {108,
         "paraVideoEncoder=dvvideo\nparaFrameRate=29.97\nparaAudioEncoder=pcm_s16le\n"
         "paraSampleRate=48000",
         "paraVideoSize=640x480", "DV takes 720x480, 720x576, ", "paraVideoSize=720x480", 48000},
        {108,
         "paraVideoEncoder=dvvideo\nparaFrameRate=29.97\nparaAudioEncoder=pcm_s16le\n"
         "paraVideoSize=720x480",
         "paraSampleRate=44100", "DV at 720x480 takes 48000 Hz.", "paraSampleRate=48000", 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.refused);
        const QString profile =
            QString("[settings]\nFormatCode=%1\n[formatInfo%1]\n%2\n").arg(c.code).arg(c.keys);
        w.Settings(profile + c.refused + "\n");
        auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("failed: " + w.clip + ": " + c.message)) << r.out.toStdString();
        EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();

        w.Settings(profile + c.allowed + "\n");
        r = w.Run({"convert", w.clip, "--output-dir", w.out});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        const QStringList written = Entries(w.out);
        ASSERT_EQ(written.size(), 1) << r.out.toStdString();
        const auto probe = fw::test::Ffprobe(w.out + "/" + written[0]);
        QString rate;
        for (int i = 0; probe.contains(QString("stream.%1.index").arg(i)); ++i)
            if (probe.value(QString("stream.%1.codec_type").arg(i)) == "audio")
                rate = probe.value(QString("stream.%1.sample_rate").arg(i));
        EXPECT_EQ(rate.toInt(), c.rate);
        QFile::remove(w.out + "/" + written[0]);
    }
    // The command line's own records: the output's name chooses the container.
    const auto r = w.Run({"encode", w.clip, w.out + "/x.mp3", "--out", "AudioSampleRate=96000"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("MP3 takes 8000-48000 Hz: ")) << r.err.toStdString();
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
    // An empty or dotted extension would end the name in "." or hold "..".
    for (const char* ext :
         {"mp4/../../escape", "../escape", "mp4/x", "..\\escape", "", ".", ".mp4"}) {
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

namespace {

// Whether the folder holds a name with exactly these bytes (Qt cannot list a
// name that is not UTF-8).
bool HasName(const QString& folder, const QByteArray& name) {
    struct stat st {};
    return ::lstat((QFile::encodeName(folder) + "/" + name).constData(), &st) == 0;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Formats whose muxer opens files of its own (segments and playlists,
// numbered pictures) would write them straight into place under names of
// its choosing: refused by name, before anything is written or replaced.
TEST(HostileInput, FormatsThatWriteFilesOfTheirOwnAreRefused) {
    REQUIRE_CLI();
    Workspace w;
    // What such muxers have overwritten before: fixed segment names, and the
    // names derived from a playlist's.
    const QStringList kept{"init-stream0.m4s", "chunk-stream0-00001.m4s", "x0.ts", ".x.m3u80.ts"};
    for (const QString& name : kept) {
        QFile f(w.out + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    struct Case {
        const char* output;
        const char* format;  // FileFormat, or empty to go by the name
        const char* named;
    } cases[] = {
        {"x.mpd", "dash", "'dash'"},     {"x.m3u8", "", "'hls'"},
        {"x.m3u8", "hls", "'hls'"},      {"x%d.ts", "segment", "'segment'"},
        {"img%03d.png", "", "'image2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.format);
        QStringList args{"encode", w.clip, w.out + "/" + c.output, "--out", "VideoCodec=mpeg4"};
        if (*c.format) args << "--out" << QString("FileFormat=") + c.format;
        const auto r = w.Run(args);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QString("Output format ") + c.named + " writes files of its own"))
            << r.err.toStdString();
        QStringList expected = kept;
        expected.sort();
        EXPECT_EQ(Entries(w.out), expected);
    }
    for (const QString& name : kept)
        EXPECT_EQ(ReadBytes(w.out + "/" + name), "theirs") << name.toStdString();

    // A profile whose extension makes the library pick such a format.
    w.Format("[formatInfo102]\nFormat=null\nFileExt=m3u8\n");
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    const auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("Output format 'hls' writes files of its own"))
        << r.out.toStdString();
    EXPECT_EQ(Entries(w.out).size(), kept.size());
}

// Three conversions of one file at once, with a folder that has the second
// name: each gets a file of its own, the folder is passed over, and the dry
// run never names the folder either.
TEST(HostileInput, AFolderTakesItsNameInARaceAsAFileWould) {
    REQUIRE_CLI();
    Workspace w;
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    QDir().mkpath(w.out + "/clip_(new_1).mp4");
    QProcess runs[3];
    for (QProcess& p : runs) w.Start(p, {"convert", w.clip, "--output-dir", w.out});
    for (QProcess& p : runs) {
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0)
            << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
    }
    EXPECT_EQ(Entries(w.out), (QStringList{"clip_(new).mp4", "clip_(new_1).mp4", "clip_(new_2).mp4",
                                           "clip_(new_3).mp4"}));
    EXPECT_TRUE(QFileInfo(w.out + "/clip_(new_1).mp4").isDir());

    QFile::rename(w.out + "/clip_(new).mp4", w.out + "/moved.mp4");
    QDir().rmdir(w.out + "/clip_(new_1).mp4");
    QDir().mkpath(w.out + "/clip_(new).mp4");
    const auto r = w.Run({"options", w.clip, "--output-dir", w.out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("FileName=" + w.out + "/clip_(new_1).mp4\n")) << r.out.toStdString();
}

// A profile code that no format file defines would convert with defaults
// that suit no profile (an audio-only file at a whisper of a volume).
TEST(HostileInput, AProfileNoFormatFileDefinesIsRefused) {
    REQUIRE_CLI();
    Workspace w;
    for (const char* command : {"convert", "options"}) {
        const auto r = w.Run({command, w.clip, "--profile", "999", "--output-dir", w.out});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_TRUE(r.err.contains("--profile 999: the format file defines no such profile"))
            << r.err.toStdString();
    }
    w.Settings("[settings]\nFormatCode=999\n");
    const auto r = w.Run({"convert", w.clip, "--output-dir", w.out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("failed: " + w.clip + ": The format file defines no profile 999"))
        << r.out.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty());
}

// Where the user's format file cannot be installed (here the configuration
// folder is a file, which stops root as well as anyone), the shipped one is
// read in its place: the first conversion is the shipped first profile's
// video, not sound alone.
TEST(HostileInput, TheShippedProfilesStandInWhenNoneCanBeInstalled) {
    REQUIRE_CLI();
    Workspace w;
    const QString notAFolder = w.dir.File("config-file");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const auto r = RunProgram(Cli(), {"convert", w.clip, "--output-dir", w.out}, 60000,
                              {"XDG_CONFIG_HOME=" + notAFolder, "HOME=" + w.dir.File("home")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The shipped format file")) << r.err.toStdString();
    const QStringList files = QDir(w.out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const auto probe = fw::test::Ffprobe(w.out + "/" + files[0]);
    EXPECT_EQ(probe.value("stream.0.codec_type"), "video");
    EXPECT_EQ(probe.value("stream.0.codec_name"), "h264");
}

// A name from an old disk, in Latin-1: every command reads it, the output
// carries its bytes, and the lines name it readably, whatever the locale.
TEST(HostileInput, NamesThatAreNotUtf8WorkInEveryCommand) {
    REQUIRE_CLI();
    Workspace w;
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    const QByteArray source = QFile::encodeName(w.dir.Path()) + "/lat\xe9.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(w.clip).constData(), source.constData()), 0);
    const QString shown = QString::fromUtf8("lat\xc3\xa9");
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const QString folder = w.out + "/" + locale;  // Qt could not empty it again
        QDir().mkpath(folder);
        const QByteArray out = QFile::encodeName(folder);
        QStringList env = w.Env();
        env << QString("LC_ALL=") + locale;
        auto run = [&](const QList<QByteArray>& args) {
            return fw::test::RunProgramBytes(QFile::encodeName(Cli()), args, 60000, env);
        };
        auto r = run({"probe", source});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("/" + shown + ".mp4\n")) << r.out.toStdString();

        r = run({"options", source, "--output-dir", out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("FileName=" + folder + "/" + shown + "_(new).mp4\n"))
            << r.out.toStdString();

        r = run({"convert", source, "--output-dir", out});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(shown + ".mp4 -> " + folder + "/" + shown + "_(new).mp4"))
            << r.out.toStdString();
        EXPECT_TRUE(HasName(folder, "lat\xe9_(new).mp4"));

        r = run({"encode", source, out + "/\xe9ncoded.mp4", "--out", "VideoCodec=mpeg4"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(HasName(folder, "\xe9ncoded.mp4"));

        r = run({"snapshot", source, "--time", "0.5", "-o", out + "/p\xe9.bmp"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(HasName(folder, "p\xe9.bmp"));
    }
}

TEST(HostileInput, SecondsThatAreNoNumberOfSecondsAreRefused) {
    REQUIRE_CLI();
    Workspace w;
    struct Case {
        const char* option;
        const char* value;
    } cases[] = {{"--trim-start", "nan"},   {"--trim-start", "9.3e12"}, {"--trim-start", "inf"},
                 {"--trim-start", "-1"},    {"--trim-start", "1s"},     {"--trim-length", "nan"},
                 {"--trim-length", "1e300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        const auto r = w.Run({"convert", w.clip, "--output-dir", w.out, c.option, c.value});
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.option)) << r.err.toStdString();
    }
    const auto r = w.Run({"snapshot", w.clip, "--time", "nan", "-o", w.out + "/x.bmp"});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty());
}

// A source name near the file system's limit: the output name keeps the tag
// and the extension and gives up the end of the stem.
TEST(HostileInput, ALongSourceNameIsShortenedToFit) {
    REQUIRE_CLI();
    Workspace w;
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    const QString source = w.dir.File(QString(251, 'a') + ".mp4");
    ASSERT_TRUE(QFile::copy(w.clip, source));
    const auto r = w.Run({"convert", source, "--output-dir", w.out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList files = Entries(w.out);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], QString(245, 'a') + "_(new).mp4");
}

// A folder given on the command line is the only one used: the stored
// default folder is not made on the way.
TEST(HostileInput, AnOutputFolderGivenLeavesTheDefaultFolderAlone) {
    REQUIRE_CLI();
    Workspace w;
    w.Settings(Mpeg4Settings("paraVideoSize", "160x120"));
    for (const char* command : {"options", "convert"}) {
        const auto r = w.Run({command, w.clip, "--output-dir", w.out});
        EXPECT_EQ(r.exitCode, 0) << command << r.err.toStdString();
    }
    EXPECT_TRUE(Entries(w.dir.File("home")).isEmpty())
        << Entries(w.dir.File("home")).join(' ').toStdString();
}

// snapshot -o replaces what has the name; a link there is replaced itself,
// and the file it points to stays as it was.
TEST(HostileInput, SnapshotReplacesALinkNeverItsTarget) {
    REQUIRE_CLI();
    Workspace w;
    const QString target = w.dir.File("precious.bmp");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QFile::link(target, w.out + "/x.bmp"));
    const auto r = w.Run({"snapshot", w.clip, "--time", "0.5", "-o", w.out + "/x.bmp"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(target), "keep me");
    const QFileInfo written(w.out + "/x.bmp");
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(ReadBytes(written.filePath()).startsWith("BM"));
    EXPECT_EQ(Entries(w.out), QStringList{"x.bmp"});
}

// Work whose pictures cannot fit in the free memory is refused before it
// starts, with the figures. The free memory is set by an address-space limit
// (prlimit), which the sanitizers' own reservations would exceed.
TEST(HostileInput, WorkThatCannotFitInTheFreeMemoryIsRefusedWithTheFigure) {
    REQUIRE_CLI();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    Workspace w;
    const QString picture = w.dir.File("huge.png");
    const auto made =
        RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                              "color=c=gray:s=12000x12000", "-frames:v", "1", picture});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    auto limited = [&](const QStringList& args) {
        return RunProgram("prlimit", QStringList{"--as=1500000000", Cli()} + args, 60000, w.Env());
    };
    if (limited({"--help"}).exitCode != 0) GTEST_SKIP() << "prlimit cannot run the program here";

    auto r = limited({"encode", w.clip, w.out + "/big.mp4", "--out", "VideoCodec=libx264", "--out",
                      "FrameSize=8192x8192"});
    const QRegularExpression figures(
        " needs about [0-9.]+ GB of memory, but only [0-9.]+ [MG]B are free");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("A conversion to 8192x8192 with libx264 needs about"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(figures)) << r.err.toStdString();
    r = limited({"snapshot", picture, "--time", "0", "-o", w.out + "/x.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("A snapshot of a 12000x12000 picture needs about"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(figures)) << r.err.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(' ').toStdString();

    // Work of the usual size goes on under the same limit.
    r = limited({"encode", w.clip, w.out + "/small.mp4", "--out", "VideoCodec=libx264"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}
