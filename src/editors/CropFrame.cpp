/*
 * Turns the crop editor's preview geometry into stored values, and a stored crop back into an
 * outline on a picture. PictureAreaOf finds where the picture lies in the preview. SourceCropOf
 * scales the preview margins to source pixels through EvenSourceMargin. TCropFrame keeps its
 * tracker rectangle and its four spins in step: Setup must come first, because Dragged,
 * SpinChanged and Reset all measure against area_. prev_ holds the last accepted spins, so
 * SpinChanged can tell a growing margin from a shrinking one.
 */
#include "editors/CropFrame.h"

#include "editors/TrackerGeometry.h"
#include "settings/FitRect.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace fw {

TPictureArea PictureAreaOf(QSize frame, const QRect& image) {
    // FitRect is given the image's size at the origin, so its result is relative to the image and
    // is shifted by image's left and top below. The adjust takes one pixel from each side, two
    // from the width and the height.
    const QRect fit = FitRect(frame, QRect(QPoint(0, 0), image.size())).adjusted(1, 1, -1, -1);
    return {image.left() + fit.left(), image.top() + fit.top(), fit.width(), fit.height()};
}

int EvenSourceMargin(double v) {
    const auto rounded = static_cast<long long>(std::nearbyint(v));  // halves to even
    // Integer division drops the odd bit: 35 / 2 * 2 is 34.
    return static_cast<int>(rounded / 2 * 2);
}

TSourceCrop SourceCropOf(const TCropSpins& spins, const TPictureArea& area, QSize source) {
    double top = spins.Up, bottom = spins.Down, left = spins.Left, right = spins.Right;
    // Scaling happens only when both sizes are known and differ. With a picture 288 high and a
    // source 576 high, k is 2, so Up 17 becomes 34.
    if (area.H > 0 && source.height() > 0 && area.H != source.height()) {
        const double k = double(source.height()) / area.H;
        top *= k;
        bottom *= k;
    }
    if (area.W > 0 && source.width() > 0 && area.W != source.width()) {
        const double k = double(source.width()) / area.W;
        left *= k;
        right *= k;
    }
    return {EvenSourceMargin(top), EvenSourceMargin(left), EvenSourceMargin(bottom),
            EvenSourceMargin(right)};
}

void DrawCropFrame(QImage& picture, const TSourceCrop& crop) {
    if (picture.format() != QImage::Format_BGR888 && picture.format() != QImage::Format_RGB888)
        return;
    // 64 bits: stored margins of any size give no overflow.
    const int64_t w = picture.width(), h = picture.height();
    const int64_t x0 = crop.Left, y0 = crop.Top;
    const int64_t x1 = w - crop.Right, y1 = h - crop.Bottom;  // exclusive
    // The margins leave nothing to keep, for example when Left + Right is at least the width.
    if (x1 <= x0 || y1 <= y0) return;
    auto put = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        // Three bytes per pixel in either 24-bit format.
        uchar* px = picture.scanLine(int(y)) + x * 3;
        px[0] = 0;  // green sits in the middle in either byte order
        px[1] = 128;
        px[2] = 0;
    };
    // Only the rows and columns inside the picture are walked.
    const int64_t left = std::max<int64_t>(x0, 0), right = std::min(x1, w);
    const int64_t top = std::max<int64_t>(y0, 0), bottom = std::min(y1, h);
    // Passes d = 0 and 1 draw the two-pixel line. For a 100-wide picture with Left 10 and Right
    // 10, columns 10, 11, 88 and 89 are drawn. Lines that fall outside the picture are dropped by
    // put.
    for (int d = 0; d < 2; ++d) {
        for (int64_t x = left; x < right; ++x) {
            put(x, y0 + d);
            put(x, y1 - 1 - d);
        }
        for (int64_t y = top; y < bottom; ++y) {
            put(x0 + d, y);
            put(x1 - 1 - d, y);
        }
    }
}

int ZoomItemOf(const QString& mode) {
    if (mode == "lbox") return 1;
    if (mode == "orig") return 2;
    if (mode == "cent") return 3;
    return 0;
}

std::optional<QString> ZoomModeOfItem(int item) {
    if (item == 0) return QString("full");
    if (item == 1) return QString("lbox");
    return std::nullopt;
}

// ---------------------------------------------------------------- TCropFrame

