/*
 * Tests the output-path helpers, which cover several jobs: picking a free "_(new)" or "_(new_N)"
 * name from the source stem in the configured folder, checking extensions and containment,
 * shortening long stems, creating the output folder or falling back from it, applying a browsed
 * folder, opening the folder, and repairing folder keys. Each test gets a fresh AppEnv whose
 * settings start empty. ScriptedPrompts records messages where dialogs would show. The fixture
 * writes and reads the "OutPutDir" key directly, so a test sets the folder before calling
 * BuildOutputPath and afterwards checks what was stored.
 */
#include "common/AppTestEnv.h"
#include "jobs/OutputPath.h"
#include "platform/Prompts.h"
#include "settings/GlobalUnit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace fw {
namespace {

using test::AppEnv;
using test::WriteText;

class OutputPathTest : public ::testing::Test {
  protected:
    // Must stay declared before out and home: members are initialised in declaration order, and
    // both are built from env.dir.
    AppEnv env;
    // Records each message the code under test would show. Tests expect it to stay empty wherever
    // no warning is due.
    ScriptedPrompts prompts;
    QString out = env.dir.File("out");
    QString home = env.dir.File("home");

    void SetOutputDir(const QString& dir) {
        SettingsIni().WriteString("settings", "OutPutDir", dir);
    }
    QString Stored() { return SettingsIni().ReadString("settings", "OutPutDir", "<none>"); }
};

TEST_F(OutputPathTest, TagsCountUpAndReuseGaps) {
    QDir().mkpath(out);
    SetOutputDir(out);
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new).swf");
    // Nothing is created or reserved: the same name again.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new).swf");
    WriteText(out + "/clip_(new).swf", "x");
    // clip_(new) now exists, so the next candidate is numbered from 1.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new_1).swf");
    WriteText(out + "/clip_(new_2).swf", "x");
    // _2 is taken but _1 is still free, so the lowest free number is reused rather than counting
    // past the highest.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new_1).swf");
    WriteText(out + "/clip_(new_1).swf", "x");
    // 1 and 2 are both taken now, so the search reaches 3.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new_3).swf");
    // A folder of that name takes it as a file would (the commit could never
    // use it), and so does a dangling link.
    QDir().mkpath(out + "/clip_(new_3).swf");
    // A directory at clip_(new_3).swf blocks that name, so the result moves on to 4.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/clip_(new_4).swf");
    // The link points at a file that does not exist. The name still counts as taken, so the check
    // must look at the entry itself and not follow the link.
    QFile::link(out + "/nowhere", out + "/a_(new).mp4");
    EXPECT_EQ(BuildOutputPath("/v/a.flv", ".mp4", prompts), out + "/a_(new_1).mp4");
    // None of these collisions is worth a message.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(OutputPathTest, NamesHandedOutInTheBatchCountAsTaken) {
    QDir().mkpath(out);
    SetOutputDir(out);
    WriteText(out + "/clip_(new_1).mp4", "x");
    // The batch holds new and new_2 and the disk holds new_1, so the first free tag is new_3.
    const QStringList batch{out + "/clip_(new).mp4", out + "/clip_(new_2).mp4"};
    EXPECT_EQ(BuildOutputPath("/b/clip.flv", ".mp4", prompts, batch), out + "/clip_(new_3).mp4");
    QString error;
    // BuildOutputPathIn takes the folder directly, here with a trailing slash, and reports through
    // an error string instead of prompts. It applies the same batch rule.
    EXPECT_EQ(BuildOutputPathIn(out + "/", "/c/clip.flv", ".mp4", &error, batch),
              out + "/clip_(new_3).mp4");
    // Another source's names do not matter.
    EXPECT_EQ(BuildOutputPath("/b/other.flv", ".mp4", prompts, batch), out + "/other_(new).mp4");
}

TEST_F(OutputPathTest, NamesAndSuffixes) {
    QDir().mkpath(out);
    // The expected paths below are out plus one "/", so the trailing slash must not double the
    // separator.
    SetOutputDir(out + "/");  // no second separator
    struct Case {
        const char *source, *suffix, *expected;
    } cases[] = {
        {"/v/my.clip.flv", ".mp4", "/my.clip_(new).mp4"},
        {"/v/noext", ".mp3", "/noext_(new).mp3"},
        {"/v/.hidden", ".avi", "/.hidden_(new).avi"},
        {"/v/clip.flv", "_ipod.swf", "/clip_(new)_ipod.swf"},
        {"relative/x y.flv", ".dv", "/x y_(new).dv"},
    };
    // The stem runs up to the last dot only ("my.clip"). A name with no dot, or only a leading
    // dot, is kept whole. A suffix starting with "_" goes after the tag. A relative source
    // contributes only its file name.
    for (const auto& c : cases)
        EXPECT_EQ(BuildOutputPath(c.source, c.suffix, prompts), out + c.expected) << c.source;
}

