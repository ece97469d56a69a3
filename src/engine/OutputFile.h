// The file a conversion writes. It gets a name only once it is complete, and
// that name is never one that exists by then: nothing is ever replaced.
//
// On Linux the file is made without a name (O_TMPFILE) in the output folder
// and linked into place by Commit (linkat, which fails on an existing name).
// A process that dies before then, even by SIGKILL, leaves nothing behind:
// the kernel frees an unnamed file with its last descriptor. The muxer writes
// through TemporaryName(), the file's /proc/self/fd path: a real path it can
// seek in and open again (the MP4 muxer reads its own output back to move
// the index to the front), and the same path links the file for a user
// without extra privileges.
//
// Where the file system refuses unnamed files (or /proc is missing, or the
// caller asks for a name), the file is a hidden temporary beside the final
// name that carries the host and the process id
// ".NAME.part-HOST-PID-XXXXXX" (NAME shortened where the whole would be too
// long for the file system); every Create first removes those
// temporaries of the folder whose process on this host is gone, so a killed
// conversion's leftovers go with the next one. Commit then renames without
// replacing (renameat2 RENAME_NOREPLACE, or link and unlink).
//
// Either way the file has the permissions any new file of the user gets;
// until it is committed, destroying the object (or Remove) deletes it. The
// muxer must have closed the file before Commit or Remove. One thread at a
// time. Names are the system's bytes (platform/FileNames.h): a name that is
// not UTF-8 works, and whether a name is free is platform::NameTaken's rule.
#pragma once

#include <QByteArray>
#include <QString>

namespace fw::engine {

class TOutputFile {
  public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile() { Remove(); }

    enum class TKind { Unnamed, Named };
    // Creates the file for `finalName` (an absolute path): unnamed where the
    // system allows it, unless `needsName`.
    bool Create(const QString& finalName, QString* error, bool needsName = false);
    TKind Kind() const { return kind_; }
    const QString& FinalName() const { return finalName_; }
    // The path the muxer writes to, encoded for the file system.
    const QByteArray& TemporaryName() const { return tempName_; }

    enum class TCommit { Done, Taken, Failed };
    // Gives the file the name `name` (in the same folder as the final name
    // given to Create) without replacing anything: Taken when a file has that
    // name by then (the file stays uncommitted, so another name can be
    // tried), Failed with *error for any other failure.
    TCommit CommitAs(const QString& name, QString* error);
    // CommitAs(FinalName()), with a taken name as a failure.
    bool Commit(QString* error);
    // Deletes the file if it is still uncommitted.
    void Remove();

  private:
    bool CreateUnnamed(const QByteArray& folder);
    bool CreateNamed(const QString& finalName, QString* error);

    QString finalName_;
    QByteArray tempName_;
    TKind kind_ = TKind::Unnamed;
    int fd_ = -1;  // the unnamed file, open until committed
    bool exists_ = false;
};

// The hidden name beside `finalName` that this process gives a named
// temporary, less the random part.
QString TemporaryOutputPrefix(const QString& finalName);

// Removes the named temporaries in `folder` left by processes of this host
// that are gone; the number removed.
int RemoveStrandedTemporaries(const QString& folder);

}  // namespace fw::engine
