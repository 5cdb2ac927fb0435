// A stream over a file of a FAT volume: the bytes of the file reach the stream's buffer
// straight from the volume's sectors, and, for a file opened for writing, go back to them.
#pragma once

#include "platform/images/fat_volume.h"
#include "platform/stream.h"

#include <functional>
#include <memory>
#include <string>

namespace vlm::images {

// The body of such a stream. The volume stays while the stream is open, whatever its owner
// does meanwhile. A read that fails is reported to `onFailure` with the reason: true reads
// again, false fails the read. Writes ask nothing (they may come from a thread of their
// own): one that fails fails with errno set, ENOSPC for a full disk.
class VolumeFileBody : public StreamBody {
  public:
    using Failure = std::function<bool(const std::string& why)>;
    // The date and time a file written to is stamped with when it closes.
    using Clock = std::function<fat::Stamp()>;
    VolumeFileBody(std::shared_ptr<fat::FatVolume> volume, fat::VolumeFile file, Failure onFailure,
                   Clock clock);
    ~VolumeFileBody() override;

    long long size() const override { return file_.size(); }
    long long readAt(long long offset, unsigned char* out, std::size_t count) override;
    long long writeAt(long long offset, const unsigned char* in, std::size_t count) override;
    int finish() override;

  private:
    std::shared_ptr<fat::FatVolume> volume_;
    fat::VolumeFile file_;
    Failure onFailure_;
    Clock clock_;
};

// The numbers a stream over a file of the volume has for the sharing rule
// (Stream::openForReading): a device number no host device has, and the file's serial.
unsigned long long streamDevice(const fat::FatVolume& volume);
// True when some stream of the program reads the file.
bool openForReading(const fat::FatVolume& volume, const fat::Node& file);

// Opens a file of a volume as a stream. Mode "rb" or "rt" reads it; a mode that writes
// ("wb", "r+b", ...) writes the file, which the caller opened with openForWriting (a new
// file made by createFile first for "w"). Null with the refusal when the file cannot be
// read (a broken chain) or written; null with `outcome` passing when the stream's own
// storage could not be had.
Stream* openVolumeFile(const std::shared_ptr<fat::FatVolume>& volume, const fat::Node& file,
                       const char* mode, VolumeFileBody::Failure onFailure,
                       VolumeFileBody::Clock clock, Outcome& outcome);

} // namespace vlm::images
