#include "engine/Transcoder.h"

#include "engine/EncoderLimits.h"
#include "engine/EncoderSetup.h"
#include "engine/FilterChains.h"
#include "engine/FilterGraph.h"
#include "engine/FrameImage.h"
#include "engine/HookStage.h"
#include "engine/MediaInput.h"
#include "engine/MemoryNeeds.h"
#include "engine/OptionPlan.h"
#include "engine/OutputCheck.h"
#include "engine/OutputFile.h"
#include "engine/PictureShape.h"
#include "engine/SeekPoint.h"
#include "engine/TimeLine.h"
#include "platform/FileNames.h"
#include "platform/Memory.h"

#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

namespace fw::engine {
namespace {

using Clock = std::chrono::steady_clock;
constexpr AVRational kMicros{1, AV_TIME_BASE};

QString Seconds(int64_t micros) {
    return QString::number(double(micros) / 1e6, 'f', 6);
}

// One stream of the output and everything between its input stream and the
// muxer.
struct OutStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int inIndex = -1;
    const AVStream* in = nullptr;
    AVStream* st = nullptr;
    bool copy = false;
    TStreamDecoder dec;
    CodecContextPtr enc;
    TFilterGraph graph;
    // What the graph was built for.
    int gW = 0, gH = 0, gFmt = -1, gRate = 0;
    TChannelLayout gLayout;
    // Video whose picture shrinks, with a hook: the crop and the scale run
    // ahead of the hook, which then draws into the smaller picture, and the
    // rest of the chain after it. What the scale graph was built for, and
    // the part of the source its frames show.
    bool scaleFirst = false;
    TFilterGraph scaleGraph;
    int sW = 0, sH = 0, sFmt = -1;
    QRect hookShows;
    // Video settings decided at set-up.
    TVideoRate rate;
    QString formatFilter;  // "format=..." ahead of the encoder, empty when it takes anything
    // State.
    bool done = false;
    int64_t lastPts = AV_NOPTS_VALUE;  // encoder time base
    int64_t nextPts = 0;               // audio, encoder time base
    int64_t lastDts = AV_NOPTS_VALUE;  // stream time base
    int64_t packets = 0;
    // End of the last frame given to the filters, stream time base.
    int64_t feedEnd = AV_NOPTS_VALUE;
    int64_t offset = 0;   // subtracted from input time stamps, stream time base
    int64_t inRange = 0;  // decoded frames at or after the start
    // Video: the latest picture before the start, shown when the stream has
    // none after it while the other streams go on.
    FramePtr beforeStart;
    int64_t sourceTime = 0;  // of the latest packet, microseconds from the file's start
    // The last frame given to the filters, kept where the muxer needs
    // pictures until the sound's end (its size and format).
    FramePtr lastFed;
    // What went in and what came out, for the check before the file counts.
    TStreamTally tally;
};

class Transcoder {
  public:
    Transcoder(ITranscodeHost& host, int task, const TInputOptions& in, const TOutputOptions& out,
               std::unique_ptr<TMediaInput> opened)
        : host_(host), task_(task), inOpts_(in), outOpts_(out), opened_(std::move(opened)) {}
    ~Transcoder() {
        // The hook stage's worker goes first, then the muxer closes the file,
        // then (member order) the output file removes it unless committed.
        hook_.reset();
        oc_.reset();
    }
    TTranscodeResult Run();

  private:
    bool Fail(const QString& message) {
        if (error_.isEmpty()) error_ = message;
        return false;
    }
    bool Stopped() const { return host_.StopFlag().load(std::memory_order_relaxed); }

    // Set-up.
    bool ChooseFormat();
    bool OpenInput();
    int InputStreamOf(AVMediaType type) const;
    bool CreateOutput();
    bool AddVideo(int inIndex);
    bool AddAudio(int inIndex);
    bool AddCopy(int inIndex, AVMediaType type);
    std::unique_ptr<OutStream> NewStream(int inIndex, AVMediaType type);
    TVideoChainSpec VideoChainOf(const OutStream& os, int w, int h) const;
    bool BuildScaleGraph(OutStream& os, int w, int h, int fmt, AVRational sar);
    bool BuildVideoGraph(OutStream& os, int w, int h, int fmt, AVRational sar);
    bool BuildVideoGraphs(OutStream& os, int w, int h, int fmt, AVRational sar);
    bool BuildAudioGraph(OutStream& os, const AVFrame* sample);

    // The frames' way.
    bool Loop();
    bool HandlePacket(AVPacket* pkt);
    bool DecodeAndProcess(OutStream& os, const AVPacket* pkt);
    bool ProcessVideo(OutStream& os, AVFrame* frame);
    bool DeliverVideo(OutStream& os, AVFrame* frame);
    bool HookOrFeed(OutStream& os, AVFrame* frame);
    bool FeedVideo(OutStream& os, AVFrame* feed, const AVFrame* picture);
    bool FeedHooked(OutStream& os);
    bool FeedTaken(OutStream& os);
    bool ProcessAudio(OutStream& os, AVFrame* frame);
    bool Pull(OutStream& os);
    bool Encode(OutStream& os, AVFrame* frame);
    bool Mux(OutStream& os, AVPacket* pkt);
    bool FinishStream(OutStream& os);
    bool ShowLastPicture(OutStream& os);
    bool FillAfterLastPicture(OutStream& os);
    bool FillBeforeFirstPicture(OutStream& os, AVFrame* first);
    bool Drain();
    bool AllDone() const;
    bool ReadPacket(AVPacket* pkt, int* ret);
    void NoteDecodeError(OutStream& os, int ret);
    void MaybeReport(bool force);
    QString WriteError(int ret, const QString& context) const;
    bool CloseAndCommit();
    bool ChooseFreeName(QString* name);
    bool CheckWhatWasMade();
    void TallyWritten(OutStream& os, const AVPacket* pkt);

    ITranscodeHost& host_;
    const int task_;
    const TInputOptions inOpts_;
    const TOutputOptions outOpts_;
    TInputPlan inPlan_;
    TOutputPlan outPlan_;
    QString error_;

    TMediaInput input_;
    std::unique_ptr<TMediaInput> opened_;  // the prober's open input, until OpenInput
    TTimeLine timeLine_;
    bool seeked_ = false;          // reading began at a seek to the start time
    bool anyBeforeStart_ = false;  // frames were decoded before the start
    // Muxers that place frames by their order (EncoderLimits.h): black
    // stands before a picture that starts late, and where the sound travels
    // inside the pictures' frames black follows a picture that ends early,
    // or the sound would be cut off.
    bool startPictureWithOutput_ = false;
    bool fillPictureToSoundEnd_ = false;
    TOutputFile file_;  // declared before oc_: the muxer closes the file first
    OutputContextPtr oc_;
    const AVOutputFormat* format_ = nullptr;
    QString finalName_;
    std::vector<std::unique_ptr<OutStream>> streams_;
    std::vector<OutStream*> byInput_;

    // Time line: input time stamps (microseconds) + offsetMicros_.
    int64_t offsetMicros_ = 0;
    int64_t startT_ = kNoValue;  // frames before are dropped
    int64_t endT_ = kNoValue;    // first frame at or past ends the stream
    int64_t outShift_ = 0;       // subtracted from the output time stamps, microseconds

    PacketPtr pkt_{av_packet_alloc()};
    PacketPtr encPkt_{av_packet_alloc()};
    FramePtr frame_{av_frame_alloc()};
    FramePtr filtered_{av_frame_alloc()};
    FramePtr scaled_{av_frame_alloc()};

    // Per-frame hook: a stage of its own while the output asks for it.
    std::unique_ptr<THookStage> hook_;
    FramePtr hookFeed_{av_frame_alloc()};
    FramePtr hookPicture_{av_frame_alloc()};

