/*
 * Tests the IniFile settings reader and writer against real files in a temporary folder. Section
 * and key names match without case, and reads fall back to the caller's default. Writes rewrite
 * the whole file under a lock file beside it. Text the rewrite would drop is first copied to a
 * ".damaged" file. The tests also check that changes made on disk are seen at the next read, and
 * that threads and child processes writing at once lose no keys.
 */
#include "common/AppTestEnv.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace fw {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

// The fixture holds a comment, blanks around a name and a value, an empty value, several number
// spellings, a line with no "=", and a section ended with CRLF, so one file serves most of the
// reading tests.
const char* kFixture =
    "; a comment\n"
    "[Settings]\n"
    "  OutPutDir  =   /srv/out   \n"
    "Empty=\n"
    "paraZoom=lbox\n"
    "dec=42\n"
    "neg=-7\n"
    "plus=+9\n"
    "hexa=0x1F\n"
    "hexb=$1f\n"
    "hexc=$FFFFFFFF\n"
    "big=99999999999\n"
    "junk=12abc\n"
    "float=1.5\n"
    "one=1\n"
    "two=2\n"
    "zero=0\n"
    "a line without an equals sign\n"
    "[formatInfo102]\r\n"
    "VideoSize=320x240,,640x480,\r\n";

TEST(IniFile, ReadingFollowsTheFileRules) {
    TempDir tmp;
    WriteText(tmp.File("s.ini"), kFixture);
    const IniFile ini(tmp.File("s.ini"));
    // Each row gives the section and key to look up, the default passed in, and the text expected
    // back.
    struct Case {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"settings", "outputdir", "d", "/srv/out"},  // names without case, blanks dropped
        {"SETTINGS", "OutPutDir", "d", "/srv/out"},
        {"settings", "Empty", "d", ""},    // present but empty: the empty text
        {"settings", "absent", "d", "d"},  // absent: the default
        {"nosuch", "OutPutDir", "d", "d"},
        {"settings", "parazoom", "full", "lbox"},
        {"FORMATINFO102", "videosize", "null", "320x240,,640x480,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    // An empty value still counts as present, unlike a missing key.
    EXPECT_TRUE(ini.ValueExists("settings", "empty"));
    EXPECT_FALSE(ini.ValueExists("settings", "absent"));
    EXPECT_TRUE(ini.SectionExists("formatinfo102"));
    // ReadSection gives names with the file's spelling and in file order, so the first is
    // "OutPutDir" even when looked up as "settings".
    EXPECT_EQ(ini.ReadSection("settings").first(), "OutPutDir");
    EXPECT_TRUE(ini.ReadSection("nosuch").isEmpty());
}

// Found by the fuzz target: a name ending in a form feed was listed but could
// not be read, since the lookup trimmed more than the file's reader does.
TEST(IniFile, EveryListedKeyReads) {
    TempDir tmp;
    // The first key ends in bytes the reader keeps as part of the name, and the second has blanks
    // and tabs on both sides. Both must be listed and also found by ReadString.
    WriteText(tmp.File("s.ini"), QByteArray("[s]\nk\xea\x0c\x0c=v\n \tpadded\t =w\n"));
    const IniFile ini(tmp.File("s.ini"));
    const QStringList keys = ini.ReadSection("s");
    ASSERT_EQ(keys.size(), 2);
    for (const QString& key : keys) EXPECT_NE(ini.ReadString("s", key, "absent"), "absent");
    EXPECT_EQ(ini.ReadString("s", "padded", "absent"), "w");
}

TEST(IniFile, IntegersAndBooleans) {
    TempDir tmp;
    WriteText(tmp.File("s.ini"), kFixture);
    const IniFile ini(tmp.File("s.ini"));
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"dec", 42}, {"neg", -7}, {"plus", 9},  {"hexa", 31}, {"hexb", 31},  {"hexc", -1},
        {"big", 5},  {"junk", 5}, {"float", 5}, {"Empty", 5}, {"absent", 5}, {"OutPutDir", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("settings", c.key, 5), c.expected) << c.key;
    EXPECT_TRUE(ini.ReadBool("settings", "one", false));
    // Any nonzero integer reads true, not only 1.
    EXPECT_TRUE(ini.ReadBool("settings", "two", false));
    EXPECT_FALSE(ini.ReadBool("settings", "zero", true));
    // With the default true, text that is no integer reads true.
    EXPECT_TRUE(ini.ReadBool("settings", "junk", true));
    EXPECT_FALSE(ini.ReadBool("settings", "absent", false));
}

TEST(IniFile, LongValuesAreCutTo2047Characters) {
    TempDir tmp;
    IniFile ini(tmp.File("s.ini"));
    ASSERT_TRUE(ini.WriteString("s", "long", QString(5000, 'x')));
    // A 5000-character value is written in full, but only its first 2047 characters are read back.
    EXPECT_EQ(ini.ReadString("s", "long", "").size(), 2047);
}

