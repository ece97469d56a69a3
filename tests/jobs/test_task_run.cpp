// Adding files to the task list and registering a run, against the real
// engine and small generated clips.
#include "common/AppTestEnv.h"
#include "engine/Encoder.h"
#include "jobs/ConversionRun.h"
#include "jobs/TaskList.h"
#include "platform/FileNames.h"
#include "platform/Prompts.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

using namespace fw;

namespace {

struct RunFixture {
    test::AppEnv env;
    ScriptedPrompts prompts;
    engine::TFFmpegEncoder encoder;
    TaskListModel list;
    QString out = env.dir.File("out");

    RunFixture() {
        IniFile settings(env.Settings());
        settings.WriteString("settings", "OutPutDir", out);
        settings.WriteInteger("settings", "FormatCode", 0);
        settings.WriteString("formatInfo0", "paraZoom", "pan");
        QFile format(GlobalObject().FormatFileName());
        format.open(QIODevice::WriteOnly);
        format.write("[formatInfo0]\nFileExt=swf\n");
    }
    QString Clip(const QString& name) {
        return test::MakeClip(env.dir.File(name), {.width = 160, .height = 120, .seconds = 1.0});
    }
};

}  // namespace

TEST(TaskListAdd, SkipsFoldersDuplicatesAndUnreadableFiles) {
    RunFixture f;
    const QString a = f.Clip("a.mp4");
    const QString b = f.Clip("b.mp4");
    const QString junk = f.env.dir.File("junk.flv");
    test::WriteText(junk, QByteArray(4096, 'x'));
    QDir().mkpath(f.env.dir.File("folder"));

    ASSERT_EQ(f.list.AddFiles({a}, f.encoder, f.prompts), 1);
    QStringList skipped;
    const int added = f.list.AddFiles({f.env.dir.File("folder"), a, junk, b, b.toUpper()},
                                      f.encoder, f.prompts, &skipped);
    EXPECT_EQ(added, 1);  // b; B.MP4 does not exist, so the engine cannot open it
    EXPECT_EQ(skipped.size(), 4);
    ASSERT_EQ(f.list.Count(), 2);
    const TTaskRow& row = f.list.Row(1);
    EXPECT_EQ(row.Caption, b);
    EXPECT_EQ(row.Length, "1");
    EXPECT_EQ(row.TrimmedLength, "1");
    EXPECT_EQ(row.Destination, "b_(new)_ipod.swf");
    EXPECT_TRUE(row.Checked);
    EXPECT_EQ(row.Record.BatchIndex, 3);  // its position in that selection
    EXPECT_EQ(row.Record.ZoomMode, "pan");
    EXPECT_EQ(row.Record.AddedDestination, f.out + "/b_(new)_ipod.swf");
    EXPECT_EQ(f.list.Selected(), 0);
    EXPECT_EQ(f.encoder.TaskCount(), 0);  // the engine only probed
}

TEST(RunStart, MapsTasksToCheckedRowsAndRefusesWhatCannotRun) {
    RunFixture f;
    const QString a = f.Clip("a.mp4");
    const QString b = f.Clip("b.mp4");
    const QString c = f.Clip("c.mp4");
    ASSERT_EQ(f.list.AddFiles({a, b, c}, f.encoder, f.prompts), 3);
    f.list.SetChecked(1, false);
    f.list.Row(2).Record.TrimStart = 250000;
    f.list.Row(2).Record.TrimLength = 500000;
    f.list.Row(2).Record.ZoomMode = "lbox";  // the profile's stored zoom replaces it

    TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    EXPECT_TRUE(run.Started);
    EXPECT_EQ(run.TaskToRow, (QList<int>{0, 2}));
    EXPECT_EQ(run.OutputPaths, (QStringList{f.out + "/a_(new).swf", f.out + "/c_(new).swf"}));
    EXPECT_EQ(f.encoder.TaskCount(), 2);
    EXPECT_EQ(f.list.Row(2).Record.ZoomMode, "pan");

    // The trimmed row's records: start from the trim, length limited to it.
    const TPreparedTask task = PrepareTask(f.list, 2, f.encoder.EncoderProber(), f.prompts);
    f.encoder.EncoderProber().ProbeDetach();
    EXPECT_EQ(task.Input.StartTime, 250000);
    EXPECT_EQ(task.Output.RecordingTime, 500000);
    EXPECT_FALSE(task.Output.VideoHook);

    // A source that disappeared since it was added is refused with a reason;
    // the other rows still register.
    QFile::remove(a);
    run = StartRun(f.list, f.encoder, f.prompts);
    EXPECT_EQ(run.TaskToRow, (QList<int>{2}));
    ASSERT_EQ(run.RefusedRows.size(), 1);
    EXPECT_EQ(run.RefusedRows[0].first, 0);
    EXPECT_EQ(f.list.Row(0).Progress, "Failed");
    EXPECT_FALSE(f.list.Row(0).FailReason.isEmpty());
}

