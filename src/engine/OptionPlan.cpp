/*
 * Turns option records into input and output plans. BuildOutputPlan starts from an empty plan and
 * makes three passes: ApplyTarget fills in the vcd/svcd/dvd values, ApplyExplicit overwrites them
 * with every field the record sets, and ApplyOutputExtra then applies each name=value from
 * SplitExtOptions in order, so a later pass wins. BuildInputPlan only reads the record and its
 * extra options. Names the engine does not know are looked up in FFmpeg's codec and format option
 * classes and go to the matching dictionary; a name in neither class fails the build. FindEncoder
 * and ApplyPreset work apart from the plan builders, on a chosen encoder name and its options.
 */
#include "engine/OptionPlan.h"

#include <QDateTime>
#include <QRegularExpression>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

namespace fw::engine {
namespace {

// Older encoder names and the encoders of this FFmpeg that serve them.
struct LegacyName {
    const char* oldName;
    const char* newName;
};
// Looked up by CurrentEncoderName with an exact, case-sensitive match; the first matching row
// wins.
constexpr LegacyName kLegacyNames[] = {
    {"libfaac", "aac"},
    {"libvo_aacenc", "aac"},
    {"libaacplus", "aac"},
    {"faac", "aac"},
    {"vorbis", "libvorbis"},
    {"libamr_nb", "libopencore_amrnb"},
    {"libamr_wb", "libvo_amrwbenc"},
    {"mp3", "libmp3lame"},
    {"libxvidcore", "libxvid"},
    {"xvid", "libxvid"},
    {"x264", "libx264"},
    {"h264", "libx264"},
    {"msmpeg4v3", "msmpeg4"},
    {"libtheora", "libtheora"},
};

// Device presets: encoder options and the picture format the device needs.
struct DevicePreset {
    const char* name;
    const char* options;  // name=value pairs separated by ':'
    const char* pixFmt;
};
// ApplyPreset checks these case-insensitively before the speed names, so "libx264-ipod" is taken
// as a device preset and never as a speed.
constexpr DevicePreset kDevicePresets[] = {
    {"libx264-ipod", "profile=baseline:level=3.0:maxrate=10000000:bufsize=10000000", "yuv420p"},
    {"libx264-ipod320", "profile=baseline:level=1.3:maxrate=768000:bufsize=3000000", "yuv420p"},
    {"libx264-ipod640", "profile=baseline:level=3.0:maxrate=10000000:bufsize=10000000", "yuv420p"},
    {"libx264-psp", "profile=main:level=3.0:maxrate=4000000:bufsize=4000000", "yuv420p"},
    {"libx264-ps3", "profile=high:level=4.1:maxrate=31250000:bufsize=31250000", "yuv420p"},
    {"libx264-mp4", "profile=high", "yuv420p"},
};

// The speed names ApplyPreset accepts, either bare or after "libx264-". They are compared
// case-insensitively and passed on lowercased as the "preset" option.
constexpr const char* kX264Speeds[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                       "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Option classes searched for names that the engine itself does not handle.
bool IsCodecOption(const QByteArray& name) {
    // AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search the class without allocating a context;
    // AV_OPT_SEARCH_CHILDREN extends the search to the classes below it.
    const AVClass* cls = avcodec_get_class();
    return av_opt_find(&cls, name.constData(), nullptr, 0,
                       AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}
bool IsFormatOption(const QByteArray& name) {
    const AVClass* cls = avformat_get_class();
    return av_opt_find(&cls, name.constData(), nullptr, 0,
                       AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

bool ParseTime(const QString& text, int64_t* micros, QString* error, const QString& name) {
    int64_t v = 0;
    // The flag makes av_parse_time read a duration, in microseconds: "1:30" and "90" both give
    // 90000000.
    if (av_parse_time(&v, text.trimmed().toUtf8().constData(), 1) < 0) {
        *error = QString("Invalid duration for %1: %2").arg(name, text);
        return false;
    }
    *micros = v;
    return true;
}

bool ParseFlag(const QString& value) {
    const QString v = value.trimmed().toLower();
    // Trimmed and lowercased first, so " OFF " counts as false; any other text, such as "1" or
    // "yes", counts as true.
    return !(v == "0" || v == "false" || v == "no" || v == "off");
}

bool ParseInt(const QString& text, int* out, QString* error, const QString& name) {
    bool ok = false;
    // QString::toInt fails on trailing text or a value outside int, and then *out is left as it
    // was.
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
        *error = QString("Invalid value '%1' for option '%2'").arg(text, name);
        return false;
    }
    *out = v;
    return true;
}

bool ParseSize(const QString& text, int* w, int* h, QString* error) {
    // Accepts "WxH" such as "640x480" as well as av_parse_video_size's named sizes.
    if (av_parse_video_size(w, h, text.trimmed().toUtf8().constData()) < 0) {
        *error = QString("Invalid frame size: %1.").arg(text);
        return false;
    }
    return true;
}

void AppendFilter(QString* chain, const QString& f) {
    if (f.trimmed().isEmpty()) return;
    // Joins filters with commas into one chain: "scale=640:-1" and then "hflip" give
    // "scale=640:-1,hflip". Blank text is skipped, so no empty link is ever added.
    if (!chain->isEmpty()) *chain += ",";
    *chain += f.trimmed();
}

QString Tag4(const QString& t) {
    // Keeps at most the first four characters; a shorter tag is passed on as it is.
    return t.left(4);
}

void ApplyTarget(const TOutputOptions& o, TOutputPlan* p) {
    // Only target types 1 to 3 (vcd, svcd, dvd) fill anything in; any other value leaves the plan
    // at its defaults.
    if (o.TargetType < 1 || o.TargetType > 3) return;
    int norm = o.TargetNorm;
    // 1 is PAL and 2 is NTSC. An out-of-range TargetNorm falls back to DefaultNorm, and a
    // DefaultNorm other than 1 also means NTSC.
    if (norm != 1 && norm != 2) norm = o.DefaultNorm == 1 ? 1 : 2;
    const bool pal = norm == 1;
    const QString rate = pal ? "25" : "30000/1001";
    Dict& v = p->Video.CodecOptions;
    Dict& a = p->Audio.CodecOptions;
    p->FrameRate = rate;
    v.Set("g", pal ? "15" : "18");
    // Set before the switch because all three targets share it: 448000 for dvd, 224000 for the
    // others.
    a.Set("b", o.TargetType == 3 ? "448000" : "224000");
    switch (o.TargetType) {
        case 1:  // vcd
            p->Video.Codec = "mpeg1video";
            p->Audio.Codec = "mp2";
            p->Format = "vcd";
            p->Width = 352;
            p->Height = pal ? 288 : 240;
            v.Set("b", "1150000");
            v.Set("maxrate", "1150000");
            v.Set("minrate", "1150000");
            v.Set("bufsize", "327680");
            p->SampleRate = 44100;
            p->Channels = 2;
            p->MuxOptions.Set("packetsize", "2324");
            p->MuxOptions.Set("muxrate", "1411200");
            // The first packs of a VCD stream carry only padding; data starts
            // 0.44 s into the system clock.
            p->MuxOptions.Set("preload", QString::number((36000 + 3 * 1200) * 1000000LL / 90000));
            break;
        case 2:  // svcd
            p->Video.Codec = "mpeg2video";
            p->Audio.Codec = "mp2";
            p->Format = "svcd";
            p->Width = 480;
            p->Height = pal ? 576 : 480;
            p->PixelFormat = "yuv420p";
            v.Set("b", "2040000");
            v.Set("maxrate", "2516000");
            v.Set("minrate", "0");
            v.Set("bufsize", "1835008");
            v.Set("scan_offset", "1");
            p->SampleRate = 44100;
            p->MuxOptions.Set("packetsize", "2324");
            break;
        case 3:  // dvd
            p->Video.Codec = "mpeg2video";
            p->Audio.Codec = "ac3";
            p->Format = "dvd";
            p->Width = 720;
            p->Height = pal ? 576 : 480;
            p->PixelFormat = "yuv420p";
            v.Set("b", "6000000");
            v.Set("maxrate", "9000000");
            v.Set("minrate", "0");
            v.Set("bufsize", "1835008");
            p->SampleRate = 48000;
            p->MuxOptions.Set("packetsize", "2048");
            p->MuxOptions.Set("muxrate", "10080000");
            break;
    }
}

// Each field overrides the target's value only when it is set. Strings count when they are not
// blank, most numbers when they are positive, and volume and video sync when they are not
// negative. The Disabled flags are ORed with the plan's, so the record can only turn a stream off.
// FileName and CopyTimestamps are always copied.
bool ApplyExplicit(const TOutputOptions& o, TOutputPlan* p, QString* error) {
    p->FileName = o.FileName;
    if (!o.FileFormat.trimmed().isEmpty()) p->Format = o.FileFormat.trimmed();
    if (o.PacketSize > 0) p->MuxOptions.SetInt("packetsize", o.PacketSize);
    if (o.MuxRate > 0) p->MuxOptions.SetInt("muxrate", o.MuxRate);
    // Seconds to microseconds: 0.5 gives 500000.
    if (o.MuxPreload > 0) p->MuxOptions.SetInt("preload", int64_t(double(o.MuxPreload) * 1e6));
    if (o.MuxDelay > 0) p->MuxOptions.SetInt("max_delay", int64_t(double(o.MuxDelay) * 1e6));

    if (!o.AudioCodec.trimmed().isEmpty()) p->Audio.Codec = o.AudioCodec.trimmed();
    if (!o.AudioPreset.trimmed().isEmpty()) p->Audio.Preset = o.AudioPreset.trimmed();
    p->Audio.Disabled = p->Audio.Disabled || o.DisableAudio;
    if (o.AudioVolume >= 0) p->Volume = o.AudioVolume;
    if (o.AudioChannels > 0) p->Channels = o.AudioChannels;
    if (o.AudioSampleRate > 0) p->SampleRate = o.AudioSampleRate;
    if (o.AudioBitrate > 0) p->Audio.CodecOptions.SetInt("b", o.AudioBitrate);
    if (o.AudioBitrateTolerance > 0) p->Audio.CodecOptions.SetInt("bt", o.AudioBitrateTolerance);
    if (!o.AudioLanguage.isEmpty()) p->Audio.Language = o.AudioLanguage;
    if (o.AudioSync > 0) p->AudioSync = o.AudioSync;
    if (!o.AudioTag.isEmpty()) p->Audio.Tag = Tag4(o.AudioTag);

    if (!o.VideoCodec.trimmed().isEmpty()) p->Video.Codec = o.VideoCodec.trimmed();
    if (!o.VideoPreset.trimmed().isEmpty()) p->Video.Preset = o.VideoPreset.trimmed();
    p->Video.Disabled = p->Video.Disabled || o.DisableVideo;
    if (!o.FrameRate.trimmed().isEmpty()) p->FrameRate = o.FrameRate.trimmed();
    // A frame size that cannot be parsed stops the whole plan, with the message ParseSize wrote.
    if (!o.FrameSize.trimmed().isEmpty() && !ParseSize(o.FrameSize, &p->Width, &p->Height, error))
        return false;
    if (!o.AspectRatio.trimmed().isEmpty()) p->Aspect = o.AspectRatio.trimmed();
    if (o.TopCrop > 0) p->CropTop = o.TopCrop;
    if (o.BottomCrop > 0) p->CropBottom = o.BottomCrop;
    if (o.LeftCrop > 0) p->CropLeft = o.LeftCrop;
    if (o.RightCrop > 0) p->CropRight = o.RightCrop;
    if (o.GopSize > 0) p->Video.CodecOptions.SetInt("g", o.GopSize);
    if (o.VideoBitrate > 0) p->Video.CodecOptions.SetInt("b", o.VideoBitrate);
    if (o.MaxRate > 0) p->Video.CodecOptions.SetInt("maxrate", o.MaxRate);
    if (o.MinRate > 0) p->Video.CodecOptions.SetInt("minrate", o.MinRate);
    if (o.BitrateTolerance > 0) p->Video.CodecOptions.SetInt("bt", o.BitrateTolerance);
    if (o.BufferSize > 0) p->Video.CodecOptions.SetInt("bufsize", o.BufferSize);
    if (o.VideoSync >= 0) p->VideoSync = o.VideoSync;
    if (!o.VideoTag.isEmpty()) p->Video.Tag = Tag4(o.VideoTag);
    AppendFilter(&p->Filters, o.VideoFilters);
    if (!o.VideoLanguage.isEmpty()) p->Video.Language = o.VideoLanguage;

    if (!o.SubtitleCodec.trimmed().isEmpty()) p->Subtitle.Codec = o.SubtitleCodec.trimmed();
    if (!o.SubtitlePreset.trimmed().isEmpty()) p->Subtitle.Preset = o.SubtitlePreset.trimmed();
    p->Subtitle.Disabled = p->Subtitle.Disabled || o.DisableSubtitles;
    if (!o.SubtitleLanguage.isEmpty()) p->Subtitle.Language = o.SubtitleLanguage;

    p->CopyTimestamps = o.CopyTimestamps;
    if (o.OutputStartTime != kNoValue && o.OutputStartTime > 0) p->StartTime = o.OutputStartTime;
    if (o.RecordingTime != kNoValue && o.RecordingTime > 0) p->RecordingTime = o.RecordingTime;

    const TStreamInfo& m = o.Metadata;
    // A negative TimeStamp means no creation_time entry is written.
    if (m.TimeStamp >= 0) {
        // 0 stands for now; otherwise seconds since 1970-01-01 UTC.
        const QDateTime when = m.TimeStamp == 0 ? QDateTime::currentDateTimeUtc()
                                                : QDateTime::fromMSecsSinceEpoch(
                                                      qint64(m.TimeStamp * 1000.0), Qt::UTC);
        p->Metadata.Set("creation_time", when.toString(Qt::ISODateWithMs));
    }
    if (m.Year > 0) {
        p->Metadata.Set("year", QString::number(m.Year));
        // The year goes under both "year" and "date".
        p->Metadata.Set("date", QString::number(m.Year));
    }
    if (m.Track > 0) p->Metadata.Set("track", QString::number(m.Track));
    const QPair<const char*, QString> texts[] = {{"title", m.Title},         {"author", m.Author},
                                                 {"copyright", m.Copyright}, {"comment", m.Comment},
                                                 {"album", m.Album},         {"genre", m.Genre}};
    // Only texts that are not empty are written, so an empty field never adds a key.
    for (const auto& t : texts)
        if (!t.second.isEmpty()) p->Metadata.Set(t.first, t.second);
    p->Hook = o.VideoHook;
    return true;
}

bool ApplyOutputExtra(const QString& name, const QString& value, TOutputPlan* p, QString* error) {
    // A leading '-' is dropped, so "-vcodec" and "vcodec" are the same option. Names match
    // exactly, and the first branch that matches wins.
    const QString n = name.startsWith('-') ? name.mid(1) : name;
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* k : names)
            if (n == QLatin1String(k)) return true;
        return false;
    };
    if (is({"vcodec", "c:v", "codec:v"}))
        p->Video.Codec = value.trimmed();
    else if (is({"acodec", "c:a", "codec:a"}))
        p->Audio.Codec = value.trimmed();
    else if (is({"scodec", "c:s", "codec:s"}))
        p->Subtitle.Codec = value.trimmed();
    else if (n == "vn")
        p->Video.Disabled = ParseFlag(value);
    else if (n == "an")
        p->Audio.Disabled = ParseFlag(value);
    else if (n == "sn")
        p->Subtitle.Disabled = ParseFlag(value);
    else if (n == "s")
        return ParseSize(value, &p->Width, &p->Height, error);
    else if (n == "r")
        p->FrameRate = value.trimmed();
    else if (n == "aspect")
        p->Aspect = value.trimmed();
    else if (is({"vf", "filter:v"}))
        AppendFilter(&p->Filters, value);
    else if (is({"af", "filter:a"}))
        AppendFilter(&p->AudioFilters, value);
    else if (n == "ar")
        return ParseInt(value, &p->SampleRate, error, n);
    else if (n == "ac")
        return ParseInt(value, &p->Channels, error, n);
    else if (n == "vol")
        return ParseInt(value, &p->Volume, error, n);
    else if (n == "async")
        return ParseInt(value, &p->AudioSync, error, n);
    else if (n == "vsync")
        return ParseInt(value, &p->VideoSync, error, n);
    else if (is({"b", "vb", "b:v"}))
        p->Video.CodecOptions.Set("b", value.trimmed());
    else if (is({"ab", "b:a"}))
        p->Audio.CodecOptions.Set("b", value.trimmed());
    else if (n == "t")
        return ParseTime(value, &p->RecordingTime, error, n);
    else if (n == "ss")
        return ParseTime(value, &p->StartTime, error, n);
    else if (n == "f")
        p->Format = value.trimmed();
    else if (n == "pix_fmt")
        p->PixelFormat = value.trimmed();
    else if (n == "vpre")
        p->Video.Preset = value.trimmed();
    else if (n == "apre")
        p->Audio.Preset = value.trimmed();
    else if (n == "vtag")
        p->Video.Tag = Tag4(value);
    else if (n == "atag")
        p->Audio.Tag = Tag4(value);
    else if (n == "copyts")
        p->CopyTimestamps = ParseFlag(value);
    else if (n == "metadata") {
        // An eq of 0 or less rejects both a missing '=' and an empty key ("=x"). The value may be
        // empty or hold more '=' signs.
        const int eq = value.indexOf('=');
        if (eq <= 0) {
            *error = QString("Invalid metadata entry: %1").arg(value);
            return false;
        }
        p->Metadata.Set(value.left(eq), value.mid(eq + 1));
    } else if (n.endsWith(":v") || n.endsWith(":a") || n.endsWith(":s")) {
        // A stream suffix is stripped, and the base name must be a codec option: "crf:v=20" sets
        // crf=20 in the video options only. "b:v", "b:a", "c:v" and the like are caught by the
        // earlier branches, so they never reach here.
        const QString base = n.left(n.size() - 2);
        if (!IsCodecOption(base.toUtf8())) {
            *error = QString("Unrecognized option '%1'").arg(n);
            return false;
        }
        // Checked in the order video, audio, subtitle; the outer test guarantees that one of the
        // suffixes is present.
        TStreamPlan& s = n.endsWith(":v") ? p->Video : n.endsWith(":a") ? p->Audio : p->Subtitle;
        s.CodecOptions.Set(base, value);
    } else {
        // An unsuffixed name goes to the video and audio options when it is a codec option, and to
        // the muxer options when it is a format option. A name that is both goes to all three; the
        // subtitle options never get one.
        const QByteArray key = n.toUtf8();
        const bool codec = IsCodecOption(key);
        const bool format = IsFormatOption(key);
        if (!codec && !format) {
            *error = QString("Unrecognized option '%1'").arg(n);
            return false;
        }
        if (codec) {
            p->Video.CodecOptions.Set(n, value);
            p->Audio.CodecOptions.Set(n, value);
        }
        if (format) p->MuxOptions.Set(n, value);
    }
    return true;
}

}  // namespace

QList<QPair<QString, QString>> SplitExtOptions(const QString& text) {
    QString t = text;
    // "<CRLF>" is matched in any case, so "<crlf>" also breaks a line.
    t.replace("<CRLF>", "\n", Qt::CaseInsensitive);
    QList<QPair<QString, QString>> out;
    static const QRegularExpression lineBreak("[\r\n]+");
    // A run of CR and LF characters counts as one break. Example: "vcodec=libx264<CRLF>an" gives
    // (vcodec, libx264) and (an, 1).
    for (const QString& raw : t.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            out.append({line, "1"});
        else
            out.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return out;
}

QString CurrentEncoderName(const QString& name) {
    for (const LegacyName& l : kLegacyNames)
        if (name == QLatin1String(l.oldName)) return QString::fromLatin1(l.newName);
    return name;
}

const AVCodec* FindEncoder(const QString& name, AVMediaType type, QString* error) {
    // The name is trimmed and mapped through the legacy table before the lookup, so "x264" finds
    // libx264.
    const QByteArray n = CurrentEncoderName(name.trimmed()).toUtf8();
    const AVCodec* c = avcodec_find_encoder_by_name(n.constData());
    if (!c) {
        // A codec name rather than an encoder name ("h263p", "mp3").
        const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(n.constData());
        // Falls back to the descriptor for a codec name, and then to the default encoder for that
        // codec id.
        if (d) c = avcodec_find_encoder(d->id);
    }
    if (!c) {
        *error = QString("Unknown encoder '%1'").arg(name.trimmed());
        return nullptr;
    }
    // The type is checked after the lookup, so an audio codec asked for as a video encoder fails
    // with its own message.
    if (c->type != type) {
        *error = QString("Encoder '%1' is not a %2 encoder")
                     .arg(name.trimmed(), av_get_media_type_string(type));
        return nullptr;
    }
    return c;
}

bool ApplyPreset(const QString& preset, const AVCodec* codec, Dict* options, QString* pixFmt,
                 QString* error) {
    const QString p = preset.trimmed();
    // Checked in this order: device presets, then speed names, then the encoder's own "preset"
    // option.
    for (const DevicePreset& d : kDevicePresets) {
        if (p.compare(QLatin1String(d.name), Qt::CaseInsensitive) != 0) continue;
        for (const QString& kv : QString::fromLatin1(d.options).split(':', Qt::SkipEmptyParts)) {
            const int eq = kv.indexOf('=');
            const QByteArray key = kv.left(eq).toUtf8();
            // Device values fill in only the keys not set already, so an explicit maxrate or
            // profile wins over the preset. The pixel format is likewise set only when it is
            // empty.
            if (!options->Has(key.constData())) options->Set(key.constData(), kv.mid(eq + 1));
        }
        if (pixFmt->isEmpty()) *pixFmt = QString::fromLatin1(d.pixFmt);
        return true;
    }
    // "libx264-fast" or a bare speed preset.
    QString speed = p;
    // Drops the 8-character "libx264-" prefix, so "libx264-fast" and "fast" give the same speed.
    if (speed.startsWith("libx264-", Qt::CaseInsensitive)) speed = speed.mid(8);
    for (const char* s : kX264Speeds)
        if (speed.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) {
            options->Set("preset", speed.toLower());
            return true;
        }
    // An encoder with presets of its own checks the name when it opens.
    if (codec && codec->priv_class &&
        av_opt_find(const_cast<AVClass**>(&codec->priv_class), "preset", nullptr, 0,
                    AV_OPT_SEARCH_FAKE_OBJ)) {
        options->Set("preset", p);
        return true;
    }
    *error = QString("Preset '%1' not found").arg(p);
    return false;
}

bool BuildInputPlan(const TInputOptions& in, TInputPlan* plan, QString* error) {
    *plan = TInputPlan{};
    plan->FileName = in.FileName;
    plan->Format = in.FileFormat.trimmed();
    // A start time that is unset or negative keeps the default of kNoValue.
    if (in.StartTime != kNoValue && in.StartTime >= 0) plan->StartTime = in.StartTime;
    if (in.ProgramId >= 0) plan->ProgramId = in.ProgramId;
    // Inputs take only the extra options. A name that is both a format and a codec option goes
    // into both dictionaries, and an unknown name fails the build.
    for (const auto& [rawName, value] : SplitExtOptions(in.ExtOptions)) {
        const QString n = rawName.startsWith('-') ? rawName.mid(1) : rawName;
        if (n == "vn")
            plan->NoVideo = ParseFlag(value);
        else if (n == "an")
            plan->NoAudio = ParseFlag(value);
        else if (n == "sn")
            plan->NoSubtitles = ParseFlag(value);
        else if (n == "f")
            plan->Format = value.trimmed();
        else if (n == "ss") {
            if (!ParseTime(value, &plan->StartTime, error, n)) return false;
        } else if (n == "t") {
            if (!ParseTime(value, &plan->Duration, error, n)) return false;
        } else if (n == "programid") {
            if (!ParseInt(value, &plan->ProgramId, error, n)) return false;
        } else {
            const QByteArray key = n.toUtf8();
            const bool format = IsFormatOption(key);
            const bool codec = IsCodecOption(key);
            if (!format && !codec) {
                *error = QString("Unrecognized option '%1'").arg(n);
                return false;
            }
            if (format) plan->FormatOptions.Set(n, value);
            if (codec) plan->DecoderOptions.Set(n, value);
        }
    }
    return true;
}

bool BuildOutputPlan(const TOutputOptions& out, TOutputPlan* plan, QString* error) {
    *plan = TOutputPlan{};
    // The order gives the precedence: target first, then explicit fields, then extra options, each
    // overwriting the last.
    ApplyTarget(out, plan);
    if (!ApplyExplicit(out, plan, error)) return false;
    for (const auto& [name, value] : SplitExtOptions(out.ExtOptions))
        if (!ApplyOutputExtra(name, value, plan, error)) return false;
    return true;
}

}  // namespace fw::engine
