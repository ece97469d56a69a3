// The file a conversion writes. It is created under a hidden temporary name
// beside the final one, with the permissions any new file of the user gets,
// and reaches its final name only through Commit, which never replaces a file
// that exists by then. Until it is committed, destroying the object (or
// Remove) deletes the temporary file, so a failed or stopped conversion leaves
// nothing behind. The muxer writes to TemporaryName() and must have closed it
// before Commit or Remove.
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

    // Whether a file (or a link, even a dangling one) already has that name.
    static bool Taken(const QString& finalName);

    // Creates the temporary file beside `finalName` (an absolute path).
    bool Create(const QString& finalName, QString* error);
    const QString& FinalName() const { return finalName_; }
    // Encoded for the file system.
    const QByteArray& TemporaryName() const { return tempName_; }
    // Moves the temporary file to the final name without replacing anything.
    bool Commit(QString* error);
    // Deletes the temporary file if it is still there.
    void Remove();

  private:
    QString finalName_;
    QByteArray tempName_;
    bool exists_ = false;
};

// The hidden name beside `finalName` that a conversion writes to, less the
// random part.
QString TemporaryOutputPrefix(const QString& finalName);

}  // namespace fw::engine
