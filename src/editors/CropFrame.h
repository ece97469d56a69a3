// The crop editor's arithmetic without its window: where the picture lies in
// the preview image, the tracker rectangle and the four margins ("Up", "Down",
// "Left", "Right", in preview pixels) kept in step both ways, the even
// source-pixel margins that "Ok" stores, and the zoom box's items; and the
// outline of a stored crop drawn into a picture (the effects editor's preview).
//
// Coordinates are the dialog's pixels; rectangles are given as bounds whose
// right and bottom lie at left + width and top + height.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QImage;

namespace fw {

// Where the source picture lies in the dialog.
struct TPictureArea {
    int X0 = 0, Y0 = 0, W = 0, H = 0;
    bool IsEmpty() const { return W <= 0 || H <= 0; }
    QRect Rect() const { return QRect(X0, Y0, W, H); }
};

// The picture of a frame of `frame`'s size drawn into the preview image at
// `image` (dialog pixels): FitRect of the frame in the image, one pixel less
// on every side (the outer line is where the picture's edge blurs).
TPictureArea PictureAreaOf(QSize frame, const QRect& image);

struct TCropSpins {
    int Up = 0, Down = 0, Left = 0, Right = 0;
    bool operator==(const TCropSpins&) const = default;
};

// Source-pixel margins, even.
struct TSourceCrop {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool operator==(const TSourceCrop&) const = default;
};

// A preview margin in source pixels: v rounded to the nearest integer (halves
// to even), then made even by dropping the last bit (34.78 gives 35, then 34).
int EvenSourceMargin(double v);

// The margins "Ok" stores for the spins: each scaled by source / picture
// size where the two differ, then made even.
TSourceCrop SourceCropOf(const TCropSpins& spins, const TPictureArea& area, QSize source);

// The part a conversion keeps, outlined in the picture (24-bit, BGR or RGB;
// other formats are left alone): a solid green (0, 128, 0) line 2 pixels
// wide just inside the kept part's edges, clipped to the picture. Nothing
// when the margins leave no part.
void DrawCropFrame(QImage& picture, const TSourceCrop& crop);

// The zoom box's item for a stored mode: "full" 0, "lbox" 1, "orig" 2,
// "cent" 3, anything else 0 ("pan" and "center" included).
int ZoomItemOf(const QString& mode);
// The mode "Ok" stores for the box's item: "full" or "lbox"; nothing for an
// item the box does not have (the record keeps its mode).
std::optional<QString> ZoomModeOfItem(int item);

enum class TCropEdge { Up, Down, Left, Right };

// The tracker and the spins of one showing. The window mirrors Tracker() onto
// its tracker control and Spins() onto its spin boxes after every call.
class TCropFrame {
  public:
    // Places the tracker for stored spins. Negative spins count as 0; a pair
    // that would leave less than the tracker's minimum between them (spins
    // of another picture size) is dropped to 0.
    void Setup(const TPictureArea& area, const TCropSpins& spins);

    const TPictureArea& Area() const { return area_; }
    QRect Tracker() const { return tracker_; }
    TCropSpins Spins() const { return spins_; }

    // The tracker was dragged to `dragged` (the tracker control keeps drags
    // on the picture: only the sides taken move, a move keeps the size and
    // stops at the picture's edge). The spins follow; what lies beyond the
    // picture is cut off. Returns the new tracker.
    QRect Dragged(const QRect& dragged);

    // A spin box changed to `value`; returns the value the box must show. At
    // the minimum height (or width) its two margins can only shrink; a
    // margin below 0 becomes 0; a step that would go below the minimum stops
    // at it.
    int SpinChanged(TCropEdge edge, int value);

    // All margins 0; the tracker covers the picture.
    void Reset();

  private:
    void SpinsFromTracker();
    void KeepMinimumOnPicture();

    TPictureArea area_;
    QRect tracker_;
    TCropSpins spins_;
    TCropSpins prev_;
};

}  // namespace fw
