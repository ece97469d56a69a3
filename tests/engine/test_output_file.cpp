// The output file unit on its own: no visible name until committed, the
// user's usual permissions, a commit that never replaces a file that appeared
// meanwhile, and nothing left behind when it is not committed, not even by a
// process that died.
#include "EngineTestUtil.h"
#include "engine/OutputFile.h"
#include "platform/FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw::engine {
namespace {

using fw::test::FilesIn;
using fw::test::TempDir;

void WriteFile(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(data);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both kinds of file: unnamed where the system allows it, and the named
// temporary a muxer that makes files of its own asks for.
class OutputFileKinds : public ::testing::TestWithParam<bool> {};

TEST_P(OutputFileKinds, InvisibleUntilCommittedWithTheUsualPermissions) {
    const bool needsName = GetParam();
    TempDir dir;
    if (!needsName) {
        const int fd =
            ::open(QFile::encodeName(dir.Path()).constData(), O_TMPFILE | O_WRONLY, 0600);
        if (fd < 0)
            GTEST_SKIP() << "the file system of " << dir.Path().toStdString()
                         << " takes no unnamed files";
        ::close(fd);
    }
    const mode_t old = umask(027);
    TOutputFile file;
    QString error;
    const bool created = file.Create(dir.File("out.mp4"), &error, needsName);
    umask(old);
    ASSERT_TRUE(created) << error.toStdString();
    if (needsName) {
        EXPECT_EQ(file.Kind(), TOutputFile::TKind::Named);
        const QString temp = QFile::decodeName(file.TemporaryName());
        EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(".out.mp4.part-")) << temp.toStdString();
    } else {
        EXPECT_EQ(file.Kind(), TOutputFile::TKind::Unnamed);
        EXPECT_TRUE(FilesIn(dir.Path()).isEmpty()) << FilesIn(dir.Path()).join(' ').toStdString();
    }
    WriteFile(QFile::decodeName(file.TemporaryName()), "ours");
    struct stat st {};
    ASSERT_EQ(stat(file.TemporaryName().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(file.Commit(&error)) << error.toStdString();
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"out.mp4"});
    EXPECT_EQ(ReadFile(dir.File("out.mp4")), QByteArray("ours"));
}

TEST_P(OutputFileKinds, ANameTakenMeanwhileIsKeptAndAnotherCanBeTried) {
    const bool needsName = GetParam();
    TempDir dir;
    const QString name = dir.File("out.mp4");
    QString error;
    {
        TOutputFile file;
        ASSERT_TRUE(file.Create(name, &error, needsName)) << error.toStdString();
        WriteFile(QFile::decodeName(file.TemporaryName()), "ours");
        WriteFile(name, "theirs");
        EXPECT_TRUE(platform::NameTaken(name));
        EXPECT_EQ(file.CommitAs(name, &error), TOutputFile::TCommit::Taken);
        // Another name, but never one outside the folder.
        EXPECT_EQ(file.CommitAs(dir.File("sub/other.mp4"), &error), TOutputFile::TCommit::Failed);
        ASSERT_EQ(file.CommitAs(dir.File("out_1.mp4"), &error), TOutputFile::TCommit::Done)
            << error.toStdString();
    }
    EXPECT_EQ(FilesIn(dir.Path()), (QStringList{"out.mp4", "out_1.mp4"}));
    EXPECT_EQ(ReadFile(name), QByteArray("theirs"));
    EXPECT_EQ(ReadFile(dir.File("out_1.mp4")), QByteArray("ours"));

    // Commit alone fails on a taken name; the uncommitted file goes with its object.
    {
        TOutputFile file;
        ASSERT_TRUE(file.Create(name, &error, needsName)) << error.toStdString();
        EXPECT_FALSE(file.Commit(&error));
        EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
    }
    EXPECT_EQ(FilesIn(dir.Path()), (QStringList{"out.mp4", "out_1.mp4"}));
}

INSTANTIATE_TEST_SUITE_P(Engine, OutputFileKinds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Named" : "Unnamed";
                         });

// A final name at the file system's limit still gets its named temporary
// (the part of its name taken from the final name is shortened) and commits.
TEST(OutputFile, ANameAtTheLimitGetsATemporaryThatFits) {
    TempDir dir;
    const QString name = dir.File(QString(251, 'n') + ".mp4");
    TOutputFile file;
    QString error;
    ASSERT_TRUE(file.Create(name, &error, true)) << error.toStdString();
    EXPECT_LE(QFileInfo(QFile::decodeName(file.TemporaryName())).fileName().toUtf8().size(), 255);
    ASSERT_TRUE(file.Commit(&error)) << error.toStdString();
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{QFileInfo(name).fileName()});
}

TEST(OutputFile, MissingFolderCreatesNothing) {
    TempDir dir;
    TOutputFile none;
    QString error;
    EXPECT_FALSE(none.Create(dir.File("missing/out.mp4"), &error));
    EXPECT_TRUE(error.contains("Cannot create")) << error.toStdString();
    EXPECT_TRUE(FilesIn(dir.Path()).isEmpty());
}

// A named temporary whose process is gone is removed by the next file made in
// its folder; those of live processes, and files that only look alike, stay.
TEST(OutputFile, StrandedNamedTemporariesGoWithTheNextCreate) {
    TempDir dir;
    // A process that has ended: its id is free until reused.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const auto nameOf = [&](long pid) {
        QString prefix = TemporaryOutputPrefix(dir.File("a.mp4"));
        const QString mine = QString::number(getpid()) + "-";
        prefix.replace(prefix.lastIndexOf(mine), mine.size(), QString::number(pid) + "-");
        return QFileInfo(prefix + "Ab12Cd").fileName();
    };
    const QString stranded = nameOf(child);
    const QString live = nameOf(getpid());
    const QStringList kept{".a.mp4.part-elsewhere-1-Ab12Cd", "a.mp4", live};
    for (const QString& name : kept + QStringList{stranded}) WriteFile(dir.File(name), "x");

    TOutputFile file;
    QString error;
    ASSERT_TRUE(file.Create(dir.File("b.mp4"), &error)) << error.toStdString();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(FilesIn(dir.Path()), expected);
}

}  // namespace
}  // namespace fw::engine
