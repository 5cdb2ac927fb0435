// The worker threads of an installation with several jobs: each expands members read ahead
// by the main thread, from their compressed bytes in memory into their temporary files,
// with a decoder of its own. A worker touches nothing but its job: the bytes, the member's
// output stream (opened by the main thread, written by this worker alone until the job is
// done) and the job's record of where the expansion stood at each of its interrupt points,
// from which the main thread shows the member's progress and looks at the input as the
// expansion on the main thread would have. The screen, the keyboard, the mouse, the file
// services and the allocations the installer lets fail stay on the main thread.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "install/member_reading.h"
#include "platform/stream.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vlm {

// The output counts of a member fall in stretches of kProgressStep bytes: the stretch of an
// interrupt point at output count `count` holds the count 0 and those up to 4096 for the
// first, those above 4096k and up to 4096(k + 1) for stretch k. Before the interrupt points
// of stretch k the expansion has shown k blocks after the first one (each block follows the
// symbol that takes the count past a multiple of 4096), and after them block k + 1.
constexpr std::size_t stretchOf(std::uint32_t count) {
    return count == 0 ? 0 : (count - 1) / kProgressStep;
}
// The progress blocks an expansion that wrote `count` bytes shows after the first one.
constexpr std::uint32_t blocksAfter(std::uint32_t count) {
    return static_cast<std::uint32_t>(stretchOf(count));
}

// One member for a worker. The main thread fills in the first part, hands the job over
// (submit) and reads the results once the job is done (finished); `polls` and `reached` it
// may read while the job runs, as far as `reached` says they are complete.
struct ExpansionJob {
    MemberRecord record;                 // the member's size and where its data began
    const unsigned char* data = nullptr; // its compressed bytes
    std::size_t dataBytes = 0;
    Stream* output = nullptr; // its temporary file, open for writing
    // Interrupt points met in each stretch (at most 33), sized for the member by prepare().
    std::vector<std::uint8_t> polls;
    // The output count at the last interrupt point met: every stretch that ends below it
    // is complete in `polls`.
    std::atomic<std::uint32_t> reached{0};
    // Set to end the expansion at its next interrupt point.
    std::atomic<bool> cancelled{false};

    // The verdict on the data; a write that failed stays noted in the output stream.
    DataCheck check;

    // Sizes `polls` for the member and clears the rest (data and dataBytes given).
    void prepare();

    enum class State { Idle, Queued, Running, Done };
    State state = State::Idle; // under the workers' lock
};

class ExpansionWorkers {
  public:
    // Starts up to `jobs` workers, each with a decoder whose storage is allocated here;
    // fewer when storage or threads cannot be had (count() says how many).
    explicit ExpansionWorkers(unsigned jobs);
    // Stops the work and waits for the workers to end.
    ~ExpansionWorkers();
    ExpansionWorkers(const ExpansionWorkers&) = delete;
    ExpansionWorkers& operator=(const ExpansionWorkers&) = delete;

    unsigned count() const { return static_cast<unsigned>(workers_.size()); }

    // Hands a job to the workers: after the others, or (first) before every job not begun.
    void submit(ExpansionJob& job, bool first = false);
    // True once the job is done; its results may be read then.
    bool finished(ExpansionJob& job);
    // Waits until the job is done or about `ms` milliseconds have passed; true when done.
    bool waitFor(ExpansionJob& job, int ms);
    // Takes a job back: one not begun is never begun, one being expanded ends at its next
    // interrupt point. Returns once no worker holds it; its results mean nothing.
    void withdraw(ExpansionJob& job);
    // Ends every job and every worker, and waits for them: nothing is written after it.
    void stop();

  private:
    struct Worker {
        LzhufDecoder decoder;
        std::thread thread;
        ExpansionJob* current = nullptr; // the job being expanded, under the lock
    };

    void work(Worker& worker);

    std::mutex mutex_;
    std::condition_variable jobsReady_; // a job was handed over, or the work stops
    std::condition_variable jobDone_;   // a job is done
    std::deque<ExpansionJob*> queue_;   // jobs not begun, in the order to begin them
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace vlm
