// Private to the DOS layer: the drive table, path resolution under a folder disk and the
// retry loop around the critical-error handler.
#pragma once

#include "platform/dos/dos.h"
#include "platform/dos/dos_image_disk.h"

#include <memory>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace vlm::dos::detail {

struct Drive {
    std::vector<std::string> disks; // absolute host directories or image files; empty when unmapped
    std::size_t disk = 0;           // the disk now in the drive
    // For the default C:, the existing host directory below which the missing folders of
    // the disk are made when first needed ("" for every other drive).
    std::string createBelow;
    long long capacity = -1;      // VLMSETUP_DRIVE_SIZE_<L>, or -1
    std::vector<std::string> cwd; // current directory, DOS names (code page 437)
    // The back ends of the disks that are image files, made when each is first in the
    // drive and kept while the drive table stands (a search or an open file may hold one).
    std::vector<std::unique_ptr<ImageDisk>> images;
};

// The drive of a number (1 = A), or nullptr when it is out of range or unmapped.
Drive* drive(int number);

// The host directory of the folder disk in the drive, after making the default directory of
// a drive that is created on demand. Empty when unmapped.
std::string attach(int number);

// The back end of the image now in the drive, made when first needed; null when the disk
// in the drive is no image file (a folder, or nothing there).
ImageDisk* imageDisk(int number);
// The back end of the image in the drive when one has been made for the disk now in it,
// without looking at the file; null otherwise.
ImageDisk* madeImageDisk(int number);

// Outcome of reaching a DOS path on the host.
enum class Reach {
    Ok,      // host is the file's host path (it may not exist yet)
    Invalid, // unmapped drive, or a malformed path (a component that names nothing)
    NoDisk,  // the drive's directory is missing
    Refused, // the path would leave the drive (a symlink pointing outside)
};

struct Target {
    int drive = 0;
    std::string host;
    std::string root;         // host directory of the disk in the drive
    std::string leaf;         // last component as resolved ("" for the root)
    bool leafExists = false;  // the last component names an existing entry
    bool throughLink = false; // an existing component is a symlink (leading inside the drive)
};

// Splits off the drive ("X:" or the current drive) and resolves the rest on its folder.
Reach locate(const std::string& dosPath, Target& out);

// The drive of a DOS path and its names from the drive's root, each read as DOS reads a
// component, "." and ".." taken by name (never above the root), a relative path from the
// drive's current directory. False when the drive is not mapped or a component names
// nothing.
bool dosNames(const std::string& dosPath, int& drive, std::vector<std::string>& names);

// True when the host entry at `hostPath` is a symlink whose target lies outside the
// real directory `rootReal` (or cannot be resolved).
bool escapes(const std::string& hostPath, const std::string& rootReal);
// The same for an entry whose own status (lstat) is `st`.
bool linkEscapes(const std::string& hostPath, const struct stat& st, const std::string& rootReal);
// realpath as a string; "" when it fails.
std::string realPath(const std::string& path);
// True when `path` is `dir` or lies under it (both canonical).
bool within(const std::string& path, const std::string& dir);

// Asks the installed handler about a critical error; true when the answer is Retry. For a
// disk that is an image, `disk` and `why` name it and the reason.
bool retryAfter(CriticalKind kind, int drive, const std::string& disk = {},
                const std::string& why = {});
// True when a host error means the disk refused a create or write.
bool writeRefused(int hostError);

// Reaches a DOS path, asking the handler while the disk is missing. Returns Ok, or the
// reason for failing once the handler gave up.
Reach reach(const std::string& dosPath, Target& out);

// Bytes held by the regular files under a host directory (symlinks not followed).
long long usedBytes(const std::string& root);
// Bytes that may still be written to a drive of set capacity; -1 when it has none.
long long capacityLeft(int drive);

} // namespace vlm::dos::detail
