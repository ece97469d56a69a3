/*
 * Checks the text validators and the format-file reader. The validators sort texts into integers
 * and numbers, and CutValueList splits comma value lists. ReadFormatProfile builds a
 * TFormatProfile from a section selected by code; when it is given a second IniFile, it takes each
 * key the section lacks from that file's section of the same code. Each test first writes INI text
 * into a TempDir with WriteText and only then opens the IniFile. The results are read back through
 * List, DefaultRow, completedKeys, missingKeys and the message functions.
 */
#include "common/AppTestEnv.h"
#include "profiles/FormatFile.h"
#include "profiles/Validators.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::TempDir;
using test::WriteText;

// An integer must fit a signed 32-bit value, so 2147483647 is both an integer and a number, while
// 2147483648 is only a number. A number may have a leading or trailing point and an exponent.
// Surrounding spaces, hex, a comma decimal, inf, nan, an overflowing exponent and non-ASCII digits
// are all refused.
TEST(Validators, IntegerAndNumberTexts) {
    struct Case {
        const char* text;
        bool integer, number;
    } cases[] = {
        {"0", true, true},           {"800", true, true},         {"-12", true, true},
        {"+7", true, true},          {"2147483647", true, true},  {"2147483648", false, true},
        {"-2147483648", true, true}, {"29.97", false, true},      {"5.", false, true},
        {".5", false, true},         {"1e3", false, true},        {"1.5E-2", false, true},
        {"", false, false},          {" 5", false, false},        {"5 ", false, false},
        {"-", false, false},         {".", false, false},         {"1e", false, false},
        {"0x10", false, false},      {"$10", false, false},       {"1,5", false, false},
        {"1.2.3", false, false},     {"inf", false, false},       {"nan", false, false},
        {"1e999", false, false},     {"as source", false, false}, {"320x240", false, false},
        {"١٢", false, false},  // non-ASCII digits
    };
    // Each text is converted from UTF-8, so the Arabic-Indic digits arrive as non-ASCII
    // characters, and the streamed text names the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(IsIntegerText(QString::fromUtf8(c.text)), c.integer) << c.text;
        EXPECT_EQ(IsNumberText(QString::fromUtf8(c.text)), c.number) << c.text;
    }
}

