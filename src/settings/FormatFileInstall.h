// The format file is data supplied with the program. When the user's
// application-data folder has none, the shipped one is copied there; an
// existing file, edited or not, is never overwritten.
#pragma once

#include <QString>
#include <QStringList>

namespace fw {

// Where the shipped format file is looked for, in order: beside the
// executable (a build tree) and in ../share/framewright (an installation).
QStringList ShippedFormatFileCandidates();

// Copies the shipped format file to targetPath when no file is there. True
// when a file is in place afterwards; otherwise *error says why.
bool InstallFormatFile(const QString& targetPath, QString* error);

// The first shipped format file that exists; empty when there is none.
QString ShippedFormatFile();

// InstallFormatFile for the global object's format file (the user's
// application-data folder). When it cannot be installed there (a read-only
// configuration folder, no home folder), the global object is pointed at the
// shipped file itself: the profiles are then the shipped ones, never none.
// True when the global object names an existing format file afterwards.
// *notice (when given) says what went wrong with the user's copy, also when
// the shipped file stands in for it. Needs the global object.
bool EnsureFormatFileInstalled(QString* notice);

}  // namespace fw
