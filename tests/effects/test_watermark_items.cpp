// The effects editor's item rules without a window (rows restored from a
// task's items and saved back, the caption, new ranges, the position
// sliders, deleting) and the drawing of picture items at their saved box.
#include "effects/ImageItem.h"
#include "effects/WaterMarkItems.h"

#include "EffectsTestUtil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw::effects {
namespace {

using test::At;
using test::Rgb;

TWmRec TextItem() {
    TWmRec t;
    t.Text = "Hello";
    t.Font = {"DejaVu Serif", 31, kBold | kUnderline, qRgb(10, 20, 30)};
    t.TextLeft = -7;
    t.TextTop = 12;
    t.TextWidth = 140;
    t.TextHeight = 40;
    t.TextOpacity = 200;
    t.BackColor = qRgb(1, 2, 3);
    t.HasBackground = true;
    t.StartSecond = 2;
    t.EndSecond = 9;
    // Stale fields of the other kind, from an earlier use of the slot.
    t.ImageFile = "/old/picture.bmp";
    t.ImageLeft = 5;
    t.ImageWidth = 77;
    return t;
}

TWmRec ImageItem(const QString& file) {
    TWmRec i;
    i.Kind = kImageItem;
    i.ImageFile = file;
    i.ImageLeft = 30;
    i.ImageTop = -4;
    i.ImageWidth = 64;
    i.ImageHeight = 48;
    i.ImageOpacity = 90;
    i.StartSecond = 0;
    i.EndSecond = kEndOfSource;
    i.Text = "stale text";
    return i;
}

TEST(WaterMarkItems, RestoreThenSaveGivesBackEveryItem) {
    TWmRec blank = TextItem();
    blank.Text = "   ";  // a blank text keeps its row and its box
    TWmRec empty = TextItem();
    empty.Text.clear();
    const QList<TWmRec> marks{TextItem(), ImageItem("/no/such/picture.bmp"), blank, empty,
                              ImageItem("")};
    const QList<TWmItemRow> rows = RestoreItems(marks);
    ASSERT_EQ(rows.size(), marks.size());
    EXPECT_EQ(rows[0].Text, "Hello");
    EXPECT_EQ(rows[1].Text, "/no/such/picture.bmp");  // an image row shows its path
    EXPECT_EQ(rows[1].Location, QRectF(30, -4, 64, 48));
    EXPECT_EQ(rows[1].Opacity, 90);
    EXPECT_EQ(rows[0].Item.Font, TextItem().Font);

    QList<TWmRec> saved = marks;
    SaveItems(rows, saved);
    EXPECT_EQ(saved, marks);
    // Into an empty list: every field of the row's kind is written.
    QList<TWmRec> fresh;
    SaveItems(rows, fresh);
    ASSERT_EQ(fresh.size(), marks.size());
    for (int i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(ItemOf(rows[i]).Kind, marks[i].Kind) << i;
        EXPECT_EQ(fresh[i].StartSecond, marks[i].StartSecond) << i;
        EXPECT_EQ(fresh[i].EndSecond, marks[i].EndSecond) << i;
    }
    EXPECT_EQ(fresh[0].Text, "Hello");
    EXPECT_EQ(fresh[0].TextWidth, 140);
    EXPECT_EQ(fresh[1].ImageFile, "/no/such/picture.bmp");
    EXPECT_EQ(fresh[1].Text, QString());  // not the other kind's stale value
}

TEST(WaterMarkItems, SaveReplacesTheItemsAndKeepsEachSlotsOtherKind) {
    QList<TWmRec> marks{TextItem(), TextItem(), TextItem()};
    QList<TWmItemRow> rows = RestoreItems({ImageItem("/p.bmp")});
    SaveItems(rows, marks);
    ASSERT_EQ(marks.size(), 1);  // items beyond the rows are dropped
    EXPECT_EQ(marks[0].Kind, kImageItem);
    EXPECT_EQ(marks[0].ImageFile, "/p.bmp");
    EXPECT_EQ(marks[0].Text, "Hello");  // the slot's text stays, unused
    SaveItems({}, marks);
    EXPECT_TRUE(marks.isEmpty());
}

// Layer places are kept as they were dragged; saving rounds them to whole
// pixels, halves to even, and the size is rounded from the two edges.
TEST(WaterMarkItems, SavedPlacesRoundHalvesToEven) {
    struct Case {
        QRectF place;
        int left, top, width, height;
    };
    const Case cases[] = {
        {QRectF(2.5, 3.5, 10.0, 10.0), 2, 4, 10, 10},
        {QRectF(-0.5, -1.5, 4.5, 5.5), 0, -2, 4, 6},
        {QRectF(10.4, 10.6, 0.4, 0.6), 10, 11, 0, 1},
        {QRectF(1e12, -1e12, 3, 3), INT_MAX, INT_MIN, 3, 3},  // far away stays far away
    };
    for (const Case& c : cases) {
        TWmItemRow row;
        row.Text = "x";
        row.Location = c.place;
        const TWmRec t = ItemOf(row);
        EXPECT_EQ(t.TextLeft, c.left) << c.place.x();
        EXPECT_EQ(t.TextTop, c.top) << c.place.y();
        EXPECT_EQ(t.TextWidth, c.width) << c.place.width();
        EXPECT_EQ(t.TextHeight, c.height) << c.place.height();
    }
    TWmItemRow image;
    image.Item.Kind = kImageItem;
    image.Location = QRectF(0.5, 1.5, 20.5, 21.5);
    image.Opacity = 300;
    const TWmRec i = ItemOf(image);
    EXPECT_EQ(QRect(i.ImageLeft, i.ImageTop, i.ImageWidth, i.ImageHeight), QRect(0, 2, 20, 22));
    EXPECT_EQ(i.ImageOpacity, 255);
}

TEST(WaterMarkItems, Caption) {
    const QString base = "/media/clips/";
    const QString at55 = base + QString(55 - base.size() - 4, 'a') + ".flv";
    const QString at56 = base + QString(56 - base.size() - 4, 'b') + ".flv";
    const QString at70 = base + QString(70 - base.size() - 4, 'c') + ".mp4";
    const QString noExtension = base + QString(60 - base.size(), 'd');
    ASSERT_EQ(at55.size(), 55);
    ASSERT_EQ(at70.size(), 70);
    EXPECT_EQ(WaterMarkCaption("/a.flv"), "Water Mark  /a.flv");
    EXPECT_EQ(WaterMarkCaption(at55), "Water Mark  " + at55);
    EXPECT_EQ(WaterMarkCaption(at56), "Water Mark  " + at56.left(50) + "...flv  ");
    EXPECT_EQ(WaterMarkCaption(at70), "Water Mark  " + at70.left(50) + "...mp4  ");
    EXPECT_EQ(WaterMarkCaption(noExtension), "Water Mark  " + noExtension.left(50) + "..  ");
}

TEST(WaterMarkItems, NewItemsRunOverTheWholeSource) {
    EXPECT_EQ(NewItemSeconds(3520000).Start, 0);
    EXPECT_EQ(NewItemSeconds(3520000).End, 3);
    EXPECT_EQ(NewItemSeconds(999999).End, 0);        // under a second: second 0 only
    EXPECT_EQ(NewItemSeconds(0).End, kEndOfSource);  // length unknown: up to the end
    EXPECT_EQ(WholeSeconds(int64_t(1) << 60), INT32_MAX);
    EXPECT_EQ(CentredOn(QPointF(160, 120), QSizeF(41, 20)), QRectF(139.5, 110, 41, 20));
}

TEST(WaterMarkItems, PositionSlidersMoveOnlyItemsOnThePicture) {
    struct Case {
        double edge;
        int value;
        std::optional<double> moved;
    };
    const Case cases[] = {
        {10.4, 50, 50.0},           {0.0, 0, 0.0},
        {320.0, 300, 300.0},        {-0.5, 7, 7.0},  // rounds to 0: on the picture
        {-20.0, 0, std::nullopt},                    // dragged off the left: stays
        {320.6, 320, std::nullopt},                  // off the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeFromSlider(c.edge, c.value, 0, 320), c.moved) << c.edge;
}

TEST(WaterMarkItems, RowSelectedAfterDelete) {
    EXPECT_EQ(RowAfterDelete(0, 2), 0);  // row 0 of three: row 0 again
    EXPECT_EQ(RowAfterDelete(2, 2), 1);  // the last: the one above
    EXPECT_EQ(RowAfterDelete(1, 2), 0);
    EXPECT_EQ(RowAfterDelete(0, 0), -1);
    EXPECT_EQ(RowGlyph(kTextItem), 0);
    EXPECT_EQ(RowGlyph(kImageItem), 1);
}

// ---------------------------------------------------------------- picture items

QImage Quarters(int w, int h) {
    QImage p(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixelColor(
                x, y,
                x < w / 2 ? (y < h / 2 ? Qt::red : Qt::blue) : (y < h / 2 ? Qt::green : Qt::white));
    return p;
}

TEST(ImageItems, UnstretchedPicturesBlendExactlyAsBefore) {
    const QImage frame0 = test::Noise(64, 48, 7);
    const QImage picture = test::Noise(20, 10, 8);
    for (const QSize box : {QSize(20, 10), QSize(0, 0), QSize(-3, 10)}) {
        TWmRec item = ImageItem("/p.bmp");
        item.ImageLeft = 50;  // partly outside on the right
        item.ImageTop = -3;
        item.ImageWidth = box.width();
        item.ImageHeight = box.height();
        QImage expected = frame0, drawn = frame0;
        BlendBitmap(expected, picture, 50, -3, item.ImageOpacity);
        DrawImageItem(drawn, item, picture);
        EXPECT_TRUE(test::SamePixels(drawn, expected)) << box.width();
        EXPECT_EQ(DrawnPictureBox(item, picture), QRect(50, -3, 20, 10));
    }
}

TEST(ImageItems, AStretchedPictureFillsItsSavedBox) {
    QImage frame = test::Filled(80, 60, {0, 0, 0});
    TWmRec item = ImageItem("/p.bmp");
    item.ImageLeft = 10;
    item.ImageTop = 5;
    item.ImageWidth = 40;  // a 10 x 10 picture stretched to 40 x 30
    item.ImageHeight = 30;
    item.ImageOpacity = 255;
    DrawImageItem(frame, item, Quarters(10, 10));
    EXPECT_EQ(DrawnPictureBox(item, Quarters(10, 10)), QRect(10, 5, 40, 30));
    // Every pixel of the box is drawn; the quarters sit where the box's are.
    EXPECT_EQ(At(frame, 10, 5), (Rgb{254, 0, 0}));
    EXPECT_EQ(At(frame, 49, 5), (Rgb{0, 254, 0}));
    EXPECT_EQ(At(frame, 10, 34), (Rgb{0, 0, 254}));
    EXPECT_EQ(At(frame, 49, 34), (Rgb{254, 254, 254}));
    for (int y = 5; y < 35; ++y)
        for (int x = 10; x < 50; ++x) ASSERT_NE(At(frame, x, y), (Rgb{0, 0, 0})) << x << "," << y;
    // Nothing outside it.
    for (const QPoint p : {QPoint(9, 5), QPoint(50, 5), QPoint(10, 4), QPoint(10, 35)})
        EXPECT_EQ(At(frame, p.x(), p.y()), (Rgb{0, 0, 0})) << p.x() << "," << p.y();
}

TEST(ImageItems, AHugeBoxDrawsOnlyWhatTheFrameShows) {
    QImage frame = test::Filled(64, 48, {0, 0, 0});
    TWmRec item = ImageItem("/p.bmp");
    item.ImageLeft = -1000000;
    item.ImageTop = -1000000;
    item.ImageWidth = 2000000;
    item.ImageHeight = 2000000;
    item.ImageOpacity = 255;
    DrawImageItem(frame, item, test::Filled(4, 4, {200, 100, 50}));
    EXPECT_EQ(At(frame, 0, 0), (Rgb{199, 99, 49}));
    EXPECT_EQ(At(frame, 63, 47), (Rgb{199, 99, 49}));
    // Far off the frame: nothing, and no picture of that size is made.
    item.ImageLeft = INT_MAX - 10;
    QImage untouched = test::Filled(64, 48, {1, 2, 3});
    DrawImageItem(untouched, item, test::Filled(4, 4, {200, 100, 50}));
    EXPECT_EQ(At(untouched, 0, 0), (Rgb{1, 2, 3}));
}

TEST(ImageItems, LoadingSaysWhyAPictureCannotBeUsed) {
    QTemporaryDir dir;
    QString error;
    EXPECT_TRUE(LoadItemPicture(dir.filePath("missing.bmp"), &error).isNull());
    EXPECT_TRUE(error.contains("missing.bmp")) << error.toStdString();
    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_TRUE(LoadItemPicture(junk.fileName(), &error).isNull());
    EXPECT_TRUE(error.contains("junk.bmp")) << error.toStdString();
    QImage png = test::Filled(3, 2, {1, 2, 3}, QImage::Format_RGB32);
    ASSERT_TRUE(png.save(dir.filePath("real.png"), "PNG"));
    QFile::rename(dir.filePath("real.png"), dir.filePath("real.bmp"));
    EXPECT_TRUE(LoadItemPicture(dir.filePath("real.bmp"), &error).isNull());  // not a BMP
    ASSERT_TRUE(png.save(dir.filePath("ok.bmp"), "BMP"));
    const QImage ok = LoadItemPicture(dir.filePath("ok.bmp"), &error);
    EXPECT_EQ(ok.format(), QImage::Format_BGR888);
    EXPECT_EQ(At(ok, 2, 1), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace fw::effects
