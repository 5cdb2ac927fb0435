// Worker threads that expand members, each with a decoder of its own, from their compressed
// bytes held in memory by the thread that hands them over: into an output stream opened for
// them (written by that worker alone until the job is done), or into nothing (a test of the
// data). The installer expands ahead with them, vlmpack tests and extracts. A worker touches
// nothing but its job; the stream's opening and closing, the file services, the screen and
// every allocation that may be made to fail stay with the thread that hands the jobs over.
//
// A job may also keep a record of where its expansion stood at each interrupt point of the
// decoder (one every 128 bytes of output), counted in stretches of 4096 bytes of output, as
// it goes: from it the installer shows a member's progress and looks at the input just as an
// expansion on its own thread would have done.
#pragma once

#include "archive/lzhuf.h"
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

// The output of an expansion is counted in stretches of this many bytes: the stretch of an
// interrupt point at output count `count` is stretchOf(count), which holds the count 0 and
// those up to 4096 for the first, those above 4096k and up to 4096(k + 1) for stretch k.
constexpr std::uint32_t kStretchBytes = 4096;
constexpr std::size_t stretchOf(std::uint32_t count) {
    return count == 0 ? 0 : (count - 1) / kStretchBytes;
}

// One member for a worker. The thread that hands it over fills in the first part, then
// submits it, and reads the results once finished() says so; `polls` and `reached` it may
// read while the job runs, as far as `reached` says they are complete.
struct ExpansionJob {
    const unsigned char* data = nullptr; // the member's compressed bytes
    std::size_t dataBytes = 0;
    long long dataPosition = 0; // where they begin in the archive
    std::uint32_t size = 0;     // the member's size field (not 0)
    Stream* output = nullptr;   // null: expanded into nothing
    // Watched: the interrupt points are recorded, and the job can be taken back in the
    // middle of its expansion (at the cost of the decoder's hooks).
    bool watched = false;

    // Interrupt points met in each stretch of output (at most 33), sized by prepare() when
    // watched: every stretch below stretchOf(reached) is complete.
    std::vector<std::uint8_t> polls;
    std::atomic<std::uint32_t> reached{0};
    std::atomic<bool> cancelled{false};

    // The results.
    std::uint32_t count = 0;     // bytes written (at least the size when the data was whole)
    bool sumsFailed = true;      // a sum failed, or the data ended early
    std::uint32_t storedSum = 0; // the final sum as read
    long long dataRead = 0;      // the archive position after the final sum
    long long dataEnd = 0;       // the end of the data the bytes held

    // Sets the job up for another expansion (the first part given).
    void prepare();

    enum class State { Idle, Queued, Running, Done };
    State state = State::Idle; // under the workers' lock
    bool urgent = false;       // handed over first: begun before any other
};

class ExpansionWorkers {
  public:
    // Starts up to `jobs` workers, each with a decoder whose storage is allocated here;
    // fewer when storage or threads cannot be had (count() says how many). Each worker
    // calls `atStart` first, when given (the program keeps its signals from the workers so).
    explicit ExpansionWorkers(unsigned jobs, void (*atStart)() = nullptr);
    // Stops the work and waits for the workers to end.
    ~ExpansionWorkers();
    ExpansionWorkers(const ExpansionWorkers&) = delete;
    ExpansionWorkers& operator=(const ExpansionWorkers&) = delete;

    unsigned count() const { return static_cast<unsigned>(workers_.size()); }

    // Hands a job to the workers: before every job not begun (first), or else among the
    // others, which are begun largest first.
    void submit(ExpansionJob& job, bool first = false);
    // True once the job is done; its results may be read then.
    bool finished(ExpansionJob& job);
    // Waits until the job is done, or (with a time) until about `ms` milliseconds have
    // passed; true when done.
    bool waitFor(ExpansionJob& job, int ms);
    void wait(ExpansionJob& job);
    // Takes a job back: one not begun is never begun, a watched one being expanded ends at
    // its next interrupt point. Returns once no worker holds it; its results mean nothing.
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
    ExpansionJob* takeNext();

    void (*atStart_)();

    std::mutex mutex_;
    std::condition_variable jobsReady_; // a job was handed over, or the work stops
    std::condition_variable jobDone_;   // a job is done
    std::deque<ExpansionJob*> queue_;   // jobs not begun, in the order to begin them
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace vlm
