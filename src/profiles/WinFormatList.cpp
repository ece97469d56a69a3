/*
 * Runs a format drop-down made of a read-only box that acts as a button, an arrow button and a
 * hand-painted scrolling list, all driven by one controller that owns the FormatListModel. The box
 * and the list do no work of their own: they pass mouse and key input to the controller's
 * handlers, and the list reads the controller's model whenever it paints or hit-tests. Those
 * handlers change the model, size and place the list, and ask for a repaint. An application-wide
 * event filter closes the list when the left button is pressed outside this drop-down's own
 * controls, and the list also closes when the application stops being active.
 */
#include "profiles/WinFormatList.h"

#include "widgets/WinListLook.h"

#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace fw {

namespace {

const QColor kListBackground(246, 247, 248);
const QColor kEntryText(0, 0, 128);
// Taken from the model, so the list's hit tests, row rectangles and scroll range all use the same
// row height as the model's own height sums.
constexpr int kRowHeight = FormatListModel::kRowHeight;

}  // namespace

// ---------------------------------------------------------------- format box

TFormatBox::TFormatBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);  // read-only: no caret; a click opens the list instead
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextMargins(4, 2, 0, 0);
}

// The box is a button in disguise: presses do not select text.
void TFormatBox::mousePressEvent(QMouseEvent* event) {
    // Accepting the press without passing it to QLineEdit means a press neither selects text nor
    // moves a caret.
    event->accept();
}

void TFormatBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release that ends a double click is not a click of its own.
    if (afterDoubleClick_) {
        afterDoubleClick_ = false;
        return;
    }
    // Only a release that lands inside the box counts as a click, so dragging off the box before
    // releasing cancels it, as it would on a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TFormatBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // Qt sends press, release, double click and then release, so the first release has already
    // emitted clicked; this flag stops the last release from emitting it a second time.
    afterDoubleClick_ = true;
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void TFormatBox::keyPressEvent(QKeyEvent* event) {
    // Modifiers are not checked, so Alt+Down also asks for the list; every other key, Tab
    // included, goes on to QLineEdit.
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
        case Qt::Key_F4:
            event->accept();
            emit listWanted();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- list

TFormatListBox::TFormatListBox(TFormatDropDown& owner, QWidget* parent)
    : QAbstractScrollArea(parent), owner_(owner) {
    setObjectName("lst1");
    // Tracking is switched on for the viewport as well, so moves without a pressed button reach
    // mouseMoveEvent and the row under the pointer is highlighted.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each scroll-bar arrow step moves the list by exactly one row.
    verticalScrollBar()->setSingleStep(kRowHeight);
    QPalette p = palette();
    p.setColor(QPalette::Base, kListBackground);
    p.setColor(QPalette::Window, kListBackground);
    p.setColor(QPalette::WindowText, kFocusRowFrame);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    // The list starts hidden; only ToggleOpen shows it.
    hide();
}

int TFormatListBox::RowAt(const QPoint& pos) const {
    // Negative y is rejected here because integer division truncates toward zero: with 20-pixel
    // rows, y = -5 would otherwise give row 0.
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width()) return -1;
    // Worked example with 20-pixel rows: scroll value 30 and y 15 give (15 + 30) / 20 = row 2. A
    // point below the last row gives -1.
    const int row = (pos.y() + verticalScrollBar()->value()) / kRowHeight;
    return row < owner_.Model().RowCount() ? row : -1;
}

QRect TFormatListBox::RowRect(int row) const {
    // Subtracting the scroll value means a row that is partly scrolled away has a negative top.
    return QRect(0, row * kRowHeight - verticalScrollBar()->value(), viewport()->width(),
                 kRowHeight);
}

