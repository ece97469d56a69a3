// The look of the watermark item list's rows, 24 pixels high: the focused
// row in the shared focus colours, the others light with a tinted
// background behind their text; the glyph of the row's item kind (a letter
// on a page for a text, hills under a sun for a picture), then the row's
// text on one line, cut with an ellipsis. Interface thread only.
#pragma once

#include <QStyledItemDelegate>

namespace fw {

class TItemRowDelegate : public QStyledItemDelegate {
  public:
    // The data role that holds a row's item kind (effects::TWmKind).
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kRowHeight = 24;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace fw
