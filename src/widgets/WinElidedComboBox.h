// A list-only drop-down whose closed box shows a text too long for it cut
// with an ellipsis ("…"), the whole text then in its tool tip. Interface
// thread only.
#pragma once

#include <QComboBox>

namespace fw {

class TElidedComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TElidedComboBox(QWidget* parent = nullptr);

    // The text the closed box shows.
    QString ShownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QRect TextRect() const;
    void UpdateToolTip();
};

}  // namespace fw
