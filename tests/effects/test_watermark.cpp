/*
 * Checks the watermark effect's pixel routines on small images built by the test helpers. The
 * BlendBitmap cases pin the per-byte weighting ((256 - a) * frame + a * source) >> 8, the clamping
 * of opacity and the clipping of the source at every frame edge, including positions whose sums
 * would overflow an int. They also check that frames and sources in other pixel formats give the
 * same colours. The text cases build items with TextItem, whose box is the measured size of the
 * text, and use GlyphMask to find inked pixels by drawing on flat grey. The last tests cover
 * background boxes, huge or empty boxes, point sizes and the defaults of TWmRec.
 */
#include "effects/WaterMark.h"

#include "EffectsTestUtil.h"

#include <gtest/gtest.h>

#include <climits>

namespace fw::effects {
namespace {

using test::At;
using test::Rgb;

TEST(BlendBitmap, WeightsAre256MinusAAndA) {
    struct Case {
        int a, frame, source, out;
    };
    const Case cases[] = {
        {0, 10, 200, 10},    // a = 0 leaves the frame exactly
        {255, 0, 255, 254},  // 1/256 of the frame stays: white over black is 254
        {255, 255, 255, 255}, {128, 10, 200, 105},  // (128 * 10 + 128 * 200) >> 8
        {1, 255, 0, 254},     {300, 0, 255, 254},   // opacity is clamped to 255
        {-5, 10, 200, 10},                          // and to 0
    };
    for (const Case& k : cases) {
        // Pixel (3, 1) is the last pixel of the 4 x 2 frame, so a full-size blend at the origin
        // must reach it.
        QImage frame = test::Filled(4, 2, {k.frame, k.frame, k.frame});
        BlendBitmap(frame, test::Filled(4, 2, {k.source, 0, k.source}), 0, 0, k.a);
        // The source's green byte is 0, so green keeps only the frame's share; for a = 128 and
        // frame 10 that is 128 * 10 >> 8 = 5.
        EXPECT_EQ(At(frame, 3, 1),
                  (Rgb{k.out, (256 - std::clamp(k.a, 0, 255)) * k.frame >> 8, k.out}))
            << "a=" << k.a;
    }
}

// The vector loop takes 16 bytes at a time; a wide source checks it against
// the per-byte formula on every byte, with the scalar tail included.
TEST(BlendBitmap, EveryByteFollowsTheFormula) {
    // A source row is 33 * 3 = 99 bytes, not a multiple of 16, so the last bytes of each row fall
    // outside whole 16-byte blocks; the source fits inside the frame, since 3 + 33 <= 41 and 1 + 5
    // <= 7.
    const QImage frame0 = test::Noise(41, 7, 1), source = test::Noise(33, 5, 2);
    QImage frame = frame0;
    BlendBitmap(frame, source, 3, 1, 77);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width() * 3; ++x) {
            const int before = frame0.constScanLine(y)[x];
            // x counts bytes, not pixels, so the 3-pixel offset is byte 9 and the source covers
            // bytes 9 to 107 of rows 1 to 5.
            const bool inside = y >= 1 && y < 6 && x >= 9 && x < 9 + 33 * 3;
            // For example, before = 100 and a source byte of 50 give (179 * 100 + 77 * 50) >> 8 =
            // 21750 >> 8 = 84; the shift rounds down.
            const int expected =
                inside ? ((256 - 77) * before + 77 * source.constScanLine(y - 1)[x - 9]) >> 8
                       : before;
            ASSERT_EQ(frame.constScanLine(y)[x], expected) << x << "," << y;
        }
}

// With INT_MAX or INT_MIN as a position, x + width or y + height overflows, so these cases require
// an empty result without that overflow drawing anything.
TEST(BlendBitmap, DrawsOnlyThePartInsideTheFrame) {
    struct Case {
        const char* what;
        int x, y;
        QRect drawn;
    };
    // Frame 20 x 10, source 8 x 4.
    const Case cases[] = {
        {"inside", 2, 3, {2, 3, 8, 4}},
        {"right edge: 10 columns left", 10, 0, {10, 0, 8, 4}},
        {"x = width - 3", 17, 0, {17, 0, 3, 4}},
        {"bottom edge", 0, 8, {0, 8, 8, 2}},
        {"negative x", -5, 2, {0, 2, 3, 4}},
        {"negative y", 4, -3, {4, 0, 8, 1}},
        {"both negative", -7, -3, {0, 0, 1, 1}},
        {"left of the frame", -8, 0, {}},
        {"right of the frame", 20, 0, {}},
        {"below the frame", 0, 10, {}},
        {"far out", INT_MAX, INT_MIN, {}},
        {"far out negative", INT_MIN, INT_MAX, {}},
    };
    for (const Case& k : cases) {
        QImage frame = test::Filled(20, 10, {0, 0, 0});
        BlendBitmap(frame, test::Filled(8, 4, {255, 255, 255}), k.x, k.y, 255);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                // Full white at opacity 255 over black is 255 * 255 >> 8 = 254, so 254 marks a
                // drawn pixel and 0 an untouched one.
                const int v = k.drawn.contains(x, y) ? 254 : 0;
                ASSERT_EQ(At(frame, x, y), (Rgb{v, v, v})) << k.what << " at " << x << "," << y;
            }
    }
}

