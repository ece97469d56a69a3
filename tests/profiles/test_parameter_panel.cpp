// The parameter panel without its window: the checks of typed values, the key
// filters, filling from the format file, restoring stored choices, the group
// rule, the profile defaults and what a save writes.
#include "common/AppTestEnv.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "profiles/ParameterChecks.h"
#include "profiles/ParameterPanel.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::TempDir;
using test::WriteText;
using Verdict = TValueCheck::Verdict;

// ---------------------------------------------------------------- checks

TEST(ParameterChecks, ValuesLeftInATypedBox) {
    const QString invalidSize = "Frame Size is not a valid value!";
    struct Case {
        TValueCheck (*check)(const QString&, const TValueContext&);
        const char* text;
        Verdict verdict;
        const char*
            messageOrCorrection;  // the message of a rejection, the new text of a correction
    } cases[] = {
        {CheckFrameSizeText, "640x480", Verdict::Accepted, ""},
        {CheckFrameSizeText, "321x240", Verdict::Corrected, "320x240"},
        {CheckFrameSizeText, "0x0", Verdict::Corrected, "2x2"},
        {CheckFrameSizeText, "1x1", Verdict::Corrected, "2x2"},
        {CheckFrameSizeText, "640x0", Verdict::Corrected, "640x2"},
        {CheckFrameSizeText, "640X480", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckFrameSizeText, "As Source", Verdict::Accepted, ""},
        {CheckFrameSizeText, "keep AS SOURCE size", Verdict::Accepted, ""},
        {CheckFrameSizeText, "x480", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckFrameSizeText, "640x", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckFrameSizeText, "320x240x2", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckFrameSizeText, "-4x240", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckFrameSizeText, "", Verdict::Rejected, "Frame Size is not a valid value!"},
        {CheckVideoBitRateText, "800", Verdict::Accepted, ""},
        {CheckVideoBitRateText, "as source", Verdict::Accepted, ""},
        {CheckVideoBitRateText, "As source", Verdict::Rejected,
         "Video BitRate is not a valid value!"},
        {CheckVideoBitRateText, "96.5", Verdict::Rejected, "Video BitRate is not a valid value!"},
        {CheckVideoBitRateText, "0", Verdict::Rejected, "Video BitRate is not a valid value!"},
        {CheckSampleRateText, "44100", Verdict::Accepted, ""},
        {CheckSampleRateText, "as source", Verdict::Accepted, ""},
        {CheckSampleRateText, "44.1", Verdict::Rejected, "Audio SampleRate is not a valid value!"},
        {CheckSampleRateText, "", Verdict::Rejected, "Audio SampleRate is not a valid value!"},
        {CheckAudioBitRateText, "96.5", Verdict::Accepted, ""},
        {CheckAudioBitRateText, "128", Verdict::Accepted, ""},
        {CheckAudioBitRateText, "as source", Verdict::Accepted, ""},
        {CheckAudioBitRateText, "AS SOURCE", Verdict::Rejected,
         "Audio BitRate is not a valid value!"},
        {CheckAudioBitRateText, "0.0", Verdict::Rejected, "Audio BitRate is not a valid value!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TValueCheck r = c.check(c.text, {});
        EXPECT_EQ(r.verdict, c.verdict);
        if (c.verdict == Verdict::Rejected) {
            EXPECT_EQ(r.message, c.messageOrCorrection);
            EXPECT_EQ(r.caption, "");  // a plain message
        }
        if (c.verdict == Verdict::Corrected) {
            EXPECT_EQ(r.corrected, c.messageOrCorrection);
            EXPECT_EQ(r.caption, "Input Error!");
            EXPECT_EQ(r.message,
                      QString("Frame Size must be a multiple of 2.\nThe correct value:") +
                          c.messageOrCorrection);
        }
        if (c.verdict == Verdict::Accepted) {
            EXPECT_EQ(r.message, "");
        }
    }
    EXPECT_EQ(invalidSize, CheckFrameSizeText("abc").message);
}

// Values of the right form that no conversion could take are refused with the
// bounds' message, which names the stored key; what an encoder takes passes.
TEST(ParameterChecks, TypedValuesStayWithinWhatConverts) {
    struct Case {
        TValueCheck (*check)(const QString&, const TValueContext&);
        const char* text;
        TValueContext context;
        const char* key;  // empty: accepted
    } cases[] = {
        {CheckFrameSizeText, "16000x16000", {}, "paraVideoSize="},
        {CheckFrameSizeText, "8193x480", {}, "paraVideoSize="},  // corrected to 8192x480, allowed
        {CheckFrameSizeText, "8192x4608", {}, ""},
        {CheckFrameSizeText, "4096x2160", {"mpeg1video", ""}, "paraVideoSize="},
        {CheckFrameSizeText, "4094x2160", {"mpeg1video", ""}, ""},
        {CheckVideoBitRateText, "99999999", {}, "paraVideoBitRate="},
        {CheckVideoBitRateText, "2000", {}, ""},
        {CheckSampleRateText, "1000000", {}, "paraSampleRate="},
        {CheckSampleRateText, "48000", {}, ""},
        {CheckAudioBitRateText, "100000", {}, "paraAudioBitRate="},
        {CheckAudioBitRateText, "96.5", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TValueCheck r = c.check(c.text, c.context);
        if (QString(c.key).isEmpty() || QString(c.text) == "8193x480") {
            EXPECT_NE(r.verdict, Verdict::Rejected) << r.message.toStdString();
        } else {
            EXPECT_EQ(r.verdict, Verdict::Rejected);
            EXPECT_TRUE(r.message.startsWith(c.key)) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains("out of range")) << r.message.toStdString();
        }
    }
}

// Values of the right form that the chosen encoder or container does not
// take are refused with the message naming the format as the user sees it;
// the nearest value it takes passes. The context is the panel's: encoder
// rows, the profile's extension, and the other boxes' texts.
TEST(ParameterChecks, ValuesTheEncoderOrContainerDoesNotTake) {
    const QString mp3Rates =
        "MP3 takes 8000-48000 Hz: 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000.";
    const QString mp2Rates = "MP2 takes 16000-48000 Hz: 16000, 22050, 24000, 32000, 44100, 48000.";
    const QString mp2At22050 =
        "MP2 at 22050 Hz takes 8-160 kbit/s: 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, "
        "144, 160.";
    const QString dvSizes = "DV takes 720x480, 720x576, 960x720, 1280x1080 or 1440x1080.";
    const TValueContext mp3{"", "mp3", "mp3"};
    const TValueContext ac3{"", "ac-3", "ac3"};
    const TValueContext mpeg1{"mpeg1video", "mp2", "mpg", "352x288", "25", "44100"};
    const TValueContext mpeg2At22050{"mpeg2video", "mp2", "mpg", "720x576", "25", "22050"};
    const TValueContext swf{"swf", "mp3", "swf", "320x240", "25", "22050"};
    const TValueContext ntscDv{"dvvideo", "pcm_s16", "dv", "720x480", "29.97", "48000"};
    const TValueContext palDv{"dvvideo", "pcm_s16", "dv", "720x576", "25", "48000"};
    struct Case {
        TValueCheck (*check)(const QString&, const TValueContext&);
        const char* text;
        TValueContext context;
        QString refusal;  // empty: accepted
    } cases[] = {
        {CheckSampleRateText, "12345", mp3, mp3Rates},
        {CheckSampleRateText, "12000", mp3, ""},
        {CheckSampleRateText, "96000", mp3, mp3Rates},
        {CheckSampleRateText, "48000", mp3, ""},
        {CheckSampleRateText, "22050", ac3, "AC-3 takes 32000-48000 Hz: 32000, 44100, 48000."},
        {CheckSampleRateText, "32000", ac3, ""},
        {CheckSampleRateText, "11025", mpeg1, mp2Rates},
        {CheckSampleRateText, "32000", mpeg1, ""},
        {CheckAudioBitRateText, "192", mpeg2At22050, mp2At22050},
        {CheckAudioBitRateText, "160", mpeg2At22050, ""},
        {CheckAudioBitRateText, "192", mpeg1, ""},
        {CheckAudioBitRateText, "100", mpeg1,
         "MP2 at 44100 Hz takes 32-384 kbit/s: 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, "
         "256, 320, 384."},
        {CheckSampleRateText, "48000", swf, "SWF takes 11025-44100 Hz: 11025, 22050, 44100."},
        {CheckSampleRateText, "44100", swf, ""},
        {CheckFrameSizeText, "640x480", ntscDv, dvSizes},
        {CheckFrameSizeText, "720x480", ntscDv, ""},
        {CheckFrameSizeText, "641x480", ntscDv, dvSizes},  // the even size is checked too
        {CheckFrameSizeText, "720x576", ntscDv, "DV at 720x576 takes 25 fps."},
        {CheckFrameSizeText, "720x576", palDv, ""},
        {CheckSampleRateText, "44100", ntscDv, "DV at 720x480 takes 48000 Hz."},
        {CheckSampleRateText, "48000", ntscDv, ""},
        {CheckSampleRateText, "44100", palDv, ""},
        {CheckSampleRateText, "22050", palDv,
         "DV at 720x576 takes 32000-48000 Hz: 32000, 44100, 48000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for " + c.context.fileExt.toStdString());
        const TValueCheck r = c.check(c.text, c.context);
        if (c.refusal.isEmpty()) {
            EXPECT_NE(r.verdict, Verdict::Rejected) << r.message.toStdString();
        } else {
            EXPECT_EQ(r.verdict, Verdict::Rejected);
            EXPECT_EQ(r.message, c.refusal);
            EXPECT_EQ(r.caption, "");
        }
    }
}

// Nothing the shipped profiles offer is refused by the dialog: every row of
// every editable box, with every encoder row and the other boxes' rows.
TEST(ParameterChecks, NothingTheShippedProfilesOfferIsRefused) {
    const IniFile shipped(QStringLiteral(FW_SOURCE_DIR) + "/data/orvextarnwellformat.ini");
    for (int code : FormatCatalogueCodes()) {
        const TFormatProfile p = ReadFormatProfile(shipped, code);
        const auto list = [&](const char* key) {
            const QStringList items = p.List(key).value_or(QStringList());
            return items.isEmpty() ? QStringList{""} : items;
        };
        auto expectAccepted = [&](const TValueCheck& check, const TValueContext& c) {
            EXPECT_FALSE(check.verdict == Verdict::Rejected)
                << code << ": " << check.message.toStdString() << " ("
                << c.videoEncoder.toStdString() << ", " << c.audioEncoder.toStdString() << ", "
                << c.frameSize.toStdString() << ", " << c.frameRate.toStdString() << ", "
                << c.sampleRate.toStdString() << ")";
        };
        for (const QString& video : list("VideoEncoder"))
            for (const QString& audio : list("AudioEncoder"))
                for (const QString& size : list("VideoSize"))
                    for (const QString& rate : list("FrameRate"))
                        for (const QString& sampleRate : list("SampleRate")) {
                            const TValueContext c{video, audio, p.fileExt, size, rate, sampleRate};
                            // An empty list's box is off and not checked.
                            if (!size.isEmpty()) expectAccepted(CheckFrameSizeText(size, c), c);
                            if (!sampleRate.isEmpty())
                                expectAccepted(CheckSampleRateText(sampleRate, c), c);
                            for (const QString& bitRate :
                                 p.List("AudioBitRate").value_or(QStringList()))
                                expectAccepted(CheckAudioBitRateText(bitRate, c), c);
                        }
    }
}

// The panel weighs a box against its profile's container and its other boxes:
// DV's sound follows the frame size the panel shows at that moment.
TEST(ParameterChecks, ThePanelChecksAgainstItsProfileAndItsOtherBoxes) {
    const IniFile shipped(QStringLiteral(FW_SOURCE_DIR) + "/data/orvextarnwellformat.ini");
    TParameterPanel panel;
    panel.FillParameterBoxes(ReadFormatProfile(shipped, 109));  // DV PAL
    panel.ApplyProfileDefaults(ReadFormatProfile(shipped, 109));
    panel.TypeText(TParamBox::SampleRate, "44100");
    EXPECT_TRUE(panel.CheckBoxValue(TParamBox::SampleRate).Accepted());
    panel.TypeText(TParamBox::VideoSize, "720x480");
    EXPECT_EQ(panel.CheckBoxValue(TParamBox::SampleRate).message, "DV at 720x480 takes 48000 Hz.");
    panel.TypeText(TParamBox::VideoSize, "640x480");
    EXPECT_EQ(panel.CheckBoxValue(TParamBox::VideoSize).message,
              "DV takes 720x480, 720x576, 960x720, 1280x1080 or 1440x1080.");
}

TEST(ParameterChecks, TypedCharacters) {
    EXPECT_EQ(FilterNumberKey(u'7'), TKeyVerdict::Pass);
    EXPECT_EQ(FilterNumberKey(kBackspaceKey), TKeyVerdict::Pass);
    EXPECT_EQ(FilterNumberKey(u'.'), TKeyVerdict::DropWithMessage);
    EXPECT_EQ(FilterNumberKey(u'a'), TKeyVerdict::DropWithMessage);
    EXPECT_EQ(NotNumericalMessage(), "Please enter numerical.");

    struct Case {
        const char* text;
        char16_t key;
        TKeyVerdict verdict;
    } cases[] = {
        {"", u'a', TKeyVerdict::Pass},      // anything starts an empty box
        {"3", u'a', TKeyVerdict::Drop},     // a letter after a digit
        {"3", u'x', TKeyVerdict::Pass},     // the one "x"
        {"3x", u'x', TKeyVerdict::Drop},    // a second "x"
        {"3x2", u'5', TKeyVerdict::Pass},   // digits always
        {"3x2", u'\b', TKeyVerdict::Pass},  // and backspace
        {"3X", u'x', TKeyVerdict::Pass},    // a capital X is not the separator
        {"a", u'5', TKeyVerdict::Pass},    {"a", u'-', TKeyVerdict::Drop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterFrameSizeKey(c.text, QChar(c.key)), c.verdict)
            << c.text << " + " << char(c.key);
}

// ---------------------------------------------------------------- the panel

class ParameterPanelTest : public ::testing::Test {
  protected:
    TempDir dir;
    IniFile format{dir.File("format.ini")};
    IniFile settings{dir.File("settings.ini")};
    TParameterPanel panel;

    void SetUp() override {
        WriteText(dir.File("format.ini"),
                  "[formatInfo103]\n"
                  "VideoSize=640x360,320x240,,1280x720,\n"
                  "VideoBitRate=1000,384,as source\n"
                  "FrameRate=25,29.97,30\n"
                  "VideoEncoder=H264,mpeg-4,vp9\n"
                  "AudioBitRate=128,64,96.5\n"
                  "SampleRate=44100,48000\n"
                  "AudioEncoder=aac,GSM,mp3\n"
                  "Channel=stereo 2 channels,mono 1 channel,Mono 1 Channel\n"
                  "Volume=100%,25%,225%\n"
                  "iVideoSize=3\niVideoBitRate=2\niFrameRate=1\niVideoEncoder=1\n"
                  "iAudioBitRate=2\niSampleRate=1\niChannel=1\niVolume=1\niAudioEncoder=2\n"
                  "paraBitExact=TRUE\nparaMaxBitrate=0\nparaBufferSize=abc\nparaLevel=31\n"
                  "paraQscale=-1\nparaGop=250\nparaCoder=0\n"
                  "[formatInfo200]\n"
                  "VideoSize=null\nVideoBitRate=null\nFrameRate=null\nVideoEncoder=null\n"
                  "AudioBitRate=\nSampleRate=44100,22050\nAudioEncoder=mp3\n"
                  "Channel=stereo 2 channels\nVolume=\n"
                  "[formatInfo300]\n"
                  "VideoSize=\nVideoBitRate=\nFrameRate=\nVideoEncoder=mpeg-4\n"
                  "AudioEncoder=\n");
    }

    TFormatProfile Profile(int code) const { return ReadFormatProfile(format, code); }
    void Store(int code, const QList<QPair<QString, QString>>& pairs) {
        settings.WriteValues(FormatSection(code), pairs);
    }
    void Show(int code, TParameterPanel::RestoreMode mode = TParameterPanel::RestoreMode::Show) {
        panel.FillParameterBoxes(Profile(code));
        panel.RestoreParameterChoices(settings, code, mode);
        panel.EnableGroups();
    }
    const TParamBoxState& Box(TParamBox b) const { return panel.Box(b); }
    QString Stored(int code, const char* key) const {
        return settings.ReadString(FormatSection(code), key, "<absent>");
    }
    static QString Value(const QList<QPair<QString, QString>>& pairs, const QString& key) {
        for (const auto& [k, v] : pairs)
            if (k == key) return v;
        return "<absent>";
    }
};

TEST_F(ParameterPanelTest, FillingTakesEveryItemAndTheGroupRuleDecidesWhatIsEnabled) {
    Show(103);
    EXPECT_EQ(Box(TParamBox::VideoSize).rows,
              QStringList({"640x360", "320x240", "", "1280x720", ""}));
    EXPECT_EQ(Box(TParamBox::Zoom).rows, QStringList({"Full screen", "Letterbox", "Pan and Scan"}));
    for (TParamBox b : TParameterPanel::Boxes()) EXPECT_TRUE(Box(b).enabled) << int(b);

    // Audio only: the video group is off; an empty audio bit rate list is no
    // list, so that box is off too; an empty volume list leaves the box empty.
    Show(200);
    for (TParamBox b : TParameterPanel::Boxes()) {
        const bool on = !TParameterPanel::IsVideo(b) && b != TParamBox::AudioBitRate;
        EXPECT_EQ(Box(b).enabled, on) << int(b);
        EXPECT_EQ(Box(b).greyText, !on) << int(b);
    }
    EXPECT_TRUE(Box(TParamBox::Volume).rows.isEmpty());
    EXPECT_TRUE(Box(TParamBox::VideoSize).rows.isEmpty());

    // Empty size, bit rate and frame rate lists leave enabled boxes without
    // rows; no audio encoder list turns the whole audio group off.
    Show(300);
    EXPECT_TRUE(Box(TParamBox::VideoSize).enabled);
    EXPECT_TRUE(Box(TParamBox::VideoSize).rows.isEmpty());
    EXPECT_TRUE(Box(TParamBox::FrameRate).enabled);
    EXPECT_FALSE(Box(TParamBox::SampleRate).enabled);
    EXPECT_FALSE(Box(TParamBox::Volume).enabled);

    // A profile the format file lacks: everything off and empty but the zoom box's rows.
    Show(999);
    for (TParamBox b : TParameterPanel::Boxes()) {
        EXPECT_FALSE(Box(b).enabled) << int(b);
        EXPECT_EQ(Box(b).rows.isEmpty(), b != TParamBox::Zoom) << int(b);
    }
}

TEST_F(ParameterPanelTest, ShowAndSwitchModesRestoreTheStoredChoices) {
    // Nothing stored: row 0 everywhere, and the zoom a conversion then uses,
    // letterbox.
    Show(103);
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "640x360");
    EXPECT_EQ(Box(TParamBox::Zoom).current, 1);
    EXPECT_EQ(Box(TParamBox::AudioEncoder).text, "aac");

    Store(103, {{"iVideoSize", "-1"},
                {"paraVideoSize", "400x300"},
                {"iVideoBitRate", "-1"},
                {"iFrameRate", "-1"},
                {"paraFrameRate", "29.97"},
                {"iVideoEncoder", "7"},
                {"paraZoom", "lbox"},
                {"iSampleRate", "-1"},
                {"iAudioBitRate", "2"},
                {"iChannel", "-1"},
                {"iVolume", "1"},
                {"iAudioEncoder", "x"}});
    Show(103);
    EXPECT_EQ(Box(TParamBox::VideoSize).current, -1);
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "400x300");  // the typed size again
    EXPECT_EQ(Box(TParamBox::VideoBitRate).text, "800");   // the default text
    EXPECT_EQ(Box(TParamBox::FrameRate).current, 1);       // the row that reads "29.97"
    EXPECT_EQ(Box(TParamBox::VideoEncoder).current, -1);   // no row 7
    EXPECT_EQ(Box(TParamBox::VideoEncoder).text, "");
    EXPECT_EQ(Box(TParamBox::Zoom).current, 1);
    EXPECT_EQ(Box(TParamBox::SampleRate).text, "44100");
    EXPECT_EQ(Box(TParamBox::AudioBitRate).text, "96.5");
    EXPECT_EQ(Box(TParamBox::Channel).current, -1);
    EXPECT_EQ(Box(TParamBox::Volume).text, "25%");
    EXPECT_EQ(Box(TParamBox::AudioEncoder).current, 0);  // not a number: the default row

    // The switch mode takes rows only: a stored -1 leaves the box empty.
    Show(103, TParameterPanel::RestoreMode::Switch);
    EXPECT_EQ(Box(TParamBox::VideoSize).current, -1);
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "");
    EXPECT_EQ(Box(TParamBox::FrameRate).text, "");
    EXPECT_EQ(Box(TParamBox::Zoom).current, 1);

    // A frame rate no row has is shown as it is stored, with no row.
    Store(103, {{"paraFrameRate", "59.94"}, {"paraZoom", "center"}});
    Show(103);
    EXPECT_EQ(Box(TParamBox::FrameRate).current, -1);
    EXPECT_EQ(Box(TParamBox::FrameRate).text, "59.94");
    EXPECT_EQ(Box(TParamBox::Zoom).current, -1);  // "center" has no row
    // Any other zoom text leaves the box as it was.
    Store(103, {{"paraZoom", "pan"}});
    Show(103);
    Store(103, {{"paraZoom", "Full"}});
    Show(103);
    EXPECT_EQ(Box(TParamBox::Zoom).current, 2);
}

