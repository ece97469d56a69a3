// The crop editor's arithmetic: where a picture lies in the preview, the
// even source margins of "Ok" (the 1280x720 example), the zoom items, the
// tracker and spins kept in step (snapping, the 10-pixel minimum), and the
// outline of a stored crop drawn into a picture.
#include "editors/CropFrame.h"
#include "editors/TrackerGeometry.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>

namespace fw {
namespace {

TEST(CropArithmetic, PictureAreaAndTheWorkedExample) {
    // 1280x720 in the 370x253 image: 22 pixels off top and bottom, then one
    // more on every side.
    const TPictureArea a = PictureAreaOf({1280, 720}, QRect(0, 0, 370, 253));
    EXPECT_EQ(a.X0, 1);
    EXPECT_EQ(a.Y0, 23);
    EXPECT_EQ(a.W, 368);
    EXPECT_EQ(a.H, 207);
    // The image's place in the dialog moves the area with it.
    const TPictureArea d = PictureAreaOf({1280, 720}, QRect(12, 12, 370, 253));
    EXPECT_EQ(QRect(d.X0, d.Y0, d.W, d.H), QRect(13, 35, 368, 207));
    // A tall picture loses columns instead.
    const TPictureArea tall = PictureAreaOf({240, 320}, QRect(0, 0, 370, 253));
    EXPECT_EQ(tall.H, 251);
    EXPECT_LT(tall.W, 200);

    const TSourceCrop c =
        SourceCropOf({.Up = 10, .Down = 0, .Left = 3, .Right = 0}, a, {1280, 720});
    EXPECT_EQ(c.Top, 34);   // 10 x 720 / 207 = 34.78: 35, then even 34
    EXPECT_EQ(c.Left, 10);  // 3 x 1280 / 368 = 10.43
    EXPECT_EQ(c.Bottom, 0);
    EXPECT_EQ(c.Right, 0);
    // Picture as large as the source: the margins are only made even.
    const TPictureArea same{0, 0, 368, 207};
    EXPECT_EQ(SourceCropOf({5, 6, 7, 8}, same, {368, 207}), (TSourceCrop{4, 6, 6, 8}));
    EXPECT_EQ(SourceCropOf({}, a, {1280, 720}), TSourceCrop{});
}

TEST(CropArithmetic, EvenMarginsRoundHalvesToEvenFirst) {
    const std::pair<double, int> cases[] = {{34.78, 34}, {10.43, 10}, {35.5, 36},
                                            {36.5, 36},  {2.5, 2},    {3.5, 4},
                                            {1.49, 0},   {5.0, 4},    {0.0, 0}};
    for (const auto& [v, want] : cases) EXPECT_EQ(EvenSourceMargin(v), want) << v;
}

TEST(CropArithmetic, ZoomItems) {
    const std::pair<const char*, int> items[] = {{"full", 0}, {"lbox", 1}, {"orig", 2},
                                                 {"cent", 3}, {"pan", 0},  {"center", 0},
                                                 {"", 0},     {"LBOX", 0}};
    for (const auto& [mode, item] : items) EXPECT_EQ(ZoomItemOf(mode), item) << mode;
    EXPECT_EQ(ZoomModeOfItem(0), "full");
    EXPECT_EQ(ZoomModeOfItem(1), "lbox");
    EXPECT_FALSE(ZoomModeOfItem(-1));  // the box lost its item: the mode stays
    EXPECT_FALSE(ZoomModeOfItem(2));
}

// The picture of a 1280x720 source as the dialog lays it out.
class CropFrameTest : public ::testing::Test {
  protected:
    const TPictureArea area{13, 35, 368, 207};
    TCropFrame f;

