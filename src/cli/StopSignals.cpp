#include "cli/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace fw::cli {
namespace {

// The write end of the pipe that wakes the event loop, and whether a signal
// came; a signal handler can reach nothing but process-wide values.
std::atomic<int> g_wakeFd{-1};
std::atomic<bool> g_requested{false};

extern "C" void OnStopSignal(int) {
    const int saved = errno;
    g_requested = true;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
    }
    errno = saved;
}

// Whether the process was started with `signal` ignored.
bool Ignored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    g_requested = false;
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds_[0] = fds_[1] = -1;
        return;  // the signals keep their default: the process ends as before
    }
    g_wakeFd = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buf[16];
        while (::read(fds_[0], buf, sizeof buf) > 0) {
        }
        if (onStop_) onStop_();
    });
    struct sigaction sa {};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        installed_[i] = !Ignored(kSignals[i]) && ::sigaction(kSignals[i], &sa, &old_[i]) == 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &oldPipe_);
}

StopSignals::~StopSignals() {
    if (fds_[1] < 0) return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i]) ::sigaction(kSignals[i], &old_[i], nullptr);
    ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    g_wakeFd = -1;
    notifier_.reset();
    for (int fd : fds_) ::close(fd);
}

bool StopSignals::Requested() const {
    return g_requested;
}

}  // namespace fw::cli
