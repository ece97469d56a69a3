// The signals that stop a conversion: one the run was started with ignored
// stays ignored, and one that comes while the files are still being read
// stops the run before anything is converted, as a later one would.
#include "cli/CliTestSupport.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// A private configuration and home folder and an output folder.
struct SignalRun {
    TempDir dir;
    QString out = dir.File("out");
    QProcess process;

    SignalRun() {
        for (const char* folder : {"config", "home", "out"}) QDir().mkpath(dir.File(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.File("config"));
        env.insert("HOME", dir.File("home"));
        process.setProcessEnvironment(env);
    }
    ~SignalRun() {
        if (process.state() != QProcess::NotRunning) process.kill(), process.waitForFinished(5000);
    }
    void Signal(int signal) const { ::kill(pid_t(process.processId()), signal); }
};

// Whether the process has a handler of its own for `signal` (/proc's SigCgt).
bool Catches(qint64 pid, int signal) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

}  // namespace

// nohup's SIGHUP and the SIGINT a shell's background job is started without
// are the user's choice: the conversion goes on to its end.
TEST(StopSignals, SignalsTheRunWasStartedWithIgnoredStayIgnored) {
    REQUIRE_CLI();
    SignalRun run;
    const QString clip =
        fw::test::MakeClip(run.dir.File("clip.mp4"), {.width = 320, .height = 240, .seconds = 40});
    // The shell's ignored signals stay ignored across exec.
    run.process.start("sh", {"-c", "trap '' HUP INT; exec \"$0\" \"$@\"", Cli(), "convert", clip,
                             "--output-dir", run.out});
    ASSERT_TRUE(run.process.waitForStarted());
    ASSERT_TRUE(fw::test::WaitUntilWritingInto(run.process.processId(), run.out))
        << "nothing was written";
    run.Signal(SIGHUP);
    run.Signal(SIGINT);
    ASSERT_TRUE(run.process.waitForFinished(120000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(Entries(run.out), QStringList{"clip_(new).mp4"});
}

// A SIGTERM while the sources are still being probed: nothing is started,
// every file is reported stopped, and the run ends as an interrupted one.
TEST(StopSignals, ASignalWhileTheFilesAreReadStopsTheRunBeforeItStarts) {
    REQUIRE_CLI();
    SignalRun run;
    const QString clip =
        fw::test::MakeClip(run.dir.File("clip.mp4"), {.width = 160, .height = 120, .seconds = 1});
    // Enough files that probing them takes a while.
    constexpr int kFiles = 300;
    QStringList args{"convert", "--progress", "json", "--output-dir", run.out};
    for (int i = 0; i < kFiles; ++i) {
        const QString link = run.dir.File(QString("c%1.mp4").arg(i));
        ASSERT_TRUE(QFile::link(clip, link));
        args << link;
    }
    run.process.start(Cli(), args);
    ASSERT_TRUE(run.process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!Catches(run.process.processId(), SIGTERM) && waited.elapsed() < 30000 &&
           run.process.state() == QProcess::Running)
        QThread::msleep(2);
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.process.waitForFinished(60000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 130);
    QMap<QString, int> states;
    for (const QByteArray& line : run.process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) ++states[QJsonDocument::fromJson(line).object()["state"].toString()];
    EXPECT_EQ(states, (QMap<QString, int>{{"stopped", kFiles}}));
    EXPECT_TRUE(Entries(run.out).isEmpty()) << Entries(run.out).join(' ').toStdString();
}
