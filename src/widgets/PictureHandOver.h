// Pictures handed over from a player's picture thread to the interface
// thread: the newest one is kept with its time, and an older one that was
// not taken yet is dropped, so a slow interface thread never queues up
// pictures. The crop editor's timer draws the newest; the effects editor's
// hook has one take queued per picture that arrives while none waits.
//
// Threading: every call may come from any thread; each takes the lock for
// no longer than it takes to swap a shared image.
#pragma once

#include <QImage>

#include <cstdint>
#include <mutex>

namespace fw {

class TPictureHandOver {
  public:
    struct TPicture {
        QImage Image;  // null: none
        int64_t Time = 0;
    };

    // Keeps a copy of `picture` as the newest. True when no picture waited
    // to be taken: the caller then arranges one Take on the interface thread,
    // which also gets whatever newer picture comes before it runs.
    bool Put(const QImage& picture, int64_t time);
    // The newest picture, which no longer waits; a null image when none waits.
    TPicture Take();
    // The newest picture, left where it is; null when there is none.
    QImage Newest() const;
    // Drops the picture (a Take already arranged finds none).
    void Clear();

  private:
    mutable std::mutex mutex_;
    TPicture newest_;
    bool waiting_ = false;  // a Take is arranged and has not run yet
};

}  // namespace fw
