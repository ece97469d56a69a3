// Every profile of the shipped format file against short generated sources
// whose picture and sound carry their own marks, each output read back by the
// ffmpeg programs, never by our engine:
//
// - picture: black with a green box in its top left corner on every frame
//   (so a frame of the source can be told from a frame a conversion made up)
//   and a white full-picture flash at every whole second, one frame long (two
//   at 30 frames a second, so that no conversion to 25 can drop it);
// - sound: a quiet 200 Hz hum all along (so the source's sound can be told
//   from silence a conversion made up) and a loud 1 kHz beep of 40 ms at
//   every whole second.
//
// One table of cases (source kind x profile x variant) checks that picture
// and sound stay in sync, that each stream holds exactly the kept part of its
// source, that the picture keeps its shape and that pixels are written square
// where the output has square pixels. Faults known today are listed in
// kKnownFaults: such a check is reported as skipped with what was measured,
// and fails once the fault is gone so that its entry gets removed.
#include "cli/CliTestSupport.h"
#include "common/TestSupport.h"
#include "profiles/FormatFile.h"
#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using fw::test::Cli;
using fw::test::RunProgram;
using fw::test::TempDir;

namespace {

const QString kShippedFormatFile = QStringLiteral(FW_SOURCE_DIR "/data/orvextarnwellformat.ini");
// Sources are made once and kept with the build, so that a run of each case
// in a process of its own (ctest) only reads them again.
const QString kSourceFolder = QStringLiteral(FW_BINARY_DIR "/conformance-sources");

// ---------------------------------------------------------------- the table

enum class Check { Converts, Streams, Range, Sync, Aspect, PixelShape };

const char* CheckName(Check c) {
    switch (c) {
        case Check::Converts:
            return "Converts";
        case Check::Streams:
            return "Streams";
        case Check::Range:
            return "Range";
        case Check::Sync:
            return "Sync";
        case Check::Aspect:
            return "Aspect";
        case Check::PixelShape:
            return "PixelShape";
    }
    return "?";
}

// A source on its own timeline (0 is where its first stream starts).
struct SourceKind {
    const char* name;
    const char* container;  // the file's extension
    int width, height;      // as stored
    int sarNum, sarDen;
    int rotate;  // display matrix, degrees (90: shown turned a quarter counterclockwise)
    int fps;
    double videoStart, videoSeconds, audioSeconds;  // the sound starts at 0
    bool vfr;  // frames 1 s to 3 s at half the rate, the rest at full rate
};

const SourceKind kSources[] = {
    {"LateVideo", "mp4", 160, 120, 1, 1, 0, 25, 1.0, 4.0, 5.0, false},
    // 30 frames a second: the picture's start 0.5 s in falls on a frame.
    {"EarlyAudio", "mkv", 160, 120, 1, 1, 0, 30, 0.5, 4.0, 4.5, false},
    {"ShortVideo", "mp4", 160, 120, 1, 1, 0, 25, 0.0, 3.0, 6.0, false},
    {"Vfr", "mp4", 160, 120, 1, 1, 0, 25, 0.0, 4.0, 4.0, true},
    {"Wide64x45", "mp4", 180, 144, 64, 45, 0, 25, 0.0, 3.0, 3.0, false},
    {"Wide32x27", "mp4", 180, 120, 32, 27, 0, 25, 0.0, 3.0, 3.0, false},
    {"Rotated90", "mp4", 160, 120, 1, 1, 90, 25, 0.0, 3.0, 3.0, false},
    {"Square4x3", "mp4", 160, 120, 1, 1, 0, 25, 0.0, 3.0, 3.0, false},
    {"Square16x9", "mp4", 192, 108, 1, 1, 0, 25, 0.0, 3.0, 3.0, false},
};

// The edits of a case, as framewright-cli convert takes them.
struct Variant {
    const char* name;
    QStringList args;
    double trimStart = -1, trimLength = 0;  // -1: not trimmed
    int cropTop = 0, cropLeft = 0, cropBottom = 0, cropRight = 0;
};

const Variant kVariants[] = {
    {"Whole", {}},
    {"Trimmed", {"--trim-start", "0.5", "--trim-length", "3"}, 0.5, 3.0},
    {"Cropped", {"--crop", "10,10,10,10"}, -1, 0, 10, 10, 10, 10},
    {"Centered", {"--zoom", "center"}},
};

// Which variants each source goes through; `sound` also runs the profiles
// without pictures (the others differ from these only in their picture).
struct PlanRow {
    const char* source;
    const char* variant;
    bool sound;
};

const PlanRow kPlan[] = {
    {"LateVideo", "Whole", true},     {"LateVideo", "Trimmed", true},   // the trim starts before
    {"EarlyAudio", "Whole", true},    {"EarlyAudio", "Trimmed", true},  // the first picture
    {"ShortVideo", "Whole", true},    {"ShortVideo", "Trimmed", true},
    {"Vfr", "Whole", false},          {"Vfr", "Trimmed", false},
    {"Wide64x45", "Whole", false},    {"Wide64x45", "Cropped", false},
    {"Wide32x27", "Whole", false},    {"Rotated90", "Whole", false},
    {"Rotated90", "Centered", false}, {"Square4x3", "Whole", false},
    {"Square16x9", "Whole", false},
};

// Checks that fail today: (source, variant, profiles, check) with "*" and
// an empty list for any; the first entry that matches a failed check names
// its fault. Remove an entry once its fault is fixed (the case then says so).
struct KnownFault {
    const char* source;
    const char* variant;
    QList<int> profiles;
    Check check;
    const char* fault;
    // The fault sits at the check's limit: on some runs the check holds.
    bool sometimes = false;
};

// Profile groups of the table below (empty: any profile).
const QList<int> kSwf{0}, kMpeg1{100}, kMpegPs{100, 101}, kAvi{104, 106, 107}, kAsf{105, 203},
    kLateTrimmed{104, 106, 107}, kDvNtsc{108};

const std::vector<KnownFault> kKnownFaults = {
    // AVI (MPEG-4, DivX, Xvid)
    {"EarlyAudio", "Whole", kAvi, Check::Range,
     "AVI: a picture that starts 0.5 s after the sound comes 0.06 s late (0.56-4.56 s instead "
     "of 0.50-4.50 s)"},
    {"ShortVideo", "Trimmed", kAvi, Check::Range,
     "AVI: a trimmed picture ends 1.5 frames late (2.56 s of 2.50)"},
    {"Vfr", "Trimmed", kAvi, Check::Range,
     "AVI: a trimmed picture ends 2 frames late (3.08 s of 3.00)"},
    // Trims
    {"ShortVideo", "Trimmed", kDvNtsc, Check::Range,
     "DV NTSC: a trimmed output ends two frames before the sound's end (2.94 s of 3.00): the "
     "pictures stop short of the sound's last whole frame"},
    {"Vfr", "Trimmed", kDvNtsc, Check::Range,
     "DV NTSC: a trimmed output ends two frames before the sound's end (2.94 s of 3.00): the "
     "pictures stop short of the sound's last whole frame"},
    {"LateVideo", "Trimmed", kMpegPs, Check::Range,
     "MPEG program stream: a trimmed picture starts 0.03-0.05 s after the sound"},
    {"ShortVideo", "Trimmed", kMpegPs, Check::Range,
     "MPEG program stream: a trimmed picture starts 0.03-0.05 s after the sound"},
    {"Vfr", "Trimmed", kMpegPs, Check::Range,
     "MPEG program stream: a trimmed picture starts 0.03-0.05 s after the sound"},
    {"LateVideo", "Trimmed", kLateTrimmed, Check::Range,
     "a trim from before a late picture starts the picture 0.06 s late (0.56 s of 0.50)"},
    // Encoder delays that stay in the output
    {"*", "*", kSwf, Check::Range,
     "SWF: the sound starts 0.05 s late (the MP3 encoder's delay stays in; SWF cannot say it)"},
    {"*", "*", kSwf, Check::Sync,
     "SWF: the sound is 50-70 ms late (the MP3 encoder's delay), at the limit of the check", true},
    {"*", "*", kAsf, Check::Range,
     "WMV/WMA: the sound starts 0.09 s and the picture 0.05 s after the file's start (the WMA "
     "encoder's delay stays in)"},
    // Picture shape
    {"Wide64x45", "Whole", kMpeg1, Check::Aspect,
     "MPEG-1 352x288: the letterbox pads of the 16:9 picture are rounded to 4 lines, leaving "
     "352x200 (1.76, 1.0% narrow)"},
};

// -------------------------------------------------------------- the profiles

struct Profile {
    int code = 0;
    bool video = false;  // writes a picture
    bool dv = false;     // DV: the format's own pixel shapes
};

QList<Profile> ShippedProfiles() {
    QFile f(kShippedFormatFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.readAll());
    const fw::IniFile format(kShippedFormatFile);
    QList<Profile> profiles;
    static const QRegularExpression section(R"(^\[formatInfo(\d+)\]\s*$)",
                                            QRegularExpression::MultilineOption);
    for (auto it = section.globalMatch(text); it.hasNext();) {
        Profile p;
        p.code = it.next().captured(1).toInt();
        const QString s = fw::FormatSection(p.code);
        p.video = fw::CutValueList(format.ReadString(s, "VideoEncoder", "null")).has_value();
        p.dv = format.ReadString(s, "Format", "").compare("dv", Qt::CaseInsensitive) == 0;
        profiles << p;
    }
    return profiles;
}

struct Case {
    const SourceKind* source;
    const Variant* variant;
    Profile profile;
};

const SourceKind& SourceNamed(const char* name) {
    for (const SourceKind& s : kSources)
        if (qstrcmp(s.name, name) == 0) return s;
    abort();  // a plan row naming no source: a typo in the table above
}

const Variant& VariantNamed(const char* name) {
    for (const Variant& v : kVariants)
        if (qstrcmp(v.name, name) == 0) return v;
    abort();
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    const QList<Profile> profiles = ShippedProfiles();
    for (const PlanRow& row : kPlan)
        for (const Profile& p : profiles)
            if (p.video || row.sound)
                cases.push_back({&SourceNamed(row.source), &VariantNamed(row.variant), p});
    return cases;
}

// Cases print as their names, not as bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.source->name << " " << c.variant->name << " profile " << c.profile.code;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    QString name = QString("%1_Profile%2").arg(c.source->name).arg(c.profile.code);
    if (qstrcmp(c.variant->name, "Whole") != 0) name += QString("_") + c.variant->name;
    return name.toStdString();
}

