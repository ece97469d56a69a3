#include "app/WinTitle.h"

#include <QGuiApplication>
#include <QWidget>

namespace fw {

void SetExactWindowTitle(QWidget* window, const QString& title) {
    // The name is appended only while it is not empty; the window system
    // receives the title when the native window is created and whenever the
    // title changes afterwards.
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    window->setWindowTitle(title);
    window->winId();
    QGuiApplication::setApplicationDisplayName(displayName);
}

}  // namespace fw
