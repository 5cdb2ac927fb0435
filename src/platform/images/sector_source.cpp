/*
 * Moves bytes between callers and the sectors of a disk. readBytes and writeBytes turn a byte
 * range into whole sectors and call the source's virtual read and write, through a buffer when the
 * range does not fall on sector bounds. FileRegionSource answers those calls by checking the range
 * against its run, then has readRegion or pwriteWhole loop until the bytes are moved. Each host
 * call is given its position, so the descriptor's own file offset plays no part.
 */
#include "platform/images/sector_source.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vlm::images {

// FileRegionSource::write also comes here when it was made read-only, so both refuse with the same
// reason.
bool SectorSource::write(std::uint64_t, std::uint32_t, const unsigned char*, std::string& why) {
    why = "the image is read-only";
    return false;
}

bool SectorSource::sync(std::string&) {
    return true;
}

bool SectorSource::beginWrites(std::string& why) {
    if (writable()) return true;
    why = "the image is read-only";
    return false;
}

namespace {

// The whole sectors that hold `length` bytes (not 0) at `offset`.
struct SectorRun {
    std::uint64_t size, first, last, count;
    bool aligned; // the bytes are exactly those sectors
};

// length must not be 0, or offset + length - 1 would name the byte before the range. With 512-byte
// sectors, offset 500 and length 600 give first 0, last 1099 / 512 = 2 and count 3, not aligned.
SectorRun sectorRunOf(const SectorSource& source, std::uint64_t offset, std::size_t length) {
    SectorRun run{};
    run.size = source.sectorBytes();
    run.first = offset / run.size;
    run.last = (offset + length - 1) / run.size;
    run.count = run.last - run.first + 1;
    run.aligned = offset % run.size == 0 && length % run.size == 0;
    return run;
}

} // namespace

bool readBytes(SectorSource& source, std::uint64_t offset, std::size_t length, unsigned char* out,
               std::string& why) {
    if (length == 0) return true;
    const auto [size, first, last, count, aligned] = sectorRunOf(source, offset, length);
    // Sources take a 32-bit count, so a larger one is refused before the casts below could cut it
    // short.
    if (count > UINT32_MAX) {
        why = "a read larger than a disk";
        return false;
    }
    if (aligned) return source.read(first, static_cast<std::uint32_t>(count), out, why);
    // A part of a sector: through a buffer of the whole sectors.
    std::vector<unsigned char> whole(count * size);
    if (!source.read(first, static_cast<std::uint32_t>(count), whole.data(), why)) return false;
    std::memcpy(out, whole.data() + (offset - first * size), length);
    return true;
}

bool writeBytes(SectorSource& source, std::uint64_t offset, std::size_t length,
                const unsigned char* in, std::string& why) {
    if (length == 0) return true;
    const auto [size, first, last, count, aligned] = sectorRunOf(source, offset, length);
    if (count > UINT32_MAX) {
        why = "a write larger than a disk";
        return false;
    }
    if (aligned) return source.write(first, static_cast<std::uint32_t>(count), in, why);
    // The sectors written in part keep the rest of their bytes: the first and the last are
    // read, and the whole run goes out at once.
    std::vector<unsigned char> whole(count * size);
    const std::size_t head = static_cast<std::size_t>(offset - first * size);
    // With head 0 the first sector is either overwritten whole or, when it is also the last, read
    // by the next step.
    if (head != 0 && !source.read(first, 1, whole.data(), why)) return false;
    const std::size_t end = head + length;
    // A single sector with head above 0 was just read and needs no second read. For offset 500 and
    // length 600, end is 1100 and 1100 % 512 = 76, so sector 2 is read, while sector 1 is
    // overwritten whole.
    if (end % size != 0 && (count > 1 || head == 0) &&
        !source.read(last, 1, whole.data() + (count - 1) * size, why))
        return false;
    std::memcpy(whole.data() + head, in, length);
    return source.write(first, static_cast<std::uint32_t>(count), whole.data(), why);
}

FileRegionSource::FileRegionSource(int fd, std::uint64_t firstByte, std::uint64_t sectors,
                                   std::uint32_t sectorBytes, bool writable, std::string kind)
    : fd_(fd), firstByte_(firstByte), sectors_(sectors), sectorBytes_(sectorBytes),
      writable_(writable), kind_(std::move(kind)) {}

FileRegionSource::~FileRegionSource() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

std::string sectorText(std::uint64_t sector) {
    return "sector " + std::to_string(sector);
}

} // namespace

bool checkRegion(std::uint64_t sectors, std::uint64_t first, std::uint32_t count,
                 std::string& why) {
    // Subtracts once first is known to fit, because first + count could wrap around. In a run of
    // 100 sectors, first 98 with count 3 fails as 3 > 2, and the message names sector 100.
    if (first <= sectors && count <= sectors - first) return true;
    why = sectorText(first + count - 1) + " lies beyond the end of the disk";
    return false;
}

bool readRegion(int fd, std::uint64_t firstByte, std::uint64_t sectors, std::uint32_t sectorBytes,
                std::uint64_t first, std::uint32_t count, unsigned char* out, std::string& why) {
    if (!checkRegion(sectors, first, count, why)) return false;
    const std::size_t total = static_cast<std::size_t>(count) * sectorBytes;
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::pread(fd, out + done, total - done,
                                  static_cast<off_t>(firstByte + first * sectorBytes + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "the image cannot be read: " + std::string(std::strerror(errno));
            return false;
        }
        if (n == 0) {
            // Names the first sector not read in full: 1300 bytes done from sector 10, at 512
            // bytes each, gives sector 12.
            why = sectorText(first + done / sectorBytes) + " is missing: the image is cut short";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool pwriteWhole(int fd, const unsigned char* in, std::size_t total, std::uint64_t offset,
                 std::string& why) {
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::pwrite(fd, in + done, total - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being
        // tried forever.
        if (n <= 0) {
            why = "the image cannot be written: " +
                  std::string(std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileRegionSource::read(std::uint64_t first, std::uint32_t count, unsigned char* out,
                            std::string& why) {
    return readRegion(fd_, firstByte_, sectors_, sectorBytes_, first, count, out, why);
}

bool FileRegionSource::write(std::uint64_t first, std::uint32_t count, const unsigned char* in,
                             std::string& why) {
    if (!writable_) return SectorSource::write(first, count, in, why);
    // Keeps a write to one partition from reaching its neighbours in the same host file.
    if (!checkRegion(sectors_, first, count, why)) return false;
    return pwriteWhole(fd_, in, static_cast<std::size_t>(count) * sectorBytes_,
                       firstByte_ + first * sectorBytes_, why);
}

bool FileRegionSource::sync(std::string& why) {
    if (!writable_ || ::fsync(fd_) == 0) return true;
    why = "the image cannot be written: " + std::string(std::strerror(errno));
    return false;
}

} // namespace vlm::images