// ------------------------------------------------------------------ marks

// What the ffmpeg programs find in a file. Times are on the file's own
// timeline as ffmpeg plays it (0 at its earliest stream).
struct Marks {
    bool videoStream = false, audioStream = false;
    bool video = false, audio = false;  // the source's marks found
    double videoFrom = 0, videoTo = 0;  // first to last frame with the corner box (its end)
    double frame = 0;                   // a frame's duration (the median step)
    double audioFrom = 0, audioTo = 0;  // first to last sample of the hum
    QList<double> flashes, beeps;       // onsets
    double shown = 0;                   // displayed aspect of the picture in the first flash
    QString sar;                        // pixel aspect as ffprobe reads it ("1:1", "" if none)
    QString problem;                    // what could not be read
};

constexpr int kSmallW = 32, kSmallH = 24;  // pictures are looked at this small but the flash
constexpr int kAudioRate = 8000;           // sound is read back mono at this rate

double Median(QList<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double AspectValue(const QString& ratio) {
    const QStringList nd = ratio.split(':');
    if (nd.size() != 2 || nd[0].toDouble() <= 0 || nd[1].toDouble() <= 0) return 1.0;
    return nd[0].toDouble() / nd[1].toDouble();
}

// The picture's width and height in a grey frame: the white run through its
// middle row and middle column.
std::pair<int, int> WhiteSpan(const QByteArray& grey, int w, int h) {
    const auto at = [&](int x, int y) { return quint8(grey[y * w + x]); };
    int across = 0, down = 0;
    for (int x = 0; x < w; ++x) across += at(x, h / 2) >= 128;
    for (int y = 0; y < h; ++y) down += at(w / 2, y) >= 128;
    return {across, down};
}

// The displayed aspect of the picture in frame `index` (at its own size).
double ShownAspect(const QString& file, int index, int w, int h, double sar, const QString& work) {
    const QString raw = work + "/flash.gray";
    const auto r = RunProgram(
        "ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", file, "-map", "0:v:0", "-vf",
                   QString("select=eq(n\\,%1),format=gray").arg(index), "-frames:v", "1",
                   "-fps_mode", "passthrough", "-f", "rawvideo", "-y", raw});
    QFile f(raw);
    if (r.exitCode != 0 || !f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray grey = f.readAll();
    if (grey.size() < w * h) return 0;
    const auto [across, down] = WhiteSpan(grey, w, h);
    return down > 0 ? across * sar / down : 0;
}

// Decodes the file's first picture and sound in one run (ffmpeg moves the 0
// of a program stream to the first stream it reads, so both are read at once
// to share it): the pictures small and grey, the sound mono at kAudioRate,
// padded with silence from the file's 0 so that a sample's place is its time.
fw::test::ProgramResult Decode(const QString& file, const QString& work, const Marks& m) {
    QStringList args{"-hide_banner", "-nostats", "-i", file};
    if (m.videoStream)
        args << "-map"
             << "0:v:0"
             << "-vf"
             << QString("showinfo,scale=%1:%2:flags=area,format=gray").arg(kSmallW).arg(kSmallH)
             << "-fps_mode"
             << "passthrough"
             << "-f"
             << "rawvideo"
             << "-y" << work + "/small.gray";
    if (m.audioStream)
        args << "-map"
             << "0:a:0"
             << "-af"
             << QString("aresample=%1:async=1:min_hard_comp=0.001:first_pts=0").arg(kAudioRate)
             << "-ac"
             << "1"
             << "-c:a"
             << "pcm_s16le"
             << "-f"
             << "s16le"
             << "-y" << work + "/sound.s16";
    return RunProgram("ffmpeg", args);
}

void ReadPicture(const QString& file, const QString& work, const QString& log, Marks& m) {
    const QString raw = work + "/small.gray";
    static const QRegularExpression info(
        R"(n:\s*\d+\s+pts:\s*-?\d+\s+pts_time:(\S+).*\ss:(\d+)x(\d+))");
    QList<double> pts;
    int w = 0, h = 0;
    for (auto it = info.globalMatch(log); it.hasNext();) {
        const auto match = it.next();
        pts << match.captured(1).toDouble();
        w = match.captured(2).toInt();
        h = match.captured(3).toInt();
    }
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) {
        m.problem = "ffmpeg cannot decode the picture: " + log.right(300);
        return;
    }
    const QByteArray all = f.readAll();
    const int n = std::min<int>(pts.size(), all.size() / (kSmallW * kSmallH));
    QList<double> steps;
    for (int i = 1; i < n; ++i) steps << pts[i] - pts[i - 1];
    m.frame = n > 1 ? Median(steps) : 0.04;
    // A flash is a frame with at least half the white of the whitest one (a
    // picture centred unscaled in a large frame covers little of it).
    QList<int> white, marked;
    for (int i = 0; i < n; ++i) {
        const QByteArray px = all.mid(i * kSmallW * kSmallH, kSmallW * kSmallH);
        white << int(std::count_if(px.begin(), px.end(), [](char c) { return quint8(c) >= 128; }));
        marked << std::any_of(px.begin(), px.end(), [](char c) { return quint8(c) >= 48; });
    }
    const int whitest = white.isEmpty() ? 0 : *std::max_element(white.begin(), white.end());
    int firstFlash = -1;
    for (int i = 0; i < n; ++i) {
        const bool flash = whitest >= 2 && white[i] * 2 >= whitest;
        if (flash && (i == 0 || white[i - 1] * 2 < whitest)) {
            m.flashes << pts[i];
            if (firstFlash < 0) firstFlash = i;
        }
        if (!marked[i] && !flash) continue;
        if (!m.video) m.videoFrom = pts[i];
        m.video = true;
        m.videoTo = pts[i] + m.frame;
    }
    if (firstFlash >= 0) m.shown = ShownAspect(file, firstFlash, w, h, AspectValue(m.sar), work);
}

