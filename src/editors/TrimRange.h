// The trim editor's arithmetic without its window: the marks shown for a
// row's record, the position bar's places for times and back, the range that
// "Ok" stores, and the dialog's title. All times are microseconds from the
// start of the file.
#pragma once

#include "widgets/PreviewTransport.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace fw {

struct TTrimMarks {
    int64_t Start = 0;
    int64_t End = 0;  // an absolute time, not a length
};

// The marks a showing starts with: the stored start (a negative one counts as
// 0) and start + length, or the whole file when no length is stored.
TTrimMarks TrimMarksOfRecord(int64_t trimStart, int64_t trimLength, int64_t duration);

// Set Start and Set End never leave the range inverted: a start put at or
// after the end takes the end along to the end of the file (0 when its
// length is unknown, which also means "to the end"); an end put at or before
// the start takes the start back to the beginning.
TTrimMarks MarksWithStart(TTrimMarks marks, int64_t start, int64_t duration);
TTrimMarks MarksWithEnd(TTrimMarks marks, int64_t end);

// What "Ok" writes for the marks.
struct TTrimStore {
    int64_t TrimStart = 0;
    int64_t TrimLength = 0;  // 0: up to the end of the file
    // Whole seconds for the "Trimmed Length" column; empty: the row keeps its text.
    std::optional<int64_t> TrimmedSeconds;
};

// A range is kept when 0 <= start < end <= duration; any other pair falls
// back to the whole file (start kept when above 0, length 0). A length that
// is less than a millisecond, or less than a millisecond short of the whole
// file, is stored as 0. The column shows the range's length even then.
//
// A file whose duration is unknown (0 or less) has no upper limit: a start
// before an end is kept as it is, any other pair keeps the start with length
// 0 ("to the end") and leaves the column alone, since nothing is known about
// the whole length.
TTrimStore ResolveTrimRange(int64_t markStart, int64_t markEnd, int64_t duration);

// The bar's places for the marks and the playing position, and the time of
// a place: the preview transport's rule, in the trim editor's words.
inline int TrimBarPosition(int64_t time, int64_t duration, int barMaximum) {
    return BarPositionOf(time, duration, barMaximum);
}
inline int64_t TrimSeekTarget(int position, int barMaximum, int64_t duration) {
    return TimeOfBarPosition(position, barMaximum, duration);
}

// The title for a source path: the path itself up to 50 characters, else
// "Trim   " + its first 50 characters + ".." + its extension + two blanks.
QString TrimTitle(const QString& sourceFile);

}  // namespace fw
