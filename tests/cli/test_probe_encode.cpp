// framewright-cli probe and encode, run as a user would.
#include "engine/EngineTestUtil.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using fw::test::BuiltProgram;
using fw::test::RunProgram;
using fw::test::SharedClips;
using fw::test::TempDir;

namespace {

QString Cli() {
    return BuiltProgram("framewright-cli");
}

// The suite's target depends on the program: a missing one is a failure.
#define REQUIRE_CLI() ASSERT_TRUE(QFileInfo(Cli()).isExecutable()) << "framewright-cli is not built"

}  // namespace

// Probe prints readable text by default, so this first run only checks that it exits with 0 and
// names the container format and video codec.
TEST(CliProbe, TextJsonAndErrors) {
    REQUIRE_CLI();
    auto r = RunProgram(Cli(), {"probe", SharedClips().av});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Format Name: mov,mp4")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Video: mpeg4"));

    // With --json the same facts come as one object with File, Video and Audio sections; Duration
    // passes anywhere from 1.9e6 to 2.1e6, since it is checked against 2e6 within 1e5.
    r = RunProgram(Cli(), {"probe", SharedClips().av, "--json"});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(doc["Video"].toObject()["Width"].toInt(), 320);
    EXPECT_EQ(doc["Audio"].toObject()["SampleRate"].toInt(), 44100);
    EXPECT_NEAR(doc["File"].toObject()["Duration"].toDouble(), 2e6, 1e5);

    // A missing input is a runtime failure, so it exits with 1 rather than the usage code 2.
    r = RunProgram(Cli(), {"probe", "/no/such/file.flv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No such file")) << r.err.toStdString();
}

TEST(CliEncode, ConvertsWithRecordFieldsAndReportsTheResult) {
    REQUIRE_CLI();
    TempDir dir;
    const QString out = dir.File("out.mkv");
    // Each --out sets one output field and each --in one input field, written Name=value; starting
    // at StartTime 1000000 in a source whose Duration is about 2e6 is why the output is expected
    // to last about one second.
    auto r = RunProgram(Cli(), {"encode", SharedClips().av, out, "--out", "VideoCodec=mpeg4",
                                "--out", "FrameSize=160x120", "--out", "AudioBitrate=64000",
                                "--out", "AudioSampleRate=22050", "--in", "StartTime=1000000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Finished: " + out);  // no progress line off a terminal
    // Ffprobe gives flat keys such as stream.0.width, so stream 0 must be the video and stream 1
    // the audio.
    const auto probe = fw::test::Ffprobe(out);
    EXPECT_EQ(probe.value("stream.0.width"), "160");
    EXPECT_EQ(probe.value("stream.1.sample_rate"), "22050");
    EXPECT_NEAR(probe.value("format.duration").toDouble(), 1.0, 0.1);

    // The same output again: refused, the file stays.
    const qint64 size = QFileInfo(out).size();
    // The size is taken before this run, so an unchanged size shows the refused encode left the
    // existing file alone.
    r = RunProgram(Cli(), {"encode", SharedClips().av, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(out).size(), size);
}

TEST(CliEncode, UsageErrorsExitWithTwo) {
    REQUIRE_CLI();
    TempDir dir;
    // An unknown field, a non-numeric value, a field without '=' and a missing output path must
    // each exit with 2.
    const QStringList bad[] = {
        {"encode", SharedClips().av, dir.File("a.mp4"), "--out", "NoSuchField=1"},
        {"encode", SharedClips().av, dir.File("a.mp4"), "--out", "AudioBitrate=lots"},
        {"encode", SharedClips().av, dir.File("a.mp4"), "--in", "StartTime"},
        {"encode", SharedClips().av},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = RunProgram(Cli(), args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    }
    // No usage error may leave anything behind in the directory.
    EXPECT_TRUE(fw::test::FilesIn(dir.Path()).isEmpty());
}

TEST(CliEncode, InterruptCancelsAndLeavesNoFile) {
    REQUIRE_CLI();
    TempDir dir;
    fw::test::ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    // A 20-second 640x480 clip keeps libx264 busy long enough to be interrupted mid-way.
    spec.seconds = 20;
    const QString source = fw::test::MakeClip(dir.File("long.mp4"), spec);
    TempDir outDir;
    QProcess p;
    p.start(Cli(), {"encode", source, outDir.File("out.mp4"), "--out", "VideoCodec=libx264"});
    ASSERT_TRUE(p.waitForStarted());
    // Wait until the conversion is writing.
    ASSERT_TRUE(fw::test::WaitUntilWritingInto(p.processId(), outDir.Path(), 20000));
    // The extra 300 ms lets the program get further into the output before it is interrupted.
    QThread::msleep(300);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("Cancelled"));
    EXPECT_TRUE(fw::test::FilesIn(outDir.Path()).isEmpty());
}
