// A horizontal track bar as the player windows use it: a click on the groove
// puts the thumb where the click was, the thumb can be hidden (files without
// a duration), a selected range can be marked on the groove (the trim
// editor's marks), and presses and releases of the left button over the bar
// are reported (playback seeks when the user lets go), as are moves of the
// thumb by a key or the wheel (which seek at once).
#pragma once

#include <QSlider>

namespace fw {

class TTrackBar : public QSlider {
    Q_OBJECT

  public:
    explicit TTrackBar(QWidget* parent = nullptr);

    void SetThumbVisible(bool visible);
    bool ThumbVisible() const { return thumbVisible_; }
    // The marked range, in bar positions (start == end: nothing marked).
    void SetSelection(int start, int end);
    int SelStart() const { return selStart_; }
    int SelEnd() const { return selEnd_; }
    // The user holds the left button down on the bar (playback then does not
    // move the thumb).
    bool Held() const { return held_; }

  signals:
    // The left button went down on the bar.
    void leftPressed();
    // The left button was released with the pointer over the bar.
    void leftReleased();
    // A key or the wheel moved the thumb.
    void stepped();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool thumbVisible_ = true;
    bool held_ = false;
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace fw
