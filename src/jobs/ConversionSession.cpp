/*
 * Copies each registered task's frame effects and source start, in encoder task order, and draws
 * them into every frame the encoder hands to Hook. The constructor must run on the same TRunStart
 * and list that StartRun filled. Attach then installs Hook, and from then on Hook reads only
 * tasks_.
 */
#include "jobs/ConversionSession.h"

#include "engine/Encoder.h"
#include "jobs/ConversionRun.h"
#include "jobs/TaskList.h"

#include <stdexcept>

namespace fw {

TConversionSession::TConversionSession(const TaskListModel& list, const TRunStart& run) {
    for (int i = 0; i < run.TaskToRow.size(); ++i) {
        TTask task;
        task.Effects = FrameEffectsOf(list.Row(run.TaskToRow[i]).Record);
        task.SourceStart = run.SourceStarts.value(i, 0);
        tasks_.push_back(std::move(task));
    }
}

void TConversionSession::Attach(engine::TFFmpegEncoder& encoder) {
    encoder.HookInBands = true;
    encoder.HookScaled = true;
    // Captures this, so the session must outlive every hook call.
    encoder.OnCustomHook = [this](engine::THookInfo& info) { Hook(info); };
}

void TConversionSession::Hook(engine::THookInfo& info) {
    // An unknown task index or a frame without a bitmap passes through unchanged.
    if (info.TaskIndex < 0 || size_t(info.TaskIndex) >= tasks_.size() || !info.FrameBitmap) return;
    const TTask& task = tasks_[size_t(info.TaskIndex)];
    const int64_t sourceTime = effects::SourceTimeOf(info.FrameTime, task.SourceStart);
    effects::TRowAccess access;
    // With band access the processor fills and returns rows through the encoder; without it, it
    // gets no access and works on the whole frame.
    if (info.Rows) {
        engine::IHookRows* rows = info.Rows;
        access.Step = rows->RowStep();
        access.Fill = [rows](int y0, int y1) { rows->Fill(y0, y1); };
        access.Return = [rows](int y0, int y1) { rows->Return(y0, y1); };
    }
    QString error;
    if (!processor_.Process(*info.FrameBitmap, sourceTime, task.Effects, &error, &info.ChangedRect,
                            info.Rows ? &access : nullptr, info.SourceRect))
        throw std::runtime_error(error.toStdString());
}

}  // namespace fw
