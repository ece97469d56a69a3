// What the editors' window tests share: a task list with rows of generated
// clips, waiting for the players, and clips whose pictures can be read back
// after scaling and lossy coding (their frame number in binary, or a grid).
#pragma once

#include "common/AppTestEnv.h"
#include "common/EventWait.h"
#include "common/TestSupport.h"
#include "engine/EngineLoader.h"
#include "jobs/TaskList.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {

// Runs ffmpeg with lavfi input; fails the test when it does.
inline QString MakeLavfiClip(const QString& path, const QString& graph,
                             const QStringList& output = {"-c:v", "mpeg4", "-q:v", "2"}) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph};
    args << output << path;
    const ProgramResult r = RunProgram("ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return path;
}

// A clip without sound whose every picture shows its frame number in binary:
// ten vertical bands, the lowest bit at the left, white for 1. Every picture
// is a key frame unless told otherwise, so a seek lands on the picture asked.
constexpr int kCodedBits = 10;
inline QString MakeCodedClip(const QString& path, double seconds, int fps = 10,
                             QSize size = {320, 240}, int keyInterval = 1,
                             const QStringList& extraOutput = {}) {
    const QString graph =
        QString(
            "nullsrc=s=%1x%2:r=%3:d=%4,"
            "geq=lum='if(mod(floor(N/pow(2\\,floor(X*%5/W)))\\,2)\\,235\\,16)':cb=128:cr=128")
            .arg(size.width())
            .arg(size.height())
            .arg(fps)
            .arg(seconds)
            .arg(kCodedBits);
    return MakeLavfiClip(
        path, graph,
        QStringList{"-c:v", "mpeg4", "-q:v", "2", "-g", QString::number(keyInterval)} +
            extraOutput);
}

// The frame number a coded picture shows (read across its middle row).
inline int CodedFrameNumber(const QImage& picture) {
    if (picture.isNull()) return -1;
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int bit = 0; bit < kCodedBits; ++bit) {
        const int x = int((bit + 0.5) * img.width() / kCodedBits);
        if (qGray(img.pixel(x, img.height() / 2)) > 128) n |= 1 << bit;
    }
    return n;
}

// A clip without sound showing white grid lines two pixels wide every 40
// pixels (at 0, 40, 80 ...) on black.
constexpr int kGridStep = 40;
inline QString MakeGridClip(const QString& path, QSize size, double seconds = 2.0) {
    return MakeLavfiClip(path,
                         QString("color=c=black:s=%1x%2:r=10:d=%3,drawgrid=w=%4:h=%4:t=2:c=white")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(seconds)
                             .arg(kGridStep));
}

// A file no engine opens.
inline QString MakeGarbageFile(const QString& path) {
    WriteText(path, QByteArray(4096, 'x'));
    return path;
}

// A task list over generated clips, as the main window would hold it.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::LoadEngineLibraries({}); }

    // Appends a row for the file with the given record (its source set here).
    int AddRow(const QString& path, TlvFilesRecord rec = {}) {
        TTaskRow row;
        row.Caption = path;
        row.Length = "0";
        row.TrimmedLength = "0";
        row.Destination = QFileInfo(path).completeBaseName() + "_(new).mp4";
        rec.SourceFile = path;
        row.Record = rec;
        tasks.AppendRow(row);
        return tasks.Count() - 1;
    }
    const TlvFilesRecord& Record(int row) const { return tasks.Row(row).Record; }

    AppEnv env;
    TaskListModel tasks;
};

}  // namespace fw::test