TEST_F(OutputPathTest, ExtensionsArePlainNamesAndNamesStayInTheFolder) {
    const std::pair<const char*, bool> exts[] = {
        {"mp4", true},   {"tar.gz", true}, {"", false},      {".", false},
        {".mp4", false}, {"mp4.", false},  {"..", false},    {"mp4/../../escape", false},
        {"../x", false}, {"a/b", false},   {"..\\x", false}, {"mp4\nx", false},
    };
    // Plain means no leading or trailing dot, no path separator of either kind, no "..", no
    // newline, and not empty. Inner dots as in "tar.gz" are allowed.
    for (const auto& [ext, plain] : exts) EXPECT_EQ(IsPlainFileExt(ext), plain) << ext;

    EXPECT_TRUE(IsDirectlyInside(out, out + "/clip_(new).mp4"));
    EXPECT_TRUE(IsDirectlyInside(out + "/", out + "/clip.mp4"));
    // Any ".." segment fails, even one that would resolve back into the folder.
    EXPECT_FALSE(IsDirectlyInside(out, out + "/a/../clip.mp4"));
    EXPECT_FALSE(IsDirectlyInside(out, out + "/clip_(new).mp4/../../escape"));
    EXPECT_FALSE(IsDirectlyInside(out, out + "/sub/clip.mp4"));
    // The parent of the folder is not inside it.
    EXPECT_FALSE(IsDirectlyInside(out, out + "/.."));

    // A suffix that would leave the folder gives no name at all.
    QDir().mkpath(out);
    SetOutputDir(out);
    // An escaping suffix yields an empty path rather than a trimmed or repaired one.
    EXPECT_TRUE(BuildOutputPath("/v/clip.flv", ".mp4/../../escape", prompts).isEmpty());
    QString error;
    EXPECT_TRUE(BuildOutputPathIn(out, "/v/clip.flv", "_ipod.mp4/../x", &error).isEmpty());
    // BuildOutputPathIn fills the error string when it refuses.
    EXPECT_FALSE(error.isEmpty());
    // The refusals create nothing in the folder.
    EXPECT_TRUE(QDir(out).isEmpty());
}

// A source name near the file system's limit: the tag and the extension
// stay, the stem gives way.
TEST_F(OutputPathTest, LongSourceNamesAreShortenedToFit) {
    QDir().mkpath(out);
    // 251 x's plus ".mp4" makes a 255-character name. Adding "_(new)" would make 261, so the stem
    // is cut to 245: 245 + 6 + 4 = 255.
    const QString stem(251, QLatin1Char('x'));
    const QString first = UniqueOutputPath(out, "/v/" + stem + ".mp4", ".mp4");
    const QString name = QFileInfo(first).fileName();
    EXPECT_EQ(name.size(), 255);
    EXPECT_TRUE(name.endsWith("x_(new).mp4")) << name.toStdString();
    WriteText(first, "x");
    // Creating the file shows the 255-character result is accepted by the file system.
    ASSERT_TRUE(QFileInfo::exists(first)) << "the name fits the file system";
    const QString second =
        QFileInfo(UniqueOutputPath(out, "/v/" + stem + ".mp4", ".mp4")).fileName();
    EXPECT_EQ(second.size(), 255);
    EXPECT_TRUE(second.endsWith("x_(new_1).mp4")) << second.toStdString();
    // An extension that cannot fit at all gives no name, and says why.
    QString error;
    // A 301-character extension cannot fit in 255 even with an empty stem, so no name is returned.
    EXPECT_TRUE(UniqueOutputPath(out, "/v/a.mp4", "." + QString(300, 'e'), {}, &error).isEmpty());
    EXPECT_TRUE(error.contains("too long")) << error.toStdString();
}

