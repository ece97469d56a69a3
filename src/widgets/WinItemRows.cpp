/*
 * Paints each watermark list row by hand: a framed fill for the selected row or a light fill, the
 * kind's 16x16 glyph centred vertically, then the display text cut to the width left. Glyph draws
 * the two glyphs into pixmaps once, and every paint reuses them.
 */
#include "widgets/WinItemRows.h"

#include "effects/WaterMarkItems.h"
#include "widgets/WinListLook.h"

#include <QPainter>
#include <QPixmap>

namespace fw {

namespace {

QPixmap Glyph(int index) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {  // a text item: a letter on a page
        g.setPen(QColor(90, 90, 90));
        g.setBrush(Qt::white);
        // The half-pixel offsets put the one-pixel outline on pixel centres, so antialiasing keeps
        // it sharp.
        g.drawRect(QRectF(1.5, 1.5, 13, 13));
        QFont f;
        f.setPixelSize(12);
        f.setBold(true);
        g.setFont(f);
        g.setPen(QColor(30, 60, 160));
        g.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, "A");
    } else {  // a picture item: hills under a sun
        g.setPen(QColor(90, 90, 90));
        g.setBrush(QColor(200, 225, 250));
        g.drawRect(QRectF(1.5, 2.5, 13, 11));
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(240, 190, 40));
        g.drawEllipse(QPointF(10.5, 6), 1.8, 1.8);
        g.setBrush(QColor(60, 140, 60));
        QPolygonF hills;
        hills << QPointF(2, 13) << QPointF(6, 7.5) << QPointF(9, 11) << QPointF(11, 9)
              << QPointF(14, 13);
        g.drawPolygon(hills);
    }
    return p;
}

}  // namespace

QSize TItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

void TItemRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect r = option.rect;
    // Selection, not keyboard focus, chooses the focused look.
    const bool focused = option.state.testFlag(QStyle::State_Selected);
    p->save();
    if (focused) {
        p->fillRect(r, Qt::white);
        // White first, then the fill inset by 2 and the frame inset by 1, leaving a white edge
        // outside the frame.
        p->fillRect(r.adjusted(2, 2, -2, -2), kFocusRowFill);
        p->setPen(kFocusRowFrame);
        p->drawRect(r.adjusted(1, 1, -2, -2));
    } else {
        p->fillRect(r, QColor(246, 247, 248));
    }
    const QRect inner = r.adjusted(3, 0, -3, 0);
    // Static, so both glyphs are drawn only on the first paint.
    static const QPixmap glyphs[2] = {Glyph(0), Glyph(1)};
    // The index from effects::RowGlyph selects from glyphs, which holds two entries: 0 the text
    // glyph, 1 the picture glyph.
    const int glyph = effects::RowGlyph(index.data(kKindRole).toInt());
    // In a 24-pixel row the glyph starts (24 - 16) / 2 = 4 pixels down.
    p->drawPixmap(inner.left() + 1, r.top() + (r.height() - 16) / 2, glyphs[glyph]);
    // 19 skips the 1-pixel gap, the 16-pixel glyph and 2 more.
    const QRect textArea(inner.left() + 19, r.top(), inner.width() - 19, r.height());
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, textArea.width() - 2);
    if (!focused) {
        const QRect ink =
            option.fontMetrics.boundingRect(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
        // Only the text's bounding box, clipped to the area, is tinted, so the tint hugs the text
        // rather than filling the row.
        p->fillRect(ink & textArea, QColor(229, 236, 248));
    }
    p->setPen(Qt::black);
    p->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p->restore();
}

}  // namespace fw
