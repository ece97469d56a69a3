// The rectangle tracker: what a press takes hold of, moves and side drags,
// the 10-pixel minimum, its reports, and a handler that puts it elsewhere.
#include "editors/TrackerGeometry.h"
#include "editors/WinRectTracker.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace fw {
namespace {

TEST(TrackerGeometry, WhatAPressTakes) {
    const QSize size(100, 80);
    const std::pair<QPoint, TTrackerHit> cases[] = {
        {{1, 1}, thTopLeft},       {{98, 1}, thTopRight}, {{1, 78}, thBottomLeft},
        {{99, 79}, thBottomRight}, {{50, 2}, thTop},      {{50, 77}, thBottom},
        {{3, 40}, thLeft},         {{96, 40}, thRight},   {{50, 40}, thMove},
        {{6, 6}, thMove},          {{-1, 40}, thNone},    {{100, 40}, thNone},
    };
    for (const auto& [pos, hit] : cases)
        EXPECT_EQ(TrackerHitTest(size, pos), hit) << pos.x() << "," << pos.y();
    // The smallest rectangle still has an inside to move it by.
    EXPECT_EQ(TrackerHitTest({10, 10}, {5, 5}), thMove);
    EXPECT_EQ(TrackerHitTest({10, 10}, {0, 5}), thLeft);
}

TEST(TrackerGeometry, DragsKeepTheOppositeSideAndTheMinimum) {
    const QRect r(50, 50, 100, 80);
    EXPECT_EQ(TrackerDragRect(r, thMove, {-60, 7}), QRect(-10, 57, 100, 80));
    EXPECT_EQ(TrackerDragRect(r, thRight, {30, 0}), QRect(50, 50, 130, 80));
    EXPECT_EQ(TrackerDragRect(r, thTopLeft, {-5, -6}), QRect(45, 44, 105, 86));
    EXPECT_EQ(TrackerDragRect(r, thLeft, {95, 0}), QRect(140, 50, 10, 80));
    EXPECT_EQ(TrackerDragRect(r, thBottomRight, {-500, -500}), QRect(50, 50, 10, 10));
    EXPECT_EQ(TrackerDragRect(r, thTop, {0, 500}), QRect(50, 120, 100, 10));
    EXPECT_EQ(TrackerDragRect(r, thNone, {5, 5}), r);
    EXPECT_EQ(TrackerInnerRect(r), QRect(52, 52, 96, 76));
}

TEST(TrackerGeometry, LimitsStopTheSidesTakenAndKeepAMovedSize) {
    const QRect r(50, 50, 100, 80);
    const QRect limits(20, 30, 200, 150);  // right edge 220, bottom 180
    const std::tuple<TTrackerHit, QPoint, QRect> cases[] = {
        {thLeft, {-80, 0}, QRect(20, 50, 130, 80)},
        {thRight, {500, 0}, QRect(50, 50, 170, 80)},
        {thTop, {0, -99}, QRect(50, 30, 100, 100)},
        {thBottomRight, {500, 500}, QRect(50, 50, 170, 130)},
        {thTopLeft, {-500, -500}, QRect(20, 30, 130, 100)},
        {thMove, {500, 0}, QRect(120, 50, 100, 80)},
        {thMove, {-500, -500}, QRect(20, 30, 100, 80)},
        {thMove, {10, 10}, QRect(60, 60, 100, 80)},
    };
    for (const auto& [hit, delta, want] : cases)
        EXPECT_EQ(TrackerDragRect(r, hit, delta, limits), want)
            << int(hit) << " by " << delta.x() << "," << delta.y();
    // A rectangle larger than the limits keeps its size at their top-left corner.
    EXPECT_EQ(TrackerDragRect(QRect(0, 0, 300, 200), thMove, {5, 5}, limits),
              QRect(20, 30, 300, 200));
}

class RectTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.resize(400, 300);
        tracker = new TRectTracker(&parent);
        tracker->setGeometry(50, 50, 100, 80);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        QObject::connect(tracker, &TRectTracker::mouseDown, [this](QPoint p) { downs << p; });
        QObject::connect(tracker, &TRectTracker::mouseMove, [this](QPoint p) { moves << p; });
    }
    // A drag given in the parent's pixels. The events go to the tracker (as
    // the pressed widget gets them) at the place the pointer has on it then.
    void DragFrom(QPoint from, std::initializer_list<QPoint> to) {
        QTest::mousePress(tracker, Qt::LeftButton, {}, from - tracker->pos());
        for (const QPoint& p : to) QTest::mouseMove(tracker, p - tracker->pos());
        const QPoint last = *std::prev(to.end());
        QTest::mouseRelease(tracker, Qt::LeftButton, {}, last - tracker->pos());
    }

    QWidget parent;
    TRectTracker* tracker = nullptr;
    QList<QPoint> downs, moves;
};

TEST_F(RectTrackerTest, MovesByItsInsideAndReportsThePointerOnIt) {
    DragFrom({100, 90}, {{110, 95}, {120, 100}});
    EXPECT_EQ(tracker->geometry(), QRect(70, 60, 100, 80));
    EXPECT_EQ(tracker->InnerRect(), QRect(72, 62, 96, 76));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0], QPoint(50, 40));
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.last(), QPoint(50, 40));  // the rectangle moved with the pointer
    // Moves without a held button report nothing.
    QTest::mouseMove(tracker, {10, 10});
    EXPECT_EQ(moves.size(), 2);
}

TEST_F(RectTrackerTest, SidesAndCornersResizeDownToTheMinimum) {
    DragFrom({148, 90}, {{178, 90}});  // the right side
    EXPECT_EQ(tracker->geometry(), QRect(50, 50, 130, 80));
    DragFrom({51, 51}, {{300, 290}});  // the top-left corner, far past the other one
    EXPECT_EQ(tracker->geometry(), QRect(170, 120, 10, 10));
    DragFrom({175, 125}, {{185, 125}});  // the smallest one still moves
    EXPECT_EQ(tracker->geometry(), QRect(180, 120, 10, 10));
}

TEST_F(RectTrackerTest, DragsStayWithinItsLimits) {
    tracker->SetLimits(QRect(20, 20, 300, 200));
    DragFrom({51, 90}, {{-100, 90}});  // the left side far out
    EXPECT_EQ(tracker->geometry(), QRect(20, 50, 130, 80));
    DragFrom({80, 90}, {{500, 500}});  // the whole rectangle far out
    EXPECT_EQ(tracker->geometry(), QRect(190, 140, 130, 80));
}

TEST_F(RectTrackerTest, AHandlerMayPutItElsewhereAndTheDragGoesOn) {
    // A handler that keeps the right side within x = 200.
    QObject::connect(tracker, &TRectTracker::mouseMove, [this](QPoint) {
        QRect g = tracker->geometry();
        if (g.right() >= 200) g.setRight(199);
        tracker->setGeometry(g);
    });
    DragFrom({148, 90}, {{260, 90}});
    EXPECT_EQ(tracker->geometry(), QRect(50, 50, 150, 80));
    // Back inside, the side follows the pointer again from where the press found it.
    DragFrom({198, 90}, {{260, 90}, {170, 90}});
    EXPECT_EQ(tracker->geometry(), QRect(50, 50, 122, 80));
}

}  // namespace
}  // namespace fw
