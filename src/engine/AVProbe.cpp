/*
 * Wraps one TMediaInput and answers questions about the open container through its
 * AVFormatContext. ProbeOpen opens a file. ProbeOpenFrom can reuse another prober's open input,
 * and TakeInput hands the input on. Every query first calls Loaded(), which records "file not
 * loaded." in lastError_ when nothing is open. The anonymous-namespace helpers read metadata,
 * convert FFmpeg's missing-value marker to -1 and format clock times. CodecDescription adds frame
 * rate and displayed shape to FFmpeg's codec line.
 */
#include "engine/AVProbe.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/parseutils.h>
}

namespace fw::engine {
namespace {

QString Meta(const AVDictionary* m, const char* key) {
    // With flags 0 the key must match exactly, ignoring case; a missing key gives a null QString.
    const AVDictionaryEntry* e = av_dict_get(m, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

// The leading number of a text such as "2009-05-01" or "3/12"; -1 when none.
int32_t LeadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    int start = i;
    while (i < text.size() && text[i].isDigit()) ++i;
    if (i == start) return -1;
    bool ok = false;
    const int v = text.mid(start, i - start).toInt(&ok);
    // toInt fails on overflow, so a run of digits too long for int gives -1.
    return ok ? v : -1;
}

int64_t OrMinusOne(int64_t v) {
    // FFmpeg's AV_NOPTS_VALUE marker becomes -1.
    return v == AV_NOPTS_VALUE ? -1 : v;
}

QString Clock(int64_t micros) {
    const int64_t secs = micros / AV_TIME_BASE;
    // Centiseconds are truncated: 3,723,456,789 µs gives secs 3723 and centis 45, printed as
    // "01:02:03.45".
    const int64_t centis = (micros % AV_TIME_BASE) * 100 / AV_TIME_BASE;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(secs / 3600),
                             static_cast<long long>((secs / 60) % 60),
                             static_cast<long long>(secs % 60), static_cast<long long>(centis));
}

void FillCommon(const AVStream* st, QString& language, QString& codecText, int64_t& startBase,
                int64_t& start, int64_t& durationBase, int64_t& duration, int32_t& bitRate) {
    language = Meta(st->metadata, "language");
    codecText = CodecDescription(st);
    startBase = OrMinusOne(st->start_time);
    // The raw value above stays in stream time_base units; this one is converted to microseconds,
    // with -1 when unset.
    start = st->start_time == AV_NOPTS_VALUE ? -1 : ToMicros(st->start_time, st->time_base);
    durationBase = OrMinusOne(st->duration);
    duration = st->duration == AV_NOPTS_VALUE ? -1 : ToMicros(st->duration, st->time_base);
    // Bit rate is capped at INT32_MAX; an unknown or zero rate gives -1.
    bitRate = st->codecpar->bit_rate > 0
                  ? int32_t(std::min<int64_t>(st->codecpar->bit_rate, INT32_MAX))
                  : -1;
}

// "turned 90° clockwise", "mirrored", "turned 180° clockwise and mirrored".
QString TurnText(const TPictureShape& shape) {
    QString text;
    // A zero rotation adds nothing, so a shape that is only mirrored reads "mirrored".
    if (shape.Rotation != 0) text = QString::fromUtf8("turned %1° clockwise").arg(shape.Rotation);
    if (shape.Mirrored) text += text.isEmpty() ? "mirrored" : " and mirrored";
    return text;
}

}  // namespace

QString CodecDescription(const AVStream* st) {
    // A context with no codec serves only to carry the parameters into avcodec_string;
    // CodecContextPtr releases it, and any failure yields an empty text.
    CodecContextPtr ctx(avcodec_alloc_context3(nullptr));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return {};
    char buf[512] = {};
    // The output is limited to the 512-byte buffer, so a longer description is cut short.
    avcodec_string(buf, sizeof buf, ctx.get(), 0);
    QString text = QString::fromUtf8(buf);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // The average frame rate is preferred; r_frame_rate is used when its numerator is 0.
        const AVRational fr = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        // Four significant digits: 30000/1001 prints as "29.97".
        if (fr.num > 0 && fr.den > 0) text += QString(", %1 fps").arg(av_q2d(fr), 0, 'g', 4);
        // The codec's size is the stored one; say how the picture is shown.
        const TPictureShape shape = PictureShapeOf(st);
        // The shown size is added only for rotated or mirrored pictures with known dimensions.
        if (!shape.IsUpright() && shape.Width() > 0 && shape.Height() > 0)
            text += QString(", shown %1x%2 (%3)")
                        .arg(shape.Width())
                        .arg(shape.Height())
                        .arg(TurnText(shape));
    }
    return text;
}