void TFormatListBox::UpdateScrollRange() {
    const int total = owner_.Model().RowCount() * kRowHeight;
    // Worked example: 12 rows of 20 pixels (240) in a 200-pixel viewport give a range of 0..40.
    // When the rows fit, the range is 0..0. A page step is one viewport height.
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void TFormatListBox::EnsureVisible(int row) {
    if (row < 0) return;
    const QRect r = RowRect(row);
    // A row above the view is scrolled to the top edge, and a row below it to the bottom edge.
    // Example: row 11 in a 200-pixel view gives 12*20-200 = 40. A row that is already fully
    // visible does not move the list.
    if (r.top() < 0)
        verticalScrollBar()->setValue(row * kRowHeight);
    else if (r.bottom() >= viewport()->height())
        verticalScrollBar()->setValue((row + 1) * kRowHeight - viewport()->height());
}

void TFormatListBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range depends on the viewport height, so it has to be worked out again after
    // every resize.
    UpdateScrollRange();
}

void TFormatListBox::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(viewport()->rect(), kListBackground);
    const FormatListModel& model = owner_.Model();
    QFont normal = font();
    QFont bold = font();
    bold.setBold(true);
    // Painting starts at the first row the scroll value reaches and stops at the first row whose
    // top lies below the viewport.
    const int first = std::max(0, verticalScrollBar()->value() / kRowHeight);
    for (int row = first; row < model.RowCount(); ++row) {
        QRect r = RowRect(row);
        if (r.top() >= viewport()->height()) break;
        const auto& item = model.RowAt(row);
        // The current row, which is the hovered row or the keyboard row, gets an inset fill and a
        // frame one pixel in; every other row gets the plain background.
        if (row == model.CurrentRow()) {
            p.fillRect(r.adjusted(2, 2, -2, -2), kFocusRowFill);
            r = r.adjusted(1, 1, -1, -1);
            p.setPen(kFocusRowFrame);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p.fillRect(r, kListBackground);
        }
        const int x = r.left() + 3;
        const int y = r.top();
        const int textHeight = kRowHeight - 2;
        // A category row shows its collapse glyph, then its category icon centred in height, then
        // bold text from x+45. An entry row shows only its text from x+25, in gray when the model
        // reports the entry as undefined.
        if (item.info.IsCategory) {
            const QSize icon(16, 16);
            owner_.CollapseGlyph(item.info.Collapsed).paint(&p, QRect(QPoint(x + 1, y + 1), icon));
            const int iconTop = r.top() + (r.height() - 20) / 2 - 1;
            owner_.CategoryIcon(item.info.Code).paint(&p, QRect(x + 20, iconTop, 20, 20));
            p.setFont(bold);
            p.setPen(Qt::black);
            p.drawText(QRect(x + 45, y + 1, r.right() - x - 45, textHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, item.text);
        } else {
            p.setFont(normal);
            p.setPen(model.EntryDefined(row) ? kEntryText : QColor(Qt::gray));
            p.drawText(QRect(x + 25, y + 1, r.right() - x - 25, textHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, item.text);
        }
    }
}

void TFormatListBox::mousePressEvent(QMouseEvent* event) {
    // Choosing and category toggling happen on the press, not on the release.
    owner_.lst1MouseDown(event->button(), event->position().toPoint());
    event->accept();
}

void TFormatListBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // By the time of the release, a press on an entry may already have closed the list; only a
    // list that is still visible is resized.
    if (isVisible()) owner_.lst1Click();
}

void TFormatListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    owner_.lst1DblClick(event->position().toPoint());
    event->accept();
}

void TFormatListBox::mouseMoveEvent(QMouseEvent* event) {
    owner_.lst1MouseMove(event->position().toPoint());
}

void TFormatListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            // Any other key, such as Page Up, falls through to the scroll area's default handling.
            owner_.lst1KeyDown(event->key());
            event->accept();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- controller

