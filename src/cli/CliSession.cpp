/*
 * Prepares a command-line run: the format file is installed when needed, warning on stderr, and
 * the engine loads from LibAV beside the executable.
 */
#include "cli/CliSession.h"

#include "engine/EngineLoader.h"
#include "platform/Platform.h"
#include "settings/FormatFileInstall.h"

#include <cstdio>

namespace fw::cli {

CliSession::CliSession(bool needEngine) {
    QString notice;
    EnsureFormatFileInstalled(&notice);
    if (!notice.isEmpty()) std::fprintf(stderr, "warning: %s\n", qPrintable(notice));
    if (needEngine && !engine::LoadEngineLibraries(platform::ExecutableFolder() + "LibAV")) {
        std::fprintf(stderr, "%s\n", qPrintable(engine::EngineLoadError()));
        return;
    }
    // Ready stays false when loading fails, so callers stop before using the engine.
    ready_ = true;
}

}  // namespace fw::cli
