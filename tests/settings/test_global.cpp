/*
 * Tests the program-wide settings object and the small helpers beside it. AppEnv points the
 * configuration and home folders at a temporary folder and holds the global object for its
 * lifetime, so derived paths can be compared exactly. A GlobalObjectScope inside an existing one
 * leaves that object in place. Further tests cover the setters' length limits, the right-substring
 * and version-text helpers, and how stored Windows folder paths are probed under home. They also
 * cover the full-stop rule for error texts, aspect-preserving rectangle fitting, and installing
 * the shipped format file.
 */
#include "common/AppTestEnv.h"
#include "platform/Platform.h"
#include "settings/ErrorText.h"
#include "settings/FitRect.h"
#include "settings/FormatFileInstall.h"
#include "settings/GlobalUnit.h"

#include <gtest/gtest.h>

#include <QDir>

namespace fw {
namespace {

using test::AppEnv;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// The settings and format file names are the config folder plus fixed file names, and SettingsIni
// and FormatIni open exactly those paths.
TEST(GlobalObject, ScopeSetsUpTheStartValuesAndDestroysTheObject) {
    EXPECT_FALSE(GlobalObjectExists());
    {
        AppEnv env;
        ASSERT_TRUE(GlobalObjectExists());
        const TGlobalObject& g = GlobalObject();
        const QString appData = env.dir.File("config") + "/";
        EXPECT_EQ(g.SettingsFileName(), appData + "orvextarnwellconverter.ini");
        EXPECT_EQ(g.FormatFileName(), appData + "orvextarnwellformat.ini");
        EXPECT_EQ(g.ProductName(), "Orvex Tarnwell");
        EXPECT_EQ(g.VersionText(), " ver 1.20 ");
        EXPECT_FALSE(g.WebSiteAddress().isEmpty());
        EXPECT_FALSE(g.HelpAddress().isEmpty());
        EXPECT_EQ(SettingsIni().Path(), g.SettingsFileName());
        EXPECT_EQ(FormatIni().Path(), g.FormatFileName());
        {
            GlobalObjectScope nested;  // leaves the existing object alone
        }
        // The end of the inner scope must not destroy the object the outer one created.
        EXPECT_TRUE(GlobalObjectExists());
    }
    EXPECT_FALSE(GlobalObjectExists());
}

// Each setter ignores a text below its minimum length and keeps the old value. An empty text is
// ignored everywhere. The settings file name needs at least 4 characters, so "abc" is dropped and
// "abcd" is taken.
TEST(GlobalObject, SettersKeepTheFieldOnTooShortTexts) {
    TGlobalObject g;
    g.SetProductName("P");
    g.SetProductName("");
    EXPECT_EQ(g.ProductName(), "P");
    g.SetVersionText(" v ");
    g.SetVersionText("");
    EXPECT_EQ(g.VersionText(), " v ");
    g.SetHelpAddress("h");
    g.SetHelpAddress("");
    g.SetWebSiteAddress("w");
    g.SetWebSiteAddress("");
    EXPECT_EQ(g.HelpAddress(), "h");
    EXPECT_EQ(g.WebSiteAddress(), "w");
    g.SetSettingsFileName("/a/s.ini");
    g.SetSettingsFileName("abc");  // 3 characters: ignored
    EXPECT_EQ(g.SettingsFileName(), "/a/s.ini");
    g.SetSettingsFileName("abcd");
    EXPECT_EQ(g.SettingsFileName(), "abcd");
    g.SetFormatFileName("/f.ini");
    g.SetFormatFileName("");
    EXPECT_EQ(g.FormatFileName(), "/f.ini");
}

TEST(GlobalObject, RightTextVersionTextAndSpecialFolders) {
    // RightText returns the last n characters. It returns the whole text when n exceeds its
    // length, and empty for zero or negative n.
    EXPECT_EQ(TGlobalObject::RightText("framewright", 6), "wright");
    EXPECT_EQ(TGlobalObject::RightText("abc", 10), "abc");
    EXPECT_EQ(TGlobalObject::RightText("abc", 0), "");
    EXPECT_EQ(TGlobalObject::RightText("abc", -1), "");

    const auto v = platform::ExecutableVersion();
    // Major and minor are joined by a dot, then release and build are appended with no separator,
    // and one blank pads each side: 1, 20, 0, 0 would give " 1.2000 ".
    EXPECT_EQ(TGlobalObject::BuildVersionText(),
              QString(" %1.%2%3%4 ").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
    EXPECT_TRUE(TGlobalObject::BuildVersionText().startsWith(' '));
    EXPECT_TRUE(TGlobalObject::BuildVersionText().endsWith(' '));

    AppEnv env;
    EXPECT_EQ(TGlobalObject::GetSpecialFolder(TGlobalObject::kCsidlAppData),
              env.dir.File("config") + "/");
    EXPECT_EQ(TGlobalObject::GetSpecialFolder(TGlobalObject::kCsidlProfile),
              env.dir.File("home") + "/");
    // An unknown folder id gives an empty text.
    EXPECT_EQ(TGlobalObject::GetSpecialFolder(12345), "");
    EXPECT_FALSE(TGlobalObject::GetLoginName().isEmpty());
}

TEST(GlobalObject, StoredDefaultFolderIsProbedWhereItReallyIs) {
    AppEnv env;
    // A stored Windows path such as c:\framewright is probed as a folder of that name under the
    // home folder. Letter case and slash direction do not change the result.
    EXPECT_FALSE(TGlobalObject::IsFolderWritable("c:\\framewright"));
    QDir().mkpath(env.dir.File("home/framewright"));
    EXPECT_TRUE(TGlobalObject::IsFolderWritable("c:\\framewright"));
    EXPECT_TRUE(TGlobalObject::IsFolderWritable("C:/FrameWright"));
    // The probe leaves nothing behind in the folder it tests.
    EXPECT_TRUE(QDir(env.dir.File("home/framewright")).isEmpty());
    // No folder named after the Windows path appears anywhere.
    EXPECT_FALSE(QFileInfo("c:\\framewright").exists());
}

// A full stop is added only when the last character's code is 47 or higher. '.' (46), '!' (33) and
// ')' (41) are below that and kept as they are, while digits and letters lie above and get one.
TEST(ErrorText, FullStopAfterCharactersSortingAfterIt) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Cannot open file", "Cannot open file."},
        {"Code 42", "Code 42."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(bad)", "(bad)"},
        {"a-", "a-"},         // '-' is 45
        {"path/", "path/."},  // '/' is 47
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationErrorText(c.in), c.out) << c.in;
}

// The band c is half the leftover length, rounded half to even, and the kept side is the
// destination minus 2c, so both bands are equal. 1920x1080 into 400x300 scales to 225 high; c =
// (300 - 225) / 2 = 37.5 becomes 38, leaving 300 - 76 = 224. An empty source or destination
// returns the destination unchanged.
TEST(FitRect, CentresTheLargestRectangleOfTheSourceShape) {
    struct Case {
        QSize source;
        QRect destination, expected;
    } cases[] = {
        {{640, 480}, {0, 0, 320, 240}, {0, 0, 320, 240}},      // same shape
        {{1920, 1080}, {0, 0, 400, 300}, {0, 38, 400, 224}},   // c = 37.5 rounds to even 38
        {{480, 640}, {10, 20, 300, 300}, {48, 20, 224, 300}},  // tall: bands left and right
        {{100, 50}, {0, 0, 100, 101}, {0, 26, 100, 49}},       // c = 25.5 rounds to even 26
        {{100, 50}, {0, 0, 100, 99}, {0, 24, 100, 51}},        // c = 24.5 rounds to even 24
        {{0, 50}, {5, 5, 100, 100}, {5, 5, 100, 100}},         // empty source
        {{100, 50}, {0, 0, 0, 100}, {0, 0, 0, 100}},           // empty destination
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRect(c.source, c.destination), c.expected)
            << c.source.width() << "x" << c.source.height();
}

TEST(FormatFileInstall, CopiesTheShippedFileOnlyWhenMissing) {
    TempDir tmp;
    QString shipped;
    // The loop keeps overwriting shipped, so the last existing candidate wins.
    for (const QString& c : ShippedFormatFileCandidates())
        if (QFileInfo(c).isFile()) shipped = c;
    ASSERT_FALSE(shipped.isEmpty())
        << "the build copies data/orvextarnwellformat.ini beside the programs";

    QString error;
    const QString target = tmp.File("orvextarnwellformat.ini");
    ASSERT_TRUE(InstallFormatFile(target, &error)) << error.toStdString();
    EXPECT_EQ(ReadText(target), ReadText(shipped));
    // Only the target is in the folder afterwards, hidden files included, so no temporary copy is
    // left beside it.
    EXPECT_EQ(QDir(tmp.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    WriteText(target, "[formatInfo0]\nFormat=mine\n");
    // An existing file is kept even with different content, and the call still reports success.
    ASSERT_TRUE(InstallFormatFile(target, &error));
    EXPECT_EQ(ReadText(target), "[formatInfo0]\nFormat=mine\n");

    // A target whose parent folders do not exist fails and fills the error text.
    EXPECT_FALSE(InstallFormatFile(tmp.File("missing/dir/f.ini"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FormatFileInstall, EnsureInstallsIntoTheApplicationDataFolder) {
    AppEnv env;
    QString notice;
    ASSERT_TRUE(EnsureFormatFileInstalled(&notice)) << notice.toStdString();
    // A successful install into the config folder leaves the notice empty and points the global
    // format file name at the installed copy.
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_EQ(GlobalObject().FormatFileName(), env.dir.File("config/orvextarnwellformat.ini"));
    EXPECT_TRUE(FormatIni().SectionExists("formatInfo0"));
}

// A configuration folder that cannot take the file (here a file stands in
// its way, which stops root as well): the shipped file is read in place, so
// the profiles are the shipped ones rather than none.
TEST(FormatFileInstall, TheShippedFileStandsInWhenNoneCanBeInstalled) {
    TempDir tmp;
    WriteText(tmp.File("config"), "not a folder");
    test::EnvScope config("XDG_CONFIG_HOME", tmp.File("config"));
    test::EnvScope home("HOME", tmp.File("home"));
    GlobalObjectScope global;
    QString notice;
    ASSERT_TRUE(EnsureFormatFileInstalled(&notice));
    // Even though nothing could be installed, the call returns true, the global object is
    // redirected to the shipped file, and the notice says so.
    EXPECT_EQ(GlobalObject().FormatFileName(), ShippedFormatFile());
    EXPECT_TRUE(notice.contains("The shipped format file")) << notice.toStdString();
    EXPECT_TRUE(FormatIni().SectionExists("formatInfo1"));
}

}  // namespace
}  // namespace fw
