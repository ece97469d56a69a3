// The command line converts a real-world file with every profile, twice into
// the same folder: the second round writes "_(new_1)" names beside the first
// and leaves the first files untouched. Skips without the shared media.
#include "common/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// SHA-1 of the file's bytes; a file that cannot be opened gives an empty array, which never equals
// a real digest, so a vanished first-round file fails the comparison.
QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

// Every profile code of the shipped format file; each gets its own output folder so that the two
// rounds of one code are compared alone.
const int kCodes[] = {0,   100, 101, 102, 103, 104, 105, 106, 107,
                      108, 109, 200, 201, 202, 203, 204, 205, 206};

}  // namespace

TEST(ConvertMedia, EveryProfileTwiceIntoOneFolder) {
    const QString source = fw::test::SharedMedia("h264_aac_640x350_15s.flv");
    if (source.isEmpty()) GTEST_SKIP() << "shared media not present";
    fw::test::TempDir work;
    QDir().mkpath(work.File("config"));
    const QStringList env{"XDG_CONFIG_HOME=" + work.File("config"), "HOME=" + work.File("home")};
    for (int code : kCodes) {
        SCOPED_TRACE(code);
        const QString out = work.File(QString("out%1").arg(code));
        // File name to digest, taken after round 0 and checked after round 1; rebuilt for each
        // code.
        QMap<QString, QByteArray> firstRound;
        for (int round = 0; round < 2; ++round) {
            const auto r = fw::test::RunProgram(
                fw::test::BuiltProgram("framewright-cli"),
                {"convert", source, "--profile", QString::number(code), "--output-dir", out},
                300000, env);
            ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
            // Files only, sorted by name, so a folder the program might make is not counted.
            const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
            if (round == 0) {
                ASSERT_EQ(files.size(), 1);
                EXPECT_TRUE(files[0].startsWith("h264_aac_640x350_15s_(new)."))
                    << files[0].toStdString();
                for (const QString& f : files) firstRound[f] = Digest(out + "/" + f);
            } else {
                ASSERT_EQ(files.size(), 2);
                // Exactly one of the two names carries the "_(new_1)." tag; the other is the
                // round-0 "_(new)." file.
                EXPECT_TRUE(files.filter("_(new_1).").size() == 1) << files.join(' ').toStdString();
                for (auto it = firstRound.begin(); it != firstRound.end(); ++it)
                    EXPECT_EQ(Digest(out + "/" + it.key()), it.value()) << "first output changed";
            }
        }
    }
}
