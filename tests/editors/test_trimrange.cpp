// The trim editor's arithmetic: the range "Ok" stores (thresholds of a
// millisecond, invalid ranges, files without a duration), the marks of a
// stored record, the bar's places and the title.
#include "editors/TrimRange.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// Positions and durations are in microseconds, so a second is a million and the cases'
// "millisecond" is 1000.
constexpr int64_t kSec = 1000000;

// Each case feeds the start and end marks and the file's duration to ResolveTrimRange and checks
// the stored start, the stored length (0 meaning "to the end") and the column's whole seconds; for
// example 10 s to 25 s of 60 s stores 10 s, 15 s and 15.
TEST(TrimRange, WhatOkStores) {
    struct Case {
        const char* what;
        int64_t start, end, duration;
        int64_t wantStart, wantLength;
        // No value is expected where the duration is unknown and no length results, so the column
        // is left unchanged.
        std::optional<int64_t> wantColumn;
    };
    const int64_t d = 60 * kSec;
    // An end within a millisecond of the file's end counts as the whole file: d - 500 stores
    // length 0, while d - 1000 keeps its length; the column still truncates both to 59.
    const Case cases[] = {
        {"the whole file", 0, d, d, 0, 0, 60},
        {"10 to 25 s", 10 * kSec, 25 * kSec, d, 10 * kSec, 15 * kSec, 15},
        {"start after end: whole file from the start", 25 * kSec, 10 * kSec, d, 25 * kSec, 0, 60},
        {"end past the file", 5 * kSec, d + 1, d, 5 * kSec, 0, 60},
        {"no end mark", 5 * kSec, 0, d, 5 * kSec, 0, 60},
        {"half a millisecond short of the end", 0, d - 500, d, 0, 0, 59},
        {"a millisecond short of the end", 0, d - 1000, d, 0, d - 1000, 59},
        {"shorter than a millisecond keeps its start", 7 * kSec, 7 * kSec + 999, d, 7 * kSec, 0, 0},
        {"exactly a millisecond", 7 * kSec, 7 * kSec + 1000, d, 7 * kSec, 1000, 0},
        {"column truncates", kSec, 3 * kSec + 999999, d, kSec, 2 * kSec + 999999, 2},
        // Unknown duration: no division, no upper limit, nothing made up.
        {"unknown duration, a range", 2 * kSec, 5 * kSec, 0, 2 * kSec, 3 * kSec, 3},
        {"unknown duration, start only", 2 * kSec, 0, 0, 2 * kSec, 0, std::nullopt},
        {"unknown duration, nothing marked", 0, 0, 0, 0, 0, std::nullopt},
        {"negative duration, start after end", 5 * kSec, 2 * kSec, -1, 5 * kSec, 0, std::nullopt},
    };
    // Each expectation streams the case's text, so a failure names its case.
    for (const Case& c : cases) {
        const TTrimStore s = ResolveTrimRange(c.start, c.end, c.duration);
        EXPECT_EQ(s.TrimStart, c.wantStart) << c.what;
        EXPECT_EQ(s.TrimLength, c.wantLength) << c.what;
        EXPECT_EQ(s.TrimmedSeconds, c.wantColumn) << c.what;
    }
}

// TrimMarksOfRecord turns a stored start and length into marks: length 0 puts the end at the
// duration, and a negative start becomes 0.
TEST(TrimRange, MarksOfAStoredRecordAndBackAgain) {
    const int64_t d = 60 * kSec;
    EXPECT_EQ(TrimMarksOfRecord(10 * kSec, 15 * kSec, d).Start, 10 * kSec);
    EXPECT_EQ(TrimMarksOfRecord(10 * kSec, 15 * kSec, d).End, 25 * kSec);
    EXPECT_EQ(TrimMarksOfRecord(10 * kSec, 0, d).End, d);  // to the end
    EXPECT_EQ(TrimMarksOfRecord(-5, 0, d).Start, 0);
    // Opening and "Ok" without a change keeps what is stored.
    for (const auto& [start, length] :
         {std::pair<int64_t, int64_t>{10 * kSec, 15 * kSec}, {0, 0}, {3 * kSec, 0}}) {
        // A duration of 0 stands for a file whose length is unknown.
        for (const int64_t duration : {d, int64_t(0)}) {
            const TTrimMarks m = TrimMarksOfRecord(start, length, duration);
            const TTrimStore s = ResolveTrimRange(m.Start, m.End, duration);
            EXPECT_EQ(s.TrimStart, start);
            // With a known duration, a stored start of 3 s and length 0 reopen as marks 3 s to 60
            // s, which "Ok" stores as the length 57 s rather than 0.
            if (duration > 0 && length == 0 && start > 0)
                EXPECT_EQ(s.TrimLength, d - start);  // the same part, as a length
            else
                EXPECT_EQ(s.TrimLength, length);
        }
    }
}

