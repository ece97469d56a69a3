/*
 * Skips the load when the engine libraries are already loaded; otherwise loads them from the LibAV
 * folder under the executable's folder.
 */
#include "widgets/WinEngineLibraries.h"

#include "engine/EngineLoader.h"
#include "platform/Platform.h"

namespace fw {

bool EnsureEngineLibraries() {
    return engine::EngineLibrariesLoaded() ||
           engine::LoadEngineLibraries(platform::ExecutableFolder() + "LibAV");
}

}  // namespace fw
