#include "settings/ErrorText.h"

namespace fw {

// Adds a full stop to a message ending in a character coded above '.'.
QString ApplicationErrorText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
    return message;
}

}  // namespace fw
