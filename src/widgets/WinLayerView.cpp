/*
 * Shows a picture with stacked layers over a checkerboard and lets the mouse select, move and
 * resize them. SetPicture stores pictures under mutex_ and queues at most one PictureArrived onto
 * the widget's thread; the rest runs on that thread. RenderedPicture blends each visible layer, in
 * list order, onto a BGR888 copy in picture pixels; ScreenPicture scales that to device pixels and
 * caches it until Invalidate clears screenValid_. PictureRect, the fitted area, maps mouse points
 * between widget and picture coordinates, and drags edit the selected layer's Location in picture
 * pixels.
 */
#include "widgets/WinLayerView.h"

#include "effects/WaterMark.h"
#include "effects/WaterMarkItems.h"
#include "settings/FitRect.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace fw {

namespace {

constexpr int kSquare = 13;          // checkerboard squares
constexpr double kHandleSize = 7.0;  // rubber-band handles, widget pixels
// Smallest half-width or half-height a symmetric drag leaves, in picture pixels.
constexpr double kMinHalfSide = 2.0;

QRect RoundedBox(const QRectF& r) {
    using effects::RoundToPixel;
    // Position and size are each rounded from the real edges, so the width comes from right minus
    // left before any rounding.
    return QRect(RoundToPixel(r.left()), RoundToPixel(r.top()), RoundToPixel(r.right() - r.left()),
                 RoundToPixel(r.bottom() - r.top()));
}

// The order of drawing and hit-testing; where handles overlap on a small band, HandleAt returns
// the first in this order.
constexpr std::array<THandle, 8> kHandles = {
    THandle::TopLeft,     THandle::Top,    THandle::TopRight,   THandle::Right,
    THandle::BottomRight, THandle::Bottom, THandle::BottomLeft, THandle::Left};

// Corner handles pass two of these four tests, edge handles one.
bool MovesLeft(THandle h) {
    return h == THandle::Left || h == THandle::TopLeft || h == THandle::BottomLeft;
}
bool MovesRight(THandle h) {
    return h == THandle::Right || h == THandle::TopRight || h == THandle::BottomRight;
}
bool MovesTop(THandle h) {
    return h == THandle::Top || h == THandle::TopLeft || h == THandle::TopRight;
}
bool MovesBottom(THandle h) {
    return h == THandle::Bottom || h == THandle::BottomLeft || h == THandle::BottomRight;
}

Qt::CursorShape CursorOf(THandle h) {
    switch (h) {
        case THandle::Left:
        case THandle::Right:
            return Qt::SizeHorCursor;
        case THandle::Top:
        case THandle::Bottom:
            return Qt::SizeVerCursor;
        case THandle::TopLeft:
        case THandle::BottomRight:
            return Qt::SizeFDiagCursor;
        case THandle::TopRight:
        case THandle::BottomLeft:
            return Qt::SizeBDiagCursor;
        case THandle::None:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

// ---------------------------------------------------------------- layer

void TViewLayer::Draw(QImage& picture, const QRect& box) const {
    if (Bitmap.isNull() || box.isEmpty()) return;
    // Only the part of the box inside the picture is blended.
    const QRect visible = box & picture.rect();
    if (visible.isEmpty()) return;
    // The visible area is copied out as RGB32 for QPainter, the bitmap is scaled into the box in
    // patch coordinates, then BlendBitmap mixes the patch back in with Opacity.
    QImage patch = picture.copy(visible).convertToFormat(QImage::Format_RGB32);
    {
        // The painter must end before BlendBitmap reads the patch, hence the inner scope.
        QPainter p(&patch);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A box at (-10, 5) with the visible part starting at (0, 5) becomes (-10, 0), so the
        // bitmap's left 10 columns fall outside the patch.
        p.drawImage(QRectF(box.translated(-visible.topLeft())), Bitmap);
    }
    effects::BlendBitmap(picture, patch, visible.x(), visible.y(), Opacity);
}

QRectF DragHandle(const QRectF& start, THandle h, const QPointF& d, bool symmetric,
                  double minSize) {
    double l = start.left(), t = start.top(), r = start.right(), b = start.bottom();
    // Unsymmetric, only the handle's edges follow, clamped so the rectangle stays at least minSize
    // across; symmetric, each moved axis resizes about the fixed centre, each half at least
    // kMinHalfSide.
    if (!symmetric) {
        // Left 10, right 50, minSize 4: a drag of +45 gives min(55, 46) = 46.
        if (MovesLeft(h)) l = std::min(l + d.x(), r - minSize);
        if (MovesRight(h)) r = std::max(r + d.x(), l + minSize);
        if (MovesTop(h)) t = std::min(t + d.y(), b - minSize);
        if (MovesBottom(h)) b = std::max(b + d.y(), t + minSize);
    } else {
        const double cx = (l + r) / 2, cy = (t + b) / 2;
        if (MovesLeft(h) || MovesRight(h)) {
            const double half =
                std::max((r - l) / 2 + (MovesLeft(h) ? -d.x() : d.x()), kMinHalfSide);
            l = cx - half;
            r = cx + half;
        }
        if (MovesTop(h) || MovesBottom(h)) {
            const double half =
                std::max((b - t) / 2 + (MovesTop(h) ? -d.y() : d.y()), kMinHalfSide);
            t = cy - half;
            b = cy + half;
        }
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// ---------------------------------------------------------------- view

TLayerView::TLayerView(QWidget* parent) : QWidget(parent) {
    // paintEvent paints its own background, the checkerboard, so Qt skips erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking lets mouseMoveEvent set the handle cursors while no button is held.
    setMouseTracking(true);
}

TLayerView::~TLayerView() = default;

void TLayerView::SetPicture(const QImage& picture) {
    bool queue = false;
    {
        std::lock_guard lock(mutex_);
        picture_ = picture;
        ++pictureSerial_;
        // Only the first SetPicture since the last PictureArrived queues a call; later ones just
        // replace picture_, which the queued call then shows.
        queue = !arrivalQueued_;
        arrivalQueued_ = true;
    }
    if (queue)
        QMetaObject::invokeMethod(
            this, [this] { PictureArrived(); }, Qt::QueuedConnection);
}

void TLayerView::PictureArrived() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before invalidating, so a picture set from now on queues a fresh call.
        arrivalQueued_ = false;
    }
    Invalidate();
}

void TLayerView::ClearPicture() {
    {
        std::lock_guard lock(mutex_);
        picture_ = QImage();
        ++pictureSerial_;
    }
    // Unlike SetPicture it invalidates directly, so it belongs on the widget's thread.
    Invalidate();
}

QImage TLayerView::Picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

bool TLayerView::HasPicture() const {
    std::lock_guard lock(mutex_);
    return !picture_.isNull();
}

void TLayerView::SetPictureSize(const QSize& size) {
    pictureSize_ = size;
    Invalidate();
}

void TLayerView::SetDisplaySize(const QSize& size) {
    displaySize_ = size;
    Invalidate();
}

QSize TLayerView::PictureSize() const {
    {
        std::lock_guard lock(mutex_);
        // Falls back in order: the current picture, a SetPictureSize size with both sides
        // positive, then the contents area; the lock covers only picture_.
        if (!picture_.isNull()) return picture_.size();
    }
    if (pictureSize_.width() > 0 && pictureSize_.height() > 0) return pictureSize_;
    return contentsRect().size();
}

QImage TLayerView::RenderedPicture() const {
    QImage base = Picture();
    if (base.isNull()) {
        // With no picture the layers compose on black at PictureSize.
        base = QImage(PictureSize(), QImage::Format_BGR888);
        base.fill(Qt::black);
    } else {
        base = base.convertToFormat(QImage::Format_BGR888);
        // convertToFormat may hand back a shared image when the format already matches; detach
        // gives base its own pixels, so layer drawing leaves picture_ untouched.
        base.detach();
    }
    for (const auto& layer : layers_)
        if (layer->Visible) layer->Draw(base, RoundedBox(layer->Location));
    return base;
}

TViewLayer* TLayerView::AddLayer(std::unique_ptr<TViewLayer> layer) {
    // The raw pointer is the handle the other calls take, and stays valid while the view owns the
    // layer.
    TViewLayer* raw = layer.get();
    layers_.push_back(std::move(layer));
    Invalidate();
    return raw;
}

TViewLayer* TLayerView::ReplaceLayer(TViewLayer* old, std::unique_ptr<TViewLayer> layer) {
    const int i = IndexOf(old);
    // An old layer the view does not hold makes this an AddLayer on top.
    if (i < 0) return AddLayer(std::move(layer));
    TViewLayer* raw = layer.get();
    const bool wasSelected = selected_ == old;
    // Assigning destroys the old layer; the selection moves to the new one so selected_ does not
    // point at the destroyed one.
    layers_[size_t(i)] = std::move(layer);
    if (wasSelected) selected_ = raw;
    Invalidate();
    return raw;
}

void TLayerView::RemoveLayer(TViewLayer* layer) {
    const int i = IndexOf(layer);
    if (i < 0) return;
    if (selected_ == layer) selected_ = nullptr;
    // A drag in progress ends, since it may belong to the removed layer.
    if (dragHandle_ != THandle::None || moving_) {
        dragHandle_ = THandle::None;
        moving_ = false;
    }
    layers_.erase(layers_.begin() + i);
    Invalidate();
}

void TLayerView::ClearLayers() {
    selected_ = nullptr;
    dragHandle_ = THandle::None;
    moving_ = false;
    layers_.clear();
    Invalidate();
}

TViewLayer* TLayerView::Layer(int index) const {
    if (index < 0 || index >= LayerCount()) return nullptr;
    return layers_[size_t(index)].get();
}

int TLayerView::IndexOf(const TViewLayer* layer) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].get() == layer) return int(i);
    return -1;
}