TEST(IniFile, WritesKeepEverythingElseAndAreSeenAtOnce) {
    TempDir tmp;
    WriteText(tmp.File("s.ini"), kFixture);
    IniFile ini(tmp.File("s.ini"));
    // The key is spelled differently from the file's "OutPutDir". The existing line is replaced
    // and keeps its spelling, as the checks at the end of this test show.
    ASSERT_TRUE(ini.WriteString("settings", "OUTPUTDIR", "/new"));
    // Writing to a section that is not in the file creates it.
    ASSERT_TRUE(ini.WriteInteger("lstformat", "1", 0));
    ASSERT_TRUE(ini.WriteBool("lstformat", "2", true));
    ASSERT_TRUE(ini.WriteValues("formatInfo5", {{"a", "1"}, {"b", "two words"}}));
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", ""), "/new");
    EXPECT_EQ(ini.ReadString("formatinfo102", "VideoSize", ""), "320x240,,640x480,");
    EXPECT_EQ(ini.ReadString("settings", "parazoom", ""), "lbox");
    EXPECT_EQ(ini.ReadInteger("lstformat", "1", 7), 0);
    EXPECT_TRUE(ini.ReadBool("lstformat", "2", false));
    EXPECT_EQ(ini.ReadString("formatinfo5", "B", ""), "two words");
    const QByteArray text = ReadText(tmp.File("s.ini"));
    EXPECT_TRUE(text.contains("; a comment"));
    EXPECT_TRUE(text.contains("OutPutDir=/new"));  // one key, written as key=value
    // Exactly one line holds the name, so the write replaced the old line instead of adding a
    // second one.
    EXPECT_EQ(text.count("utPutDir"), 1);

    ASSERT_TRUE(ini.EraseSection("FORMATINFO5"));
    EXPECT_FALSE(ini.SectionExists("formatInfo5"));
    // Only the file, its lock and the original (whose line without "=" the
    // rewrite dropped) remain: no temporary files.
    EXPECT_EQ(QDir(tmp.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"s.ini", "s.ini.damaged", "s.ini.lock"}));
    // The copy is the fixture byte for byte, including the line with no "=".
    EXPECT_EQ(ReadText(tmp.File("s.ini.damaged")), QByteArray(kFixture));
}

// Reads of a file left alone reuse the last parse; any change to it, even one
// that keeps its size and puts its modification time back, is seen at once.
TEST(IniFile, ChangesInPlaceAreSeenAtOnceByLaterReads) {
    TempDir tmp;
    const QString path = tmp.File("s.ini");
    WriteText(path, "[settings]\ndec=42\nname=abc\n");
    IniFile ini(path);
    // The file was written a moment ago, so this parse is not reused. After the sleep below, the
    // file is old enough for the parse to be kept.
    EXPECT_EQ(ini.ReadInteger("settings", "dec", 0), 42);  // too new to be kept
    // Old enough now for the parse to be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(ini.ReadInteger("settings", "dec", 0), 42);
    EXPECT_EQ(ini.ReadString("settings", "name", ""), "abc");

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile f(path);  // the same inode, rewritten with the same size
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // "[settings]\n" takes offsets 0 to 10 and "dec=" takes 11 to 14, so offset 16 is the "2"
        // of "42". Writing "7" there makes "47" without changing the file size.
        ASSERT_TRUE(f.seek(16));
        ASSERT_EQ(f.write("7"), 1);
    }
    // The access and modification times are put back to those taken before the write. The later
    // read must notice the change without relying on size or modification time.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(ini.ReadInteger("settings", "dec", 0), 47);
    EXPECT_EQ(ini.ReadString("settings", "name", ""), "abc");

    // Our own writes, and a file that goes away.
    ASSERT_TRUE(ini.WriteInteger("settings", "dec", 48));
    // The instance's own write is visible to its next read.
    EXPECT_EQ(ini.ReadInteger("settings", "dec", 0), 48);
    ASSERT_TRUE(QFile::remove(path));
    // Once the file is gone, reads fall back to defaults instead of using the last parse.
    EXPECT_EQ(ini.ReadInteger("settings", "dec", 5), 5);
    EXPECT_FALSE(ini.SectionExists("settings"));
}

