// The table of item kinds: each kind reads its own fields only, an unknown
// kind is read as a text but shows nothing, and the boxes where items land.
#include "effects/FrameHook.h"
#include "effects/WaterMarkKinds.h"

#include <gtest/gtest.h>

#include <climits>

namespace fw::effects {
namespace {

TEST(WaterMarkKinds, EachKindShowsItsOwnContentOnly) {
    TWmRec textOnly, fileOnly;
    textOnly.Text = "words";
    fileOnly.ImageFile = "/p.bmp";
    struct Case {
        int32_t kind;
        const TWmRec& item;
        bool shows;
    };
    const Case cases[] = {
        {kTextItem, textOnly, true},  {kTextItem, fileOnly, false},
        {kImageItem, fileOnly, true}, {kImageItem, textOnly, false},
        {7, textOnly, false},         {-1, fileOnly, false},  // unknown kinds draw nothing
    };
    for (const Case& c : cases) {
        TWmRec item = c.item;
        item.Kind = c.kind;
        EXPECT_EQ(HasContent(item), c.shows) << c.kind;
        EXPECT_EQ(ItemVisibleAt(item, 0), c.shows) << c.kind;
    }
    // An unknown kind is read with the text's fields, as the editor shows it.
    EXPECT_EQ(KindRules(7).Kind, kTextItem);
    EXPECT_FALSE(KindRules(kTextItem).DrawsPicture);
    EXPECT_TRUE(KindRules(kImageItem).DrawsPicture);
}

TEST(WaterMarkKinds, WhereItemsLand) {
    TWmRec text;
    text.TextLeft = -5;
    text.TextTop = 7;
    text.TextWidth = 30;
    text.TextHeight = 12;
    const auto& t = KindRules(kTextItem);
    EXPECT_EQ(t.Box(text, {}), QRect(-5, 7, 30, 12));
    text.TextWidth = 0;
    EXPECT_TRUE(t.Box(text, {}).isEmpty());  // no box, nothing drawn
    text.TextWidth = 100;
    text.TextLeft = INT_MAX - 10;  // far to the right: held there, never wrapped onto the frame
    EXPECT_TRUE((t.Box(text, {}) & QRect(0, 0, 1920, 1080)).isEmpty());
    EXPECT_GE(t.Box(text, {}).left(), 0);

    // A picture without a saved size lands at its own size; a stretched one at its box.
    TWmRec image;
    image.Kind = kImageItem;
    image.ImageLeft = 3;
    image.ImageTop = 4;
    const QImage picture(20, 10, QImage::Format_BGR888);
    const auto& i = KindRules(kImageItem);
    EXPECT_EQ(i.Box(image, picture), QRect(3, 4, 20, 10));
    image.ImageWidth = 40;
    image.ImageHeight = 5;
    EXPECT_EQ(i.Box(image, picture), QRect(3, 4, 40, 5));
}

}  // namespace
}  // namespace fw::effects
