/*
 * Holds the constant table of profile fields, with functions that look fields up and turn a box's
 * choice into stored key and value pairs. Each row gives a field's keys in the format and settings
 * files, its mapping function, the keys its choice brings along, its check and key filter, and its
 * dialog cell. A compile-time check guards the table's shape. StoredForChoice is where a choice
 * becomes stored pairs, both for the panel's save and for the conversion's defaults.
 */
#include "profiles/ProfileFields.h"

#include "profiles/FormatFile.h"
#include "profiles/ParameterTables.h"
#include "settings/IniFile.h"

#include <algorithm>

namespace fw {

namespace {

// ---------------------------------------------------------------- stored values

std::optional<QString> VideoEncoderStored(int, const QString& rowText) {
    // The row index is unused: the encoder is found by its display text alone.
    return VideoEncoderIdentifier(rowText);
}

std::optional<QString> AudioEncoderStored(int, const QString& rowText) {
    return AudioEncoderIdentifier(rowText);
}

std::optional<QString> ChannelStored(int, const QString& rowText) {
    return ChannelValue(rowText);
}

// An empty volume box (no volume list, or a stored row it does not have)
// offers no choice: the volume stays as the source has it.
std::optional<QString> VolumeStored(int row, const QString& rowText) {
    // Row -1 means the box had no row to offer; "256" is what VolumeValue gives for 100, so the
    // volume stays unchanged.
    if (row < 0) return QStringLiteral("256");
    return VolumeValue(rowText);
}

std::optional<QString> ZoomStored(int row, const QString&) {
    // The zoom value depends on the row only, since the zoom rows are fixed.
    return ZoomValue(row);
}

// ---------------------------------------------------------------- keys stored alongside

// An H.264 setting of the format file is copied only when it says something
// the encoder can use: a whole number within the key's range.
bool WholeNumberAtLeast(const QString& text, int minimum) {
    int value = 0;
    // Text that ParseInteger rejects copies nothing, and neither does a number below the minimum,
    // e.g. paraGop "0".
    return IniFile::ParseInteger(text, &value) && value >= minimum;
}

// The video encoder "h264" copies the profile's H.264 settings that are set.
TStoredPairs H264Settings(const QString& encoder, const TFormatProfile& profile) {
    TStoredPairs pairs;
    // Compared in any letter case, matching the "h264" entry of the video encoder table.
    if (encoder.toLower() != u"h264") return pairs;
    // Only "true" in some letter case is copied, and it keeps the format file's spelling.
    if (profile.paraBitExact.toLower() == u"true")
        pairs.append({QStringLiteral("paraBitExact"), profile.paraBitExact});
    const std::pair<const char*, const QString*> positive[] = {
        {"paraMaxBitrate", &profile.paraMaxBitrate},
        {"paraBufferSize", &profile.paraBufferSize},
        {"paraLevel", &profile.paraLevel},
        {"paraQscale", &profile.paraQscale},
        {"paraGop", &profile.paraGop}};
    // These five need at least 1; paraCoder below may be 0, so "0" is copied for it but not for
    // them.
    for (const auto& [key, value] : positive)
        if (WholeNumberAtLeast(*value, 1)) pairs.append({QLatin1String(key), *value});
    if (WholeNumberAtLeast(profile.paraCoder, 0))
        pairs.append({QStringLiteral("paraCoder"), profile.paraCoder});
    return pairs;
}

// The audio encoder "gsm" takes 8000 Hz mono only, whatever the boxes show.
TStoredPairs GsmSound(const QString& encoder, const TFormatProfile&) {
    if (!IsGsmAudioEncoder(encoder)) return {};
    // The keys come from the sample rate and channel fields, so they stay in step with those
    // fields' value keys; because the audio encoder is the last audio field, they replace the
    // boxes' own values in a save.
    return {{QLatin1String(FieldOf(TParamBox::SampleRate).valueKey), QStringLiteral("8000")},
            {QLatin1String(FieldOf(TParamBox::Channel).valueKey), QStringLiteral("1")}};
}

// ---------------------------------------------------------------- typed characters

TKeyVerdict NumberKey(const QString&, QChar key) {
    // Adapts FilterNumberKey to the filter signature; the box's current text plays no part.
    return FilterNumberKey(key);
}

// A save writes the row keys in this order, then in each group the values
// stored as shown before the values the tables map; the zoom box has no row,
// so its place here only orders its value before the video encoder's.
using B = TParamBox;
using G = TFieldGroup;

// The audio encoder is last, so GsmSound's keys follow the sample rate and channel they replace;
// only Boxes() follows the enum's order.
constexpr std::array<TProfileField, kParamBoxCount> kFields{{
    {.box = B::VideoSize,
     .group = G::Video,
     .listKey = "VideoSize",
     .rowKey = "iVideoSize",
     .valueKey = "paraVideoSize",
     .defaultText = "320x240",
     .check = CheckFrameSizeText,
     .filterKey = FilterFrameSizeKey,
     .widgetName = "cmbVideoSize",
     .label = "Frame Size:",
     .line = 0,
     .column = 0},
    {.box = B::VideoBitRate,
     .group = G::Video,
     .listKey = "VideoBitRate",
     .rowKey = "iVideoBitRate",
     .valueKey = "paraVideoBitRate",
     .defaultText = "800",
     .check = CheckVideoBitRateText,
     .filterKey = NumberKey,
     .widgetName = "cmbVideoBitRate",
     .label = "BitRate (Kbps):",
     .line = 0,
     .column = 1},
    {.box = B::Zoom,
     .group = G::Video,
     .valueKey = "paraZoom",
     .stored = ZoomStored,
     .defaultText = "lbox",
     .widgetName = "cmbZoom",
     .label = "Zoom:",
     .line = 2,
     .column = 0},
    {.box = B::VideoEncoder,
     .group = G::Video,
     .listKey = "VideoEncoder",
     .rowKey = "iVideoEncoder",
     .emptyIsNoList = true,
     .valueKey = "paraVideoEncoder",
     .stored = VideoEncoderStored,
     .alsoStores = H264Settings,
     .widgetName = "cmbVideoEncoder",
     .label = "Encoder:",
     .line = 1,
     .column = 0},
    {.box = B::FrameRate,
     .group = G::Video,
     .listKey = "FrameRate",
     .rowKey = "iFrameRate",
     .valueKey = "paraFrameRate",
     .defaultText = "25",
     .widgetName = "cmbFrameRate",
     .label = "FrameRate (Fps):",
     .line = 1,
     .column = 1},
    {.box = B::SampleRate,
     .group = G::Audio,
     .listKey = "SampleRate",
     .rowKey = "iSampleRate",
     .emptyIsNoList = true,
     .valueKey = "paraSampleRate",
     .defaultText = "44100",
     .check = CheckSampleRateText,
     .filterKey = NumberKey,
     .widgetName = "cmbSamplerate",
     .label = "SampleRate (Hz):",
     .line = 0,
     .column = 0},
    {.box = B::AudioBitRate,
     .group = G::Audio,
     .listKey = "AudioBitRate",
     .rowKey = "iAudioBitRate",
     .emptyIsNoList = true,
     .valueKey = "paraAudioBitRate",
     .defaultText = "96",
     .check = CheckAudioBitRateText,
     .filterKey = NumberKey,
     .widgetName = "cmbAudioBitRate",
     .label = "BitRate (Kbps):",
     .line = 0,
     .column = 1},
    {.box = B::Channel,
     .group = G::Audio,
     .listKey = "Channel",
     .rowKey = "iChannel",
     .emptyIsNoList = true,
     .valueKey = "paraChannel",
     .stored = ChannelStored,
     .widgetName = "cmbChannel",
     .label = "Channel:",
     .line = 1,
     .column = 1},
    {.box = B::Volume,
     .group = G::Audio,
     .listKey = "Volume",
     .rowKey = "iVolume",
     .emptyIsNoList = true,
     .valueKey = "paraVolume",
     .stored = VolumeStored,
     .widgetName = "cmbVolume",
     .label = "Volume:",
     .line = 2,
     .column = 0},
    {.box = B::AudioEncoder,
     .group = G::Audio,
     .listKey = "AudioEncoder",
     .rowKey = "iAudioEncoder",
     .emptyIsNoList = true,
     .valueKey = "paraAudioEncoder",
     .stored = AudioEncoderStored,
     .alsoStores = GsmSound,
     .widgetName = "cmbAudioEncoder",
     .label = "Encoder:",
     .line = 1,
     .column = 0},
}};

// Every box has exactly one field, and every field a cell of its own on the
// dialog's grid.
constexpr bool EveryBoxOnceInACellOfItsOwn() {
    for (size_t i = 0; i < kFields.size(); ++i) {
        const TProfileField& f = kFields[i];
        if (f.line < 0 || f.line >= kDialogLines || f.column < 0 || f.column > 1) return false;
        for (size_t j = 0; j < i; ++j) {
            const TProfileField& g = kFields[j];
            // Any box twice, or two fields of one group in the same cell, fails the build; with
            // ten fields and ten boxes, no repeat also means every box has a field.
            if (g.box == f.box || (g.group == f.group && g.line == f.line && g.column == f.column))
                return false;
        }
    }
    return true;
}
static_assert(EveryBoxOnceInACellOfItsOwn());

}  // namespace

const std::array<TProfileField, kParamBoxCount>& ProfileFields() {
    return kFields;
}

// A linear search over the ten fields, in table order.
const TProfileField& FieldOf(TParamBox box) {
    // Found for every box: see EveryBoxOnceInACellOfItsOwn.
    return *std::find_if(kFields.begin(), kFields.end(),
                         [box](const TProfileField& f) { return f.box == box; });
}

// Zoom has no list key, so its field is never returned here.
const TProfileField* FieldOfListKey(const QString& listKey) {
    for (const TProfileField& f : ProfileFields())
        if (f.HasList() && listKey.compare(QLatin1String(f.listKey), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Every field has a value key, zoom's "paraZoom" included, so each one can be found here.
const TProfileField* FieldOfValueKey(const QString& valueKey) {
    for (const TProfileField& f : ProfileFields())
        if (valueKey.compare(QLatin1String(f.valueKey), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

TStoredPairs StoredForChoice(const TProfileField& field, int row, const QString& text,
                             const TFormatProfile& profile) {
    const QString key = QLatin1String(field.valueKey);
    // Fields stored as shown store their text unchanged and bring no extra keys.
    if (field.StoredAsShown()) return {{key, text}};
    const std::optional<QString> value = field.stored(row, text);
    // A choice the mapping rejects stores nothing, not even its extra keys, so an unknown encoder
    // name copies no H.264 settings.
    if (!value) return {};
    TStoredPairs pairs{{key, *value}};
    // The extras come after the field's own key, so in a save they override any earlier value of
    // the same key.
    if (field.alsoStores) pairs += field.alsoStores(text, profile);
    return pairs;
}

QString StoredZoomMode(const IniFile& settings, int code) {
    const TProfileField& zoom = FieldOf(TParamBox::Zoom);
    // Falls back to the zoom field's default, "lbox", so the dialog and a conversion agree when
    // nothing is stored.
    return settings.ReadString(FormatSection(code), QLatin1String(zoom.valueKey),
                               QLatin1String(zoom.defaultText));
}

}  // namespace fw
