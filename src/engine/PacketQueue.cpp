/*
 * Implements the packet and frame queues, each a deque guarded by one mutex and one condition
 * variable. Put, PutEnd and Get keep a running byte and duration total that HasEnough and the
 * getters read. Flush empties the packet queue under a new serial. Abort cannot be undone:
 * aborted_ stays set for good. Each change to the frame queue notifies its condition variable,
 * which wakes a Push waiting for room as well as consumers waiting in WaitForEntry or
 * WaitForChange.
 */
#include "engine/PacketQueue.h"

namespace fw::engine {

// ---------------------------------------------------------------- packets

bool TPacketQueue::Put(AVPacket* packet) {
    // Allocated before locking, to keep the lock short; if the allocation fails, the caller's
    // packet keeps its data.
    PacketPtr copy(av_packet_alloc());
    if (!copy) return false;
    // The data moves before the abort check, so after Abort it is freed with copy and the caller's
    // packet is still left empty.
    av_packet_move_ref(copy.get(), packet);
    std::lock_guard lock(mutex_);
    if (aborted_) return false;
    bytes_ += copy->size + int64_t(sizeof(AVPacket));
    // Unknown (negative) durations count as 0; Get subtracts the same clamped amounts, so the
    // totals return to 0 once the queue drains.
    duration_ += std::max<int64_t>(copy->duration, 0);
    items_.push_back({std::move(copy), serial_});
    cond_.notify_all();
    return true;
}

bool TPacketQueue::PutEnd() {
    std::lock_guard lock(mutex_);
    if (aborted_) return false;
    // The end marker carries the current serial, so a consumer can tell an end that was made stale
    // by a seek.
    items_.push_back({nullptr, serial_});
    ended_ = true;
    cond_.notify_all();
    return true;
}

void TPacketQueue::Flush(int serial) {
    std::lock_guard lock(mutex_);
    // ended_ is cleared so that HasEnough judges the new serial by what it buffers; aborted_ is
    // left as it is.
    items_.clear();
    bytes_ = 0;
    duration_ = 0;
    ended_ = false;
    serial_ = serial;
    cond_.notify_all();
}

void TPacketQueue::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    cond_.notify_all();
}

bool TPacketQueue::Get(AVPacket* packet, bool* end, int* serial) {
    std::unique_lock lock(mutex_);
    // Abort wins even with items queued: what remains is not handed out.
    cond_.wait(lock, [&] { return aborted_ || !items_.empty(); });
    if (aborted_) return false;
    Item item = std::move(items_.front());
    items_.pop_front();
    *serial = item.serial;
    *end = !item.packet;
    if (item.packet) {
        bytes_ -= item.packet->size + int64_t(sizeof(AVPacket));
        duration_ -= std::max<int64_t>(item.packet->duration, 0);
        av_packet_move_ref(packet, item.packet.get());
    }
    return true;
}

int TPacketQueue::Serial() const {
    std::lock_guard lock(mutex_);
    return serial_;
}

int TPacketQueue::Count() const {
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

int64_t TPacketQueue::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

int64_t TPacketQueue::DurationMicros() const {
    std::lock_guard lock(mutex_);
    // A sum of 90000 ticks in a 1/90000 time base is 1000000 µs.
    return av_rescale_q(duration_, timeBase_, AVRational{1, AV_TIME_BASE});
}

bool TPacketQueue::HasEnough() const {
    std::lock_guard lock(mutex_);
    if (aborted_ || ended_) return true;
    // Both must hold: more than 25 items and more than one second, so 30 packets of 0.5 s in all
    // are not enough.
    return items_.size() > 25 &&
           av_rescale_q(duration_, timeBase_, AVRational{1, AV_TIME_BASE}) > AV_TIME_BASE;
}

// ---------------------------------------------------------------- frames

TFrameQueue::Entry* TFrameQueue::Peek() {
    std::lock_guard lock(mutex_);
    return entries_.empty() ? nullptr : &entries_.front();
}

TFrameQueue::Entry* TFrameQueue::PeekNext() {
    std::lock_guard lock(mutex_);
    return entries_.size() < 2 ? nullptr : &entries_[1];
}

void TFrameQueue::Pop() {
    std::lock_guard lock(mutex_);
    if (!entries_.empty()) entries_.pop_front();
    // Wakes a producer waiting in Push for room.
    cond_.notify_all();
}

bool TFrameQueue::DropStale(int serial) {
    std::lock_guard lock(mutex_);
    const size_t before = entries_.size();
    // Any serial other than the given one goes, wherever it sits in the queue.
    std::erase_if(entries_, [serial](const Entry& e) { return e.serial != serial; });
    if (entries_.size() == before) return false;
    cond_.notify_all();
    return true;
}

void TFrameQueue::WaitForEntry(int milliseconds) {
    std::unique_lock lock(mutex_);
    cond_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                   [&] { return aborted_ || !entries_.empty(); });
}

void TFrameQueue::WaitForChange(int milliseconds) {
    std::unique_lock lock(mutex_);
    if (aborted_) return;
    // No predicate: any notify or spurious wakeup ends the wait early.
    cond_.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

void TFrameQueue::Wake() {
    std::lock_guard lock(mutex_);
    cond_.notify_all();
}

void TFrameQueue::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    cond_.notify_all();
}

int TFrameQueue::Count() const {
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

}  // namespace fw::engine
