// The one allocation point for every allocation the installer lets fail.
// Tests can make allocations fail to reach the out-of-memory paths.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace vlm {

// Returns storage of the given size, or nullptr when memory is exhausted
// (or a test has asked for failures).
void* allocate(std::size_t bytes);
// Gives storage from allocate back; nullptr is ignored.
void release(void* p);

// Builds a T in storage from allocate; nullptr when that fails.
template <class T, class... Args> T* create(Args&&... args) {
    void* p = allocate(sizeof(T));
    if (!p) return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

// Destroys an object made by create.
template <class T> void destroy(T* object) {
    if (!object) return;
    object->~T();
    release(object);
}

// Test control: after `count` more successful allocations the next `failures` allocations
// fail (every one with a negative `failures`), and the later ones succeed again; a negative
// count lets every allocation succeed again (the default).
void failAllocationsAfter(long count, long failures = -1);
// True while failures asked for by failAllocationsAfter have not all happened yet.
bool allocationFailuresPending();

// The same control for a whole run of the program: VLMSETUP_FAIL_ALLOCATION=N lets the
// first N allocations succeed and fails every later one. Unset, or not a count: no effect.
void failAllocationsAsConfigured();

} // namespace vlm
