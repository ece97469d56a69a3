// How a task of a run ended, as the engine reports it, for the batch tests.
#pragma once

#include "engine/EngineTypes.h"

namespace fw::test {

inline engine::TTerminateInfo End(int task, bool finished, bool failed = false) {
    engine::TTerminateInfo t;
    t.TaskIndex = task;
    t.Finished = finished;
    t.Failed = failed;
    return t;
}

}  // namespace fw::test
