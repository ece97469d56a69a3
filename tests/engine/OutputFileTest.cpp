// The output file unit on its own: a hidden temporary name with the user's
// usual permissions, a commit that never replaces a file that appeared
// meanwhile, and nothing left behind when it is not committed.
#include "EngineTestUtil.h"
#include "engine/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fw::engine {
namespace {

using fw::test::FilesIn;
using fw::test::TempDir;

TEST(OutputFile, HiddenUntilCommittedWithTheUsualPermissions) {
    TempDir dir;
    const mode_t old = umask(027);
    TOutputFile file;
    QString error;
    const bool created = file.Create(dir.File("out.mp4"), &error);
    umask(old);
    ASSERT_TRUE(created) << error.toStdString();
    const QString temp = QFile::decodeName(file.TemporaryName());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(".out.mp4.part-"));
    struct stat st {};
    ASSERT_EQ(stat(file.TemporaryName().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(file.Commit(&error)) << error.toStdString();
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"out.mp4"});
}

TEST(OutputFile, ANameTakenMeanwhileIsKeptAndTheTemporaryGoes) {
    TempDir dir;
    const QString name = dir.File("out.mp4");
    {
        TOutputFile file;
        QString error;
        ASSERT_TRUE(file.Create(name, &error)) << error.toStdString();
        QFile other(name);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("theirs");
        other.close();
        EXPECT_TRUE(TOutputFile::Taken(name));
        EXPECT_FALSE(file.Commit(&error));
        EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
    }
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"out.mp4"});
    QFile kept(name);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("theirs"));

    // In a folder that does not exist nothing is created.
    TOutputFile none;
    QString error;
    EXPECT_FALSE(none.Create(dir.File("missing/out.mp4"), &error));
    EXPECT_TRUE(error.contains("Cannot create")) << error.toStdString();
}

}  // namespace
}  // namespace fw::engine
