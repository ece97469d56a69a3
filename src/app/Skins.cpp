/*
 * Holds the fixed table of colour themes, looks a theme up by index, and keeps the chosen index in
 * the settings file. SkinOfIndex is the bounds check the other lookups go through, so an index
 * outside the table never reads past the array. OddRowTint falls back to a light grey for such an
 * index. ReadSkinIndex and WriteSkinIndex use the skinIndex key of the settings section, and a
 * missing key reads as 0, the first theme.
 */
#include "app/Skins.h"

#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

namespace fw {

// The table is a function-local static, built on the first call and kept for the rest of the
// program, so pointers SkinOfIndex returns into it stay valid.
const std::array<TSkinTheme, kSkinCount>& SkinThemes() {
    // Calm tints of each hue: the windows stay readable and only the frames,
    // buttons and selections carry the colour.
    static const std::array<TSkinTheme, kSkinCount> k{{
        {"Skin11",
         "Default",
         {236, 240, 248},
         {221, 229, 244},
         {58, 110, 190},
         {255, 255, 255},
         {150, 170, 205},
         {226, 230, 246}},
        {"Skin21",
         "Gray",
         {238, 238, 238},
         {222, 222, 222},
         {104, 104, 110},
         {255, 255, 255},
         {165, 165, 165},
         {236, 236, 236}},
        {"Skin31",
         "Orange",
         {250, 244, 232},
         {247, 228, 195},
         {214, 116, 24},
         {255, 255, 255},
         {212, 170, 110},
         {248, 242, 224}},
        {"Skin41",
         "Purple",
         {246, 238, 245},
         {235, 215, 232},
         {134, 66, 132},
         {255, 255, 255},
         {190, 150, 186},
         {246, 230, 241}},
        {"Skin51",
         "Red",
         {249, 237, 237},
         {241, 212, 212},
         {180, 44, 44},
         {255, 255, 255},
         {204, 146, 146},
         {247, 225, 225}},
        {"Skin61",
         "Green",
         {237, 247, 236},
         {212, 238, 210},
         {52, 138, 58},
         {255, 255, 255},
         {140, 190, 138},
         {226, 247, 225}},
        {"Skin71",
         "Light blue",
         {235, 246, 251},
         {206, 234, 247},
         {28, 138, 196},
         {255, 255, 255},
         {130, 186, 214},
         {225, 240, 247}},
    }};
    return k;
}

const TSkinTheme* SkinOfIndex(int skinIndex) {
    // A negative index or one at or past kSkinCount, such as a hand-edited skinIndex, gives
    // nullptr.
    if (skinIndex < 0 || skinIndex >= kSkinCount) return nullptr;
    return &SkinThemes()[static_cast<size_t>(skinIndex)];
}

TRgb OddRowTint(int skinIndex) {
    if (const TSkinTheme* t = SkinOfIndex(skinIndex)) return t->OddRowTint;
    // Any index outside the table, -1 included, gets this light grey.
    return {235, 235, 235};
}

int ReadSkinIndex() {
    return SettingsIni().ReadInteger("settings", "skinIndex", 0);
}

bool WriteSkinIndex(int skinIndex) {
    // The write goes through a local IniFile; its boolean result is passed back unchanged.
    IniFile ini = SettingsIni();
    return ini.WriteInteger("settings", "skinIndex", skinIndex);
}

}  // namespace fw
