// Snapshots: which files the four switches select, their sizes, the JPEG
// quality, the folder with or without its closing slash, the fallback folder
// and a file that cannot be written.
#include "common/AppTestEnv.h"

#include "jobs/Snapshot.h"
#include "platform/Prompts.h"
#include "settings/IniFile.h"

#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace fw::test {
namespace {

// Each test gets a fresh fixture, so settings, prompts and the temporary folder start empty; the
// tests steer the snapshot code only through keys in the "settings" section and through the
// scripted prompts.
class SnapshotTest : public ::testing::Test {
  protected:
    AppEnv env;
    ScriptedPrompts prompts;

    // Writes the key into the file that env.Settings() names, which is where ReadSnapshotSwitches
    // and SnapshotFolder read from on each Snap, so a Set takes effect at the next Snap.
    void Set(const QString& key, const QString& value) {
        IniFile(env.Settings()).WriteString("settings", key, value);
    }
    // "<absent>" is returned for a missing key, so a test can tell an unwritten key from an empty
    // one.
    QString Get(const QString& key) const {
        return IniFile(env.Settings()).ReadString("settings", key, "<absent>");
    }
    // A single flat colour at 1280x720 by default, the size the full-size files are expected to
    // keep.
    static QImage Picture(QColor color, QSize size = QSize(1280, 720)) {
        QImage image(size, QImage::Format_BGR888);
        image.fill(color);
        return image;
    }
    // What a main-window snapshot writes for a picture; the folder used.
    QString Snap(const QImage& full) {
        // The folder is chosen before saving because choosing it may warn and switch to the
        // fallback; the small picture is stretched to 256x183 and passed alongside the full one.
        const QString folder = SnapshotFolder(prompts);
        SaveSnapshot(full, StretchedPicture(full, QSize(256, 183)), folder, ReadSnapshotSwitches());
        return folder;
    }
    // Only Snapshot_* files, sorted by name, so the expected lists must be in alphabetical order;
    // a missing folder gives an empty list.
    static QStringList Written(const QString& folder) {
        return QDir(folder).entryList({"Snapshot_*"}, QDir::Files, QDir::Name);
    }
};

TEST_F(SnapshotTest, SwitchesSelectTheFiles) {
    struct Case {
        QString full, small, bmp, jpg;
        QStringList want;
    };
    const Case cases[] = {
        {"1",
         "1",
         "1",
         "1",
         {"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp", "Snapshot_small.jpg"}},
        {"1", "0", "0", "1", {"Snapshot_full.jpg"}},
        {"0", "1", "1", "0", {"Snapshot_small.bmp"}},
        {"0", "0", "1", "1", {}},
        // Only 1 counts as on; a value that is no number reads as the default (1).
        {"1", "1", "2", "yes", {"Snapshot_full.jpg", "Snapshot_small.jpg"}},
        {"", "0", "", "", {"Snapshot_full.bmp", "Snapshot_full.jpg"}},
    };
    // Each case writes to its own folder (shots0, shots1, ...) so files from an earlier case are
    // never counted; n is already incremented when printed, so failures report the case 1-based.
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = env.dir.File(QString("shots%1").arg(n++));
        Set("SnapOutPutDir", folder);
        Set("snapFullSize", c.full);
        Set("snapSmallSize", c.small);
        Set("snapBmp", c.bmp);
        Set("snapJpg", c.jpg);
        Snap(Picture(Qt::blue));
        EXPECT_EQ(Written(folder), c.want) << n;
    }
    // Every folder could be created, so no warning may have been shown.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SnapshotTest, DefaultsWriteAllFourAtTheirSizesAndReplaceTheLastOnes) {
    const QString folder = env.dir.File("shots");
    Set("SnapOutPutDir", folder);
    Snap(Picture(Qt::blue));
    // The second, red snapshot must replace the blue files rather than add new ones, which the
    // count of four and the red pixels confirm.
    Snap(Picture(Qt::red));
    EXPECT_EQ(Written(folder).size(), 4);
    const QImage fullBmp(folder + "/Snapshot_full.bmp");
    const QImage smallBmp(folder + "/Snapshot_small.bmp");
    EXPECT_EQ(fullBmp.size(), QSize(1280, 720));
    EXPECT_EQ(smallBmp.size(), QSize(256, 183));
    EXPECT_EQ(fullBmp.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(smallBmp.pixelColor(5, 5), QColor(Qt::red));
    // Checks the content really is BMP, not only the extension.
    EXPECT_EQ(QImageReader(folder + "/Snapshot_full.bmp").format(), "bmp");
    EXPECT_EQ(QImage(folder + "/Snapshot_full.jpg").size(), QSize(1280, 720));
    EXPECT_EQ(QImage(folder + "/Snapshot_small.jpg").size(), QSize(256, 183));
}

TEST_F(SnapshotTest, JpegQualityFollowsJpgCmp) {
    // Varied pixels make the JPEG size depend on quality; a flat colour would compress to nearly
    // the same size at any setting.
    QImage noisy(640, 360, QImage::Format_BGR888);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixelColor(x, y, QColor((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    auto sizeAt = [&](const QString& quality) {
        const QString folder = env.dir.File("q" + quality);
        Set("SnapOutPutDir", folder);
        Set("jpgCmp", quality);
        Snap(noisy);
        return QFileInfo(folder + "/Snapshot_full.jpg").size();
    };
    // An empty value stands for the default quality, which is only required to give a smaller file
    // than quality 100.
    const qint64 low = sizeAt("5"), def = sizeAt(""), high = sizeAt("100");
    EXPECT_LT(low, high);
    EXPECT_LT(def, high);
    EXPECT_GT(sizeAt("0"), 0);  // out of range: the nearest quality, still a picture
}

TEST_F(SnapshotTest, FolderWithOrWithoutClosingSlash) {
    // The parent is removed before each spelling, so both runs must create the two missing levels,
    // and both report the folder with one closing slash.
    for (const QString& value : {env.dir.File("a/shots"), env.dir.File("a/shots/")}) {
        QDir(env.dir.File("a")).removeRecursively();
        Set("SnapOutPutDir", value);  // missing, with a missing parent: created
        EXPECT_EQ(Snap(Picture(Qt::green)), env.dir.File("a/shots/"));
        EXPECT_TRUE(QFile::exists(env.dir.File("a/shots/Snapshot_full.bmp")))
            << value.toStdString();
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SnapshotTest, UncreatableFolderFallsBackToTheDefaultAndSaysSo) {
    const QString blocker = env.dir.File("file");
    WriteText(blocker, "x");
    // A path under a plain file cannot be created, and neither can the drive-letter form here.
    for (const QString& bad : {blocker + "/shots", QString("D:\\shots")}) {
        prompts.messages.clear();
        Set("SnapOutPutDir", bad);
        const QString fallback = env.dir.File("home") + "/framewright";
        EXPECT_EQ(Snap(Picture(Qt::green)), fallback + "/");
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].caption, "Warning");
        EXPECT_EQ(prompts.messages[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(prompts.messages[0].text, "Cannot create output directory:" + bad +
                                                ".It will create default directory " + fallback +
                                                "!");
        // The fallback is stored back as the setting, without the closing slash the returned
        // folder has.
        EXPECT_EQ(Get("SnapOutPutDir"), fallback);
        EXPECT_EQ(Written(fallback).size(), 4);
    }
}

TEST_F(SnapshotTest, FileThatCannotBeWrittenStopsWithItsNameAndKeepsEarlierOnes) {
    const QString folder = env.dir.File("shots");
    Set("SnapOutPutDir", folder);
    // A directory under the name of the small BMP makes exactly that write fail.
    QDir().mkpath(folder + "/Snapshot_small.bmp");  // a folder where the file should go
    try {
        Snap(Picture(Qt::blue));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(QString(e.what()).indexOf("Snapshot_small.bmp"), -1) << e.what();
    }
    // The full BMP exists and the full JPEG does not, so both BMPs are written before any JPEG and
    // the failure stops the rest.
    EXPECT_TRUE(QFile::exists(folder + "/Snapshot_full.bmp"));
    EXPECT_FALSE(QFile::exists(folder + "/Snapshot_full.jpg"));
}

// A write the system refuses half way (a full disk, or here a file size
// limit) is named by the system's own words, and leaves nothing behind.
TEST_F(SnapshotTest, AFailedWriteSaysWhyAndLeavesNothing) {
    const QString folder = env.dir.File("shots");
    QDir().mkpath(folder);
    // The old limit is kept so it can be restored; the hard maximum stays unchanged so lowering is
    // allowed.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // 64 KiB is far below a 1280x720 BMP of about 2.7 MB (1280 x 720 x 3 bytes), so the write must
    // fail part way.
    const rlimit small{64 * 1024, old.rlim_max};
    // Ignoring the signal is done before the limit drops, or exceeding it would end the test
    // process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written =
        WritePicture(Picture(Qt::blue), folder + "/" + kSnapshotFullBmp, "BMP", 100, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Hidden entries are counted too, so no partly written or temporary file may remain.
    EXPECT_TRUE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace fw::test
