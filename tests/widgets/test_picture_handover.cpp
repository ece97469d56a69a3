// Pictures handed from a picture thread to the interface thread: only the
// newest is kept, one take is arranged per burst, and what is handed over is
// a copy the sender may go on drawing into.
#include "widgets/PictureHandOver.h"

#include <gtest/gtest.h>

#include <thread>

namespace fw {
namespace {

QImage Filled(QColor c) {
    QImage img(4, 3, QImage::Format_BGR888);
    img.fill(c);
    return img;
}

TEST(PictureHandOver, TheNewestIsTakenOncePerBurst) {
    TPictureHandOver h;
    EXPECT_TRUE(h.Take().Image.isNull());
    EXPECT_TRUE(h.Newest().isNull());

    QImage frame = Filled(Qt::red);
    EXPECT_TRUE(h.Put(frame, 100));  // the first of a burst: arrange a take
    frame.fill(Qt::black);           // the sender draws on; the handed picture stays
    EXPECT_FALSE(h.Put(Filled(Qt::green), 200));
    EXPECT_EQ(h.Newest().pixelColor(0, 0), QColor(Qt::green));  // looking leaves it there
    const TPictureHandOver::TPicture taken = h.Take();
    EXPECT_EQ(taken.Image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(taken.Time, 200);
    EXPECT_TRUE(h.Take().Image.isNull());

    // After a take the next picture arranges another.
    EXPECT_TRUE(h.Put(Filled(Qt::blue), 300));
    // Cleared while a take is arranged: that take finds nothing, and the
    // next picture waits for it rather than arranging a second one.
    h.Clear();
    EXPECT_TRUE(h.Newest().isNull());
    EXPECT_FALSE(h.Put(Filled(Qt::white), 400));
    EXPECT_EQ(h.Take().Time, 400);
}

TEST(PictureHandOver, APictureThreadAndTheInterfaceThreadAtOnce) {
    TPictureHandOver h;
    std::thread sender([&] {
        QImage frame(64, 48, QImage::Format_BGR888);
        for (int i = 1; i <= 2000; ++i) {
            frame.fill(QColor(i % 256, 0, 0));
            h.Put(frame, i);
        }
    });
    int64_t last = 0;
    while (last < 2000) {
        const TPictureHandOver::TPicture p = h.Take();
        if (p.Image.isNull()) continue;
        ASSERT_GT(p.Time, last);  // never an older picture after a newer one
        ASSERT_EQ(p.Image.pixelColor(10, 10).red(), int(p.Time % 256));  // a whole picture
        last = p.Time;
    }
    sender.join();
}

}  // namespace
}  // namespace fw
