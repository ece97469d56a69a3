// Ctrl+C, a kill and a closed terminal all ask a running command to stop.
// While a StopSignals lives, SIGINT, SIGTERM and SIGHUP no longer end the
// process at once: each is turned into a call of the handler in the event
// loop, so the engine can stop its tasks and remove its temporary file.
// A reader of the output that went away (a pipe to a closed terminal) must
// not kill the process half way either, so SIGPIPE is ignored meanwhile:
// such writes just fail. A signal the process was started with ignored
// (nohup's SIGHUP, SIGINT of a shell's background job) stays ignored: the
// user chose that. Only one instance may live at a time; the old
// dispositions come back when it is destroyed.
//
// Create it before the command's slow work (reading and probing files), so
// that an early signal stops the command as a late one does: Requested() is
// true from the moment a signal arrives, while `onStop` waits for the event
// loop.
#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace fw::cli {

class StopSignals {
  public:
    // `onStop` runs on the thread of the event loop, once per signal.
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Requested() const;

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  private:
    int fds_[2] = {-1, -1};
    struct sigaction old_[std::size(kSignals)] = {};
    bool installed_[std::size(kSignals)] = {};
    struct sigaction oldPipe_ = {};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onStop_;
};

}  // namespace fw::cli
