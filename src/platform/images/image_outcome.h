// How reading or changing a disk image, or a part of one, went: done, or refused with the
// kind of refusal and a short reason for the user ("a cluster chain loops").
#pragma once

#include <string>
#include <utility>

namespace vlm::images {

enum class Refusal {
    None,        // it was read
    Unreadable,  // the host file cannot be read (missing, no regular file, a read error)
    Unsupported, // a kind of image this program does not read (GPT, compressed, no such partition)
    NotFat,      // its sectors hold no FAT12 or FAT16 file system
    Damaged,     // a FAT12 or FAT16 file system whose structures are damaged
    // Refusals of a change:
    ReadOnly, // the disk takes no writes (a source image, a kind that is not written, no work copy)
    NoRoom,   // no free cluster, or a directory that cannot grow (the root's fixed entries)
    Failed,   // the host would not write the work copy (an error of its disk)
};

struct Outcome {
    Refusal refusal = Refusal::None;
    std::string why;
    explicit operator bool() const { return refusal == Refusal::None; }
};

inline Outcome refused(Refusal kind, std::string why) {
    return Outcome{kind, std::move(why)};
}

} // namespace vlm::images
