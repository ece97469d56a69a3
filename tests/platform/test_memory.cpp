// The free-memory figure and the refusal texts built on it.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw {
namespace {

// MemoryRefusal gives an empty string when the need fits (2 GB needed, 2 GB free) or when the free
// figure is negative, meaning unknown. Otherwise it names the job and both sizes in a unit chosen
// by size: 9.5 GB against 3 GB reads "9.5 GB ... 3.0 GB", 640 MB stays in MB, and 12 × 1024 bytes
// reads "12 kB".
TEST(Memory, RefusalOnlyWhenTheNeedExceedsWhatIsFree) {
    constexpr int64_t kMB = int64_t(1) << 20, kGB = int64_t(1) << 30;
    struct Case {
        int64_t needed, available;
        const char* refusal;  // nullptr: none
    } cases[] = {
        {9 * kGB + kGB / 2, 3 * kGB,
         "A job needs about 9.5 GB of memory, but only 3.0 GB are free"},
        {640 * kMB, 100 * kMB, "A job needs about 640 MB of memory, but only 100 MB are free"},
        {2 * kGB, 2 * kGB, nullptr},  // exactly fits
        {64 * kGB, -1, nullptr},      // nothing known: never refused
        {12 * 1024, 0, "A job needs about 12 kB of memory, but only 0 kB are free"},
    };
    // The needed size is printed on failure to identify the case.
    for (const Case& c : cases)
        EXPECT_EQ(platform::MemoryRefusal("A job", c.needed, c.available),
                  c.refusal ? QString(c.refusal) : QString())
            << c.needed;
}

// An address-space limit (ulimit -v) caps what the process can take.
TEST(Memory, AddressSpaceLimitCountsAsTheFreeMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve address space far beyond any limit";
#endif
    const int64_t unlimited = platform::AvailableMemory();
    ASSERT_GT(unlimited, 0) << "the system's available memory is known on Linux";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The limit is set in a forked child so it never constrains the test process itself; the
    // child's figure comes back through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Only the soft limit is lowered; the hard limit keeps the value just read.
        limit.rlim_cur = rlim_t(4) << 30;  // 4 GB of address space
        ::setrlimit(RLIMIT_AS, &limit);
        const int64_t available = platform::AvailableMemory();
        (void)!::write(fds[1], &available, sizeof available);
        ::_exit(0);
    }
    ::close(fds[1]);
    int64_t limited = 0;
    ASSERT_EQ(::read(fds[0], &limited, sizeof limited), ssize_t(sizeof limited));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_GT(limited, 0);
    // The figure must reflect the 4 GB cap, stay under it, and not exceed the unlimited figure.
    EXPECT_LT(limited, int64_t(4) << 30);
    EXPECT_LE(limited, unlimited);
}

}  // namespace
}  // namespace fw
