// The two-thumb range bar: its position rules, its change signal and the mouse.
#include "widgets/WinRangeBar.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

struct Range {
    int lower, upper;
    bool operator==(const Range&) const = default;
};

Range Of(const TRangeBar& bar) {
    return {bar.Lower(), bar.Upper()};
}

void PrintTo(const Range& r, std::ostream* os) {
    *os << r.lower << ".." << r.upper;
}

TEST(RangeBar, KeepsMinimumLowerUpperMaximumInOrder) {
    enum Op { Lower, Upper, Both, Max };
    struct Step {
        Op op;
        int a, b;
        Range expected;
    };
    // One bar through every rule, starting at 0..10 of 0..10.
    const Step steps[] = {
        {Lower, 4, 0, {4, 10}},  {Lower, 10, 0, {9, 10}},  // at the upper: upper - 1
        {Lower, 50, 0, {9, 10}}, {Lower, -3, 0, {0, 10}},  // below the minimum
        {Upper, 20, 0, {0, 10}},                           // above the maximum
        {Upper, 0, 0, {0, 1}},                             // at the lower: lower + 1
        {Lower, 5, 0, {0, 1}},   {Upper, 7, 0, {0, 7}},   {Lower, 7, 0, {6, 7}},
        {Both, 2, 9, {2, 9}},    {Both, 8, 3, {2, 3}},  // both at once, in order
        {Both, 50, 60, {9, 10}}, {Max, 5, 0, {4, 5}},   // a shorter span pulls them in
        {Max, 0, 0, {0, 0}},                            // no room for two: both at 0
        {Lower, 3, 0, {0, 0}},   {Max, 3, 0, {0, 1}},
    };
    TRangeBar bar;
    bar.SetMaximum(10);
    bar.SetPositions(0, 10);
    for (const Step& s : steps) {
        switch (s.op) {
            case Lower:
                bar.SetLower(s.a);
                break;
            case Upper:
                bar.SetUpper(s.a);
                break;
            case Both:
                bar.SetPositions(s.a, s.b);
                break;
            case Max:
                bar.SetMaximum(s.a);
                break;
        }
        EXPECT_EQ(Of(bar), s.expected) << "op " << s.op << " " << s.a << "," << s.b;
    }
}

TEST(RangeBar, SignalsEveryChangeAndNoOther) {
    TRangeBar bar;
    bar.SetMaximum(10);
    bar.SetPositions(0, 10);
    QSignalSpy changed(&bar, &TRangeBar::changed);
    bar.SetLower(3);
    bar.SetLower(3);   // no change
    bar.SetUpper(11);  // clamped to where it is
    bar.SetUpper(8);
    EXPECT_EQ(changed.count(), 2);
}

TEST(RangeBar, TheMouseDragsTheNearerThumbAndStopsShortOfTheOther) {
    TRangeBar bar;
    bar.resize(210, 24);
    bar.SetMaximum(100);
    bar.SetPositions(0, 100);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const int y = bar.height() / 2;
    // A press near the left end takes the lower thumb; dragging it past the
    // upper one leaves it one below.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, y));
    QTest::mouseMove(&bar, QPoint(105, y));
    EXPECT_NEAR(bar.Lower(), 50, 2);
    QTest::mouseMove(&bar, QPoint(209, y));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(209, y));
    EXPECT_EQ(Of(bar), (Range{99, 100}));
    // A press on the groove left of both moves the nearer (lower) thumb there.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(26, y));
    EXPECT_NEAR(bar.Lower(), 10, 2);
    EXPECT_EQ(bar.Upper(), 100);
    // The keyboard moves the thumb used last.
    const int lower = bar.Lower();
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.Lower(), lower + 1);
}

}  // namespace
}  // namespace fw::test
