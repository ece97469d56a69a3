// Option synthesis: the profile and stored choices become encoder records.
#include "common/TestSupport.h"
#include "jobs/EncoderOptions.h"
#include "platform/Prompts.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fw;
using engine::TInputOptions;
using engine::TOutputOptions;

namespace {

// Each test builds its own Fixture with a fresh temporary folder, so no settings or format file
// carries over between cases. A file that is never written stays absent:
// AudioOnlyProfileWithNothingStored builds with neither file. The scripted prompts record every
// message and hand back the answers pushed beforehand.
struct Fixture {
    test::TempDir dir;
    QString settingsPath = dir.File("settings.ini");
    QString formatPath = dir.File("format.ini");
    ScriptedPrompts prompts;

    // Truncate makes a second Settings or Format call replace the file's whole content, as
    // ImpossibleSizesFallBackToTheSource relies on. ASSERT_TRUE in a void function only returns
    // from Write, so a failed open shows up as a test failure, not as a thrown error.
    void Write(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    void Settings(const QString& text) { Write(settingsPath, text); }
    void Format(const QString& text) { Write(formatPath, text); }

    struct Result {
        TInputOptions in;
        TOutputOptions out;
    };
    // Build constructs fresh IniFile objects on every call, so a file rewritten between two builds
    // is read anew. The code picks the section formatInfo<code> in both files; the default 1
    // matches VideoProfile's section.
    Result Build(const TlvFilesRecord& rec, const TSourceFacts& src, int code = 1,
                 const QString& output = "out.mp4") {
        Result r;
        r.out.FileName = output;
        // Only a record with crop margins copies them into the output record before
        // BuildEncoderOptions runs. Pan and scan writes its own margins, as
        // PanAndScanCutsTheExcessToTheFrameShape shows with a record that has no crop.
        if (rec.HasCrop()) {
            r.out.TopCrop = rec.CropTop;
            r.out.BottomCrop = rec.CropBottom;
            r.out.LeftCrop = rec.CropLeft;
            r.out.RightCrop = rec.CropRight;
        }
        // The input name is fixed; the tests only read back the input's ExtOptions.
        r.in.FileName = "in.flv";
        BuildEncoderOptions(rec, code, r.out, src, r.in, prompts, IniFile(settingsPath),
                            IniFile(formatPath));
        return r;
    }
};

// The default 800000 bit/s is a plain source rate. VideoBitRateAndFrameRateChoices passes 654321
// so that a fallback to the source's rate is easy to tell apart.
TSourceFacts Video(int w, int h, int bitRate = 800000) {
    return TSourceFacts{1, w, h, bitRate};
}

// Only the zoom mode is set; every crop margin keeps its default, so HasCrop is expected to be
// false.
TlvFilesRecord Zoom(const QString& mode) {
    TlvFilesRecord rec;
    rec.ZoomMode = mode;
    return rec;
}

// The extra text comes after the base keys, and the later of two equal keys is the one read, so
// extra can override the size or volume. A volume of 256 leaves the volume alone (AudioVolume -1).
QString VideoProfile(const QString& size, const QString& extra = {}) {
    return "[formatInfo1]\nparaVideoEncoder=mpeg4\nparaVideoSize=" + size +
           "\nparaAudioEncoder=aac\nparaVolume=256\n" + extra;
}

}  // namespace

// In lbox, 1280x720 into 320x240 scales by width to 320x180 and pads 240 - 180 = 60 rows, 30 on
// top. 320x240 into 640x360 scales by height to 480x360 and pads 80 columns on the left. The
// aspect follows the scaled picture, not the frame. Full stretches with no filter. Pan keeps the
// frame size and crops instead of padding. Center pads a 160x120 picture by (320 - 160) / 2 = 80
// and (240 - 120) / 2 = 60 on black.
TEST(EncoderOptions, ZoomRulesOnTheKnownCases) {
    struct Case {
        const char* zoom;
        int sW, sH;
        const char* size;
        const char* frameSize;
        const char* aspect;
        const char* filter;
    };
    const Case cases[] = {
        {"lbox", 1280, 720, "320x240", "320x180", "320:180", "pad=320:240:0:30"},
        {"lbox", 640, 480, "320x240", "320x240", "320:240", "pad=320:240:0:0"},
        {"lbox", 320, 240, "640x360", "480x360", "480:360", "pad=640:360:80:0"},
        {"lbox", 640, 480, "640x480", "640x480", "640:480", "pad=640:480:0:0"},
        {"full", 1280, 720, "320x240", "320x240", "320:240", ""},
        // A picture larger than the frame shrinks to fit and is centred.
        {"center", 1280, 720, "320x240", "320x180", "320:180", "pad=320:240:0:30:black"},
        // A picture that fits keeps its own size.
        {"center", 160, 120, "320x240", "160x120", "160:120", "pad=320:240:80:60:black"},
        {"pan", 1280, 720, "320x240", "320x240", "320:240", ""},
    };
    // A fresh Fixture per case keeps each case's settings file to its own profile.
    for (const Case& c : cases) {
        Fixture f;
        f.Settings(VideoProfile(c.size));
        const auto r = f.Build(Zoom(c.zoom), Video(c.sW, c.sH));
        SCOPED_TRACE(std::string(c.zoom) + " " + c.size);
        EXPECT_EQ(r.out.FrameSize, c.frameSize);
        EXPECT_EQ(r.out.AspectRatio, c.aspect);
        EXPECT_EQ(r.out.VideoFilters, c.filter);
        EXPECT_EQ(r.out.VideoCodec, "mpeg4");
    }
}

// Pictures of non-square pixels are fitted by their shape on screen; crop
// margins still count their stored pixels.
TEST(EncoderOptions, ZoomModesFitTheShapeOnScreen) {
    // The display size is the shape on screen; the crop margins are in stored pixels.
    struct Case {
        const char* zoom;
        int w, h, shownW, shownH;
        // The record's left crop; the right crop is given the same value.
        int cropLeft;  // and as much on the right
        const char* size;
        const char* frameSize;
        const char* filter;
        // The crop the options must end with, on each side.
        int leftCrop;  // of the options; -1: not checked
    };
    // For pan, 576 shown rows at 4:3 are 768 shown columns, so 1024 - 768 = 256 shown columns go,
    // 128 a side. In stored pixels that is 128 * 720 / 1024 = 90. Cropping 90 a side leaves 540
    // stored columns, which show as 540 * 1024 / 720 = 768, so the picture is 4:3 and the
    // letterbox pads nothing.
    const Case cases[] = {
        // 720x576 of 64:45 pixels is 16:9: bars above and below.
        {"lbox", 720, 576, 1024, 576, 0, "320x240", "320x180", "pad=320:240:0:30", 0},
        {"center", 720, 576, 1024, 576, 0, "320x240", "320x180", "pad=320:240:0:30:black", 0},
        {"full", 720, 576, 1024, 576, 0, "320x240", "320x240", "", 0},
        // 720x480 of 32:27 pixels is 16:9 as well.
        {"lbox", 720, 480, 853, 480, 0, "320x240", "320x180", "pad=320:240:0:30", 0},
        // Cutting 768 of 1024 shown columns to 4:3 cuts 90 stored pixels a side.
        {"pan", 720, 576, 1024, 576, 0, "320x240", "320x240", "", 90},
        // 90 stored pixels a side off 720 leave a 4:3 picture: no bars.
        {"lbox", 720, 576, 1024, 576, 90, "320x240", "320x240", "pad=320:240:0:0", 90},
        // Kept at its size, the picture comes out in its proportions.
        {"lbox", 720, 576, 1024, 576, 0, "as source", "1024x576", "pad=1024:576:0:0", 0},
        // 720x480 of 8:9 pixels is 4:3: no bars.
        {"lbox", 720, 480, 640, 480, 0, "320x240", "320x240", "pad=320:240:0:0", 0},
    };
    // The trace names the zoom, the stored size, the crop and the frame size, so the failing case
    // can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                     " crop " + std::to_string(c.cropLeft) + " " + c.size);
        Fixture f;
        f.Settings(VideoProfile(c.size));
        TlvFilesRecord rec = Zoom(c.zoom);
        rec.CropLeft = rec.CropRight = c.cropLeft;
        TSourceFacts source = Video(c.w, c.h);
        // Setting the display size on top of Video() gives the source non-square pixels; without
        // it, stored and shown sizes match.
        source.DisplayWidth = c.shownW;
        source.DisplayHeight = c.shownH;
        const auto r = f.Build(rec, source);
        EXPECT_EQ(r.out.FrameSize, c.frameSize);
        EXPECT_EQ(r.out.VideoFilters, c.filter);
        if (c.leftCrop >= 0) {
            EXPECT_EQ(r.out.LeftCrop, c.leftCrop);
            EXPECT_EQ(r.out.RightCrop, c.leftCrop);
        }
    }
}

