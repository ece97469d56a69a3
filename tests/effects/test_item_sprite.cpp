// Items over a frame that shows the source scaled: placed by rounding each
// edge of their box, drawn once at the source's scale and blended as the
// frame-sized drawing would be.
#include "effects/ItemSprite.h"

#include "EffectsTestUtil.h"
#include "effects/WaterMark.h"
#include "effects/WaterMarkKinds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fw::effects {
namespace {

using test::At;
using test::Filled;
using test::Noise;
using test::Rgb;
using test::SamePixels;

TEST(ItemSprite, BoxesCoverEveryFramePixelTheyTouch) {
    struct Case {
        const char* name;
        QRect source;
        QSize frame;
        QRect box, mapped;
    };
    const Case cases[] = {
        {"a sixth", {0, 0, 1920, 1080}, {320, 180}, {40, 40, 400, 100}, {6, 6, 68, 18}},
        {"cropped on the left",
         {100, 0, 1800, 1080},
         {300, 180},
         {40, 40, 400, 100},
         {0, 6, 57, 18}},
        {"to the far corner",
         {0, 0, 1920, 1080},
         {320, 180},
         {1800, 1000, 200, 200},
         {300, 166, 20, 14}},
        {"thinner than a pixel", {0, 0, 1920, 1080}, {320, 180}, {3, 3, 2, 2}, {0, 0, 1, 1}},
        {"at the last pixel", {0, 0, 1920, 1080}, {320, 180}, {1919, 1079, 1, 1}, {319, 179, 1, 1}},
        {"outside the part shown", {100, 0, 1800, 1080}, {300, 180}, {0, 0, 50, 50}, {}},
        {"other scales per side",
         {0, 0, 720, 576},
         {360, 192},
         {100, 90, 200, 60},
         {50, 30, 100, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFrameMapping map{c.source, c.frame};
        EXPECT_EQ(map.ToFrame(c.box), c.mapped);
        // The source pixels behind those frame pixels hold the whole box.
        if (!c.mapped.isEmpty()) EXPECT_TRUE(map.ToSource(c.mapped).contains(c.box & c.source));
    }
    EXPECT_FALSE((TFrameMapping{{}, {320, 180}}.Moves()));
    EXPECT_FALSE((TFrameMapping{{0, 0, 320, 180}, {320, 180}}.Moves()));
    EXPECT_TRUE((TFrameMapping{{2, 0, 320, 180}, {320, 180}}.Moves()));
}

// An opaque sprite blends exactly as BlendBitmap does; where its alpha is 0
// the frame stays as it was; what lies outside the frame is left out.
TEST(ItemSprite, BlendsByAlphaTimesOpacity) {
    const QImage frame = Noise(64, 48, 1);
    const QImage picture = Noise(20, 10, 2);
    for (int opacity : {0, 1, 128, 200, 255}) {
        SCOPED_TRACE(opacity);
        QImage expected = frame.copy();
        BlendBitmap(expected, picture, 50, 5, opacity);
        TItemSprite sprite{
            {50, 5, 20, 10}, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), opacity};
        QImage blended = frame.copy();
        BlendSprite(blended, sprite);
        EXPECT_TRUE(SamePixels(blended, expected));
    }
    // Half covered in blue over grey at full opacity: half way between.
    QImage grey = Filled(8, 8, {100, 100, 100});
    QImage half(2, 2, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    half.setPixelColor(0, 0, QColor(0, 0, 255, 128));
    BlendSprite(grey, {{3, 3, 2, 2}, half, 255});
    const Rgb mixed = At(grey, 3, 3);
    EXPECT_NEAR(mixed.r, 50, 1);
    EXPECT_NEAR(mixed.b, 177, 1);
    EXPECT_EQ(At(grey, 4, 3), (Rgb{100, 100, 100}));
    EXPECT_EQ(At(grey, 2, 2), (Rgb{100, 100, 100}));
}

// Drawn at the source's scale and scaled once, an item looks as it does drawn
// into the source picture and scaled with it.
TEST(ItemSprite, LooksAsTheItemDrawnIntoTheSourceAndScaled) {
    TWmRec text;
    text.Text = QStringLiteral("Sample");
    text.Font.Size = 36;
    text.TextLeft = 40, text.TextTop = 40;
    const QSize measured = MeasureText(text);
    text.TextWidth = measured.width(), text.TextHeight = measured.height();
    text.TextOpacity = 255;
    TWmRec boxed = text;
    boxed.TextTop = 140;
    boxed.HasBackground = true;
    boxed.TextOpacity = 180;
    TWmRec picture;
    picture.Kind = kImageItem;
    picture.ImageLeft = 200, picture.ImageTop = 30;
    picture.ImageOpacity = 200;
    TWmRec stretched = picture;
    stretched.ImageTop = 150, stretched.ImageWidth = 160, stretched.ImageHeight = 30;
    // A logo as logos are: flat colours, a gradient and sharp edges.
    QImage logo(80, 40, QImage::Format_BGR888);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixelColor(x, y, QColor(x * 3, 200 - y * 4, x > 20 && x < 50 ? 255 : 0));

    const QImage source = Filled(480, 240, {90, 120, 60});
    const TFrameMapping map{QRect(0, 0, 480, 240), QSize(160, 80)};
    for (const TWmRec& item : {text, boxed, picture, stretched}) {
        SCOPED_TRACE(item.Kind == kTextItem ? "text" : "picture");
        const QImage& pic = item.Kind == kImageItem ? logo : QImage();
        QImage drawn = source.copy();
        KindRules(item.Kind).Draw(drawn, item, pic);
        const QImage expected =
            drawn.scaled(map.Frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage frame = source.scaled(map.Frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const TItemSprite sprite = MakeItemSprite(item, pic, map);
        EXPECT_EQ(sprite.Box, map.ToFrame(KindRules(item.Kind).Box(item, pic)));
        BlendSprite(frame, sprite);
        double squares = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const Rgb a = At(frame, x, y), b = At(expected, x, y);
                squares += (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                           (a.b - b.b) * (a.b - b.b);
            }
        const double mse = squares / (3.0 * frame.width() * frame.height());
        EXPECT_GE(mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, 40.0);
    }
}

}  // namespace
}  // namespace fw::effects
