// Snapshots: the picture on screen saved as still pictures in the snapshot
// folder ("SnapOutPutDir"), a full-size and a small one, each as BMP and as
// JPEG, as the preferences select. Every snapshot replaces the files of the
// one before.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace fw {

class IPrompts;

// The four switches and the JPEG quality, read from the settings at every
// snapshot. A switch is on only when its key holds 1.
struct TSnapshotSwitches {
    bool FullSize = true;   // "snapFullSize"
    bool SmallSize = true;  // "snapSmallSize"
    bool Bmp = true;        // "snapBmp"
    bool Jpg = true;        // "snapJpg"
    int JpgQuality = 30;    // "jpgCmp", 1..100, higher is better
};
TSnapshotSwitches ReadSnapshotSwitches();

// The snapshot folder, ending in '/'. A folder that does not exist is created
// with its missing parents; when that fails the user is told, and the default
// folder is created, stored as "SnapOutPutDir" and used.
QString SnapshotFolder(IPrompts& prompts);

// The main window's small picture: the full one stretched to exactly `size`,
// its proportions not kept.
QImage StretchedPicture(const QImage& full, QSize size);

// The full picture of a snapshot: the upright picture in its proportions on
// screen, stretched to `displaySize` when its pixels are not square (a
// 720x576 picture of 16:9 shape is saved as 1024x576); otherwise (or with
// an empty size) the picture as it is. A stretch past four times the
// picture's long side is held there, its shape kept
// (engine::SnapshotPictureSize).
QImage DisplayedPicture(const QImage& upright, QSize displaySize);

inline constexpr const char* kSnapshotFullBmp = "Snapshot_full.bmp";
inline constexpr const char* kSnapshotSmallBmp = "Snapshot_small.bmp";
inline constexpr const char* kSnapshotFullJpg = "Snapshot_full.jpg";
inline constexpr const char* kSnapshotSmallJpg = "Snapshot_small.jpg";

// Writes the picture (QImageWriter's `format`, "BMP" or "JPG") as `path`,
// replacing what has that name: it is written to a temporary file beside it
// and renamed into place, so a failed write leaves the old file as it was,
// and a link named `path` is replaced itself, never the file it points to.
// False with *error.
bool WritePicture(const QImage& picture, const QString& path, const char* format, int quality,
                  QString* error);

// Writes, in this order, the full BMP, the small BMP, the full JPEG and the
// small JPEG, each only when both of its switches are on; returns the paths
// written. A file that cannot be written throws std::runtime_error naming it;
// the files written before it stay.
QStringList SaveSnapshot(const QImage& full, const QImage& small, const QString& folder,
                         const TSnapshotSwitches& switches);

}  // namespace fw
