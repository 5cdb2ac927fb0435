// Private to the DOS layer: the back end of a disk that is an image file. Its FAT volume is
// read in place (nothing of it is copied to the host) and looked at anew at every look at
// the disk: an image replaced or written since is read again, as a folder disk is always
// seen as it is now. An image that cannot be read is a disk that is not in the drive, and
// the critical-error question names it with the reason; a file of it that cannot be read
// (a broken chain, a sector that cannot be read) is a read fault, named in the same way.
//
// A disk of a drive that writes its disk (a hard disk: the one disk of a drive from C: on)
// is written by the DOS services as DOS writes a disk: 8.3 names, both allocation tables,
// dates and times, the read-only attribute as access denied, a file open for reading
// neither created over nor removed. The changes go to the image's work copy (images/work_copy.h), which takes the
// image's place only when commit() is called at the end of a completed run; until then the
// disk stays on that copy and is not read again. Every other disk is read-only: a change is
// refused as by a write-protected disk, the question naming the reason.
#pragma once

#include "platform/dos/dos_disk.h"
#include "platform/images/fat_volume.h"
#include "platform/images/image_open.h"

#include <memory>
#include <string>
#include <vector>

namespace vlm::dos::detail {

class ImageDisk : public Disk {
  public:
    // `writes`: the drive writes its disk.
    ImageDisk(images::ImageName name, bool writes);
    ~ImageDisk() override;

    Stream* openFile(const std::string& dosPath, const char* mode, bool createNew,
                     int* error) override;
    int removeFile(const std::string& dosPath, int* error) override;
    int renameFile(const std::string& from, const std::string& to) override;
    int replaceFile(const std::string& from, const std::string& to, int* error) override;
    int makeDirectory(const std::string& dosPath) override;
    bool throughLink(const std::string&) override { return false; }
    FilePlace filePlace(const std::string& dosPath, std::string* linkPath) override;
    int getFileTime(const std::string& dosPath, DateTime& out) override;
    int setFileTime(const std::string& dosPath, const DateTime& when) override;
    int findFirst(const std::string& dirPart, const std::string& namePart, unsigned attrib,
                  FindData& data) override;
    int findNext(FindData& data) override;
    // A look at the image: read again when the file is another than the one read, or when
    // the last reading failed for the host's reasons (a refusal for what the bytes hold
    // stands until the file changes). A disk with changes not yet in its image stays as
    // it is.
    bool present(int drive) override;
    std::uint32_t freeBytes(int drive) override;
    long clusterSize(int drive) override;

    // The image's host path, and why it could not be read at the last look.
    const std::string& path() const { return name_.path; }
    const std::string& why() const { return outcome_.why; }
    // The disk leaves the drive: the volume is let go (open files keep theirs).
    void takeOut();
    // True while the disk has changes that are not in its image yet.
    bool pending() const;
    // Puts the changes of the tables on the work copy; then puts the copy in the image's
    // place (two disks on one image file, two partitions, share one copy: every disk is
    // flushed before the copy goes). False with the reason; the image is then as it was.
    bool flush(std::string& why);
    bool commit(std::string& why);
    // Gives the changes up: the image is as it was.
    void discard();

  private:
    // What a path leads to on the volume.
    struct Place {
        int drive = 0;
        std::vector<std::string> names;
        images::fat::Node node;    // the entry, when `exists`
        images::fat::Node parent;  // its directory, when `parentExists`
        bool exists = false;       // the whole path names an entry
        bool parentExists = false; // every name but the last does, and is a directory
    };
    enum class Found { Ok, Invalid, NoDisk, Fault };
    // Resolves a path on the disk, asking the handler while the image cannot be read or a
    // directory on the way cannot be read.
    Found locate(const std::string& dosPath, Place& out);
    // True once the image reads; asks the handler (no disk) while it does not. False when
    // the handler gave up.
    bool reachable(int drive);
    // Asks about a read fault of what `what` names; true for Retry.
    bool retryFault(int drive, const std::string& what, const std::string& why);
    // Asks about a change that the disk refused (why); true for Retry.
    bool retryChange(int drive, const std::string& why);
    // Whether the disk takes changes now; false with the reason.
    bool changeable(std::string& why);
    // The answer to a refused change: true to try it again (the handler said Retry for a
    // disk that refuses, a read fault); otherwise *code gets the DOS code of the failure.
    bool refusedChange(int drive, const images::Outcome& outcome, int& code,
                       const std::string& what = {});
    // The date and time now, as a directory entry holds them.
    static images::fat::Stamp now();
    // The file of a place is open: for reading by a stream, or for writing.
    bool inUse(const images::fat::Node& node) const;
    // What tells this reading of the image from the next one.
    const std::string& token() const;
    // The name shown with the question: the image file's name (and partition).
    std::string shownName() const;

    images::ImageName name_;
    bool writes_ = false;
    std::shared_ptr<images::fat::FatVolume> volume_;
    std::shared_ptr<images::WorkCopy> work_; // the changes' copy, for a disk that is written
    std::string readOnlyWhy_;                // why a disk that is written takes no changes
    images::FileIdentity identity_;
    images::Outcome outcome_;
    bool read_ = false;
    unsigned long long readings_ = 0;
    std::string token_;
};

} // namespace vlm::dos::detail