// MarksWithStart moves an end at or before the new start to the file's end (0 when unknown), and
// MarksWithEnd moves a start at or after the new end back to 0, so the start is never after the
// end.
TEST(TrimRange, SetStartAndSetEndNeverInvertTheRange) {
    const int64_t d = 60 * kSec;
    struct Case {
        const char* what;
        bool setStart;  // Set Start, else Set End
        TTrimMarks before;
        int64_t at, duration;
        TTrimMarks want;
    };
    const Case cases[] = {
        {"start before the end", true, {0, 25 * kSec}, 10 * kSec, d, {10 * kSec, 25 * kSec}},
        {"start past the end takes it to the end of the file",
         true,
         {0, 4 * kSec},
         15 * kSec,
         d,
         {15 * kSec, d}},
        {"start at the end", true, {0, 4 * kSec}, 4 * kSec, d, {4 * kSec, d}},
        {"start past the end of a file of unknown length",
         true,
         {0, 0},
         3 * kSec,
         0,
         {3 * kSec, 0}},
        {"end after the start", false, {10 * kSec, d}, 25 * kSec, d, {10 * kSec, 25 * kSec}},
        {"end before the start takes it to the beginning",
         false,
         {15 * kSec, d},
         4 * kSec,
         d,
         {0, 4 * kSec}},
        {"end at the start", false, {15 * kSec, d}, 15 * kSec, d, {0, 15 * kSec}},
    };
    // Only MarksWithStart takes the duration, since only it may move the end to the file's end.
    for (const Case& c : cases) {
        const TTrimMarks m =
            c.setStart ? MarksWithStart(c.before, c.at, c.duration) : MarksWithEnd(c.before, c.at);
        EXPECT_EQ(m.Start, c.want.Start) << c.what;
        EXPECT_EQ(m.End, c.want.End) << c.what;
        // What "Ok" then stores is the range on screen.
        if (c.duration > 0)
            EXPECT_EQ(ResolveTrimRange(m.Start, m.End, c.duration).TrimmedSeconds,
                      (m.End - m.Start) / kSec)
                << c.what;
    }
}

// TrimBarPosition scales a position onto the bar: 568 x 10 / 60 = 94.67 truncates to 94; it is
// clamped to 0 and the maximum, and is 0 for a duration of 0 or less.
TEST(TrimRange, BarPlacesWithAndWithoutADuration) {
    EXPECT_EQ(TrimBarPosition(10 * kSec, 60 * kSec, 568), 94);  // 568 x 10 div 60, truncated
    EXPECT_EQ(TrimBarPosition(60 * kSec, 60 * kSec, 568), 568);
    EXPECT_EQ(TrimBarPosition(61 * kSec, 60 * kSec, 568), 568);
    EXPECT_EQ(TrimBarPosition(-1, 60 * kSec, 568), 0);
    EXPECT_EQ(TrimBarPosition(5 * kSec, 0, 568), 0);
    EXPECT_EQ(TrimBarPosition(5 * kSec, -1, 568), 0);
    // TrimSeekTarget goes back from a bar place: 284 of 568 over 60 s is 30 s; a zero duration or
    // bar maximum gives 0.
    EXPECT_EQ(TrimSeekTarget(284, 568, 60 * kSec), 30 * kSec);
    EXPECT_EQ(TrimSeekTarget(100, 568, 0), 0);
    EXPECT_EQ(TrimSeekTarget(100, 0, 60 * kSec), 0);
}

// TrimTitle keeps a path of up to 50 characters as it is; a longer one becomes "Trim   ", its
// first 50 characters, the dots and the extension, then two spaces.
TEST(TrimRange, TitleOfShortAndLongPaths) {
    const QString fifty = "/home/user/videos/" + QString(28, 'a') + ".flv";  // 50 characters
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(TrimTitle(fifty).toStdString(), fifty.toStdString());
    const QString longer = "/home/user/videos/" + QString(29, 'a') + ".flv";  // 51
    EXPECT_EQ(TrimTitle(longer).toStdString(),
              ("Trim   " + longer.left(50) + "...flv  ").toStdString());
    // Without an extension only two dots follow the cut path.
    const QString noExtension = "/home/user/videos/" + QString(40, 'b');
    EXPECT_EQ(TrimTitle(noExtension).toStdString(),
              ("Trim   " + noExtension.left(50) + "..  ").toStdString());
}

}  // namespace
}  // namespace fw