// The stored profile has no section in the format file: every choice would
// fall back to defaults that suit no profile, so the row is refused instead.
TEST(RunStart, AStoredProfileTheFormatFileLacksRefusesTheRow) {
    RunFixture f;
    ASSERT_EQ(f.list.AddFiles({f.Clip("a.mp4")}, f.encoder, f.prompts), 1);
    SettingsIni().WriteInteger("settings", "FormatCode", 102);
    const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    EXPECT_FALSE(run.Started);
    ASSERT_EQ(run.RefusedRows.size(), 1);
    EXPECT_EQ(run.RefusedRows[0].second, "The format file defines no profile 102");
    EXPECT_FALSE(QFileInfo::exists(f.out + "/a_(new).mp4"));
}

// A source whose name is not UTF-8 is listed, shown readably, and converts to
// an output whose name carries the same bytes.
TEST(RunStart, ANameThatIsNotUtf8KeepsItsBytes) {
    RunFixture f;
    const QByteArray bytes = QFile::encodeName(f.env.dir.Path()) + "/lat\xe9.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(f.Clip("plain.mp4")).constData(), bytes.constData()), 0);
    const QString source = platform::DecodeFileName(bytes);
    ASSERT_EQ(f.list.AddFiles({source}, f.encoder, f.prompts), 1);
    EXPECT_EQ(platform::DisplayFileName(f.list.Row(0).Destination),
              QString::fromUtf8("lat\xc3\xa9_(new)_ipod.swf"));
    const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    ASSERT_TRUE(run.Started) << run.RefusedRows.value(0).second.toStdString();
    EXPECT_EQ(platform::EncodeFileName(run.OutputPaths[0]),
              QFile::encodeName(f.out) + "/lat\xe9_(new).swf");
}

// Margins as wide as the picture, or so large that their sum would not fit
// an int, refuse the row with the reason; smaller ones register.
TEST(RunStart, CropMarginsThatLeaveNoPictureRefuseTheRow) {
    RunFixture f;
    ASSERT_EQ(f.list.AddFiles({f.Clip("a.mp4")}, f.encoder, f.prompts), 1);  // 160x120
    constexpr int32_t kHuge = 2147483646;
    struct Case {
        int32_t top, left, bottom, right;
        bool refused;
    };
    for (const Case& c : {Case{0, 80, 0, 80, true}, Case{60, 0, 60, 0, true},
                          Case{kHuge, kHuge, kHuge, kHuge, true}, Case{0, kHuge, 0, 2, true},
                          Case{10, 10, 10, 10, false}}) {
        SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left) + "," +
                     std::to_string(c.bottom) + "," + std::to_string(c.right));
        TlvFilesRecord& rec = f.list.Row(0).Record;
        rec.CropTop = c.top;
        rec.CropLeft = c.left;
        rec.CropBottom = c.bottom;
        rec.CropRight = c.right;
        const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
        EXPECT_EQ(run.Started, !c.refused);
        if (c.refused) {
            ASSERT_EQ(run.RefusedRows.size(), 1);
            EXPECT_EQ(run.RefusedRows[0].second, "The crop margins leave no picture.");
        }
    }
}

// A watermark picture that cannot be loaded fails its row before it starts,
// naming the file, instead of converting without the watermark; the other
// rows still register.
TEST(RunStart, AWatermarkPictureThatCannotBeLoadedRefusesItsRow) {
    RunFixture f;
    QImage logo(8, 8, QImage::Format_RGB888);
    logo.fill(Qt::white);
    const QString good = f.env.dir.File("logo.bmp");
    ASSERT_TRUE(logo.save(good, "BMP"));
    const QString notBmp = f.env.dir.File("notes.bmp");
    test::WriteText(notBmp, "not a picture");
    const QString gone = f.env.dir.File("gone.bmp");
    ASSERT_EQ(
        f.list.AddFiles({f.Clip("a.mp4"), f.Clip("b.mp4"), f.Clip("c.mp4")}, f.encoder, f.prompts),
        3);
    const QString pictures[] = {good, gone, notBmp};
    for (int row = 0; row < 3; ++row) {
        effects::TWmRec item;
        item.Kind = effects::kImageItem;
        item.ImageFile = pictures[row];
        f.list.Row(row).Record.WaterMarks = {effects::TWmRec{}, item};  // after a blank text
    }
    const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    EXPECT_EQ(run.TaskToRow, QList<int>{0});
    ASSERT_EQ(run.RefusedRows.size(), 2);
    EXPECT_EQ(run.RefusedRows[0].first, 1);
    EXPECT_TRUE(run.RefusedRows[0].second.startsWith("Cannot open the picture file \"" + gone))
        << run.RefusedRows[0].second.toStdString();
    EXPECT_EQ(run.RefusedRows[1].first, 2);
    EXPECT_TRUE(run.RefusedRows[1].second.contains(notBmp))
        << run.RefusedRows[1].second.toStdString();
    EXPECT_EQ(f.list.Row(1).Progress, "Failed");
}