TEST(IniFile, ValuesCannotBreakTheFile) {
    TempDir tmp;
    IniFile ini(tmp.File("s.ini"));
    // The newlines in the value would otherwise start a new section. The reads below show they
    // become spaces.
    ASSERT_TRUE(ini.WriteString("settings", "dir", "/a\n[evil]\nx=1"));
    // The "=" in the key is dropped, so it is stored and read as "key".
    ASSERT_TRUE(ini.WriteString("settings", "k=ey", "v"));
    EXPECT_FALSE(ini.SectionExists("evil"));
    EXPECT_EQ(ini.ReadString("settings", "dir", ""), "/a [evil] x=1");
    EXPECT_EQ(ini.ReadString("settings", "key", ""), "v");
    ASSERT_TRUE(ini.WriteString("settings", "spaced", "  padded  "));
    // Blanks around a value are trimmed on reading, so they are not kept.
    EXPECT_EQ(ini.ReadString("settings", "spaced", ""), "padded");
    ASSERT_TRUE(ini.WriteString("settings", "utf", QString::fromUtf8("/home/jürgen/Видео")));
    EXPECT_EQ(ini.ReadString("settings", "utf", ""), QString::fromUtf8("/home/jürgen/Видео"));
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedByTheFirstWrite) {
    TempDir tmp;
    IniFile ini(tmp.File("new.ini"));
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", "c:\\framewright"), "c:\\framewright");
    EXPECT_EQ(ini.ReadInteger("settings", "priority", 1), 1);
    ASSERT_TRUE(ini.WriteString("settings", "priority", "3"));
    EXPECT_EQ(ini.ReadInteger("settings", "priority", 1), 3);
    IniFile nowhere(tmp.File("missing/folder/x.ini"));
    // A write into a folder that does not exist fails, and the folder is not created.
    EXPECT_FALSE(nowhere.WriteString("a", "b", "c"));
}

TEST(IniFile, GarbageTextReadsAsDefaultsAndStaysUsable) {
    TempDir tmp;
    QByteArray garbage;
    // Printable characters 32 to 126 only. The replacement below removes "[" so no section header
    // can appear.
    for (int i = 0; i < 4000; ++i) garbage.append(char(32 + (i * 7919) % 95));
    garbage.replace('[', '(');
    WriteText(tmp.File("s.ini"), garbage);
    IniFile ini(tmp.File("s.ini"));
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 0), 0);
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", "c:\\framewright"), "c:\\framewright");
    ASSERT_TRUE(ini.WriteString("settings", "volume", "64"));
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 0), 64);
}

// Text a rewrite would drop is kept byte for byte before the first write;
// a clean file gets no copy.
TEST(IniFile, DamagedTextIsKeptAsideBeforeRewriting) {
    QByteArray junk;
    for (int line = 0; line < 200; ++line) {
        for (int i = 0; i < 40; ++i) junk.append(char(33 + (line * 131 + i * 7919) % 94));
        junk.append(line % 3 ? "\n" : "\r\n");
    }
    // With no "[" and no "=", no line reads as a section or a key, so a rewrite would drop the
    // whole text.
    junk.replace('[', '(').replace('=', '-');
    // The last line has no "=", so only that line makes the file count as damaged.
    const QByteArray halfLine = "[settings]\nvolume=64\nOutPutDir=/srv/out\nsnapJp";
    // A comment, CRLF, a blank line and an empty value are all text a rewrite keeps, so no copy is
    // made.
    const QByteArray clean = "; kept\n[settings]\r\nvolume=64\n\n[formatInfo1]\nparaZoom=\n";
    const std::pair<QByteArray, bool> cases[] = {{junk, true}, {halfLine, true}, {clean, false}};
    for (const auto& [text, damaged] : cases) {
        TempDir tmp;
        WriteText(tmp.File("s.ini"), text);
        IniFile ini(tmp.File("s.ini"));
        ASSERT_TRUE(ini.WriteString("settings", "mute", "1"));
        EXPECT_EQ(ini.ReadInteger("settings", "mute", 0), 1);
        EXPECT_EQ(QFile::exists(tmp.File("s.ini.damaged")), damaged) << text.left(60).constData();
        if (damaged) {
            EXPECT_EQ(ReadText(tmp.File("s.ini.damaged")), text);
        }
        // The rewritten file is clean: a second write makes no new copy.
        QFile::remove(tmp.File("s.ini.damaged"));
        ASSERT_TRUE(ini.WriteString("settings", "volume", "32"));
        EXPECT_FALSE(QFile::exists(tmp.File("s.ini.damaged")));
    }
}

TEST(IniFile, BinaryFileReadsEmptyAndIsKeptAsideBeforeRewriting) {
    TempDir tmp;
    QByteArray binary("[settings]\nvolume=99\n");
    // The NUL byte makes the whole file read as empty, even the valid lines before it.
    binary.append('\0');
    for (int i = 0; i < 2048; ++i) binary.append(char((i * 131) & 0xff));
    WriteText(tmp.File("s.ini"), binary);
    IniFile ini(tmp.File("s.ini"));
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 0), 0);
    EXPECT_FALSE(ini.ValueExists("settings", "volume"));
    ASSERT_TRUE(ini.WriteString("settings", "mute", "1"));
    EXPECT_EQ(ini.ReadInteger("settings", "mute", 0), 1);
    EXPECT_EQ(ReadText(tmp.File("s.ini.damaged")), binary);
}

