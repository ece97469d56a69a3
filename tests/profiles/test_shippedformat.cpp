// The format file shipped with the program: every catalogue entry is defined,
// every list item is something the settings dialog can store, and every
// default row exists. (Whether each row really converts is checked by the
// conversion tests.)
#include "common/TestSupport.h"
#include "profiles/FormatCatalogue.h"
#include "profiles/FormatFile.h"
#include "profiles/ParameterTables.h"
#include "profiles/Validators.h"
#include "settings/FormatFileInstall.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace fw {
namespace {

// The path is built from the source folder the build defines, so the tests read the data file as
// it sits in the source tree.
QString ShippedFile() {
    return QStringLiteral(FW_SOURCE_DIR) + "/data/orvextarnwellformat.ini";
}

// For each catalogue code, the profile must be defined, name a format other than "null", and have
// an extension matching the catalogue text. Each list present must be nonempty with an in-range
// default row. Each item must be something the dialog's mapping tables accept.
TEST(ShippedFormatFile, DefinesEveryCatalogueEntryWithStorableLists) {
    const IniFile format(ShippedFile());
    // The pattern is anchored at both ends, so "640x480" matches with captures 640 and 480, while
    // "640x480 " or "x480" fail.
    const QRegularExpression size("^([0-9]+)x([0-9]+)$");
    for (int code : FormatCatalogueCodes()) {
        SCOPED_TRACE(code);
        const TFormatProfile p = ReadFormatProfile(format, code);
        ASSERT_TRUE(p.defined);
        EXPECT_NE(p.format, "null");
        EXPECT_FALSE(p.fileExt.isEmpty());
        // The extension is the one the catalogue shows, "(*.swf)" and so on.
        EXPECT_TRUE(FormatEntryName(code).endsWith("(*." + p.fileExt + ")"));

        for (const QString& key : FormatListKeys()) {
            const auto items = p.List(key);
            // A profile may lack a list; only the lists it has are checked.
            if (!items) continue;
            SCOPED_TRACE(key.toStdString());
            ASSERT_FALSE(items->isEmpty());
            const int row = p.DefaultRow(key);
            // The default row must index an existing item: on a two-item list, rows 0 and 1 pass
            // and row 2 fails.
            EXPECT_TRUE(row >= 0 && row < items->size()) << row;
            for (const QString& item : *items) {
                SCOPED_TRACE(item.toStdString());
                EXPECT_FALSE(item.isEmpty());
                if (key == "VideoEncoder") {
                    EXPECT_TRUE(VideoEncoderIdentifier(item).has_value());
                }
                if (key == "AudioEncoder") {
                    EXPECT_TRUE(AudioEncoderIdentifier(item).has_value());
                }
                if (key == "Channel") {
                    EXPECT_TRUE(ChannelValue(item).has_value());
                }
                if (key == "Volume") {
                    EXPECT_TRUE(VolumeValue(item).has_value());
                }
                // "as source" passes the mapping checks above but is neither a size nor a number,
                // so it skips the format checks below.
                if (item == "as source") continue;
                if (key == "VideoSize") {
                    const auto m = size.match(item);
                    ASSERT_TRUE(m.hasMatch());
                    // Both dimensions must be even: 720x480 passes and 721x480 fails.
                    EXPECT_EQ(m.captured(1).toInt() % 2, 0);
                    EXPECT_EQ(m.captured(2).toInt() % 2, 0);
                }
                // Video bit rates and sample rates must be whole numbers. Audio bit rates and
                // frame rates only need to be numbers, which the 29.97 frame rate of profile 108
                // relies on.
                if (key == "VideoBitRate" || key == "SampleRate") {
                    EXPECT_TRUE(IsIntegerText(item));
                }
                if (key == "AudioBitRate" || key == "FrameRate") {
                    EXPECT_TRUE(IsNumberText(item));
                }
            }
        }
        // Video profiles have a video encoder list, audio profiles none.
        EXPECT_EQ(p.List("VideoEncoder").has_value(), code < 200);
        // Every profile, video or audio alike, must offer an audio encoder list.
        EXPECT_TRUE(p.List("AudioEncoder").has_value());
    }
}

// The two DV profiles 108 and 109 must hold one-item lists, so the dialog can offer no size, rate,
// channel layout or encoder outside them.
TEST(ShippedFormatFile, DvProfilesOfferOnlyTheirOwnSizesAndRates) {
    const IniFile format(ShippedFile());
    const TFormatProfile ntsc = ReadFormatProfile(format, 108);
    const TFormatProfile pal = ReadFormatProfile(format, 109);
    EXPECT_EQ(ntsc.List("VideoSize"), QStringList({"720x480"}));
    EXPECT_EQ(ntsc.List("FrameRate"), QStringList({"29.97"}));
    EXPECT_EQ(pal.List("VideoSize"), QStringList({"720x576"}));
    EXPECT_EQ(pal.List("FrameRate"), QStringList({"25"}));
    EXPECT_EQ(ntsc.List("Channel"), QStringList({"stereo 2 channels"}));
    EXPECT_EQ(pal.List("AudioEncoder"), QStringList({"pcm_s16"}));
}

// The test passes if any one candidate path holds a regular file; the || keeps the result true
// once a hit is found.
TEST(ShippedFormatFile, CopiedBesideTheBuiltPrograms) {
    bool found = false;
    for (const QString& c : ShippedFormatFileCandidates()) found = found || QFileInfo(c).isFile();
    EXPECT_TRUE(found);
}

TEST(ShippedFormatFile, ProfilesCommandListsEveryEntryAsDefined) {
    // The built program runs as a separate process with a fresh folder as both XDG_CONFIG_HOME and
    // HOME, so no settings of the user running the tests are read.
    const QString cli = test::BuiltProgram("framewright-cli");
    ASSERT_TRUE(QFileInfo(cli).isExecutable()) << "framewright-cli is not built";
    test::TempDir config;
    const auto r = test::RunProgram(cli, {"profiles"}, 60000,
                                    {"XDG_CONFIG_HOME=" + config.Path(), "HOME=" + config.Path()});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The format file was installed into the empty configuration folder.
    EXPECT_TRUE(QFileInfo(config.File("orvextarnwellformat.ini")).isFile());
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Expects one line per catalogue entry, 18 in all, in catalogue order. Each line starts with
    // the code, contains the entry name and ends with "defined".
    ASSERT_EQ(lines.size(), 18) << r.out.toStdString();
    const QList<int> codes = FormatCatalogueCodes();
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].trimmed().startsWith(QString::number(codes[i]) + " "))
            << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(FormatEntryName(codes[i]))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith("defined")) << lines[i].toStdString();
    }

    // A format file without some sections: listed as missing, exit code 1.
    test::TempDir other;
    IniFile partial(other.File("f.ini"));
    // Writing only formatInfo0 leaves the other 17 catalogue sections absent, hence exactly 17
    // occurrences of "missing" in the output.
    partial.WriteString("formatInfo0", "Format", "swf");
    const auto r2 = test::RunProgram(cli, {"profiles", "--file", other.File("f.ini")}, 60000,
                                     {"XDG_CONFIG_HOME=" + config.Path(), "HOME=" + config.Path()});
    EXPECT_EQ(r2.exitCode, 1);
    EXPECT_EQ(r2.out.count("missing"), 17);
}

}  // namespace
}  // namespace fw
