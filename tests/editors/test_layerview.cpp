// The layered picture view: the rubber band's geometry, fitting the picture,
// what is drawn, picking, moving and resizing layers with the mouse, and
// pictures handed over from another thread.
#include "common/TestSupport.h"
#include "effects/WaterMark.h"
#include "widgets/WinLayerView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace fw::test {
namespace {

TEST(RubberBand, HandlesMoveTheirEdgesAndStopAtTheMinimumSize) {
    const QRectF r(10, 20, 40, 30);  // right 50, bottom 50
    struct Case {
        THandle h;
        QPointF d;
        bool symmetric;
        QRectF expected;
    };
    const Case cases[] = {
        {THandle::Right, {5, 99}, false, QRectF(10, 20, 45, 30)},
        {THandle::Left, {-4, 0}, false, QRectF(6, 20, 44, 30)},
        {THandle::TopLeft, {2, 3}, false, QRectF(12, 23, 38, 27)},
        {THandle::BottomRight, {-100, -100}, false, QRectF(10, 20, 1, 1)},  // 1 pixel at least
        {THandle::Left, {100, 0}, false, QRectF(49, 20, 1, 30)},
        // With Ctrl the opposite edge moves the other way about the centre (30, 35).
        {THandle::Right, {5, 0}, true, QRectF(5, 20, 50, 30)},
        {THandle::Top, {0, 5}, true, QRectF(10, 25, 40, 20)},
        {THandle::BottomLeft, {-2, 4}, true, QRectF(8, 16, 44, 38)},
        {THandle::Right, {-100, 0}, true, QRectF(28, 20, 4, 30)},  // half a side: 2 at least
    };
    for (const Case& c : cases) {
        const QRectF got = DragHandle(r, c.h, c.d, c.symmetric);
        EXPECT_EQ(got, c.expected)
            << int(c.h) << (c.symmetric ? " symmetric" : "") << ": " << got.x() << "," << got.y()
            << " " << got.width() << "x" << got.height();
    }
}

class LayerViewTest : public ::testing::Test {
  protected:
    TLayerView view;
    void SetUp() override {
        view.resize(440, 330);
        QImage picture(200, 100, QImage::Format_BGR888);
        picture.fill(QColor(10, 20, 30));
        view.SetPicture(picture);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    TViewLayer* Add(const QRectF& place, QColor colour, int opacity = 255) {
        auto layer = std::make_unique<TViewLayer>();
        layer->Location = place;
        layer->Opacity = opacity;
        layer->Bitmap = QImage(4, 4, QImage::Format_ARGB32);
        layer->Bitmap.fill(colour);
        return view.AddLayer(std::move(layer));
    }
    QPoint At(QPointF picturePoint) const { return view.PictureToView(picturePoint).toPoint(); }
    // A drag step with Ctrl held (the test's own moves carry no keys).
    void CtrlMove(QPoint to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&view, &move);
    }
};

TEST_F(LayerViewTest, FitsThePictureAndMapsItsPixels) {
    EXPECT_EQ(view.PictureRect(), QRectF(0, 55, 440, 220));  // 2:1 in 440 x 330, centred
    EXPECT_EQ(view.ViewToPicture(QPointF(220, 165)), QPointF(100, 50));
    EXPECT_EQ(view.PictureToView(QPointF(0, 100)), QPointF(0, 275));
    // Without a picture the source's size, else the view's own.
    TLayerView empty;
    empty.resize(300, 200);
    EXPECT_EQ(empty.PictureSize(), QSize(300, 200));
    empty.SetPictureSize(QSize(640, 350));
    EXPECT_EQ(empty.PictureSize(), QSize(640, 350));
}

TEST_F(LayerViewTest, DrawsVisibleLayersIntoThePictureInStackOrder) {
    Add(QRectF(10.4, 20.6, 30, 10), Qt::red);  // drawn at (10, 21)
    TViewLayer* top = Add(QRectF(20, 21, 10, 10), Qt::white, 128);
    TViewLayer* hidden = Add(QRectF(0, 0, 200, 100), Qt::green);
    hidden->Visible = false;
    const QImage out = view.RenderedPicture();
    ASSERT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.pixelColor(10, 21), QColor(254, 0, 0));
    EXPECT_EQ(out.pixelColor(9, 21), QColor(10, 20, 30));
    EXPECT_EQ(out.pixelColor(39, 30), QColor(254, 0, 0));
    EXPECT_EQ(out.pixelColor(40, 30), QColor(10, 20, 30));
    // The top layer blends over the lower one with the conversion's weights.
    EXPECT_EQ(out.pixelColor(25, 25), QColor((128 * 254 + 128 * 255) >> 8, 127, 127));
    // Lowered below the red one, it is covered.
    view.MoveLayer(top, 0);
    EXPECT_EQ(view.RenderedPicture().pixelColor(25, 25), QColor(254, 0, 0));
}