void ReadSound(const QString& work, const QString& log, Marks& m) {
    QFile f(work + "/sound.s16");
    if (!f.open(QIODevice::ReadOnly)) {
        m.problem = "ffmpeg cannot decode the sound: " + log.right(300);
        return;
    }
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
    const int n = int(bytes.size() / 2);
    constexpr int kHum = 160, kBeep = 6500;  // the hum peaks at 655, a beep at 17000
    int lastBeep = -kAudioRate;
    for (int i = 0; i < n; ++i) {
        const int a = std::abs(int(s[i]));
        if (a >= kHum) {
            if (!m.audio) m.audioFrom = double(i) / kAudioRate;
            m.audio = true;
            m.audioTo = double(i + 1) / kAudioRate;
        }
        if (a >= kBeep) {
            if (i - lastBeep > kAudioRate / 4) m.beeps << double(i) / kAudioRate;
            lastBeep = i;
        }
    }
}

Marks ReadMarks(const QString& file, const QString& work) {
    Marks m;
    const auto probe = fw::test::Ffprobe(file);
    if (probe.isEmpty()) {
        m.problem = "ffprobe cannot read " + file;
        return m;
    }
    bool hasVideo = false, hasAudio = false;
    for (int i = 0; i < 4; ++i) {
        const QString type = probe.value(QString("stream.%1.codec_type").arg(i));
        if (type == "video" && !hasVideo) {
            hasVideo = true;
            const QString sar = probe.value(QString("stream.%1.sample_aspect_ratio").arg(i));
            m.sar = sar == "0:1" || sar == "N/A" ? QString() : sar;
        }
        hasAudio = hasAudio || type == "audio";
    }
    m.videoStream = hasVideo;
    m.audioStream = hasAudio;
    const auto r = Decode(file, work, m);
    if (r.exitCode != 0) {
        m.problem = "ffmpeg cannot decode " + file + ": " + r.err.right(300);
        return m;
    }
    if (hasVideo) ReadPicture(file, work, r.err, m);
    if (hasAudio) ReadSound(work, r.err, m);
    return m;
}

