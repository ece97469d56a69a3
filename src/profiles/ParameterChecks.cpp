#include "profiles/ParameterChecks.h"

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

// The encoder a row names, as the bounds know it.
QString VideoEncoderOf(const TValueContext& context) {
    return VideoEncoderIdentifier(context.videoEncoder).value_or(context.videoEncoder);
}
QString AudioEncoderOf(const TValueContext& context) {
    return AudioEncoderIdentifier(context.audioEncoder).value_or(context.audioEncoder);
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
    const QString video = VideoEncoderOf(context);
    if (w % 2 == 0 && h % 2 == 0 && w != 0 && h != 0)
        return Bounded({}, CheckFrameSize(QStringLiteral("paraVideoSize"), w, h, video));
    TValueCheck c;
    c.verdict = TValueCheck::Verdict::Corrected;
    c.caption = QStringLiteral("Input Error!");
    c.corrected = QString::number(EvenSide(w)) + QLatin1Char('x') + QString::number(EvenSide(h));
    c.message =
        QStringLiteral("Frame Size must be a multiple of 2.\nThe correct value:") + c.corrected;
    return Bounded(
        c, CheckFrameSize(QStringLiteral("paraVideoSize"), EvenSide(w), EvenSide(h), video));
}

TValueCheck CheckVideoBitRateText(const QString& text, const TValueContext& context) {
    if (text == kAsSource) return {};
    if (IsIntegerText(text) && text.toLongLong() > 0)
        return Bounded({}, CheckVideoBitRate(QStringLiteral("paraVideoBitRate"), text.toDouble(),
                                             TRateUnit::KbitPerSecond, VideoEncoderOf(context)));
    return Reject(QStringLiteral("Video BitRate is not a valid value!"));
}

TValueCheck CheckSampleRateText(const QString& text, const TValueContext&) {
    if (text == kAsSource) return {};
    if (IsIntegerText(text) && text.toLongLong() > 0)
        return Bounded({}, CheckSampleRate(QStringLiteral("paraSampleRate"), text.toDouble()));
    return Reject(QStringLiteral("Audio SampleRate is not a valid value!"));
}

TValueCheck CheckAudioBitRateText(const QString& text, const TValueContext& context) {
    if (text == kAsSource) return {};
    if ((IsIntegerText(text) || IsNumberText(text)) && text.toDouble() > 0)
        return Bounded({}, CheckAudioBitRate(QStringLiteral("paraAudioBitRate"), text.toDouble(),
                                             TRateUnit::KbitPerSecond, AudioEncoderOf(context)));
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
