/*
 * Turns the engine's progress and terminate reports into the batch's counts, percent, speed and
 * time left. Progress and Ended update one task's duration, reached output time and end, and State
 * works out running versus waiting from index order alone, so each ended task frees a slot for the
 * next unended one. Pause and Resume add up paused wall time, which ActiveMs takes off before
 * Speed divides converted output time by it. The text methods build on Speed and TimeLeft, so
 * their empty parts follow from those nullopt cases.
 */
#include "jobs/BatchProgress.h"

#include "jobs/TimeTexts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// Speeds over less wall time than this are mostly start-up.
constexpr int64_t kMinimumSpeedMs = 1000;

// Whole seconds, rounded up ("0:00:00" only when nothing is left).
QString LeftClock(int64_t micros) {
    // Rounding up means 1 microsecond left shows as 1 second; the min keeps a huge value inside
    // int32 for SecondsToClock.
    const int64_t seconds = (micros + 999'999) / 1'000'000;
    return SecondsToClock(int32_t(std::min<int64_t>(seconds, INT32_MAX)));
}

}  // namespace

TBatchProgress::TBatchProgress(const QList<int64_t>& durations, int concurrent, int64_t startMs)
    : concurrent_(std::max(1, concurrent)), startMs_(startMs) {
    // Negative durations count as unknown (0), and a concurrency below 1 becomes 1.
    for (const int64_t d : durations) tasks_.append(TTask{.duration = std::max<int64_t>(0, d)});
}

void TBatchProgress::Progress(const engine::TProgressInfo& info) {
    // Reports for an index outside the batch are ignored.
    if (info.TaskIndex < 0 || info.TaskIndex >= tasks_.size()) return;
    TTask& t = tasks_[info.TaskIndex];
    // A total of 0 or less keeps the duration already known.
    if (info.TotalTime > 0) t.duration = info.TotalTime;
    t.reached = std::max<int64_t>(0, info.CurrentTime);
}

void TBatchProgress::Ended(const engine::TTerminateInfo& info) {
    if (info.TaskIndex < 0 || info.TaskIndex >= tasks_.size()) return;
    TTask& t = tasks_[info.TaskIndex];
    t.ended = true;
    t.end = info.Failed     ? TTaskState::Failed
            : info.Finished ? TTaskState::Finished
                            : TTaskState::Stopped;
    // A finished task counts its whole duration even when its last report fell short.
    if (t.end == TTaskState::Finished && t.duration > 0) t.reached = t.duration;
}

void TBatchProgress::Pause(int64_t nowMs) {
    // A second Pause while paused keeps the first moment, so the pause is not shortened.
    if (!pausedAt_) pausedAt_ = nowMs;
}

void TBatchProgress::Resume(int64_t nowMs) {
    if (!pausedAt_) return;
    // Paused at 5000 and resumed at 8000 adds 3000 ms; a clock going backwards adds nothing.
    pausedMs_ += std::max<int64_t>(0, nowMs - *pausedAt_);
    pausedAt_.reset();
}

TTaskState TBatchProgress::State(int task) const {
    if (task < 0 || task >= tasks_.size()) return TTaskState::Waiting;
    if (tasks_[task].ended) return tasks_[task].end;
    int before = 0;  // tasks ahead of this one that have not ended
    for (int i = 0; i < task; ++i) before += tasks_[i].ended ? 0 : 1;
    // With concurrent 2, where tasks 0 and 1 have not ended and task 2 has, task 3 has two unended
    // tasks ahead of it and waits.
    return before < concurrent_ ? TTaskState::Running : TTaskState::Waiting;
}

int TBatchProgress::EarliestRunning() const {
    for (int i = 0; i < tasks_.size(); ++i)
        if (!tasks_[i].ended) return i;  // the first that has not ended runs
    return -1;
}

int TBatchProgress::CountOf(TTaskState state) const {
    int n = 0;
    for (int i = 0; i < tasks_.size(); ++i) n += State(i) == state ? 1 : 0;
    return n;
}

