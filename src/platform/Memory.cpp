/*
 * Estimates how much memory the process can still take from Linux kernel files and the
 * address-space limit, and words byte counts for messages. Each source gives -1 (kUnknown) when
 * its file is missing or unreadable, or shows no limit. AvailableMemory keeps the least of the
 * figures that are known, and MemoryRefusal speaks only when a known figure is too small.
 */
#include "platform/Memory.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace fw::platform {

namespace {

constexpr int64_t kUnknown = -1;

// Reads at most 64 KiB. A file that cannot be opened gives empty bytes, which the parsers below
// read as unknown.
QByteArray ReadSmallFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 16) : QByteArray();
}

// The value of "Key: 123 kB" / "key 123" lines (the unit, when "kB", applied).
int64_t FieldOf(const QByteArray& text, const QByteArray& key) {
    // Only the first line that starts with key counts, so the key carries its own colon or
    // trailing space. A value that is not a number gives -1.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key)) continue;
        const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok) return kUnknown;
        return parts.value(1) == "kB" ? value * 1024 : value;
    }
    return kUnknown;
}

int64_t Number(const QByteArray& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : kUnknown;
}

// The room under a control group's memory limit. Reclaimable file cache
// counts as room: the kernel drops it before it refuses memory.
int64_t GroupRoom(const QString& limitFile, const QString& usageFile, const QString& statFile,
                  const QByteArray& cacheKey) {
    const int64_t limit = Number(ReadSmallFile(limitFile));
    const int64_t usage = Number(ReadSmallFile(usageFile));
    // No limit reads as "max" (v2) or as a value near the largest number (v1).
    if (limit <= 0 || usage < 0 || limit >= (int64_t(1) << 60)) return kUnknown;
    // Example: a 4 GiB limit, 3 GiB usage and 1 GiB reclaimable cache give 4 - (3 - 1) = 2 GiB.
    // Cache above usage counts as usage 0, and usage above the limit gives 0.
    const int64_t cache = std::max<int64_t>(0, FieldOf(ReadSmallFile(statFile), cacheKey));
    return std::max<int64_t>(0, limit - std::max<int64_t>(0, usage - cache));
}

int64_t ControlGroupRoom() {
    const int64_t v2 = GroupRoom("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current",
                                 "/sys/fs/cgroup/memory.stat", "inactive_file ");
    if (v2 >= 0) return v2;
    return GroupRoom("/sys/fs/cgroup/memory/memory.limit_in_bytes",
                     "/sys/fs/cgroup/memory/memory.usage_in_bytes",
                     "/sys/fs/cgroup/memory/memory.stat", "total_inactive_file ");
}

int64_t AddressSpaceRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
    // VmSize is given in kB, which FieldOf scales to bytes so it can be subtracted from the limit.
    const int64_t used = FieldOf(ReadSmallFile("/proc/self/status"), "VmSize:");
    if (used < 0) return kUnknown;
    return std::max<int64_t>(0, int64_t(limit.rlim_cur) - used);
}

}  // namespace

int64_t AvailableMemory() {
    int64_t room = FieldOf(ReadSmallFile("/proc/meminfo"), "MemAvailable:");
    for (const int64_t other : {ControlGroupRoom(), AddressSpaceRoom()})
        if (other >= 0) room = room < 0 ? other : std::min(room, other);
    return room;
}

QString MemoryText(int64_t bytes) {
    constexpr double kK = 1024.0;
    // Below 1 MiB, kB are rounded up: 1500 bytes give 2 kB. Below 1 GiB the figure is whole MB
    // (640 MiB gives "640 MB"); above that it has one decimal (1.5 GiB gives "1.5 GB").
    if (bytes < kK * kK) return QString::number((bytes + 1023) / 1024) + " kB";
    if (bytes < kK * kK * kK) return QString::number(double(bytes) / (kK * kK), 'f', 0) + " MB";
    return QString::number(double(bytes) / (kK * kK * kK), 'f', 1) + " GB";
}

QString MemoryRefusal(const QString& what, int64_t needed, int64_t available) {
    if (available < 0 || needed <= available) return {};
    return QString("%1 needs about %2 of memory, but only %3 are free")
        .arg(what, MemoryText(needed), MemoryText(available));
}

}  // namespace fw::platform
