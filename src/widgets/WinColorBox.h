// A colour box: the 16 standard colours (black, maroon, green, olive, navy,
// purple, teal, grey, silver, red, lime, yellow, blue, fuchsia, aqua,
// white), 4 extended ones (money green, sky blue, cream, medium grey), then
// the desktop's own colours as the palette has them when the box is made,
// each entry with a swatch. A colour the list lacks gets an entry of its own
// when it is set. Interface thread only.
#pragma once

#include <QColor>
#include <QComboBox>

namespace fw {

class TColorBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TColorBox(QWidget* parent = nullptr);

    // The chosen colour (black when nothing is chosen).
    QRgb Color() const;
    // Chooses the colour's entry; the signal of a changed choice follows as usual.
    void SetColor(QRgb color);

  private:
    void AddColor(const QString& name, QRgb color);
};

}  // namespace fw