TFormatDropDown::TFormatDropDown(Mode mode, QWidget* parent, QWidget* listParent)
    : QObject(parent), mode_(mode), listParent_(listParent) {
    // The box and the arrow button belong to parent. The list belongs to listParent, so it can lie
    // over other controls of that window.
    edt1 = new TFormatBox(parent);
    edt1->setObjectName("edt1");
    imgbtn1 = new QToolButton(parent);
    imgbtn1->setObjectName("imgbtn1");
    imgbtn1->setIcon(QIcon(":/icons/dropdown.png"));
    imgbtn1->setFocusPolicy(Qt::TabFocus);
    imgbtn1->setAutoRaise(false);
    lst1 = new TFormatListBox(*this, listParent);

    // Category icons are indexed by category code; for a code outside 0..2, CategoryIcon returns
    // an empty icon.
    for (int i = 0; i < 3; ++i)
        categoryIcons_.append(QIcon(QString(":/icons/category%1.png").arg(i)));
    glyphCollapsed_ = QIcon(":/icons/collapsed.png");
    glyphExpanded_ = QIcon(":/icons/expanded.png");

    QPalette p = edt1->palette();
    p.setColor(QPalette::Base, kListBackground);
    edt1->setPalette(p);

    connect(edt1, &TFormatBox::clicked, this, [this] { edt1Click(); });
    connect(edt1, &TFormatBox::doubleClicked, this, [this] { edt1DblClick(); });
    connect(edt1, &QLineEdit::textChanged, this, [this] { edt1Change(); });
    connect(imgbtn1, &QToolButton::clicked, this, [this] { imgbtn1Click(); });
    // listWanted only opens the list; calling ToggleOpen on an open list would close it instead.
    connect(edt1, &TFormatBox::listWanted, this, [this] {
        if (!IsOpen()) imgbtn1Click();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) ApplicationEvents1Deactivate();
    });
    // The filter sees presses anywhere in the program, including presses in the other window's
    // drop-down; OwnsWidget tells the two apart.
    qApp->installEventFilter(this);
}

TFormatDropDown::~TFormatDropDown() {
    // The filter is removed here so the application never calls into a destroyed controller.
    qApp->removeEventFilter(this);
}

void TFormatDropDown::SetBoxGeometry(const QRect& box) {
    // The arrow button is a square whose side is the box height. Example: box (110,43,331,22)
    // gives edt1 a width of 309 and places the button at x 419 with a width of 22.
    const int arrow = box.height();
    edt1->setGeometry(box.adjusted(0, 0, -arrow, 0));
    imgbtn1->setGeometry(box.right() - arrow + 1, box.top(), arrow, box.height());
}

bool TFormatDropDown::IsOpen() const {
    return lst1->isVisible();
}

int TFormatDropDown::ListLimit() const {
    return mode_ == Mode::MainWindow ? FormatListModel::kMainListLimit
                                     : FormatListModel::kDialogListLimit;
}

QIcon TFormatDropDown::CategoryIcon(int category) const {
    return category >= 0 && category < categoryIcons_.size() ? categoryIcons_[category] : QIcon();
}

QIcon TFormatDropDown::CollapseGlyph(bool collapsed) const {
    return collapsed ? glyphCollapsed_ : glyphExpanded_;
}

void TFormatDropDown::SetBoxText(const QString& text) {
    // Setting the same text again is skipped, so textChanged, and with it FormatBoxChanged, fires
    // only on a real change. Moving the cursor to 0 shows the start of a long name.
    if (edt1->text() != text) edt1->setText(text);
    edt1->setCursorPosition(0);
}

void TFormatDropDown::BuildFormatList() {
    lst1->hide();
    // The format file is held in a local for as long as Build uses the pointer to it. The main
    // window takes its height from BuildHeightMain; the dialog takes it from the row limit.
    const IniFile format = FormatIni();
    model_.Build(SettingsIni(), &format);
    if (mode_ == Mode::MainWindow)
        SizeAndPlace(model_.BuildHeightMain());
    else
        SizeAndPlace(model_.ListHeight(ListLimit()));
    SetBoxText(model_.BoxText());
    lst1->UpdateScrollRange();
    lst1->viewport()->update();
}

bool TFormatDropDown::SaveFormatListState() const {
    IniFile settings = SettingsIni();
    return model_.SaveFormatListState(settings);
}

