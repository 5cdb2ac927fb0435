#include "ordered_jobs.h"

#include <algorithm>
#include <system_error>

namespace vlm::pack {

namespace {

// Limits that let the work go on: pieces of at least one byte.
OrderedJobs::Limits sound(OrderedJobs::Limits limits) {
    limits.pieceBytes = std::max<std::size_t>(1, limits.pieceBytes);
    return limits;
}

} // namespace

OrderedJobs::OrderedJobs(std::size_t items, Work work, std::function<bool()> interrupted,
                         Limits limits)
    : items_(items), work_(std::move(work)), interrupted_(std::move(interrupted)),
      limits_(sound(limits)), slots_(std::max<std::size_t>(1, limits.itemsAhead + 1)),
      failedAt_(items) {}

OrderedJobs::~OrderedJobs() {
    stop();
    for (std::thread& t : workers_) t.join();
}

unsigned OrderedJobs::start(unsigned jobs) {
    const std::size_t wanted = std::min<std::size_t>(jobs, items_);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            workers_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those started do the work
        }
    }
    return static_cast<unsigned>(workers_.size());
}

void OrderedJobs::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
}

std::size_t OrderedJobs::peakHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peakHeld_;
}

bool OrderedJobs::Item::stopped() const {
    return jobs_.stopping_ || jobs_.failedAt_ < index_ ||
           (jobs_.interrupted_ && jobs_.interrupted_());
}

void OrderedJobs::Item::put(const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t n = std::min(count, jobs_.limits_.pieceBytes - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
        if (buffer_.size() == jobs_.limits_.pieceBytes) jobs_.handOver(index_, buffer_);
    }
}

void OrderedJobs::handOver(std::size_t index, std::vector<unsigned char>& buffer) {
    if (buffer.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& s = slot(index);
    // The reader's item always gets a piece through when the reader has nothing of it, so
    // the reader never waits on a worker that waits on the reader. A piece of an item after
    // one that failed is not needed.
    const auto unneeded = [&] { return stopping_ || failedAt_ < index; };
    room_.wait(lock, [&] {
        return unneeded() || held_ < limits_.heldBytes || (index == reader_ && s.held == 0);
    });
    if (!unneeded()) {
        // The piece is held at its own size: a short last piece of a small item takes no
        // more room than its bytes.
        s.pieces.emplace_back(buffer.begin(), buffer.end());
        s.held += buffer.size();
        held_ += buffer.size();
        peakHeld_ = std::max(peakHeld_, held_);
        if (index == reader_) ready_.notify_one();
    }
    buffer.clear();
}

void OrderedJobs::workerLoop() {
    std::vector<unsigned char> buffer;
    buffer.reserve(limits_.pieceBytes);
    for (;;) {
        std::size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            room_.wait(lock, [&] {
                return stopping_ || nextItem_ >= items_ || nextItem_ > failedAt_ ||
                       nextItem_ <= reader_ + limits_.itemsAhead;
            });
            if (stopping_ || nextItem_ >= items_ || nextItem_ > failedAt_) return;
            index = nextItem_++;
        }
        Item item(*this, index, buffer);
        const bool ok = work_(item);
        if (ok)
            handOver(index, buffer); // the last piece
        else
            buffer.clear(); // the work stops at this item: the rest of it is not needed
        std::lock_guard<std::mutex> lock(mutex_);
        slot(index).done = true;
        if (!ok && index < failedAt_) {
            failedAt_ = index;
            room_.notify_all(); // workers waiting to begin an item after it end
        }
        if (index == reader_) ready_.notify_one();
    }
}

OrderedJobs::Next OrderedJobs::next(std::vector<unsigned char>& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_ || reader_ > failedAt_ || reader_ >= items_) return Next::Stopped;
        Slot& s = slot(reader_);
        if (s.first < s.pieces.size()) {
            piece = std::move(s.pieces[s.first++]);
            s.held -= piece.size();
            held_ -= piece.size();
            room_.notify_all();
            return Next::Piece;
        }
        if (s.done) {
            s = Slot{};
            ++reader_;
            room_.notify_all();
            return Next::End;
        }
        ready_.wait(lock);
    }
}

} // namespace vlm::pack