// A 4:3 frame from 1280x720 keeps 720 * 4 / 3 = 960 columns. From a 480x640 portrait source it
// keeps 480 * 3 / 4 = 360 rows. Only the excess direction is cut, so the other margins stay 0.
TEST(EncoderOptions, PanAndScanCutsTheExcessToTheFrameShape) {
    Fixture f;
    f.Settings(VideoProfile("320x240"));
    auto wide = f.Build(Zoom("pan"), Video(1280, 720));
    EXPECT_EQ(wide.out.LeftCrop, 160);  // 1280 - 960 = 320 cut in two
    EXPECT_EQ(wide.out.RightCrop, 160);
    EXPECT_EQ(wide.out.TopCrop, 0);
    auto tall = f.Build(Zoom("pan"), Video(480, 640));
    EXPECT_EQ(tall.out.TopCrop, 140);  // 640 - 360 = 280 cut in two
    EXPECT_EQ(tall.out.BottomCrop, 140);
    EXPECT_EQ(tall.out.LeftCrop, 0);
}

// The crop margins pass through the output's crop fields once. The filter therefore sees a 960x720
// picture, already 4:3, and pads it with zero offsets rather than cropping again.
TEST(EncoderOptions, LetterboxWithCropCropsOnceAndKeepsTheCroppedShape) {
    Fixture f;
    f.Settings(VideoProfile("320x240"));
    TlvFilesRecord rec = Zoom("lbox");
    rec.CropLeft = 160;
    rec.CropRight = 160;  // 1280x720 -> 960x720, a 4:3 picture
    const auto r = f.Build(rec, Video(1280, 720));
    // The crop fields crop; the filter only pads.
    EXPECT_EQ(r.out.LeftCrop, 160);
    EXPECT_EQ(r.out.RightCrop, 160);
    EXPECT_EQ(r.out.TopCrop, 0);
    EXPECT_EQ(r.out.BottomCrop, 0);
    EXPECT_EQ(r.out.FrameSize, "320x240");
    EXPECT_EQ(r.out.AspectRatio, "320:240");
    EXPECT_EQ(r.out.VideoFilters, "pad=320:240:0:0");
}

