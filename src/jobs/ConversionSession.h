// The per-task effects of one conversion run, wired into the encoder's
// per-frame hook: the window's Start and the command line's convert share it.
// Each task's picture adjustments and watermark items are copied from its
// row's record when the session is made, and its frames' times are moved to
// seconds of the source (where the items' seconds count) before they are
// drawn.
//
// Threads: make it and Attach it on the thread that owns the encoder, after
// StartRun and before StartTask; keep it until the run has ended (the
// encoder's StopTasks(true), or its last terminate event). Hook runs on the
// encoder's hook stage worker threads and reads only what the constructor
// copied; one processor serves every task of the run.
#pragma once

#include "effects/FrameHook.h"
#include "engine/EngineTypes.h"

#include <vector>

namespace fw {

class TaskListModel;
struct TRunStart;

namespace engine {
class TFFmpegEncoder;
}

class TConversionSession {
  public:
    TConversionSession(const TaskListModel& list, const TRunStart& run);
    TConversionSession(const TConversionSession&) = delete;
    TConversionSession& operator=(const TConversionSession&) = delete;

    // Makes Hook the encoder's per-frame hook, working band by band, on
    // frames already scaled down where the output picture is smaller.
    void Attach(engine::TFFmpegEncoder& encoder);
    // Draws task info.TaskIndex's effects into its frame. Throws with the
    // reason when a picture cannot be loaded: the encoder logs it and the
    // frame goes on unchanged.
    void Hook(engine::THookInfo& info);

  private:
    struct TTask {
        effects::TFrameEffects Effects;
        int64_t SourceStart = 0;  // where the task's output starts in its source
    };
    std::vector<TTask> tasks_;
    effects::TFrameHookProcessor processor_;
};

}  // namespace fw
