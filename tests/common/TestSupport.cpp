/*
 * Helpers the tests share: running child programs (through QProcess, or by fork and exec with raw
 * byte arguments), temporary folders, clips made with ffmpeg and patched in place, reading
 * ffprobe's output, and watching another process through /proc. RunProgram sits under most of the
 * others. A counting clip comes from CountingPictureSource, whose frames show their frame number
 * as stripes; CountedFrameOf renders one frame of a file to raw grey with ffmpeg and CountedNumber
 * reads the number back. RunCurrentTestUnprivileged runs the current test again, in a child
 * program started as the user nobody.
 */
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <vector>

namespace fw::test {

UnprivilegedRun RunCurrentTestUnprivileged() {
    UnprivilegedRun r;
    // The child started below is not root either, so inside it this returns an empty result and
    // the test body runs there.
    if (geteuid() != 0) return r;  // an ordinary user (or the child itself): run here
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString("%1.%2").arg(test->test_suite_name(), test->name());
    // The running test program itself; the gtest filter makes the child run only the current test.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    const QString setpriv = "/usr/bin/setpriv";
    if (!QFileInfo(setpriv).isExecutable()) {
        r.skipReason = "runs as root, and " + setpriv +
                       " (util-linux) is missing, so the test "
                       "cannot run as an unprivileged user";
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv sets the real and effective user and group to 65534 and drops all other groups
    // before it starts the program.
    p.start(setpriv,
            {"--reuid=65534", "--regid=65534", "--clear-groups", self, "--gtest_filter=" + name});
    // On a timeout the run counts as having happened, and the output says why; passed is not set
    // here.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        r.ran = true;
        r.output = "the unprivileged run of " + name + " did not end within 120 s";
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    // Without gtest's RUN line for this test, the child never reached it, so this is reported as a
    // reason to skip rather than as a failure.
    if (!r.output.contains("[ RUN      ] " + name)) {
        // Most often the test program lies below a folder that only root may
        // enter (the user nobody needs to reach it).
        r.skipReason = "runs as root, and the user nobody (uid 65534) could not run " + self +
                       ": " + r.output.trimmed();
        return r;
    }
    r.ran = true;
    // Passing needs both a normal zero exit and gtest's OK line for this exact test name.
    r.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
               r.output.contains("[       OK ] " + name);
    return r;
}

// QTemporaryDir replaces the XXXXXX with a unique suffix; a failed creation is recorded through
// EXPECT, and the test goes on.
TempDir::TempDir() : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/fwtest-XXXXXX")) {
    EXPECT_TRUE(dir_->isValid());
}
TempDir::~TempDir() {
    // By the names' bytes: Qt cannot see (so would leave) names that are not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(
        std::filesystem::path(QFile::encodeName(dir_->path()).toStdString()), ignored);
}
QString TempDir::Path() const {
    return dir_->path();
}
// Only joins the names; nothing is created, and a name may hold subfolders.
QString TempDir::File(const QString& name) const {
    return dir_->path() + "/" + name;
}

