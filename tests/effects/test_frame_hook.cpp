/*
 * Exercises TFrameHookProcessor::Process, which applies the brightness, contrast, saturation and
 * exposure adjustments to a frame and then draws the watermark items over it in list order, each
 * one only in the seconds its range covers. Picture items are read from BMP files when a frame
 * needs them; a file that fails to load fails the call and leaves the frame as it was, and a
 * replaced file is read again. A processor may keep tables and threads between frames, and the
 * tests check that neither a change of values nor splitting the work changes a single pixel. The
 * file also covers the rectangle Process reports as touched, pictures scaled to a saved box,
 * HookSwitchedOn and DescribeEffects.
 */
#include "effects/FrameHook.h"

#include "effects/Adjustments.h"

#include "EffectsTestUtil.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>

namespace fw::effects {
namespace {

using test::At;
using test::Rgb;

// Writes a solid-colour BMP and returns its path so fixture fields can be set inline; a failed
// save is only a non-fatal failure.
QString SavePicture(const QString& path, int w, int h, Rgb c) {
    EXPECT_TRUE(test::Filled(w, h, c).save(path, "BMP"));
    return path;
}

// Width and height stay at their defaults, under which the tests expect a picture to be drawn at
// the size of its file.
TWmRec ImageItem(const QString& file, int left, int top, int opacity = 255) {
    TWmRec item;
    item.Kind = kImageItem;
    item.ImageFile = file;
    item.ImageLeft = left;
    item.ImageTop = top;
    item.ImageOpacity = opacity;
    return item;
}

// dir is declared before white, so it is built first and dir.File is usable in white's
// initializer.
class FrameHook : public ::testing::Test {
  protected:
    fw::test::TempDir dir;
    TFrameHookProcessor hook;
    QString white = SavePicture(dir.File("white.bmp"), 4, 4, {255, 255, 255});
};

TEST_F(FrameHook, ItemIsDrawnWithinItsInclusiveSecondsTruncatedTowardZero) {
    TFrameEffects fx;
    fx.WaterMarks << ImageItem(white, 0, 0);
    fx.WaterMarks[0].StartSecond = 0;
    fx.WaterMarks[0].EndSecond = 5;
    struct Case {
        int64_t micros;
        bool drawn;
    };
    // The second is micros divided by one million, truncated toward zero: 5'999'999 gives 5
    // (drawn), 6'000'000 gives 6 (not drawn), -999'999 gives 0 (drawn) and -1'000'000 gives -1
    // (not drawn); the extreme values fall outside 0..5.
    const Case cases[] = {{0, true},          {5'999'999, true}, {6'000'000, false},
                          {-500'000, true},   {-999'999, true},  {-1'000'000, false},
                          {INT64_MAX, false}, {INT64_MIN, false}};
    for (const Case& k : cases) {
        QImage frame = test::Filled(8, 8, {0, 0, 0});
        QString error;
        ASSERT_TRUE(hook.Process(frame, k.micros, fx, &error)) << error.toStdString();
        // The expected numbers in this file follow (picture * opacity + frame * (256 - opacity))
        // >> 8, so white at 255 over black is (255 * 255) >> 8 = 254.
        EXPECT_EQ(At(frame, 1, 1), (k.drawn ? Rgb{254, 254, 254} : Rgb{0, 0, 0})) << k.micros;
    }
}

TEST_F(FrameHook, LaterItemsAreDrawnOverEarlierOnesAfterTheAdjustments) {
    const QString red = SavePicture(dir.File("red.bmp"), 6, 6, {255, 0, 0});
    const QString blue = SavePicture(dir.File("blue.bmp"), 6, 6, {0, 0, 255});
    TFrameEffects fx;
    fx.Brightness = 512;  // 100 becomes 199 before anything is drawn
    // Red covers x 0..5 and blue, at half opacity, covers x 3..8, so the two overlap at x 3..5.
    fx.WaterMarks << ImageItem(red, 0, 0) << ImageItem(blue, 3, 0, 128);
    TWmRec text;
    text.Text = "x";  // a transparent text item over the pictures blends over them
    // A 1x1 box at the corner with no background, so nothing is drawn at that pixel.
    text.TextLeft = 0, text.TextTop = 0, text.TextWidth = 1, text.TextHeight = 1;
    text.TextOpacity = 255;
    fx.WaterMarks << text;

    QImage frame = test::Filled(12, 8, {100, 100, 100});
    QString error;
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error)) << error.toStdString();
    EXPECT_EQ(At(frame, 1, 2), (Rgb{254, 0, 0}));    // red only
    EXPECT_EQ(At(frame, 4, 2), (Rgb{127, 0, 127}));  // blue at 128 over red 254
    // Blue alone over the adjusted grey: red and green are (128 * 199) >> 8 = 99, blue is (128 *
    // 199 + 128 * 255) >> 8 = 227.
    EXPECT_EQ(At(frame, 7, 2),
              (Rgb{(128 * 199) >> 8, (128 * 199) >> 8, (128 * 199 + 128 * 255) >> 8}));
    EXPECT_EQ(At(frame, 10, 2), (Rgb{199, 199, 199}));  // adjusted only
    EXPECT_EQ(At(frame, 0, 0), (Rgb{254, 0, 0}));       // the text box corner holds no glyph

