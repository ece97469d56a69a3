// A movable, resizable rectangle over a picture (the crop editor's frame): a
// dotted outline with eight grab handles. The user moves it by its inside
// and resizes it by a side or a corner; it never gets smaller than
// kTrackerMinSize on either side. The widget's geometry is the rectangle's
// bounds in the parent's pixels; its inner rectangle lies kTrackerInset
// pixels inside them.
//
// A drag never takes the rectangle beyond its limits (when set): a side
// stops at their edge, a move stops with the whole rectangle inside.
//
// While the left button is held it reports the press and every move with
// the pointer relative to the rectangle, after it has moved or resized
// itself; a handler may put the rectangle elsewhere (setGeometry) and the
// drag goes on from the place the press found it.
//
// Interface thread only.
#pragma once

#include "editors/TrackerGeometry.h"

#include <QWidget>

namespace fw {

class TRectTracker : public QWidget {
    Q_OBJECT

  public:
    explicit TRectTracker(QWidget* parent = nullptr);

    // The inner rectangle in the parent's pixels.
    QRect InnerRect() const { return TrackerInnerRect(geometry()); }
    // Where drags may take the rectangle, in the parent's pixels; an empty
    // rectangle sets no limit.
    void SetLimits(const QRect& limits) { limits_ = limits; }

  signals:
    void mouseDown(QPoint pos);
    void mouseMove(QPoint pos);
    void mouseUp(QPoint pos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void ShowCursorFor(TTrackerHit hit);

    TTrackerHit hit_ = thNone;  // what the held button took
    QRect pressBounds_;
    QRect limits_;
    QPoint pressGlobal_;
};

}  // namespace fw
