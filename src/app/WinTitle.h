// Window titles exactly as given. Qt hands every title to the window system
// with " — " and the application's display name appended unless it already
// ends with that name, so a dialog titled "Settings" would be listed as
// "Settings — <application>"; the dialogs carry their own names alone.
#pragma once

#include <QString>

class QWidget;

namespace fw {

// Sets the title of a top-level window and creates its native window with
// that exact title (call it once, before the window is first shown). The
// application's display name is set again afterwards, so call it only once
// the display name has been set.
void SetExactWindowTitle(QWidget* window, const QString& title);

}  // namespace fw
