// A horizontal bar with two thumbs that marks a range of whole numbers (the
// seconds in which a watermark item is shown). It keeps
// minimum <= lower < upper <= maximum: a lower position at or above the upper
// becomes upper - 1, an upper position above the maximum becomes the
// maximum, and one at or below the lower becomes lower + 1. When the bar has
// no room for two positions (maximum == minimum) both sit on the minimum.
//
// The user drags either thumb; a press on the groove moves the nearer thumb
// there. With the keyboard, Left/Right move the thumb that was used last.
#pragma once

#include <QWidget>

namespace fw {

class TRangeBar : public QWidget {
    Q_OBJECT

  public:
    explicit TRangeBar(QWidget* parent = nullptr);

    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }

    // A new span; the positions are pulled inside it.
    void SetMinimum(int minimum);
    void SetMaximum(int maximum);
    void SetLower(int lower);
    void SetUpper(int upper);
    // Both positions at once, as far as the span allows (setting one after the
    // other could let the old value of the other one clip the first).
    void SetPositions(int lower, int upper);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // Lower or upper changed, by the user or by a setter.
    void changed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    enum class TThumb { None, Lower, Upper };
    void Apply(int lower, int upper, TThumb moved);
    QRect Groove() const;
    int XOf(int value) const;
    int ValueAt(int x) const;
    QRect ThumbRect(int value) const;

    int min_ = 0, max_ = 100, lower_ = 0, upper_ = 100;
    TThumb dragging_ = TThumb::None;
    TThumb last_ = TThumb::Upper;
};

}  // namespace fw
