// What the settings dialog stores is what a conversion uses: choices made in
// the dialog and confirmed with OK reach the converted file ("&Start" in the
// window) and the command line's dry run.
#include "SettingsFixture.h"

#include "engine/Encoder.h"
#include "jobs/WinProgress.h"

#include <QPushButton>
#include <QToolButton>

namespace fw::test {
namespace {

TEST_F(DialogTest, TheDialogsChoicesReachTheConvertedFile) {
    Set("OutPutDir", dir.File("out"));
    // H.264: its rate control keeps to the bit rate asked for even in a
    // short clip (MPEG-4 Part 2 overshoots by a third, as the ffmpeg program does).
    Set("FormatCode", "103");
    Set("FormatName", "H.264/MPEG-4 AVC Video (*.mp4)");
    const QString clip =
        MakeClip(dir.File("source.mkv"), {.width = 320, .height = 240, .seconds = 4.0});
    StartWindow();

    WithSettings([&](TfrmSettings& d) {
        Retype(d.cmbVideoSize, "400x300");  // a size the list does not have
        Retype(d.cmbVideoBitRate, "600");
        Pick(d.cmbSamplerate, "22050");
        Pick(d.cmbAudioBitRate, "64");
        Pick(d.cmbChannel, "mono 1 channel");
        Leave(d);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(Get("paraVideoSize", "formatInfo103"), "400x300");
    ASSERT_TRUE(prompts.messages.isEmpty());

    // The command line's dry run reads the same choices.
    const ProgramResult options = RunProgram(BuiltProgram("framewright-cli"), {"options", clip});
    ASSERT_EQ(options.exitCode, 0) << options.err.toStdString();
    for (const char* line : {"FrameSize=400x300", "VideoBitrate=600000", "AudioSampleRate=22050",
                             "AudioChannels=1", "AudioBitrate=64000", "VideoCodec=libx264"})
        EXPECT_TRUE(options.out.split('\n').contains(line)) << line << "\n"
                                                            << options.out.toStdString();

    frm->AddFiles({clip});
    ASSERT_EQ(frm->Tasks().Count(), 1);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the run did not end";
        if (TfrmProgress* w = frm->ProgressWindow()) w->close();
    });
    watchdog.start(120000);
    QTest::mouseClick(Find<QToolButton>("btnStart"), Qt::LeftButton);  // returns when the run ends
    watchdog.stop();
    WaitUntil([&] { return !frm->Encoder().IsWorking(); });

    const QStringList outputs = QDir(dir.File("out")).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(outputs.size(), 1);
    const auto probe = Ffprobe(dir.File("out") + "/" + outputs[0]);
    ASSERT_FALSE(probe.isEmpty());
    const QString v = probe.value("stream.0.codec_type") == "video" ? "stream.0." : "stream.1.";
    const QString a = v == "stream.0." ? "stream.1." : "stream.0.";
    EXPECT_EQ(probe.value(v + "width"), "400");
    EXPECT_EQ(probe.value(v + "height"), "300");
    EXPECT_EQ(probe.value(v + "codec_name"), "h264");
    const double videoRate = probe.value(v + "bit_rate").toDouble();
    EXPECT_NEAR(videoRate, 600000.0, 600000.0 * 0.15) << "video bit rate";
    EXPECT_EQ(probe.value(a + "sample_rate"), "22050");
    EXPECT_EQ(probe.value(a + "channels"), "1");
    EXPECT_NEAR(probe.value(a + "bit_rate").toDouble(), 64000.0, 64000.0 * 0.15)
        << "audio bit rate";
}

}  // namespace
}  // namespace fw::test