bool TAVProbe::ProbeOpen(const QString& fileName, const QString& formatName) {
    // Detaching first means a failed open leaves the prober closed, with the open error in
    // lastError_.
    ProbeDetach();
    QString error;
    if (!input_.Open(fileName, formatName, nullptr, nullptr, &error)) {
        lastError_ = error;
        return false;
    }
    fileName_ = fileName;
    lastError_.clear();
    return true;
}

bool TAVProbe::ProbeOpenFrom(TAVProbe& opened, const QString& fileName, const QString& formatName) {
    // Taking over from itself, or from a prober without a plain open of this file and format,
    // falls back to a fresh open.
    if (&opened == this || !opened.input_.OpenedAsPlain(fileName, formatName))
        return ProbeOpen(fileName, formatName);
    ProbeDetach();
    // This prober is detached before the takeover. Afterwards `opened` is detached only to clear
    // its file name, since its input has already moved.
    input_.TakeOver(opened.input_, nullptr);
    fileName_ = fileName;
    lastError_.clear();
    opened.ProbeDetach();
    return true;
}

std::unique_ptr<TMediaInput> TAVProbe::TakeInput() {
    if (!input_.IsOpen()) return nullptr;
    auto taken = std::make_unique<TMediaInput>();
    taken->TakeOver(input_, nullptr);
    // Only the name is cleared here; the input was emptied by TakeOver, and lastError_ is left as
    // it was.
    fileName_.clear();
    return taken;
}

void TAVProbe::ProbeDetach() {
    input_.Close();
    fileName_.clear();
}

bool TAVProbe::Loaded() {
    if (input_.IsOpen()) return true;
    // Checking has a side effect: it overwrites lastError_, so callers can just return their empty
    // answer.
    lastError_ = "file not loaded.";
    return false;
}

