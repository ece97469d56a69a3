// Demuxing and decoding shared by the prober, the encoder, the frame grabber
// and the preview player: one opened input with a stop check that interrupts
// blocking reads, and per-stream decoders that hand out frames with usable
// time stamps, pictures upright.
#pragma once

#include "engine/FFmpegPtr.h"
#include "engine/PictureShape.h"

#include <QString>

#include <atomic>

namespace fw::engine {

// Why a path cannot be read as a media source, or an empty text when it names
// a regular file (links are followed). Named pipes and devices are refused:
// reading one can wait for ever (a pipe nobody writes to) or never end
// (/dev/zero), and no source the user picks is one.
QString SourceFileProblem(const QString& fileName);

class TMediaInput {
  public:
    TMediaInput() = default;
    TMediaInput(const TMediaInput&) = delete;
    TMediaInput& operator=(const TMediaInput&) = delete;

    // Opens and analyses the file, which must be a regular file (see
    // SourceFileProblem). `formatName` forces the demuxer (empty: detect). `options` receives the
    // options the demuxer did not take. `stop`, when given, aborts blocking reads as soon as it
    // becomes true.
    bool Open(const QString& fileName, const QString& formatName, Dict* options,
              const std::atomic<bool>* stop, QString* error);
    void Close() { ctx_.reset(); }
    // Takes over the file `other` has open (other is left closed), so that it
    // is not opened and analysed a second time; blocking reads then stop on
    // `stop`. Only for an input nothing has read packets from yet.
    void TakeOver(TMediaInput& other, const std::atomic<bool>* stop);
    // Whether this input was opened by name and format with no demuxer
    // options, and the file still has the size and modification time it had
    // then: an input another Open of the same file could take over instead.
    bool OpenedAsPlain(const QString& fileName, const QString& formatName) const;

    AVFormatContext* Context() const { return ctx_.get(); }
    bool IsOpen() const { return ctx_ != nullptr; }
    // Start time of the file in microseconds, 0 when the file has none.
    int64_t StartTime() const;
    int BestStream(AVMediaType type, int programId = -1) const;

  private:
    static int Interrupt(void* opaque);
    InputContextPtr ctx_;
    const std::atomic<bool>* stop_ = nullptr;
    // What Open was given and found, for OpenedAsPlain.
    QString fileName_, formatName_;
    bool plain_ = false;
    int64_t size_ = -1, modifiedNs_ = 0;
};

// Decoder of one stream. Frames come out with `pts` set to the best-effort
// time stamp in the stream's time base, or continued from the previous frame
// when the file carries none, so callers never see a frame without a time.
// Pictures come out as displayed (PictureShape.h): turned upright, with the
// stream's sample aspect ratio (the container's when it has one), so their
// size is Shape().Width() x Shape().Height(), not the codec context's.
class TStreamDecoder {
  public:
    bool Open(const AVStream* stream, Dict* options, QString* error);
    AVCodecContext* Context() const { return ctx_.get(); }
    AVRational TimeBase() const { return timeBase_; }
    // The stream's picture as displayed (video streams).
    const TPictureShape& Shape() const { return shape_; }
    // Sends a packet (nullptr starts draining). Errors in the data are not
    // fatal: the caller counts them and goes on with the next packet.
    int Send(const AVPacket* packet);
    // 0 with a frame, AVERROR(EAGAIN) when it needs input, AVERROR_EOF at the end.
    int Receive(AVFrame* frame);
    void Flush();

  private:
    CodecContextPtr ctx_;
    AVRational timeBase_{1, 1};
    int64_t nextPts_ = AV_NOPTS_VALUE;
    TPictureShape shape_;
    AVRational streamAspect_{0, 1};  // the container's sample aspect ratio; 0: none
    TUprightFilter upright_;
};

// Microseconds <-> a stream's time base.
inline int64_t ToMicros(int64_t ts, AVRational tb) {
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                : av_rescale_q(ts, tb, AVRational{1, AV_TIME_BASE});
}

}  // namespace fw::engine