TEST(RunStart, NothingCheckedOnlyWarns) {
    RunFixture f;
    ASSERT_EQ(f.list.AddFiles({f.Clip("a.mp4")}, f.encoder, f.prompts), 1);
    f.list.UncheckAll();
    const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    EXPECT_FALSE(run.Started);
    ASSERT_EQ(f.prompts.messages.size(), 1);
    EXPECT_EQ(f.prompts.messages[0].caption, "Warning");
    EXPECT_EQ(f.prompts.messages[0].text, "Please select a file by clicking the check box!");
    EXPECT_EQ(f.encoder.TaskCount(), 0);
}

// Two sources of one name from different folders: the second is given the
// next free name at Start, both convert, and an existing file is never touched.
// A name another program takes while its task converts is left to that
// program: the task takes the next name the run has not planned for another.
TEST(RunStart, SameNamesInOneBatchAndNamesTakenMeanwhileGetTheirOwnOutputs) {
    RunFixture f;
    QDir().mkpath(f.env.dir.File("a"));
    QDir().mkpath(f.env.dir.File("b"));
    QDir().mkpath(f.out);
    // A profile that converts small clips quickly.
    IniFile(f.env.Settings()).WriteInteger("settings", "FormatCode", 100);
    test::WriteText(GlobalObject().FormatFileName(),
                    "[formatInfo100]\nFormat=mpeg\nFileExt=mpg\nVideoSize=160x120\n"
                    "VideoEncoder=mpeg1video\nAudioEncoder=mp2\nSampleRate=44100\n");
    test::WriteText(f.out + "/clip_(new).mpg", "earlier");
    const QString first = f.Clip("a/clip.mp4");
    const QString second = f.Clip("b/clip.mp4");
    ASSERT_EQ(f.list.AddFiles({first, second}, f.encoder, f.prompts), 2);

    const TRunStart run = StartRun(f.list, f.encoder, f.prompts);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.OutputPaths,
              (QStringList{f.out + "/clip_(new_1).mpg", f.out + "/clip_(new_2).mpg"}));
    EXPECT_TRUE(run.RefusedRows.isEmpty());

    // No application object here: the events come on the engine's threads.
    f.encoder.TriggerEventInMainThread = false;
    std::atomic<int> failed{0};
    std::atomic<bool> done{false};
    QStringList written(2);  // touched on the conversion thread only until done
    f.encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex < 0)
            done = true;
        else if (t.Failed || !t.Finished) {
            ++failed;
            ADD_FAILURE() << t.ErrorText.toStdString();
        } else {
            written[t.TaskIndex] = t.OutputFileName;
        }
    };
    // The first task's name is taken while it converts (its last progress
    // report comes before its output is named).
    bool intruded = false;
    f.encoder.OnProgress = [&](const engine::TProgressInfo& p) {
        if (p.TaskIndex != 0 || intruded) return;
        intruded = true;
        test::WriteText(run.OutputPaths[0], "intruder");
    };
    f.encoder.StartTask(1);
    for (int waited = 0; !done && waited < 60000; waited += 20) QThread::msleep(20);
    ASSERT_TRUE(done);
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(intruded);
    const QStringList expected{f.out + "/clip_(new_3).mpg", f.out + "/clip_(new_2).mpg"};
    EXPECT_EQ(written, expected);
    for (const QString& path : expected)
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
    EXPECT_EQ(test::ReadText(f.out + "/clip_(new).mpg"), "earlier");
    EXPECT_EQ(test::ReadText(run.OutputPaths[0]), "intruder");
    EXPECT_EQ(QDir(f.out).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
