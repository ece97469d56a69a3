// File names as the system has them: bytes, which need not be UTF-8 (a name
// from an old disk or archive may well be Latin-1). Qt's own file classes
// encode every name as UTF-8, so they can neither list nor open such a file.
//
// A name therefore travels through the program as a QString that keeps its
// bytes: valid UTF-8 decodes as usual, and every byte that is not part of
// valid UTF-8 becomes one of the 128 code points U+DC80..U+DCFF (unpaired low
// surrogates, which valid UTF-8 never decodes to). EncodeFileName gives back
// exactly the bytes DecodeFileName was given. Everything that hands a user's
// file name to the system goes through EncodeFileName, and everything that
// shows one to a person through DisplayFileName.
//
// The same unit holds the one rule for whether an output name is free, which
// the name planner and the commit of a finished file both ask.
//
// Plain functions of their arguments and the file system; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QUrl;

namespace fw::platform {

QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// The name for people to read: a byte that is not UTF-8 is shown as the
// Latin-1 character it most likely was (é for 0xE9), or as U+FFFD where
// Latin-1 has a control character.
QString DisplayFileName(const QString& name);

// The local file a URL names (a drop, a file dialog), with its bytes kept;
// empty for a URL that is not a local file.
QString FileNameOfUrl(const QUrl& url);

// A file name as the system gave it, made absolute against the current
// folder and clean, bytes kept.
QString AbsoluteFileName(const QByteArray& bytes);

// Whether anything has that name: a file, a folder, a link (even one that
// points nowhere), a pipe. Such a name is not free for an output.
bool NameTaken(const QString& path);

// Whether the name is a folder (following links).
bool IsFolder(const QString& path);

// Creates the folder and its missing parents; true when it is a folder
// afterwards.
bool MakeFolders(const QString& path);

// The longest file name (one path component, in bytes) the folder's file
// system takes; 255 when the folder cannot tell.
int MaxNameBytes(const QString& folder);

// Shortens *stem (at a character boundary) so that stem + tail, encoded,
// takes at most `maxBytes` bytes; false when even the tail alone is too long.
bool FitNameStem(QString* stem, const QString& tail, int maxBytes);

// Reads a regular file whole (a pipe or a device is refused, since reading it
// could wait for ever). False with *error when it cannot.
bool ReadRegularFile(const QString& path, QByteArray* data, QString* error);

// Gives an open file the permissions any new file of the user gets (0666
// less the creation mask), e.g. after mkstemp made it private.
bool GiveUsualPermissions(int fd);

// Size and modification time (nanoseconds) of a regular file; false for
// anything else.
bool RegularFileStamp(const QString& path, qint64* size, qint64* modifiedNs);

}  // namespace fw::platform
