/*
 * Tests for setting record fields by name from text, for splitting extra options and building an
 * input plan from them, and for grabbing one video frame at a time. SetOutputField and
 * SetInputField parse each value by the kind of its field and name that field in the error when
 * they refuse. SplitExtOptions turns the option text into key and value pairs, and BuildInputPlan
 * turns known keys into plan fields and refuses unknown ones. GrabFrameAt decodes the frame
 * nearest a time in microseconds; it is checked against the ffmpeg program's own frame and against
 * a variable-rate clip whose frames show their number.
 */
#include "EngineTestUtil.h"
#include "engine/FrameGrab.h"
#include "engine/OptionPlan.h"
#include "engine/RecordFields.h"

#include <gtest/gtest.h>

using namespace fw::engine;
using fw::test::SharedClips;

// "128k" is refused here because plain numbers are expected. 99999999999 is out of range for
// VideoBitrate, while RecordingTime takes 5000000000, beyond 32 bits. Names are case-sensitive
// ("fileName"), and Metadata.* reaches into the nested record.
TEST(RecordFields, SetsEveryKindOfFieldAndRejectsBadOnes) {
    TOutputOptions o;
    QString error;
    EXPECT_TRUE(SetOutputField(o, "FrameSize", "320x240", &error));
    EXPECT_TRUE(SetOutputField(o, "AudioBitrate", "128000", &error));
    EXPECT_TRUE(SetOutputField(o, "RecordingTime", "5000000000", &error));
    EXPECT_TRUE(SetOutputField(o, "DisableAudio", "true", &error));
    EXPECT_TRUE(SetOutputField(o, "MuxPreload", "0.5", &error));
    EXPECT_TRUE(SetOutputField(o, "Metadata.Title", "A title", &error));
    EXPECT_TRUE(SetOutputField(o, "Metadata.Year", "2009", &error));
    EXPECT_EQ(o.FrameSize, "320x240");
    EXPECT_EQ(o.AudioBitrate, 128000);
    EXPECT_EQ(o.RecordingTime, 5000000000LL);
    EXPECT_TRUE(o.DisableAudio);
    EXPECT_FLOAT_EQ(o.MuxPreload, 0.5f);
    EXPECT_EQ(o.Metadata.Title, "A title");
    EXPECT_EQ(o.Metadata.Year, 2009);

    const std::pair<const char*, const char*> bad[] = {{"AudioBitrate", "128k"},
                                                       {"DisableVideo", "maybe"},
                                                       {"Nope", "1"},
                                                       {"VideoBitrate", "99999999999"},
                                                       {"fileName", "x"}};
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SetOutputField(o, name, value, &error));
        EXPECT_TRUE(error.contains(name));
    }
    TInputOptions in;
    EXPECT_TRUE(SetInputField(in, "StartTime", "2000000", &error));
    EXPECT_EQ(in.StartTime, 2000000);
    // FrameSize is an output field and does not exist on input records.
    EXPECT_FALSE(SetInputField(in, "FrameSize", "1x1", &error));
}

TEST(ExtOptions, LinesSplitOnBreaksAndTheCrlfText) {
    // Lines break at the literal <CRLF>, "\r\n" and "\n". Spaces are trimmed and blank lines
    // dropped, a value splits only at its first '=', and a bare key gets "1".
    const auto parts = SplitExtOptions("vn=1<CRLF>b:a=64k\r\n  metadata=title=a=b \n\nsn");
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], qMakePair(QString("vn"), QString("1")));
    EXPECT_EQ(parts[1], qMakePair(QString("b:a"), QString("64k")));
    EXPECT_EQ(parts[2], qMakePair(QString("metadata"), QString("title=a=b")));
    EXPECT_EQ(parts[3], qMakePair(QString("sn"), QString("1")));

    TInputPlan plan;
    QString error;
    TInputOptions in;
    in.ExtOptions = "vn=1<CRLF>probesize=5000000<CRLF>ss=1.5";
    ASSERT_TRUE(BuildInputPlan(in, &plan, &error)) << error.toStdString();
    EXPECT_TRUE(plan.NoVideo);
    // ss is given in seconds: 1.5 becomes 1500000 microseconds.
    EXPECT_EQ(plan.StartTime, 1500000);
    // Keys the plan has no field for, such as probesize, go into FormatOptions as raw text.
    EXPECT_EQ(plan.FormatOptions.Get("probesize"), "5000000");
    in.ExtOptions = "frobnicate=1";
    EXPECT_FALSE(BuildInputPlan(in, &plan, &error));
    EXPECT_TRUE(error.contains("frobnicate"));
}

