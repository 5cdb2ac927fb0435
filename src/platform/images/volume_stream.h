// A stream over a file of a FAT volume read in place: the bytes of the file reach the
// stream's buffer straight from the volume's sectors.
#pragma once

#include "platform/images/fat_volume.h"
#include "platform/stream.h"

#include <functional>
#include <memory>
#include <string>

namespace vlm::images {

// The body of such a stream. The volume stays while the stream reads, whatever its owner
// does meanwhile. A read that fails is reported to `onFailure` with the reason: true reads
// again, false fails the read.
class VolumeFileBody : public StreamBody {
  public:
    using Failure = std::function<bool(const std::string& why)>;
    VolumeFileBody(std::shared_ptr<fat::FatVolume> volume, fat::VolumeFile file, Failure onFailure);

    long long size() const override { return file_.size(); }
    long long readAt(long long offset, unsigned char* out, std::size_t count) override;

  private:
    std::shared_ptr<fat::FatVolume> volume_;
    fat::VolumeFile file_;
    Failure onFailure_;
};

// Opens a file of a volume for reading as a stream (mode "rb" or "rt"). Null with the
// refusal when the file cannot be read (a broken chain); null with `outcome` passing when
// the stream's own storage could not be had.
Stream* openVolumeFile(const std::shared_ptr<fat::FatVolume>& volume, const fat::Node& file,
                       const char* mode, VolumeFileBody::Failure onFailure, Outcome& outcome);

} // namespace vlm::images
