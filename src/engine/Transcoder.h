// One conversion: reads the input, decodes, runs the per-frame hook stage and
// the filter graphs, encodes and writes the output file (OutputFile.h).
//
// A video frame's way: packet -> decoder -> dropped when before the start or
// past the end -> hook stage (when the output asks for it) -> video filters
// (FilterChains.h) -> encoder -> muxer. Sound takes the same way without the
// hook. The whole conversion runs on the calling thread, apart from the hook
// stage's worker.
#pragma once

#include "engine/EngineTypes.h"
#include "engine/MediaInput.h"
#include "engine/TranscodeHost.h"

#include <QString>

#include <memory>

namespace fw::engine {

struct TTranscodeResult {
    bool Finished = false;
    bool Failed = false;
    QString ErrorText;
    QString OutputFileName;  // the name the output really got (when finished)
};

// Runs the conversion of task `taskIndex` to its end, a failure or a stop.
// `opened`, when given, is the input already open on the source (from the
// task's prober, nothing read from it yet); it is used instead of opening the
// file again when it was opened by the same name and format without options
// and the file has not changed since.
TTranscodeResult RunTranscode(ITranscodeHost& host, int taskIndex, const TInputOptions& in,
                              const TOutputOptions& out,
                              std::unique_ptr<TMediaInput> opened = nullptr);

}  // namespace fw::engine
