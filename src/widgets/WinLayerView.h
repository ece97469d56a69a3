// An image view with movable, resizable layers over a picture: the picture is
// fitted into the view keeping its proportions (its shape on screen when its
// pixels are not square), centred, over a checkerboard
// of 13-pixel squares; layers are placed in picture pixels, so their places
// do not depend on the view's size; the selected layer carries a rubber band
// with eight handles that moves and resizes it (with Ctrl a side or corner
// resizes symmetrically about the centre).
//
// What the view shows is the picture with every visible layer drawn into it
// at picture size by the layers' own Draw, then scaled for the screen, so a
// layer that draws the way an export does is shown exactly as exported
// (RenderedPicture() is that picture before scaling).
//
// Threading: SetPicture may be called from any thread (a player's picture
// thread); the view repaints on its own thread. Everything else, the layers
// included, belongs to the view's thread.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

namespace fw {

// One layer: a place in picture pixels, an opacity and what it draws.
class TViewLayer {
  public:
    virtual ~TViewLayer() = default;

    QRectF Location;    // picture pixels; may lie partly or wholly outside the picture
    int Opacity = 255;  // 0..255, the weight of the layer over the picture
    bool Visible = true;
    int Tag = 0;    // free for the owner
    QImage Bitmap;  // what the plain layer draws, stretched to its place

    // Draws the layer into the picture (24-bit) at `box`, its place rounded to
    // whole pixels. The plain layer blends Bitmap (with its alpha) stretched
    // to the box, weighted by Opacity.
    virtual void Draw(QImage& picture, const QRect& box) const;
    // True when the layer has nothing to draw; the view then outlines its
    // place, so that it can still be found, picked and moved.
    virtual bool IsEmpty() const { return Bitmap.isNull(); }
};

// The rubber band's handles.
enum class THandle { None, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// A rectangle dragged by a handle by `delta` (picture pixels). Plain: the
// handle's edges follow, and no side becomes shorter than `minSize` (the
// edge stops short of the opposite one). Symmetric: the opposite edges move
// by the same amount the other way, the centre stays, and no half side is
// shorter than 2 pixels.
QRectF DragHandle(const QRectF& start, THandle handle, const QPointF& delta, bool symmetric,
                  double minSize = 1.0);

class TLayerView : public QWidget {
    Q_OBJECT

  public:
    explicit TLayerView(QWidget* parent = nullptr);
    ~TLayerView() override;

    // The picture under the layers (copied; any format, shown as given). Any thread.
    void SetPicture(const QImage& picture);
    void ClearPicture();
    QImage Picture() const;
    bool HasPicture() const;
    // The size of the picture space when no picture has come yet (the
    // source's frame size); without either, the view's own size.
    void SetPictureSize(const QSize& size);
    QSize PictureSize() const;
    // The size the picture is shown at with square pixels (1024x576 for a
    // 720x576 picture of 16:9 shape): the view fits that shape and stretches
    // the picture and its layers to it. Empty: the picture's own size.
    void SetDisplaySize(const QSize& size);

    // The picture with the visible layers drawn in, at picture size (24-bit).
    // Without a picture, the layers over black.
    QImage RenderedPicture() const;

    // Layers, bottom first. The view owns them.
    TViewLayer* AddLayer(std::unique_ptr<TViewLayer> layer);
    // Puts a new layer in place of an old one (same stack place); the old one
    // is destroyed and the selection follows.
    TViewLayer* ReplaceLayer(TViewLayer* old, std::unique_ptr<TViewLayer> layer);
    void RemoveLayer(TViewLayer* layer);
    void ClearLayers();
    int LayerCount() const { return int(layers_.size()); }
    TViewLayer* Layer(int index) const;
    int IndexOf(const TViewLayer* layer) const;
    // Moves a layer to another place in the stack.
    void MoveLayer(TViewLayer* layer, int index);
    // Call after changing a layer's fields.
    void LayerChanged();

    TViewLayer* Selected() const { return selected_; }
    // Attaches the rubber band to a layer (nullptr: no selection).
    void SetSelected(TViewLayer* layer);

    // Where the picture is shown in the view (widget pixels).
    QRectF PictureRect() const;
    // The view's own area, whose centre a new layer is placed under.
    QRect ViewportRect() const { return contentsRect(); }
    QPointF ViewToPicture(const QPointF& p) const;
    QPointF PictureToView(const QPointF& p) const;
    QRectF PictureToView(const QRectF& r) const;

  signals:
    // The left button went down on a layer; it is now the selected one.
    void layerPressed(TViewLayer* layer);
    // The left button went down away from every layer; nothing is selected.
    void backgroundPressed();
    // The selected layer was moved or resized with the mouse.
    void layerMoved(TViewLayer* layer);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PictureArrived();
    QRectF HandleRect(const QRectF& band, THandle h) const;
    THandle HandleAt(const QPointF& p) const;
    TViewLayer* LayerAt(const QPointF& p) const;
    void Invalidate();
    const QImage& ScreenPicture(const QSize& size);

    mutable std::mutex mutex_;  // guards picture_ and pictureSerial_
    QImage picture_;
    uint64_t pictureSerial_ = 0;
    bool arrivalQueued_ = false;
    QSize pictureSize_;
    QSize displaySize_;

    std::vector<std::unique_ptr<TViewLayer>> layers_;
    TViewLayer* selected_ = nullptr;

    // The scaled picture with its layers, rebuilt when anything changes.
    QImage screen_;
    bool screenValid_ = false;

    THandle dragHandle_ = THandle::None;
    bool moving_ = false;
    QPointF dragOrigin_;
    QRectF dragStart_;
};

}  // namespace fw
