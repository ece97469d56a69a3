/*
 * Runs a list of conversion tasks on worker threads. AddTask opens each input through the task's
 * own prober. StartTask copies the tasks and settings into a shared Run, moves each opened input
 * into it and starts the Worker threads. Each Worker takes task indices from an atomic counter and
 * converts through RunTranscode, with Host giving the conversion the stop and pause flags and
 * carrying progress, preview and log messages back out. Deliver, Terminate and Log either call
 * handlers at once or queue them to this object's thread. The Run's mutex and condition variable
 * serve pausing, stopping and delivery waits, and the last Worker to finish reports the end of the
 * batch with task index -1.
 */
#include "engine/Encoder.h"

#include "engine/Transcoder.h"

#include <QMetaObject>
#include <QThread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>

namespace fw::engine {

struct TFFmpegEncoder::Task {
    QString fileName;
    TInputOptions input;
    std::unique_ptr<TAVProbe> prober = std::make_unique<TAVProbe>();
    bool hasOutput = false;
    TOutputOptions output;
};

// One batch: a snapshot of the tasks and settings, and the controls the
// conversion threads watch.
struct TFFmpegEncoder::Run {
    // The settings are copied here, so changes made to tasks_ after StartTask never reach the
    // running batch.
    struct Spec {
        TInputOptions input;
        bool hasOutput = false;
        TOutputOptions output;
        // The task's input as its prober opened it; the conversion thread
        // that takes the task takes this too.
        std::unique_ptr<TMediaInput> opened;
    };
    std::vector<Spec> specs;
    bool preview = false;
    bool bands = false;
    bool scaled = false;
    int interval = 500;
    TThreadPriority priority = TThreadPriority::Normal;
    bool trigger = true;
    std::function<QString(int, const QString&)> nameWhenTaken;

    std::atomic<bool> stop{false};
    // This is the next task index to hand out; each fetch_add gives an index to exactly one
    // thread.
    std::atomic<int> next{0};
    // This counts the threads still running; the one that brings it from 1 to 0 sends the
    // batch-end report.
    std::atomic<int> workers{0};
    std::mutex mutex;  // pairs with cv for pause and delivery waits
    std::condition_variable cv;
    std::atomic<bool> paused{false};
};

class TFFmpegEncoder::Host : public ITranscodeHost {
  public:
    Host(TFFmpegEncoder* owner, std::shared_ptr<Run> run) : owner_(owner), run_(std::move(run)) {}
    const std::atomic<bool>& StopFlag() const override { return run_->stop; }
    // Returns 0 when not paused or when stopping. Otherwise it blocks until resume or stop and
    // returns the milliseconds spent waiting, for example 2500 after 2.5 s.
    int64_t WaitWhilePaused() override {
        std::unique_lock lock(run_->mutex);
        if (!run_->paused || run_->stop) return 0;
        const auto from = std::chrono::steady_clock::now();
        run_->cv.wait(lock, [&] { return !run_->paused.load() || run_->stop.load(); });
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - from)
            .count();
    }
    bool CallHook(THookInfo& info, QString* error) override {
        try {
            // Invoke gives false when no handler is attached.
            return owner_->OnCustomHook.Invoke(info);
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
        } catch (...) {
            *error = "unknown error";
        }
        // Even an exception with an empty message leaves a non-empty error text.
        if (error->isEmpty()) *error = "unknown error";
        return true;
    }
    int ProgressInterval() const override { return run_->interval; }
    // A preview needs both the setting and a handler attached at the moment of asking.
    bool WantsPreview() const override { return run_->preview && bool(owner_->OnPreviewBitmap); }
    bool HookInBands() const override { return run_->bands; }
    bool HookScaled() const override { return run_->scaled; }
    void Progress(const TProgressInfo& info) override {
        TFFmpegEncoder* o = owner_;
        // info is captured by value, and wait=true holds the conversion thread until the handler
        // has run.
        o->Deliver(
            run_, [o, info] { o->OnProgress.Invoke(info); }, true);
    }
    void Preview(const TPreviewInfo& info) override {
        TFFmpegEncoder* o = owner_;
        o->Deliver(
            run_, [o, info] { o->OnPreviewBitmap.Invoke(info); }, true);
    }
    void Log(const QString& message) override { owner_->Log(run_, message); }
    QString FreeOutputName(int task, const QString& taken) override {
        if (!run_->nameWhenTaken) return {};
        try {
            // Only std::exception is caught here; on it the name is empty, just as when no
            // callback is set.
            return run_->nameWhenTaken(task, taken);
        } catch (const std::exception& e) {
            Log(QString("Error while choosing another output name: %1").arg(e.what()));
            return {};
        }
    }

