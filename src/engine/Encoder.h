// The encoder component: a list of conversion tasks (one input, one output
// each) converted on conversion threads, with the per-frame hook, preview,
// progress and end-of-task events.
#pragma once

#include "engine/AVProbe.h"
#include "engine/EngineTypes.h"
#include "engine/FFmpegException.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::engine {

// An event handler slot that may be attached or detached while a conversion
// thread calls it: assignment waits for a running call to return.
template <typename... Args>
class TEventHandler {
  public:
    using Function = std::function<void(Args...)>;
    TEventHandler() = default;
    TEventHandler(const TEventHandler&) = delete;
    TEventHandler& operator=(const TEventHandler&) = delete;
    template <typename F>
    TEventHandler& operator=(F&& f) {
        std::lock_guard lock(mutex_);
        fn_ = Function(std::forward<F>(f));
        return *this;
    }
    TEventHandler& operator=(std::nullptr_t) {
        std::lock_guard lock(mutex_);
        fn_ = nullptr;
        return *this;
    }
    explicit operator bool() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(fn_);
    }
    // Calls the handler under the lock; false when none is attached.
    // Exceptions the handler throws pass through to the caller.
    template <typename... CallArgs>
    bool Invoke(CallArgs&&... args) const {
        std::lock_guard lock(mutex_);
        if (!fn_) return false;
        fn_(std::forward<CallArgs>(args)...);
        return true;
    }

  private:
    mutable std::recursive_mutex mutex_;
    Function fn_;
};

class TFFmpegEncoder : public QObject {
    Q_OBJECT
  public:
    explicit TFFmpegEncoder(QObject* parent = nullptr);
    // Stops a running batch and waits for its threads.
    ~TFFmpegEncoder() override;

    // Empties the task list; throws "Cannot ClearTasks while working." during a run.
    void ClearTasks();
    // Opens the input; the new task's index, or a negative number when the
    // file cannot be opened (LastError() then holds the reason). When
    // `openedBy` has just this file open (as EncoderProber() has after a
    // task's preparation), the task takes that open file over instead of
    // opening it again.
    int AddTask(const QString& fileName, const TInputOptions& options = {},
                TAVProbe* openedBy = nullptr);
    // Sets the task's output. Throws for a task index that does not exist.
    bool SetOutputFile(int task, const QString& fileName, const TOutputOptions& options);
    void RemoveTask(int task);
    int TaskCount() const;
    // The prober of a task's input, open on the file from AddTask until
    // StartTask hands the open file on to the task's conversion.
    TAVProbe& TaskInputProber(int task, int input = 0);
    TAVProbe& EncoderProber() { return prober_; }
    QString LastError() const { return lastError_; }

    // Converts every task; `concurrent` tasks at a time (1: one after another),
    // never more threads than tasks. The conversion threads take the tasks in
    // index order, each the next one as soon as its own has ended, so the
    // tasks running at any moment are the first `concurrent` that have not
    // ended; every event names its task. Returns at once.
    void StartTask(int concurrent = 1);
    // Pause and resume act on every running task.
    void PauseTasks();
    void ResumeTasks();
    // Stops every task: running ones end as soon as they notice (each
    // removing its partial output), waiting ones end at once. With `wait`,
    // returns when the conversion threads have ended.
    void StopTasks(bool wait);
    bool IsWorking() const { return working_.load(); }
    bool IsPaused() const;

    // Settings (read at StartTask).
    bool PreviewBitmap = false;
    // The OnCustomHook handler works band by band through THookInfo::Rows
    // and gets an unfilled picture.
    bool HookInBands = false;
    // The OnCustomHook handler takes scaled pictures: when a task's output
    // picture is smaller than its (cropped) source, frames are cropped and
    // scaled first and the handler draws into the smaller picture, placing
    // and sizing what it draws by THookInfo::SourceRect.
    bool HookScaled = false;
    int ProgressInterval = 500;  // milliseconds
    TThreadPriority ThreadPriority = TThreadPriority::Normal;
    bool TriggerEventInMainThread = true;
    // When a task's output name belongs to another file by the time the task
    // would take it (a second program converting into the same folder): the
    // next name to try, in the same folder, or an empty text to fail the task
    // with "Output file already exists". Called on the conversion thread with
    // the task index and the taken name, again for every name taken in turn;
    // unset, a taken name fails the task. Nothing is ever overwritten.
    std::function<QString(int task, const QString& taken)> OutputNameWhenTaken;

    // Events. OnCustomHook runs on the hook stage's worker thread of the
    // task's conversion (never on the thread this object lives in), for one
    // frame at a time per task; with several tasks at once, on several such
    // threads at the same time. With TriggerEventInMainThread,
    // OnPreviewBitmap and OnProgress run on the thread this object lives in
    // while the conversion thread waits, and OnTerminate and OnLog are queued
    // to that thread in order; otherwise OnPreviewBitmap, OnProgress and
    // OnTerminate run on the conversion thread and OnLog on the conversion
    // thread or the hook stage's worker thread, whichever has the message.
    TEventHandler<THookInfo&> OnCustomHook;
    TEventHandler<const TPreviewInfo&> OnPreviewBitmap;
    TEventHandler<const TProgressInfo&> OnProgress;
    TEventHandler<const TTerminateInfo&> OnTerminate;
    TEventHandler<const QString&> OnLog;

  private:
    struct Task;
    struct Run;
    class Host;

    void Worker(std::shared_ptr<Run> run);
    void JoinThreads();
    void Deliver(const std::shared_ptr<Run>& run, std::function<void()> call, bool wait);
    void Terminate(const std::shared_ptr<Run>& run, const TTerminateInfo& info);
    void Log(const std::shared_ptr<Run>& run, const QString& message);
    Task& TaskAt(int task);

    std::vector<std::unique_ptr<Task>> tasks_;
    TAVProbe prober_;
    QString lastError_;
    std::atomic<bool> working_{false};
    std::shared_ptr<Run> run_;
    std::vector<std::thread> threads_;
};

}  // namespace fw::engine
