/*
 * Lets a Stream work on a file inside a FAT volume. openVolumeFile opens the file, wraps it in a
 * VolumeFileBody and hands that to Stream; reads then go through the VolumeFile, writes and
 * closing through the volume, and failures become -1 with errno set.
 */
#include "platform/images/volume_stream.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace vlm::images {

VolumeFileBody::VolumeFileBody(std::shared_ptr<fat::FatVolume> volume, fat::VolumeFile file,
                               Failure onFailure, Clock clock)
    : volume_(std::move(volume)), file_(std::move(file)), onFailure_(std::move(onFailure)),
      clock_(std::move(clock)) {}

VolumeFileBody::~VolumeFileBody() {
    // A stream dropped without closing still gives its entry the file as written.
    if (file_.writing()) finish();
}

long long VolumeFileBody::readAt(long long offset, unsigned char* out, std::size_t count) {
    // Each turn asks for the whole range again from the same offset. Without a callback the first
    // failure is final.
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

long long VolumeFileBody::writeAt(long long offset, const unsigned char* in, std::size_t count) {
    if (!file_.writing()) {
        errno = EBADF;
        return -1;
    }
    std::size_t done = 0;
    const Outcome o = volume_->write(file_, static_cast<std::uint64_t>(offset), in, count, done);
    // A write that fails part of the way still returns the bytes it got done; errno is set only
    // when there are none.
    if (done > 0 || o) return static_cast<long long>(done);
    errno = o.refusal == Refusal::NoRoom ? ENOSPC : EIO;
    return -1;
}

int VolumeFileBody::finish() {
    if (!file_.writing()) return 0;
    // Without a clock the file is closed with a default Stamp.
    const Outcome o = volume_->close(file_, clock_ ? clock_() : fat::Stamp{});
    if (o) return 0;
    errno = EIO;
    return -1;
}

unsigned long long streamDevice(const fat::FatVolume& volume) {
    // Counts down from the largest value, so volumes with different ids get different numbers.
    return ~0ULL - volume.id();
}

bool openForReading(const fat::FatVolume& volume, const fat::Node& file) {
    return Stream::openForReading(streamDevice(volume), file.serial);
}

Stream* openVolumeFile(const std::shared_ptr<fat::FatVolume>& volume, const fat::Node& file,
                       const char* mode, VolumeFileBody::Failure onFailure,
                       VolumeFileBody::Clock clock, Outcome& outcome) {
    const bool writes = mode[0] == 'w' || std::strchr(mode, '+') != nullptr;
    fat::VolumeFile opened;
    outcome = writes ? volume->openForWriting(file, opened) : volume->openFile(file, opened);
    if (!outcome) return nullptr;
    auto* body =
        new VolumeFileBody(volume, std::move(opened), std::move(onFailure), std::move(clock));
    // openForReading looks for this same pair, so both places must build it alike.
    body->device = streamDevice(*volume);
    body->inode = file.serial;
    int hostError = 0;
    // The body goes with a stream that cannot be made (closing its file).
    return Stream::openBody(body, mode, &hostError);
}

} // namespace vlm::images
