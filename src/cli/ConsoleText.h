// Text as the terminal gets it: file names that are not UTF-8 are shown
// readably (platform::DisplayFileName) in whatever line carries them.
#pragma once

#include "platform/FileNames.h"

#include <QByteArray>
#include <QString>

namespace fw::cli {

inline QByteArray Shown(const QString& text) {
    return platform::DisplayFileName(text).toLocal8Bit();
}

}  // namespace fw::cli
