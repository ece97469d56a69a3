// The queues between a player's threads: compressed packets from the demux
// thread to a decoder thread, and decoded frames from a decoder to whoever
// presents them. Every item carries the seek serial it was read under, so a
// consumer recognises (and drops) what a seek has made stale.
//
// Threading: every member may be called from any thread. A blocking call
// returns as soon as Abort() is called.
#pragma once

#include "engine/FFmpegPtr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace fw::engine {

class TPacketQueue {
  public:
    // `timeBase` is the stream's, for the queued duration.
    explicit TPacketQueue(AVRational timeBase = {1, AV_TIME_BASE}) : timeBase_(timeBase) {}
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Takes the packet's data (the packet is left empty). False after Abort().
    bool Put(AVPacket* packet);
    // Marks the end of the stream for the current serial.
    bool PutEnd();
    // Drops every packet and starts a new serial (a seek).
    void Flush(int serial);
    // Wakes every waiter; Put and Get fail from now on.
    void Abort();

    // Waits for the next item. False on abort. `*end` is true for the end
    // marker (the packet is then left empty).
    bool Get(AVPacket* packet, bool* end, int* serial);

    int Serial() const;
    int Count() const;
    int64_t Bytes() const;
    int64_t DurationMicros() const;
    // Enough is buffered for smooth playback: at least 25 packets and one
    // second, or the stream has ended.
    bool HasEnough() const;

  private:
    struct Item {
        PacketPtr packet;  // null: end of stream
        int serial = 0;
    };
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Item> items_;
    AVRational timeBase_;
    int serial_ = 0;
    int64_t bytes_ = 0;
    int64_t duration_ = 0;  // in timeBase_
    bool ended_ = false;
    bool aborted_ = false;
};

// Decoded frames waiting to be presented, at most `capacity` of them.
class TFrameQueue {
  public:
    struct Entry {
        FramePtr frame;
        int serial = 0;
        int64_t pts = 0;       // microseconds, file time
        int64_t duration = 0;  // microseconds
    };

    explicit TFrameQueue(int capacity) : capacity_(capacity) {}
    TFrameQueue(const TFrameQueue&) = delete;
    TFrameQueue& operator=(const TFrameQueue&) = delete;

    // Waits for room, then takes the entry. False on abort, or when
    // `staleSerial()` reports (while waiting) that the entry is no longer wanted.
    template <typename StaleCheck>
    bool Push(Entry&& entry, StaleCheck stale);
    // The oldest entry, or nullptr. Only the consumer thread may call Peek,
    // PeekNext and Pop; the pointer stays valid until Pop.
    Entry* Peek();
    Entry* PeekNext();
    void Pop();
    // Drops entries whose serial differs from `serial`; true when any was dropped.
    bool DropStale(int serial);
    // Waits until an entry is there, the queue was aborted or the time is up.
    void WaitForEntry(int milliseconds);
    // Waits until anything happens to the queue (or Wake), or the time is up.
    void WaitForChange(int milliseconds);
    void Wake();
    void Abort();
    int Count() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Entry> entries_;
    int capacity_;
    bool aborted_ = false;
};

template <typename StaleCheck>
bool TFrameQueue::Push(Entry&& entry, StaleCheck stale) {
    std::unique_lock lock(mutex_);
    while (!aborted_ && int(entries_.size()) >= capacity_) {
        if (stale(entry.serial)) return false;
        // The consumer's Pop and DropStale wake this; the time limit only
        // bounds how late a seek is noticed when nothing else happens.
        cond_.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (aborted_) return false;
    entries_.push_back(std::move(entry));
    cond_.notify_all();
    return true;
}

}  // namespace fw::engine