TEST_F(ParameterPanelTest, DefaultsTypingAndLeavingABox) {
    Show(103);
    panel.ApplyProfileDefaults(Profile(103));
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "1280x720");
    EXPECT_EQ(Box(TParamBox::VideoBitRate).text, "as source");
    EXPECT_EQ(Box(TParamBox::FrameRate).text, "29.97");
    EXPECT_EQ(Box(TParamBox::VideoEncoder).text, "mpeg-4");
    EXPECT_EQ(Box(TParamBox::AudioEncoder).text, "mp3");
    EXPECT_EQ(Box(TParamBox::Volume).text, "25%");

    // A typed text that is a row makes it current; any other text leaves no row.
    panel.TypeText(TParamBox::VideoSize, "320x240");
    EXPECT_EQ(Box(TParamBox::VideoSize).current, 1);
    panel.TypeText(TParamBox::VideoSize, "321x240");
    EXPECT_EQ(Box(TParamBox::VideoSize).current, -1);
    TValueCheck check = panel.CheckBoxValue(TParamBox::VideoSize);
    panel.ApplyCheck(TParamBox::VideoSize, check);
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "320x240");
    EXPECT_EQ(Box(TParamBox::VideoSize).current, 1);
    // A rejected value gives way to the second row...
    panel.TypeText(TParamBox::VideoSize, "640X480");
    panel.ApplyCheck(TParamBox::VideoSize, panel.CheckBoxValue(TParamBox::VideoSize));
    EXPECT_EQ(Box(TParamBox::VideoSize).text, "320x240");
    // ...and stays where the box has fewer than two rows.
    Show(300);
    panel.TypeText(TParamBox::VideoBitRate, "fast");
    panel.ApplyCheck(TParamBox::VideoBitRate, panel.CheckBoxValue(TParamBox::VideoBitRate));
    EXPECT_EQ(Box(TParamBox::VideoBitRate).text, "fast");
    // A list-only box has nothing to check.
    EXPECT_TRUE(panel.CheckBoxValue(TParamBox::Volume).Accepted());
}

