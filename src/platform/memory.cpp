#include "platform/memory.h"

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
        allocationsLeft = -1;
    } else if (allocationsLeft > 0) {
        --allocationsLeft;
    }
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

} // namespace vlm
