// The desktop entry offers the program ("Open With") for the MIME types it
// lists. Each must be the name the desktop's MIME database gives such files,
// and a file of that type must open in the engine: a sample of every type is
// made with the ffmpeg program and probed by framewright-cli.
#include "common/TestSupport.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using fw::test::BuiltProgram;
using fw::test::RunProgram;

// Reads the MimeType line of the desktop entry in the source tree and splits it on ';', dropping
// empty pieces so a trailing ';' adds no blank type. MultilineOption lets ^ and $ match at each
// line, so the key may sit on any line. An unopenable file or a missing line both give an empty
// list, which the test treats as a failure.
QStringList DesktopEntryMimeTypes() {
    QFile file(QStringLiteral(FW_SOURCE_DIR) + "/data/framewright.desktop");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    const auto match =
        QRegularExpression("^MimeType=(.*)$", QRegularExpression::MultilineOption).match(text);
    return match.captured(1).split(';', Qt::SkipEmptyParts);
}

// One sample file per MIME type: the type it must be detected as, the name it is written under in
// the temporary folder, and the ffmpeg options that go just before that output.
struct Sample {
    const char* mimeType;
    const char* fileName;
    QStringList encode;  // ffmpeg's options for the file (-vn: sound only)
};

// Both inputs are generated by ffmpeg's lavfi device rather than read from disk, and they are
// shared by every output of the single run; 0.4 seconds keeps each sample small.
const QStringList kVideoIn{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10:duration=0.4"};
const QStringList kAudioIn{"-f", "lavfi", "-i", "sine=frequency=440:duration=0.4"};

// File names must all differ because every sample lands in one folder. a.oga and b.oga share an
// extension but are expected to be detected as different types, so the database has to tell them
// apart by content.
const Sample kSamples[] = {
    {"video/x-flv", "a.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}},
    {"video/mp4", "a.mp4", {"-c:v", "mpeg4", "-c:a", "aac"}},
    {"video/quicktime", "a.mov", {"-c:v", "mpeg4", "-c:a", "aac"}},
    {"video/x-msvideo", "a.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
    {"video/x-ms-wmv", "a.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
    {"application/vnd.ms-asf", "a.asf", {"-c:v", "wmv2", "-c:a", "wmav2"}},
    {"video/x-matroska", "a.mkv", {"-c:v", "mpeg4", "-c:a", "aac"}},
    {"video/webm", "a.webm", {"-c:v", "libvpx", "-c:a", "libvorbis"}},
    {"video/mpeg", "a.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
    {"video/mp2t", "a.ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
    {"video/3gpp", "a.3gp", {"-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"}},
    {"video/3gpp2", "a.3g2", {"-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"}},
    {"video/ogg", "a.ogv", {"-c:v", "libtheora", "-c:a", "libvorbis"}},
    {"video/dv",
     "a.dv",
     {"-an", "-s", "720x576", "-r", "25", "-c:v", "dvvideo", "-pix_fmt", "yuv420p"}},
    {"audio/mpeg", "a.mp3", {"-vn", "-c:a", "libmp3lame"}},
    {"audio/mp2", "a.mp2", {"-vn", "-c:a", "mp2"}},
    {"audio/aac", "a.aac", {"-vn", "-c:a", "aac", "-f", "adts"}},
    {"audio/mp4", "a.m4a", {"-vn", "-c:a", "aac"}},
    {"audio/x-wav", "a.wav", {"-vn"}},
    {"audio/x-aiff", "a.aiff", {"-vn"}},
    {"audio/ogg", "a.oga", {"-vn", "-c:a", "libvorbis"}},
    {"audio/x-vorbis+ogg", "a.ogg", {"-vn", "-c:a", "libvorbis"}},
    {"audio/x-opus+ogg", "a.opus", {"-vn", "-c:a", "libopus"}},
    {"audio/x-flac+ogg", "b.oga", {"-vn", "-c:a", "flac", "-f", "ogg"}},
    {"audio/flac", "a.flac", {"-vn"}},
    {"audio/x-ms-wma", "a.wma", {"-vn", "-c:a", "wmav2"}},
    {"audio/ac3", "a.ac3", {"-vn", "-c:a", "ac3"}},
    {"audio/x-matroska", "a.mka", {"-vn", "-c:a", "aac"}},
};

// Linear search by exact type name; nullptr means the desktop entry lists a type that has no
// sample here.
const Sample* SampleOf(const QString& mimeType) {
    for (const Sample& s : kSamples)
        if (mimeType == QLatin1String(s.mimeType)) return &s;
    return nullptr;
}

TEST(DesktopEntry, EveryMimeTypeIsTheDesktopsNameAndOpensInTheEngine) {
    const QStringList types = DesktopEntryMimeTypes();
    ASSERT_FALSE(types.isEmpty()) << "no MimeType line in data/framewright.desktop";
    // Each missing sample is reported without stopping the test, and the loop further down skips
    // that type.
    for (const QString& type : types)
        EXPECT_NE(SampleOf(type), nullptr) << type.toStdString() << ": add a sample of it";

    // One ffmpeg run writes every sample (each output takes the options before it).
    fw::test::TempDir dir;
    // -y lets outputs overwrite and -v error keeps stderr to real errors, which the assertion
    // prints. The result is e.g. "-v error -y <inputs> -c:v flv -c:a libmp3lame -ar 44100
    // <dir>/a.flv -c:v mpeg4 ...".
    QStringList args = QStringList{"-v", "error", "-y"} + kVideoIn + kAudioIn;
    for (const Sample& sample : kSamples) args << sample.encode << dir.File(sample.fileName);
    const auto made = RunProgram("ffmpeg", args);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const QMimeDatabase mimeDatabase;
    for (const QString& type : types) {
        const Sample* sample = SampleOf(type);
        if (!sample) continue;
        SCOPED_TRACE(type.toStdString());
        // mimeTypeForName resolves an alias to its canonical name, so a listed alias comes back
        // different and fails here.
        EXPECT_EQ(mimeDatabase.mimeTypeForName(type).name(), type)
            << "not a name of the MIME database (an alias, or unknown)";
        const QString path = dir.File(sample->fileName);
        // inherits() also accepts a sample detected as a subtype of the listed type.
        EXPECT_TRUE(mimeDatabase.mimeTypeForFile(path).inherits(type))
            << "the desktop sees the sample as "
            << mimeDatabase.mimeTypeForFile(path).name().toStdString();

        const auto probe = RunProgram(BuiltProgram("framewright-cli"), {"probe", path});
        EXPECT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        // Sound-only samples are marked by -vn and have no video stream to report; the DV sample
        // drops sound with -an but keeps its video, so it must still show "Video:".
        if (!sample->encode.contains("-vn")) {
            EXPECT_TRUE(probe.out.contains("Video:")) << probe.out.toStdString();
        }
    }
}

}  // namespace
