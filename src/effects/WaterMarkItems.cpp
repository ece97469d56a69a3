#include "effects/WaterMarkItems.h"

#include "effects/WaterMarkKinds.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw::effects {

int RoundToPixel(double value) {
    // NaN and infinities have no pixel, so they map to 0.
    if (!std::isfinite(value)) return 0;
    // Example: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);  // the default rounding: halves to even
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // The clamp happens in double before the conversion, because converting an out-of-range double
    // to int is undefined; 3e9 becomes INT_MAX.
    return int(std::clamp(r, lo, hi));
}

QList<TWmItemRow> RestoreItems(const QList<TWmRec>& marks) {
    QList<TWmItemRow> rows;
    rows.reserve(marks.size());
    for (const TWmRec& m : marks) {
        // An unknown kind falls back to the text rules, so the row's Kind (set below from
        // kind.Kind) becomes the text kind.
        const TWmKindRules& kind = KindRules(m.Kind);
        TWmItemRow row;
        row.Text = m.*kind.Content;
        row.Item.Font = m.Font;
        row.Item.BackColor = m.BackColor;
        row.Item.HasBackground = m.HasBackground;
        row.Item.ImageFile = m.ImageFile;
        row.Item.Kind = kind.Kind;
        row.Item.StartSecond = m.StartSecond;
        row.Item.EndSecond = m.EndSecond;
        row.Location = QRectF(m.*kind.Left, m.*kind.Top, m.*kind.Width, m.*kind.Height);
        row.Opacity = m.*kind.Opacity;
        rows.append(row);
    }
    return rows;
}

void WriteItem(const TWmItemRow& row, TWmRec& item) {
    const TWmKindRules& kind = KindRules(row.Item.Kind);
    const QRectF& r = row.Location;
    item.*kind.Left = RoundToPixel(r.left());
    item.*kind.Top = RoundToPixel(r.top());
    // Width and height come from the rounded edge distances, so a rectangle 10.4 to 20.6 wide is
    // written as left 10, width 10.
    item.*kind.Width = RoundToPixel(r.right() - r.left());
    item.*kind.Height = RoundToPixel(r.bottom() - r.top());
    // Opacity is forced into 0..255; 300 is stored as 255.
    item.*kind.Opacity = std::clamp(row.Opacity, 0, 255);
    item.Kind = kind.Kind;
    // What the row keeps of its own kind's fields.
    if (kind.Kind == kImageItem) {
        item.ImageFile = row.Item.ImageFile;
    } else {
        item.Text = row.Text;
        item.Font = row.Item.Font;
        item.BackColor = row.Item.BackColor;
        item.HasBackground = row.Item.HasBackground;
    }
    item.StartSecond = row.Item.StartSecond;
    item.EndSecond = row.Item.EndSecond;
}

TWmRec ItemOf(const TWmItemRow& row) {
    TWmRec item;
    WriteItem(row, item);
    return item;
}

void SaveItems(const QList<TWmItemRow>& rows, QList<TWmRec>& marks) {
    // Shrinking drops trailing records. Growing appends default records. Kept slots retain the
    // other kind's fields, because WriteItem never touches them.
    marks.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) WriteItem(rows[i], marks[i]);
}

QString WaterMarkCaption(const QString& sourceFile) {
    const QString head = QStringLiteral("Water Mark  ");
    // Paths shorter than 56 characters are kept whole.
    if (sourceFile.size() < 56) return head + sourceFile;
    const QString name = QFileInfo(sourceFile).fileName();
    // The extension is taken from the file name, not the path, so a dot in a folder name is
    // ignored; a name without a dot adds nothing.
    const qsizetype dot = name.lastIndexOf('.');
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    return head + sourceFile.left(50) + ".." + extension + "  ";
}

int32_t WholeSeconds(int64_t durationMicros) {
    if (durationMicros <= 0) return 0;
    // Division truncates: 90,999,999 µs gives 90 seconds.
    return int32_t(
        std::min<int64_t>(durationMicros / 1000000, std::numeric_limits<int32_t>::max()));
}

TSecondRange NewItemSeconds(int64_t durationMicros) {
    if (durationMicros <= 0) return {0, kEndOfSource};
    return {0, WholeSeconds(durationMicros)};
}

QRectF CentredOn(const QPointF& centre, const QSizeF& size) {
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                  size.height());
}

// Example: an edge of -20.4 rounds to -20; with minimum 0 that gives nullopt, and the layer stays
// put.
std::optional<double> EdgeFromSlider(double edge, int value, int minimum, int maximum) {
    const int rounded = RoundToPixel(edge);
    if (rounded < minimum || rounded > maximum) return std::nullopt;
    return double(value);
}

int RowGlyph(int32_t kind) {
    return KindRules(kind).Glyph;
}

int RowAfterDelete(int deleted, int remaining) {
    // Examples: deleting row 3 with 3 rows left selects row 2; deleting row 0 selects row 0;
    // deleting row 5 with 2 left selects min(4, 1) = 1.
    if (remaining <= 0) return -1;
    if (deleted > 0) return std::min(deleted - 1, remaining - 1);
    return 0;
}

QSize StandInPictureSize(const QList<TWmItemRow>& rows, QSize minimum) {
    QSize size = minimum;
    for (const TWmItemRow& row : rows) {
        const QRectF& r = row.Location;
        // Negative far edges count as 0, and ceil rounds up, so an edge at 99.2 needs 100 pixels.
        size = size.expandedTo(QSize(int(std::ceil(std::max(0.0, r.x() + r.width()))),
                                     int(std::ceil(std::max(0.0, r.y() + r.height())))));
    }
    return size;
}

int32_t LastItemSecond(const QList<TWmItemRow>& rows) {
    // Starting at 1 makes an empty list answer 1; kEndOfSource ends are skipped, so those items
    // count only by their start.
    int32_t last = 1;
    for (const TWmItemRow& row : rows) {
        last = std::max(last, row.Item.StartSecond);
        if (row.Item.EndSecond != kEndOfSource) last = std::max(last, row.Item.EndSecond);
    }
    return last;
}

}  // namespace fw::effects
