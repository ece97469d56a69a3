/*
 * Opens files for reading through libavformat and decodes their streams with libavcodec.
 * TMediaInput first checks that the path names a regular file. It then opens it only through the
 * file protocol, with an interrupt callback that reads the caller's stop flag, and records the
 * file's size and modification time. OpenedAsPlain later compares them to tell whether the open
 * context still matches the same file; TakeOver moves an open context to another input and points
 * the callback at it. TStreamDecoder decodes one stream: Receive gives every frame a timestamp,
 * sets video frames to the stream's aspect ratio and turns their pictures upright.
 */
#include "engine/MediaInput.h"

#include "platform/FileNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace fw::engine {

// Gives an empty string for a regular file and otherwise a short reason; when stat fails, the
// reason is the system's error text, such as that of a missing file. Open puts the reason after
// the file name.
QString SourceFileProblem(const QString& fileName) {
    if (fileName.isEmpty()) return QStringLiteral("no file name given");
    struct stat st {};
    if (::stat(platform::EncodeFileName(fileName).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return QStringLiteral("is a folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("is a named pipe, not a regular file");
    if (S_ISCHR(st.st_mode)) return QStringLiteral("is a character device, not a regular file");
    if (S_ISBLK(st.st_mode)) return QStringLiteral("is a block device, not a regular file");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("is a socket, not a regular file");
    return QStringLiteral("is not a regular file");
}

namespace {

// Size and modification time (ns) of a regular file; false for anything else.
bool FileStamp(const QString& fileName, int64_t* size, int64_t* modifiedNs) {
    struct stat st {};
    if (::stat(platform::EncodeFileName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = st.st_size;
    *modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

// libavformat calls this during blocking work, and a nonzero result makes that work give up.
// Without a stop flag nothing is ever interrupted.
int TMediaInput::Interrupt(void* opaque) {
    const auto* self = static_cast<const TMediaInput*>(opaque);
    return self->stop_ && self->stop_->load(std::memory_order_relaxed) ? 1 : 0;
}

bool TMediaInput::Open(const QString& fileName, const QString& formatName, Dict* options,
                       const std::atomic<bool>* stop, QString* error) {
    // The earlier context is dropped first, so a failed Open leaves the input closed.
    ctx_.reset();
    stop_ = stop;
    // Only an open of a regular file without options counts as plain, and only a plain open can be
    // matched again by OpenedAsPlain.
    plain_ = (!options || options->Count() == 0) && FileStamp(fileName, &size_, &modifiedNs_);
    fileName_ = fileName;
    formatName_ = formatName.trimmed();
    if (const QString problem = SourceFileProblem(fileName); !problem.isEmpty()) {
        if (error) *error = QString("%1: %2").arg(fileName, problem);
        return false;
    }
    const AVInputFormat* fmt = nullptr;
    if (!formatName.isEmpty()) {
        // An unknown format name is an error rather than a reason to probe the file.
        fmt = av_find_input_format(formatName.toUtf8().constData());
        if (!fmt) {
            if (error) *error = QString("Unknown input format: '%1'").arg(formatName);
            return false;
        }
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        if (error) *error = AvError(AVERROR(ENOMEM));
        return false;
    }
    // The callback finds the input through this pointer, so TakeOver has to point it at the new
    // owner.
    raw->interrupt_callback.callback = &TMediaInput::Interrupt;
    raw->interrupt_callback.opaque = this;
    Dict local;
    Dict* opts = options ? options : &local;
    // The "file:" prefix keeps a name such as "pipe:0" or "concat:a|b" from
    // being taken for one of the library's protocols: only files are read.
    const QByteArray url = "file:" + platform::EncodeFileName(fileName);
    // On failure avformat_open_input frees the context itself.
    int ret = avformat_open_input(&raw, url.constData(), fmt, opts->Ptr());
    if (ret < 0) {
        if (error) *error = QString("%1: %2").arg(fileName, AvError(ret));
        return false;
    }
    // From here the context is owned, so each later failure frees it on return.
    InputContextPtr ctx(raw);
    ret = avformat_find_stream_info(ctx.get(), nullptr);
    if (ret < 0) {
        if (error) *error = QString("%1: %2").arg(fileName, AvError(ret));
        return false;
    }
    if (ctx->nb_streams == 0) {
        if (error) *error = QString("%1: no streams found").arg(fileName);
        return false;
    }
    ctx_ = std::move(ctx);
    return true;
}

void TMediaInput::TakeOver(TMediaInput& other, const std::atomic<bool>* stop) {
    // Taking over from itself only changes the stop flag; going on would move the context out and
    // then close it.
    if (&other == this) {
        stop_ = stop;
        return;
    }
    ctx_ = std::move(other.ctx_);
    if (ctx_) ctx_->interrupt_callback.opaque = this;
    stop_ = stop;
    fileName_ = std::move(other.fileName_);
    formatName_ = std::move(other.formatName_);
    plain_ = other.plain_;
    size_ = other.size_;
    modifiedNs_ = other.modifiedNs_;
    // The mark is cleared so OpenedAsPlain on the other input gives false.
    other.Close();
    other.plain_ = false;
}

// True only while the context is open and was opened plain, for the same name and trimmed format,
// with an unchanged size and modification time.
bool TMediaInput::OpenedAsPlain(const QString& fileName, const QString& formatName) const {
    int64_t size = -1, modified = 0;
    return ctx_ && plain_ && fileName == fileName_ && formatName.trimmed() == formatName_ &&
           FileStamp(fileName, &size, &modified) && size == size_ && modified == modifiedNs_;
}

int64_t TMediaInput::StartTime() const {
    // Zero when the container gives no start time.
    return ctx_ && ctx_->start_time != AV_NOPTS_VALUE ? ctx_->start_time : 0;
}

int TMediaInput::BestStream(AVMediaType type, int programId) const {
    if (!ctx_) return -1;
    // A program ID of zero or more limits the choice to that program's list. A program without a
    // stream of the kind gives -1, while an ID that matches no program falls through to the
    // general choice.
    if (programId >= 0) {
        for (unsigned p = 0; p < ctx_->nb_programs; ++p) {
            const AVProgram* prog = ctx_->programs[p];
            if (prog->id != programId) continue;
            for (unsigned k = 0; k < prog->nb_stream_indexes; ++k) {
                const unsigned s = prog->stream_index[k];
                if (s < ctx_->nb_streams && ctx_->streams[s]->codecpar->codec_type == type)
                    return int(s);
            }
            return -1;
        }
    }
    const int s = av_find_best_stream(ctx_.get(), type, -1, -1, nullptr, 0);
    if (s >= 0) return s;
    // av_find_best_stream skips streams without a decoder; fall back to the first of the kind.
    for (unsigned i = 0; i < ctx_->nb_streams; ++i)
        if (ctx_->streams[i]->codecpar->codec_type == type &&
            !(ctx_->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    return -1;
}

bool TStreamDecoder::Open(const AVStream* stream, Dict* options, QString* error) {
    ctx_.reset();
    // Reset so that a first frame without a time starts at 0 and not after a frame from the
    // earlier open.
    nextPts_ = AV_NOPTS_VALUE;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        if (error)
            *error = QString("No decoder for codec %1 of stream #%2")
                         .arg(avcodec_get_name(stream->codecpar->codec_id))
                         .arg(stream->index);
        return false;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        if (error) *error = AvError(AVERROR(ENOMEM));
        return false;
    }
    int ret = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (ret >= 0) {
        ctx->pkt_timebase = stream->time_base;
        ctx->thread_count = 0;  // the codec picks its thread count
        Dict local;
        Dict* opts = options ? options : &local;
        if (!opts->Has("threads")) opts->Set("threads", "auto");
        ret = avcodec_open2(ctx.get(), codec, opts->Ptr());
    }
    if (ret < 0) {
        if (error)
            *error = QString("Error while opening decoder for stream #%1: %2")
                         .arg(stream->index)
                         .arg(AvError(ret));
        return false;
    }
    timeBase_ = stream->time_base;
    ctx_ = std::move(ctx);
    // Shape and aspect are cleared on each open, so a stream that is not video keeps none from an
    // earlier one.
    shape_ = {};
    streamAspect_ = AVRational{0, 1};
    upright_.SetShape({});
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        shape_ = PictureShapeOf(stream);
        // The stream's ratio is kept only when both parts are positive, and it then replaces each
        // frame's own ratio in Receive.
        if (stream->sample_aspect_ratio.num > 0 && stream->sample_aspect_ratio.den > 0)
            streamAspect_ = stream->sample_aspect_ratio;
        upright_.SetShape(shape_);
    }
    return true;
}

int TStreamDecoder::Send(const AVPacket* packet) {
    if (!ctx_) return AVERROR(EINVAL);
    return avcodec_send_packet(ctx_.get(), packet);
}

int TStreamDecoder::Receive(AVFrame* frame) {
    if (!ctx_) return AVERROR_EOF;
    const int ret = avcodec_receive_frame(ctx_.get(), frame);
    if (ret < 0) return ret;
    // The time falls back to the one expected after the frame before, then to 0.
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = nextPts_;
    if (pts == AV_NOPTS_VALUE) pts = 0;
    frame->pts = pts;
    // Where the next frame should start when it carries no time of its own.
    int64_t duration = 0;
    // E.g. 1024 audio samples at 48000 Hz in a 1/48000 time base give 1024; one video frame at 25
    // fps in a 1/90000 time base gives 3600.
    if (ctx_->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
        duration = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, timeBase_);
    else if (frame->pkt_duration > 0)
        duration = frame->pkt_duration;
    else if (ctx_->framerate.num > 0 && ctx_->framerate.den > 0)
        duration = av_rescale_q(1, av_inv_q(ctx_->framerate), timeBase_);
    // At least one tick is added, so the frames without a time of their own still get rising
    // times.
    nextPts_ = pts + std::max<int64_t>(duration, 1);
    if (ctx_->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (streamAspect_.num > 0) frame->sample_aspect_ratio = streamAspect_;
        // A picture that cannot be turned is left out like damaged data.
        return upright_.Apply(frame, timeBase_);
    }
    return 0;
}

// The expected time is cleared, so frames after a seek do not continue from the times before it.
void TStreamDecoder::Flush() {
    if (ctx_) avcodec_flush_buffers(ctx_.get());
    nextPts_ = AV_NOPTS_VALUE;
}

}  // namespace fw::engine
