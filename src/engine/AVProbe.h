// The prober: opens a media file and describes its container and streams.
// Without an open file every query sets LastError() to "file not loaded." and
// answers empty, -1 or false.
#pragma once

#include "engine/EngineTypes.h"
#include "engine/MediaInput.h"

#include <QString>

#include <memory>

namespace fw::engine {

class TAVProbe {
  public:
    TAVProbe() = default;
    TAVProbe(const TAVProbe&) = delete;
    TAVProbe& operator=(const TAVProbe&) = delete;

    // Releases whatever was open, then opens and analyses the file.
    bool ProbeOpen(const QString& fileName, const QString& formatName = {});
    // The same, but when `opened` has just this file open (same format, the
    // file unchanged since) its open file is taken over instead of being
    // opened and analysed again; `opened` is then left closed.
    bool ProbeOpenFrom(TAVProbe& opened, const QString& fileName, const QString& formatName = {});
    // Hands the open file over to a conversion (the prober is left closed);
    // null when nothing is open.
    std::unique_ptr<TMediaInput> TakeInput();
    void ProbeDetach();
    bool IsOpen() const { return input_.IsOpen(); }

    QString ProbeInfoText();
    QString ProbeFormatName();
    QString ProbeFileName() const { return input_.IsOpen() ? fileName_ : QString(); }
    int ProbeVideoCount();
    int ProbeFirstVideo();
    int ProbeFirstAudio();
    bool ProbeIsVideo(int index);
    bool ProbeIsAudio(int index);

    TFileStreamInfo ReadFileInfo();
    TVideoStreamInfo ReadVideoInfo(int index = -1);
    TAudioStreamInfo ReadAudioInfo(int index = -1);

    QString LastError() const { return lastError_; }
    // The open input, for engine parts that share it (nullptr when closed).
    // Nothing may read packets from it: a task's open input goes on to its
    // conversion (TakeInput), which reads the file from its start.
    AVFormatContext* Context() const { return input_.Context(); }

  private:
    bool Loaded();
    int FirstOf(AVMediaType type);
    bool IsKind(int index, AVMediaType type);

    TMediaInput input_;
    QString fileName_;
    QString lastError_;
};

// FFmpeg's one-line description of a stream's codec ("Video: h264 (Main), ...").
QString CodecDescription(const AVStream* stream);

}  // namespace fw::engine
