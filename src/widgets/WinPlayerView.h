// The panel a player draws into: the newest picture the player handed over,
// centred on black; without a picture, the panel's own background (and an
// optional idle picture in its middle), or a one-line message in its place
// (a file that cannot be played says so there). Every window with a player (the main
// window's preview, the trim, crop and effects editors) uses one.
//
// Threading: the player's picture thread hands pictures over through the
// engine's surface interface; they are painted on the widget's own thread.
// The widget may be destroyed before the player that draws into it.
#pragma once

#include "engine/VideoSurface.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include <mutex>

namespace fw {

class TPlayerView : public QFrame, public engine::TVideoSurface {
    Q_OBJECT

  public:
    explicit TPlayerView(QWidget* parent = nullptr);
    ~TPlayerView() override;

    // Back to the idle look (after the player was closed), without a message.
    void ClearPicture();
    // No picture, and `line` across the middle (cut with an ellipsis when it
    // is too long; the whole text is the panel's tool tip).
    void ShowMessage(const QString& line);
    QString Message() const { return message_; }
    bool HasPicture() const;
    // The newest picture as handed over (at the size it is drawn).
    QImage Picture() const;
    void SetIdlePicture(const QPixmap& picture);
    // The drawing area in the pixels a picture is made of (device pixels):
    // the screen size a player is told when a file opens.
    QSize ScreenSize() const;
    // False: pictures are stretched over the whole panel.
    void SetKeepAspect(bool keep) { engine::TVideoSurface::SetKeepAspect(keep); }

  protected:
    void ShowPicture(const QImage& picture) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateSurfaceSize();

    mutable std::mutex mutex_;
    QImage picture_;
    QPixmap idle_;
    QString message_;
};

}  // namespace fw
