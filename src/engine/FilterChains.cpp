#include "engine/FilterChains.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <numeric>

namespace fw::engine {

namespace {

// Whether `filter` is "name=A:B..." with whole numbers A and B; they go to *w, *h.
bool SizeArguments(const QString& filter, const QString& name, int* w, int* h, QStringList* rest) {
    if (!filter.startsWith(name + '=')) return false;
    QStringList args = filter.mid(name.size() + 1).split(':');
    if (args.size() < 2) return false;
    bool okW = false, okH = false;
    *w = args[0].toInt(&okW);
    *h = args[1].toInt(&okH);
    args.remove(0, 2);
    *rest = args;
    return okW && okH && *w > 0 && *h > 0;
}

// The caller's filters without the pads that add no border. The picture's size
// is followed through scales to whole-number sizes; after any other filter it
// is no longer known and the rest is kept as it is.
QString WithoutEmptyPads(const QString& filters, int w, int h) {
    if (filters.isEmpty()) return filters;
    QStringList kept;
    bool known = w > 0 && h > 0;
    for (const QString& f : filters.split(',')) {
        int fw = 0, fh = 0;
        QStringList rest;
        if (known && SizeArguments(f, "pad", &fw, &fh, &rest) && fw == w && fh == h &&
            (rest == QStringList{"0", "0"} || rest == QStringList{"0", "0", "black"}))
            continue;
        kept << f;
        if (SizeArguments(f, "scale", &fw, &fh, &rest) &&
            (rest.isEmpty() || (rest.size() == 1 && rest[0].startsWith("flags=")))) {
            w = fw, h = fh;
        } else {
            known = false;
        }
    }
    return kept.join(',');
}

// The crop margins in 64 bits: they come from records that anyone can fill.
qint64 CropWidth(const TVideoChainSpec& s) {
    return qint64(s.CropLeft) + s.CropRight;
}
qint64 CropHeight(const TVideoChainSpec& s) {
    return qint64(s.CropTop) + s.CropBottom;
}
bool Crops(const TVideoChainSpec& s) {
    return s.CropTop > 0 || s.CropBottom > 0 || s.CropLeft > 0 || s.CropRight > 0;
}
bool Scales(const TVideoChainSpec& s) {
    return s.Width > 0 && s.Height > 0;
}

void AddCropAndScale(const TVideoChainSpec& s, QStringList* f) {
    if (Crops(s))
        *f << QString("crop=w=iw-%1:h=ih-%2:x=%3:y=%4")
                  .arg(CropWidth(s))
                  .arg(CropHeight(s))
                  .arg(s.CropLeft)
                  .arg(s.CropTop);
    if (Scales(s)) *f << QString("scale=%1:%2:flags=bicubic").arg(s.Width).arg(s.Height);
}

}  // namespace

QRect KeptRect(const TVideoChainSpec& s) {
    const qint64 w = qint64(s.SourceWidth) - CropWidth(s);
    const qint64 h = qint64(s.SourceHeight) - CropHeight(s);
    const int x = std::max(0, s.CropLeft), y = std::max(0, s.CropTop);
    // A rectangle whose far edge lies past the largest int (negative
    // margins) is no part of any picture.
    if (s.SourceWidth <= 0 || s.SourceHeight <= 0 || w <= 0 || h <= 0 || x + w > INT_MAX ||
        y + h > INT_MAX)
        return QRect();
    return QRect(x, y, int(w), int(h));
}

bool ShrinksPicture(const TVideoChainSpec& s) {
    const QRect kept = KeptRect(s);
    return Scales(s) && !kept.isEmpty() && s.Width <= kept.width() && s.Height <= kept.height() &&
           (s.Width < kept.width() || s.Height < kept.height());
}

QString VideoScaleChain(const TVideoChainSpec& s) {
    QStringList f;
    AddCropAndScale(s, &f);
    return f.join(',');
}

TVideoChainSpec AfterScale(const TVideoChainSpec& s) {
    TVideoChainSpec rest = s;
    rest.CropTop = rest.CropBottom = rest.CropLeft = rest.CropRight = 0;
    if (Scales(s)) {
        rest.SourceWidth = s.Width;
        rest.SourceHeight = s.Height;
    } else {
        // What the crop keeps; 0 (not known) where that is not known.
        const QRect kept = KeptRect(s);
        rest.SourceWidth = kept.width();
        rest.SourceHeight = kept.height();
    }
    rest.Width = rest.Height = 0;
    return rest;
}

namespace {

// The aspect as the filter takes it. A ratio of whole numbers is reduced and
// given with a bound that keeps it exact: the filter's own bound (100) would
// round 161:120 to a ratio near it, and a picture meant to have square
// pixels would get pixels of 5160:5159.
QString SetDarFilter(const QString& aspect) {
    const QStringList parts = aspect.split(':');
    bool wholeA = false, wholeB = false;
    int a = parts.value(0).toInt(&wholeA);
    int b = parts.value(1).toInt(&wholeB);
    if (parts.size() == 2 && wholeA && wholeB && a > 0 && b > 0) {
        const int g = std::gcd(a, b);
        a /= g;
        b /= g;
        QString f = QString("setdar=dar=%1/%2").arg(a).arg(b);
        if (std::max(a, b) > 100) f += QString(":max=%1").arg(std::max(a, b));
        return f;
    }
    QString ratio = aspect;
    ratio.replace(':', '/');
    return "setdar=dar=" + ratio;
}

}  // namespace

QString VideoFilterChain(const TVideoChainSpec& s) {
    QStringList f;
    AddCropAndScale(s, &f);
    // The aspect describes the picture as the frame size makes it; the
    // caller's filters (letterbox pads, for one) keep its pixel shape, so a
    // padded frame still shows the picture undistorted.
    if (!s.Aspect.isEmpty()) f << SetDarFilter(s.Aspect);
    // The picture's size where the caller's filters begin.
    const QRect kept = KeptRect(s);
    int w = kept.width(), h = kept.height();
    if (Scales(s)) w = s.Width, h = s.Height;
    if (const QString own = WithoutEmptyPads(s.Filters, w, h); !own.isEmpty()) f << own;
    if (s.RateNum > 0 && s.RateDen > 0) f << QString("fps=fps=%1/%2").arg(s.RateNum).arg(s.RateDen);
    if (s.EncoderWidth > 0 && s.EncoderHeight > 0 && !s.EncoderPixelFormat.isEmpty()) {
        f << QString("scale=%1:%2:flags=bicubic").arg(s.EncoderWidth).arg(s.EncoderHeight);
        f << "format=pix_fmts=" + s.EncoderPixelFormat;
    } else if (!s.FormatFilter.isEmpty()) {
        f << s.FormatFilter;
    }
    return f.join(',');
}

QString AudioFilterChain(const TAudioChainSpec& s) {
    QStringList f;
    if (!s.StartSeconds.isEmpty() || !s.EndSeconds.isEmpty()) {
        QStringList t;
        if (!s.StartSeconds.isEmpty()) t << "start=" + s.StartSeconds;
        if (!s.EndSeconds.isEmpty()) t << "end=" + s.EndSeconds;
        f << "atrim=" + t.join(':');
    }
    if (!s.Filters.isEmpty()) f << s.Filters;
    if (s.Volume >= 0 && s.Volume != 256)
        f << QString("volume=volume=%1").arg(double(s.Volume) / 256.0, 0, 'f', 6);
    if (s.Resync > 0) f << QString("aresample=async=%1").arg(s.Resync);
    f << QString("aformat=sample_fmts=%1:sample_rates=%2:channel_layouts=%3")
             .arg(s.SampleFormat)
             .arg(s.SampleRate)
             .arg(s.ChannelLayout);
    return f.join(',');
}

QString VideoSourceArgs(const TVideoSourceSpec& s) {
    int an = s.AspectNum, ad = s.AspectDen;
    if (an <= 0 || ad <= 0) an = 0, ad = 1;
    return QString(
               "video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7:"
               "frame_rate=%8/%9")
        .arg(s.Width)
        .arg(s.Height)
        .arg(s.PixelFormat)
        .arg(s.TimeBaseNum)
        .arg(s.TimeBaseDen)
        .arg(an)
        .arg(ad)
        .arg(s.RateNum)
        .arg(s.RateDen);
}

QString AudioSourceArgs(const TAudioSourceSpec& s) {
    return QString("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
        .arg(s.TimeBaseNum)
        .arg(s.TimeBaseDen)
        .arg(s.SampleRate)
        .arg(s.SampleFormat, s.ChannelLayout);
}

}  // namespace fw::engine