// The main window's list opens upward over the file list, its bottom edge just
// below the top of the box; the dialog's list opens downward.
void TFormatDropDown::SizeAndPlace(int height) {
    // listParent_ is a QPointer, so once that widget is destroyed nothing is placed.
    if (!listParent_) return;
    const QPoint boxTopLeft = edt1->mapTo(listParent_, QPoint(0, 0));
    // The list is as wide as the box and the arrow button together.
    const int width = imgbtn1->geometry().right() - edt1->geometry().left() + 1;
    int top;
    // Example: in the dialog the box top is at 43 and its height is 22, so the list top is 64 and
    // overlaps the box's bottom pixel. In the main window the list's bottom row sits one pixel
    // into the box.
    if (mode_ == Mode::MainWindow)
        top = boxTopLeft.y() + 1 - height;
    else
        top = boxTopLeft.y() + edt1->height() - 1;
    // The top is clamped at 0, so a list that is too tall to open upward starts at the parent's
    // top edge instead.
    lst1->setGeometry(boxTopLeft.x(), std::max(0, top), width, height);
    lst1->UpdateScrollRange();
}

void TFormatDropDown::ToggleOpen(Opener opener) {
    if (IsOpen()) {
        CloseList();
        return;
    }
    QString name;
    if (mode_ == Mode::MainWindow) {
        // In the main window the stored FormatName is shown in the box for every opener except a
        // box click. The dialog uses its own profile instead. In both cases the model then makes
        // the matching row current.
        name = SettingsIni().ReadString("settings", "FormatName",
                                        FormatListModel::DefaultFormatName());
        if (opener != Opener::BoxClick) SetBoxText(name);
    } else {
        name = DialogProfileName;
    }
    model_.SelectText(name);
    // When opened by a double click, the list keeps the size and place it last had.
    if (opener != Opener::BoxDoubleClick) SizeAndPlace(model_.ListHeight(ListLimit()));
    lst1->show();
    lst1->raise();
    lst1->setFocus(Qt::PopupFocusReason);
    lst1->EnsureVisible(model_.CurrentRow());
    // After a main-window box click, the pointer jumps to the centre of the current row, so hot
    // tracking starts on that row and does not move to another one.
    if (mode_ == Mode::MainWindow && opener == Opener::BoxClick && model_.CurrentRow() >= 0) {
        const QRect r = lst1->RowRect(model_.CurrentRow());
        QCursor::setPos(lst1->viewport()->mapToGlobal(r.center()));
    }
    lst1->viewport()->update();
}

void TFormatDropDown::edt1Click() {
    ToggleOpen(Opener::BoxClick);
}
void TFormatDropDown::edt1DblClick() {
    ToggleOpen(Opener::BoxDoubleClick);
}
void TFormatDropDown::imgbtn1Click() {
    ToggleOpen(Opener::Arrow);
}

void TFormatDropDown::CloseList() {
    // The keyboard goes back to the box it came from.
    if (lst1->hasFocus() && edt1->isVisible()) edt1->setFocus(Qt::OtherFocusReason);
    lst1->hide();
}

void TFormatDropDown::lst1MouseDown(Qt::MouseButton button, const QPoint& pos) {
    const int row = lst1->RowAt(pos);
    if (row < 0) return;
    const TItemInfo info = model_.RowAt(row).info;
    if (info.IsCategory) {
        // A category toggles only when the press falls left of kToggleZone, the glyph area; a
        // press elsewhere on a category row does nothing.
        if (pos.x() < FormatListModel::kToggleZone) {
            model_.ToggleCategory(row);
            lst1->UpdateScrollRange();
            lst1->viewport()->update();
        }
        return;
    }
    // An entry the format file does not define cannot be chosen.
    if (!model_.EntryDefined(row)) return;
    const QString name = model_.RowAt(row).text;
    // The main window writes the choice to the settings. The dialog only adopts a choice that
    // ChooseEntryInDialog returns. Either way the list closes and EntryChosen is emitted.
    if (mode_ == Mode::MainWindow) {
        IniFile settings = SettingsIni();
        model_.ChooseEntryInMainWindow(row, settings);
        SetBoxText(name);
    } else if (const auto choice = model_.ChooseEntryInDialog(row)) {
        DialogProfileName = choice->name;
        DialogProfileCode = choice->codeText;
        SetBoxText(name);
    }
    CloseList();
    emit EntryChosen(name, info.Code);
}