void TCropFrame::Setup(const TPictureArea& area, const TCropSpins& stored) {
    area_ = area;
    TCropSpins s{std::max(0, stored.Up), std::max(0, stored.Down), std::max(0, stored.Left),
                 std::max(0, stored.Right)};
    // A pair is zeroed together, so a single margin is never left over from a picture of another
    // size.
    if (area.W - s.Left - s.Right < kTrackerMinSize) s.Left = s.Right = 0;
    if (area.H - s.Up - s.Down < kTrackerMinSize) s.Up = s.Down = 0;
    // prev_ starts equal to the spins, so the first SpinChanged compares against the stored
    // values.
    spins_ = prev_ = s;
    tracker_ =
        QRect(area.X0 + s.Left, area.Y0 + s.Up, area.W - s.Right - s.Left, area.H - s.Down - s.Up);
}

QRect TCropFrame::Dragged(const QRect& dragged) {
    // A drag wholly off the picture gives an empty intersection, and the old tracker is kept.
    if (const QRect kept = dragged & area_.Rect(); !kept.isEmpty()) tracker_ = kept;
    KeepMinimumOnPicture();
    SpinsFromTracker();
    // Later spin steps then compare against the margins the drag produced.
    prev_ = spins_;
    return tracker_;
}

// A rectangle cut down to the picture can come out narrower than the minimum
// (or with no size at all): it gets the minimum back, inside the picture.
void TCropFrame::KeepMinimumOnPicture() {
    if (tracker_.width() < kTrackerMinSize) {
        tracker_.setWidth(kTrackerMinSize);
        if (tracker_.left() + kTrackerMinSize > area_.X0 + area_.W)
            tracker_.moveLeft(std::max(area_.X0, area_.X0 + area_.W - kTrackerMinSize));
    }
    if (tracker_.height() < kTrackerMinSize) {
        tracker_.setHeight(kTrackerMinSize);
        if (tracker_.top() + kTrackerMinSize > area_.Y0 + area_.H)
            tracker_.moveTop(std::max(area_.Y0, area_.Y0 + area_.H - kTrackerMinSize));
    }
}

void TCropFrame::SpinsFromTracker() {
    const int offX = tracker_.left() - area_.X0, offY = tracker_.top() - area_.Y0;
    spins_.Up = std::max(0, offY);
    // max(0) keeps margins from going negative when the minimum-size tracker overhangs a small
    // picture.
    spins_.Down = std::max(0, area_.H - tracker_.height() - offY);
    spins_.Left = std::max(0, offX);
    spins_.Right = std::max(0, area_.W - tracker_.width() - offX);
}

int TCropFrame::SpinChanged(TCropEdge edge, int value) {
    const bool vertical = edge == TCropEdge::Up || edge == TCropEdge::Down;
    int& first = vertical ? spins_.Up : spins_.Left;      // Up or Left
    int& second = vertical ? spins_.Down : spins_.Right;  // Down or Right
    int& prevFirst = vertical ? prev_.Up : prev_.Left;
    int& prevSecond = vertical ? prev_.Down : prev_.Right;
    const bool isFirst = edge == TCropEdge::Up || edge == TCropEdge::Left;
    int& changed = isFirst ? first : second;
    const int previous = isFirst ? prevFirst : prevSecond;
    const int other = isFirst ? second : first;
    const int span = vertical ? area_.H : area_.W;
    const int size = vertical ? tracker_.height() : tracker_.width();

    // At the minimum size any value that does not shrink the margin is refused, and the box
    // reverts to the previous value.
    if (size <= kTrackerMinSize && value >= previous) {
        // At the minimum the two margins can only shrink.
        changed = previous;
        prevFirst = first;
        prevSecond = second;
        return changed;
    }
    if (value < 0) value = 0;
    // A step of more than one (a page key) stops at the minimum.
    if (value > previous && span - value - other < kTrackerMinSize)
        value = std::max(previous, span - other - kTrackerMinSize);
    changed = value;

    // The tracker is rebuilt from both margins of the changed axis. The other axis keeps its
    // place.
    if (vertical) {
        tracker_.moveTop(area_.Y0 + first);
        tracker_.setHeight(area_.H - first - second);
    } else {
        tracker_.moveLeft(area_.X0 + first);
        tracker_.setWidth(area_.W - first - second);
    }
    prevFirst = first;
    prevSecond = second;
    return changed;
}

void TCropFrame::Reset() {
    spins_ = prev_ = TCropSpins{};
    tracker_ = area_.Rect();
}

}  // namespace fw
