// When disks may change: only while the program asks for one. Changes asked for at any
// other moment by the script's `disk` command wait for that moment; the disk-change key is
// refused there instead.
#include "platform/dos/dos.h"

#include <vector>

namespace vlm::dos {

namespace {

constexpr int kLastDrive = 26; // Z:
int requests = 0;
std::vector<int> held; // disk indexes (-1: the next disk) in the order asked for

void change(int index) {
    if (index < 0) {
        insertNextDisks();
        return;
    }
    for (int number = 1; number <= kLastDrive; ++number)
        if (diskCount(number) > 1 && index < diskCount(number)) insertDisk(number, index);
}

} // namespace

DiskRequest::DiskRequest() {
    ++requests;
    std::vector<int> waiting;
    waiting.swap(held);
    for (const int index : waiting) change(index);
}

DiskRequest::~DiskRequest() {
    --requests;
}

bool diskRequested() {
    return requests > 0;
}

bool diskChangeKey() {
    if (!diskRequested()) return false;
    insertNextDisks();
    return true;
}

void diskWhenAsked(int index) {
    if (diskRequested())
        change(index);
    else
        held.push_back(index);
}

} // namespace vlm::dos
