// Where a player draws its pictures: a window's picture widget implements
// this interface (the engine knows no widgets). The player's picture thread
// asks for the size to scale to and hands over each new picture.
//
// Threading and lifetime: a player keeps the surface's link (a shared object)
// and calls it from its picture thread. An implementation calls
// DetachSurface() first thing in its destructor; that waits for a picture
// hand-over in progress, and from then on the link answers an empty size and
// swallows pictures. So a surface may die before the player drawing into it.
#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <mutex>

namespace fw::engine {

class TVideoSurface {
  public:
    class Link {
      public:
        // The size pictures should have, in device pixels (empty: draw nothing).
        QSize Size() const {
            std::lock_guard lock(mutex_);
            return target_ ? size_ : QSize();
        }
        // True: pictures keep their display aspect inside Size().
        bool KeepAspect() const {
            std::lock_guard lock(mutex_);
            return keepAspect_;
        }
        // Hands over the newest picture (any thread).
        void Present(const QImage& picture) {
            std::lock_guard lock(mutex_);
            if (target_) target_->ShowPicture(picture);
        }

      private:
        friend class TVideoSurface;
        mutable std::mutex mutex_;
        TVideoSurface* target_ = nullptr;
        QSize size_;
        bool keepAspect_ = true;
    };

    TVideoSurface(const TVideoSurface&) = delete;
    TVideoSurface& operator=(const TVideoSurface&) = delete;

    std::shared_ptr<Link> SurfaceLink() const { return link_; }

  protected:
    TVideoSurface() : link_(std::make_shared<Link>()) { link_->target_ = this; }
    virtual ~TVideoSurface() { DetachSurface(); }

    // Called with the link's lock held, on the presenting thread: store the
    // picture and ask the own thread to draw it; never wait for that thread.
    virtual void ShowPicture(const QImage& picture) = 0;

    void SetSurfaceSize(const QSize& size) {
        std::lock_guard lock(link_->mutex_);
        link_->size_ = size;
    }
    void SetKeepAspect(bool keep) {
        std::lock_guard lock(link_->mutex_);
        link_->keepAspect_ = keep;
    }
    void DetachSurface() {
        std::lock_guard lock(link_->mutex_);
        link_->target_ = nullptr;
    }

  private:
    std::shared_ptr<Link> link_;
};

}  // namespace fw::engine