    void Setup(TCropSpins s) { f.Setup(area, s); }
    // A drag of the given part by (dx, dy), as the tracker control makes it
    // with the picture as its limits.
    QRect Drag(TTrackerHit hit, int dx, int dy) {
        return f.Dragged(TrackerDragRect(f.Tracker(), hit, {dx, dy}, area.Rect()));
    }
};

TEST_F(CropFrameTest, StoredSpinsPlaceTheTrackerAndBadOnesAreDropped) {
    Setup({.Up = 10, .Down = 20, .Left = 3, .Right = 4});
    EXPECT_EQ(f.Tracker(), QRect(16, 45, 361, 177));
    EXPECT_EQ(f.Spins(), (TCropSpins{10, 20, 3, 4}));
    // Negative spins count as 0; a pair leaving less than the minimum is dropped.
    Setup({.Up = -5, .Down = 190, .Left = 180, .Right = 180});
    EXPECT_EQ(f.Spins(), (TCropSpins{0, 190, 0, 0}));
    Setup({.Up = 100, .Down = 100, .Left = 0, .Right = 0});
    EXPECT_EQ(f.Spins(), (TCropSpins{0, 0, 0, 0}));
    EXPECT_EQ(f.Tracker(), area.Rect());
}

TEST_F(CropFrameTest, SpinsMoveTheSidesAndStopAtTheMinimum) {
    Setup({});
    EXPECT_EQ(f.SpinChanged(TCropEdge::Up, 10), 10);
    EXPECT_EQ(f.Tracker(), QRect(13, 45, 368, 197));
    EXPECT_EQ(f.SpinChanged(TCropEdge::Right, 8), 8);
    EXPECT_EQ(f.Tracker(), QRect(13, 45, 360, 197));
    EXPECT_EQ(f.SpinChanged(TCropEdge::Left, -1), 0);  // below 0: put back
    EXPECT_EQ(f.Tracker().left(), 13);

    // 10 pixels tall: the two margins can only shrink.
    Setup({.Up = 100, .Down = 97});
    EXPECT_EQ(f.Tracker().height(), 10);
    EXPECT_EQ(f.SpinChanged(TCropEdge::Up, 101), 100);
    EXPECT_EQ(f.SpinChanged(TCropEdge::Down, 98), 97);
    EXPECT_EQ(f.Tracker().height(), 10);
    EXPECT_EQ(f.SpinChanged(TCropEdge::Up, 99), 99);
    EXPECT_EQ(f.Tracker(), QRect(13, 134, 368, 11));
    // A page step stops at the minimum instead of passing it.
    Setup({});
    EXPECT_EQ(f.SpinChanged(TCropEdge::Left, 400), 358);
    EXPECT_EQ(f.Tracker().width(), 10);
    EXPECT_EQ(f.SpinChanged(TCropEdge::Right, 1), 0);

    f.Reset();
    EXPECT_EQ(f.Tracker(), area.Rect());
    EXPECT_EQ(f.Spins(), TCropSpins{});
}

// A drag changes only the sides taken; a side stops at the picture's edge, so
// every margin can reach 0; a move keeps the size and stops at the edge.
TEST_F(CropFrameTest, DragsChangeOnlyTheSidesTakenAndStopAtThePicture) {
    const TCropSpins start{.Up = 50, .Down = 50, .Left = 100, .Right = 60};
    struct Case {
        const char* what;
        TTrackerHit hit;
        int dx, dy;
        TCropSpins want;
    };
    const Case cases[] = {
        {"left side outwards", thLeft, -80, 0, {50, 50, 20, 60}},
        {"left side past the picture", thLeft, -150, 0, {50, 50, 0, 60}},
        {"left side inwards to the minimum", thLeft, 400, 0, {50, 50, 298, 60}},
        {"right side past the picture", thRight, 100, 0, {50, 50, 100, 0}},
        {"top side above the picture", thTop, 0, -80, {0, 50, 100, 60}},
        {"bottom side below the picture", thBottom, 0, 80, {50, 0, 100, 60}},
        {"top-left corner past the picture", thTopLeft, -500, -500, {0, 50, 0, 60}},
        {"bottom-right corner past the picture", thBottomRight, 500, 500, {50, 0, 100, 0}},
        {"a move within the picture", thMove, 20, -10, {40, 60, 120, 40}},
        {"a move into the right edge", thMove, 185, 0, {50, 50, 160, 0}},
        {"a move past the bottom-left corner", thMove, -500, 500, {100, 0, 0, 160}},
    };
    for (const Case& c : cases) {
        Setup(start);
        const QSize size = f.Tracker().size();
        const QRect r = Drag(c.hit, c.dx, c.dy);
        EXPECT_EQ(f.Spins(), c.want) << c.what;
        EXPECT_EQ(r, f.Tracker()) << c.what;
        EXPECT_TRUE(area.Rect().contains(r)) << c.what;
        if (c.hit == thMove) EXPECT_EQ(r.size(), size) << c.what;
    }
    // Whatever reaches it beyond the picture is cut off.
    Setup(start);
    Drag(thMove, 0, 0);
    EXPECT_EQ(f.Dragged(area.Rect().adjusted(-40, -40, 40, 40)), area.Rect());
    EXPECT_EQ(f.Spins(), TCropSpins{});
    EXPECT_EQ(f.Dragged(QRect(1000, 1000, 50, 50)), area.Rect());  // nothing on it: no change
}

// The pixels a crop's outline turns green in a 12x8 grey picture; every
// other pixel must be left as it was.
QList<QPoint> GreenPixels(const TSourceCrop& crop, QImage::Format format = QImage::Format_BGR888) {
    QImage picture(12, 8, format);
    picture.fill(QColor(50, 50, 50));
    DrawCropFrame(picture, crop);
    QList<QPoint> green;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c == QColor(0, 128, 0))
                green << QPoint(x, y);
            else
                EXPECT_EQ(c, QColor(50, 50, 50)) << x << "," << y;
        }
    return green;
}

