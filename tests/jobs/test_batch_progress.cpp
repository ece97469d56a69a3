// A batch of several tasks at once as the progress window and the command
// line see it: which tasks run, the counts, the bar by duration, the speed
// and the time left, with the wall clock handed in.
#include "jobs/BatchProgress.h"
#include "jobs/TaskEnds.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

using test::End;

constexpr int64_t kSecond = 1'000'000;

engine::TProgressInfo At(int task, int64_t current, int64_t total) {
    engine::TProgressInfo p;
    p.TaskIndex = task;
    p.CurrentTime = current;
    p.TotalTime = total;
    return p;
}

}  // namespace

TEST(BatchProgress, TheFirstTasksNotEndedAreTheRunningOnes) {
    TBatchProgress b({10 * kSecond, 10 * kSecond, 10 * kSecond, 10 * kSecond, 10 * kSecond}, 2, 0);
    EXPECT_EQ(b.CountsText(), "0 done, 2 running, 3 waiting");
    EXPECT_EQ(b.EarliestRunning(), 0);
    // The second task ends first: its thread takes the third.
    b.Ended(End(1, true));
    EXPECT_EQ(b.State(0), TTaskState::Running);
    EXPECT_EQ(b.State(2), TTaskState::Running);
    EXPECT_EQ(b.State(3), TTaskState::Waiting);
    EXPECT_EQ(b.EarliestRunning(), 0);
    b.Ended(End(0, false, true));
    EXPECT_EQ(b.CountsText(), "1 done, 1 failed, 2 running, 1 waiting");
    EXPECT_EQ(b.EarliestRunning(), 2);
    for (int i : {2, 3, 4}) b.Ended(End(i, true));
    EXPECT_EQ(b.CountsText(), "4 done, 1 failed, 0 running, 0 waiting");
    EXPECT_EQ(b.EarliestRunning(), -1);
    // More at once than there are tasks.
    EXPECT_EQ(TBatchProgress({kSecond}, 4, 0).CountsText(), "0 done, 1 running, 0 waiting");
}

TEST(BatchProgress, TheBarCountsDurationsAndEveryEnd) {
    // A 30 s task and a 10 s one: half of the first is 3/8 of the batch.
    TBatchProgress b({30 * kSecond, 10 * kSecond}, 2, 0);
    EXPECT_EQ(b.Percent(), 0);
    b.Progress(At(0, 15 * kSecond, 30 * kSecond));
    EXPECT_EQ(b.Percent(), 37);
    // A failed task counts whole, so the bar reaches its end.
    b.Ended(End(1, false, true));
    EXPECT_EQ(b.Percent(), 62);
    b.Ended(End(0, true));
    EXPECT_EQ(b.Percent(), 100);

    // A length the start did not know comes with the first report; before it,
    // the task weighs as much as the known ones on average.
    TBatchProgress unknown({0, 20 * kSecond}, 1, 0);
    unknown.Ended(End(1, true));
    EXPECT_EQ(unknown.Percent(), 50);
    unknown.Progress(At(0, 30 * kSecond, 60 * kSecond));
    EXPECT_EQ(unknown.Percent(), 62);
    // Nothing known at all: by count.
    TBatchProgress none({0, 0, 0, 0}, 2, 0);
    none.Ended(End(0, true));
    EXPECT_EQ(none.Percent(), 25);
}

TEST(BatchProgress, SpeedAndTimeLeftLeavePausesOut) {
    TBatchProgress b({60 * kSecond, 60 * kSecond}, 2, 1000);
    EXPECT_FALSE(b.Speed(1500).has_value());  // nothing converted yet
    b.Progress(At(0, 10 * kSecond, 60 * kSecond));
    b.Progress(At(1, 10 * kSecond, 60 * kSecond));
    // 20 s of output in 5 s: four times real time, 100 s left: 25 s.
    EXPECT_DOUBLE_EQ(*b.Speed(6000), 4.0);
    EXPECT_EQ(*b.TimeLeft(6000), 25 * kSecond);
    EXPECT_EQ(b.SpeedAndTimeLeftText(6000), "4.0x  0:00:25 left");
    EXPECT_EQ(TimeLeftLabelText(b, 6000), "0:00:25 (4.0x)");
    // A pause of 5 s changes nothing, during it or after it.
    b.Pause(6000);
    EXPECT_DOUBLE_EQ(*b.Speed(9000), 4.0);
    b.Resume(11000);
    EXPECT_DOUBLE_EQ(*b.Speed(11000), 4.0);
    // A task still to convert whose length is unknown: the speed alone.
    TBatchProgress unknown({0, 60 * kSecond}, 1, 0);
    unknown.Progress(At(0, 10 * kSecond, 0));
    EXPECT_TRUE(unknown.Speed(5000).has_value());
    EXPECT_FALSE(unknown.TimeLeft(5000).has_value());
    EXPECT_EQ(TimeLeftLabelText(unknown, 5000), "2.0x");
}