  private:
    TFFmpegEncoder* owner_;
    std::shared_ptr<Run> run_;
};

TFFmpegEncoder::TFFmpegEncoder(QObject* parent) : QObject(parent) {}

TFFmpegEncoder::~TFFmpegEncoder() {
    StopTasks(true);
}

void TFFmpegEncoder::ClearTasks() {
    if (working_) throw FFmpegException("Cannot ClearTasks while working.");
    tasks_.clear();
}

int TFFmpegEncoder::AddTask(const QString& fileName, const TInputOptions& options,
                            TAVProbe* openedBy) {
    auto task = std::make_unique<Task>();
    task->fileName = fileName;
    task->input = options;
    // The task's own file name wins over any FileName in the options.
    task->input.FileName = fileName;
    const bool opened = openedBy
                            ? task->prober->ProbeOpenFrom(*openedBy, fileName, options.FileFormat)
                            : task->prober->ProbeOpen(fileName, options.FileFormat);
    if (!opened) {
        lastError_ = task->prober->LastError();
        return -1;
    }
    lastError_.clear();
    tasks_.push_back(std::move(task));
    // Indices are positions, so a RemoveTask shifts every later task down by one.
    return int(tasks_.size()) - 1;
}

TFFmpegEncoder::Task& TFFmpegEncoder::TaskAt(int task) {
    if (task < 0 || size_t(task) >= tasks_.size())
        throw FFmpegException(QString("Invalid task index: %1.").arg(task));
    return *tasks_[size_t(task)];
}

bool TFFmpegEncoder::SetOutputFile(int task, const QString& fileName,
                                   const TOutputOptions& options) {
    Task& t = TaskAt(task);
    // An empty name leaves the task's previous output unchanged; an invalid index has already
    // thrown inside TaskAt.
    if (fileName.isEmpty()) return false;
    t.output = options;
    t.output.FileName = fileName;
    t.hasOutput = true;
    return true;
}

void TFFmpegEncoder::RemoveTask(int task) {
    if (task < 0 || size_t(task) >= tasks_.size()) return;
    tasks_.erase(tasks_.begin() + task);
}

int TFFmpegEncoder::TaskCount() const {
    return int(tasks_.size());
}

TAVProbe& TFFmpegEncoder::TaskInputProber(int task, int input) {
    Task& t = TaskAt(task);
    if (input != 0) throw FFmpegException(QString("Invalid input index: %1.").arg(input));
    return *t.prober;
}

void TFFmpegEncoder::JoinThreads() {
    for (std::thread& t : threads_)
        if (t.joinable()) {
            // Joining the calling thread itself would throw. A handler run on a conversion thread
            // can reach here through StopTasks(true), and that thread is detached instead.
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    threads_.clear();
}

void TFFmpegEncoder::StartTask(int concurrent) {
    if (working_) throw FFmpegException("Cannot StartTask while working.");
    // Threads from a finished earlier batch are reaped here.
    JoinThreads();
    auto run = std::make_shared<Run>();
    for (const auto& t : tasks_)
        run->specs.push_back({t->input, t->hasOutput, t->output, t->prober->TakeInput()});
    run->preview = PreviewBitmap;
    run->bands = HookInBands;
    run->scaled = HookScaled;
    run->interval = ProgressInterval > 0 ? ProgressInterval : 500;
    run->priority = ThreadPriority;
    run->trigger = TriggerEventInMainThread;
    run->nameWhenTaken = OutputNameWhenTaken;
    // For example, concurrent 4 with 3 tasks gives 3 threads, and concurrent 0 gives 1. With no
    // tasks, one thread starts, finds nothing and reports the batch end.
    const int n = std::max(1, std::min<int>(concurrent, std::max<size_t>(1, run->specs.size())));
    // The count is set before any thread starts, so no thread can bring it to zero early.
    run->workers = n;
    run_ = run;
    working_ = true;
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, run] { Worker(run); });
}

void TFFmpegEncoder::PauseTasks() {
    if (!run_) return;
    std::lock_guard lock(run_->mutex);
    // A pause takes hold only when a conversion next calls WaitWhilePaused.
    run_->paused = true;
}

void TFFmpegEncoder::ResumeTasks() {
    if (!run_) return;
    {
        std::lock_guard lock(run_->mutex);
        run_->paused = false;
    }
    run_->cv.notify_all();
}

bool TFFmpegEncoder::IsPaused() const {
    if (!run_) return false;
    std::lock_guard lock(run_->mutex);
    return run_->paused;
}