// Only top and bottom are set, yet HasCrop copies all four margins. The frame size is the stored
// one, with no filter because full stretches.
TEST(EncoderOptions, FullScreenCopiesTheCropMargins) {
    Fixture f;
    f.Settings(VideoProfile("320x240"));
    TlvFilesRecord rec = Zoom("full");
    rec.CropTop = 10;
    rec.CropBottom = 20;
    const auto r = f.Build(rec, Video(640, 480));
    EXPECT_EQ(r.out.TopCrop, 10);
    EXPECT_EQ(r.out.BottomCrop, 20);
    EXPECT_EQ(r.out.LeftCrop, 0);
    EXPECT_EQ(r.out.FrameSize, "320x240");
    EXPECT_TRUE(r.out.VideoFilters.isEmpty());
}

// These cases fix the snapping outcomes. 176x144 and 160x100 stay as stored. 320x240 becomes
// 352x288. Both 640x480 and 800x600 become 704x576. The source is 640x480 in every case, so the
// result depends on the stored size alone.
TEST(EncoderOptions, H263SizesSnapToTheCodecsOwn) {
    const std::pair<const char*, const char*> cases[] = {{"320x240", "352x288"},
                                                         {"176x144", "176x144"},
                                                         {"160x100", "160x100"},
                                                         {"640x480", "704x576"},
                                                         {"800x600", "704x576"}};
    for (const auto& [stored, expected] : cases) {
        Fixture f;
        f.Settings("[formatInfo1]\nparaVideoEncoder=h263\nparaVideoSize=" + QString(stored) + "\n");
        EXPECT_EQ(f.Build(Zoom("full"), Video(640, 480)).out.FrameSize, expected) << stored;
    }
}