    // Progress.
    FramePtr lastPicture_{av_frame_alloc()};
    int64_t lastPictureTime_ = 0;
    int pictureCounter_ = 0;
    SwsPtr previewSws_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastReport_ = Clock::now();
    int64_t pausedMs_ = 0;
    int64_t videoFrames_ = 0;
    int64_t currentTime_ = 0;
    float quality_ = 0.0f;
    int64_t totalTime_ = 0;
    int decodeErrors_ = 0;
    // How far the source's data reached, microseconds from its start.
    int64_t sourceReach_ = -1;
    QString lastDecodeError_;
    int repairsLogged_ = 0;
};

// The rate of an encoder's pictures: its frame rate, else one picture a tick.
AVRational PictureRateOf(const AVCodecContext* enc) {
    return enc->framerate.num > 0 && enc->framerate.den > 0 ? enc->framerate
                                                            : av_inv_q(enc->time_base);
}

// Pictures larger than this (full HD) are encoded one frame at a time.
constexpr int64_t kOneFrameAtATimeAbove = 1920 * 1088;

// Damaged data is left out; the first few places are named in the log, then
// only the count.
constexpr int kDecodeErrorsShown = 5;
// Time-line repairs named in the log, at most.
constexpr int kRepairsShown = 3;

TTranscodeResult Transcoder::Run() {
    TTranscodeResult r;
    auto finish = [&](bool ok) {
        if (!ok && Stopped()) {
            r.Finished = false;
            r.Failed = false;
            r.ErrorText.clear();
        } else {
            r.Finished = ok;
            r.Failed = !ok;
            r.ErrorText = ok ? QString() : error_;
            if (ok) r.OutputFileName = finalName_;
        }
        if (decodeErrors_ > kDecodeErrorsShown)
            host_.Log(QString("Warning: %1: %2 decoding errors in all; the damaged parts were "
                              "left out")
                          .arg(inPlan_.FileName)
                          .arg(decodeErrors_));
        return r;
    };
    if (!pkt_ || !encPkt_ || !frame_ || !filtered_ || !scaled_ || !hookFeed_ || !hookPicture_ ||
        !lastPicture_)
        return finish(Fail(AvError(AVERROR(ENOMEM))));
    if (!BuildInputPlan(inOpts_, &inPlan_, &error_)) return finish(false);
    if (!BuildOutputPlan(outOpts_, &outPlan_, &error_)) return finish(false);
    if (outPlan_.FileName.isEmpty()) return finish(Fail("No output file set for the task"));
    finalName_ = QFileInfo(outPlan_.FileName).absoluteFilePath();
    if (!ChooseFormat()) return finish(false);
    if (platform::NameTaken(finalName_) && !ChooseFreeName(&finalName_))
        return finish(Fail(QString("Output file already exists: %1").arg(finalName_)));
    if (Stopped()) return finish(false);
    if (!OpenInput() || !CreateOutput()) return finish(false);
    if (!Loop()) return finish(false);
    if (!CloseAndCommit()) return finish(false);
    return finish(true);
}

// ------------------------------------------------------------ set-up

// The input's video or sound stream that the output converts, -1 for none.
int Transcoder::InputStreamOf(AVMediaType type) const {
    const bool wanted = type == AVMEDIA_TYPE_VIDEO ? !inPlan_.NoVideo && !outPlan_.Video.Disabled
                                                   : !inPlan_.NoAudio && !outPlan_.Audio.Disabled;
    if (!wanted) return -1;
    const int index = input_.BestStream(type, inPlan_.ProgramId);
    if (index < 0 || (input_.Context()->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return -1;
    return index;
}

bool Transcoder::OpenInput() {
    const QString file = inPlan_.FileName;
    const std::unique_ptr<TMediaInput> opened = std::move(opened_);
    if (opened && inPlan_.FormatOptions.Count() == 0 && opened->OpenedAsPlain(file, inPlan_.Format))
        input_.TakeOver(*opened, &host_.StopFlag());
    else if (!input_.Open(file, inPlan_.Format, &inPlan_.FormatOptions, &host_.StopFlag(), &error_))
        return false;
    AVFormatContext* ic = input_.Context();
    const int64_t inputStart = input_.StartTime();
    const int64_t ss = inPlan_.StartTime != kNoValue ? inPlan_.StartTime : 0;
    if (inPlan_.StartTime != kNoValue && inPlan_.StartTime > 0) {
        const int64_t ts = inputStart + inPlan_.StartTime;
        // Lands on the key frame at or before the start; the frames between it
        // and the start are decoded and dropped. Without the seek they are all
        // decoded and dropped, which is slower but gives the same output.
        // From before a stream's first packet the file is read from its
        // beginning: a seek would skip what lies before that stream's start.
        const int64_t lead = InputStreamOf(AVMEDIA_TYPE_AUDIO) >= 0 ? kSoundLead : 0;
        if (!BeforeAStreamStarts(ic, ts - lead)) {
            if (SeekForDecoding(ic, InputStreamOf(AVMEDIA_TYPE_VIDEO), ts, lead) < 0)
                host_.Log(QString("%1: could not seek to position %2").arg(file, Seconds(ts)));
            else
                seeked_ = true;
        }
    }
    timeLine_.Reset(int(ic->nb_streams), TTimeLine::JumpLimitFor(ic), inputStart,
                    inputStart + (seeked_ ? inPlan_.StartTime : 0));
    const int64_t base = outPlan_.CopyTimestamps ? inputStart + ss : 0;
    offsetMicros_ = outPlan_.CopyTimestamps ? 0 : -(inputStart + ss);
    const int64_t outStart = outPlan_.StartTime != kNoValue ? outPlan_.StartTime : 0;
    if (inPlan_.StartTime != kNoValue || outPlan_.StartTime != kNoValue) startT_ = base + outStart;
    if (outPlan_.RecordingTime != kNoValue) endT_ = base + outStart + outPlan_.RecordingTime;
    if (inPlan_.Duration != kNoValue) {
        const int64_t e = base + inPlan_.Duration;
        endT_ = endT_ == kNoValue ? e : std::min(endT_, e);
    }
    outShift_ = outStart;

    // What the progress reports count towards.
    if (outPlan_.RecordingTime != kNoValue) {
        totalTime_ = outPlan_.RecordingTime;
    } else if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) {
        totalTime_ = std::max<int64_t>(0, ic->duration - ss - outStart);
    }
    if (inPlan_.Duration != kNoValue)
        totalTime_ = std::min(totalTime_ ? totalTime_ : inPlan_.Duration, inPlan_.Duration);
    byInput_.assign(ic->nb_streams, nullptr);
    return true;
}

bool Transcoder::ChooseFormat() {
    format_ = ChooseMuxer(outPlan_.Format, finalName_);
    if (!format_ && !outPlan_.Format.isEmpty())
        return Fail(QString("Unknown output format: '%1'").arg(outPlan_.Format));
    if (!format_)
        return Fail(QString("Unable to choose an output format for '%1'; use a standard "
                            "extension for the file name or name the format")
                        .arg(finalName_));
    // A muxer that opens files of its own (segments and playlists, numbered
    // pictures, other muxers, the network) writes them under names it picks,
    // straight into place: they could replace existing files and would stay
    // behind after a failure or a stop. Only formats that write one file
    // through us are taken.
    if (format_->flags & AVFMT_NOFILE)
        return Fail(QString("Output format '%1' writes files of its own (segments, playlists or "
                            "numbered pictures) and cannot be written here; choose a format that "
                            "writes one file")
                        .arg(QString::fromUtf8(format_->name)));
    return true;
}

bool Transcoder::CreateOutput() {
    const AVOutputFormat* fmt = format_;
    startPictureWithOutput_ = PlacesPicturesByOrder(QString::fromUtf8(fmt->name));
    fillPictureToSoundEnd_ = CarriesSoundInPictures(QString::fromUtf8(fmt->name));
    // The muxer is named explicitly: the file it writes has no useful name
    // until it is complete.
    if (!file_.Create(finalName_, &error_)) return false;
    AVFormatContext* raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, fmt, nullptr, file_.TemporaryName().constData());
    if (ret < 0 || !raw) return Fail(QString("Cannot create the output: %1").arg(AvError(ret)));
    oc_.reset(raw);

    AVFormatContext* ic = input_.Context();
    if (av_dict_copy(&oc_->metadata, ic->metadata, 0) < 0 ||
        av_dict_copy(&oc_->metadata, outPlan_.Metadata.Raw(), 0) < 0)
        return Fail(AvError(AVERROR(ENOMEM)));

    if (const int v = InputStreamOf(AVMEDIA_TYPE_VIDEO); v >= 0 && !AddVideo(v)) return false;
    if (const int a = InputStreamOf(AVMEDIA_TYPE_AUDIO); a >= 0 && !AddAudio(a)) return false;
    if (!inPlan_.NoSubtitles && !outPlan_.Subtitle.Disabled && !outPlan_.Subtitle.Codec.isEmpty()) {
        const int s = input_.BestStream(AVMEDIA_TYPE_SUBTITLE, inPlan_.ProgramId);
        if (s >= 0) {
            if (outPlan_.Subtitle.Codec != "copy")
                return Fail(QString("Subtitle encoder '%1' is not supported; use copy")
                                .arg(outPlan_.Subtitle.Codec));
            if (!AddCopy(s, AVMEDIA_TYPE_SUBTITLE)) return false;
        }
    }
    if (streams_.empty()) return Fail("Output file does not contain any stream");

    ret =
        avio_open2(&oc_->pb, file_.TemporaryName().constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (ret < 0) return Fail(WriteError(ret, finalName_ + ": "));
    Dict mux = outPlan_.MuxOptions;
    ret = avformat_write_header(oc_.get(), mux.Ptr());
    if (ret < 0)
        return Fail(WriteError(
            ret, "Could not write header for output file (incorrect codec parameters ?): "));
    return true;
}

std::unique_ptr<OutStream> Transcoder::NewStream(int inIndex, AVMediaType type) {
    auto os = std::make_unique<OutStream>();
    os->type = type;
    os->inIndex = inIndex;
    os->in = input_.Context()->streams[inIndex];
    return os;
}

// The whole video chain for frames of w x h coming in.
TVideoChainSpec Transcoder::VideoChainOf(const OutStream& os, int w, int h) const {
    const TOutputPlan& p = outPlan_;
    TVideoChainSpec chain;
    chain.SourceWidth = w;
    chain.SourceHeight = h;
    chain.CropTop = p.CropTop;
    chain.CropBottom = p.CropBottom;
    chain.CropLeft = p.CropLeft;
    chain.CropRight = p.CropRight;
    chain.Width = p.Width;
    chain.Height = p.Height;
    chain.Aspect = p.Aspect;
    chain.Filters = p.Filters;
    if (os.rate.Constant) {
        chain.RateNum = os.rate.Rate.num;
        chain.RateDen = os.rate.Rate.den;
    }
    if (os.enc) {
        chain.EncoderWidth = os.enc->width;
        chain.EncoderHeight = os.enc->height;
        chain.EncoderPixelFormat = av_get_pix_fmt_name(os.enc->pix_fmt);
    }
    chain.FormatFilter = os.formatFilter;
    return chain;
}

namespace {

TVideoSourceSpec VideoSourceOf(const OutStream& os, int w, int h, int fmt, AVRational sar) {
    TVideoSourceSpec source;
    source.Width = w;
    source.Height = h;
    source.PixelFormat = fmt;
    source.TimeBaseNum = os.in->time_base.num;
    source.TimeBaseDen = os.in->time_base.den;
    source.AspectNum = sar.num;
    source.AspectDen = sar.den;
    source.RateNum = os.rate.Rate.num;
    source.RateDen = os.rate.Rate.den;
    return source;
}

}  // namespace

// The crop and the scale ahead of the hook, for decoded frames of w x h: the
// plain conversion's own, which keeps the source's picture format. The hook stage
// takes the small picture to 24-bit colour and back as it takes a source
// picture, and rows it leaves alone stay as the scale made them.
bool Transcoder::BuildScaleGraph(OutStream& os, int w, int h, int fmt, AVRational sar) {
    const TVideoChainSpec chain = VideoChainOf(os, w, h);
    if (!os.scaleGraph.Configure(VideoScaleChain(chain), "buffer",
                                 VideoSourceArgs(VideoSourceOf(os, w, h, fmt, sar)), "buffersink",
                                 &error_))
        return false;
    os.sW = w;
    os.sH = h;
    os.sFmt = fmt;
    os.hookShows = KeptRect(chain);
    return true;
}

// The video chain for frames of w x h coming in; with scaleFirst, its part
// after the scale (the frames coming in are scaled already).
bool Transcoder::BuildVideoGraph(OutStream& os, int w, int h, int fmt, AVRational sar) {
    TVideoChainSpec chain = VideoChainOf(os, w, h);
    if (os.scaleFirst) chain = AfterScale(chain);
    if (!os.graph.Configure(VideoFilterChain(chain), "buffer",
                            VideoSourceArgs(VideoSourceOf(os, w, h, fmt, sar)), "buffersink",
                            &error_))
        return false;
    os.gW = w;
    os.gH = h;
    os.gFmt = fmt;
    return true;
}

// Both graphs for decoded frames of w x h, the scale graph only with scaleFirst.
bool Transcoder::BuildVideoGraphs(OutStream& os, int w, int h, int fmt, AVRational sar) {
    if (!os.scaleFirst) return BuildVideoGraph(os, w, h, fmt, sar);
    if (!BuildScaleGraph(os, w, h, fmt, sar)) return false;
    const AVFilterContext* sink = os.scaleGraph.Sink();
    return BuildVideoGraph(os, av_buffersink_get_w(sink), av_buffersink_get_h(sink),
                           av_buffersink_get_format(sink),
                           av_buffersink_get_sample_aspect_ratio(sink));
}

bool Transcoder::AddVideo(int inIndex) {
    const TStreamPlan& vp = outPlan_.Video;
    if (vp.Codec == "copy") return AddCopy(inIndex, AVMEDIA_TYPE_VIDEO);
    bool formatTakesNone = false;
    const AVCodec* codec = ChooseEncoder(oc_->oformat, finalName_, AVMEDIA_TYPE_VIDEO, vp.Codec,
                                         &formatTakesNone, &error_);
    if (formatTakesNone) return true;
    if (!codec) return false;
    std::unique_ptr<OutStream> os = NewStream(inIndex, AVMEDIA_TYPE_VIDEO);
    Dict decOpts = inPlan_.DecoderOptions;
    if (!os->dec.Open(os->in, &decOpts, &error_)) return false;
    const AVCodecContext* dc = os->dec.Context();
    if (dc->width <= 0 || dc->height <= 0 || dc->pix_fmt == AV_PIX_FMT_NONE)
        return Fail(
            QString("Could not find the picture size or format of input stream #%1").arg(inIndex));

    Dict codecOpts = vp.CodecOptions;
    QString pixFmt = outPlan_.PixelFormat;
    if (!vp.Preset.isEmpty() && !ApplyPreset(vp.Preset, codec, &codecOpts, &pixFmt, &error_))
        return false;
    if (!pixFmt.isEmpty() && av_get_pix_fmt(pixFmt.toUtf8().constData()) == AV_PIX_FMT_NONE)
        return Fail(QString("Unknown pixel format requested: %1.").arg(pixFmt));
    os->formatFilter = EncoderFormatFilter(codec, pixFmt);
    if (!ChooseVideoRate(input_.Context(), os->in, oc_->oformat, codec, outPlan_.FrameRate,
                         outPlan_.VideoSync, &os->rate, &error_))
        return false;

    // The decoder hands the pictures over upright: the graph starts from the
    // upright picture, so crop margins, sizes and the hook's frame all count
    // pixels of the picture as the user sees it, and the output needs no
    // display matrix.
    const TPictureShape& shape = os->dec.Shape();
    const int uprightW = shape.Width() > 0 ? shape.Width() : dc->width;
    const int uprightH = shape.Height() > 0 ? shape.Height() : dc->height;
    const AVRational sar{shape.AspectNum, shape.AspectDen};
    // A hook that takes scaled pictures draws into the smaller one.
    os->scaleFirst = outPlan_.Hook && host_.HookScaled() &&
                     ShrinksPicture(VideoChainOf(*os, uprightW, uprightH));
    if (!BuildVideoGraphs(*os, uprightW, uprightH, dc->pix_fmt, sar)) return false;
    // DV fixes its sampling by the picture's norm (NTSC DV25 is 4:1:1, PAL
    // 4:2:0), which only the finished graph's size tells.
    AVFilterContext* sink = os->graph.Sink();
    if (codec->id == AV_CODEC_ID_DVVIDEO && pixFmt.isEmpty() && codec->pix_fmts) {
        const int w = av_buffersink_get_w(sink);
        const int h = av_buffersink_get_h(sink);
        if (!av_dv_codec_profile(w, h, AVPixelFormat(av_buffersink_get_format(sink)))) {
            for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
                if (!av_dv_codec_profile(w, h, *f)) continue;
                os->formatFilter = QString("format=pix_fmts=") + av_get_pix_fmt_name(*f);
                if (!BuildVideoGraphs(*os, uprightW, uprightH, dc->pix_fmt, sar)) return false;
                sink = os->graph.Sink();
                break;
            }
        }
    }

    const int w = av_buffersink_get_w(sink), h = av_buffersink_get_h(sink);
    const int outFormat = av_buffersink_get_format(sink);
    // Refused before any picture is made when the pictures cannot fit.
    TConversionPictures pictures;
    pictures.Source = PictureBytes(dc->width, dc->height, dc->pix_fmt);
    pictures.Output = PictureBytes(w, h, outFormat);
    pictures.Encoder = QString::fromUtf8(codec->name);
    if (outPlan_.Hook)
        pictures.HookedPixels =
            os->scaleFirst ? int64_t(os->gW) * os->gH : int64_t(dc->width) * dc->height;
    if (const QString refusal = platform::MemoryRefusal(
            QString("A conversion to %1x%2 with %3").arg(w).arg(h).arg(pictures.Encoder),
            ConversionMemory(pictures), platform::AvailableMemory());
        !refusal.isEmpty())
        return Fail(refusal);

    CodecContextPtr enc(avcodec_alloc_context3(codec));
    if (!enc) return Fail(AvError(AVERROR(ENOMEM)));
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AVPixelFormat(outFormat);
    // An encoder that works on several frames at once (x264's frame threads)
    // ends a stop only when all of them are done: seconds for a huge picture.
    // Above full HD its threads share one frame at a time, so a stop waits
    // for that frame alone.
    if (int64_t(w) * h > kOneFrameAtATimeAbove) enc->thread_type = FF_THREAD_SLICE;
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
    enc->time_base = av_inv_q(os->rate.Rate);
    enc->framerate = os->rate.Rate;
    if (!OpenEncoderStream(oc_.get(), enc.get(), vp, codecOpts, os->in, "video",
                           "check bit rate, rate, width and height", &os->st, &error_))
        return false;
    os->st->avg_frame_rate = os->rate.Rate;
    os->st->sample_aspect_ratio = enc->sample_aspect_ratio;
    os->enc = std::move(enc);
    os->offset = av_rescale_q(-offsetMicros_, kMicros, os->in->time_base);
    if (outPlan_.Hook) hook_ = std::make_unique<THookStage>(host_, task_);
    byInput_[inIndex] = os.get();
    streams_.push_back(std::move(os));
    return true;
}

bool Transcoder::BuildAudioGraph(OutStream& os, const AVFrame* sample) {
    const AVCodecContext* dc = os.dec.Context();
    const int rate = sample ? sample->sample_rate : dc->sample_rate;
    const int fmt = sample ? sample->format : dc->sample_fmt;
    if (!os.gLayout.CopyFrom(sample ? sample->ch_layout : dc->ch_layout))
        return Fail(AvError(AVERROR(ENOMEM)));
    if (rate <= 0 || fmt < 0 || os.gLayout.Get().nb_channels <= 0)
        return Fail(
            QString("Could not find the sample rate, format or channels of input stream #%1")
                .arg(os.inIndex));
    const AVCodecContext* enc = os.enc.get();
    TAudioChainSpec chain;
    if (startT_ != kNoValue) chain.StartSeconds = Seconds(startT_);
    if (endT_ != kNoValue) chain.EndSeconds = Seconds(endT_);
    chain.Filters = outPlan_.AudioFilters;
    chain.Volume = outPlan_.Volume;
    chain.Resync = outPlan_.AudioSync;
    chain.SampleFormat = av_get_sample_fmt_name(enc->sample_fmt);
    chain.SampleRate = enc->sample_rate;
    char layout[128] = {};
    av_channel_layout_describe(&enc->ch_layout, layout, sizeof layout);
    chain.ChannelLayout = QString::fromUtf8(layout);
    TAudioSourceSpec source;
    source.TimeBaseNum = os.in->time_base.num;
    source.TimeBaseDen = os.in->time_base.den;
    source.SampleRate = rate;
    source.SampleFormat = av_get_sample_fmt_name(AVSampleFormat(fmt));
    source.ChannelLayout = os.gLayout.Describe();
    if (!os.graph.Configure(AudioFilterChain(chain), "abuffer", AudioSourceArgs(source),
                            "abuffersink", &error_))
        return false;
    if (enc->frame_size > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(os.graph.Sink(), enc->frame_size);
    os.gRate = rate;
    os.gFmt = fmt;
    return true;
}

bool Transcoder::AddAudio(int inIndex) {
    const TStreamPlan& ap = outPlan_.Audio;
    if (ap.Codec == "copy") return AddCopy(inIndex, AVMEDIA_TYPE_AUDIO);
    bool formatTakesNone = false;
    const AVCodec* codec = ChooseEncoder(oc_->oformat, finalName_, AVMEDIA_TYPE_AUDIO, ap.Codec,
                                         &formatTakesNone, &error_);
    if (formatTakesNone) return true;
    if (!codec) return false;
    std::unique_ptr<OutStream> os = NewStream(inIndex, AVMEDIA_TYPE_AUDIO);
    Dict decOpts = inPlan_.DecoderOptions;
    if (!os->dec.Open(os->in, &decOpts, &error_)) return false;

    Dict codecOpts = ap.CodecOptions;
    QString unusedPixFmt;
    if (!ap.Preset.isEmpty() && !ApplyPreset(ap.Preset, codec, &codecOpts, &unusedPixFmt, &error_))
        return false;
    CodecContextPtr enc(avcodec_alloc_context3(codec));
    if (!enc) return Fail(AvError(AVERROR(ENOMEM)));
    // Sound left to the source still has to be what the container takes
    // (SWF's MP3 rates, DV's for the picture written before it).
    TOutputShape shape;
    shape.Container = QString::fromLatin1(oc_->oformat->name);
    shape.AudioEncoder = QString::fromLatin1(codec->name);
    for (const auto& s : streams_)
        if (s->type == AVMEDIA_TYPE_VIDEO && s->enc) {
            shape.Width = s->enc->width;
            shape.Height = s->enc->height;
            shape.FrameRate = av_q2d(s->enc->framerate);
        }
    if (!SetAudioParameters(enc.get(), codec, outPlan_.SampleRate, outPlan_.Channels,
                            os->dec.Context(), ContainerSampleRatesOf(shape),
                            ContainerChannelCountsOf(shape), &error_))
        return false;
    if (!OpenEncoderStream(oc_.get(), enc.get(), ap, codecOpts, os->in, "audio",
                           "check bit rate, sample rate and channels", &os->st, &error_))
        return false;
    os->enc = std::move(enc);
    if (!BuildAudioGraph(*os, nullptr)) return false;
    os->offset = av_rescale_q(-offsetMicros_, kMicros, os->in->time_base);
    byInput_[inIndex] = os.get();
    streams_.push_back(std::move(os));
    return true;
}

bool Transcoder::AddCopy(int inIndex, AVMediaType type) {
    std::unique_ptr<OutStream> os = NewStream(inIndex, type);
    const AVStream* in = os->in;
    os->copy = true;
    os->st = avformat_new_stream(oc_.get(), nullptr);
    if (!os->st || avcodec_parameters_copy(os->st->codecpar, in->codecpar) < 0 ||
        av_dict_copy(&os->st->metadata, in->metadata, 0) < 0)
        return Fail(AvError(AVERROR(ENOMEM)));
    os->st->codecpar->codec_tag = 0;
    os->st->time_base = in->time_base;
    os->st->avg_frame_rate = in->avg_frame_rate;
    os->st->sample_aspect_ratio = in->sample_aspect_ratio;
    // Copied pictures are stored as they came, so they keep the matrix that
    // shows them upright.
    size_t matrixSize = 0;
    if (const uint8_t* matrix =
            av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        uint8_t* copy = av_stream_new_side_data(os->st, AV_PKT_DATA_DISPLAYMATRIX, matrixSize);
        if (!copy) return Fail(AvError(AVERROR(ENOMEM)));
        memcpy(copy, matrix, matrixSize);
    }
    os->offset = av_rescale_q(-offsetMicros_, kMicros, in->time_base);
    byInput_[inIndex] = os.get();
    streams_.push_back(std::move(os));
    return true;
}

// ------------------------------------------------------------ the frames' way

bool Transcoder::AllDone() const {
    for (const auto& os : streams_)
        if (!os->done) return false;
    return true;
}

// The next packet of a stream the output uses, its time stamps on the
// repaired time line; false at the end of the input (*ret says why) or on a stop.
bool Transcoder::ReadPacket(AVPacket* pkt, int* ret) {
    AVFormatContext* ic = input_.Context();
    for (;;) {
        if (Stopped()) return false;
        *ret = av_read_frame(ic, pkt);
        if (*ret == AVERROR(EAGAIN)) {
            av_usleep(10000);
            continue;
        }
        if (*ret == AVERROR_EOF && seeked_ && timeLine_.Packets() == 0) {
            // Some demuxers seek past their last index entry to the very end
            // (a start after the last key frame): read from the beginning and
            // drop what comes before the start instead.
            seeked_ = false;
            host_.Log(QString("%1: the seek to the start time found no data; reading from the "
                              "beginning")
                          .arg(inPlan_.FileName));
            const int64_t at = input_.StartTime();
            if (avformat_seek_file(ic, -1, INT64_MIN, at, at, 0) < 0 &&
                av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE) < 0)
                return false;
            timeLine_.Reset(int(ic->nb_streams), TTimeLine::JumpLimitFor(ic), at,
                            at + inPlan_.StartTime);
            continue;
        }
        if (*ret < 0) return false;
        const int index = pkt->stream_index;
        if (index >= 0 && unsigned(index) < ic->nb_streams) {
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts != AV_NOPTS_VALUE)
                sourceReach_ =
                    std::max(sourceReach_, ToMicros(ts + std::max<int64_t>(pkt->duration, 0),
                                                    ic->streams[index]->time_base) -
                                               input_.StartTime());
        }
        if (index < 0 || size_t(index) >= byInput_.size() || !byInput_[size_t(index)]) {
            av_packet_unref(pkt);
            continue;
        }
        const int before = timeLine_.Discontinuities();
        const bool anchoredBefore = timeLine_.Reanchored();
        timeLine_.Correct(pkt, ic->streams[index]->time_base);
        if (timeLine_.Reanchored() && !anchoredBefore) {
            // The file's start time (and with it its length) came from a
            // damaged time stamp.
            if (outPlan_.RecordingTime == kNoValue) totalTime_ = 0;
            host_.Log(QString("Warning: %1: the file's start time does not match its data; its "
                              "time stamps are damaged")
                          .arg(inPlan_.FileName));
        }
        if (timeLine_.Discontinuities() > before && repairsLogged_ < kRepairsShown) {
            ++repairsLogged_;
            host_.Log(QString("Warning: %1: the time stamps of input stream #%2 jump at %3; the "
                              "time line goes on from where it was")
                          .arg(inPlan_.FileName)
                          .arg(index)
                          .arg(Seconds(currentTime_)));
        }
        return true;
    }
}