void TLayerView::MoveLayer(TViewLayer* layer, int index) {
    const int from = IndexOf(layer);
    if (from < 0) return;
    // Clamped into range: 99 in a list of 3 moves the layer to the top, index 2.
    index = std::clamp(index, 0, LayerCount() - 1);
    if (index == from) return;
    // Erase, then insert: the index counts positions in the final list.
    auto owned = std::move(layers_[size_t(from)]);
    layers_.erase(layers_.begin() + from);
    layers_.insert(layers_.begin() + index, std::move(owned));
    Invalidate();
}

void TLayerView::LayerChanged() {
    Invalidate();
}

void TLayerView::SetSelected(TViewLayer* layer) {
    // A layer the view does not hold is taken as none.
    if (layer && IndexOf(layer) < 0) layer = nullptr;
    selected_ = layer;
    // Selection changes only the overlay, so the cached screen picture stays valid and update
    // alone repaints.
    update();
}

void TLayerView::Invalidate() {
    // Clearing screenValid_ makes ScreenPicture recompose on the next paint.
    screenValid_ = false;
    update();
}

QRectF TLayerView::PictureRect() const {
    // A non-empty display size sets the fitted aspect; points still map to PictureSize pixels,
    // stretching one axis when the two differ.
    return QRectF(FitRect(displaySize_.isEmpty() ? PictureSize() : displaySize_, contentsRect()));
}

