/*
 * Shows the task list as a report-style tree view. A table model reads each task row for the
 * caption, lengths, destination and progress columns. The view paints every row itself, with its
 * own check box, focus colours and red progress text for failed rows. The view never changes a
 * check: a click or double click on the box, or Space, only emits checkClicked with the row. Drags
 * are accepted only when they carry at least one name that FileNameOfUrl yields, and those names
 * go out through filesDropped.
 */
#include "app/WinTaskList.h"

#include "widgets/WinListLook.h"

#include "jobs/TaskList.h"
#include "platform/FileNames.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace fw {

namespace {

// These are the focus row's fill and frame while the view lacks keyboard focus; kFocusRowFill and
// kFocusRowFrame are used while it has focus.
const QColor kFocusFillNoFocus(229, 236, 248);
const QColor kFocusFrameNoFocus(152, 181, 226);
// drawRow starts column 0's text this many pixels right of the column's left edge, past the
// 12-pixel box drawn at left+2.
constexpr int kCheckAreaWidth = 18;  // the caption starts after the check box

// Rows a little taller than the text, as in a report list.
class TRowHeightDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the base width and sets the height to the font's line height plus 6, so a 14-pixel
    // font gives 20-pixel rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     option.fontMetrics.height() + 6);
    }
};

}  // namespace

// ---------------------------------------------------------------- model

TTaskItemModel::TTaskItemModel(TaskListModel& tasks, QObject* parent)
    : QAbstractTableModel(parent), tasks_(tasks) {}

int TTaskItemModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: only the invisible root has children, one per task.
    return parent.isValid() ? 0 : tasks_.Count();
}

int TTaskItemModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // There is either one caption column or every caption from ColumnCaptions; data gives text for
    // columns 0 to 4 only.
    return ColumnsShown() ? int(TaskListModel::ColumnCaptions().size()) : 1;
}

bool TTaskItemModel::ColumnsShown() const {
    // Columns show when the task list has them, or while the list is empty and startColumns_ is
    // set.
    return tasks_.HasColumns() || (startColumns_ && tasks_.IsEmpty());
}

QVariant TTaskItemModel::data(const QModelIndex& index, int role) const {
    // An index past the task list's count gives an empty QVariant instead of reading Row().
    if (!index.isValid() || index.row() >= tasks_.Count()) return {};
    const TTaskRow& row = tasks_.Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case 0:
                    return platform::DisplayFileName(row.Caption);
                case 1:
                    return row.Length;
                case 2:
                    return row.TrimmedLength;
                case 3:
                    return platform::DisplayFileName(row.Destination);
                case 4:
                    return row.Progress;
            }
            return {};
        case Qt::CheckStateRole:
            if (index.column() == 0) return row.Checked ? Qt::Checked : Qt::Unchecked;
            return {};
        // drawRow reads this role to paint a failed row's column 4 in red; a row counts as failed
        // when its FailReason is not empty.
        case kFailedRole:
            return !row.FailReason.isEmpty();
        case Qt::ToolTipRole:
            // A failure reason becomes the tooltip in every column; without one, only the caption
            // column has a tooltip.
            if (!row.FailReason.isEmpty()) return platform::DisplayFileName(row.FailReason);
            return index.column() == 0 ? QVariant(platform::DisplayFileName(row.Caption))
                                       : QVariant();
    }
    return {};
}

QVariant TTaskItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const QStringList& captions = TaskListModel::ColumnCaptions();
    // Sections past the captions, and every section in the single-column layout, get no header
    // text.
    return ColumnsShown() && section < captions.size() ? QVariant(captions[section]) : QVariant();
}

void TTaskItemModel::Reload() {
    // A full reset makes the view fetch the row and column counts again, and the column count
    // changes when ColumnsShown flips.
    beginResetModel();
    endResetModel();
}