bool Transcoder::Loop() {
    started_ = lastReport_ = Clock::now();
    for (;;) {
        if (Stopped()) return false;
        pausedMs_ += host_.WaitWhilePaused();
        int ret = 0;
        if (!ReadPacket(pkt_.get(), &ret)) {
            if (Stopped()) return false;
            if (ret != AVERROR_EOF)
                host_.Log(QString("%1: error while reading, stopping at %2: %3")
                              .arg(inPlan_.FileName, Seconds(currentTime_), AvError(ret)));
            break;
        }
        const bool ok = HandlePacket(pkt_.get());
        av_packet_unref(pkt_.get());
        if (!ok) return false;
        if (AllDone()) break;
        MaybeReport(false);
    }
    if (!Drain()) return false;
    if (Stopped()) return false;
    int64_t packets = 0;
    for (const auto& os : streams_) packets += os->packets;
    if (packets == 0) {
        bool inRange = false;
        for (const auto& os : streams_) inRange = inRange || os->inRange > 0;
        if (startT_ != kNoValue && anyBeforeStart_ && !inRange)
            return Fail(QString("Nothing to convert: the source ends before the start time (%1 s)")
                            .arg(Seconds(inPlan_.StartTime != kNoValue ? inPlan_.StartTime : 0)));
        QString why = "Output file is empty, nothing was encoded";
        if (!lastDecodeError_.isEmpty()) why += " (" + lastDecodeError_ + ")";
        return Fail(why);
    }
    // A stream whose frames all went missing on the way must not pass for a
    // conversion: the file would lack it.
    for (const auto& os : streams_)
        if (!os->copy && os->inRange > 0 && os->packets == 0)
            return Fail(QString("No %1 could be encoded from input stream #%2; its time stamps "
                                "may be damaged")
                            .arg(os->type == AVMEDIA_TYPE_VIDEO ? "picture" : "sound")
                            .arg(os->inIndex));
    if (!CheckWhatWasMade()) return false;
    const int ret = av_write_trailer(oc_.get());
    if (ret < 0) return Fail(WriteError(ret, "Error writing trailer: "));
    MaybeReport(true);
    return true;
}

