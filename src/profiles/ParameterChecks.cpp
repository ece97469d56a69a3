#include "profiles/ParameterChecks.h"

#include "engine/EncoderLimits.h"
#include "profiles/ParameterBounds.h"
#include "profiles/ParameterTables.h"
#include "profiles/Validators.h"

namespace fw {

namespace {

const QString kAsSource = QStringLiteral("as source");

TValueCheck Reject(const QString& message) {
    TValueCheck c;
    c.verdict = TValueCheck::Verdict::Rejected;
    c.message = message;
    return c;
}

// The even size at or below a side, and never below 2.
int EvenSide(int side) {
    const int even = side / 2 * 2;
    return even == 0 ? 2 : even;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// An editable box's number, 0 when it holds none (empty, "as source").
int WholeNumber(const QString& text) {
    return IsIntegerText(text) && text.toInt() > 0 ? text.toInt() : 0;
}

// The output the panel's choices describe, as the conversion will write it:
// the container the extension names, and the encoders the rows store, a name
// the engine has no encoder for leaving the choice to the container. An empty
// row writes no such stream.
engine::TOutputShape ShapeOf(const TValueContext& context) {
    engine::TOutputShape shape;
    if (!context.fileExt.isEmpty())
        shape.Container = engine::ContainerNamed({}, "output." + context.fileExt);
    auto encoder = [&](const QString& row, const std::optional<QString>& stored,
                       engine::TStreamKind kind) {
        if (row.trimmed().isEmpty()) return QString();
        return engine::StreamEncoder(stored.value_or(row), shape.Container, kind);
    };
    shape.VideoEncoder = encoder(context.videoEncoder, VideoEncoderIdentifier(context.videoEncoder),
                                 engine::TStreamKind::Video);
    shape.AudioEncoder = encoder(context.audioEncoder, AudioEncoderIdentifier(context.audioEncoder),
                                 engine::TStreamKind::Audio);
    const int x = int(context.frameSize.lastIndexOf(QLatin1Char('x')));
    if (x > 0) {
        shape.Width = WholeNumber(context.frameSize.left(x));
        shape.Height = WholeNumber(context.frameSize.mid(x + 1));
    }
    if (IsNumberText(context.frameRate)) shape.FrameRate = context.frameRate.toDouble();
    shape.SampleRate = WholeNumber(context.sampleRate);
    return shape;
}

// A value of the right form may still be more than a conversion can take;
// the message names the key it is stored under and the allowed range.
TValueCheck Bounded(TValueCheck check, const QString& outOfRange) {
    return outOfRange.isEmpty() ? check : Reject(outOfRange);
}

}  // namespace

TValueCheck CheckFrameSizeText(const QString& text, const TValueContext& context) {
    const QString invalid = QStringLiteral("Frame Size is not a valid value!");
    if (text.toLower().contains(kAsSource)) return {};
    const int x = int(text.lastIndexOf(QLatin1Char('x')));
    if (x < 0) return Reject(invalid);
    const QString widthText = text.left(x);
    const QString heightText = text.mid(x + 1);
    if (!IsIntegerText(widthText) || !IsIntegerText(heightText)) return Reject(invalid);
    const int w = widthText.toInt();
    const int h = heightText.toInt();
    // A negative side is no size at all; correcting it would keep it negative.
    if (w < 0 || h < 0) return Reject(invalid);
    engine::TOutputShape shape = ShapeOf(context);
    auto bounded = [&](TValueCheck check, int width, int height) {
        shape.Width = width;
        shape.Height = height;
        return Bounded(Bounded(check, CheckFrameSize(QStringLiteral("paraVideoSize"), width, height,
                                                     shape.VideoEncoder)),
                       CheckFrameSizeTaken(shape));
    };
    if (w % 2 == 0 && h % 2 == 0 && w != 0 && h != 0) return bounded({}, w, h);
    TValueCheck c;
    c.verdict = TValueCheck::Verdict::Corrected;
    c.caption = QStringLiteral("Input Error!");
    c.corrected = QString::number(EvenSide(w)) + QLatin1Char('x') + QString::number(EvenSide(h));
    c.message =
        QStringLiteral("Frame Size must be a multiple of 2.\nThe correct value:") + c.corrected;
    return bounded(c, EvenSide(w), EvenSide(h));
}

TValueCheck CheckVideoBitRateText(const QString& text, const TValueContext& context) {
    if (text == kAsSource) return {};
    if (IsIntegerText(text) && text.toLongLong() > 0)
        return Bounded({},
                       CheckVideoBitRate(QStringLiteral("paraVideoBitRate"), text.toDouble(),
                                         TRateUnit::KbitPerSecond, ShapeOf(context).VideoEncoder));
    return Reject(QStringLiteral("Video BitRate is not a valid value!"));
}

TValueCheck CheckSampleRateText(const QString& text, const TValueContext& context) {
    if (text == kAsSource) return {};
    if (IsIntegerText(text) && text.toLongLong() > 0) {
        engine::TOutputShape shape = ShapeOf(context);
        shape.SampleRate = text.toInt();
        return Bounded(
            Bounded({}, CheckSampleRate(QStringLiteral("paraSampleRate"), text.toDouble())),
            CheckSampleRateTaken(shape));
    }
    return Reject(QStringLiteral("Audio SampleRate is not a valid value!"));
}

TValueCheck CheckAudioBitRateText(const QString& text, const TValueContext& context) {
    if (text == kAsSource) return {};
    if ((IsIntegerText(text) || IsNumberText(text)) && text.toDouble() > 0) {
        engine::TOutputShape shape = ShapeOf(context);
        const TValueCheck inRange =
            Bounded({}, CheckAudioBitRate(QStringLiteral("paraAudioBitRate"), text.toDouble(),
                                          TRateUnit::KbitPerSecond, shape.AudioEncoder));
        if (!inRange.Accepted()) return inRange;
        // As the conversion stores it: whole bit/s.
        shape.AudioBitRate = int64_t(text.toDouble() * 1000.0);
        return Bounded({}, CheckAudioBitRateTaken(shape));
    }
    return Reject(QStringLiteral("Audio BitRate is not a valid value!"));
}

QString NotNumericalMessage() {
    return QStringLiteral("Please enter numerical.");
}

TKeyVerdict FilterNumberKey(QChar key) {
    if (key == kBackspaceKey || IsAsciiDigit(key)) return TKeyVerdict::Pass;
    return TKeyVerdict::DropWithMessage;
}

TKeyVerdict FilterFrameSizeKey(const QString& text, QChar key) {
    if (text.isEmpty()) return TKeyVerdict::Pass;
    const bool digitOrBack = key == kBackspaceKey || IsAsciiDigit(key);
    for (QChar c : text) {
        const bool allowed = c == u'x' ? digitOrBack : digitOrBack || key == u'x';
        if (!allowed) return TKeyVerdict::Drop;
    }
    return TKeyVerdict::Pass;
}

}  // namespace fw
