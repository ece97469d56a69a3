/*
 * Chooses the window a dialog belongs to and centres windows, either on their screen's available
 * area or on an owner's top-level frame. Both centring functions shift the window by the distance
 * between the two frame centres, so title bars and borders are counted.
 */
#include "widgets/WinPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace fw {

QWidget* DialogOwner(const QWidget* except) {
    // A candidate must exist, must not be the asking dialog and must be shown; this holds at each
    // of the three steps.
    auto usable = [except](QWidget* w) { return w && w != except && w->isVisible(); };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) return modal;
    if (QWidget* active = QApplication::activeWindow(); usable(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && usable(w)) return w;
    return nullptr;
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    window->move(window->pos() + area.center() - frame.center());
}

void CentreOnOwner(QWidget* dialog, const QWidget* owner) {
    if (!owner) {
        CentreOnScreen(dialog);
        return;
    }
    const QRect target = owner->window()->frameGeometry();
    const QRect frame = dialog->frameGeometry();
    dialog->move(dialog->pos() + target.center() - frame.center());
}

}  // namespace fw
