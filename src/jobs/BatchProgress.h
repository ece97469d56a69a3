// Where a batch stands while several of its tasks convert at once: which
// tasks wait, run and have ended, how much of the batch is done (by
// duration), the speed so far and the time left. The progress window and the
// command line read their texts from here.
//
// Which tasks run follows from how the encoder hands them out: its
// conversion threads take the tasks in index order, each the next one as soon
// as its own has ended, so the running tasks are the first `concurrent` tasks
// that have not ended. A task's end (its terminate event) is reported after
// the thread has taken its next task, so the picture is right from one event
// to the next.
//
// Times: durations and output times in microseconds; the wall clock in
// milliseconds from any fixed origin, handed in by the caller so the rules
// can be checked without waiting. Plain data, one thread.
#pragma once

#include "engine/EngineTypes.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace fw {

enum class TTaskState { Waiting, Running, Finished, Failed, Stopped };

class TBatchProgress {
  public:
    TBatchProgress() = default;
    // durations: what each task will produce (0 when not known; a progress
    // report's total replaces it); concurrent: how many tasks run at once.
    TBatchProgress(const QList<int64_t>& durations, int concurrent, int64_t startMs);

    void Progress(const engine::TProgressInfo& info);
    void Ended(const engine::TTerminateInfo& info);
    // Paused time does not count towards the speed.
    void Pause(int64_t nowMs);
    void Resume(int64_t nowMs);

    int TaskCount() const { return int(tasks_.size()); }
    TTaskState State(int task) const;
    // The running task with the lowest index; -1 when none runs.
    int EarliestRunning() const;
    int CountOf(TTaskState state) const;
    // "3 done, 2 running, 5 waiting", with ", 1 failed" after the done ones
    // when a task failed.
    QString CountsText() const;

    // 0..100: the share of the batch's duration converted; an ended task
    // counts whole, whatever its end. Tasks of unknown length weigh as much
    // as the average known one (as much as each other when none is known).
    int Percent() const;
    // Output seconds converted per second of (unpaused) wall time, all tasks
    // together; nullopt before anything was converted.
    std::optional<double> Speed(int64_t nowMs) const;
    // What is still to convert at the speed so far, in microseconds; nullopt
    // without a speed or while a task still to convert has no known length.
    std::optional<int64_t> TimeLeft(int64_t nowMs) const;
    QString SpeedText(int64_t nowMs) const;     // "2.4x", or empty
    QString TimeLeftText(int64_t nowMs) const;  // "0:03:12 left", or empty
    // Both, for a progress line: "2.4x  0:03:12 left" (empty parts left out).
    QString SpeedAndTimeLeftText(int64_t nowMs) const;

    // The after-batch rule: the batch ran to its end when every task ended
    // and none was stopped, whatever each one's result (a failed task,
    // wherever it sits, does not keep the actions from running; a
    // cancelled batch never runs them, even when its last task happened to
    // end first).
    bool RanToItsEnd() const;

  private:
    struct TTask {
        int64_t duration = 0;  // 0: not known
        int64_t reached = 0;   // output time converted so far
        bool ended = false;
        TTaskState end = TTaskState::Finished;
    };
    int64_t Converted() const;
    int64_t ActiveMs(int64_t nowMs) const;

    QList<TTask> tasks_;
    int concurrent_ = 1;
    int64_t startMs_ = 0;
    int64_t pausedMs_ = 0;
    std::optional<int64_t> pausedAt_;
};

// The progress window's "Time Left:": "0:03:12 (2.4x)", the speed alone
// while the time left is not known, or empty.
QString TimeLeftLabelText(const TBatchProgress& batch, int64_t nowMs);

}  // namespace fw
