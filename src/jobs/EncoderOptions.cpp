#include "jobs/EncoderOptions.h"

#include "engine/AVProbe.h"
#include "engine/EncoderLimits.h"
#include "engine/OptionPlan.h"
#include "jobs/OutputBounds.h"
#include "platform/Prompts.h"
#include "profiles/ParameterBounds.h"
#include "profiles/ProfileChoices.h"
#include "profiles/Validators.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fw {

using engine::TInputOptions;
using engine::TOutputOptions;

TSourceFacts SourceFactsOf(engine::TAVProbe& prober) {
    TSourceFacts f;
    f.VideoCount = prober.ProbeVideoCount();
    if (f.VideoCount > 0) {
        const engine::TVideoStreamInfo v = prober.ReadVideoInfo(-1);
        f.Width = v.Width;
        f.Height = v.Height;
        f.DisplayWidth = v.DisplayWidth;
        f.DisplayHeight = v.DisplayHeight;
        f.BitRate = v.BitRate;
    }
    return f;
}

int EvenOf(double x) {
    return 2 * (static_cast<int>(std::trunc(x)) / 2);
}

int PadOf(int total, int inner) {
    return 2 * ((total - inner) / 4);
}

namespace {

QString SizeText(int w, int h) {
    return QString("%1x%2").arg(w).arg(h);
}
QString RatioText(int w, int h) {
    return QString("%1:%2").arg(w).arg(h);
}

bool IsPositiveInteger(const QString& text) {
    return IsIntegerText(text) && text.toInt() > 0;
}

void Refuse(const QString& message) {
    if (!message.isEmpty()) throw OptionsError(message.toStdString());
}

// A stored number outside its bounds ends the row with a message naming the
// key. 0 and texts that are not numbers keep the meaning the rules give them
// (not set, or as the source); "as source" is not a number.
template <typename Check>
void RefuseOutOfBounds(const QString& key, const QString& text, Check check) {
    if (!IsNumberText(text)) return;
    const double value = text.toDouble();
    if (value != 0) Refuse(check(key, value));
}

// The audio keys both kinds of profile read, checked against the encoder
// that will write the sound.
void CheckAudioChoices(const ProfileChoices& choices, const TOutputOptions& out) {
    const QString encoder = engine::AudioEncoderOf(out);
    RefuseOutOfBounds("paraChannel", choices.Value("paraChannel", "2"), CheckChannels);
    RefuseOutOfBounds("paraSampleRate", choices.Value("paraSampleRate", "44100"), CheckSampleRate);
    RefuseOutOfBounds("paraAudioBitRate", choices.Value("paraAudioBitRate", "128"),
                      [&](const QString& key, double v) {
                          return CheckAudioBitRate(key, v, TRateUnit::KbitPerSecond, encoder);
                      });
}

// "as source" keeps what the source has; any other text must be a positive integer.
void ApplyPositiveInteger(const QString& text, int32_t* field) {
    if (text != "as source" && IsPositiveInteger(text)) *field = text.toInt();
}

void ApplyAudioBitrate(const QString& text, int32_t* field) {
    if (text == "as source" || !(IsIntegerText(text) || IsNumberText(text))) return;
    const double product = text.toDouble() * 1000.0;
    if (product > 0 && product < 2147483647.0) *field = static_cast<int32_t>(std::trunc(product));
}

void ApplyVolume(const QString& text, int32_t* field) {
    if (text == "256") return;
    if (!IsIntegerText(text))
        throw OptionsError(
            QString("'%1' is not a valid integer value for the volume.").arg(text).toStdString());
    Refuse(CheckVolume("paraVolume", text.toInt()));
    *field = text.toInt();
}

// The picture entering the zoom arithmetic: the source less the row's crop
// margins, in its shape on screen (square pixels). The margins count pixels
// of the upright picture; kx and ky are the screen pixels one of them takes
// across and down (1 and 1 unless the source's pixels are not square).
struct Picture {
    int w = 0;
    int h = 0;
    double kx = 1.0;
    double ky = 1.0;
};

Picture ShownPicture(const TSourceFacts& source, const TlvFilesRecord& rec) {
    Picture p;
    if (source.Width > 0 && source.DisplayWidth > 0)
        p.kx = double(source.DisplayWidth) / source.Width;
    if (source.Height > 0 && source.DisplayHeight > 0)
        p.ky = double(source.DisplayHeight) / source.Height;
    p.w = int(std::lround((source.Width - rec.CropLeft - rec.CropRight) * p.kx));
    p.h = int(std::lround((source.Height - rec.CropTop - rec.CropBottom) * p.ky));
    return p;
}

// Letterbox: the whole picture, scaled with its proportions, padded to W x H.
void ApplyLetterbox(const Picture& src, int W, int H, TOutputOptions& out, QString* filter) {
    const int sW = src.w;
    const int sH = src.h;
    int T = 0, B = 0, L = 0, R = 0;
    auto bothAxes = [&] {
        const double kx = double(sW) / W;
        const double ky = double(sH) / H;
        if (kx > ky) {
            T = B = PadOf(H, EvenOf(sH / kx));
            L = R = 0;
        } else if (kx < ky) {
            L = R = PadOf(W, EvenOf(sW / ky));
            T = B = 0;
        } else {
            T = B = PadOf(H, EvenOf(sH / kx));
            L = R = PadOf(W, EvenOf(sW / ky));
        }
    };
    if (W <= sW && H >= sH) {
        const double kx = double(sW) / W;
        T = B = PadOf(H, EvenOf(sH / kx));
        L = R = 0;
    }
    if (W >= sW && H <= sH) {
        const double ky = double(sH) / H;
        L = R = PadOf(W, EvenOf(sW / ky));
        T = B = 0;
    }
    if (W >= sW && H >= sH) bothAxes();
    if (W <= sW && H <= sH) bothAxes();
    if (W == sW && H == sH) T = B = L = R = 0;

    // A picture far narrower or flatter than the frame must keep at least
    // two pixels; the pads give way.
    L = R = std::min(L, std::max(0, (W - 2) / 2));
    T = B = std::min(T, std::max(0, (H - 2) / 2));

    const int iw = W - L - R;
    const int ih = H - T - B;
    out.AspectRatio = RatioText(iw, ih);
    // The crop fields already crop the picture (the run copied the margins
    // into them), so the filter only pads: cropping in the filter as well
    // would cut the margins away twice.
    out.FrameSize = SizeText(iw, ih);
    *filter = QString("pad=%1:%2:%3:%4").arg(W).arg(H).arg(L).arg(T);
}

// Pan and scan: cut the picture's excess width or height so that what is
// left has the frame's shape, then scale it to fill the frame. The cut is
// worked out on the screen's shape and made in the source's pixels.
void ApplyPanScan(const TlvFilesRecord& rec, const Picture& src, int W, int H,
                  TOutputOptions& out) {
    const double target = double(W) / H;
    const double shape = double(src.w) / src.h;
    if (shape > target) {
        const int c = EvenOf((src.w - src.h * target) / 2.0 / src.kx);
        out.LeftCrop = rec.CropLeft + c;
        out.RightCrop = rec.CropRight + c;
    } else if (shape < target) {
        const int c = EvenOf((src.h - src.w / target) / 2.0 / src.ky);
        out.TopCrop = rec.CropTop + c;
        out.BottomCrop = rec.CropBottom + c;
    }
    out.FrameSize = SizeText(W, H);
    out.AspectRatio = RatioText(W, H);
}

// Centring: the picture keeps its own size when it fits the frame (it is only
// shrunk, with its proportions, when it does not) and is centred on black.
void ApplyCentring(const Picture& src, int W, int H, TOutputOptions& out, QString* filter) {
    int iw = src.w;
    int ih = src.h;
    if (iw > W || ih > H) {
        const double k = std::max(double(iw) / W, double(ih) / H);
        iw = EvenOf(iw / k);
        ih = EvenOf(ih / k);
    } else {
        iw = EvenOf(iw);
        ih = EvenOf(ih);
    }
    iw = std::clamp(iw, 2, W);
    ih = std::clamp(ih, 2, H);
    const int L = EvenOf((W - iw) / 2.0);
    const int T = EvenOf((H - ih) / 2.0);
    out.FrameSize = SizeText(iw, ih);
    out.AspectRatio = RatioText(iw, ih);
    *filter = QString("pad=%1:%2:%3:%4:black").arg(W).arg(H).arg(L).arg(T);
}

// The pixel shape a format fixes for its frames, whatever the stream says:
// DV frames are shown at 4:3, so PAL's 720x576 has pixels of 16:15 and
// NTSC's 720x480 pixels of 8:9. Square everywhere else.
struct TPixelAspect {
    int num = 1, den = 1;
    bool Square() const { return num == den; }
};

TPixelAspect FramePixelAspect(const QString& videoCodec, int W, int H) {
    if (videoCodec != "dvvideo" || W <= 0 || H <= 0) return {};
    const int g = std::gcd(4 * H, 3 * W);
    return {4 * H / g, 3 * W / g};
}

// The zoom modes work on the frame as it is shown (shownW x H); their
// picture size and pads back in the frame's own pixels, with the aspect that
// gives those pixels their shape.
void ToFramePixels(TPixelAspect par, int W, int shownW, TOutputOptions& out, QString* filter) {
    const QStringList size = out.FrameSize.split('x');
    if (size.size() != 2 || shownW <= 0) return;
    const int shownIw = size[0].toInt();
    const int ih = size[1].toInt();
    // The nearest even width: here the shape matters, not a bound.
    const int nearestEven = 2 * int(std::lround(double(shownIw) * W / shownW / 2.0));
    const int iw = shownIw >= shownW ? W : std::clamp(nearestEven, 2, W);
    out.FrameSize = SizeText(iw, ih);
    const int g = std::gcd(iw * par.num, ih * par.den);
    out.AspectRatio = RatioText(iw * par.num / g, ih * par.den / g);
    if (filter->startsWith("pad=")) {
        QStringList pad = filter->mid(4).split(':');  // width, height, left, top, colour
        if (pad.size() < 4) return;
        pad[0] = QString::number(W);
        pad[2] = QString::number(PadOf(W, iw));
        *filter = "pad=" + pad.join(':');
    }
}

}  // namespace

