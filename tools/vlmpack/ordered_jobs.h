// Work items done on worker threads, their output handed to one reader in item order: the
// reader takes the bytes of item 0 as they come, then those of item 1, and so on, while the
// workers run ahead on the items after it. What the workers have made and the reader has not
// yet taken is held in memory, and that is bounded: a worker whose next piece would go over
// the bound waits, except the one on the reader's item while the reader has nothing of it.
// vlmpack build compresses its members so, and writes each archive in manifest order.
#pragma once

#include "archive/lzhuf_encoder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vlm::pack {

class OrderedJobs {
  public:
    struct Limits {
        std::size_t heldBytes = 0;  // output held for the reader, at most (one piece over)
        std::size_t pieceBytes = 0; // output goes to the reader in pieces of this size
        std::size_t itemsAhead = 0; // items begun beyond the reader's, at most
    };

    // One item as its worker sees it: the output goes to put() (ByteSink), and the work asks
    // stopped() now and then to give up early.
    class Item final : public ByteSink {
      public:
        std::size_t index() const { return index_; }
        void put(const unsigned char* bytes, std::size_t count) override;
        // The reader stopped, an earlier item failed, or `interrupted` said so.
        bool stopped() const;

      private:
        friend class OrderedJobs;
        Item(OrderedJobs& jobs, std::size_t index, std::vector<unsigned char>& buffer)
            : jobs_(jobs), index_(index), buffer_(buffer) {}
        OrderedJobs& jobs_;
        std::size_t index_;
        std::vector<unsigned char>& buffer_; // the worker's piece being filled
    };

    // The work of one item; false when the item failed (nothing after it is begun then).
    // It runs on a worker thread: what it touches besides its item is its own or read-only.
    using Work = std::function<bool(Item&)>;

    // `interrupted` is asked from the workers' threads too.
    OrderedJobs(std::size_t items, Work work, std::function<bool()> interrupted, Limits limits);
    // Stops the work and waits for the workers.
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Starts up to `jobs` workers (no more than there are items). Returns how many could be
    // started; with none, nothing will be done.
    unsigned start(unsigned jobs);

    enum class Next {
        Piece,   // `piece` holds the next bytes of the reader's item
        End,     // the reader's item is complete; the next call goes on to the item after it
        Stopped, // stop() was called, or the reader is past an item that failed
    };
    // The reader's side, on one thread: waits for the next bytes of its item.
    Next next(std::vector<unsigned char>& piece);
    // Ends the work: the workers give up their items and end. Waits for none of them.
    void stop();

    // The most bytes held for the reader at once, so far.
    std::size_t peakHeld() const;

  private:
    struct Slot {
        std::vector<std::vector<unsigned char>> pieces;
        std::size_t first = 0; // pieces before it were taken
        std::size_t held = 0;  // bytes of the pieces not taken
        bool done = false;
    };

    void workerLoop();
    // Hands a full or last piece of item `index` to the reader's side.
    void handOver(std::size_t index, std::vector<unsigned char>& buffer);
    Slot& slot(std::size_t index) { return slots_[index % slots_.size()]; }

    const std::size_t items_;
    const Work work_;
    const std::function<bool()> interrupted_;
    const Limits limits_;

    mutable std::mutex mutex_;
    std::condition_variable ready_; // the reader's item has bytes or is done
    std::condition_variable room_;  // the reader took bytes or moved on, or the work stops
    std::vector<Slot> slots_;       // the items from the reader's on, by index modulo size
    std::size_t reader_ = 0;        // the reader's item
    std::size_t nextItem_ = 0;      // the next item to begin
    std::size_t held_ = 0;
    std::size_t peakHeld_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> failedAt_; // the first item that failed, or items_
    std::vector<std::thread> workers_;
};

} // namespace vlm::pack
