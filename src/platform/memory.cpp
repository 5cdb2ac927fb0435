#include "platform/memory.h"

#include <cstdlib>

namespace vlm {

namespace {
long allocationsLeft = -1;
}

void* allocate(std::size_t bytes) {
    if (allocationsLeft == 0) return nullptr;
    if (allocationsLeft > 0) --allocationsLeft;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void release(void* p) {
    std::free(p);
}

void failAllocationsAfter(long count) {
    allocationsLeft = count;
}

} // namespace vlm