// extraEnv entries are KEY=VALUE pairs laid over this process's environment; with none, the child
// inherits it unchanged. A start failure sets only err, and a timeout kills the child, sets
// crashed and leaves exitCode as it was.
ProgramResult RunProgram(const QString& program, const QStringList& args, int timeoutMs,
                         const QStringList& extraEnv) {
    ProgramResult r;
    QProcess p;
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : extraEnv) {
            // Split at the first '=', so "A=b=c" sets A to "b=c".
            const int eq = kv.indexOf('=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        r.err = "cannot start " + program;
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "timed out: " + program;
        r.crashed = true;
        return r;
    }
    // A child ended by a signal counts as crashed; its exitCode is still copied.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Program, arguments and environment reach the child as bytes, so names that are not UTF-8 pass
// through unchanged; stdout and stderr come back through two pipes.
ProgramResult RunProgramBytes(const QByteArray& program, const QList<QByteArray>& args,
                              int timeoutMs, const QStringList& extraEnv) {
    ProgramResult r;
    int out[2], err[2];
    // O_CLOEXEC keeps these pipe ends out of the exec'd program; the copies dup2 makes on 1 and 2
    // do not carry the flag, so those stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return r;
    // Everything the child needs is made before the fork.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : extraEnv)
        environment.insert(kv.section('=', 0, 0), kv.section('=', 1));
    // envStore owns the bytes that envp points into, so it must stay alive until the fork; the
    // child's copy of memory keeps them valid until exec.
    std::vector<QByteArray> envStore;
    for (const QString& kv : environment.toStringList()) envStore.push_back(kv.toUtf8());
    std::vector<char*> envp;
    for (QByteArray& kv : envStore) envp.push_back(kv.data());
    envp.push_back(nullptr);
    // argv[0] is the program as given; execvpe searches PATH when it holds no slash.
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // In the child, _exit(127) follows a failed exec without running atexit handlers or the
    // destructors of the copied parent state.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execvpe(program.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    QByteArray outData, errData;
    QElapsedTimer clock;
    clock.start();
    // Both pipes are read together, so a child that fills one pipe while the test waits on the
    // other cannot stall.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && clock.elapsed() < timeoutMs) {
        // The 100 ms poll lets the loop check the clock again; an idle poll and a failed one are
        // treated alike.
        if (::poll(fds, 2, 100) <= 0) continue;
        for (pollfd& f : fds) {
            // POLLHUP is included so the end-of-file read still happens after the writer closes; a
            // read of 0 or an error closes that end, and open reaches 0 once both writer ends are
            // gone.
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                (f.fd == out[0] ? outData : errData).append(buffer, n);
            } else {
                ::close(f.fd);
                f.fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    // Ends still open mean the time ran out: the child is killed and then reaped by waitpid, err
    // holds the timeout text, and its stderr is dropped.
    if (open > 0) {
        ::kill(child, SIGKILL);
        r.crashed = true;
        r.err = "timed out: " + QString::fromUtf8(program);
    }
    ::waitpid(child, &status, 0);
    if (!r.crashed) {
        // Ended by a signal: crashed, with exitCode -1.
        r.crashed = !WIFEXITED(status);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = QString::fromUtf8(errData);
    }
    // Stdout is kept even after a timeout.
    r.out = QString::fromUtf8(outData);
    return r;
}

QString SharedMediaDir() {
    // FW_SOURCE_DIR comes from the build; an empty result means the folder is absent.
    const QString dir = QDir::cleanPath(QStringLiteral(FW_SOURCE_DIR) + "/../shared/media");
    return QFileInfo(dir).isDir() ? dir : QString();
}

QString SharedMedia(const QString& name) {
    const QString dir = SharedMediaDir();
    if (dir.isEmpty()) return {};
    const QString path = dir + "/" + name;
    // Empty when the folder or the file is missing.
    return QFileInfo::exists(path) ? path : QString();
}

QString BuiltProgram(const QString& name) {
    // Whether the program exists is not checked.
    return QStringLiteral(FW_BINARY_DIR) + "/bin/" + name;
}

// testsrc2 pictures and a 440 Hz sine as lavfi inputs, then the encoder options; extraArgs is
// split at spaces, so none of its arguments can hold a space. A failing ffmpeg is recorded through
// EXPECT, and the path is still returned.
QString MakeClip(const QString& path, const ClipSpec& s) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
    if (s.video) {
        args << "-f"
             << "lavfi"
             << "-i"
             << QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                    .arg(s.width)
                    .arg(s.height)
                    .arg(s.fps)
                    .arg(s.seconds);
    }
    if (s.audio) {
        args << "-f"
             << "lavfi"
             << "-i"
             << QString("sine=frequency=440:sample_rate=%1:duration=%2")
                    .arg(s.sampleRate)
                    .arg(s.seconds);
    }
    if (s.video)
        args << "-c:v" << s.videoCodec << "-pix_fmt"
             << "yuv420p";
    if (s.audio) args << "-c:a" << s.audioCodec << "-ac" << QString::number(s.channels);
    if (!s.extraArgs.isEmpty()) args << s.extraArgs.split(' ', Qt::SkipEmptyParts);
    args << path;
    const ProgramResult r = RunProgram("ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg failed making " << path.toStdString() << ": "
                             << r.err.toStdString();
    return path;
}

namespace {

// Negates the first column of the first video track's matrix (its tkhd box):
// what a mirror of the shown picture's x axis does to a display matrix.
bool MirrorTrackMatrix(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray data = f.readAll();
    // The first "tkhd" bytes in the file; box < 4 rejects no match (-1) and a match with no room
    // for the box's size field before it.
    const qsizetype box = data.indexOf("tkhd");
    if (box < 4) return false;
    // version 0: 32-bit times, the matrix 40 bytes after the version; version 1: 52.
    const qsizetype matrix = box + 4 + (data[box + 4] == 0 ? 40 : 52);
    if (matrix + 36 > data.size()) return false;
    // The matrix is nine big-endian 32-bit values, row by row, so indices 0, 3 and 6 are its first
    // column; negating an identity 0x00010000 (1.0 in 16.16) gives 0xFFFF0000.
    for (int i : {0, 3, 6}) {
        const qsizetype at = matrix + 4 * i;
        qint32 v =
            qint32((quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16) |
                   (quint32(quint8(data[at + 2])) << 8) | quint32(quint8(data[at + 3])));
        const quint32 n = quint32(-v);
        for (int b = 0; b < 4; ++b) data[at + b] = char((n >> (24 - 8 * b)) & 0xFF);
    }
    f.seek(0);
    // The data keeps its length, so writing it back over the file from the start needs no
    // truncation.
    return f.write(data) == data.size();
}

}  // namespace

// A blue picture with a red box top left and a lime box top right, each a quarter of the width and
// height; at 320x240 the boxes are 80x60 and the lime one starts at x = 240.
QString MakeMarkedClip(const QString& path, const MarkedClipSpec& s) {
    const int bw = s.width / 4, bh = s.height / 4;
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i"};
    args << QString(
                "color=blue:size=%1x%2:rate=%3:duration=%4,"
                "drawbox=x=0:y=0:w=%5:h=%6:color=red:t=fill,"
                "drawbox=x=%7:y=0:w=%5:h=%6:color=lime:t=fill,setsar=%8")
                .arg(s.width)
                .arg(s.height)
                .arg(s.fps)
                .arg(s.seconds)
                .arg(bw)
                .arg(bh)
                .arg(s.width - bw)
                .arg(s.sar);
    if (s.audio)
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(s.seconds)
             << "-c:a" << s.audioCodec;
    args << "-c:v" << s.videoCodec;
    // A pixel format the caller gives wins over yuv420p.
    if (!s.extraArgs.contains("-pix_fmt"))
        args << "-pix_fmt"
             << "yuv420p";
    args << s.extraArgs.split(' ', Qt::SkipEmptyParts);
    // With a rotation, the clip is first encoded beside the target ("a/c.mp4" becomes
    // "a/c.mp4.plain.mp4") and then stream-copied with rotate metadata into path; the side file is
    // then removed.
    const bool copyAfter = s.rotate != 0;
    const QString made = copyAfter ? path + ".plain" + path.mid(path.lastIndexOf('.')) : path;
    args << made;
    ProgramResult r = RunProgram("ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg failed making " << path.toStdString() << ": "
                             << r.err.toStdString();
    if (copyAfter) {
        r = RunProgram("ffmpeg",
                       {"-hide_banner", "-loglevel", "error", "-y", "-i", made, "-c", "copy",
                        "-metadata:s:v:0", QString("rotate=%1").arg(s.rotate), path});
        EXPECT_EQ(r.exitCode, 0) << "ffmpeg failed turning " << path.toStdString() << ": "
                                 << r.err.toStdString();
        QFile::remove(made);
    }
    // Mirroring patches the final file, after any rotation copy.
    if (s.mirrored)
        EXPECT_TRUE(MirrorTrackMatrix(path)) << "no track matrix in " << path.toStdString();
    return path;
}

QString MakeTimeStampJumpClip(const QString& path) {
    ClipSpec spec;
    spec.seconds = 3;
    spec.videoCodec = "mpeg2video";
    spec.audioCodec = "mp2";
    spec.extraArgs = "-b:v 600k -f vob";
    MakeClip(path, spec);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return path;
    }
    QByteArray data = f.readAll();
    // The first video PES header: 00 00 01 E0, length, '10' flags, PTS/DTS
    // flags, header length, then the PTS (and the DTS), each starting with a
    // byte '00xx PPP1' where PPP are the time stamp's bits 32..30. Setting
    // them to 001 adds 2^30 ticks; against the 33-bit wrap the frame then
    // lands 7 * 2^30 ticks (23 h 12 min) before the others.
    const qsizetype pes = data.indexOf(QByteArray("\x00\x00\x01\xE0", 4));
    // PTS_DTS_flags from the top two bits of byte 7: 2 means a PTS only, 3 means a PTS and a DTS;
    // pes + 19 leaves room for both 5-byte stamps.
    const int flags = pes >= 0 && pes + 19 <= data.size() ? quint8(data[pes + 7]) >> 6 : 0;
    // The '10' in the top bits of byte 6 marks an MPEG-2 PES header.
    if (flags < 2 || (quint8(data[pes + 6]) & 0xC0) != 0x80) {
        ADD_FAILURE() << "no MPEG-2 video time stamp found in " << path.toStdString();
        return path;
    }
    // PTS at pes + 9 and DTS at pes + 14; the DTS changes only when present, so both stamps move
    // by the same amount.
    for (const qsizetype at : {pes + 9, pes + 14}) {
        if (at == pes + 14 && flags != 3) break;
        data[at] = char((quint8(data[at]) & ~0x0E) | 0x02);
    }
    f.seek(0);
    f.write(data);
    return path;
}

bool WritingInto(qint64 pid, const QString& folder) {
    // The canonical form, so a folder reached through a symlink still matches the targets /proc
    // reports; readlink adds no terminator, hence the explicit length n.
    const QByteArray prefix = QFile::encodeName(QFileInfo(folder).canonicalFilePath() + "/");
    const QString fds = QString("/proc/%1/fd").arg(pid);
    for (const QString& fd :
         QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // An unnamed file reads as "FOLDER/#INODE (deleted)".
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds + "/" + fd).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)).startsWith(prefix)) return true;
    }
    return false;
}

