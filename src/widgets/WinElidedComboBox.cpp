/*
 * Paints the closed box itself so the label can be cut to the edit field's width, and keeps the
 * full text in the tool tip only while the shown text is cut. The tool tip is refreshed on text
 * changes, paints, resizes and font or style changes, since each can change whether the text fits.
 */
#include "widgets/WinElidedComboBox.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace fw {

TElidedComboBox::TElidedComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { UpdateToolTip(); });
}

QRect TElidedComboBox::TextRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the label in the edit-field sub-rectangle, so its width is the limit for
    // eliding.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                   this);
}

QString TElidedComboBox::ShownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);  // the current text, or the placeholder without one
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, TextRect().width());
}

void TElidedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Frame and arrow come from the complex control; only the label is drawn with the cut text.
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    UpdateToolTip();  // a placeholder text changes without a signal
}

void TElidedComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    UpdateToolTip();
}

void TElidedComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateToolTip();
}

void TElidedComboBox::UpdateToolTip() {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // An empty tool tip removes it while the whole text fits.
    setToolTip(ShownText() != option.currentText ? option.currentText : QString());
}

}  // namespace fw
