/*
 * A panel that paints the newest picture a player's thread handed over, fitted on black, or else
 * its background with a message or an idle picture. ShowPicture stores pictures under the mutex
 * and asks for a queued repaint; paintEvent copies the picture under the same lock before drawing.
 * Every resize passes the contents size in device pixels to the engine's surface.
 */
#include "widgets/WinPlayerView.h"

#include "settings/FitRect.h"

#include <QPainter>
#include <QResizeEvent>

namespace fw {

TPlayerView::TPlayerView(QWidget* parent) : QFrame(parent) {
    // paintEvent fills the whole contents area in every branch, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateSurfaceSize();
}

TPlayerView::~TPlayerView() {
    DetachSurface();  // no picture thread reaches this widget from here on
}

void TPlayerView::ShowPicture(const QImage& picture) {
    {
        std::lock_guard lock(mutex_);
        picture_ = picture;
    }
    // This runs on the player's thread, so the repaint is posted through the widget's event queue
    // instead of calling update() there.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void TPlayerView::ClearPicture() {
    ShowMessage({});
}

void TPlayerView::ShowMessage(const QString& line) {
    {
        std::lock_guard lock(mutex_);
        picture_ = QImage();
    }
    message_ = line;
    setToolTip(line);
    update();
}

bool TPlayerView::HasPicture() const {
    std::lock_guard lock(mutex_);
    return !picture_.isNull();
}

QImage TPlayerView::Picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

void TPlayerView::SetIdlePicture(const QPixmap& picture) {
    idle_ = picture;
    update();
}

void TPlayerView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    UpdateSurfaceSize();
}

// Pictures are scaled to device pixels, so a scaled display stays sharp.
QSize TPlayerView::ScreenSize() const {
    return contentsRect().size() * devicePixelRatioF();
}

void TPlayerView::UpdateSurfaceSize() {
    SetSurfaceSize(ScreenSize());
}

void TPlayerView::paintEvent(QPaintEvent* event) {
    // A copy is taken under the lock, so a new picture may arrive while this one is being drawn.
    const QImage picture = Picture();
    {
        QPainter p(this);
        const QRect area = contentsRect();
        if (picture.isNull()) {
            p.fillRect(area, palette().color(backgroundRole()));
            if (!message_.isEmpty()) {
                const QRect line = area.adjusted(4, 0, -4, 0);
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(line, Qt::AlignCenter,
                           fontMetrics().elidedText(message_, Qt::ElideRight, line.width()));
            } else if (!idle_.isNull()) {
                const QSize s = idle_.deviceIndependentSize().toSize();
                p.drawPixmap(QRect(area.center() - QPoint(s.width() / 2, s.height() / 2), s),
                             idle_);
            }
        } else {
            p.fillRect(area, Qt::black);
            const QRect target = FitRect(picture.size(), area);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, picture);
        }
    }
    QFrame::paintEvent(event);  // the frame line
}

}  // namespace fw