// The Format key of the format file selects the codec, preset, target and file format. NTSC-SVCD
// in capitals still gets a non-zero target and norm, so case does not block the match. The null
// format with an swf encoder leaves the codec empty. The aspect comes from the full-zoom rule,
// which runs after the target.
TEST(EncoderOptions, CodecsPresetsAndTargets) {
    struct Case {
        const char* format;
        const char* encoder;
        const char* size;
        const char* codec;
        const char* preset;
        int target, norm;
        const char* aspect;
        const char* fileFormat;
    };
    const Case cases[] = {
        {"ipod", "libx264", "320x240", "libx264", "libx264-ipod", 0, 0, "320:240", "ipod"},
        {"psp", "libx264", "320x240", "libx264", "libx264-psp", 0, 0, "320:240", "psp"},
        {"mp4", "libx264", "320x240", "libx264", "libx264-mp4", 0, 0, "320:240", ""},
        {"null", "swf", "320x240", "", "", 0, 0, "320:240", ""},
        {"flv", "flv", "320x240", "", "", 0, 0, "320:240", "flv"},
        {"mpeg", "mpeg2video", "320x240", "mpeg2video", "", 3, 0, "320:240", ""},
        {"ntsc-dvd", "mpeg2video", "720x480", "mpeg2video", "", 3, 2, "720:480", ""},
        {"pal-vcd", "mpeg1video", "352x288", "mpeg1video", "", 1, 1, "352:288", ""},
        {"NTSC-SVCD", "mpeg2video", "480x480", "mpeg2video", "", 3, 2, "480:480", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Format(QString("[formatInfo1]\nFormat=%1\n").arg(c.format));
        f.Settings(QString("[formatInfo1]\nparaVideoEncoder=%1\nparaVideoSize=%2\n")
                       .arg(c.encoder, c.size));
        const auto r = f.Build(Zoom("full"), Video(720, 480));
        SCOPED_TRACE(c.format);
        EXPECT_EQ(r.out.VideoCodec, c.codec);
        EXPECT_EQ(r.out.VideoPreset, c.preset);
        EXPECT_EQ(r.out.TargetType, c.target);
        EXPECT_EQ(r.out.TargetNorm, c.norm);
        EXPECT_EQ(r.out.AspectRatio, c.aspect);  // the zoom rule sets it after the target
        EXPECT_EQ(r.out.FileFormat, c.fileFormat);
    }
}

// On each DVD norm, 16:9 comes out only for that norm's full stored size (720x480 for NTSC,
// 720x576 for PAL). Any other size gives 4:3. The unknown zoom mode keeps the zoom rule from
// overwriting this aspect.
TEST(EncoderOptions, DvdAspectFollowsTheStoredSize) {
    for (const auto& [format, size, aspect] :
         {std::tuple{"ntsc-dvd", "720x480", "16:9"}, std::tuple{"ntsc-dvd", "352x240", "4:3"},
          std::tuple{"pal-dvd", "720x576", "16:9"}, std::tuple{"pal-dvd", "720x480", "4:3"}}) {
        Fixture f;
        f.Format(QString("[formatInfo1]\nFormat=%1\n").arg(format));
        f.Settings(
            QString("[formatInfo1]\nparaVideoEncoder=mpeg2video\nparaVideoSize=%1\n").arg(size));
        // An unknown zoom mode leaves the target's aspect in place.
        EXPECT_EQ(f.Build(Zoom("none"), Video(720, 576)).out.AspectRatio, aspect) << format << size;
    }
}

// With neither file written, profile 1 becomes audio-only: AAC through libfaac, stereo, 44100 Hz,
// 128 kbit/s and volume 3. The picture and subtitles are disabled, the input gets vn=1, and no
// frame size is set even though the source has a 640x480 picture.
TEST(EncoderOptions, AudioOnlyProfileWithNothingStored) {
    Fixture f;
    const auto r = f.Build(Zoom("lbox"), Video(640, 480));
    EXPECT_EQ(r.out.AudioCodec, "libfaac");
    EXPECT_EQ(r.out.AudioChannels, 2);
    EXPECT_EQ(r.out.AudioSampleRate, 44100);
    EXPECT_EQ(r.out.AudioBitrate, 128000);
    EXPECT_EQ(r.out.AudioVolume, 3);
    EXPECT_TRUE(r.out.DisableVideo);
    EXPECT_TRUE(r.out.DisableSubtitles);
    EXPECT_EQ(r.in.ExtOptions, "vn=1");
    EXPECT_TRUE(r.out.FrameSize.isEmpty());
}

// The leading 0 marks a source with no picture, so no picture field is set although the profile
// stores a size and lbox. The audio bit rate is in kbit/s with its fraction kept: 96.5 gives
// 96500. A channel of "as source" gives -1.
TEST(EncoderOptions, SourceWithoutVideoSetsNoPictureFields) {
    Fixture f;
    f.Settings(VideoProfile("320x240", "paraAudioBitRate=96.5\nparaChannel=as source\n"));
    const auto r = f.Build(Zoom("lbox"), TSourceFacts{0, -1, -1, -1});
    EXPECT_TRUE(r.out.DisableVideo);
    EXPECT_TRUE(r.out.FrameSize.isEmpty());
    EXPECT_TRUE(r.out.AspectRatio.isEmpty());
    EXPECT_TRUE(r.out.VideoFilters.isEmpty());
    EXPECT_EQ(r.out.AudioCodec, "aac");
    EXPECT_EQ(r.out.AudioBitrate, 96500);
    EXPECT_EQ(r.out.AudioChannels, -1);
    EXPECT_EQ(r.out.AudioVolume, -1);  // 256 leaves the volume alone
}

// The video bit rate is stored in kbit/s: 800 gives 800000. "as source", a fraction and a word all
// fall back to the source's 654321. 0 gives -1, meaning not set. A frame rate is passed on as
// written when it is a positive number (29.97 stays a string); 0, "as source" and a word leave it
// empty.
TEST(EncoderOptions, VideoBitRateAndFrameRateChoices) {
    struct Case {
        const char* vbr;
        const char* fps;
        int bitrate;
        const char* frameRate;
    };
    const Case cases[] = {
        {"800", "25", 800000, "25"},
        {"as source", "as source", 654321, ""},
        {"96.5", "29.97", 654321, "29.97"},  // not an integer: the source's rate
        {"0", "0", -1, ""},
        {"fast", "abc", 654321, ""},  // not numbers: the source's rates
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Settings(VideoProfile(
            "320x240", QString("paraVideoBitRate=%1\nparaFrameRate=%2\n").arg(c.vbr, c.fps)));
        const auto r = f.Build(Zoom("full"), Video(640, 480, 654321));
        EXPECT_EQ(r.out.VideoBitrate, c.bitrate) << c.vbr;
        EXPECT_EQ(r.out.FrameRate, c.frameRate) << c.fps;
    }
}

// An unparsable size asks exactly one Warning question. Yes takes 320x240; No keeps the source's
// 640x480. The answer is pushed before Build because the prompt blocks inside it.
TEST(EncoderOptions, MalformedSizeAsksOnceAndFollowsTheAnswer) {
    for (const bool yes : {true, false}) {
        Fixture f;
        f.Settings(VideoProfile("big"));
        f.prompts.PushAnswer(yes ? MsgResult::Yes : MsgResult::No);
        const auto r = f.Build(Zoom("full"), Video(640, 480));
        ASSERT_EQ(f.prompts.messages.size(), 1);
        EXPECT_EQ(f.prompts.messages[0].caption, "Warning");
        EXPECT_EQ(f.prompts.messages[0].text,
                  "Error output Video Size.Use the default size 320x240?");
        EXPECT_EQ(r.out.FrameSize, yes ? "320x240" : "640x480");
    }
}

// A stored 0x0 means the source's size. Both the frame size and its filters must stay defined when
// the source reports -1 for its size.
TEST(EncoderOptions, ImpossibleSizesFallBackToTheSource) {
    Fixture f;
    f.Settings(VideoProfile("0x0"));
    EXPECT_EQ(f.Build(Zoom("lbox"), Video(640, 480)).out.FrameSize, "640x480");
    // A source that reports no size: nothing divides by zero, the frame size stands.
    f.Settings(VideoProfile("320x240"));
    for (const char* zoom : {"lbox", "pan", "center", "full"}) {
        const auto r = f.Build(Zoom(zoom), Video(-1, -1));
        EXPECT_EQ(r.out.FrameSize, "320x240") << zoom;
        EXPECT_TRUE(r.out.VideoFilters.isEmpty()) << zoom;
    }
    // Neither side knows a size: the picture keeps whatever the decoder gives.
    f.Settings(VideoProfile("as source"));
    EXPECT_TRUE(f.Build(Zoom("lbox"), Video(-1, -1)).out.FrameSize.isEmpty());
}

// Stored values far out of range end the row at once with a message naming
// the key and the range, or are snapped where the rules say so.
TEST(EncoderOptions, HostileValuesAreRefusedOrSnapped) {
    struct Case {
        // Appended after VideoProfile("320x240"), so any repeated key replaces the base one.
        const char* settings;  // appended to the MPEG-4 profile
        const char* refusal;   // start of the message; nullptr: accepted
        const char* frameSize;
    };
    const Case cases[] = {
        {"paraVideoSize=16000x16000\n", "paraVideoSize=16000x16000 is out of range: ", nullptr},
        {"paraVideoSize=-640x480\n", "paraVideoSize=-640x480 is out of range: ", nullptr},
        {"paraVideoSize=640x99999999\n", "paraVideoSize=640x99999999 is out of range: ", nullptr},
        {"paraVolume=2147483647\n", "paraVolume=2147483647 is out of range: ", nullptr},
        {"paraVolume=-256\n", "paraVolume=-256 is out of range: ", nullptr},
        {"paraFrameRate=100000\n", "paraFrameRate=100000 is out of range: ", nullptr},
        {"paraFrameRate=-25\n", "paraFrameRate=-25 is out of range: ", nullptr},
        {"paraFrameRate=1e308\n", "paraFrameRate=1e+308 is out of range: ", nullptr},
        {"paraVideoBitRate=-5\n", "paraVideoBitRate=-5 is out of range: ", nullptr},
        {"paraVideoBitRate=99999999999\n",
         "paraVideoBitRate=99999999999 is out of range: ", nullptr},
        {"paraAudioBitRate=1e12\n", "paraAudioBitRate=1000000000000 is out of range: ", nullptr},
        {"paraAudioBitRate=-96\n", "paraAudioBitRate=-96 is out of range: ", nullptr},
        {"paraSampleRate=2147483647\n", "paraSampleRate=2147483647 is out of range: ", nullptr},
        {"paraChannel=100000\n", "paraChannel=100000 is out of range: ", nullptr},
        // Zero keeps its meaning (not set, or the source's size); bounds are inclusive.
        {"paraVideoBitRate=0\nparaFrameRate=0\n", nullptr, "320x240"},
        {"paraVideoSize=0x0\n", nullptr, "640x480"},
        {"paraVideoSize=8190x8190\nparaFrameRate=240\nparaVolume=2560\n", nullptr, "8190x8190"},
        // H.263 snaps any size to one of its own.
        {"paraVideoEncoder=h263\nparaVideoSize=16000x16000\n", nullptr, "704x576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Fixture f;
        // The later of two equal keys is the one read.
        f.Settings(VideoProfile("320x240") + c.settings);
        // A refusal case that builds reaches ADD_FAILURE. An accepted case that throws fails the
        // test through gtest's uncaught-exception handling.
        if (c.refusal) {
            try {
                f.Build(Zoom("full"), Video(640, 480));
                ADD_FAILURE() << "accepted";
            } catch (const OptionsError& e) {
                EXPECT_TRUE(QString(e.what()).startsWith(c.refusal)) << e.what();
            }
        } else {
            EXPECT_EQ(f.Build(Zoom("full"), Video(640, 480)).out.FrameSize, c.frameSize);
        }
    }
}

// Profile 200 is read from section formatInfo200. For libmp3lame the bound is 8 to 320 kbit/s,
// inclusive at the top: 384 is refused with the full message, and 320 builds as 320000.
TEST(EncoderOptions, AudioOnlyProfilesAreBoundedByTheirEncoder) {
    Fixture f;
    f.Settings("[formatInfo200]\nparaAudioEncoder=libmp3lame\nparaAudioBitRate=384\n");
    try {
        f.Build(Zoom("full"), Video(640, 480), 200);
        ADD_FAILURE() << "accepted";
    } catch (const OptionsError& e) {
        EXPECT_STREQ(e.what(),
                     "paraAudioBitRate=384 is out of range: the audio bit rate must be 8 to 320 "
                     "kbit/s for libmp3lame.");
    }
    f.Settings("[formatInfo200]\nparaAudioEncoder=libmp3lame\nparaAudioBitRate=320\n");
    EXPECT_EQ(f.Build(Zoom("full"), Video(640, 480), 200).out.AudioBitrate, 320000);
}

// What the output takes is weighed on the picture the encoder gets: a
// letterbox scales the source into the stored size and pads it to that size.
TEST(EncoderOptions, StoredChoicesTheOutputDoesNotTakeAreRefused) {
    // Profile 108 with dvvideo and a 29.97 rate. Each case adds its own size and sample rate, and
    // the last case overrides the rate to 25.
    const QString dv =
        "[formatInfo108]\nparaVideoEncoder=dvvideo\nparaFrameRate=29.97\n"
        "paraAudioEncoder=pcm_s16le\nparaChannel=2\nparaVolume=256\n";
    struct Case {
        const char* zoom;
        const char* choices;
        const char* refusal;  // nullptr: built
    } cases[] = {
        {"lbox", "paraVideoSize=720x480\nparaSampleRate=48000\n", nullptr},
        {"full", "paraVideoSize=720x480\nparaSampleRate=48000\n", nullptr},
        {"lbox", "paraVideoSize=720x480\nparaSampleRate=44100\n", "DV at 720x480 takes 48000 Hz."},
        {"full", "paraVideoSize=640x480\nparaSampleRate=48000\n",
         "DV takes 720x480, 720x576, 960x720, 1280x1080 or 1440x1080."},
        {"lbox", "paraVideoSize=as source\nparaSampleRate=48000\n",
         "DV takes 720x480, 720x576, 960x720, 1280x1080 or 1440x1080."},
        {"full", "paraVideoSize=720x480\nparaSampleRate=48000\nparaFrameRate=25\n",
         "DV at 720x480 takes 29.97 fps."},
    };
    // Letterbox and full both take a DV size at 48000 Hz. "as source" with lbox is refused because
    // the picture the encoder gets would be the 640x480 source. Expecting "(built)" with
    // EXPECT_STREQ makes an accepted case that throws fail with its message shown. EXPECT_EQ on
    // the refusal fails when a case expected to be refused builds.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + c.choices);
        Fixture f;
        f.Settings(dv + c.choices);
        try {
            f.Build(Zoom(c.zoom), Video(640, 480), 108, "out.dv");
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
        } catch (const OptionsError& e) {
            EXPECT_STREQ(e.what(), c.refusal ? c.refusal : "(built)");
        }
    }
    // An audio-only profile is checked too.
    Fixture f;
    // 12345 Hz is refused for libmp3lame, so the audio-only path checks the sample rate too.
    f.Settings("[formatInfo200]\nparaAudioEncoder=libmp3lame\nparaSampleRate=12345\n");
    EXPECT_THROW(f.Build(Zoom("full"), Video(640, 480), 200, "out.mp3"), OptionsError);
}

// A volume that is not an integer throws OptionsError instead of building with a fallback.
TEST(EncoderOptions, NonIntegerVolumeIsAClearError) {
    Fixture f;
    f.Settings(VideoProfile("320x240") + "paraVolume=loud\n");
    EXPECT_THROW(f.Build(Zoom("full"), Video(640, 480)), OptionsError);
}

// Each i-key picks a zero-based row from its comma list: iVideoSize=1 gives 640x480, and
// iVideoBitRate=1 gives 1024, so 1024000. Row names are mapped to codecs: "MPEG-4" becomes mpeg4,
// "AAC" becomes libfaac, and "stereo 2 channels" becomes 2. "100%" leaves the volume alone (-1).
TEST(EncoderOptions, UnstoredChoicesComeFromTheProfilesDefaultRows) {
    Fixture f;
    f.Format(
        "[formatInfo102]\nFormat=mp4\nFileExt=mp4\n"
        "VideoSize=320x240,640x480\niVideoSize=1\n"
        "VideoBitRate=512,1024\niVideoBitRate=1\n"
        "FrameRate=25,29.97\niFrameRate=0\n"
        "VideoEncoder=MPEG-4,h264\niVideoEncoder=0\n"
        "AudioBitRate=96,128\niAudioBitRate=1\n"
        "SampleRate=44100,48000\niSampleRate=1\n"
        "AudioEncoder=mp3,AAC\niAudioEncoder=1\n"
        "Channel=mono 1 channel,stereo 2 channels\niChannel=1\n"
        "Volume=50%,100%\niVolume=1\n");
    auto r = f.Build(Zoom("full"), Video(1280, 720), 102);
    EXPECT_EQ(r.out.VideoCodec, "mpeg4");
    EXPECT_EQ(r.out.FrameSize, "640x480");
    EXPECT_EQ(r.out.VideoBitrate, 1024000);
    EXPECT_EQ(r.out.FrameRate, "25");
    EXPECT_EQ(r.out.AudioCodec, "libfaac");
    EXPECT_EQ(r.out.AudioSampleRate, 48000);
    EXPECT_EQ(r.out.AudioBitrate, 128000);
    EXPECT_EQ(r.out.AudioChannels, 2);
    EXPECT_EQ(r.out.AudioVolume, -1);
    EXPECT_FALSE(r.out.DisableVideo);

    // A stored choice wins over the default row, key by key.
    f.Settings("[formatInfo102]\nparaVideoSize=160x120\nparaVolume=128\n");
    // Only the two stored keys change. The bit rate still comes from its default row, 1024000.
    r = f.Build(Zoom("full"), Video(1280, 720), 102);
    EXPECT_EQ(r.out.FrameSize, "160x120");
    EXPECT_EQ(r.out.AudioVolume, 128);
    EXPECT_EQ(r.out.VideoBitrate, 1024000);
}

// There is no i-key here, so each list gives its only row. GSM through libgsm overrides the listed
// 44100 Hz stereo with 8000 Hz mono.
TEST(EncoderOptions, GsmDefaultRowForcesItsRateAndChannel) {
    Fixture f;
    f.Format("[formatInfo200]\nAudioEncoder=GSM\nSampleRate=44100\nChannel=stereo 2 channels\n");
    const auto r = f.Build(Zoom("full"), Video(640, 480), 200);
    EXPECT_EQ(r.out.AudioCodec, "libgsm");
    EXPECT_EQ(r.out.AudioSampleRate, 8000);
    EXPECT_EQ(r.out.AudioChannels, 1);
}

// Every combination of source size, frame size and zoom mode must give the
// encoder a picture it can produce: a positive even scaled size that fits the
// pad, and a padded frame of exactly the chosen size.
TEST(EncoderOptions, EveryZoomLayoutIsProducible) {
    // The sources include tiny (2x2), extreme (100x1000, 1000x100) and odd (641x361) sizes. The
    // frames include odd 321x241, which must come out as 320x240.
    const QSize sources[] = {{1280, 720}, {640, 480},   {320, 240}, {720, 576},
                             {176, 144},  {1920, 1080}, {480, 640}, {100, 1000},
                             {1000, 100}, {2, 2},       {641, 361}};
    const QSize frames[] = {{320, 240}, {640, 360}, {176, 144}, {720, 480},  {1280, 720},
                            {352, 288}, {2, 2},     {321, 241}, {1920, 1080}};
    const QRegularExpression padRe("pad=(\\d+):(\\d+):(\\d+):(\\d+)");
    const QRegularExpression scaleRe("scale=(\\d+):(\\d+)");
    for (const QSize frame : frames) {
        Fixture f;
        f.Settings(VideoProfile(QString("%1x%2").arg(frame.width()).arg(frame.height())));
        for (const QSize src : sources) {
            for (const char* zoom : {"full", "lbox", "pan", "center"}) {
                for (const bool crop : {false, true}) {
                    TlvFilesRecord rec = Zoom(zoom);
                    // Only sources larger than 8 each way are cropped, so the 2, 2, 4 and 4
                    // margins never consume a picture.
                    if (crop && src.width() > 8 && src.height() > 8) {
                        rec.CropLeft = rec.CropTop = 2;
                        rec.CropRight = rec.CropBottom = 4;
                    }
                    const auto r = f.Build(rec, Video(src.width(), src.height()));
                    SCOPED_TRACE(QString("%1x%2 -> %3x%4 %5 crop=%6")
                                     .arg(src.width())
                                     .arg(src.height())
                                     .arg(frame.width())
                                     .arg(frame.height())
                                     .arg(zoom)
                                     .arg(crop)
                                     .toStdString());
                    // & ~1 clears the lowest bit, so an odd side drops to the even size below: 321
                    // becomes 320 and 241 becomes 240.
                    const int W = frame.width() & ~1;
                    const int H = frame.height() & ~1;
                    // The picture entering the filters.
                    int pw = src.width() - r.out.LeftCrop - r.out.RightCrop;
                    int ph = src.height() - r.out.TopCrop - r.out.BottomCrop;
                    ASSERT_GT(pw, 0);
                    ASSERT_GT(ph, 0);
                    // A non-empty frame size is the picture after scaling and must be even on both
                    // sides, since 4:2:0 output halves the colour planes.
                    if (!r.out.FrameSize.isEmpty()) {
                        const QStringList wh = r.out.FrameSize.split('x');
                        pw = wh[0].toInt();
                        ph = wh[1].toInt();
                        ASSERT_GT(pw, 0);
                        ASSERT_GT(ph, 0);
                        EXPECT_EQ(pw % 2, 0);
                        EXPECT_EQ(ph % 2, 0);
                    }
                    const auto scale = scaleRe.match(r.out.VideoFilters);
                    if (scale.hasMatch()) {
                        pw = scale.captured(1).toInt();
                        ph = scale.captured(2).toInt();
                        ASSERT_GT(pw, 0);
                        ASSERT_GT(ph, 0);
                    }
                    // The regex is not anchored, so center's trailing ":black" still matches. The
                    // pad must hold the picture plus its left or top offset, and then becomes the
                    // picture.
                    const auto pad = padRe.match(r.out.VideoFilters);
                    if (pad.hasMatch()) {
                        const int padW = pad.captured(1).toInt();
                        const int padH = pad.captured(2).toInt();
                        EXPECT_GE(padW, pw + pad.captured(3).toInt());
                        EXPECT_GE(padH, ph + pad.captured(4).toInt());
                        pw = padW;
                        ph = padH;
                    }
                    // Whatever the path, the final picture is exactly the even frame.
                    EXPECT_EQ(pw, W);
                    EXPECT_EQ(ph, H);
                }
            }
        }
    }
}

// DV frames are shown at 4:3 whatever their pixels: the zoom modes fit the
// picture to that shape, and the aspect gives the frame's pixels the shape
// the format shows them with (PAL 16:15, NTSC 8:9).
TEST(EncoderOptions, DvFramesFitThePictureToTheShapeTheyAreShownAt) {
    // Video() sets no display size, so the shown size here is also the stored size in square
    // pixels.
    struct Case {
        const char* zoom;
        int shownW, shownH;  // the source as shown (square pixels)
        const char* size;
        const char* frameSize;
        const char* aspect;
        const char* filter;
    };
    // A 16:9 picture in a 4:3 PAL frame is 768 shown columns wide, so 768 * 9 / 16 = 432 rows,
    // padded by (576 - 432) / 2 = 72. NTSC shows 640 columns, so 360 rows and 60 padded. Centred,
    // 400 columns * 15 / 16 = 375, which becomes 376 even. The offsets are (720 - 376) / 2 = 172
    // and (576 - 300) / 2 = 138. The aspect is 376 * 16 : 300 * 15 = 1504:1125.
    const Case cases[] = {
        // A 4:3 picture fills a 4:3 frame: no bars.
        {"lbox", 400, 300, "720x576", "720x576", "4:3", "pad=720:576:0:0"},
        {"lbox", 400, 300, "720x480", "720x480", "4:3", "pad=720:480:0:0"},
        {"full", 320, 180, "720x576", "720x576", "4:3", ""},
        // A 16:9 one gets bars above and below: 768x432 shown, 720x432 stored.
        {"lbox", 320, 180, "720x576", "720x432", "16:9", "pad=720:576:0:72"},
        {"lbox", 320, 180, "720x480", "720x360", "16:9", "pad=720:480:0:60"},
        // Centred at its own size: 400 shown columns are 375 PAL pixels, 376 even.
        {"center", 400, 300, "720x576", "376x300", "1504:1125", "pad=720:576:172:138:black"},
        {"pan", 320, 180, "720x576", "720x576", "4:3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + std::to_string(c.shownW) + "x" +
                     std::to_string(c.shownH) + " into " + c.size);
        Fixture f;
        // The rate matches what the DV check accepts, 29.97 fps for 720x480 as the refusal in
        // StoredChoicesTheOutputDoesNotTakeAreRefused says, so the build reaches the layout
        // instead of throwing.
        const QString rate = QString(c.size) == "720x480" ? "29.97" : "25";
        f.Settings("[formatInfo1]\nparaVideoEncoder=dvvideo\nparaVideoSize=" + QString(c.size) +
                   "\nparaFrameRate=" + rate + "\nparaAudioEncoder=pcm_s16le\nparaVolume=256\n");
        const auto r = f.Build(Zoom(c.zoom), Video(c.shownW, c.shownH));
        EXPECT_EQ(r.out.FrameSize, c.frameSize);
        EXPECT_EQ(r.out.AspectRatio, c.aspect);
        EXPECT_EQ(r.out.VideoFilters, c.filter);
    }
}