void TFFmpegEncoder::StopTasks(bool wait) {
    if (run_) {
        {
            std::lock_guard lock(run_->mutex);
            // Clearing paused with stop lets paused threads wake and see the stop; the notify also
            // ends delivery waits.
            run_->stop = true;
            run_->paused = false;
        }
        run_->cv.notify_all();
    }
    // Without wait, the threads are reaped by the next StartTask or by the destructor.
    if (wait) JoinThreads();
}

// With the events on the owner's thread, a call is queued there; `wait` makes
// the conversion thread wait for it, but never once a stop is asked for: the
// thread that stops may be the very one the delivery waits for.
void TFFmpegEncoder::Deliver(const std::shared_ptr<Run>& run, std::function<void()> call,
                             bool wait) {
    if (!run->trigger) {
        try {
            call();
        } catch (const std::exception& e) {
            Log(run, QString("Error in an event handler: %1").arg(e.what()));
        }
        return;
    }
    // Once a stop is asked for, queued events are dropped, not only left unwaited.
    if (run->stop) return;
    // done is shared, so the queued call can still set it after this function has returned.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        this,
        [this, run, call = std::move(call), done] {
            try {
                call();
            } catch (const std::exception& e) {
                Log(run, QString("Error in an event handler: %1").arg(e.what()));
            }
            {
                // Setting done under the mutex means a waiter cannot miss the notify between its
                // check and its wait.
                std::lock_guard lock(run->mutex);
                *done = true;
            }
            run->cv.notify_all();
        },
        Qt::QueuedConnection);
    if (!wait) return;
    std::unique_lock lock(run->mutex);
    run->cv.wait(lock, [&] { return *done || run->stop.load(); });
}

// Terminate never waits, so end-of-task reports are queued in order, together with log messages.
void TFFmpegEncoder::Terminate(const std::shared_ptr<Run>& run, const TTerminateInfo& info) {
    if (!run->trigger) {
        try {
            OnTerminate.Invoke(info);
        } catch (const std::exception& e) {
            Log(run, QString("Error in an event handler: %1").arg(e.what()));
        }
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, run, info] {
            try {
                OnTerminate.Invoke(info);
            } catch (const std::exception& e) {
                Log(run, QString("Error in an event handler: %1").arg(e.what()));
            }
        },
        Qt::QueuedConnection);
}

void TFFmpegEncoder::Log(const std::shared_ptr<Run>& run, const QString& message) {
    if (!run->trigger) {
        OnLog.Invoke(message);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message] { OnLog.Invoke(message); }, Qt::QueuedConnection);
}

namespace {

void ApplyPriority(TThreadPriority p) {
    // Threads the codecs start later inherit the conversion thread's setting.
    if (p == TThreadPriority::Idle) {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        return;
    }
    // For example, Lowest gives nice 10, and Normal sets 0 explicitly.
    const int nice = p == TThreadPriority::Lower ? 5 : p == TThreadPriority::Lowest ? 10 : 0;
    // Passing the thread id to setpriority changes only the calling thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace

void TFFmpegEncoder::Worker(std::shared_ptr<Run> run) {
    ApplyPriority(run->priority);
    Host host(this, run);
    const int count = int(run->specs.size());
    for (;;) {
        const int i = run->next.fetch_add(1);
        if (i >= count) break;
        // Task i is this thread's alone (next hands each index out once).
        Run::Spec& spec = run->specs[size_t(i)];
        TTerminateInfo info;
        info.TaskIndex = i;
        // A stopped task is reported as neither finished nor failed.
        if (run->stop) {
            info.Finished = false;
        } else if (!spec.hasOutput) {
            info.Failed = true;
            info.ErrorText = QString("No output file set for task %1.").arg(i);
        } else {
            const TTranscodeResult r =
                RunTranscode(host, i, spec.input, spec.output, std::move(spec.opened));
            info.Finished = r.Finished;
            info.Failed = r.Failed;
            info.ErrorText = r.ErrorText;
            info.OutputFileName = r.OutputFileName;
        }
        // The failure is logged before its end-of-task report, so both arrive in that order.
        if (info.Failed) Log(run, QString("Task %1 failed: %2").arg(i).arg(info.ErrorText));
        Terminate(run, info);
    }
    // fetch_sub returns the value before it subtracts, so 1 marks the last thread.
    if (run->workers.fetch_sub(1) == 1) {
        // The last thread out reports the end of the batch; the batch no longer
        // counts as working when that report arrives.
        working_ = false;
        TTerminateInfo last;
        last.TaskIndex = -1;
        // The batch-end report always has Finished true, even after a stop.
        last.Finished = true;
        Terminate(run, last);
    }
}

}  // namespace fw::engine
