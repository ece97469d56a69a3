// What one conversion asks of the component that runs it (the encoder).
//
// Threads: a conversion runs on one conversion thread, and its per-frame hook
// stage on a worker thread of its own (see HookStage.h). StopFlag,
// WaitWhilePaused, ProgressInterval, Progress, Preview and HookScaled are
// called on the conversion thread only. CallHook, Log, WantsPreview and
// HookInBands are also called on the hook stage's worker thread, at the
// same time as the conversion thread calls the others, so an implementation
// must let them run on any thread.
// The flag StopFlag returns may be read on any thread at any time.
#pragma once

#include "engine/EngineTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace fw::engine {

class ITranscodeHost {
  public:
    virtual ~ITranscodeHost() = default;
    // Set once the run is to stop; stays set.
    virtual const std::atomic<bool>& StopFlag() const = 0;
    // Blocks while the run is paused; returns the time spent waiting (ms).
    virtual int64_t WaitWhilePaused() = 0;
    // Calls the per-frame hook; false when no handler is attached. Errors the
    // handler raises are caught and reported through *error.
    virtual bool CallHook(THookInfo& info, QString* error) = 0;
    virtual int ProgressInterval() const = 0;
    virtual bool WantsPreview() const = 0;
    // Whether the hook's handler works band by band (THookInfo::Rows).
    virtual bool HookInBands() const = 0;
    // Whether the hook's handler takes pictures already scaled down to the
    // output's size (THookInfo::SourceRect).
    virtual bool HookScaled() const = 0;
    virtual void Progress(const TProgressInfo& info) = 0;
    virtual void Preview(const TPreviewInfo& info) = 0;
    virtual void Log(const QString& message) = 0;
    // When the output's name `taken` belongs to another file by the time the
    // conversion would take it: the name to try instead (the same folder), or
    // an empty text to fail the task with "Output file already exists".
    virtual QString FreeOutputName(int task, const QString& taken) = 0;
};

}  // namespace fw::engine