// Drains every stream: the sound first, so that a video stream that had no
// picture after the start knows whether the output has anything else.
bool Transcoder::Drain() {
    for (const auto& os : streams_)
        if (os->type != AVMEDIA_TYPE_VIDEO && !FinishStream(*os)) return false;
    bool others = false;
    for (const auto& os : streams_)
        others = others || (os->type != AVMEDIA_TYPE_VIDEO && os->packets > 0);
    for (const auto& os : streams_) {
        if (os->type != AVMEDIA_TYPE_VIDEO) continue;
        if (!os->copy && !os->done) {
            // Frames still in the decoder come first.
            if (!DecodeAndProcess(*os, nullptr)) return false;
            os->done = true;
        }
        if (others && !ShowLastPicture(*os)) return false;
        if (fillPictureToSoundEnd_ && !FillAfterLastPicture(*os)) return false;
        if (!FinishStream(*os)) return false;
    }
    return true;
}

// A video stream with no picture from the start on, while the sound goes on
// (a start after the last picture): the last picture before the start stands
// for it, held to the end, so the output still has its video.
bool Transcoder::ShowLastPicture(OutStream& os) {
    if (os.copy || os.inRange > 0 || !os.beforeStart || !os.beforeStart->buf[0]) return true;
    AVFrame* frame = os.beforeStart.get();
    frame->pts = av_rescale_q(startT_, kMicros, os.in->time_base);
    // It lasts as long as the rest of the output (the sound is all written).
    const int64_t held = av_rescale_q(currentTime_, kMicros, os.in->time_base);
    if (held > frame->pkt_duration) frame->pkt_duration = held;
    ++os.inRange;
    const bool ok = DeliverVideo(os, frame);
    av_frame_unref(frame);
    return ok;
}