    // The other order puts red on top.
    std::swap(fx.WaterMarks[0], fx.WaterMarks[1]);
    // Blue is now first; the comma operator chains the three assignments, so red at x 3 with full
    // opacity is drawn over blue at x 4.
    fx.WaterMarks[0].ImageLeft = 0, fx.WaterMarks[1].ImageLeft = 3,
    fx.WaterMarks[1].ImageOpacity = 255;
    frame = test::Filled(12, 8, {100, 100, 100});
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error));
    EXPECT_EQ(At(frame, 4, 2), (Rgb{254, 0, 0}));
}

TEST_F(FrameHook, PictureThatCannotBeLoadedLeavesTheFrameUntouchedUntilItCan) {
    const QString missing = dir.File("later.bmp");
    const QString notBmp = dir.File("text.bmp");
    {
        QFile f(notBmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    for (const QString& file : {missing, notBmp}) {
        TFrameEffects fx;
        fx.Contrast = 40;
        fx.Exposure = 30;
        TWmRec text;
        text.Text = "before";
        text.TextWidth = text.TextHeight = 30;
        text.HasBackground = true;
        // The unloadable picture is last and shown only in seconds 1..2, while the adjustments and
        // the earlier items would change the frame.
        fx.WaterMarks << text << ImageItem(white, 0, 0) << ImageItem(file, 2, 2);
        fx.WaterMarks[2].StartSecond = 1;
        fx.WaterMarks[2].EndSecond = 2;

        const QImage before = test::Noise(40, 30, 3);
        QImage frame = before;
        QString error;
        // 1.5 s falls in second 1, so the broken item is due and the call fails.
        EXPECT_FALSE(hook.Process(frame, 1'500'000, fx, &error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        // Byte for byte the same: nothing at all is applied when one due item cannot be loaded.
        EXPECT_EQ(memcmp(frame.constBits(), before.constBits(), before.sizeInBytes()), 0);
        // Every frame of the range fails again.
        EXPECT_FALSE(hook.Process(frame, 2'000'000, fx, &error));
        // Outside the range the frame is processed as usual.
        EXPECT_TRUE(hook.Process(frame, 3'000'000, fx, &error));
        // At 3 s the broken item is not due, so the adjustments and the other items are applied
        // again.
        EXPECT_FALSE(test::SamePixels(frame, before));
    }
    // Once the file exists, the next frame draws it.
    SavePicture(missing, 4, 4, {0, 255, 0});
    TFrameEffects fx;
    fx.WaterMarks << ImageItem(missing, 0, 0);
    QImage frame = test::Filled(8, 8, {0, 0, 0});
    QString error;
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error)) << error.toStdString();
    EXPECT_EQ(At(frame, 0, 0), (Rgb{0, 254, 0}));
}

// A file written again under the same name must not be served from a copy kept from before.
TEST_F(FrameHook, ReplacedPictureFileIsReadAgain) {
    const QString file = SavePicture(dir.File("pic.bmp"), 4, 4, {255, 0, 0});
    TFrameEffects fx;
    fx.WaterMarks << ImageItem(file, 0, 0);
    QImage frame = test::Filled(8, 8, {0, 0, 0});
    QString error;
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error));
    EXPECT_EQ(At(frame, 0, 0), (Rgb{254, 0, 0}));
    SavePicture(file, 6, 6, {0, 0, 255});  // another size: a new file whatever the clock says
    frame = test::Filled(8, 8, {0, 0, 0});
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error));
    // (5,5) lies outside the old 4x4 picture, so blue there proves the new 6x6 file was read.
    EXPECT_EQ(At(frame, 5, 5), (Rgb{0, 0, 254}));
    QFile::remove(file);
    // Once the file is gone the call fails rather than drawing what was read before.
    EXPECT_FALSE(hook.Process(frame, 0, fx, &error));
}