void TFormatDropDown::lst1DblClick(const QPoint& pos) {
    const int row = lst1->RowAt(pos);
    // A double click anywhere on a category row toggles it; lst1Click then resizes the list to the
    // new number of rows.
    if (row < 0 || !model_.RowAt(row).info.IsCategory) return;
    model_.ToggleCategory(row);
    lst1->UpdateScrollRange();
    lst1->viewport()->update();
    lst1Click();
}

void TFormatDropDown::lst1MouseMove(const QPoint& pos) {
    const int row = lst1->RowAt(pos);
    // A point outside every row leaves the current row as it was.
    if (row >= 0 && row != model_.CurrentRow()) {
        model_.SetCurrentRow(row);
        lst1->viewport()->update();
    }
}

void TFormatDropDown::lst1Click() {
    if (!IsOpen()) return;
    // Collapsing or expanding a category changes the number of rows, so the height is taken again
    // from the model.
    SizeAndPlace(model_.ListHeight(ListLimit()));
    lst1->viewport()->update();
}

// Keys for those who do not use the mouse: arrows move, Enter or Space
// chooses an entry or toggles a category, Escape closes.
void TFormatDropDown::lst1KeyDown(int key) {
    const int current = model_.CurrentRow();
    if (key == Qt::Key_Escape) {
        CloseList();
        // Activates the window that holds the box.
        edt1->window()->activateWindow();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Example: with no current row (-1), both Up and Down give row 0; Down on the last row
        // stays on the last row.
        const int next = std::clamp(current + (key == Qt::Key_Up ? -1 : 1), 0,
                                    std::max(0, model_.RowCount() - 1));
        model_.SetCurrentRow(next);
        lst1->EnsureVisible(next);
        lst1->viewport()->update();
        return;
    }
    // Enter and Space do nothing while no row is current.
    if (current < 0) return;
    const QRect r = lst1->RowRect(current);
    if (model_.RowAt(current).info.IsCategory) {
        model_.ToggleCategory(current);
        lst1Click();
        lst1->viewport()->update();
    } else {
        // An entry goes through the same path as a mouse press, including the defined-entry check.
        // The point is at the middle of the row, so RowAt finds the same row again.
        lst1MouseDown(Qt::LeftButton,
                      QPoint(r.left() + FormatListModel::kToggleZone + 1, r.center().y()));
    }
}

void TFormatDropDown::ApplicationEvents1Message(QObject* receiver, QEvent* event) {
    // Only left-button presses made while the list is open are looked at.
    if (!IsOpen() || event->type() != QEvent::MouseButtonPress) return;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return;
    // A press on this drop-down's own list, arrow button or box (or on a part
    // of one of them, such as the list's scroll bar) leaves the list to them.
    // The controls are told apart by identity, not by name: the main window
    // and the settings dialog each have an "edt1", "imgbtn1" and "lst1".
    if (OwnsWidget(widget)) return;
    CloseList();
}

bool TFormatDropDown::OwnsWidget(const QWidget* widget) const {
    // Walks up the parent chain only as far as the first window. A press on a part of a control,
    // such as the list's scroll bar, reaches lst1 this way.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == lst1 || w == imgbtn1 || w == edt1) return true;
        if (w->isWindow()) break;
    }
    return false;
}

void TFormatDropDown::ApplicationEvents1Deactivate() {
    CloseList();
}

void TFormatDropDown::edt1Change() {
    emit FormatBoxChanged(edt1->text());
}

bool TFormatDropDown::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) ApplicationEvents1Message(watched, event);
    // Returning false lets every event continue to its target; the filter only watches.
    return false;
}

}  // namespace fw
