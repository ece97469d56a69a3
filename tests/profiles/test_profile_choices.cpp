// The choices a conversion uses: a stored choice wins; a choice never stored
// comes from the profile's default row, which must give exactly what the
// settings dialog would store for it after its Default button; otherwise the
// fixed default.
#include "common/AppTestEnv.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "profiles/ParameterPanel.h"
#include "profiles/ProfileChoices.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(ProfileChoices, UnstoredChoicesAreWhatTheDialogWouldStoreForTheDefaults) {
    const IniFile format(QStringLiteral(FW_SOURCE_DIR "/data/orvextarnwellformat.ini"));
    test::TempDir dir;
    const IniFile settings(dir.File("settings.ini"));  // nothing stored
    const std::pair<const char*, TParamBox> keys[] = {
        {"paraVideoSize", TParamBox::VideoSize},      {"paraVideoBitRate", TParamBox::VideoBitRate},
        {"paraFrameRate", TParamBox::FrameRate},      {"paraVideoEncoder", TParamBox::VideoEncoder},
        {"paraSampleRate", TParamBox::SampleRate},    {"paraAudioBitRate", TParamBox::AudioBitRate},
        {"paraChannel", TParamBox::Channel},          {"paraVolume", TParamBox::Volume},
        {"paraAudioEncoder", TParamBox::AudioEncoder}};
    QList<int> codes = FormatCatalogueCodes();
    codes.append(1);  // a fresh installation's profile
    int compared = 0;
    for (int code : codes) {
        SCOPED_TRACE(code);
        const TFormatProfile profile = ReadFormatProfile(format, code);
        ASSERT_TRUE(profile.defined);
        TParameterPanel panel;
        panel.FillParameterBoxes(profile);
        panel.ApplyProfileDefaults(profile);
        const auto stored = panel.ChoicesToStore(profile, "");
        const ProfileChoices choices(settings, format, code);
        for (const auto& [key, box] : keys) {
            // A box without a row (a profile without that list) stores its
            // fallback; the conversion has its own for it.
            if (panel.Box(box).current < 0) continue;
            for (const auto& [k, value] : stored)
                if (k == QLatin1String(key)) {
                    EXPECT_EQ(choices.Value(key, "<fixed default>").toStdString(),
                              value.toStdString())
                        << key;
                    ++compared;
                }
        }
    }
    EXPECT_GT(compared, 100);
}

TEST(ProfileChoices, StoredChoicesWinAndDefaultRowsFallBackToTheFixedDefault) {
    test::TempDir dir;
    test::WriteText(dir.File("format.ini"),
                    "[formatInfo150]\n"
                    "VideoSize=320x240,640x480\niVideoSize=1\n"
                    "VideoBitRate=800,900\n"
                    "FrameRate=25,30\niFrameRate=5\n"
                    "VideoEncoder=H264\nparaGop=250\n"
                    "SampleRate=44100,48000\niSampleRate=1\n"
                    "AudioBitRate=\n"
                    "AudioEncoder=mp3,GSM\niAudioEncoder=1\n"
                    "Channel=stereo 2 channels\n"
                    "Volume=225%\n"
                    "[formatInfo151]\n"
                    "VideoBitRate=\nChannel=Mono 1 Channel\nVolume=50%\nAudioEncoder=aac\n");
    test::WriteText(dir.File("settings.ini"), "[formatInfo150]\nparavideobitrate=1200\n");
    const IniFile format(dir.File("format.ini"));
    const IniFile settings(dir.File("settings.ini"));
    const struct {
        int code;
        const char* key;
        const char* value;  // "-": the fixed default
    } cases[] = {
        {150, "paraVideoSize", "640x480"},
        {150, "paraVideoBitRate", "1200"},  // stored, found in any letter case
        {150, "paraFrameRate", "-"},        // the default row does not exist
        {150, "paraVideoEncoder", "libx264"},
        {150, "paraSampleRate", "8000"},  // the gsm default takes 8000 Hz mono
        {150, "paraChannel", "1"},
        {150, "paraAudioBitRate", "-"},  // an empty audio list is no list
        {150, "paraAudioEncoder", "libgsm"},
        {150, "paraVolume", "-"},       // 225% maps to nothing
        {150, "paraZoom", "-"},         // the format file has no zoom list
        {151, "paraVideoBitRate", ""},  // row 0 of an empty video list reads empty
        {151, "paraChannel", "-"},      // the channel names are compared exactly
        {151, "paraVolume", "128"},
        {151, "paraAudioEncoder", "libfaac"},
        {7, "paraVideoSize", "-"},  // a profile the format file lacks
        {7, "paraAudioEncoder", "-"},
    };
    for (const auto& c : cases) {
        const ProfileChoices choices(settings, format, c.code);
        EXPECT_EQ(choices.Value(c.key, "-"), c.value) << c.code << " " << c.key;
    }
}

}  // namespace
}  // namespace fw
