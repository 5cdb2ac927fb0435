// The work queue of vlmpack build -j: items done by several workers come to the reader in
// item order, whole and unchanged; the bytes held for the reader and the items begun ahead
// of it stay within their bounds; a failed item, a stop by the reader and an interrupt end
// the workers. These tests also run under ThreadSanitizer (tests/tsan).
#include "ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace vlm::pack {
namespace {

using Bytes = std::vector<unsigned char>;

// The bytes item `index` makes: a length and content of its own.
Bytes itemBytes(std::size_t index) {
    const std::size_t length = (index * 7919) % 50000 + (index % 5 == 0 ? 0 : 1);
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(index * 31 + i * 7 + (i >> 9));
    return out;
}

// Puts the bytes in pieces of uneven sizes, now and then giving the other threads a turn.
void putInPieces(OrderedJobs::Item& item, const Bytes& bytes) {
    std::size_t at = 0, step = 1 + item.index() % 13;
    while (at < bytes.size()) {
        const std::size_t n = std::min(bytes.size() - at, step);
        item.put(bytes.data() + at, n);
        at += n;
        step = step * 3 % 9001 + 1;
        if (step % 7 == 0) std::this_thread::yield();
    }
}

// What the reader took: the bytes of each item, up to where it stopped.
struct Taken {
    std::vector<Bytes> items;
    bool stopped = false;
};

Taken readAll(OrderedJobs& jobs, std::atomic<std::size_t>* ended = nullptr) {
    Taken taken;
    taken.items.emplace_back();
    Bytes piece;
    for (;;) {
        const OrderedJobs::Next next = jobs.next(piece);
        if (next == OrderedJobs::Next::Stopped) {
            taken.stopped = true;
            taken.items.pop_back();
            return taken;
        }
        if (next == OrderedJobs::Next::End) {
            if (ended) ++*ended;
            taken.items.emplace_back();
            continue;
        }
        EXPECT_FALSE(piece.empty());
        taken.items.back().insert(taken.items.back().end(), piece.begin(), piece.end());
    }
}

OrderedJobs::Limits limits(std::size_t held, std::size_t piece, std::size_t ahead) {
    OrderedJobs::Limits l;
    l.heldBytes = held;
    l.pieceBytes = piece;
    l.itemsAhead = ahead;
    return l;
}

TEST(OrderedJobsTest, ItemsComeInTheirOrderWholeWhateverOrderTheyAreDoneIn) {
    for (unsigned workers : {1u, 2u, 4u, 8u}) {
        constexpr std::size_t kItems = 120;
        OrderedJobs jobs(
            kItems,
            [](OrderedJobs::Item& item) {
                // Later items are quicker, so that they finish before the earlier ones.
                if (item.index() % 4 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                putInPieces(item, itemBytes(item.index()));
                return true;
            },
            nullptr, limits(1u << 20, 4096, 64));
        ASSERT_EQ(jobs.start(workers), workers);
        const Taken taken = readAll(jobs);
        ASSERT_EQ(taken.items.size(), kItems) << workers << " workers";
        for (std::size_t i = 0; i < kItems; ++i)
            ASSERT_EQ(taken.items[i], itemBytes(i))
                << "item " << i << ", " << workers << " workers";
        EXPECT_TRUE(taken.stopped);
    }
}

TEST(OrderedJobsTest, BytesHeldForTheReaderStayWithinTheBound) {
    // Item 0 is slow and large; the others are quick and large, so the workers on them run
    // into the bound while the reader waits for item 0.
    constexpr std::size_t kHeld = 64 * 1024, kPiece = 4096;
    const Bytes large(300 * 1024, 0x5A);
    OrderedJobs jobs(
        24,
        [&](OrderedJobs::Item& item) {
            for (std::size_t at = 0; at < large.size(); at += kPiece) {
                if (item.index() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                item.put(large.data() + at, kPiece);
            }
            return true;
        },
        nullptr, limits(kHeld, kPiece, 1024));
    ASSERT_EQ(jobs.start(4), 4u);
    const Taken taken = readAll(jobs);
    ASSERT_EQ(taken.items.size(), 24u);
    for (const Bytes& b : taken.items) ASSERT_EQ(b, large);
    // At most one piece beyond the bound for the workers ahead, and one for the reader's item.
    EXPECT_LE(jobs.peakHeld(), kHeld + 2 * kPiece);
    EXPECT_GE(jobs.peakHeld(), kHeld) << "the workers never ran ahead";
}

TEST(OrderedJobsTest, ItemsBegunAheadOfTheReaderStayWithinTheBound) {
    constexpr std::size_t kAhead = 3;
    std::atomic<std::size_t> ended{0}, worst{0};
    OrderedJobs jobs(
        200,
        [&](OrderedJobs::Item& item) {
            // The reader may have moved on by one item that the count does not show yet.
            const std::size_t seen = ended.load();
            const std::size_t ahead = item.index() > seen ? item.index() - seen : 0;
            std::size_t w = worst.load();
            while (ahead > w && !worst.compare_exchange_weak(w, ahead)) {
            }
            const unsigned char byte = static_cast<unsigned char>(item.index());
            item.put(&byte, 1);
            return true;
        },
        nullptr, limits(1u << 20, 4096, kAhead));
    ASSERT_EQ(jobs.start(8), 8u);
    const Taken taken = readAll(jobs, &ended);
    ASSERT_EQ(taken.items.size(), 200u);
    EXPECT_LE(worst.load(), kAhead + 1);
}

TEST(OrderedJobsTest, AFailedItemIsTheLastTheReaderGetsAndTheWorkAfterItEnds) {
    constexpr std::size_t kFailing = 37;
    std::atomic<std::size_t> begunAfterFailure{0};
    std::atomic<bool> failedYet{false};
    OrderedJobs jobs(
        100,
        [&](OrderedJobs::Item& item) {
            if (failedYet && item.index() > kFailing) ++begunAfterFailure;
            if (item.index() == kFailing) {
                putInPieces(item, itemBytes(item.index()));
                failedYet = true;
                return false;
            }
            if (item.index() > kFailing) {
                // Works until told to stop: it must be told.
                const unsigned char byte = 1;
                while (!item.stopped()) {
                    item.put(&byte, 1);
                    std::this_thread::yield();
                }
                return false;
            }
            putInPieces(item, itemBytes(item.index()));
            return true;
        },
        nullptr, limits(256 * 1024, 4096, 1024));
    ASSERT_EQ(jobs.start(4), 4u);
    const Taken taken = readAll(jobs);
    EXPECT_TRUE(taken.stopped);
    // Items 0 to 36 whole, and whatever the failed one had handed over.
    ASSERT_EQ(taken.items.size(), kFailing + 1);
    for (std::size_t i = 0; i < kFailing; ++i) ASSERT_EQ(taken.items[i], itemBytes(i));
    // Once the failure was known, no item after it was begun but those already taken up.
    EXPECT_LE(begunAfterFailure.load(), 4u);
}

TEST(OrderedJobsTest, TheReaderStoppingEndsEveryWorkerAndNothingMoreComes) {
    std::atomic<int> running{0};
    {
        OrderedJobs jobs(
            1000,
            [&](OrderedJobs::Item& item) {
                ++running;
                const unsigned char byte = 2;
                // The items after the first ten never end on their own.
                for (std::size_t n = 0; item.index() >= 10 || n < 5000; ++n) {
                    if (item.stopped()) break;
                    item.put(&byte, 1);
                }
                --running;
                return true;
            },
            nullptr, limits(8192, 512, 1024));
        ASSERT_EQ(jobs.start(6), 6u);
        Bytes piece;
        std::size_t ends = 0;
        while (ends < 10) {
            const OrderedJobs::Next next = jobs.next(piece);
            ASSERT_NE(next, OrderedJobs::Next::Stopped);
            if (next == OrderedJobs::Next::End) ++ends;
        }
        jobs.stop();
        EXPECT_EQ(jobs.next(piece), OrderedJobs::Next::Stopped);
    } // the destructor waits for the workers
    EXPECT_EQ(running.load(), 0);
}

TEST(OrderedJobsTest, AnInterruptIsSeenByEveryItem) {
    std::atomic<bool> interrupted{false};
    std::atomic<std::size_t> begun{0};
    OrderedJobs jobs(
        50,
        [&](OrderedJobs::Item& item) {
            ++begun;
            const unsigned char byte = 3;
            while (!item.stopped()) item.put(&byte, 1);
            return false; // an interrupted item is not made
        },
        [&] { return interrupted.load(); }, limits(4096, 256, 1024));
    ASSERT_EQ(jobs.start(3), 3u);
    while (begun.load() < 3) std::this_thread::yield();
    interrupted = true;
    // Item 0 ends, unmade: the reader gets its End and then nothing more.
    Bytes piece;
    OrderedJobs::Next next;
    while ((next = jobs.next(piece)) == OrderedJobs::Next::Piece) {
    }
    EXPECT_EQ(next, OrderedJobs::Next::End);
    EXPECT_EQ(jobs.next(piece), OrderedJobs::Next::Stopped);
}

TEST(OrderedJobsTest, NoItemsNoWorkers) {
    OrderedJobs jobs(
        0, [](OrderedJobs::Item&) { return true; }, nullptr, limits(4096, 256, 4));
    EXPECT_EQ(jobs.start(4), 0u);
    Bytes piece;
    EXPECT_EQ(jobs.next(piece), OrderedJobs::Next::Stopped);
}

} // namespace
} // namespace vlm::pack