TEST_F(LayerViewTest, PickMoveResizeAndDeselectWithTheMouse) {
    TViewLayer* lower = Add(QRectF(20, 20, 40, 20), Qt::red);
    TViewLayer* upper = Add(QRectF(40, 30, 40, 20), Qt::blue);
    QSignalSpy pressed(&view, &TLayerView::layerPressed);
    QSignalSpy moved(&view, &TLayerView::layerMoved);
    QSignalSpy away(&view, &TLayerView::backgroundPressed);

    // Where both lie, the upper one is picked.
    QTest::mousePress(&view, Qt::LeftButton, {}, At({50, 35}));
    EXPECT_EQ(view.Selected(), upper);
    ASSERT_EQ(pressed.count(), 1);
    // Dragged 22 view pixels = 10 picture pixels right (scale 2.2).
    QTest::mouseMove(&view, At({50, 35}) + QPoint(22, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, At({50, 35}) + QPoint(22, 0));
    EXPECT_NEAR(upper->Location.left(), 50, 0.01);
    EXPECT_EQ(upper->Location.size(), QSizeF(40, 20));
    EXPECT_GE(moved.count(), 1);

    // The right handle resizes; with Ctrl about the centre.
    const QPoint right = At({upper->Location.right(), upper->Location.center().y()});
    QTest::mousePress(&view, Qt::LeftButton, {}, right);
    QTest::mouseMove(&view, right + QPoint(22, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, right + QPoint(22, 0));
    EXPECT_NEAR(upper->Location.width(), 50, 0.01);
    EXPECT_NEAR(upper->Location.left(), 50, 0.01);
    const QPoint right2 = At({upper->Location.right(), upper->Location.center().y()});
    QTest::mousePress(&view, Qt::LeftButton, Qt::ControlModifier, right2);
    CtrlMove(right2 + QPoint(22, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ControlModifier, right2 + QPoint(22, 0));
    EXPECT_NEAR(upper->Location.width(), 70, 0.01);
    EXPECT_NEAR(upper->Location.left(), 40, 0.01);

    // A hidden layer is not picked; a press on nothing takes the selection away.
    upper->Visible = false;
    QTest::mouseClick(&view, Qt::LeftButton, {}, At({25, 25}));
    EXPECT_EQ(view.Selected(), lower);
    QTest::mouseClick(&view, Qt::LeftButton, {}, At({150, 90}));
    EXPECT_EQ(view.Selected(), nullptr);
    EXPECT_EQ(away.count(), 1);
    // Removing the selected layer takes its rubber band with it.
    view.SetSelected(lower);
    view.RemoveLayer(lower);
    EXPECT_EQ(view.Selected(), nullptr);
    EXPECT_EQ(view.LayerCount(), 1);
}

TEST_F(LayerViewTest, PicturesArriveFromAnotherThread) {
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i) {
            QImage p(64, 32, QImage::Format_BGR888);
            p.fill(QColor(i, 0, 0));
            view.SetPicture(p);
        }
    });
    worker.join();
    QTest::qWait(50);
    EXPECT_EQ(view.Picture().size(), QSize(64, 32));
    EXPECT_EQ(view.RenderedPicture().pixelColor(0, 0), QColor(49, 0, 0));
    EXPECT_EQ(view.PictureRect(), QRectF(0, 55, 440, 220));
}

}  // namespace
}  // namespace fw::test