// ----------------------------------------------------------------- sources

QStringList SourceArgs(const SourceKind& s, const QString& out) {
    // The flash starts on the frame that falls on a whole second of the
    // source's timeline (the picture's frame n is at videoStart + n / fps) and
    // lasts at least 40 ms, so that a conversion to 25 frames a second cannot
    // drop it.
    const int before = qRound(s.videoStart * s.fps);
    const int flashFrames = int(std::ceil(0.04 * s.fps - 0.001));
    QString picture = QString(
                          "color=black:s=%1x%2:r=%3:d=%4,"
                          "drawbox=x=0:y=0:w=iw/4:h=ih/4:color=green:t=fill,"
                          "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
                          "enable='lt(mod(n+%5,%3),%6)*gte(n+%5,%3)'")
                          .arg(s.width)
                          .arg(s.height)
                          .arg(s.fps)
                          .arg(s.videoSeconds)
                          .arg(before)
                          .arg(flashFrames);
    if (s.vfr)  // every other frame left out from 1 s to 3 s, the flashes kept
        picture += QString(",select='not(between(n,%1,%2)*mod(mod(n,%1),2))'")
                       .arg(s.fps)
                       .arg(3 * s.fps - 1);
    picture += QString(",setsar=%1/%2").arg(s.sarNum).arg(s.sarDen);
    const QString sound =
        QString(
            "aevalsrc='0.02*sin(2*PI*200*t)+0.5*sin(2*PI*1000*t)*lt(mod(t,1),0.04)*gte(t,0.999)'"
            ":s=48000:d=%1")
            .arg(s.audioSeconds);
    return {"-hide_banner", "-loglevel",  "error",
            "-y",           "-itsoffset", QString::number(s.videoStart),
            "-f",           "lavfi",      "-i",
            picture,        "-f",         "lavfi",
            "-i",           sound,        "-c:v",
            "libx264",      "-preset",    "ultrafast",
            "-pix_fmt",     "yuv420p",    "-fps_mode",
            "passthrough",  "-c:a",       qstrcmp(s.container, "mkv") == 0 ? "flac" : "aac",
            "-ac",          "2",          out};
}

