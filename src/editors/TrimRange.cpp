/*
 * Implements the trim editor's arithmetic on microsecond times. It turns a stored start and length
 * into marks, moves one mark without inverting the range, resolves the marks into what is stored,
 * and shortens the title. The functions share only the two unit constants.
 */
#include "editors/TrimRange.h"

#include <QFileInfo>

#include <algorithm>

namespace fw {

namespace {

constexpr int64_t kMillisecond = 1000;
constexpr int64_t kSecond = 1000000;

QString ExtensionWithDot(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : "." + suffix;
}

}  // namespace

TTrimMarks TrimMarksOfRecord(int64_t trimStart, int64_t trimLength, int64_t duration) {
    TTrimMarks m;
    m.Start = trimStart >= 0 ? trimStart : 0;
    // End adds the stored start as it is. Example: start 2000000 and length 3000000 give End
    // 5000000.
    m.End = trimLength > 0 ? trimStart + trimLength : duration;
    return m;
}

TTrimMarks MarksWithStart(TTrimMarks marks, int64_t start, int64_t duration) {
    marks.Start = start;
    if (start >= marks.End) marks.End = std::max<int64_t>(0, duration);
    return marks;
}

TTrimMarks MarksWithEnd(TTrimMarks marks, int64_t end) {
    marks.End = end;
    if (end <= marks.Start) marks.Start = 0;
    return marks;
}

TTrimStore ResolveTrimRange(int64_t s, int64_t e, int64_t d) {
    TTrimStore out;
    const int64_t start = s > 0 ? s : 0;
    if (d <= 0) {
        out.TrimStart = start;
        if (s >= 0 && e > 0 && s < e) {
            const int64_t length = e - s;
            out.TrimLength = length < kMillisecond ? 0 : length;
            out.TrimmedSeconds = length / kSecond;
        }
        return out;
    }
    const bool valid = s >= 0 && e > 0 && s < e && e <= d;
    const int64_t length = valid ? e - s : d;
    out.TrimStart = start;
    // Example: with d = 10000000 and the whole file (s 0, e d), d - length is 0, so TrimLength is
    // 0 while TrimmedSeconds is 10.
    out.TrimLength = (length < kMillisecond || d - length < kMillisecond) ? 0 : length;
    out.TrimmedSeconds = length / kSecond;
    return out;
}

QString TrimTitle(const QString& sourceFile) {
    if (sourceFile.size() <= 50) return sourceFile;
    return "Trim   " + sourceFile.left(50) + ".." + ExtensionWithDot(sourceFile) + "  ";
}

}  // namespace fw
