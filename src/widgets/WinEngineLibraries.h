// The windows' one way to make sure the FFmpeg libraries are usable before a
// player or an encoder is opened. Main thread only.
#pragma once

namespace fw {

// True when the libraries are usable, checking them on first use under the
// program's library folder; engine::EngineLoadError() then says why not.
bool EnsureEngineLibraries();

}  // namespace fw