TEST_F(ParameterPanelTest, ASaveMapsDisplayNamesAndCarriesItsSideEffects) {
    Show(103);  // h264, aac, stereo, 100%
    auto pairs = panel.ChoicesToStore(Profile(103), "H.264/MPEG-4 AVC Video (*.mp4)");
    QStringList keys;
    for (const auto& p : pairs) keys << p.first;
    EXPECT_EQ(
        keys,
        QStringList({"Description",      "iVideoSize",    "iVideoBitRate",    "iVideoEncoder",
                     "iFrameRate",       "iSampleRate",   "iAudioBitRate",    "iChannel",
                     "iVolume",          "iAudioEncoder", "paraVideoSize",    "paraVideoBitRate",
                     "paraFrameRate",    "paraZoom",      "paraVideoEncoder", "paraBitExact",
                     "paraLevel",        "paraGop",       "paraCoder",        "paraSampleRate",
                     "paraAudioBitRate", "paraChannel",   "paraVolume",       "paraAudioEncoder"}));
    // H.264 copies the settings that are set: not the 0 bit rate, the "abc"
    // buffer or the -1 scale; the 0 coder is.
    EXPECT_EQ(Value(pairs, "paraVideoEncoder"), "libx264");
    EXPECT_EQ(Value(pairs, "paraBitExact"), "TRUE");
    EXPECT_EQ(Value(pairs, "paraGop"), "250");
    EXPECT_EQ(Value(pairs, "paraCoder"), "0");
    EXPECT_EQ(Value(pairs, "paraZoom"), "lbox");  // what the dialog showed, and a run would use
    EXPECT_EQ(Value(pairs, "paraVolume"), "256");
    EXPECT_EQ(Value(pairs, "paraChannel"), "2");
    EXPECT_EQ(Value(pairs, "paraAudioEncoder"), "libfaac");

    struct Case {
        TParamBox box;
        int row;
        const char* key;
        const char* value;  // "<absent>": the key is left as it is
    } cases[] = {
        {TParamBox::Volume, 1, "paraVolume", "64"},
        {TParamBox::Volume, 2, "paraVolume", "<absent>"},  // 225% maps to nothing
        {TParamBox::Volume, -1, "paraVolume", "256"},      // no volume choice: unchanged volume
        {TParamBox::Channel, 1, "paraChannel", "1"},
        {TParamBox::Channel, 2, "paraChannel", "<absent>"},  // compared exactly
        {TParamBox::VideoEncoder, 1, "paraVideoEncoder", "mpeg4"},
        {TParamBox::VideoEncoder, 1, "paraGop", "<absent>"},  // only h264 copies
        {TParamBox::VideoEncoder, 2, "paraVideoEncoder", "<absent>"},
        {TParamBox::VideoEncoder, -1, "paraVideoEncoder", "<absent>"},
        {TParamBox::Zoom, 2, "paraZoom", "pan"},
        {TParamBox::Zoom, -1, "paraZoom", "<absent>"},  // a stored "center" stays
        {TParamBox::FrameRate, -1, "iFrameRate", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " row " + std::to_string(c.row));
        TParameterPanel changed = panel;
        changed.Box(c.box).SelectRow(c.row);
        EXPECT_EQ(Value(changed.ChoicesToStore(Profile(103), "x"), c.key), c.value);
    }

    // GSM forces 8000 Hz and one channel, whatever the boxes show.
    panel.Box(TParamBox::AudioEncoder).SelectRow(1);
    panel.TypeText(TParamBox::SampleRate, "48000");
    pairs = panel.ChoicesToStore(Profile(103), "x");
    EXPECT_EQ(Value(pairs, "paraAudioEncoder"), "libgsm");
    EXPECT_EQ(Value(pairs, "paraSampleRate"), "8000");
    EXPECT_EQ(Value(pairs, "paraChannel"), "1");
    EXPECT_EQ(Value(pairs, "iSampleRate"), "1");
}

