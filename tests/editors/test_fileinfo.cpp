// The file information dialog: sizes, rates, the number of pictures, the
// duration text, the sound's codec name, long names, and a file without
// video after one with it.
#include "common/AppTestEnv.h"

#include "editors/FileInfo.h"
#include "editors/WinFileInfo.h"
#include "engine/AVProbe.h"
#include "engine/EngineLoader.h"
#include "platform/Prompts.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Builds a test file with ffmpeg, quiet and allowed to overwrite, with the output path placed last
// after the caller's arguments. A failed run is reported through EXPECT, but the path is still
// returned, so the test goes on and its later checks show what reading the file gives.
QString Make(const QString& path, const QStringList& args) {
    QStringList all{"-hide_banner", "-loglevel", "error", "-y"};
    all << args << path;
    const ProgramResult r = RunProgram("ffmpeg", all);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return path;
}

// Each test gets its own temporary folder and prober. SetUp loads the engine libraries before any
// test body asks the prober to read a file.
class FileInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::LoadEngineLibraries({}); }
    TempDir dir;
    engine::TAVProbe prober;
};

TEST_F(FileInfoTest, VideoFiles) {
    struct Case {
        QString name;
        QStringList args;
        QString resolution, frameRate, totalFrame;
    };
    const QString src25 = "testsrc2=size=640x480:rate=25:duration=2";
    // The expected counts follow from rate times duration: 25 x 2 = 50, and 30000/1001 (about
    // 29.97) x 2 = 59.94, which becomes 60. The rate text keeps the fraction as it is rather than
    // a decimal.
    const Case cases[] = {
        // The container counts the pictures.
        {"a.mp4", {"-f", "lavfi", "-i", src25, "-c:v", "mpeg4"}, "640x480", "25", "50"},
        // No count in the container: duration x rate.
        {"b.flv", {"-f", "lavfi", "-i", src25, "-c:v", "flv"}, "640x480", "25", "50"},
        {"c.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=2", "-c:v", "mpeg4"},
         "320x240",
         "30000/1001",
         "60"},
    };
    for (const Case& c : cases) {
        const QString file = Make(dir.File(c.name), c.args);
        const TFileInfoText t = ReadFileInformation(prober, file);
        // An empty Error means the file was read, so the fields checked next were filled from it.
        EXPECT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
        EXPECT_EQ(t.Resolution, c.resolution) << c.name.toStdString();
        EXPECT_EQ(t.FrameRate, c.frameRate) << c.name.toStdString();
        EXPECT_EQ(t.TotalFrame, c.totalFrame) << c.name.toStdString();
        // Only the sign is checked; the exact bit rate depends on the encoder.
        EXPECT_FALSE(t.BitRate.startsWith('-')) << c.name.toStdString();
        // No sound: the sound boxes are empty.
        EXPECT_TRUE(t.AudioFormat.isEmpty() && t.SampleRate.isEmpty() && t.Channel.isEmpty());
    }
}

// The size as the picture is shown: upright, and its shape on screen when
// its pixels are not square.
TEST_F(FileInfoTest, SizeAsShown) {
    struct Case {
        const char* name;
        MarkedClipSpec spec;
        QString resolution;
    };
    // The phone clip carries a 90-degree rotation, so it is reported upright as 240x320. The DVD
    // clip's pixels are 64/45 wide, so 720 x 64 / 45 = 1024 gives its shape on screen, 1024x576,
    // after the stored size.
    const Case cases[] = {
        {"phone.mp4", {.seconds = 1.0, .rotate = 90, .audio = false}, "240x320"},
        {"dvd.mpg",
         {.width = 720,
          .height = 576,
          .seconds = 1.0,
          .sar = "64/45",
          .audio = false,
          .videoCodec = "mpeg2video"},
         "720x576 (shown 1024x576)"},
    };
    for (const Case& c : cases) {
        const TFileInfoText t =
            ReadFileInformation(prober, MakeMarkedClip(dir.File(c.name), c.spec));
        EXPECT_EQ(t.Resolution, c.resolution) << c.name;
    }
}

TEST_F(FileInfoTest, DurationTextHasMilliseconds) {
    // A 2-picture-per-second colour source lasting 90.5 seconds shows that the duration keeps
    // three decimals even when the fraction ends in zeros.
    const QString file = Make(dir.File("long.mp4"),
                              {"-f", "lavfi", "-i", "color=s=64x48:r=2:d=90.5", "-c:v", "mpeg4"});
    const TFileInfoText t = ReadFileInformation(prober, file);
    EXPECT_EQ(t.FileLength, "90.500 Second");
    // The format is the demuxer's comma-separated name list, not the file's extension.
    EXPECT_EQ(t.Format, "mov,mp4,m4a,3gp,3g2,mj2");
}