QString TBatchProgress::CountsText() const {
    QStringList parts{QString("%1 done").arg(CountOf(TTaskState::Finished))};
    if (const int failed = CountOf(TTaskState::Failed)) parts << QString("%1 failed").arg(failed);
    parts << QString("%1 running").arg(CountOf(TTaskState::Running))
          << QString("%1 waiting").arg(CountOf(TTaskState::Waiting));
    return parts.join(", ");
}

int TBatchProgress::Percent() const {
    if (tasks_.isEmpty()) return 0;
    int64_t known = 0;
    int knownCount = 0;
    for (const TTask& t : tasks_)
        if (t.duration > 0) known += t.duration, ++knownCount;
    // Known durations of 60 s and 120 s give each unknown task a weight of 90 s.
    const double unknownWeight = knownCount > 0 ? double(known) / knownCount : 1.0;
    double total = 0, done = 0;
    for (const TTask& t : tasks_) {
        const double weight = t.duration > 0 ? double(t.duration) : unknownWeight;
        total += weight;
        if (t.ended)
            done += weight;
        else if (t.duration > 0)
            done += weight * std::min(1.0, double(t.reached) / double(t.duration));
    }
    // Every weight is positive, so total is never zero here.
    return std::clamp(int(100.0 * done / total), 0, 100);
}

int64_t TBatchProgress::Converted() const {
    int64_t sum = 0;
    for (const TTask& t : tasks_)
        sum += t.duration > 0 ? std::min(t.reached, t.duration) : t.reached;
    return sum;
}

int64_t TBatchProgress::ActiveMs(int64_t nowMs) const {
    // While paused, the clock stops at the moment the pause began.
    const int64_t end = pausedAt_ ? *pausedAt_ : nowMs;
    return std::max<int64_t>(0, end - startMs_ - pausedMs_);
}

std::optional<double> TBatchProgress::Speed(int64_t nowMs) const {
    const int64_t active = ActiveMs(nowMs);
    const int64_t converted = Converted();
    if (active < kMinimumSpeedMs || converted <= 0) return std::nullopt;
    // Microseconds over milliseconds, divided by 1000: 30,000,000 converted in 10,000 ms gives
    // 3.0.
    return double(converted) / 1000.0 / double(active);
}

std::optional<int64_t> TBatchProgress::TimeLeft(int64_t nowMs) const {
    const auto speed = Speed(nowMs);
    if (!speed) return std::nullopt;
    int64_t remaining = 0;
    for (const TTask& t : tasks_) {
        if (t.ended) continue;
        // A single unended task of unknown length makes the whole estimate unknown.
        if (t.duration <= 0) return std::nullopt;
        remaining += std::max<int64_t>(0, t.duration - t.reached);
    }
    return int64_t(double(remaining) / *speed);
}

QString TBatchProgress::SpeedText(int64_t nowMs) const {
    const auto speed = Speed(nowMs);
    return speed ? QString::number(*speed, 'f', 1) + "x" : QString();
}

QString TBatchProgress::TimeLeftText(int64_t nowMs) const {
    const auto left = TimeLeft(nowMs);
    return left ? LeftClock(*left) + " left" : QString();
}

QString TBatchProgress::SpeedAndTimeLeftText(int64_t nowMs) const {
    QStringList parts;
    for (const QString& p : {SpeedText(nowMs), TimeLeftText(nowMs)})
        if (!p.isEmpty()) parts << p;
    return parts.join("  ");
}

QString TimeLeftLabelText(const TBatchProgress& batch, int64_t nowMs) {
    const QString speed = batch.SpeedText(nowMs);
    const auto left = batch.TimeLeft(nowMs);
    // Without a known time left only the speed shows, which may itself be empty.
    return left ? LeftClock(*left) + " (" + speed + ")" : speed;
}

bool TBatchProgress::RanToItsEnd() const {
    // Stopped tasks and tasks not yet ended fall in neither count, so any of them keeps this
    // false.
    return !tasks_.isEmpty() &&
           CountOf(TTaskState::Finished) + CountOf(TTaskState::Failed) == tasks_.size();
}

}  // namespace fw