// Makes the source with the ffmpeg program (a display matrix is written by a
// stream copy, as a phone's file has it).
bool MakeSource(const SourceKind& s, const QString& path) {
    const QString made = s.rotate ? path + ".plain." + s.container : path;
    auto r = RunProgram("ffmpeg", SourceArgs(s, made));
    if (r.exitCode == 0 && s.rotate) {
        r = RunProgram("ffmpeg",
                       {"-hide_banner", "-loglevel", "error", "-y", "-i", made, "-c", "copy",
                        "-metadata:s:v:0", QString("rotate=%1").arg(s.rotate), path});
        QFile::remove(made);
    }
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg cannot make " << path.toStdString() << ": "
                             << r.err.toStdString();
    return r.exitCode == 0;
}

struct Source {
    QString path;
    Marks marks;
};

// The source of a kind with its marks, made once: kept in the build folder
// under a name that changes with the way it is made.
Source SourceOf(const SourceKind& s) {
    static QMap<QString, Source> made;
    if (made.contains(s.name)) return made[s.name];
    QDir().mkpath(kSourceFolder);
    const QByteArray key = QCryptographicHash::hash(
        (SourceArgs(s, {}).join('\n') + QString::number(s.rotate)).toUtf8(),
        QCryptographicHash::Sha1);
    const QString path =
        QString("%1/%2-%3.%4").arg(kSourceFolder, s.name, key.toHex().left(10), s.container);
    // Made under a name of this process's own, then renamed: two test
    // programs making the same source at once make the same file.
    if (!QFileInfo::exists(path)) {
        const QString temporary =
            QString("%1.%2.%3").arg(path).arg(QCoreApplication::applicationPid()).arg(s.container);
        if (!MakeSource(s, temporary)) return {};
        QFile::rename(temporary, path);
        QFile::remove(temporary);
    }
    TempDir work;
    return made[s.name] = {path, ReadMarks(path, work.Path())};
}

