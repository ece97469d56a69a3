// Helpers shared by every test program: temporary folders, generated media
// clips (made with the ffmpeg program at test time), the optional shared media
// folder, and running the project's executables.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace fw::test {

// A fresh folder removed at the end of the test; Path() has no trailing slash.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    QString Path() const;
    QString File(const QString& name) const;  // Path() + "/" + name

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Sets an environment variable for the life of the scope, then restores it.
class EnvScope {
  public:
    EnvScope(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvScope() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

struct ProgramResult {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs a program with arguments (no shell) and waits at most timeoutMs.
ProgramResult RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
                         const QStringList& extraEnv = {});

// RunProgram with the arguments as bytes, passed on exactly (QProcess would
// encode them as UTF-8, and a name that is not UTF-8 could not be passed).
// The output is decoded as UTF-8.
ProgramResult RunProgramBytes(const QByteArray& program, const QList<QByteArray>& args,
                              int timeoutMs = 120000, const QStringList& extraEnv = {});

// Root reads and writes everything, so tests about permissions run their body
// again in a child of the test program as the unprivileged user nobody
// (through util-linux's setpriv). Use FW_RUN_UNPRIVILEGED() first in such a
// test: as root it reports the child's result and returns (or skips, saying
// exactly why the child could not run); otherwise the test goes on.
struct UnprivilegedRun {
    bool ran = false;  // a child ran the test; its result is below
    bool passed = false;
    QString output;      // the child's output, for the failure message
    QString skipReason;  // set when the test cannot run as anybody but root
};
UnprivilegedRun RunCurrentTestUnprivileged();

#define FW_RUN_UNPRIVILEGED()                                                              \
    do {                                                                                   \
        const ::fw::test::UnprivilegedRun run_ = ::fw::test::RunCurrentTestUnprivileged(); \
        if (!run_.skipReason.isEmpty()) GTEST_SKIP() << run_.skipReason.toStdString();     \
        if (run_.ran) {                                                                    \
            EXPECT_TRUE(run_.passed) << run_.output.toStdString();                         \
            return;                                                                        \
        }                                                                                  \
    } while (false)

// The folder of real-world sample files beside the project, or an empty text
// when it is absent (tests then GTEST_SKIP).
QString SharedMediaDir();
// SharedMediaDir() + "/" + name, or empty when the file is absent.
QString SharedMedia(const QString& name);

// Path of an executable built by this project (framewright-cli, framewright).
QString BuiltProgram(const QString& name);

struct ClipSpec {
    int width = 320;
    int height = 240;
    double seconds = 2.0;
    int fps = 25;
    bool video = true;
    bool audio = true;
    int sampleRate = 44100;
    int channels = 2;
    QString videoCodec = "mpeg4";  // encoder for the clip's video
    QString audioCodec = "aac";
    QString extraArgs;  // appended before the output (space separated)
};

// Makes a clip with the ffmpeg program from test patterns and a sine tone;
// fails the current test when ffmpeg does.
QString MakeClip(const QString& path, const ClipSpec& spec = {});

// A clip whose picture says which way up it is shown: blue, with a red
// quarter-size box in its top left corner and a green one in its top right
// (as stored). `rotate` writes a display matrix as a phone does (ffmpeg's
// rotate tag on a stream copy: 90 shows the stored picture turned a quarter
// counterclockwise); `mirrored` then mirrors the shown picture left to right
// (its matrix edited in the file; MP4 and MOV only). `sar` is the pixels'
// aspect ratio ("64/45"); `codec` and `extraArgs` as in ClipSpec (the picture
// format is yuv420p unless extraArgs sets one). Fails the current test when
// the clip cannot be made.
struct MarkedClipSpec {
    int width = 320;
    int height = 240;
    double seconds = 2.0;
    int fps = 25;
    QString sar = "1/1";
    int rotate = 0;
    bool mirrored = false;
    bool audio = true;
    QString videoCodec = "libx264";
    QString audioCodec = "aac";
    QString extraArgs;
};
QString MakeMarkedClip(const QString& path, const MarkedClipSpec& spec);

// A 3-second MPEG-2 program stream (mpeg2video + mp2, about 300 KB) whose
// first video time stamps (PTS and DTS) are corrupted in their top bits,
// which puts that frame about 23 hours before the others (ffprobe then
// reports a duration of about 23:12:00). Converting it must still end in
// seconds.
// Fails the current test when the clip cannot be made.
QString MakeTimeStampJumpClip(const QString& path);

// Whether process `pid` has a file open in `folder` (one with a name there,
// or an unnamed one made in it): how a test sees a conversion writing when
// its output has no name until it is complete. Linux only (/proc).
bool WritingInto(qint64 pid, const QString& folder);
// Waits up to timeoutMs for WritingInto(pid, folder); false on timeout.
bool WaitUntilWritingInto(qint64 pid, const QString& folder, int timeoutMs = 30000);

// Pictures that show their own frame number, for checking which frame a cut,
// a snapshot or a seek lands on: kCountingStripes vertical stripes across the
// picture, stripe k white when bit k of the number is set, black otherwise
// (survives lossy coding and scaling). The lavfi source of such a picture at
// `size` ("160x120"), `fps` and `seconds`, for ffmpeg's -i.
inline constexpr int kCountingStripes = 10;
QString CountingPictureSource(const QString& size, double fps, double seconds);
// The number a counting picture shows, read from 8-bit grey pixels (`stride`
// bytes a row); -1 when a stripe is neither clearly black nor white.
int CountedNumber(const unsigned char* grey, int width, int height, int stride);
// The number frame `index` (decoding order of presentation) of a file shows,
// read with the ffmpeg program (a picture file reads as frame 0); -1 when the
// frame is missing or unreadable. The pictures are 4:3: bars of a wider or
// taller frame around them are cut away first.
int CountedFrameOf(const QString& file, int index = 0);
// How many pictures the ffmpeg program decodes from the file's video.
int DecodedFrameCount(const QString& file);

// ffprobe's view of a file: "format.<key>" and "stream.<index>.<key>" entries
// of -show_format -show_streams, flat. Empty map when ffprobe fails.
QMap<QString, QString> Ffprobe(const QString& path);

}  // namespace fw::test