TEST_F(FrameHook, ItemsWithoutTextOrFileAreSkipped) {
    TFrameEffects fx;
    TWmRec emptyText;  // text kind, no text
    // The kind decides what is drawn: an image item with no file is skipped even though its text
    // fields are filled.
    TWmRec imageWithText = ImageItem("", 0, 0);
    imageWithText.Text = "stale text of an earlier kind";
    imageWithText.TextWidth = imageWithText.TextHeight = 8;
    imageWithText.HasBackground = true;
    fx.WaterMarks << emptyText << imageWithText;
    QImage frame = test::Noise(8, 8, 1);
    const QImage before = frame;
    QString error;
    // Skipping blank items is not an error, and the frame keeps every pixel.
    EXPECT_TRUE(hook.Process(frame, 0, fx, &error));
    EXPECT_TRUE(test::SamePixels(frame, before));
}

// The handler keeps tables and threads between frames; frames after a change
// of values, and frames split over threads, come out as from a fresh
// single-threaded handler.
TEST_F(FrameHook, KeptStateAndBandsDoNotChangeThePicture) {
    TWmRec text;
    text.Text = "Split";
    text.TextLeft = 500;
    text.TextTop = 300;
    text.TextWidth = 120;
    text.TextHeight = 40;
    TFrameEffects a;
    a.Brightness = 300, a.Contrast = 20, a.Saturation = 300, a.Exposure = 60;
    // The picture at 1279,719 on a 1281x723 frame lies only partly inside, over the right and
    // bottom edges.
    a.WaterMarks << text << ImageItem(white, 1279, 719, 125);
    TFrameEffects b = a;
    b.Saturation = 0, b.Exposure = 0;
    // One processor constructed with 3 is used for every frame and compared with a new processor
    // constructed with 1 each time.
    TFrameHookProcessor split(3);
    const QImage src = test::Noise(1281, 723, 5);
    // Switching a, then b, then back to a checks that what the processor keeps from one frame does
    // not leak into the next.
    for (const TFrameEffects* fx : {&a, &b, &a}) {
        QImage expected = src, got = src;
        QString error;
        ASSERT_TRUE(TFrameHookProcessor(1).Process(expected, 0, *fx, &error));
        ASSERT_TRUE(split.Process(got, 0, *fx, &error));
        EXPECT_TRUE(test::SamePixels(got, expected)) << fx->Saturation;
    }
}

// The handler tells the encoder which part of the frame it may have drawn
// into, so only that part is converted back; every pixel outside it must stay.
TEST_F(FrameHook, ReportsThePartItDrewAndLeavesTheRestAlone) {
    TWmRec text;
    text.Text = "Hi";
    text.TextLeft = 10, text.TextTop = 20, text.TextWidth = 30, text.TextHeight = 12;
    TWmRec later = text;
    later.StartSecond = 5;
    struct Case {
        const char* name;
        TFrameEffects fx;
        QRect expected;
    };
    TFrameEffects adjusted;
    adjusted.Brightness = 300;
    TFrameEffects oneText;
    oneText.WaterMarks << text;
    TFrameEffects textAndPicture = oneText;
    // The 4x4 picture at 62,-2 shows only x 62..63, y 0..1; joined with the text box (x 10..39, y
    // 20..31) it gives (10,0)-(63,31).
    textAndPicture.WaterMarks << ImageItem(white, 62, -2);  // 4x4, partly outside
    TFrameEffects notYet;
    notYet.WaterMarks << later;
    TFrameEffects huge;
    // Coordinates near INT32_MAX must give an empty rectangle rather than overflow into the frame.
    huge.WaterMarks << ImageItem(white, INT32_MAX - 1, INT32_MAX - 1);
    TFrameEffects stretched;
    stretched.WaterMarks << ImageItem(white, 5, 6);
    stretched.WaterMarks[0].ImageWidth = 20;  // the 4x4 picture stretched in the editor
    stretched.WaterMarks[0].ImageHeight = 10;
    // Adjustments touch every pixel, so the whole 64x48 frame is reported.
    const Case cases[] = {
        {"adjustments", adjusted, QRect(0, 0, 64, 48)},
        {"one text", oneText, QRect(10, 20, 30, 12)},
        {"text and picture", textAndPicture, QRect(QPoint(10, 0), QPoint(63, 31))},
        {"item not yet shown", notYet, QRect()},
        {"item far outside", huge, QRect()},
        {"stretched picture", stretched, QRect(5, 6, 20, 10)},
    };
    const QImage src = test::Noise(64, 48, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame = src;
        QString error;
        // Starts non-empty so a case that expects an empty QRect proves Process wrote the value.
        QRect changed(1, 1, 1, 1);
        ASSERT_TRUE(hook.Process(frame, 0, c.fx, &error, &changed)) << error.toStdString();
        EXPECT_EQ(changed, c.expected);
        // Every pixel outside the reported rectangle must equal the source.
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                if (!changed.contains(x, y)) {
                    ASSERT_EQ(At(frame, x, y), At(src, x, y)) << x << "," << y;
                }
    }
}

