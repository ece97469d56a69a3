// The fields of the engine's records, each listed once (FieldTable.h): the
// option records, set by name from text for the command line and scripted
// tests ("FrameSize" = "320x240"; the output's metadata as "Metadata.Title"
// and so on) and listed where they differ from their defaults; the prober's
// records, written out as JSON.
#pragma once

#include "engine/EngineTypes.h"
#include "engine/FieldTable.h"

#include <QString>
#include <QStringList>

namespace fw::engine {

const TFieldTable<TInputOptions>& InputFields();
const TFieldTable<TOutputOptions>& OutputFields();
const TFieldTable<TFileStreamInfo>& FileInfoFields();
const TFieldTable<TVideoStreamInfo>& VideoInfoFields();
const TFieldTable<TAudioStreamInfo>& AudioInfoFields();

// False with *error when the field does not exist or the value does not fit
// its type.
bool SetInputField(TInputOptions& record, const QString& name, const QString& value,
                   QString* error);
bool SetOutputField(TOutputOptions& record, const QString& name, const QString& value,
                    QString* error);
QStringList InputFieldNames();
QStringList OutputFieldNames();

}  // namespace fw::engine