// A black picture of the same size and format as `like`; null where none
// can be made.
FramePtr BlackPictureLike(const AVFrame* like) {
    FramePtr black(av_frame_alloc());
    if (!black) return black;
    black->format = like->format;
    black->width = like->width;
    black->height = like->height;
    black->sample_aspect_ratio = like->sample_aspect_ratio;
    black->color_range = like->color_range;
    ptrdiff_t lines[4] = {0, 0, 0, 0};
    if (av_frame_get_buffer(black.get(), 0) < 0) return nullptr;
    for (int i = 0; i < 4; ++i) lines[i] = black->linesize[i];
    if (av_image_fill_black(black->data, lines, AVPixelFormat(black->format), black->color_range,
                            black->width, black->height) < 0)
        return nullptr;
    return black;
}

// A muxer that places pictures by their order would show a picture that
// starts after the output's start too early: black stands before it. Where
// no black picture can be made, the first picture itself is moved back.
bool Transcoder::FillBeforeFirstPicture(OutStream& os, AVFrame* first) {
    const int64_t start =
        av_rescale_q(startT_ != kNoValue ? startT_ : 0, kMicros, os.in->time_base);
    // A gap under a frame is the frame grid's, not a late start.
    const int64_t frame = os.rate.Rate.num > 0 && os.rate.Rate.den > 0
                              ? av_rescale_q(1, av_inv_q(os.rate.Rate), os.in->time_base)
                              : 0;
    if (first->pts == AV_NOPTS_VALUE || first->pts <= start + frame) return true;
    FramePtr black = BlackPictureLike(first);
    if (!black) {
        first->pkt_duration += first->pts - start;
        first->pts = start;
        return true;
    }
    black->pts = start;
    black->pkt_duration = first->pts - start;
    ++os.inRange;
    return DeliverVideo(os, black.get());
}