// ------------------------------------------------------------ expectations

struct Span {
    double from = 0, to = 0;
};

struct Expected {
    Span picture, sound;                  // on the output's timeline
    QList<QPair<double, double>> events;  // (flash, beep) of each kept second
    double shown = 0;                     // the picture's displayed aspect
};

// The source's displayed aspect after the crop (lbox and center keep it).
double ShownAspectOf(const SourceKind& s, const Variant& v) {
    const bool turned = s.rotate % 180 != 0;
    const double w = (turned ? s.height : s.width) - v.cropLeft - v.cropRight;
    const double h = (turned ? s.width : s.height) - v.cropTop - v.cropBottom;
    const double sar = double(s.sarNum) / s.sarDen;
    return w / h * (turned ? 1 / sar : sar);
}

// What the output should hold: each stream's part of the kept range, the
// output starting where the first kept stream starts.
Expected ExpectedOf(const Case& c, const Marks& src) {
    const Variant& v = *c.variant;
    const auto keep = [&](double a, double b) -> Span {
        if (v.trimStart < 0) return {a, b};
        return {std::max(a, v.trimStart), std::min(b, v.trimStart + v.trimLength)};
    };
    Expected e;
    const Span picture = keep(src.videoFrom, src.videoTo);
    const Span sound = keep(src.audioFrom, src.audioTo);
    const double origin = c.profile.video ? std::min(picture.from, sound.from) : sound.from;
    e.picture = {picture.from - origin, picture.to - origin};
    e.sound = {sound.from - origin, sound.to - origin};
    const auto inside = [](double t, Span s) { return t >= s.from - 0.001 && t < s.to - 0.05; };
    for (double flash : src.flashes)
        for (double beep : src.beeps)
            if (std::abs(flash - beep) < 0.1 && inside(flash, picture) && inside(beep, sound))
                e.events << qMakePair(flash - origin, beep - origin);
    e.shown = ShownAspectOf(*c.source, v);
    return e;
}

// ------------------------------------------------------------------ checks

