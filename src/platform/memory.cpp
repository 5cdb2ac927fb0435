/*
 * Wraps malloc and free with a countdown that can make chosen allocations fail. Two shared
 * counters drive it: the first runs down over successes, then the second over failures.
 */
#include "platform/memory.h"

#include <cerrno>
#include <cstdlib>

namespace vlm {

namespace {
// Successful allocations before the failures begin (-1: none are asked for), and how many
// fail then (-1: all of them).
long allocationsLeft = -1;
long failuresLeft = -1;
} // namespace

void* allocate(std::size_t bytes) {
    if (allocationsLeft == 0) {
        if (failuresLeft != 0) {
            if (failuresLeft > 0) --failuresLeft;
            return nullptr;
        }
        // With count 2 and failures 1, the third call fails and the fourth gets here: the control
        // switches itself off and the call goes on to malloc.
        allocationsLeft = -1;
    } else if (allocationsLeft > 0) {
        --allocationsLeft;
    }
    // malloc(0) may return null, which a caller would take for exhausted memory.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void release(void* p) {
    std::free(p);
}

void failAllocationsAfter(long count, long failures) {
    allocationsLeft = count < 0 ? -1 : count;
    failuresLeft = failures < 0 ? -1 : failures;
}

bool allocationFailuresPending() {
    return allocationsLeft > 0 || (allocationsLeft == 0 && failuresLeft != 0);
}

void failAllocationsAsConfigured() {
    const char* text = std::getenv("VLMSETUP_FAIL_ALLOCATION");
    if (!text || !*text) return;
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    if (errno == 0 && *end == '\0' && count >= 0) failAllocationsAfter(count);
}

} // namespace vlm
