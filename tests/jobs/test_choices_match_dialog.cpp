// A profile whose choices were never stored converts with its default rows;
// those must give exactly what the settings dialog would store for them after
// its Default button, for every shipped profile.
#include "common/TestSupport.h"
#include "jobs/ProfileChoices.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "profiles/ParameterPanel.h"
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

}  // namespace
}  // namespace fw