TEST(CropOutline, TwoPixelsInsideTheKeptPartClippedToThePicture) {
    // No crop: the outline runs along the picture's own edges.
    const QList<QPoint> whole = GreenPixels({});
    EXPECT_EQ(whole.size(), 12 * 8 - 8 * 4);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(11, 7), QPoint(10, 6), QPoint(5, 1)})
        EXPECT_TRUE(whole.contains(p)) << p.x() << "," << p.y();
    EXPECT_FALSE(whole.contains(QPoint(2, 2)));
    EXPECT_EQ(GreenPixels({}, QImage::Format_RGB888), whole);

    // Kept: columns 2..7, rows 1..4, all of it within two pixels of an edge.
    const QList<QPoint> kept = GreenPixels({.Top = 1, .Left = 2, .Bottom = 3, .Right = 4});
    EXPECT_EQ(kept.size(), 6 * 4);
    for (const QPoint p : kept) {
        EXPECT_TRUE(p.x() >= 2 && p.x() <= 7) << p.x();
        EXPECT_TRUE(p.y() >= 1 && p.y() <= 4) << p.y();
    }

    // Outlines wholly or partly off the picture, and crops that keep nothing.
    const std::pair<TSourceCrop, qsizetype> counts[] = {
        {{.Top = -5, .Left = -5, .Bottom = -5, .Right = -5}, 0},
        {{.Top = 4, .Bottom = 4}, 0},
        {{.Left = 7, .Right = 6}, 0},
        {{.Right = INT_MIN}, 12 * 4 + 4 * 2},  // the right side far away: no hang, no overflow
        {{.Top = INT_MAX, .Bottom = INT_MIN}, 0},
    };
    for (const auto& [crop, count] : counts)
        EXPECT_EQ(GreenPixels(crop).size(), count)
            << crop.Top << " " << crop.Left << " " << crop.Bottom << " " << crop.Right;
}

TEST(CropOutline, OtherPictureFormatsAreLeftAlone) {
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QImage before = picture.copy();
    DrawCropFrame(picture, {.Top = 1, .Left = 1, .Bottom = 1, .Right = 1});
    EXPECT_EQ(picture, before);
}

}  // namespace
}  // namespace fw