void BuildEncoderOptions(const TlvFilesRecord& rec, int formatCode, TOutputOptions& out,
                         const TSourceFacts& source, TInputOptions& in, IPrompts& prompts,
                         const IniFile& settings, const IniFile& format) {
    const ProfileChoices choices(settings, format, formatCode);
    const QString formatWord = choices.FormatWord();
    const QString formatLower = formatWord.toLower();

    // 1. Target presets named by the container word.
    const QString videoSizeChoice = choices.Value("paraVideoSize", "null");
    if (formatLower == "ntsc-dvd") {
        out.TargetType = 3;
        out.TargetNorm = 2;
        out.AspectRatio = videoSizeChoice == "720x480" ? "16:9" : "4:3";
    } else if (formatLower == "pal-dvd") {
        out.TargetType = 3;
        out.TargetNorm = 1;
        out.AspectRatio = videoSizeChoice == "720x576" ? "16:9" : "4:3";
    } else if (formatLower == "ntsc-vcd" || formatLower == "pal-vcd") {
        out.TargetType = 1;
        out.TargetNorm = formatLower.startsWith("ntsc") ? 2 : 1;
        out.AspectRatio = "4:3";
    } else if (formatLower == "ntsc-svcd" || formatLower == "pal-svcd") {
        out.TargetType = 2;
        out.TargetNorm = formatLower.startsWith("ntsc") ? 2 : 1;
        out.AspectRatio = "4:3";
    }

    // 2./3. A profile without a video encoder writes audio only.
    const QString videoEncoder = choices.Value("paraVideoEncoder", "");
    if (videoEncoder.trimmed().isEmpty()) {
        out.AudioCodec = choices.Value("paraAudioEncoder", "libfaac");
        CheckAudioChoices(choices, out);
        ApplyPositiveInteger(choices.Value("paraChannel", "2"), &out.AudioChannels);
        ApplyPositiveInteger(choices.Value("paraSampleRate", "44100"), &out.AudioSampleRate);
        ApplyAudioBitrate(choices.Value("paraAudioBitRate", "128"), &out.AudioBitrate);
        ApplyVolume(choices.Value("paraVolume", "3"), &out.AudioVolume);
        in.ExtOptions = "vn=1";
        out.DisableVideo = true;
        out.DisableSubtitles = true;
        Refuse(CheckEncoderLimits(out));
        return;
    }

    // 4. Video codec.
    static const QStringList kPlainCodecs{
        "mpeg4",   "libxvid",  "mpeg1video", "msmpeg4", "msmpeg4v1", "msmpeg4v2", "huffyuv",
        "dvvideo", "rawvideo", "h263p",      "h263",    "rv10",      "rv20",      "ljpeg",
        "mjpeg",   "svq1",     "zlib",       "wmv1",    "wmv2"};
    if (kPlainCodecs.contains(videoEncoder)) {
        out.VideoCodec = videoEncoder;
    } else if (videoEncoder == "mpeg2video") {
        out.VideoCodec = "mpeg2video";
        out.TargetType = 3;
    } else if (videoEncoder == "libx264") {
        out.VideoCodec = "libx264";
        if (formatLower == "psp")
            out.VideoPreset = "libx264-psp";
        else if (formatLower == "ipod")
            out.VideoPreset = "libx264-ipod";
        else if (formatLower == "ps3")
            out.VideoPreset = "libx264-ps3";
        else
            out.VideoPreset = "libx264-mp4";
    }

    QString filter;
    QSize picture;  // what the encoder gets: W x H, whatever the zoom pads
    if (source.VideoCount <= 0) {
        // 5. Nothing to size or filter.
        out.DisableVideo = true;
    } else {
        // 6. Video bit rate.
        const QString vbr = choices.Value("paraVideoBitRate", "512");
        RefuseOutOfBounds("paraVideoBitRate", vbr, [&](const QString& key, double v) {
            return CheckVideoBitRate(key, v, TRateUnit::KbitPerSecond, out.VideoCodec);
        });
        if (vbr != "as source" && IsIntegerText(vbr)) {
            const qint64 v = vbr.toLongLong();
            if (v > 0 && v * 1000 <= 2147483647) out.VideoBitrate = static_cast<int32_t>(v * 1000);
        } else {
            out.VideoBitrate = source.BitRate;
        }

        // 7. Frame rate.
        const QString fps = choices.Value("paraFrameRate", "29.97");
        RefuseOutOfBounds("paraFrameRate", fps, CheckFrameRate);
        if (fps != "as source" && (IsIntegerText(fps) || IsNumberText(fps)) && fps.toDouble() > 0)
            out.FrameRate = fps;

        // 8. Output format named by the container word.
        static const QStringList kFormats{"ipod", "3gp", "3g2", "avi",    "psp",
                                          "mov",  "vcd", "flv", "mpegts", "vob"};
        if (kFormats.contains(formatLower)) out.FileFormat = formatWord;

        // 9. Frame size. The source's size is the one it is shown at, so a
        // picture of non-square pixels kept at its size comes out in its
        // proportions with square ones.
        const int sW = source.DisplayWidth > 0 ? source.DisplayWidth : source.Width;
        const int sH = source.DisplayHeight > 0 ? source.DisplayHeight : source.Height;
        QString s = videoSizeChoice;
        const int p = s.indexOf('x') + 1;
        int W = sW;
        int H = sH;
        bool storedNegative = false;
        if (s != "as source" && p >= 2 && p < s.size()) {
            const QString wt = s.left(p - 1);
            const QString ht = s.mid(p);
            W = IsIntegerText(wt) ? wt.toInt() : sW;
            H = IsIntegerText(ht) ? ht.toInt() : sH;
            storedNegative = (IsIntegerText(wt) && W < 0) || (IsIntegerText(ht) && H < 0);
            static const QString kH263Sizes = "704x576,352x288,176x144,160x120,128x96";
            if (out.VideoCodec.compare("h263", Qt::CaseInsensitive) == 0 &&
                !kH263Sizes.contains(s)) {
                if (W > 176 && W <= 352) W = 352, H = 288;
                if (W > 352 && W <= 704) W = 704, H = 576;
                if (W > 704) W = 704, H = 576;
            }
        } else if (s != "as source") {
            const MsgResult answer = prompts.MessageBox(
                "Warning", "Error output Video Size.Use the default size 320x240?",
                MsgIcon::Question, MsgButtons::YesNo);
            if (answer == MsgResult::Yes) {
                W = 320;
                H = 240;
            } else {
                s = "as source";
            }
        }
        if (s == "as source") {
            W = sW;
            H = sH;
        }
        // A stored size beyond what the encoder takes is refused (after the
        // H.263 sizes snapped to the codec's own); a negative one as well.
        if (s != "as source" && (storedNegative || (W > 0 && H > 0)))
            Refuse(CheckFrameSize("paraVideoSize", W, H, engine::VideoEncoderOf(out)));
        // A size of 0 cannot be produced: keep the source's size.
        if (W <= 0 || H <= 0) {
            W = sW;
            H = sH;
        }
        // Encoders of 4:2:0 pictures need even sizes.
        if (W > 0) W = std::max(2, EvenOf(W));
        if (H > 0) H = std::max(2, EvenOf(H));
        picture = QSize(W, H);

        // 10. Crop fields not set by the run crop nothing.
        if (out.TopCrop == -1) out.TopCrop = 0;
        if (out.BottomCrop == -1) out.BottomCrop = 0;
        if (out.LeftCrop == -1) out.LeftCrop = 0;
        if (out.RightCrop == -1) out.RightCrop = 0;

        // 11. Zoom mode, worked out on the frame as it is shown.
        const Picture shown = ShownPicture(source, rec);
        const TPixelAspect par = FramePixelAspect(out.VideoCodec, W, H);
        const int shownW = par.Square() ? W : EvenOf(double(W) * par.num / par.den);
        const bool sizesKnown = W > 0 && H > 0 && shown.w > 0 && shown.h > 0;
        const QString& zoom = rec.ZoomMode;
        if (zoom == "full" || (!sizesKnown && W > 0 && H > 0 &&
                               (zoom == "lbox" || zoom == "pan" || zoom == "center"))) {
            if (rec.HasCrop()) {
                out.TopCrop = rec.CropTop;
                out.BottomCrop = rec.CropBottom;
                out.LeftCrop = rec.CropLeft;
                out.RightCrop = rec.CropRight;
            }
            out.FrameSize = SizeText(shownW, H);
            out.AspectRatio = RatioText(shownW, H);
        } else if (zoom == "lbox" && sizesKnown) {
            ApplyLetterbox(shown, shownW, H, out, &filter);
        } else if (zoom == "pan" && sizesKnown) {
            ApplyPanScan(rec, shown, shownW, H, out);
        } else if (zoom == "center" && sizesKnown) {
            ApplyCentring(shown, shownW, H, out, &filter);
        }
        if (!par.Square()) ToFramePixels(par, W, shownW, out, &filter);
    }

    // 12. Filters.
    if (!filter.isEmpty())
        out.VideoFilters = out.VideoFilters.isEmpty() ? filter : out.VideoFilters + "," + filter;

    // 13. Audio of a video profile.
    QString audioEncoder = choices.Value("paraAudioEncoder", "");
    // The stored AMR name is written as the engine's current one (the
    // engine's table of older names has it).
    if (audioEncoder == "libamr_nb") audioEncoder = engine::CurrentEncoderName(audioEncoder);
    out.AudioCodec = audioEncoder;
    if (audioEncoder.trimmed().isEmpty()) {
        out.DisableAudio = true;
    } else {
        CheckAudioChoices(choices, out);
    }
    ApplyPositiveInteger(choices.Value("paraChannel", "2"), &out.AudioChannels);
    ApplyVolume(choices.Value("paraVolume", "3"), &out.AudioVolume);
    ApplyPositiveInteger(choices.Value("paraSampleRate", "44100"), &out.AudioSampleRate);
    ApplyAudioBitrate(choices.Value("paraAudioBitRate", "128"), &out.AudioBitrate);
    Refuse(CheckEncoderLimits(out, picture));
}

}  // namespace fw
