/*
 * Settles how many jobs may run at once. The scheduler's affinity mask gives the core count, and a
 * number in the environment overrides the capped default if it passes a digit-by-digit check.
 */
#include "platform/jobs.h"

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <thread>

namespace vlm {

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned expansionJobs(std::string* problem) {
    const unsigned fallback = std::min(usableCores(), kDefaultJobsCap);
    const char* text = std::getenv("VLMSETUP_JOBS");
    if (!text || !*text) return fallback;
    unsigned long value = 0;
    const char* c = text;
    // Stopping once value passes the maximum keeps long input from overflowing: "9999" stops at 99
    // with digits left, "65" is read whole, and the test below refuses both.
    for (; *c >= '0' && *c <= '9' && value <= kMaxExpansionJobs; ++c)
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    if (*c == '\0' && value >= 1 && value <= kMaxExpansionJobs) return static_cast<unsigned>(value);
    if (problem)
        *problem = std::string("VLMSETUP_JOBS=") + text +
                   " is not a count of jobs: give the number of members to expand at once, 1 to " +
                   std::to_string(kMaxExpansionJobs) + " (1: one after another).";
    return fallback;
}

} // namespace vlm
