// Where windows open: the main window centred on its screen, every dialog
// and message box centred on the window it belongs to.
#pragma once

class QWidget;

namespace fw {

// The window a new dialog belongs to: the active modal dialog or active
// window, else the program's main window; nullptr when there is none.
// `except` is never returned (a dialog asking for its own owner).
QWidget* DialogOwner(const QWidget* except = nullptr);

// Centres the window's frame on the available area of its screen.
void CentreOnScreen(QWidget* window);

// Centres the dialog's frame on the owner's frame; on the screen when there
// is no owner.
void CentreOnOwner(QWidget* dialog, const QWidget* owner);

}  // namespace fw