TEST(BlendBitmap, SourceOfAnotherFormatAndRgbFramesGiveTheSameColours) {
    const QImage source = test::Noise(9, 5, 4, QImage::Format_RGB32);
    QImage bgr = test::Noise(12, 8, 5);
    // The same noise in two byte orders; both frames are blended with the source in a format
    // different from the frame's, and each must keep its own format.
    QImage rgb = bgr.convertToFormat(QImage::Format_RGB888);
    BlendBitmap(bgr, source, 2, 2, 200);
    BlendBitmap(rgb, source.convertToFormat(QImage::Format_BGR888), 2, 2, 200);
    EXPECT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_TRUE(test::SamePixels(bgr, rgb));
}

// The box is set to exactly the measured size of the text at full opacity, so each test widens,
// moves or shrinks the box from a fit it knows.
TWmRec TextItem(const QString& text, int left, int top) {
    TWmRec item;
    item.Text = text;
    item.TextLeft = left;
    item.TextTop = top;
    // Measured before the box is set, from the item's text and font; the width and height then
    // become the box.
    const QSize size = MeasureText(item);
    item.TextWidth = size.width();
    item.TextHeight = size.height();
    item.TextOpacity = 255;
    return item;
}

// Pixels that the text changes, found by drawing it on a flat grey frame.
QImage GlyphMask(const TWmRec& item, QSize frameSize) {
    // Callers leave HasBackground false, so only glyph pixels can differ from the grey 128.
    QImage flat = test::Filled(frameSize.width(), frameSize.height(), {128, 128, 128});
    DrawTextItem(flat, item);
    return flat;
}

TEST(TextItem, TransparentBoxChangesOnlyGlyphPixels) {
    TWmRec item = TextItem("Hg W!", 7, 5);
    // The 30 extra columns of box hold no glyphs and must stay untouched, since the box has no
    // background.
    item.TextWidth += 30;  // a box wider than the text
    item.HasBackground = false;
    const QImage mask = GlyphMask(item, {160, 80});
    const QImage before = test::Noise(160, 80, 9);
    QImage frame = before;
    DrawTextItem(frame, item);
    int glyphPixels = 0, changed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            // Pixels that are not glyphs must be exactly as before; glyph pixels may change, and
            // at least 50 must.
            const bool glyph = At(mask, x, y) != Rgb{128, 128, 128};
            glyphPixels += glyph;
            if (!glyph) {
                ASSERT_EQ(At(frame, x, y), At(before, x, y)) << x << "," << y;
            }
            changed += At(frame, x, y) != At(before, x, y);
        }
    EXPECT_GT(glyphPixels, 50);
    EXPECT_GT(changed, 50);
}

TEST(TextItem, BackgroundBoxOverBlackIsTheBackColourTimes255Over256) {
    TWmRec item = TextItem("Hi", 3, 2);
    item.TextWidth += 20;
    item.HasBackground = true;
    // Over black at opacity 255, white gives 255 * 255 >> 8 = 254 and red text gives (254, 0, 0).
    item.BackColor = qRgb(255, 255, 255);
    item.Font.Color = qRgb(255, 0, 0);
    QImage frame = test::Filled(120, 60, {0, 0, 0});
    DrawTextItem(frame, item);
    // right and bottom are the last column and row inside the box; the 20 extra columns keep that
    // corner free of glyphs.
    const int right = item.TextLeft + item.TextWidth - 1,
              bottom = item.TextTop + item.TextHeight - 1;
    EXPECT_EQ(At(frame, right, bottom), (Rgb{254, 254, 254}));  // background, no glyph
    EXPECT_EQ(At(frame, right + 1, bottom), (Rgb{0, 0, 0}));    // outside the box
    EXPECT_EQ(At(frame, right, bottom + 1), (Rgb{0, 0, 0}));
    // Some glyph pixel carries the text colour.
    bool red = false;
    for (int y = 2; y <= bottom; ++y)
        for (int x = 3; x <= right; ++x) red |= At(frame, x, y) == Rgb{254, 0, 0};
    EXPECT_TRUE(red);

    item.BackColor = qRgb(0, 128, 0);
    item.TextOpacity = 255;
    QImage green = test::Filled(120, 60, {0, 0, 0});
    DrawTextItem(green, item);
    // Green 128 at opacity 255 over black is 255 * 128 >> 8 = 127.
    EXPECT_EQ(At(green, right, bottom), (Rgb{0, 127, 0}));
}