QPointF TLayerView::ViewToPicture(const QPointF& p) const {
    const QRectF area = PictureRect();
    const QSize size = PictureSize();
    // With no area or size the point comes back unchanged.
    if (area.isEmpty() || size.isEmpty()) return p;
    // An area at x 10, 200 wide, over a 400-wide picture maps view x 60 to (60 - 10) * 400 / 200 =
    // 100.
    return QPointF((p.x() - area.left()) * size.width() / area.width(),
                   (p.y() - area.top()) * size.height() / area.height());
}

QPointF TLayerView::PictureToView(const QPointF& p) const {
    const QRectF area = PictureRect();
    const QSize size = PictureSize();
    if (area.isEmpty() || size.isEmpty()) return p;
    return QPointF(area.left() + p.x() * area.width() / size.width(),
                   area.top() + p.y() * area.height() / size.height());
}

QRectF TLayerView::PictureToView(const QRectF& r) const {
    return QRectF(PictureToView(r.topLeft()), PictureToView(r.bottomRight()));
}

const QImage& TLayerView::ScreenPicture(const QSize& size) {
    // Recomposes when invalidated or when the device size changed, and scales only when the
    // rendered size differs.
    if (!screenValid_ || screen_.size() != size) {
        const QImage rendered = RenderedPicture();
        screen_ = rendered.size() == size
                      ? rendered
                      : rendered.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        screenValid_ = true;
    }
    return screen_;
}

void TLayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize changes PictureRect and the device size, so the cached picture is dropped.
    Invalidate();
}

void TLayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = contentsRect();
    // The checkerboard behind the picture: grey where the square's column and
    // row have the same parity.
    for (int row = 0; row * kSquare < area.height(); ++row)
        for (int col = 0; col * kSquare < area.width(); ++col) {
            const QColor c = (row % 2) == (col % 2) ? QColor(0xB0, 0xB0, 0xB0) : Qt::white;
            // Each square is clipped to the area so the last row and column do not spill over.
            p.fillRect(
                QRect(area.left() + col * kSquare, area.top() + row * kSquare, kSquare, kSquare) &
                    area,
                c);
        }
    // With neither picture nor layers only the checkerboard shows.
    const bool anything = HasPicture() || !layers_.empty();
    const QRectF target = PictureRect();
    if (anything && !target.isEmpty()) {
        const qreal dpr = devicePixelRatioF();
        // The cache is built in device pixels: a 300x200 target at ratio 2 renders 600x400, and
        // drawImage maps it back into the target.
        const QSize device = (target.size() * dpr).toSize();
        if (!device.isEmpty()) p.drawImage(target, ScreenPicture(device));
    }
    // Outlines and handles are clipped to the contents area, so handles on its edge are cut.
    p.setClipRect(area);
    // Layers with nothing to draw are outlined so they can still be found.
    p.setBrush(Qt::NoBrush);
    for (const auto& layer : layers_) {
        // Hidden layers get no outline.
        if (!layer->Visible || !layer->IsEmpty()) continue;
        p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
        p.drawRect(PictureToView(layer->Location));
    }
    if (selected_) {
        const QRectF band = PictureToView(selected_->Location);
        // A solid white line under a dashed black one keeps the band visible on dark and light
        // pictures alike.
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(band);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(band);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        for (THandle h : kHandles) p.drawRect(HandleRect(band, h));
    }
}

QRectF TLayerView::HandleRect(const QRectF& band, THandle h) const {
    // Edge handles sit mid-side, corner handles at a corner: for Top, x stays at the centre and y
    // becomes the top.
    double x = band.center().x(), y = band.center().y();
    if (MovesLeft(h)) x = band.left();
    if (MovesRight(h)) x = band.right();
    if (MovesTop(h)) y = band.top();
    if (MovesBottom(h)) y = band.bottom();
    return QRectF(x - kHandleSize / 2, y - kHandleSize / 2, kHandleSize, kHandleSize);
}

THandle TLayerView::HandleAt(const QPointF& p) const {
    if (!selected_) return THandle::None;
    const QRectF band = PictureToView(selected_->Location);
    for (THandle h : kHandles)
        if (HandleRect(band, h).adjusted(-1, -1, 1, 1).contains(p)) return h;
    return THandle::None;
}

TViewLayer* TLayerView::LayerAt(const QPointF& p) const {
    // Searched from the top layer down, so the layer drawn last wins where layers overlap.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if ((*it)->Visible && PictureToView((*it)->Location).contains(p)) return it->get();
    return nullptr;
}

void TLayerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    dragOrigin_ = at;
    // The selected layer's handles come before any layer under them.
    if (const THandle h = HandleAt(at); h != THandle::None) {
        dragHandle_ = h;
        // Each move applies the whole travel since the press to this start rectangle, so errors do
        // not build up across moves.
        dragStart_ = selected_->Location;
        return;
    }
    if (TViewLayer* hit = LayerAt(at)) {
        SetSelected(hit);
        moving_ = true;
        dragStart_ = hit->Location;
        emit layerPressed(hit);
        return;
    }
    // A press on no layer drops the selection.
    SetSelected(nullptr);
    emit backgroundPressed();
}

void TLayerView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // With no drag in progress the cursor shows which handle is under the mouse.
    if (!selected_ || (dragHandle_ == THandle::None && !moving_)) {
        setCursor(CursorOf(HandleAt(at)));
        return;
    }
    // Mouse travel in picture pixels.
    const QRectF area = PictureRect();
    const QSize size = PictureSize();
    // An area 200 wide over a 400-wide picture turns 10 widget pixels into 20 picture pixels.
    QPointF delta = at - dragOrigin_;
    if (!area.isEmpty() && !size.isEmpty())
        delta = QPointF(delta.x() * size.width() / area.width(),
                        delta.y() * size.height() / area.height());
    if (moving_)
        selected_->Location = dragStart_.translated(delta);
    else
        selected_->Location = DragHandle(dragStart_, dragHandle_, delta,
                                         event->modifiers().testFlag(Qt::ControlModifier));
    Invalidate();
    // Fires on every move, resizes included.
    emit layerMoved(selected_);
}

void TLayerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Both drag states end, whichever was active.
        dragHandle_ = THandle::None;
        moving_ = false;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace fw