// Where the sound travels inside the pictures' frames, the pictures end at
// the sound's last whole frame: a picture that ends before would cut the
// sound off, so black follows it until then (the last picture itself, where
// no black one can be made), and pictures past it would lack their sound.
bool Transcoder::FillAfterLastPicture(OutStream& os) {
    if (os.copy || os.feedEnd == AV_NOPTS_VALUE || !FeedHooked(os)) return !Stopped();
    if (!os.lastFed || !os.lastFed->buf[0]) return true;
    int64_t soundEnd = kNoValue;
    for (const auto& s : streams_)
        if (s->type == AVMEDIA_TYPE_AUDIO && !s->tally.Kept.Empty())
            soundEnd = std::max(soundEnd, s->tally.Kept.End + outShift_);
    if (soundEnd == kNoValue) return true;
    // Up to the last whole frame the sound fills: the muxer refuses a frame
    // whose sound is short.
    if (os.rate.Rate.num > 0 && os.rate.Rate.den > 0) {
        const int64_t first = startT_ != kNoValue ? startT_ : 0;
        const int64_t frames =
            av_rescale_rnd(soundEnd - first, os.rate.Rate.num,
                           int64_t(AV_TIME_BASE) * os.rate.Rate.den, AV_ROUND_DOWN);
        soundEnd = first + av_rescale_rnd(frames, int64_t(AV_TIME_BASE) * os.rate.Rate.den,
                                          os.rate.Rate.num, AV_ROUND_DOWN);
    }
    const int64_t end = av_rescale_q(soundEnd, kMicros, os.in->time_base);
    if (end < os.feedEnd) os.feedEnd = end;  // the pictures end where the sound does
    if (end <= os.feedEnd) return true;
    FramePtr black = BlackPictureLike(os.lastFed.get());
    AVFrame* frame = black ? black.get() : os.lastFed.get();
    frame->pts = os.feedEnd;
    frame->pkt_duration = end - os.feedEnd;
    const bool ok = FeedVideo(os, frame, frame);
    av_frame_unref(os.lastFed.get());
    return ok;
}

bool Transcoder::HandlePacket(AVPacket* pkt) {
    if (pkt->stream_index < 0 || size_t(pkt->stream_index) >= byInput_.size()) return true;
    OutStream* os = byInput_[pkt->stream_index];
    if (!os || os->done) return true;
    if (!os->copy) return DecodeAndProcess(*os, pkt);

    // Stream copy: shift into the output time line and keep the cut points.
    int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t t = ToMicros(ts - os->offset, os->in->time_base);
        if (endT_ != kNoValue && t >= endT_) {
            os->done = true;
            return true;
        }
        if (startT_ != kNoValue && t < startT_) return true;
    }
    const int64_t shift = os->offset + av_rescale_q(outShift_, kMicros, os->in->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
    av_packet_rescale_ts(pkt, os->in->time_base, os->st->time_base);
    pkt->pos = -1;
    return Mux(*os, pkt);
}

// Damaged data is left out and the conversion goes on; the log names the
// first few places.
void Transcoder::NoteDecodeError(OutStream& os, int ret) {
    ++decodeErrors_;
    lastDecodeError_ =
        QString("error decoding input stream #%1: %2").arg(os.inIndex).arg(AvError(ret));
    if (decodeErrors_ <= kDecodeErrorsShown)
        host_.Log(QString("Warning: %1: damaged data at %2 s of input stream #%3 left out: %4")
                      .arg(inPlan_.FileName, Seconds(os.sourceTime))
                      .arg(os.inIndex)
                      .arg(AvError(ret)));
}

bool Transcoder::DecodeAndProcess(OutStream& os, const AVPacket* pkt) {
    if (pkt) {
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts != AV_NOPTS_VALUE)
            os.sourceTime =
                std::max<int64_t>(0, ToMicros(ts, os.in->time_base) - input_.StartTime());
    }
    int ret = os.dec.Send(pkt);
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        NoteDecodeError(os, ret);
        return true;
    }
    for (;;) {
        ret = os.dec.Receive(frame_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            NoteDecodeError(os, ret);
            return true;
        }
        const bool ok = os.type == AVMEDIA_TYPE_VIDEO ? ProcessVideo(os, frame_.get())
                                                      : ProcessAudio(os, frame_.get());
        av_frame_unref(frame_.get());
        if (!ok) return false;
        if (os.done || Stopped()) return true;
    }
}

bool Transcoder::ProcessVideo(OutStream& os, AVFrame* frame) {
    frame->pts -= os.offset;
    const int64_t t = ToMicros(frame->pts, os.in->time_base);
    if (endT_ != kNoValue && t >= endT_) {
        os.done = true;
        return true;
    }
    if (startT_ != kNoValue && t < startT_) {
        anyBeforeStart_ = true;
        if (!os.beforeStart) os.beforeStart.reset(av_frame_alloc());
        if (os.beforeStart) {
            av_frame_unref(os.beforeStart.get());
            // Without a reference there is no last picture; nothing else depends on it.
            if (av_frame_ref(os.beforeStart.get(), frame) < 0) av_frame_unref(os.beforeStart.get());
        }
        return true;
    }
    if (os.beforeStart) av_frame_unref(os.beforeStart.get());
    if (startPictureWithOutput_ && os.inRange == 0 && !FillBeforeFirstPicture(os, frame))
        return false;
    ++os.inRange;
    return DeliverVideo(os, frame);
}