TEST(IniFile, DirectoryInPlaceReadsEmptyAndIsNeverReplaced) {
    TempDir tmp;
    // A directory stands where the settings file should be.
    QDir().mkpath(tmp.File("s.ini"));
    IniFile ini(tmp.File("s.ini"));
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", "def"), "def");
    EXPECT_TRUE(ini.ReadSection("settings").isEmpty());
    EXPECT_FALSE(ini.WriteString("settings", "OutPutDir", "/x"));
    EXPECT_TRUE(QFileInfo(tmp.File("s.ini")).isDir());
}

TEST(IniFile, UnreadableFileIsNeverReplaced) {
    FW_RUN_UNPRIVILEGED();  // root reads every file
    TempDir tmp;
    WriteText(tmp.File("s.ini"), "[settings]\nvolume=12\n");
    ::chmod(QFile::encodeName(tmp.File("s.ini")).constData(), 0);
    IniFile ini(tmp.File("s.ini"));
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 0), 0);
    // A file that cannot be read is not overwritten. After restoring the mode, the content is
    // unchanged.
    EXPECT_FALSE(ini.WriteString("settings", "mute", "1"));
    ::chmod(QFile::encodeName(tmp.File("s.ini")).constData(), 0600);
    EXPECT_EQ(ReadText(tmp.File("s.ini")), "[settings]\nvolume=12\n");
}

// The lock file is never opened through a link: a link in its place would
// otherwise make every write create (and lock) the file it points to.
TEST(IniFile, ALinkInPlaceOfTheLockIsNeverFollowed) {
    TempDir tmp;
    const QString path = tmp.File("settings.ini");
    const QString elsewhere = tmp.File("elsewhere");
    // The lock name becomes a dangling link to "elsewhere". The write must replace or avoid it,
    // not create its target.
    ASSERT_TRUE(QFile::link(elsewhere, path + ".lock"));
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("settings", "key", "value"));
    EXPECT_EQ(ini.ReadString("settings", "key", ""), "value");
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(QFileInfo(path + ".lock").isSymLink());
}

TEST(IniFile, ConcurrentThreadsLoseNoKeys) {
    TempDir tmp;
    const QString path = tmp.File("s.ini");
    constexpr int kThreads = 4, kKeys = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own IniFile on the same path, so only the lock keeps the whole-file
        // rewrites from losing each other's keys.
        threads.emplace_back([path, t] {
            IniFile ini(path);
            for (int k = 0; k < kKeys; ++k)
                ini.WriteString("settings", QString("t%1k%2").arg(t).arg(k), QString::number(k));
        });
    }
    for (auto& th : threads) th.join();
    IniFile ini(path);
    // 4 threads times 40 keys gives 160 distinct names.
    EXPECT_EQ(ini.ReadSection("settings").size(), kThreads * kKeys);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.ReadInteger("settings", QString("t%1k%2").arg(t).arg(k), -1), k);
}

// Run by ConcurrentProcessesLoseNoKeys in child processes of this program.
TEST(IniFile, ChildWriter) {
    const QString path = qEnvironmentVariable("FW_INI_CHILD_FILE");
    // It skips unless the parent set the variable, so an ordinary run of the suite passes it.
    if (path.isEmpty()) GTEST_SKIP() << "only runs as a child of ConcurrentProcessesLoseNoKeys";
    const QString tag = qEnvironmentVariable("FW_INI_CHILD_TAG");
    IniFile ini(path);
    for (int k = 0; k < 60; ++k)
        ASSERT_TRUE(ini.WriteString("settings", tag + QString::number(k), "x"));
}

TEST(IniFile, ConcurrentProcessesLoseNoKeys) {
    TempDir tmp;
    const QString path = tmp.File("s.ini");
    // On Linux, "/proc/self/exe" links to the running test binary, so the children run this same
    // program.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* tag : {"a", "b", "c"}) {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("FW_INI_CHILD_FILE", path);
        env.insert("FW_INI_CHILD_TAG", tag);
        p->setProcessEnvironment(env);
        // The filter runs only ChildWriter in each child. The tag keeps each child's key names
        // apart.
        p->start(self, {"--gtest_filter=IniFile.ChildWriter"});
        children.push_back(std::move(p));
    }
    for (auto& p : children) {
        // Each child gets up to 60000 ms. The output shown on failure names any failed assertion.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    // 3 children times 60 keys gives 180 keys.
    EXPECT_EQ(IniFile(path).ReadSection("settings").size(), 180);
}

}  // namespace
}  // namespace fw