bool WaitUntilWritingInto(qint64 pid, const QString& folder, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // Rechecks every 20 ms until the deadline.
    while (!WritingInto(pid, folder)) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// ffprobe's flat output as a map: "streams.stream.0.codec_name="h264"" becomes
// "stream.0.codec_name" -> "h264"; format keys such as "format.duration" stay as they are. An
// empty map means ffprobe failed.
QMap<QString, QString> Ffprobe(const QString& path) {
    QMap<QString, QString> m;
    const ProgramResult r = RunProgram(
        "ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "flat=s=.", path});
    if (r.exitCode != 0) return m;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        // 15 is the length of "streams.stream.".
        if (key.startsWith("streams.stream.")) key = "stream." + key.mid(15);
        m.insert(key, value);
    }
    return m;
}

// Grey frames cut into kCountingStripes vertical stripes: stripe floor(X*stripes/W) is white when
// that bit of the frame number N is set, so frame 5 lights stripes 0 and 2.
QString CountingPictureSource(const QString& size, double fps, double seconds) {
    // geq's X runs over the picture's width W, so the stripes scale with it.
    return QString(
               "color=c=black:s=%1:r=%2:d=%3,format=gray,"
               "geq=lum='if(bitand(N\\,pow(2\\,floor(X*%4/W)))\\,255\\,0)'")
        .arg(size)
        .arg(fps)
        .arg(seconds)
        .arg(kCountingStripes);
}

// Each stripe's middle is averaged over five rows around the centre row; a mid grey (81 to 175)
// makes the whole reading -1, since no bit can be read from it; 176 or more sets bit k.
int CountedNumber(const unsigned char* grey, int width, int height, int stride) {
    int n = 0;
    for (int k = 0; k < kCountingStripes; ++k) {
        // The middle of the stripe, averaged over a few rows around the centre.
        const int x = int((k + 0.5) * width / kCountingStripes);
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy) sum += grey[(height / 2 + dy) * stride + x];
        const int level = sum / 5;
        if (level > 80 && level < 176) return -1;
        if (level >= 176) n |= 1 << k;
    }
    return n;
}