QString TAVProbe::ProbeInfoText() {
    if (!Loaded()) return {};
    const AVFormatContext* ic = input_.Context();
    QStringList lines;
    lines << "File Name: " + fileName_;
    lines << "Format Name: " + QString::fromUtf8(ic->iformat->name);
    lines << "Format Long Name: " +
                 QString::fromUtf8(ic->iformat->long_name ? ic->iformat->long_name : "");
    int64_t size = ic->pb ? avio_size(ic->pb) : -1;
    // When the I/O context is absent or cannot report a size, the file's size on disk is used
    // instead.
    if (size < 0) size = QFileInfo(fileName_).size();
    lines << QString("File Size: %1 bytes").arg(size);
    lines << (ic->duration != AV_NOPTS_VALUE && ic->duration > 0
                  ? "Duration: " + Clock(ic->duration)
                  : QString("Duration: N/A"));
    // A missing container start time is shown as 0.
    const int64_t st = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
    // Whole seconds, then the remainder as six digits: 1,500,000 µs prints "StartTime: 1.500000".
    lines << QString::asprintf("StartTime: %d.%.6d", int(st / AV_TIME_BASE),
                               int(std::llabs(st % AV_TIME_BASE)));
    lines << (ic->bit_rate > 0 ? QString::asprintf("Bit Rate: %d kb/s", int(ic->bit_rate / 1000))
                               : QString("Bit Rate: N/A"));
    const QString stamp = Meta(ic->metadata, "creation_time");
    if (!stamp.isEmpty()) lines << "Time Stamp: " + stamp;

    auto streamLine = [&](unsigned i, const QString& indent) {
        const AVStream* s = ic->streams[i];
        QString line = indent + QString::asprintf("Stream #%d", int(i));
        // Formats that flag AVFMT_SHOW_IDS also get the stream id in hex.
        if (ic->iformat->flags & AVFMT_SHOW_IDS) line += QString::asprintf("[0x%x]", s->id);
        const QString lang = Meta(s->metadata, "language");
        if (!lang.isEmpty()) line += "(" + lang + ")";
        lines << line + ": " + CodecDescription(s);
    };
    // Streams listed under a program are marked here, so the loop at the end lists only streams
    // that belong to no program; a stream in two programs appears under each.
    std::vector<bool> shown(ic->nb_streams, false);
    for (unsigned p = 0; p < ic->nb_programs; ++p) {
        const AVProgram* prog = ic->programs[p];
        lines << QString::asprintf("Program %d %s", prog->id,
                                   Meta(prog->metadata, "name").toUtf8().constData());
        for (unsigned k = 0; k < prog->nb_stream_indexes; ++k) {
            const unsigned s = prog->stream_index[k];
            // Program entries pointing past the stream list are skipped.
            if (s >= ic->nb_streams) continue;
            streamLine(s, "  ");
            shown[s] = true;
        }
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (!shown[i]) streamLine(i, {});
    return lines.join('\n');
}

QString TAVProbe::ProbeFormatName() {
    if (!Loaded()) return {};
    return QString::fromUtf8(input_.Context()->iformat->name);
}

int TAVProbe::ProbeVideoCount() {
    if (!Loaded()) return -1;
    int n = 0;
    const AVFormatContext* ic = input_.Context();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(ic->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++n;
    return n;
}

int TAVProbe::FirstOf(AVMediaType type) {
    if (!Loaded()) return -1;
    const AVFormatContext* ic = input_.Context();
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* s = ic->streams[i];
        // Attached pictures are skipped here too, so the first video is never cover art.
        if (s->codecpar->codec_type == type && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

int TAVProbe::ProbeFirstVideo() {
    return FirstOf(AVMEDIA_TYPE_VIDEO);
}
int TAVProbe::ProbeFirstAudio() {
    return FirstOf(AVMEDIA_TYPE_AUDIO);
}

bool TAVProbe::IsKind(int index, AVMediaType type) {
    if (!Loaded()) return false;
    // Only an out-of-range index records an error; a valid index of another kind just answers
    // false.
    if (index < 0 || unsigned(index) >= input_.Context()->nb_streams) {
        lastError_ = QString::asprintf("stream index #%d is invalid.", index);
        return false;
    }
    return input_.Context()->streams[index]->codecpar->codec_type == type;
}

bool TAVProbe::ProbeIsVideo(int index) {
    return IsKind(index, AVMEDIA_TYPE_VIDEO);
}
bool TAVProbe::ProbeIsAudio(int index) {
    return IsKind(index, AVMEDIA_TYPE_AUDIO);
}

TFileStreamInfo TAVProbe::ReadFileInfo() {
    TFileStreamInfo info;
    if (!Loaded()) return info;
    const AVFormatContext* ic = input_.Context();
    info.StartTime = OrMinusOne(ic->start_time);
    info.Duration = OrMinusOne(ic->duration);
    if (ic->bit_rate > 0) info.BitRate = int32_t(std::min<int64_t>(ic->bit_rate, INT32_MAX));
    const QString stamp = Meta(ic->metadata, "creation_time");
    int64_t when = 0;
    // With duration flag 0, av_parse_time reads the stamp as a date and returns 0 on success;
    // TimeStamp is left unchanged when parsing fails.
    if (!stamp.isEmpty() && av_parse_time(&when, stamp.toUtf8().constData(), 0) == 0)
        info.TimeStamp = when;
    QString year = Meta(ic->metadata, "year");
    // "date" stands in when "year" is absent; either way only its leading number is kept.
    if (year.isEmpty()) year = Meta(ic->metadata, "date");
    info.Year = LeadingNumber(year);
    info.Track = LeadingNumber(Meta(ic->metadata, "track"));
    info.Title = Meta(ic->metadata, "title");
    info.Author = Meta(ic->metadata, "author");
    // "artist" stands in when "author" is absent.
    if (info.Author.isEmpty()) info.Author = Meta(ic->metadata, "artist");
    info.Copyright = Meta(ic->metadata, "copyright");
    info.Comment = Meta(ic->metadata, "comment");
    info.Album = Meta(ic->metadata, "album");
    info.Genre = Meta(ic->metadata, "genre");
    return info;
}

TVideoStreamInfo TAVProbe::ReadVideoInfo(int index) {
    TVideoStreamInfo info;
    if (!Loaded()) return info;
    // A negative index means the first video stream that is not an attached picture.
    if (index < 0) {
        index = ProbeFirstVideo();
        if (index < 0) {
            lastError_ = "no video stream.";
            return info;
        }
    } else if (!ProbeIsVideo(index)) {
        // An out-of-range index already has IsKind's message, so only an in-range stream of the
        // wrong type gets this one.
        if (unsigned(index) < input_.Context()->nb_streams)
            lastError_ = QString::asprintf("stream #%d is not video stream.", index);
        return info;
    }
    AVFormatContext* ic = input_.Context();
    AVStream* st = ic->streams[index];
    FillCommon(st, info.Language, info.CodecText, info.StartTimeBase, info.StartTime,
               info.DurationBase, info.Duration, info.BitRate);
    const AVCodecParameters* par = st->codecpar;
    const TPictureShape shape = PictureShapeOf(st);
    info.Rotation = shape.Rotation;
    info.Mirrored = shape.Mirrored;
    if (shape.Width() > 0 && shape.Height() > 0) {
        info.Width = shape.Width();
        info.Height = shape.Height();
        const QSize shown = shape.DisplaySize();
        info.DisplayWidth = shown.width();
        info.DisplayHeight = shown.height();
        // The shape's width times its aspect ratio, divided by its height: 720x576 with 16:15
        // gives 720·16/(576·15) ≈ 1.333.
        info.DisplayAspect = float(double(shape.Width()) * shape.AspectNum /
                                   (double(shape.Height()) * shape.AspectDen));
    }
    if (par->format >= 0) info.PixelFormat = par->format;
    // av_guess_frame_rate combines container and stream rates; fields keep their defaults when it
    // has no positive answer.
    const AVRational fr = av_guess_frame_rate(ic, st, nullptr);
    if (fr.num > 0 && fr.den > 0) {
        info.FrameRateNum = fr.num;
        info.FrameRateDen = fr.den;
    }
    return info;
}

TAudioStreamInfo TAVProbe::ReadAudioInfo(int index) {
    TAudioStreamInfo info;
    if (!Loaded()) return info;
    // A negative index means the first audio stream that is not an attached picture.
    if (index < 0) {
        index = ProbeFirstAudio();
        if (index < 0) {
            lastError_ = "no audio stream.";
            return info;
        }
    } else if (!ProbeIsAudio(index)) {
        // As for video, only an in-range stream of the wrong type gets this message.
        if (unsigned(index) < input_.Context()->nb_streams)
            lastError_ = QString::asprintf("stream #%d is not audio stream.", index);
        return info;
    }
    const AVStream* st = input_.Context()->streams[index];
    FillCommon(st, info.Language, info.CodecText, info.StartTimeBase, info.StartTime,
               info.DurationBase, info.Duration, info.BitRate);
    const AVCodecParameters* par = st->codecpar;
    // Channels, rate and format are copied only when known (positive or non-negative), leaving the
    // defaults otherwise.
    if (par->ch_layout.nb_channels > 0) info.Channels = par->ch_layout.nb_channels;
    if (par->sample_rate > 0) info.SampleRate = par->sample_rate;
    if (par->format >= 0) info.SampleFormat = par->format;
    return info;
}

}  // namespace fw::engine
