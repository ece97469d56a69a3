// A conversion counts only when its output is what the run meant to make:
// a profile definition with keys missing is completed from the shipped one
// (and says so), a source cut short fails instead of converting half, and an
// output whose sound went missing on the way is never called done.
#include "cli/CliTestSupport.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using fw::test::Cli;
using fw::test::Entries;
using fw::test::TempDir;

namespace {

// A private configuration, home and output folder; the settings file's
// section "settings" names the output folder, then has the lines `more`.
struct Workspace {
    TempDir dir;
    QString out = dir.File("out");
    explicit Workspace(const QString& more = "FormatCode=1\n") {
        QDir().mkpath(dir.File("config"));
        QDir().mkpath(dir.File("home"));
        QDir().mkpath(out);
        WriteConfig("orvextarnwellconverter.ini",
                    QString("[settings]\nOutPutDir=%1\n%2").arg(out, more).toUtf8());
    }
    void WriteConfig(const QString& name, const QByteArray& text) const {
        QFile f(dir.File("config/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString Clip(const QString& name, double seconds, const QString& extraArgs = {}) const {
        return fw::test::MakeClip(
            dir.File(name),
            {.width = 160, .height = 120, .seconds = seconds, .extraArgs = extraArgs});
    }
    fw::test::ProgramResult Convert(const QString& source) const {
        return fw::test::RunProgram(
            Cli(), {"convert", source}, 180000,
            {"XDG_CONFIG_HOME=" + dir.File("config"), "HOME=" + dir.File("home")});
    }
};

QByteArray ShippedFormatFile() {
    QFile f(QString(FW_SOURCE_DIR) + "/data/orvextarnwellformat.ini");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Mean volume in dB of a file's sound (the ffmpeg program's volumedetect);
// NaN when it has none.
double MeanVolume(const QString& file) {
    const auto r = fw::test::RunProgram(
        "ffmpeg", {"-hide_banner", "-i", file, "-vn", "-af", "volumedetect", "-f", "null", "-"});
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(r.err);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

struct CutCase {
    const char* name;
    const char* cutAfter;  // the format file ends after this line of profile 1
    const char* dropLine;  // or loses this line of profile 1
    const char* lacking;   // a key the warning names
};

class CompletedProfile : public testing::TestWithParam<CutCase> {};

TEST_P(CompletedProfile, ConvertsWithTheShippedValuesAndSaysWhichKeys) {
    REQUIRE_CLI();
    const CutCase& c = GetParam();
    QByteArray format = ShippedFormatFile();
    const int section = format.indexOf("[formatInfo1]");
    ASSERT_GE(section, 0);
    if (c.cutAfter) {
        const int at = format.indexOf(QByteArray(c.cutAfter) + "\n", section);
        ASSERT_GE(at, 0);
        format.truncate(at + int(strlen(c.cutAfter)) + 1);
    } else {
        const int at = format.indexOf(QByteArray(c.dropLine) + "\n", section);
        ASSERT_GE(at, 0);
        format.remove(at, int(strlen(c.dropLine)) + 1);
    }
    Workspace w;
    w.WriteConfig("orvextarnwellformat.ini", format);
    const QString source = w.Clip("tone.mp4", 2);
    const auto r = w.Convert(source);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString("lacks the key \"%1\"").arg(c.lacking)))
        << r.err.toStdString();
    const QStringList made = Entries(w.out);
    ASSERT_EQ(made.size(), 1) << made.join(", ").toStdString();
    const auto probe = fw::test::Ffprobe(w.out + "/" + made[0]);
    EXPECT_EQ(probe.value("stream.0.codec_type"), "video");
    EXPECT_EQ(probe.value("stream.1.codec_type"), "audio");
    EXPECT_NEAR(MeanVolume(w.out + "/" + made[0]), MeanVolume(source), 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    ConvertChecked, CompletedProfile,
    testing::Values(CutCase{"WithoutVolume", nullptr,
                            "Volume=100%,25%,50%,75%,125%,150%,200%,300%,400%", "Volume"},
                    CutCase{"CutAfterTheVideoEncoder", "VideoEncoder=h264", nullptr,
                            "AudioEncoder"},
                    CutCase{"CutAfterTheExtension", "FileExt=mp4", nullptr, "VideoEncoder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertChecked, AProfileNothingCanCompleteIsRefused) {
    REQUIRE_CLI();
    Workspace w("FormatCode=777\n");
    w.WriteConfig("orvextarnwellformat.ini",
                  ShippedFormatFile() + "\n[formatInfo777]\nFormat=avi\nFileExt=avi\n");
    const auto r = w.Convert(w.Clip("a.mp4", 1));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("failed:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("profile 777 lacks the keys \"VideoSize\"")) << r.out.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty());
}

TEST(ConvertChecked, ASourceCutShortFailsAndSaysWhere) {
    REQUIRE_CLI();
    Workspace w;
    // The index at the front: the header still promises every second.
    const QString source = w.Clip("cut.mp4", 10, "-movflags +faststart");
    QFile f(source);
    ASSERT_TRUE(f.resize(f.size() * 45 / 100));
    const auto r = w.Convert(source);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    const auto m =
        QRegularExpression("failed: .*The source ends early, at ([0-9.]+) s of 10\\.0[0-9] s")
            .match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString() << r.err.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 4.5, 1.5);
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(", ").toStdString();
}

TEST(ConvertChecked, SoundLostOnTheWayIsNeverCalledDone) {
    REQUIRE_CLI();
    // A stored volume of 3/256 (what an empty volume choice once meant)
    // turns a tone into a whisper 38 dB down.
    Workspace w("FormatCode=1\n[formatInfo1]\nparaVolume=3\n");
    const auto r = w.Convert(w.Clip("tone.mp4", 2));
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("The output's sound is nearly silent")) << r.out.toStdString();
    EXPECT_TRUE(Entries(w.out).isEmpty()) << Entries(w.out).join(", ").toStdString();
}

}  // namespace