TEST_F(ParameterPanelTest, TheSaveWritesOneSectionAndKeepsWhatItLeavesOut) {
    Store(103, {{"paraZoom", "center"}, {"paraVolume", "512"}, {"paraGop", "99"}, {"Other", "1"}});
    Show(103);
    panel.Box(TParamBox::Volume).SelectRow(2);  // 225%
    panel.TypeText(TParamBox::VideoSize, "400x300");
    ASSERT_TRUE(panel.SaveParameterChoices(settings, Profile(103), "H.264 (*.mp4)"));
    EXPECT_EQ(Stored(103, "Description"), "H.264 (*.mp4)");
    EXPECT_EQ(Stored(103, "iVideoSize"), "-1");
    EXPECT_EQ(Stored(103, "paraVideoSize"), "400x300");
    EXPECT_EQ(Stored(103, "paraZoom"), "center");
    EXPECT_EQ(Stored(103, "paraVolume"), "512");
    EXPECT_EQ(Stored(103, "paraGop"), "250");
    EXPECT_EQ(Stored(103, "Other"), "1");
    EXPECT_EQ(Stored(200, "Description"), "<absent>");

    // The next showing brings the typed size back.
    TParameterPanel again;
    again.FillParameterBoxes(Profile(103));
    again.RestoreParameterChoices(settings, 103, TParameterPanel::RestoreMode::Show);
    EXPECT_EQ(again.Box(TParamBox::VideoSize).text, "400x300");
    EXPECT_EQ(again.Box(TParamBox::Zoom).current, -1);
}

}  // namespace
}  // namespace fw
