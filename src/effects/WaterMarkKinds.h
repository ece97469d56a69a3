// What is particular to each kind of watermark item, written once: the
// fields of TWmRec that hold what it shows, its place, size and opacity,
// whether it draws a picture file, where it lands in a frame and how it is
// drawn, and the glyph of its row. The conversion's per-frame handler, the
// editor's rows and layers and the command line all ask here, so a new kind
// is its fields in TWmRec, its row in this table and its own controls.
// Also here: the record's fields as "Field=value" lines.
#pragma once

#include "effects/WaterMark.h"

#include <QImage>
#include <QRect>
#include <QStringList>

namespace fw::effects {

struct TWmKindRules {
    TWmKind Kind;
    // What the item shows: a text item's text, an image item's picture
    // file. It is the editor's row text; an item without it draws nothing.
    QString TWmRec::*Content;
    // The item's box in frame pixels and its opacity (0..255).
    int32_t TWmRec::*Left;
    int32_t TWmRec::*Top;
    int32_t TWmRec::*Width;
    int32_t TWmRec::*Height;
    int32_t TWmRec::*Opacity;
    // The content names a BMP picture that is loaded before drawing.
    bool DrawsPicture;
    // The glyph before the item's row in the editor's list.
    int Glyph;
    // Where the item lands in a frame, before clipping; `picture` is the
    // loaded picture of a kind that draws one (null otherwise).
    QRect (*Box)(const TWmRec& item, const QImage& picture);
    // Draws the item into a 24-bit frame.
    void (*Draw)(QImage& frame, const TWmRec& item, const QImage& picture);
    // The part `visible` of its box (frame pixels) as it covers the frame:
    // premultiplied ARGB whose alpha is how much of each pixel it covers
    // before the opacity (what a scaled frame gets, see ItemSprite.h).
    QImage (*Cover)(const TWmRec& item, const QImage& picture, const QRect& visible);
};

// The rules of a kind; an unknown kind gets the text item's.
const TWmKindRules& KindRules(int32_t kind);
// Whether the item is of a known kind and has something to show.
bool HasContent(const TWmRec& item);

// "Field=value" lines, each name after `prefix`, for the fields that differ
// from a new item's (colours as RRGGBB, flags 1/0).
QStringList DescribeItem(const TWmRec& item, const QString& prefix);

}  // namespace fw::effects
