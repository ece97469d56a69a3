/*
 * Resolves a profile's parameter values for one format section. A value stored in the user's
 * settings wins, then the default row chosen in the format file's lists, then the caller's fixed
 * default. The section name is worked out from the format code once, at construction, and every
 * lookup uses it.
 */
#include "jobs/ProfileChoices.h"

#include "profiles/FormatFile.h"
#include "profiles/ParameterTables.h"
#include "settings/IniFile.h"

namespace fw {

ProfileChoices::ProfileChoices(const IniFile& settings, const IniFile& format, int formatCode)
    : settings_(settings), format_(format), section_(FormatSection(formatCode)) {}

QString ProfileChoices::Value(const QString& paraKey, const QString& fixedDefault) const {
    // A key that exists wins even when its stored text is empty.
    if (settings_.ValueExists(section_, paraKey))
        return settings_.ReadString(section_, paraKey, fixedDefault);
    QString fromFormat;
    if (DefaultFromFormatFile(paraKey, &fromFormat)) return fromFormat;
    return fixedDefault;
}

QString ProfileChoices::FormatWord() const {
    // Without a "Format" entry the word "null" is returned.
    return format_.ReadString(section_, "Format", "null");
}

QString ProfileChoices::FileExt() const {
    return format_.ReadString(section_, "FileExt", "mp4");
}

bool ProfileChoices::DefaultRowText(const QString& listKey, const QString& rowKey,
                                    QString* text) const {
    const QString raw = format_.ReadString(section_, listKey, "null");
    const auto items = CutValueList(raw);
    // No list, or text CutValueList does not accept, means no default.
    if (!items) return false;
    // The last six lists treat an empty value as no list at all.
    static const QStringList kEmptyIsNull{"AudioBitRate", "SampleRate", "AudioEncoder",
                                          "Channel",      "Volume",     "VideoEncoder"};
    if (raw.isEmpty() && kEmptyIsNull.contains(listKey)) return false;
    // The row index defaults to 0 and must fall inside the list; e.g. three items and iVideoSize=3
    // gives no default.
    const int row = format_.ReadInteger(section_, rowKey, 0);
    if (row < 0 || row >= items->size()) return false;
    *text = items->at(row);
    return true;
}

bool ProfileChoices::DefaultFromFormatFile(const QString& paraKey, QString* value) const {
    // Lowercased, so "paraVideoSize" and "paravideosize" select the same list.
    const QString key = paraKey.toLower();
    QString text;
    auto plain = [&](const char* list, const char* row) {
        if (!DefaultRowText(list, row, &text)) return false;
        *value = text;
        return true;
    };
    auto gsmDefault = [&] {
        QString enc;
        return DefaultRowText("AudioEncoder", "iAudioEncoder", &enc) && IsGsmAudioEncoder(enc);
    };
    // Video size, bit rates and frame rate take the row text as it stands; the other keys
    // translate it first.
    if (key == "paravideosize") return plain("VideoSize", "iVideoSize");
    if (key == "paravideobitrate") return plain("VideoBitRate", "iVideoBitRate");
    if (key == "paraframerate") return plain("FrameRate", "iFrameRate");
    if (key == "paraaudiobitrate") return plain("AudioBitRate", "iAudioBitRate");
    if (key == "parasamplerate") {
        // A GSM audio encoder as the format's default forces 8000 Hz and one channel, whatever the
        // SampleRate and Channel lists say.
        if (gsmDefault()) {
            *value = "8000";
            return true;
        }
        return plain("SampleRate", "iSampleRate");
    }
    if (key == "parachannel") {
        if (gsmDefault()) {
            *value = "1";
            return true;
        }
        if (!DefaultRowText("Channel", "iChannel", &text)) return false;
        const auto v = ChannelValue(text);
        // A row whose text cannot be translated gives no default and leaves value unchanged.
        if (v) *value = *v;
        return v.has_value();
    }
    if (key == "paravolume") {
        if (!DefaultRowText("Volume", "iVolume", &text)) return false;
        const auto v = VolumeValue(text);
        if (v) *value = *v;
        return v.has_value();
    }
    if (key == "paravideoencoder") {
        if (!DefaultRowText("VideoEncoder", "iVideoEncoder", &text)) return false;
        const auto v = VideoEncoderIdentifier(text);
        if (v) *value = *v;
        return v.has_value();
    }
    if (key == "paraaudioencoder") {
        if (!DefaultRowText("AudioEncoder", "iAudioEncoder", &text)) return false;
        const auto v = AudioEncoderIdentifier(text);
        if (v) *value = *v;
        return v.has_value();
    }
    return false;  // "paraZoom" and the rest have no list in the format file
}

}  // namespace fw
