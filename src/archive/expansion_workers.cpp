#include "archive/expansion_workers.h"

#include "archive/member_data.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vlm {

namespace {

// The interrupt point of a watched expansion: noted in its stretch, published, and the
// answer whether the job has been taken back.
bool notePoll(void* context, std::uint32_t count) {
    ExpansionJob& job = *static_cast<ExpansionJob*>(context);
    ++job.polls[std::min(stretchOf(count), job.polls.size() - 1)];
    job.reached.store(count, std::memory_order_release);
    return job.cancelled.load(std::memory_order_relaxed);
}

void expand(LzhufDecoder& decoder, MemberData& data, ExpansionJob& job) {
    if (job.cancelled.load(std::memory_order_relaxed)) return;
    decoder.blockSumFailed = 0;
    data.openMemory(job.data, job.dataBytes, job.dataPosition);
    resetInput(decoder, data);
    ExpandHooks hooks;
    hooks.poll = notePoll;
    hooks.context = &job;
    const ExpandHooks* used = job.watched ? &hooks : nullptr;
    if (job.output) {
        job.count = expandMember(decoder, job.size, *job.output, used);
    } else {
        NullSink nothing;
        job.count = expandMember(decoder, job.size, nothing, used);
    }
    checkFinalSum(decoder);
    job.sumsFailed = decoder.blockSumFailed != 0;
    job.storedSum = decoder.storedSum;
    job.dataRead = data.position();
    job.dataEnd = data.end();
    // What is still buffered is written here, on the worker; a write that fails leaves the
    // stream's error set for its close.
    if (job.output) job.output->flush();
}

} // namespace

void ExpansionJob::prepare() {
    polls.clear();
    if (watched) {
        // The count an expansion can reach: the size and a last match past it, and no more
        // than the data can give. Every symbol takes at least one bit, and a match of at
        // most 60 bytes at least nine (its position code begins with eight), so each
        // compressed byte gives at most 54 bytes (a size field far beyond the data needs
        // no room beyond that).
        const std::uint64_t bySize = std::uint64_t{size} + 64;
        const std::uint64_t byData = std::uint64_t{dataBytes} * 64 + kStretchBytes;
        const std::uint64_t reach = std::min({bySize, byData, std::uint64_t{0xFFFFFFFF}});
        polls.assign(stretchOf(static_cast<std::uint32_t>(reach)) + 2, 0);
    }
    reached.store(0, std::memory_order_relaxed);
    cancelled.store(false, std::memory_order_relaxed);
    count = 0;
    sumsFailed = true;
    storedSum = 0;
    dataRead = dataEnd = dataPosition;
    state = State::Idle;
}

ExpansionWorkers::ExpansionWorkers(unsigned jobs, void (*atStart)()) : atStart_(atStart) {
    for (unsigned i = 0; i < jobs; ++i) {
        auto worker = std::make_unique<Worker>();
        if (!allocateDecoder(worker->decoder)) break;
        Worker& w = *worker;
        try {
            w.thread = std::thread([this, &w] { work(w); });
        } catch (const std::system_error&) {
            releaseDecoder(w.decoder);
            break; // the system gives no more threads: those started do the work
        }
        workers_.push_back(std::move(worker));
    }
}

ExpansionWorkers::~ExpansionWorkers() {
    stop();
}

void ExpansionWorkers::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (ExpansionJob* job : queue_) job->state = ExpansionJob::State::Done;
        queue_.clear();
        for (auto& w : workers_)
            if (w->current) w->current->cancelled = true;
    }
    jobsReady_.notify_all();
    for (auto& w : workers_) {
        if (w->thread.joinable()) w->thread.join();
        releaseDecoder(w->decoder);
    }
    jobDone_.notify_all();
}

void ExpansionWorkers::submit(ExpansionJob& job, bool first) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            job.cancelled = true;
            job.state = ExpansionJob::State::Done;
            return;
        }
        job.state = ExpansionJob::State::Queued;
        job.urgent = first;
        if (first)
            queue_.push_front(&job);
        else
            queue_.push_back(&job);
    }
    jobsReady_.notify_one();
}

bool ExpansionWorkers::finished(ExpansionJob& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    return job.state == ExpansionJob::State::Done;
}

bool ExpansionWorkers::waitFor(ExpansionJob& job, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return jobDone_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return job.state == ExpansionJob::State::Done; });
}

void ExpansionWorkers::wait(ExpansionJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobDone_.wait(lock, [&] { return job.state == ExpansionJob::State::Done; });
}

void ExpansionWorkers::withdraw(ExpansionJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job.state == ExpansionJob::State::Idle) return;
    job.cancelled = true;
    const auto queued = std::find(queue_.begin(), queue_.end(), &job);
    if (queued != queue_.end()) {
        queue_.erase(queued);
        job.state = ExpansionJob::State::Done;
    }
    jobDone_.wait(lock, [&] { return job.state == ExpansionJob::State::Done; });
}

// The job whose turn has come first; otherwise the largest of those waiting, so that the
// large members are not the last ones left at the end of an archive, each on a worker of
// its own while the others wait.
ExpansionJob* ExpansionWorkers::takeNext() {
    auto chosen = queue_.begin();
    if (!(*chosen)->urgent) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if ((*it)->size > (*chosen)->size) chosen = it;
    }
    ExpansionJob* job = *chosen;
    queue_.erase(chosen);
    return job;
}

void ExpansionWorkers::work(Worker& worker) {
    if (atStart_) atStart_();
    MemberData data;
    for (;;) {
        ExpansionJob* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobsReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = takeNext();
            job->state = ExpansionJob::State::Running;
            worker.current = job;
        }
        expand(worker.decoder, data, *job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->state = ExpansionJob::State::Done;
            worker.current = nullptr;
        }
        jobDone_.notify_all();
    }
}

} // namespace vlm