int CountedFrameOf(const QString& file, int index) {
    // Cropping to 4:3 and then scaling to 160x120 gives a fixed layout from any size: 640x360
    // crops to min(640, 480) by min(360, 853), so 480x360.
    constexpr int kW = 160, kH = 120;
    QTemporaryDir dir;
    const QString raw = dir.filePath("frame.gray");
    // select picks the frame at decoded index `index`, and a single frame is written as raw 8-bit
    // grey.
    const ProgramResult r =
        RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", file, "-vf",
                              QString("select=eq(n\\,%1),crop=min(iw\\,ih*4/3):min(ih\\,iw*3/4),"
                                      "scale=%2:%3")
                                  .arg(index)
                                  .arg(kW)
                                  .arg(kH),
                              "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", raw});
    QFile f(raw);
    if (r.exitCode != 0 || !f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    // Less than one whole frame of bytes means no frame was written at that index.
    if (bytes.size() < kW * kH) return -1;
    return CountedNumber(reinterpret_cast<const unsigned char*>(bytes.constData()), kW, kH, kW);
}

// Decodes every frame of the first video stream to count them; -1 when ffprobe fails or prints no
// number.
int DecodedFrameCount(const QString& file) {
    const ProgramResult r =
        RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file});
    bool ok = false;
    const int n = r.out.trimmed().toInt(&ok);
    return r.exitCode == 0 && ok ? n : -1;
}

}  // namespace fw::test