struct Finding {
    Check check;
    bool failed;
    QString what;  // the figures measured
};

std::optional<double> Nearest(const QList<double>& times, double to) {
    std::optional<double> best;
    for (double t : times)
        if (std::abs(t - to) < 0.5 && (!best || std::abs(t - to) < std::abs(*best - to))) best = t;
    return best;
}

QString Seconds(double t) {
    return QString::number(t, 'f', 2);
}

Finding RangeFinding(const Case& c, const Expected& e, const Marks& out) {
    // One frame either way; the sound of a file without pictures is held to
    // a frame at 25 a second.
    const double frame = (c.profile.video ? out.frame : 0.04) + 0.005;
    QStringList wrong;
    const auto span = [&](const char* what, bool found, double from, double to, Span want) {
        if (!found)
            wrong << QString("no %1 of the source's").arg(what);
        else if (std::abs(from - want.from) > frame || std::abs(to - want.to) > frame)
            wrong << QString("%1 %2-%3 s (%4 s), expected %5-%6 s (%7 s)")
                         .arg(what, Seconds(from), Seconds(to), Seconds(to - from),
                              Seconds(want.from), Seconds(want.to), Seconds(want.to - want.from));
    };
    if (c.profile.video) span("picture", out.video, out.videoFrom, out.videoTo, e.picture);
    span("sound", out.audio, out.audioFrom, out.audioTo, e.sound);
    return {Check::Range, !wrong.isEmpty(), wrong.join("; ")};
}

Finding SyncFinding(const Case& c, const Expected& e, const Marks& out) {
    // 40 ms; where the output's frame rate is not the source's (29.97 a
    // second, or 25 from 30), a flash can only be shown at the output's next
    // frame, so one output frame more.
    const double rate = out.frame > 0 ? 1 / out.frame : c.source->fps;
    const double slack = std::abs(rate - c.source->fps) > 0.01 ? out.frame : 0;
    const double allowed = 0.040 + slack + 0.001;
    QStringList wrong;
    for (const auto& [flashAt, beepAt] : e.events) {
        const auto flash = Nearest(out.flashes, flashAt);
        const auto beep = Nearest(out.beeps, beepAt);
        if (!flash || !beep)
            wrong << QString("no %1 near %2 s").arg(flash ? "beep" : "flash", Seconds(flashAt));
        else if (std::abs(*flash - *beep) > allowed)
            wrong << QString("flash at %1 s, beep at %2 s (%3 ms apart)")
                         .arg(Seconds(*flash), Seconds(*beep))
                         .arg(qRound((*flash - *beep) * 1000));
    }
    return {Check::Sync, !wrong.isEmpty(), wrong.join("; ")};
}

QList<Finding> PictureFindings(const Case& c, const Expected& e, const Marks& out) {
    QList<Finding> f;
    f << SyncFinding(c, e, out);
    const bool shapeKept = out.shown > 0 && std::abs(out.shown / e.shown - 1) <= 0.01;
    f << Finding{Check::Aspect, !shapeKept,
                 QString("shown %1 against the source's %2 (pixels %3, %4 too %5)")
                     .arg(out.shown, 0, 'f', 3)
                     .arg(e.shown, 0, 'f', 3)
                     .arg(out.sar.isEmpty() ? "not written" : out.sar)
                     .arg(out.shown / e.shown, 0, 'f', 3)
                     .arg(out.shown > e.shown ? "wide" : "narrow")};
    // DV pictures have the format's own pixels (4:3 and 16:9, PAL and NTSC);
    // every other output has square ones, written as exactly 1:1 (or not at
    // all where the format has no place for it, as in SWF: readers then take
    // them as square).
    static const QStringList kDvPixels{"16:15", "64:45", "8:9", "32:27"};
    const bool shapeOk =
        c.profile.dv ? kDvPixels.contains(out.sar) : out.sar == "1:1" || out.sar.isEmpty();
    f << Finding{Check::PixelShape, !shapeOk,
                 "pixels " + (out.sar.isEmpty() ? QString("not written") : out.sar)};
    return f;
}

