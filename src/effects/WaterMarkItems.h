// The rules of the effects editor's item list, without a window: the rows and
// what they hold, loading them from a task's watermark items and writing them
// back, the caption, the new item's range, the position sliders' limits and
// the row selected after a deletion.
//
// A row's layer in the editor's view sits at the same index in the view's
// layer stack as the row in the list, so the stack is always the drawing
// order of the conversion (row 0 drawn first, at the bottom).
#pragma once

#include "effects/WaterMark.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace fw::effects {

// The editor's twin of TWmRec for one row: what the row keeps of its item.
// Place, size and opacity belong to the row's layer (TWmItemRow).
struct TWmItemRec {
    TWmFont Font;
    QRgb BackColor = qRgb(0, 128, 0);
    bool HasBackground = true;
    QString ImageFile;
    int32_t Kind = kTextItem;
    int32_t StartSecond = 0;
    int32_t EndSecond = 0;

    bool operator==(const TWmItemRec&) const = default;
};

struct TWmItemRow {
    QString Text;  // the row's text: the item's text, or the picture's full path
    TWmItemRec Item;
    QRectF Location;    // the layer's place and size, frame pixels
    int Opacity = 125;  // the layer's opacity, 0..255

    bool operator==(const TWmItemRow&) const = default;
};

// Rounding of layer places to frame pixels: nearest, halves to even.
int RoundToPixel(double value);

// One row per item, in drawing order. Every item gets its row and keeps its
// data, a text item with a blank text and a picture whose file has gone
// included, so that writing the rows back loses nothing.
QList<TWmItemRow> RestoreItems(const QList<TWmRec>& marks);

// Writes one row into an item: the fields of the row's kind, its kind and its
// seconds; fields of the other kind are left as the slot had them.
void WriteItem(const TWmItemRow& row, TWmRec& item);
// The item a row stands for, as the conversion will draw it.
TWmRec ItemOf(const TWmItemRow& row);

// Replaces the items with the rows: slot i keeps what it had of the other
// kind, slots beyond the rows are dropped.
void SaveItems(const QList<TWmItemRow>& rows, QList<TWmRec>& marks);

// The dialog's caption for a source file: "Water Mark  " and the path; a
// path of 56 characters or more is cut to its first 50, ".." and its
// extension (with the dot), followed by two spaces.
QString WaterMarkCaption(const QString& sourceFile);

// A new item's seconds: 0 to the source's whole seconds. A source whose
// length is unknown (0) gives an item shown up to its end.
struct TSecondRange {
    int32_t Start = 0;
    int32_t End = 0;
};
TSecondRange NewItemSeconds(int64_t durationMicros);
// The range bar's maximum for a source: its whole seconds.
int32_t WholeSeconds(int64_t durationMicros);

// A new layer's place: size centred on the frame point.
QRectF CentredOn(const QPointF& centre, const QSizeF& size);

// A position slider moved to `value`: the layer's edge (left or top) moves
// there when the edge, rounded, lies within the slider's range; otherwise
// (an item dragged off the picture) it stays where it is.
std::optional<double> EdgeFromSlider(double edge, int value, int minimum, int maximum);

// The row selected after `deleted` was removed: the row above, or row 0 when
// the first row went and rows remain; -1 when none remain.
int RowAfterDelete(int deleted, int remaining);

// The picture that stands in for a source that cannot be played: from the
// origin to the farthest right and bottom edge of the rows' places, at least
// `minimum`, so that every item is shown where it is kept.
QSize StandInPictureSize(const QList<TWmItemRow>& rows, QSize minimum);

// The last second the rows' items are shown (at least 1); items shown to the
// source's end count with their start.
int32_t LastItemSecond(const QList<TWmItemRow>& rows);

// The glyph drawn before a row: 0 for a text item, 1 for a picture.
int RowGlyph(int32_t kind);

}  // namespace fw::effects