// A video frame of the output on to the hook stage or straight to the
// filters; with scaleFirst, cropped and scaled before either.
bool Transcoder::DeliverVideo(OutStream& os, AVFrame* frame) {
    frame->time_base = os.in->time_base;
    if (!os.scaleFirst) return HookOrFeed(os, frame);
    if (frame->width != os.sW || frame->height != os.sH || frame->format != os.sFmt) {
        if (!BuildScaleGraph(os, frame->width, frame->height, frame->format,
                             frame->sample_aspect_ratio))
            return false;
    }
    int ret = av_buffersrc_add_frame_flags(os.scaleGraph.Source(), frame, 0);
    if (ret < 0) return Fail(QString("Error while filtering the video: %1").arg(AvError(ret)));
    // The crop and the scale give one frame for each they take.
    while ((ret = av_buffersink_get_frame(os.scaleGraph.Sink(), scaled_.get())) >= 0) {
        scaled_->time_base = os.in->time_base;
        const bool ok = HookOrFeed(os, scaled_.get());
        av_frame_unref(scaled_.get());
        if (!ok) return false;
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        return Fail(QString("Error while filtering the video: %1").arg(AvError(ret)));
    return true;
}

bool Transcoder::HookOrFeed(OutStream& os, AVFrame* frame) {
    if (!hook_) return FeedVideo(os, frame, frame);
    // The hook works on this frame (and the one before) while the oldest in
    // hand is filtered and encoded.
    const bool taken = hook_->Full();
    if (taken) hook_->Take(hookFeed_.get(), hookPicture_.get());
    const bool submitted = hook_->Active() && hook_->Submit(frame, os.hookShows);
    if (taken && !FeedTaken(os)) return false;
    if (submitted) return true;
    // Frames go on in order: those still in hand first.
    return FeedHooked(os) && FeedVideo(os, frame, frame);
}

// The frames the hook has in hand, if any, on to the filters in order.
bool Transcoder::FeedHooked(OutStream& os) {
    while (hook_ && hook_->Busy()) {
        if (Stopped()) return false;
        hook_->Take(hookFeed_.get(), hookPicture_.get());
        if (!FeedTaken(os)) return false;
    }
    return true;
}

bool Transcoder::FeedTaken(OutStream& os) {
    // A frame the stage could not keep (out of memory) is left out.
    const bool ok = !hookFeed_->buf[0] || FeedVideo(os, hookFeed_.get(), hookPicture_.get());
    av_frame_unref(hookFeed_.get());
    av_frame_unref(hookPicture_.get());
    return ok;
}

// Gives a frame to the video filters and encodes what comes out; `picture` is
// what the preview shows of it.
bool Transcoder::FeedVideo(OutStream& os, AVFrame* feed, const AVFrame* picture) {
    if (feed->width != os.gW || feed->height != os.gH || feed->format != os.gFmt) {
        if (!BuildVideoGraph(os, feed->width, feed->height, feed->format,
                             feed->sample_aspect_ratio))
            return false;
    }
    if (host_.WantsPreview()) {
        av_frame_unref(lastPicture_.get());
        // Without a reference the preview skips this picture; the conversion goes on.
        if (av_frame_ref(lastPicture_.get(), picture) >= 0) {
            lastPictureTime_ = ToMicros(feed->pts, os.in->time_base) - outShift_;
            ++pictureCounter_;
        }
    }
    int64_t duration = feed->pkt_duration;
    if (duration <= 0)
        duration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(os.rate.Rate), os.in->time_base));
    os.feedEnd = feed->pts + duration;
    if (fillPictureToSoundEnd_ && feed != os.lastFed.get()) {
        if (!os.lastFed) os.lastFed.reset(av_frame_alloc());
        // Without a copy the picture is not held; the output check then says so.
        if (os.lastFed) {
            av_frame_unref(os.lastFed.get());
            if (av_frame_ref(os.lastFed.get(), feed) < 0) av_frame_unref(os.lastFed.get());
        }
    }
    os.tally.Kept.Add(ToMicros(feed->pts, os.in->time_base) - outShift_,
                      ToMicros(os.feedEnd, os.in->time_base) - outShift_);
    os.tally.Tolerance = std::max(os.tally.Tolerance, ToMicros(duration, os.in->time_base));
    const int ret = av_buffersrc_add_frame_flags(os.graph.Source(), feed, 0);
    if (ret < 0) return Fail(QString("Error while filtering the video: %1").arg(AvError(ret)));
    return Pull(os);
}

bool Transcoder::ProcessAudio(OutStream& os, AVFrame* frame) {
    frame->pts -= os.offset;
    // The cut itself is the filters' (they cut inside a frame); what is
    // counted here is whether sound was there before, or within, the range.
    const int64_t t = ToMicros(frame->pts, os.in->time_base);
    const int64_t end = frame->sample_rate > 0
                            ? t + av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate)
                            : t;
    if (startT_ != kNoValue && end <= startT_) {
        anyBeforeStart_ = true;
    } else if (endT_ == kNoValue || t < endT_) {
        ++os.inRange;
        const int64_t from = startT_ != kNoValue ? std::max(t, startT_) : t;
        const int64_t to = endT_ != kNoValue ? std::min(end, endT_) : end;
        os.tally.Kept.Add(from - outShift_, to - outShift_);
        os.tally.Tolerance = std::max(os.tally.Tolerance, end - t);
        os.tally.SourceLevel.Add(*frame);
    }
    if (frame->sample_rate != os.gRate || frame->format != os.gFmt ||
        av_channel_layout_compare(&frame->ch_layout, &os.gLayout.Get())) {
        if (!BuildAudioGraph(os, frame)) return false;
    }
    const int ret = av_buffersrc_add_frame_flags(os.graph.Source(), frame, 0);
    if (ret < 0 && ret != AVERROR_EOF)
        return Fail(QString("Error while filtering the audio: %1").arg(AvError(ret)));
    return Pull(os);
}

// Encodes what the filters have ready.
bool Transcoder::Pull(OutStream& os) {
    for (;;) {
        if (Stopped()) return false;
        const int ret = av_buffersink_get_frame(os.graph.Sink(), filtered_.get());
        if (ret == AVERROR(EAGAIN)) return true;
        if (ret == AVERROR_EOF) {
            os.done = true;
            return true;
        }
        if (ret < 0) return Fail(QString("Error while filtering: %1").arg(AvError(ret)));
        const bool ok = Encode(os, filtered_.get());
        av_frame_unref(filtered_.get());
        if (!ok) return false;
        // A frame may come out as many: progress goes on between them.
        MaybeReport(false);
    }
}

// Gives a frame (nullptr: the end) to the encoder and muxes what comes out.
bool Transcoder::Encode(OutStream& os, AVFrame* frame) {
    AVCodecContext* enc = os.enc.get();
    if (frame) {
        const AVRational sinkTb = av_buffersink_get_time_base(os.graph.Sink());
        int64_t pts = frame->pts;
        if (pts != AV_NOPTS_VALUE) {
            pts = av_rescale_q_rnd(pts, sinkTb, enc->time_base,
                                   AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            pts -= av_rescale_q(outShift_, kMicros, enc->time_base);
        }
        if (os.type == AVMEDIA_TYPE_VIDEO) {
            if (pts == AV_NOPTS_VALUE) pts = os.lastPts == AV_NOPTS_VALUE ? 0 : os.lastPts + 1;
            // Two frames on one tick of the encoder's clock: the later one is dropped.
            if (os.lastPts != AV_NOPTS_VALUE && pts <= os.lastPts) return true;
            os.lastPts = pts;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            ++videoFrames_;
        } else {
            if (pts == AV_NOPTS_VALUE || pts < os.nextPts) pts = os.nextPts;
            os.nextPts = pts + frame->nb_samples;
            os.tally.WrittenLevel.Add(*frame);
        }
        frame->pts = pts;
        frame->time_base = enc->time_base;
    }
    int ret = avcodec_send_frame(enc, frame);
    if (ret < 0 && ret != AVERROR_EOF)
        return Fail(
            QString("Error while encoding with %1: %2").arg(enc->codec->name, AvError(ret)));
    for (;;) {
        if (Stopped()) return false;
        ret = avcodec_receive_packet(enc, encPkt_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0)
            return Fail(
                QString("Error while encoding with %1: %2").arg(enc->codec->name, AvError(ret)));
        size_t sdSize = 0;
        if (const uint8_t* sd =
                av_packet_get_side_data(encPkt_.get(), AV_PKT_DATA_QUALITY_STATS, &sdSize);
            sd && sdSize >= 4)
            quality_ = float(AV_RL32(sd)) / FF_QP2LAMBDA;
        av_packet_rescale_ts(encPkt_.get(), enc->time_base, os.st->time_base);
        if (!Mux(os, encPkt_.get())) return false;
    }
}

bool Transcoder::Mux(OutStream& os, AVPacket* pkt) {
    pkt->stream_index = os.st->index;
    // Muxers need rising decode times; damaged sources do not always give them.
    if (!(oc_->oformat->flags & AVFMT_NOTIMESTAMPS) && pkt->dts != AV_NOPTS_VALUE &&
        os.lastDts != AV_NOPTS_VALUE) {
        const int64_t least = os.lastDts + !(oc_->oformat->flags & AVFMT_TS_NONSTRICT);
        if (pkt->dts < least) {
            if (pkt->pts != AV_NOPTS_VALUE && pkt->pts >= pkt->dts)
                pkt->pts = std::max(pkt->pts, least);
            pkt->dts = least;
        }
    }
    if (pkt->dts != AV_NOPTS_VALUE) os.lastDts = pkt->dts;
    TallyWritten(os, pkt);
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t end = ToMicros(ts + std::max<int64_t>(pkt->duration, 0), os.st->time_base);
        if (end > currentTime_) currentTime_ = end;
    }
    ++os.packets;
    // The DV muxer packs each video frame with the audio already queued and
    // ignores time stamps, so video is handed over a little late: the
    // interleaver then always has the frame's audio in first.
    if (!strcmp(oc_->oformat->name, "dv") && os.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        const int64_t lead = av_rescale_q(200000, AVRational{1, 1000000}, os.st->time_base);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += lead;
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += lead;
    }
    const int ret = av_interleaved_write_frame(oc_.get(), pkt);
    if (ret < 0) return Fail(WriteError(ret, "Error writing the output: "));
    return true;
}