TEST(TextItem, TextStaysInsideItsMeasuredBoxAndIsCutByASmallerOne) {
    for (quint8 style : {quint8(0), quint8(kBold | kItalic), quint8(kUnderline | kStrikeOut)}) {
        TWmRec item = TextItem("Quality jpg", 0, 0);
        item.Font.Style = style;
        const QSize measured = MeasureText(item);
        item.TextLeft = 10;
        item.TextTop = 10;
        // The box is far larger than the text, so ink can spill past the measured size if
        // measuring and drawing disagree.
        item.TextWidth = 400;  // room to spill over if measuring and drawing disagreed
        item.TextHeight = 200;
        const QImage mask = GlyphMask(item, {500, 260});
        QRect ink;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 500; ++x)
                if (At(mask, x, y) != Rgb{128, 128, 128}) ink |= QRect(x, y, 1, 1);
        EXPECT_TRUE(QRect(QPoint(10, 10), measured).contains(ink)) << int(style);
        // Half the measured width is required, so an almost empty drawing does not pass.
        EXPECT_GT(ink.width(), measured.width() / 2) << int(style);
    }
    // A box smaller than the text cuts it off.
    TWmRec item = TextItem("WWWWWWWW", 10, 10);
    // A 12-pixel box from left 10 ends before column 22, so every pixel from there on must stay
    // grey.
    item.TextWidth = 12;
    const QImage mask = GlyphMask(item, {300, 100});
    for (int y = 0; y < 100; ++y)
        for (int x = 22; x < 300; ++x) ASSERT_EQ(At(mask, x, y), (Rgb{128, 128, 128}));
}

TEST(TextItem, BoxPartlyOrWhollyOutsideTheFrameIsClipped) {
    TWmRec item = TextItem("Edge", -15, -6);
    item.HasBackground = true;
    item.BackColor = qRgb(255, 255, 255);
    QImage frame = test::Filled(30, 20, {0, 0, 0});
    DrawTextItem(frame, item);
    // The measured box of "Edge" reaches past (0, 0) from (-15, -6), so the corner shows the
    // background.
    EXPECT_NE(At(frame, 0, 0), (Rgb{0, 0, 0}));
    // Enormous boxes and positions neither crash nor allocate the whole box:
    // what lies outside the frame or has no area draws nothing, and a box
    // over the whole frame covers every pixel with its background.
    struct Case {
        int left, top, width, height;
        bool covers;
    };
    const Case cases[] = {{INT_MAX, 0, INT_MAX, INT_MAX, false},
                          {INT_MIN, INT_MIN, INT_MAX, INT_MAX, false},  // ends at -1
                          {0, 0, INT_MAX, INT_MAX, true},
                          {5, 5, 0, 10, false},
                          {5, 5, 10, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << " " << c.width << "x" << c.height);
        TWmRec big = item;
        big.TextLeft = c.left, big.TextTop = c.top, big.TextWidth = c.width,
        big.TextHeight = c.height;
        QImage f = test::Filled(30, 20, {0, 0, 0});
        DrawTextItem(f, big);
        int changed = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) changed += At(f, x, y) != Rgb{0, 0, 0};
        EXPECT_EQ(changed, c.covers ? f.width() * f.height() : 0);
    }
}

TEST(TextItem, PointSizesBecomePixelsAt96Dpi) {
    // 26 * 96 / 72 = 34.67 rounds to 35, and 7 gives 9.33, which rounds to 9; a negative size
    // still gives 1 pixel.
    EXPECT_EQ(ToPixelSize(26), 35);  // 34.67
    EXPECT_EQ(ToPixelSize(12), 16);
    EXPECT_EQ(ToPixelSize(7), 9);  // 9.33
    EXPECT_EQ(ToPixelSize(-4), 1);
    TWmRec small, large;
    small.Text = large.Text = "Size";
    small.Font.Size = 10;
    large.Font.Size = 40;
    // At 96 dpi, 10 pt is about 13 pixels and 40 pt about 53, so the larger text must be more than
    // three times as tall.
    EXPECT_LT(MeasureText(small).height() * 3, MeasureText(large).height());
}

TEST(WmRec, NewItemHoldsTheEditorDefaults) {
    const TWmRec item;
    EXPECT_EQ(item.TextOpacity, 125);
    EXPECT_EQ(item.ImageOpacity, 125);
    EXPECT_EQ(item.Font.Color, qRgb(0, 0, 255));
    EXPECT_EQ(item.BackColor, qRgb(0, 128, 0));
    EXPECT_FALSE(item.HasBackground);
    EXPECT_EQ(item.Font.Size, 26);
    EXPECT_EQ(item.StartSecond, 0);
    EXPECT_EQ(item.EndSecond, kEndOfSource);
    TWmRec copy = item;
    copy.Font.Style = kBold;
    // Changing only the copy's font style makes the two unequal, so the comparison includes the
    // font.
    EXPECT_NE(copy, item);  // the font is the item's own
}

}  // namespace
}  // namespace fw::effects
