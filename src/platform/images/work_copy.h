// The work copy of a disk image that the program writes. Every change goes to a copy beside
// the image, never to the image itself; at the end of a completed run the copy takes the
// image's place in one rename (commit), so that at every moment the image file is either as
// it was or the complete result. At every other end the copy is removed (discard), also by
// a signal handler, and the image stays byte for byte as it was.
//
// The copy of IMAGE is "IMAGE.vlmsetup-work" beside the file that the image's name leads to
// (a symbolic link is followed: the file is replaced, not the link). It is a reflink where
// the host's file system offers one, else a copy that keeps the image's holes, with the
// image's permissions. While it exists the image is locked (flock), so that a second run on
// the same image refuses to write it; a copy found there once the lock is had was left by a
// run that was killed outright, and gives way to the new one.
#pragma once

#include "platform/images/sector_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vlm::images {

class WorkCopy {
  public:
    // The work copy of the image open as `fd` (for reading) at `path`; the descriptor stays
    // the caller's. One object stands for one file, shared by every source over it (two
    // partitions of one hard-disk image): another call for the same file gives the same.
    static std::shared_ptr<WorkCopy> of(int fd, const std::string& path);
    // The name of the work copy of the image at `path` ("" when the path leads nowhere).
    static std::string copyPathOf(const std::string& path);

    ~WorkCopy();
    WorkCopy(const WorkCopy&) = delete;
    WorkCopy& operator=(const WorkCopy&) = delete;

    // The descriptor that reads go to: the copy once it is made, the image before.
    int readDescriptor() const { return reading_.load(std::memory_order_acquire); }
    // Makes the copy, once: true when it is there (or was made before); false with the
    // reason when the image cannot be written (read-only, locked by another run, no room
    // beside it, replaced since it was read, given up).
    bool prepare(std::string& why);
    // Writes bytes at an offset of the copy (made first when it is not there yet).
    bool write(std::uint64_t offset, const unsigned char* data, std::size_t count,
               std::string& why);
    bool sync(std::string& why);
    // True once the changes were given up (discard, or a commit that failed).
    bool givenUp() const;
    // True while there is a copy holding changes that are not in the image yet.
    bool pending() const;
    // Puts the copy in the image's place (nothing to do without one): the copy is put on
    // its disk, renamed over the image, and the directory put on its disk. False with the
    // reason when that failed; the copy is then discarded and the image is as it was.
    bool commit(std::string& why);
    // Removes the copy; the image is as it was. Later writes are refused.
    void discard();
    // The host path of the image (its real file).
    const std::string& imagePath() const { return real_; }

  private:
    WorkCopy(int fd, std::string real);
    bool makeCopy(std::string& why);
    void dropCopy();

    mutable std::mutex mutex_;
    int image_ = -1;               // the image, read-only
    int copy_ = -1;                // the work copy, once made
    std::atomic<int> reading_{-1}; // image_ or copy_
    std::string real_, copyPath_;
    int slot_ = -1; // the copy's place in the table of the signal handlers
    bool locked_ = false;
    bool givenUp_ = false;
};

// For a signal handler (async-signal-safe): removes every work copy there is now.
void removeWorkCopiesInHandler();

// A run of whole sectors of an image that is written through its work copy: the whole of a
// raw image, or one partition of a hard-disk image.
class WorkCopySource : public SectorSource {
  public:
    WorkCopySource(std::shared_ptr<WorkCopy> work, std::uint64_t firstByte, std::uint64_t sectors,
                   std::uint32_t sectorBytes, std::string kind);

    std::uint32_t sectorBytes() const override { return sectorBytes_; }
    std::uint64_t sectorCount() const override { return sectors_; }
    bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
              std::string& why) override;
    bool writable() const override { return true; }
    bool beginWrites(std::string& why) override { return work_->prepare(why); }
    bool write(std::uint64_t first, std::uint32_t count, const unsigned char* in,
               std::string& why) override;
    bool sync(std::string& why) override { return work_->sync(why); }
    std::string kind() const override { return kind_; }
    const std::shared_ptr<WorkCopy>& work() const { return work_; }

  private:
    std::shared_ptr<WorkCopy> work_;
    std::uint64_t firstByte_;
    std::uint64_t sectors_;
    std::uint32_t sectorBytes_;
    std::string kind_;
};

} // namespace vlm::images