TEST_F(OutputPathTest, MissingFolderIsCreated) {
    SetOutputDir(out + "/a/b");
    // Both missing levels are created, and no message is shown.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts), out + "/a/b/clip_(new).swf");
    EXPECT_TRUE(QFileInfo(out + "/a/b").isDir());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(OutputPathTest, StoredDefaultMeansTheHomeFolder) {
    // Fresh settings: the stored default, which lives under the home folder here.
    EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts),
              home + "/framewright/clip_(new).swf");
    EXPECT_TRUE(QFileInfo(home + "/framewright").isDir());
    // The Windows-style literal is never created as a file name on its own.
    EXPECT_FALSE(QFileInfo("c:\\framewright").exists());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(OutputPathTest, UncreatableFolderFallsBackWithAMessage) {
    WriteText(env.dir.File("file"), "x");
    struct Case {
        QString stored;
    } cases[] = {{env.dir.File("file") + "/sub"}, {"E:\\out"}, {""}};
    for (const auto& c : cases) {
        prompts.messages.clear();
        SetOutputDir(c.stored);
        EXPECT_EQ(BuildOutputPath("/v/clip.flv", ".swf", prompts),
                  home + "/framewright/clip_(new).swf");
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].caption, "Warning");
        // The text is compared exactly, including the missing spaces after ":" and ".".
        EXPECT_EQ(prompts.messages[0].text, "Cannot create output directory:" + c.stored +
                                                ".It will create default directory " + home +
                                                "/framewright!");
        // The fallback folder is written back so the next run starts from it.
        EXPECT_EQ(Stored(), home + "/framewright");
    }
    EXPECT_FALSE(QFileInfo("E:\\out").exists());
}

TEST_F(OutputPathTest, BrowseRules) {
    QDir().mkpath(out);
    QString shown = "unchanged";
    // The arguments are the browsed folder then the current one. An empty pick changes nothing.
    EXPECT_EQ(ApplyBrowsedFolder("", "/x", prompts, &shown), BrowseOutcome::Unchanged);
    // Picking the current folder changes nothing either.
    EXPECT_EQ(ApplyBrowsedFolder(out, out, prompts, &shown), BrowseOutcome::Unchanged);
    EXPECT_EQ(Stored(), "<none>");  // not even a write

    EXPECT_EQ(ApplyBrowsedFolder("/ab", out, prompts, &shown), BrowseOutcome::Invalid);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "The path /ab is not a valid directory.");
    EXPECT_EQ(Stored(), "<none>");
    // A refused folder leaves the shown text as it was.
    EXPECT_EQ(shown, "unchanged");

    EXPECT_EQ(ApplyBrowsedFolder(out, "/x", prompts, &shown), BrowseOutcome::Accepted);
    EXPECT_EQ(Stored(), out);
    EXPECT_EQ(shown, out);

    const QString missing = env.dir.File("missing");
    // A folder that does not exist is replaced by the home default, with a permission message
    // naming the login.
    EXPECT_EQ(ApplyBrowsedFolder(missing, out, prompts, &shown), BrowseOutcome::Replaced);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].text,
              "You login as " + TGlobalObject::GetLoginName().trimmed() +
                  " .You don't have permission to write to directory:" + missing);
    EXPECT_EQ(Stored(), home + "/framewright");
    EXPECT_EQ(shown, home + "/framewright");
    // The replacement is only stored and shown, not created.
    EXPECT_FALSE(QFileInfo(home + "/framewright").exists());  // not created here
}

TEST_F(OutputPathTest, OpenNeedsMoreThanTwoCharacters) {
    QStringList opened;
    // Records each path instead of opening it, and reports success.
    auto opener = [&](const QString& f) {
        opened << f;
        return true;
    };
    // Two characters are too few, so the opener is never called.
    EXPECT_FALSE(OpenOutputFolder("ab", opener));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(OpenOutputFolder("abc", opener));
    SetOutputDir(out);
    EXPECT_TRUE(OpenOutputFolder(out, opener));
    // The opened paths follow the stored setting, not the argument. With fresh settings "abc"
    // opens home/framewright, and the second call opens out.
    EXPECT_EQ(opened, QStringList({home + "/framewright", out}));
}

TEST_F(OutputPathTest, FirstShowRepairOfTheFolderKeys) {
    // Fresh settings: the default folder does not exist yet, so it is stored.
    EXPECT_EQ(RepairFolderKey("OutPutDir"), home + "/framewright");
    EXPECT_EQ(Stored(), home + "/framewright");
    EXPECT_EQ(RepairFolderKey("SnapOutPutDir"), home + "/framewright");
    EXPECT_EQ(SettingsIni().ReadString("settings", "snapoutputdir", ""), home + "/framewright");

    QDir().mkpath(out);
    SetOutputDir(out);
    // An existing stored folder is returned and left as it is.
    EXPECT_EQ(RepairFolderKey("OutPutDir"), out);
    EXPECT_EQ(Stored(), out);
}

}  // namespace
}  // namespace fw