QList<Finding> Findings(const Case& c, const Expected& e, const Marks& out) {
    const bool streams = out.audioStream && out.videoStream == c.profile.video;
    if (!streams)
        return {{Check::Streams, true,
                 QString("video stream %1, sound stream %2")
                     .arg(out.videoStream ? "written" : "missing",
                          out.audioStream ? "written" : "missing")}};
    QList<Finding> f{{Check::Streams, false, {}}, RangeFinding(c, e, out)};
    if (c.profile.video) f << PictureFindings(c, e, out);
    return f;
}

// ------------------------------------------------------------------ report

const KnownFault* KnownFaultFor(const Case& c, Check check) {
    for (const KnownFault& k : kKnownFaults) {
        const bool source = qstrcmp(k.source, "*") == 0 || qstrcmp(k.source, c.source->name) == 0;
        const bool variant =
            qstrcmp(k.variant, "*") == 0 || qstrcmp(k.variant, c.variant->name) == 0;
        const bool profile = k.profiles.isEmpty() || k.profiles.contains(c.profile.code);
        if (source && variant && profile && k.check == check) return &k;
    }
    return nullptr;
}

// Fails on a check that fails and is not known, and on a known fault that is
// gone; skips, saying what was measured, when only known faults showed.
void Report(const Case& c, const QList<Finding>& findings) {
    QStringList unexpected, known, gone;
    for (const Finding& f : findings) {
        const KnownFault* k = KnownFaultFor(c, f.check);
        const QString line = QString("%1: %2").arg(CheckName(f.check), f.what);
        if (f.failed && k)
            known << QString("%1 (%2)").arg(k->fault, line);
        else if (f.failed)
            unexpected << line;
        else if (k && !k->sometimes)
            gone << QString("%1 holds now: remove the entry \"%2\" from kKnownFaults")
                        .arg(CheckName(f.check), k->fault);
    }
    if (!unexpected.isEmpty() || !gone.isEmpty()) {
        FAIL() << (unexpected + gone).join("\n").toStdString();
    }
    if (!known.isEmpty()) {
        GTEST_SKIP() << "known fault: " << known.join("\n").toStdString();
    }
}

// Converts the source; the output's path, or the failure the program gave.
std::pair<QString, QString> Convert(const Case& c, const QString& source, const TempDir& work) {
    for (const char* folder : {"config", "home", "out"}) QDir().mkpath(work.File(folder));
    const auto r =
        RunProgram(Cli(),
                   QStringList{"convert", source, "--profile", QString::number(c.profile.code),
                               "--output-dir", work.File("out")} +
                       c.variant->args,
                   180000, {"XDG_CONFIG_HOME=" + work.File("config"), "HOME=" + work.File("home")});
    const QStringList outputs = QDir(work.File("out")).entryList(QDir::Files);
    if (r.exitCode == 0 && outputs.size() == 1) return {work.File("out/" + outputs[0]), {}};
    static const QRegularExpression failed("^failed: .*$", QRegularExpression::MultilineOption);
    const auto m = failed.match(r.out);
    return {{},
            m.hasMatch() ? m.captured(0)
                         : QString("exit %1, %2 outputs: %3%4")
                               .arg(r.exitCode)
                               .arg(outputs.size())
                               .arg(r.out, r.err)};
}

class Matrix : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(Matrix, Holds) {
    REQUIRE_CLI();
    const Case& c = GetParam();
    const Source source = SourceOf(*c.source);
    ASSERT_TRUE(source.marks.video && source.marks.audio && source.marks.flashes.size() >= 2 &&
                source.marks.beeps.size() >= 2)
        << "the source " << source.path.toStdString() << " does not show its own marks";
    TempDir work;
    const auto [output, failure] = Convert(c, source.path, work);
    if (output.isEmpty()) return Report(c, {{Check::Converts, true, failure}});
    const Marks out = ReadMarks(output, work.Path());
    ASSERT_TRUE(out.problem.isEmpty()) << out.problem.toStdString();
    QList<Finding> findings{{Check::Converts, false, {}}};
    Report(c, findings + Findings(c, ExpectedOf(c, source.marks), out));
}

INSTANTIATE_TEST_SUITE_P(Conformance, Matrix, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) { return CaseName(info); });