void TTaskItemModel::RowChanged(int row) {
    // Rows out of range are ignored; otherwise the whole row, from the first column to the last,
    // is marked changed so drawRow repaints it.
    if (row < 0 || row >= tasks_.Count()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---------------------------------------------------------------- view

TTaskListView::TTaskListView(QWidget* parent) : QTreeView(parent) {
    setObjectName("lvFiles");
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setItemDelegate(new TRowHeightDelegate(this));
    // Headers neither sort nor move, so columns stay in the order that data and drawRow index by
    // number.
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}

int TTaskListView::RowAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

QRect TTaskListView::CheckBoxRect(int row) const {
    const QRect r = visualRect(model()->index(row, 0));
    // The box is placed from the header's column 0 position, which follows horizontal scrolling,
    // not from the cell's own left.
    const int left = header()->sectionViewportPosition(0);
    // 12 pixels square, centred in the row whatever the font makes its height.
    const int side = std::min(12, r.height() - 4);
    // In a 20-pixel row the side is 12 and top is r.top()+4; in a 14-pixel row the side shrinks to
    // 10 and top to r.top()+2, while the width stays 12.
    const int top = r.top() + (r.height() - side) / 2;
    return QRect(left + 2, top, 12, side);
}

void TTaskListView::drawRow(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    const QRect r = option.rect;
    // A row counts as focused only when it is both current and selected, so clearing the selection
    // removes its highlight.
    const bool focused = currentIndex().isValid() && currentIndex().row() == row &&
                         selectionModel()->isRowSelected(row, QModelIndex());
    const bool withFocus = hasFocus();

    p->save();
    // The fill is the focus colour for the focused row, else OddRowTint's colour for odd rows when
    // that callback is set, else white.
    QColor fill = Qt::white;
    if (focused)
        fill = withFocus ? kFocusRowFill : kFocusFillNoFocus;
    else if (row % 2 == 1 && OddRowTint)
        fill = OddRowTint();
    // The fill is inset one pixel at each side, as is the focus frame drawn after the cells.
    p->fillRect(r.adjusted(1, 0, -1, 0), fill);

    const QAbstractItemModel* m = model();
    const int columns = m->columnCount();
    p->setPen(option.palette.color(QPalette::Text));
    for (int c = 0; c < columns; ++c) {
        const int left = header()->sectionViewportPosition(c);
        // With the header hidden, the single column spans the viewport width.
        const int width = header()->isHidden() ? viewport()->width() : header()->sectionSize(c);
        QRect cell(left, r.top(), width, r.height());
        const QString text = m->index(row, c).data(Qt::DisplayRole).toString();
        if (c == 0) {
            const bool checked = m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            p->save();
            p->setRenderHint(QPainter::Antialiasing, true);
            QPen pen(Qt::black, 2);
            pen.setJoinStyle(Qt::MiterJoin);
            p->setPen(pen);
            const QRect b = CheckBoxRect(row);
            // The half-pixel inset keeps the 2-pixel pen's stroke inside the box rectangle.
            p->drawRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5));
            if (checked) {
                // The tick spans x from left+4 to left+11 and y from the box top +3 to +9, inside
                // the 12-pixel-wide box that starts at left+2.
                const QPointF tick[3] = {QPointF(left + 4, b.top() + 4),
                                         QPointF(left + 6, b.top() + 9),
                                         QPointF(left + 11, b.top() + 3)};
                p->drawPolyline(tick, 3);
            }
            p->restore();
            cell.setLeft(left + kCheckAreaWidth);
        }
        // Each cell gets three pixels of padding on each side before its text is elided.
        cell.adjust(3, 0, -3, 0);
        // A failed row's "Progress" stands out.
        const bool failedCell =
            c == 4 && m->index(row, 0).data(TTaskItemModel::kFailedRole).toBool();
        p->setPen(failedCell ? QColor(192, 0, 0) : option.palette.color(QPalette::Text));
        // Text is elided to the padded width, so a long name ends in an ellipsis instead of
        // running into the next column.
        const QString shown = p->fontMetrics().elidedText(text, Qt::ElideRight, cell.width());
        p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

    if (focused) {
        p->setPen(withFocus ? kFocusRowFrame : kFocusFrameNoFocus);
        p->setBrush(Qt::NoBrush);
        // The -2 and -1 keep the outline's right and bottom edges inside the row's rectangle.
        p->drawRect(r.adjusted(1, 0, -2, -1));
    }
    p->restore();
}

void TTaskListView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos);
    if (row < 0) {
        // A press on empty space leaves no row selected.
        clearSelection();
        setCurrentIndex(QModelIndex());
        // A right click on empty space still emits rightClicked, with no current row.
        if (event->button() == Qt::RightButton)
            emit rightClicked(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // The base class selects the row before either signal is emitted.
    QTreeView::mousePressEvent(event);
    // The hit area is the check box grown by one pixel on each side.
    if (event->button() == Qt::LeftButton && CheckBoxRect(row).adjusted(-1, -1, 1, 1).contains(pos))
        emit checkClicked(row);
    if (event->button() == Qt::RightButton) {
        // The clicked row is made current before rightClicked is emitted.
        setCurrentIndex(model()->index(row, 0));
        emit rightClicked(event->globalPosition().toPoint());
    }
}

void TTaskListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos);
    // Two quick clicks on a check box are two check clicks, not a play request.
    if (row >= 0 && CheckBoxRect(row).adjusted(-1, -1, 1, 1).contains(pos)) {
        emit checkClicked(row);
        event->accept();
        return;
    }
    // A double click anywhere else, including empty space, emits rowDoubleClicked, which carries
    // no row.
    event->accept();
    emit rowDoubleClicked();
}

void TTaskListView::keyPressEvent(QKeyEvent* event) {
    // Space sends checkClicked for the current row; other keys keep the tree view's navigation.
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        emit checkClicked(currentIndex().row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Collects the names FileNameOfUrl yields for the drag's URLs and drops the empty ones; the list
// is empty for null data or data with no URLs.
QStringList LocalFilesOf(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    // The URLs keep the names' bytes, which need not be UTF-8.
    for (const QUrl& url : mime->urls())
        if (const QString file = platform::FileNameOfUrl(url); !file.isEmpty()) files << file;
    return files;
}

void TTaskListView::dragEnterEvent(QDragEnterEvent* event) {
    // Both enter and move check the data again, so a drag with no usable name is shown as refused.
    if (!LocalFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaskListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaskListView::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFilesOf(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(files);
}

}  // namespace fw
