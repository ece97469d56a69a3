/*
 * Fills a combo box with named colours and swatches, storing each colour's low 24 bits as the item
 * data. Color and SetColor both go through that data, so alpha never takes part in a match.
 */
#include "widgets/WinColorBox.h"

#include <QPainter>
#include <QPixmap>

namespace fw {

namespace {

struct TNamedColor {
    const char* Name;
    QRgb Value;
};

constexpr TNamedColor kColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000},      {"Green", 0x008000},
    {"Olive", 0x808000}, {"Navy", 0x000080},        {"Purple", 0x800080},
    {"Teal", 0x008080},  {"Gray", 0x808080},        {"Silver", 0xC0C0C0},
    {"Red", 0xFF0000},   {"Lime", 0x00FF00},        {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF},     {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF}, {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xA6CAF0},
    {"Cream", 0xFFFBF0}, {"Medium Gray", 0xA4A0A0},
};

QIcon Swatch(QRgb c) {
    // A 14x14 square filled with the colour; drawRect(0, 0, 13, 13) with a one-pixel pen outlines
    // its outermost pixels.
    QPixmap p(14, 14);
    p.fill(QColor::fromRgb(c));
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(p);
}

}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    for (const TNamedColor& c : kColors) AddColor(c.Name, c.Value);
    // The palette is read once here, so later palette changes do not update these entries.
    const QPalette pal = palette();
    const struct {
        const char* Name;
        QPalette::ColorRole Role;
    } system[] = {{"Window", QPalette::Window},
                  {"Window Text", QPalette::WindowText},
                  {"Button Face", QPalette::Button},
                  {"Button Text", QPalette::ButtonText},
                  {"Highlight", QPalette::Highlight},
                  {"Highlight Text", QPalette::HighlightedText},
                  {"Info Background", QPalette::ToolTipBase},
                  {"Info Text", QPalette::ToolTipText}};
    for (const auto& s : system) AddColor(s.Name, pal.color(s.Role).rgb());
}

void TColorBox::AddColor(const QString& name, QRgb color) {
    // Storing only the low 24 bits lets findData match a colour whatever its alpha.
    addItem(Swatch(color), name, QVariant::fromValue<uint>(color & 0xFFFFFF));
}

QRgb TColorBox::Color() const {
    // With nothing chosen currentData is invalid and toUInt gives 0, hence black; qRgb(0, 0, 0)
    // supplies the opaque alpha.
    return qRgb(0, 0, 0) | (currentData().toUInt() & 0xFFFFFF);
}

void TColorBox::SetColor(QRgb color) {
    const uint value = color & 0xFFFFFF;
    // Where two entries share a value, such as a system colour equal to a standard one, findData
    // picks the first.
    int i = findData(QVariant::fromValue<uint>(value));
    if (i < 0) {
        // An unknown colour is appended under its hex name, 0x12ab3c becoming "#12AB3C"; setting
        // it again finds this entry instead of adding another.
        AddColor(QStringLiteral("#%1").arg(value, 6, 16, QChar('0')).toUpper(), color);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

}  // namespace fw
