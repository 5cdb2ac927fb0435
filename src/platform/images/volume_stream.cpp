#include "platform/images/volume_stream.h"

#include <cerrno>
#include <utility>

namespace vlm::images {

namespace {

// The sharing rule compares open files by device and number: a file of an image has a
// device number no host device has, and its first cluster.
constexpr unsigned long long kImageDevice = ~0ULL;

} // namespace

VolumeFileBody::VolumeFileBody(std::shared_ptr<fat::FatVolume> volume, fat::VolumeFile file,
                               Failure onFailure)
    : volume_(std::move(volume)), file_(std::move(file)), onFailure_(std::move(onFailure)) {}

long long VolumeFileBody::readAt(long long offset, unsigned char* out, std::size_t count) {
    for (;;) {
        std::size_t got = 0;
        const Outcome o = file_.read(static_cast<std::uint64_t>(offset), count, out, got);
        if (o) return static_cast<long long>(got);
        if (!onFailure_ || !onFailure_(o.why)) {
            errno = EIO;
            return -1;
        }
    }
}

Stream* openVolumeFile(const std::shared_ptr<fat::FatVolume>& volume, const fat::Node& file,
                       const char* mode, VolumeFileBody::Failure onFailure, Outcome& outcome) {
    fat::VolumeFile opened;
    outcome = volume->openFile(file, opened);
    if (!outcome) return nullptr;
    auto* body = new VolumeFileBody(volume, std::move(opened), std::move(onFailure));
    body->device = kImageDevice;
    body->inode = file.firstCluster;
    int hostError = 0;
    return Stream::openBody(body, mode, &hostError);
}

} // namespace vlm::images
