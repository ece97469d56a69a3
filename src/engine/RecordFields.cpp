/*
 * Maps text names to members of the option and stream-info records, so that a record can be filled
 * or listed field by field from strings. Each accessor builds its table once, as a function-local
 * static on its first call, and returns the same table after that; C++ runs that first build only
 * once, even when threads call at the same moment. The input and output setters and name lists
 * below pass through these tables and add nothing of their own.
 */
#include "engine/RecordFields.h"

namespace fw::engine {

const TFieldTable<TInputOptions>& InputFields() {
    using I = TInputOptions;
    // The static lives until the program exits, so the reference this returns stays valid for
    // every caller.
    static const TFieldTable<I> fields = {
        Field("FileName", &I::FileName),     Field("FileFormat", &I::FileFormat),
        Field("StartTime", &I::StartTime),   Field("ProgramId", &I::ProgramId),
        Field("ExtOptions", &I::ExtOptions),
    };
    return fields;
}

// Names such as "FileName" and "ExtOptions" also appear in the input table. The tables are
// separate, so each name is resolved only against the record type of its own table.
const TFieldTable<TOutputOptions>& OutputFields() {
    using O = TOutputOptions;
    using M = TStreamInfo;
    // The entries run in the order written here, one per name, with no name repeated inside this
    // table.
    static const TFieldTable<O> fields = {
        Field("FileName", &O::FileName),
        Field("FileFormat", &O::FileFormat),
        Field("PacketSize", &O::PacketSize),
        Field("MuxRate", &O::MuxRate),
        Field("MuxPreload", &O::MuxPreload),
        Field("MuxDelay", &O::MuxDelay),
        Field("AudioCodec", &O::AudioCodec),
        Field("AudioPreset", &O::AudioPreset),
        Field("DisableAudio", &O::DisableAudio),
        Field("AudioVolume", &O::AudioVolume),
        Field("AudioChannels", &O::AudioChannels),
        Field("AudioSampleRate", &O::AudioSampleRate),
        Field("AudioBitrate", &O::AudioBitrate),
        Field("AudioBitrateTolerance", &O::AudioBitrateTolerance),
        Field("AudioLanguage", &O::AudioLanguage),
        Field("AudioSync", &O::AudioSync),
        Field("AudioTag", &O::AudioTag),
        Field("VideoCodec", &O::VideoCodec),
        Field("VideoPreset", &O::VideoPreset),
        Field("DisableVideo", &O::DisableVideo),
        Field("FrameRate", &O::FrameRate),
        Field("FrameSize", &O::FrameSize),
        Field("AspectRatio", &O::AspectRatio),
        Field("TopCrop", &O::TopCrop),
        Field("BottomCrop", &O::BottomCrop),
        Field("LeftCrop", &O::LeftCrop),
        Field("RightCrop", &O::RightCrop),
        Field("GopSize", &O::GopSize),
        Field("VideoBitrate", &O::VideoBitrate),
        Field("MaxRate", &O::MaxRate),
        Field("MinRate", &O::MinRate),
        Field("BitrateTolerance", &O::BitrateTolerance),
        Field("BufferSize", &O::BufferSize),
        Field("VideoSync", &O::VideoSync),
        Field("VideoTag", &O::VideoTag),
        Field("VideoFilters", &O::VideoFilters),
        Field("VideoLanguage", &O::VideoLanguage),
        Field("SubtitleCodec", &O::SubtitleCodec),
        Field("SubtitlePreset", &O::SubtitlePreset),
        Field("DisableSubtitles", &O::DisableSubtitles),
        Field("SubtitleLanguage", &O::SubtitleLanguage),
        Field("InputSync", &O::InputSync),
        Field("CopyTimestamps", &O::CopyTimestamps),
        Field("OutputStartTime", &O::OutputStartTime),
        Field("RecordingTime", &O::RecordingTime),
        Field("Metadata.TimeStamp", &O::Metadata, &M::TimeStamp),
        Field("Metadata.Year", &O::Metadata, &M::Year),
        Field("Metadata.Track", &O::Metadata, &M::Track),
        Field("Metadata.Title", &O::Metadata, &M::Title),
        Field("Metadata.Author", &O::Metadata, &M::Author),
        Field("Metadata.Copyright", &O::Metadata, &M::Copyright),
        Field("Metadata.Comment", &O::Metadata, &M::Comment),
        Field("Metadata.Album", &O::Metadata, &M::Album),
        Field("Metadata.Genre", &O::Metadata, &M::Genre),
        Field("TargetType", &O::TargetType),
        Field("TargetNorm", &O::TargetNorm),
        Field("DefaultNorm", &O::DefaultNorm),
        Field("VideoHook", &O::VideoHook),
        Field("ExtOptions", &O::ExtOptions),
    };
    return fields;
}

// Like the tables above, this one is built on its first call and shared after that.
const TFieldTable<TFileStreamInfo>& FileInfoFields() {
    using F = TFileStreamInfo;
    static const TFieldTable<F> fields = {
        Field("StartTime", &F::StartTime), Field("Duration", &F::Duration),
        Field("BitRate", &F::BitRate),     Field("TimeStamp", &F::TimeStamp),
        Field("Year", &F::Year),           Field("Track", &F::Track),
        Field("Title", &F::Title),         Field("Author", &F::Author),
        Field("Copyright", &F::Copyright), Field("Comment", &F::Comment),
        Field("Album", &F::Album),         Field("Genre", &F::Genre),
    };
    return fields;
}

// The first seven names match those of the audio table, but each table points into its own record
// type, so the same name sets a different member.
const TFieldTable<TVideoStreamInfo>& VideoInfoFields() {
    using V = TVideoStreamInfo;
    static const TFieldTable<V> fields = {
        Field("Language", &V::Language),
        Field("CodecText", &V::CodecText),
        Field("StartTimeBase", &V::StartTimeBase),
        Field("StartTime", &V::StartTime),
        Field("DurationBase", &V::DurationBase),
        Field("Duration", &V::Duration),
        Field("BitRate", &V::BitRate),
        Field("Height", &V::Height),
        Field("Width", &V::Width),
        Field("DisplayAspect", &V::DisplayAspect),
        Field("PixelFormat", &V::PixelFormat),
        Field("FrameRateNum", &V::FrameRateNum),
        Field("FrameRateDen", &V::FrameRateDen),
        Field("DisplayWidth", &V::DisplayWidth),
        Field("DisplayHeight", &V::DisplayHeight),
        Field("Rotation", &V::Rotation),
        Field("Mirrored", &V::Mirrored),
    };
    return fields;
}

// Built once, like the others; nothing in this file writes to it.
const TFieldTable<TAudioStreamInfo>& AudioInfoFields() {
    using A = TAudioStreamInfo;
    static const TFieldTable<A> fields = {
        Field("Language", &A::Language),
        Field("CodecText", &A::CodecText),
        Field("StartTimeBase", &A::StartTimeBase),
        Field("StartTime", &A::StartTime),
        Field("DurationBase", &A::DurationBase),
        Field("Duration", &A::Duration),
        Field("BitRate", &A::BitRate),
        Field("Channels", &A::Channels),
        Field("SampleRate", &A::SampleRate),
        Field("SampleFormat", &A::SampleFormat),
    };
    return fields;
}

// The name, the value text and the error pointer go to the table's Set unchanged, and its result
// comes back as it is. Any rule Set keeps about an unknown name or a null error pointer therefore
// holds here too.
bool SetInputField(TInputOptions& record, const QString& name, const QString& value,
                   QString* error) {
    return InputFields().Set(record, name, value, error);
}
// This is the same pass-through as SetInputField, against the output table.
bool SetOutputField(TOutputOptions& record, const QString& name, const QString& value,
                    QString* error) {
    return OutputFields().Set(record, name, value, error);
}
// The list comes from the same static table that SetInputField uses, so it always names the fields
// that setter works on.
QStringList InputFieldNames() {
    return InputFields().Names();
}
// This list is taken from the output table.
QStringList OutputFieldNames() {
    return OutputFields().Names();
}

}  // namespace fw::engine