// FormatSection appends the code to "formatInfo" without padding.
TEST(FormatFile, ValueListsAreCutAtEveryComma) {
    EXPECT_EQ(FormatSection(0), "formatInfo0");
    EXPECT_EQ(FormatSection(102), "formatInfo102");
    // Only the exact lower-case text "null" yields no list. Empty text is a list of one empty
    // item. Every comma cuts, so empty items and surrounding spaces are kept as they are.
    struct Case {
        const char* text;
        std::optional<QStringList> items;
    } cases[] = {
        {"null", std::nullopt},
        {"", QStringList{""}},
        {"NULL", QStringList{"NULL"}},
        {"320x240", QStringList{"320x240"}},
        {"320x240,,640x480,", QStringList{"320x240", "", "640x480", ""}},
        {",a", QStringList{"", "a"}},
        {"as source, 25 ,30", QStringList{"as source", " 25 ", "30"}},
        {"null,null", QStringList{"null", "null"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CutValueList(c.text), c.items) << c.text;
}

// The upper-case section header and the lower-case "format" key are still found, and List matches
// key names regardless of case as well.
TEST(FormatFile, ProfileReadsEveryKeyWithItsDefault) {
    TempDir tmp;
    WriteText(tmp.File("f.ini"),
              "[FORMATINFO104]\n"
              "format=avi\n"
              "VideoSize=320x240,640x480\n"
              "VideoEncoder=xvid\n"
              "Channel=\n"
              "iVideoSize=1\n"
              "paraGop=250\n"
              "[formatInfo200]\n");
    const IniFile f(tmp.File("f.ini"));
    const TFormatProfile p = ReadFormatProfile(f, 104, nullptr);
    // fileExt reads "mp4" when the section has no FileExt key. An empty "Channel=" gives one empty
    // item, while an absent key gives no list at all. DefaultRow comes from the matching i-key and
    // is 0 when that key is absent. para keys are raw strings, empty when absent.
    EXPECT_TRUE(p.defined);
    EXPECT_EQ(p.format, "avi");
    EXPECT_EQ(p.fileExt, "mp4");
    EXPECT_EQ(p.List("VideoSize"), QStringList({"320x240", "640x480"}));
    EXPECT_EQ(p.List("videoencoder"), QStringList({"xvid"}));
    EXPECT_EQ(p.List("Channel"), QStringList({""}));
    EXPECT_EQ(p.List("AudioEncoder"), std::nullopt);
    EXPECT_EQ(p.DefaultRow("VideoSize"), 1);
    EXPECT_EQ(p.DefaultRow("AudioEncoder"), 0);
    EXPECT_EQ(p.paraGop, "250");
    EXPECT_EQ(p.paraLevel, "");

    // A present but empty section still counts as defined, and its format reads "null". An absent
    // section is not defined, yet it keeps the "mp4" extension and has no list for any key.
    const TFormatProfile empty = ReadFormatProfile(f, 200, nullptr);
    EXPECT_TRUE(empty.defined);
    EXPECT_EQ(empty.format, "null");
    const TFormatProfile missing = ReadFormatProfile(f, 7, nullptr);
    EXPECT_FALSE(missing.defined);
    EXPECT_EQ(missing.fileExt, "mp4");
    for (const QString& key : FormatListKeys())
        EXPECT_EQ(missing.List(key), std::nullopt) << key.toStdString();
}

TEST(FormatFile, MissingKeysComeFromTheShippedProfileOfTheSameCode) {
    TempDir tmp;
    WriteText(tmp.File("shipped.ini"),
              "[formatInfo1]\nFormat=ipod\nFileExt=mp4\nVideoSize=320x240\nVideoBitRate=768\n"
              "FrameRate=25\nVideoEncoder=h264\nAudioBitRate=128\nSampleRate=44100\n"
              "AudioEncoder=aac\nChannel=stereo 2 channels\nVolume=100%,25%\niVolume=0\n");
    // Cut short after the video encoder, and a profile of the user's own.
    WriteText(tmp.File("cut.ini"),
              "[formatInfo1]\nFormat=ipod\nFileExt=mp4\nVideoSize=640x480\nVideoBitRate=768\n"
              "FrameRate=25\nVideoEncoder=h264\n"
              "[formatInfo900]\nFormat=avi\nFileExt=avi\nVideoEncoder=xvid\n");
    const IniFile shipped(tmp.File("shipped.ini"));
    const IniFile cut(tmp.File("cut.ini"));

    // Code 1 exists in both files, so only the keys the cut section lacks are filled.
    // completedKeys follows the reader's key order rather than the file's: SampleRate comes before
    // AudioBitRate, and the list includes the iVolume default key.
    const TFormatProfile completed = ReadFormatProfile(cut, 1, &shipped);
    EXPECT_EQ(completed.List("VideoSize"), QStringList({"640x480"}))
        << "the user's own value stays";
    EXPECT_EQ(completed.List("AudioEncoder"), QStringList({"aac"}));
    EXPECT_EQ(completed.List("Volume"), QStringList({"100%", "25%"}));
    EXPECT_EQ(completed.completedKeys, QStringList({"SampleRate", "AudioBitRate", "Channel",
                                                    "Volume", "iVolume", "AudioEncoder"}));
    EXPECT_TRUE(completed.missingKeys.isEmpty());
    // Nothing stays missing, so no error is reported. CompletionWarnings gives one line per
    // completed key, and index 3 is the fourth key, Volume.
    EXPECT_EQ(IncompleteProfileError(completed), "");
    EXPECT_EQ(CompletionWarnings(completed).value(3),
              "The definition of profile 1 lacks the key \"Volume\"; the shipped profile's value "
              "is used");

    // Code 900 has no shipped section, so missingKeys lists every list key the section lacks.
    // Default keys such as iVolume do not appear, and VideoEncoder is present, so it is left out
    // too.
    const TFormatProfile own = ReadFormatProfile(cut, 900, &shipped);
    EXPECT_EQ(own.missingKeys, QStringList({"VideoSize", "VideoBitRate", "FrameRate", "SampleRate",
                                            "AudioBitRate", "Channel", "Volume", "AudioEncoder"}));
    EXPECT_TRUE(IncompleteProfileError(own).startsWith(
        "The definition of profile 900 lacks the keys \"VideoSize\", \"VideoBitRate\""));
}

}  // namespace
}  // namespace fw
