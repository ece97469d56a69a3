// File names as bytes: names that are not UTF-8 survive the trip through the
// program unchanged and are shown readably; the one rule for whether a name
// is taken; long names fitted to the file system.
#include "common/TestSupport.h"
#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

using platform::DecodeFileName;
using platform::DisplayFileName;
using platform::EncodeFileName;
using test::TempDir;

TEST(FileNames, EveryByteStringSurvivesTheRoundTrip) {
    const QByteArray names[] = {
        "plain.mp4",
        "lat\xe9.mp4",                     // Latin-1
        "caf\xc3\xa9 \xe2\x82\xac.mp4",    // valid UTF-8: é and €
        "\xf0\x9f\x8e\xac clip.mp4",       // a character outside the BMP
        "\xc0\xaf overlong",               // an overlong '/'
        "\xed\xb2\x80 surrogate",          // an encoded surrogate (U+DC80)
        "\xf4\x90\x80\x80 past U+10FFFF",  //
        "cut \xe2\x82",                    // a sequence cut short at the end
        "\x80\xff\xfe lone bytes",         //
        "\xf0\x90\x80\x80\xe9 pair then escape",
    };
    for (const QByteArray& bytes : names) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytes) << bytes.toHex().constData();
    }
    // Valid UTF-8 reads as Qt reads it.
    EXPECT_EQ(DecodeFileName("caf\xc3\xa9.mp4"), QString::fromUtf8("caf\xc3\xa9.mp4"));
    // A real surrogate pair next to an escape stays what it was.
    const QByteArray pair = "\xf0\x90\x82\x80";  // U+10080: its low half is U+DC80
    EXPECT_EQ(EncodeFileName(DecodeFileName(pair)), pair);
}

TEST(FileNames, NamesAreShownReadably) {
    EXPECT_EQ(DisplayFileName(DecodeFileName("lat\xe9.mp4")), QString::fromUtf8("lat\xc3\xa9.mp4"));
    EXPECT_EQ(DisplayFileName(DecodeFileName("a\x85"
                                             "b")),
              QString("a") + QChar(0xFFFD) + "b");
    EXPECT_EQ(DisplayFileName(QString::fromUtf8("caf\xc3\xa9")), QString::fromUtf8("caf\xc3\xa9"));
}

TEST(FileNames, UrlsAndArgumentsKeepTheBytes) {
    const QUrl url = QUrl::fromEncoded("file:///media/old/lat%E9%20x.mp4");
    EXPECT_EQ(EncodeFileName(platform::FileNameOfUrl(url)), QByteArray("/media/old/lat\xe9 x.mp4"));
    EXPECT_EQ(platform::FileNameOfUrl(QUrl::fromLocalFile(QString::fromUtf8("/a/caf\xc3\xa9"))),
              QString::fromUtf8("/a/caf\xc3\xa9"));
    EXPECT_TRUE(platform::FileNameOfUrl(QUrl("https://example.org/a.mp4")).isEmpty());

    EXPECT_EQ(EncodeFileName(platform::AbsoluteFileName("/abs/lat\xe9.mp4")),
              QByteArray("/abs/lat\xe9.mp4"));
    EXPECT_EQ(platform::AbsoluteFileName("rel/../b.mp4"), QDir::currentPath() + "/b.mp4");
}

TEST(FileNames, AnythingWithTheNameTakesIt) {
    TempDir dir;
    QFile(dir.File("file")).open(QIODevice::WriteOnly);
    QDir().mkpath(dir.File("folder"));
    ASSERT_TRUE(QFile::link(dir.File("nowhere"), dir.File("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe")).constData(), 0600), 0);
    const QString latin = dir.Path() + "/" + DecodeFileName("lat\xe9");
    ASSERT_EQ(::close(::creat(EncodeFileName(latin).constData(), 0644)), 0);
    for (const char* name : {"file", "folder", "dangling", "pipe"})
        EXPECT_TRUE(platform::NameTaken(dir.File(name))) << name;
    EXPECT_TRUE(platform::NameTaken(latin));
    EXPECT_FALSE(platform::NameTaken(dir.File("free")));
    EXPECT_FALSE(platform::NameTaken(dir.File("file/below")));
}

TEST(FileNames, FoldersAreMadeByTheirBytes) {
    TempDir dir;
    const QString deep = dir.Path() + "/" + DecodeFileName("d\xe9j\xe0") + "/x/y";
    EXPECT_TRUE(platform::MakeFolders(deep));
    struct stat st {};
    EXPECT_EQ(::stat(EncodeFileName(deep).constData(), &st), 0);
    EXPECT_TRUE(platform::IsFolder(deep));
    QFile(dir.File("file")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(platform::MakeFolders(dir.File("file/sub")));
}

TEST(FileNames, LongStemsAreShortenedToFit) {
    struct Case {
        QString stem, tail;
        int max;
        QString fitted;  // empty with ok false: the tail alone is too long
        bool ok;
    } cases[] = {
        {"short", "_(new).mp4", 255, "short", true},
        {QString(300, 'a'), "_(new).mp4", 255, QString(245, 'a'), true},
        // A two-byte character is never cut in half.
        {QString(10, QChar(0xe9)), "_(new)", 15, QString(4, QChar(0xe9)), true},
        // Nor a surrogate pair.
        {QString::fromUtf8("\xf0\x9f\x8e\xac\xf0\x9f\x8e\xac"), ".x", 7,
         QString::fromUtf8("\xf0\x9f\x8e\xac"), true},
        {"stem", QString(300, 'e'), 255, "stem", false},
    };
    for (const Case& c : cases) {
        QString stem = c.stem;
        EXPECT_EQ(platform::FitNameStem(&stem, c.tail, c.max), c.ok)
            << c.stem.left(12).toStdString();
        if (c.ok) {
            EXPECT_EQ(stem, c.fitted);
            EXPECT_LE(EncodeFileName(stem + c.tail).size(), c.max);
        }
    }
}

TEST(FileNames, OnlyRegularFilesAreRead) {
    TempDir dir;
    const QString latin = dir.Path() + "/" + DecodeFileName("p\xe9");
    const int fd = ::creat(EncodeFileName(latin).constData(), 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    QByteArray data;
    QString error;
    ASSERT_TRUE(platform::ReadRegularFile(latin, &data, &error)) << error.toStdString();
    EXPECT_EQ(data, "data");
    qint64 size = 0, modified = 0;
    EXPECT_TRUE(platform::RegularFileStamp(latin, &size, &modified));
    EXPECT_EQ(size, 4);

    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe")).constData(), 0600), 0);
    EXPECT_FALSE(platform::ReadRegularFile(dir.File("pipe"), &data, &error));  // never waits
    EXPECT_FALSE(platform::ReadRegularFile(dir.Path(), &data, &error));
    EXPECT_FALSE(platform::ReadRegularFile(dir.File("missing"), &data, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(platform::RegularFileStamp(dir.File("pipe"), &size, &modified));
}

}  // namespace
}  // namespace fw
