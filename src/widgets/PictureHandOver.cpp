/*
 * Hands the newest picture from a producing thread to the interface thread through one
 * mutex-guarded slot, which each Put overwrites and each Take empties.
 */
#include "widgets/PictureHandOver.h"

#include <utility>

namespace fw {

bool TPictureHandOver::Put(const QImage& picture, int64_t time) {
    QImage copy = picture.copy();  // outside the lock: the copy is the slow part
    std::lock_guard lock(mutex_);
    newest_ = {std::move(copy), time};
    // True only for the first Put since the last Take; Clear leaves waiting_ set.
    return !std::exchange(waiting_, true);
}

TPictureHandOver::TPicture TPictureHandOver::Take() {
    std::lock_guard lock(mutex_);
    waiting_ = false;
    return std::exchange(newest_, {});
}

QImage TPictureHandOver::Newest() const {
    std::lock_guard lock(mutex_);
    return newest_.Image;
}

void TPictureHandOver::Clear() {
    std::lock_guard lock(mutex_);
    newest_ = {};
}

}  // namespace fw
