// How much memory this process can still take, so that work whose size is
// known beforehand (a conversion to a huge frame size, a snapshot of a huge
// picture) can be refused with a figure instead of driving the machine into
// swap or the out-of-memory killer.
//
// Plain functions; any thread.
#pragma once

#include <QString>

#include <cstdint>

namespace fw::platform {

// The least of: the system's available memory (MemAvailable), the room left
// under the memory limit of the process's control group, and the room left
// under its address-space limit (ulimit -v). -1 when none of them is known.
int64_t AvailableMemory();

// "2.3 GB", "640 MB", "12 kB": a byte count for messages.
QString MemoryText(int64_t bytes);

// The refusal of work that needs about `needed` bytes when `available` (-1:
// unknown) cannot hold it: "<what> needs about 9.5 GB of memory, but only
// 3.1 GB are free". Empty when it fits or nothing is known.
QString MemoryRefusal(const QString& what, int64_t needed, int64_t available);

}  // namespace fw::platform
