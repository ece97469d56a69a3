// The texts and decisions of the progress window, and the task list's own
// operations, without an engine.
#include "jobs/BatchProgress.h"
#include "jobs/ConversionRun.h"
#include "jobs/TaskEnds.h"
#include "jobs/TaskList.h"
#include "platform/FileNames.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

using test::End;

TaskListModel ListOf(int n) {
    TaskListModel list;
    for (int i = 0; i < n; ++i) {
        TTaskRow row;
        row.Caption = QString("/v/clip%1.flv").arg(i);
        list.AppendRow(row);
    }
    return list;
}

engine::TProgressInfo Progress(int64_t current, int64_t total) {
    engine::TProgressInfo p;
    p.CurrentTime = current;
    p.TotalTime = total;
    return p;
}

}  // namespace

TEST(ProgressTexts, PercentageAndUnknownTotal) {
    EXPECT_EQ(ProgressColumnText(Progress(37'000'000, 100'000'000)), "37%");
    EXPECT_EQ(ProgressColumnText(Progress(100'000'000, 100'000'000)), "100%");
    EXPECT_EQ(ProgressColumnText(Progress(101'000'000, 100'000'000)),
              "100%");                                               // never past the end
    EXPECT_EQ(ProgressColumnText(Progress(61'500'000, 0)), "61 s");  // no division by zero
    EXPECT_FALSE(ProgressPercent(Progress(5, 0)).has_value());
    EXPECT_FALSE(ProgressPercent(Progress(5, -1)).has_value());
}

TEST(ProgressTexts, LabelsOfTheProgressWindow) {
    EXPECT_EQ(SecondsText(61'500'000), "61 Second");
    EXPECT_EQ(SizeKbText(1'536'000), "1536 kb");
    EXPECT_EQ(BatchPositionText(1, 2), "[2/2]");
    const QString shortPath = "/home/u/movie.flv";
    EXPECT_EQ(ShortenedFileName(shortPath), shortPath);
    const QString longPath = "/home/someone/videos/holiday/2026/august/evening/movie.flv";
    ASSERT_GT(longPath.size(), 50);
    EXPECT_EQ(ShortenedFileName(longPath), longPath.left(44) + "...flv");
    EXPECT_EQ(ShortenedFileName(QString(60, 'a')), QString(44, 'a') + "..");
    // A name that is not UTF-8 is shown readably.
    EXPECT_EQ(ShortenedFileName(platform::DecodeFileName("/v/lat\xe9.flv")),
              QString::fromUtf8("/v/lat\xc3\xa9.flv"));
}

TEST(ProgressTexts, PrioritySetting) {
    EXPECT_EQ(PriorityFromSetting(0), engine::TThreadPriority::Idle);
    EXPECT_EQ(PriorityFromSetting(3), engine::TThreadPriority::Lowest);
    EXPECT_FALSE(PriorityFromSetting(7).has_value());
}

// The after-batch actions are decided once, at the end of the batch: they
// run when every task ended and none was stopped, whatever their results and
// wherever a failure sits; with two at a time the last task may end before
// the others.
TEST(AfterBatch, ActionsRunWhenTheBatchRanToItsEndWhateverTheResults) {
    TRunStart run;
    run.TaskToRow = {0, 2};
    struct Case {
        const char* name;
        QList<engine::TTerminateInfo> ends;
        bool complete;
    };
    const Case cases[] = {
        {"both finish", {End(0, true), End(1, true)}, true},
        {"the last ends first", {End(1, true), End(0, true)}, true},
        {"an earlier one fails", {End(0, false, true), End(1, true)}, true},
        {"the last fails", {End(0, true), End(1, false, true)}, true},
        {"both fail", {End(0, false, true), End(1, false, true)}, true},
        {"cancelled after the last finished", {End(1, true), End(0, false)}, false},
        {"cancelled before the last started", {End(0, true)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchProgress batch({1'000'000, 1'000'000}, 2, 0);
        for (const auto& e : c.ends) batch.Ended(e);
        EXPECT_EQ(CompletesBatch(batch.RanToItsEnd(), run), c.complete);
    }
    // A row refused at the start does not keep the actions from running;
    // a batch with no task registered has nothing to run after.
    run.RefusedRows = {{3, "cannot open"}};
    EXPECT_TRUE(CompletesBatch(true, run));
    run.TaskToRow.clear();
    EXPECT_FALSE(CompletesBatch(true, run));
}

TEST(TaskList, RemoveSelectsTheRowThatTakesItsPlace) {
    TaskListModel list = ListOf(3);
    EXPECT_TRUE(list.HasColumns());
    list.Select(2);
    list.RemoveSelected();
    EXPECT_EQ(list.Selected(), 1);  // the new last row
    list.Select(0);
    list.RemoveSelected();
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.Row(0).Caption, "/v/clip1.flv");
    list.RemoveSelected();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_FALSE(list.HasColumns());
    list.RemoveSelected();  // nothing selected: nothing happens
}

TEST(TaskList, CheckOperations) {
    TaskListModel list = ListOf(3);
    EXPECT_EQ(list.CheckedCount(), 3);
    list.UncheckSelected();  // no selection: nothing changes
    EXPECT_EQ(list.CheckedCount(), 3);
    list.Select(1);
    list.UncheckSelected();
    EXPECT_FALSE(list.Row(1).Checked);
    list.ReverseCheck();
    EXPECT_EQ(list.CheckedCount(), 1);
    EXPECT_TRUE(list.Row(1).Checked);
    list.UncheckAll();
    EXPECT_EQ(list.CheckedCount(), 0);
    list.CheckAll();
    EXPECT_EQ(list.CheckedCount(), 3);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.HasColumns());
}

TEST(TaskRecord, NeutralityAndHookSwitch) {
    TlvFilesRecord rec;
    EXPECT_TRUE(IsNeutral(rec));
    EXPECT_FALSE(NeedsVideoHook(rec));
    rec.TrimLength = 5;
    EXPECT_FALSE(IsNeutral(rec));
    EXPECT_FALSE(NeedsVideoHook(rec));  // trimming needs no per-frame work
    rec = {};
    rec.Exposure = 1;
    EXPECT_TRUE(NeedsVideoHook(rec));
    rec = {};
    rec.WaterMarks.append(effects::TWmRec{});  // neither text nor picture
    rec.WaterMarks.append(effects::TWmRec{});
    EXPECT_FALSE(NeedsVideoHook(rec));  // nothing to draw
    rec.WaterMarks[1].Text = "late";
    EXPECT_TRUE(NeedsVideoHook(rec));  // a blank first item does not hide it
}