TEST_F(FileInfoTest, Mp3SoundAndItsCodecName) {
    const QString file =
        Make(dir.File("song.mp3"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac",
                                    "2", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "128k"});
    const TFileInfoText t = ReadFileInformation(prober, file);
    EXPECT_EQ(t.AudioFormat, "mp3");
    EXPECT_EQ(t.SampleRate, "44100");
    EXPECT_EQ(t.Channel, "2");
    // The audio bit rate is given in bits per second: 128k is written as 128000.
    EXPECT_EQ(t.AudioBitRate, "128000");
    EXPECT_EQ(t.Format, "mp3");
    EXPECT_TRUE(t.FileLength.endsWith(" Second"));
    // A file without video describes no video.
    EXPECT_TRUE(t.Resolution.isEmpty() && t.FrameRate.isEmpty() && t.TotalFrame.isEmpty() &&
                t.BitRate.isEmpty());
}

TEST(FileInfoText, CodecNameAndShortName) {
    // The codec name is the text after "Audio: " up to the next comma. Without a comma, or for a
    // video stream, it is empty.
    EXPECT_EQ(AudioCodecName("Stream #0: Audio: mp3, 44100 Hz, stereo"), "mp3");
    EXPECT_EQ(AudioCodecName("Stream #1: Audio: aac (LC), 48000 Hz"), "aac (LC)");
    EXPECT_EQ(AudioCodecName("Stream #1: Audio: pcm_s16le"), "");  // no comma
    EXPECT_EQ(AudioCodecName("Stream #0: Video: h264, 640x480"), "");
    // 5 + 36 + 4 = 45 characters, the longest name kept whole; one more character makes it
    // shortened.
    const QString p45 = "/tmp/" + QString(36, 'a') + ".flv";  // 45 characters
    ASSERT_EQ(p45.size(), 45);
    bool shortened = true;
    EXPECT_EQ(ShortSourceName(p45, &shortened), p45);
    EXPECT_FALSE(shortened);
    const QString p46 = "/tmp/" + QString(37, 'b') + ".flv";
    // A shortened name is its first 40 characters, "..", the extension and two spaces. The flag
    // reports whether shortening happened.
    EXPECT_EQ(ShortSourceName(p46, &shortened), p46.left(40) + ".." + ".flv" + "  ");
    EXPECT_TRUE(shortened);
    const QString dotted = "/tmp/some.folder/" + QString(40, 'c');  // no extension
    // The dot in the folder name does not count as an extension, so nothing follows "..". The flag
    // argument may be left out.
    EXPECT_EQ(ShortSourceName(dotted), dotted.left(40) + "..  ");
}

TEST_F(FileInfoTest, DialogClearsWhatTheNextFileLacks) {
    AppEnv env;
    ScriptedPrompts prompts;
    // Prompts are scripted, so warnings are collected in a list instead of being shown on screen.
    TfrmFileInfo dlg(prompts);
    const QString video = Make(
        dir.File("v.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=1", "-f",
                            "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac"});
    const QString sound = Make(dir.File("s.mp3"), {"-f", "lavfi", "-i", "sine=duration=1", "-ac",
                                                   "1", "-ar", "22050", "-c:a", "libmp3lame"});
    // The same dialog is shown for a video file and then for a sound-only file, to check that the
    // second showing empties the boxes the first one filled.
    dlg.FormShow(video);
    EXPECT_EQ(dlg.size(), QSize(420, 460));
    EXPECT_EQ(dlg.windowTitle(), "File infomation");
    EXPECT_EQ(dlg.edtResloution->text(), "640x480");
    EXPECT_TRUE(dlg.edtAudioForamt->text().startsWith("aac"))
        << dlg.edtAudioForamt->text().toStdString();
    dlg.FormShow(sound);
    // The label shows the full path when it fits in 45 characters, and the shortened form
    // otherwise.
    EXPECT_EQ(dlg.lblSourceName->text(), sound.size() <= 45 ? sound : ShortSourceName(sound));
    for (QLineEdit* box : {dlg.edtResloution, dlg.edtBitRate, dlg.edtFrameRate, dlg.edtTotalFrame})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_EQ(dlg.edtAudioForamt->text(), "mp3");
    EXPECT_EQ(dlg.edtSampleRate->text(), "22050");
    EXPECT_EQ(dlg.edtChannel->text(), "1");
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A file the engine cannot read: every box empty and the reason told.
    WriteText(dir.File("junk.mp4"), QByteArray(4000, 'j'));
    // Unreadable input empties the boxes filled before it and gives exactly one warning.
    dlg.FormShow(dir.File("junk.mp4"));
    EXPECT_TRUE(dlg.edtFormat->text().isEmpty());
    EXPECT_TRUE(dlg.edtAudioForamt->text().isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, "Warning");
}

}  // namespace
}  // namespace fw::test