TEST(FrameGrab, FrameAtATimeAtSourceSize) {
    QImage at1, ref;
    QString error;
    // Times are in microseconds, so 1000000 is 1 s. The image keeps the source's 320x240 size.
    ASSERT_TRUE(GrabFrameAt(SharedClips().av, 1000000, &at1, &error)) << error.toStdString();
    EXPECT_EQ(at1.size(), QSize(320, 240));
    EXPECT_EQ(at1.format(), QImage::Format_BGR888);
    // The ffmpeg program's frame at 1 s, as the reference.
    fw::test::TempDir dir;
    const QString png = dir.File("ref.png");
    ASSERT_EQ(fw::test::RunProgram("ffmpeg", {"-v", "error", "-i", SharedClips().av, "-ss", "1",
                                              "-frames:v", "1", png})
                  .exitCode,
              0);
    ASSERT_TRUE(ref.load(png));
    // Mean absolute RGB difference over every fourth pixel each way; 320x240 gives 80 by 60, 4800
    // samples, the w*h/16 divisor.
    auto difference = [&](const QImage& a) {
        double sum = 0;
        for (int y = 0; y < a.height(); y += 4)
            for (int x = 0; x < a.width(); x += 4) {
                const QRgb p = a.pixel(x, y), q = ref.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (a.width() * a.height() / 16);
    };
    QImage at0;
    ASSERT_TRUE(GrabFrameAt(SharedClips().av, 0, &at0, &error));
    EXPECT_LT(difference(at1), 12.0);
    // The frame at 0 must differ from the reference by more than 10 above the 1 s frame's
    // difference.
    EXPECT_GT(difference(at0), difference(at1) + 10.0);  // a different moment looks different

    QImage end;
    // A time 60 s past the end still succeeds and gives the last frame.
    EXPECT_TRUE(GrabFrameAt(SharedClips().av, 60000000, &end, &error));  // past the end: last frame
    EXPECT_EQ(end.size(), QSize(320, 240));
    QImage none;
    EXPECT_FALSE(GrabFrameAt(SharedClips().audioOnly, 0, &none, &error));
    EXPECT_EQ(error, "no video stream.");
    EXPECT_FALSE(GrabFrameAt("/no/such.flv", 0, &none, &error));
}

// Picking frames 0, 100, 102, 105 and 125 of a 25 fps pattern leaves timestamps 0, 4.00, 4.08,
// 4.20 and 5.00 s; passthrough keeps the gaps between them.
TEST(FrameGrab, AVariableRateTakesTheNearestFrameNotALaterOne) {
    // Frames at 0, 4.00, 4.08, 4.20 and 5.00 s, each showing its number in
    // the 25 fps pattern it was taken from (0, 100, 102, 105, 125).
    fw::test::TempDir dir;
    const QString clip = dir.File("vfr.mkv");
    const auto made = fw::test::RunProgram(
        "ffmpeg",
        {"-v", "error", "-f", "lavfi", "-i", fw::test::CountingPictureSource("160x120", 25, 6),
         "-vf", "select='eq(n,0)+eq(n,100)+eq(n,102)+eq(n,105)+eq(n,125)'", "-fps_mode",
         "passthrough", "-c:v", "mpeg4", "-q:v", "2", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    struct Case {
        int64_t micros;
        int64_t frameTime;
        int number;
    };
    // 4.13 s is 0.05 from 4.08 and 0.07 from 4.20, so it takes 4.08. Ties go to the earlier frame:
    // 4.14 s is 0.06 from both and takes 4.08, 2.0 s takes 0 and 4.6 s takes 4.2. 2.1 s is nearer
    // 4.0 than 0, so it takes frame 100.
    for (const Case c :
         {Case{4130000, 4080000, 102}, Case{4150000, 4200000, 105}, Case{4140000, 4080000, 102},
          Case{2000000, 0, 0}, Case{2100000, 4000000, 100}, Case{4600000, 4200000, 105}}) {
        SCOPED_TRACE(c.micros);
        QImage picture;
        QString error;
        // Starting at -1 makes an unset frame time fail the check.
        int64_t frameTime = -1;
        ASSERT_TRUE(GrabFrameAt(clip, c.micros, &picture, &error, &frameTime))
            << error.toStdString();
        EXPECT_EQ(frameTime, c.frameTime);
        // CountedNumber reads the frame's number from greyscale pixels.
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        EXPECT_EQ(fw::test::CountedNumber(grey.constBits(), grey.width(), grey.height(),
                                          grey.bytesPerLine()),
                  c.number);
    }
}