// Drains the decoder, the hook stage, the filters and the encoder.
bool Transcoder::FinishStream(OutStream& os) {
    if (Stopped()) return false;
    if (os.copy) return true;
    if (!os.done && !DecodeAndProcess(os, nullptr)) return false;
    if (os.type == AVMEDIA_TYPE_VIDEO && !FeedHooked(os)) return false;
    if (Stopped()) return false;
    if (os.graph.IsSet()) {
        // Closing at the end of the last frame lets a frame-rate change keep it.
        const int ret =
            os.feedEnd != AV_NOPTS_VALUE
                ? av_buffersrc_close(os.graph.Source(), os.feedEnd, AV_BUFFERSRC_FLAG_PUSH)
                : av_buffersrc_add_frame_flags(os.graph.Source(), nullptr, 0);
        if (ret < 0 && ret != AVERROR_EOF)
            return Fail(QString("Error while filtering: %1").arg(AvError(ret)));
        if (!Pull(os)) return false;
    }
    return Encode(os, nullptr);
}

void Transcoder::MaybeReport(bool force) {
    const auto now = Clock::now();
    const int interval = std::max(1, host_.ProgressInterval());
    if (!force && now - lastReport_ < std::chrono::milliseconds(interval)) return;
    lastReport_ = now;
    if (host_.WantsPreview() && lastPicture_->buf[0] && lastPicture_->width > 0) {
        QImage picture;
        // The preview shows the picture in its proportions, as the player does,
        // held to the bound a snapshot of it has.
        const AVFrame* f = lastPicture_.get();
        if (FrameToBgrImage(
                f, &picture, &previewSws_,
                SnapshotPictureSize(QSize(f->width, f->height),
                                    DisplaySizeOf(f->width, f->height, f->sample_aspect_ratio)))) {
            TPreviewInfo p;
            p.TaskIndex = task_;
            p.FrameBitmap = std::move(picture);
            p.FrameCounter = pictureCounter_;
            p.FrameTime = lastPictureTime_;
            host_.Preview(p);
        }
        av_frame_unref(lastPicture_.get());
    }
    TProgressInfo info;
    info.TaskIndex = task_;
    info.FileIndex = 0;
    info.FrameCounter = int32_t(videoFrames_);
    const double secs =
        std::chrono::duration<double>(now - started_).count() - double(pausedMs_) / 1000.0;
    info.FramesPerSecond = secs > 0.05 ? int32_t(double(videoFrames_) / secs + 0.5) : 0;
    info.Quality = quality_;
    int64_t size = 0;
    if (oc_ && oc_->pb) size = std::max<int64_t>(0, avio_tell(oc_->pb));
    info.OutputSize = size;
    info.CurrentTime = currentTime_;
    info.TotalTime = totalTime_;
    info.BitrateKbps =
        currentTime_ > 0 ? float(double(size) * 8.0 / (double(currentTime_) / 1e6) / 1000.0) : 0.0f;
    host_.Progress(info);
}

// What failed while the output was written. Where the storage refused the
// data, that is the message, whatever the muxer was doing at the time.
QString Transcoder::WriteError(int ret, const QString& context) const {
    int err = ret;
    if (oc_ && oc_->pb && oc_->pb->error < 0) err = oc_->pb->error;
    for (const int storage : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS})
        if (err == AVERROR(storage))
            return QString("%1 while writing %2").arg(AvError(err), finalName_);
    return context + AvError(ret);
}

bool Transcoder::CloseAndCommit() {
    // Closing forgets a failed flush: the flush is checked on its own.
    avio_flush(oc_->pb);
    if (oc_->pb->error < 0) return Fail(WriteError(oc_->pb->error, finalName_ + ": "));
    const int ret = avio_closep(&oc_->pb);
    if (ret < 0) return Fail(WriteError(ret, finalName_ + ": "));
    // The name is taken without replacing anything; when another program has
    // taken it meanwhile, the next free one by the caller's rule.
    for (int attempt = 0;; ++attempt) {
        switch (file_.CommitAs(finalName_, &error_)) {
            case TOutputFile::TCommit::Done:
                return true;
            case TOutputFile::TCommit::Failed:
                return false;
            case TOutputFile::TCommit::Taken:
                if (attempt >= 100 || !ChooseFreeName(&finalName_))
                    return Fail(QString("Output file already exists: %1").arg(finalName_));
                break;
        }
    }
}

// The packet's stretch of the output, for the check before the file counts.
void Transcoder::TallyWritten(OutStream& os, const AVPacket* pkt) {
    if (os.copy) return;
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) return;
    int64_t duration = std::max<int64_t>(pkt->duration, 0);
    if (duration == 0 && os.type == AVMEDIA_TYPE_VIDEO && os.enc) {
        // Video encoders seldom say how long a picture lasts: one of the output's rate.
        duration = av_rescale_q(1, av_inv_q(PictureRateOf(os.enc.get())), os.st->time_base);
    }
    os.tally.Written.Add(ToMicros(ts, os.st->time_base), ToMicros(ts + duration, os.st->time_base));
}

// The source read to the end its header promises, and the output holding
// what the conversion meant to make of it: otherwise the task fails, and the
// file never takes its name.
bool Transcoder::CheckWhatWasMade() {
    const AVFormatContext* ic = input_.Context();
    if (ic->duration > 0 && ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
        timeLine_.Discontinuities() == 0 && !timeLine_.Reanchored()) {
        int64_t declared = ic->duration;
        if (endT_ != kNoValue)
            declared = std::min(declared, endT_ - offsetMicros_ - input_.StartTime());
        constexpr int64_t kLeastSlack = 500000;
        const QString early =
            CheckSourceEnd(declared, sourceReach_, std::max(kLeastSlack, declared / 50));
        if (!early.isEmpty()) return Fail(early);
    }
    std::vector<TStreamTally> tallies;
    for (const auto& os : streams_) {
        if (os->copy || !os->enc) continue;
        TStreamTally t = os->tally;
        const AVCodecContext* enc = os->enc.get();
        t.Video = os->type == AVMEDIA_TYPE_VIDEO;
        if (t.Video) {
            const AVRational rate = PictureRateOf(enc);
            t.Tolerance += av_rescale(AV_TIME_BASE, rate.den, rate.num);
        } else if (enc->sample_rate > 0) {
            t.Tolerance += av_rescale(std::max(enc->frame_size, 0), AV_TIME_BASE, enc->sample_rate);
            t.LeadIn =
                av_rescale(std::max(enc->initial_padding, 0), AV_TIME_BASE, enc->sample_rate);
            t.Muted = outPlan_.Volume == 0;
        }
        t.Tolerance += 1000;  // rounding between time bases
        tallies.push_back(std::move(t));
    }
    const QString problem = CheckOutput(tallies);
    return problem.isEmpty() || Fail(problem);
}

// Asks the host for the name to use in place of *name, which is taken. False
// (with *name unchanged) when there is none: no host rule, a name outside the
// folder, or a rule that keeps giving taken names.
bool Transcoder::ChooseFreeName(QString* name) {
    constexpr int kAttempts = 100;
    QString candidate = *name;
    for (int i = 0; i < kAttempts; ++i) {
        QString next = host_.FreeOutputName(task_, candidate);
        if (next.isEmpty()) return false;
        next = QFileInfo(next).absoluteFilePath();
        if (next == candidate || QFileInfo(next).absolutePath() != QFileInfo(*name).absolutePath())
            return false;
        candidate = next;
        if (!platform::NameTaken(candidate)) {
            host_.Log(QString("%1 was taken meanwhile; the output is written as %2")
                          .arg(*name, candidate));
            *name = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

TTranscodeResult RunTranscode(ITranscodeHost& host, int taskIndex, const TInputOptions& in,
                              const TOutputOptions& out, std::unique_ptr<TMediaInput> opened) {
    try {
        Transcoder t(host, taskIndex, in, out, std::move(opened));
        return t.Run();
    } catch (const std::bad_alloc&) {
        TTranscodeResult r;
        r.Failed = true;
        r.ErrorText = AvError(AVERROR(ENOMEM));
        return r;
    }
}

}  // namespace fw::engine
