/*
 * Holds one rules entry for each item kind: currently a text entry and an image entry. Each entry
 * points at its kind's TWmRec fields and its box, draw and cover functions. KindRules searches the
 * table linearly and falls back to entry 0. HasContent instead treats an unknown kind as having
 * nothing to show. DescribeItem lists the record through a static field table, comparing it with a
 * default-constructed record.
 */
#include "effects/WaterMarkKinds.h"

#include "effects/ImageItem.h"
#include "engine/FieldTable.h"

#include <algorithm>
#include <limits>

namespace fw::effects {

namespace {

// A text's box in frame pixels, with sums that would overflow held in range.
QRect TextBox(const TWmRec& item, const QImage&) {
    // Widening to 64 bits keeps left + width from overflowing before the clamp.
    const int64_t width = item.TextWidth, height = item.TextHeight;
    // A non-positive size gives an empty QRect, so the item covers nothing.
    if (width <= 0 || height <= 0) return QRect();
    auto near = [](int64_t v) {
        // Limiting corners to half of INT_MAX keeps QRect's right - left + 1 within int. A box
        // starting at 2,000,000,000 clamps both corners near 1,073,741,823 and becomes empty.
        const int64_t far = std::numeric_limits<int>::max() / 2;
        return int(std::clamp(v, -far, far));
    };
    const int64_t left = item.TextLeft, top = item.TextTop;
    return QRect(QPoint(near(left), near(top)),
                 QPoint(near(left + width) - 1, near(top + height) - 1));
}

void DrawText(QImage& frame, const TWmRec& item, const QImage&) {
    DrawTextItem(frame, item);
}

QImage TextCover(const TWmRec& item, const QImage&, const QRect& visible) {
    return RenderTextCover(item, visible);
}

// Entry order matters: KindRules returns kKinds[0] for any unknown kind, so the text entry must
// stay first.
constexpr TWmKindRules kKinds[] = {
    {kTextItem, &TWmRec::Text, &TWmRec::TextLeft, &TWmRec::TextTop, &TWmRec::TextWidth,
     &TWmRec::TextHeight, &TWmRec::TextOpacity, false, 0, TextBox, DrawText, TextCover},
    {kImageItem, &TWmRec::ImageFile, &TWmRec::ImageLeft, &TWmRec::ImageTop, &TWmRec::ImageWidth,
     &TWmRec::ImageHeight, &TWmRec::ImageOpacity, true, 1, DrawnPictureBox, DrawImageItem,
     PictureCover},
};

const TWmKindRules* FindKind(int32_t kind) {
    for (const TWmKindRules& k : kKinds)
        if (k.Kind == kind) return &k;
    return nullptr;
}

QString ColorText(QRgb c) {
    // Alpha is masked off and the value is printed as six upper-case, zero-padded hex digits:
    // 0xff00800a gives "00800A".
    return QStringLiteral("%1").arg(c & 0xffffff, 6, 16, QChar('0')).toUpper();
}

// A colour field, read as RRGGBB.
engine::TField<TWmRec> Colour(const char* name, QRgb TWmRec::*member) {
    // The getter formats the colour as hex text instead of the raw number.
    return {
        name, [member](const TWmRec& r) { return engine::TFieldValue(ColorText(r.*member)); }, {}};
}
engine::TField<TWmRec> FontColour() {
    return {"Font.Color",
            [](const TWmRec& r) { return engine::TFieldValue(ColorText(r.Font.Color)); },
            {}};
}

const engine::TFieldTable<TWmRec>& ItemFields() {
    using W = TWmRec;
    using F = TWmFont;
    using engine::Field;
    // A function-local static, built once on first use.
    static const engine::TFieldTable<W> fields = {
        Field("Text", &W::Text),
        Field("Font.Name", &W::Font, &F::Name),
        Field("Font.Size", &W::Font, &F::Size),
        Field("Font.Style", &W::Font, &F::Style),
        FontColour(),
        Field("TextLeft", &W::TextLeft),
        Field("TextTop", &W::TextTop),
        Field("TextWidth", &W::TextWidth),
        Field("TextHeight", &W::TextHeight),
        Field("TextOpacity", &W::TextOpacity),
        Colour("BackColor", &W::BackColor),
        Field("HasBackground", &W::HasBackground),
        Field("ImageFile", &W::ImageFile),
        Field("ImageLeft", &W::ImageLeft),
        Field("ImageTop", &W::ImageTop),
        Field("ImageWidth", &W::ImageWidth),
        Field("ImageHeight", &W::ImageHeight),
        Field("ImageOpacity", &W::ImageOpacity),
        Field("Kind", &W::Kind),
        Field("StartSecond", &W::StartSecond),
        Field("EndSecond", &W::EndSecond),
    };
    return fields;
}

}  // namespace

const TWmKindRules& KindRules(int32_t kind) {
    const TWmKindRules* k = FindKind(kind);
    return k ? *k : kKinds[0];
}

bool HasContent(const TWmRec& item) {
    const TWmKindRules* k = FindKind(item.Kind);
    // Unlike KindRules there is no fallback: an unknown kind reports false even with text present.
    return k && !(item.*k->Content).isEmpty();
}

QStringList DescribeItem(const TWmRec& item, const QString& prefix) {
    // The default-constructed record is the baseline, so only fields that differ from it produce
    // lines.
    return ItemFields().Changed(item, {}, prefix, true);
}

}  // namespace fw::effects
