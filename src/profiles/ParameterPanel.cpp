#include "profiles/ParameterPanel.h"

#include "profiles/FormatFile.h"
#include "profiles/ParameterTables.h"
#include "settings/IniFile.h"

namespace fw {

namespace {

// The list a box is filled from, with its raw text in the format profile and
// its row key; the zoom box has none.
struct TListOfBox {
    TParamBox box;
    const char* listKey;
    QString TFormatProfile::*raw;
    int TFormatProfile::*defaultRow;
    bool emptyIsNull;  // an empty value counts as no list
};

// In the order the lists are filled.
const std::array<TListOfBox, 9>& Lists() {
    static const std::array<TListOfBox, 9> lists{{
        {TParamBox::VideoSize, "VideoSize", &TFormatProfile::videoSize, &TFormatProfile::iVideoSize,
         false},
        {TParamBox::VideoBitRate, "VideoBitRate", &TFormatProfile::videoBitRate,
         &TFormatProfile::iVideoBitRate, false},
        {TParamBox::FrameRate, "FrameRate", &TFormatProfile::frameRate, &TFormatProfile::iFrameRate,
         false},
        {TParamBox::VideoEncoder, "VideoEncoder", &TFormatProfile::videoEncoder,
         &TFormatProfile::iVideoEncoder, true},
        {TParamBox::AudioBitRate, "AudioBitRate", &TFormatProfile::audioBitRate,
         &TFormatProfile::iAudioBitRate, true},
        {TParamBox::SampleRate, "SampleRate", &TFormatProfile::sampleRate,
         &TFormatProfile::iSampleRate, true},
        {TParamBox::AudioEncoder, "AudioEncoder", &TFormatProfile::audioEncoder,
         &TFormatProfile::iAudioEncoder, true},
        {TParamBox::Channel, "Channel", &TFormatProfile::channel, &TFormatProfile::iChannel, true},
        {TParamBox::Volume, "Volume", &TFormatProfile::volume, &TFormatProfile::iVolume, true},
    }};
    return lists;
}

QString RowKey(TParamBox box) {
    for (const TListOfBox& l : Lists())
        if (l.box == box) return QStringLiteral("i") + QLatin1String(l.listKey);
    return {};
}

const TListOfBox* ListOf(TParamBox box) {
    for (const TListOfBox& l : Lists())
        if (l.box == box) return &l;
    return nullptr;
}

// The zoom box's choice as stored: "full", "lbox", "pan" and "center" name
// rows 0 to 3 (the box has no row 3); any other text names none.
std::optional<int> ZoomRowOfStored(const QString& stored) {
    for (int row = 0; row <= 3; ++row)
        if (ZoomValue(row) == stored) return row;
    return std::nullopt;
}

// An H.264 setting of the format file is copied only when it says something
// the encoder can use: a whole number within the key's range.
bool WholeNumberAtLeast(const QString& text, int minimum) {
    int value = 0;
    return IniFile::ParseInteger(text, &value) && value >= minimum;
}

}  // namespace

// ---------------------------------------------------------------- one box

void TParamBoxState::SelectRow(int row) {
    if (row >= 0 && row < rows.size()) {
        current = row;
        text = rows[row];
    } else {
        current = -1;
        text.clear();
    }
}

void TParamBoxState::ShowText(const QString& shown) {
    current = -1;
    text = shown;
}

int TParamBoxState::RowOfText(const QString& shown) const {
    return int(rows.indexOf(shown));
}

QString TParamBoxState::CurrentRowText() const {
    return current >= 0 && current < rows.size() ? rows[current] : QString();
}

// ---------------------------------------------------------------- the panel

TParameterPanel::TParameterPanel() {
    TParamBoxState& zoom = Box(TParamBox::Zoom);
    zoom.rows = ZoomRows();
    zoom.SelectRow(0);
}

const std::array<TParamBox, kParamBoxCount>& TParameterPanel::Boxes() {
    static const std::array<TParamBox, kParamBoxCount> boxes{
        TParamBox::VideoSize,    TParamBox::VideoBitRate, TParamBox::FrameRate,
        TParamBox::VideoEncoder, TParamBox::Zoom,         TParamBox::SampleRate,
        TParamBox::AudioBitRate, TParamBox::AudioEncoder, TParamBox::Channel,
        TParamBox::Volume};
    return boxes;
}

bool TParameterPanel::IsEditable(TParamBox box) {
    return box == TParamBox::VideoSize || box == TParamBox::VideoBitRate ||
           box == TParamBox::SampleRate || box == TParamBox::AudioBitRate;
}

bool TParameterPanel::IsVideo(TParamBox box) {
    return box == TParamBox::VideoSize || box == TParamBox::VideoBitRate ||
           box == TParamBox::FrameRate || box == TParamBox::VideoEncoder || box == TParamBox::Zoom;
}

QStringList TParameterPanel::ZoomRows() {
    return {QStringLiteral("Full screen"), QStringLiteral("Letterbox"),
            QStringLiteral("Pan and Scan")};
}

void TParameterPanel::FillParameterBoxes(const TFormatProfile& profile) {
    fileExt_ = profile.fileExt;
    for (const TListOfBox& l : Lists()) {
        TParamBoxState& b = Box(l.box);
        b.rows.clear();
        b.current = -1;
        b.text.clear();
        const QString& raw = profile.*l.raw;
        const std::optional<QStringList> items =
            raw.isEmpty()
                ? (l.emptyIsNull ? std::nullopt : std::optional<QStringList>(QStringList()))
                : CutValueList(raw);
        if (!items) {
            b.enabled = false;
            b.greyText = true;
            continue;
        }
        b.rows = *items;
        b.enabled = true;
        b.greyText = false;
    }
}

void TParameterPanel::RestoreParameterChoices(const IniFile& settings, int code, RestoreMode mode) {
    const QString section = FormatSection(code);
    auto storedRow = [&](TParamBox box) { return settings.ReadInteger(section, RowKey(box), 0); };
    auto stored = [&](const char* key, const char* def) {
        return settings.ReadString(section, QLatin1String(key), QLatin1String(def));
    };
    // A box with a stored text: its row, or in the show mode its text when
    // the stored row is below 0.
    auto rowOrText = [&](TParamBox box, const char* textKey, const char* def) {
        const int row = storedRow(box);
        if (mode == RestoreMode::Show && row < 0)
            Box(box).ShowText(stored(textKey, def));
        else
            Box(box).SelectRow(row);
    };

    rowOrText(TParamBox::VideoSize, "paraVideoSize", "320x240");
    rowOrText(TParamBox::VideoBitRate, "paraVideoBitRate", "800");
    {
        TParamBoxState& fps = Box(TParamBox::FrameRate);
        const int row = storedRow(TParamBox::FrameRate);
        if (mode == RestoreMode::Show && row < 0) {
            const QString text = stored("paraFrameRate", "25");
            const int same = fps.RowOfText(text);
            if (same >= 0)
                fps.SelectRow(same);
            else
                fps.ShowText(text);
        } else {
            fps.SelectRow(row);
        }
    }
    Box(TParamBox::VideoEncoder).SelectRow(storedRow(TParamBox::VideoEncoder));
    if (const auto zoomRow = ZoomRowOfStored(stored("paraZoom", "full")))
        Box(TParamBox::Zoom).SelectRow(*zoomRow);
    rowOrText(TParamBox::SampleRate, "paraSampleRate", "44100");
    rowOrText(TParamBox::AudioBitRate, "paraAudioBitRate", "96");
    for (TParamBox box : {TParamBox::Channel, TParamBox::Volume, TParamBox::AudioEncoder})
        Box(box).SelectRow(storedRow(box));
}

void TParameterPanel::EnableGroups() {
    const bool video = !Box(TParamBox::VideoEncoder).rows.isEmpty();
    const bool audio = !Box(TParamBox::AudioEncoder).rows.isEmpty();
    for (TParamBox box : Boxes()) {
        TParamBoxState& b = Box(box);
        b.enabled = IsVideo(box) ? video : audio;
        b.greyText = !b.enabled;
    }
    TParamBoxState& audioBitRate = Box(TParamBox::AudioBitRate);
    if (audioBitRate.rows.isEmpty()) {
        audioBitRate.enabled = false;
        audioBitRate.greyText = true;
    }
}

void TParameterPanel::ApplyProfileDefaults(const TFormatProfile& profile) {
    auto setDefault = [&](TParamBox box) {
        Box(box).SelectRow(profile.*(ListOf(box)->defaultRow));
    };
    setDefault(TParamBox::VideoSize);
    setDefault(TParamBox::FrameRate);
    setDefault(TParamBox::VideoBitRate);
    setDefault(TParamBox::VideoEncoder);
    Box(TParamBox::Zoom).SelectRow(0);
    setDefault(TParamBox::AudioBitRate);
    setDefault(TParamBox::Channel);
    setDefault(TParamBox::Volume);
    setDefault(TParamBox::SampleRate);
    setDefault(TParamBox::AudioEncoder);
}

void TParameterPanel::TypeText(TParamBox box, const QString& text) {
    TParamBoxState& b = Box(box);
    b.current = b.RowOfText(text);
    b.text = text;
}

TValueCheck TParameterPanel::CheckBoxValue(TParamBox box) const {
    const QString& text = Box(box).text;
    const TValueContext context{Box(TParamBox::VideoEncoder).CurrentRowText(),
                                Box(TParamBox::AudioEncoder).CurrentRowText(),
                                fileExt_,
                                Box(TParamBox::VideoSize).text,
                                Box(TParamBox::FrameRate).text,
                                Box(TParamBox::SampleRate).text};
    switch (box) {
        case TParamBox::VideoSize:
            return CheckFrameSizeText(text, context);
        case TParamBox::VideoBitRate:
            return CheckVideoBitRateText(text, context);
        case TParamBox::SampleRate:
            return CheckSampleRateText(text, context);
        case TParamBox::AudioBitRate:
            return CheckAudioBitRateText(text, context);
        default:
            return {};
    }
}

void TParameterPanel::ApplyCheck(TParamBox box, const TValueCheck& check) {
    TParamBoxState& b = Box(box);
    switch (check.verdict) {
        case TValueCheck::Verdict::Accepted:
            break;
        case TValueCheck::Verdict::Rejected:
            if (b.rows.size() >= 2) b.SelectRow(1);
            break;
        case TValueCheck::Verdict::Corrected:
            TypeText(box, check.corrected);
            break;
    }
}

TKeyVerdict TParameterPanel::FilterKey(TParamBox box, QChar key) const {
    switch (box) {
        case TParamBox::VideoSize:
            return FilterFrameSizeKey(Box(box).text, key);
        case TParamBox::VideoBitRate:
        case TParamBox::SampleRate:
        case TParamBox::AudioBitRate:
            return FilterNumberKey(key);
        default:
            return TKeyVerdict::Pass;
    }
}

QList<QPair<QString, QString>> TParameterPanel::ChoicesToStore(const TFormatProfile& profile,
                                                               const QString& displayName) const {
    QList<QPair<QString, QString>> pairs;
    auto put = [&](const QString& key, const QString& value) {
        for (auto& pair : pairs)
            if (pair.first.compare(key, Qt::CaseInsensitive) == 0) {
                pair.second = value;
                return;
            }
        pairs.append({key, value});
    };

    put(QStringLiteral("Description"), displayName);
    for (TParamBox box : {TParamBox::VideoSize, TParamBox::VideoBitRate, TParamBox::VideoEncoder,
                          TParamBox::FrameRate, TParamBox::SampleRate, TParamBox::AudioBitRate,
                          TParamBox::Channel, TParamBox::Volume, TParamBox::AudioEncoder})
        put(RowKey(box), QString::number(Box(box).current));

    put(QStringLiteral("paraVideoSize"), Box(TParamBox::VideoSize).text);
    put(QStringLiteral("paraVideoBitRate"), Box(TParamBox::VideoBitRate).text);
    put(QStringLiteral("paraFrameRate"), Box(TParamBox::FrameRate).text);

    if (const auto zoom = ZoomValue(Box(TParamBox::Zoom).current))
        put(QStringLiteral("paraZoom"), *zoom);

    const QString videoEncoder = Box(TParamBox::VideoEncoder).CurrentRowText();
    if (const auto id = VideoEncoderIdentifier(videoEncoder)) {
        put(QStringLiteral("paraVideoEncoder"), *id);
        if (videoEncoder.toLower() == u"h264") {
            if (profile.paraBitExact.toLower() == u"true")
                put(QStringLiteral("paraBitExact"), profile.paraBitExact);
            const std::pair<const char*, const QString*> positive[] = {
                {"paraMaxBitrate", &profile.paraMaxBitrate},
                {"paraBufferSize", &profile.paraBufferSize},
                {"paraLevel", &profile.paraLevel},
                {"paraQscale", &profile.paraQscale},
                {"paraGop", &profile.paraGop}};
            for (const auto& [key, value] : positive)
                if (WholeNumberAtLeast(*value, 1)) put(QLatin1String(key), *value);
            if (WholeNumberAtLeast(profile.paraCoder, 0))
                put(QStringLiteral("paraCoder"), profile.paraCoder);
        }
    }

    put(QStringLiteral("paraSampleRate"), Box(TParamBox::SampleRate).text);
    put(QStringLiteral("paraAudioBitRate"), Box(TParamBox::AudioBitRate).text);

    if (const auto channel = ChannelValue(Box(TParamBox::Channel).CurrentRowText()))
        put(QStringLiteral("paraChannel"), *channel);

    // An empty volume box (no volume list, or a stored row it does not have)
    // offers no choice: the volume stays as the source has it.
    const TParamBoxState& volume = Box(TParamBox::Volume);
    if (volume.current < 0)
        put(QStringLiteral("paraVolume"), QStringLiteral("256"));
    else if (const auto value = VolumeValue(volume.CurrentRowText()))
        put(QStringLiteral("paraVolume"), *value);

    const QString audioEncoder = Box(TParamBox::AudioEncoder).CurrentRowText();
    if (const auto id = AudioEncoderIdentifier(audioEncoder)) {
        put(QStringLiteral("paraAudioEncoder"), *id);
        if (IsGsmAudioEncoder(audioEncoder)) {
            put(QStringLiteral("paraSampleRate"), QStringLiteral("8000"));
            put(QStringLiteral("paraChannel"), QStringLiteral("1"));
        }
    }
    return pairs;
}

bool TParameterPanel::SaveParameterChoices(IniFile& settings, const TFormatProfile& profile,
                                           const QString& displayName) const {
    return settings.WriteValues(FormatSection(profile.code), ChoicesToStore(profile, displayName));
}

}  // namespace fw