// A picture stretched with the editor's rubber band is drawn scaled to the
// box it was saved with; at its own size it is blended exactly as ever.
TEST_F(FrameHook, APictureIsDrawnAtItsSavedBox) {
    TFrameEffects fx;
    fx.WaterMarks << ImageItem(white, 5, 6);
    QImage own = test::Filled(64, 48, {0, 0, 0});
    QImage expected = own;
    // At its own 4x4 size the picture must match a direct BlendBitmap call exactly.
    BlendBitmap(expected, test::Filled(4, 4, {255, 255, 255}), 5, 6, 255);
    fx.WaterMarks[0].ImageWidth = fx.WaterMarks[0].ImageHeight = 4;
    QString error;
    ASSERT_TRUE(hook.Process(own, 0, fx, &error)) << error.toStdString();
    EXPECT_TRUE(test::SamePixels(own, expected));

    fx.WaterMarks[0].ImageWidth = 30;
    fx.WaterMarks[0].ImageHeight = 20;
    QImage frame = test::Filled(64, 48, {0, 0, 0});
    ASSERT_TRUE(hook.Process(frame, 0, fx, &error)) << error.toStdString();
    // A 30x20 box at 5,6 covers x 5..34 and y 6..25: its four corners are white and the pixels
    // just beyond them stay black.
    for (const QPoint p : {QPoint(5, 6), QPoint(34, 6), QPoint(5, 25), QPoint(34, 25)})
        EXPECT_EQ(At(frame, p.x(), p.y()), (Rgb{254, 254, 254})) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(4, 6), QPoint(35, 25), QPoint(34, 26)})
        EXPECT_EQ(At(frame, p.x(), p.y()), (Rgb{0, 0, 0})) << p.x() << "," << p.y();
}

// Each single change away from the default switches the hook on; an image item needs only a file
// name, not a file that exists.
TEST(HookSwitch, AdjustmentsOrAnyItemWithSomethingToDraw) {
    auto with = [](auto change) {
        TFrameEffects fx;
        change(fx);
        return HookSwitchedOn(fx);
    };
    TWmRec text, image, empty;
    text.Text = "t";
    image.Kind = kImageItem;
    image.ImageFile = "/x.bmp";
    EXPECT_FALSE(with([](TFrameEffects&) {}));
    EXPECT_TRUE(with([](TFrameEffects& f) { f.Brightness = 256; }));
    EXPECT_TRUE(with([](TFrameEffects& f) { f.Contrast = -1; }));
    EXPECT_TRUE(with([](TFrameEffects& f) { f.Saturation = 0; }));
    EXPECT_TRUE(with([](TFrameEffects& f) { f.Exposure = 1; }));
    EXPECT_TRUE(with([&](TFrameEffects& f) { f.WaterMarks << text; }));
    EXPECT_TRUE(with([&](TFrameEffects& f) { f.WaterMarks << image; }));
    // A blank item does not hide the ones after it; blank items alone need no hook.
    EXPECT_TRUE(with([&](TFrameEffects& f) { f.WaterMarks << empty << empty << image; }));
    EXPECT_FALSE(with([&](TFrameEffects& f) { f.WaterMarks << empty << empty; }));
}

TEST(DescribeEffects, ListsOnlyChangedFields) {
    TFrameEffects fx;
    // Defaults produce an empty string.
    EXPECT_EQ(DescribeEffects(fx), "");
    fx.Brightness = 300;
    TWmRec item;
    item.Text = "Hello";
    item.Font.Color = qRgb(0x12, 0xab, 0xff);
    item.HasBackground = true;
    item.EndSecond = 9;
    fx.WaterMarks << item;
    // One NAME=VALUE line per changed field, items named by their index, colours as six upper-case
    // hex digits and true as 1.
    EXPECT_EQ(DescribeEffects(fx),
              "Brightness=300\nWaterMarks[0].Text=Hello\nWaterMarks[0].Font.Color=12ABFF\n"
              "WaterMarks[0].HasBackground=1\nWaterMarks[0].EndSecond=9\n");
}

}  // namespace
}  // namespace fw::effects
