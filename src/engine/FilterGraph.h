// One configured filter graph: a buffer source, a chain given as text and a
// buffer sink.
#pragma once

#include "engine/FFmpegPtr.h"

#include <QString>

namespace fw::engine {

class TFilterGraph {
  public:
    // Builds and configures the graph (any earlier one is dropped). srcName
    // and sinkName are "buffer"/"buffersink" or "abuffer"/"abuffersink".
    // False with *error naming the chain when FFmpeg refuses it.
    bool Configure(const QString& chain, const char* srcName, const QString& srcArgs,
                   const char* sinkName, QString* error);
    bool IsSet() const { return src_ != nullptr; }
    AVFilterContext* Source() const { return src_; }
    AVFilterContext* Sink() const { return sink_; }

  private:
    FilterGraphPtr graph_;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

}  // namespace fw::engine
